// Point shapes, the translation search, transform coefficients and the
// rating rules of texts and characters.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>

#include "YOCV.h"
#include "SimdLevels.h"
#include "YUnits.h"
#include "verifier/Shape.h"

namespace {

// Replaces the static shape that the search reads. The bounds are passed apart from the points and
// are not checked against them, which lets tests use bounds without points or far wider than the
// image.
void SetShape(YROIBW8& img, std::initializer_list<std::pair<int, int>> white,
              std::initializer_list<std::pair<int, int>> black, int xMin, int xMax, int yMin, int yMax) {
  YOCV::m_WhiteShape.Empty();
  YOCV::m_BlackShape.Empty();
  // Points are stored as linear offsets, so a shape fits only images with this row pitch and must
  // be rebuilt for another.
  const int pitch = img.GetRowPitch();
  for (auto [x, y] : white) YOCV::m_WhiteShape.AddElement(static_cast<unsigned>(y * pitch + x));
  for (auto [x, y] : black) YOCV::m_BlackShape.AddElement(static_cast<unsigned>(y * pitch + x));
  YOCV::m_n32ShapeXMin = xMin;
  YOCV::m_n32ShapeXMax = xMax;
  YOCV::m_n32ShapeYMin = yMin;
  YOCV::m_n32ShapeYMax = yMax;
}

// A peak of 200 at (6, 3) falling by 8 per pixel of city-block distance.
void Peak(YImageBW8& img) {
  // The farthest pixel is (19, 11) at distance 13 + 8 = 21, which gives 200 - 168 = 32, so the
  // cast to a byte never wraps.
  img.SetSize(20, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x)
      *img.GetImagePtr(x, y) = static_cast<unsigned char>(200 - 8 * (std::abs(x - 6) + std::abs(y - 3)));
}

TEST(VerifierSearch, FindsTheBestTranslation) {
  YOCV m;
  YImageBW8 img;
  Peak(img);
  struct Case {
    unsigned stepX, stepY;
  } cases[] = {{1, 1}, {4, 4}, {3, 2}, {0, 0}};
  // From the start at 0 a step of 4 visits x = 4 and 8 but not 6, so the search has to refine
  // around its coarse best. Steps of 0 must find the peak as well.
  for (const Case& c : cases) {
    SetShape(img, {{0, 0}}, {}, 0, 0, 0, 0);
    int x = -1, y = -1;
    unsigned score = 0;
    m.BestShapeTranslation(img, x, y, score, c.stepX, c.stepY);
    EXPECT_EQ(x, 6) << c.stepX;
    EXPECT_EQ(y, 3) << c.stepX;
    EXPECT_EQ(score, 200u) << c.stepX;
  }
  // Black points score 255 minus the grey level: the darkest place wins.
  SetShape(img, {}, {{0, 0}, {1, 0}}, 0, 1, 0, 0);
  int x, y;
  unsigned score;
  m.BestShapeTranslation(img, x, y, score, 1, 1);
  // At (18, 11) the two points cover grey levels 200 - 8 * 20 = 40 and 200 - 8 * 21 = 32. The
  // bounds 0 to 1 keep x at 18 or below in a 20 pixel wide image.
  EXPECT_EQ(score, (255u - 40u) + (255u - 32u));
  EXPECT_EQ(x, 18);
  EXPECT_EQ(y, 11);
}

TEST(VerifierSearch, NoPositionOrNoPointsGivesTheStart) {
  YOCV m;
  YImageBW8 img;
  Peak(img);
  SetShape(img, {}, {}, -1, 1, -2, 2);
  int x, y;
  // A value other than 0 shows that the search writes the score even when it has nothing to add
  // up.
  unsigned score = 7;
  m.BestShapeTranslation(img, x, y, score, 1, 1);
  EXPECT_EQ(score, 0u);
  // The start is the first place where the bounds fit into the image, minus the lower bounds:
  // -(-1) = 1 and -(-2) = 2.
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
  SetShape(img, {{0, 0}}, {}, 0, 20, 0, 0);  // wider than the image
  m.BestShapeTranslation(img, x, y, score, 1, 1);
  EXPECT_EQ(score, 0u);
  EXPECT_EQ(x, 0);
  // Bounds at the int limits (a box from a damaged file): no position, and
  // the start is saturated.
  SetShape(img, {{0, 0}}, {}, -2147483647 - 1, 2147483647, 0, 0);
  m.BestShapeTranslation(img, x, y, score, 1, 1);
  EXPECT_EQ(score, 0u);
  // The negated lower bound would be 2147483648, one more than an int holds, hence the saturation.
  EXPECT_EQ(x, 2147483647);
}

TEST(VerifierSearch, TiesKeepTheFirstInScanOrder) {
  YOCV m;
  YImageBW8 img(10, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) *img.GetImagePtr(x, y) = 0;
  *img.GetImagePtr(7, 1) = 90;
  *img.GetImagePtr(2, 5) = 90;
  SetShape(img, {{0, 0}}, {}, 0, 0, 0, 0);
  int x, y;
  unsigned score;
  m.BestShapeTranslation(img, x, y, score, 1, 1);
  // Rows are scanned from the top, so (7, 1) beats (2, 5) although its x is larger. Only a
  // strictly better score may replace the best one.
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 1);
}

TEST(VerifierSearch, EveryVectorLevelFindsThePlainAnswer) {
  YOCV m;
  // A fixed seed keeps image and shapes the same from run to run, so a mismatch can be repeated.
  std::srand(3);
  // The odd width leaves a remainder at the end of the rows that does not fill a whole vector.
  YImageBW8 img(131, 47);
  for (int y = 0; y < 47; ++y)
    for (int x = 0; x < 131; ++x) *img.GetImagePtr(x, y) = static_cast<unsigned char>(std::rand() & 0xFF);
  // Large shapes (more points than one 16-bit lane sum holds) and small
  // ones, strides from 1 to 5, ties in a flat image.
  struct Case {
    // A 16-bit sum holds at most 257 points of 255 (257 * 255 = 65535), so the shapes with 300 and
    // 600 points overflow it unless it is widened in time.
    unsigned white, black, stepX, stepY;
    bool flat;
  } cases[] = {{40, 0, 1, 1, false}, {0, 30, 2, 3, false},  {300, 280, 4, 4, false},
               {7, 9, 5, 2, false},  {600, 0, 3, 1, false}, {10, 10, 1, 1, true}};
  // On a constant image all positions score the same, so this case checks that each level breaks
  // ties like the plain code.
  YImageBW8 flat(131, 47);
  for (int y = 0; y < 47; ++y)
    for (int x = 0; x < 131; ++x) *flat.GetImagePtr(x, y) = 77;
  for (const Case& c : cases) {
    YImageBW8& im = c.flat ? flat : img;
    const int pitch = im.GetRowPitch();
    YOCV::m_WhiteShape.Empty();
    YOCV::m_BlackShape.Empty();
    int xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    // Adds one random point within 10 columns and 5 rows of the origin and widens the bounds to
    // hold it. The bounds start at 0, so they contain the origin too.
    auto add = [&](YBW32Vector& v) {
      const int dx = std::rand() % 21 - 10, dy = std::rand() % 11 - 5;
      xMin = std::min(xMin, dx);
      xMax = std::max(xMax, dx);
      yMin = std::min(yMin, dy);
      yMax = std::max(yMax, dy);
      // Offsets above or left of the origin are negative and wrap when stored as unsigned.
      v.AddElement(static_cast<unsigned>(dy * pitch + dx));
    };
    for (unsigned i = 0; i < c.white; ++i) add(YOCV::m_WhiteShape);
    for (unsigned i = 0; i < c.black; ++i) add(YOCV::m_BlackShape);
    YOCV::m_n32ShapeXMin = xMin;
    YOCV::m_n32ShapeXMax = xMax;
    YOCV::m_n32ShapeYMin = yMin;
    YOCV::m_n32ShapeYMax = yMax;
    int px = 0, py = 0;
    unsigned ps = 0;
    testsupport::ForEachSimdLevel([&](testsupport::SimdLevel level) {
      int x, y;
      unsigned score;
      m.BestShapeTranslation(im, x, y, score, c.stepX, c.stepY);
      // The plain level supplies the reference, so it has to run first; any level before it would
      // be compared with zeros.
      if (level == testsupport::SimdLevel::kPlain) {
        px = x;
        py = y;
        ps = score;
      }
      EXPECT_EQ(x, px) << c.white;
      EXPECT_EQ(y, py) << c.white;
      EXPECT_EQ(score, ps) << c.white;
    });
  }
}

TEST(VerifierTransform, Coefficients) {
  float c[6];
  YOCV::TransformCoefficients(1, 1, 0, 0, 3, 4, c[0], c[1], c[2], c[3], c[4], c[5]);
  EXPECT_EQ(c[0], 1.0f);
  EXPECT_EQ(c[1], -0.0f);
  EXPECT_EQ(c[2], 3.0f);
  EXPECT_EQ(c[3], 0.0f);
  EXPECT_EQ(c[4], 1.0f);
  EXPECT_EQ(c[5], 4.0f);
  // The angle unit is global. It is restored right after the call so that other tests do not
  // inherit degrees.
  const Y_ANGLE_UNITS old = YGetAngleUnit();
  YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
  YOCV::TransformCoefficients(2, 3, 0, 90, 0, 0, c[0], c[1], c[2], c[3], c[4], c[5]);
  YSetAngleUnit(old);
  // A quarter turn has cosine 0 and sine 1: the X scale 2 lands in c[3] and the Y scale 3,
  // negated, in c[1]. The cosine of 90 degrees is not exactly 0 in floating point, hence the
  // tolerance.
  EXPECT_NEAR(c[0], 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(c[1], -3.0f);
  EXPECT_FLOAT_EQ(c[3], 2.0f);
  EXPECT_NEAR(c[4], 0.0f, 1e-6f);
}

// A text (0,0)-(20,10) with one character (4,2)-(12,8) whose contour has
// `points` points along its top edge.
struct OneChar {
  YOCV m;
  YImageBW8 img{64, 32};
  OneChar(unsigned points, int whiteOnBlack) {
    YOCVText t;
    t.m_n32Right = 20;
    t.m_n32Bottom = 10;
    YOCVChar c;
    c.m_n32Left = 4;
    c.m_n32Top = 2;
    c.m_n32Right = 12;
    c.m_n32Bottom = 8;
    c.m_bWhiteOnBlack = whiteOnBlack;
    // The x values cycle through 4 to 12, the width of the box, so more than nine points fall on
    // top of earlier ones.
    for (unsigned i = 0; i < points; ++i) c.m_Contour.AddElement(YPath{static_cast<std::int16_t>(4 + i % 9), 2});
    t.m_Chars.AddElementByRef(c);
    // The text is put together by hand, so its total must be set here; the score reduction divides
    // by it.
    t.m_un32TotalContourPoints = points;
    m.m_Texts.AddElementByRef(t);
  }
  YOCVText& T() { return m.m_Texts[0]; }
  YOCVChar& C() { return m.m_Texts[0].m_Chars[0]; }
};

TEST(VerifierShapes, CharacterShapesSampleTheContour) {
  struct Case {
    unsigned points;
    int white;
    unsigned whiteN, blackN;
  } cases[] = {{100, 1, 50, 0}, {30, 1, 30, 0}, {100, 0, 0, 50}};
  for (const Case& k : cases) {
    OneChar s(k.points, k.white);
    // The counts fit a whole step of points / 40, the character default, but at least 1: 100 / 40
    // = 2 keeps 50 points, and 30 points are all kept. The polarity decides which of the two
    // shapes receives them.
    s.m.CharToShape(s.T(), s.C(), s.img);
    EXPECT_EQ(YOCV::m_WhiteShape.GetNumElements(), k.whiteN) << k.points;
    EXPECT_EQ(YOCV::m_BlackShape.GetNumElements(), k.blackN) << k.points;
  }
  OneChar s(4, 1);
  s.m.CharToShape(s.T(), s.C(), s.img);
  // Identity transform: the box centre (8, 5) is the reference; the corners
  // give the bounds.
  EXPECT_EQ(s.C().m_f32TemplateCenterX, -2.0f);
  EXPECT_EQ(s.C().m_f32TemplateCenterY, 0.0f);
  EXPECT_EQ(YOCV::m_n32ShapeXMin, -4);
  EXPECT_EQ(YOCV::m_n32ShapeXMax, 4);
  EXPECT_EQ(YOCV::m_n32ShapeYMin, -3);
  EXPECT_EQ(YOCV::m_n32ShapeYMax, 3);
  // The first contour point (4, 2) lies 4 columns left of and 3 rows above the reference (8, 5).
  EXPECT_EQ(static_cast<int>(YOCV::m_WhiteShape[0]), -3 * s.img.GetRowPitch() - 4);
}

TEST(VerifierShapes, TextScoreIsReducedByItsOwnShape) {
  OneChar s(20, 1);
  s.m.SetNormalizeLocationScore(0);
  YOCVChar extra;
  extra.m_Contour.AddElement(YPath{1, 1});
  // Leaves the static shape out of step with the text. Dividing by its single point would leave
  // the score at 200 and not 10.
  s.m.CharToShape(s.T(), extra, s.img);  // the shared shape now holds one point
  s.T().m_f32SampleLocationScore = 200;
  s.m.BestTextTransform(s.T());
  EXPECT_EQ(s.T().m_f32SampleLocationScore, 10.0f) << "divided by the text's 20 points";
}

TEST(VerifierRating, TextRulesOnItsOwnMeasures) {
  YOCV m;
  YOCVText t;
  m.SetUsedQualityIndicators(OCV_QUALITY_LOCATION);
  t.m_f32TemplateLocationScore = 1000;
  t.m_f32LocationScoreTolerance = 200;
  // The limit is 1000 - 200 = 800. A score of 799 fails, and 800 itself still passes.
  t.m_f32SampleLocationScore = 799;
  m.RateSampleText(t);
  EXPECT_EQ(t.m_un32Diagnostics, static_cast<unsigned>(OCV_DIAGNOSTIC_TEXT_NOT_FOUND));
  EXPECT_EQ(t.m_bSelected, 0);
  t.m_f32SampleLocationScore = 800;
  m.RateSampleText(t);
  EXPECT_EQ(t.m_un32Diagnostics, 0u);
  // Rating overwrites the selection with the verdict, so after it the selected texts are those
  // that passed.
  EXPECT_EQ(t.m_bSelected, 1);
  // Rating starts the diagnostics afresh and looks only at the indicators in use, so the location
  // is no longer judged.
  m.SetUsedQualityIndicators(OCV_QUALITY_AREA);
  t.m_un32TemplateForegroundArea = 10;  // the sample's area (0) falls short by 10 > 5
  t.m_un32ForegroundAreaTolerance = 5;
  m.RateSampleText(t);
  EXPECT_EQ(t.m_un32Diagnostics, static_cast<unsigned>(OCV_DIAGNOSTIC_TEXT_UNDERPRINTING));
}

TEST(VerifierRating, FlatWindowsHaveNoCorrelation) {
  OneChar s(20, 1);
  YImageBW8 flat(40, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) *flat.GetImagePtr(x, y) = 90;
  s.m.m_LearnImage.SetSize(40, 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) *s.m.m_LearnImage.GetImagePtr(x, y) = static_cast<unsigned char>(x * 5);
  // The model keeps only a pointer, so the sample image must stay alive while texts are rated.
  s.m.m_pSampleImage = &flat;
  s.m.SetUsedQualityIndicators(OCV_QUALITY_CORRELATION);
  s.m.RateSampleTextChar(s.T(), s.C());
  // A constant window has no variance to divide by. The result is the lowest correlation, -1, so
  // the character is reported as a mismatch.
  EXPECT_EQ(s.C().m_f32Correlation, -1.0f);
  EXPECT_EQ(s.C().m_un32Diagnostics, static_cast<unsigned>(OCV_DIAGNOSTIC_CHAR_MISMATCH));
  // The same window placed far outside the sample reads its border pixels.
  s.m.m_f32OriginX = 5000;
  s.m.RateSampleTextChar(s.T(), s.C());
  EXPECT_EQ(s.C().m_f32Correlation, -1.0f);
}

}  // namespace

// The fraction of a position: in [0, 1) for any finite value, 0 for one
// without a whole part (a damaged file's infinite or undefined centre).
TEST(VerifierShape, FractionOfAnyValue) {
  using lumarix::ocv::Frac;
  EXPECT_FLOAT_EQ(Frac(2.25f), 0.25f);
  // The fraction is measured from the next lower whole number: -2.25 - (-3) = 0.75.
  EXPECT_FLOAT_EQ(Frac(-2.25f), 0.75f);
  // Floats of this size are 256 apart and have no fraction, so 0 is exact although the whole part
  // does not fit a 32-bit int.
  EXPECT_EQ(Frac(3e9f), 0.0f);
  EXPECT_EQ(Frac(-3e9f), 0.0f);
  EXPECT_EQ(Frac(INFINITY), 0.0f);
  EXPECT_EQ(Frac(NAN), 0.0f);
}
