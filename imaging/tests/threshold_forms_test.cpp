// Three-level, bilevel and colour-box thresholds and adaptive surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ClrLookup.h"
#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YImage.h"
#include "stats_images_test_util.h"

namespace {

using namespace testimg;

// Reference for the three-level threshold. Both bounds belong to the middle band, and low is
// tested first, which settles reversed bounds: with 200..100, grey 150 is below low and gives lv,
// grey 200 is not and gives hv, and no grey reaches mv.
YBW8 BandOf(unsigned v, unsigned low, unsigned high, YBW8 lv, YBW8 mv, YBW8 hv) {
  return v < low ? lv : (v > high ? hv : mv);
}

TEST(DoubleThreshold, WorkedLevelsOnEveryPath) {
  YImageBW8 src(4, 1), dst(4, 1);
  // These greys sit on both sides of each bound: 99 falls just below 100, 100 and 200 are inside
  // the middle band, 201 is just above it.
  const YBW8 grey[] = {99, 100, 200, 201};
  for (int x = 0; x < 4; ++x) src.SetPixel(grey[x], x, 0);
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    EXPECT_EQ(ImgDoubleThreshold(&src, &dst, 100, 200, 1, 2, 3), 0);
    // The bytes are written out instead of taken from BandOf, so a mistake shared by all paths and
    // the reference would still show.
    EXPECT_EQ(Pixels(dst), (std::vector<YBW8>{1, 2, 2, 3}));
  });
}

TEST(DoubleThreshold, SimdEqualsPlainForEveryBand) {
  YImageBW8 src(80, 18);
  FillEveryLevel(src, 3);
  // The pairs include reversed bounds and bounds beyond a byte. 300 as low puts all 256 greys in
  // the low band, and 50..1000 leaves the high band empty; a kernel that cut its bounds to bytes
  // would use 44 for 300 and fail here.
  struct Params {
    unsigned low, high;
  } params[] = {{100, 200}, {0, 255}, {0, 0}, {255, 255}, {1, 254}, {200, 100}, {300, 100}, {300, 400}, {50, 1000}};
  for (const auto& p : params) {
    SCOPED_TRACE(testing::Message() << p.low << ".." << p.high);
    // The first lambda is the operation under test, the second compares the destination with
    // BandOf pixel by pixel, so the result is tied to the definition as well as to the plain path.
    ExpectSimdEqualsPlain(
        src, SimdSweep{18, 5, 19, 0x33},
        [&](YROIBW8* s, YROIBW8* d) { ImgDoubleThreshold(s, d, p.low, p.high, 10, 20, 30); },
        [&](YROIBW8& s, YROIBW8& d) {
          for (int y = 0; y < s.GetHeight(); ++y)
            for (int x = 0; x < s.GetWidth(); ++x)
              ASSERT_EQ(d.GetPixel(x, y), BandOf(s.GetPixel(x, y), p.low, p.high, 10, 20, 30));
        });
    // An ASSERT inside a lambda or helper leaves just that function, so the loop has to ask for
    // itself; without this, a broken kernel would report again for the remaining pairs.
    if (HasFatalFailure()) return;
  }
}

TEST(DoubleThreshold, LargeImagesStreamTheSameBytes) {
  // Over 16 MiB read plus written: the AVX2 body stores past the caches,
  // from the first 32-byte aligned pixel of each row (rows 4100 bytes apart).
  YImageBW8 src(4100, 2049), plain(4100, 2049), vec(4100, 2049);
  // 4100 x 2049 is 8,400,900 bytes read and as many written, 16,801,800 together against
  // 16,777,216 in 16 MiB; a much smaller image would miss the streaming path. As 4100 is 4 more
  // than a multiple of 32, the alignment of row starts shifts by four bytes per row and repeats
  // after eight rows.
  FillNoise(src, 12);
  {
    // The braces end this object's life before the loop below creates its own, so the two scopes
    // do not nest.
    testsupport::SimdLevelScope scope(testsupport::SimdLevel::kPlain);
    ASSERT_EQ(ImgDoubleThreshold(&src, &plain, 70, 190, 1, 2, 3), 0);
  }
  for (testsupport::SimdLevel level : testsupport::SimdLevels()) {
    testsupport::SimdLevelScope scope(level);
    ASSERT_EQ(ImgDoubleThreshold(&src, &vec, 70, 190, 1, 2, 3), 0);
    // Compared as one bool, so that a failure prints the name of the level and not the contents of
    // two large buffers.
    ASSERT_TRUE(AllBytes(vec) == AllBytes(plain)) << testsupport::SimdLevelName(level);
  }
}

TEST(DoubleThreshold, ChecksInOrderAndReturnsTheCode) {
  TraceCapture trace;
  YImageBW8 src(5, 5), dst(5, 5), other(6, 5);
  YROIBW8 detached;
  Fill(dst, [](int, int) { return 9; });
  short returned = 0;
  // The last argument compares the returned short with YGetError, so the function's result and the
  // error state have to agree on failures.
  ExpectFailures(trace,
                 {
                     {"size", [&] { returned = ImgDoubleThreshold(&src, &other, 1, 2, 0, 0, 0); }, 1403,
                      "ImgDoubleThreshold (BW8 to BW8)"},
                     {"null destination", [&] { returned = ImgDoubleThreshold(&src, nullptr, 1, 2, 0, 0, 0); }, 1400,
                      "ImgDoubleThreshold (BW8 to BW8)"},
                 },
                 false, [&] { EXPECT_EQ(returned, YGetError()); });
  // Both void: the destination is named first; sizes 0 x 0 match.
  YImageBW8 empty;
  EXPECT_EQ(ImgDoubleThreshold(&empty, &detached, 1, 2, 0, 0, 0), 1400);
  for (YBW8 v : Pixels(dst)) EXPECT_EQ(v, 9);
}

// A bilevel row of `bytes` bytes with every bit set, and a grey region whose
// pixels alternate around the threshold.
TEST(BilevelThreshold, RegionStartingMidByteKeepsItsNeighbours) {
  YImageBW1 bits(32, 2);
  // All bits start as 1, so a neighbour cleared by mistake shows up. A neighbour set by mistake
  // would not; the round trip test below covers that with noise.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 32; ++x) bits.SetPixel(1, x, y);
  // The region covers bits 3 to 12: the last five bits of the first byte and the first five of the
  // second. Both bytes are shared with pixels outside it, so the writer has to merge at both ends.
  YROIBW1 region(&bits, 3, 0, 10, 2);
  // Guards the setup: if the region began on a byte border, the test could pass without any
  // merging at the left edge.
  ASSERT_EQ(region.GetBitIndex(0, 0), 3u);
  YImageBW8 grey(10, 2);
  Fill(grey, [](int x, int y) { return (x + y) % 3 == 0 ? 50 : 150; });
  ImgThreshold(&grey, &region, 100u);
  EXPECT_EQ(YGetError(), 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 32; ++x) {
      // Outside columns 3 to 12 the preset 1 must survive. Inside, grey 50 gives 0 and 150 gives
      // 1; a grey equal to the threshold would count as set.
      const int expected = (x < 3 || x >= 13) ? 1 : (grey.GetPixel(x - 3, y) >= 100);
      EXPECT_EQ(bits.GetPixel(x, y), expected) << x << "," << y;
    }
}

TEST(BilevelThreshold, RoundTripAtEveryBitOffsetAndWidth) {
  YImageBW8 src(70, 3);
  FillNoise(src, 4);
  // Offsets 0 to 7 cover the possible start bits in a byte and 8 starts on the next byte. The
  // largest region ends at 8 + 60 = 68 of 80 columns, so there are always neighbours to the right
  // to check.
  for (int offset = 0; offset < 9; ++offset)
    for (int width = 1; width <= 60; ++width) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << " width " << width);
      YImageBW1 bits(80, 3);
      // Widths stay below 100, so offset * 100 + width gives each pair its own seed and its own
      // background bits.
      FillNoise(bits, static_cast<unsigned>(offset * 100 + width));
      // A snapshot taken pixel by pixel, because the threshold below writes into bits in place.
      YImageBW1 before(80, 3);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 80; ++x) before.SetPixel(bits.GetPixel(x, y), x, y);
      YROIBW8 s(&src, 0, 0, width, 3);
      YROIBW1 b(&bits, offset, 0, width, 3);
      // The same bit region is first written and then read back, so its start bit matters in both
      // directions. A shift made alike in both could cancel out in the round trip, but would
      // disturb the neighbours checked below.
      ImgThreshold(&s, &b, 128u);
      YImageBW8 back(width, 3);
      ImgThreshold(&b, &back, 0, 255);
      ASSERT_EQ(YGetError(), 0);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 80; ++x) {
          if (x < offset || x >= offset + width) ASSERT_EQ(bits.GetPixel(x, y), before.GetPixel(x, y)) << x;
          else ASSERT_EQ(back.GetPixel(x - offset, y), src.GetPixel(x - offset, y) >= 128 ? 255 : 0) << x;
        }
    }
}

TEST(BilevelThreshold, CodesAboveAByteSetNoBitAndChecksComeInOrder) {
  YImageBW8 grey(9, 1);
  Fill(grey, [](int, int) { return 255; });
  YImageBW1 bits(9, 1);
  // The bits start set, so the zeros expected below must really be written by the call.
  for (int x = 0; x < 9; ++x) bits.SetPixel(1, x, 0);
  // This form takes the mode code as a plain number and does not select a level from the
  // histogram. The number lies above 255, so even the brightest grey does not reach it.
  ImgThreshold(&grey, &bits, static_cast<unsigned>(IMG_ISODATA_THRESHOLD));
  for (int x = 0; x < 9; ++x) EXPECT_EQ(bits.GetPixel(x, 0), 0);

  TraceCapture trace;
  // The void images also differ in size from their 9 x 1 partners, so expecting 1400 for them and
  // not 1403 fixes the order: the void check comes before the size check.
  YImageBW1 emptyBits, otherBits(8, 1);
  YImageBW8 emptyGrey, otherGrey(8, 1);
  ExpectFailures(
      trace,
      {
          {"BW1 destination void", [&] { ImgThreshold(&grey, &emptyBits, 1u); }, 1400, "ImgThreshold (BW8 to BW1)"},
          {"BW8 source void", [&] { ImgThreshold(&emptyGrey, &bits, 1u); }, 1400, "ImgThreshold (BW8 to BW1)"},
          {"BW1 size", [&] { ImgThreshold(&grey, &otherBits, 1u); }, 1403, "ImgThreshold (BW8 to BW1)"},
          {"BW8 destination void", [&] { ImgThreshold(&bits, &emptyGrey, 0, 1); }, 1400, "ImgThreshold (BW1 to BW8)"},
          {"BW1 source void", [&] { ImgThreshold(&emptyBits, &grey, 0, 1); }, 1400, "ImgThreshold (BW1 to BW8)"},
          {"BW8 size", [&] { ImgThreshold(&bits, &otherGrey, 0, 1); }, 1403, "ImgThreshold (BW1 to BW8)"},
      });
}

// ---- Colour box ---------------------------------------------------------------

bool InBox(YC24 p, YC24 lo, YC24 hi) {
  // Both limits belong to the box, and one component outside is enough to reject the pixel. If lo
  // is above hi in a component, no value passes there and the box is empty.
  for (int b = 0; b < 3; ++b)
    if (p.b[b] < lo.b[b] || p.b[b] > hi.b[b]) return false;
  return true;
}

TEST(ColourBox, ExactColourAndEmptyBoxOnEveryPath) {
  YImageC24 src(40, 2);
  FillNoise(src, 5);
  // Two hits and one near miss that differs by 1 in the last component. Column 33 lies past the
  // first 32 pixels, so a hit late in a row is covered too.
  src.SetPixel(YC24(10, 20, 30), 3, 0);
  src.SetPixel(YC24(10, 20, 31), 4, 0);
  src.SetPixel(YC24(10, 20, 30), 33, 1);
  YImageBW8 dst(40, 2);
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    ImgThreshold(&src, &dst, YC24(10, 20, 30), YC24(10, 20, 30));
    EXPECT_EQ(YGetError(), 0);
    // The expectation is read from the source, not from the planted positions, because the noise
    // may contain the same colour by chance.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 40; ++x) EXPECT_EQ(dst.GetPixel(x, y), src.GetPixel(x, y) == YC24(10, 20, 30) ? 255 : 0);
    // One component with low above high admits nothing, whatever the others.
    ImgThreshold(&src, &dst, YC24(0, 200, 0), YC24(255, 100, 255));
    for (YBW8 v : Pixels(dst)) ASSERT_EQ(v, 0);
  });
}

TEST(ColourBox, SimdEqualsPlainAtEveryWidthAndOffset) {
  YImageC24 src(120, 3);
  FillNoise(src, 6);
  // The boxes range from admitting everything to admitting nothing. Limits of 127 and 128 matter
  // because comparing bytes as signed would reverse their order.
  struct Params {
    YC24 lo, hi;
  } params[] = {{YC24(0, 0, 0), YC24(255, 255, 255)},
                {YC24(40, 60, 80), YC24(200, 220, 240)},
                {YC24(128, 0, 0), YC24(255, 127, 255)},
                {YC24(200, 10, 10), YC24(100, 250, 250)},  // low above high in component 0
                {YC24(10, 10, 200), YC24(250, 250, 100)}};
  // Declared outside the loops because the level is forced many times inside them; its destructor
  // also runs when an ASSERT returns early.
  testsupport::SimdLevelScope scope;
  for (const auto& p : params)
    for (int offset = 0; offset < 5; ++offset)
      for (int width = 1; width <= 100; ++width) {
        SCOPED_TRACE(testing::Message() << "offset " << offset << " width " << width);
        YROIC24 s(&src, offset, 0, width, 3);
        // Two extra columns leave one guard column on each side of the region, filled with 0x5A.
        // The full byte comparison below then also shows a vector store that runs over the edge of
        // a row.
        YImageBW8 plain(width + 2, 3), vec(width + 2, 3);
        Fill(plain, [](int, int) { return 0x5A; });
        Fill(vec, [](int, int) { return 0x5A; });
        YROIBW8 dPlain(&plain, 1, 0, width, 3), dVec(&vec, 1, 0, width, 3);
        testsupport::ForceSimdLevel(testsupport::SimdLevel::kPlain);
        // A null lookup compares the source components as they are. The outputs 7 and 9 differ
        // from the 0x5A fill, so a pixel left unwritten cannot pass.
        ImgThreshold(&s, &dPlain, p.lo, p.hi, nullptr, 7, 9);
        // The plain result is proved against InBox first; after that, byte equality is enough to
        // prove the other levels.
        for (int y = 0; y < 3; ++y)
          for (int x = 0; x < width; ++x) ASSERT_EQ(dPlain.GetPixel(x, y), InBox(s.GetPixel(x, y), p.lo, p.hi) ? 9 : 7);
        for (testsupport::SimdLevel level : testsupport::SimdLevels()) {
          if (level == testsupport::SimdLevel::kPlain) continue;
          testsupport::ForceSimdLevel(level);
          ImgThreshold(&s, &dVec, p.lo, p.hi, nullptr, 7, 9);
          ASSERT_EQ(AllBytes(plain), AllBytes(vec)) << testsupport::SimdLevelName(level);
          // The short form gives 0 and 255. It runs after the byte comparison because it
          // overwrites the same image, which the next level's first call fills again.
          ImgThreshold(&s, &dVec, p.lo, p.hi);
          for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) ASSERT_EQ(dVec.GetPixel(x, y), dPlain.GetPixel(x, y) == 9 ? 255 : 0);
        }
      }
}

// Ignores its input, so a lookup built from it maps all colours to a single one and the source
// noise has no influence.
void ToTeal(YColor, YColor& out) {
  out.c[0] = 0.2f;
  out.c[1] = 0.6f;
  out.c[2] = 0.6f;
}

TEST(ColourBox, LookupToOneColourDecidesEveryPixel) {
  YColorLookup lookup;
  lookup.SetTransform(&ToTeal, Y_COLOR_SYSTEM_RGB, Y_COLOR_SYSTEM_RGB);
  ASSERT_EQ(YGetError(), 0);
  YC24 c(0, 0, 0);
  // The colour is read back from the lookup and not computed from 0.2 and 0.6, so the table's own
  // rounding is already in it and a box of exactly this colour can be hit.
  lookup.Transform(YC24(1, 2, 3), c);
  YImageC24 src(21, 3);
  FillNoise(src, 7);
  YImageBW8 dst(21, 3);
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    ImgThreshold(&src, &dst, c, c, &lookup, 4, 200);
    EXPECT_EQ(YGetError(), 0);
    for (YBW8 v : Pixels(dst)) ASSERT_EQ(v, 200);
    // One step above the mapped colour in component 0 only: the other two still pass, so this
    // component alone rejects the pixels. 0.2 of full scale is about 51, so adding 1 does not wrap
    // the byte.
    const YC24 above(static_cast<unsigned char>(c.C0() + 1), c.C1(), c.C2());
    ImgThreshold(&src, &dst, above, YC24(255, 255, 255), &lookup, 4, 200);
    for (YBW8 v : Pixels(dst)) ASSERT_EQ(v, 4);
  });
}

TEST(ColourBox, FailuresTouchNothing) {
  TraceCapture trace;
  YImageC24 src(6, 2), emptyC;
  YImageBW8 dst(6, 2), other(5, 2), emptyG;
  Fill(dst, [](int, int) { return 33; });
  YColorLookup noTable;
  ExpectFailures(
      trace,
      {
          {"lookup form, void source", [&] { ImgThreshold(&emptyC, &dst, YC24(), YC24(), nullptr, 0, 1); }, 1400,
           "ImgThreshold (C24 to BW8)"},
          {"lookup form, void destination", [&] { ImgThreshold(&src, &emptyG, YC24(), YC24(), nullptr, 0, 1); }, 1400,
           "ImgThreshold (C24 to BW8)"},
          {"lookup form, size", [&] { ImgThreshold(&src, &other, YC24(), YC24(), nullptr, 0, 1); }, 1403,
           "ImgThreshold (C24 to BW8)"},
          {"plain form, void destination", [&] { ImgThreshold(&src, &emptyG, YC24(), YC24()); }, 1400,
           "ImgThreshold (C24 to BW8)"},
          {"plain form, size", [&] { ImgThreshold(&src, &other, YC24(), YC24()); }, 1403, "ImgThreshold (C24 to BW8)"},
      },
      false);
  // Drops the messages of the cases above, so that the count below covers this call alone.
  trace.boxes.clear();
  // The sizes match and the box admits any colour, so the lookup that was never given a transform
  // is the sole reason to fail.
  ImgThreshold(&src, &dst, YC24(0, 0, 0), YC24(255, 255, 255), &noTable, 0, 1);
  EXPECT_EQ(YGetError(), 9001);
  ASSERT_EQ(trace.boxes.size(), 2u);
  EXPECT_NE(trace.boxes[1].find("ImgThreshold (C24 to BW8)"), std::string::npos);
  for (YBW8 v : Pixels(dst)) EXPECT_EQ(v, 33);
}

// ---- Adaptive surface ----------------------------------------------------------

TEST(AdaptiveThreshold, ConstantImageGivesAFlatSurface) {
  YImageBW8 src(100, 50), dst(100, 50);
  Fill(src, [](int, int) { return 80; });
  // Height 0 is accepted here, whereas the last test expects width 0 to be refused. With all nodes
  // at 80, interpolating between them must not drift by rounding.
  ImgAutoAdaptiveThreshold(&src, &dst, IMG_RELATIVE_THRESHOLD, 32, 0);
  EXPECT_EQ(YGetError(), 0);
  for (YBW8 v : Pixels(dst)) ASSERT_EQ(v, 80);
}

// The nodes by their definition: tile spans around i W / nx, j H / ny, each
// tile's level from its histogram.
std::vector<std::vector<unsigned>> ReferenceNodes(YImageBW8& src, IMG_THRESHOLD_MODES mode, int tw, int th, int& nx,
                                                  int& ny) {
  const int W = src.GetWidth(), H = src.GetHeight();
  // Rounded up, so tiles are at least as many as needed to cover the image: 100 columns with tiles
  // of 32 give 131 / 32 = 4, and 50 rows give 81 / 32 = 2.
  nx = (W + tw - 1) / tw;
  ny = (H + th - 1) / th;
  // Nodes sit on both outer edges as well as between tiles, hence one more than the tile count in
  // each direction: 3 rows of 5 nodes for the 100 x 50 image.
  std::vector<std::vector<unsigned>> nodes(ny + 1, std::vector<unsigned>(nx + 1));
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      YBW8HistogramVector h(256);
      h.SetNumElements(256);
      // The loops below add to the counters, so they must start at zero for each node.
      h.Clear();
      // For W = 100 and nx = 4 the centres are 0, 25, 50, 75 and 100. Spans of 32 around them
      // overlap and are cut at the borders: node 0 sees columns 0 to 15, node 1 columns 9 to 40,
      // node 4 columns 84 to 99.
      const int cx = i * W / nx, cy = j * H / ny;
      for (int y = std::max(cy - th / 2, 0); y < std::min(cy + th / 2, H); ++y)
        for (int x = std::max(cx - tw / 2, 0); x < std::min(cx + tw / 2, W); ++x) ++h[src.GetPixel(x, y)];
      // This variable goes in as the mode and comes back as the selected level, so it has to be
      // set again for each node.
      unsigned level = static_cast<unsigned>(mode);
      float a = 0, b = 0;
      ImgHistogramThreshold(&h, level, a, b, 0.5f, 0, 255);
      // An empty histogram in relative mode gives 256, which would become 0 when stored in a byte;
      // the limit keeps it at 255.
      nodes[j][i] = std::min(level, 255u);
    }
  return nodes;
}

TEST(AdaptiveThreshold, NodesSitOnTheirTilesAndTheSurfaceRunsThroughThem) {
  // 100 x 50 with tiles of 32: nx = 4, ny = 2; the last node column's tile
  // spans columns 84..99. Left of column 84 dark, from there bright, so the
  // right-hand nodes see only bright pixels.
  YImageBW8 src(100, 50), dst(100, 50);
  // Dark pixels range from 20 to 49 and bright ones from 200 to 239, so a level taken from one
  // group cannot be mistaken for the other.
  Fill(src, [](int x, int y) { return x >= 84 ? 200 + (x + y) % 40 : 20 + (x * 7 + y) % 30; });
  int nx = 0, ny = 0;
  const auto nodes = ReferenceNodes(src, IMG_ISODATA_THRESHOLD, 32, 32, nx, ny);
  ASSERT_EQ(nx, 4);
  ASSERT_EQ(ny, 2);
  ImgAutoAdaptiveThreshold(&src, &dst, IMG_ISODATA_THRESHOLD, 32, 32);
  ASSERT_EQ(YGetError(), 0);
  // Node (0, 0) is the surface's top-left pixel; elsewhere the surface
  // stays within the levels of the nodes around the pixel's position
  // (x nx / W, y ny / H), one node either side for the truncated steps.
  EXPECT_EQ(dst.GetPixel(0, 0), nodes[0][0]);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) {
      // Pixel (60, 30) gives i = 240 / 100 = 2 and j = 60 / 50 = 1, so its bounds come from node
      // columns 1 to 3 and rows 0 to 2. At the borders the ranges are cut to the existing nodes.
      const int i = x * nx / 100, j = y * ny / 50;
      unsigned lo = 255, hi = 0;
      for (int jj = std::max(j - 1, 0); jj <= std::min(j + 1, ny); ++jj)
        for (int ii = std::max(i - 1, 0); ii <= std::min(i + 1, nx); ++ii) {
          lo = std::min(lo, nodes[jj][ii]);
          hi = std::max(hi, nodes[jj][ii]);
        }
      ASSERT_GE(dst.GetPixel(x, y), lo) << x << "," << y;
      ASSERT_LE(dst.GetPixel(x, y), hi) << x << "," << y;
    }
  // The bright tile of node column 4 gives a level among the bright pixels.
  EXPECT_GE(nodes[1][4], 200u);
  // Node column 0 sees columns 0 to 15, which are all dark and at most 49, so its level stays far
  // below the bright group.
  EXPECT_LT(nodes[1][0], 60u);
}

TEST(AdaptiveThreshold, EmptyRelativeTilesClampAndRefusalsStop) {
  // Tiles of one pixel are empty (half width 0): the relative selection gives
  // 256, kept as the brightest grey rather than wrapping to 0.
  YImageBW8 src(6, 4), dst(6, 4);
  Fill(src, [](int, int) { return 10; });
  ImgAutoAdaptiveThreshold(&src, &dst, IMG_RELATIVE_THRESHOLD, 1, 1);
  EXPECT_EQ(YGetError(), 0);
  // The top-left pixel coincides with node (0, 0), so it shows that node's limited level without
  // interpolation.
  EXPECT_EQ(dst.GetPixel(0, 0), 255);

  TraceCapture trace;
  YImageBW8 other(5, 4), empty;
  // Replaces the result of the call above with a known grey, so that a write by one of the refused
  // calls is noticed.
  Fill(dst, [](int, int) { return 44; });
  ExpectFailures(trace,
                 {
                     {"void source", [&] { ImgAutoAdaptiveThreshold(&empty, &dst, IMG_ISODATA_THRESHOLD, 4, 4); }, 1400,
                      "ImgAutoAdaptiveThreshold"},
                     {"void destination", [&] { ImgAutoAdaptiveThreshold(&src, &empty, IMG_ISODATA_THRESHOLD, 4, 4); },
                      1400, "ImgAutoAdaptiveThreshold"},
                     {"size", [&] { ImgAutoAdaptiveThreshold(&src, &other, IMG_ISODATA_THRESHOLD, 4, 4); }, 1403,
                      "ImgAutoAdaptiveThreshold"},
                     {"tile width 0", [&] { ImgAutoAdaptiveThreshold(&src, &dst, IMG_ISODATA_THRESHOLD, 0, 4); }, 1014,
                      "ImgAutoAdaptiveThreshold"},
                     {"tile height -1", [&] { ImgAutoAdaptiveThreshold(&src, &dst, IMG_ISODATA_THRESHOLD, 4, -1); },
                      1015, "ImgAutoAdaptiveThreshold"},
                 },
                 false, [&] {
                   for (YBW8 v : Pixels(dst)) ASSERT_EQ(v, 44);
                 });
  // A mode the selection refuses stops at the first tile: reported once by
  // the selection and once by the operation, the destination untouched.
  trace.boxes.clear();
  // Images and tile sizes are valid here, so the refusal can come only from the mode. Its code
  // 1012 is passed on unchanged by the operation.
  ImgAutoAdaptiveThreshold(&src, &dst, IMG_ABSOLUTE_THRESHOLD, 4, 4);
  EXPECT_EQ(YGetError(), 1012);
  ASSERT_EQ(trace.boxes.size(), 2u);
  EXPECT_EQ(trace.boxes[1], testsupport::TraceText("ImgAutoAdaptiveThreshold", 1012));
  // The surface may be written only after the levels it needs have been found; otherwise a refused
  // mode would leave a partly filled destination.
  for (YBW8 v : Pixels(dst)) ASSERT_EQ(v, 44);
}

}  // namespace
