// The reader object, its file, the drawings, grading and the detection of
// a symbol from four pointed corners.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Gdi.h"
#include "TempFiles.h"
#include "TraceCapture.h"
#include "YMatrixCode.h"
#include "YUnits.h"
#include "model/Model.h"
#include "support/Symbols.h"


// Writes the reader's result fields directly, so the grading tests can choose a measured growth,
// an unused correction or a module count instead of having to produce it from an image.
struct MatrixCodeTestAccess {
  static void SetMeasured(YMatrixCode& r, float growth, float unused) {
    r.m_f32MeasuredPrintGrowth = growth;
    r.m_f32UnusedErrorCorrection = unused;
  }
  static void SetForeground(YMatrixCode& r, unsigned n) { r.m_un32NumForegroundModules = n; }
};

namespace {

// The member initialiser of `before` runs ahead of the constructor body, so it holds the unit in
// force before the switch to degrees. The destructor puts it back even when a failed ASSERT leaves
// the test early, which keeps later tests independent of this one.
struct DegreesScope {
  Y_ANGLE_UNITS before = YGetAngleUnit();
  DegreesScope() { YSetAngleUnit(Y_ANGLE_UNIT_DEGREES); }
  ~DegreesScope() { YSetAngleUnit(before); }
};

TEST(Model, SizesAndDefaults) {
  YMatrixCode ten(MXC_SIZE_10);
  // The enum value is not the side in modules: the 10 x 10 symbol has value 21.
  EXPECT_EQ(ten.GetSymbolSize(), 21);
  EXPECT_EQ(ten.GetSymbolWidth(), 10u);
  EXPECT_EQ(ten.GetSymbolHeight(), 10u);
  YMatrixCode unknown;
  EXPECT_EQ(unknown.GetSymbolWidth(), 0u);
  EXPECT_EQ(unknown.GetContrast(), MXC_CONTRAST_UNKNOWN);
  unknown.SetSymbolSize(MXC_SIZE_16_48);
  EXPECT_EQ(unknown.GetSymbolWidth(), 48u);
  EXPECT_EQ(unknown.GetSymbolHeight(), 16u);
  // Setting the unknown size clears the size but leaves the last width and height, here 48 from
  // the 16 x 48 symbol.
  unknown.SetSymbolSize(MXC_SIZE_UNKNOWN);
  EXPECT_EQ(unknown.GetSymbolSize(), MXC_SIZE_UNKNOWN);
  EXPECT_EQ(unknown.GetSymbolWidth(), 48u);
  // Family-only unknown sizes never reach the size table.
  unknown.SetSymbolSize(MXC_SIZE_ECC200_UNKNOWN);
  EXPECT_EQ(unknown.GetSymbolSize(), MXC_SIZE_UNKNOWN);
  // A number with no entry in the enum's usable range ends as the unknown size, and again the
  // width stays at 48.
  unknown.SetSymbolSize(static_cast<MXC_SYMBOL_SIZE>(51));
  EXPECT_EQ(unknown.GetSymbolSize(), MXC_SIZE_UNKNOWN);
  EXPECT_EQ(unknown.GetSymbolWidth(), 48u);
}

// Count, step and tolerance are tied by step = 2 * tolerance / count, and the setter called last
// decides which of the others moves. Angles are compared in degrees, hence the scope object.
TEST(Model, CoupledSkewSettings) {
  DegreesScope degrees;
  YMatrixCode r;
  EXPECT_NEAR(r.GetSkewTolerance(), 7.2f, 1e-4);
  EXPECT_EQ(r.GetSkewStep(), 0.0f);
  // 2 * 7.2 / 4 = 3.6: setting the count keeps the tolerance and derives the step.
  r.SetSkewCount(4);
  EXPECT_NEAR(r.GetSkewStep(), 3.6f, 1e-4);
  // Setting the step keeps the count and derives the tolerance: 1.0 * 4 / 2 = 2.
  r.SetSkewStep(1.0f);
  EXPECT_NEAR(r.GetSkewTolerance(), 2.0f, 1e-4);
  // A count of 0 gives a step of 0 rather than a division by zero, and the tolerance keeps its
  // last value.
  r.SetSkewCount(0);
  EXPECT_EQ(r.GetSkewStep(), 0.0f);
  EXPECT_NEAR(r.GetSkewTolerance(), 2.0f, 1e-4);
  EXPECT_NEAR(r.GetSkew(), 0.0f, 0);  // radians whatever the unit
  r.SetScaleCount(2);
  // The scale settings follow the same relation: 2 * 0.2 / 2 = 0.2.
  r.SetScaleTolerance(0.2f);
  EXPECT_NEAR(r.GetScaleStep(), 0.2f, 1e-6);
}

TEST(Model, LogTable) {
  const unsigned char* t = lumarix::mxc::LogTable();
  // Pairs of input level and expected table value. The curve is flat at 0 up to level 4, then from
  // 8 to 128 each doubling adds 44 or 45 (33, 77, 122, 166, 210).
  const int cases[][2] = {{0, 0},    {4, 0},    {5, 3},     {6, 15},    {8, 33},    {16, 77},
                          {32, 122}, {64, 166}, {128, 210}, {200, 239}, {254, 254}, {255, 255}};
  for (const auto& c : cases) EXPECT_EQ(t[c[0]], c[1]) << c[0];
  // The table must never decrease, so a brighter level cannot come out darker than a dimmer one.
  for (int i = 1; i < 256; ++i) EXPECT_GE(t[i], t[i - 1]);
  // An input beyond the 256 entries is clamped to the last one instead of being read past the end.
  EXPECT_EQ(lumarix::mxc::LogOf(1000), 255);
}

TEST(ReaderFile, SaveAndLoad) {
  testsupport::TempFile file(".mxc");
  YMatrixCode a(MXC_SIZE_32);
  // Both pitches are exact in binary floating point, so the round trip can be compared with
  // EXPECT_EQ. They differ from each other to expose swapped axes.
  a.SetCellPitch(7.5f, 8.25f);
  a.SetReadingThreshold(77);
  a.SetContrast(MXC_WHITE_ON_BLACK);
  YOk();
  a.Save(file.c_str());
  ASSERT_EQ(YGetError(), 0);
  const auto bytes = testsupport::ReadAll(file.path);
  ASSERT_EQ(bytes.size(), 104u);
  // The header is three bytes and their exclusive or: 0x59 ^ 0x10 ^ 0x04 = 0x4D. The third byte is
  // the version, which the next test lowers to 2.
  EXPECT_EQ(bytes[0], 0x59);
  EXPECT_EQ(bytes[1], 0x10);
  EXPECT_EQ(bytes[2], 0x04);
  EXPECT_EQ(bytes[3], 0x4D);
  EXPECT_EQ(bytes[20], 30);  // size
  YMatrixCode b;
  b.Load(file.c_str());
  ASSERT_EQ(YGetError(), 0);
  float x, y;
  b.GetCellPitch(x, y);
  EXPECT_EQ(x, 7.5f);
  EXPECT_EQ(y, 8.25f);
  EXPECT_EQ(b.GetReadingThreshold(), 77u);
  EXPECT_EQ(b.GetContrast(), MXC_WHITE_ON_BLACK);
  EXPECT_EQ(b.GetSymbolWidth(), 32u);
  EXPECT_EQ(b.GetCheckPrintQuality(), 1);
}

TEST(ReaderFile, OlderVersionsGetTheirDefaults) {
  testsupport::TempFile file(".mxc");
  YMatrixCode a(MXC_SIZE_10);
  a.Save(file.c_str());
  auto bytes = testsupport::ReadAll(file.path);
  // Turns the current file into a version 2 one: the last 20 of the 104 bytes go, the version byte
  // changes, and the check byte is recomputed, since a stale one would be refused before the
  // defaults are reached.
  bytes.resize(84);
  bytes[2] = 2;
  bytes[3] = 0x59 ^ 0x10 ^ 0x02;
  testsupport::WriteAll(file.path, bytes);
  // Starts at another size than the file's, so the width of 10 at the end can only come from the
  // load.
  YMatrixCode b(MXC_SIZE_12);
  YOk();
  b.Load(file.c_str());
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(b.GetImproveConnexity(), 1);
  EXPECT_EQ(b.GetCheckPrintQuality(), 0);
  EXPECT_EQ(b.GetMinimumPrintGrowth(), 0.0f);
  EXPECT_EQ(b.GetNominalPrintGrowth(), 1.0f);
  EXPECT_EQ(b.GetMaximumPrintGrowth(), 2.0f);
  EXPECT_EQ(b.GetSymbolWidth(), 10u);
}

// Loading a file saved with an unknown size makes the size unknown but leaves the width and height
// of the receiving reader, just as SetSymbolSize does.
TEST(ReaderFile, UnknownSizeKeepsWidthAndHeight) {
  testsupport::TempFile file(".mxc");
  YMatrixCode a;
  a.Save(file.c_str());
  YMatrixCode b(MXC_SIZE_14);
  b.Load(file.c_str());
  EXPECT_EQ(b.GetSymbolSize(), MXC_SIZE_UNKNOWN);
  EXPECT_EQ(b.GetSymbolWidth(), 14u);
}

TEST(ReaderFile, BadFilesLeaveTheReaderAsItWas) {
  TraceCapture trace(Y_TRACE_SILENT);
  testsupport::TempFile good(".mxc");
  YMatrixCode source(MXC_SIZE_10);
  // Threshold 1 and size 10 differ from the 99 and 16 of the receiving reader below, so a load
  // that stored some fields before failing would show.
  source.SetReadingThreshold(1);
  source.Save(good.c_str());
  const auto bytes = testsupport::ReadAll(good.path);
  struct Case {
    const char* label;
    std::vector<unsigned char> data;
    Y_ERRORS code;
  };
  // Builds a damaged copy: keeps the first `cut` bytes (at least 4) and replaces header bytes,
  // where -1 leaves b1 or b2 alone. With b3 at -1 the check byte is recomputed, so the load gets
  // past the header check and fails on the intended fault.
  auto with = [&](std::size_t cut, int b1, int b2, int b3) {
    std::vector<unsigned char> d(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    if (b1 >= 0) d[1] = static_cast<unsigned char>(b1);
    if (b2 >= 0) d[2] = static_cast<unsigned char>(b2);
    d[3] = static_cast<unsigned char>(b3 >= 0 ? b3 : d[0] ^ d[1] ^ d[2]);
    return d;
  };
  std::vector<unsigned char> badSize = bytes;
  // Byte 20 holds the symbol size. The header stays valid, so the refusal comes from the size
  // value itself.
  badSize[20] = 77;
  // Short data gives 1103 whether the header or the body is cut, while a wrong check byte and an
  // impossible size share 1105. An unknown version and a wrong file type have codes of their own.
  const Case cases[] = {
      {"three bytes", {0x59, 0x10, 0x04}, 1103},     {"version 5", with(104, -1, 5, -1), 10016},
      {"type 0x20", with(104, 0x20, -1, -1), 10015}, {"xor", with(104, -1, -1, 0x00), 1105},
      {"cut after 48", with(48, -1, -1, -1), 1103},  {"size outside the table", badSize, 1105},
  };
  for (const Case& c : cases) {
    testsupport::TempFile f(".mxc");
    testsupport::WriteAll(f.path, c.data);
    YMatrixCode r(MXC_SIZE_16);
    r.SetReadingThreshold(99);
    YOk();
    r.Load(f.c_str());
    EXPECT_EQ(YGetError(), c.code) << c.label;
    EXPECT_EQ(r.GetReadingThreshold(), 99u) << c.label;
    EXPECT_EQ(r.GetSymbolWidth(), 16u) << c.label;
  }
  YOk();
  YMatrixCode r;
  // A file that cannot be opened has its own code, apart from those for bad content.
  r.Load("/nonexistent/dir/reader.mxc");
  EXPECT_EQ(YGetError(), 1102);
}

using lumarix::platform::RecordedCalls;
using lumarix::platform::SetRecording;

// A memory device context that records its drawing calls as text. Recording is switched on in the
// constructor, before any drawing, and the context is deleted with the object.
struct Dc {
  HDC dc = CreateCompatibleDC(nullptr);
  Dc() { SetRecording(dc, true); }
  ~Dc() { DeleteDC(dc); }
  std::size_t Lines() const {
    std::size_t n = 0;
    // rfind with start 0 can match only at the beginning, so this counts the calls whose text
    // starts with "LineTo".
    for (const auto& s : RecordedCalls(dc)) n += s.rfind("LineTo", 0) == 0;
    return n;
  }
};

TEST(Drawing, LocatedSymbolAndCorners) {
  YMatrixCode r(MXC_SIZE_10);
  Dc dc;
  r.Draw(dc.dc, 1.0f);
  EXPECT_EQ(dc.Lines(), 23u);
  // Without a symbol size there is no grid to draw, and each of the four drawing calls must leave
  // the context untouched, without even a MoveToEx.
  YMatrixCode unknown;
  Dc empty;
  unknown.Draw(empty.dc, 1.0f);
  unknown.DrawErrors(empty.dc, 1.0f);
  unknown.DrawCells(empty.dc, 1.0f);
  unknown.DrawPosition(empty.dc, 1.0f);
  EXPECT_TRUE(RecordedCalls(empty.dc).empty());
}

TEST(Drawing, HandlesAndScreenMapping) {
  YMatrixCode r(MXC_SIZE_10);
  // The fifth corner is ignored, not swapped in: corner 3 keeps the point dragged at x = 30. It is
  // stored as 30 / 1 - 0.5 = 29.5, because whole image coordinates stand for pixel centres.
  for (int i = 0; i < 5; ++i) r.Drag(MXC_ADD_CORNER, 10 * i, 5, 1.0f);
  EXPECT_EQ(r.GetNumCorners(), 4u);
  float x, y;
  r.GetCorner(3, x, y);
  EXPECT_FLOAT_EQ(x, 29.5f);
  r.ResetCorners();
  // Dragging a named corner moves it but does not raise the corner count, so hit-testing does not
  // find it yet.
  r.Drag(MXC_CORNER_11, 100, 50, 1.0f);
  EXPECT_EQ(r.HitTest(100, 50, 1.0f), MXC_NO_HANDLE);
  r.Drag(MXC_ADD_CORNER, 0, 0, 1.0f);
  r.Drag(MXC_ADD_CORNER, 0, 0, 1.0f);
  r.Drag(MXC_ADD_CORNER, 100, 50, 1.0f);  // corner 11 again, now counted
  // A handle reaches 4 pixels each way from its corner: 96 and 104 still hit a corner at 100, and
  // 105 misses.
  EXPECT_EQ(r.HitTest(96, 46, 1.0f), MXC_CORNER_11);
  EXPECT_EQ(r.HitTest(104, 54, 1.0f), MXC_CORNER_11);
  EXPECT_EQ(r.HitTest(105, 50, 1.0f), MXC_NO_HANDLE);
  // Image point (0, 0) with zoom 2 and a region origin (10, 20) lands on (21, 41).
  YImage<unsigned char> image(100, 100);
  YROIBW8 roi;
  roi.Attach(&image);
  roi.SetPlacement(10, 20, 30, 30);
  r.SetImage(&roi);
  r.ResetCorners();
  // The inverse of the mapping above: 21 / 2 - 0.5 - 10 = 0 and 41 / 2 - 0.5 - 20 = 0.
  r.Drag(MXC_ADD_CORNER, 21, 41, 2.0f);
  Dc dc;
  r.DrawCorners(dc.dc, 2.0f);
  ASSERT_FALSE(RecordedCalls(dc.dc).empty());
  // The cross starts at its left end, 4 pixels from the corner at 21, whatever the zoom of 2.
  EXPECT_EQ(RecordedCalls(dc.dc)[0], "MoveToEx(17,41)");
  roi.Detach();
}

TEST(Drawing, ErrorsAndCells) {
  YMatrixCode r(MXC_SIZE_10);
  Dc dc;
  r.DrawErrors(dc.dc, 1.0f);  // the ideal grid: nothing marked
  EXPECT_EQ(dc.Lines(), 0u);
  r.DrawPositions(dc.dc, 1.0f);  // no candidates
  r.DrawCells(dc.dc, 1.0f);      // current candidate not below the count: nothing
  EXPECT_TRUE(RecordedCalls(dc.dc).empty());
}

// A drawn symbol together with the true centres of its four corner modules, in the order top left,
// top right, bottom right, bottom left for an unturned symbol. Draw must run before ModuleCentre,
// which takes the symbol's centre from the size of the finished image.
struct Rendered {
  mxtest::Grid grid;
  mxtest::Render how;
  YImage<unsigned char> image;
  double corner[4][2];
  Rendered(const mxtest::Grid& g, double pitch, double angle) : grid(g) {
    how.pitch = pitch;
    how.angleDeg = angle;
    how.quiet = 3;
    mxtest::Draw(grid, how, image);
    const int cs[4][2] = {{0, 0}, {g.width - 1, 0}, {g.width - 1, g.height - 1}, {0, g.height - 1}};
    for (int i = 0; i < 4; ++i) mxtest::ModuleCentre(grid, how, image, cs[i][0], cs[i][1], corner[i][0], corner[i][1]);
  }
  // Enters the corner centres as a user would, with the mouse at zoom 1. ModuleCentre counts pixel
  // x as spanning x to x + 1, while a corner is stored as the mouse position minus 0.5. A centre
  // at 35 is thus dragged at lround(34.5) = 35 and stored as 34.5, the same place.
  void Point(YMatrixCode& r) const {
    r.ResetCorners();
    for (const auto& c : corner)
      r.Drag(MXC_ADD_CORNER, static_cast<int>(std::lround(c[0] - 0.5)), static_cast<int>(std::lround(c[1] - 0.5)),
             1.0f);
  }
};

TEST(AutoDetect, FourCornersGiveSizeOrientationContrastAndPitch) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  // Size index 1 is the 12 x 12 symbol. With 3 quiet modules on each side at 10 pixels the image
  // is (12 + 6) * 10 = 180 pixels wide.
  const Rendered s(mxtest::EncodeEcc200(1, "CORN5", 0), 10, 0);
  YMatrixCode r;
  s.Point(r);
  char text[64];
  YOk();
  r.AutoDetect(&const_cast<YImage<unsigned char>&>(s.image), MXC_SIZE_UNKNOWN, MXC_ORIENTATION_UNKNOWN,
               MXC_CONTRAST_UNKNOWN, text, sizeof text);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(r.GetSymbolSize(), MXC_SIZE_12);
  EXPECT_EQ(r.GetContrast(), MXC_BLACK_ON_WHITE);
  EXPECT_EQ(r.GetOrientation(), MXC_NORTH);
  EXPECT_EQ(r.GetEccFamily(), MXC_ECC_200);
  float px, py;
  r.GetCellPitch(px, py);
  // The corner centres lie 110 pixels apart over 11 module steps, which makes 10 pixels per
  // module.
  EXPECT_NEAR(px, 10.0f, 0.01f);
  EXPECT_NEAR(py, 10.0f, 0.01f);
  EXPECT_EQ(std::string(text), "CORN5");
  // Ink is 0 and paper 200, so the learned threshold must fall about halfway.
  EXPECT_NEAR(static_cast<double>(r.GetReadingThreshold()), 100.0, 2.0);
  // The 16-bit form gives the same characters.
  unsigned short wide[64];
  r.AutoDetect(&const_cast<YImage<unsigned char>&>(s.image), MXC_SIZE_12, MXC_NORTH, MXC_BLACK_ON_WHITE, wide, 64);
  ASSERT_EQ(YGetError(), 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(wide[i], static_cast<unsigned short>("CORN5"[i]));
  // The wide text is ended by a zero as well.
  EXPECT_EQ(wide[5], 0);
}

TEST(AutoDetect, ThreeCornersAndWrongContrast) {
  TraceCapture trace(Y_TRACE_SILENT);
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  const Rendered s(mxtest::EncodeEcc200(1, "CORN5", 0), 10, 0);
  YMatrixCode r;
  s.Point(r);
  r.Drag(MXC_ADD_CORNER, 0, 0, 1.0f);
  YMatrixCode three;
  three.Drag(MXC_ADD_CORNER, 1, 1, 1.0f);
  three.Drag(MXC_ADD_CORNER, 2, 1, 1.0f);
  three.Drag(MXC_ADD_CORNER, 2, 2, 1.0f);
  YOk();
  three.AutoDetect(&const_cast<YImage<unsigned char>&>(s.image), MXC_SIZE_UNKNOWN, MXC_ORIENTATION_UNKNOWN,
                   MXC_CONTRAST_UNKNOWN, static_cast<char*>(nullptr), 0);
  // With three corners the call stops with 10010 and the size stays unset.
  EXPECT_EQ(YGetError(), 10010);
  EXPECT_EQ(three.GetSymbolSize(), MXC_SIZE_UNKNOWN);
  // Searched as white on black, nothing scores: the size stays unknown.
  YMatrixCode inverse;
  s.Point(inverse);
  YOk();
  inverse.AutoDetect(&const_cast<YImage<unsigned char>&>(s.image), MXC_SIZE_12, MXC_NORTH, MXC_WHITE_ON_BLACK,
                     static_cast<char*>(nullptr), 0);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(inverse.GetSymbolSize(), MXC_SIZE_UNKNOWN);
  // A reader that knew its size keeps its thresholds when nothing scores.
  YMatrixCode known(MXC_SIZE_12);
  s.Point(known);
  known.SetReadingThreshold(55);
  known.AutoDetect(&const_cast<YImage<unsigned char>&>(s.image), MXC_SIZE_12, MXC_NORTH, MXC_WHITE_ON_BLACK,
                   static_cast<char*>(nullptr), 0);
  EXPECT_EQ(known.GetReadingThreshold(), 55u);
}

// Four corners pointed on an image holding no symbol: nothing scores. A
// reading asked for fails as a symbol not located; a learning without a
// text ends quietly as before, and the size stays unknown either way.
TEST(AutoDetect, NoSymbolBetweenTheCornersIsNotLocated) {
  TraceCapture trace(Y_TRACE_SILENT);
  YImage<unsigned char> blank(200, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) *blank.GetImagePtr(x, y) = 180;
  YMatrixCode r;
  // The two loops go round the square: (50, 50), (150, 50), (150, 150), (50, 150).
  for (int c : {50, 150}) r.Drag(MXC_ADD_CORNER, c, 50, 1.0f);
  for (int c : {150, 50}) r.Drag(MXC_ADD_CORNER, c, 150, 1.0f);
  // The old content shows that a failed reading empties the caller's buffer instead of leaving
  // stale text in it.
  char text[16] = "old";
  YOk();
  r.AutoDetect(&blank, MXC_SIZE_UNKNOWN, MXC_ORIENTATION_UNKNOWN, MXC_CONTRAST_UNKNOWN, text, sizeof text);
  EXPECT_EQ(YGetError(), 10012);
  EXPECT_EQ(text[0], 0);
  EXPECT_EQ(r.GetSymbolSize(), MXC_SIZE_UNKNOWN);
  EXPECT_EQ(r.GetNumCorners(), 4u);
  unsigned short wide[16] = {'o', 'l', 'd', 0};
  YOk();
  r.AutoDetect(&blank, MXC_SIZE_UNKNOWN, MXC_ORIENTATION_UNKNOWN, MXC_CONTRAST_UNKNOWN, wide, 16);
  EXPECT_EQ(YGetError(), 10012);
  EXPECT_EQ(wide[0], 0);
  YOk();
  // A null text pointer asks for learning only, so finding nothing is no error here.
  r.AutoDetect(&blank, MXC_SIZE_UNKNOWN, MXC_ORIENTATION_UNKNOWN, MXC_CONTRAST_UNKNOWN, static_cast<char*>(nullptr), 0);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(r.GetSymbolSize(), MXC_SIZE_UNKNOWN);
}

TEST(Grading, CleanSymbolFromCornersGradesFour) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  const Rendered s(mxtest::EncodeEcc200(3, "GRADE ME", 0), 8, 0);
  YMatrixCode r;
  s.Point(r);
  char text[32];
  r.AutoDetect(&const_cast<YImage<unsigned char>&>(s.image), MXC_SIZE_16, MXC_ORIENTATION_UNKNOWN, MXC_BLACK_ON_WHITE,
               text, sizeof text);
  ASSERT_EQ(std::string(text), "GRADE ME");
  // The corner sampling leaves the module counts; give the true one.
  unsigned ink = 0;
  // Each dark entry is 1 for ink and 0 for paper, so the sum is the number of ink modules.
  for (unsigned char d : s.grid.dark) ink += d;
  MatrixCodeTestAccess::SetForeground(r, ink);
  YOk();
  r.CheckPrintQuality(&const_cast<YImage<unsigned char>&>(s.image), 1);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_NEAR(r.GetSymbolContrast(), 2.0f, 1e-5);
  // Growth is the ink area divided by the area the ink modules should cover, so a symbol drawn
  // exactly to its grid measures about 1.
  EXPECT_NEAR(r.GetMeasuredPrintGrowth(), 1.0f, 0.05f);
  EXPECT_EQ(r.GetOverallGrade(), 4u);
}

TEST(Grading, GradeTables) {
  YMatrixCode r(MXC_SIZE_10);
  struct GrowthCase {
    float measured, normalised;
    unsigned grade;
  };
  // The normalised growth is the distance from the nominal 1 over the span to the limit on that
  // side, 0 or 2: 1.6 gives 0.6 / 1 and 0.1 gives -0.9 / 1. The grade depends on its size, not its
  // sign, and 0.5 and 0.6 lie on either side of the limit for grade 4.
  for (const GrowthCase c :
       {GrowthCase{1.5f, 0.5f, 4}, GrowthCase{1.6f, 0.6f, 3}, GrowthCase{0.1f, -0.9f, 1}, GrowthCase{2.5f, 1.5f, 0}}) {
    MatrixCodeTestAccess::SetMeasured(r, c.measured, 1.0f);
    EXPECT_NEAR(r.GetPrintGrowth(), c.normalised, 1e-5) << c.measured;
    EXPECT_EQ(r.GetPrintGrowthGrade(), c.grade) << c.measured;
  }
  struct UnusedCase {
    float unused;
    unsigned grade;
  };
  // 0.62 and 0.61 lie on either side of the limit between grades 4 and 3.
  for (const UnusedCase c : {UnusedCase{0.62f, 4}, UnusedCase{0.61f, 3}, UnusedCase{0.0f, 0}}) {
    MatrixCodeTestAccess::SetMeasured(r, 1.0f, c.unused);
    EXPECT_EQ(r.GetUnusedErrorCorrectionGrade(), c.grade) << c.unused;
  }
  // Overall: the lowest of contrast 4, growth 3, axial 4, unused 2.
  MatrixCodeTestAccess::SetMeasured(r, 1.6f, 0.4f);
  r.SetCellPitch(10, 10);
  EXPECT_EQ(r.GetOverallGrade(), 2u);
}

TEST(Grading, ContrastAndGrowthFromTheImage) {
  // An area of two levels, ink on the left half of the counted quadrilateral.
  struct Case {
    unsigned char ink, paper;
    float contrast;
    unsigned grade;
  };
  // Contrast is the difference of the two levels over their mean: 200 / 100 = 2, and 40 / 80 =
  // 0.5.
  for (const Case c : {Case{0, 200, 2.0f, 4}, Case{60, 100, 0.5f, 2}}) {
    YImage<unsigned char> image(200, 200);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) *image.GetImagePtr(x, y) = x < 100 ? c.ink : c.paper;
    YMatrixCode r(MXC_SIZE_10);
    r.SetContrast(MXC_BLACK_ON_WHITE);
    r.SetCellPitch(10, 10);
    for (const int* p :
         {(const int[]){55, 55}, (const int[]){145, 55}, (const int[]){145, 145}, (const int[]){55, 145}})
      r.Drag(MXC_ADD_CORNER, p[0], p[1], 1.0f);
    // Half of the 120 x 120 area is 7200 ink pixels. Over 60 modules of 100 pixels each that is a
    // growth of 1.2. The count must be set first: with none, CheckPrintQuality ends in error 1051.
    MatrixCodeTestAccess::SetForeground(r, 60);
    YOk();
    r.CheckPrintQuality(&image, 1);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_NEAR(r.GetSymbolContrast(), c.contrast, 1e-5);
    EXPECT_EQ(r.GetSymbolContrastGrade(), c.grade);
    // The area is 120 x 120 pixels (the symbol and one module): half is ink.
    EXPECT_NEAR(r.GetMeasuredPrintGrowth(), 120.0f * 60.0f / 60.0f / 100.0f, 0.5f);
    // Corners numbered the other way round count the same pixels.
    YMatrixCode m(MXC_SIZE_10);
    m.SetContrast(MXC_BLACK_ON_WHITE);
    m.SetCellPitch(10, 10);
    for (const int* p :
         {(const int[]){145, 55}, (const int[]){55, 55}, (const int[]){55, 145}, (const int[]){145, 145}})
      m.Drag(MXC_ADD_CORNER, p[0], p[1], 1.0f);
    MatrixCodeTestAccess::SetForeground(m, 60);
    m.CheckPrintQuality(&image, 1);
    EXPECT_NEAR(m.GetSymbolContrast(), c.contrast, 1e-5);
  }
}

TEST(Grading, MeasuresAndGrades) {
  YMatrixCode r(MXC_SIZE_10);
  // Symbol contrast from a two-level area.
  YImage<unsigned char> image(200, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) *image.GetImagePtr(x, y) = static_cast<unsigned char>(x < 100 ? 0 : 200);
  r.SetCellPitch(10, 10);
  r.Drag(MXC_ADD_CORNER, 50, 50, 1.0f);
  r.Drag(MXC_ADD_CORNER, 140, 50, 1.0f);
  r.Drag(MXC_ADD_CORNER, 140, 140, 1.0f);
  r.Drag(MXC_ADD_CORNER, 50, 140, 1.0f);
  // No foreground module counted yet: no print growth can be measured.
  TraceCapture trace(Y_TRACE_SILENT);
  YOk();
  r.CheckPrintQuality(&image, 1);
  EXPECT_EQ(YGetError(), 1051);
  EXPECT_EQ(r.GetSymbolContrastGrade(), 0u);
  // Print growth, axial nonuniformity and unused correction tables.
  EXPECT_EQ(r.GetUnusedErrorCorrectionGrade(), 4u);
  struct PitchCase {
    float x, y;
    unsigned grade;
  };
  // The measure is the pitch difference over the mean pitch: 0.5 / 10.25 = 0.049 earns grade 4,
  // and 1.5 / 10.75 = 0.14 earns 0.
  for (const PitchCase c : {PitchCase{10, 10.5f, 4}, PitchCase{10, 11.5f, 0}}) {
    r.SetCellPitch(c.x, c.y);
    EXPECT_EQ(r.GetAxialNonuniformityGrade(), c.grade);
  }
  r.SetCellPitch(10, 10.5f);
  EXPECT_NEAR(r.GetAxialNonuniformity(), 0.0488f, 1e-4);
  YOk();
  // A minimum equal to the nominal value is refused, as it leaves no span on that side to
  // normalise a growth by.
  r.SetPrintGrowthRange(1, 1, 2);
  EXPECT_EQ(YGetError(), 1007);
  EXPECT_EQ(r.GetNominalPrintGrowth(), 1.0f);
  YOk();
  // A reversed range is accepted as given: only the spans must not be empty, the order is free.
  r.SetPrintGrowthRange(2, 1, 0);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(r.GetMinimumPrintGrowth(), 2.0f);
}

}  // namespace
