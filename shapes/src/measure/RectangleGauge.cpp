// The rectangle gauge: samples across the four sides from outside in, and
// a rectangle fitted through the sides' centroids along a common axis.
#include <cmath>
#include <new>

#include "YGauge.h"
#include "measure/GaugeDrawing.h"
#include "measure/GaugeSampling.h"
#include "YUnits.h"
#include "core/Frame.h"
#include "io/Body.h"
#include "tree/ShapeState.h"

using namespace lumarix::shapes;

namespace {

// Shared by all rectangle gauges and refilled by each Measure. The samples lie side after side in
// the order of kBit, and an inactive side takes no entries; FitRectangle depends on this layout to
// tell the sides apart.
std::vector<YSampledPoint>& RectangleSamples() {
  static std::vector<YSampledPoint> v;
  return v;
}

// Side bits in the order x, y, X, Y; sample directions relative to the
// rectangle's angle.
constexpr unsigned kBit[4] = {MSR_EDGE_x, MSR_EDGE_y, MSR_EDGE_X, MSR_EDGE_Y};
// Quarter turns of 0, 90, 180 and 270 degrees, so each direction points into the rectangle from
// its side. The order must match kBit and the corner tables below.
constexpr float kTurn[4] = {0.0f, kHalfPi, kPi, 4.712389f};

}  // namespace

YRectangleMeasure::YRectangleMeasure() : YRectangleShape(0, 0, 1, 1, 0) {}

YRectangleMeasure::YRectangleMeasure(const YRectangleMeasure& o)
    : YRectangleShape(o),
      m_un32Active(o.m_un32Active),
      m_f32Step(o.m_f32Step),
      m_un32Valid(o.m_un32Valid),
      m_n32Reserved(o.m_n32Reserved),
      m_f32Reserved(o.m_f32Reserved),
      m_Measured(o.m_Measured) {
  for (int k = 0; k < 4; ++k) m_Transition[k] = o.m_Transition[k];
}

YShape* YRectangleMeasure::New() { return Copy(new (std::nothrow) YRectangleMeasure(*this), 1); }

const std::vector<YSampledPoint>& YRectangleMeasure::GetSamples() { return RectangleSamples(); }

// No tolerance segment needs moving here, because SampleSegment derives its ends from the
// rectangle each time.
void YRectangleMeasure::Set(const YRectangle& r) {
  YRectangleShape::Set(r.GetCenter(), r.GetSizeX(), r.GetSizeY(), r.GetAngle());
}

// edges is a mask, so one call can set several sides; sides whose bit is clear keep their
// tolerance.
void YRectangleMeasure::SetTolerance(float tolerance, unsigned edges) {
  for (int k = 0; k < 4; ++k)
    if (edges & kBit[k]) m_Transition[k].SetTolerance(tolerance, 0);
}

// Expects exactly one side bit, since the sides may differ. A mask of two sides matches nothing
// and ends in error 1012 with 0 returned.
float YRectangleMeasure::GetTolerance(unsigned edge) {
  for (int k = 0; k < 4; ++k)
    if (edge == kBit[k]) return m_Transition[k].GetTolerance();
  lumarix::core::Fail(1012, "YRectangleMeasure::GetTolerance");
  return 0;
}

// The x and X sides run along the rectangle's height, the y and Y sides along its width. With size
// 40 by 20 and step 5 that is 4 and 8 samples. An active side gets at least one, an inactive side
// none.
unsigned YRectangleMeasure::SideSamples(int side) const {
  if (!(m_un32Active & kBit[side])) return 0;
  const float length = (side == 0 || side == 2) ? m_Rectangle.GetSizeY() : m_Rectangle.GetSizeX();
  const double n = std::ceil(static_cast<double>(length) / m_f32Step);
  if (!(n > 1)) return 1;
  return n > 1e7 ? 10000000u : static_cast<unsigned>(n);
}

// The ends run from outside the side to inside, one tolerance either way, so a transition type
// reads the same on all four sides.
void YRectangleMeasure::SampleSegment(int side, unsigned i, unsigned n, YPoint& org, YPoint& end) const {
  YPoint k1, k2, k3, k4;
  m_Rectangle.GetCorners(k1, k2, k3, k4);
  // Corner pairs per side: x joins corners 1 and 3, y 1 and 2, X 2 and 4, Y 3 and 4. Drag holds
  // the same tables, which must change together with these.
  static const int kFrom[4] = {0, 0, 1, 2}, kTo[4] = {2, 1, 3, 3};
  const YPoint k[4] = {k1, k2, k3, k4};
  const YPoint a = k[kFrom[side]], b = k[kTo[side]];
  // A side with one sample measures at its middle.
  const float t = n > 1 ? 2.0f * i / (n - 1) - 1 : 0.0f;
  const YPoint c = (a + b) * 0.5f + (b - a) * (0.5f * t);
  const float ang = m_Rectangle.GetRadians() + kTurn[side];
  const YPoint d = YPoint(std::cos(ang), std::sin(ang)) * m_Transition[side].GetTolerance();
  org = c - d, end = c + d;
}

// The buffer is sized and cleared before detection. The fit calls SideSamples again to split it by
// side, so the step, the active sides and the nominal rectangle must not change between the two
// calls.
void YRectangleMeasure::Measure(YROI<unsigned char>* roi) {
  YOk();
  ValidateWorld();
  std::vector<YSampledPoint>& samples = RectangleSamples();
  samples.assign(GetNumSamples(), YSampledPoint{});
  m_un32Valid = DetectFourEdges(
      roi, Frame(), m_Transition, samples, [this](int e) { return SideSamples(e); },
      [this](int e, unsigned i, unsigned n, YPoint& org, YPoint& end) { SampleSegment(e, i, n, org, end); });
  FitRectangle();
}

// Works in three steps: the centroid of each side, one common angle from the scatter of all sides
// about their centroids, then size and centre from the centroids measured along that angle. With
// fewer than two valid samples the nominal rectangle is kept and the gauge is marked as not found.
void YRectangleMeasure::FitRectangle() {
  const std::vector<YSampledPoint>& s = RectangleSamples();
  unsigned total = 0;
  for (const YSampledPoint& p : s) total += p.valid ? 1 : 0;
  if (total < 2) {
    SetFound(0, 0);
    m_Measured = m_Rectangle;
    InvalidateWorld();
    return;
  }
  unsigned count[4] = {0, 0, 0, 0}, first[4], k = 0;
  double gx[4] = {0, 0, 0, 0}, gy[4] = {0, 0, 0, 0};
  for (int side = 0; side < 4; ++side) {
    // Remembers where the side starts in the buffer, because the second pass needs its centroid
    // first and then goes over the same samples again.
    first[side] = k;
    const unsigned n = SideSamples(side);
    for (unsigned i = 0; i < n && k < s.size(); ++i, ++k)
      if (s[k].valid) gx[side] += s[k].point.x, gy[side] += s[k].point.y, ++count[side];
    if (count[side]) gx[side] /= count[side], gy[side] /= count[side];
  }
  double saa = 0, sab = 0, sbb = 0;
  for (int side = 0; side < 4; ++side) {
    const unsigned n = SideSamples(side);
    for (unsigned i = 0; i < n && first[side] + i < s.size(); ++i) {
      const YSampledPoint& p = s[first[side] + i];
      if (!p.valid) continue;
      const double px = p.point.x - gx[side], py = p.point.y - gy[side];
      double a, b;
      // Turns each side's residuals by a multiple of 90 degrees so that all four sides lie along
      // one axis and add to the same angle. A point (0.1,-1) from the centroid of side x becomes
      // (1,0.1), a tilt of about 5.7 degrees, just as a y side tilted that way would give.
      switch (side) {
        case 0: a = -py, b = px; break;
        case 1: a = -px, b = -py; break;
        case 2: a = py, b = -px; break;
        default: a = px, b = py; break;
      }
      saa += a * a, sab += a * b, sbb += b * b;
    }
  }
  // Main axis of the joined scatter, as in the line fit. One sample per side leaves no scatter,
  // and the angle is then 0.
  const double K = (saa == 0 && sab == 0 && sbb == 0) ? 0.0 : 0.5 * std::atan2(2 * sab, saa - sbb);
  const double c = std::cos(K), sn = std::sin(K);
  // P and N are a side centroid's coordinates along and across the fitted axis, so opposite sides
  // can be compared by one number each.
  auto P = [&](int side) { return c * gx[side] + sn * gy[side]; };
  auto N = [&](int side) { return -sn * gx[side] + c * gy[side]; };
  const double Wn = m_Rectangle.GetSizeX(), Hn = m_Rectangle.GetSizeY();
  const double Cx = m_Rectangle.x, Cy = m_Rectangle.y;
  double width = Wn, height = Hn, d, e;
  // Two opposite sides give both width and centre: P(0)=10 and P(2)=50 make a width of 40 centred
  // at 30. A single side keeps the nominal width and places the centre half of it inwards: P(0)=10
  // with width 44 gives 32. With neither, the nominal centre is used.
  if (count[0] && count[2]) width = P(2) - P(0), d = (P(0) + P(2)) / 2;
  else if (count[0]) d = P(0) + Wn / 2;
  else if (count[2]) d = P(2) - Wn / 2;
  else d = c * Cx + sn * Cy;
  if (count[1] && count[3]) height = N(3) - N(1), e = (N(1) + N(3)) / 2;
  else if (count[1]) e = N(1) + Hn / 2;
  else if (count[3]) e = N(3) - Hn / 2;
  else e = -sn * Cx + c * Cy;
  SetFound(1, 0);
  // Turns the centre (d, e) from the fitted axes back to mother coordinates.
  m_Measured.Set(YPoint(static_cast<float>(c * d - sn * e), static_cast<float>(sn * d + c * e)),
                 static_cast<float>(width), static_cast<float>(height), YFromRadians(static_cast<float>(K)));
  InvalidateWorld();
}

void YRectangleMeasure::Process(YROI<unsigned char>* roi, int recursive) {
  if (GetActive()) Measure(roi);
  YShape::Process(roi, recursive);
}

// GetMidEdges numbers the edges in another order than the sides, so entries 1 and 2 change places.
// The mask keeps the index within the array.
YPoint YRectangleMeasure::MidEdge(int side) const {
  YPoint m[4];
  m_Rectangle.GetMidEdges(m[0], m[1], m[2], m[3]);  // mid-edges 1, 2, 3, 4
  const YPoint mid[4] = {m[0], m[2], m[1], m[3]};   // sides x, y, X, Y
  return mid[side & 3];
}

// Points inwards, so adding it to a mid-edge gives the inner handle and subtracting it the outer
// one.
YPoint YRectangleMeasure::ToleranceVector(int side) const {
  const float ang = m_Rectangle.GetRadians() + kTurn[side & 3];
  return YPoint(std::cos(ang), std::sin(ang)) * m_Transition[side & 3].GetTolerance();
}

void YRectangleMeasure::HitTest(int recursive) {
  if (FilteredIn() && GetDragable()) {
    ValidateWorld();
    for (int side = 0; side < 4; ++side) {
      const YPoint v = ToleranceVector(side);
      int x, y;
      Frame()->LocalToDisplay(MidEdge(side) + v, x, y);
      // Handles are numbered in pairs from 18: side 2 has 22 inside and 23 outside. Drag undoes
      // this with (h - 18) / 2, so both places must agree.
      if (TestHandle(x, y, static_cast<INS_HANDLES>(18 + 2 * side))) return;
      Frame()->LocalToDisplay(MidEdge(side) - v, x, y);
      if (TestHandle(x, y, static_cast<INS_HANDLES>(19 + 2 * side))) return;
    }
  }
  YRectangleShape::HitTest(recursive);
}

void YRectangleMeasure::Drag(int x, int y) {
  if (!GetDragable()) return;
  const int h = m_eHitHandle;
  if (h < 18 || h > 25) {
    YRectangleShape::Drag(x, y);
    return;
  }
  const int side = (h - 18) / 2;
  const YPoint P = CursorInMother(x, y);
  YPoint k1, k2, k3, k4;
  m_Rectangle.GetCorners(k1, k2, k3, k4);
  const YPoint k[4] = {k1, k2, k3, k4};
  static const int kFrom[4] = {0, 0, 1, 2}, kTo[4] = {2, 1, 3, 3};
  const float tol = P.Distance(YLine(k[kFrom[side]], k[kTo[side]]), 0);
  m_Transition[side].SetTolerance(tol, 0);
  // Dragging an active side gives the same tolerance to the other active sides. An inactive side
  // changes alone.
  if (m_un32Active & kBit[side])
    for (int o = 0; o < 4; ++o)
      if (o != side && (m_un32Active & kBit[o])) m_Transition[o].SetTolerance(tol, 0);
}

void YRectangleMeasure::Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) {
  if (!GetVisible()) return;
  ValidateWorld();
  YShape* frame = Frame();
  auto outline = [&](const YRectangle& r) {
    YPoint c[4];
    r.GetCorners(c[0], c[1], c[2], c[3]);
    // Corners 3 and 4 change places, because following them in their own order would draw the
    // diagonals.
    const YPoint order[5] = {c[0], c[1], c[3], c[2], c[0]};
    for (int i = 0; i < 5; ++i) {
      int x, y;
      frame->LocalToDisplay(order[i], x, y);
      if (i == 0) MoveToEx(hdc, x, y, nullptr);
      else LineTo(hdc, x, y);
    }
  };
  if (mode == INS_DRAW_NOMINAL) {
    // The tolerance band: each side moved out (-) and in (+) by its own
    // tolerance along its sampling direction.
    YPoint t[4];
    for (int side = 0; side < 4; ++side) t[side] = ToleranceVector(side);
    YPoint k1, k2, k3, k4;
    m_Rectangle.GetCorners(k1, k2, k3, k4);
    for (float sgn : {-1.0f, 1.0f}) {
      // Each corner moves by the vectors of the two sides that meet there; corner 2 lies on X and
      // y, so it takes t[2] + t[1].
      const YPoint band[4] = {k1 + (t[0] + t[1]) * sgn, k2 + (t[2] + t[1]) * sgn, k4 + (t[2] + t[3]) * sgn,
                              k3 + (t[0] + t[3]) * sgn};
      OutlineThrough(hdc, frame, band, 4);
    }
    YRectangleShape::Draw(hdc, mode, 0);
    if (GetDragable())
      for (int side = 0; side < 4; ++side)
        for (float sgn : {1.0f, -1.0f}) {
          int x, y;
          frame->LocalToDisplay(MidEdge(side) + t[side] * sgn, x, y);
          HandleCircleAt(hdc, x, y);
        }
  } else if (mode == INS_DRAW_MEASURED) {
    outline(m_Measured);
  } else if (mode == INS_DRAW_SAMPLED_TOLERANCES) {
    for (int side = 0; side < 4; ++side) {
      const unsigned n = SideSamples(side);
      for (unsigned i = 0; i < n; ++i) {
        YPoint org, end;
        SampleSegment(side, i, n, org, end);
        const YPoint a = frame->LocalToSensor(org), b = frame->LocalToSensor(end);
        DrawSegment(hdc, m_Transition[side], Floor(a.x), Floor(a.y), Floor(b.x), Floor(b.y));
      }
    }
  } else if (mode == INS_DRAW_SAMPLED_POINTS) {
    CrossesAtSamples(hdc, frame, RectangleSamples());
  }
  YShape::Draw(hdc, mode, recursive);
}

// The four transitions follow the shape in side order, and the step comes last between two
// reserved values. A failure stops the sequence at once.
void YRectangleMeasure::Serialize(void* file, int save, unsigned version, int daughters) {
  YOk();
  YRectangleShape::Serialize(file, save, version, daughters);
  if (YGetError() >= 1000) return;
  for (YTransition& t : m_Transition) {
    YOk();
    t.Serialize(file, save, version);
    if (YGetError() >= 1000) return;
  }
  Body b(file, save);
  // Read into copies first, so a failed load keeps the gauge's own values.
  float r = m_f32Reserved, st = m_f32Step;
  std::int32_t ri = m_n32Reserved;
  b.F32(r).F32(st).I32(ri);
  if (b.ok() && !save) m_f32Reserved = r, m_f32Step = st, m_n32Reserved = ri;
}
