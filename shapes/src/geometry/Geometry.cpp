// Point, line, rectangle, circle and wedge values.
#include <cmath>

#include "YGeometry.h"
#include "YUnits.h"
#include "io/Body.h"

namespace {

// Full circles are recognised by exact comparison with this value, so code that makes one must
// store this same constant.
constexpr float kGeometryTwoPi = 6.2831855f;

// Unit vector at angle a, in radians.
YPoint GeometryDir(float a) { return YPoint(std::cos(a), std::sin(a)); }

// The circle through three points (centre, radius, signed amplitude, start
// angle in radians); false when the points are collinear.
bool CircleThrough(YPoint p0, YPoint p1, YPoint p2, int full, YPoint& centre, float& radius, float& amplitude,
                   float& start) {
  // The centre lies on the perpendicular bisectors of p0p1 and p1p2, which gives two linear
  // equations solved by determinants. For (1, 0), (0, 1) and (-1, 0), both right sides are 0 and
  // det is 2, so the centre is (0, 0) with radius 1.
  const float dx1 = p1.x - p0.x, dy1 = p1.y - p0.y;
  const float c1 = ((p1.x + p0.x) * dx1 + (p1.y + p0.y) * dy1) * 0.5f;
  const float dx2 = p2.x - p1.x, dy2 = p2.y - p1.y;
  const float c2 = ((p2.x + p1.x) * dx2 + (p2.y + p1.y) * dy2) * 0.5f;
  const float det = dx1 * dy2 - dx2 * dy1;
  // Points on one line, or two equal neighbours, give parallel equations and no circle. The
  // outputs are left unset, so callers must test the result.
  if (det == 0) return false;
  YPoint c((c1 * dy2 - c2 * dy1) / det, (dx1 * c2 - dx2 * c1) / det);
  // Nearly collinear points can push the centre beyond the float range; these count as having no
  // circle too.
  if (!std::isfinite(c.x) || !std::isfinite(c.y)) return false;
  centre = c;
  radius = (p1 - c).Modulus();
  if (full) {
    // The sign of det tells which way p0, p1, p2 turn, and the amplitude takes the same sign.
    amplitude = det > 0 ? kGeometryTwoPi : -kGeometryTwoPi;
  } else {
    // The difference of two arguments can have the wrong sign across the half-turn seam. From 170
    // to -170 degrees it is -340, and with a positive det a full turn is added to give 20.
    float a = (p2 - c).Argument() - (p0 - c).Argument();
    if (det > 0 && a < 0) a += kGeometryTwoPi;
    if (det <= 0 && a > 0) a -= kGeometryTwoPi;
    amplitude = a;
  }
  start = (p0 - c).Argument();
  return true;
}

}  // namespace

using lumarix::shapes::Body;

// --- YPoint -------------------------------------------------------------------

YPoint YPoint::Rotate(float a) const {
  const float c = std::cos(a), s = std::sin(a);
  return YPoint(x * c - y * s, x * s + y * c);
}
float YPoint::Modulus() const { return std::sqrt(x * x + y * y); }
float YPoint::Argument() const { return std::atan2(y, x); }

float YPoint::Distance(const YLine& l, int segment) const {
  const YPoint o = l.GetOrg(), e = l.GetEnd();
  const YPoint d = e - o, p = *this - o;
  // t is the position along the line times its squared length, which saves a division: below 0
  // lies before the origin, above d.Square() lies past the end.
  const float t = p.Dot(d);
  if (segment && t < 0) return Distance(o);
  if (segment && d.Square() < t) return Distance(e);
  // Distance to the endless line. For a line from (0, 0) to (4, 0) and the point (6, 3) this is 3,
  // but with segment set the end is nearer and gives about 3.6.
  return std::fabs(p.Area(d)) / d.Modulus();
}

float YPoint::Distance(const YCircle& c, int arc) const {
  const YPoint centre = c.GetCenter();
  if (arc && !c.GetFull()) {
    const YPoint o = c.GetOrg(), e = c.GetEnd();
    const bool forward = c.GetOrgAngle() < c.GetEndAngle();
    const bool before = (*this - centre).Area(o - centre) > 0;
    const bool after = (*this - centre).Area(e - centre) < 0;
    if (before == forward && after == forward) {
      const float de = Distance(e), dorg = Distance(o);
      return de < dorg ? de : dorg;
    }
  }
  // Distance to the rim from either side: the centre of a circle of radius 5 is 5 away from it.
  return std::fabs(Distance(centre) - c.GetRadius());
}

YPoint YPoint::Project(const YLine& l) const {
  // Converts the position along the line to the -1 to 1 scale of GetPoint. On a line of length 10
  // centred at the origin along x, the point (3, 4) gives t = 0.6 and projects to (3, 0). It is
  // not clamped, so the result may lie past an end.
  const float t = (*this - l.GetCenter()).Dot(GeometryDir(l.GetRadians())) * 2 / l.GetLength();
  return l.GetPoint(t);
}

YPoint YPoint::Project(const YCircle& c) const {
  // Works on the whole circle and ignores the arc's extent. For the centre itself the argument is
  // 0, so the point at angle 0 is returned.
  return c.GetCenter() + GeometryDir((*this - c.GetCenter()).Argument()) * c.GetRadius();
}

void YPoint::Serialize(void* file, int save, unsigned) {
  YOk();
  Body b(file, save);
  // Reading goes into a copy that replaces the point only on success, so a failed read leaves it
  // unchanged.
  YPoint v = *this;
  b.Version(1, 1);
  b.F32(v.x).F32(v.y);
  if (b.ok() && !save) *this = v;
}

// --- YLine --------------------------------------------------------------------

void YLine::Set(YPoint centre, float length, float angle) {
  // A line's length is held apart from the frame scale, which is therefore fixed at 1.
  YFrame::Set(centre, angle, 1.0f);
  m_f32HalfLength = length / 2;
}

void YLine::Set(YPoint org, YPoint end) {
  SetCenter(org.MidPoint(end));
  const float dx = end.x - org.x, dy = end.y - org.y;
  // Vertical and horizontal lines are handled apart, giving exact angles and lengths without atan2
  // or a root. Two equal points take the first branch and become a line of length 0 at a quarter
  // turn.
  if (dx == 0) {
    if (dy >= 0) {
      m_f32Angle = 1.5707964f;
      m_f32HalfLength = dy / 2;
    } else {
      // Three quarters of a turn, where atan2 would give minus a quarter: both mean the same
      // direction, but the stored numbers differ.
      m_f32Angle = 4.712389f;
      m_f32HalfLength = -dy / 2;
    }
  } else if (dy == 0) {
    m_f32Angle = dx > 0 ? 0.0f : 3.1415927f;
    m_f32HalfLength = dx > 0 ? dx / 2 : -dx / 2;
  } else {
    m_f32Angle = std::atan2(dy, dx);
    m_f32HalfLength = std::sqrt(dx * dx + dy * dy) / 2;
  }
}

// t runs from -1 at the start through 0 at the centre to 1 at the end.
YPoint YLine::GetPoint(float t) const { return GetCenter() + GeometryDir(m_f32Angle) * (t * m_f32HalfLength); }

void YLine::Serialize(void* file, int save, unsigned version) {
  YOk();
  // Frame part and length are both read into this copy, so an error in either leaves the line as
  // it was. The rectangle, circle and wedge bodies work the same way.
  YLine v = *this;
  Body b(file, save);
  b.Version(1, 1);
  if (!b.ok()) return;
  v.YFrame::Serialize(file, save, version);
  if (YGetError() >= 1000) return;
  // The file holds half the length, as the member does.
  b.F32(v.m_f32HalfLength);
  if (b.ok() && !save) *this = v;
}

// --- YRectangle ---------------------------------------------------------------

void YRectangle::Set(YPoint centre, float sizeX, float sizeY, float angle) {
  YFrame::Set(centre, angle, 1.0f);
  SetSize(sizeX, sizeY);
}

void YRectangle::Set(YPoint p1, YPoint p2) {
  YFrame::Set(p1.MidPoint(p2), 0, 1.0f);
  // Absolute values let p1 and p2 be any two opposite corners, in either order. The rectangle is
  // parallel to the axes.
  m_f32HalfSizeX = std::fabs(p2.x - p1.x) / 2;
  m_f32HalfSizeY = std::fabs(p2.y - p1.y) / 2;
}

void YRectangle::Set(YPoint p0, YPoint p1, YPoint p2) {
  // Takes three corners in sequence: p0 to p1 gives the angle and X size, p1 to p2 the Y size. For
  // (0, 0), (4, 0), (4, 2) the halves are 2 and 1 and the centre is (2, 1).
  const float a = (p1 - p0).Argument();
  m_f32Angle = a;
  m_f32HalfSizeX = (p1 - p0).Modulus() / 2;
  m_f32HalfSizeY = (p2 - p1).Modulus() / 2;
  SetCenter(p0 + GeometryDir(a) * m_f32HalfSizeX + YPoint(-std::sin(a), std::cos(a)) * m_f32HalfSizeY);
}

void YRectangle::GetMidEdges(YPoint& a, YPoint& b, YPoint& c, YPoint& d) const {
  const YPoint u = GeometryDir(m_f32Angle) * m_f32HalfSizeX;
  const YPoint w = YPoint(-std::sin(m_f32Angle), std::cos(m_f32Angle)) * m_f32HalfSizeY;
  const YPoint C = GetCenter();
  // Order: low X side, high X side, low Y side, high Y side, in the rectangle's own axes.
  a = C - u, b = C + u, c = C - w, d = C + w;
}

void YRectangle::GetCorners(YPoint& a, YPoint& b, YPoint& c, YPoint& d) const {
  // X changes first, then Y; GetEdges relies on this order when it pairs the corners.
  a = GetPoint(-1, -1), b = GetPoint(1, -1), c = GetPoint(-1, 1), d = GetPoint(1, 1);
}

void YRectangle::GetEdges(YLine& a, YLine& b, YLine& c, YLine& d) const {
  YPoint k1, k2, k3, k4;
  GetCorners(k1, k2, k3, k4);
  // The edges come in the same order as the points of GetMidEdges, each running towards the higher
  // coordinate.
  a.Set(k1, k3), b.Set(k2, k4), c.Set(k1, k2), d.Set(k3, k4);
}

// tx and ty run from -1 to 1 across the rectangle, with (0, 0) at the centre.
YPoint YRectangle::GetPoint(float tx, float ty) const {
  const YPoint u = GeometryDir(m_f32Angle) * m_f32HalfSizeX;
  const YPoint w = YPoint(-std::sin(m_f32Angle), std::cos(m_f32Angle)) * m_f32HalfSizeY;
  return GetCenter() + u * tx + w * ty;
}

void YRectangle::Serialize(void* file, int save, unsigned version) {
  YOk();
  YRectangle v = *this;
  Body b(file, save);
  b.Version(1, 1);
  if (!b.ok()) return;
  v.YFrame::Serialize(file, save, version);
  if (YGetError() >= 1000) return;
  b.F32(v.m_f32HalfSizeX).F32(v.m_f32HalfSizeY);
  if (b.ok() && !save) *this = v;
}

// --- YCircle ------------------------------------------------------------------

void YCircle::Set(YPoint centre, float diameter, float orgAngle, int direct) {
  SetCenter(centre);
  m_f32Radius = diameter / 2;
  // A whole turn whose sign carries the direction of travel.
  m_f32Amplitude = direct ? kGeometryTwoPi : -kGeometryTwoPi;
  SetAngle(orgAngle);
}

void YCircle::Set(YPoint centre, YPoint org, int direct) {
  // The argument is in radians, while the called Set expects user angle units, so it is converted
  // first.
  Set(centre, 2 * centre.Distance(org), YFromRadians((org - centre).Argument()), direct);
}

// Differs from the first overload only in the type of the last argument: an int 1 selects a full
// circle, while 1.0f selects an arc of one angle unit.
void YCircle::Set(YPoint centre, float diameter, float orgAngle, float amplitude) {
  SetCenter(centre);
  m_f32Radius = diameter / 2;
  m_f32Amplitude = YToRadians(amplitude);
  SetAngle(orgAngle);
}

void YCircle::Set(YPoint p0, YPoint p1, YPoint p2, int full) {
  YPoint c;
  float r, a, start;
  // With collinear points the circle keeps its previous values.
  if (!CircleThrough(p0, p1, p2, full, c, r, a, start)) return;
  m_f32Radius = r;
  m_f32Amplitude = a;
  SetCenter(c);
  m_f32Angle = start;
}

// Here t runs from 0 at the start of the arc to 1 at its end, unlike the -1 to 1 of a line. A
// negative amplitude moves backwards.
YPoint YCircle::GetPoint(float t) const {
  return GetCenter() + GeometryDir(m_f32Angle + t * m_f32Amplitude) * m_f32Radius;
}
// Exact equality works because the full-circle setters store this very constant with either sign.
int YCircle::GetFull() const { return std::fabs(m_f32Amplitude) == kGeometryTwoPi; }
float YCircle::GetApexAngle() const { return YFromRadians(m_f32Angle + m_f32Amplitude / 2); }
float YCircle::GetEndAngle() const { return YFromRadians(m_f32Angle + m_f32Amplitude); }
float YCircle::GetAmplitude() const { return YFromRadians(m_f32Amplitude); }
float YCircle::GetArcLength() const { return std::fabs(m_f32Radius * m_f32Amplitude); }
float YCircle::Distance(const YCircle& o) const {
  // The gap between the two rims: centres 10 apart with radii 3 and 4 leave 3. Circles that touch,
  // overlap or lie inside each other give 0.
  const float d = GetCenter().Distance(o.GetCenter()) - m_f32Radius - o.m_f32Radius;
  return d > 0 ? d : 0;
}

void YCircle::Serialize(void* file, int save, unsigned version) {
  YOk();
  YCircle v = *this;
  Body b(file, save);
  b.Version(1, 1);
  if (!b.ok()) return;
  v.YFrame::Serialize(file, save, version);
  if (YGetError() >= 1000) return;
  // The amplitude comes before the radius in the file; the order is part of the format.
  b.F32(v.m_f32Amplitude).F32(v.m_f32Radius);
  if (b.ok() && !save) *this = v;
}

// --- YWedge -------------------------------------------------------------------

void YWedge::SetRadii(float r, float breadth) {
  // The sign of breadth tells on which side of r the ring lies. With r = 10, a breadth of 3 gives
  // radii 10 and 13, -3 gives 7 and 10, and 0 gives 0 and 10, a full disc.
  if (breadth > 0) m_f32Radius1 = r, m_f32Radius2 = r + breadth;
  else if (breadth < 0) m_f32Radius1 = r + breadth, m_f32Radius2 = r;
  else m_f32Radius1 = 0, m_f32Radius2 = r;
}

void YWedge::Set(YPoint centre, float diameter, float breadth, float orgAngle, int direct) {
  SetCenter(centre);
  SetDiameters(diameter, breadth);
  m_f32Amplitude = direct ? kGeometryTwoPi : -kGeometryTwoPi;
  SetAngle(orgAngle);
}

void YWedge::Set(YPoint centre, YPoint org, float breadth, int direct) {
  Set(centre, 2 * centre.Distance(org), breadth, YFromRadians((org - centre).Argument()), direct);
}

void YWedge::Set(YPoint centre, float diameter, float breadth, float orgAngle, float amplitude) {
  SetCenter(centre);
  SetDiameters(diameter, breadth);
  m_f32Amplitude = YToRadians(amplitude);
  SetAngle(orgAngle);
}

void YWedge::Set(YPoint p0, YPoint p1, YPoint p2, float breadth, int full) {
  YPoint c;
  float r, a, start;
  // The circle through the points supplies r, and SetRadii then adds the ring inwards or outwards
  // from it. Collinear points leave the wedge unchanged.
  if (!CircleThrough(p0, p1, p2, full, c, r, a, start)) return;
  m_f32Amplitude = a;
  SetCenter(c);
  m_f32Angle = start;
  SetRadii(r, breadth);
}

YPoint YWedge::GetInnerPoint(float t) const {
  return GetCenter() + GeometryDir(m_f32Angle + t * m_f32Amplitude) * GetInnerRadius();
}
YPoint YWedge::GetOuterPoint(float t) const {
  return GetCenter() + GeometryDir(m_f32Angle + t * m_f32Amplitude) * GetOuterRadius();
}
YPoint YWedge::GetPoint(float tr, float ta) const {
  // tr goes from 0 at the inner radius to 1 at the outer, ta from 0 to 1 along the arc. With radii
  // 7 and 10, tr = 0.5 gives 8.5.
  const float r = GetInnerRadius() + (GetOuterRadius() - GetInnerRadius()) * tr;
  return GetCenter() + GeometryDir(m_f32Angle + ta * m_f32Amplitude) * r;
}
int YWedge::GetFullCircle() const { return std::fabs(m_f32Amplitude) == kGeometryTwoPi; }
float YWedge::GetBreadth() const { return std::fabs(m_f32Radius1 - m_f32Radius2); }
float YWedge::GetApexAngle() const { return YFromRadians(m_f32Angle + m_f32Amplitude / 2); }
float YWedge::GetEndAngle() const { return YFromRadians(m_f32Angle + m_f32Amplitude); }
float YWedge::GetAmplitude() const { return YFromRadians(m_f32Amplitude); }
float YWedge::GetInnerArcLength() const { return std::fabs(m_f32Radius1 * m_f32Amplitude); }
float YWedge::GetOuterArcLength() const { return std::fabs(GetOuterRadius() * m_f32Amplitude); }

void YWedge::GetMidEdges(YPoint& a, YPoint& b, YPoint& c, YPoint& d) const {
  // The straight sides have their middle at the mean radius, the two arcs at their apex.
  const float rm = (GetInnerRadius() + GetOuterRadius()) / 2;
  a = GetCenter() + GeometryDir(m_f32Angle) * rm;
  b = GetCenter() + GeometryDir(m_f32Angle + m_f32Amplitude) * rm;
  c = GetInnerApex(), d = GetOuterApex();
}

void YWedge::GetCorners(YPoint& a, YPoint& b, YPoint& c, YPoint& d) const {
  a = GetInnerOrg(), b = GetInnerEnd(), c = GetOuterOrg(), d = GetOuterEnd();
}

void YWedge::GetEdges(YLine& a, YLine& b, YCircle& outer, YCircle& inner) const {
  a.Set(GetInnerOrg(), GetOuterOrg());
  b.Set(GetInnerEnd(), GetOuterEnd());
  // The amplitude is passed as a float, which selects the arc overload of Set and keeps the
  // wedge's extent and direction on both arcs.
  outer.Set(GetCenter(), GetOuterDiameter(), GetOrgAngle(), GetAmplitude());
  inner.Set(GetCenter(), GetInnerDiameter(), GetOrgAngle(), GetAmplitude());
}

void YWedge::Serialize(void* file, int save, unsigned version) {
  YOk();
  YWedge v = *this;
  Body b(file, save);
  b.Version(1, 1);
  if (!b.ok()) return;
  v.YFrame::Serialize(file, save, version);
  if (YGetError() >= 1000) return;
  b.F32(v.m_f32Amplitude).F32(v.m_f32Radius1).F32(v.m_f32Radius2);
  if (b.ok() && !save) *this = v;
}
