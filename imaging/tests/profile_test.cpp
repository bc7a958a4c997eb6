// Paths, line segments, the profile derivative and one-dimensional profile
// filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include "CheckOrder.h"
#include "ImageBuilders.h"
#include "TraceCapture.h"
#include "YImage.h"

namespace {

using testsupport::AllBytes;
using testsupport::Fill;
using testsupport::Pixels;

using Points = std::vector<std::pair<int, int>>;

// The element count is set before the copy because std::copy writes through the raw data pointer,
// which neither grows the vector nor updates its count. An empty input gives a vector of zero
// elements.
YBW8Vector Bytes(const std::vector<unsigned char>& values) {
  YBW8Vector v(static_cast<unsigned>(values.size()));
  v.SetNumElements(static_cast<unsigned>(values.size()));
  std::copy(values.begin(), values.end(), v.GetDataPtr());
  return v;
}
// Copies the elements out, so that a later call on the same vector cannot change the copy and
// gtest can compare and print it.
std::vector<unsigned char> Values(YBW8Vector& v) { return {v.GetDataPtr(), v.GetDataPtr() + v.GetNumElements()}; }

// Pixel (x, y) of a 10 x 8 image holds x + 10 y, so a segment's values name
// the pixels it visited.
struct Coded {
  // The largest code is 9 + 10 * 7 = 79, which fits a byte, and x stays below 10, so every pixel
  // has a code of its own. A wider or higher image would break Decode.
  YImageBW8 image{10, 8};
  Coded() {
    Fill(image, [](int x, int y) { return x + 10 * y; });
  }
  // Undoes the coding in element order: 57 becomes (7, 5). The order of the walk is kept, so
  // comparing the result checks the sequence as well as the set of pixels.
  static Points Decode(YBW8Vector& v) {
    Points out;
    for (unsigned char c : Values(v)) out.emplace_back(c % 10, c / 10);
    return out;
  }
};

// A half-way error steps to the next row at once, in whichever direction the walk runs. From (0,
// 0) to (4, 2) the exact y at x = 1 is 0.5 and the walk takes 1; from (4, 2) back to (0, 0) the
// exact y at x = 3 is 1.5 and it takes 1. This is why the two directions visit different pixels.
TEST(LineSegment, WalkVisitsThePixelsOfTheErrorTerm) {
  struct Case {
    int x0, y0, x1, y1;
    // The pixels in visiting order, both ends included; a segment whose ends coincide still has
    // one pixel.
    Points pixels;
  } cases[] = {
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      // Swapped ends: not the reversed walk.
      {4, 2, 0, 0, {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {2, 5, 6, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}},
      {3, 1, 3, 4, {{3, 1}, {3, 2}, {3, 3}, {3, 4}}},
      {5, 3, 2, 0, {{5, 3}, {4, 2}, {3, 1}, {2, 0}}},
      {1, 0, 3, 5, {{1, 0}, {1, 1}, {2, 2}, {2, 3}, {3, 4}, {3, 5}}},
      {9, 7, 9, 7, {{9, 7}}},
  };
  Coded coded;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1);
    YBW8Vector v;
    ImgImageToLineSegment(&coded.image, &v, c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_EQ(Coded::Decode(v), c.pixels);

    // The constant form writes exactly these pixels.
    YImageBW8 canvas(10, 8);
    // The canvas starts at 0 and the segment is drawn with 1, so every nonzero pixel found below
    // is one that the call wrote.
    Fill(canvas, [](int, int) { return 0; });
    ImgLineSegmentToImage(&canvas, YBW8{1}, c.x0, c.y0, c.x1, c.y1);
    Points written;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 10; ++x)
        if (canvas.GetPixel(x, y)) written.emplace_back(x, y);
    // The scan above collects pixels row by row, so the expected walk has to be sorted by y, then
    // x, before the two can be compared. Only the set of pixels is checked here; the order of
    // writing leaves no mark when the value is constant.
    Points expected = c.pixels;
    std::sort(expected.begin(), expected.end(),
              [](auto& a, auto& b) { return std::make_pair(a.second, a.first) < std::make_pair(b.second, b.first); });
    EXPECT_EQ(written, expected);
  }
}

TEST(LineSegment, EveryFormRoundTripsAndWritesAlongTheWalk) {
  // BW8: out and back leaves the image as it was; a changed vector lands on
  // the walk's pixels in order.
  YImageBW8 grey(12, 9);
  testsupport::FillNoise(grey, 3);
  const auto before = AllBytes(grey);
  YBW8Vector v;
  ImgImageToLineSegment(&grey, &v, 11, 0, 2, 8);
  // The longer axis sets the count: 9 steps in x against 8 in y, plus the starting pixel, gives
  // 10.
  ASSERT_EQ(v.GetNumElements(), 10u);
  ImgLineSegmentToImage(&grey, &v, 11, 0, 2, 8);
  EXPECT_EQ(AllBytes(grey), before);

  // BW16 keeps 16-bit values.
  YImageBW16 wide(6, 3);
  // Values run up to 5002, so a path through 8-bit storage would show up as a wrong element.
  Fill(wide, [](int x, int y) { return 1000 * x + y; });
  YBW16Vector w;
  ImgImageToLineSegment(&wide, &w, 0, 0, 5, 2);
  ASSERT_EQ(w.GetNumElements(), 6u);
  EXPECT_EQ(w[0], 0);
  // At x = 1 the exact y is 0.4, so the walk is still in row 0 and reads 1000 * 1 + 0.
  EXPECT_EQ(w[1], 1000);
  EXPECT_EQ(w[5], 5002);

  // C24: all three bytes travel; the vector form writes element k to pixel k.
  YImageC24 colour(5, 5);
  Fill(colour, [](int x, int y) { return YC24(static_cast<unsigned char>(x), static_cast<unsigned char>(y), 7); });
  YC24Vector c;
  ImgImageToLineSegment(&colour, &c, 4, 4, 0, 0);
  ASSERT_EQ(c.GetNumElements(), 5u);
  EXPECT_EQ(c[1], YC24(3, 3, 7));
  // The element number goes into the second component, so a pixel tells which element reached it.
  // Walking from (4, 4) to (0, 0), element k belongs at (4 - k, 4 - k).
  for (unsigned k = 0; k < 5; ++k) c[k] = YC24(200, static_cast<unsigned char>(k), 9);
  ImgLineSegmentToImage(&colour, &c, 4, 4, 0, 0);
  EXPECT_EQ(colour.GetPixel(4, 4), YC24(200, 0, 9));
  EXPECT_EQ(colour.GetPixel(0, 0), YC24(200, 4, 9));
  // This pixel is off the diagonal and must still hold its first fill.
  EXPECT_EQ(colour.GetPixel(1, 0), YC24(1, 0, 7));
  ImgLineSegmentToImage(&colour, YC24(1, 2, 3), 0, 4, 4, 4);
  EXPECT_EQ(colour.GetPixel(2, 4), YC24(1, 2, 3));
  // The pixel directly above the drawn row keeps its value, so the constant form did not spill
  // over.
  EXPECT_EQ(colour.GetPixel(2, 3), YC24(2, 3, 7));
}

// Several cases break two rules at once, and the reported code shows which check comes first. With
// x0 = -1 and y0 = 9 the answer is 1013, for x0; with y0 = 4 and x1 = 9 it is 1014, for y0. The
// values 6 and 4 are the width and height, the first coordinates outside.
TEST(LineSegment, ChecksInOrderAndWritesNothingOnFailure) {
  TraceCapture trace;
  YImageBW8 image(6, 4), empty;
  Fill(image, [](int x, int y) { return x + y; });
  const auto before = AllBytes(image);
  // The three elements of shortVector fit neither segment it is used with: (0, 0) to (3, 3) needs
  // 4 and (0, 0) to (1, 0) needs 2. The length must match exactly, so a vector that is too long is
  // refused too.
  YBW8Vector v, shortVector = Bytes({1, 2, 3}), kept = Bytes({5});
  YC24Vector c;
  YImageC24 colour(6, 4), emptyColour;
  using testsupport::FailureCase;
  testsupport::ExpectFailures(
      trace,
      {
          {"no pixels", [&] { ImgImageToLineSegment(&empty, &v, 0, 0, 0, 0); }, 1400, "ImgImageToLineSegment (BW8)"},
          {"no pixels before bad ends", [&] { ImgLineSegmentToImage(&emptyColour, YC24(1, 1, 1), -1, 0, 0, 0); }, 1400,
           "ImgLineSegmentToImage (C24, const)"},
          {"x0", [&] { ImgImageToLineSegment(&image, &kept, -1, 9, 0, 0); }, 1013, "ImgImageToLineSegment (BW8)"},
          {"y0", [&] { ImgLineSegmentToImage(&image, YBW8{9}, 0, 4, 9, 0); }, 1014,
           "ImgLineSegmentToImage (BW8, const)"},
          {"x1", [&] { ImgImageToLineSegment(&colour, &c, 0, 0, 6, 0); }, 1015, "ImgImageToLineSegment (C24)"},
          {"y1", [&] { ImgLineSegmentToImage(&image, &v, 0, 0, 0, -1); }, 1016, "ImgLineSegmentToImage (BW8, vector)"},
          {"vector one short", [&] { ImgLineSegmentToImage(&image, &shortVector, 0, 0, 3, 3); }, 1613,
           "ImgLineSegmentToImage (BW8, vector)"},
          {"vector one long", [&] { ImgLineSegmentToImage(&image, &shortVector, 0, 0, 1, 0); }, 1613,
           "ImgLineSegmentToImage (BW8, vector)"},
      },
      true, [&] { EXPECT_EQ(AllBytes(image), before); });
  // The vector was the destination of the failed read with a bad x0, and it keeps both its length
  // and its value.
  EXPECT_EQ(Values(kept), std::vector<unsigned char>{5});
}

// The path functions treat a point outside as a warning, code 106, and go on with the rest,
// whereas the segment functions refuse the whole call when an end is outside.
TEST(Paths, PointsOutsideAreSkippedWithAWarningAndNoTrace) {
  TraceCapture trace;
  YImageBW8 grey(4, 3);
  Fill(grey, [](int x, int y) { return 10 * y + x; });
  YBW8PathVector path;
  // Only (1, 2) and (3, 0) lie in the 4 x 3 image. The others miss it by one on each of the four
  // sides.
  for (auto [x, y] : Points{{1, 2}, {4, 0}, {0, -1}, {3, 0}, {-1, 1}, {0, 3}}) {
    // The value 99 occurs nowhere in the image, so an element that still holds it was not read
    // into.
    YBW8Path p{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 99, 0};
    path.AddElementByRef(p);
  }
  ImgImageToPath(&grey, &path);
  EXPECT_EQ(YGetError(), 106);
  const unsigned char read[] = {21, 99, 99, 3, 99, 99};
  for (unsigned i = 0; i < 6; ++i) EXPECT_EQ(path[i].value, read[i]) << i;
  // Each element gets a value of its own, so the image shows which were written: element 0 puts
  // 200 at (1, 2) and element 3 puts 203 at (3, 0).
  for (unsigned i = 0; i < 6; ++i) path[i].value = static_cast<unsigned char>(200 + i);
  ImgPathToImage(&grey, &path);
  EXPECT_EQ(YGetError(), 106);
  EXPECT_EQ(grey.GetPixel(1, 2), 200);
  EXPECT_EQ(grey.GetPixel(3, 0), 203);
  // Comparing the whole image shows that the four skipped points did not land on some other pixel,
  // for example by wrapping into the next row.
  EXPECT_EQ(Pixels(grey), (std::vector<YBW8>{0, 1, 2, 203, 10, 11, 12, 13, 20, 200, 22, 23}));

  YImageC24 colour(2, 2);
  Fill(colour, [](int x, int y) { return YC24(1, static_cast<unsigned char>(x), static_cast<unsigned char>(y)); });
  YC24PathVector cpath;
  // In a 2 x 2 image x = 2 is the first column outside.
  YC24Path inside{1, 1, {}, 0}, outside{2, 0, {}, 0};
  inside.value = outside.value = YC24(0, 0, 0);
  cpath.AddElementByRef(inside);
  cpath.AddElementByRef(outside);
  ImgImageToPath(&colour, &cpath);
  EXPECT_EQ(YGetError(), 106);
  EXPECT_EQ(cpath[0].value, YC24(1, 1, 1));
  cpath[0].value = YC24(7, 8, 9);
  ImgPathToImage(&colour, &cpath);
  EXPECT_EQ(colour.GetPixel(1, 1), YC24(7, 8, 9));

  // An all-inside path clears the warning; a region without pixels fails.
  YC24PathVector one;
  one.AddElementByRef(inside);
  ImgPathToImage(&colour, &one);
  EXPECT_EQ(YGetError(), 0);
  // None of the warnings so far has opened a box. The error from the region without pixels then
  // opens exactly one.
  EXPECT_TRUE(trace.boxes.empty());
  YImageBW8 empty;
  ImgImageToPath(&empty, &path);
  EXPECT_EQ(YGetError(), 1400);
  ASSERT_EQ(trace.boxes.size(), 1u);
  EXPECT_EQ(trace.boxes[0], testsupport::TraceText("ImgImageToPath (BW8)", 1400));
}

// An inner element is 128 plus half the difference of its neighbours, and an end is 128 plus the
// whole difference to its only neighbour, all limited to 0..255. For 10, 20, 40 this gives 128 +
// 10, 128 + 30 / 2 and 128 + 20. Halving rounds down: in the fourth case 9 - 50 = -41 halves to
// -21 and gives 107.
TEST(ProfileDerivative, CentralDifferencesHalvedEndsSaturated) {
  struct Case {
    std::vector<unsigned char> in, out;
  } cases[] = {
      {{10, 20, 40}, {138, 143, 148}},
      {{0, 255}, {255, 255}},
      {{255, 0}, {0, 0}},
      {{10, 50, 9, 9}, {168, 127, 107, 128}},  // -1 halves to -1
      {{0, 0, 255, 255, 0}, {128, 255, 255, 0, 0}},
  };
  for (const auto& c : cases) {
    // The destination starts empty, so the call has to size it.
    YBW8Vector src = Bytes(c.in), dst;
    ImgProfileDerivative(&src, &dst);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_EQ(Values(dst), c.out);
    // A plain loop in place would read a left neighbour it had already replaced: for 10, 20, 40
    // the middle would become 128 + (40 - 138) / 2 = 79 instead of 143.
    ImgProfileDerivative(&src, &src);  // in place gives the same
    EXPECT_EQ(Values(src), c.out);
  }
}

// A derivative needs at least one neighbour, so one element fails like none. The destination keeps
// its length and its values.
TEST(ProfileDerivative, FewerThanTwoElementsFail) {
  TraceCapture trace;
  YBW8Vector one = Bytes({5}), none, dst = Bytes({1, 2});
  for (YBW8Vector* src : {&one, &none}) {
    ImgProfileDerivative(src, &dst);
    EXPECT_EQ(YGetError(), 1613);
    EXPECT_EQ(Values(dst), (std::vector<unsigned char>{1, 2}));
  }
  EXPECT_EQ(trace.boxes.size(), 2u);
}

// The window has 2 h + 1 elements, positions past an end take the end's value, and the mean is cut
// down to a whole number. For 10, 20, 30 with h = 1 the ends are (10 + 10 + 20) / 3 = 13 and (20 +
// 30 + 30) / 3 = 26. In the last case the final element counts 250 three times: 750 / 5 = 150.
TEST(ProfileUniform, BoxMeanWithRepeatedEnds) {
  struct Case {
    std::vector<unsigned char> in;
    unsigned h;
    std::vector<unsigned char> out;
  } cases[] = {
      {{10, 20, 30}, 1, {13, 20, 26}},
      {{10, 20, 30}, 0, {10, 20, 30}},
      {{255, 255, 255, 255, 255}, 2, {255, 255, 255, 255, 255}},
      {{0, 0, 0, 0, 250}, 2, {0, 0, 50, 100, 150}},
  };
  for (const auto& c : cases) {
    // The destination must already have the length of the source, since this filter refuses
    // another length instead of resizing. The 7s are there to be overwritten.
    YBW8Vector src = Bytes(c.in), dst = Bytes(std::vector<unsigned char>(c.in.size(), 7));
    ImgConvolUniform(&src, &dst, c.h);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_EQ(Values(dst), c.out);
    ImgConvolUniform(&src, &src, c.h);
    EXPECT_EQ(Values(src), c.out);
  }
}

// A window may be as long as the source, as h = 1 over three elements is, but not longer.
TEST(ProfileUniform, ShortSourceOrOtherDestinationLengthFails) {
  TraceCapture trace;
  YBW8Vector three = Bytes({10, 20, 30}), dst3 = Bytes({1, 2, 3}), dst2 = Bytes({1, 2});
  struct Case {
    const char* label;
    YBW8Vector* dst;
    unsigned h;
  } cases[] = {
      {"window of 5 over 3", &dst3, 2},
      // 2 h + 1 wraps to 1 in 32 bits; the window is still far too long.
      {"huge half width", &dst3, 0x80000000u},
      {"destination of another length", &dst2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto before = Values(*c.dst);
    ImgConvolUniform(&three, c.dst, c.h);
    EXPECT_EQ(YGetError(), 1613);
    EXPECT_EQ(Values(*c.dst), before);
  }
  EXPECT_EQ(trace.boxes.size(), 3u);
}

// Each pass uses an element and its two neighbours, with the ends repeated: weights 1, 2, 1 over 4
// for the binomial, the maximum for dilation, the minimum for erosion. The binomial cuts down
// after every pass, so the first end of 100, 0, 0, 40 is (100 + 200 + 0) / 4 = 75, and the second
// pass over 0, 63, 127, 63, 0 gives 380 / 4 = 95 in the middle.
TEST(ProfilePasses, BinomialDilationErosionWithEndsRepeated) {
  using Fn = void (*)(YBW8Vector*, YBW8Vector*, unsigned);
  struct Case {
    const char* label;
    Fn fn;
    std::vector<unsigned char> in;
    unsigned passes;
    std::vector<unsigned char> out;
  } cases[] = {
      {"binomial", ImgConvolBinomial, {0, 0, 255, 0, 0}, 1, {0, 63, 127, 63, 0}},
      {"binomial ends", ImgConvolBinomial, {100, 0, 0, 40}, 1, {75, 25, 10, 30}},
      {"binomial twice", ImgConvolBinomial, {0, 0, 255, 0, 0}, 2, {15, 63, 95, 63, 15}},
      {"dilate", ImgDilate, {0, 5, 0, 0, 0, 9}, 1, {5, 5, 5, 0, 9, 9}},
      {"dilate twice", ImgDilate, {0, 5, 0, 0, 0, 9}, 2, {5, 5, 5, 9, 9, 9}},
      {"erode", ImgErode, {9, 5, 9, 9, 9, 1}, 1, {5, 5, 5, 9, 1, 1}},
      {"one element", ImgErode, {42}, 3, {42}},
      {"no pass copies", ImgDilate, {1, 9, 1}, 0, {1, 9, 1}},
      {"empty", ImgConvolBinomial, {}, 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // No case has eight elements, so the right length afterwards shows that the call resized the
    // destination, down to zero for the empty source.
    YBW8Vector src = Bytes(c.in), dst = Bytes({3, 3, 3, 3, 3, 3, 3, 3});
    c.fn(&src, &dst, c.passes);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_EQ(Values(dst), c.out);
    EXPECT_EQ(Values(src), c.in);
    c.fn(&src, &src, c.passes);
    EXPECT_EQ(Values(src), c.out);
  }
}

// 4294967295 passes end once a pass changes nothing, with what single
// passes repeated long enough give.
TEST(ProfilePasses, EndlessPassCountsSettle) {
  using Fn = void (*)(YBW8Vector*, YBW8Vector*, unsigned);
  const std::vector<unsigned char> in = {0, 0, 255, 0, 0, 7, 200, 13, 90, 4, 4, 250};
  for (Fn fn : {Fn{ImgConvolBinomial}, Fn{ImgDilate}, Fn{ImgErode}}) {
    YBW8Vector once = Bytes(in), src = Bytes(in), dst = Bytes(in);
    // A pass depends only on the values it is given, so once one changes nothing, none after it
    // can. Here dilation needs 9 passes to carry the 255 from index 2 to the last element, and
    // erosion 7 to bring the 0 from index 4; 5000 is far beyond both.
    for (int i = 0; i < 5000; ++i) fn(&once, &once, 1);
    fn(&src, &dst, UINT_MAX);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_EQ(Values(dst), Values(once));
  }
}

}  // namespace
