// The demo's inspection, run headless on the good and the defective part:
// what it measures against the generated scene's truth, within the
// libraries' accuracy on this scene, and the verdicts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Inspection.h"

namespace inspection {
namespace {

struct Case {
  const char* name;
  double dx, dy;
  bool defective;
};

class Inspection : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() { YSetTraceMode(Y_TRACE_SILENT); }
};

TEST_P(Inspection, MeasuresTheGeneratedTruth) {
  const Case c = GetParam();
  Camera camera;
  ASSERT_TRUE(camera.Ok());
  Inspector inspector;
  ASSERT_TRUE(inspector.Ok());
  Scene scene;
  scene.dx = c.dx, scene.dy = c.dy;
  scene.smudgedChar = scene.missingHole = c.defective;
  YImageBW8 image;
  ASSERT_TRUE(camera.Grab(scene, image));
  const Results r = inspector.Inspect(image);

  // The fiducial within the finder's and the matcher's sub-pixel accuracy.
  ASSERT_TRUE(r.located);
  EXPECT_NEAR(r.finderX, kFiducialX + c.dx, 0.25);
  EXPECT_NEAR(r.finderY, kFiducialY + c.dy, 0.25);
  EXPECT_NEAR(r.matcherX, kFiducialX + c.dx, 0.25);
  EXPECT_NEAR(r.matcherY, kFiducialY + c.dy, 0.25);
  // The edge and the hole within the gauges' accuracy.
  ASSERT_TRUE(r.edgeFound);
  EXPECT_NEAR(r.edgeX, kPlateLeft + c.dx, 0.1);
  ASSERT_TRUE(r.holeFound);
  EXPECT_NEAR(r.holeX, kHoleX0 + c.dx, 0.1);
  EXPECT_NEAR(r.holeY, kHoleY + c.dy, 0.1);
  EXPECT_NEAR(r.holeDiameter, 2 * kHoleRadius, 0.2);
  // The Data Matrix contents exactly, on both parts.
  EXPECT_EQ(r.code, kCodeText);
  // Blobs: every hole, each of about the disc's area.
  EXPECT_EQ(r.blobCount, c.defective ? kHoles - 1 : kHoles);
  for (double a : r.blobAreas) EXPECT_NEAR(a, M_PI * kHoleRadius * kHoleRadius, 12);
  if (!c.defective) {
    EXPECT_EQ(WithoutSpaces(r.lotText), WithoutSpaces(kLotText));
    EXPECT_EQ(r.ocvDiagnostics, 0u);
    EXPECT_EQ(r.badChar, -1);
    EXPECT_TRUE(r.pass);
    for (const Row& row : r.rows) EXPECT_TRUE(row.pass) << row.step << ": " << row.value;
  } else {
    // The smudge spoils the reading or the print, and the verifier points
    // at the smudged character.
    EXPECT_NE(WithoutSpaces(r.lotText), WithoutSpaces(kLotText));
    EXPECT_NE(r.ocvDiagnostics, 0u);
    EXPECT_EQ(r.badChar, kSmudgedChar - 1) << "the space is no character";
    EXPECT_FALSE(r.pass);
  }
  // The table holds one row per step, with a time each.
  EXPECT_EQ(r.rows.size(), 8u);
  const std::string table = Table(r);
  EXPECT_NE(table.find(kCodeText), std::string::npos);
  // The annotated picture draws.
  HDC dc = inspector.Annotate(image, r);
  ASSERT_NE(dc, nullptr);
  DeleteDC(dc);
}

INSTANTIATE_TEST_SUITE_P(Parts, Inspection,
                         ::testing::Values(Case{"good", 6.4, -3.7, false}, Case{"good_elsewhere", -8.25, 5.5, false},
                                           Case{"defective", 6.4, -3.7, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace inspection
