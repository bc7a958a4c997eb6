// Speed of the image library's point operators and conversions against
// OpenCV on one thread, every output checked against the peer's.
#include <cstring>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "ImgGainOffset.h"
#include "ImgLookup.h"
#include "ImgStatistics.h"
#include "ImgThreshold.h"
#include "ImgVectors.h"
#include "YImage.h"
#include "bench_common.h"

int main(int argc, char** argv) {
  using bench::Wrap;
  bench::Suite suite(argc, argv);

  // Inputs are seeded noise; destinations are filled too, so that no timed
  // run pays for first-touch page faults. OpenCV writes into matrices of
  // its own over images of ours (Wrap), so both sides write the same memory
  // kind.
  YImageBW8 a(4096, 4096), b(4096, 4096), d(4096, 4096), dPeer(4096, 4096);
  YImageC24 ca(2048, 2048), cb(2048, 2048), cd(2048, 2048), cdPeer(2048, 2048);
  YImageBW8 g2(2048, 2048), g2d(2048, 2048), g2dPeer(2048, 2048);
  YImageC15 c15(2048, 2048), c15Peer(2048, 2048);
  YImageC16 c16(2048, 2048), c16Peer(2048, 2048);
  unsigned seed = 1;
  for (YGenericROI* img : std::initializer_list<YGenericROI*>{&a, &b, &d, &dPeer, &ca, &cb, &cd, &cdPeer, &g2, &g2d,
                                                              &g2dPeer, &c15, &c15Peer, &c16, &c16Peer})
    bench::FillNoise(*img, seed++);
  unsigned char table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>((i * 7 + 13) & 255);

  cv::Mat A = Wrap(a), B = Wrap(b), Dp = Wrap(dPeer);
  cv::Mat CA = Wrap(ca), CB = Wrap(cb), CDp = Wrap(cdPeer);
  cv::Mat G2 = Wrap(g2), G2Dp = Wrap(g2dPeer);
  cv::Mat C15 = Wrap(c15), C15p = Wrap(c15Peer);
  cv::Mat C16 = Wrap(c16), C16p = Wrap(c16Peer);
  cv::Mat Lut(1, 256, CV_8UC1, table), Hist;

  const std::string grey = bench::Size("BW8", a), colour = bench::Size("C24", ca);
  const std::size_t greyBytes = bench::Bytes(d), colourBytes = bench::Bytes(cd);

  // Two grey operands, one output.
  auto grey2 = [&](const char* name, ARITH_LOGIC_OPERATIONS op, const char* peerName, std::function<void()> peer) {
    suite.Row(name, grey)
        .Ours([&, op] { ImgOper(op, &a, &b, &d); })
        .Peer(peerName, std::move(peer))
        .Bytes(greyBytes)
        .Identical(d, Dp);
  };
  grey2("Add", IMG_ADD, "cv::add", [&] { cv::add(A, B, Dp); });
  grey2("Subtract", IMG_SUBTRACT, "cv::subtract", [&] { cv::subtract(A, B, Dp); });
  grey2("AbsDiff", IMG_COMPARE, "cv::absdiff", [&] { cv::absdiff(A, B, Dp); });
  grey2("Min", IMG_MIN, "cv::min", [&] { cv::min(A, B, Dp); });
  grey2("Max", IMG_MAX, "cv::max", [&] { cv::max(A, B, Dp); });
  grey2("BitwiseAnd", IMG_BITWISE_AND, "cv::bitwise_and", [&] { cv::bitwise_and(A, B, Dp); });
  grey2("BitwiseOr", IMG_BITWISE_OR, "cv::bitwise_or", [&] { cv::bitwise_or(A, B, Dp); });
  grey2("CompareGreater", IMG_GREATER, "cv::compare CMP_GT", [&] { cv::compare(A, B, Dp, cv::CMP_GT); });

  suite.Row("Add", colour)
      .Ours([&] { ImgOper(IMG_ADD, &ca, &cb, &cd); })
      .Peer("cv::add", [&] { cv::add(CA, CB, CDp); })
      .Bytes(colourBytes)
      .Identical(cd, CDp);
  suite.Row("AbsDiff", colour)
      .Ours([&] { ImgOper(IMG_COMPARE, &ca, &cb, &cd); })
      .Peer("cv::absdiff", [&] { cv::absdiff(CA, CB, CDp); })
      .Bytes(colourBytes)
      .Identical(cd, CDp);
  suite.Row("AddConstant", grey)
      .Ours([&] { ImgOper(IMG_ADD, &a, YBW8(40), &d); })
      .Peer("cv::add scalar", [&] { cv::add(A, cv::Scalar(40), Dp); })
      .Bytes(greyBytes)
      .Identical(d, Dp);
  suite.Row("Copy", grey)
      .Ours([&] { ImgCopy(&a, &d); })
      .Peer("cv::Mat::copyTo", [&] { A.copyTo(Dp); })
      .Bytes(greyBytes)
      .Identical(d, Dp);
  suite.Row("Threshold", grey)
      .Ours([&] { ImgThreshold(&a, &d, 128); })
      .Peer("cv::threshold BINARY 127", [&] { cv::threshold(A, Dp, 127, 255, cv::THRESH_BINARY); })
      .Bytes(greyBytes)
      .Identical(d, Dp);
  // The floor of a one-pass operation over this many bytes: the threshold
  // against a plain copy of the same bytes (one read, one write each).
  std::vector<std::uint8_t> copyFrom(greyBytes, 1), copyTo(greyBytes, 2);
  suite.Row("Threshold vs memcpy", grey)
      .Ours([&] { ImgThreshold(&a, &d, 128); })
      .Peer("std::memcpy of the same bytes", [&] { std::memcpy(copyTo.data(), copyFrom.data(), greyBytes); })
      .Bytes(greyBytes)
      .NotComparable("the memory floor: as many bytes read and written");
  // The floor it can reach: the source read, the output written past the
  // caches.
  suite.Row("Threshold vs streamed floor", grey)
      .Ours([&] { ImgThreshold(&a, &d, 128); })
      .Peer("source loaded, output stored streaming",
            [&] { bench::StreamedFloor({copyFrom.data()}, greyBytes, copyTo.data(), 1); })
      .Bytes(greyBytes)
      .NotComparable("the memory floor: as many bytes read and written");
  suite.Row("Lookup", grey)
      .Ours([&] { ImgLut(&a, &d, table); })
      .Peer("cv::LUT", [&] { cv::LUT(A, Lut, Dp); })
      .Bytes(greyBytes)
      .Identical(d, Dp);

  YBW8HistogramVector hist(256);
  suite.Row("Histogram", grey)
      .Ours([&] { ImgHistogram(&a, &hist); })
      .Peer("cv::calcHist",
            [&] {
              const int channels[] = {0}, sizes[] = {256};
              const float range[] = {0, 256};
              const float* ranges[] = {range};
              cv::calcHist(&A, 1, channels, cv::Mat(), Hist, 1, sizes, ranges);
            })
      // Against a copy of the image's bytes: how far the counting is from
      // the memory's pace.
      .Bytes(greyBytes)
      .Check([&] {
        for (unsigned i = 0; i < 256; ++i)
          if (static_cast<float>(hist[i]) != Hist.at<float>(static_cast<int>(i)))
            return bench::Verdict::Different("count of level " + std::to_string(i));
        return bench::Verdict::Identical("(256 counts)");
      });

  suite.Row("GainOffset", grey)
      .Ours([&] { ImgGainOffset(&a, &d, 1.5f, 10.0f); })
      .Peer("cv::Mat::convertTo 1.5, 10", [&] { A.convertTo(Dp, -1, 1.5, 10.0); })
      .Bytes(greyBytes)
      .Within(1, d, Dp);
  suite.Row("GreyToColour", colour)
      .Ours([&] { ImgConvert(&g2, &cd); })
      .Peer("cv::cvtColor GRAY2BGR", [&] { cv::cvtColor(G2, CDp, cv::COLOR_GRAY2BGR); })
      .Bytes(colourBytes)
      .Identical(cd, CDp);
  // Ours is the mean of the three components, the peer's a weighted luma:
  // the same work, another result; checked against our plain path.
  suite.Row("ColourToGrey", colour)
      .Ours([&] { ImgConvert(&ca, &g2d); })
      .Peer("cv::cvtColor BGR2GRAY (weighted)", [&] { cv::cvtColor(CA, G2Dp, cv::COLOR_BGR2GRAY); })
      .Bytes(bench::Bytes(g2d))
      .SameAsPlain(g2d);
  // Ours keeps bit 15 of each destination word, the peer clears it: the
  // check compares the 15 colour bits.
  suite.Row("C24ToC15", colour)
      .Ours([&] { ImgConvert(&ca, &c15); })
      .Peer("cv::cvtColor BGR2BGR555", [&] { cv::cvtColor(CA, C15p, cv::COLOR_BGR2BGR555); })
      .Bytes(bench::Bytes(c15))
      .Check([&] {
        for (int y = 0; y < c15.GetHeight(); ++y) {
          const auto* p = reinterpret_cast<const unsigned char*>(c15.GetImagePtr(0, y));
          const unsigned char* q = C15p.ptr(y);
          for (int x = 0; x < c15.GetWidth(); ++x)
            if (p[2 * x] != q[2 * x] || (p[2 * x + 1] & 0x7F) != (q[2 * x + 1] & 0x7F))
              return bench::Verdict::Different("at (" + std::to_string(x) + "," + std::to_string(y) + ")");
        }
        return bench::Verdict::Identical("(bit 15 left out)");
      });
  suite.Row("C15ToC24", colour)
      .Ours([&] { ImgConvert(&c15, &cd); })
      .Peer("cv::cvtColor BGR5552BGR", [&] { cv::cvtColor(C15, CDp, cv::COLOR_BGR5552BGR); })
      .Bytes(colourBytes)
      .Identical(cd, CDp);
  suite.Row("C24ToC16", colour)
      .Ours([&] { ImgConvert(&ca, &c16); })
      .Peer("cv::cvtColor BGR2BGR565", [&] { cv::cvtColor(CA, C16p, cv::COLOR_BGR2BGR565); })
      .Bytes(bench::Bytes(c16))
      .Identical(c16, C16p);
  suite.Row("C16ToC24", colour)
      .Ours([&] { ImgConvert(&c16, &cd); })
      .Peer("cv::cvtColor BGR5652BGR", [&] { cv::cvtColor(C16, CDp, cv::COLOR_BGR5652BGR); })
      .Bytes(colourBytes)
      .Identical(cd, CDp);
  return suite.Run();
}
