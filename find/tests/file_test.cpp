#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "FindFixtures.h"
#include "TempFiles.h"
#include "YError.h"
#include "YFind.h"

namespace {

struct Learnt {
  YImageBW8 img{100, 100};
  YFind f;
  explicit Learnt(bool withDontCare = false) {
    findtest::FillBackground(img, 70, 8);
    findtest::DrawPattern(img, 50, 50, 0, 1, 18);
    YROIBW8 pattern(&img, 27, 27, 46, 46);
    f.SetMaxInstances(2);
    f.SetMinScore(0.25f);
    if (withDontCare) {
      YImageBW8 dc(100, 100);
      for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) *dc.GetImagePtr(x, y) = x < 55 ? 200 : 20;
      f.Learn(&pattern, &dc);
    } else {
      f.Learn(&pattern);
    }
  }
};

struct Scene {
  YImageBW8 img{160, 140};
  Scene(double cx, double cy) {
    findtest::FillBackground(img, 70, 12);
    findtest::DrawPattern(img, cx, cy, 0, 1, 18);
  }
};

// A learnt finder, the bytes of its model file, and a search made after
// saving it (what a failed load must leave in place).
struct SavedThenSearched {
  Learnt l;
  std::vector<unsigned char> bytes;
  unsigned instances = 0;
  SavedThenSearched() {
    testsupport::TempFile good(".fnd");
    l.f.Save(good.path.c_str());
    bytes = testsupport::ReadAll(good.path);
    Scene scene(80, 70);
    l.f.Find(&scene.img);
    instances = l.f.GetNumInstances();
  }
};

void ExpectSameModel(YFind& a, YFind& b) {
  EXPECT_EQ(a.GetLevelCount(), b.GetLevelCount());
  EXPECT_EQ(a.GetMaxInstances(), b.GetMaxInstances());
  EXPECT_EQ(a.GetMinScore(), b.GetMinScore());
  EXPECT_EQ(a.GetHasDontCare(), b.GetHasDontCare());
  for (int i = 0; i < a.GetLevelCount(); ++i) {
    const auto& la = a.GetLevel(i);
    const auto& lb = b.GetLevel(i);
    ASSERT_EQ(la.FeaturePoints.GetNumElements(), lb.FeaturePoints.GetNumElements()) << i;
    for (unsigned k = 0; k < la.FeaturePoints.GetNumElements(); ++k) {
      EXPECT_EQ(la.FeaturePoints.GetDataPtr()[k].X, lb.FeaturePoints.GetDataPtr()[k].X);
      EXPECT_EQ(la.FeaturePoints.GetDataPtr()[k].GX, lb.FeaturePoints.GetDataPtr()[k].GX);
    }
  }
}

}  // namespace

TEST(FinderFile, SaveLoadGivesTheSameModelAndResults) {
  for (bool dc : {false, true}) {
    Learnt l(dc);
    ASSERT_EQ(l.f.GetLearnt(), 1);
    testsupport::TempFile file(".fnd");
    l.f.Save(file.path.c_str());
    ASSERT_EQ(YGetError(), 0);
    // A search of another image in between changes nothing of the model.
    Scene other(100, 60);
    l.f.Find(&other.img);
    testsupport::TempFile after(".fnd");
    l.f.Save(after.path.c_str());
    // Only the shape's frame (where the last instance was) may differ: it
    // ends 28 bytes in (header, two version bytes, the frame's 18 bytes).
    const auto before = testsupport::ReadAll(file.path), later = testsupport::ReadAll(after.path);
    ASSERT_EQ(before.size(), later.size());
    EXPECT_TRUE(std::equal(before.begin() + 28, before.end(), later.begin() + 28));

    for (const auto* path : {&file.path, &after.path}) {
      YFind g;
      g.Load(path->c_str());
      ASSERT_EQ(YGetError(), 0);
      ASSERT_EQ(g.GetLearnt(), 1);
      ExpectSameModel(l.f, g);
      Scene scene(80.5, 70.5);
      l.f.Find(&scene.img);
      g.Find(&scene.img);
      ASSERT_EQ(l.f.GetNumInstances(), g.GetNumInstances());
      ASSERT_GE(g.GetNumInstances(), 1u);
      EXPECT_EQ(l.f.GetCenterX(), g.GetCenterX());
      EXPECT_EQ(l.f.GetCenterY(), g.GetCenterY());
      EXPECT_EQ(l.f.GetScore(), g.GetScore());
    }
  }
}

TEST(FinderFile, UnlearntAndBadFiles) {
  YFind blank;
  testsupport::TempFile file(".fnd");
  blank.Save(file.path.c_str());
  EXPECT_EQ(YGetError(), 6000);
  EXPECT_EQ(testsupport::ReadAll(file.path).size(), 9u);  // signature, type and the version byte

  SavedThenSearched saved;
  Learnt& l = saved.l;
  const auto& bytes = saved.bytes;
  const float x = l.f.GetCenterX();
  const unsigned n = saved.instances;
  for (std::size_t cut : {std::size_t{5}, std::size_t{9}, std::size_t{40}, std::size_t{100}, bytes.size() - 1}) {
    testsupport::TempFile t(".fnd");
    testsupport::WriteAll(t.path, std::vector<unsigned char>(bytes.begin(), bytes.begin() + cut));
    l.f.Load(t.path.c_str());
    EXPECT_EQ(YGetError(), 1103) << cut;
    EXPECT_EQ(l.f.GetLearnt(), 1);
    EXPECT_EQ(l.f.GetNumInstances(), n);
    EXPECT_EQ(l.f.GetCenterX(), x);
  }
  auto newer = bytes;
  newer[8] = 2;
  testsupport::TempFile v(".fnd");
  testsupport::WriteAll(v.path, newer);
  l.f.Load(v.path.c_str());
  EXPECT_EQ(YGetError(), 12010);
  // A pattern placed outside the stored image is refused.
  auto outside = bytes;
  const std::vector<unsigned char> placement{27, 0, 0, 0, 27, 0, 0, 0, 46, 0, 0, 0, 46, 0, 0, 0};
  const auto at = std::search(outside.begin(), outside.end(), placement.begin(), placement.end());
  ASSERT_NE(at, outside.end());
  *at = 0xF0;  // pattern origin x far right of the 100-pixel image
  testsupport::TempFile o(".fnd");
  testsupport::WriteAll(o.path, outside);
  l.f.Load(o.path.c_str());
  EXPECT_EQ(YGetError(), 1105);
  EXPECT_EQ(l.f.GetNumInstances(), n);
  l.f.Load("/nonexistent/dir/x.fnd");
  EXPECT_EQ(YGetError(), 1102);
  YOk();
}

// The finder's body holds the point shape's whole body (geometry, then the
// shared part with name, flags, dragging mode and daughters), byte for byte
// what a point shape in the same state writes, and loads back through the
// shape file's own Load.
TEST(FinderFile, BodyHoldsThePointShapeBody) {
  Learnt l;
  YPointShape twin(0, 0);
  for (YShape* s : {static_cast<YShape*>(&l.f), static_cast<YShape*>(&twin)}) {
    s->SetName("gear");
    s->SetLabeled(1, 0);
    s->SetDragable(1, 0);
    s->SetDraggingMode(Y_DRAG_BY_POINTS);
    auto* d = new YPointShape(3, 4);
    d->SetName("tip");
    d->Attach(s);
    d->SetAllocated(1, 0);
  }
  *twin.CastToFrame() = *l.f.CastToFrame();
  ASSERT_EQ(twin.GetFlags(), l.f.GetFlags());
  testsupport::TempFile file(".fnd"), point(".shp");
  l.f.Save(file.path.c_str(), 1);
  ASSERT_EQ(YGetError(), 0);
  twin.YShape::Save(point.path.c_str(), 1);
  ASSERT_EQ(YGetError(), 0);
  const auto bytes = testsupport::ReadAll(file.path), body = testsupport::ReadAll(point.path);
  ASSERT_GT(bytes.size(), body.size());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 4, body.begin()));  // the point shape's signature
  EXPECT_EQ(bytes[4], 18);
  EXPECT_EQ(bytes[8], 1);  // the finder's version byte
  EXPECT_TRUE(std::equal(body.begin() + 8, body.end(), bytes.begin() + 9));

  for (int daughters : {1, 0}) {
    YFind g;
    YShape& shape = g;
    shape.Load(file.path.c_str(), daughters);
    ASSERT_EQ(YGetError(), 0) << daughters;
    ASSERT_EQ(g.GetLearnt(), 1);
    ExpectSameModel(l.f, g);
    ASSERT_NE(g.GetName(), nullptr);
    EXPECT_STREQ(g.GetName(), "gear");
    EXPECT_EQ(g.GetFlags() & ~0x20000000u, l.f.GetFlags() & ~0x20000000u);
    EXPECT_EQ(g.GetDraggingMode(), Y_DRAG_BY_POINTS);
    EXPECT_EQ(g.GetCenterX(), l.f.GetCenterX());
    ASSERT_EQ(g.GetNumDaughters(), daughters ? 1u : 0u);
    if (daughters) {
      YShape* d = g.GetDaughter(0u);
      EXPECT_EQ(d->GetType(), INS_POINT_SHAPE);
      EXPECT_STREQ(d->GetName(), "tip");
      EXPECT_FLOAT_EQ(d->CastToFrame()->GetCenter().x, 3);
      EXPECT_TRUE(d->GetAllocated());
    }
  }
  // An unnamed model loaded over a named finder leaves it unnamed.
  Learnt plain;
  testsupport::TempFile unnamed(".fnd");
  plain.f.Save(unnamed.path.c_str());
  YFind g;
  g.SetName("old");
  g.Load(unnamed.path.c_str());
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(g.GetName(), nullptr);
}

// A model setting that is not a finite number is refused at load (1105) and
// the finder keeps its model and results.
TEST(FinderFile, NonFiniteSettingsAreRefused) {
  SavedThenSearched saved;
  Learnt& l = saved.l;
  const auto& bytes = saved.bytes;
  const unsigned n = saved.instances;
  ASSERT_GE(n, 1u);
  // The fields follow the pattern placement (27, 27, 46, 46).
  const std::vector<unsigned char> placement{27, 0, 0, 0, 27, 0, 0, 0, 46, 0, 0, 0, 46, 0, 0, 0};
  const auto at = std::search(bytes.begin(), bytes.end(), placement.begin(), placement.end());
  ASSERT_NE(at, bytes.end());
  const std::size_t afterPlacement = static_cast<std::size_t>(at - bytes.begin()) + 16;
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* field;
    std::ptrdiff_t offset;  // from the end of the placement
    float value;
  } cases[] = {{"centre x", -24, nan},   {"angle bias", 0, nan},       {"angle tolerance", 4, -inf},
               {"scale bias", 8, nan},   {"scale tolerance", 12, inf}, {"min score", 28, nan},
               {"score factor", 52, nan}};
  for (const Case& c : cases) {
    auto bad = bytes;
    std::memcpy(&bad[afterPlacement + c.offset], &c.value, 4);
    testsupport::TempFile t(".fnd");
    testsupport::WriteAll(t.path, bad);
    l.f.Load(t.path.c_str());
    EXPECT_EQ(YGetError(), 1105) << c.field;
    EXPECT_EQ(l.f.GetNumInstances(), n) << c.field;
    EXPECT_EQ(l.f.GetLearnt(), 1);
  }
}

// Angles and scales that are not finite numbers, given by the setters,
// search without overflow (the fixed-point transform saturates).
TEST(FinderFile, NonFiniteSearchSettingsSaturate) {
  Learnt l;
  Scene scene(80, 70);
  for (float v : {std::numeric_limits<float>::quiet_NaN(), 1e30f, -1e30f}) {
    l.f.SetAngleBias(v);
    l.f.Find(&scene.img);
    l.f.SetAngleBias(0);
    l.f.SetScaleBias(v);
    l.f.Find(&scene.img);
    l.f.SetScaleBias(1);
  }
  YOk();
}

TEST(FinderFile, VectorFiles) {
  Learnt l;
  Scene scene(80, 70);
  l.f.Find(&scene.img);
  testsupport::TempFile pts(".vec"), pos(".vec");
  l.f.GetLevel(0).FeaturePoints.Save(pts.path.c_str());
  l.f.GetPositions().Save(pos.path.c_str());
  const auto a = testsupport::ReadAll(pts.path), b = testsupport::ReadAll(pos.path);
  ASSERT_GE(a.size(), 8u);
  EXPECT_EQ(std::vector<unsigned char>(a.begin(), a.begin() + 4), (std::vector<unsigned char>{0x59, 0x16, 0x01, 0x4E}));
  EXPECT_EQ(std::vector<unsigned char>(b.begin(), b.begin() + 4), (std::vector<unsigned char>{0x59, 0x15, 0x01, 0x4D}));
  EXPECT_EQ(a.size(), 8 + 20 * l.f.GetLevel(0).FeaturePoints.GetNumElements());
  YVectorTemplate<YFeaturePoint> back;
  back.Load(pts.path.c_str());
  ASSERT_EQ(back.GetNumElements(), l.f.GetLevel(0).FeaturePoints.GetNumElements());
  EXPECT_EQ(back[3].GX, l.f.GetLevel(0).FeaturePoints[3].GX);
  EXPECT_EQ(back[3].Offset, l.f.GetLevel(0).FeaturePoints[3].Offset);
  YVectorTemplate<YFindPosition> wrong;
  wrong.Load(pts.path.c_str());
  EXPECT_EQ(YGetError(), 1105);
  YVectorTemplate<YFindPosition> empty;
  empty.Save(pos.path.c_str());
  empty.Load(pos.path.c_str());
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(empty.GetNumElements(), 0u);
}
