// Speed of the image library's mirrors, band and box thresholds, temporal
// averages and moments against OpenCV (single-threaded) and memcpy of the
// same bytes. Pairs that should give the same pixels are checked once
// before the timings; the moments print their largest relative difference.
#include <cmath>
#include <cstdio>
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
constexpr int kColourW = 2048, kColourH = 2048;
constexpr int kSeqW = 2048, kSeqH = 2048;
const std::string kGreyCase = "BW8_4096x4096";
const std::string kColourCase = "C24_2048x2048";
const std::string kSeqCase = "BW8_2048x2048";

template <class T>
void CopyInto(YImage<T>& from, YImage<T>& to) {
  for (int y = 0; y < from.GetHeight(); ++y)
    std::memcpy(to.GetImagePtr(0, y), from.GetImagePtr(0, y), from.GetWidth() * sizeof(T));
}

struct Data {
  YImageBW8 a{kGreyW, kGreyH}, d{kGreyW, kGreyH}, dPeer{kGreyW, kGreyH};
  YImageBW8 mv{kGreyW, kGreyH}, mh{kGreyW, kGreyH};
  YImageC24 ca{kColourW, kColourH}, cmv{kColourW, kColourH}, cmh{kColourW, kColourH}, cdPeer{kColourW, kColourH};
  YImageBW8 g2d{kColourW, kColourH}, g2dPeer{kColourW, kColourH};
  YImageBW8 frame{kSeqW, kSeqH}, avg{kSeqW, kSeqH};
  YImageBW16 store{kSeqW, kSeqH};
  YMovingAverage moving8{8, kSeqW, kSeqH, 0}, moving5{5, kSeqW, kSeqH, 0};
  YBW16Vector lut;
  Data() {
    FillNoise(a, 1);
    FillNoise(ca, 2);
    FillNoise(frame, 3);
    FillNoise(d, 4);
    FillNoise(dPeer, 4);
    FillNoise(cdPeer, 5);
    FillNoise(g2d, 6);
    FillNoise(g2dPeer, 6);
    FillNoise(avg, 7);
    FillNoise(store, 8);
    CopyInto(a, mv);
    CopyInto(a, mh);
    CopyInto(ca, cmv);
    CopyInto(ca, cmh);
    ImgSetRecursiveAverageLUT(&lut, 2.0f, 0.0f);
    // Past the filling of the ring, so the timed calls are steady-state ones.
    for (int i = 0; i < 10; ++i) {
      moving8.Average(&frame, &avg);
      moving5.Average(&frame, &avg);
    }
  }
};

Data& D() {
  static Data data;
  return data;
}

std::vector<Entry> Entries() {
  Data& s = D();
  std::vector<Entry> e;
#if LUMARIX_HAVE_OPENCV
  static cv::Mat A = Wrap(s.a, CV_8UC1), Dp = Wrap(s.dPeer, CV_8UC1);
  static cv::Mat CA = Wrap(s.ca, CV_8UC3), CDp = Wrap(s.cdPeer, CV_8UC3), G2Dp = Wrap(s.g2dPeer, CV_8UC1);
  static cv::Mat F = Wrap(s.frame, CV_8UC1);
  static cv::Mat Acc = cv::Mat::zeros(kSeqH, kSeqW, CV_32FC1);
  static cv::Moments peerMoments;
#endif
  // Mirrors work in place; each pair starts from the same pixels, so the
  // check (one call of each) compares one mirror with the peer's copy.
  e.push_back({"VerticalMirror", kGreyCase, [&s] { ImgVerticalMirror(&s.mv); }, PEER(cv::flip(A, Dp, 0)), Bytes(s.mv),
               [&s] { return SamePixels(s.mv, s.dPeer); }});
  e.push_back({"HorizontalMirror", kGreyCase, [&s] { ImgHorizontalMirror(&s.mh); }, PEER(cv::flip(A, Dp, 1)),
               Bytes(s.mh), [&s] { return SamePixels(s.mh, s.dPeer); }});
  e.push_back({"VerticalMirror", kColourCase, [&s] { ImgVerticalMirror(&s.cmv); }, PEER(cv::flip(CA, CDp, 0)),
               Bytes(s.cmv), [&s] { return SamePixels(s.cmv, s.cdPeer); }});
  e.push_back({"HorizontalMirror", kColourCase, [&s] { ImgHorizontalMirror(&s.cmh); }, PEER(cv::flip(CA, CDp, 1)),
               Bytes(s.cmh), [&s] { return SamePixels(s.cmh, s.cdPeer); }});
  // Band: 255 inside [60, 180], 0 outside, as inRange writes.
  e.push_back({"DoubleThreshold", kGreyCase, [&s] { ImgDoubleThreshold(&s.a, &s.d, 60, 180, 0, 255, 0); },
               PEER(cv::inRange(A, cv::Scalar(60), cv::Scalar(180), Dp)), Bytes(s.d),
               [&s] { return SamePixels(s.d, s.dPeer); }});
  // Box: component k is byte 2 - k, and OpenCV's channel c is byte c.
  e.push_back({"ColourBox", kColourCase, [&s] { ImgThreshold(&s.ca, &s.g2d, YC24(40, 60, 80), YC24(200, 190, 220)); },
               PEER(cv::inRange(CA, cv::Scalar(80, 60, 40), cv::Scalar(220, 190, 200), G2Dp)), Bytes(s.g2d),
               [&s] { return SamePixels(s.g2d, s.g2dPeer); }});
  // Temporal averages, one frame per call; the peers accumulate in float.
  e.push_back({"MovingAverage8", kSeqCase, [&s] { s.moving8.Average(&s.frame, &s.avg); }, PEER(cv::accumulate(F, Acc)),
               Bytes(s.frame), nullptr});
  e.push_back({"MovingAverage5", kSeqCase, [&s] { s.moving5.Average(&s.frame, &s.avg); }, PEER(cv::accumulate(F, Acc)),
               Bytes(s.frame), nullptr});
  e.push_back({"RecursiveAverage", kSeqCase, [&s] { ImgRecursiveAverage(&s.frame, &s.store, &s.avg, &s.lut); },
               PEER(cv::accumulateWeighted(F, Acc, 0.2)), Bytes(s.frame), nullptr});
  // Moments up to the second order (the peer computes up to the third).
  static float m[6];
  e.push_back({"WeighedMoments", kGreyCase, [&s] { ImgWeighedMoments(&s.a, m[0], m[1], m[2], m[3], m[4], m[5]); },
               PEER(peerMoments = cv::moments(A, false)), Bytes(s.a), nullptr});
  e.push_back({"BinaryMoments", kGreyCase, [&s] { ImgBinaryMoments(&s.a, 1, m[0], m[1], m[2], m[3], m[4], m[5]); },
               PEER(peerMoments = cv::moments(A, true)), Bytes(s.a), nullptr});
#if LUMARIX_HAVE_OPENCV
  for (bool binary : {false, true}) {
    if (binary) ImgBinaryMoments(&s.a, 1, m[0], m[1], m[2], m[3], m[4], m[5]);
    else ImgWeighedMoments(&s.a, m[0], m[1], m[2], m[3], m[4], m[5]);
    const cv::Moments p = cv::moments(A, binary);
    const double peer[6] = {p.m00, p.m10, p.m01, p.m20, p.m11, p.m02};
    double worst = 0;
    for (int i = 0; i < 6; ++i) worst = std::max(worst, std::fabs(m[i] - peer[i]) / std::max(1.0, std::fabs(peer[i])));
    std::fprintf(stderr, "check %s: largest relative difference from OpenCV %.2e (single-precision totals)\n",
                 binary ? "BinaryMoments" : "WeighedMoments", worst);
  }
#endif
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  bench::SingleThreadedPeer();
  return bench::Run(argc, argv, Entries());
}
