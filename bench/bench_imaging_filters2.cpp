// Speed of the kernel convolution, the 3x3 median, the distance transform,
// the fixed 5x5 / 7x7 smoothing, the local deviation and the gradient modulus
// against OpenCV on one thread, with the edge repeated on both sides.
#include <cmath>
#include <random>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "YImage.h"
#include "bench_common.h"

namespace {

// A kernel of small integers whose sum is 0 (so it is applied unscaled and
// every path's fixed point is exact), as ours and as the peer's.
void ZeroSumKernel(int n, unsigned seed, YKernel& ours, cv::Mat& peer) {
  // The seed is fixed by the caller and mt19937's sequence is set by the standard, so every run
  // gets the same coefficients.
  std::mt19937 rng(seed);
  std::vector<float> c(static_cast<std::size_t>(n * n));
  float sum = 0;
  for (float& v : c) {
    // The remainder 0..4 is made signed before 2 is taken off, giving -2..2; in unsigned
    // arithmetic 0 - 2 would wrap to a huge value.
    v = static_cast<float>(static_cast<int>(rng() % 5) - 2);
    sum += v;
  }
  // For odd n, index n * n / 2 is the centre (n = 3: index 4, row 1, column 1). A sum of 3 with a
  // centre of 1 turns the centre into -2 and the total into exactly 0, as floats hold such small
  // integers without error.
  c[static_cast<std::size_t>(n * n / 2)] -= sum;
  ours.SetSizeX(static_cast<short>(n));
  ours.SetSizeY(static_cast<short>(n));
  ours.SetGain(1.0f);
  ours.SetRectifier(RECTIFY_KEEP_POSITIVE);
  std::copy(c.begin(), c.end(), ours.GetDataPtr());
  peer = cv::Mat(n, n, CV_32F);
  for (int i = 0; i < n * n; ++i) peer.at<float>(i / n, i % n) = c[static_cast<std::size_t>(i)];
}

}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  constexpr int kW = 4096, kH = 4096;
  constexpr int kRep = cv::BORDER_REPLICATE;
  YImageBW8 a(kW, kH), d(kW, kH), binary(kW, kH);
  bench::FillNoise(a, 1);
  {
    std::mt19937 rng(3);
    // About one pixel in 23 is 0, the value distances are measured to, so they stay short.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) binary.SetPixel(rng() % 23 == 0 ? 0 : 255, x, y);
  }
  cv::Mat A = bench::Wrap(a), B = bench::Wrap(binary), D, gx, gy, mag, f, f2, m1, m2;

  for (int n : {3, 5, 7}) {
    // Static storage keeps each kernel alive beyond its loop iteration and lets the lambdas use
    // both arrays without capturing them; only i is captured, by value.
    static YKernel k[3];
    static cv::Mat peer[3];
    // Sizes 3, 5 and 7 map to slots 0, 1 and 2.
    const int i = n / 2 - 1;
    ZeroSumKernel(n, static_cast<unsigned>(n), k[i], peer[i]);
    const std::string name = "ConvolKernel" + std::to_string(n) + "x" + std::to_string(n);
    suite.Row(name, bench::Size("BW8", a))
        .Ours([&a, &d, i] { ImgConvolKernel(&a, &d, &k[i]); })
        .Peer("cv::filter2D",
              [&A, &D, i] {
                // Depth -1 keeps the 8-bit type of A, so negative sums saturate to 0 and large
                // ones to 255.
                cv::filter2D(A, D, -1, peer[i], {-1, -1}, 0, kRep);
              })
        .Identical(d, D);
  }
  suite.Row("Median3x3", bench::Size("BW8", a))
      .Ours([&] { ImgMedian(&a, &d); })
      .Peer("cv::medianBlur", [&] { cv::medianBlur(A, D, 3); })
      .Identical(d, D);

  YImageBW16 dist(kW, kH);
  suite.Row("Distance", bench::Size("BW8 0/255", binary))
      .Ours([&] { ImgDistance(&binary, &dist, 65535); })
      .Peer("cv::distanceTransform(DIST_C)", [&] { cv::distanceTransform(B, f, cv::DIST_C, 3, CV_32F); })
      .Check([&] {
        // The peer counts the outside as background-free; ours with ValOut
        // 65535 does the same, and no distance here reaches 255.
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x)
            if (static_cast<float>(dist.GetPixel(x, y)) != f.at<float>(y, x))
              return bench::Verdict::Different("distance at " + std::to_string(x) + "," + std::to_string(y));
        // Reached only when the whole image agrees, since the first mismatch returns with its
        // position.
        return bench::Verdict::Identical();
      });

  suite.Row("Uniform5x5", bench::Size("BW8", a))
      .Ours([&] { ImgConvolUniform5x5(&a, &d); })
      .Peer("cv::blur",
            [&] {
              cv::blur(A, D, {5, 5}, {-1, -1}, kRep);
            })
      .Within(1, d, D);
  suite.Row("Uniform7x7", bench::Size("BW8", a))
      .Ours([&] { ImgConvolUniform7x7(&a, &d); })
      .Peer("cv::blur",
            [&] {
              cv::blur(A, D, {7, 7}, {-1, -1}, kRep);
            })
      .Within(1, d, D);
  suite.Row("Gaussian5x5", bench::Size("BW8", a))
      .Ours([&] { ImgConvolGaussian5x5(&a, &d); })
      .Peer("cv::GaussianBlur",
            [&] {
              cv::GaussianBlur(A, D, {5, 5}, 0, 0, kRep);
            })
      .Within(1, d, D);

  suite.Row("LocalDeviation_half2", bench::Size("BW8", a))
      .Ours([&] { ImgLocalDeviation(&a, &d, 2, 2); })
      .Peer("cv::blur of x and x^2",
            [&] {
              // Squares reach 255 * 255 = 65025, which 8 bits cannot hold, hence float.
              A.convertTo(f, CV_32F);
              cv::blur(f, m1, {5, 5}, {-1, -1}, kRep);
              cv::blur(f.mul(f), m2, {5, 5}, {-1, -1}, kRep);
              // Mean of squares minus squared mean: with 5 of 25 pixels at 100 and the rest 0,
              // 2000 - 400 = 1600, deviation 40. Clamping at 0 keeps rounding on flat areas from
              // giving the root a negative argument.
              cv::sqrt(cv::max(m2 - m1.mul(m1), 0), f2);
              f2.convertTo(D, CV_8U);
            })
      .Within(1, d, D);

  YImageBW8 table;
  ImgModulusImage(&table, 1.0f);
  suite.Row("GradientModulus", bench::Size("BW8", a))
      .Ours([&] { ImgGradientScalar(&a, &d, &table); })
      .Peer("cv::Sobel(ksize 1) + cv::magnitude",
            [&] {
              // Kernel size 1 means the plain difference right minus left, without smoothing
              // across rows.
              cv::Sobel(A, gx, CV_32F, 1, 0, 1, 1, 0, kRep);
              cv::Sobel(A, gy, CV_32F, 0, 1, 1, 1, 0, kRep);
              cv::magnitude(gx, gy, mag);
              // Rounds and saturates: differences 3 and 5 give 5.83, stored as 6, while 255 and
              // 255 give about 360.6, stored as 255.
              mag.convertTo(D, CV_8U);
            })
      .Identical(d, D);
  return suite.Run();
}
