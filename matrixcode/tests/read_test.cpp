// The reading operations on rendered images: known size near the centre,
// and symbols found anywhere, turned, mirrored or among other blobs.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <random>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "SimdLevels.h"
#include "TraceCapture.h"
#include "Gdi.h"
#include "YMatrixCode.h"
#include "ImgGeometry.h"
#include "ImgLookup.h"
#include "location/Projective.h"
#include "model/Model.h"
#include "reading/LogMap.h"
#include "reading/RingSampling.h"
#include "support/Symbols.h"

struct MatrixCodeTestAccess {
  // The candidate list a reading leaves (the image window draws it).
  static const YMatrixCodeCandidate& Candidate(YMatrixCode& r, unsigned i) { return r.m_Candidates[i]; }
  static unsigned Current(YMatrixCode& r) { return r.m_un32CurrentCandidate; }
  static void SetCandidate(YMatrixCode& r, const YMatrixCodeCandidate& q) {
    r.m_Candidates[0] = q;
    r.m_un32NumCandidates = 1;
    r.m_un32CurrentCandidate = 0;
  }
  static void SetBackgroundFilter(YMatrixCode& r, int v, unsigned smoothing) {
    r.m_n32BackgroundFilter = v;
    r.m_un32Smoothing = smoothing;
  }
  static YImage<unsigned char>& Level(YMatrixCode& r, int p) { return r.m_Pyramid[p]; }
  static float Improve(YMatrixCode& r, int p, int range) { return r.Improve(&r.m_Pyramid[p], range); }
  // The size search on the current candidate, blended or mapped, and the
  // score of the size it found.
  static float FindOn(YMatrixCode& r, bool perspective) {
    r.AutoFindOn(perspective);
    return r.m_f32BestScore;
  }
};

#ifdef LUMARIX_MXC_TESTS_WITH_BLOBS
namespace {

TEST(ReadSymbol, TurnedSymbolsOfKnownSize) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  struct Case {
    int index;
    MXC_SYMBOL_SIZE size;
    const char* text;
  };
  for (const Case c : {Case{0, MXC_SIZE_10, "123"}, Case{9, MXC_SIZE_32, "KNOWN SIZE 32 x 32"}}) {
    const mxtest::Grid g = mxtest::EncodeEcc200(c.index, c.text, 0);
    mxtest::Render how;
    how.pitch = 8;
    how.angleDeg = 5;
    how.width = g.width * 8 + 160;
    how.height = g.height * 8 + 140;
    YImage<unsigned char> image;
    mxtest::Draw(g, how, image);
    YMatrixCode r(c.size);
    r.SetCellPitch(8, 8);
    r.SetContrast(MXC_BLACK_ON_WHITE);
    char text[64];
    YOk();
    r.ReadSymbol(&image, text, sizeof text);
    ASSERT_EQ(YGetError(), 0) << c.text;
    EXPECT_EQ(std::string(text), c.text);
    EXPECT_EQ(r.GetWorkImage().GetWidth(), g.width + 2);
    EXPECT_NEAR(r.GetSkew(), 5 * M_PI / 180, 0.03);
    EXPECT_EQ(r.GetOverallGrade(), 4u) << c.text;
    // The 16-bit form, and a buffer of one character.
    unsigned short wide[64];
    r.ReadSymbol(&image, wide, 64);
    ASSERT_EQ(YGetError(), 0);
    EXPECT_EQ(wide[0], static_cast<unsigned short>(c.text[0]));
    char one[1] = {'x'};
    r.ReadSymbol(&image, one, 1);
    EXPECT_EQ(one[0], 0);
  }
}

TEST(ReadSymbol, FailuresAndTheirCodes) {
  TraceCapture trace(Y_TRACE_SILENT);
  YImage<unsigned char> blank(200, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) *blank.GetImagePtr(x, y) = 180;
  YMatrixCode unknown;
  char text[8] = "abc";
  YOk();
  unknown.RoughLocation(&blank);
  EXPECT_EQ(YGetError(), 10008);
  YMatrixCode ten(MXC_SIZE_10);
  ten.SetLocationThresholdMode(MXC_ABSOLUTE);
  ten.SetLocationThreshold(100000);  // clamped into the grey table
  YOk();
  ten.ReadSymbol(&blank, text, sizeof text);
  EXPECT_EQ(YGetError(), 10012);
  EXPECT_EQ(text[0], 0);
  YOk();
  ten.AutoReadSymbol(&blank, text, sizeof text);
  EXPECT_EQ(YGetError(), 10012);
  EXPECT_EQ(ten.GetNumCorners(), 0u);
  YImage<unsigned char> none;
  YOk();
  ten.AutoReadSymbol(&none, text, sizeof text);
  EXPECT_EQ(YGetError(), 1400);
}

struct Placed {
  mxtest::Grid grid;
  mxtest::Render how;
  YImage<unsigned char> image;
  Placed(const mxtest::Grid& g, double pitch, double angle, int w, int h, double cx, double cy, bool mirror = false)
      : grid(g) {
    how.pitch = pitch;
    how.angleDeg = angle;
    how.width = w;
    how.height = h;
    how.cx = cx;
    how.cy = cy;
    how.mirror = mirror;
    mxtest::Draw(g, how, image);
  }
};

TEST(AutoReadSymbol, FoundAnywhereTurnedThirtyDegrees) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  const Placed s(mxtest::EncodeEcc200(3, "ANYWHERE 30", 0), 6, 30, 400, 320, 250, 140);
  YMatrixCode r;
  char text[64];
  YOk();
  r.AutoReadSymbol(&const_cast<YImage<unsigned char>&>(s.image), text, sizeof text);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(std::string(text), "ANYWHERE 30");
  EXPECT_EQ(r.GetSymbolSize(), MXC_SIZE_16);
  ASSERT_EQ(r.GetNumCorners(), 4u);
  const int cs[4][2] = {{0, 0}, {15, 0}, {15, 15}, {0, 15}};
  for (int i = 0; i < 4; ++i) {
    double x, y;
    mxtest::ModuleCentre(s.grid, s.how, s.image, cs[i][0], cs[i][1], x, y);
    float fx, fy;
    r.GetCorner(static_cast<unsigned>(i), fx, fy);
    EXPECT_NEAR(fx, x - 0.5, 6.0) << i;
    EXPECT_NEAR(fy, y - 0.5, 6.0) << i;
  }
  EXPECT_EQ(r.GetFlipping(), MXC_NOT_FLIPPED);
}

// Rectangular symbols turned so that their rows run along either pair of
// sides of the candidate: the border is sampled with the rows along the
// right sides, and the corners and pitches follow the rows.
TEST(AutoReadSymbol, RectangularSymbolsAtEveryQuarterTurn) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  struct Case {
    int sizeIndex;
    MXC_SYMBOL_SIZE size;
    int width, height;
    double angle;
  };
  const Case cases[] = {{24, MXC_SIZE_8_18, 18, 8, 8},     {25, MXC_SIZE_8_32, 32, 8, 100},
                        {26, MXC_SIZE_12_26, 26, 12, 190}, {27, MXC_SIZE_12_36, 36, 12, 280},
                        {28, MXC_SIZE_16_36, 36, 16, -35}, {29, MXC_SIZE_16_48, 48, 16, 57}};
  for (const Case& c : cases) {
    const std::string message = "R" + std::to_string(c.width);
    const Placed s(mxtest::EncodeEcc200(c.sizeIndex, message, 0), 5, c.angle, 360, 360, 180, 180);
    YMatrixCode r;
    r.SetMaxElongation(4.5f);
    char text[64];
    YOk();
    r.AutoReadSymbol(&const_cast<YImage<unsigned char>&>(s.image), text, sizeof text);
    EXPECT_EQ(YGetError(), 0) << c.width << "x" << c.height;
    EXPECT_EQ(std::string(text), message);
    if (YGetError() != 0) continue;
    EXPECT_EQ(r.GetSymbolSize(), c.size);
    float px = 0, py = 0;
    r.GetCellPitch(px, py);
    EXPECT_NEAR(px, 5.0, 0.6) << c.width << "x" << c.height;
    EXPECT_NEAR(py, 5.0, 0.6) << c.width << "x" << c.height;
    const int cs[4][2] = {{0, 0}, {c.width - 1, 0}, {c.width - 1, c.height - 1}, {0, c.height - 1}};
    for (int i = 0; i < 4; ++i) {
      double x, y;
      mxtest::ModuleCentre(s.grid, s.how, s.image, cs[i][0], cs[i][1], x, y);
      float fx, fy;
      r.GetCorner(static_cast<unsigned>(i), fx, fy);
      EXPECT_NEAR(fx, x - 0.5, 5.0) << c.width << "x" << c.height << " corner " << i;
      EXPECT_NEAR(fy, y - 0.5, 5.0) << c.width << "x" << c.height << " corner " << i;
    }
  }
}

// Symbols of exactly 3 pixels per module: the fitted outline comes out a
// little smaller than the symbol and must not rule the true size out.
TEST(AutoReadSymbol, ThreePixelsPerModule) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  const struct {
    int sizeIndex;
    MXC_SYMBOL_SIZE size;
    double angle;
  } cases[] = {{3, MXC_SIZE_16, 35}, {7, MXC_SIZE_24, -20}};
  for (const auto& c : cases) {
    const Placed s(mxtest::EncodeEcc200(c.sizeIndex, "PITCH3", 0), 3, c.angle, 150, 150, 75, 75);
    YMatrixCode r;
    char text[64];
    YOk();
    r.AutoReadSymbol(&const_cast<YImage<unsigned char>&>(s.image), text, sizeof text);
    EXPECT_EQ(YGetError(), 0) << c.sizeIndex;
    EXPECT_EQ(std::string(text), "PITCH3");
    EXPECT_EQ(r.GetSymbolSize(), c.size);
  }
}

// A blurred symbol whose alternating clock tracks leave weak outer edges:
// the fitted outline stops inside them and the reading pushes those sides
// out again.
TEST(AutoReadSymbol, BlurredClockTracks) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  Placed s(mxtest::EncodeEcc200(14, "BLURRED CLOCK", 0), 5, 100, 400, 400, 200, 200);
  // Two passes of a 5 x 5 mean.
  std::vector<unsigned char> copy(400 * 400);
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 400; ++x) copy[static_cast<std::size_t>(y * 400 + x)] = *s.image.GetImagePtr(x, y);
    for (int y = 2; y < 398; ++y)
      for (int x = 2; x < 398; ++x) {
        int sum = 0;
        for (int dy = -2; dy <= 2; ++dy)
          for (int dx = -2; dx <= 2; ++dx) sum += copy[static_cast<std::size_t>((y + dy) * 400 + x + dx)];
        *s.image.GetImagePtr(x, y) = static_cast<unsigned char>(sum / 25);
      }
  }
  YMatrixCode r;
  char text[64];
  YOk();
  r.AutoReadSymbol(&s.image, text, sizeof text);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(std::string(text), "BLURRED CLOCK");
  EXPECT_EQ(r.GetSymbolSize(), MXC_SIZE_52);
}

// Symbols on a tilted plane: the module rows stay straight but their
// spacing shrinks towards the far side, so the blend of the four corners
// misses the middle modules by about one; the border and the modules are
// read through the projective map of the corners instead.
TEST(AutoReadSymbol, SymbolsOnATiltedPlane) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  struct Case {
    int sizeIndex;
    MXC_SYMBOL_SIZE size;
    double outline[4][2];
  };
  const Case cases[] = {
      // far side at the top
      {9, MXC_SIZE_32, {{100, 80}, {300, 90}, {325, 320}, {70, 310}}},
      // far side on the right, turned
      {13, MXC_SIZE_48, {{60, 120}, {300, 60}, {330, 290}, {90, 360}}},
      // steep, turned by about 45 degrees: the corners of the blob's box
      // lie far from the symbol's, those of its hull near them
      {11, MXC_SIZE_40, {{200, 40}, {370, 230}, {150, 360}, {40, 170}}},
      {15, MXC_SIZE_64, {{30, 200}, {240, 30}, {380, 180}, {230, 390}}},
  };
  for (const Case& c : cases) {
    const std::string message = "TILTED " + std::to_string(c.sizeIndex);
    YImage<unsigned char> image;
    mxtest::DrawOnPlane(mxtest::EncodeEcc200(c.sizeIndex, message, 0), c.outline, 400, 400, image);
    YMatrixCode r;
    char text[64];
    YOk();
    r.AutoReadSymbol(&image, text, sizeof text);
    EXPECT_EQ(YGetError(), 0) << c.sizeIndex;
    EXPECT_EQ(std::string(text), message);
    EXPECT_EQ(r.GetSymbolSize(), c.size);
  }
}

// A quiet zone of one module with ink just beyond it: on the coarse levels
// the symbol and the clutter make one blob; the search on the finer levels
// parts them.
TEST(AutoReadSymbol, ClutterOneModuleFromTheSymbol) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  const mxtest::Grid grid = mxtest::EncodeEcc200(3, "CLUTTER", 0);
  mxtest::Render how;
  how.pitch = 5;
  how.angleDeg = 15;
  how.width = how.height = 240;
  YImage<unsigned char> image;
  mxtest::Draw(grid, how, image);
  // Bars along two sides and a block at a corner, each one module (five
  // pixels) beyond the symbol, turned with it.
  const double a = how.angleDeg * M_PI / 180, ca = std::cos(a), sa = std::sin(a);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 240; ++x) {
      const double dx = x + 0.5 - 120, dy = y + 0.5 - 120;
      const double u = (ca * dx + sa * dy) / how.pitch,
                   v = (-sa * dx + ca * dy) / how.pitch;  // modules from the centre
      const bool right = u >= 9 && u < 12 && v > -14 && v < 11;
      const bool top = v <= -9 && v > -11 && u > -12 && u < 5;
      const bool block = u <= -9 && u > -13 && v >= 9 && v < 13;
      if (right || top || block) *image.GetImagePtr(x, y) = 0;
    }
  YMatrixCode r;
  char text[64];
  YOk();
  r.AutoReadSymbol(&image, text, sizeof text);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(std::string(text), "CLUTTER");
  EXPECT_EQ(r.GetSymbolSize(), MXC_SIZE_16);
}

// Bars of ink one module beyond two opposite sides, as long as a third of
// the side and two or three modules thick: the joint fit of the corners
// stops on the bars' outer edges, and the size read from that outline is
// wrong; each side fitted on its own finds the symbol's edge.
TEST(AutoReadSymbol, BarsBesideTheSides) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  struct Case {
    int sizeIndex;
    double pitch, angleDeg, thick;
  };
  // Of three pixels per module, with a third bar along the top: the edges
  // of symbol and bars, a pixel wide each, close the gap on every level,
  // and only the blobs of ink stay apart.
  const Case cases[] = {{11, 5, 35, 3}, {15, 4, 20, 2}, {6, 6, 50, 3}, {3, 3, 5, 3}, {2, 3, 40, 3}};
  for (const Case& c : cases) {
    const mxtest::Grid grid = mxtest::EncodeEcc200(c.sizeIndex, "BARS", 0);
    mxtest::Render how;
    how.pitch = c.pitch;
    how.angleDeg = c.angleDeg;
    how.width = how.height = static_cast<int>(c.pitch * (grid.width + 16) * 1.45);
    YImage<unsigned char> image;
    mxtest::Draw(grid, how, image);
    const double a = how.angleDeg * M_PI / 180, ca = std::cos(a), sa = std::sin(a), half = grid.width / 2.0;
    const double mid = how.width / 2.0;
    for (int y = 0; y < how.height; ++y)
      for (int x = 0; x < how.width; ++x) {
        const double dx = x + 0.5 - mid, dy = y + 0.5 - mid;
        const double u = (ca * dx + sa * dy) / how.pitch, v = (-sa * dx + ca * dy) / how.pitch;
        const bool left = u <= -half - 1 && u > -half - 1 - c.thick && v > -half / 3 && v < half / 3;
        const bool right = u >= half + 1 && u < half + 1 + c.thick && v > 0 && v < 2 * half / 3;
        const bool top = c.pitch < 4 && v <= -half - 1 && v > -half - 1 - c.thick && u > -half && u < half;
        if (left || right || top) *image.GetImagePtr(x, y) = 0;
      }
    YMatrixCode r;
    char text[64];
    YOk();
    r.AutoReadSymbol(&image, text, sizeof text);
    EXPECT_EQ(YGetError(), 0) << c.sizeIndex;
    EXPECT_EQ(std::string(text), "BARS") << c.sizeIndex;
    if (c.pitch >= 4) continue;
    // Light ink on a dark ground reads as well, the contrast given or not.
    for (int y = 0; y < how.height; ++y)
      for (int x = 0; x < how.width; ++x)
        *image.GetImagePtr(x, y) = static_cast<unsigned char>(255 - *image.GetImagePtr(x, y));
    for (const MXC_SYMBOL_CONTRAST contrast : {MXC_CONTRAST_UNKNOWN, MXC_WHITE_ON_BLACK}) {
      YMatrixCode light;
      light.SetContrast(contrast);
      YOk();
      light.AutoReadSymbol(&image, text, sizeof text);
      EXPECT_EQ(std::string(text), "BARS") << c.sizeIndex << " light ink, contrast " << contrast;
    }
  }
}

// ECC 000-140 symbols found anywhere, their size unknown or only their
// family given: their pass comes after the ECC 200 one when the size search
// over both families fits an ECC 200 size, and reads all the same.
TEST(AutoReadSymbol, Ecc000SymbolsOfUnknownSize) {
  struct Case {
    int n, family, format;
    double pitch, angleDeg;
    std::string text;
  };
  // The first of three pixels per module: its size search fits an ECC 200
  // size first, and it reads only in the pass put off.
  const Case cases[] = {{19, 3, 1, 3, 12, "SCAN"},
                        {15, 1, 1, 6, 25, "HELLO"},
                        {19, 3, 3, 5, -40, "ABC 123"},
                        {25, 4, 4, 4, 70, "Ascii 25"},
                        {13, 0, 0, 7, 10, "0123456"}};
  for (const Case& c : cases) {
    const mxtest::Grid grid = mxtest::EncodeEcc000(c.n, c.family, c.format, c.text);
    ASSERT_EQ(grid.width, c.n);
    const int side = static_cast<int>(c.pitch * (grid.width + 12) * 1.45);
    Placed s(grid, c.pitch, c.angleDeg, side, side, -1, -1);
    YImage<unsigned char>& image = s.image;
    for (const MXC_SYMBOL_SIZE given : {MXC_SIZE_UNKNOWN, MXC_SIZE_ECC000_UNKNOWN}) {
      YMatrixCode r(given);
      char text[64];
      YOk();
      r.AutoReadSymbol(&image, text, sizeof text);
      EXPECT_EQ(YGetError(), 0) << c.n << " size " << given;
      EXPECT_EQ(std::string(text), c.text) << c.n << " size " << given;
      EXPECT_EQ(r.GetSymbolWidth(), static_cast<unsigned>(c.n)) << c.n << " size " << given;
    }
  }
}

TEST(AutoReadSymbol, MirroredSymbolStoresTheFlip) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  const Placed s(mxtest::EncodeEcc200(4, "MIRROR", 0), 6, 12, 300, 300, 150, 150, true);
  YMatrixCode r;
  r.SetFlipping(MXC_FLIPPING_UNKNOWN);
  char text[64];
  YOk();
  r.AutoReadSymbol(&const_cast<YImage<unsigned char>&>(s.image), text, sizeof text);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(std::string(text), "MIRROR");
  EXPECT_EQ(r.GetFlipping(), MXC_FLIPPED);
  // Told it is not mirrored, the reader does not try the mirror.
  YMatrixCode direct;
  TraceCapture trace(Y_TRACE_SILENT);
  YOk();
  direct.AutoReadSymbol(&const_cast<YImage<unsigned char>&>(s.image), text, sizeof text);
  EXPECT_NE(YGetError(), 0);
  EXPECT_EQ(std::string(text), "");
}

TEST(AutoReadSymbol, ManyCandidateBlobs) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  Placed s(mxtest::EncodeEcc200(2, "CROWD", 0), 5, -20, 640, 480, 320, 240);
  // Forty square blobs around the symbol.
  std::mt19937 rng(7);
  struct Box {
    int x, y, side;
  };
  std::vector<Box> blobs;
  for (int k = 0; k < 400 && blobs.size() < 40; ++k) {
    const int x = static_cast<int>(rng() % 600), y = static_cast<int>(rng() % 440),
              side = 18 + static_cast<int>(rng() % 20);
    if (std::abs(x - 320) < 90 && std::abs(y - 240) < 90) continue;
    for (int yy = y; yy < y + side && yy < 480; ++yy)
      for (int xx = x; xx < x + side && xx < 640; ++xx) *s.image.GetImagePtr(xx, yy) = 20;
    blobs.push_back({x, y, side});
  }
  YMatrixCode r;
  char text[64];
  YOk();
  r.AutoReadSymbol(&s.image, text, sizeof text);
  EXPECT_LE(r.GetNumCandidates(), 32u);
  EXPECT_EQ(std::string(text), "CROWD");
  // Every candidate left is in the image's own pixels, whichever level it
  // came from: it spans at least the smallest blob's size and its box
  // overlaps the symbol or a blob.
  ASSERT_GT(r.GetNumCandidates(), 0u);
  for (unsigned i = 0; i < r.GetNumCandidates(); ++i) {
    const YMatrixCodeCandidate& q = MatrixCodeTestAccess::Candidate(r, i);
    const int x0 = std::min({q.x[0], q.x[1], q.x[2], q.x[3]}), x1 = std::max({q.x[0], q.x[1], q.x[2], q.x[3]});
    const int y0 = std::min({q.y[0], q.y[1], q.y[2], q.y[3]}), y1 = std::max({q.y[0], q.y[1], q.y[2], q.y[3]});
    EXPECT_GE(std::max(x1 - x0, y1 - y0), 12) << "candidate " << i;
    auto overlaps = [&](int bx0, int by0, int bx1, int by1) { return x0 < bx1 && bx0 < x1 && y0 < by1 && by0 < y1; };
    bool onSomething = overlaps(230, 150, 410, 330);
    for (const Box& b : blobs) onSomething = onSomething || overlaps(b.x, b.y, b.x + b.side, b.y + b.side);
    EXPECT_TRUE(onSomething) << "candidate " << i << " at " << x0 << ", " << y0;
  }
}


// The text r reads on s, set for rectangles (up to 4.5:1) and allowed to
// try the mirror.
std::string ReadAnyFlip(YMatrixCode& r, const Placed& s) {
  r.SetMaxElongation(4.5f);
  r.SetFlipping(MXC_FLIPPING_UNKNOWN);
  char text[64];
  YOk();
  r.AutoReadSymbol(&const_cast<YImage<unsigned char>&>(s.image), text, sizeof text);
  return text;
}

// Mirrored rectangles at turns that put their rows along either pair of
// sides: read only when the mirror may be tried, which is then stored.
TEST(AutoReadSymbol, MirroredRectangles) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  const struct {
    int sizeIndex;
    MXC_SYMBOL_SIZE size;
    double angle;
  } cases[] = {{24, MXC_SIZE_8_18, 10}, {25, MXC_SIZE_8_32, 190}, {27, MXC_SIZE_12_36, 100}, {29, MXC_SIZE_16_48, -30}};
  for (const auto& c : cases) {
    const Placed s(mxtest::EncodeEcc200(c.sizeIndex, "MR1", 0), 5, c.angle, 360, 360, 180, 180, true);
    YMatrixCode r;
    const std::string text = ReadAnyFlip(r, s);
    EXPECT_EQ(YGetError(), 0) << c.sizeIndex;
    EXPECT_EQ(text, "MR1") << c.sizeIndex;
    EXPECT_EQ(r.GetSymbolSize(), c.size) << c.sizeIndex;
    EXPECT_EQ(r.GetFlipping(), MXC_FLIPPED) << c.sizeIndex;
  }
  // The same symbol not mirrored still reads directly.
  const Placed plain(mxtest::EncodeEcc200(24, "MR1", 0), 5, 8, 360, 360, 180, 180);
  YMatrixCode r;
  EXPECT_EQ(ReadAnyFlip(r, plain), "MR1");
  EXPECT_EQ(r.GetFlipping(), MXC_NOT_FLIPPED);
}

// The size search's mirrored pass over a rectangle finds what a search of
// the mirrored quadrilateral itself finds, to the bit: the same size,
// orientation and score, and the same corners (stored with the first and
// third exchanged), blended and mapped, under every instruction set:
// whether the mirror's border is read again or made from the
// quadrilateral's own.
TEST(AutoReadSymbol, MirroredPassIsTheSearchOfTheMirror) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  const Placed s(mxtest::EncodeEcc200(27, "MIRROR", 0), 5, 100, 360, 360, 180, 180, true);
  YMatrixCode r;
  ASSERT_EQ(ReadAnyFlip(r, s), "MIRROR");
  const YMatrixCodeCandidate found = MatrixCodeTestAccess::Candidate(r, MatrixCodeTestAccess::Current(r));
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    YMatrixCodeCandidate q = found;
    for (const int tilt : {0, 3}) {
      // A corner moved off the parallelogram: the mapped border differs
      // from the blended one.
      q.x[2] += tilt, q.y[2] -= tilt;
      YMatrixCodeCandidate mirrored = q;
      std::swap(mirrored.x[1], mirrored.x[3]);
      std::swap(mirrored.y[1], mirrored.y[3]);
      for (const bool perspective : {false, true}) {
        const auto search = [&](const YMatrixCodeCandidate& c, MXC_SYMBOL_FLIPPING flipping, float(&corners)[4][2]) {
          MatrixCodeTestAccess::SetCandidate(r, c);
          r.SetSymbolSize(MXC_SIZE_UNKNOWN);
          r.SetContrast(MXC_CONTRAST_UNKNOWN);
          r.SetFlipping(flipping);
          YOk();
          const float score = MatrixCodeTestAccess::FindOn(r, perspective);
          EXPECT_EQ(YGetError(), 0);
          for (unsigned i = 0; i < 4; ++i) r.GetCorner(i, corners[i][0], corners[i][1]);
          return score;
        };
        float both[4][2], own[4][2];
        const float mirror = search(q, MXC_FLIPPING_UNKNOWN, both);
        const MXC_SYMBOL_SIZE size = r.GetSymbolSize();
        const MXC_SYMBOL_ORIENTATION orientation = r.GetOrientation();
        const float direct = search(mirrored, MXC_NOT_FLIPPED, own);
        EXPECT_EQ(size, MXC_SIZE_12_36) << tilt << " " << perspective;
        EXPECT_EQ(r.GetSymbolSize(), size) << tilt << " " << perspective;
        EXPECT_EQ(r.GetOrientation(), orientation) << tilt << " " << perspective;
        EXPECT_EQ(mirror, direct) << tilt << " " << perspective;
        std::swap(both[0], both[2]);
        for (int i = 0; i < 4; ++i)
          EXPECT_TRUE(both[i][0] == own[i][0] && both[i][1] == own[i][1]) << tilt << " " << perspective << " " << i;
      }
    }
  });
}

// The size search on a quadrilateral already searched reuses its border
// sums only on the pyramid it sampled: on a new image, the same corners are
// sampled again (the negative of an image has the same quadrilaterals and
// the other contrast).
TEST(AutoReadSymbol, TheSizeSearchSamplesEachNewPyramid) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  Placed positive(mxtest::EncodeEcc200(3, "SAME PLACE", 0), 6, 0, 400, 320, 200, 160);
  Placed negative(mxtest::EncodeEcc200(3, "SAME PLACE", 0), 6, 0, 400, 320, 200, 160);
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 400; ++x) {
      unsigned char* p = negative.image.GetImagePtr(x, y);
      *p = static_cast<unsigned char>(255 - *p);
    }
  YMatrixCode r;
  char text[64];
  YOk();
  r.AutoReadSymbol(&positive.image, text, sizeof text);
  ASSERT_EQ(std::string(text), "SAME PLACE");
  ASSERT_EQ(r.GetContrast(), MXC_BLACK_ON_WHITE);
  const YMatrixCodeCandidate q = MatrixCodeTestAccess::Candidate(r, MatrixCodeTestAccess::Current(r));
  for (const auto& [image, contrast] :
       {std::pair{&negative.image, MXC_WHITE_ON_BLACK}, std::pair{&positive.image, MXC_BLACK_ON_WHITE}}) {
    r.SetSymbolSize(MXC_SIZE_UNKNOWN);
    r.SetContrast(MXC_CONTRAST_UNKNOWN);
    YOk();
    r.AutoReadSymbol(image, text, sizeof text);
    EXPECT_EQ(std::string(text), "SAME PLACE");
    // The first quadrilateral that read, searched again on this image.
    MatrixCodeTestAccess::SetCandidate(r, q);
    r.SetSymbolSize(MXC_SIZE_UNKNOWN);
    r.SetContrast(MXC_CONTRAST_UNKNOWN);
    YOk();
    r.AutoFind();
    EXPECT_EQ(YGetError(), 0);
    EXPECT_EQ(r.GetContrast(), contrast);
  }
}

// The background correction on every level, before the smoothing: with a
// strong light falloff across the image, both modes read, and the levels
// they leave are corrected (two grey levels only for the comparison mode).

TEST(AutoReadSymbol, BackgroundFilterModes) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  Placed s(mxtest::EncodeEcc200(3, "BACKGROUND", 0), 6, 15, 320, 320, 160, 160);
  // Light falling from 255 to about 90 across the image; the symbol's ink
  // scales with it.
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 320; ++x) {
      unsigned char& p = *s.image.GetImagePtr(x, y);
      p = static_cast<unsigned char>(p * (320 - x / 2) / 320 + (p ? 55 : 0));
    }
  for (const int v : {-12, 12}) {
    for (const unsigned smoothing : {0u, 3u}) {
      YMatrixCode r;
      MatrixCodeTestAccess::SetBackgroundFilter(r, v, smoothing);
      char text[64];
      YOk();
      r.AutoReadSymbol(&s.image, text, sizeof text);
      EXPECT_EQ(YGetError(), 0) << v << " " << smoothing;
      EXPECT_EQ(std::string(text), "BACKGROUND") << v << " " << smoothing;
      if (v < 0 && smoothing == 0) {
        YImage<unsigned char>& level = MatrixCodeTestAccess::Level(r, 0);
        std::set<int> values;
        for (int y = 0; y < level.GetHeight(); ++y)
          for (int x = 0; x < level.GetWidth(); ++x) values.insert(*level.GetImagePtr(x, y));
        EXPECT_LE(values.size(), 2u);
      }
    }
  }
}

// The two finest levels of the pyramid, built a band of rows at a time
// from a window of a larger image: the log table of the window and its
// half (odd last rows and columns dropped), as the whole-image operations
// give them, whatever the size against the band's height.
TEST(AutoReadSymbol, FinestLevelsAreTheTableAndItsHalf) {
  std::mt19937 random(7);
  YImage<unsigned char> image;
  image.SetSize(240, 160);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 240; ++x) *image.GetImagePtr(x, y) = static_cast<unsigned char>(random());
  struct Size {
    int w, h;
  };
  for (const Size z : {Size{131, 97}, Size{64, 64}, Size{3, 70}, Size{200, 33}, Size{50, 1}}) {
    YROIBW8 window;
    window.Attach(&image);
    window.SetPlacement(5, 7, z.w, z.h);
    YImage<unsigned char> table, half;
    table.SetSize(z.w, z.h);
    {
      testsupport::SimdLevelScope scope(testsupport::SimdLevel::kPlain);
      ImgLut(&window, &table, const_cast<unsigned char*>(lumarix::mxc::LogTable()));
      if (z.w >= 2 && z.h >= 2) ImgHalve(&table, &half, 1);
    }
    testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
      YMatrixCode r;
      char text[64];
      YOk();
      r.AutoReadSymbol(&window, text, sizeof text);
      const auto same = [&](YImage<unsigned char>& want, int p) {
        YImage<unsigned char>& level = MatrixCodeTestAccess::Level(r, p);
        ASSERT_EQ(level.GetWidth(), want.GetWidth()) << z.w << " x " << z.h << ", level " << p;
        ASSERT_EQ(level.GetHeight(), want.GetHeight()) << z.w << " x " << z.h << ", level " << p;
        for (int y = 0; y < want.GetHeight(); ++y)
          for (int x = 0; x < want.GetWidth(); ++x)
            ASSERT_EQ(*level.GetImagePtr(x, y), *want.GetImagePtr(x, y))
                << z.w << " x " << z.h << ", level " << p << " at " << x << ", " << y;
      };
      same(table, 0);
      if (z.w >= 2 && z.h >= 2) same(half, 1);
    });
  }
}

// The full level's rows through the lines fitted to the log table: the
// fit holds for the whole table (else the vector body is never taken), and
// every grey level at every row length and alignment maps to the table's
// value, the bytes around the row untouched, at every level.
TEST(AutoReadSymbol, LogRowsGiveTheTable) {
  ASSERT_TRUE(lumarix::mxc::LogTableLines().exact);
  const unsigned char* table = lumarix::mxc::LogTable();
  std::vector<unsigned char> source(512 + 64), out(512 + 128);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<unsigned char>(i * 7 + (i >> 8));
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel level) {
    for (std::size_t n : {1u, 31u, 32u, 33u, 63u, 64u, 65u, 100u, 256u, 300u, 512u})
      for (std::size_t from = 0; from < 40; from += 3)
        for (std::size_t to = 1; to < 40; to += 5) {
          std::fill(out.begin(), out.end(), 0xA5);
          lumarix::mxc::MapLogRow(source.data() + from, out.data() + to, n);
          int wrong = 0;
          for (std::size_t i = 0; i < out.size(); ++i) {
            const bool inside = i >= to && i < to + n;
            wrong += out[i] != (inside ? table[source[from + i - to]] : 0xA5);
          }
          ASSERT_EQ(wrong, 0) << testsupport::SimdLevelName(level) << " n " << n << " from " << from << " to " << to;
        }
  });
  // Every grey level, in one row.
  std::vector<unsigned char> all(256), mapped(256);
  for (int v = 0; v < 256; ++v) all[v] = static_cast<unsigned char>(255 - v);
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    lumarix::mxc::MapLogRow(all.data(), mapped.data(), all.size());
    for (int v = 0; v < 256; ++v) ASSERT_EQ(mapped[v], table[all[v]]) << "level " << int{all[v]};
  });
}

// The corner fits on a level of the reading's pyramid, from the same
// corners with other ranges and again, and on another reader's pyramid of
// the same image: each ends where a fit of its own range from those
// corners ends, whatever was fitted before.
TEST(AutoReadSymbol, FitsOfALevelDependOnTheirCornersAndRange) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  Placed s(mxtest::EncodeEcc200(3, "FIT AGAIN", 0), 6, 20, 320, 280, 160, 140);
  YMatrixCode first, second;
  char text[64];
  for (YMatrixCode* r : {&first, &second}) {
    YOk();
    r->AutoReadSymbol(&s.image, text, sizeof text);
    ASSERT_EQ(std::string(text), "FIT AGAIN");
  }
  // The corners that read, on level 1 and pulled a few pixels off.
  YMatrixCodeCandidate start = MatrixCodeTestAccess::Candidate(first, MatrixCodeTestAccess::Current(first));
  for (int i = 0; i < 4; ++i)
    start.x[i] = start.x[i] / 2 + (i % 2 ? 3 : -2), start.y[i] = start.y[i] / 2 + (i < 2 ? -3 : 2);
  const auto fit = [&](YMatrixCode& r, int range) {
    MatrixCodeTestAccess::SetCandidate(r, start);
    const float score = MatrixCodeTestAccess::Improve(r, 1, range);
    return std::pair{MatrixCodeTestAccess::Candidate(r, 0), score};
  };
  const auto same = [](const std::pair<YMatrixCodeCandidate, float>& a,
                       const std::pair<YMatrixCodeCandidate, float>& b) {
    for (int i = 0; i < 4; ++i)
      if (a.first.x[i] != b.first.x[i] || a.first.y[i] != b.first.y[i]) return false;
    return a.second == b.second;
  };
  // Ranges 8 and 1 end apart from these corners.
  const auto wide = fit(first, 8), narrow = fit(first, 1);
  EXPECT_FALSE(same(wide, narrow));
  EXPECT_TRUE(same(fit(first, 8), wide));
  EXPECT_TRUE(same(fit(first, 1), narrow));
  EXPECT_TRUE(same(fit(second, 1), narrow));
  EXPECT_TRUE(same(fit(second, 8), wide));
}

// One reader kept for many images of several sizes (its pyramid and edge
// images are reused between readings): with its description set back
// before each image, every reading matches that of a fresh reader, also
// after an image where nothing reads, and with the smoothing that borrows
// a level's edge image.
TEST(AutoReadSymbol, OneReaderForImagesOfSeveralSizes) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  TraceCapture trace(Y_TRACE_SILENT);
  std::deque<Placed> images;  // not movable: built in place
  images.emplace_back(mxtest::EncodeEcc200(3, "FIRST SIZE", 0), 6, 30, 400, 320, 250, 140);
  images.emplace_back(mxtest::EncodeEcc200(9, "SECOND, SMALLER IMAGE", 0), 4, -12, 260, 240, 130, 120);
  mxtest::Grid square;  // a dark square: candidates, nothing to read
  square.width = square.height = 12;
  square.dark.assign(144, 1);
  images.emplace_back(square, 5, 10, 300, 200, 150, 100);
  images.emplace_back(mxtest::EncodeEcc200(3, "FIRST SIZE", 0), 6, 30, 400, 320, 250, 140);
  // The first image's negative: the same quadrilaterals, other pixels.
  images.emplace_back(mxtest::EncodeEcc200(3, "FIRST SIZE", 0), 6, 30, 400, 320, 250, 140);
  for (int y = 0; y < 320; ++y)
    for (int x = 0; x < 400; ++x) {
      unsigned char* p = images.back().image.GetImagePtr(x, y);
      *p = static_cast<unsigned char>(255 - *p);
    }
  for (const unsigned smoothing : {0u, 3u}) {
    YMatrixCode kept;
    MatrixCodeTestAccess::SetBackgroundFilter(kept, 0, smoothing);
    for (std::size_t i = 0; i < images.size(); ++i) {
      YImage<unsigned char>& image = images[i].image;
      YMatrixCode fresh;
      MatrixCodeTestAccess::SetBackgroundFilter(fresh, 0, smoothing);
      char freshText[64], keptText[64];
      YOk();
      fresh.AutoReadSymbol(&image, freshText, sizeof freshText);
      const Y_ERRORS freshError = YGetError();
      kept.SetSymbolSize(MXC_SIZE_UNKNOWN);
      kept.SetContrast(MXC_CONTRAST_UNKNOWN);
      kept.SetFlipping(MXC_NOT_FLIPPED);
      YOk();
      kept.AutoReadSymbol(&image, keptText, sizeof keptText);
      ASSERT_EQ(YGetError(), freshError) << i << " " << smoothing;
      EXPECT_EQ(freshError == 0, i != 2) << i << " " << smoothing;
      EXPECT_EQ(std::string(keptText), std::string(freshText)) << i;
      EXPECT_EQ(kept.GetSymbolSize(), fresh.GetSymbolSize()) << i;
      ASSERT_EQ(kept.GetNumCorners(), fresh.GetNumCorners()) << i;
      for (unsigned c = 0; c < kept.GetNumCorners(); ++c) {
        float kx, ky, fx, fy;
        kept.GetCorner(c, kx, ky);
        fresh.GetCorner(c, fx, fy);
        EXPECT_EQ(kx, fx) << i << " " << c;
        EXPECT_EQ(ky, fy) << i << " " << c;
      }
    }
  }
}

// A symbol read in a region of a larger image: every drawing lands on the
// symbol in the whole image, the located outline as well as the candidate
// quadrilateral.
TEST(AutoReadSymbol, DrawingsAfterAReadingInARegionLandOnTheSymbol) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  // 16 x 16 modules of 6 pixels centred at (250, 140): outer edges at x 202
  // and 298, y 92 and 188 of the image.
  Placed s(mxtest::EncodeEcc200(3, "REGION", 0), 6, 0, 400, 320, 250, 140);
  YROIBW8 roi;
  roi.Attach(&s.image);
  roi.SetPlacement(150, 60, 200, 160);
  YMatrixCode r;
  char text[64];
  YOk();
  r.AutoReadSymbol(&roi, text, sizeof text);
  ASSERT_EQ(YGetError(), 0);
  ASSERT_EQ(std::string(text), "REGION");
  const int edges[4][2] = {{202, 92}, {298, 92}, {298, 188}, {202, 188}};
  // The first five points of a drawing trace a closed quadrilateral; each
  // of its corners lies at one of the symbol's.
  auto quadrilateral = [&](const char* what, void (YMatrixCode::*draw)(HDC, float, float, float, float)) {
    SCOPED_TRACE(what);
    HDC dc = CreateCompatibleDC(nullptr);
    lumarix::platform::SetRecording(dc, true);
    (r.*draw)(dc, 1.0f, 0.0f, 0.0f, 0.0f);
    const std::vector<std::string> calls = lumarix::platform::RecordedCalls(dc);
    DeleteDC(dc);
    ASSERT_GE(calls.size(), 5u);
    std::set<int> matched;
    for (int i = 0; i < 4; ++i) {
      int x = 0, y = 0;
      ASSERT_EQ(std::sscanf(calls[i].c_str() + calls[i].find('('), "(%d,%d)", &x, &y), 2) << calls[i];
      for (int k = 0; k < 4; ++k)
        if (std::abs(x - edges[k][0]) <= 3 && std::abs(y - edges[k][1]) <= 3) matched.insert(k);
    }
    EXPECT_EQ(matched.size(), 4u) << calls[0] << " " << calls[1] << " " << calls[2] << " " << calls[3];
  };
  quadrilateral("Draw", &YMatrixCode::Draw);
  quadrilateral("DrawPosition", &YMatrixCode::DrawPosition);
  roi.Detach();
}

// The error marks follow the grid: after a reading with errors they are
// drawn; a new search of the candidate leaves the ideal symbol (nothing
// marked); a digitizing of it marks the same modules again.
TEST(AutoReadSymbol, ErrorMarksAfterASearchAndAfterItsDigitizing) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  mxtest::Grid g = mxtest::EncodeEcc200(3, "MARKED", 0);
  // A light data module made dark in each of three rows (the data area
  // starts at (1, 1)).
  int spoiled = 0;
  for (const int row : {3, 7, 11})
    for (int col = 2; col < 9; ++col) {
      unsigned char& d = g.dark[static_cast<std::size_t>(row * g.width + col)];
      if (d == 0) {
        d = 1, ++spoiled;
        break;
      }
    }
  ASSERT_EQ(spoiled, 3);
  Placed s(g, 6, 0, 400, 320, 200, 160);
  auto marks = [](YMatrixCode& r) {
    HDC dc = CreateCompatibleDC(nullptr);
    lumarix::platform::SetRecording(dc, true);
    r.DrawErrors(dc, 1.0f);
    const std::size_t n = lumarix::platform::RecordedCalls(dc).size();
    DeleteDC(dc);
    return n;
  };
  YMatrixCode r;
  char text[64];
  YOk();
  r.AutoReadSymbol(&s.image, text, sizeof text);
  ASSERT_EQ(std::string(text), "MARKED");
  ASSERT_EQ(r.GetNumErrors(), 3u);
  const std::size_t read = marks(r);
  EXPECT_GT(read, 0u);
  const YMatrixCodeCandidate q = MatrixCodeTestAccess::Candidate(r, MatrixCodeTestAccess::Current(r));
  MatrixCodeTestAccess::SetCandidate(r, q);
  YOk();
  r.AutoFind();
  ASSERT_EQ(YGetError(), 0);
  ASSERT_EQ(r.GetSymbolSize(), MXC_SIZE_16);
  EXPECT_EQ(marks(r), 0u);
  r.AutoDigitize(0);
  EXPECT_EQ(r.GetNumErrors(), 3u);
  EXPECT_EQ(marks(r), read);
}

// The thresholds the automatic location measures replace only those the
// caller left to be computed: an absolute one stays as set.
TEST(AutoReadSymbol, AbsoluteThresholdsStayAsSet) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  const Placed s(mxtest::EncodeEcc200(1, "KEEP", 0), 8, 0, 240, 200, 120, 100);  // ink 0, paper 200
  // The level the location measures (in the logarithmic grey scale).
  YMatrixCode plain;
  char text[32];
  plain.AutoReadSymbol(&const_cast<YImage<unsigned char>&>(s.image), text, sizeof text);
  ASSERT_EQ(YGetError(), 0);
  const unsigned measured = plain.GetReadingThreshold();
  ASSERT_EQ(plain.GetLocationThreshold(), measured);
  ASSERT_TRUE(measured != 40 && measured != 60) << measured;
  const struct {
    MXC_THRESHOLD_MODES location, reading;
    bool keepLocation, keepReading;
  } cases[] = {
      {MXC_ABSOLUTE, MXC_ABSOLUTE, true, true},
      {MXC_MIN_RESIDUE, MXC_ABSOLUTE, false, true},
      {MXC_ABSOLUTE, MXC_READ_TIME, true, false},
      {MXC_READ_TIME, MXC_MIN_RESIDUE, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.location) + " " + std::to_string(c.reading));
    YMatrixCode r;
    r.SetLocationThresholdMode(c.location);
    r.SetReadingThresholdMode(c.reading);
    r.SetLocationThreshold(40);
    r.SetReadingThreshold(60);
    YOk();
    r.AutoReadSymbol(&const_cast<YImage<unsigned char>&>(s.image), text, sizeof text);
    ASSERT_EQ(YGetError(), 0);
    EXPECT_EQ(std::string(text), "KEEP");
    EXPECT_EQ(r.GetLocationThreshold(), c.keepLocation ? 40u : measured);
    EXPECT_EQ(r.GetReadingThreshold(), c.keepReading ? 60u : measured);
  }
}

}  // namespace
// The corner refinement samples the ring of border modules at every trial
// position: the vector body gives the plain worker's sums for blended and
// projective corners alike, near and past the image's edges (where the
// last pixels are read one by one) and through a map whose vanishing line
// crosses the ring, on images down to one pixel wide; a ring whose count
// is no multiple of eight ends with a step of four (mapped) or with the
// plain worker (blended), and one wider than the mapped body's column
// tables is mapped point by point.
TEST(SampleRing, EveryVectorLevelGivesThePlainSums) {
  std::mt19937 rng(11);
  for (const auto& image : {std::pair{640, 480}, std::pair{37, 29}, std::pair{3, 5}, std::pair{1, 1}}) {
    const int w = image.first, h = image.second;
    // The image ends where an unreadable page begins: a read past its last
    // pixel faults.
    const std::size_t bytes = static_cast<std::size_t>(w) * h, page = 4096;
    const std::size_t pages = (bytes + page - 1) / page + 1;
    auto* block = static_cast<std::uint8_t*>(
        mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(block, MAP_FAILED);
    ASSERT_EQ(mprotect(block + (pages - 1) * page, page, PROT_NONE), 0);
    std::uint8_t* pixels = block + (pages - 1) * page - bytes;
    for (std::size_t i = 0; i < bytes; ++i) pixels[i] = static_cast<std::uint8_t>(rng());
    struct Unmap {
      void* p;
      std::size_t n;
      ~Unmap() { munmap(p, n); }
    } unmap{block, pages * page};
    const lumarix::mxc::RingImage at{pixels, w, w, h};
    std::uniform_real_distribution<float> spread(-0.1f * w, 1.1f * w), jitter(-0.06f * w, 0.06f * w);
    for (const auto& size :
         {std::pair{10, 10}, std::pair{18, 8}, std::pair{11, 8}, std::pair{64, 64}, std::pair{200, 12}}) {
      for (const bool clock : {false, true}) {
        lumarix::mxc::RingPoints ring;
        lumarix::mxc::MakeRing(size.first, size.second, ring, clock);
        ASSERT_EQ(ring.count, clock ? size.first + size.second - 3 : 4 * (size.first + size.second));
        for (int trial = 0; trial < 100; ++trial) {
          float c[4][2];
          const float x0 = spread(rng), y0 = spread(rng), a = jitter(rng) * 4, b = jitter(rng) * 4;
          c[0][0] = x0, c[0][1] = y0, c[1][0] = x0 + a, c[1][1] = y0 + b, c[3][0] = x0 - b, c[3][1] = y0 + a;
          c[2][0] = c[1][0] + c[3][0] - x0, c[2][1] = c[1][1] + c[3][1] - y0;
          if (trial % 2 == 1) c[2][0] += jitter(rng), c[2][1] += jitter(rng);
          if (trial % 10 == 9) c[2][0] = c[2][1] = 5.0f * w;  // past the far corner
          const lumarix::mxc::Projective map(c);
          double k[8];
          map.Coefficients(k);
          const double* kk = trial % 2 == 1 ? k : nullptr;
          lumarix::mxc::RingSums plain;
          {
            testsupport::SimdLevelScope scope(testsupport::SimdLevel::kPlain);
            plain = lumarix::mxc::SampleRing(ring, c, kk, at);
          }
          testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
            const lumarix::mxc::RingSums v = lumarix::mxc::SampleRing(ring, c, kk, at);
            ASSERT_EQ(v.values, plain.values) << w << " x " << h << ", trial " << trial;
            ASSERT_EQ(v.squares, plain.squares) << w << " x " << h << ", trial " << trial;
            ASSERT_EQ(v.ink, plain.ink) << w << " x " << h << ", trial " << trial;
          });
        }
      }
    }
  }
}

// The clock ring holds the full ring's points of the two alternating sides
// (the top row and the last column), less the corners they share with the
// solid sides, with the same positions and inks; along each side the ink
// alternates, and the two sides meet on a light module (ECC 200) or a dark
// one (odd sizes).
TEST(MakeRing, ClockTracksAreTheAlternatingSidesOfTheRing) {
  for (const auto& size : {std::pair{10, 10}, std::pair{18, 8}, std::pair{11, 11}, std::pair{32, 8}}) {
    const int W = size.first, H = size.second;
    lumarix::mxc::RingPoints ring, clock;
    lumarix::mxc::MakeRing(W, H, ring);
    lumarix::mxc::MakeRing(W, H, clock, true);
    ASSERT_EQ(clock.count, W + H - 3) << W << " x " << H;
    std::map<std::pair<int, int>, bool> full;
    for (int i = 0; i < ring.count; ++i)
      full[{static_cast<int>(std::lround(ring.u[i] * (W - 1))), static_cast<int>(std::lround(ring.v[i] * (H - 1)))}] =
          ring.dark[i] != 0;
    std::map<std::pair<int, int>, bool> seen;
    for (int i = 0; i < clock.count; ++i) {
      const int j = static_cast<int>(std::lround(clock.u[i] * (W - 1)));
      const int r = static_cast<int>(std::lround(clock.v[i] * (H - 1)));
      EXPECT_TRUE((r == 0 && j >= 1 && j <= W - 1) || (j == W - 1 && r >= 0 && r <= H - 2)) << j << ", " << r;
      ASSERT_EQ(full.count(std::make_pair(j, r)), 1u) << j << ", " << r;
      EXPECT_EQ(clock.dark[i] != 0, full[std::make_pair(j, r)]) << j << ", " << r;
      seen[{j, r}] = clock.dark[i] != 0;
    }
    const auto at = [&](int j, int r) { return seen[std::make_pair(j, r)]; };
    EXPECT_EQ(at(W - 1, 0), W % 2 == 1) << W << " x " << H;
    for (int j = 2; j <= W - 1; ++j) EXPECT_NE(at(j, 0), at(j - 1, 0)) << j;
    for (int r = 1; r <= H - 2; ++r) EXPECT_NE(at(W - 1, r), at(W - 1, r - 1)) << r;
  }
}

#endif
