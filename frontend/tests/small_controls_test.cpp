// Float spin, numeric edit filters, number readers and the tracker's rule.
#include <gtest/gtest.h>

#include "shell/SmallControls.h"

namespace lumarix::frontend {
namespace {

// Checks the small controls' rules on plain text and numbers, without any window. Buddy stands for
// the edit box beside a float spin: the spin reads and writes its text through two callbacks.
// These capture the Buddy's address, so it has to stay in place and outlive its use by the spin.
struct Buddy {
  std::string text;
  SpinBuddy Bind() {
    return {[this] { return text; }, [this](const std::string& t) { text = t; }};
  }
};

TEST(FloatSpinTest, Steps) {
  // A positive exponent n steps by 10 to the power -n, so 2 gives 0.01; a negative one steps by
  // whole units, -1 by 1 and -2 by 10. With -1 the fraction is dropped first: 1.25 becomes 1, then
  // 2.0.
  const struct {
    int decimals, exponent;
    float min, max, value;
    std::string typed;
    int delta;
    std::string shown;
    float got;
  } cases[] = {
      {2, 2, 0, 10, 1.25f, "1.25", 1, "1.26", 1.26f},    // one step is 0.01
      {2, 2, 0, 10, 1.25f, "1.259", -1, "1.24", 1.24f},  // cut to two digits first
      {2, -1, 0, 10, 1.25f, "1.25", 1, "2.0", 2.0f},     // whole units on the integer part
      {1, 1, -5, 5, 0, "-0.3", -1, "-0.4", -0.4f},
      {0, -2, 0, 100, 10, "10", 1, "20", 20.0f},    // exponent -2: steps of 10
      {2, 2, 0, 1, 1.0f, "1.00", 1, "1.00", 1.0f},  // would leave the range: nothing
      {2, 2, 0, 1, 0.5f, "", 1, "0.01", 0.01f},     // an empty buddy reads 0.0
  };
  for (const auto& c : cases) {
    Buddy b;
    YAccFloatSpin spin;
    spin.Init(b.Bind(), c.min, c.max, c.decimals, c.exponent, c.value);
    // Init writes its own value into the buddy, so the typed text goes in afterwards. The step
    // starts from that text: the last case holds 0.5 but shows 0.01.
    b.text = c.typed;
    EXPECT_EQ(spin.OnDeltaPos(c.delta), 0);
    EXPECT_EQ(b.text, c.shown) << c.typed;
    if (c.shown != c.typed) {
      EXPECT_FLOAT_EQ(spin.GetValue(), c.got) << c.typed;
    }
  }
}

TEST(FloatSpinTest, ShowValueTrimsZeros) {
  Buddy b;
  YAccFloatSpin spin;
  spin.Init(b.Bind(), 0, 100, 2, 2, 2.5f);
  EXPECT_EQ(b.text, "2.5");
  spin.ShowValue(3);
  EXPECT_EQ(b.text, "3.0");
  // The range is counted in steps: 0 to 100 at 0.01 each gives 0 to 10000.
  EXPECT_EQ(spin.RangeLow(), 0);
  EXPECT_EQ(spin.RangeHigh(), 10000);
  // A value above the range is held to its maximum before it is shown.
  EXPECT_FLOAT_EQ(spin.SetValue(250, 1), 100);
  EXPECT_EQ(b.text, "100.0");
  // The flag suppresses one write to the buddy and is then cleared.
  spin.skipNextWrite = 1;
  spin.ShowValue(7);
  EXPECT_EQ(b.text, "100.0");
  EXPECT_EQ(spin.skipNextWrite, 0);
  YAccFloatSpin whole;
  whole.Init(b.Bind(), 0, 100, 0, -1, 10);
  EXPECT_EQ(b.text, "10");
}

TEST(NumericEditTest, KeyFilters) {
  // The filter updates both counters through references, and they carry over between the calls
  // below.
  int point = 0, minus = 0;
  EXPECT_EQ(FloatEditKey('5', "12", 2, point, minus), KeyVerdict::Pass);
  EXPECT_EQ(FloatEditKey('-', "12", 0, point, minus), KeyVerdict::Pass);
  EXPECT_EQ(minus, 1);
  EXPECT_EQ(FloatEditKey('-', "-12", 2, point, minus), KeyVerdict::Beep);  // a second minus in the middle
  EXPECT_EQ(FloatEditKey('-', "-12", 0, point, minus), KeyVerdict::Pass);  // replacing from position 0
  EXPECT_EQ(FloatEditKey('.', "1.2", 3, point, minus), KeyVerdict::Beep);
  EXPECT_EQ(FloatEditKey('a', "1", 1, point, minus), KeyVerdict::Beep);
  for (char k : {'-', '.', 'a'}) EXPECT_EQ(UIntEditKey(k), KeyVerdict::Beep) << k;
  EXPECT_EQ(UIntEditKey('7'), KeyVerdict::Pass);
  // Backspace arrives as a character too, so the filter must let it through.
  EXPECT_EQ(UIntEditKey('\b'), KeyVerdict::Pass);
  EXPECT_FLOAT_EQ(GetEditFloat("1.5", 0), 1.5f);
  EXPECT_FLOAT_EQ(GetEditFloatAny(" 2.25x"), 2.25f);
  EXPECT_EQ(GetEditInt("42abc"), 42);
  EXPECT_EQ(GetEditInt("abc"), 0);
}

TEST(TrackerTest, SquareKindsAndShapes) {
  // The rectangle is given by two corners. The longer side sets the square and the drag direction
  // is kept: from 50,50 to 40,20 the sides are -10 and -30, so the far corner becomes 20,20.
  EXPECT_EQ(TrackerAdjustRect(2, {0, 0, 30, 10}), (TrackRect{0, 0, 30, 30}));
  EXPECT_EQ(TrackerAdjustRect(4, {50, 50, 40, 20}), (TrackRect{50, 50, 20, 20}));  // dragged up-left
  EXPECT_EQ(TrackerAdjustRect(1, {0, 0, 30, 10}), (TrackRect{0, 0, 30, 10}));
  EXPECT_TRUE(TrackerDrawsShape(12));
  EXPECT_FALSE(TrackerDrawsShape(13));
  EXPECT_FALSE(TrackerDrawsShape(0));
}

}  // namespace
}  // namespace lumarix::frontend
