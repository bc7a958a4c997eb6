// Probe properties, the transition engine, the line and circle fits, the
// point-pair calibration with its warps, and probe drawing and editing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "ImageBuilders.h"
#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YMeasure.h"
#include "probe/MeasureState.h"

namespace lp = lumarix::platform;
using testsupport::Fill;
using testsupport::FillNoise;
using testsupport::Pixels;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Angles in degrees for the duration of a test.
struct Degrees {
  Y_ANGLE_UNITS saved = YGetAngleUnit();
  Degrees() { YSetAngleUnit(Y_ANGLE_UNIT_DEGREES); }
  ~Degrees() { YSetAngleUnit(saved); }
};

// Runs the engine over a profile given by hand.
int RunProfile(YMeasure& m, const std::vector<int>& values, float& position) {
  YMeasureAccess::Reserve16(*m.GetProfileVector(), int(values.size()));
  YMeasureAccess::Reserve16(*m.GetDerivativeVector(), int(values.size()));
  std::int16_t* p = YMeasureAccess::Data16(*m.GetProfileVector());
  for (size_t i = 0; i < values.size(); ++i) p[i] = static_cast<std::int16_t>(values[i]);
  int step = -1;
  float x = 0, y = 0;
  EXPECT_EQ(YMeasureAccess::MeasureProfile(m, 0, int(values.size()), step, x, y, YMeasureAccess::VectorActive()), 0);
  position = m.GetRelativePosition();
  return step;
}

// A dark region above y = edge and a light one below, anti-aliased by
// supersampling so the edge lies between pixel centres.
void HorizontalEdge(YImageBW8& img, double edge) {
  Fill(img, [&](int, int y) {
    const double covered = std::clamp(y + 0.5 - edge, 0.0, 1.0);  // share of the pixel below the edge
    return static_cast<int>(std::lround(20 + 200 * covered));
  });
}

// A dark disc on a light background, each pixel the mean of 8 x 8 samples.
void Disc(YImageBW8& img, double cx, double cy, double r) {
  Fill(img, [&](int x, int y) {
    int inside = 0;
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 8; ++i) {
        const double px = x + (i + 0.5) / 8 - 0.5, py = y + (j + 0.5) / 8 - 0.5;
        inside += std::hypot(px - cx, py - cy) <= r;
      }
    return static_cast<int>(std::lround(220 - 200 * inside / 64.0));
  });
}

}  // namespace

TEST(MeasureProbe, NewProbeAndTransitionNumber) {
  YMeasure m;
  EXPECT_EQ(m.GetPointCount(), 1);
  EXPECT_EQ(m.GetPointValidCount(), 0);
  EXPECT_EQ(m.GetValidPoint(5), 0);
  EXPECT_EQ(YMeasureAccess::SampleRoom(m), 96);
  YOk();
  EXPECT_EQ(m.GetMeasuredX(7), m.GetMeasuredX(0));
  EXPECT_EQ(YGetError(), 0);

  m.SetTransitionNumber(-1);
  EXPECT_EQ(m.GetTransitionNumber(), 0);
  EXPECT_EQ(m.GetTransitionChoice(), MEASURE_FROM_BEGIN);
  EXPECT_EQ(m.GetAllTransitions(), 1);
  TraceCapture traces;
  EXPECT_EQ(m.GetMeasuredX(0), m.GetNominalX());  // nothing listed yet
  EXPECT_EQ(YGetError(), 1011);
  ASSERT_EQ(traces.boxes.size(), 1u);
  EXPECT_NE(traces.boxes[0].find("YMeasure::GetMeasuredX"), std::string::npos);
  m.SetTransitionChoice(MEASURE_BEST_SHARPNESS);
  EXPECT_EQ(m.GetAllTransitions(), 0);
}

TEST(MeasureProbe, AnglesAndSectors) {
  Degrees deg;
  YMeasure m;
  struct Case {
    float angle;
    int vertical;
    float slope;
  };
  const Case cases[] = {
      {50, 1, 1.0f / std::tan(50 * kPi / 180)}, {40, 0, std::tan(40 * kPi / 180)}, {170, 0, std::tan(170 * kPi / 180)}};
  for (const Case& c : cases) {
    m.SetBaseAngle(c.angle);
    EXPECT_EQ(m.GetBaseVertically(), c.vertical) << c.angle;
    EXPECT_NEAR(m.GetNominalSlope(), c.slope, 1e-5) << c.angle;
  }
  m.SetBaseAngle(50);
  EXPECT_NEAR(m.GetBaseAngle(), 50, 1e-3);

  m.SetSectorAxe(90);
  m.SetSectorExcursion(400);
  m.SetType(MEASURE_CIRCLE);
  m.SetNominalX(0), m.SetNominalY(0), m.SetNominalRadius(100);
  // The handles show the sector angles: read them back from their places.
  auto handleAngles = [&] {
    std::vector<float> out;
    HDC dc = lp::CreateRasterDC(4, 4);
    lp::SetRecording(dc, true);
    m.Draw(dc, MEASURE_DRAW_NOMINAL, 1, 1.0f, 1.0f, 0.0f, 0.0f);
    for (const std::string& call : lp::RecordedCalls(dc)) {
      int l, t, r, b;
      // The centre sits at screen (1, 1); the other squares on the circle.
      if (std::sscanf(call.c_str(), "Rectangle(%d,%d,%d,%d)", &l, &t, &r, &b) == 4 && !(l == -3 && t == -3))
        out.push_back(std::atan2(float(t + 3), float(l + 3)) * 180 / kPi);
    }
    DeleteDC(dc);
    return out;
  };
  auto a = handleAngles();
  ASSERT_EQ(a.size(), 3u);
  EXPECT_NEAR(a[0], -30, 1.0);
  EXPECT_NEAR(a[1], 90, 1.0);
  EXPECT_NEAR(a[2], -150, 1.0);  // 210 degrees
  m.SetSectorExcursion(60);
  a = handleAngles();
  ASSERT_EQ(a.size(), 3u);
  EXPECT_NEAR(a[0], 60, 1.0);
  EXPECT_NEAR(a[1], 90, 1.0);
  EXPECT_NEAR(a[2], 120, 1.0);
}

TEST(MeasureProbe, PixelDimensionsKeepThePixels) {
  YMeasure m;
  m.SetType(MEASURE_LINE);
  m.SetPixelDimensions(0.5f, 0.5f, &YUnit_mm);
  EXPECT_FLOAT_EQ(m.GetNominalX(), 25.0f);
  EXPECT_FLOAT_EQ(m.GetBaseSize(), 64.0f);
  TraceCapture traces;
  m.SetPixelDimensions(0.0f, 1.0f, &YUnit_mm);
  EXPECT_EQ(YGetError(), 1409);
  ASSERT_EQ(traces.boxes.size(), 1u);
  EXPECT_NE(traces.boxes[0].find("YMeasure::SetPixelDimensions"), std::string::npos);
  float w, h;
  YMeasurementUnit* unit;
  m.GetPixelDimensions(w, h, unit);
  EXPECT_EQ(w, 0.5f);
  EXPECT_EQ(h, 0.5f);
  EXPECT_EQ(unit, &YUnit_mm);
  EXPECT_FLOAT_EQ(m.GetNominalX(), 25.0f);
}

TEST(MeasureProfile, WorkedProfiles) {
  const std::vector<int> edge = {10, 10, 10, 60, 110, 110, 110, 110};
  struct Case {
    const char* label;
    std::vector<int> profile;
    int mode, type, inverse, smoothing;
    int step;
    float position;
  };
  const Case cases[] = {
      {"full difference", edge, 1, MEASURE_BW, 0, 0, 185, 3.0f},
      {"half difference", edge, 0, MEASURE_BW, 0, 0, 85, 3.0f},
      {"run ends at n - 3", {10, 10, 10, 60, 110, 110, 110}, 1, MEASURE_BW, 0, 0, 0, -1},
      {"searched the other way", edge, 1, MEASURE_BW, 1, 0, 0, -1},
      {"light to dark finds nothing", edge, 1, MEASURE_WB, 0, 0, 0, -1},
      {"9-pixel smoothing of 8 samples changes nothing", edge, 1, MEASURE_BW, 0, MEASURE_INTEGRATION_ACROSS_9_PIXELS,
       185, 3.0f},
  };
  for (const Case& c : cases) {
    MsrEsope(c.mode);
    YMeasure m;
    m.SetTransitionType(c.type);
    m.SetInverseTransition(c.inverse);
    m.SetTransitionSmoothing(c.smoothing);
    float position = -1;
    EXPECT_EQ(RunProfile(m, c.profile, position), c.step) << c.label;
    if (c.position >= 0) {
      EXPECT_FLOAT_EQ(position, c.position) << c.label;
    }
  }
  MsrEsope(1);
}

TEST(MeasureProfile, SmoothingBandsAndChoices) {
  YMeasure m;
  // Smoothing 1 on 20, 40, 80: 45 everywhere.
  m.SetTransitionSmoothing(MEASURE_INTEGRATION_ACROSS_3_PIXELS);
  float pos;
  RunProfile(m, {20, 40, 80}, pos);
  const std::int16_t* p = YMeasureAccess::Data16(*m.GetProfileVector());
  EXPECT_EQ(p[0], 45);
  EXPECT_EQ(p[1], 45);
  EXPECT_EQ(p[2], 45);

  // A light band on a flat border: level a quarter of the way to the peak.
  YMeasure band;
  band.SetTransitionType(MEASURE_BWB);
  const std::vector<int> bright = {10, 10, 10, 10, 90, 90, 90, 10, 10, 10, 10};
  const int level = ((6 * 10) / 2 + 90) / 4;
  EXPECT_EQ(RunProfile(band, bright, pos), 90 - level);
  EXPECT_FLOAT_EQ(pos, 5.0f);

  // Two edges: the second from the beginning, and nothing for a third.
  const std::vector<int> two = {10, 10, 10, 10, 60, 60, 60, 60, 60, 150, 150, 150, 150, 150};
  YMeasure ranked;
  ranked.SetTransitionChoice(MEASURE_FROM_BEGIN);
  ranked.SetTransitionNumber(1);
  EXPECT_GT(RunProfile(ranked, two, pos), 0);
  EXPECT_NEAR(pos, 9.0f, 0.5f);
  ranked.SetTransitionNumber(2);
  EXPECT_EQ(RunProfile(ranked, two, pos), 0);
  // From the end the ranks count backwards, over quiet samples either way.
  ranked.SetTransitionChoice(MEASURE_FROM_END);
  const struct {
    int type, number;
    std::vector<int> profile;
    float position;  // 0: none
  } backwards[] = {
      {MEASURE_BW, 0, two, 8.5f},
      {MEASURE_BW, 1, two, 3.5f},
      {MEASURE_BW, 2, two, 0},
      {MEASURE_WB_OR_BW, 0, {100, 100, 100, 100, 100, 150, 150, 150, 150, 150, 150, 100, 100, 100, 100}, 10.5f},
      {MEASURE_WB_OR_BW, 1, {100, 100, 100, 100, 100, 150, 150, 150, 150, 150, 150, 100, 100, 100, 100}, 4.5f}};
  for (const auto& c : backwards) {
    ranked.SetTransitionType(c.type);
    ranked.SetTransitionNumber(c.number);
    const int step = RunProfile(ranked, c.profile, pos);
    if (c.position == 0) {
      EXPECT_EQ(step, 0) << c.type << " rank " << c.number;
    } else {
      EXPECT_GT(step, 0) << c.type << " rank " << c.number;
      EXPECT_FLOAT_EQ(pos, c.position) << c.type << " rank " << c.number;
    }
  }

  // Either polarity, equal extremes: the sharpest rule takes the positive
  // edge, the central one (equal distances) the negative one.
  // The edges' extremes lie at 4 and 10, 3 either side of the middle 7.
  const std::vector<int> updown = {100, 100, 100, 100, 100, 150, 150, 150, 150, 150, 150, 100, 100, 100, 100};
  YMeasure either;
  either.SetTransitionType(MEASURE_WB_OR_BW);
  EXPECT_EQ(RunProfile(either, updown, pos), 90);  // (50 - 5) twice
  EXPECT_FLOAT_EQ(pos, 4.5f);
  either.SetTransitionChoice(MEASURE_CENTER);
  EXPECT_EQ(RunProfile(either, updown, pos), 90);  // (50 - 5) twice
  EXPECT_FLOAT_EQ(pos, 10.5f);

  // Detect-only reports the extreme's index and the minimum grey step.
  YMeasure detect;
  detect.SetDetectOnly(1);
  EXPECT_EQ(RunProfile(detect, {10, 10, 10, 60, 110, 110, 110, 110}, pos), detect.GetTransitionMinGrayStep());
}

// The vector worker passes over quiet samples eight at a time; every level
// must stop on the same samples. Profiles of every length around the blocks
// of eight, quiet stretches with edges of both signs (some at the ends of
// 16 bits, whose differences wrap), thresholds from below zero to beyond 16
// bits, every type, choice and direction, single and listed transitions, in
// both derivative modes.
TEST(MeasureProfile, EveryLevelFindsWhatThePlainWorkerFinds) {
  struct Outcome {
    short code;
    int step, count, valid;
    float x, y, relative;
    std::vector<std::int16_t> derivative;
    std::vector<YMeasureSample> listed;
  };
  auto run = [](YMeasure& m, const std::vector<std::int16_t>& profile) {
    const int n = int(profile.size());
    YMeasureAccess::Reserve16(*m.GetProfileVector(), n);
    YMeasureAccess::Reserve16(*m.GetDerivativeVector(), n);
    std::copy(profile.begin(), profile.end(), YMeasureAccess::Data16(*m.GetProfileVector()));
    Outcome o{};
    o.code = YMeasureAccess::MeasureProfile(m, 3, n, o.step, o.x, o.y, YMeasureAccess::VectorActive());
    o.count = m.GetPointCount(), o.valid = m.GetPointValidCount(), o.relative = m.GetRelativePosition();
    const std::int16_t* d = YMeasureAccess::Data16(*m.GetDerivativeVector());
    o.derivative.assign(d, d + n);
    if (m.GetAllTransitions()) {
      const YMeasureSample* listed = YMeasureAccess::Samples(m);
      o.listed.assign(listed, listed + m.GetPointCount());
    }
    return o;
  };
  auto same = [](const Outcome& a, const Outcome& b) {
    return a.code == b.code && a.step == b.step && a.count == b.count && a.valid == b.valid && a.x == b.x &&
           a.y == b.y && a.relative == b.relative && a.derivative == b.derivative &&
           a.listed.size() == b.listed.size() &&
           (a.listed.empty() ||
            std::memcmp(a.listed.data(), b.listed.data(), a.listed.size() * sizeof a.listed[0]) == 0);
  };
  std::mt19937 rng(67);
  std::vector<std::vector<std::int16_t>> profiles;
  for (int n : {1, 3, 7, 8, 9, 15, 16, 17, 23, 24, 25, 41, 64, 100})
    for (int kind = 0; kind < 3; ++kind) {
      std::vector<std::int16_t> p(static_cast<size_t>(n));
      int level = 100;
      for (int i = 0; i < n; ++i) {
        if (rng() % 9 == 0) level = int(rng() % 256);  // an edge
        p[size_t(i)] = static_cast<std::int16_t>(level + int(rng() % 5) - 2);
        if (kind == 2 && rng() % 13 == 0) p[size_t(i)] = rng() % 2 ? 32767 : -32768;
      }
      if (kind == 1) std::fill(p.begin(), p.end(), std::int16_t{100});  // quiet throughout
      profiles.push_back(p);
    }
  const int types[] = {MEASURE_BW, MEASURE_WB, MEASURE_WB_OR_BW, MEASURE_BWB};
  const int choices[] = {MEASURE_BEST_SHARPNESS, MEASURE_CENTER, MEASURE_FROM_BEGIN, MEASURE_FROM_END};
  const int thresholds[] = {-40000, -3, 0, 1, 5, 30, 32767, 32768, 40000};
  testsupport::SimdLevelScope restore;
  YMeasure m;
  m.SetPointToleranceVertically(1);
  int compared = 0;
  for (int mode : {1, 0}) {
    MsrEsope(mode);
    for (int type : types)
      for (int choice : choices)
        for (int inverse : {0, 1})
          for (int number : {0, 1, -1})
            for (int t : thresholds)
              for (const auto& profile : profiles) {
                m.SetTransitionType(type);
                m.SetTransitionChoice(choice);
                m.SetInverseTransition(inverse);
                m.SetTransitionNumber(number);
                m.SetDerivativeThreshold(t);
                testsupport::ForceSimdLevel(testsupport::SimdLevel::kPlain);
                const Outcome plain = run(m, profile);
                for (testsupport::SimdLevel level : testsupport::SimdLevels()) {
                  if (level == testsupport::SimdLevel::kPlain) continue;
                  testsupport::ForceSimdLevel(level);
                  ASSERT_TRUE(same(run(m, profile), plain))
                      << testsupport::SimdLevelName(level) << ": mode " << mode << " type " << type << " choice "
                      << choice << " inverse " << inverse << " number " << number << " threshold " << t << " length "
                      << profile.size();
                  ++compared;
                }
              }
  }
  MsrEsope(1);
  EXPECT_GT(compared, 0);
}

TEST(MeasureProfile, ListsEveryTransitionBeyondTheInitialRoom) {
  // 120 light/dark stripes: more transitions than the list first holds.
  YImageBW8 img(1000, 3);
  Fill(img, [](int x, int) { return (x / 4) % 2 ? 200 : 20; });
  YMeasure m;
  m.SetPointPositionX(500), m.SetPointPositionY(1), m.SetPointHVTolerance(499);
  m.SetTransitionType(MEASURE_WB_OR_BW);
  m.SetTransitionNumber(-1);
  EXPECT_EQ(MsrFindPointAlongLine(&img, &m), 0);
  EXPECT_GT(m.GetPointCount(), 200);
  EXPECT_EQ(m.GetPointValidCount(), m.GetPointCount());
  for (int i = 1; i < m.GetPointCount(); ++i) EXPECT_GT(m.GetMeasuredX(i), m.GetMeasuredX(i - 1));

  // Detect-only with a band type moves on after each find.
  YMeasure band;
  band.SetPointPositionX(500), band.SetPointPositionY(1), band.SetPointHVTolerance(499);
  band.SetTransitionType(MEASURE_BWB);
  band.SetDetectOnly(1);
  band.SetTransitionNumber(-1);
  EXPECT_EQ(MsrFindPointAlongLine(&img, &band), 0);
  EXPECT_LE(band.GetPointCount(), 1000);
}

TEST(MeasurePoint, EdgeAlongAVerticalProbe) {
  YImageBW8 img(40, 120);
  HorizontalEdge(img, 60.3);
  YMeasure m;
  m.SetPointPositionX(20), m.SetPointPositionY(55), m.SetPointHVTolerance(20);
  m.SetPointToleranceVertically(1);
  EXPECT_EQ(MsrFindPointAlongLine(&img, &m), 0);
  EXPECT_NEAR(m.GetMeasuredY(), 60.3, 0.05);
  EXPECT_EQ(m.GetMeasuredX(), 20.0f);
  EXPECT_EQ(m.GetValidPoint(0), 1);
  // Pixels of another size: the probe's fields turn into that unit, its
  // window and the edge stay on the same pixels.
  m.SetPixelDimensions(0.5f, 0.25f, &YUnit_mm);
  EXPECT_EQ(MsrFindPointAlongLine(&img, &m), 0);
  EXPECT_NEAR(m.GetMeasuredY(), 60.3 * 0.25, 0.05 * 0.25);
  EXPECT_EQ(m.GetMeasuredX(), 10.0f);
  m.SetPixelDimensions(1.0f, 1.0f, &YUnit_mm);
  // Outside the region across the probe: no error, nothing found.
  m.SetPointPositionX(40.6f);
  EXPECT_EQ(MsrFindPointAlongLine(&img, &m), 0);
  EXPECT_EQ(m.GetMeasuredGrayStep(), 0);
  EXPECT_EQ(m.GetMeasuredY(), m.GetPointPositionY());
  // A probe longer than the region keeps its window inside it.
  m.SetPointPositionX(20), m.SetPointHVTolerance(1000), m.SetProjectionThickness(7);
  EXPECT_EQ(MsrFindPointAlongLine(&img, &m), 0);
  EXPECT_NEAR(m.GetMeasuredY(), 60.3, 0.05);
  // A band wider than the region is clipped to it.
  YROIBW8 strip(&img, 0, 0, 3, 120);
  m.SetPointPositionX(1), m.SetProjectionThickness(25);
  EXPECT_EQ(MsrFindPointAlongLine(&strip, &m), 0);
  EXPECT_NEAR(m.GetMeasuredY(), 60.3, 0.05);
}

// The relative position counts samples from the first of the probe's
// window, which stays whole inside the region: where the probe reaches past
// an edge the window is moved in, never cut, and the measured point is its
// first row plus the relative position.
TEST(MeasurePoint, RelativePositionCountsFromTheWindowsFirstSample) {
  YImageBW8 img(40, 120);
  HorizontalEdge(img, 60.3);
  const struct {
    float centre, half;
    float first;  // the window's first row
  } cases[] = {{55, 20, 35}, {30, 40, 0}, {100, 45, 120 - 91}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.centre);
    YMeasure m;
    m.SetPointPositionX(20), m.SetPointPositionY(c.centre), m.SetPointHVTolerance(c.half);
    m.SetPointToleranceVertically(1);
    EXPECT_EQ(MsrFindPointAlongLine(&img, &m), 0);
    EXPECT_NEAR(m.GetMeasuredY(), 60.3, 0.05);
    EXPECT_NEAR(m.GetRelativePosition(), m.GetMeasuredY() - c.first, 1e-4);
  }
}

TEST(MeasurePoint, RefusesMissingArguments) {
  TraceCapture traces;
  YMeasure m;
  YImageBW8 empty;
  EXPECT_EQ(MsrFindPointAlongLine(&empty, &m), 1400);
  EXPECT_EQ(MsrFitLine(nullptr, &m), 1400);
  YImageBW8 img(8, 8);
  EXPECT_EQ(MsrFitCircle(&img, nullptr), 1011);
  m.SetSamplingStep(0);
  EXPECT_EQ(MsrFitLine(&img, &m), 1007);
  EXPECT_EQ(MsrFitCircle(&img, &m), 1007);
  ASSERT_EQ(traces.boxes.size(), 5u);
  EXPECT_NE(traces.boxes.back().find("MsrFitCircle"), std::string::npos);
}

TEST(MeasureLine, FitsAnEdgeAndRejectsOutliers) {
  YImageBW8 img(200, 120);
  HorizontalEdge(img, 60.3);
  YMeasure m;
  m.SetType(MEASURE_LINE);
  m.SetNominalX(100), m.SetNominalY(50), m.SetOutlineTolerance(20);
  EXPECT_EQ(MsrFitLine(&img, &m), 0);
  EXPECT_EQ(m.GetPointCount(), 26);
  EXPECT_EQ(m.GetPointValidCount(), 26);
  EXPECT_NEAR(m.GetMeasuredY(), 60.3, 0.05);
  EXPECT_NEAR(m.GetMeasuredSlope(), 0.0, 1e-3);
  EXPECT_LT(m.GetMeasuredStdDeviation(), 0.01);
  const YMeasureSample* s = static_cast<const YMeasureSample*>(m.GetSampleVector()->GetDataPtr());
  for (int i = 0; i < 26; ++i) EXPECT_NEAR(s[i].x, 100 + 128 * ((2 * i + 1) / 52.0 - 0.5), 1e-3) << i;

  m.SetTransitionType(MEASURE_WB);
  EXPECT_EQ(MsrFitLine(&img, &m), 0);
  EXPECT_EQ(m.GetPointValidCount(), 0);
  EXPECT_EQ(m.GetMeasuredStdDeviation(), 0.0f);

  // One sample on a bump: dropped by one filtering pass.
  m.SetTransitionType(MEASURE_BW);
  YROIBW8 bump(&img, 96, 0, 3, 120);  // under one sample probe only
  Fill(bump, [](int, int y) { return y < 66 ? 20 : 220; });
  m.SetFilteringCount(1), m.SetFilteringThreshold(2.0f);
  EXPECT_EQ(MsrFitLine(&img, &m), 0);
  EXPECT_EQ(m.GetPointValidCount(), 25);
  EXPECT_NEAR(m.GetMeasuredY(), 60.3, 0.05);

  // A sampling step beyond the line's length: two samples at -1/4 and +1/4.
  m.SetSamplingStep(500);
  EXPECT_EQ(MsrFitLine(&img, &m), 0);
  EXPECT_EQ(m.GetPointCount(), 2);
  s = static_cast<const YMeasureSample*>(m.GetSampleVector()->GetDataPtr());
  EXPECT_FLOAT_EQ(s[0].x, 100 - 32.0f);
  EXPECT_FLOAT_EQ(s[1].x, 100 + 32.0f);
}

TEST(MeasureCircle, FitsASupersampledDisc) {
  YImageBW8 img(200, 170);
  Disc(img, 100.3, 80.7, 40);
  YMeasure m;
  m.SetType(MEASURE_CIRCLE);
  m.SetNominalX(97), m.SetNominalY(83), m.SetNominalRadius(42);
  m.SetOutlineTolerance(12);
  m.SetTransitionType(MEASURE_BW);  // dark inside, light outside: scanned outward
  EXPECT_EQ(MsrFitCircle(&img, &m), 0);
  EXPECT_EQ(m.GetPointCount(), int(42 * 2 * kPi / 5) + 1);
  EXPECT_EQ(m.GetPointValidCount(), m.GetPointCount());
  EXPECT_NEAR(m.GetMeasuredX(), 100.3, 0.1);
  EXPECT_NEAR(m.GetMeasuredY(), 80.7, 0.1);
  EXPECT_NEAR(m.GetMeasuredRadius(), 40, 0.1);
  // Slanted sample probes along the radii: their pixel paths step by
  // truncated offsets, which costs a few tenths of a pixel.
  m.SetCircleNormalPoint(1);
  EXPECT_EQ(MsrFitCircle(&img, &m), 0);
  EXPECT_NEAR(m.GetMeasuredX(), 100.3, 0.3);
  EXPECT_NEAR(m.GetMeasuredY(), 80.7, 0.3);
  EXPECT_NEAR(m.GetMeasuredRadius(), 40, 0.15);
  // No iteration: the radius is the mean distance to the nominal centre.
  m.SetCircleNormalPoint(0), m.SetCircleIterationCount(0), m.SetCircleCentering(0);
  EXPECT_EQ(MsrFitCircle(&img, &m), 0);
  EXPECT_EQ(m.GetMeasuredX(), 97.0f);
  EXPECT_EQ(m.GetMeasuredY(), 83.0f);

  // The default probe: 63 samples.
  YMeasure d;
  YImageBW8 flat(120, 120);
  EXPECT_EQ(MsrFitCircle(&flat, &d), 0);
  EXPECT_EQ(d.GetPointCount(), 63);
  EXPECT_EQ(d.GetPointValidCount(), 0);
}

TEST(MeasureCircle, ArcThroughThreePoints) {
  struct Case {
    float p[6];
    float xc, yc, r, start, arc;
  };
  const Case cases[] = {
      {{110, 100, 100, 110, 90, 100}, 100, 100, 10, 0, kPi},
      {{90, 100, 100, 110, 110, 100}, 100, 100, 10, kPi, -kPi},
      {{110, 100, 100, 90, 90, 100}, 100, 100, 10, 0, -kPi},
      {{10, 0, 0, 10, -10, 0}, 0, 0, 10, 0, kPi},  // centred on the origin
  };
  for (const Case& c : cases) {
    float xc, yc, r, start = 99, arc = 99;
    MsrArcThroughThreePoints(c.p[0], c.p[1], c.p[2], c.p[3], c.p[4], c.p[5], xc, yc, r, start, arc);
    EXPECT_NEAR(xc, c.xc, 1e-4);
    EXPECT_NEAR(yc, c.yc, 1e-4);
    EXPECT_NEAR(r, c.r, 1e-4);
    EXPECT_NEAR(start, c.start, 1e-5);
    EXPECT_NEAR(arc, c.arc, 1e-5);
  }
  float xc, yc, r, start = 7, arc = 8;
  MsrArcThroughThreePoints(0, 0, 1, 1, 2, 2, xc, yc, r, start, arc);
  EXPECT_EQ(r, 0.0f);
  EXPECT_EQ(start, 7.0f);
  EXPECT_EQ(arc, 8.0f);
}

TEST(MeasureCalibration, LinearAndPerspective) {
  MsrEmptyCalibrationPointPairs();
  MsrAddCalibrationPointPair(0, 0, 0, 0);
  MsrAddCalibrationPointPair(10, 0, 20, 0);
  TraceCapture traces;
  MsrSetupLinearCalibration();
  EXPECT_EQ(YGetError(), 1007);
  MsrAddCalibrationPointPair(0, 10, 0, 20);
  MsrSetupPerspectiveCalibration();
  EXPECT_EQ(YGetError(), 1007);
  MsrSetupLinearCalibration();
  EXPECT_EQ(YGetError(), 0);
  float c[8], i[8];
  MsrGetCalibration(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
  MsrGetInvCalibration(i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7]);
  const float wantC[8] = {2, 0, 0, 0, 2, 0, 0, 0}, wantI[8] = {0.5f, 0, 0, 0, 0.5f, 0, 0, 0};
  for (int k = 0; k < 8; ++k) {
    EXPECT_NEAR(c[k], wantC[k], 1e-5) << k;
    EXPECT_NEAR(i[k], wantI[k], 1e-5) << k;
  }
  float X, Y, x, y;
  MsrLinearCalibration(5, 5, X, Y);
  EXPECT_NEAR(X, 10, 1e-4);
  EXPECT_NEAR(Y, 10, 1e-4);
  MsrInvLinearCalibration(10, 10, x, y);
  EXPECT_NEAR(x, 5, 1e-4);
  EXPECT_NEAR(y, 5, 1e-4);

  // Emptying clears the coefficients and keeps the inverse.
  MsrEmptyCalibrationPointPairs();
  MsrGetCalibration(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
  MsrGetInvCalibration(i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7]);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(c[k], 0.0f);
  EXPECT_NEAR(i[0], 0.5f, 1e-5);

  // A perspective map recovered from four pairs.
  const float h[8] = {1.2f, 0.1f, 5, -0.05f, 0.9f, 3, 0.001f, 0.002f};
  const float pts[5][2] = {{0, 0}, {100, 0}, {0, 100}, {100, 100}, {50, 30}};
  for (auto& p : pts) {
    const float w = h[6] * p[0] + 1 + h[7] * p[1];
    MsrAddCalibrationPointPair(p[0], p[1], (h[0] * p[0] + h[1] * p[1] + h[2]) / w,
                               (h[3] * p[0] + h[4] * p[1] + h[5]) / w);
  }
  MsrSetupPerspectiveCalibration();
  EXPECT_EQ(YGetError(), 0);
  MsrPerspectiveCalibration(70, 20, X, Y);
  MsrInvPerspectiveCalibration(X, Y, x, y);
  EXPECT_NEAR(x, 70, 0.05);
  EXPECT_NEAR(y, 20, 0.05);
}

TEST(MeasureCalibration, SingularSetKeepsTheOldCalibration) {
  MsrEmptyCalibrationPointPairs();
  MsrAddCalibrationPointPair(0, 0, 0, 0);
  MsrAddCalibrationPointPair(10, 0, 30, 0);
  MsrAddCalibrationPointPair(0, 10, 0, 30);
  MsrSetupLinearCalibration();
  MsrEmptyCalibrationPointPairs();
  for (int k = 0; k < 3; ++k) MsrAddCalibrationPointPair(float(k), float(k), float(2 * k), float(2 * k));
  TraceCapture traces;
  MsrSetupLinearCalibration();
  EXPECT_EQ(YGetError(), 1050);
  ASSERT_EQ(traces.boxes.size(), 1u);
  EXPECT_NE(traces.boxes[0].find("MsrSetupLinearCalibration"), std::string::npos);
  float x, y;
  MsrInvLinearCalibration(30, 30, x, y);
  EXPECT_NEAR(x, 10, 1e-4);
  EXPECT_NEAR(y, 10, 1e-4);
}

TEST(MeasureCalibration, Warps) {
  MsrEmptyCalibrationPointPairs();
  MsrAddCalibrationPointPair(0, 0, 0, 0);
  MsrAddCalibrationPointPair(10, 0, 10, 0);
  MsrAddCalibrationPointPair(0, 10, 0, 10);
  MsrSetupLinearCalibration();
  YImageBW8 src(13, 9), dst(20, 12);
  FillNoise(src, 3);
  Fill(dst, [](int, int) { return 77; });
  MsrLinearCalibration(&src, &dst);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(dst.GetPixel(x, y), x < 13 && y < 9 ? src.GetPixel(x, y) : 0) << x << "," << y;
  // In place: the result of a separate destination.
  YImageBW8 same(13, 9);
  FillNoise(same, 3);
  MsrInvLinearCalibration(&same, &same);
  EXPECT_EQ(Pixels(same), Pixels(src));

  // A half-scale map reads every second pixel; a denominator of 0 gives 0.
  MsrEmptyCalibrationPointPairs();
  MsrAddCalibrationPointPair(0, 0, 0, 0);
  MsrAddCalibrationPointPair(10, 0, 5, 0);
  MsrAddCalibrationPointPair(0, 10, 0, 5);
  MsrAddCalibrationPointPair(10, 10, 5, 5);
  MsrSetupPerspectiveCalibration();
  YImageBW8 half(6, 4);
  MsrPerspectiveCalibration(&src, &half);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(half.GetPixel(x, y), src.GetPixel(2 * x, 2 * y));
}

// The perspective warp against its definition: 16.16 fixed-point sums and
// integer division toward zero.
TEST(MeasureCalibration, PerspectiveWarpFollowsTheFixedPointDefinition) {
  const float pairs[4][4] = {{0, 0, 3, 2}, {60, 0, 50, 10}, {0, 40, -4, 35}, {60, 40, 70, 52}};
  MsrEmptyCalibrationPointPairs();
  for (auto& p : pairs) MsrAddCalibrationPointPair(p[0], p[1], p[2], p[3]);
  MsrSetupPerspectiveCalibration();
  ASSERT_EQ(YGetError(), 0);
  float k[8];
  MsrGetInvCalibration(k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7]);
  YImageBW8 src(61, 41), dst(90, 70);
  FillNoise(src, 11);
  MsrPerspectiveCalibration(&src, &dst);
  std::int64_t q[8];
  for (int i = 0; i < 8; ++i) q[i] = static_cast<std::int64_t>(std::trunc(double(k[i]) * 65536.0));
  for (int j = 0; j < 70; ++j) {
    std::int64_t u = q[1] * j + q[2], v = q[4] * j + q[5], w = q[7] * j + 65536;
    for (int i = 0; i < 90; ++i, u += q[0], v += q[3], w += q[6]) {
      int want = 0;
      if (w != 0) {
        const std::int64_t c = u / w, r = v / w;
        if (c >= 0 && c < 61 && r >= 0 && r < 41) want = src.GetPixel(int(c), int(r));
      }
      ASSERT_EQ(dst.GetPixel(i, j), want) << i << "," << j;
    }
  }
}

TEST(MeasureDraw, HandlesHitsAndDrags) {
  YMeasure m;
  m.SetPointPositionX(10), m.SetPointPositionY(20);
  HDC dc = lp::CreateRasterDC(64, 64);
  lp::SetRecording(dc, true);
  m.Draw(dc, MEASURE_DRAW_NOMINAL, 1, 2.0f, 0.0f, 0.0f, 0.0f);
  ASSERT_EQ(lp::RecordedCalls(dc).size(), 1u);
  EXPECT_EQ(lp::RecordedCalls(dc)[0], "Rectangle(17,37,25,45)");
  lp::ClearRecordedCalls(dc);
  m.Draw(dc, MEASURE_DRAW_NOMINAL, 0, 1.0f, 1.0f, 0.0f, 0.0f);
  const std::vector<std::string> plus = {"MoveToEx(3,21)", "LineTo(20,21)", "MoveToEx(11,13)", "LineTo(11,30)"};
  EXPECT_EQ(lp::RecordedCalls(dc), plus);
  DeleteDC(dc);

  EXPECT_EQ(m.HitTest(21 + 4, 41 - 4, 2.0f, 0.0f, 0.0f, 0.0f), MEASURE_HANDLE_MID);
  EXPECT_EQ(m.HitTest(21 + 5, 41, 2.0f, 0.0f, 0.0f, 0.0f), MEASURE_HANDLE_NONE);

  // Dragging Tol0 to the right of a horizontal probe reverses its scan.
  m.Drag(MEASURE_HANDLE_TOL0, 40, 21, 1.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(m.GetInverseTransition(), 1);
  EXPECT_EQ(m.GetPointToleranceVertically(), 0);
  EXPECT_NEAR(m.GetPointHVTolerance(), 29.5, 1e-4);

  // A circle: the centre wins over a coinciding handle; Tol1 dragged far
  // out stops at the radius; Mid dragged makes an arc through the handles.
  YMeasure c;
  c.SetType(MEASURE_CIRCLE);
  c.SetNominalX(100), c.SetNominalY(100), c.SetNominalRadius(2);
  EXPECT_EQ(c.HitTest(101, 101, 1.0f, 1.0f, 0.0f, 0.0f), MEASURE_HANDLE_CENTER);
  c.SetNominalRadius(50);
  c.Drag(MEASURE_HANDLE_TOL1, 301, 101, 1.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(c.GetOutlineTolerance(), 50.0f);
  c.Drag(MEASURE_HANDLE_TOL0, 301, 101, 1.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(c.GetOutlineTolerance(), 0.0f);
  Degrees deg;
  c.Drag(MEASURE_HANDLE_MID, 101 - 50, 101, 1.0f, 1.0f, 0.0f, 0.0f);  // Mid stays where it was
  EXPECT_NEAR(std::fabs(c.GetSectorExcursion()), 240, 2.0);
  EXPECT_NEAR(c.GetNominalRadius(), 50, 0.5);
}

TEST(MeasureDraw, MeasuredModesNeedEnoughSamples) {
  YImageBW8 img(200, 120);
  HorizontalEdge(img, 60.3);
  YMeasure m;
  m.SetType(MEASURE_LINE);
  m.SetNominalX(100), m.SetNominalY(50);
  m.SetBaseSize(10), m.SetSamplingStep(5);  // 3 samples
  EXPECT_EQ(MsrFitLine(&img, &m), 0);
  HDC dc = lp::CreateRasterDC(8, 8);
  lp::SetRecording(dc, true);
  m.Draw(dc, MEASURE_DRAW_MEASURED, 0, 1.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(lp::RecordedCalls(dc).size(), 2u);  // the fitted line
  m.SetTransitionType(MEASURE_WB);
  EXPECT_EQ(MsrFitLine(&img, &m), 0);
  lp::ClearRecordedCalls(dc);
  m.Draw(dc, MEASURE_DRAW_MEASURED, 0, 1.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_TRUE(lp::RecordedCalls(dc).empty());
  // Sampled tolerances leave the point fields at the last sample's.
  lp::ClearRecordedCalls(dc);
  m.Draw(dc, MEASURE_DRAW_SAMPLED_TOLERANCES, 0, 1.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(lp::RecordedCalls(dc).size(), 6u);
  EXPECT_FLOAT_EQ(m.GetPointPositionX(), 100 + 10 * (5 / 6.0f - 0.5f));
  // The transition icon: white frame, black half, outline, arrow.
  lp::ClearRecordedCalls(dc);
  m.Draw(dc, MEASURE_DRAW_TRANSITION, 0, 1.0f, 1.0f, 0.0f, 0.0f);
  int polygons = 0;
  for (const std::string& call : lp::RecordedCalls(dc)) polygons += call.rfind("Polygon(", 0) == 0;
  EXPECT_EQ(polygons, 4);
  DeleteDC(dc);
}
