// Features computed on hand-checked shapes, laziness, convex hulls, the
// caliper box and the contour measures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "YObject.h"
#include "blob_fixtures.h"

using namespace blobtest;

namespace {

struct Degrees {
  Degrees() { YSetAngleUnit(Y_ANGLE_UNIT_DEGREES); }
  ~Degrees() { YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS); }
};

// One object from the painted rows, analysed for every feature id.
struct Analysed {
  Quiet q;
  Degrees d;
  YImageBW8 img;
  YCodedImage c;
  explicit Analysed(const std::vector<std::string>& rows) {
    Paint(img, rows, 200);
    c.SetThreshold(100);
    EXPECT_EQ(ObjBuildObjects(&img, &c), 0);
    short ids[50] = {};
    for (short id = 1; id <= 48; ++id) ids[id - 1] = id;
    for (int k = 0; k < 50; k += 10)
      EXPECT_EQ(ObjAnalyseObjects(&c, ids[k], ids[k + 1], ids[k + 2], ids[k + 3], ids[k + 4], ids[k + 5], ids[k + 6],
                                  ids[k + 7], ids[k + 8], ids[k + 9]),
                0);
  }
  float F(int id) { return FloatFeature(c, id, 0); }
  int I(int id) { return IntFeature(c, id, 0); }
};

TEST(Features, SinglePixel) {
  Analysed a({"....", "..#.", "...."});
  EXPECT_EQ(a.I(OBJ_AREA), 1);
  EXPECT_EQ(a.I(OBJ_CLASS), 1);
  EXPECT_EQ(a.I(OBJ_RUNS_NUMBER), 1);
  EXPECT_EQ(a.I(48), 0);
  EXPECT_EQ(a.I(OBJ_CONTOUR_X), 2);
  EXPECT_EQ(a.I(OBJ_CONTOUR_Y), 1);
  EXPECT_EQ(a.I(OBJ_PIXEL_MIN), 200);
  EXPECT_EQ(a.I(OBJ_PIXEL_MAX), 200);
  const std::vector<std::pair<int, float>> expected = {
      {OBJ_GRAVITY_CENTER_X, 2},
      {OBJ_GRAVITY_CENTER_Y, 1},
      {OBJ_LIMIT_CENTER_X, 2},
      {OBJ_LIMIT_CENTER_Y, 1},
      {OBJ_LIMIT_WIDTH, 1},
      {OBJ_LIMIT_HEIGHT, 1},
      {OBJ_LIMIT45_WIDTH, 0.70710677f},
      {OBJ_LIMIT45_HEIGHT, 0.70710677f},
      {OBJ_LIMIT45_CENTER_X, 2},
      {OBJ_LIMIT45_CENTER_Y, 1},
      {OBJ_SIGMA_X, 0},
      {OBJ_SIGMA_Y, 0},
      {OBJ_SIGMA_XY, 0},
      {OBJ_SIGMA_XX, 0},
      {OBJ_SIGMA_YY, 0},
      {OBJ_ELLIPSE_WIDTH, 0},
      {OBJ_ELLIPSE_HEIGHT, 0},
      {OBJ_ELLIPSE_ANGLE, 0},
      {OBJ_FERET_WIDTH, 0},
      {OBJ_FERET_HEIGHT, 0},
      {OBJ_FERET_CENTER_X, 2},
      {OBJ_FERET_CENTER_Y, 1},
      {OBJ_FERET_ANGLE, 0},
      {OBJ_CENTROID_X, 2},
      {OBJ_CENTROID_Y, 1},
      {OBJ_PIXEL_GRAY_AVERAGE, 200},
      {OBJ_PIXEL_GRAY_VARIANCE, 0},
      {OBJ_LIMIT22_CENTER_X, 2},
      {OBJ_LIMIT68_CENTER_Y, 1},
  };
  for (auto [id, value] : expected) EXPECT_NEAR(a.F(id), value, 1e-4) << "feature " << id;
}

TEST(Features, HorizontalAndVerticalLines) {
  const int L = 7;
  Analysed h({"#######"});
  EXPECT_FLOAT_EQ(h.F(OBJ_LIMIT_WIDTH), L);
  EXPECT_FLOAT_EQ(h.F(OBJ_LIMIT_HEIGHT), 1);
  EXPECT_NEAR(h.F(OBJ_LIMIT45_WIDTH), L * 0.70710677f, 1e-5);
  EXPECT_NEAR(h.F(OBJ_LIMIT45_HEIGHT), L * 0.70710677f, 1e-5);
  EXPECT_FLOAT_EQ(h.F(OBJ_SIGMA_X), 0);
  EXPECT_NEAR(h.F(OBJ_SIGMA_Y), (L * L - 1) / 12.0f, 1e-5);
  EXPECT_FLOAT_EQ(h.F(OBJ_SIGMA_XY), 0);
  EXPECT_FLOAT_EQ(h.F(OBJ_ELLIPSE_ANGLE), 0);
  EXPECT_NEAR(h.F(OBJ_ELLIPSE_WIDTH), 4 * std::sqrt((L * L - 1) / 12.0f), 1e-5);

  Analysed v({"#", "#", "#", "#"});
  EXPECT_FLOAT_EQ(v.F(OBJ_SIGMA_XY), 0);
  EXPECT_GT(v.F(OBJ_SIGMA_X), v.F(OBJ_SIGMA_Y));
  EXPECT_FLOAT_EQ(v.F(OBJ_ELLIPSE_ANGLE), 90);

  Analysed line({"#####"});  // (0,0) to (4,0)
  EXPECT_NEAR(line.F(OBJ_FERET_WIDTH), 0, 1e-5);
  EXPECT_NEAR(line.F(OBJ_FERET_HEIGHT), 4, 1e-5);
  EXPECT_NEAR(line.F(OBJ_FERET_CENTER_X), 2, 1e-5);
  EXPECT_NEAR(line.F(OBJ_FERET_CENTER_Y), 0, 1e-5);
  EXPECT_NEAR(line.F(OBJ_FERET_ANGLE), -90, 1e-4);
}

TEST(Features, Block4x3) {
  Analysed b({"####", "####", "####"});
  EXPECT_FLOAT_EQ(b.F(OBJ_LIMIT_CENTER_X), 1.5f);
  EXPECT_FLOAT_EQ(b.F(OBJ_LIMIT_CENTER_Y), 1.0f);
  EXPECT_FLOAT_EQ(b.F(OBJ_LIMIT_WIDTH), 4);
  EXPECT_FLOAT_EQ(b.F(OBJ_LIMIT_HEIGHT), 3);
  EXPECT_NEAR(b.F(OBJ_FERET_WIDTH), 2, 1e-5);
  EXPECT_NEAR(b.F(OBJ_FERET_HEIGHT), 3, 1e-5);
  EXPECT_NEAR(b.F(OBJ_FERET_CENTER_X), 1.5, 1e-5);
  EXPECT_NEAR(b.F(OBJ_FERET_CENTER_Y), 1, 1e-5);
  EXPECT_NEAR(b.F(OBJ_FERET_ANGLE), -90, 1e-4);
  // Column variance of 0..3 and row variance of 0..2.
  EXPECT_NEAR(b.F(OBJ_SIGMA_Y), 1.25f, 1e-5);
  EXPECT_NEAR(b.F(OBJ_SIGMA_X), 2.0f / 3.0f, 1e-5);
}

TEST(Features, LimitAngleBoxesBoundRunsAtEveryAngle) {
  Quiet q;
  Degrees d;
  YImageBW8 img;
  Paint(img, {"#####", "#####"});
  for (float angle : {0.0f, 30.0f, 90.0f, 135.0f, -45.0f}) {
    YCodedImage c;
    c.SetThreshold(100);
    c.SetLimitAngle(angle);
    ObjBuildObjects(&img, &c);
    ASSERT_EQ(ObjAnalyseObjects(&c, OBJ_LIMIT_ANGLED), 0);
    // Turned by a multiple of 90 degrees the box spans the pixel centres
    // (4 x 1), the added unit being one 65536th of a pixel in fixed point.
    const float w = FloatFeature(c, OBJ_LIMIT_ANGLED_WIDTH, 0), h = FloatFeature(c, OBJ_LIMIT_ANGLED_HEIGHT, 0);
    if (angle == 0.0f) {
      EXPECT_NEAR(w, 4, 1e-3);
      EXPECT_NEAR(h, 1, 1e-3);
    } else if (angle == 90.0f) {
      EXPECT_NEAR(w, 1, 1e-3);
      EXPECT_NEAR(h, 4, 1e-3);
    }
    EXPECT_NEAR(FloatFeature(c, OBJ_LIMIT_ANGLED_CENTER_X, 0), 2.0f, 1e-3) << angle;
    EXPECT_NEAR(FloatFeature(c, OBJ_LIMIT_ANGLED_CENTER_Y, 0), 0.5f, 1e-3) << angle;
  }
}

TEST(Features, ComputedOnlyOnceAndDependenciesFirst) {
  Quiet q;
  Degrees d;
  YImageBW8 img;
  Paint(img, {"##...#", "##..##", "....##"});
  YCodedImage c;
  c.SetThreshold(100);
  ObjBuildObjects(&img, &c);
  ASSERT_EQ(ObjAnalyseObjects(&c, OBJ_LIMIT_HEIGHT), 0);
  EXPECT_FLOAT_EQ(FloatFeature(c, OBJ_LIMIT_WIDTH, 0), 2);  // the whole group
  // A value written by hand survives a repeated request.
  c.SetObjectFeature(OBJ_LIMIT_WIDTH, 0, 99.0f);
  c.SetObjectFeature(OBJ_LIMIT_CENTER_X, 1, 77.0f);
  ASSERT_EQ(ObjAnalyseObjects(&c, OBJ_LIMIT), 0);
  EXPECT_FLOAT_EQ(FloatFeature(c, OBJ_LIMIT_WIDTH, 0), 99);
  EXPECT_FLOAT_EQ(FloatFeature(c, OBJ_LIMIT_CENTER_X, 1), 77);
  // The ellipse angle needs the moments: they are computed for every object.
  ASSERT_EQ(ObjAnalyseObjects(&c, OBJ_ELLIPSE_ANGLE), 0);
  for (int i = 0; i < 2; ++i)
    for (int id : {OBJ_SIGMA_X, OBJ_SIGMA_Y, OBJ_SIGMA_XY, OBJ_SIGMA_XX}) FloatFeature(c, id, i);
  EXPECT_NEAR(FloatFeature(c, OBJ_ELLIPSE_ANGLE, 1), 71.5651f, 1e-2);  // 90 - atan(1/3)
  EXPECT_EQ(ObjAnalyseObjects(&c, 0), 0);
  EXPECT_EQ(ObjAnalyseObjects(&c, OBJ_AREA, 49), 3003);
  int area = 0;
  EXPECT_EQ(c.GetObjectFeature(OBJ_AREA, 1, area), 0);  // computed before the bad id
}

TEST(Features, SumsOfWideObjectsDoNotOverflow) {
  Quiet q;
  // Two rows of 40000 pixels: sums of columns and of grey-weighted columns,
  // and fixed-point projections, all pass 32 bits.
  YImageBW8 img(40000, 2);
  ImgCopy(255, &img);
  YCodedImage c;
  c.SetThreshold(100);
  ASSERT_EQ(ObjBuildObjects(&img, &c), 0);
  ASSERT_EQ(ObjAnalyseObjects(&c, OBJ_GRAVITY_CENTER_X, OBJ_CENTROID_X, OBJ_LIMIT_ANGLED, OBJ_PIXEL_GRAY_AVERAGE), 0);
  EXPECT_FLOAT_EQ(FloatFeature(c, OBJ_GRAVITY_CENTER_X, 0), 19999.5f);
  EXPECT_FLOAT_EQ(FloatFeature(c, OBJ_CENTROID_X, 0), 19999.5f);
  EXPECT_FLOAT_EQ(FloatFeature(c, OBJ_CENTROID_Y, 0), 0.5f);
  EXPECT_FLOAT_EQ(FloatFeature(c, OBJ_PIXEL_GRAY_AVERAGE, 0), 255.0f);
  EXPECT_NEAR(FloatFeature(c, OBJ_LIMIT_ANGLED_WIDTH, 0), 39999.0f, 0.01f);
  EXPECT_NEAR(FloatFeature(c, OBJ_LIMIT_ANGLED_CENTER_X, 0), 19999.5f, 0.01f);
}

TEST(Features, GreyFeaturesCheckTheSource) {
  Quiet q;
  YImageBW16 labels(3, 1);
  labels.SetPixel(2, 1, 0);
  YCodedImage c;
  ObjBuildLabeledObjects(&labels, &c);
  EXPECT_EQ(ObjAnalyseObjects(&c, OBJ_PIXEL_GRAY_AVERAGE), 1402);
  EXPECT_EQ(ObjAnalyseObjects(&c, OBJ_CENTROID_X), 1402);
  EXPECT_EQ(ObjAnalyseObjects(&c, OBJ_AREA, OBJ_LIMIT), 0);

  // A source smaller than the runs: refused, not read outside it.
  YImageBW8 img;
  Paint(img, {"...", "...", "..#"});
  YCodedImage d;
  d.SetThreshold(100);
  ObjBuildObjects(&img, &d);
  YImageBW8 small(2, 2);
  d.SetSourceImage(&small);
  EXPECT_EQ(ObjAnalyseObjects(&d, OBJ_PIXEL_MAX), 1403);
  EXPECT_EQ(ObjAnalyseObjects(&d, OBJ_PIXEL_GRAY_VARIANCE), 1403);
}

// The hull of one object made of the given runs, chained in that order.
std::vector<std::pair<int, int>> Hull(const std::vector<YRunData>& runs) {
  YCodedImage c;
  for (YRunData r : runs) c.AddRun(&r);
  for (YListItem* it = c.GetFirstRunPtr(); it; it = c.GetNextRunPtr(it))
    c.GetRunDataPtr(it)->m_pNextRun = c.GetNextRunPtr(it);
  YObjectData o{1, 0, static_cast<int>(runs.size()), 0, c.GetFirstRunPtr(), c.GetLastRunPtr()};
  c.AddObj(&o);
  YPathVector hull;
  c.ObjectConvexHull(c.GetFirstObjPtr(), &hull);
  std::vector<std::pair<int, int>> out;
  for (unsigned i = 0; i < hull.GetNumElements(); ++i) out.push_back({hull.GetDataPtr()[i].x, hull.GetDataPtr()[i].y});
  return out;
}

TEST(ConvexHull, WorkedCases) {
  Quiet q;
  using P = std::vector<std::pair<int, int>>;
  EXPECT_EQ(Hull({{0, 0, 2, 1, 0, nullptr}, {0, 1, 2, 1, 0, nullptr}}), (P{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  EXPECT_EQ(Hull({{2, 0, 1, 1, 0, nullptr}, {1, 1, 3, 1, 0, nullptr}, {2, 2, 1, 1, 0, nullptr}}),
            (P{{1, 1}, {2, 2}, {3, 1}, {2, 0}}));
  EXPECT_EQ(
      Hull({{3, 0, 1, 1, 0, nullptr}, {2, 1, 1, 1, 0, nullptr}, {1, 2, 1, 1, 0, nullptr}, {0, 3, 1, 1, 0, nullptr}}),
      (P{{0, 3}, {3, 0}}));
  EXPECT_EQ(Hull({{9, 4, 1, 1, 0, nullptr}, {2, 5, 4, 1, 0, nullptr}, {2, 6, 3, 1, 0, nullptr}}),
            (P{{2, 5}, {2, 6}, {4, 6}, {9, 4}}));
  EXPECT_EQ(Hull({{5, 5, 1, 1, 0, nullptr}}), (P{{5, 5}, {5, 5}}));
}

// Runs in row order take the one-pass chain over each row's ends; runs out
// of row order gather each row's ends in a slot per row; runs spread over
// many more rows than there are runs take the general sorting way. Every
// way gives the same hull on random objects of every shape, flat ones
// included: the same runs in row order and reversed, and reversed with
// copies of one run added (the same points, but runs enough for the slots
// when the rows are far apart).
TEST(ConvexHull, RowChainSlotsAndSortingAgreeOnRandomRuns) {
  Quiet q;
  std::mt19937 rng(5);
  for (int trial = 0; trial < 60; ++trial) {
    const int rows = 1 + static_cast<int>(rng() % (trial % 3 == 0 ? 3 : 40));
    const int y0 = static_cast<int>(rng() % 50), shape = static_cast<int>(rng() % 4);
    const int gap = trial % 2 ? 20 : 1;
    // Ends past 16 bits wrap: the row chain then differs (its right end is
    // the largest wrapped end), the slots and the sorting way do not.
    const bool wrapping = trial % 10 == 9;
    const int x0 = wrapping ? 32750 : 0;
    std::vector<YRunData> runs;
    for (int r = 0; r < rows; ++r) {
      const int perRow = 1 + static_cast<int>(rng() % 3);
      for (int k = 0; k < perRow; ++k) {
        int start = x0 + static_cast<int>(rng() % 60), length = 1 + static_cast<int>(rng() % 25);
        if (shape == 0) start = 10, length = 1;               // one column
        if (shape == 1) start = 3 * r, length = 1 + (k > 0);  // a slanted line
        runs.push_back({start, y0 + gap * r, length, 1, 0, nullptr});
      }
    }
    const auto inOrder = Hull(runs);
    std::reverse(runs.begin(), runs.end());
    const auto reversed = Hull(runs);
    runs.insert(runs.end(), static_cast<std::size_t>(gap * rows), runs.front());
    const auto padded = Hull(runs);
    ASSERT_EQ(reversed, padded) << "trial " << trial;
    if (!wrapping) {
      ASSERT_EQ(inOrder, reversed) << "trial " << trial;
    }
  }
}

// Objects that met while they were built chain the runs of the one merged
// in after their own, out of row order: their hull is that of the same runs
// in row order.
TEST(ConvexHull, MergedObjectsGiveTheHullOfTheirRunsInRowOrder) {
  Quiet q;
  std::mt19937 rng(17);
  int merged = 0;
  for (OBJECT_CONNEXITY connexity : {OBJ_CONNEXITY_8, OBJ_CONNEXITY_4}) {
    YImageBW8 img(80, 60);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x) img.SetPixel(rng() % 5 < 3 ? 255 : 0, x, y);
    YCodedImage c;
    c.SetThreshold(100);
    c.SetConnexity(connexity);
    ASSERT_EQ(ObjBuildObjects(&img, &c), 0);
    YPathVector hull;
    for (YListItem* it = c.GetFirstObjPtr(); it; it = c.GetNextObjPtr(it)) {
      std::vector<YRunData> runs;
      YListItem* run = c.GetObjFirstRunPtr(it);
      for (int k = 0; k < c.GetNumObjectRuns(it); ++k, run = c.GetNextRunPtr(run))
        runs.push_back(*c.GetRunDataPtr(run));
      const auto byRow = [](const YRunData& a, const YRunData& b) { return a.m_n32Row < b.m_n32Row; };
      if (std::is_sorted(runs.begin(), runs.end(), byRow)) continue;
      ++merged;
      c.ObjectConvexHull(it, &hull);
      std::vector<std::pair<int, int>> got;
      for (unsigned i = 0; i < hull.GetNumElements(); ++i)
        got.push_back({hull.GetDataPtr()[i].x, hull.GetDataPtr()[i].y});
      std::stable_sort(runs.begin(), runs.end(), byRow);
      ASSERT_EQ(got, Hull(runs)) << "object " << c.GetObjDataPtr(it)->m_n32ObjNum;
    }
  }
  EXPECT_GT(merged, 5);
}

TEST(ConvexHull, ContainsEveryPixelOfRandomBlobs) {
  Quiet q;
  std::mt19937 rng(11);
  YImageBW8 img(60, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) img.SetPixel(rng() % 3 ? 255 : 0, x, y);
  YCodedImage c;
  c.SetThreshold(100);
  ObjBuildObjects(&img, &c);
  YPathVector hull;
  for (YListItem* it = c.GetFirstObjPtr(); it; it = c.GetNextObjPtr(it)) {
    c.ObjectConvexHull(it, &hull);
    const YPath* p = hull.GetDataPtr();
    const int n = static_cast<int>(hull.GetNumElements());
    YListItem* run = c.GetObjFirstRunPtr(it);
    for (int k = 0; k < c.GetNumObjectRuns(it); ++k, run = c.GetNextRunPtr(run)) {
      const YRunData* r = c.GetRunDataPtr(run);
      for (int x : {r->m_n32Start, r->m_n32Start + r->m_n32Length - 1})
        for (int e = 0; e < n && n > 2; ++e) {
          const YPath& a = p[e];
          const YPath& b = p[(e + 1) % n];
          // Counterclockwise on screen: every point on the left of each edge (y down).
          const long long cross =
              static_cast<long long>(b.x - a.x) * (r->m_n32Row - a.y) - static_cast<long long>(b.y - a.y) * (x - a.x);
          EXPECT_LE(cross, 0);
        }
    }
  }
}

YPathVector Chain(const std::vector<std::pair<int, int>>& points) {
  YPathVector v;
  for (auto [x, y] : points) v.AddElement(YPath{static_cast<short>(x), static_cast<short>(y)});
  return v;
}

TEST(Contour, WorkedCases) {
  Quiet q;
  YPathVector ring = Chain({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}});
  int area = 0;
  float x = 0, y = 0, rows = 0, cols = 0, cov = 0;
  ObjContourInertia(&ring, area, x, y, rows, cols, cov);
  EXPECT_EQ(area, 9);
  EXPECT_FLOAT_EQ(x, 1);
  EXPECT_FLOAT_EQ(y, 1);
  EXPECT_NEAR(rows, 2.0f / 3.0f, 1e-6);
  EXPECT_NEAR(cols, 2.0f / 3.0f, 1e-6);
  EXPECT_NEAR(cov, 0, 1e-6);

  YPathVector clockwise = Chain({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  ObjContourArea(&clockwise, area);
  EXPECT_EQ(area, 4);
  YPathVector counter = Chain({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  ObjContourArea(&counter, area);
  EXPECT_EQ(area, 0);
  ObjContourInertia(&counter, area, x, y, rows, cols, cov);
  EXPECT_EQ(area, -1);
  EXPECT_EQ(x, 0);
  YPathVector segment = Chain({{4, 4}, {4, 5}});
  ObjContourGravityCenter(&segment, area, x, y);
  EXPECT_EQ(area, 2);
  EXPECT_FLOAT_EQ(x, 4);
  EXPECT_FLOAT_EQ(y, 4.5f);
}

TEST(Contour, BrokenChainsFailInsteadOfTurning) {
  Quiet q;
  YPathVector empty;
  int area = -7;
  ObjContourArea(&empty, area);
  EXPECT_EQ(YGetError(), 1613);
  for (const auto& points :
       std::vector<std::vector<std::pair<int, int>>>{{{0, 0}, {1, 0}, {1, 1}, {1, 1}},  // last two points equal
                                                     {{0, 0}, {3, 0}, {3, 1}},  // a step longer than a neighbour
                                                     {{0, 0}, {1, 0}, {1, 0}, {1, 1}}}) {  // a repeated point inside
    YPathVector chain = Chain(points);
    area = -7;
    ObjContourArea(&chain, area);
    EXPECT_EQ(YGetError(), 1505);
    EXPECT_EQ(area, -7);
  }
}

}  // namespace
