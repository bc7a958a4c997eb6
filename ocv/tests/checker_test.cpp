/*
 * Drives YChecker through its whole working cycle and compares regions, grey limits, states and
 * error codes with values worked out by hand. Most tests make a textured label with repeatable
 * noise, attach the checker to it, set tolerances, register, and then learn. Learning has an order
 * that the tests rely on: a registered sample first, then averages or RMS sums, then absolute
 * deviations where wanted, and the ready step last to produce the low and high images. Failures
 * are read through YGetError, so it is checked right after the call in question. The batch tests
 * share a fixture with ten sample files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Gdi.h"
#include "SimdLevels.h"
#include "TempFiles.h"
#include "YOCV.h"

namespace {

struct Place {
  int x, y, w, h;
  bool operator==(const Place&) const = default;
};
// GoogleTest finds this by argument lookup and uses it to print the numbers when a comparison
// fails.
void PrintTo(const Place& p, std::ostream* os) { *os << "(" << p.x << "," << p.y << "," << p.w << "," << p.h << ")"; }
// Takes the origin within the parent region, not the total origin, which is why the inspection
// region can start at 0,0 inside the inset.
Place Of(const YROI<unsigned char>& r) { return {r.GetOrgX(), r.GetOrgY(), r.GetWidth(), r.GetHeight()}; }

// A textured label, the same in every good sample, with bounded noise.
unsigned char Label(int x, int y) {
  // The bands give 40, 90 or 140 and the second pattern adds 60 in places, so values run from 40
  // to 200. With noise of up to 6 they stay within 34 to 206 and cannot wrap in a byte.
  const int a = ((x / 5 + y / 7) % 3) * 50 + 40;
  const int b = ((x * 7 + y * 3) / 11 % 4 == 0) ? 60 : 0;
  return static_cast<unsigned char>(a + b);
}

// The seed changes only the noise, never the texture. The same seed repeats the same image within
// one standard library; the distribution's output may differ between libraries.
void Sample(YImageBW8& img, unsigned seed) {
  img.SetSize(200, 160);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-6, 6);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 200; ++x) *img.GetImagePtr(x, y) = static_cast<unsigned char>(Label(x, y) + noise(rng));
}

}  // namespace

// The first layout shows a margin of 30 all round: pattern 1 at 30,30 of 12 x 10 gives a search
// window at 0,0 of 72 x 70. With 10 and 5 it becomes 30 - 10, 30 - 5, 12 + 20 and 10 + 10. The
// inset follows the tolerance, while the inspection region keeps its size.
TEST(Checker, AttachLaysOutTheRegions) {
  YImageBW8 src(100, 80);
  YChecker c;
  c.Attach(&src);
  EXPECT_EQ(Of(c.m_PatternRoi1), (Place{30, 30, 12, 10}));
  EXPECT_EQ(Of(c.m_PatternRoi2), (Place{58, 40, 12, 10}));
  EXPECT_EQ(Of(c.m_SearchRoi1), (Place{0, 0, 72, 70}));
  EXPECT_EQ(Of(c.m_SearchRoi2), (Place{28, 10, 72, 70}));
  EXPECT_EQ(Of(c.m_InsetRoi), (Place{30, 30, 40, 20}));
  EXPECT_EQ(Of(c.m_InspectionRoi), (Place{0, 0, 40, 20}));
  c.SetTolerance(10, 5);
  EXPECT_EQ(Of(c.m_SearchRoi1), (Place{20, 25, 32, 20}));
  EXPECT_EQ(Of(c.m_InsetRoi), (Place{10, 5, 80, 70}));
  EXPECT_EQ(Of(c.m_InspectionRoi), (Place{0, 0, 40, 20}));
}

TEST(Checker, HitTestAndDrag) {
  YImageBW8 src(100, 80);
  YChecker c;
  EXPECT_EQ(c.HitTest(35, 35), 0);
  c.Attach(&src);
  c.SetTolerance(10, 10);
  // The north edge of search window 1 dragged below the top of pattern 1.
  const Place s1 = Of(c.m_SearchRoi1);
  // The middle of the top edge is used so that the north handle is hit and not a corner.
  ASSERT_EQ(c.HitTest(s1.x + s1.w / 2, s1.y), 1);
  EXPECT_EQ(c.GetHitRoi(), YChecker::ROI_HIT_SEARCH_1);
  EXPECT_EQ(c.GetHitHandle(), Y_HANDLE_NORTH);
  c.Drag(s1.x + s1.w / 2, 45);
  // Pattern 1 starts at row 30, so dragging the edge to 45 would need a negative margin; the
  // unsigned tolerance stops at 0. The horizontal one is untouched.
  EXPECT_EQ(c.GetToleranceY(), 0u);
  EXPECT_EQ(c.GetToleranceX(), 10u);
  // Both search windows share the tolerance, so window 2 has shrunk to its pattern's height as
  // well.
  EXPECT_EQ(Of(c.m_SearchRoi2).h, c.m_PatternRoi2.GetHeight());
  // With one degree of freedom the second pattern is not hit.
  c.SetDegreesOfFreedom(1);
  const Place p2 = Of(c.m_PatternRoi2);
  c.HitTest(p2.x + 1, p2.y + 1);
  EXPECT_NE(c.GetHitRoi(), YChecker::ROI_HIT_PATTERN_2);
  // Nothing hit: dragging does nothing.
  c.SetTolerance(10, 10);
  const Place before = Of(c.m_PatternRoi1);
  EXPECT_EQ(c.HitTest(99, 79), 0);
  c.Drag(50, 50);
  EXPECT_EQ(Of(c.m_PatternRoi1), before);
}

// RMS learning gathers sums and squares in a single pass, so it needs no averaging step before it,
// unlike the absolute deviation.
TEST(Checker, RmsLimitsFromTwoSamples) {
  YImageBW8 src;
  Sample(src, 1);
  YChecker c;
  c.Attach(&src);
  c.SetTolerance(10, 10);
  c.SetNormalize(OCV_NORMALIZE_NONE);
  c.Learn(OCV_LEARN_AVERAGE);
  EXPECT_EQ(YGetError(), 11009);
  c.Register();
  ASSERT_EQ(YGetError(), 0);
  c.Learn(OCV_LEARN_ABS_DEVIATION);
  EXPECT_EQ(YGetError(), 11010);
  // Feed the sums directly: samples of 100 and 110 everywhere.
  const int w = c.m_RegisteredImage.GetWidth(), h = c.m_RegisteredImage.GetHeight();
  for (unsigned char v : {100, 110}) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) *c.m_RegisteredImage.GetImagePtr(x, y) = v;
    c.Learn(OCV_LEARN_RMS_DEVIATION);
    ASSERT_EQ(YGetError(), 0);
    if (v == 100) {
      // One sample gives no spread, so the ready step is refused. The sums survive the refusal,
      // and the second sample is added to them.
      c.Learn(OCV_LEARN_READY);
      EXPECT_EQ(YGetError(), 11003);
    }
  }
  c.Learn(OCV_LEARN_READY);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(c.GetLearningState(), 6u);
  // The mean of 100 and 110 is 105, and the limits lie 15 to either side, three times the distance
  // of 5 between each sample and the mean.
  EXPECT_EQ(c.m_LowImage.GetPixel(3, 4), 90);
  EXPECT_EQ(c.m_HighImage.GetPixel(3, 4), 120);
  EXPECT_EQ(c.GetNumAverageSamples(), 2u);
  EXPECT_EQ(c.GetNumDeviationSamples(), 2u);
  // After a reset the samples are gone, so the ready step fails as it did with too few.
  c.Learn(OCV_LEARN_RESET);
  c.Learn(OCV_LEARN_READY);
  EXPECT_EQ(YGetError(), 11003);
}

TEST(Checker, SequenceAndFaults) {
  YChecker detached;
  detached.Register();
  EXPECT_EQ(YGetError(), 1400);
  YImageBW8 src;
  Sample(src, 2);
  YChecker c;
  c.Attach(&src);
  c.SetTolerance(10, 10);
  // A mode outside the enumeration is accepted by the setter and reported only when registering,
  // which leaves the state at 0.
  c.SetNormalize(static_cast<OCV_NORMALIZATION_MODE>(5));
  c.Register();
  EXPECT_EQ(YGetError(), 11008);
  EXPECT_EQ(c.GetLearningState(), 0u);
  c.SetNormalize(OCV_NORMALIZE_NONE);
  c.Register();
  c.Learn(OCV_LEARN_AVERAGE);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(c.GetLearningState(), 2u);
  // Once plain averaging has begun, the RMS procedure cannot be mixed in.
  c.Learn(OCV_LEARN_RMS_DEVIATION);
  EXPECT_EQ(YGetError(), 11010);
  // The 16-bit sums take 257 samples and no more.
  for (int i = 1; i < 257; ++i) c.Learn(OCV_LEARN_AVERAGE);
  // One average was taken above and the loop adds 256. At grey level 255 that makes 257 * 255 =
  // 65535, the largest 16-bit value. The next sample is refused and not counted.
  EXPECT_EQ(c.GetNumAverageSamples(), 257u);
  c.Learn(OCV_LEARN_AVERAGE);
  EXPECT_EQ(YGetError(), 1007);
  EXPECT_EQ(c.GetNumAverageSamples(), 257u);
  // A registered image of another size than the sums is refused.
  c.m_RegisteredImage.SetSize(3, 3);
  c.Learn(OCV_LEARN_ABS_DEVIATION);
  EXPECT_EQ(YGetError(), 1403);
  // Batch learning refuses the averaging step as a mode of its own. With a deviation mode it gets
  // further and fails because no sample paths were added.
  c.BatchLearn(OCV_LEARN_AVERAGE);
  EXPECT_EQ(YGetError(), 1011);
  c.BatchLearn(OCV_LEARN_RMS_DEVIATION);
  EXPECT_EQ(YGetError(), 11003);
}

// Ten files hold the same texture with different noise, and the checker starts attached, with
// tolerances set but nothing learnt. Tests add the paths themselves.
class CheckerBatch : public testing::Test {
 protected:
  std::vector<testsupport::TempFile> files = std::vector<testsupport::TempFile>(10);
  YImageBW8 src;
  YChecker c;
  void SetUp() override {
    for (unsigned i = 0; i < files.size(); ++i) {
      YImageBW8 s;
      Sample(s, 100 + i);
      s.Save(files[i].path.c_str(), Y_FILE_FORMAT_BMP);
      ASSERT_EQ(YGetError(), 0);
    }
    src.SetSize(200, 160);
    c.Attach(&src);
    c.SetTolerance(10, 10);
    c.SetNormalize(OCV_NORMALIZE_NONE);
    c.SetRelativeTolerance(5.0f);
  }
  // Pixels of the registered sample outside [low, high].
  std::vector<std::pair<int, int>> Outside() {
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < c.m_RegisteredImage.GetHeight(); ++y)
      for (int x = 0; x < c.m_RegisteredImage.GetWidth(); ++x) {
        const int v = c.m_RegisteredImage.GetPixel(x, y);
        // The limits themselves pass; only values beyond them are reported.
        if (v < c.m_LowImage.GetPixel(x, y) || v > c.m_HighImage.GetPixel(x, y)) out.push_back({x, y});
      }
    return out;
  }
  // Learns from every sample file and saves the checker into `file`.
  void SaveLearnt(const testsupport::TempFile& file) {
    for (auto& f : files) c.AddPathName(f.path.c_str());
    c.BatchLearn(OCV_LEARN_RMS_DEVIATION);
    ASSERT_EQ(YGetError(), 0);
    c.Save(file.path.c_str());
    ASSERT_EQ(YGetError(), 0);
  }
};

// Both deviation modes learn from the files on the same checker, so the second round also shows
// that a finished checker can be taught again. The defect is checked only in the RMS round.
TEST_F(CheckerBatch, DefectFallsOutsideTheLimits) {
  for (auto mode : {OCV_LEARN_RMS_DEVIATION, OCV_LEARN_ABS_DEVIATION}) {
    for (auto& f : files) c.AddPathName(f.path.c_str());
    c.BatchLearn(mode);
    ASSERT_EQ(YGetError(), 0) << mode;
    EXPECT_EQ(c.GetLearningState(), mode == OCV_LEARN_RMS_DEVIATION ? 6u : 7u);
    EXPECT_EQ(c.GetNumDeviationSamples(), 10u);
    // Paths pile up in the checker; without this the second round would learn from twenty samples
    // instead of ten.
    c.EmptyPathNames();
    if (mode == OCV_LEARN_ABS_DEVIATION) break;

    // A good sample passes everywhere; the same sample with a bright 8 x 8
    // defect fails exactly there.
    src.Load(files[3].path.c_str());
    c.Register();
    ASSERT_EQ(YGetError(), 0);
    EXPECT_TRUE(Outside().empty());
    for (int y = 80; y < 88; ++y)
      for (int x = 100; x < 108; ++x) *src.GetImagePtr(x, y) = 255;
    c.Register();
    const auto out = Outside();
    // Outside() counts from the corner of the registered image, so the total origin is added to
    // compare with positions in the source.
    const int ox = c.m_InspectionRoi.GetTotalOrgX(), oy = c.m_InspectionRoi.GetTotalOrgY();
    int inside = 0;
    for (auto [x, y] : out) {
      // One pixel around the 8 x 8 square is allowed, since registration may shift or blend its
      // border. The inner 6 x 6 pixels must fail without exception, hence 36.
      EXPECT_TRUE(x + ox >= 99 && x + ox <= 108 && y + oy >= 79 && y + oy <= 88) << x << "," << y;
      inside += x + ox >= 101 && x + ox < 107 && y + oy >= 81 && y + oy < 87;
    }
    EXPECT_EQ(inside, 36);
  }
}

TEST_F(CheckerBatch, SaveLoadRestoresTheChecker) {
  testsupport::TempFile file(".chk");
  SaveLearnt(file);
  const auto bytes = testsupport::ReadAll(file.path);
  // The four header bytes and sixteen settings of four bytes make 68, the least a file can hold
  // before the matchers and images.
  ASSERT_GE(bytes.size(), 68u);
  EXPECT_EQ((std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4)),
            (std::vector<unsigned char>{0x59, 0x21, 0x01, 0x79}));

  YImageBW8 other(200, 160);
  YChecker d;
  d.Attach(&other);
  d.Load(file.path.c_str());
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(d.GetToleranceX(), 10u);
  EXPECT_EQ(d.GetLearningState(), 6u);
  EXPECT_EQ(d.GetNumAverageSamples(), 10u);
  EXPECT_EQ(d.GetNormalize(), OCV_NORMALIZE_NONE);
  EXPECT_EQ(Of(d.m_InspectionRoi), Of(c.m_InspectionRoi));
  EXPECT_EQ(Of(d.m_SearchRoi2), Of(c.m_SearchRoi2));
  // Loading must leave the file as it was.
  EXPECT_EQ(testsupport::ReadAll(file.path), bytes);
  for (int y = 0; y < c.m_LowImage.GetHeight(); y += 7)
    for (int x = 0; x < c.m_LowImage.GetWidth(); x += 5) {
      ASSERT_EQ(d.m_LowImage.GetPixel(x, y), c.m_LowImage.GetPixel(x, y));
      ASSERT_EQ(d.m_HighImage.GetPixel(x, y), c.m_HighImage.GetPixel(x, y));
    }
  // The loaded matchers register without learning again.
  Sample(other, 104);
  // The limits came from the file, and so did the matchers, so a new sample can be registered at
  // once.
  d.Register();
  EXPECT_EQ(YGetError(), 0);
}

TEST_F(CheckerBatch, BadFilesLeaveTheCheckerAsItWas) {
  c.Register();
  c.Learn(OCV_LEARN_AVERAGE);
  testsupport::TempFile file(".chk");
  c.Save(file.path.c_str());
  const auto good = testsupport::ReadAll(file.path);
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    Y_ERRORS code;
  };
  // Gives a copy of the good file with one byte replaced, so each case has a single fault.
  auto with = [&](std::size_t at, unsigned char v) {
    auto b = good;
    b[at] = v;
    return b;
  };
  // The fourth header byte is the XOR of the first three: 0x59, 0x21 and 0x01 give 0x79. The type
  // and version cases carry a matching check byte so that they get past that test and reach their
  // own error. A cut at 30 falls in the middle of the seventh setting.
  const std::vector<Case> cases{
      {"three bytes", {0x59, 0x21, 0x01}, 1103},
      {"check byte", with(3, 0x78), 1105},
      {"template type", {0x59, 0x10, 0x01, 0x59 ^ 0x10 ^ 0x01}, 11004},
      {"version 2", {0x59, 0x21, 0x02, 0x59 ^ 0x21 ^ 0x02}, 11005},
      {"cut in the fields", std::vector<unsigned char>(good.begin(), good.begin() + 30), 1103},
      {"cut in the images", std::vector<unsigned char>(good.begin(), good.end() - 10), 1103},
      // The first matcher's position count (its fifteenth field): 1 + 0x1000.
      {"4097 positions", with(4 + 16 * 4 + 14 * 4 + 1, 0x10), 1105},
  };
  for (const Case& k : cases) {
    testsupport::WriteAll(file.path, k.bytes);
    YChecker d;
    YImageBW8 other(200, 160);
    d.Attach(&other);
    // These differ from the saved 10, so a load that stored some fields before failing would show
    // up here.
    d.SetTolerance(7, 8);
    d.Load(file.path.c_str());
    EXPECT_EQ(YGetError(), k.code) << k.name;
    EXPECT_EQ(d.GetToleranceX(), 7u) << k.name;
    EXPECT_EQ(d.GetLearningState(), 0u) << k.name;
  }
  // 4096 positions are still a checker's.
  auto b = with(4 + 16 * 4 + 14 * 4 + 1, 0x10);
  // The count is stored low byte first, at offset 124. Clearing the low byte and keeping 0x10 in
  // the next gives 4096, the largest count accepted, against 4097 above.
  b[4 + 16 * 4 + 14 * 4] = 0;
  testsupport::WriteAll(file.path, b);
  YChecker d;
  YImageBW8 other(200, 160);
  d.Attach(&other);
  d.Load(file.path.c_str());
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(d.m_Matcher1.GetMaxPositions(), 4096u);
}

namespace {
struct Recorder {
  HDC dc = lumarix::platform::CreateRasterDC(4, 4);
  Recorder() { lumarix::platform::SetRecording(dc, true); }
  ~Recorder() { DeleteDC(dc); }
  // Hands over the calls and clears the record, so each use sees only what was drawn since the
  // last.
  std::vector<std::string> Calls() {
    auto calls = lumarix::platform::RecordedCalls(dc);
    lumarix::platform::ClearRecordedCalls(dc);
    return calls;
  }
};
}  // namespace

TEST(Checker, DrawingFollowsTheDegreesOfFreedom) {
  YImageBW8 src(100, 80);
  YChecker c;
  Recorder r;
  c.Draw(r.dc, OCV_DRAW_PATTERNS);
  EXPECT_TRUE(r.Calls().empty());
  c.Attach(&src);
  c.Draw(r.dc, OCV_DRAW_PATTERNS, 0, 2.0f, 2.0f);
  const auto both = r.Calls();
  // A vertical zoom of 0 stands for the horizontal one, so the calls match those of 2 and 2.
  c.Draw(r.dc, OCV_DRAW_PATTERNS, 0, 2.0f, 0.0f);
  EXPECT_EQ(r.Calls(), both);
  c.SetDegreesOfFreedom(1);
  c.Draw(r.dc, OCV_DRAW_PATTERNS, 0, 2.0f, 2.0f);
  const auto one = r.Calls();
  // Without this check two empty recordings would satisfy the size comparison below.
  ASSERT_FALSE(one.empty());
  EXPECT_EQ(both.size(), 2 * one.size());
  // Pattern 1 is drawn first, so the single-pattern calls are the first half of the pair.
  EXPECT_TRUE(std::equal(one.begin(), one.end(), both.begin()));
  c.Draw(r.dc, OCV_DRAW_INSET_AREA, 1);
  EXPECT_FALSE(r.Calls().empty());
  c.Draw(r.dc, static_cast<OCV_DRAWING_MODES>(9));
  EXPECT_TRUE(r.Calls().empty());
}

TEST(Checker, DarkLightNormalisationUsesTheReferenceLevels) {
  // Two grey levels, 60 and 160, in a texture the matchers can follow.
  YImageBW8 src(200, 160);
  // Label values of 40, 90 and 100 become 60; those of 140, 150 and 200 become 160.
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 200; ++x) *src.GetImagePtr(x, y) = Label(x, y) > 100 ? 160 : 60;
  YChecker c;
  c.Attach(&src);
  c.SetTolerance(10, 10);
  c.SetNormalize(OCV_NORMALIZE_DARK_LIGHT);
  c.Register();
  ASSERT_EQ(YGetError(), 0);
  // The references are the class averages of the first sample.
  EXPECT_GT(c.GetDarkGray(), 55.0f);
  EXPECT_LT(c.GetDarkGray(), 90.0f);
  EXPECT_GT(c.GetLightGray(), 120.0f);
  EXPECT_LT(c.GetLightGray(), 165.0f);
  // The references must be saved here, before the setters below replace them. The first
  // registration mapped its averages onto themselves, so these pixels serve as the unscaled input.
  const float d0 = c.GetDarkGray(), l0 = c.GetLightGray();
  const int w = c.m_RegisteredImage.GetWidth(), h = c.m_RegisteredImage.GetHeight();
  std::vector<int> first;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) first.push_back(c.m_RegisteredImage.GetPixel(x, y));
  c.SetDarkGray(20.0f);
  c.SetLightGray(220.0f);
  c.Register();
  ASSERT_EQ(YGetError(), 0);
  // The same sample again: its class averages d0 and l0 go to 20 and 220.
  const float gain = 200.0f / (l0 - d0), offset = 20.0f - d0 * gain;
  // With averages of 60 and 160 the gain would be 2 and the offset -100, taking 60 to 20 and 160
  // to 220.
  int worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float want = std::clamp(first[static_cast<std::size_t>(y * w + x)] * gain + offset, 0.0f, 255.0f);
      worst = std::max(worst, static_cast<int>(std::fabs(c.m_RegisteredImage.GetPixel(x, y) - want) + 0.5f));
    }
  // Within one input grey step (the gain is about 2.5).
  EXPECT_LE(worst, 2);
}

TEST(Checker, AbsoluteDeviationLimits) {
  YImageBW8 src;
  Sample(src, 3);
  YChecker c;
  c.Attach(&src);
  c.SetTolerance(10, 10);
  c.SetNormalize(OCV_NORMALIZE_NONE);
  c.SetRelativeTolerance(2.0f);
  c.Register();
  const int w = c.m_RegisteredImage.GetWidth(), h = c.m_RegisteredImage.GetHeight();
  auto fill = [&](unsigned char v) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) *c.m_RegisteredImage.GetImagePtr(x, y) = v;
  };
  // Samples 100 and 110: S = 210, deviations |2p - S| = 10 each, Q = 20;
  // k = 2 / (2 * 2), d = 10, mean 105.
  for (unsigned char v : {100, 110}) {
    fill(v);
    c.Learn(OCV_LEARN_AVERAGE);
  }
  // The same samples go through a second time because each deviation is measured against the
  // finished sum: 2 * 100 - 210 is -10 and 2 * 110 - 210 is 10.
  for (unsigned char v : {100, 110}) {
    fill(v);
    c.Learn(OCV_LEARN_ABS_DEVIATION);
    ASSERT_EQ(YGetError(), 0);
  }
  c.Learn(OCV_LEARN_READY);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(c.GetLearningState(), 7u);
  // The mean less and plus d: 105 - 10 and 105 + 10.
  EXPECT_EQ(c.m_LowImage.GetPixel(5, 5), 95);
  EXPECT_EQ(c.m_HighImage.GetPixel(5, 5), 115);
  // More deviation samples keep state 7.
  c.Learn(OCV_LEARN_ABS_DEVIATION);
  EXPECT_EQ(c.GetLearningState(), 7u);
}

// A checker file whose first matcher asks for a vertical scale of 2^20 (a
// pattern a million times taller than the source): registration finds
// nothing at that scale, without resampling the pattern to that size.
TEST_F(CheckerBatch, OutgrownMatcherScaleRegistersNothing) {
  testsupport::TempFile file(".chk");
  SaveLearnt(file);
  auto bytes = testsupport::ReadAll(file.path);
  // Header (4), settings (16 fields), then the first matcher's fields: the
  // minimum vertical scale is its thirteenth.
  const std::size_t at = 4 + 16 * 4 + 12 * 4;
  const float huge = 1048576.0f;
  // Copying the bytes avoids an unaligned float access at offset 116. It relies on the machine
  // storing floats in the file's byte order.
  std::memcpy(bytes.data() + at, &huge, 4);
  testsupport::WriteAll(file.path, bytes);
  YImageBW8 other(200, 160);
  Sample(other, 105);
  YChecker d;
  d.Attach(&other);
  d.Load(file.path.c_str());
  ASSERT_EQ(YGetError(), 0);
  // Shows that the patch landed on the intended field; otherwise the rest would prove nothing.
  EXPECT_EQ(d.m_Matcher1.GetMinScaleY(), huge);
  d.Register();
  // Either no position is listed or each carries -2, the score of a place where nothing was found.
  for (unsigned i = 0; i < d.m_Matcher1.GetNumPositions(); ++i)
    EXPECT_EQ(d.m_Matcher1.GetPosition(i)->m_f32Score, -2.0f);
}

// The sums, squares, deviations and limits are the same at every vector
// level, over a width with a tail, at the 257-sample limit, with extreme
// grey levels and with a negative tolerance (limits clamped both ways).
TEST(Checker, LearningIsTheSameAtEveryVectorLevel) {
  struct Case {
    OCV_LEARNING_MODES mode;
    unsigned samples;
    float tolerance;
  };
  const Case cases[] = {{OCV_LEARN_RMS_DEVIATION, 257, 1.5f},
                        {OCV_LEARN_ABS_DEVIATION, 257, 3.0f},
                        {OCV_LEARN_RMS_DEVIATION, 3, -2.0f},
                        {OCV_LEARN_ABS_DEVIATION, 5, 1e30f}};
  // 77 is odd, so whatever power-of-two vector width is used, some pixels are left for the tail
  // code.
  constexpr int kW = 77, kH = 3;
  for (const Case& k : cases) {
    std::vector<std::vector<std::uint8_t>> results;
    for (testsupport::SimdLevel level : testsupport::SimdLevels()) {
      testsupport::SimdLevelScope scope(level);
      YImageBW8 src;
      Sample(src, 5);
      YChecker c;
      c.Attach(&src);
      c.SetNormalize(OCV_NORMALIZE_NONE);
      c.SetRelativeTolerance(k.tolerance);
      c.Register();
      ASSERT_EQ(YGetError(), 0);
      // Registering comes first because learning requires it; then the images are swapped for
      // small ones. All three need the same size, or Learn refuses the sample.
      c.m_SumImage.SetSize(kW, kH);
      c.m_SquareSumImage.SetSize(kW, kH);
      c.m_RegisteredImage.SetSize(kW, kH);
      // The generator restarts with the same seed in each call, so the averaging and deviation
      // passes, and all vector levels, see identical samples.
      auto feed = [&](OCV_LEARNING_MODES step) {
        std::mt19937 rng(11);
        for (unsigned i = 0; i < k.samples; ++i) {
          for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
              // Of the thousand values, 150 give 255 and 150 give 0, so extremes are frequent; the
              // rest wrap, as 700 does to 188.
              const unsigned r = rng() % 1000;
              *c.m_RegisteredImage.GetImagePtr(x, y) = static_cast<unsigned char>(r < 150   ? 255
                                                                                  : r < 300 ? 0
                                                                                            : r % 256);
            }
          c.Learn(step);
          // A failed ASSERT leaves only this lambda, not the test.
          ASSERT_EQ(YGetError(), 0);
        }
      };
      // Absolute deviations need the finished averages first; the RMS mode sums in its own pass.
      if (k.mode == OCV_LEARN_ABS_DEVIATION) feed(OCV_LEARN_AVERAGE);
      feed(k.mode);
      c.Learn(OCV_LEARN_READY);
      ASSERT_EQ(YGetError(), 0);
      std::vector<std::uint8_t> out;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          const unsigned s = c.m_SumImage.GetPixel(x, y), q = c.m_SquareSumImage.GetPixel(x, y);
          // Eight bytes per pixel: the 32-bit square sum low byte first, then the 16-bit sum and
          // the two limits. The raw sums are kept because rounding in the limits could hide a
          // difference.
          for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(q >> (8 * b)));
          out.push_back(static_cast<std::uint8_t>(s));
          out.push_back(static_cast<std::uint8_t>(s >> 8));
          out.push_back(c.m_LowImage.GetPixel(x, y));
          out.push_back(c.m_HighImage.GetPixel(x, y));
        }
      results.push_back(out);
    }
    // Each level is compared with the first in the list; with a single level there is nothing to
    // compare.
    for (size_t i = 1; i < results.size(); ++i)
      EXPECT_EQ(results[i], results[0]) << "level " << i << " tolerance " << k.tolerance;
  }
}
