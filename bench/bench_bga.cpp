// Speed of BGA inspection against an OpenCV pipeline on one thread: a
// 1024 x 1024 image of a 32 x 32 package (1024 balls of 15 pixels), shifted
// and turned, inspected by the model (segmentation, radial measurement of
// every ball, matching, placement fit and the checks) against
// cv::threshold (Otsu), cv::connectedComponentsWithStats, cv::moments per
// ball and cv::estimateAffine2D from the nominal to the found centres.
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "YBGA.h"
#include "YUnits.h"
#include "bench_common.h"

namespace {

constexpr float kU = FLOAT32_UNDEFINED;

// An anti-aliased disc (4 x 4 samples per pixel) of grey `level`.
void Disc(YImageBW8& img, double cx, double cy, double r, int level) {
  const int x0 = std::max(0, static_cast<int>(cx - r - 1)),
            x1 = std::min(img.GetWidth() - 1, static_cast<int>(cx + r + 2));
  const int y0 = std::max(0, static_cast<int>(cy - r - 1)),
            y1 = std::min(img.GetHeight() - 1, static_cast<int>(cy + r + 2));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      int in = 0;
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
          const double dx = x - 0.5 + (i + 0.5) / 4 - cx, dy = y - 0.5 + (j + 0.5) / 4 - cy;
          in += dx * dx + dy * dy <= r * r;
        }
      unsigned char* p = img.GetImagePtr(x, y);
      *p = static_cast<unsigned char>(std::lround(*p * (1 - in / 16.0) + level * in / 16.0));
    }
}

}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  YSetTraceMode(Y_TRACE_SILENT);
  YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
  constexpr int kSize = 1024, kBalls = 32;
  constexpr float kScale = 30, kPitch = 1, kDiameter = 0.5f;
  const YPoint shift(0.3f, -0.2f);
  const float angle = 1.5f;

  YWorldShape world;
  world.SetSensor(kSize, kSize, kSize / kScale, kSize / kScale, kU, kU, 0, 0, 0, 0, 0, 0, kU, kU, 0);
  YBGA model;
  model.Attach(&world);
  model.SetBallDiameter(kDiameter);
  const float span = (kBalls - 1) * kPitch;
  model.AddArray(span, span, kBalls, kBalls, 0, 0, 0);
  model.SetPackageSize(span + 2, span + 2);

  // Nominal and true sensor centres of every ball.
  std::vector<cv::Point2f> nominal, truth;
  auto centres = [&](std::vector<cv::Point2f>& out) {
    for (unsigned c = 0; c < kBalls; ++c)
      for (unsigned r = 0; r < kBalls; ++r) {
        const YPoint s = world.WorldToSensor(model.GetBall(c, r)->LocalToWorld(YPoint(0, 0)));
        out.emplace_back(s.x, s.y);
      }
  };
  centres(nominal);
  model.CastToFrame()->Set(shift, angle, 1);
  model.InvalidateWorld();
  centres(truth);
  model.CastToFrame()->Set(YPoint(0, 0), 0, 1);
  model.InvalidateWorld();

  YImageBW8 img(kSize, kSize);
  bench::FillNoise(img, 5);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      *img.GetImagePtr(x, y) = static_cast<unsigned char>(30 + *img.GetImagePtr(x, y) / 32);
  for (const cv::Point2f& p : truth) Disc(img, p.x, p.y, kDiameter * kScale / 2, 200);
  cv::Mat A = bench::Wrap(img);

  // The peer: Otsu threshold, labelled components with their statistics,
  // the moments of each ball's label mask, centres matched to the nominal
  // grid through the mean shift, and the affine fit.
  const double nominalArea = M_PI * std::pow(kDiameter * kScale / 2, 2);
  cv::Mat peerAffine;
  std::size_t peerBalls = 0;
  auto peer = [&] {
    cv::Mat bin, labels, stats, cents;
    cv::threshold(A, bin, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    const int n = cv::connectedComponentsWithStats(bin, labels, stats, cents, 8, CV_32S);
    std::vector<cv::Point2f> found;
    found.reserve(static_cast<std::size_t>(n));
    for (int i = 1; i < n; ++i) {
      const int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
      const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
      const int area = stats.at<int>(i, cv::CC_STAT_AREA);
      if (x == 0 || y == 0 || x + w == kSize || y + h == kSize) continue;
      if (area < nominalArea / 10 || area > nominalArea * 2) continue;
      const cv::Rect box(x, y, w, h);
      const cv::Moments m = cv::moments(labels(box) == i, true);
      found.emplace_back(static_cast<float>(x + m.m10 / m.m00), static_cast<float>(y + m.m01 / m.m00));
    }
    cv::Point2f mf(0, 0), mn(0, 0);
    for (const auto& p : found) mf += p;
    for (const auto& p : nominal) mn += p;
    mf /= static_cast<float>(found.size());
    mn /= static_cast<float>(nominal.size());
    const float pitchPx = kPitch * kScale;
    std::vector<cv::Point2f> from, to;
    for (const auto& p : found) {
      const cv::Point2f q = p - mf + mn - nominal[0];
      const int c = static_cast<int>(std::lround(q.x / pitchPx)), r = static_cast<int>(std::lround(-q.y / pitchPx));
      if (c < 0 || r < 0 || c >= kBalls || r >= kBalls) continue;
      from.push_back(nominal[static_cast<std::size_t>(c * kBalls + r)]);
      to.push_back(p);
    }
    peerBalls = from.size();
    peerAffine = cv::estimateAffine2D(from, to);
  };

  suite.Row("BGA inspection, 1024 balls of 15 px", bench::Size("BW8", img))
      .Ours([&] { model.Inspect(&img, nullptr); })
      .Peer("threshold+CCstats+moments+estimateAffine2D", peer)
      .Check([&] {
        // Both recover the placement; compare each with the truth.
        const YRectangle& f = model.GetRectangle();
        const double ourShift = std::hypot(f.x - shift.x, f.y - shift.y) * kScale;
        const double ourAngle = std::fabs(f.GetAngle() - angle);
        double peerShift = -1, peerAngle = -1;
        if (!peerAffine.empty()) {
          // The centre of the grid maps to the image centre shifted by T (y down).
          const cv::Point2f c((kSize - 1) / 2.0f, (kSize - 1) / 2.0f);
          const double* a = peerAffine.ptr<double>(0);
          const double* b = peerAffine.ptr<double>(1);
          const double px = a[0] * c.x + a[1] * c.y + a[2] - c.x, py = b[0] * c.x + b[1] * c.y + b[2] - c.y;
          peerShift = std::hypot(px - shift.x * kScale, py + shift.y * kScale);
          peerAngle = std::fabs(-std::atan2(b[0], a[0]) * 180 / M_PI - angle);
        }
        char text[256];
        std::snprintf(text, sizeof text,
                      "placement errors: ours %.3f px, %.4f deg (%u of %u balls found, diagnostics %u); peer %.3f px, "
                      "%.4f deg (%zu centres)",
                      ourShift, ourAngle, model.GetNumBallsFound(), model.GetNumBalls(), model.GetDiagnostics(),
                      peerShift, peerAngle, peerBalls);
        if (model.GetNumBallsFound() != model.GetNumBalls() || ourShift > 0.1 || ourAngle > 0.01)
          return bench::Verdict::Different(text);
        return bench::Verdict::NotComparable(text);
      });
  return suite.Run();
}
