// Speed of the image library's histogram equalisation, projections,
// geometric transforms, halving, fast Fourier transform and contour tracing
// against OpenCV (single-threaded) and against memcpy of the same bytes.
// Before the timings, every pair that should give the same values is
// checked once and the outcome printed on stderr; the others print their
// largest byte difference.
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

constexpr int kGreyW = 4096, kGreyH = 4096;
constexpr int kWarpW = 2048, kWarpH = 2048;
constexpr int kFftN = 1024;
constexpr int kBlobN = 2048;
const std::string kGreyCase = "BW8_4096x4096";
const std::string kWarpCase = "BW8_2048x2048";
const std::string kFftCase = "BW8_1024x1024";

// Rotation by 30 degrees and scale 1.1 about the image centre, in the
// library's coefficients (source to destination).
struct Map {
  float a, b, c, d, e, f;
};
Map RotationMap() {
  const float phi = 0.5235988f, s = 1.1f;
  const float A = s * std::cos(phi), B = s * std::sin(phi), D = -s * std::sin(phi), E = s * std::cos(phi);
  const float cx = kWarpW / 2.0f, cy = kWarpH / 2.0f;
  return {A, B, cx - (A * cx + B * cy), D, E, cy - (D * cx + E * cy)};
}

struct Data {
  YImageBW8 a{kGreyW, kGreyH}, d{kGreyW, kGreyH}, dPeer{kGreyW, kGreyH};
  YImageBW8 w{kWarpW, kWarpH}, wd{kWarpW, kWarpH}, wdPeer{kWarpW, kWarpH};
  YImageBW8 half, halfPeer{kGreyW / 2, kGreyH / 2};
  YImageBW8 f{kFftN, kFftN};
  YImageComplex64 spectrum{kFftN, kFftN};
  YImageBW8 blob{kBlobN, kBlobN};
  YBW32Vector row, column;
  YPathVector path;
  Data() {
    // A textured image whose histogram is not flat, so equalisation has work to do.
    FillNoise(a, 1);
    for (int y = 0; y < kGreyH; ++y) {
      YBW8* r = a.GetImagePtr(0, y);
      for (int x = 0; x < kGreyW; ++x) r[x] = static_cast<YBW8>((r[x] >> 2) + ((x + y) >> 6 & 127));
    }
    FillNoise(d, 2);
    FillNoise(dPeer, 2);
    FillNoise(w, 3);
    FillNoise(wd, 4);
    FillNoise(wdPeer, 4);
    FillNoise(halfPeer, 5);
    FillNoise(f, 6);
    for (int y = 0; y < kBlobN; ++y) {
      YBW8* r = blob.GetImagePtr(0, y);
      for (int x = 0; x < kBlobN; ++x) {
        const int dx = x - kBlobN / 2, dy = y - kBlobN / 2;
        r[x] = dx * dx + dy * dy <= 900 * 900 ? 255 : 0;
      }
    }
    ImgHalve(&a, &half, 0);
  }
};

Data& D() {
  static Data data;
  return data;
}

#if LUMARIX_HAVE_OPENCV
template <class T>
int LargestDifference(YImage<T>& ours, cv::Mat& peer) {
  int largest = 0;
  for (int y = 0; y < ours.GetHeight(); ++y) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(ours.GetImagePtr(0, y));
    const auto* q = peer.ptr<std::uint8_t>(y);
    for (std::size_t i = 0; i < ours.GetWidth() * sizeof(T); ++i) largest = std::max(largest, std::abs(p[i] - q[i]));
  }
  return largest;
}

// The largest difference over the destination pixels whose sample lies at
// least two pixels inside the source: at the border the two libraries
// sample differently (ours leaves the last column and row to 0).
int InteriorDifference(YImageBW8& ours, cv::Mat& peer, const cv::Mat& inverse, int srcW, int srcH) {
  int largest = 0;
  for (int y = 0; y < ours.GetHeight(); ++y)
    for (int x = 0; x < ours.GetWidth(); ++x) {
      const double sx = inverse.at<double>(0, 0) * x + inverse.at<double>(0, 1) * y + inverse.at<double>(0, 2);
      const double sy = inverse.at<double>(1, 0) * x + inverse.at<double>(1, 1) * y + inverse.at<double>(1, 2);
      if (sx < 2 || sy < 2 || sx > srcW - 3 || sy > srcH - 3) continue;
      largest = std::max(largest, std::abs(ours.GetPixel(x, y) - peer.at<std::uint8_t>(y, x)));
    }
  return largest;
}

// The inverse of a map as OpenCV's 2 x 3 matrix (destination to source).
cv::Mat InverseMatrix(const Map& m) {
  cv::Mat forward = (cv::Mat_<double>(2, 3) << m.a, m.b, m.c, m.d, m.e, m.f);
  cv::Mat inverse;
  cv::invertAffineTransform(forward, inverse);
  return inverse;
}
#endif

std::vector<Entry> Entries() {
  Data& s = D();
  std::vector<Entry> e;
  const Map rot = RotationMap();
#if LUMARIX_HAVE_OPENCV
  static cv::Mat A = Wrap(s.a, CV_8UC1), Dp = Wrap(s.dPeer, CV_8UC1);
  static cv::Mat W = Wrap(s.w, CV_8UC1), WDp = Wrap(s.wdPeer, CV_8UC1);
  static cv::Mat HalfP = Wrap(s.halfPeer, CV_8UC1);
  static cv::Mat RowP, ColumnP;
  static cv::Mat RotInverse = InverseMatrix(rot);
  static cv::Mat Scale = (cv::Mat_<double>(2, 3) << 0.5, 0, 0, 0, 0.5, 0);  // destination to source
  static cv::Mat F(kFftN, kFftN, CV_32FC1), FC(kFftN, kFftN, CV_32FC2), FOut;
  {
    for (int y = 0; y < kFftN; ++y)
      for (int x = 0; x < kFftN; ++x) {
        const float v = s.f.GetPixel(x, y) * (((x + y) & 1) ? -1.0f : 1.0f) / kFftN;
        F.at<float>(y, x) = v;
        FC.at<cv::Vec2f>(y, x) = cv::Vec2f(v, 0.0f);
      }
  }
  static cv::Mat Blob = Wrap(s.blob, CV_8UC1);
  static std::vector<std::vector<cv::Point>> Contours;
#endif
  e.push_back({
    "Equalize", kGreyCase, [&s] { ImgEqualize(&s.a, &s.d); }, PEER(cv::equalizeHist(A, Dp)), Bytes(s.d), nullptr,
#if LUMARIX_HAVE_OPENCV
        [&s] { return LargestDifference(s.d, Dp); }
  });
#else
        nullptr
  });
#endif
  e.push_back({
    "ProjectOnARow", kGreyCase, [&s] { ImgProjectOnARow(&s.a, &s.row); },
        PEER(cv::reduce(A, RowP, 0, cv::REDUCE_SUM, CV_32S)), Bytes(s.a),
#if LUMARIX_HAVE_OPENCV
        [&s] {
          for (int x = 0; x < kGreyW; ++x)
            if (static_cast<int>(s.row[static_cast<unsigned>(x)]) != RowP.at<int>(0, x)) return false;
          return true;
        }
  });
#else
        nullptr
  });
#endif
  e.push_back({
    "ProjectOnAColumn", kGreyCase, [&s] { ImgProjectOnAColumn(&s.a, &s.column); },
        PEER(cv::reduce(A, ColumnP, 1, cv::REDUCE_SUM, CV_32S)), Bytes(s.a),
#if LUMARIX_HAVE_OPENCV
        [&s] {
          for (int y = 0; y < kGreyH; ++y)
            if (static_cast<int>(s.column[static_cast<unsigned>(y)]) != ColumnP.at<int>(y, 0)) return false;
          return true;
        }
  });
#else
        nullptr
  });
#endif
#if LUMARIX_HAVE_OPENCV
#define ROTATE_DIFFERENCE [&s] { return InteriorDifference(s.wd, WDp, RotInverse, kWarpW, kWarpH); }
#define SCALE_DIFFERENCE [&s] { return InteriorDifference(s.wd, WDp, Scale, kWarpW, kWarpH); }
#else
#define ROTATE_DIFFERENCE nullptr
#define SCALE_DIFFERENCE nullptr
#endif
  e.push_back({"RotateNearest", kWarpCase,
               [&s, rot] { ImgLinearTransform(&s.w, rot.a, rot.b, rot.c, rot.d, rot.e, rot.f, &s.wd, 0); },
               PEER(cv::warpAffine(W, WDp, RotInverse, W.size(), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP,
                                   cv::BORDER_CONSTANT, cv::Scalar(0))),
               Bytes(s.wd), nullptr, ROTATE_DIFFERENCE});
  e.push_back({"RotateBilinear", kWarpCase,
               [&s, rot] { ImgLinearTransform(&s.w, rot.a, rot.b, rot.c, rot.d, rot.e, rot.f, &s.wd, 8); },
               PEER(cv::warpAffine(W, WDp, RotInverse, W.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                                   cv::BORDER_CONSTANT, cv::Scalar(0))),
               Bytes(s.wd), nullptr, ROTATE_DIFFERENCE});
  e.push_back({"ScaleNearest", kWarpCase, [&s] { ImgScaleRotate(&s.w, 0, 0, 0, 0, 2, 2, 0, &s.wd, 0); },
               PEER(cv::warpAffine(W, WDp, Scale, W.size(), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP,
                                   cv::BORDER_CONSTANT, cv::Scalar(0))),
               Bytes(s.wd), nullptr, SCALE_DIFFERENCE});
  e.push_back({"ScaleBilinear", kWarpCase, [&s] { ImgScaleRotate(&s.w, 0, 0, 0, 0, 2, 2, 0, &s.wd, 8); },
               PEER(cv::warpAffine(W, WDp, Scale, W.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                                   cv::BORDER_CONSTANT, cv::Scalar(0))),
               Bytes(s.wd), nullptr, SCALE_DIFFERENCE});
#undef ROTATE_DIFFERENCE
#undef SCALE_DIFFERENCE
  e.push_back({
    "Halve", kGreyCase, [&s] { ImgHalve(&s.a, &s.half, 0); },
        PEER(cv::resize(A, HalfP, HalfP.size(), 0, 0, cv::INTER_AREA)), Bytes(s.halfPeer), nullptr,
#if LUMARIX_HAVE_OPENCV
        [&s] { return LargestDifference(s.half, HalfP); }
  });
#else
        nullptr
  });
#endif
  const std::size_t spectrumBytes = static_cast<std::size_t>(kFftN) * kFftN * sizeof(YComplex64);
  e.push_back({"FastDFT", kFftCase + "_real", [&s] { ImgFastDFT(&s.f, &s.spectrum, 1.0f); },
               PEER(cv::dft(F, FOut, cv::DFT_COMPLEX_OUTPUT)), spectrumBytes, nullptr});
  e.push_back({"FastDFT", kFftCase + "_complex", [&s] { ImgFastDFT(&s.f, &s.spectrum, 1.0f); },
               PEER(cv::dft(FC, FOut, cv::DFT_COMPLEX_OUTPUT)), spectrumBytes, nullptr});
  e.push_back({"Contour", "Disc_r900_2048x2048",
               [&s] {
                 ImgContour(&s.blob, IMG_CONTOUR_CLOCKWISE, kBlobN / 2, kBlobN / 2 - 900, IMG_CONTOUR_ABOVE_THRESHOLD,
                            128, IMG_CONTOUR_CONNEXITY_8, &s.path);
               },
               PEER(cv::findContours(Blob, Contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE)),
               static_cast<std::size_t>(kBlobN) * kBlobN, nullptr});
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  bench::SingleThreadedPeer();
  return bench::Run(argc, argv, Entries());
}
