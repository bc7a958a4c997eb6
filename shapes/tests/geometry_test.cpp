// Geometry values and the frame: setters, derived points, distances, the
// point-pair fit and the bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "TempFiles.h"
#include "YShape.h"
#include "YUnits.h"

namespace {

constexpr float kPi = 3.1415927f;

// Every angle literal below is in degrees because SetUp selects that unit. The setting outlives
// the fixture object, so TearDown switches to revolutions for whatever test runs next.
struct Degrees : ::testing::Test {
  void SetUp() override {
    YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
    YOk();
  }
  void TearDown() override { YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS); }
};

using ShapeGeometry = Degrees;

// GetRadians ignores the selected unit. The angle is expected from 0 upwards rather than signed: a
// line going straight down gives 3 pi / 2 (4.712389), not -pi / 2.
TEST_F(ShapeGeometry, LineFromTwoPoints) {
  struct Case {
    YPoint org, end;
    float radians, length;
  } cases[] = {
      {{1, 1}, {1, 1}, kPi / 2, 0},     // coincident: straight up, length 0
      {{0, 0}, {0, 4}, kPi / 2, 4},     // dx 0, dy > 0
      {{0, 0}, {0, -4}, 4.712389f, 4},  // dx 0, dy < 0
      {{0, 0}, {3, 0}, 0, 3},           // dy 0, dx > 0
      {{0, 0}, {-3, 0}, kPi, 3},        // dy 0, dx < 0
      {{0, 0}, {3, 4}, std::atan2(4.f, 3.f), 5},
  };
  for (const auto& c : cases) {
    YLine l(c.org, c.end);
    EXPECT_FLOAT_EQ(l.GetRadians(), c.radians);
    EXPECT_FLOAT_EQ(l.GetLength(), c.length);
    // The ends get a tolerance because a line keeps its frame and one length, so both points are
    // recomputed through the angle.
    EXPECT_NEAR(l.GetOrg().x, c.org.x, 1e-5);
    EXPECT_NEAR(l.GetEnd().y, c.end.y, 1e-5);
  }
}

// The points are start, via and end. The middle one decides which way round the arc runs, and the
// sign of the amplitude carries that direction: from (1, 0) through (0, -1) to (0, 1) goes from 0
// by way of -90, hence -270 and not +90.
TEST_F(ShapeGeometry, CircleThroughThreePoints) {
  struct Case {
    YPoint p0, p1, p2;
    int full;
    float amplitudeDegrees;
  } cases[] = {
      {{1, 0}, {0, 1}, {-1, 0}, 0, 180},   // counter-clockwise half
      {{-1, 0}, {0, 1}, {1, 0}, 0, -180},  // clockwise half
      {{1, 0}, {0, 1}, {-1, 0}, 1, 360},  {{-1, 0}, {0, 1}, {1, 0}, 1, -360},
      {{1, 0}, {0, -1}, {0, 1}, 0, -270},  // clockwise three quarters
  };
  for (const auto& c : cases) {
    YCircle k(c.p0, c.p1, c.p2, c.full);
    EXPECT_NEAR(k.GetCenterX(), 0, 1e-6);
    EXPECT_NEAR(k.GetCenterY(), 0, 1e-6);
    EXPECT_NEAR(k.GetRadius(), 1, 1e-6);
    EXPECT_NEAR(k.GetAmplitude(), c.amplitudeDegrees, 1e-3);
    EXPECT_NEAR(k.GetOrg().x, c.p0.x, 1e-5);
    // Only y is compared here, which also suits the full circles: their end comes back to p0
    // instead of p2, but both have y 0.
    EXPECT_NEAR(k.GetEnd().y, c.p2.y, 1e-5);
  }
  // Collinear points have no circle: the value stays.
  YCircle k(YPoint(5, 5), 4.0f, 0.0f, 1);
  k.Set(YPoint(0, 0), YPoint(1, 1), YPoint(2, 2), 0);
  EXPECT_EQ(k.GetCenterX(), 5);
  // The constructor took a diameter of 4, so the radius that must survive is 2.
  EXPECT_EQ(k.GetRadius(), 2);
}

TEST_F(ShapeGeometry, FullCircleFlags) {
  // The integer last argument selects a direction and makes a full circle, where a float such as
  // 90.0f would be an amplitude. With 0 the circle is not direct, yet its arc length stays
  // positive: radius 1 gives 2 pi.
  YCircle k(YPoint(0, 0), 2.0f, 0.0f, 0);
  EXPECT_EQ(k.GetDirect(), 0);
  EXPECT_EQ(k.GetFull(), 1);
  EXPECT_FLOAT_EQ(k.GetArcLength(), 2 * kPi);
}

// The breadth is signed and starts from the given radius: -4 reaches inwards (10 - 4 = 6), +4
// outwards (10 + 4 = 14), and 0 means a full disc with inner radius 0.
TEST_F(ShapeGeometry, WedgeRadii) {
  struct Case {
    float r, breadth, inner, outer;
    int fullBreadth;
  } cases[] = {{10, 0, 0, 10, 1}, {10, -4, 6, 10, 0}, {10, 4, 10, 14, 0}};
  for (const auto& c : cases) {
    YWedge w;
    w.SetRadii(c.r, c.breadth);
    EXPECT_EQ(w.GetInnerRadius(), c.inner);
    EXPECT_EQ(w.GetOuterRadius(), c.outer);
    EXPECT_EQ(w.GetFullBreadth(), c.fullBreadth);
  }
  YWedge w;
  w.SetDiameters(20, 4);  // the breadth is radial: not halved
  EXPECT_EQ(w.GetInnerRadius(), 10);
  EXPECT_EQ(w.GetOuterRadius(), 14);
}

TEST_F(ShapeGeometry, PointDistances) {
  const YLine l(YPoint(0, 0), YPoint(10, 0));
  EXPECT_FLOAT_EQ(YPoint(13, 4).Distance(l, 1), 5);  // beyond the end: to the end point
  EXPECT_FLOAT_EQ(YPoint(13, 4).Distance(l, 0), 4);  // the infinite line
  EXPECT_FLOAT_EQ(YPoint(-3, -4).Distance(l, 1), 5);
  // A quarter arc from 0 to 90 degrees of radius 1.
  const YCircle q(YPoint(0, 0), 2.0f, 0.0f, 90.0f);
  // (-2, -2) lies at 225 degrees, outside the arc's span, so the distance goes to an end point.
  // Both ends are equally far, sqrt(13), so either choice passes.
  EXPECT_NEAR(YPoint(-2, -2).Distance(q, 1), YPoint(-2, -2).Distance(YPoint(1, 0)), 1e-5);
  // (2, 2) lies at 45 degrees, within the span, so the distance is radial: sqrt(8) - 1. The next
  // check gets the same value for (-2, -2) because flag 0 measures to the whole circle.
  EXPECT_NEAR(YPoint(2, 2).Distance(q, 1), std::sqrt(8.f) - 1, 1e-5);
  EXPECT_NEAR(YPoint(-2, -2).Distance(q, 0), std::sqrt(8.f) - 1, 1e-5);
  const YPoint foot = YPoint(4, 7).Project(l);
  EXPECT_NEAR(foot.x, 4, 1e-5);
  EXPECT_NEAR(foot.y, 0, 1e-5);
}

TEST_F(ShapeGeometry, RectangleFromThreeCorners) {
  const YRectangle r(YPoint(0, 0), YPoint(4, 0), YPoint(4, 2));
  YPoint a, b, c, d;
  r.GetCorners(a, b, c, d);
  EXPECT_NEAR(a.x, 0, 1e-6);
  EXPECT_NEAR(a.y, 0, 1e-6);
  EXPECT_NEAR(b.x, 4, 1e-6);
  EXPECT_NEAR(d.y, 2, 1e-6);
  EXPECT_FLOAT_EQ(r.GetSizeX(), 4);
  EXPECT_FLOAT_EQ(r.GetSizeY(), 2);
}

TEST_F(ShapeGeometry, FrameMapsAndRoundTrips) {
  // Scale 2 about (10, 20) takes (1, 1) to (10 + 2, 20 + 2).
  YFrame f(10, 20, 0, 2);
  f.Update(nullptr);
  YPoint p = f.LocalToGlobal(YPoint(1, 1));
  EXPECT_FLOAT_EQ(p.x, 12);
  EXPECT_FLOAT_EQ(p.y, 22);
  f.Set(YPoint(3, 4), 90, 1);
  p = f.LocalToGlobal(YPoint(1, 0));
  EXPECT_FLOAT_EQ(p.x, 12);  // no Update yet: the old cache
  f.Update(nullptr);
  p = f.LocalToGlobal(YPoint(1, 0));
  // Turned by 90 degrees, (1, 0) becomes (0, 1), and adding the centre (3, 4) gives (3, 5).
  EXPECT_NEAR(p.x, 3, 1e-6);
  EXPECT_NEAR(p.y, 5, 1e-6);
  YFrame mother(100, 0, 30, 0.5f), child(1, 2, 20, 3);
  mother.Update(nullptr);
  // Updating against a mother folds her map into the child's, so one call on the child takes a
  // point all the way to global coordinates.
  child.Update(&mother);
  const YPoint q(0.7f, -1.3f);
  const YPoint two = mother.LocalToGlobal(YFrame(child).LocalToGlobal(q));
  // This copy is updated without a mother and so maps by the child's own values only. Applying the
  // mother afterwards must match the combined map.
  YFrame alone = child;
  alone.Update(nullptr);
  const YPoint direct = child.LocalToGlobal(q), steps = mother.LocalToGlobal(alone.LocalToGlobal(q));
  EXPECT_NEAR(direct.x, steps.x, 1e-4);
  EXPECT_NEAR(direct.y, steps.y, 1e-4);
  (void)two;
  const YPoint back = child.GlobalToLocal(direct);
  EXPECT_NEAR(back.x, q.x, 1e-5);
  EXPECT_NEAR(back.y, q.y, 1e-5);
  // Scale 0: no inverse; the old one is kept.
  YFrame flat(0, 0, 0, 0);
  flat.Update(nullptr);
  EXPECT_EQ(YGetError(), 1051);
}

TEST_F(ShapeGeometry, ArcsKeepTheirSpanThroughAFrame) {
  YFrame mirror;
  mirror.Set(YPoint(0, 0), 0, 1);
  mirror.Update(nullptr);
  YCircle arc(YPoint(0, 0), 2.0f, 0.0f, 90.0f);
  const YCircle same = mirror.LocalToGlobal(arc);
  EXPECT_FLOAT_EQ(same.GetAmplitude(), 90);  // arcs stay arcs
  YFrame turned(0, 0, 90, 2);
  turned.Update(nullptr);
  // The frame's 90 degrees add to the arc's start and its scale doubles the radius. The arc then
  // spans 90 to 180 degrees and ends at (-2, 0).
  const YCircle t = turned.LocalToGlobal(arc);
  EXPECT_NEAR(t.GetOrgAngle(), 90, 1e-4);
  EXPECT_NEAR(t.GetRadius(), 2, 1e-6);
  EXPECT_NEAR(t.GetEnd().x, -2, 1e-5);
}

TEST_F(ShapeGeometry, PointPairFitRecoversASimilarity) {
  const float theta = 0.6f, s = 1.7f, tx = 12, ty = -5;
  const YPoint sources[] = {{0, 0}, {10, 0}, {0, 10}, {7, 3}, {-4, 6}};
  // The fit's sums belong to the class, not to a frame, so pairs left from an earlier fit would
  // count unless they are reset first.
  YFrame::ResetFit();
  // Each pair gives the global point first and the local one second. The fitted frame must map the
  // second onto the first.
  for (const YPoint& p : sources)
    YFrame::AccumulateFit(YPoint(s * (p.x * std::cos(theta) - p.y * std::sin(theta)) + tx,
                                 s * (p.x * std::sin(theta) + p.y * std::cos(theta)) + ty),
                          p);
  YFrame f;
  f.Fit(YFrame::FIT_SCALE | YFrame::FIT_ANGLE);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_NEAR(f.GetCenterX(), tx, 1e-3);
  EXPECT_NEAR(f.GetCenterY(), ty, 1e-3);
  EXPECT_NEAR(f.GetScale(), s, 1e-5);
  EXPECT_NEAR(f.GetRadians(), theta, 1e-5);
  // Flags 0: the centre only.
  YFrame::ResetFit();
  for (const YPoint& p : sources) YFrame::AccumulateFit(p + YPoint(1, 2), p);
  YFrame g(0, 0, 45, 3);
  g.Fit(0);
  // The expected centre is the plain shift between the two point sets; the angle of 45 and the
  // scale of 3 that the frame keeps do not enter into it.
  EXPECT_NEAR(g.GetCenterX(), 1, 1e-4);
  EXPECT_FLOAT_EQ(g.GetScale(), 3);
  EXPECT_FLOAT_EQ(g.GetAngle(), 45);
}

TEST_F(ShapeGeometry, SingularFitKeepsTheFrame) {
  YFrame::ResetFit();
  for (int i = 0; i < 4; ++i) YFrame::AccumulateFit(YPoint(i, 2.f * i), YPoint(i, i));  // one line
  YFrame f(5, 6, 30, 2);
  f.Fit(YFrame::FIT_SCALE | YFrame::FIT_ANGLE);
  EXPECT_EQ(YGetError(), 1050);
  EXPECT_EQ(f.GetCenterX(), 5);
  EXPECT_EQ(f.GetCenterY(), 6);
  EXPECT_FLOAT_EQ(f.GetAngle(), 30);
  EXPECT_EQ(f.GetScale(), 2);
}

std::vector<unsigned char> Bytes(std::initializer_list<int> list) {
  std::vector<unsigned char> v;
  for (int b : list) v.push_back(static_cast<unsigned char>(b));
  return v;
}
// Appends the float through YPutF32, so that hand-made bodies use the library's own byte layout.
void PutF(std::vector<unsigned char>& v, float f) {
  unsigned char b[4];
  YPutF32(b, f);
  v.insert(v.end(), b, b + 4);
}

TEST_F(ShapeGeometry, BodiesRoundTrip) {
  testsupport::TempFile file;
  const YWedge w(YPoint(1, 2), 10.0f, 3.0f, 30.0f, 120.0f);
  const YCircle c(YPoint(-1, 4), 6.0f, 15.0f, -90.0f);
  const YLine l(YPoint(0, 1), YPoint(5, 9));
  const YRectangle r(YPoint(3, 3), 8, 2, 10);
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    // Serialize serves both directions, with 1 to write and 0 to read. It runs on temporary
    // copies, which leaves the const originals for the comparison.
    YWedge(w).Serialize(f, 1, 1);
    YCircle(c).Serialize(f, 1, 1);
    YLine(l).Serialize(f, 1, 1);
    YRectangle(r).Serialize(f, 1, 1);
    std::fclose(f);
  }
  const auto bytes = testsupport::ReadAll(file.path);
  // Each body nests three version bytes, then centre, angle and scale, then its own floats: 31 +
  // 27 + 23 + 27 = 108 bytes.
  ASSERT_EQ(bytes.size(),
            (1 + 1 + 1 + 8 + 8 + 12) + (1 + 1 + 1 + 8 + 8 + 8) + (1 + 1 + 1 + 8 + 8 + 4) + (1 + 1 + 1 + 8 + 8 + 8));
  EXPECT_EQ(bytes[0], 1);  // wedge
  EXPECT_EQ(bytes[1], 2);  // frame
  EXPECT_EQ(bytes[2], 1);  // point
  std::FILE* f = std::fopen(file.c_str(), "rb");
  YWedge w2;
  YCircle c2;
  YLine l2;
  YRectangle r2;
  // Nothing separates the bodies, so they must be read in the order they were written.
  w2.Serialize(f, 0, 1), c2.Serialize(f, 0, 1), l2.Serialize(f, 0, 1), r2.Serialize(f, 0, 1);
  std::fclose(f);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(w2.GetOuterRadius(), w.GetOuterRadius());
  EXPECT_EQ(w2.GetRadAmplitude(), w.GetRadAmplitude());
  EXPECT_EQ(c2.GetRadAmplitude(), c.GetRadAmplitude());
  EXPECT_EQ(c2.GetRadians(), c.GetRadians());
  EXPECT_EQ(l2.GetLength(), l.GetLength());
  EXPECT_EQ(r2.GetSizeY(), r.GetSizeY());
}

TEST_F(ShapeGeometry, FrameBodyVersionsAndTruncation) {
  testsupport::TempFile file;
  // Version 1: a fourth float feeds the class-wide ratio.
  auto v1 = Bytes({1, 1});
  PutF(v1, 3), PutF(v1, 4), PutF(v1, 0.5f), PutF(v1, 2), PutF(v1, -1.25f);
  testsupport::WriteAll(file.path, v1);
  YFrame f;
  std::FILE* s = std::fopen(file.c_str(), "rb");
  f.Serialize(s, 0, 1);
  std::fclose(s);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(f.GetCenterX(), 3);
  EXPECT_EQ(f.GetRadians(), 0.5f);
  // The ratio is a static member, so reading a single frame changes it for the whole class.
  EXPECT_EQ(YFrame::m_f32Ratio, -1.25f);
  // Version 3: refused.
  testsupport::WriteAll(file.path, Bytes({3, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  s = std::fopen(file.c_str(), "rb");
  YFrame g(7, 7, 0, 1);
  g.Serialize(s, 0, 1);
  std::fclose(s);
  EXPECT_EQ(YGetError(), 12010);
  EXPECT_EQ(g.GetCenterX(), 7);
  // Cut inside: 1103 and the value unchanged.
  auto cut = Bytes({2, 1});
  PutF(cut, 9), PutF(cut, 9), PutF(cut, 1);
  testsupport::WriteAll(file.path, cut);
  s = std::fopen(file.c_str(), "rb");
  g.Serialize(s, 0, 1);
  std::fclose(s);
  EXPECT_EQ(YGetError(), 1103);
  // The three floats present include a centre of 9, and only the scale is missing. Finding 7 here
  // shows that a partial read stores nothing.
  EXPECT_EQ(g.GetCenterX(), 7);
  EXPECT_EQ(g.GetScale(), 1);
}

}  // namespace
