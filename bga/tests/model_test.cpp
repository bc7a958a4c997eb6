// The package model: defaults, arrays, ball toggling under the symmetries,
// components, labels and model files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Gdi.h"
#include "TempFiles.h"
#include "TraceCapture.h"
#include "YBGA.h"
#include "YUnits.h"

namespace {

using testsupport::ReadAll;
using testsupport::WriteAll;

// Fixture that puts the library's global state into a known condition around each test. The angle
// unit and the shapes' class state are process-wide, so a test that changes zoom or pan would
// otherwise affect the next one.
struct Model : ::testing::Test {
  void SetUp() override {
    YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
    YShape::ResetClassState();
    YOk();
    // Taken after the reset and before the test body builds a model, so TearDown can compare like
    // with like.
    baseline = OrvaWorld.GetNumDaughters();
  }
  void TearDown() override {
    // Removing a path whose file was never written just fails, and the result is ignored.
    for (const std::string& p : paths) std::remove(p.c_str());
    YShape::ResetClassState();
    YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS);
    // The models are locals of the test bodies and are gone by now, so a higher count means that a
    // shape stayed attached to the world.
    EXPECT_EQ(OrvaWorld.GetNumDaughters(), baseline);
  }
  std::string Path(const char* name) {
    // The name is recorded before the file exists, so TearDown removes the file even when an
    // ASSERT leaves the test early.
    paths.push_back(testsupport::TempPath(std::string("_") + name));
    return paths.back();
  }
  unsigned baseline = 0;
  std::vector<std::string> paths;
  TraceCapture trace{Y_TRACE_SILENT};
};

// Which slots of the current array hold a ball, column-major.
std::string Layout(YBGA& m) {
  // The string runs row by row from row 0, and a slash closes each row. GetBall takes the column
  // first, so an empty slot at column 0, row 2 of a 3 x 3 grid reads "ooo/ooo/.oo/".
  std::string s;
  for (unsigned r = 0; r < m.GetArrayNumRows(); ++r) {
    for (unsigned c = 0; c < m.GetArrayNumCols(); ++c) s += m.GetBall(c, r) ? 'o' : '.';
    s += '/';
  }
  return s;
}

TEST_F(Model, NewModel) {
  YBGA m;
  EXPECT_EQ(m.GetType(), INS_BGA);
  EXPECT_EQ(m.GetNumComponents(), 1u);
  EXPECT_FLOAT_EQ(m.GetPackageWidth(), 14);
  EXPECT_FLOAT_EQ(m.GetPackageHeight(), 14);
  // With no array in the model, the current index is all ones rather than 0, which would name a
  // real array.
  EXPECT_EQ(m.GetCurrentArray(), 0xFFFFFFFFu);
  EXPECT_EQ(m.GetArray(), nullptr);
  // The null from GetArray comes with an error set, so callers can tell it from a normal result.
  EXPECT_NE(YGetError(), 0);
  EXPECT_EQ(m.GetNumBalls(), 0u);
  EXPECT_EQ(m.GetNumArrays(), 0u);
  EXPECT_EQ(m.GetVisible(), 0);
  EXPECT_EQ(m.GetSymmetry(), BGA_SYMMETRY_8);
  EXPECT_EQ(m.GetUnit(), Y_UNIT_MM);
  EXPECT_FLOAT_EQ(m.GetBallDiameter(), 0.75f);
  EXPECT_FLOAT_EQ(m.GetBallDiameterTolerance(), 0.15f);
  EXPECT_FLOAT_EQ(m.GetBallCircularityTolerance(), 0.2f);
  EXPECT_FLOAT_EQ(m.GetBallOffsetYTolerance(), 0.15f);
  EXPECT_FLOAT_EQ(m.GetBallPitchXTolerance(), 0.15f);
  EXPECT_EQ(m.GetMaxMissingBalls(), 10u);
  EXPECT_EQ(m.GetEnabledQualityDiagnostics(), 31u);
  EXPECT_EQ(m.GetEnabledQualityStatistics(), 31u);
  EXPECT_EQ(m.GetBlobThreshold(), 0xFFFFFFFCu);
  EXPECT_EQ(m.GetMinBlobArea(), 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(m.GetOuterRoiDiameter(), 2.0f);
  EXPECT_FLOAT_EQ(m.GetInnerRoiDiameter(), 0.3f);
  EXPECT_EQ(m.GetFineBallMeasure(), 1);
  EXPECT_EQ(m.GetFineCircularity(), 1);
  EXPECT_EQ(m.GetWhiteOnBlack(), 1);
  // Summaries of a model never inspected.
  EXPECT_FLOAT_EQ(m.GetMinimumDiameter(), FLOAT32_UNDEFINED);
  // This is FLT_MIN, the smallest positive normal float, and not zero. Callers must not take the
  // maximum for a measurement before an inspection.
  EXPECT_FLOAT_EQ(m.GetMaximumDiameter(), 1.1754944e-38f);
  EXPECT_EQ(m.GetAverageDiameter(), 0.0f);
  EXPECT_EQ(m.GetDeviationDiameter(), 0.0f);
}

TEST_F(Model, ParameterSetters) {
  YBGA m;
  // A negative width is refused as a whole: the valid height of 5 does not get the width changed
  // either.
  m.SetPackageSize(-1, 5);
  EXPECT_EQ(YGetError(), 1011);
  EXPECT_FLOAT_EQ(m.GetPackageWidth(), 14);
  // A height of 0 means "same as the width", so both become 20.
  m.SetPackageSize(20, 0);
  EXPECT_FLOAT_EQ(m.GetPackageHeight(), 20);
  m.SetBallOffsetTolerance(-0.1f, 1);
  EXPECT_EQ(YGetError(), 1011);
  EXPECT_FLOAT_EQ(m.GetBallOffsetXTolerance(), 0.15f);
  // As with the package size, a y tolerance of 0 copies x.
  m.SetBallOffsetTolerance(0.2f, 0);
  EXPECT_FLOAT_EQ(m.GetBallOffsetYTolerance(), 0.2f);
  // A negative y pitch tolerance would fail every ball: it takes x.
  m.SetBallPitchTolerance(0.3f, -1);
  EXPECT_FLOAT_EQ(m.GetBallPitchYTolerance(), 0.3f);
  m.SetBallPitchTolerance(0.3f, 0.1f);
  EXPECT_FLOAT_EQ(m.GetBallPitchYTolerance(), 0.1f);
  m.SetSingulatedComponents(1);
  EXPECT_EQ(YGetError(), 32766);
  // The refused request leaves the flag at 0 instead of storing it with an error.
  EXPECT_EQ(m.GetSingulatedComponents(), 0);
}

TEST_F(Model, ArraysAndPitches) {
  YBGA m;
  // The arguments are width, height, columns, rows, centre x, centre y and staggering. The zero
  // height and row count copy their x partners, giving 10 x 10 with 5 x 5 balls and a pitch of 10
  // / (5 - 1) = 2.5.
  m.AddArray(10, 0, 5, 0, 0, 0, 0);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(m.GetNumArrays(), 1u);
  EXPECT_EQ(m.GetCurrentArray(), 0u);
  EXPECT_FLOAT_EQ(m.GetArraySizeY(), 10);
  EXPECT_EQ(m.GetArrayNumBalls(), 25u);
  EXPECT_FLOAT_EQ(m.GetArrayPitchX(), 2.5f);
  // Balls sit on the grid, carrying the model's diameter and tolerance.
  YBGABall* b = m.GetBall(4, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_FLOAT_EQ(b->GetCircle().x, 5);
  EXPECT_FLOAT_EQ(b->GetCircle().y, -5);
  EXPECT_FLOAT_EQ(b->GetCircle().GetDiameter(), 0.75f);
  // The setters reach balls that already exist: b was fetched before the change and shows the new
  // values afterwards.
  m.SetBallDiameter(0.5f);
  m.SetBallDiameterTolerance(0.05f);
  EXPECT_FLOAT_EQ(b->GetCircle().GetDiameter(), 0.5f);
  EXPECT_FLOAT_EQ(b->GetDiameterTolerance(), 0.05f);

  m.AddArray(2, 1, 23, 23, 3, 4, 0);
  EXPECT_EQ(m.GetCurrentArray(), 1u);
  // Setting pitches resizes the array about its centre: 23 balls span 22 gaps, 22 * 1.27 = 27.94,
  // and the centre stays at x = 3. The zero y pitch copies x.
  m.SetArrayPitches(1.27f, 0);
  EXPECT_FLOAT_EQ(m.GetArraySizeX(), 27.94f);
  EXPECT_FLOAT_EQ(m.GetArraySizeY(), 27.94f);
  EXPECT_FLOAT_EQ(m.GetArrayCenterX(), 3);
  // One column: the pitch is the width.
  m.AddArray(4, 6, 1, 3, 0, 0, 0);
  EXPECT_FLOAT_EQ(m.GetArrayPitchX(), 4);
  EXPECT_FLOAT_EQ(m.GetArrayPitchY(), 3);
  // A single column has no gap to stretch, so the width stays 4 while the height becomes (3 - 1) *
  // 2 = 4.
  m.SetArrayPitches(2, 0);
  EXPECT_FLOAT_EQ(m.GetArraySizeX(), 4);
  EXPECT_FLOAT_EQ(m.GetArraySizeY(), 4);

  // Errors in the order of the checks.
  m.AddArray(0, 1, 1, 1, 0, 0, 0);
  EXPECT_EQ(YGetError(), 1011);
  m.AddArray(1, 1, 0, 1, 0, 0, 0);
  EXPECT_EQ(YGetError(), 1013);
  // The two refused calls added nothing: the count is still the three arrays made above.
  EXPECT_EQ(m.GetNumArrays(), 3u);

  // Removing keeps the order of the others; the last becomes current.
  m.SetCurrentArray(0);
  // The 5 x 5 array goes, the 23 x 23 one moves down to index 0 and the one-column array to index
  // 1.
  m.RemoveArray();
  EXPECT_EQ(m.GetNumArrays(), 2u);
  EXPECT_EQ(m.GetCurrentArray(), 1u);
  EXPECT_EQ(m.GetArrayNumCols(), 1u);
  m.SetCurrentArray(0);
  EXPECT_EQ(m.GetArrayNumCols(), 23u);
  // An index past the end does not keep the former selection: the ball count reads 0 and an error
  // is set.
  m.SetCurrentArray(7);
  EXPECT_EQ(m.GetArrayNumBalls(), 0u);
  EXPECT_NE(YGetError(), 0);

  m.SetCurrentArray(1);
  // The row count of 0 copies the column count, so the 1 x 3 array becomes 2 x 2.
  m.SetArrayLogicalSize(2, 0, 0);
  EXPECT_EQ(m.GetArrayNumBalls(), 4u);
  EXPECT_FLOAT_EQ(m.GetArraySizeX(), 4);  // size and centre stay
}

TEST_F(Model, StaggeredArrays) {
  YBGA m;
  // Staggering keeps the slots whose column and row add up to an even number, 8 of the 16 here.
  m.AddArray(3, 3, 4, 4, 0, 0, 1);
  EXPECT_EQ(m.GetArrayNumBalls(), 8u);
  EXPECT_EQ(m.GetBall(1, 0), nullptr);
  EXPECT_NE(m.GetBall(0, 0), nullptr);
  m.SetSymmetry(BGA_SYMMETRY_NONE);
  // An odd slot belongs to no ball of the pattern, so toggling it must not create one.
  m.ToggleBall(1, 0);
  EXPECT_EQ(m.GetArrayNumBalls(), 8u);
  EXPECT_EQ(Layout(m), "o.o./.o.o/o.o./.o.o/");
}

TEST_F(Model, ToggleUnderEachSymmetry) {
  // The 2H mirror swaps columns and the 2V mirror swaps rows; 4 combines both. 8 adds the diagonal
  // swap, which for a corner of a square grid gives the same four slots.
  struct Case {
    BGA_SYMMETRY symmetry;
    const char* layout;  // after toggling (0, 2) off a full 3 x 3 array
  } cases[] = {
      {BGA_SYMMETRY_NONE, "ooo/ooo/.oo/"}, {BGA_SYMMETRY_2H, "ooo/ooo/.o./"}, {BGA_SYMMETRY_2V, ".oo/ooo/.oo/"},
      {BGA_SYMMETRY_4, ".o./ooo/.o./"},    {BGA_SYMMETRY_8, ".o./ooo/.o./"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.symmetry);
    YBGA m;
    m.AddArray(2, 2, 3, 3, 0, 0, 0);
    m.SetSymmetry(k.symmetry);
    m.ToggleBall(0, 2);
    EXPECT_EQ(Layout(m), k.layout);
    // Toggling is its own inverse, provided each slot flips once per call. Under symmetry 8 the
    // eight images of a corner fall on four slots, two on each; flipping per image would cancel
    // out and change nothing.
    m.ToggleBall(0, 2);
    EXPECT_EQ(Layout(m), "ooo/ooo/ooo/");
  }
  // Symmetry 8 on a 4 x 4: (1, 0) and its seven images.
  YBGA m;
  // The new model already has symmetry 8. The images of (1, 0) are (2, 0), (1, 3), (2, 3), (0, 1),
  // (0, 2), (3, 1) and (3, 2), which leaves the corners and the middle four.
  m.AddArray(3, 3, 4, 4, 0, 0, 0);
  m.ToggleBall(1, 0);
  EXPECT_EQ(Layout(m), "o..o/.oo./.oo./o..o/");
  // Outside the grid: the lookup's error, nothing changes.
  m.ToggleBall(0, 9);
  EXPECT_EQ(YGetError(), 1011);
  EXPECT_EQ(m.GetArrayNumBalls(), 8u);
}

TEST_F(Model, EveryBallOffKeepsTheGrid) {
  YBGA m;
  m.SetSymmetry(BGA_SYMMETRY_NONE);
  m.AddArray(1, 1, 2, 1, 0, 0, 0);
  m.ToggleBall(0, 0);
  m.ToggleBall(1, 0);
  // A grid without balls is still an array with its 2 x 1 size, so a ball can be brought back at
  // its old slot.
  EXPECT_EQ(m.GetArrayNumBalls(), 0u);
  EXPECT_EQ(m.GetArrayNumCols(), 2u);
  m.ToggleBall(1, 0);
  // Read before Layout, whose lookups could change the error state.
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(Layout(m), ".o/");
}

TEST_F(Model, ToggleBallsInADisplayRectangle) {
  // Zoom and pan are class state shared by all shapes; the fixture's reset undoes them.
  YShape::SetZoom(10, 10);
  YShape::SetPan(20, 20);  // world (0, 0) at display (205, 205) under the default calibration
  YBGA m;
  m.SetSymmetry(BGA_SYMMETRY_NONE);
  m.AddArray(4, 4, 3, 3, 0, 0, 0);
  int x, y;
  // The 4 x 4 array is centred on its local origin with a pitch of 2, so ball (0, 0) sits at (-2,
  // -2). Converting it here keeps the rectangles below independent of zoom and pan.
  m.GetArray()->LocalToDisplay(YPoint(-2, -2), x, y);
  // A rectangle around ball (0, 0) only, corners given in any order.
  m.ToggleBalls(x + 3, y + 3, x - 3, y - 3);
  EXPECT_EQ(Layout(m), ".oo/ooo/ooo/");
  // With symmetry 4 the same rectangle selects every corner through its images.
  m.ToggleBall(0, 0);
  m.SetSymmetry(BGA_SYMMETRY_4);
  m.ToggleBalls(x - 3, y - 3, x + 3, y + 3);
  EXPECT_EQ(Layout(m), ".o./ooo/.o./");
  // A one-column array: its balls lie on the centre line and can be selected.
  m.SetSymmetry(BGA_SYMMETRY_NONE);
  m.AddArray(4, 4, 1, 3, 0, 0, 0);
  m.GetArray()->LocalToDisplay(YPoint(0, 2), x, y);
  // Local (0, 2) is the bottom of three rows at -2, 0 and 2, hence the last slot clears. Layout
  // reads this array because AddArray made it current.
  m.ToggleBalls(x - 3, y - 3, x + 3, y + 3);
  EXPECT_EQ(Layout(m), "o/o/./");
}

TEST_F(Model, ComponentsAndEditing) {
  YBGA m;
  m.AddArray(4, 4, 3, 3, 0, 0, 0);
  // The new components repeat the first one's array: 3 * 2 = 6 components of 9 balls make 54.
  m.SetNumComponents(3, 2);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(m.GetNumComponents(), 6u);
  EXPECT_EQ(m.GetRegularPlacement(), 1);
  EXPECT_EQ(m.GetComponentNumBalls(), 9u);
  EXPECT_EQ(m.GetNumBalls(), 54u);
  EXPECT_FLOAT_EQ(m.GetPackageWidth(), 14);
  // The zero y pitch copies x. The model's rectangle spans the component centres, (3 - 1) * 20 =
  // 40, without the package width.
  m.SetComponentPitches(20, 0);
  EXPECT_FLOAT_EQ(m.GetComponentPitchX(), 20);
  EXPECT_FLOAT_EQ(m.GetComponentPitchY(), 20);
  EXPECT_FLOAT_EQ(m.GetRectangle().GetSizeX(), 40);
  // Components are numbered along the rows: row 1 * 3 columns + column 2 = 5.
  m.SetCurrentComponent(2, 1);
  EXPECT_EQ(m.GetCurrentComponent(), 5u);
  // Column 3 is outside 0 to 2 and clears the selection; it does not wrap to the next row.
  m.SetCurrentComponent(3, 0);
  EXPECT_EQ(m.GetCurrentComponent(), 0xFFFFFFFFu);
  EXPECT_EQ(m.GetComponent(), nullptr);

  // Edits of the arrays, run while the model has six components and none is current. Each must be
  // refused with the same error and leave the ball total alone. The lambdas capture nothing, so
  // they convert to plain function pointers.
  struct Edit {
    const char* name;
    void (*run)(YBGA&);
  } edits[] = {
      {"AddArray", [](YBGA& b) { b.AddArray(1, 1, 1, 1, 0, 0, 0); }},
      {"ToggleBall", [](YBGA& b) { b.ToggleBall(0, 0); }},
      {"ToggleBalls", [](YBGA& b) { b.ToggleBalls(0, 0, 1000, 1000); }},
      {"SetArrayLogicalSize", [](YBGA& b) { b.SetArrayLogicalSize(2, 2, 0); }},
      {"SetArrayPhysicalSize", [](YBGA& b) { b.SetArrayPhysicalSize(2, 2); }},
      {"SetArrayCenter", [](YBGA& b) { b.SetArrayCenter(2, 2); }},
      {"RemoveArray", [](YBGA& b) { b.RemoveArray(); }},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    e.run(m);
    EXPECT_EQ(YGetError(), 13003);
    EXPECT_EQ(m.GetNumBalls(), 54u);
  }
  // Back at one component, editing works again. The centre ball is its own image under symmetry 8,
  // so one ball goes and 8 remain.
  m.SetNumComponents(1, 1);
  m.ToggleBall(1, 1);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(m.GetNumBalls(), 8u);
  m.SetNumComponents(0, 1);
  EXPECT_EQ(YGetError(), 1011);
  m.SetNumComponents(1, 0);
  EXPECT_EQ(YGetError(), 1012);
  // Irregular placement.
  m.SetCurrentComponent(4);
  // The one-argument overload makes freely placed components, clears the regular flag and selects
  // component 0.
  m.SetNumComponents(4);
  EXPECT_EQ(m.GetNumComponents(), 4u);
  EXPECT_EQ(m.GetRegularPlacement(), 0);
  EXPECT_EQ(m.GetCurrentComponent(), 0u);
  m.SetCurrentComponent(3);
  // With irregular placement the selected component can be moved by its own centre.
  m.SetComponentCenter(5, 6);
  EXPECT_FLOAT_EQ(m.GetComponent()->GetRectangle().x, 5);
}

TEST_F(Model, RowLabels) {
  struct Case {
    unsigned row;
    const char* label;
  } cases[] = {{0, "A"},   {7, "H"},   {8, "J"},    {19, "Y"},   {20, "AA"},    {21, "AB"},
               {39, "AY"}, {40, "BA"}, {399, "WY"}, {400, "  "}, {100000, "  "}};
  for (const Case& k : cases) {
    // Two letters and the terminator: the longest label fills the buffer.
    char s[3];
    YBGA::RowLabel(k.row, s);
    EXPECT_STREQ(s, k.label) << k.row;
  }
}

TEST_F(Model, ArrayLabelsAroundThePackage) {
  YBGA m;
  m.AddArray(8, 2, 9, 2, 0, 0, 0);
  HDC dc = lumarix::platform::CreateRasterDC(8, 8);
  lumarix::platform::SetRecording(dc, true);
  m.DrawArrayLabels(dc);
  std::vector<std::string> texts;
  for (const std::string& c : lumarix::platform::RecordedCalls(dc))
    if (c.rfind("TextOutA", 0) == 0) texts.push_back(c.substr(c.find('"')));
  // Each column number above and below, each row letter left and right.
  ASSERT_EQ(texts.size(), 2u * 9 + 2u * 2);
  for (unsigned i = 0; i < 9; ++i) {
    // The captured text runs from the first quote to the end of the recorded call, so the closing
    // parenthesis is part of it.
    EXPECT_EQ(texts[2 * i], "\"" + std::to_string(i + 1) + "\")");
    EXPECT_EQ(texts[2 * i + 1], texts[2 * i]);
  }
  EXPECT_EQ(texts[18], "\"A\")");
  EXPECT_EQ(texts[21], "\"B\")");
  // The narrow sample text measures the column labels; alignment restored.
  const auto& calls = lumarix::platform::RecordedCalls(dc);
  EXPECT_NE(std::find(calls.begin(), calls.end(), "GetTextExtentPoint32A(\"8 \")"), calls.end());
  EXPECT_EQ(calls.back(), "SetTextAlign(0)");
  DeleteDC(dc);
}

TEST_F(Model, DrawPackagesDrawsComponentsAndBalls) {
  YBGA m;
  // With the default symmetry, toggling (1, 1) in two rows would take its mirror (1, 0) as well
  // and spoil the count of 5.
  m.SetSymmetry(BGA_SYMMETRY_NONE);
  m.AddArray(4, 4, 3, 2, 0, 0, 0);
  m.ToggleBall(1, 1);
  // Must come after ToggleBall, since array edits are refused on a model with several components.
  m.SetNumComponents(2, 1);
  HDC dc = lumarix::platform::CreateRasterDC(8, 8);
  lumarix::platform::SetRecording(dc, true);
  m.DrawPackages(dc);
  unsigned ellipses = 0, lines = 0;
  for (const std::string& c : lumarix::platform::RecordedCalls(dc)) {
    // Finding the name at position 0 is a prefix test, and its bool result adds 0 or 1.
    ellipses += c.rfind("Ellipse", 0) == 0;
    lines += c.rfind("LineTo", 0) == 0;
  }
  EXPECT_EQ(ellipses, 2u * 5);  // the balls; the arrays are invisible
  EXPECT_EQ(lines, 2u * 4);     // the two package outlines
  DeleteDC(dc);
}

struct ModelFiles : Model {};

// A model with two arrays, tolerances and masks away from the defaults.
void Build(YBGA& m) {
  m.SetPackageName("BGA-96");
  m.SetPackageSize(12, 10);
  m.SetBallDiameter(0.6f);
  m.AddArray(5, 5, 6, 6, -2, 0, 0);
  // Runs under the default symmetry 8, before SetSymmetry below. In a 6 x 6 grid it clears the
  // middle four balls, leaving 32.
  m.ToggleBall(2, 2);
  m.AddArray(3, 3, 4, 4, 3, 1, 1);
  m.SetBallDiameterTolerance(0.1f);
  m.SetBallOffsetTolerance(0.2f, 0.25f);
  m.SetBallPitchTolerance(0.3f, 0.35f);
  m.SetBallCircularityTolerance(0.4f);
  m.SetBallDoughnutnessTolerance(0.45f);
  m.SetEnabledQualityDiagnostics(5);
  m.SetEnabledQualityStatistics(256 + 7);
  m.SetBlobThreshold(99);
  m.SetMinBlobArea(7);
  m.SetMaxBlobArea(700);
  m.SetOuterRoiDiameter(1.8f);
  m.SetInnerRoiDiameter(0.4f);
  m.SetFineBallMeasure(0);
  m.SetFineCircularity(0);
  m.SetMaxMissingBalls(3);
  m.SetWhiteOnBlack(0);
  m.SetSymmetry(BGA_SYMMETRY_2V);
  m.SetAutoCalibrateBalls(1);
  // Has to stay behind the array edits, which fail once there are two components.
  m.SetNumComponents(2, 1);
}

TEST_F(ModelFiles, RoundTrip) {
  YBGA m;
  Build(m);
  const std::string p = Path("model"), q = Path("model2");
  m.Save(p.c_str(), 1);
  ASSERT_EQ(YGetError(), 0);
  const std::vector<unsigned char> bytes = ReadAll(p);
  // After four leading bytes come the model's type word, 16 in little-endian order, and at index 8
  // the body's version, 6.
  const std::vector<unsigned char> head = {0x59, 0x13, 0x01, 0x4B, 16, 0, 0, 0, 6};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));

  YBGA r;
  r.Load(p.c_str(), 1);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_STREQ(r.GetPackageName(), "BGA-96");
  EXPECT_EQ(r.GetNumComponents(), 2u);
  EXPECT_EQ(r.GetRegularPlacement(), 1);
  EXPECT_EQ(r.GetNumArrays(), 2u);
  EXPECT_EQ(r.GetNumBalls(), 2u * (32 + 8));  // (2, 2) toggled under symmetry 8
  EXPECT_FLOAT_EQ(r.GetPackageWidth(), 12);
  EXPECT_FLOAT_EQ(r.GetBallDiameter(), 0.6f);
  EXPECT_FLOAT_EQ(r.GetBallOffsetYTolerance(), 0.25f);
  EXPECT_FLOAT_EQ(r.GetBallPitchYTolerance(), 0.35f);
  EXPECT_FLOAT_EQ(r.GetBallCircularityTolerance(), 0.4f);
  EXPECT_FLOAT_EQ(r.GetBallDoughnutnessTolerance(), 0.45f);
  EXPECT_EQ(r.GetEnabledQualityDiagnostics(), 5u);
  EXPECT_EQ(r.GetEnabledQualityStatistics(), 263u);
  EXPECT_EQ(r.GetBlobThreshold(), 99u);
  EXPECT_EQ(r.GetMinBlobArea(), 7u);
  EXPECT_EQ(r.GetMaxBlobArea(), 700u);
  EXPECT_FLOAT_EQ(r.GetOuterRoiDiameter(), 1.8f);
  EXPECT_FLOAT_EQ(r.GetInnerRoiDiameter(), 0.4f);
  EXPECT_EQ(r.GetFineBallMeasure(), 0);
  EXPECT_EQ(r.GetFineCircularity(), 0);
  EXPECT_EQ(r.GetMaxMissingBalls(), 3u);
  EXPECT_EQ(r.GetWhiteOnBlack(), 0);
  EXPECT_EQ(r.GetSymmetry(), BGA_SYMMETRY_2V);
  EXPECT_EQ(r.GetAutoCalibrateBalls(), 0);  // requests are not stored
  // Loading selects the first component and the first array.
  EXPECT_EQ(r.GetCurrentComponent(), 0u);
  EXPECT_EQ(r.GetCurrentArray(), 0u);
  EXPECT_EQ(r.GetArrayNumCols(), 6u);
  EXPECT_EQ(r.GetBall(2, 2), nullptr);
  r.SetCurrentArray(1);
  EXPECT_EQ(r.GetArrayNumBalls(), 8u);
  YBGAArray* a = r.GetArray();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetStaggered(), 1);
  // The tolerance was set after both arrays were built, and it must also reach the balls of the
  // loaded second array.
  EXPECT_FLOAT_EQ(r.GetBall(1, 1)->GetDiameterTolerance(), 0.1f);
  r.Save(q.c_str(), 1);
  // Saving the loaded model must give the same bytes, which also covers stored values that have no
  // getter check above.
  EXPECT_EQ(ReadAll(q), bytes);
}

TEST_F(ModelFiles, OlderNewerAndDamagedBodies) {
  YBGA m;
  Build(m);
  const std::string p = Path("model");
  m.Save(p.c_str(), 1);
  const std::vector<unsigned char> bytes = ReadAll(p);
  // Guards the cut of 40 bytes and the write at index 8 below.
  ASSERT_GT(bytes.size(), 48u);

  // Version 7 is newer than this reader.
  std::vector<unsigned char> v7 = bytes;
  v7[8] = 7;
  WriteAll(p, v7);
  YBGA r;
  // 0.3 is neither the default 0.75 nor the file's 0.6, so a partly applied load would show.
  r.SetBallDiameter(0.3f);
  r.Load(p.c_str(), 1);
  EXPECT_EQ(YGetError(), 12010);
  EXPECT_FLOAT_EQ(r.GetBallDiameter(), 0.3f);
  EXPECT_EQ(r.GetNumComponents(), 1u);

  // Version 1: no masks, blob, ROI or method fields (the last 40 bytes).
  std::vector<unsigned char> v1(bytes.begin(), bytes.end() - 40);
  v1[8] = 1;
  WriteAll(p, v1);
  YBGA old;
  // Values unlike both the defaults and the file's 5 and 7, so keeping them can be told from
  // resetting or reading them.
  old.SetEnabledQualityDiagnostics(9);
  old.SetMinBlobArea(5);
  old.Load(p.c_str(), 1);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(old.GetEnabledQualityDiagnostics(), 9u);  // absent fields keep their values
  EXPECT_EQ(old.GetMinBlobArea(), 5u);
  // Not all absent fields keep their values: these are set to fixed ones that differ from a new
  // model's, such as 1.5 against 2.0 for the outer ROI and 0 against 1 for the fine measures.
  EXPECT_EQ(old.GetBallDoughnutnessTolerance(), 0.0f);
  EXPECT_FLOAT_EQ(old.GetOuterRoiDiameter(), 1.5f);
  EXPECT_FLOAT_EQ(old.GetInnerRoiDiameter(), 0.5f);
  EXPECT_EQ(old.GetFineBallMeasure(), 0);
  EXPECT_EQ(old.GetFineCircularity(), 0);
  EXPECT_FLOAT_EQ(old.GetBallDiameter(), 0.6f);

  // Every cut of the file fails and leaves the receiver as it was.
  YBGA cut;
  cut.AddArray(1, 1, 2, 2, 0, 0, 0);
  // Tries the lengths 0, 17, 34 and so on, stopping short of the full file. The same receiver is
  // used throughout, so damage from one failed load would show in the next checks.
  for (std::size_t n = 0; n < bytes.size(); n += 17) {
    WriteAll(p, std::vector<unsigned char>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
    cut.Load(p.c_str(), 1);
    ASSERT_NE(YGetError(), 0) << n;
    ASSERT_EQ(cut.GetNumBalls(), 4u) << n;
    ASSERT_FLOAT_EQ(cut.GetBallDiameter(), 0.75f) << n;
  }

  // A rectangle-shape file carries the same header but another type word.
  YRectangleShape rect;
  rect.Save(p.c_str(), 1);
  cut.Load(p.c_str(), 1);
  EXPECT_EQ(YGetError(), 32767);
}

TEST_F(ModelFiles, TreesOfOtherShapesAreRefused) {
  // A model whose component slot holds a plain rectangle shape: same
  // layout as a component but not one.
  YBGA m;
  m.AddArray(2, 2, 2, 2, 0, 0, 0);
  const std::string p = Path("model");
  m.Save(p.c_str(), 1);
  std::vector<unsigned char> bytes = ReadAll(p);
  // The first type word 15 (the component's) becomes 6 (rectangle shape).
  const unsigned char key[] = {15, 0, 0, 0, 1};
  auto it = std::search(bytes.begin(), bytes.end(), std::begin(key), std::end(key));
  ASSERT_NE(it, bytes.end());
  *it = 6;
  // The component body starts with its own version byte before the
  // rectangle's: drop it so the rectangle reads where it expects.
  bytes.erase(it + 4);
  WriteAll(p, bytes);
  YBGA r;
  r.Load(p.c_str(), 1);
  EXPECT_NE(YGetError(), 0);
  EXPECT_EQ(r.GetNumComponents(), 1u);
  EXPECT_EQ(r.GetNumArrays(), 0u);
}

TEST_F(ModelFiles, ArrayRowCountMustFitItsSlots) {
  // From the end: 88 bytes of parameters, the model's and the component's
  // row counts, the array's staggered word, then the array's row count.
  YBGA m;
  m.AddArray(2, 2, 2, 3, 0, 0, 0);
  const std::string p = Path("model");
  m.Save(p.c_str(), 1);
  std::vector<unsigned char> bytes = ReadAll(p);
  // 88 + 2 * 4 + 4 + 4 = 104, the distance from the end to the first byte of the array's row
  // count.
  const std::size_t at = bytes.size() - 104;
  // Confirms the offset by finding the 3 rows there. If the saved layout changes, the test stops
  // here instead of patching some other field.
  ASSERT_EQ(bytes[at], 3);
  // No rows at all, 4 rows of 2 needing 8 slots where the array has 6, and a count far beyond the
  // file.
  for (unsigned rows : {0u, 4u, 0x40000000u}) {
    SCOPED_TRACE(rows);
    // Writes the count in little-endian order. All four bytes are replaced, so nothing is left
    // over from the previous pass.
    for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<unsigned char>(rows >> (8 * k));
    WriteAll(p, bytes);
    YBGA r;
    r.Load(p.c_str(), 1);
    EXPECT_EQ(YGetError(), 1103);
    EXPECT_EQ(r.GetNumArrays(), 0u);
  }
}

}  // namespace
