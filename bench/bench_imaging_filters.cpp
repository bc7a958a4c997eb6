// Speed of the image library's neighbourhood filters and morphology against
// OpenCV on one thread, with the same border: the edge repeated for the
// convolutions, pixels outside left out of the maxima and minima. Edge and
// morphology outputs are checked byte for byte against the peer's; the
// smoothing rows, whose arithmetic differs by design (truncating fixed
// point, binomial passes), against the peer within a tolerance or against
// our own plain path.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "YImage.h"
#include "bench_common.h"

namespace {

// The octagon of half size n: |dx|, |dy| <= n and |dx| + |dy| <= n + n / 2.
cv::Mat Octagon(int n) {
  cv::Mat e(2 * n + 1, 2 * n + 1, CV_8UC1, cv::Scalar(0));
  for (int dy = -n; dy <= n; ++dy)
    for (int dx = -n; dx <= n; ++dx)
      if (std::abs(dx) + std::abs(dy) <= n + n / 2) e.at<unsigned char>(dy + n, dx + n) = 1;
  return e;
}

cv::Mat Kernel3(std::initializer_list<float> k) {
  cv::Mat m(3, 3, CV_32F);
  auto it = k.begin();
  for (int i = 0; i < 9; ++i) m.at<float>(i / 3, i % 3) = *it++;
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  using bench::Wrap;
  bench::Suite suite(argc, argv);

  YImageBW8 a(4096, 4096), d(4096, 4096), dPeer(4096, 4096);
  bench::FillNoise(a, 1);
  bench::FillNoise(d, 2);
  bench::FillNoise(dPeer, 3);
  cv::Mat A = Wrap(a), Dp = Wrap(dPeer), gx, gy, ax, ay;
  const std::string grey = bench::Size("BW8", a);
  const std::size_t bytes = bench::Bytes(d);
  constexpr int kRep = cv::BORDER_REPLICATE;

  const cv::Mat sobelX = Kernel3({-1, 0, 1, -2, 0, 2, -1, 0, 1}), sobelY = Kernel3({-1, -2, -1, 0, 0, 0, 1, 2, 1});
  const cv::Mat prewittX = Kernel3({-1, 0, 1, -1, 0, 1, -1, 0, 1}), prewittY = Kernel3({-1, -1, -1, 0, 0, 0, 1, 1, 1});
  const cv::Mat lap8 = Kernel3({1, 1, 1, 1, -8, 1, 1, 1, 1}), lap4 = Kernel3({0, 1, 0, 1, -4, 1, 0, 1, 0});
  const cv::Mat rect3 = cv::getStructuringElement(cv::MORPH_RECT, {3, 3});
  const cv::Mat cross3 = cv::getStructuringElement(cv::MORPH_CROSS, {3, 3});
  const cv::Mat rect15 = cv::getStructuringElement(cv::MORPH_RECT, {15, 15});
  const cv::Mat octagon7 = Octagon(7);

  // |Gx| + |Gy| limited to 255, as two 16-bit convolutions, two absolute
  // values with saturation and a saturating sum on the peer's side.
  const auto magnitude = [&](const cv::Mat& kx, const cv::Mat& ky) {
    cv::filter2D(A, gx, CV_16S, kx, {-1, -1}, 0, kRep);
    cv::filter2D(A, gy, CV_16S, ky, {-1, -1}, 0, kRep);
    cv::convertScaleAbs(gx, ax);
    cv::convertScaleAbs(gy, ay);
    cv::add(ax, ay, Dp);
  };
  const auto absolute = [&](const cv::Mat& k) {
    cv::filter2D(A, gx, CV_16S, k, {-1, -1}, 0, kRep);
    cv::convertScaleAbs(gx, Dp);
  };

  // ---- fixed 3x3 and cross filters
  suite.Row("Uniform3x3", grey)
      .Ours([&] { ImgConvolUniform3x3(&a, &d); })
      .Peer("cv::blur 3x3",
            [&] {
              cv::blur(A, Dp, {3, 3}, {-1, -1}, kRep);
            })
      .Bytes(bytes)
      .SameAsPlain(d);  // (sum * 14) >> 7 against a rounded mean of nine
  suite.Row("Gaussian3x3", grey)
      .Ours([&] { ImgConvolGaussian3x3(&a, &d); })
      .Peer("cv::GaussianBlur 3x3",
            [&] {
              cv::GaussianBlur(A, Dp, {3, 3}, 0, 0, kRep);
            })
      .Bytes(bytes)
      .Within(1, d, Dp);  // truncated against rounded
  suite.Row("Sobel", grey)
      .Ours([&] { ImgConvolSobel(&a, &d); })
      .Peer("cv::filter2D x2 + convertScaleAbs", [&] { magnitude(sobelX, sobelY); })
      .Bytes(bytes)
      .Identical(d, Dp);
  suite.Row("SobelX", grey)
      .Ours([&] { ImgConvolSobelX(&a, &d); })
      .Peer("cv::Sobel + convertScaleAbs",
            [&] {
              cv::Sobel(A, gx, CV_16S, 1, 0, 3, 1, 0, kRep);
              cv::convertScaleAbs(gx, Dp);
            })
      .Bytes(bytes)
      .Identical(d, Dp);
  suite.Row("Prewitt", grey)
      .Ours([&] { ImgConvolPrewitt(&a, &d); })
      .Peer("cv::filter2D x2 + convertScaleAbs", [&] { magnitude(prewittX, prewittY); })
      .Bytes(bytes)
      .Identical(d, Dp);
  suite.Row("Laplacian8", grey)
      .Ours([&] { ImgConvolLaplacian8(&a, &d); })
      .Peer("cv::filter2D + convertScaleAbs", [&] { absolute(lap8); })
      .Bytes(bytes)
      .Identical(d, Dp);
  suite.Row("Laplacian4 (cross)", grey)
      .Ours([&] { ImgConvolLaplacian4(&a, &d); })
      .Peer("cv::filter2D + convertScaleAbs", [&] { absolute(lap4); })
      .Bytes(bytes)
      .Identical(d, Dp);
  suite.Row("Dilate3x3", grey)
      .Ours([&] { ImgDilateBox(&a, &d, 1, 1); })
      .Peer("cv::dilate 3x3", [&] { cv::dilate(A, Dp, rect3); })
      .Bytes(bytes)
      .Identical(d, Dp);
  suite.Row("Erode3x3", grey)
      .Ours([&] { ImgErodeBox(&a, &d, 1, 1); })
      .Peer("cv::erode 3x3", [&] { cv::erode(A, Dp, rect3); })
      .Bytes(bytes)
      .Identical(d, Dp);
  suite.Row("DilateCross", grey)
      .Ours([&] { ImgDilateDisk(&a, &d, 1); })
      .Peer("cv::dilate MORPH_CROSS", [&] { cv::dilate(A, Dp, cross3); })
      .Bytes(bytes)
      .Identical(d, Dp);
  suite.Row("ErodeCross", grey)
      .Ours([&] { ImgErodeDisk(&a, &d, 1); })
      .Peer("cv::erode MORPH_CROSS", [&] { cv::erode(A, Dp, cross3); })
      .Bytes(bytes)
      .Identical(d, Dp);

  // ---- sized smoothing
  for (unsigned half : {2u, 7u, 15u}) {
    const int side = 2 * static_cast<int>(half) + 1;
    suite.Row("Uniform half " + std::to_string(half), grey)
        .Ours([&, half] { ImgConvolUniform(&a, &d, half, half); })
        .Peer("cv::boxFilter",
              [&, side] {
                cv::boxFilter(A, Dp, -1, {side, side}, {-1, -1}, true, kRep);
              })
        .Bytes(bytes)
        .Within(1, d, Dp);  // floor(sum * floor(2^24 / N) / 2^24) against a rounded mean
  }
  for (unsigned half : {2u, 7u}) {
    const int side = 2 * static_cast<int>(half) + 1;
    // n binomial passes have the variance n / 2 along each axis.
    const double sigma = std::sqrt(half / 2.0);
    suite.Row("Gaussian half " + std::to_string(half), grey)
        .Ours([&, half] { ImgConvolGaussian(&a, &d, half, half); })
        .Peer("cv::GaussianBlur",
              [&, side, sigma] {
                cv::GaussianBlur(A, Dp, {side, side}, sigma, sigma, kRep);
              })
        .Bytes(bytes)
        .SameAsPlain(d);  // truncating 3x3 passes against one rounded convolution
  }

  // ---- box and disk morphology, half size 7
  suite.Row("DilateBox half 7", grey)
      .Ours([&] { ImgDilateBox(&a, &d, 7, 7); })
      .Peer("cv::dilate 15x15", [&] { cv::dilate(A, Dp, rect15); })
      .Bytes(bytes)
      .Identical(d, Dp);
  suite.Row("ErodeBox half 7", grey)
      .Ours([&] { ImgErodeBox(&a, &d, 7, 7); })
      .Peer("cv::erode 15x15", [&] { cv::erode(A, Dp, rect15); })
      .Bytes(bytes)
      .Identical(d, Dp);
  suite.Row("OpenBox half 7", grey)
      .Ours([&] { ImgOpenBox(&a, &d, 7, 7); })
      .Peer("cv::morphologyEx OPEN 15x15", [&] { cv::morphologyEx(A, Dp, cv::MORPH_OPEN, rect15); })
      .Bytes(bytes)
      .Identical(d, Dp);
  suite.Row("MorphoGradientBox half 7", grey)
      .Ours([&] { ImgMorphoGradientBox(&a, &d, 7, 7); })
      .Peer("cv::morphologyEx GRADIENT 15x15", [&] { cv::morphologyEx(A, Dp, cv::MORPH_GRADIENT, rect15); })
      .Bytes(bytes)
      .Identical(d, Dp);
  suite.Row("DilateDisk half 7", grey)
      .Ours([&] { ImgDilateDisk(&a, &d, 7); })
      .Peer("cv::dilate octagon 15x15", [&] { cv::dilate(A, Dp, octagon7); })
      .Bytes(bytes)
      .Identical(d, Dp);
  suite.Row("CloseDisk half 7", grey)
      .Ours([&] { ImgCloseDisk(&a, &d, 7); })
      .Peer("cv::morphologyEx CLOSE octagon", [&] { cv::morphologyEx(A, Dp, cv::MORPH_CLOSE, octagon7); })
      .Bytes(bytes)
      .Identical(d, Dp);
  suite.Row("WhiteTopHatDisk half 7", grey)
      .Ours([&] { ImgWhiteTopHatDisk(&a, &d, 7); })
      .Peer("cv::morphologyEx TOPHAT octagon", [&] { cv::morphologyEx(A, Dp, cv::MORPH_TOPHAT, octagon7); })
      .Bytes(bytes)
      .Identical(d, Dp);
  return suite.Run();
}
