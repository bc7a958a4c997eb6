// The wedge gauge: samples across the origin and end sides (along the
// side, from the inner to the outer point) and across the outer and inner
// arcs (from the origin to the end angle), each segment running from
// outside the wedge towards its inside. Tolerances live in the edges'
// transitions, so they are saved with them.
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

// One vector serves all wedge gauges in the process, built on the first call. Measure refills it,
// so GetSamples and the sampled-points drawing show the gauge measured last, whichever object is
// asked.
std::vector<YSampledPoint>& WedgeSamples() {
  static std::vector<YSampledPoint> v;
  return v;
}

// Edge bits in the order a, r, A, R.
constexpr unsigned kWedgeBit[4] = {MSR_EDGE_a, MSR_EDGE_r, MSR_EDGE_A, MSR_EDGE_R};

}  // namespace

YWedgeMeasure::YWedgeMeasure() : YWedgeShape(0, 0, 1, 0, 0, 1) {}

// The transitions are an array, copied element by element in the body, so a copy starts with the
// same tolerances and the same measured wedge. The samples are shared and need no copying.
YWedgeMeasure::YWedgeMeasure(const YWedgeMeasure& o)
    : YWedgeShape(o),
      m_un32Active(o.m_un32Active),
      m_f32Step(o.m_f32Step),
      m_un32Valid(o.m_un32Valid),
      m_n32Reserved(o.m_n32Reserved),
      m_f32Reserved(o.m_f32Reserved),
      m_Measured(o.m_Measured) {
  for (int k = 0; k < 4; ++k) m_Transition[k] = o.m_Transition[k];
}

YShape* YWedgeMeasure::New() { return Copy(new (std::nothrow) YWedgeMeasure(*this), 1); }

// The reference stays valid, but the next Measure of any wedge gauge replaces what it refers to.
const std::vector<YSampledPoint>& YWedgeMeasure::GetSamples() { return WedgeSamples(); }

void YWedgeMeasure::Set(const YWedge& w) {
  YWedgeShape::Set(w.GetCenter(), w.GetOuterDiameter(), w.GetBreadth(), w.GetAngle(), 1);
}

// The edges argument is a mask: MSR_EDGE_a | MSR_EDGE_R sets transitions 0 and 3 in one call. The
// angle is passed as 0 because the sampling direction is worked out from the wedge in
// SampleSegment.
void YWedgeMeasure::SetTolerance(float tolerance, unsigned edges) {
  for (int k = 0; k < 4; ++k)
    if (edges & kWedgeBit[k]) m_Transition[k].SetTolerance(tolerance, 0);
}

// Unlike SetTolerance, this needs exactly one edge bit: a combined mask matches no entry and ends
// in error 1012 with 0 returned.
float YWedgeMeasure::GetTolerance(unsigned edge) {
  for (int k = 0; k < 4; ++k)
    if (edge == kWedgeBit[k]) return m_Transition[k].GetTolerance();
  lumarix::core::Fail(1012, "YWedgeMeasure::GetTolerance");
  return 0;
}

unsigned YWedgeMeasure::EdgeSamples(int edge) const {
  if (!(m_un32Active & kWedgeBit[edge])) return 0;
  // The count follows the element the samples lie on.
  float length;
  switch (edge) {
    case 1: length = m_Wedge.GetOuterArcLength(); break;
    case 3: length = m_Wedge.GetInnerArcLength(); break;
    default: length = m_Wedge.GetBreadth(); break;
  }
  // Rounded up, so the spacing never exceeds the step: a length of 25 with a step of 4 gives 6.25,
  // hence 7 samples.
  const double n = std::ceil(static_cast<double>(length) / m_f32Step);
  // Written as a negated test so that NaN, from a zero length over a zero step, also gives one
  // sample.
  if (!(n > 1)) return 1;
  // A zero step under a positive length gives infinity; the cap keeps the conversion to unsigned
  // defined.
  return n > 1e7 ? 10000000u : static_cast<unsigned>(n);
}

void YWedgeMeasure::SampleSegment(int edge, unsigned i, unsigned n, YPoint& org, YPoint& end) const {
  // Both ends of the element are sampled: n = 5 gives 0, 0.25, 0.5, 0.75 and 1. A single sample
  // sits in the middle, which also avoids dividing by zero.
  const float f = n > 1 ? static_cast<float>(i) / (n - 1) : 0.5f;  // 0 .. 1 along the element
  const YPoint C = m_Wedge.GetCenter();
  const float t0 = m_Wedge.GetRadians(), A = m_Wedge.GetRadAmplitude();
  const float ri = m_Wedge.GetInnerRadius(), ro = m_Wedge.GetOuterRadius();
  const float side = A >= 0 ? 1.0f : -1.0f;  // the inside lies towards positive angles for a direct wedge
  YPoint c, d;                               // centre and direction (outside to inside)
  switch (edge) {
    case 0:  // origin side
      c = C + Dir(t0) * (ri + f * (ro - ri)), d = Dir(t0 + side * kHalfPi);
      break;
    case 1:  // outer arc
      c = C + Dir(t0 + f * A) * ro, d = Dir(t0 + f * A) * -1.0f;
      break;
    case 2:  // end side
      c = C + Dir(t0 + A) * (ri + f * (ro - ri)), d = Dir(t0 + A - side * kHalfPi);
      break;
    default:  // inner arc
      c = C + Dir(t0 + f * A) * ri, d = Dir(t0 + f * A);
      break;
  }
  // The segment is centred on the nominal edge and twice the tolerance long. With a tolerance of 3
  // and an outer radius of 10, it runs from radius 13 in to radius 7.
  const float tol = m_Transition[edge].GetTolerance();
  org = c - d * tol, end = c + d * tol;
}

void YWedgeMeasure::Measure(YROI<unsigned char>* roi) {
  YOk();
  ValidateWorld();
  std::vector<YSampledPoint>& samples = WedgeSamples();
  // Every entry is reset, so no point from an earlier measurement, perhaps of another gauge,
  // survives into this one.
  samples.assign(GetNumSamples(), YSampledPoint{});
  m_un32Valid = DetectFourEdges(
      roi, Frame(), m_Transition, samples, [this](int e) { return EdgeSamples(e); },
      [this](int e, unsigned i, unsigned n, YPoint& org, YPoint& end) { SampleSegment(e, i, n, org, end); });
  FitWedge();
}

void YWedgeMeasure::Process(YROI<unsigned char>* roi, int recursive) {
  if (GetActive()) Measure(roi);
  YShape::Process(roi, recursive);
}

// Gives the same directions as SampleSegment, scaled by the edge's tolerance. The two must change
// together, or the drawn band and handles would no longer match the sampled segments. The angle
// matters only for the arcs.
YPoint YWedgeMeasure::ToleranceVector(int edge, float angle) const {
  const float t0 = m_Wedge.GetRadians(), A = m_Wedge.GetRadAmplitude();
  const float side = A >= 0 ? 1.0f : -1.0f;
  YPoint d;
  switch (edge & 3) {
    case 0: d = Dir(t0 + side * kHalfPi); break;      // origin side
    case 1: d = Dir(angle) * -1.0f; break;            // outer arc, towards the centre
    case 2: d = Dir(t0 + A - side * kHalfPi); break;  // end side
    default: d = Dir(angle); break;                   // inner arc, away from the centre
  }
  return d * m_Transition[edge & 3].GetTolerance();
}

YPoint YWedgeMeasure::HandleBase(int edge) const {
  YPoint midOrg, midEnd, innerApex, outerApex;
  m_Wedge.GetMidEdges(midOrg, midEnd, innerApex, outerApex);
  // GetMidEdges returns both sides before the arcs, so the points are reordered here to match the
  // edge index.
  const YPoint base[4] = {midOrg, outerApex, midEnd, innerApex};  // edges a, r, A, R
  return base[edge & 3];
}

void YWedgeMeasure::HitTest(int recursive) {
  if (FilteredIn() && GetDragable()) {
    ValidateWorld();
    const float apex = m_Wedge.GetRadians() + m_Wedge.GetRadAmplitude() / 2;
    // Each edge owns two handle numbers, the even one on the inward end and the odd one on the
    // outward end: edge 2 has 22 and 23. Drag reverses this numbering.
    for (int edge = 0; edge < 4; ++edge) {
      const YPoint v = ToleranceVector(edge, apex), b = HandleBase(edge);
      int x, y;
      Frame()->LocalToDisplay(b + v, x, y);
      if (TestHandle(x, y, static_cast<INS_HANDLES>(18 + 2 * edge))) return;
      Frame()->LocalToDisplay(b - v, x, y);
      if (TestHandle(x, y, static_cast<INS_HANDLES>(19 + 2 * edge))) return;
    }
  }
  YWedgeShape::HitTest(recursive);
}

void YWedgeMeasure::Drag(int x, int y) {
  if (!GetDragable()) return;
  const int h = m_eHitHandle;
  if (h < 18 || h > 25) {
    YWedgeShape::Drag(x, y);
    return;
  }
  // Both handles of an edge lead to the same index: 22 and 23 each give 2.
  const int edge = (h - 18) / 2;
  const YPoint P = CursorInMother(x, y), C = m_Wedge.GetCenter();
  YPoint innerOrg, innerEnd, outerOrg, outerEnd;
  m_Wedge.GetCorners(innerOrg, innerEnd, outerOrg, outerEnd);
  float tol;
  // The new tolerance is the cursor's distance from the nominal edge, so either handle can be
  // pulled to either side. For an outer radius of 50, a cursor 57 from the centre gives 7.
  switch (edge) {
    case 0: tol = P.Distance(YLine(innerOrg, outerOrg), 0); break;
    case 1: tol = std::fabs(P.Distance(C) - m_Wedge.GetOuterRadius()); break;
    case 2: tol = P.Distance(YLine(innerEnd, outerEnd), 0); break;
    default: tol = std::fabs(P.Distance(C) - m_Wedge.GetInnerRadius()); break;
  }
  m_Transition[edge].SetTolerance(tol, 0);
  // Dragging an active edge gives its tolerance to the other active edges too; dragging an
  // inactive one changes that edge alone.
  if (m_un32Active & kWedgeBit[edge])
    for (int o = 0; o < 4; ++o)
      if (o != edge && (m_un32Active & kWedgeBit[o])) m_Transition[o].SetTolerance(tol, 0);
}

void YWedgeMeasure::Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) {
  if (!GetVisible()) return;
  ValidateWorld();
  YShape* frame = Frame();
  if (mode == INS_DRAW_NOMINAL) {
    // The tolerance band: every edge moved out (-) and in (+) by its own
    // tolerance along its sampling direction, through the four corners.
    const float t0 = m_Wedge.GetRadians(), t1 = t0 + m_Wedge.GetRadAmplitude();
    YPoint innerOrg, innerEnd, outerOrg, outerEnd;
    m_Wedge.GetCorners(innerOrg, innerEnd, outerOrg, outerEnd);
    const YPoint ta = ToleranceVector(0, t0), tA = ToleranceVector(2, t1);
    for (float sgn : {-1.0f, 1.0f}) {
      // Each corner moves by its side's vector plus its arc's vector, taken at that corner's own
      // angle. The order runs round the outline, unlike that of GetCorners, where outerOrg
      // precedes outerEnd.
      const YPoint band[4] = {
          innerOrg + (ta + ToleranceVector(3, t0)) * sgn, innerEnd + (tA + ToleranceVector(3, t1)) * sgn,
          outerEnd + (tA + ToleranceVector(1, t1)) * sgn, outerOrg + (ta + ToleranceVector(1, t0)) * sgn};
      OutlineThrough(hdc, frame, band, 4);
    }
    YWedgeShape::Draw(hdc, mode, 0);
    if (GetDragable()) {
      const float apex = t0 + m_Wedge.GetRadAmplitude() / 2;
      for (int edge = 0; edge < 4; ++edge)
        for (float sgn : {1.0f, -1.0f}) {
          int x, y;
          // These are the positions HitTest probes; if one changes, the other must follow, or the
          // circles would not be where the mouse finds them.
          frame->LocalToDisplay(HandleBase(edge) + ToleranceVector(edge, apex) * sgn, x, y);
          HandleCircleAt(hdc, x, y);
        }
    }
  } else if (mode == INS_DRAW_MEASURED) {
    YPoint innerOrg, innerEnd, outerOrg, outerEnd;
    m_Measured.GetCorners(innerOrg, innerEnd, outerOrg, outerEnd);
    const YPoint quad[4] = {innerOrg, innerEnd, outerEnd, outerOrg};
    OutlineThrough(hdc, frame, quad, 4);
  } else if (mode == INS_DRAW_SAMPLED_TOLERANCES) {
    for (int edge = 0; edge < 4; ++edge) {
      const unsigned n = EdgeSamples(edge);
      for (unsigned i = 0; i < n; ++i) {
        YPoint org, end;
        SampleSegment(edge, i, n, org, end);
        const YPoint a = frame->LocalToSensor(org), b = frame->LocalToSensor(end);
        DrawSegment(hdc, m_Transition[edge], Floor(a.x), Floor(a.y), Floor(b.x), Floor(b.y));
      }
    }
  } else if (mode == INS_DRAW_SAMPLED_POINTS) {
    CrossesAtSamples(hdc, frame, WedgeSamples());
  }
  YShape::Draw(hdc, mode, recursive);
}

// Saving and loading share this one sequence: the wedge shape, the four transitions in edge order,
// then the remaining fields. Changing the order would make existing files unreadable. An error of
// 1000 or above stops it, leaving on loading whatever was already read in place.
void YWedgeMeasure::Serialize(void* file, int save, unsigned version, int daughters) {
  YOk();
  YWedgeShape::Serialize(file, save, version, daughters);
  if (YGetError() >= 1000) return;
  for (YTransition& t : m_Transition) {
    YOk();
    t.Serialize(file, save, version);
    if (YGetError() >= 1000) return;
  }
  Body b(file, save);
  // Read through locals, so a failed load leaves these three members as they were.
  float r = m_f32Reserved, st = m_f32Step;
  std::int32_t ri = m_n32Reserved;
  b.F32(r).F32(st).I32(ri);
  if (b.ok() && !save) m_f32Reserved = r, m_f32Step = st, m_n32Reserved = ri;
}
