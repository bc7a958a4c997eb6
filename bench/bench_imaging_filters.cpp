// Speed of the image library's neighbourhood filters and morphology against
// OpenCV (single-threaded, the same border: the edge repeated for the
// convolutions, pixels outside left out of the extremes), and against
// memcpy of the same bytes. Pairs marked identical are checked once before
// the timings; the others print their largest difference.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "YImage.h"
#include "bench_common.h"

#if LUMARIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace bench;

constexpr int kW = 4096, kH = 4096;
const std::string kCase = "BW8_4096x4096";

struct Data {
  YImageBW8 a{kW, kH}, d{kW, kH}, dPeer{kW, kH};
  Data() {
    FillNoise(a, 1);
    FillNoise(d, 2);
    FillNoise(dPeer, 2);
  }
};
Data& D() {
  static Data data;
  return data;
}

int LargestDifference(YImageBW8& x, YImageBW8& y) {
  int worst = 0;
  for (int r = 0; r < x.GetHeight(); ++r)
    for (int c = 0; c < x.GetWidth(); ++c) worst = std::max(worst, std::abs(int(x.GetPixel(c, r)) - int(y.GetPixel(c, r))));
  return worst;
}

#if LUMARIX_HAVE_OPENCV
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
#endif

std::vector<Entry> Entries() {
  Data& s = D();
  std::vector<Entry> e;
#if LUMARIX_HAVE_OPENCV
  static cv::Mat A = Wrap(s.a, CV_8UC1), Dp = Wrap(s.dPeer, CV_8UC1);
  static cv::Mat gx, gy, ax, ay;
  static const cv::Mat sobelX = Kernel3({-1, 0, 1, -2, 0, 2, -1, 0, 1}), sobelY = Kernel3({-1, -2, -1, 0, 0, 0, 1, 2, 1});
  static const cv::Mat prewittX = Kernel3({-1, 0, 1, -1, 0, 1, -1, 0, 1}),
                       prewittY = Kernel3({-1, -1, -1, 0, 0, 0, 1, 1, 1});
  static const cv::Mat lap8 = Kernel3({1, 1, 1, 1, -8, 1, 1, 1, 1}), lap4 = Kernel3({0, 1, 0, 1, -4, 1, 0, 1, 0});
  static const cv::Mat rect3 = cv::getStructuringElement(cv::MORPH_RECT, {3, 3});
  static const cv::Mat cross3 = cv::getStructuringElement(cv::MORPH_CROSS, {3, 3});
  static const cv::Mat rect15 = cv::getStructuringElement(cv::MORPH_RECT, {15, 15});
  static const cv::Mat octagon7 = Octagon(7);
  constexpr int kRep = cv::BORDER_REPLICATE;
#endif
  const auto same = [&s] { return SamePixels(s.d, s.dPeer); };
  const auto diff = [&s] { return LargestDifference(s.d, s.dPeer); };
  const auto identical = [&](const char* name, std::function<void()> ours, std::function<void()> peer) {
    e.push_back({name, kCase, ours, peer, Bytes(s.d), same});
  };
  const auto comparable = [&](const char* name, std::function<void()> ours, std::function<void()> peer) {
    e.push_back({name, kCase, ours, peer, Bytes(s.d), nullptr, diff});
  };

  comparable("Uniform3x3", [&s] { ImgConvolUniform3x3(&s.a, &s.d); }, PEER(cv::blur(A, Dp, {3, 3}, {-1, -1}, kRep)));
  comparable("Gaussian3x3", [&s] { ImgConvolGaussian3x3(&s.a, &s.d); },
             PEER(cv::GaussianBlur(A, Dp, {3, 3}, 0, 0, kRep)));
  identical("Sobel", [&s] { ImgConvolSobel(&s.a, &s.d); }, PEER({
              cv::filter2D(A, gx, CV_16S, sobelX, {-1, -1}, 0, kRep);
              cv::filter2D(A, gy, CV_16S, sobelY, {-1, -1}, 0, kRep);
              cv::convertScaleAbs(gx, ax);
              cv::convertScaleAbs(gy, ay);
              cv::add(ax, ay, Dp);
            }));
  identical("SobelX", [&s] { ImgConvolSobelX(&s.a, &s.d); }, PEER({
              cv::Sobel(A, gx, CV_16S, 1, 0, 3, 1, 0, kRep);
              cv::convertScaleAbs(gx, Dp);
            }));
  identical("Prewitt", [&s] { ImgConvolPrewitt(&s.a, &s.d); }, PEER({
              cv::filter2D(A, gx, CV_16S, prewittX, {-1, -1}, 0, kRep);
              cv::filter2D(A, gy, CV_16S, prewittY, {-1, -1}, 0, kRep);
              cv::convertScaleAbs(gx, ax);
              cv::convertScaleAbs(gy, ay);
              cv::add(ax, ay, Dp);
            }));
  identical("Laplacian8", [&s] { ImgConvolLaplacian8(&s.a, &s.d); }, PEER({
              cv::filter2D(A, gx, CV_16S, lap8, {-1, -1}, 0, kRep);
              cv::convertScaleAbs(gx, Dp);
            }));
  identical("Dilate3x3", [&s] { ImgDilateBox(&s.a, &s.d, 1, 1); }, PEER(cv::dilate(A, Dp, rect3)));
  identical("Erode3x3", [&s] { ImgErodeBox(&s.a, &s.d, 1, 1); }, PEER(cv::erode(A, Dp, rect3)));
  identical("Laplacian4", [&s] { ImgConvolLaplacian4(&s.a, &s.d); }, PEER({
              cv::filter2D(A, gx, CV_16S, lap4, {-1, -1}, 0, kRep);
              cv::convertScaleAbs(gx, Dp);
            }));
  identical("DilateCross", [&s] { ImgDilateDisk(&s.a, &s.d, 1); }, PEER(cv::dilate(A, Dp, cross3)));
  identical("ErodeCross", [&s] { ImgErodeDisk(&s.a, &s.d, 1); }, PEER(cv::erode(A, Dp, cross3)));
  for (int half : {2, 7, 15}) {
    const std::string name = "Uniform_half" + std::to_string(half);
    e.push_back({name, kCase, [&s, half] { ImgConvolUniform(&s.a, &s.d, half, half); },
#if LUMARIX_HAVE_OPENCV
                 [half] { cv::boxFilter(A, Dp, -1, {2 * half + 1, 2 * half + 1}, {-1, -1}, true, cv::BORDER_REPLICATE); },
#else
                 nullptr,
#endif
                 Bytes(s.d), nullptr, diff});
  }
  for (int half : {2, 7}) {
    const std::string name = "Gaussian_half" + std::to_string(half);
    e.push_back({name, kCase, [&s, half] { ImgConvolGaussian(&s.a, &s.d, half, half); },
#if LUMARIX_HAVE_OPENCV
                 // n binomial passes have the variance n / 2 along each axis.
                 [half] {
                   const double sigma = std::sqrt(half / 2.0);
                   cv::GaussianBlur(A, Dp, {2 * half + 1, 2 * half + 1}, sigma, sigma, cv::BORDER_REPLICATE);
                 },
#else
                 nullptr,
#endif
                 Bytes(s.d), nullptr, diff});
  }
  identical("DilateBox_half7", [&s] { ImgDilateBox(&s.a, &s.d, 7, 7); }, PEER(cv::dilate(A, Dp, rect15)));
  identical("ErodeBox_half7", [&s] { ImgErodeBox(&s.a, &s.d, 7, 7); }, PEER(cv::erode(A, Dp, rect15)));
  identical("OpenBox_half7", [&s] { ImgOpenBox(&s.a, &s.d, 7, 7); },
            PEER(cv::morphologyEx(A, Dp, cv::MORPH_OPEN, rect15)));
  identical("GradientBox_half7", [&s] { ImgMorphoGradientBox(&s.a, &s.d, 7, 7); },
            PEER(cv::morphologyEx(A, Dp, cv::MORPH_GRADIENT, rect15)));
  identical("DilateDisk_half7", [&s] { ImgDilateDisk(&s.a, &s.d, 7); }, PEER(cv::dilate(A, Dp, octagon7)));
  identical("CloseDisk_half7", [&s] { ImgCloseDisk(&s.a, &s.d, 7); },
            PEER(cv::morphologyEx(A, Dp, cv::MORPH_CLOSE, octagon7)));
  identical("WhiteTopHatDisk_half7", [&s] { ImgWhiteTopHatDisk(&s.a, &s.d, 7); },
            PEER(cv::morphologyEx(A, Dp, cv::MORPH_TOPHAT, octagon7)));
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  bench::SingleThreadedPeer();
  return bench::Run(argc, argv, Entries());
}
