// Operations on the untyped vector: line segments as (value, x, y) groups,
// bit shifts, extremes and crossings of a profile, the three-tap
// convolution, the operator with a constant and the transition scan.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "CheckOrder.h"
#include "ImageBuilders.h"
#include "TraceCapture.h"
#include "YImage.h"

namespace {

using testsupport::AllBytes;
using testsupport::Fill;
using Values = std::vector<std::int64_t>;

// Size codes and element widths.
struct KindSpec {
  const char* name;
  // The size code is twice the number of bytes. Type 1 is unsigned and type 2 signed; the float
  // vectors further down use type 4.
  int size, type, bytes;
};
constexpr KindSpec kU8{"u8", 2, 1, 1}, kS8{"s8", 2, 2, 1}, kU16{"u16", 4, 1, 2}, kS16{"s16", 4, 2, 2},
    kU32{"u32", 8, 1, 4}, kS32{"s32", 8, 2, 4};

// Nothing here checks the length: the vector must already hold at least values.size() elements,
// which Make arranges through SetStructure. A negative value is cut to its two's complement bytes,
// so -4 in 8 bits is stored as 0xFC.
void Put(YVector& v, const KindSpec& k, const Values& values) {
  auto* p = static_cast<unsigned char*>(v.GetDataPtr());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto u = static_cast<std::uint64_t>(values[i]);
    std::memcpy(p + i * k.bytes, &u, k.bytes);  // little-endian low bytes
  }
}
void Make(YVector& v, const KindSpec& k, int groups, int length, const Values& values) {
  // A failed ASSERT leaves Make alone, and the calling test goes on with a vector that has not
  // been filled.
  ASSERT_EQ(v.SetStructure(k.size, groups, length, k.type), 0);
  Put(v, k, values);
}
Values GetValues(YVector& v, const KindSpec& k, std::size_t n) {
  Values out;
  const auto* p = static_cast<const unsigned char*>(v.GetDataPtr());
  for (std::size_t i = 0; i < n; ++i) {
    // Starting from zero keeps the bytes above the element width clear, since the copy fills just
    // the low ones.
    std::uint64_t u = 0;
    std::memcpy(&u, p + i * k.bytes, k.bytes);
    std::int64_t s = static_cast<std::int64_t>(u);
    // Restores the sign of narrow elements. The byte 0xFC reads as 252, its top bit is set, and
    // 252 - 256 gives -4. The subtraction is done in 64 bits, so 2 to the power 32 fits for the
    // widest kind.
    if (k.type == 2 && (u >> (8 * k.bytes - 1)) & 1) s -= std::int64_t{1} << (8 * k.bytes);
    out.push_back(s);
  }
  return out;
}
// The groups of a vector of 32-bit signed groups.
std::vector<Values> Groups(YVector& v) {
  std::vector<Values> out;
  const auto* p = static_cast<const std::int32_t*>(v.GetDataPtr());
  for (int g = 0; g < v.GetNbGroup(); ++g) {
    Values one;
    // Groups lie one after another without gaps, so element i of group g is at g * length + i. The
    // reads are 32 bits wide whatever the vector's own kind.
    for (int i = 0; i < v.GetGroupLength(); ++i) one.push_back(p[g * v.GetGroupLength() + i]);
    out.push_back(one);
  }
  return out;
}

// ---- Line segments ------------------------------------------------------------

TEST(VectorSegments, SegmentToGroupsAndBack) {
  YImageBW8 image(9, 7);
  // The value spells out the position, 52 being x 2 and y 5, so a wrong pixel on the path shows in
  // the group.
  Fill(image, [](int x, int y) { return 10 * y + x; });
  const auto before = AllBytes(image);
  YVector v;
  ASSERT_EQ(ImgLineSegToVect(&image, &v, 2, 5, 6, 5), 0);
  EXPECT_EQ(Groups(v), (std::vector<Values>{{52, 2, 5}, {53, 3, 5}, {54, 4, 5}, {55, 5, 5}, {56, 6, 5}}));
  EXPECT_EQ(v.GetVectType(), 4);
  EXPECT_EQ(v.GetUse(), 5);

  // The same walk as the typed segment operations: swapped ends differ.
  ASSERT_EQ(ImgLineSegToVect(&image, &v, 4, 2, 0, 0), 0);
  // Two rows for four columns: the walk changes row at the first and the third step. Which steps
  // these are depends on the starting end, so swapping the ends is not a plain reversal.
  EXPECT_EQ(Groups(v), (std::vector<Values>{{24, 4, 2}, {13, 3, 1}, {12, 2, 1}, {1, 1, 0}, {0, 0, 0}}));
  // Both ends belong to the segment, so equal ends give one group and not none.
  ASSERT_EQ(ImgLineSegToVect(&image, &v, 8, 6, 8, 6), 0);
  EXPECT_EQ(Groups(v), (std::vector<Values>{{68, 8, 6}}));

  // Out and back by either form leaves the image as it was.
  ASSERT_EQ(ImgLineSegToVect(&image, &v, 8, 0, 1, 6), 0);
  EXPECT_EQ(ImgVectToLineSeg(&v, &image), 0);
  EXPECT_EQ(AllBytes(image), before);
  // This form takes the path from its arguments and just the values from the groups, so the ends
  // must be those used for reading.
  EXPECT_EQ(ImgVectToLineSeg(&v, 8, 0, 1, 6, &image), 0);
  EXPECT_EQ(AllBytes(image), before);

  // Values above 255 are written as 255; a vector with room is reused.
  ASSERT_EQ(ImgLineSegToVect(&image, &v, 0, 0, 1, 0), 0);
  static_cast<std::int32_t*>(v.GetDataPtr())[0] = 300;
  EXPECT_EQ(ImgVectToLineSeg(&v, &image), 0);
  EXPECT_EQ(image.GetPixel(0, 0), 255);
  // Groups are (value, x, y), so index 3 is the value of the second group. Both pixels become 255,
  // as the first group still holds 300, and they land on the path given here, not on the stored
  // (0, 0) and (1, 0).
  static_cast<std::int32_t*>(v.GetDataPtr())[3] = 1000;
  EXPECT_EQ(ImgVectToLineSeg(&v, 3, 3, 4, 4, &image), 0);
  EXPECT_EQ(image.GetPixel(3, 3), 255);
  EXPECT_EQ(image.GetPixel(4, 4), 255);
}

TEST(VectorSegments, ChecksComeBeforeAnyWrite) {
  TraceCapture trace;
  YImageBW8 image(6, 4), empty;
  Fill(image, [](int x, int y) { return x + y; });
  const auto before = AllBytes(image);
  YVector kept, line, stray, notLine, fewGroups, noGroups;
  ASSERT_EQ(ImgLineSegToVect(&image, &kept, 0, 0, 1, 1), 0);
  const auto keptGroups = Groups(kept);
  ASSERT_EQ(ImgLineSegToVect(&image, &line, 0, 0, 5, 3), 0);
  // A middle point outside the image, the two ends inside.
  ASSERT_EQ(ImgLineSegToVect(&image, &stray, 0, 0, 5, 0), 0);
  // Element 2 of group 2 is the y of the third point. Points 0 and 1 are valid, so a function that
  // checked each point just before writing it would already have changed two pixels.
  static_cast<std::int32_t*>(stray.GetDataPtr())[3 * 2 + 2] = 400000;
  ASSERT_EQ(notLine.SetStructure(8, 4, 3, 1), 0);
  // Three groups, for x 0 to 2; the refused call below asks for four pixels.
  ASSERT_EQ(ImgLineSegToVect(&image, &fewGroups, 0, 0, 2, 0), 0);
  ASSERT_EQ(noGroups.SetType(4, 1, 3), 0);
  noGroups.SetNbGroup(0);
  using testsupport::FailureCase;
  // The same coordinate has different codes in the two directions: x0 is 1013 when reading a
  // segment and 1012 when writing one.
  testsupport::ExpectFailures(
      trace,
      {
          {"x0", [&] { ImgLineSegToVect(&image, &kept, -1, 0, 0, 0); }, 1013, "ImgLineSegToVect"},
          {"y0", [&] { ImgLineSegToVect(&image, &kept, 0, 4, 0, 0); }, 1014, "ImgLineSegToVect"},
          {"x1 at the width", [&] { ImgLineSegToVect(&image, &kept, 0, 0, 6, 0); }, 1015, "ImgLineSegToVect"},
          {"y1", [&] { ImgLineSegToVect(&image, &kept, 0, 0, 0, -1); }, 1016, "ImgLineSegToVect"},
          {"empty destination", [&] { ImgVectToLineSeg(&line, &empty); }, 1007, "ImgVectToLineSeg"},
          {"stray middle point", [&] { ImgVectToLineSeg(&stray, &image); }, 1007, "ImgVectToLineSeg"},
          {"not a segment vector", [&] { ImgVectToLineSeg(&notLine, &image); }, 1602, "ImgVectToLineSeg"},
          {"no groups", [&] { ImgVectToLineSeg(&noGroups, &image); }, 1604, "ImgVectToLineSeg"},
          {"x0 (second form)", [&] { ImgVectToLineSeg(&line, 6, 0, 0, 0, &image); }, 1012, "ImgVectToLineSeg"},
          {"y0", [&] { ImgVectToLineSeg(&line, 0, -1, 0, 0, &image); }, 1013, "ImgVectToLineSeg"},
          {"x1", [&] { ImgVectToLineSeg(&line, 0, 0, -1, 0, &image); }, 1014, "ImgVectToLineSeg"},
          {"y1", [&] { ImgVectToLineSeg(&line, 0, 0, 0, 9, &image); }, 1015, "ImgVectToLineSeg"},
          {"fewer groups than pixels", [&] { ImgVectToLineSeg(&fewGroups, 0, 0, 3, 0, &image); }, 1602,
           "ImgVectToLineSeg"},
          {"type not 4", [&] { ImgVectToLineSeg(&notLine, 0, 0, 1, 0, &image); }, 1602, "ImgVectToLineSeg"},
      },
      true, [&] { EXPECT_EQ(AllBytes(image), before); });
  // The refused reads all named this vector as their destination, so it must still hold its first
  // segment.
  EXPECT_EQ(Groups(kept), keptGroups);
}

// ---- Bits -------------------------------------------------------------------

TEST(VectorShift, WithinTheElementWidth) {
  struct Case {
    const char* label;
    KindSpec kind;
    Values in;
    // A positive count shifts right and a negative one left. In C++ a shift by the element width
    // or more is undefined, and the most negative int has no positive counterpart, so such counts
    // need handling of their own: 40 to the right leaves -1 or 0, and to the left 0.
    int shift;
    Values out;
  } cases[] = {
      {"left, bits lost", kU8, {200, 1}, -1, {144, 2}},
      {"right, sign copies", kS8, {-4, 5}, 1, {-2, 2}},
      {"right, zeros in", kU16, {0x8001, 3}, 4, {0x0800, 0}},
      {"width: all out", kU8, {255, 7}, 8, {0, 0}},
      {"beyond the width", kS32, {-5, 5}, 40, {-1, 0}},
      {"beyond the width, left", kS32, {-5, 5}, -40, {0, 0}},
      {"most negative count", kU32, {0xFFFFFFFF, 1}, std::numeric_limits<int>::min(), {0, 0}},
      {"none", kS16, {-300, 300}, 0, {-300, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    YVector v;
    Make(v, c.kind, 1, 2, c.in);
    EXPECT_EQ(ImgVectDataShift(&v, c.shift, 0, 0), 0);
    EXPECT_EQ(GetValues(v, c.kind, 2), c.out);
  }
}

TEST(VectorShift, GroupPairsSelectInsideTheVector) {
  TraceCapture trace;
  struct Case {
    // The first number is normally the upper end: (4, 1) shifts groups 1 to 4 and (2, 0) groups 0
    // to 2. Zeros are special: (0, 0) takes the whole vector and (0, 1) takes groups 0 and 1.
    int a, b;
    Values out;  // groups of one element: 1 << group before a left shift by 1
    Y_ERRORS code;
  } cases[] = {
      {0, 0, {2, 2, 2, 2, 2, 2}, 0},     {2, 0, {2, 2, 2, 1, 1, 1}, 0},    {0, 1, {2, 2, 1, 1, 1, 1}, 0},
      {4, 1, {1, 2, 2, 2, 2, 1}, 0},     {1, 4, {1, 1, 1, 1, 1, 1}, 1604},  // first not above second
      {5, 1, {1, 1, 1, 1, 1, 1}, 1604},                                     // not below the count minus one
      {6, 0, {1, 1, 1, 1, 1, 1}, 1604},                                     // beyond the vector
      {-2, 0, {1, 1, 1, 1, 1, 1}, 1604},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << "," << c.b);
    YVector v;
    Make(v, kU8, 6, 1, {1, 1, 1, 1, 1, 1});
    EXPECT_EQ(ImgVectDataShift(&v, -1, c.a, c.b), c.code);
    EXPECT_EQ(GetValues(v, kU8, 6), c.out);
  }
  // Two separate refusals: an element type that is not an integer gives 1606, and 64-bit integers
  // give 1605.
  YVector floats, wide;
  ASSERT_EQ(floats.SetStructure(8, 1, 2, 4), 0);
  ASSERT_EQ(wide.SetStructure(16, 1, 2, 1), 0);
  EXPECT_EQ(ImgVectDataShift(&floats, 1, 0, 0), 1606);
  EXPECT_EQ(ImgVectDataShift(&wide, 1, 0, 0), 1605);
}

// ---- Extremes and crossings ------------------------------------------------------

TEST(VectorExtremes, RunsBeyondTheBand) {
  struct Case {
    const char* label;
    Values profile;
    int upper, lower;
    // Each group is (middle index, length, sum). A positive run sums value minus lower: 10, 10, 0
    // with lower -5 give 15 + 15 + 5 = 35 at index (1 + 3) / 2 = 2. A negative run sums value
    // minus upper: -10, 0 with upper 5 give -15 - 5 = -20, and (5 + 6) / 2 rounds down to 5.
    std::vector<Values> extremes;
  } cases[] = {
      // The 0 at index 3 is above the lower bound, so the positive run goes
      // on; the -10 that ends it is passed over untested.
      {"worked example", {0, 10, 10, 0, -10, -10, 0}, 5, -5, {{2, 3, 35}, {5, 2, -20}}},
      {"inside the band", {0, 5, -5, 3}, 5, -5, {}},
      {"ends inside the band", {0, 9, 0}, 5, -5, {{1, 2, 19}}},
      // A negative run goes on while v < upper, through the band.
      {"negative run", {0, -9, -8, 0, 9}, 5, -5, {{2, 3, -32}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    YVector profile, extremes;
    Make(profile, kS16, 1, static_cast<int>(c.profile.size()), c.profile);
    EXPECT_EQ(ImgGetVectExtremes(&profile, &extremes, c.upper, c.lower), 0);
    EXPECT_EQ(Groups(extremes), c.extremes);
    EXPECT_EQ(extremes.GetUse(), 6);
  }
  // The unsigned form compares unsigned values; a signed profile is refused.
  YVector profile, extremes;
  Make(profile, kU8, 1, 6, {60, 200, 250, 60, 60, 0});
  // The u suffix selects the unsigned overload. The run covers indices 1 to 4, and with lower 50
  // its sum is 150 + 200 + 10 + 10 = 370.
  EXPECT_EQ(ImgGetVectExtremes(&profile, &extremes, 100u, 50u), 0);
  EXPECT_EQ(Groups(extremes), (std::vector<Values>{{2, 4, 370}}));
  // Plain int bounds select the signed overload, which does not take this unsigned profile.
  EXPECT_EQ(ImgGetVectExtremes(&profile, &extremes, 100, 50), 1606);
}

TEST(VectorExtremes, GrowsAndKeepsWhatItFound) {
  // Every other element beyond the band: 3000 runs, past the first 1000
  // groups and one growth of 2048.
  Values p(6001, 0);
  for (std::size_t i = 1; i < p.size(); i += 2) p[i] = 100;
  YVector profile, extremes;
  Make(profile, kS32, 1, static_cast<int>(p.size()), p);
  // With lower at 0, the zero after each peak is not above the bound and ends the run at length 1.
  // That zero is passed over and the next element is again a peak, so no run is missed.
  ASSERT_EQ(ImgGetVectExtremes(&profile, &extremes, 50, 0), 0);
  const auto g = Groups(extremes);
  ASSERT_EQ(g.size(), 3000u);
  EXPECT_EQ(g[0], (Values{1, 1, 100}));
  EXPECT_EQ(g[2999], (Values{5999, 1, 100}));
  // The profile may be the extremes vector itself.
  YVector same;
  Make(same, kS32, 1, 7, {0, 10, 10, 0, -10, -10, 0});
  // The results have another structure than the profile, so its values must not be lost before
  // they have been scanned. The expected groups are those of the worked example.
  EXPECT_EQ(ImgGetVectExtremes(&same, &same, 5, -5), 0);
  EXPECT_EQ(Groups(same), (std::vector<Values>{{2, 3, 35}, {5, 2, -20}}));
}

TEST(VectorTransitions, CrossingsAndCapacity) {
  YVector profile, t;
  Make(profile, kS8, 1, 4, {0, 10, 10, 0});
  ASSERT_EQ(t.SetStructure(8, 4, 2, 2), 0);
  EXPECT_EQ(ImgGetVectTransition(&profile, &t, 5), 0);
  // Each group is the index before the crossing and the step across it: from 10 at index 2 down to
  // 0 gives (2, -10).
  EXPECT_EQ(Groups(t), (std::vector<Values>{{0, 10}, {2, -10}}));
  EXPECT_EQ(t.GetUse(), 7);
  YVector unsignedProfile;
  Make(unsignedProfile, kU8, 1, 4, {0, 10, 10, 0});
  EXPECT_EQ(ImgGetVectTransition(&unsignedProfile, &t, 5u), 0);
  // The unsigned form stores the size of the step without its direction, so the fall from 10 to 0
  // is 10 here.
  EXPECT_EQ(Groups(t), (std::vector<Values>{{0, 10}, {2, 10}}));
  // A value equal to the threshold counts as below it.
  Make(unsignedProfile, kU8, 1, 4, {5, 6, 5, 4});
  EXPECT_EQ(ImgGetVectTransition(&unsignedProfile, &t, 5u), 0);
  // From 5 to 6 the profile rises above the threshold and from 6 to 5 it returns. The last step, 5
  // to 4, stays on the lower side and adds no group.
  EXPECT_EQ(Groups(t), (std::vector<Values>{{0, 1}, {1, 1}}));

  // An empty vector gets (15 / 2) / 8 = 0 groups: the first crossing overflows.
  TraceCapture trace;
  Values fifteen(15, 0);
  // A single peak makes two crossings, at indices 6 and 7, one more than the vector with room for
  // one group can take.
  fifteen[7] = 9;
  YVector p15, none;
  Make(p15, kS32, 1, 15, fifteen);
  EXPECT_EQ(ImgGetVectTransition(&p15, &none, 5), 1608);
  EXPECT_EQ(none.GetNbGroup(), 0);
  // Room for one: the first crossing is kept.
  YVector one;
  ASSERT_EQ(one.SetStructure(8, 1, 2, 2), 0);
  // The return value is an error although the vector holds a valid first group, so a caller can
  // still use what was found before the overflow.
  EXPECT_EQ(ImgGetVectTransition(&p15, &one, 5), 1608);
  EXPECT_EQ(Groups(one), (std::vector<Values>{{6, 9}}));
  ASSERT_EQ(trace.boxes.size(), 2u);
  EXPECT_EQ(trace.boxes[0], testsupport::TraceText("ImgGetVectTransition", 1608));
}

// ---- Convolution ---------------------------------------------------------------

TEST(VectorConvolution, ThreeWeightsPerGroup) {
  struct Case {
    const char* label;
    KindSpec kind;
    Values in;
    // Gain 1 divides by the sum of the weights: (3 + 6 + 9) / 3 = 6. Gain 0 uses the weights as
    // they are: 10, 10, 10 with 1, 2, 1 give 40 in the middle.
    float k0, k1, k2, gain;
    // In the 32-bit row the offset takes the value past the top and wraps to the most negative
    // number, unlike the 8-bit sums, which are clipped.
    unsigned offset;
    // Treatment of negative results, seen with the weights -1, 0, 1 on 0, 10, 30, whose raw sums
    // are 10, 30, -10. Code 1 keeps the negative part with its sign removed, giving 0, 0, 10; code
    // 3 takes absolute values, giving 10, 30, 10.
    short rectifier;
    // Stands in for the missing neighbour at both ends of a group: with 100 outside and weights 1,
    // 0, 1 each element of 10, 10 becomes 100 + 10 = 110.
    unsigned outside;
    Values out;
  } cases[] = {
      {"mean, outside 0", kU8, {3, 6, 9}, 1, 1, 1, 1, 0, 0, 0, {3, 6, 5}},
      {"gain 0: raw weights", kU8, {10, 10, 10}, 1, 2, 1, 0, 0, 0, 0, {30, 40, 30}},
      {"clipped to 8 bits", kU8, {200, 200, 200}, 1, 2, 1, 0, 0, 0, 0, {255, 255, 255}},
      {"outside value", kU16, {10, 10}, 1, 0, 1, 0, 0, 0, 100, {110, 110}},
      {"derivative kept negative", kS16, {0, 10, 30}, -1, 0, 1, 0, 0, 1, 0, {0, 0, 10}},
      {"derivative absolute", kS16, {0, 10, 30}, -1, 0, 1, 0, 0, 3, 0, {10, 30, 10}},
      {"signed clip", kS8, {-100, 100, -100}, -1, 2, -1, 0, 0, 0, 0, {-128, 127, -128}},
      {"offset added", kU8, {10, 20, 30}, 0, 1, 0, 0, 5, 0, 0, {15, 25, 35}},
      {"32 bits wrap", kS32, {0x7FFFFF00}, 0, 1, 0, 0, 256, 0, 0, {-0x80000000ll}},
      {"sum held to the int range", kU32, {0xFFFFFFFF}, 0, 1, 0, 0, 0, 0, 0, {0x7FFFFFFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    YKernel k(3, 1, c.gain, c.offset, c.rectifier, c.outside);
    k.GetDataPtr()[0] = c.k0;
    k.GetDataPtr()[1] = c.k1;
    k.GetDataPtr()[2] = c.k2;
    YVector src, dst;
    Make(src, c.kind, 1, static_cast<int>(c.in.size()), c.in);
    EXPECT_EQ(ImgConvolVect(&src, &dst, &k, 0, -1), 0);
    EXPECT_EQ(GetValues(dst, c.kind, c.in.size()), c.out);
    // The destination may be the source.
    EXPECT_EQ(ImgConvolVect(&src, &src, &k, 0, 0), 0);
    EXPECT_EQ(GetValues(src, c.kind, c.in.size()), c.out);
  }
}

TEST(VectorConvolution, GroupRangeAndKernelChecks) {
  YKernel mean(3, 3, 1, 0, 0, 0);
  // All nine coefficients are 1, yet the division is by 3, the sum of the three weights in use:
  // 30, 60, 90 give 60 in the middle, where a division by 9 would give 20.
  std::fill(mean.GetDataPtr(), mean.GetDataPtr() + 9, 1.0f);
  YVector src, dst;
  Make(src, kU8, 3, 3, {3, 6, 9, 30, 60, 90, 0, 0, 90});
  // Last -1: every group from the first on; group j of the result is group
  // first + j.
  ASSERT_EQ(ImgConvolVect(&src, &dst, &mean, 1, -1), 0);
  EXPECT_EQ(dst.GetNbGroup(), 2);
  // Groups do not run into each other. The first element of the last group has the outside 0 as
  // its left neighbour and not the 90 that lies before it in memory, so it stays 0.
  EXPECT_EQ(GetValues(dst, kU8, 6), (Values{30, 60, 50, 0, 30, 30}));

  TraceCapture trace;
  // A single row of five is accepted and a 5 x 5 kernel is not, so the width alone does not
  // decide.
  YKernel wide(5, 5, 1, 0, 0, 0), row(5, 1, 1, 0, 0, 0), empty;
  std::fill(row.GetDataPtr(), row.GetDataPtr() + 5, 1.0f);
  YVector floats;
  ASSERT_EQ(floats.SetStructure(8, 1, 3, 4), 0);
  using testsupport::FailureCase;
  testsupport::ExpectFailures(
      trace, {
                 {"first beyond", [&] { ImgConvolVect(&src, &dst, &mean, 3, -1); }, 1609, "ImgConvolVect"},
                 {"last before first", [&] { ImgConvolVect(&src, &dst, &mean, 2, 1); }, 1609, "ImgConvolVect"},
                 {"floats", [&] { ImgConvolVect(&floats, &dst, &mean, 0, 0); }, 1606, "ImgConvolVect"},
                 {"5 x 5", [&] { ImgConvolVect(&src, &dst, &wide, 0, 0); }, 1703, "ImgConvolVect"},
                 {"no coefficients", [&] { ImgConvolVect(&src, &dst, &empty, 0, 0); }, 1703, "ImgConvolVect"},
             });
  // One row of five: its first three coefficients.
  EXPECT_EQ(ImgConvolVect(&src, &dst, &row, 0, 0), 0);
  EXPECT_EQ(GetValues(dst, kU8, 3), (Values{3, 6, 5}));
}

// ---- Operator with a constant ---------------------------------------------------

TEST(VectorOperator, KindTable) {
  struct Case {
    ARITH_LOGIC_OPERATIONS op;
    KindSpec kind;
    Values in;
    // The constant is cut to the element width before use: 300 becomes 44 in 8 bits, and 0x1FF
    // becomes -1 in signed 8 bits but 255 in unsigned.
    int c;
    // Narrow kinds are held at one end and wrap at the other. Signed 8-bit addition stops at 127,
    // but -100 - 100 = -200 wraps to 56; subtraction stops at -128, but 100 + 100 = 200 wraps to
    // -56. Addition in 32 bits wraps at the top as well. The most negative value divided by -1
    // overflows in plain C++, so its quotient and its remainder of 0 are fixed here.
    Values out;
  } cases[] = {
      {IMG_ADD, kU8, {10, 250}, 300, {54, 255}},  // the low 8 bits of 300: 44
      {IMG_ADD, kS8, {120, -100}, 10, {127, -90}},
      {IMG_ADD, kS8, {-100}, -100, {56}},  // below -128 wraps
      {IMG_ADD, kU16, {65000}, 1000, {65535}},
      {IMG_ADD, kS16, {-32000}, -1000, {32536}},
      {IMG_ADD, kU32, {0xFFFFFFFF}, 2, {1}},
      {IMG_ADD, kS32, {0x7FFFFFFF}, 1, {-0x80000000ll}},
      {IMG_SUBTRACT, kU8, {10, 200}, 20, {0, 180}},
      {IMG_SUBTRACT, kS8, {-120, 120}, 20, {-128, 100}},
      {IMG_SUBTRACT, kS8, {100}, -100, {-56}},  // above 127 wraps
      {IMG_SUBTRACT, kU32, {5}, 6, {0}},
      {IMG_SUBTRACT, kS32, {-0x80000000ll}, 1, {0x7FFFFFFF}},
      {IMG_MULTIPLY, kU8, {20, 3}, 20, {255, 60}},
      {IMG_MULTIPLY, kS16, {300, -300}, 200, {32767, 5536}},  // -60000 wraps
      {IMG_MULTIPLY, kU32, {0x10000}, 0x10000, {0}},
      {IMG_DIVIDE, kS8, {-7, 7}, 2, {-3, 3}},
      {IMG_DIVIDE, kS32, {-0x80000000ll}, -1, {-0x80000000ll}},
      {IMG_MODULO, kS16, {-7, 7}, 3, {-1, 1}},
      {IMG_MODULO, kS32, {-0x80000000ll}, -1, {0}},
      {IMG_SHIFT_LEFT, kU8, {1, 3, 0}, 7, {128, 255, 0}},
      {IMG_SHIFT_LEFT, kU8, {1, 0}, 9, {255, 0}},
      {IMG_SHIFT_LEFT, kU32, {1, 0}, 32, {0, 0}},
      {IMG_SHIFT_LEFT, kS32, {3, 0}, 40, {0x7FFFFFFF, 0}},
      {IMG_SHIFT_LEFT, kS8, {1, 0}, -1, {127, 0}},  // a negative count: every bit out
      {IMG_SHIFT_RIGHT, kU8, {200}, 9, {0}},
      {IMG_SHIFT_RIGHT, kS16, {-8, 8}, 2, {-2, 2}},
      {IMG_SHIFT_RIGHT, kS32, {-8}, 32, {-1}},
      {IMG_SHIFT_RIGHT, kS32, {-8}, 33, {0}},
      {IMG_SCALED_ADD, kU8, {255, 0}, 254, {254, 127}},
      {IMG_SCALED_ADD, kS8, {-3}, 0, {-1}},
      {IMG_INVERT, kU16, {0, 0x1234}, 0, {0xFFFF, 0xEDCB}},
      {IMG_BITWISE_AND, kU8, {0xF0}, 0x3C, {0x30}},
      {IMG_BITWISE_OR, kS8, {0x0F}, 0xF0, {-1}},
      {IMG_BITWISE_XOR, kU32, {0xFFFF0000}, 0x0F0F0F0F, {0xF0F00F0F}},
      {IMG_MIN, kS8, {-5, 5}, 0x1FF, {-5, -1}},  // the low 8 bits: -1
      {IMG_MAX, kU8, {5, 250}, 0x1FF, {255, 255}},
      {IMG_SET_NON_ZERO, kU16, {0, 9}, 7, {0, 7}},
      {IMG_COPY, kS32, {-9}, 3, {-9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.op << " " << c.kind.name << " c=" << c.c);
    YVector src, dst;
    // One group for each value, so the range 0 to -1 in the call below covers them all.
    Make(src, c.kind, static_cast<int>(c.in.size()), 1, c.in);
    EXPECT_EQ(ImgVect1c2(c.op, &src, c.c, &dst, 0, -1), 0);
    EXPECT_EQ(GetValues(dst, c.kind, c.in.size()), c.out);
  }
}

TEST(VectorOperator, ZeroDivisorFillsTheMaximum) {
  TraceCapture trace;
  for (ARITH_LOGIC_OPERATIONS op : {IMG_DIVIDE, IMG_MODULO}) {
    for (const KindSpec& k : {kU8, kS8, kU16, kS16, kU32, kS32}) {
      SCOPED_TRACE(k.name);
      YVector src, dst;
      Make(src, k, 3, 1, {1, 0, 5});
      // The call reports 1411 but still completes the result: the selected groups 1 and 2 get the
      // maximum, also where 0 is divided by 0, and group 0 is cleared.
      EXPECT_EQ(ImgVect1c2(op, &src, 0, &dst, 1, 2), 1411);
      // One bit fewer for signed kinds: 255 for unsigned 8 bits and 127 for signed. Working in 64
      // bits keeps the shift by 32 valid.
      const std::int64_t max = (std::int64_t{1} << (8 * k.bytes - (k.type == 2 ? 1 : 0))) - 1;
      EXPECT_EQ(GetValues(dst, k, 3), (Values{0, max, max}));
    }
  }
  // 256 is 0 in 8 bits.
  YVector src, dst;
  Make(src, kU8, 1, 1, {9});
  EXPECT_EQ(ImgVect1c2(IMG_DIVIDE, &src, 256, &dst, 0, 0), 1411);
  // The loops above have already left boxes of their own, so the latest one is compared.
  EXPECT_EQ(trace.boxes.back(), testsupport::TraceText("ImgVect1c2", 1411));
}

TEST(VectorOperator, SelectedGroupsInPlaceTheRestZero) {
  YVector src, dst;
  Make(src, kS16, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
  // The result has the shape of the whole source, not of the selection: groups 1 and 2 become 13
  // to 16 at their old places.
  ASSERT_EQ(ImgVect1c2(IMG_ADD, &src, 10, &dst, 1, 2), 0);
  EXPECT_EQ(dst.GetNbGroup(), 4);
  EXPECT_EQ(dst.GetGroupLength(), 2);
  EXPECT_EQ(GetValues(dst, kS16, 8), (Values{0, 0, 13, 14, 15, 16, 0, 0}));
  // One vector as source and destination gives the same.
  ASSERT_EQ(ImgVect1c2(IMG_ADD, &src, 10, &src, 1, 2), 0);
  // In place this clears the unselected groups, so the old 1, 2, 7 and 8 are lost.
  EXPECT_EQ(GetValues(src, kS16, 8), (Values{0, 0, 13, 14, 15, 16, 0, 0}));
}

TEST(VectorOperator, RefusalsInOrder) {
  TraceCapture trace;
  YVector src, dst, floats, wide;
  Make(src, kU8, 3, 1, {1, 2, 3});
  ASSERT_EQ(floats.SetStructure(8, 1, 1, 4), 0);
  ASSERT_EQ(wide.SetStructure(16, 1, 1, 2), 0);
  for (const KindSpec& k : {kU8, kS8, kU16, kS16, kU32, kS32}) {
    YVector v;
    Make(v, k, 1, 1, {1});
    // A logical operation is refused for each integer kind, with the code for the operation and
    // not for the element type.
    EXPECT_EQ(ImgVect1c2(IMG_LOGICAL_AND, &v, 1, &dst, 0, 0), 1003) << k.name;
  }
  struct Case {
    const char* label;
    std::function<short()> call;
    Y_ERRORS code;
    // A range error is reported first by CheckGroups and then by the operator; size and type
    // errors come from the operator alone. A last group before the first gives 1010, while the
    // convolution reports 1609 for the same mistake.
    std::vector<std::string> boxes;
  } cases[] = {
      {"first beyond", [&] { return ImgVect1c2(IMG_ADD, &src, 1, &dst, 3, -1); }, 1604, {"CheckGroups", "ImgVect1c2"}},
      {"last before first",
       [&] { return ImgVect1c2(IMG_ADD, &src, 1, &dst, 2, 1); },
       1010,
       {"CheckGroups", "ImgVect1c2"}},
      {"last beyond", [&] { return ImgVect1c2(IMG_ADD, &src, 1, &dst, 0, 3); }, 1604, {"CheckGroups", "ImgVect1c2"}},
      {"64-bit size", [&] { return ImgVect1c2(IMG_ADD, &wide, 1, &dst, 0, 0); }, 1605, {"ImgVect1c2"}},
      {"floats", [&] { return ImgVect1c2(IMG_ADD, &floats, 1, &dst, 0, 0); }, 1606, {"ImgVect1c2"}},
      {"double constant, floats", [&] { return ImgVect1c2(IMG_ADD, &floats, 1.5, &dst); }, 1605, {"ImgVect1c2"}},
      {"double constant, integers", [&] { return ImgVect1c2(IMG_ADD, &src, 1.5, &dst); }, 1606, {"ImgVect1c2"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case counts its boxes from zero, so those of the previous case must go.
    trace.boxes.clear();
    EXPECT_EQ(c.call(), c.code);
    EXPECT_EQ(YGetError(), c.code);
    ASSERT_EQ(trace.boxes.size(), c.boxes.size());
    for (std::size_t i = 0; i < c.boxes.size(); ++i)
      EXPECT_EQ(trace.boxes[i], testsupport::TraceText(c.boxes[i].c_str(), c.code));
  }
}

// ---- Transition scan --------------------------------------------------------------

TEST(TransitionScan, EdgesAtTheFirstPointBeyondTheThreshold) {
  YImageBW8 image(6, 2);
  // The threshold in the calls below is 100, so the last two pixels lie exactly on it and count as
  // light.
  const YBW8 row[] = {10, 200, 200, 10, 100, 100};
  Fill(image, [&](int x, int) { return row[x]; });
  struct Case {
    TRANS_SCAN_EDGE edge;
    // A limit of 0 or below means no limit: 0 returns all three edges and -5 does not suppress the
    // one that is asked for.
    int maximum;
    // Each group is (x, y, direction), with 1 for dark to light and 2 for light to dark. The
    // position is the first pixel after the change, whereas ImgGetVectTransition stores the index
    // before it.
    std::vector<Values> found;
  } cases[] = {
      {TRANS_SCAN_BOTH, 0, {{1, 0, 1}, {3, 0, 2}, {4, 0, 1}}},
      {TRANS_SCAN_BOTH, 1, {{1, 0, 1}}},
      {TRANS_SCAN_LIGHT_TO_DARK, -5, {{3, 0, 2}}},
      {TRANS_SCAN_DARK_TO_LIGHT, 2, {{1, 0, 1}, {4, 0, 1}}},  // 100 after 10 reaches the threshold
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.edge << " max " << c.maximum);
    YVector v;
    EXPECT_EQ(ImgTransitionScan(c.edge, &image, 0, 0, 5, 0, 100, c.maximum, &v), 0);
    EXPECT_EQ(Groups(v), c.found);
  }
}

TEST(TransitionScan, NoLimitHasRoomForEveryTransition) {
  // 1100 alternating pixels: 1099 transitions, more than a default-sized
  // line-segment vector holds; a reused vector that is too small is
  // restructured.
  YImageBW8 image(1100, 1);
  Fill(image, [](int x, int) { return x % 2 ? 255 : 0; });
  YVector v;
  // Three groups are far fewer than the 1099 needed, so the scan has to enlarge a vector that
  // already has the right type.
  ASSERT_EQ(v.SetType(4, 3, 3), 0);
  ASSERT_EQ(ImgTransitionScan(TRANS_SCAN_BOTH, &image, 0, 0, 1099, 0, 128, 0, &v), 0);
  const auto g = Groups(v);
  ASSERT_EQ(g.size(), 1099u);
  EXPECT_EQ(g[0], (Values{1, 0, 1}));
  // Odd columns are bright, so the change into column 1099 is dark to light, code 1, and the one
  // into 1098 is code 2.
  EXPECT_EQ(g[1098], (Values{1099, 0, 1}));
  EXPECT_EQ(g[1097], (Values{1098, 0, 2}));
}

TEST(TransitionScan, RefusalsInOrder) {
  TraceCapture trace;
  YImageBW8 image(4, 3);
  YVector v;
  using testsupport::FailureCase;
  // The first case also has x0 = 9 in an image 4 pixels wide, and the code expected is that of the
  // edge, so the edge is checked first. The x0 of 4 and the y1 of 3 are equal to the width and
  // height, the first values outside.
  testsupport::ExpectFailures(
      trace,
      {
          {"edge", [&] { ImgTransitionScan(TRANS_SCAN_EDGE(4), &image, 9, 0, 0, 0, 1, 0, &v); }, 1003,
           "ImgTransitionScan"},
          {"x0", [&] { ImgTransitionScan(TRANS_SCAN_BOTH, &image, 4, 0, 0, 0, 1, 0, &v); }, 1012, "ImgTransitionScan"},
          {"y0", [&] { ImgTransitionScan(TRANS_SCAN_BOTH, &image, 0, -1, 0, 0, 1, 0, &v); }, 1013, "ImgTransitionScan"},
          {"x1", [&] { ImgTransitionScan(TRANS_SCAN_BOTH, &image, 0, 0, -1, 0, 1, 0, &v); }, 1014, "ImgTransitionScan"},
          {"y1", [&] { ImgTransitionScan(TRANS_SCAN_BOTH, &image, 0, 0, 0, 3, 1, 0, &v); }, 1015, "ImgTransitionScan"},
      });
}

}  // namespace
