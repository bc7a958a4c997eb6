/*
 * Checks the histogram threshold selectors in three ways: refused calls, small histograms worked
 * out by hand, and random histograms against a slow reference. Select wraps one call, passing the
 * mode in through the reference that also brings the level back, and reads the error code straight
 * after it. ReferenceSelect works on a parallel 64-bit copy of the counts and scores each
 * candidate level afresh. Levels below a threshold form the lower class, except in the black/white
 * costs, where the threshold itself still counts as black. The later tests call the single-method
 * selectors directly, whose error codes differ in places.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "TraceCapture.h"
#include "YImage.h"

namespace {

// Mode codes and explicit levels share one unsigned parameter, so a negative code such as -1
// arrives as 0xFFFFFFFF, well clear of the grey levels 0 to 255.
constexpr unsigned Mode(IMG_THRESHOLD_MODES m) { return static_cast<unsigned>(m); }

struct Histogram {
  YBW8HistogramVector v;
  // A bin count other than 256 is accepted here so that tests can provoke the size check. The
  // counts are cleared only after SetNumElements has given the vector its length.
  explicit Histogram(unsigned bins = 256) {
    v.SetNumElements(bins);
    for (unsigned i = 0; i < bins; ++i) v.GetDataPtr()[i] = 0;
  }
  unsigned& operator[](int i) { return v.GetDataPtr()[i]; }
};

struct Selection {
  unsigned threshold;
  float below, above;
  Y_ERRORS code;
};

Selection Select(Histogram& h, unsigned mode, float fraction = 0.5f, unsigned lo = 0, unsigned hi = 255) {
  // The threshold goes in as the mode and comes out as the level. An average of grey levels cannot
  // be -1, so a -1 found afterwards means that the output was not written.
  Selection s{mode, -1.0f, -1.0f, 0};
  ImgHistogramThreshold(&h.v, s.threshold, s.below, s.above, fraction, lo, hi);
  s.code = YGetError();
  return s;
}

TEST(HistogramThreshold, RefusalsLeaveEveryOutputUnchanged) {
  TraceCapture trace;
  // Some rows break two rules at once and so fix the order of the checks: lo 256 with hi 255 is
  // also lo > hi, yet 1015 is expected and not 1007. The NaN row matters because NaN compares
  // false with both 0 and 1, so a check written as "below 0 or above 1" would accept it.
  struct Case {
    const char* label;
    unsigned bins, threshold;
    float fraction;
    unsigned lo, hi;
    Y_ERRORS code;
  } cases[] = {
      {"255 bins", 255, 100, 0.5f, 0, 255, 1613},
      {"257 bins", 257, 100, 0.5f, 0, 255, 1613},
      {"lo 256", 256, 100, 0.5f, 256, 255, 1015},
      {"hi 256", 256, 100, 0.5f, 0, 256, 1016},
      {"lo = hi", 256, 100, 0.5f, 40, 40, 1007},
      {"lo > hi", 256, 100, 0.5f, 41, 40, 1007},
      {"code -1", 256, 0xFFFFFFFFu, 0.5f, 0, 255, 1012},
      {"code -2", 256, Mode(IMG_ABSOLUTE_THRESHOLD), 0.5f, 0, 255, 1012},
      {"-9", 256, 0xFFFFFFF7u, 0.5f, 0, 255, 1012},
      {"300", 256, 300, 0.5f, 0, 255, 1012},
      {"below lo", 256, 49, 0.5f, 50, 200, 1012},
      {"above hi", 256, 201, 0.5f, 50, 200, 1012},
      {"fraction 1.5", 256, Mode(IMG_RELATIVE_THRESHOLD), 1.5f, 0, 255, 1015},
      {"fraction -0.1", 256, Mode(IMG_RELATIVE_THRESHOLD), -0.1f, 0, 255, 1015},
      {"fraction NaN", 256, Mode(IMG_RELATIVE_THRESHOLD), NAN, 0, 255, 1015},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Histogram h(c.bins);
    // Index 10 exists even with 255 bins, and a count there rules out an empty histogram as the
    // cause of a refusal.
    h[10] = 5;
    trace.boxes.clear();
    const Selection s = Select(h, c.threshold, c.fraction, c.lo, c.hi);
    EXPECT_EQ(s.code, c.code);
    EXPECT_EQ(s.threshold, c.threshold);
    EXPECT_EQ(s.below, -1.0f);
    EXPECT_EQ(s.above, -1.0f);
    ASSERT_EQ(trace.boxes.size(), 1u);
    EXPECT_NE(trace.boxes[0].find("ImgHistogramThreshold"), std::string::npos);
  }
}

TEST(HistogramThreshold, WorkedHistograms) {
  TraceCapture trace(Y_TRACE_SILENT);
  Histogram twoBins;
  twoBins[50] = 1000;
  twoBins[200] = 1000;
  Histogram at100;
  at100[100] = 77;
  Histogram at200;
  at200[200] = 77;
  Histogram flat;
  for (int i = 0; i < 256; ++i) flat[i] = 3;
  Histogram empty;
  // Where no split leaves both classes occupied, the level is 0 and the averages fall back to lo
  // and hi + 1, as in 20 and 241 for the range 20 to 240. An empty class alone does the same:
  // relative 0 picks 50, nothing lies below it, so below is 0 while above is (50 + 200) / 2 = 125.
  struct Case {
    const char* label;
    Histogram* h;
    unsigned mode;
    float fraction;
    unsigned lo, hi;
    unsigned threshold;
    float below, above;
  } cases[] = {
      {"min residue 50/200", &twoBins, Mode(IMG_MIN_RESIDUE_THRESHOLD), 0.5f, 0, 255, 51, 50, 200},
      {"max entropy 50/200", &twoBins, Mode(IMG_MAX_ENTROPY_THRESHOLD), 0.5f, 0, 255, 51, 50, 200},
      {"isodata 50/200", &twoBins, Mode(IMG_ISODATA_THRESHOLD), 0.5f, 0, 255, 125, 50, 200},
      {"one level, min residue", &at100, Mode(IMG_MIN_RESIDUE_THRESHOLD), 0.5f, 0, 255, 0, 0, 256},
      {"one level, entropy, lo 20", &at100, Mode(IMG_MAX_ENTROPY_THRESHOLD), 0.5f, 20, 240, 0, 20, 241},
      {"one level, isodata", &at100, Mode(IMG_ISODATA_THRESHOLD), 0.5f, 0, 255, 0, 0, 256},
      {"black/white at 100", &at100, Mode(IMG_BLACK_WHITE_ABSOLUTE_THRESHOLD), 0.5f, 0, 255, 255, 100, 256},
      {"black/white at 200", &at200, Mode(IMG_BLACK_WHITE_ABSOLUTE_THRESHOLD), 0.5f, 0, 255, 199, 0, 200},
      {"black/white square at 200", &at200, Mode(IMG_BLACK_WHITE_SQUARE_THRESHOLD), 0.5f, 0, 255, 199, 0, 200},
      {"relative 0", &twoBins, Mode(IMG_RELATIVE_THRESHOLD), 0.0f, 0, 255, 50, 0, 125},
      {"relative 1", &twoBins, Mode(IMG_RELATIVE_THRESHOLD), 1.0f, 0, 255, 256, 125, 256},
      {"relative 0.5 flat", &flat, Mode(IMG_RELATIVE_THRESHOLD), 0.5f, 0, 255, 128, 63.5f, 191.5f},
      {"relative empty", &empty, Mode(IMG_RELATIVE_THRESHOLD), 0.3f, 10, 99, 100, 10, 100},
      {"explicit 100 from 50", &flat, 100, 0.5f, 50, 255, 100, 74.5f, 177.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    YSetError(1400);  // cleared by a success
    const Selection s = Select(*c.h, c.mode, c.fraction, c.lo, c.hi);
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(s.threshold, c.threshold);
    EXPECT_FLOAT_EQ(s.below, c.below);
    EXPECT_FLOAT_EQ(s.above, c.above);
  }
}

// Brute-force references with 64-bit sums, one split at a time.
struct Split {
  // Pixel counts (n) and sums of level times count (s), for the lower (l) and upper (u) class.
  std::uint64_t nl = 0, sl = 0, nu = 0, su = 0;
};
// Both ends of lo to hi are included and firstUpper itself belongs to the upper class. Passing lo
// empties the lower class; passing hi + 1 empties the upper one.
Split SplitAt(const std::vector<std::uint64_t>& h, unsigned lo, unsigned hi, unsigned firstUpper) {
  Split s;
  for (unsigned i = lo; i <= hi; ++i) (i < firstUpper ? s.nl : s.nu) += h[i];
  for (unsigned i = lo; i <= hi; ++i) (i < firstUpper ? s.sl : s.su) += i * h[i];
  return s;
}
// A mode without a branch of its own ends in the isodata score at the bottom, so maximum entropy
// must not be checked against this function.
unsigned ReferenceSelect(const std::vector<std::uint64_t>& h, unsigned mode, float fraction, unsigned lo, unsigned hi) {
  if (mode == Mode(IMG_RELATIVE_THRESHOLD)) {
    std::uint64_t n = 0;
    for (unsigned i = lo; i <= hi; ++i) n += h[i];
    // The allowed lower count is rounded down. For 256 levels of 3 counts and fraction 0.5 it is
    // 384, and the largest t with 3 * t <= 384 is 128.
    const auto d = static_cast<std::uint64_t>(static_cast<long double>(n) * fraction);
    // With lo at 0 the unsigned condition t >= lo cannot become false. The loop ends through the
    // return instead: at t = lo the lower count is 0, which is never above d.
    for (unsigned t = hi + 1; t >= lo; --t)
      if (SplitAt(h, lo, hi, t).nl <= d) return t;
    return lo;
  }
  if (mode == Mode(IMG_BLACK_WHITE_ABSOLUTE_THRESHOLD) || mode == Mode(IMG_BLACK_WHITE_SQUARE_THRESHOLD)) {
    const bool sq = mode == Mode(IMG_BLACK_WHITE_SQUARE_THRESHOLD);
    std::uint64_t best = UINT64_MAX;
    unsigned chosen = 0;
    // The test comes before the decrement, so the body sees hi down to lo and stops correctly at
    // lo = 0. Going downwards with a strict comparison keeps the highest of equal levels: one bin
    // at 100 costs the same for each t from 100 to 255, and 255 is chosen.
    for (unsigned t = hi + 1; t-- > lo;) {
      std::uint64_t cost = 0;
      for (unsigned i = lo; i <= hi; ++i) {
        // Distance to black (0) up to and including t, and to white (255) above it. A bin at 200
        // costs 200 per count as black and 55 as white, hence the expected level 199.
        const std::uint64_t d = i <= t ? i : 255 - i;
        cost += (sq ? d * d : d) * h[i];
      }
      if (cost < best) best = cost, chosen = t;
    }
    return chosen;
  }
  float best = FLT_MAX;
  unsigned chosen = 0;
  for (unsigned t = lo; t <= hi; ++t) {
    const Split s = SplitAt(h, lo, hi, t);
    // An empty class would divide by zero. This skips t = lo each time, and if no level passes,
    // chosen stays 0.
    if (s.nl == 0 || s.nu == 0) continue;
    const float nl = static_cast<float>(s.nl), nu = static_cast<float>(s.nu);
    const float sl = static_cast<float>(s.sl), su = static_cast<float>(s.su);
    // The residue is the spread inside both classes; its sum of squared levels is the same for
    // each split and is left out, which makes the score negative. Isodata scores the distance of t
    // from the midpoint of the class averages: for 50 and 200 it is zero at 125.
    const float c = mode == Mode(IMG_MIN_RESIDUE_THRESHOLD)
                        ? -(sl * sl / nl) - (su * su / nu)
                        : std::fabs(0.5f * sl / nl + 0.5f * su / nu - static_cast<float>(t));
    // Strictly less, going upwards: the lowest of equal levels stays. Bins at 50 and 200 split
    // alike for 51 to 200, so the residue gives 51.
    if (c < best) best = c, chosen = t;
  }
  return chosen;
}

TEST(HistogramThreshold, MatchesBruteForceOnLargeRandomHistograms) {
  // Counts large enough that 32-bit sums and costs would wrap.
  std::mt19937 rng(7);
  const unsigned modes[] = {Mode(IMG_RELATIVE_THRESHOLD), Mode(IMG_MIN_RESIDUE_THRESHOLD), Mode(IMG_ISODATA_THRESHOLD),
                            Mode(IMG_BLACK_WHITE_ABSOLUTE_THRESHOLD), Mode(IMG_BLACK_WHITE_SQUARE_THRESHOLD)};
  for (int round = 0; round < 12; ++round) {
    Histogram h;
    std::vector<std::uint64_t> ref(256);
    const unsigned scale = round < 4 ? 50 : 400000;
    const int centre1 = 30 + round * 7, centre2 = 150 + round * 5;
    for (int i = 0; i < 256; ++i) {
      // Two noisy humps: the divisor is 1 at a centre and grows with distance, reaching 2 at 8
      // levels from the first centre and 6 from the second.
      const unsigned c = static_cast<unsigned>(rng() % scale) / (1 + std::abs(i - centre1) / 8) +
                         static_cast<unsigned>(rng() % scale) / (1 + std::abs(i - centre2) / 6);
      h[i] = c;
      ref[i] = c;
    }
    // The range changes with the round, for example 20 to 246 in round 4. The largest lo is 55 and
    // the smallest hi 240, so the range stays valid.
    const unsigned lo = round % 3 == 0 ? 0 : 5 * round, hi = round % 2 ? 255 : 250 - round;
    for (unsigned mode : modes) {
      SCOPED_TRACE(testing::Message() << "round " << round << " mode " << static_cast<int>(mode));
      const float fraction = 0.1f * (round % 10);
      const Selection s = Select(h, mode, fraction, lo, hi);
      ASSERT_EQ(s.code, 0);
      EXPECT_EQ(s.threshold, ReferenceSelect(ref, mode, fraction, lo, hi));
    }
  }
}

TEST(HistogramThreshold, MatchesBruteForceOnSparseHistograms) {
  // A few occupied levels, as of a small image: the criterion stands still
  // over the empty runs between them, and the first of equal scores wins.
  std::mt19937 rng(11);
  const unsigned modes[] = {Mode(IMG_MIN_RESIDUE_THRESHOLD), Mode(IMG_ISODATA_THRESHOLD)};
  for (int round = 0; round < 40; ++round) {
    Histogram h;
    std::vector<std::uint64_t> ref(256);
    for (int i = 0; i < 256; ++i) h[i] = 0;
    for (int k = 0, n = 2 + round % 8; k < n; ++k) {
      // Counts of 1 to 4 in the first 20 rounds make equal scores likely. A level drawn twice is
      // overwritten in both arrays, which keeps them equal.
      const unsigned at = rng() % 256, c = 1 + rng() % (round < 20 ? 4 : 3000);
      h[at] = c;
      ref[at] = c;
    }
    const unsigned lo = round % 4 == 0 ? 0 : rng() % 64, hi = round % 3 == 0 ? 255 : 192 + rng() % 64;
    for (unsigned mode : modes) {
      SCOPED_TRACE(testing::Message() << "round " << round << " mode " << static_cast<int>(mode));
      const Selection s = Select(h, mode, 0.5f, lo, hi);
      ASSERT_EQ(s.code, 0);
      EXPECT_EQ(s.threshold, ReferenceSelect(ref, mode, 0.5f, lo, hi));
    }
  }
}

TEST(IsodataThreshold, TwoPopulationsAndBounds) {
  TraceCapture trace(Y_TRACE_SILENT);
  Histogram h;
  h[40] = 500;
  h[200] = 500;
  YSetError(1400);
  EXPECT_EQ(ImgIsodataThreshold(&h.v), 120);  // (40 + 200) / 2, lower class [0, t]
  EXPECT_EQ(YGetError(), 0);
  Histogram empty;
  // With no counts there is no midpoint to expect, so the test asks just for a level inside the
  // given bounds.
  const unsigned t = ImgIsodataThreshold(&empty.v, 30, 90);
  EXPECT_GE(t, 30u);
  EXPECT_LE(t, 90u);
  // The bounds have other codes here than in ImgHistogramThreshold: lo 256 gives 1012 instead of
  // 1015, and hi 256 gives 1013 instead of 1016.
  struct Case {
    unsigned bins, lo, hi;
    Y_ERRORS code;
  } cases[] = {{255, 0, 255, 1613}, {256, 256, 255, 1012}, {256, 0, 256, 1013}, {256, 9, 9, 1007}};
  for (const auto& c : cases) {
    Histogram bad(c.bins);
    EXPECT_EQ(ImgIsodataThreshold(&bad.v, c.lo, c.hi), 0);
    EXPECT_EQ(YGetError(), c.code);
  }
}

TEST(IsodataThreshold, UntypedVectorForm) {
  TraceCapture trace(Y_TRACE_SILENT);
  YVector v;
  // Size code 8 with type 1 means 32-bit unsigned elements, here one group of 256, the layout that
  // the cast below relies on.
  ASSERT_EQ(v.SetStructure(8, 1, 256, 1), 0);
  auto* counts = static_cast<unsigned*>(v.GetDataPtr());
  counts[40] = 500;
  counts[200] = 500;
  EXPECT_EQ(ImgIsodataThreshold(&v, 0, 255), 120u);
  EXPECT_EQ(YGetError(), 0);
  ImgIsodataThreshold(&v, 0, 300);
  EXPECT_EQ(YGetError(), 1013);
  YVector wrong;
  wrong.SetStructure(4, 1, 256, 1);
  ImgIsodataThreshold(&wrong, 0, 255);
  EXPECT_EQ(YGetError(), 1607);
  // A type-2 description over a block too small for 256 counts.
  YVector small;
  small.SetStructure(8, 1, 16, 1);
  // This widens the description to 256 elements after storage was requested for 16, so the check
  // has to look at the block and not just at the group length.
  small.SetGroupLength(256);
  ImgIsodataThreshold(&small, 0, 255);
  EXPECT_EQ(YGetError(), 1601);
}

TEST(WholeRangeSelectors, TwoEqualBins) {
  Histogram h;
  h[50] = 1000;
  h[200] = 1000;
  float below = -1, above = -1;
  YSetError(1400);  // left as found on success
  // Here the entropy method accepts no split of two single bins and leaves both averages alone,
  // whereas ImgHistogramThreshold in entropy mode gives 51 for the same counts.
  EXPECT_EQ(ImgMaxEntropyThreshold(&h.v, below, above), 0);
  EXPECT_EQ(below, -1.0f);
  EXPECT_EQ(above, -1.0f);
  EXPECT_EQ(ImgMinResidueThreshold(&h.v, below, above), 51);
  EXPECT_FLOAT_EQ(below, 50.0f);
  EXPECT_FLOAT_EQ(above, 200.0f);
  EXPECT_EQ(YGetError(), 1400);

  // Three populations: the entropy split is accepted somewhere between them.
  Histogram three;
  // The populations cover 20 to 39, 120 to 139 and 220 to 239. A level above 39 and up to 220
  // keeps the first whole in the lower class and the last whole in the upper.
  for (int i = 0; i < 20; ++i) three[20 + i] = 100 + i, three[120 + i] = 80, three[220 + i] = 60 + i;
  const unsigned t = ImgMaxEntropyThreshold(&three.v, below, above);
  EXPECT_GT(t, 39u);
  EXPECT_LE(t, 220u);

  TraceCapture trace(Y_TRACE_SILENT);
  Histogram bad(255);
  // The successful calls above have written the averages, so the marker must be set again before
  // the refusals.
  below = above = -1;
  EXPECT_EQ(ImgMinResidueThreshold(&bad.v, below, above), 0);
  EXPECT_EQ(YGetError(), 1613);
  EXPECT_EQ(ImgMaxEntropyThreshold(&bad.v, below, above), 0);
  EXPECT_EQ(YGetError(), 1613);
  EXPECT_EQ(below, -1.0f);
}

}  // namespace
