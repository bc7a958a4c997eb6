// Finder measures and the fine location of a symbol of known size, from a
// rough centre, on symbols turned and scaled in the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include <sys/mman.h>
#include <vector>

#include "YMatrixCode.h"
#include "YUnits.h"
#include "location/BorderRun.h"
#include "location/EdgeWalk.h"
#include "location/Finder.h"
#include "location/ModuleRows.h"
#include "location/Projective.h"
#include "location/Quads.h"
#include "model/Model.h"
#include "support/Symbols.h"
#include "SimdLevels.h"

struct MatrixCodeTestAccess {
  // What the rough location leaves: the mapped image and a centre.
  static void Rough(YMatrixCode& r, YImage<unsigned char>& image, float cx, float cy) {
    r.m_MappedImage.SetSize(image.GetWidth(), image.GetHeight());
    const unsigned char* lut = lumarix::mxc::LogTable();
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x) *r.m_MappedImage.GetImagePtr(x, y) = lut[*image.GetImagePtr(x, y)];
    r.m_f32CenterX = cx;
    r.m_f32CenterY = cy;
  }
};

namespace {

TEST(Finder, ThresholdAndScoreOfAPerfectWindow) {
  // A 10 x 10 symbol with its ring at one pixel per module.
  const int W = 10, H = 10;
  YImage<unsigned char> image(W + 2, H + 2);
  for (int r = 0; r < H + 2; ++r)
    for (int c = 0; c < W + 2; ++c) {
      const int m = lumarix::mxc::FinderModel(W, H, c, r);
      *image.GetImagePtr(c, r) = m == 1 ? 0 : 200;
    }
  EXPECT_EQ(lumarix::mxc::FinderThreshold(image, W, H, 0, 0), 100u);
  EXPECT_NEAR(lumarix::mxc::FinderScore(image, W, H, 0, 0), -1.0f, 1e-5);
  // Nd = 3 (W + H) / 2 - 3 dark modules on the border.
  int dark = 0;
  for (int r = 0; r < H + 2; ++r)
    for (int c = 0; c < W + 2; ++c) dark += lumarix::mxc::FinderModel(W, H, c, r) == 1;
  EXPECT_EQ(dark, 3 * (W + H) / 2 - 3);
}

struct Case {
  int sizeIndex;
  MXC_SYMBOL_SIZE size;
  const char* text;
};

TEST(FineLocation, TurnedSymbolsAreLocatedAndRead) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  for (const Case c : {Case{0, MXC_SIZE_10, "123"}, Case{9, MXC_SIZE_32, "FINE LOCATION OF A 32"}}) {
    const mxtest::Grid g = mxtest::EncodeEcc200(c.sizeIndex, c.text, 0);
    mxtest::Render how;
    how.pitch = 8;
    how.angleDeg = 5;
    how.width = g.width * 8 + 120;
    how.height = g.height * 8 + 100;
    how.cx = how.width / 2.0 + 3.3;
    how.cy = how.height / 2.0 - 2.1;
    YImage<unsigned char> image;
    mxtest::Draw(g, how, image);
    YMatrixCode r(c.size);
    r.SetCellPitch(8, 8);
    r.SetContrast(MXC_BLACK_ON_WHITE);
    // A rough centre a few pixels off.
    MatrixCodeTestAccess::Rough(r, image, static_cast<float>(how.cx) + 4, static_cast<float>(how.cy) - 3);
    YOk();
    r.FineLocation();
    ASSERT_EQ(YGetError(), 0);
    EXPECT_EQ(r.GetWorkImage().GetWidth(), g.width + 2);
    EXPECT_EQ(r.GetWorkImage().GetHeight(), g.height + 2);
    EXPECT_NEAR(r.GetSkew(), 5 * M_PI / 180, 0.02) << c.text;
    EXPECT_NEAR(r.GetCenterX(), how.cx, 1.5) << c.text;
    EXPECT_NEAR(r.GetCenterY(), how.cy, 1.5) << c.text;
    r.Digitize();
    ASSERT_EQ(YGetError(), 0) << c.text;
    EXPECT_EQ(r.GetNumForegroundModules() + r.GetNumBackgroundModules(), static_cast<unsigned>(g.width * g.height));
    char text[64];
    r.DecodeSymbol(text, sizeof text);
    EXPECT_EQ(std::string(text), c.text);
    EXPECT_EQ(r.GetNumErrors(), 0u);
  }
}

TEST(FineLocation, StepCountsChosenFromTheTolerance) {
  YMatrixCode r(MXC_SIZE_10);
  YImage<unsigned char> image(120, 120);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 120; ++x) *image.GetImagePtr(x, y) = static_cast<unsigned char>((x * 7 + y * 13) % 256);
  MatrixCodeTestAccess::Rough(r, image, 60, 60);
  YOk();
  r.FineLocation();
  EXPECT_NEAR(r.GetSkewStep(), YFromRadians(0.12566370f * 2 / 3), 1e-4);
  EXPECT_EQ(r.GetScaleStep(), 0.0f);
  YMatrixCode unknown;
  YOk();
  unknown.FineLocation();
  EXPECT_EQ(YGetError(), 10008);
  YOk();
  unknown.Digitize();
  EXPECT_EQ(YGetError(), 10008);
  char text[4] = "abc";
  YOk();
  unknown.DecodeSymbol(text, sizeof text);
  EXPECT_EQ(YGetError(), 10008);
  EXPECT_EQ(text[0], 0);
}

TEST(Digitize, ThresholdModesAndContrast) {
  // A work image of 12 x 12 (10 x 10 and its ring) with the ideal pattern.
  YMatrixCode r(MXC_SIZE_10);
  YImage<unsigned char>& work = r.GetWorkImage();
  work.SetSize(12, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) *work.GetImagePtr(x, y) = lumarix::mxc::FinderModel(10, 10, x, y) == 1 ? 40 : 180;
  r.SetContrast(MXC_BLACK_ON_WHITE);
  r.SetReadingThresholdMode(MXC_MIN_RESIDUE);
  r.Digitize();  // the data modules read as light: nothing to correct
  const unsigned t = r.GetReadingThreshold();
  EXPECT_GT(t, 40u);
  EXPECT_LE(t, 180u);
  r.SetReadingThresholdMode(MXC_ABSOLUTE);
  r.SetReadingThreshold(180);  // equal to the light level: light stays background
  r.Digitize();
  EXPECT_EQ(r.GetReadingThreshold(), 180u);
  EXPECT_EQ(r.GetNumForegroundModules(), 27u);
  // Unknown contrast reads as white on black: the light level is ink.
  r.SetContrast(MXC_CONTRAST_UNKNOWN);
  r.SetReadingThreshold(100);
  r.Digitize();
  EXPECT_EQ(r.GetNumForegroundModules(), 100u - 27u);
  r.SetReadingThresholdMode(MXC_READ_TIME);
  r.Digitize();
  EXPECT_EQ(r.GetReadingThreshold(), 110u);
}

// Candidate quadrilaterals must turn the same way at every corner by close
// to a right angle; on a coarse level whole-pixel corners of a small
// square are allowed the turn their rounding gives.
TEST(Candidates, CornerAngleTest) {
  const struct {
    const char* what;
    std::int32_t x[4], y[4];
    bool square;
  } cases[] = {
      {"large square", {0, 100, 100, 0}, {0, 0, 100, 100}, true},
      {"small turned square with rounded corners", {4, 11, 17, 8}, {9, 4, 12, 16}, true},
      {"large rhombus of 60 degrees", {0, 100, 150, 50}, {0, 0, 87, 87}, false},
      {"small rhombus of 45 degrees", {0, 10, 17, 7}, {0, 0, 7, 7}, false},
      {"turning the other way", {0, 0, 100, 100}, {0, 100, 100, 0}, false},
      {"twisted", {25, 36, 19, 10}, {16, 19, 30, 18}, false},
      {"two corners at one point", {0, 0, 10, 0}, {0, 0, 10, 10}, false},
  };
  for (const auto& c : cases) {
    YMatrixCodeCandidate q{};
    for (int i = 0; i < 4; ++i) q.x[i] = c.x[i], q.y[i] = c.y[i];
    EXPECT_EQ(lumarix::mxc::CornersSquare(q), c.square) << c.what;
  }
}

// A bar of ink a module beyond a side merges with the symbol on the coarse
// levels: the outline of both has the bar along one side and the gap after
// it. The symbol's own outline (its L, its clock tracks, then data), one
// with the quiet zone inside it, or one off the image, is no such border;
// in either contrast, on a coarse level's coordinates too.
TEST(Candidates, BarredBorderIsTheBarAndTheGap) {
  // A 16 x 16 module grid: the L along the left and bottom, the clock
  // tracks along the top and right, data from a fixed sequence.
  mxtest::Grid grid;
  grid.width = grid.height = 16;
  grid.dark.assign(256, 0);
  std::uint32_t seed = 12345;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) {
      seed = seed * 1103515245u + 12345u;
      bool ink = (seed >> 16) % 2 == 1;
      if (c == 0 || r == 15) ink = true;
      else if (r == 0) ink = c % 2 == 0;
      else if (c == 15) ink = r % 2 == 1;
      grid.dark[static_cast<std::size_t>(r * 16 + c)] = ink ? 1 : 0;
    }
  // Five pixels a module, the outline from 60 to 140; the bar three modules
  // thick, a module above the top and wider than the symbol.
  mxtest::Render how;
  how.pitch = 5;
  how.width = how.height = 200;
  YImage<unsigned char> dark, light;
  mxtest::Draw(grid, how, dark);
  for (int y = 40; y < 55; ++y)
    for (int x = 45; x < 155; ++x) *dark.GetImagePtr(x, y) = how.ink;
  light.SetSize(200, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) *light.GetImagePtr(x, y) = static_cast<unsigned char>(255 - *dark.GetImagePtr(x, y));
  const struct {
    const char* what;
    std::int32_t x[4], y[4];
    float scale;
    bool barred;
  } cases[] = {
      {"symbol and bar", {45, 155, 155, 45}, {40, 40, 140, 140}, 1, true},
      {"symbol and bar, turning the other way", {45, 45, 155, 155}, {40, 140, 140, 40}, 1, true},
      {"symbol and bar on the level above", {22, 77, 77, 22}, {20, 20, 70, 70}, 2, true},
      {"the symbol's outline", {60, 140, 140, 60}, {60, 60, 140, 140}, 1, false},
      {"the quiet zone inside", {50, 150, 150, 50}, {50, 50, 150, 150}, 1, false},
      {"sides under 16 pixels", {60, 74, 74, 60}, {60, 60, 74, 74}, 1, false},
      {"off the image", {-400, -200, -200, -400}, {-400, -400, -200, -200}, 1, false},
  };
  for (const auto& c : cases) {
    YMatrixCodeCandidate q{};
    for (int i = 0; i < 4; ++i) q.x[i] = c.x[i], q.y[i] = c.y[i];
    EXPECT_EQ(lumarix::mxc::BarredBorder(dark, q, c.scale), c.barred) << c.what;
    EXPECT_EQ(lumarix::mxc::BarredBorder(light, q, c.scale), c.barred) << c.what << ", light ink";
  }
}

// Each side fitted alone settles on the outline of a dark quadrilateral on
// a tilted plane, from corners a few pixels off, and gives the same corners
// at every vector level: the first fit of a reading walks the image, the
// later ones the full level's gradient plane the fits made (a reading's
// walks past a quarter of its pixels), and a pyramid changed since has its
// new pixels read, not the plane of the old ones.
TEST(Candidates, SettledSidesAreAlikeOnImageAndPlane) {
  const int w = 420, h = 400;
  YImage<unsigned char> image(w, h);
  // The outline with its corners (shifted right by `by` pixels).
  const double X[4] = {80, 330, 350, 60}, Y[4] = {70, 95, 330, 310};
  const auto draw = [&](int by) {
    unsigned seed = 4242;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        bool inside = true;
        for (int i = 0; i < 4; ++i) {
          const int e = (i + 1) % 4;
          inside = inside && (X[e] - X[i]) * (y - Y[i]) - (Y[e] - Y[i]) * (x - by - X[i]) >= 0;
        }
        seed = seed * 1103515245u + 12345u;
        *image.GetImagePtr(x, y) = static_cast<unsigned char>((inside ? 40 : 200) + (seed >> 16) % 30);
      }
  };
  struct Fit {
    bool settled;
    std::int32_t x[4], y[4];
  };
  const auto settle = [&](int off) {
    YMatrixCodeCandidate q{};
    const int d[4][2] = {{off, -off}, {-off, off}, {off, off}, {-off, -off}};
    for (int i = 0; i < 4; ++i)
      q.x[i] = static_cast<std::int32_t>(X[i]) + d[i][0], q.y[i] = static_cast<std::int32_t>(Y[i]) + d[i][1];
    Fit f{lumarix::mxc::SettleSides(image, q, 24), {}, {}};
    for (int i = 0; i < 4; ++i) f.x[i] = q.x[i], f.y[i] = q.y[i];
    return f;
  };
  // Fits from corners 3, 5, 2 and 3 pixels off, twice over, on each image.
  const int offs[] = {3, 5, 2, 3};
  std::vector<Fit> plain;
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel level) {
    std::size_t k = 0;
    for (const int by : {0, 12}) {
      draw(by);
      lumarix::mxc::PyramidChanged();
      for (int round = 0; round < 2; ++round)
        for (const int off : offs) {
          const Fit f = settle(off);
          if (level == testsupport::SimdLevel::kPlain) {
            ASSERT_TRUE(f.settled) << off;
            for (int i = 0; i < 4; ++i) {
              EXPECT_LE(std::abs(f.x[i] - (X[i] + by)), 2) << by << ": corner " << i << " from " << off;
              EXPECT_LE(std::abs(f.y[i] - Y[i]), 2) << by << ": corner " << i << " from " << off;
            }
            plain.push_back(f);
            continue;
          }
          ASSERT_LT(k, plain.size());
          const Fit& want = plain[k++];
          EXPECT_EQ(f.settled, want.settled);
          for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(f.x[i], want.x[i]) << by << ": corner " << i << " from " << off << ", round " << round;
            EXPECT_EQ(f.y[i], want.y[i]) << by << ": corner " << i << " from " << off << ", round " << round;
          }
        }
    }
  });
}

// The edge contrast of the candidate fit is the plain Bresenham walk with
// the positive and negative gradient summed apart, in every direction, up
// to the border and off it, at every vector level (segments of a few
// pixels, and long enough for several vector steps and a remainder, along
// and next to the border), read from the level or from its gradient plane.
TEST(Candidates, EdgeContrastIsThePlainWalk) {
  const int w = 150, h = 97;
  YImage<unsigned char> image(w, h);
  unsigned seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      *image.GetImagePtr(x, y) = static_cast<unsigned char>(((x / 5 + y / 3) % 2 ? 180 : 40) + (seed >> 16) % 60);
    }
  auto plain = [&](int x1, int y1, int x2, int y2, float& pos, float& neg) {
    pos = neg = 0;
    if (std::min({x1, y1, x2, y2}) < 1 || std::max(x1, x2) > w - 2 || std::max(y1, y2) > h - 2) return;
    const int dx = x2 - x1, dy = y2 - y1, adx = std::abs(dx), ady = std::abs(dy);
    if (dx == 0 && dy == 0) return;
    const int major = std::max(adx, ady), minor = std::min(adx, ady);
    const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
    int x = x1, y = y1, err = major / 2;
    long p = 0, n = 0;
    auto at = [&](int u, int v) { return static_cast<int>(*image.GetImagePtr(u, v)); };
    for (int i = 0; i <= major; ++i) {
      const long gx = at(x + 1, y) - at(x - 1, y), gy = at(x, y + 1) - at(x, y - 1);
      const long v = dy * gx - dx * gy;
      if (v > 0) p += v;
      else n -= v;
      (adx >= ady ? x : y) += adx >= ady ? sx : sy;
      err -= minor;
      if (err < 0) (adx >= ady ? y : x) += adx >= ady ? sy : sx, err += major;
    }
    const float len = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    pos = static_cast<float>(p) / len, neg = static_cast<float>(n) / len;
  };
  const lumarix::mxc::PixelRows rows(image);
  const int starts[][2] = {{20, 20}, {1, 1}, {w - 2, h - 2}, {3, h - 4}, {w - 2, 1}};
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    // The plane made at this level: each inner pixel's pair of central
    // differences (and none other written).
    std::vector<std::int32_t> plane(static_cast<std::size_t>(w) * h, 0x5A5A5A5A);
    lumarix::mxc::MakeGradientPlane(rows, plane.data());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool inner = x > 0 && y > 0 && x < w - 1 && y < h - 1;
        const auto at = [&](int u, int v) { return static_cast<int>(*image.GetImagePtr(u, v)); };
        const std::int32_t want =
            inner ? static_cast<std::int32_t>(static_cast<std::uint32_t>(at(x, y + 1) - at(x, y - 1)) << 16 |
                                              static_cast<std::uint16_t>(at(x + 1, y) - at(x - 1, y)))
                  : 0x5A5A5A5A;
        ASSERT_EQ(plane[static_cast<std::size_t>(y) * w + x], want) << x << "," << y;
      }
    int measured = 0;
    for (const auto& s : starts)
      for (int ey = -2; ey <= h + 1; ++ey)
        for (int ex = -2; ex <= w + 1; ex += ey % 3 == 0 || ey <= 1 || ey >= h - 2 ? 1 : 7) {
          float pos = -1, neg = -1, wantPos = -1, wantNeg = -1;
          lumarix::mxc::EdgeContrast(rows, s[0], s[1], ex, ey, pos, neg);
          plain(s[0], s[1], ex, ey, wantPos, wantNeg);
          ASSERT_EQ(pos, wantPos) << s[0] << "," << s[1] << " to " << ex << "," << ey;
          ASSERT_EQ(neg, wantNeg) << s[0] << "," << s[1] << " to " << ex << "," << ey;
          lumarix::mxc::EdgeContrast(rows, s[0], s[1], ex, ey, pos, neg, plane.data());
          ASSERT_EQ(pos, wantPos) << "plane " << s[0] << "," << s[1] << " to " << ex << "," << ey;
          ASSERT_EQ(neg, wantNeg) << "plane " << s[0] << "," << s[1] << " to " << ex << "," << ey;
          measured += pos > 0 || neg > 0;
        }
    EXPECT_GT(measured, 5000);
  });
}

// The edge walks of up to eight segments side by side, one a lane (the
// corner fit's), give each segment what its own walk gives, over the image
// and over its gradient plane: fans of segments sharing one end as the
// fit's trials walk them, segments along the border, of two pixels up to
// the longest the lanes take, in groups of eight and of fewer.
TEST(Candidates, LaneWalksAreTheSingleWalks) {
  if (lumarix::core::simd::Best() != lumarix::core::simd::Level::kAvx2) GTEST_SKIP() << "no AVX2";
  using lumarix::mxc::simd_avx2::kLaneMajor;
  const int w = kLaneMajor + 60, h = 90;
  YImage<unsigned char> image(w, h);
  unsigned seed = 777;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      *image.GetImagePtr(x, y) = static_cast<unsigned char>(((x / 4 + y / 6) % 2 ? 200 : 30) + (seed >> 16) % 50);
    }
  const lumarix::mxc::PixelRows rows(image);
  std::vector<std::int32_t> plane(static_cast<std::size_t>(w) * h);
  lumarix::mxc::MakeGradientPlane(rows, plane.data());
  std::vector<std::int32_t> x1, y1, x2, y2;
  const auto add = [&](int a, int b, int c, int d) {
    x1.push_back(a), y1.push_back(b), x2.push_back(c), y2.push_back(d);
  };
  // Fans of 16 from one corner to a moved corner and from it to the next,
  // moved along x and along y, in every direction.
  const int fans[][6] = {{10, 10, 60, 30, 40, 80}, {200, 70, 150, 20, 100, 60}, {30, 80, 35, 15, 90, 22}};
  for (const auto& f : fans)
    for (int alongX = 0; alongX < 2; ++alongX) {
      for (int t = -8; t <= 8; ++t)
        if (t != 0) add(f[0], f[1], f[2] + (alongX ? t : 0), f[3] + (alongX ? 0 : t));
      for (int t = -8; t <= 8; ++t)
        if (t != 0) add(f[2] + (alongX ? t : 0), f[3] + (alongX ? 0 : t), f[4], f[5]);
    }
  // Along the border, the longest the lanes take, the shortest.
  add(1, 1, w - 2, 1), add(1, h - 2, 1 + kLaneMajor, h - 3), add(w - 2, h - 2, w - 2 - kLaneMajor, 1);
  add(1, 1, 1, h - 2), add(w - 2, h - 2, w - 2, 1), add(5, 5, 6, 5), add(40, 40, 39, 41), add(7, 8, 7, 7);
  const int all = static_cast<int>(x1.size());
  // The lanes past the last segment read a copy of the first.
  for (std::size_t k = x1.size(); k % 8 != 0; ++k) add(x1[0], y1[0], x2[0], y2[0]);
  for (const bool onPlane : {false, true})
    for (const int n : {all, 1, 5, 8, 13}) {
      std::vector<float> pos(x1.size(), -1), neg(x1.size(), -1);
      lumarix::mxc::simd_avx2::LaneWalks(onPlane ? plane.data() : nullptr, rows.base, onPlane ? w : rows.pitch,
                                         {x1.data(), y1.data(), x2.data(), y2.data(), n}, pos.data(), neg.data());
      for (int i = 0; i < n; ++i) {
        float wantPos = -1, wantNeg = -1;
        lumarix::mxc::EdgeContrast(rows, x1[i], y1[i], x2[i], y2[i], wantPos, wantNeg);
        ASSERT_EQ(pos[i], wantPos) << (onPlane ? "plane " : "") << n << ": " << x1[i] << "," << y1[i] << " to " << x2[i]
                                   << "," << y2[i];
        ASSERT_EQ(neg[i], wantNeg) << (onPlane ? "plane " : "") << n << ": " << x1[i] << "," << y1[i] << " to " << x2[i]
                                   << "," << y2[i];
      }
    }
}

// The border points of the size search step their quotients on: the same
// truncated quotients as integer division, on either side of zero; their
// floors are those of std::floor.
TEST(Candidates, BlendStepsAndFloorsAreExact) {
  const struct {
    std::int64_t s0, s1, n;
  } blends[] = {{0, 0, 1},     {-7, 5, 3},    {5, -7, 4},    {-100, -1, 7},
                {1, 100, 143}, {-99, -3, 10}, {40, 40, 9},   {123456789012LL, -98765432109LL, 143},
                {-13, 13, 26}, {-1, 0, 2},    {17, -1, 143}, {-4000000, 4000001, 47}};
  for (const auto& b : blends) {
    lumarix::mxc::BlendWalk walk(b.s0, b.s1, b.n);
    for (std::int64_t u = 0; u < b.n; ++u, walk.Next()) {
      ASSERT_EQ(walk.Value(), ((b.n - u) * b.s0 + u * b.s1) / b.n) << b.s0 << " " << b.s1 << " " << b.n << " at " << u;
      // A walk that skips to u stands where the stepping one does, and
      // steps on alike.
      lumarix::mxc::BlendWalk skipped(b.s0, b.s1, b.n), stepped = walk;
      skipped.Skip(u);
      ASSERT_EQ(skipped.Value(), walk.Value()) << b.s0 << " " << b.s1 << " " << b.n << " skipped to " << u;
      skipped.Next(), stepped.Next();
      ASSERT_EQ(skipped.Value(), stepped.Value()) << b.s0 << " " << b.s1 << " " << b.n << " past " << u;
    }
  }
  const double values[] = {-2.5,
                           -2.0,
                           -0.5,
                           -1e-12,
                           -0.0,
                           0.0,
                           1e-12,
                           0.5,
                           2.0,
                           2.5,
                           1e15 + 0.5,
                           -1e15 - 0.5,
                           4503599627370495.5,
                           -4503599627370495.5,
                           1e17,
                           -1e17};
  for (double v : values) EXPECT_EQ(lumarix::mxc::FloorOf(v), static_cast<std::int64_t>(std::floor(v))) << v;
}

// A w x h level of pseudo-random pixels, rows w bytes apart, that ends
// where an unreadable page begins (pixels null when it cannot be made): a
// vector body that reads past its last pixel faults.
class GuardedLevel {
 public:
  GuardedLevel(int w, int h) {
    const std::size_t bytes = static_cast<std::size_t>(w) * h, page = 4096;
    size_ = ((bytes + page - 1) / page + 1) * page;
    void* map = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return;
    block_ = static_cast<unsigned char*>(map);
    if (mprotect(block_ + size_ - page, page, PROT_NONE) != 0) return;
    pixels = block_ + size_ - page - bytes;
    for (std::size_t i = 0; i < bytes; ++i) pixels[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
  }
  ~GuardedLevel() {
    if (block_ != nullptr) munmap(block_, size_);
  }
  GuardedLevel(const GuardedLevel&) = delete;
  GuardedLevel& operator=(const GuardedLevel&) = delete;
  unsigned char* pixels = nullptr;

 private:
  unsigned char* block_ = nullptr;
  std::size_t size_ = 0;
};

// The vector body of a blended border side reads the pixels the plain
// points do (blended, shifted to the level, clamped) and sums them alike,
// even and odd points apart, on a level that ends where an unreadable page
// begins; sides run either way, off the level and across zero, and their
// last points (fewer than eight) are read as well.
TEST(Candidates, VectorBorderSideSumsThePlainPoints) {
  if (lumarix::core::simd::Best() != lumarix::core::simd::Level::kAvx2) GTEST_SKIP() << "no AVX2";
  const int w = 53, h = 41;
  const GuardedLevel guarded(w, h);
  ASSERT_NE(guarded.pixels, nullptr);
  const unsigned char* pixels = guarded.pixels;
  const struct {
    int k;
    std::int64_t x0, y0, x1, y1;
    int n;
  } sides[] = {{0, 2, 3, 50, 38, 143},     {0, 50, 38, 2, 3, 9},        {1, 7, 90, 100, 4, 47},
               {2, -40, -9, 300, 170, 64}, {0, -500, 20, 500, 21, 131}, {3, 420, 330, 0, 0, 16},
               {0, 51, 39, 51, 39, 8},     {1, -3, 200, -3, -200, 103}, {0, 30, 1, 31, 39, 7}};
  const int loX = 1, hiX = w - 2, loY = 1, hiY = h - 2;
  for (const auto& s : sides) {
    std::int64_t want[4] = {}, got[4] = {};
    const int done =
        lumarix::mxc::simd_avx2::BlendedBorder(pixels, w, s.k, loX, hiX, loY, hiY, s.x0, s.y0, s.x1, s.y1, s.n, got);
    ASSERT_EQ(done, s.n) << s.n;
    for (int u = 0; u < done; ++u) {
      const std::int64_t fx = ((s.n - u) * s.x0 + u * s.x1) / s.n, fy = ((s.n - u) * s.y0 + u * s.y1) / s.n;
      const int x = std::clamp(static_cast<int>(fx >> s.k), loX, hiX),
                y = std::clamp(static_cast<int>(fy >> s.k), loY, hiY);
      const std::int64_t v = pixels[y * w + x];
      want[u % 2 * 2] += v, want[u % 2 * 2 + 1] += v * v;
    }
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(got[i], want[i]) << "side " << s.x0 << "," << s.y0 << " to " << s.x1 << "," << s.y1 << " sum " << i;
  }
}

// The vector bodies of the digitizing set each module as the plain loop
// does (its pixel, mapped or blended, truncated, shifted to the level and
// clamped, against the threshold, either way round), on a level that ends
// where an unreadable page begins, modules off the level included.
TEST(Candidates, VectorModuleRowsAreThePlainModules) {
  if (lumarix::core::simd::Best() != lumarix::core::simd::Level::kAvx2) GTEST_SKIP() << "no AVX2";
  const int w = 53, h = 41;
  const GuardedLevel guarded(w, h);
  ASSERT_NE(guarded.pixels, nullptr);
  const unsigned char* pixels = guarded.pixels;
  const int n = 40;
  double ux[n], uy[n], uw[n];
  float tx[n], ty[n], bx[n], by[n];
  for (int k = 0; k < n; ++k) {
    ux[k] = k * 3.7 - 20.5, uy[k] = 80.25 - k * 2.1, uw[k] = k * 0.004 - 0.05;
    tx[k] = k * 2.9f - 11.5f, ty[k] = 3.0f + k * 0.3f, bx[k] = k * 3.1f + 0.75f, by[k] = 95.0f - k * 0.2f;
  }
  // The last module of each step lands on the level's last pixel now and then.
  ux[31] = 2.0 * (w - 1), uy[31] = 2.0 * (h - 1), uw[31] = 0;
  for (const int shift : {0, 1})
    for (const unsigned threshold : {0u, 90u, 128u, 255u, 300u})
      for (const bool inkBelow : {true, false}) {
        const lumarix::mxc::simd_avx2::ModuleLevel level{pixels, w, w, h, shift, threshold, inkBelow, 0x20, 0xDB};
        ASSERT_TRUE(lumarix::mxc::simd_avx2::ModuleLevelFits(level));
        const auto module = [&](int x, int y) {
          x = std::clamp(x >> shift, 0, w - 1), y = std::clamp(y >> shift, 0, h - 1);
          return (pixels[y * w + x] < threshold) == inkBelow;
        };
        for (const double vw : {0.0, 0.02}) {
          unsigned char out[n];
          unsigned ink = 0;
          const int done =
              lumarix::mxc::simd_avx2::MappedModules(level, ux, uy, uw, 1.5, -2.25, vw, 0.5, 0.75, n - 3, out, ink);
          ASSERT_EQ(done, (n - 3) / 8 * 8);
          unsigned want = 0;
          for (int k = 0; k < done; ++k) {
            const double d = uw[k] + vw + 1;
            const bool on =
                module(static_cast<int>((ux[k] + 1.5 + 0.5) / d), static_cast<int>((uy[k] - 2.25 + 0.75) / d));
            want += on ? 1 : 0;
            EXPECT_EQ(out[k], on ? 0x20 : 0xDB) << k << " threshold " << threshold;
          }
          EXPECT_EQ(ink, want);
        }
        for (const float fi : {0.0f, 7.0f, 20.0f}) {
          unsigned char out[n];
          unsigned ink = 0;
          const float dh = 20.0f, up = dh - fi;
          const int done = lumarix::mxc::simd_avx2::BlendedModules(level, tx, ty, bx, by, up, fi, dh, n, out, ink);
          ASSERT_EQ(done, n);
          unsigned want = 0;
          for (int k = 0; k < done; ++k) {
            const bool on = module(static_cast<int>((up * tx[k] + fi * bx[k]) / dh),
                                   static_cast<int>((up * ty[k] + fi * by[k]) / dh));
            want += on ? 1 : 0;
            EXPECT_EQ(out[k], on ? 0x20 : 0xDB) << k << " threshold " << threshold;
          }
          EXPECT_EQ(ink, want);
        }
      }
}

// The vector body of a mapped side gives the very points of the map's own
// sums and divisions, along a column or a row either way, on tilted planes
// up to a steep one.
TEST(Candidates, VectorMappedSideIsTheMap) {
  if (lumarix::core::simd::Best() != lumarix::core::simd::Level::kAvx2) GTEST_SKIP() << "no AVX2";
  const double quads[][4][2] = {{{10, 12}, {310, 25}, {290, 330}, {5, 301}},
                                {{400, 50}, {700, 430}, {330, 760}, {40, 380}},
                                {{0.5, 0.25}, {1000, 3}, {600, 210}, {350, 199}}};
  for (const auto& q : quads) {
    const lumarix::mxc::Projective map(q);
    double k[8];
    map.Coefficients(k);
    const int n = 37;
    std::vector<lumarix::mxc::Projective::Terms> cols(n), rows(n);
    std::vector<double> cx(n), cy(n), cw(n), rx(n), ry(n), rw(n);
    for (int i = 0; i < n; ++i) {
      cols[i] = map.TermsOfU((i + 0.5) / n), rows[i] = map.TermsOfV((i + 0.5) / n);
      cx[i] = cols[i].x, cy[i] = cols[i].y, cw[i] = cols[i].w, rx[i] = rows[i].x, ry[i] = rows[i].y, rw[i] = rows[i].w;
    }
    for (const int m : {1, 4, 7, 36}) {
      for (const int dir : {1, -1}) {
        const int at = dir > 0 ? 0 : n - 1;
        const int fixed = 5;
        double fx[64], fy[64];
        // Rows varying along a fixed column, then columns along a fixed row.
        lumarix::mxc::simd_avx2::MapSide(rx.data(), ry.data(), rw.data(), at, dir, cx[fixed], cy[fixed], cw[fixed],
                                         k[2], k[5], m, fx, fy);
        for (int t = 0; t < m; ++t) {
          double x, y;
          map.Map(cols[fixed], rows[at + dir * t], x, y);
          EXPECT_EQ(fx[t], x) << m << " " << dir << " " << t;
          EXPECT_EQ(fy[t], y) << m << " " << dir << " " << t;
        }
        lumarix::mxc::simd_avx2::MapSide(cx.data(), cy.data(), cw.data(), at, dir, rx[fixed], ry[fixed], rw[fixed],
                                         k[2], k[5], m, fx, fy);
        for (int t = 0; t < m; ++t) {
          double x, y;
          map.Map(cols[at + dir * t], rows[fixed], x, y);
          EXPECT_EQ(fx[t], x) << m << " " << dir << " " << t;
          EXPECT_EQ(fy[t], y) << m << " " << dir << " " << t;
        }
      }
    }
  }
}

// The vector body of a mapped border side reads the pixels the plain points
// do (floors of the mapped points, shifted, clamped) and sums them alike, on
// a level that ends where an unreadable page begins, up to the last point;
// it stops at the first step with a point past 2^31 or no number, which the
// plain body reads.
TEST(Candidates, VectorMappedSideSumsThePlainPoints) {
  if (lumarix::core::simd::Best() != lumarix::core::simd::Level::kAvx2) GTEST_SKIP() << "no AVX2";
  const int w = 53, h = 41;
  const GuardedLevel guarded(w, h);
  ASSERT_NE(guarded.pixels, nullptr);
  const unsigned char* pixels = guarded.pixels;
  const int loX = 1, hiX = w - 2, loY = 1, hiY = h - 2;
  // Points across the level and off it, of negative fractions and whole
  // numbers; then one far out (or no number) at point `bad`.
  const double far[] = {3e9, -2147483649.0, std::nan(""), INFINITY, 2147483647.5};
  for (int k = 0; k < 3; ++k)
    for (const int m : {7, 8, 23, 64, 144})
      for (int bad = -1; bad < static_cast<int>(std::size(far)); ++bad) {
        std::vector<double> fx(static_cast<std::size_t>(m)), fy(static_cast<std::size_t>(m));
        for (int t = 0; t < m; ++t) {
          fx[t] = (t * 7.3 - 40.25) * (1 << k) + (t % 3 == 0 ? 0.0 : 0.5);
          fy[t] = (60.0 - t * 1.75) * (1 << k) - (t % 4 == 1 ? 0.125 : 0.0);
        }
        const int at = m / 2 + 1;
        if (bad >= 0 && at < m) (bad % 2 == 0 ? fx : fy)[at] = far[bad];
        std::int64_t want[4] = {}, got[4] = {};
        const int done =
            lumarix::mxc::simd_avx2::MappedBorder(pixels, w, k, loX, hiX, loY, hiY, fx.data(), fy.data(), m, got);
        const bool stops = bad >= 0 && at < m && bad != 4;
        EXPECT_EQ(done, stops ? at / 8 * 8 : m) << m << " " << bad;
        for (int t = 0; t < done; ++t) {
          const int x = std::clamp(static_cast<int>(lumarix::mxc::FloorOf(fx[t]) >> k), loX, hiX),
                    y = std::clamp(static_cast<int>(lumarix::mxc::FloorOf(fy[t]) >> k), loY, hiY);
          const std::int64_t v = pixels[y * w + x];
          want[t % 2 * 2] += v, want[t % 2 * 2 + 1] += v * v;
        }
        for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], want[i]) << m << " " << bad << " k " << k << " sum " << i;
      }
}

}  // namespace
