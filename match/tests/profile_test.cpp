// One-dimensional profile matching and reduction.
#include <gtest/gtest.h>

#include "TraceCapture.h"
#include "YMatch.h"

namespace {

void Set(YBW8Vector& v, const std::vector<int>& values) {
  v.Empty();
  for (int x : values) v.AddElement(static_cast<unsigned char>(x));
}

struct Profiles {
  YBW8Vector pattern, profile;
  // A 50-element profile holding the pattern (times gain, plus offset) at `at`.
  Profiles(int at = 7, int gain = 1, int offset = 0) {
    const std::vector<int> p{10, 40, 25, 70, 55, 90, 30, 60, 45, 80};
    Set(pattern, p);
    std::vector<int> q(50);
    for (int i = 0; i < 50; ++i) q[i] = (i * 37 + 11) % 23 + 100;
    for (int i = 0; i < 10; ++i) q[at + i] = p[i] * gain + offset;
    Set(profile, q);
  }
};

TEST(ProfileMatch, BestShiftAndScoresVector) {
  Profiles s;
  float position = -1, score = -1;
  MchLinearMatch(s.pattern, s.profile, position, score, 0, Y_MATCH_NORMALIZED, 0, 0, 1, 1);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(position, 7.0f);
  EXPECT_FLOAT_EQ(score, 1.0f);
  YBW8Vector scores;
  MchLinearMatch(s.pattern, s.profile, scores, Y_MATCH_NORMALIZED, 0, 0);
  ASSERT_EQ(scores.GetNumElements(), 41u);  // shifts 0 to 40: the last one reaches the last element
  EXPECT_EQ(scores[7], 100);
}

TEST(ProfileMatch, GainAndOffsetByMode) {
  Profiles s(7, 2, 10);
  YBW8Vector scores;
  MchLinearMatch(s.pattern, s.profile, scores, Y_MATCH_NORMALIZED, 0, 0);
  EXPECT_EQ(scores[7], 100);
  MchLinearMatch(s.pattern, s.profile, scores, Y_MATCH_OFFSET_NORMALIZED, 0, 0);
  EXPECT_LT(scores[7], 100);
  // A pattern at the very end of the profile is found.
  Profiles end(40);
  float position = 0, score = 0;
  MchLinearMatch(end.pattern, end.profile, position, score, 0, Y_MATCH_STANDARD, 0, 0, 1, 1);
  EXPECT_EQ(position, 40.0f);
  EXPECT_FLOAT_EQ(score, 1.0f);
}

TEST(ProfileMatch, ConstantPatternScoresZeroAndSampling) {
  Profiles s;
  Set(s.pattern, std::vector<int>(10, 77));
  float position = 3.5f, score = -1;
  MchLinearMatch(s.pattern, s.profile, position, score, 0, Y_MATCH_GAIN_NORMALIZED, 0, 0, 1, 1);
  EXPECT_EQ(score, 0.0f);
  EXPECT_EQ(position, 3.5f);
  // Sampling 2 over a 5-element pattern uses elements 0, 2 and 4: a profile
  // equal to the pattern only there still scores 1.
  Set(s.pattern, {10, 99, 50, 99, 30});
  Set(s.profile, {0, 0, 10, 1, 50, 2, 30, 0, 0});
  MchLinearMatch(s.pattern, s.profile, position, score, 0, Y_MATCH_NORMALIZED, 0, 0, 2, 1);
  EXPECT_EQ(position, 2.0f);
  EXPECT_FLOAT_EQ(score, 1.0f);
}

TEST(ProfileMatch, RangeAndArgumentChecks) {
  TraceCapture trace(Y_TRACE_SILENT);
  Profiles s;
  float position = 5, score = 5;
  const struct {
    unsigned start, end, sampling, step;
    int reserved;
    Y_ERRORS error;
  } cases[] = {
      {35, 40, 1, 1, 0, 1013},  // start beyond end - n
      {0, 5, 1, 1, 0, 1013},    // pattern longer than end (no wrap)
      {0, 51, 1, 1, 0, 1013},   // end beyond the profile
      {0, 0, 0, 1, 0, 1013},    // sampling 0
      {0, 0, 1, 0, 0, 1013},    // shift step 0
      {0, 0, 1, 1, 3, 1015},   {30, 40, 1, 1, 0, 0},
  };
  for (const auto& c : cases) {
    MchLinearMatch(s.pattern, s.profile, position, score, c.reserved, Y_MATCH_NORMALIZED, c.start, c.end, c.sampling,
                   c.step);
    EXPECT_EQ(YGetError(), c.error) << c.start << " " << c.end;
    if (c.error) {
      EXPECT_EQ(score, 5.0f);
    }
  }
  YBW8Vector scores;
  scores.AddElement(9);
  MchLinearMatch(s.pattern, s.profile, scores, Y_MATCH_NORMALIZED, 45, 50);
  EXPECT_EQ(YGetError(), 1013);
  EXPECT_EQ(scores.GetNumElements(), 1u);
}

TEST(ProfileMatch, ReduceHalvesAndDropsTheOddLast) {
  YBW8Vector a, b;
  Set(a, {10, 11, 20, 40, 255, 255, 7});
  MchLinearReduce(&a, &b);
  ASSERT_EQ(b.GetNumElements(), 3u);
  EXPECT_EQ(b[0], 10);
  EXPECT_EQ(b[1], 30);
  EXPECT_EQ(b[2], 255);
  MchLinearReduce(&a, &a);  // in place
  ASSERT_EQ(a.GetNumElements(), 3u);
  EXPECT_EQ(a[1], 30);
}

}  // namespace
