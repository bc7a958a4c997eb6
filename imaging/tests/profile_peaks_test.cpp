/*
 * Feeds short grey profiles to ImgGetProfilePeaks and compares the runs found above the high or
 * below the low threshold. Each row builds a vector through Profile, hands over a peak list that
 * already holds an element, and checks count and measures. A second case checks that crossed
 * thresholds leave the list alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TraceCapture.h"
#include "YImage.h"

namespace {

YBW8Vector Profile(const std::vector<unsigned char>& values) {
  YBW8Vector v(static_cast<unsigned>(values.size()));
  v.SetNumElements(static_cast<unsigned>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) v[static_cast<unsigned>(i)] = values[i];
  return v;
}

}  // namespace

TEST(ProfilePeaks, BrightAndDarkRunsWithTheirMeasures) {
  // Measures count from the threshold crossed. In the first row 200 and 210 over 150 give 50 and
  // 60: amplitude 60, area 110, and centre (2 x 50 + 3 x 60) / 110 = 2 + 60/110. Dark runs are
  // negative: 50 - 80 = -30.
  struct Expected {
    unsigned start, length;
    int amplitude, area;
    float center;
  };
  struct Case {
    const char* label;
    std::vector<unsigned char> profile;
    unsigned low, high, minAmplitude, minArea;
    std::vector<Expected> peaks;
  } cases[] = {
      {"bright then dark",
       {100, 100, 200, 210, 100, 50, 100},
       80,
       150,
       0,
       0,
       {{2, 2, 60, 110, 2.0f + 60.0f / 110.0f}, {5, 1, -30, -30, 5.0f}}},
      {"runs at either end are cut off", {200, 100, 200, 100, 200}, 80, 150, 0, 0, {{2, 1, 50, 50, 2.0f}}},
      {"thresholds themselves are neutral", {100, 80, 150, 100}, 80, 150, 0, 0, {}},
      {"minimum amplitude filters", {100, 160, 100, 200, 100}, 80, 150, 20, 0, {{3, 1, 50, 50, 3.0f}}},
      {"minimum area filters", {100, 160, 160, 100, 155, 100}, 80, 150, 0, 15, {{1, 2, 10, 20, 1.5f}}},
      {"dark directly after bright",
       {100, 200, 10, 100},
       80,
       150,
       0,
       0,
       {{1, 1, 50, 50, 1.0f}, {2, 1, -70, -70, 2.0f}}},
      {"empty profile", {}, 80, 150, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    YBW8Vector profile = Profile(c.profile);
    YPeaksVector peaks;
    // This old element must be gone afterwards, even for the empty profile.
    YPeak stale{};
    peaks.AddElementByRef(stale);
    ImgGetProfilePeaks(&profile, &peaks, c.low, c.high, c.minAmplitude, c.minArea);
    EXPECT_EQ(YGetError(), 0);
    // Fatal on purpose, since the loop indexes both lists by this count.
    ASSERT_EQ(peaks.GetNumElements(), c.peaks.size());
    for (unsigned i = 0; i < peaks.GetNumElements(); ++i) {
      EXPECT_EQ(peaks[i].Start, c.peaks[i].start);
      EXPECT_EQ(peaks[i].Length, c.peaks[i].length);
      EXPECT_EQ(peaks[i].Amplitude, c.peaks[i].amplitude);
      EXPECT_EQ(peaks[i].Area, c.peaks[i].area);
      EXPECT_NEAR(peaks[i].Center, c.peaks[i].center, 1e-5);
    }
  }
}

TEST(ProfilePeaks, LowAboveHighFailsAndKeepsThePeaks) {
  TraceCapture trace;
  YBW8Vector profile = Profile({100, 200, 100});
  YPeaksVector peaks;
  YPeak kept{};
  kept.Start = 7;
  peaks.AddElementByRef(kept);
  // 151 over 150 is the smallest crossing.
  ImgGetProfilePeaks(&profile, &peaks, 151, 150, 0, 0);
  EXPECT_EQ(YGetError(), 1007);
  ASSERT_EQ(peaks.GetNumElements(), 1u);
  EXPECT_EQ(peaks[0].Start, 7u);
  ASSERT_EQ(trace.boxes.size(), 1u);
  EXPECT_EQ(trace.boxes[0], std::string("Function: ImgGetProfilePeaks\n") + YGetErrorText(1007));
}
