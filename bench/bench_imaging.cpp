// Speed of the image library's point operators and conversions against
// OpenCV (single-threaded) and against memcpy of the same bytes.
// Before the timings, every pair that should give the same pixels is
// checked once and the outcome printed on stderr.
#include <string>
#include <vector>

#include "YImage.h"
#include "bench_common.h"

#if LUMARIX_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "ImgGainOffset.h"
#include "ImgLookup.h"
#include "ImgStatistics.h"
#include "ImgThreshold.h"
#include "ImgVectors.h"

namespace {

using namespace bench;

constexpr int kGreyW = 4096, kGreyH = 4096;
constexpr int kColourW = 2048, kColourH = 2048;
const std::string kGreyCase = "BW8_4096x4096";
const std::string kColourCase = "C24_2048x2048";

// Every image the benchmarks use, made once. The OpenCV matrices wrap the
// same inputs; OpenCV writes into destinations of its own.
struct Data {
  YImageBW8 a{kGreyW, kGreyH}, b{kGreyW, kGreyH}, d{kGreyW, kGreyH}, dPeer{kGreyW, kGreyH};
  YImageC24 ca{kColourW, kColourH}, cb{kColourW, kColourH}, cd{kColourW, kColourH}, cdPeer{kColourW, kColourH};
  YImageBW8 g2{kColourW, kColourH}, g2d{kColourW, kColourH}, g2dPeer{kColourW, kColourH};
  YImageC15 c15{kColourW, kColourH}, c15Peer{kColourW, kColourH};
  YImageC16 c16{kColourW, kColourH}, c16Peer{kColourW, kColourH};
  unsigned char table[256];
  Data() {
    FillNoise(a, 1);
    FillNoise(b, 2);
    FillNoise(ca, 3);
    FillNoise(cb, 4);
    FillNoise(g2, 5);
    FillNoise(c15, 6);
    FillNoise(c16, 7);
    // Destinations too, so that no timed run pays for first-touch page faults.
    FillNoise(d, 8);
    FillNoise(dPeer, 8);
    FillNoise(cd, 9);
    FillNoise(cdPeer, 9);
    FillNoise(g2d, 10);
    FillNoise(g2dPeer, 10);
    FillNoise(c15Peer, 11);
    FillNoise(c16Peer, 12);
    for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>((i * 7 + 13) & 255);
  }
};

Data& D() {
  static Data data;
  return data;
}

std::vector<Entry> Entries() {
  Data& s = D();
  std::vector<Entry> e;
  auto grey2 = [&](const char* name, ARITH_LOGIC_OPERATIONS op, std::function<void()> peer) {
    e.push_back({name, kGreyCase, [&s, op] { ImgOper(op, &s.a, &s.b, &s.d); }, peer, Bytes(s.d),
                 [&s] { return SamePixels(s.d, s.dPeer); }});
  };
#if LUMARIX_HAVE_OPENCV
  static cv::Mat A = Wrap(s.a, CV_8UC1), B = Wrap(s.b, CV_8UC1), Dp = Wrap(s.dPeer, CV_8UC1);
  static cv::Mat CA = Wrap(s.ca, CV_8UC3), CB = Wrap(s.cb, CV_8UC3), CDp = Wrap(s.cdPeer, CV_8UC3);
  static cv::Mat G2 = Wrap(s.g2, CV_8UC1), G2Dp = Wrap(s.g2dPeer, CV_8UC1);
  static cv::Mat C15 = Wrap(s.c15, CV_8UC2), C15p = Wrap(s.c15Peer, CV_8UC2);
  static cv::Mat C16 = Wrap(s.c16, CV_8UC2), C16p = Wrap(s.c16Peer, CV_8UC2);
  static cv::Mat Lut(1, 256, CV_8UC1, s.table);
  static cv::Mat Hist;
#endif
  grey2("Add", IMG_ADD, PEER(cv::add(A, B, Dp)));
  grey2("Subtract", IMG_SUBTRACT, PEER(cv::subtract(A, B, Dp)));
  grey2("AbsDiff", IMG_COMPARE, PEER(cv::absdiff(A, B, Dp)));
  grey2("Min", IMG_MIN, PEER(cv::min(A, B, Dp)));
  grey2("Max", IMG_MAX, PEER(cv::max(A, B, Dp)));
  grey2("BitwiseAnd", IMG_BITWISE_AND, PEER(cv::bitwise_and(A, B, Dp)));
  grey2("BitwiseOr", IMG_BITWISE_OR, PEER(cv::bitwise_or(A, B, Dp)));
  grey2("CompareGreater", IMG_GREATER, PEER(cv::compare(A, B, Dp, cv::CMP_GT)));
  e.push_back({"Add", kColourCase, [&s] { ImgOper(IMG_ADD, &s.ca, &s.cb, &s.cd); }, PEER(cv::add(CA, CB, CDp)),
               Bytes(s.cd), [&s] { return SamePixels(s.cd, s.cdPeer); }});
  e.push_back({"AbsDiff", kColourCase, [&s] { ImgOper(IMG_COMPARE, &s.ca, &s.cb, &s.cd); },
               PEER(cv::absdiff(CA, CB, CDp)), Bytes(s.cd), [&s] { return SamePixels(s.cd, s.cdPeer); }});
  e.push_back({"AddConstant", kGreyCase, [&s] { ImgOper(IMG_ADD, &s.a, YBW8(40), &s.d); },
               PEER(cv::add(A, cv::Scalar(40), Dp)), Bytes(s.d), [&s] { return SamePixels(s.d, s.dPeer); }});
  e.push_back({"Copy", kGreyCase, [&s] { ImgCopy(&s.a, &s.d); }, PEER(A.copyTo(Dp)), Bytes(s.d),
               [&s] { return SamePixels(s.d, s.dPeer); }});
  e.push_back({"Threshold", kGreyCase, [&s] { ImgThreshold(&s.a, &s.d, 128); },
               PEER(cv::threshold(A, Dp, 127, 255, cv::THRESH_BINARY)), Bytes(s.d),
               [&s] { return SamePixels(s.d, s.dPeer); }});
  e.push_back({"Lookup", kGreyCase, [&s] { ImgLut(&s.a, &s.d, s.table); }, PEER(cv::LUT(A, Lut, Dp)), Bytes(s.d),
               [&s] { return SamePixels(s.d, s.dPeer); }});
  {
    static YBW8HistogramVector hist(256);
    e.push_back({"Histogram", kGreyCase, [&s] { ImgHistogram(&s.a, &hist); },
#if LUMARIX_HAVE_OPENCV
                 [] {
                   const int channels[] = {0}, sizes[] = {256};
                   const float range[] = {0, 256};
                   const float* ranges[] = {range};
                   cv::calcHist(&A, 1, channels, cv::Mat(), Hist, 1, sizes, ranges);
                 },
                 Bytes(s.a), [] {
                   for (int i = 0; i < 256; ++i)
                     if (static_cast<float>(hist[static_cast<unsigned>(i)]) != Hist.at<float>(i)) return false;
                   return true;
                 }});
#else
                 nullptr, Bytes(s.a), nullptr});
#endif
  }
  e.push_back({"GainOffset", kGreyCase, [&s] { ImgGainOffset(&s.a, &s.d, 1.5f, 10.0f); },
               PEER(A.convertTo(Dp, -1, 1.5, 10.0)), Bytes(s.d), nullptr});
  e.push_back({"GreyToColour", kColourCase, [&s] { ImgConvert(&s.g2, &s.cd); },
               PEER(cv::cvtColor(G2, CDp, cv::COLOR_GRAY2BGR)), Bytes(s.cd),
               [&s] { return SamePixels(s.cd, s.cdPeer); }});
  e.push_back({"ColourToGrey", kColourCase, [&s] { ImgConvert(&s.ca, &s.g2d); },
               PEER(cv::cvtColor(CA, G2Dp, cv::COLOR_BGR2GRAY)), Bytes(s.g2d), nullptr});
  e.push_back({"C24ToC15", kColourCase, [&s] { ImgConvert(&s.ca, &s.c15); },
               PEER(cv::cvtColor(CA, C15p, cv::COLOR_BGR2BGR555)), Bytes(s.c15), nullptr});
  e.push_back({"C15ToC24", kColourCase, [&s] { ImgConvert(&s.c15, &s.cd); },
               PEER(cv::cvtColor(C15, CDp, cv::COLOR_BGR5552BGR)), Bytes(s.cd),
               [&s] { return SamePixels(s.cd, s.cdPeer); }});
  e.push_back({"C24ToC16", kColourCase, [&s] { ImgConvert(&s.ca, &s.c16); },
               PEER(cv::cvtColor(CA, C16p, cv::COLOR_BGR2BGR565)), Bytes(s.c16),
               [&s] { return SamePixels(s.c16, s.c16Peer); }});
  e.push_back({"C16ToC24", kColourCase, [&s] { ImgConvert(&s.c16, &s.cd); },
               PEER(cv::cvtColor(C16, CDp, cv::COLOR_BGR5652BGR)), Bytes(s.cd),
               [&s] { return SamePixels(s.cd, s.cdPeer); }});
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  bench::SingleThreadedPeer();
  return bench::Run(argc, argv, Entries());
}
