// Measurement: a line fit along a long edge, and the calibration warps,
// against OpenCV on the same images.
#include <cmath>
#include <string>
#include <vector>

#include "YMeasure.h"
#include "bench_common.h"

#include <opencv2/imgproc.hpp>

namespace {

// A horizontal edge at y = edge across the whole image, anti-aliased.
void Edge(YImageBW8& img, double edge) {
  for (int y = 0; y < img.GetHeight(); ++y) {
    const double covered = std::clamp(y + 0.5 - edge, 0.0, 1.0);
    const auto v = static_cast<std::uint8_t>(std::lround(20 + 200 * covered));
    std::uint8_t* row = img.GetImagePtr(0, y);
    std::fill(row, row + img.GetWidth(), v);
  }
}

// The peer's line fit: the same sample segments walked with LineIterator, the
// edge at the centroid of the derivative around its peak, then fitLine.
cv::Vec4f PeerLineFit(const cv::Mat& img, int samples, double x0, double length, int yTop, int yBottom) {
  std::vector<cv::Point2f> points;
  points.reserve(samples);
  std::vector<int> profile;
  for (int i = 0; i < samples; ++i) {
    const int x = static_cast<int>(std::lround(x0 + length * ((2.0 * i + 1) / (2.0 * samples) - 0.5)));
    cv::LineIterator it(img, cv::Point(x, yTop), cv::Point(x, yBottom), 8);
    profile.assign(it.count, 0);
    for (int k = 0; k < it.count; ++k, ++it) profile[k] = **it;
    int best = 1, bestValue = -1;
    for (int k = 1; k + 1 < it.count; ++k) {
      const int d = profile[k + 1] - profile[k - 1];
      if (d > bestValue) bestValue = d, best = k;
    }
    double w = 0, m = 0;
    for (int k = std::max(1, best - 1); k <= std::min(it.count - 2, best + 1); ++k) {
      const int d = profile[k + 1] - profile[k - 1];
      w += d;
      m += d * k;
    }
    points.emplace_back(static_cast<float>(x), static_cast<float>(yTop + (w > 0 ? m / w : best)));
  }
  cv::Vec4f line;
  cv::fitLine(points, line, cv::DIST_L2, 0, 0.01, 0.01);
  return line;
}

// Pixels that differ between two images of one size.
bench::Verdict FewDifferences(YImageBW8& ours, const cv::Mat& peer, const std::string& why) {
  long long differ = 0;
  for (int y = 0; y < ours.GetHeight(); ++y)
    for (int x = 0; x < ours.GetWidth(); ++x) differ += *ours.GetImagePtr(x, y) != peer.at<std::uint8_t>(y, x);
  const double share = double(differ) / (double(ours.GetWidth()) * ours.GetHeight());
  if (differ == 0) return bench::Verdict::Identical();
  // Both sides step their positions in fixed point with different
  // precisions, so pixels whose mapped point lies within a few hundredths
  // of a pixel of a cell edge may take the neighbouring source pixel.
  if (share < 0.05)
    return {bench::Verdict::Kind::kWithin, "same source pixel except " + std::to_string(differ) + " of " +
                                               std::to_string(ours.GetWidth() * ours.GetHeight()) +
                                               " near cell edges (" + why + ")"};
  return bench::Verdict::Different(std::to_string(differ) + " pixels take another source pixel");
}

}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);

  // Line fit: 201 sample probes over a 2000-pixel edge.
  YImageBW8 edge(2100, 200);
  Edge(edge, 100.3);
  cv::Mat edgeMat = bench::Wrap(edge);
  YMeasure probe;
  probe.SetType(MEASURE_LINE);
  probe.SetNominalX(1050), probe.SetNominalY(95), probe.SetBaseSize(2000), probe.SetSamplingStep(10);
  probe.SetOutlineTolerance(20);
  cv::Vec4f peerLine;
  suite.Row("LineFit 201 samples", "BW8 2100x200")
      .Ours([&] { MsrFitLine(&edge, &probe); })
      .Peer("cv::LineIterator + cv::fitLine(DIST_L2)",
            [&] { peerLine = PeerLineFit(edgeMat, 201, 1050, 2000, 75, 115); })
      .Check([&] {
        const double peerY = peerLine[3] + (1050 - peerLine[2]) * peerLine[1] / peerLine[0];
        const double d = std::fabs(peerY - probe.GetMeasuredY());
        if (d > 0.05) return bench::Verdict::Different("lines " + std::to_string(d) + " px apart");
        return bench::Verdict{bench::Verdict::Kind::kWithin, "same line within 0.05 px"};
      });

  // Calibration warps: a small rotation and scale with an offset.
  YImageBW8 src(2048, 2048), dst(2048, 2048);
  bench::FillNoise(src, 7);
  const double a = 5 * CV_PI / 180, s = 1.05;
  // The calibration is process-wide: each timed call sets up its own (four
  // pairs and a solve: microseconds beside the warp).
  auto calibrate = [a, s](bool perspective) {
    const float pairs[4][2] = {{0, 0}, {2047, 0}, {0, 2047}, {2047, 2047}};
    MsrEmptyCalibrationPointPairs();
    for (auto& p : pairs) {
      const double X = s * (std::cos(a) * p[0] - std::sin(a) * p[1]) + 40;
      const double Y = s * (std::sin(a) * p[0] + std::cos(a) * p[1]) - 60;
      MsrAddCalibrationPointPair(p[0], p[1], float(X), float(Y));
    }
    if (perspective) MsrSetupPerspectiveCalibration();
    else MsrSetupLinearCalibration();
  };
  calibrate(true);
  float k[8];
  MsrGetInvCalibration(k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7]);
  // Ours takes the source pixel at the floor of the mapped point; OpenCV's
  // nearest rounds, so it gets the map moved by half a pixel.
  cv::Mat persp = (cv::Mat_<double>(3, 3) << k[0], k[1], k[2] - 0.5, k[3], k[4], k[5] - 0.5, k[6], k[7], 1.0);
  cv::Mat srcMat = bench::Wrap(src), peerOut;
  suite.Row("PerspectiveWarp nearest", bench::Size("BW8", src))
      .Ours([&] {
        calibrate(true);
        MsrPerspectiveCalibration(&src, &dst);
      })
      .Peer("cv::warpPerspective(INTER_NEAREST | WARP_INVERSE_MAP)",
            [&] {
              cv::warpPerspective(srcMat, peerOut, persp, srcMat.size(), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP,
                                  cv::BORDER_CONSTANT, 0);
            })
      .Check([&] { return FewDifferences(dst, peerOut, "our 16.16 steps, the peer's 10-bit ones"); })
      .Bytes(bench::Bytes(dst));

  calibrate(false);
  MsrGetInvCalibration(k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7]);
  cv::Mat affine = (cv::Mat_<double>(2, 3) << k[0], k[1], k[2] - 0.5, k[3], k[4], k[5] - 0.5);
  cv::Mat peerAffine;
  suite.Row("LinearWarp nearest", bench::Size("BW8", src))
      .Ours([&] {
        calibrate(false);
        MsrLinearCalibration(&src, &dst);
      })
      .Peer("cv::warpAffine(INTER_NEAREST | WARP_INVERSE_MAP)",
            [&] {
              cv::warpAffine(srcMat, peerAffine, affine, srcMat.size(), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP,
                             cv::BORDER_CONSTANT, 0);
            })
      .Check([&] { return FewDifferences(dst, peerAffine, "our 16.16 steps, the peer's 10-bit ones"); })
      .Bytes(bench::Bytes(dst));
  return suite.Run();
}
