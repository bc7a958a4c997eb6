// Pyramid halving, map warps, ring unrolling and the colour forms of the
// 3x3 smoothing filters against OpenCV.
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>

#include "YImage.h"
#include "bench_common.h"

namespace {

// Opens the halving step to the bench.
struct OpenPyramid : YPyramid {
  using YPyramid::Halve;
};

}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);

  YImageBW8 a(4096, 4096), half(2048, 2048);
  bench::FillNoise(a, 1);
  cv::Mat A = bench::Wrap(a), Down, Area;
  suite.Row("Pyramid halving (truncating 2x2)", bench::Size("BW8", a))
      .Ours([&] { OpenPyramid::Halve(&a, &half, 1); })
      .Peer("cv::pyrDown", [&] { cv::pyrDown(A, Down); })
      .NotComparable("5x5 Gaussian before decimation");
  suite.Row("Pyramid halving (truncating 2x2)", bench::Size("BW8", a))
      .Ours([&] { OpenPyramid::Halve(&a, &half, 1); })
      .Peer("cv::resize INTER_AREA", [&] { cv::resize(A, Area, cv::Size(2048, 2048), 0, 0, cv::INTER_AREA); })
      .Within(1, half, Area);

  // A 2048 x 2048 destination gathering from a shuffled-neighbourhood map
  // that also reaches outside the source.
  const int W = 2048, H = 2048;
  YImageBW8 src(W, H), dst(W, H);
  bench::FillNoise(src, 2);
  YImageBW16 mx(W, H), my(W, H);
  cv::Mat MX(H, W, CV_16SC2), MXY;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int sx = x + ((x * 7 + y * 3) % 9) - 6, sy = y + ((x * 5 + y) % 7) - 5;
      mx.SetPixel(static_cast<YBW16>(static_cast<std::int16_t>(sx)), x, y);
      my.SetPixel(static_cast<YBW16>(static_cast<std::int16_t>(sy)), x, y);
      MX.at<cv::Vec2s>(y, x) = cv::Vec2s(static_cast<short>(sx), static_cast<short>(sy));
    }
  cv::Mat S = bench::Wrap(src), D;
  suite.Row("Warp (16-bit maps)", bench::Size("BW8", dst))
      .Ours([&] { ImgWarp(&src, &dst, &mx, &my, 0, 0); })
      .Peer("cv::remap NEAREST CONSTANT",
            [&] { cv::remap(S, D, MX, cv::noArray(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0); })
      .Identical(dst, D);

  // A ring of radii 100..900 around the centre of a 2048 image unrolled into
  // 2048 directions by 800 circles.
  YImageBW16 cx, cy;
  ImgSetCircleWarp(1024.0f, 1024.0f, 800, 100.0f, 900.0f, 2048, 0.0f, 360.0f, &cx, &cy);
  YImageBW8 unrolled(2048, 800);
  cv::Mat Polar;
  suite.Row("Circle unwrapping (maps prepared)", bench::Size("BW8", unrolled))
      .Ours([&] { ImgWarp(&src, &unrolled, &cx, &cy, 0, 0); })
      .Peer("cv::warpPolar",
            [&] {
              cv::warpPolar(S, Polar, cv::Size(900, 2048), cv::Point2f(1024, 1024), 900,
                            cv::INTER_NEAREST | cv::WARP_POLAR_LINEAR);
            })
      .NotComparable("peer transposed and with radii 0..900");
  suite.Row("Circle unwrapping (maps built each call)", bench::Size("BW8", unrolled))
      .Ours([&] {
        ImgSetCircleWarp(1024.0f, 1024.0f, 800, 100.0f, 900.0f, 2048, 0.0f, 360.0f, &cx, &cy);
        ImgWarp(&src, &unrolled, &cx, &cy, 0, 0);
      })
      .Peer("cv::warpPolar",
            [&] {
              cv::warpPolar(S, Polar, cv::Size(900, 2048), cv::Point2f(1024, 1024), 900,
                            cv::INTER_NEAREST | cv::WARP_POLAR_LINEAR);
            })
      .NotComparable("peer transposed and with radii 0..900");

  // 3x3 smoothing of a colour image, one component plane at a time, against
  // the peer's interleaved three-channel filters (edge repeated). Ours
  // truncate: the mean is (sum * 14) >> 7, the binomial sum >> 4.
  YImageC24 colour(4096, 4096), smooth(4096, 4096);
  bench::FillNoise(colour, 3);
  cv::Mat C = bench::Wrap(colour), Blur, Gauss;
  suite.Row("C24 3x3 uniform by planes (ImgConvolLowpass1)", bench::Size("C24", colour))
      .Ours([&] { ImgConvolLowpass1(&colour, &smooth); })
      .Peer("cv::blur 3x3 REPLICATE",
            [&] { cv::blur(C, Blur, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REPLICATE); })
      .Within(5, smooth, Blur);
  suite.Row("C24 3x3 binomial by planes (ImgConvolLowpass3)", bench::Size("C24", colour))
      .Ours([&] { ImgConvolLowpass3(&colour, &smooth); })
      .Peer("cv::GaussianBlur 3x3 REPLICATE",
            [&] { cv::GaussianBlur(C, Gauss, cv::Size(3, 3), 0, 0, cv::BORDER_REPLICATE); })
      .Within(1, smooth, Gauss);
  return suite.Run();
}
