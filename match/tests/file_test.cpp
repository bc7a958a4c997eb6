// Model files: the 76-byte empty model, round trips of grey and colour
// patterns, header checks in order, and damaged files that leave the
// matcher as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "ImageBuilders.h"
#include "TempFiles.h"
#include "TraceCapture.h"
#include "YMatch.h"

namespace {

// Fills with a repeatable texture of values 20 to 239. No pixel is 0, but with the threshold of 25
// from Configure some become don't-care.
void Texture(YImageBW8& img, int w, int h) {
  img.SetSize(w, h);
  testsupport::Fill(img, [](int x, int y) { return (x * x + 3 * y * y + 5 * x * y) % 220 + 20; });
}

// The settings a file keeps, as one comparable tuple.
auto Settings(YMatch& m) {
  float pw, ph;
  m.GetPixelDimensions(pw, ph);
  // The level count is not a setting but follows from the pattern, so comparing it also checks
  // that a load rebuilt as many levels.
  return std::make_tuple(pw, ph, m.GetFinalReduction(), m.GetMinReducedArea(), m.GetInterpolate(), m.GetMaxAngle(),
                         m.GetMinAngle(), m.GetIsotropicScale(), m.GetMaxScaleX(), m.GetMinScaleX(), m.GetMaxScaleY(),
                         m.GetMinScaleY(), m.GetMaxInitialPositions(), m.GetMaxPositions(),
                         static_cast<int>(m.GetCorrelationMode()), m.GetDontCareThreshold(),
                         static_cast<int>(m.GetContrastMode()), m.GetNumReductions());
}

// Flattens each level to its pixel bytes without row padding. Two matchers compare equal only if
// their levels agree in number, pixels and shape.
std::vector<std::vector<std::uint8_t>> Levels(YMatch& m) {
  std::vector<std::vector<std::uint8_t>> out;
  for (unsigned i = 0; i < m.GetNumReductions(); ++i) {
    YGenericROI* level = m.GetPattern(i);
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < level->GetHeight(); ++y) {
      // The pointer is fetched again for each row because rows may be padded in memory.
      const auto* row = static_cast<std::uint8_t*>(level->GetGenericImagePtr(0, y));
      bytes.insert(bytes.end(), row, row + level->GetWidth() * level->GetPlanesPerPixel());
    }
    // Width and height are appended so that equal bytes in another shape still differ. One byte
    // each is enough for the patterns compared here, at most 40 pixels wide; 256 would wrap to 0.
    bytes.push_back(static_cast<std::uint8_t>(level->GetWidth()));
    bytes.push_back(static_cast<std::uint8_t>(level->GetHeight()));
    out.push_back(bytes);
  }
  return out;
}

// Gives the stored settings distinctive values, such as 3 positions instead of the default 1, so
// that a field lost in a file shows up. X and Y scales differ on purpose, which also clears the
// isotropic flag.
void Configure(YMatch& m) {
  m.SetPixelDimensions(1.5f, 2.0f);
  m.SetFinalReduction(1);
  m.SetMinReducedArea(40);
  m.SetInterpolate(1);
  m.SetMinAngle(-20.0f);
  m.SetMaxAngle(30.0f);
  m.SetMinScaleX(0.8f);
  m.SetMaxScaleX(1.25f);
  m.SetMinScaleY(0.9f);
  m.SetMaxScaleY(1.1f);
  m.SetMaxInitialPositions(9);
  m.SetMaxPositions(3);
  m.SetCorrelationMode(Y_MATCH_GAIN_NORMALIZED);
  m.SetDontCareThreshold(25);
  m.SetContrastMode(MCH_CONTRAST_ANY);
}

// The angle unit is global, so each test starts in degrees and TearDown restores revolutions, even
// when a test changed the unit or stopped at a failed assertion.
class MatchFile : public testing::Test {
 protected:
  void SetUp() override { YSetAngleUnit(Y_ANGLE_UNIT_DEGREES); }
  void TearDown() override { YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS); }
  testsupport::TempFile file{".mch"};
};

TEST_F(MatchFile, NewMatcherIs76BytesAndLoadsWithoutPattern) {
  YMatch m;
  m.Save(file.c_str());
  ASSERT_EQ(YGetError(), 0);
  const auto bytes = testsupport::ReadAll(file.path);
  ASSERT_EQ(bytes.size(), 76u);
  // The fourth byte is the exclusive or of the first three: 0x59 ^ 0x20 ^ 0x02 = 0x7B.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4),
            (std::vector<std::uint8_t>{0x59, 0x20, 0x02, 0x7B}));
  YMatch back;
  back.Load(file.c_str());
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(back.GetNumReductions(), 0u);
  EXPECT_EQ(Settings(back), Settings(m));
}

TEST_F(MatchFile, GreyAndColourModelsRoundTrip) {
  YMatch m;
  Configure(m);
  YImageBW8 p;
  Texture(p, 40, 30);
  m.LearnPattern(&p);
  // Levels of 40 x 30, 20 x 15 and 10 x 8 pixels; the next, 5 x 4 = 20, is below the area of 40.
  ASSERT_EQ(m.GetNumReductions(), 3u);
  m.Save(file.c_str());
  ASSERT_EQ(YGetError(), 0);
  // Only the full-size pattern is stored, 1200 pixel bytes after 8 bytes of its own. The coarser
  // levels are rebuilt on loading, which the comparison of levels below checks.
  EXPECT_EQ(testsupport::ReadAll(file.path).size(), 76u + 8u + 40u * 30u);
  YMatch back;
  back.Load(file.c_str());
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(Settings(back), Settings(m));
  EXPECT_EQ(Levels(back), Levels(m));

  YImageC24 c(21, 17);
  testsupport::FillNoise(c, 9);
  YMatch mc;
  mc.SetMinReducedArea(30);
  mc.LearnPattern(&c);
  mc.Save(file.c_str());
  back.Load(file.c_str());  // grey model replaced by a colour one
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(Levels(back), Levels(mc));
  TraceCapture trace(Y_TRACE_SILENT);
  // The loaded pattern decides which images are accepted: a grey one, valid for the earlier model,
  // is now refused.
  back.LearnImage(&p);
  EXPECT_EQ(YGetError(), 1209);
}

TEST_F(MatchFile, PatternWithoutSearchableLevelIsStillStored) {
  // Care pixels too few for any level: learning succeeds with no level.
  YImageBW8 p(10, 10);
  // Only 9 pixels reach the threshold of 100, fewer than the default area of 64. The full 10 x 10
  // size does meet that area, so there is no error for a pattern that is too small.
  testsupport::Fill(p, [](int x, int y) { return x < 3 && y < 3 ? 200 : 0; });
  YMatch m;
  m.SetDontCareThreshold(100);
  m.LearnPattern(&p);
  ASSERT_EQ(YGetError(), 0);
  ASSERT_EQ(m.GetNumReductions(), 0u);
  m.Save(file.c_str());
  // Rows of 10 pixels are stored padded to 12 bytes, which makes 204 bytes in all.
  EXPECT_EQ(testsupport::ReadAll(file.path).size(), 76u + 8u + 12u * 10u);
  YMatch back;
  back.Load(file.c_str());
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(back.GetNumReductions(), 0u);
  TraceCapture trace(Y_TRACE_SILENT);
  // With no level to search, this gives the same error as a matcher that never learnt a pattern.
  back.Match();
  EXPECT_EQ(YGetError(), 6000);
}

TEST_F(MatchFile, AnglesKeepTheirMeaningAcrossAngleUnits) {
  YMatch m;
  m.SetMinAngle(-90.0f);
  m.SetMaxAngle(45.0f);
  m.Save(file.c_str());
  // The unit changes between saving and loading, so the getters must give the same angles in
  // revolutions: -90 degrees becomes -0.25.
  YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS);
  YMatch back;
  back.Load(file.c_str());
  EXPECT_NEAR(back.GetMinAngle(), -0.25f, 1e-6);
  EXPECT_NEAR(back.GetMaxAngle(), 0.125f, 1e-6);
}

// The file keeps angles in degrees: a degree value is stored bit for bit
// and reloads exactly; other units convert straight to and from degrees.
TEST_F(MatchFile, DegreeAnglesReloadExactly) {
  const struct {
    Y_ANGLE_UNITS unit;
    float angle, stored;  // in the unit, in the file
  } cases[] = {
      {Y_ANGLE_UNIT_DEGREES, 7.3f, 7.3f},       {Y_ANGLE_UNIT_DEGREES, -179.9f, -179.9f},
      {Y_ANGLE_UNIT_DEGREES, 33.333f, 33.333f}, {Y_ANGLE_UNIT_DEGREES, 1e-7f, 1e-7f},
      {Y_ANGLE_UNIT_REVOLUTIONS, 0.25f, 90.0f}, {Y_ANGLE_UNIT_GRADES, 100.0f, 90.0f},
      {Y_ANGLE_UNIT_REVOLUTIONS, 0.1f, 36.0f},
  };
  for (const auto& c : cases) {
    YSetAngleUnit(c.unit);
    YMatch m;
    m.SetMaxAngle(c.angle);
    m.SetMinAngle(-c.angle);
    m.Save(file.c_str());
    const auto bytes = testsupport::ReadAll(file.path);
    ASSERT_EQ(bytes.size(), 76u);
    float stored;
    // The maximum angle is at byte 28. It is copied out because a float may not be read directly
    // from an arbitrary place in a byte array.
    std::memcpy(&stored, &bytes[28], 4);
    EXPECT_EQ(stored, c.stored) << c.angle;
    YMatch back;
    back.Load(file.c_str());
    ASSERT_EQ(YGetError(), 0);
    // Compared exactly, not within a tolerance: 0.1 revolutions must become 36 degrees and then
    // 0.1 again, without a lost bit.
    EXPECT_EQ(back.GetMaxAngle(), c.angle) << c.unit;
    EXPECT_EQ(back.GetMinAngle(), -c.angle) << c.unit;
  }
}

// A load replaces the settings and the pattern, not the last search's
// results; only the two position limits' setters discard them.
TEST_F(MatchFile, LoadKeepsTheLastResults) {
  YImageBW8 scene;
  Texture(scene, 120, 90);
  YImageBW8 pattern(30, 20);
  testsupport::Fill(pattern, [&](int x, int y) { return scene.GetPixel(50 + x, 40 + y); });
  YMatch m;
  m.LearnPattern(&pattern);
  m.Match(&scene);
  ASSERT_EQ(YGetError(), 0);
  ASSERT_EQ(m.GetNumPositions(), 1u);
  const float x = m.GetPosition(0)->m_f32CenterX;
  YMatch other;
  Configure(other);
  other.Save(file.c_str());
  // The loaded model has no pattern, so this also takes away the pattern that produced the result,
  // and the result still stays.
  m.Load(file.c_str());
  ASSERT_EQ(YGetError(), 0);
  ASSERT_EQ(m.GetNumPositions(), 1u);
  EXPECT_EQ(m.GetPosition(0)->m_f32CenterX, x);
  // The load has already set this limit to 3, so the setter discards the results even when the
  // value does not change.
  m.SetMaxPositions(3);
  EXPECT_EQ(m.GetNumPositions(), 0u);
}

TEST_F(MatchFile, HeaderChecksInOrder) {
  TraceCapture trace(Y_TRACE_SILENT);
  YMatch m;
  m.Save(file.c_str());
  const auto good = testsupport::ReadAll(file.path);
  const struct {
    std::uint8_t b1, b2, b3;
    Y_ERRORS error;
  } cases[] = {
      {0x20, 0x02, 0x00, 1105},                // bad check byte
      {0x21, 0x02, 0x59 ^ 0x21 ^ 0x02, 6004},  // another object
      {0x21, 0x03, 0x00, 1105},                // the check byte before the type
      {0x20, 0x03, 0x59 ^ 0x20 ^ 0x03, 6005},  // newer version
      {0x20, 0x01, 0x59 ^ 0x20 ^ 0x01, 0},     // version 1: no contrast field
  };
  for (const auto& c : cases) {
    auto bytes = good;
    // Byte 0 stays 0x59, so a row passes the check only if its third value is 0x59 ^ b1 ^ b2, for
    // example 0x7A for 0x21 and 0x02. The row with 0x21, 0x03 and a wrong check byte shows that
    // the check byte is tested before type and version.
    bytes[1] = c.b1, bytes[2] = c.b2, bytes[3] = c.b3;
    testsupport::WriteAll(file.path, bytes);
    YMatch back;
    back.Load(file.c_str());
    EXPECT_EQ(YGetError(), c.error) << int(c.b1) << " " << int(c.b2);
  }
}

TEST_F(MatchFile, VersionOneBodyResetsTheContrastMode) {
  YMatch m;
  Configure(m);
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    // Serialize writes the body without the 4-byte header. Version 1 also lacks the 4-byte
    // contrast field, hence 76 - 4 - 4 = 68 bytes.
    m.Serialize(f, 1, 1);
    std::fclose(f);
  }
  EXPECT_EQ(testsupport::ReadAll(file.path).size(), 68u);
  YMatch back;
  // Starts from a mode that is neither the default nor the one in the source, so NORMAL afterwards
  // can only come from the load resetting it.
  back.SetContrastMode(MCH_CONTRAST_INVERSE);
  std::FILE* f = std::fopen(file.c_str(), "rb");
  back.Serialize(f, 0, 1);
  std::fclose(f);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(back.GetContrastMode(), MCH_CONTRAST_NORMAL);
  EXPECT_EQ(back.GetCorrelationMode(), Y_MATCH_GAIN_NORMALIZED);
}

TEST_F(MatchFile, DamagedFilesFailAndLeaveTheMatcherAsItWas) {
  TraceCapture trace(Y_TRACE_SILENT);
  YMatch source;
  Configure(source);
  YImageBW8 p;
  Texture(p, 40, 30);
  source.LearnPattern(&p);
  source.Save(file.c_str());
  const auto good = testsupport::ReadAll(file.path);

  YMatch target;
  YImageBW8 q;
  Texture(q, 20, 20);
  // The target differs from the source in settings, pattern and number of levels (20 x 20 and 10 x
  // 10), so even a partly applied load would be noticed.
  target.SetMinReducedArea(100);
  target.LearnPattern(&q);
  const auto settings = Settings(target);
  const auto levels = Levels(target);
  auto unchanged = [&] {
    EXPECT_EQ(Settings(target), settings);
    EXPECT_EQ(Levels(target), levels);
  };
  // The cuts fall right after the header, inside the settings, at their end (76), within or just
  // after the 8 bytes before the pixels (80, 84), and one byte short of the whole file.
  for (std::size_t cut : {std::size_t{4}, std::size_t{10}, std::size_t{40}, std::size_t{75}, std::size_t{76},
                          std::size_t{80}, std::size_t{84}, good.size() - 1}) {
    SCOPED_TRACE(cut);
    testsupport::WriteAll(file.path, std::vector<std::uint8_t>(good.begin(), good.begin() + cut));
    target.Load(file.c_str());
    EXPECT_EQ(YGetError(), 1103);
    unchanged();
  }
  // Learnt planes other than 0, 1 and 3.
  auto bytes = good;
  bytes[20] = 7;
  testsupport::WriteAll(file.path, bytes);
  target.Load(file.c_str());
  EXPECT_EQ(YGetError(), 1105);
  unchanged();
  // A stored pattern smaller than the stored MinReducedArea: the rebuild fails.
  bytes = good;
  // These are the low bytes of the area, which becomes 65535 against a pattern of 40 x 30 = 1200
  // pixels. The file itself is complete, so the failure comes only after the settings and the
  // pattern were read, and the old state must still be there.
  bytes[16] = 0xFF, bytes[17] = 0xFF;
  testsupport::WriteAll(file.path, bytes);
  target.Load(file.c_str());
  EXPECT_EQ(YGetError(), 6002);
  unchanged();
  // A pattern image claiming more rows than the file holds.
  bytes = good;
  bytes[80 + 2] = 0x10;
  testsupport::WriteAll(file.path, bytes);
  target.Load(file.c_str());
  EXPECT_GE(YGetError(), 1000);
  unchanged();
  // Missing file.
  target.Load((file.path + ".none").c_str());
  EXPECT_EQ(YGetError(), 1102);
}

}  // namespace
