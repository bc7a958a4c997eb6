// The point, line and circle gauges: sample segments placed in the shape
// tree, detections in sensor pixels, and line and circle fits.
#include <cmath>
#include <initializer_list>
#include <new>

#include "YGauge.h"
#include "measure/GaugeDrawing.h"
#include "measure/GaugeSampling.h"
#include "YUnits.h"
#include "io/Body.h"
#include "tree/ShapeState.h"

using namespace lumarix::shapes;

namespace {

// One buffer serves every line gauge. Measure refills it, then FitLine, GetSamples and the
// sampled-points drawing read it back, so its content belongs to the line gauge measured last.
// Copy the samples before measuring another line gauge, and do not measure two of them at the same
// time.
std::vector<YSampledPoint>& LineSamples() {
  static std::vector<YSampledPoint> v;
  return v;
}
// Kept apart from the line buffer, so a circle measurement leaves the line samples alone. Sharing
// among circle gauges follows the same rule: the last Measure owns the content.
std::vector<YSampledPoint>& CircleSamples() {
  static std::vector<YSampledPoint> v;
  return v;
}

// The sensor end points of a segment in `frame`'s coordinates, floored.
void SensorEnds(YShape* frame, const YLine& seg, int& x0, int& y0, int& x1, int& y1) {
  // Flooring rather than truncating keeps the pixel grid even across zero: -0.5 goes to pixel -1,
  // where a cast to int would give 0 and make that pixel twice as wide.
  const YPoint a = frame->LocalToSensor(seg.GetOrg()), b = frame->LocalToSensor(seg.GetEnd());
  x0 = Floor(a.x), y0 = Floor(a.y), x1 = Floor(b.x), y1 = Floor(b.y);
}

// The conversions between a gauge's mother coordinates and sensor pixels
// for one measurement. Frames are similarities, so under a calibration
// without tilt, distortion or a user model the whole chain is affine: it is
// then taken from three points once (and checked on two more) instead of
// walking the tree and the model for every sample end.
class SensorMap {
 public:
  // The images of (0,0), (1,0) and (0,1) give the offset and the two columns of the matrix. If
  // they land on (100,50), (102,50) and (100,48), then a=2, b=0, c=100, d=0, e=-2, f=50, and local
  // (1,1) maps to sensor (102,48). The frame must be validated first, since its current state is
  // what gets sampled here.
  explicit SensorMap(YShape* frame) : frame_(frame) {
    YWorldShape* world = frame->GetWorldShape();
    const unsigned curved = INS_TILTED | INS_DISTORTED | INS_USER_CALIBRATION;
    // Each early return leaves affine_ false, so the conversions go through the frame itself. A
    // frame without a world still gets the affine attempt.
    if (world && (world->YWorld::GetCalibrationModes() & curved)) return;
    const YPoint o = frame->LocalToSensor(YPoint(0, 0));
    const YPoint x = frame->LocalToSensor(YPoint(1, 0)), y = frame->LocalToSensor(YPoint(0, 1));
    a_ = x.x - o.x, b_ = y.x - o.x, c_ = o.x, d_ = x.y - o.y, e_ = y.y - o.y, f_ = o.y;
    const double det = a_ * e_ - b_ * d_;
    // The negated comparison also rejects a NaN determinant, which a plain "det too small" test
    // would let through to the divisions below.
    if (!(std::fabs(det) > 1e-12) || !std::isfinite(det)) return;
    ia_ = e_ / det, ib_ = -b_ / det, id_ = -d_ / det, ie_ = a_ / det;
    // Two points far from the unit triangle expose any bend or rounding the three samples hide.
    // The allowance grows with the coordinate: at 999 pixels it is 1 pixel, near 0 it is a
    // thousandth. ToSensor is called directly because LocalToSensor would still take the frame
    // path and compare the frame with itself.
    for (const YPoint q : {YPoint(1000, -700), YPoint(-350, 1200)}) {
      const YPoint exact = frame->LocalToSensor(q), mine = ToSensor(q);
      if (!(std::fabs(exact.x - mine.x) <= 1e-3f * (1 + std::fabs(exact.x))) ||
          !(std::fabs(exact.y - mine.y) <= 1e-3f * (1 + std::fabs(exact.y))))
        return;
    }
    // Set last, so it holds only when the inverse exists and both probe points agree.
    affine_ = true;
  }
  // Valid only with the coefficients filled in; outside the constructor, go through LocalToSensor,
  // which checks affine_ first. The sums are made in double and narrowed once at the end.
  YPoint ToSensor(YPoint p) const {
    return YPoint(static_cast<float>(a_ * p.x + b_ * p.y + c_), static_cast<float>(d_ * p.x + e_ * p.y + f_));
  }
  YPoint LocalToSensor(YPoint p) const { return affine_ ? ToSensor(p) : frame_->LocalToSensor(p); }
  // The offset comes off first and the inverse of the linear part follows. With the matrix 2, 0,
  // 0, -2 and offset (100,50), sensor (102,48) becomes (2,-2) and then local (1,1).
  YPoint SensorToLocal(YPoint s) const {
    if (!affine_) return frame_->SensorToLocal(s);
    const double x = s.x - c_, y = s.y - f_;
    return YPoint(static_cast<float>(ia_ * x + ib_ * y), static_cast<float>(id_ * x + ie_ * y));
  }
  // Gives the same floored ends as SensorEnds, but takes two points, so the measuring loops need
  // not set up a YLine for every sample.
  void Ends(YPoint org, YPoint end, int& x0, int& y0, int& x1, int& y1) const {
    const YPoint a = LocalToSensor(org), b = LocalToSensor(end);
    x0 = Floor(a.x), y0 = Floor(a.y), x1 = Floor(b.x), y1 = Floor(b.y);
  }

 private:
  // Not owned. The map is a snapshot for one measurement: a change to the frame, its mothers or
  // the calibration makes the stored coefficients stale, which is why each Measure builds its own.
  YShape* frame_;
  bool affine_ = false;
  // Local to sensor, row by row: x' = a x + b y + c and y' = d x + e y + f.
  double a_ = 1, b_ = 0, c_ = 0, d_ = 0, e_ = 1, f_ = 0;
  // Inverse of the 2 by 2 part only; SensorToLocal subtracts c_ and f_ itself.
  double ia_ = 1, ib_ = 0, id_ = 0, ie_ = 1;
};

// Gauge trailer: reserved float, sampling step, reserved int.
void Trailer(void* file, int save, float& reservedF, float& step, std::int32_t& reservedI) {
  Body b(file, save);
  // Reading goes through copies, so a load that fails part way leaves the gauge's step and
  // reserved values as they were. The order of the three calls below is the file layout and has to
  // stay.
  float r = reservedF, s = step;
  std::int32_t i = reservedI;
  b.F32(r).F32(s).I32(i);
  if (b.ok() && !save) reservedF = r, step = s, reservedI = i;
}

}  // namespace

// --- point gauge -----------------------------------------------------------------

YPointMeasure::YPointMeasure(float x, float y) : YPointShape(0, 0) {
  // The base starts at the origin; going through SetCenter moves the frame and the tolerance
  // segment together.
  SetCenter(YPoint(x, y));
  m_eDraggingMode = Y_DRAG_CENTERED;
  // With this choice Draw and Plot mark each measured point instead of a single chosen one.
  m_Transition.SetTransitionChoice(MSR_ALL);
}

// Carries over the settings listed here one by one, not the whole transition as the line and
// circle gauges do. A setting added to the transition therefore needs its own line here, and the
// copy has to be measured before it has points of its own.
YPointMeasure::YPointMeasure(YPointMeasure& o) : YPointShape(0, 0) {
  YTransition& t = o.m_Transition;
  m_Transition.SetTransitionChoice(t.GetTransitionChoice());
  m_Transition.SetTransitionType(t.GetTransitionType());
  m_Transition.GetToleranceSegment() = t.GetToleranceSegment();
  m_Transition.SetMinAmplitude(t.GetMinAmplitude());
  m_Transition.SetMinArea(t.GetMinArea());
  m_Transition.SetSmoothing(t.GetSmoothing());
  m_Transition.SetThickness(t.GetThickness());
  m_Transition.SetThreshold(t.GetThreshold());
  m_eDraggingMode = o.m_eDraggingMode;
}

// The nothrow form yields null when memory runs out, hence the test before Unlink. Copy is handed
// the pointer in either case.
YShape* YPointMeasure::New() {
  YPointMeasure* c = new (std::nothrow) YPointMeasure(*this);
  if (c && c->m_pMother) c->Unlink();  // a copy starts without a mother
  return Copy(c, 1);
}

// The frame centre and the centre of the tolerance segment must be the same point. Drag and
// Serialize restore this after changing one of them; code that moves either one has to do the
// same.
void YPointMeasure::SetCenter(YPoint c) {
  m_Frame.SetCenter(c);
  m_Transition.GetToleranceSegment().SetCenter(c);
  InvalidateWorld();
}

// The world is validated before the ends are computed, because they depend on the frame's current
// position. Detection runs between whole sensor pixels, so what the transition stores is in sensor
// pixels too; GetMeasuredPoint converts it on request.
void YPointMeasure::Measure(YROI<unsigned char>* roi) {
  YOk();
  ValidateWorld();
  int x0, y0, x1, y1;
  SensorEnds(Frame(), m_Transition.GetToleranceSegment(), x0, y0, x1, y1);
  // Draw applies the same constraint to its own ends, so the glyph and handles sit on the segment
  // that is measured.
  if (m_Transition.GetHVConstraint()) YTransition::ConstrainHV(x0, y0, x1, y1);
  m_Transition.Detect(roi, x0, y0, x1, y1);
}

// An inactive gauge skips its own measurement, but the base call still runs, so switching a gauge
// off does not cut the recursion short.
void YPointMeasure::Process(YROI<unsigned char>* roi, int recursive) {
  if (GetActive()) Measure(roi);
  YShape::Process(roi, recursive);
}

// Returns mother coordinates. When the transition reports an error of 1000 or above, its point is
// passed on unconverted, so check the error before using the result.
YPoint YPointMeasure::GetMeasuredPoint(unsigned i) {
  const YPoint s = m_Transition.GetMeasuredPoint(i);
  if (YGetError() >= 1000) return s;
  return Frame()->SensorToLocal(s);
}

// The order of the tests settles overlaps: origin first, then end, then centre. The centre handle
// exists only in centred dragging. A hit has to return at once, or the last line would clear the
// handle that Drag relies on.
void YPointMeasure::HitTest(int) {
  if (GetDragable()) {
    ValidateWorld();
    const YLine& seg = m_Transition.GetToleranceSegment();
    int x, y;
    Frame()->LocalToDisplay(seg.GetOrg(), x, y);
    if (TestHandle(x, y, INS_HANDLE_ORG)) return;
    Frame()->LocalToDisplay(seg.GetEnd(), x, y);
    if (TestHandle(x, y, INS_HANDLE_END)) return;
    Frame()->LocalToDisplay(seg.GetCenter(), x, y);
    if (m_eDraggingMode == Y_DRAG_CENTERED && TestHandle(x, y, INS_HANDLE_CENTER)) return;
  }
  m_eHitHandle = INS_HANDLE_NONE;
}

// Acts on the handle left by the last HitTest. All geometry is in mother coordinates, and the old
// ends, centre and length are taken before the segment is changed.
void YPointMeasure::Drag(int x, int y) {
  if (!GetDragable()) return;
  ValidateWorld();
  const YPoint p = CursorInMother(x, y);
  YLine& seg = m_Transition.GetToleranceSegment();
  const YPoint O = seg.GetOrg(), E = seg.GetEnd(), C = seg.GetCenter();
  const float L = seg.GetLength();
  const bool byPoints = m_eDraggingMode == Y_DRAG_BY_POINTS;
  const int h = m_eHitHandle;
  if (h == INS_HANDLE_CENTER) {
    seg.SetCenter(p);
  } else if (h == INS_HANDLE_ORG || h == INS_HANDLE_END) {
    const bool org = h == INS_HANDLE_ORG;
    if (byPoints) {
      // Dragging by points moves one end and leaves the other where it is, so the centre and the
      // length both follow.
      if (org) seg.Set(p, E);
      else seg.Set(O, p);
    } else if (GetResizable() && GetRotatable()) {
      // The other end is mirrored through the fixed centre. With O=(0,0), E=(10,0) and the origin
      // dragged to (2,1), the end becomes O - p + E = (8,-1) and the centre stays at (5,0).
      if (org) seg.Set(p, O - p + E);
      else seg.Set(O - p + E, p);
    } else if (GetResizable()) {
      const YPoint d = E - O;
      // Without rotation only the cursor's position along the segment counts: its vector from the
      // opposite end is projected on the old direction. With O=(0,0), E=(10,0) and the end dragged
      // to (14,3), the length becomes 140/10 = 14, laid about the old centre. A segment of zero
      // length has no direction, so 0 is used instead of dividing by it.
      const float len = L > 0 ? (org ? (E - p).x * d.x + (E - p).y * d.y : (p - O).x * d.x + (p - O).y * d.y) / L : 0;
      seg.Set(C, len, seg.GetAngle());
    } else if (GetRotatable()) {
      // Both cases give the direction from origin to end. Using p - C for the origin handle would
      // turn the segment half a turn round and swap its ends.
      seg.Set(C, L, YFromRadians(org ? (C - p).Argument() : (p - C).Argument()));
    }
  }
  m_Frame.SetCenter(seg.GetCenter());
  InvalidateWorld();
}

// An invisible gauge returns before the base call, so nothing below it is drawn from here either.
void YPointMeasure::Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) {
  if (!GetVisible()) return;
  if (mode == INS_DRAW_NOMINAL) {
    ValidateWorld();
    int x0, y0, x1, y1;
    SensorEnds(Frame(), m_Transition.GetToleranceSegment(), x0, y0, x1, y1);
    DrawSegment(hdc, m_Transition, x0, y0, x1, y1);
    if (m_Transition.GetHVConstraint()) YTransition::ConstrainHV(x0, y0, x1, y1);
    const int a = DisplayX(static_cast<float>(x0)), b = DisplayY(static_cast<float>(y0));
    const int c = DisplayX(static_cast<float>(x1)), d = DisplayY(static_cast<float>(y1));
    DrawTypeGlyph(hdc, a, b, c, d);
    if (GetDragable()) {
      // The device context belongs to the caller, so the previous pen is put back once the handles
      // are drawn.
      HGDIOBJ old = SelectObject(hdc, GetStockObject(BLACK_PEN));
      Ellipse(hdc, a - 4, b - 4, a + 4, b + 4);
      Ellipse(hdc, c - 4, d - 4, c + 4, d + 4);
      if (m_eDraggingMode == Y_DRAG_CENTERED)
        Rectangle(hdc, (a + c) / 2 - 4, (b + d) / 2 - 4, (a + c) / 2 + 4, (b + d) / 2 + 4);
      SelectObject(hdc, old);
    }
    if (m_pszName) {
      // The rectangle is a single point at the middle of the segment, so without DT_NOCLIP no text
      // would show.
      RECT r{(a + c) / 2, (b + d) / 2, (a + c) / 2, (b + d) / 2};
      DrawTextA(hdc, m_pszName, -1, &r, DT_NOCLIP | DT_BOTTOM);
    }
  } else if (mode == INS_DRAW_MEASURED) {
    auto mark = [&](unsigned i) {
      // Transition points are already sensor pixels and need only the display scaling. Using
      // GetMeasuredPoint of the gauge here would convert them to mother coordinates first.
      const YPoint s = m_Transition.GetMeasuredPoint(i);
      CrossAt(hdc, DisplayX(s.x), DisplayY(s.y));
    };
    if (m_Transition.GetTransitionChoice() == MSR_ALL) {
      for (unsigned i = 0; i < m_Transition.GetNumMeasuredPoints(); ++i) mark(i);
    } else if (m_Transition.GetValid()) {
      // The index 0xFFFFFFFF asks for the chosen point rather than a numbered one.
      mark(0xFFFFFFFFu);
    }
  }
  YShape::Draw(hdc, mode, recursive);
}

// Draws a small box beside the middle of the segment, turned to its direction, with a black and
// white pattern for the transition type and an arrow from origin to end.
void YPointMeasure::DrawTypeGlyph(HDC hdc, int x0, int y0, int x1, int y1) {
  const double dx = static_cast<double>(x1) - x0, dy = static_cast<double>(y1) - y0;
  const double L = std::sqrt(dx * dx + dy * dy);
  // A segment of one display pixel has no direction to draw the glyph along.
  if (!(L > 0)) return;
  const double ux = dx / L, uy = dy / L;
  // The sum is made in 64 bits so that two large display coordinates cannot overflow an int.
  const double cx = (static_cast<long long>(x0) + x1) / 2, cy = (static_cast<long long>(y0) + y1) / 2;
  // gx runs along the segment and gy across it, shifted by 16 so the box clears the line. For a
  // segment from (0,0) to (100,0) the centre is (50,0), so at(-18,6) is (32,-10) and at(18,-6) is
  // (68,-22): the box spans 36 by 12 pixels above the line.
  auto at = [&](int gx, int gy) {
    const double x = cx + gx * ux + (gy - 16) * -uy, y = cy + gx * uy + (gy - 16) * ux;
    return POINT{static_cast<int>(std::trunc(x)), static_cast<int>(std::trunc(y))};
  };
  const POINT P0 = at(-18, 6), P1 = at(-6, 6), P2 = at(0, 6), P3 = at(6, 6), P4 = at(18, 6), P5 = at(-18, 0);
  const POINT P6 = at(0, 0), P7 = at(18, 0), P8 = at(-18, -6), P9 = at(-6, -6), P10 = at(0, -6);
  const POINT P11 = at(6, -6), P12 = at(18, -6), P13 = at(6, 0);
  auto polygon = [&](std::initializer_list<POINT> pts) { Polygon(hdc, pts.begin(), static_cast<int>(pts.size())); };
  // The drawing order matters: a white box first, black parts over it, then the outline with an
  // empty brush so that it does not cover the pattern.
  HGDIOBJ entry = SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  polygon({P0, P4, P12, P8});
  SelectObject(hdc, GetStockObject(BLACK_BRUSH));
  // For an edge in one direction half the box is black: the origin half for dark to light, the end
  // half for light to dark. Any edge blackens two opposite quarters.
  switch (m_Transition.GetTransitionType()) {
    case MSR_DARK_TO_LIGHT: polygon({P0, P2, P10, P8}); break;
    case MSR_LIGHT_TO_DARK: polygon({P2, P4, P12, P10}); break;
    case MSR_ANY_EDGE:
      polygon({P0, P2, P6, P5});
      polygon({P6, P7, P12, P10});
      break;
    case MSR_DARK_RUN:
      polygon({P0, P1, P9, P8});
      polygon({P3, P4, P12, P11});
      break;
    case MSR_LIGHT_RUN: polygon({P1, P3, P11, P9}); break;
    default: break;
  }
  SelectObject(hdc, GetStockObject(NULL_BRUSH));
  polygon({P0, P4, P12, P8});
  SelectObject(hdc, entry);
  // Drawn after the entry brush is back, so the arrow is filled with whatever brush the caller had
  // selected. Its tip, P13, points towards the segment's end.
  polygon({P13, at(-6, 6), at(-6, -6)});
}

// The size and origin arguments take effect only when the derivative is drawn. Thresholds and
// transitions use the view kept in the transition, so the derivative has to be plotted in this
// call or an earlier one.
void YPointMeasure::Plot(HDC hdc, MSR_PLOT_ITEMS items, float width, float height, float orgX, float orgY) {
  YTransition& t = m_Transition;
  YPlot& plot = t.GetDerivativePlot();
  const std::vector<std::int32_t>& d = t.GetDerivative();
  const unsigned n = static_cast<unsigned>(d.size());
  if (items & MSR_PLOT_DERIVATIVE) {
    YBW32Vector v(0, 0);  // signed values
    v.SetNumElements(n);
    if (v.GetNumElements() != n) return;  // no room for the copy (1303 is set)
    for (unsigned i = 0; i < n; ++i) v.GetDataPtr()[i] = static_cast<unsigned>(d[i]);
    v.Draw(hdc, width, height, orgX, orgY);
    // Keeps the scaling that Draw worked out, which the code below and later calls use to place
    // their marks on the same graph.
    plot = v.plot;
  }
  const MSR_TRANSITION_TYPE type = t.GetTransitionType();
  // Relies on the order of the enumeration: the edge types lie between these two bounds, and the
  // other types get no levels.
  if ((items & MSR_PLOT_THRESHOLDS) && type >= MSR_DARK_TO_LIGHT && type <= MSR_ANY_EDGE) {
    // n is unsigned, so n - 1 on an empty derivative would wrap to a huge index.
    const int xa = plot.XView(0), xb = plot.XView(n > 0 ? n - 1 : 0);
    auto level = [&](double v) {
      const int y = plot.YView(v);
      MoveToEx(hdc, xa, y, nullptr);
      LineTo(hdc, xb, y);
    };
    // Levels are scaled by the gain to match the derivative's units. A threshold of 20, a minimum
    // amplitude of 10 and a gain of 3 give lines at 60 and 90; for any edge also at -60 and -90.
    const double gain = t.GetGain(), T = t.GetThreshold() * gain;
    const double U = (static_cast<double>(t.GetThreshold()) + t.GetMinAmplitude()) * gain;
    const int count = t.GetMinAmplitude() != 0 ? 2 : 1;
    for (int k = 0; k < count; ++k) {
      const double v = k == 0 ? T : U;
      if (type != MSR_LIGHT_TO_DARK) level(v);
      if (type != MSR_DARK_TO_LIGHT) level(-v);
    }
  }
  if (items & MSR_PLOT_TRANSITIONS) {
    // The graph shows the kept samples: marks at the profile's own indices.
    auto mark = [&](unsigned i) {
      const int x = plot.XView(t.GetProfileCenter(i));
      MoveToEx(hdc, x, plot.Y0, nullptr);
      LineTo(hdc, x, plot.Y1);
    };
    if (t.GetTransitionChoice() == MSR_ALL) {
      for (unsigned i = 0; i < t.GetNumMeasuredPoints(); ++i) mark(i);
    } else if (t.GetValid()) {
      mark(t.GetChosenIndex());
    }
  }
}

// The base part comes before the transition in the file, and an error of 1000 or above in the
// first stops the second from being read or written at a wrong place.
void YPointMeasure::Serialize(void* file, int save, unsigned version, int daughters) {
  YOk();
  YPointShape::Serialize(file, save, version, daughters);
  if (YGetError() >= 1000) return;
  YOk();
  m_Transition.Serialize(file, save, version);
  // The centre loaded with the frame wins over the one in the transition, so the two agree again
  // as after SetCenter.
  if (!save) m_Transition.GetToleranceSegment().SetCenter(m_Frame.GetCenter());
}

// --- line gauge ------------------------------------------------------------------

YLineMeasure::YLineMeasure() : YLineShape(0, 0, 1, 0) {}

// The transition, the count of valid samples and the last fit are copied. The samples are not part
// of the gauge and stay in the shared buffer.
YLineMeasure::YLineMeasure(const YLineMeasure& o)
    : YLineShape(o),
      m_Transition(o.m_Transition),
      m_f32Step(o.m_f32Step),
      m_un32Valid(o.m_un32Valid),
      m_n32Reserved(o.m_n32Reserved),
      m_f32Reserved(o.m_f32Reserved),
      m_Measured(o.m_Measured) {}

YShape* YLineMeasure::New() { return Copy(new (std::nothrow) YLineMeasure(*this), 1); }

// There is one entry per sample position, in order along the line, with points in mother
// coordinates. Entries whose valid flag is 0 had no detection. The reference stays usable, but the
// next line measurement rewrites what it refers to.
const std::vector<YSampledPoint>& YLineMeasure::GetSamples() { return LineSamples(); }

// Only the centre of the tolerance segment follows. Its length is the tolerance setting and must
// survive; its angle is set by PlaceSample.
void YLineMeasure::Set(const YLine& line) {
  YLineShape::Set(line.GetCenter(), line.GetLength(), line.GetAngle());
  m_Transition.GetToleranceSegment().SetCenter(line.GetCenter());
}

// Length over step, rounded up: a length of 10 and a step of 3 give 4 samples. The negated test
// sends NaN, zero and negative results to 1, and the cap keeps a tiny or zero step from asking for
// an endless buffer.
unsigned YLineMeasure::GetNumSamples() const {
  const double n = std::ceil(static_cast<double>(m_Line.GetLength()) / m_f32Step);
  if (!(n > 1)) return 1;
  return n > 1e7 ? 10000000u : static_cast<unsigned>(n);
}

// Moves the transition's own tolerance segment, so it changes the gauge, not just a copy. With n=3
// the factors are -1, 0 and 1, from one end of the line to the other; n must not be 0.
void YLineMeasure::PlaceSample(unsigned i, unsigned n) {
  YLine& seg = m_Transition.GetToleranceSegment();
  // A single sample sits at the centre of the nominal line.
  const float f = n > 1 ? 2.0f * i / (n - 1) - 1 : 0.0f;
  seg.Set(m_Line.GetPoint(f), seg.GetLength(), m_Line.GetAngle() + YFromRadians(kHalfPi));
}

// Runs in a fixed order: count, clear the buffer, detect at each position, then fit. The map is
// built only after ValidateWorld, and detections come back through it into mother coordinates,
// where the fit works.
void YLineMeasure::Measure(YROI<unsigned char>* roi) {
  YOk();
  ValidateWorld();
  const unsigned n = GetNumSamples();
  std::vector<YSampledPoint>& samples = LineSamples();
  samples.assign(n, YSampledPoint{});
  m_un32Valid = 0;
  const SensorMap map(Frame());
  // Sample segment i, as PlaceSample places it, without its trigonometry.
  const float th = m_Line.GetRadians(), half = m_Line.GetLength() / 2, tol = GetTolerance();
  // A line centred at (50,20), 10 long at angle 0 with tolerance 2 gives along=(5,0) and
  // across=(0,2). Three samples then sit at x = 45, 50 and 55, each running from y = 18 to 22.
  const YPoint along(std::cos(th) * half, std::sin(th) * half), across(-std::sin(th) * tol, std::cos(th) * tol);
  const YPoint centre = m_Line.GetCenter();
  for (unsigned i = 0; i < n; ++i) {
    const float f = n > 1 ? 2.0f * i / (n - 1) - 1 : 0.0f;
    const YPoint c = centre + along * f;
    int x0, y0, x1, y1;
    map.Ends(c - across, c + across, x0, y0, x1, y1);
    m_Transition.Detect(roi, x0, y0, x1, y1);
    if (m_Transition.GetValid()) {
      // A sample without a detection keeps its slot with valid at 0, so the index still tells the
      // position along the line.
      samples[i].point = map.SensorToLocal(m_Transition.GetMeasuredPoint());
      samples[i].valid = 1;
      ++m_un32Valid;
    }
  }
  // The loop never touched the tolerance segment, so it is put where the last detection ran, in
  // step with the results the transition now holds.
  PlaceSample(n - 1, n);
  YOk();
  FitLine();
}

// Fits the line that minimises perpendicular distances: it passes through the centroid along the
// main axis of the scatter. Unlike a fit of y against x, this also works for upright lines. With
// fewer than two valid points the nominal line becomes the measured one and the gauge is marked as
// not found.
void YLineMeasure::FitLine() {
  const std::vector<YSampledPoint>& s = LineSamples();
  unsigned count = 0;
  double mx = 0, my = 0;
  for (const YSampledPoint& p : s)
    if (p.valid) mx += p.point.x, my += p.point.y, ++count;
  if (count < 2) {
    SetFound(0, 0);
    m_Measured = m_Line;
    InvalidateWorld();
    return;
  }
  mx /= count, my /= count;
  double sxx = 0, syy = 0, sxy = 0;
  for (const YSampledPoint& p : s) {
    if (!p.valid) continue;
    const double x = p.point.x - mx, y = p.point.y - my;
    sxx += x * x, syy += y * y, sxy += x * y;
  }
  // For (0,0), (1,1), (2,2) all three sums are 2, so phi is half of atan2(4,0), or 45 degrees. The
  // result lies between -90 and 90 degrees whichever way the nominal line points.
  const double phi = 0.5 * std::atan2(2 * sxy, sxx - syy);
  SetFound(1, 0);
  m_Measured = m_Line;
  // The points give position and angle only; the length stays nominal. The centre is the centroid
  // of the valid points, so missing samples at one end shift it towards the other.
  m_Measured.Set(YPoint(static_cast<float>(mx), static_cast<float>(my)), m_Line.GetLength(),
                 YFromRadians(static_cast<float>(phi)));
  InvalidateWorld();
}

void YLineMeasure::Process(YROI<unsigned char>* roi, int recursive) {
  if (GetActive()) Measure(roi);
  YShape::Process(roi, recursive);
}

// Tolerance handles are tested before the line's own, so they win where the two overlap.
void YLineMeasure::HitTest(int recursive) {
  if (FilteredIn() && GetDragable()) {
    ValidateWorld();
    const float th = m_Line.GetRadians(), tol = GetTolerance();
    const YPoint v(-std::sin(th) * tol, std::cos(th) * tol), C = m_Line.GetCenter();
    int x, y;
    Frame()->LocalToDisplay(C + v, x, y);
    if (TestHandle(x, y, INS_HANDLE_TOLERANCE_0)) return;
    Frame()->LocalToDisplay(C - v, x, y);
    if (TestHandle(x, y, INS_HANDLE_TOLERANCE_1)) return;
  }
  YLineShape::HitTest(recursive);
}

void YLineMeasure::Drag(int x, int y) {
  if (!GetDragable()) return;
  if (m_eHitHandle == INS_HANDLE_TOLERANCE_0 || m_eHitHandle == INS_HANDLE_TOLERANCE_1) {
    ValidateWorld();
    const YPoint p = CursorInMother(x, y);
    // Both handles set the same value, the cursor's distance from the line, so the band stays
    // symmetric whichever side is dragged.
    SetTolerance(p.Distance(m_Line, 0), GetTransition().GetToleranceAngle());
    return;
  }
  YLineShape::Drag(x, y);
}

void YLineMeasure::Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) {
  if (!GetVisible()) return;
  ValidateWorld();
  YShape* frame = Frame();
  if (mode == INS_DRAW_NOMINAL) {
    const float th = m_Line.GetRadians(), tol = GetTolerance();
    const YPoint v(-std::sin(th) * tol, std::cos(th) * tol), O = m_Line.GetOrg(), E = m_Line.GetEnd();
    int x[4], y[4];
    const YPoint q[4] = {O + v, E + v, E - v, O - v};
    for (int k = 0; k < 4; ++k) frame->LocalToDisplay(q[k], x[k], y[k]);
    MoveToEx(hdc, x[0], y[0], nullptr);
    // The corners are listed in order round the band, and k % 4 brings the last stroke back to the
    // first corner.
    for (int k = 1; k <= 4; ++k) LineTo(hdc, x[k % 4], y[k % 4]);
    // Passes 0 for recursive because the YShape::Draw call at the end handles the recursion;
    // passing it here as well would repeat it.
    YLineShape::Draw(hdc, mode, 0);
    if (GetDragable()) {
      for (const YPoint& h : {m_Line.GetCenter() + v, m_Line.GetCenter() - v}) {
        int hx, hy;
        frame->LocalToDisplay(h, hx, hy);
        HandleCircleAt(hdc, hx, hy);
      }
    }
  } else if (mode == INS_DRAW_MEASURED) {
    int x0, y0, x1, y1;
    frame->LocalToDisplay(m_Measured, x0, y0, x1, y1);
    MoveToEx(hdc, x0, y0, nullptr);
    LineTo(hdc, x1, y1);
  } else if (mode == INS_DRAW_SAMPLED_TOLERANCES) {
    const unsigned n = GetNumSamples();
    for (unsigned i = 0; i < n; ++i) {
      PlaceSample(i, n);
      int x0, y0, x1, y1;
      SensorEnds(frame, m_Transition.GetToleranceSegment(), x0, y0, x1, y1);
      DrawSegment(hdc, m_Transition, x0, y0, x1, y1);
    }
  } else if (mode == INS_DRAW_SAMPLED_POINTS) {
    CrossesAtSamples(hdc, frame, LineSamples());
  }
  YShape::Draw(hdc, mode, recursive);
}

// Base, transition, trailer is the file order, and each part is skipped once an earlier one fails.
// The measured line and the valid count are not written here, so a loaded gauge needs a Measure.
void YLineMeasure::Serialize(void* file, int save, unsigned version, int daughters) {
  YOk();
  YLineShape::Serialize(file, save, version, daughters);
  if (YGetError() >= 1000) return;
  YOk();
  m_Transition.Serialize(file, save, version);
  if (YGetError() >= 1000) return;
  Trailer(file, save, m_f32Reserved, m_f32Step, m_n32Reserved);
}

// --- circle gauge ----------------------------------------------------------------

YCircleMeasure::YCircleMeasure() : YCircleShape(0, 0, 1, 0, 1) {}

YCircleMeasure::YCircleMeasure(const YCircleMeasure& o)
    : YCircleShape(o),
      m_Transition(o.m_Transition),
      m_f32Step(o.m_f32Step),
      m_un32Valid(o.m_un32Valid),
      m_n32Reserved(o.m_n32Reserved),
      m_f32Reserved(o.m_f32Reserved),
      m_Measured(o.m_Measured) {}

YShape* YCircleMeasure::New() { return Copy(new (std::nothrow) YCircleMeasure(*this), 1); }

const std::vector<YSampledPoint>& YCircleMeasure::GetSamples() { return CircleSamples(); }

void YCircleMeasure::Set(const YCircle& c) {
  YCircleShape::Set(c.GetCenter(), c.GetDiameter(), c.GetAngle(), c.GetDirect());
  m_Transition.GetToleranceSegment().SetCenter(c.GetCenter());
}

// The arc length replaces the line's length; fabs is needed because the amplitude can be negative.
// A full circle of radius 10 with step 5 gives 62.8 / 5, rounded up to 13.
unsigned YCircleMeasure::GetNumSamples() const {
  const double arc = std::fabs(static_cast<double>(m_Circle.GetRadius()) * m_Circle.GetRadAmplitude());
  const double n = std::ceil(arc / m_f32Step);
  if (!(n > 1)) return 1;
  return n > 1e7 ? 10000000u : static_cast<unsigned>(n);
}

// A full circle divides by n, because a sample at fraction 1 would fall on the first one again.
// Four samples sit at 0, 0.25, 0.5 and 0.75 on a full circle, but at 0, 1/3, 2/3 and 1 on an arc.
// The segment is turned to the radius at that point.
void YCircleMeasure::PlaceSample(unsigned i, unsigned n) {
  YLine& seg = m_Transition.GetToleranceSegment();
  const bool full = m_Circle.GetFull() != 0;
  const float f = full ? static_cast<float>(i) / n : (n > 1 ? static_cast<float>(i) / (n - 1) : 0.0f);
  seg.Set(m_Circle.GetPoint(f), seg.GetLength(), YFromRadians(m_Circle.GetRadians() + f * m_Circle.GetRadAmplitude()));
}

// Same sequence as the line gauge, with the positions worked out directly instead of through
// PlaceSample. The two must keep the same formula for f, or the drawn samples would not match the
// measured ones.
void YCircleMeasure::Measure(YROI<unsigned char>* roi) {
  YOk();
  ValidateWorld();
  const unsigned n = GetNumSamples();
  std::vector<YSampledPoint>& samples = CircleSamples();
  samples.assign(n, YSampledPoint{});
  m_un32Valid = 0;
  const SensorMap map(Frame());
  const bool full = m_Circle.GetFull() != 0;
  const float t0 = m_Circle.GetRadians(), A = m_Circle.GetRadAmplitude(), r = m_Circle.GetRadius();
  const float tol = GetTolerance();
  const YPoint centre = m_Circle.GetCenter();
  for (unsigned i = 0; i < n; ++i) {
    const float f = full ? static_cast<float>(i) / n : (n > 1 ? static_cast<float>(i) / (n - 1) : 0.0f);
    const float a = t0 + f * A;
    const YPoint d(std::cos(a), std::sin(a));
    const YPoint c = centre + d * r;
    int x0, y0, x1, y1;
    // Each sample runs from inside the circle outwards, so a dark-to-light transition means dark
    // inside and light outside.
    map.Ends(c - d * tol, c + d * tol, x0, y0, x1, y1);
    m_Transition.Detect(roi, x0, y0, x1, y1);
    if (m_Transition.GetValid()) {
      samples[i].point = map.SensorToLocal(m_Transition.GetMeasuredPoint());
      samples[i].valid = 1;
      ++m_un32Valid;
    }
  }
  PlaceSample(n - 1, n);
  YOk();
  FitCircle();
}

// Least-squares circle through the valid points, solved directly without iteration. Too few
// points, points on a line and non-finite results all end the same way: not found, with the
// nominal circle as the measured one.
void YCircleMeasure::FitCircle() {
  const std::vector<YSampledPoint>& s = CircleSamples();
  unsigned N = 0;
  double mx = 0, my = 0;
  for (const YSampledPoint& p : s)
    if (p.valid) mx += p.point.x, my += p.point.y, ++N;
  // A circle has three unknowns, so two points cannot fix it.
  bool found = N >= 3;
  double cx = 0, cy = 0, R = 0;
  if (found) {
    mx /= N, my /= N;
    // Centred sums: the same fit, without the cancellation of raw moments
    // far from the origin.
    double sxx = 0, syy = 0, sxy = 0, v = 0, w = 0;
    for (const YSampledPoint& p : s) {
      if (!p.valid) continue;
      const double x = p.point.x - mx, y = p.point.y - my;
      sxx += x * x, syy += y * y, sxy += x * y;
      v += x * x * x + x * y * y, w += x * x * y + y * y * y;
    }
    sxx /= N, syy /= N, sxy /= N, v /= 2 * N, w /= 2 * N;
    // Compared below with the square of the total spread, so the test for a straight line does not
    // depend on the size or position of the circle. Points that all coincide give 0 on both sides
    // and are rejected too.
    const double det = sxx * syy - sxy * sxy;
    // Samples on one straight line have no circle.
    if (!(std::fabs(det) > 1e-12 * (sxx + syy) * (sxx + syy)) || !(sxx + syy > 0)) {
      found = false;
    } else {
      // Solves sxx ux + sxy uy = v and sxy ux + syy uy = w for the centre relative to the
      // centroid. For (0,0), (2,0), (0,2) the centroid is (2/3,2/3), ux and uy are 1/3, so the
      // centre is (1,1) and R is the root of 1/9 + 1/9 + 16/9 = 2.
      const double ux = (v * syy - sxy * w) / det, uy = (sxx * w - v * sxy) / det;
      R = std::sqrt(ux * ux + uy * uy + sxx + syy);
      cx = ux + mx, cy = uy + my;
      found = std::isfinite(cx) && std::isfinite(cy) && std::isfinite(R);
    }
  }
  if (!found) {
    SetFound(0, 0);
    m_Measured = m_Circle;
  } else {
    SetFound(1, 0);
    // Built from the centre and the diameter 2R; the nominal start angle and arc span are not
    // taken over.
    m_Measured = YCircle(YPoint(static_cast<float>(cx), static_cast<float>(cy)), static_cast<float>(2 * R), 0.0f, 1);
  }
  InvalidateWorld();
}

void YCircleMeasure::Process(YROI<unsigned char>* roi, int recursive) {
  if (GetActive()) Measure(roi);
  YShape::Process(roi, recursive);
}

// The tolerance handles lie on the radius through the arc's middle, one outside and one inside,
// and are tested before the circle's own.
void YCircleMeasure::HitTest(int recursive) {
  if (FilteredIn() && GetDragable()) {
    ValidateWorld();
    const float tol = GetTolerance(), a = m_Circle.GetRadians() + m_f32MidAngle;
    const YPoint vm(std::cos(a) * tol, std::sin(a) * tol), M = GetMidHandle();
    int x, y;
    Frame()->LocalToDisplay(M + vm, x, y);
    if (TestHandle(x, y, INS_HANDLE_TOLERANCE_0)) return;
    Frame()->LocalToDisplay(M - vm, x, y);
    if (TestHandle(x, y, INS_HANDLE_TOLERANCE_1)) return;
  }
  YCircleShape::HitTest(recursive);
}

void YCircleMeasure::Drag(int x, int y) {
  if (!GetDragable()) return;
  if (m_eHitHandle == INS_HANDLE_TOLERANCE_0 || m_eHitHandle == INS_HANDLE_TOLERANCE_1) {
    ValidateWorld();
    const YPoint p = CursorInMother(x, y);
    const float r = m_Circle.GetRadius(), d = std::fabs(p.Distance(m_Circle.GetCenter()) - r);
    // Limited to the radius so the inner edge of the band cannot pass the centre: with r = 10 and
    // the cursor 25 from the centre, d is 15 and the tolerance becomes 10.
    SetTolerance(d < r ? d : r, GetTransition().GetToleranceAngle());
    return;
  }
  YCircleShape::Drag(x, y);
}

void YCircleMeasure::Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) {
  if (!GetVisible()) return;
  ValidateWorld();
  YShape* frame = Frame();
  if (mode == INS_DRAW_NOMINAL) {
    const float tol = GetTolerance(), t0 = m_Circle.GetRadians();
    const bool full = m_Circle.GetFull() != 0;
    auto dir = [](float a) { return YPoint(std::cos(a), std::sin(a)); };
    // The ring's ends on an arc: the nominal origin and the end handle,
    // each moved out (+) and in (-) by the tolerance along its radius.
    const YPoint O = m_Circle.GetOrg(), Eh = GetEndHandle();
    const YPoint vo = dir(t0) * tol, ve = dir(t0 + m_f32EndAngle) * tol;
    auto line = [&](YPoint a, YPoint b) {
      int xa, ya, xb, yb;
      frame->LocalToDisplay(a, xa, ya);
      frame->LocalToDisplay(b, xb, yb);
      MoveToEx(hdc, xa, ya, nullptr);
      LineTo(hdc, xb, yb);
    };
    if (!full) line(O + vo, O - vo), line(Eh + ve, Eh - ve);
    // Arcs run the way the circle shape draws its own arc, so each ring
    // edge covers the same span as the nominal arc.
    YWorldShape* world = GetWorldShape();
    const int positive = world ? static_cast<int>(world->YWorld::GetPositive()) : 1;
    // The empty brush keeps Ellipse from painting over the image under the ring.
    HGDIOBJ old = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    for (float sgn : {1.0f, -1.0f}) {
      YCircle ring = m_Circle;
      ring.SetRadius(m_Circle.GetRadius() + sgn * tol);
      int x0, y0, x1, y1;
      frame->LocalToDisplay(ring, x0, y0, x1, y1);
      if (full) {
        // GDI leaves out the right and bottom edge of the bounding box, hence the + 1.
        Ellipse(hdc, x0, y0, x1 + 1, y1 + 1);
        continue;
      }
      int ox, oy, ex, ey;
      frame->LocalToDisplay(O + vo * sgn, ox, oy);
      frame->LocalToDisplay(Eh + ve * sgn, ex, ey);
      // Arc takes its two points in drawing order, so swapping them is what selects the other way
      // round.
      if (m_Circle.GetDirect() != positive) Arc(hdc, x0, y0, x1 + 1, y1 + 1, ox, oy, ex, ey);
      else Arc(hdc, x0, y0, x1 + 1, y1 + 1, ex, ey, ox, oy);
    }
    SelectObject(hdc, old);
    if (GetDragable()) {
      const YPoint vm = dir(t0 + m_f32MidAngle) * tol, M = GetMidHandle();
      for (const YPoint& h : {M + vm, M - vm}) {
        int hx, hy;
        frame->LocalToDisplay(h, hx, hy);
        HandleCircleAt(hdc, hx, hy);
      }
    }
    YCircleShape::Draw(hdc, mode, 0);
  } else if (mode == INS_DRAW_MEASURED) {
    int x0, y0, x1, y1;
    frame->LocalToDisplay(m_Measured, x0, y0, x1, y1);
    HGDIOBJ old = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    Ellipse(hdc, x0, y0, x1 + 1, y1 + 1);
    SelectObject(hdc, old);
  } else if (mode == INS_DRAW_SAMPLED_TOLERANCES) {
    const unsigned n = GetNumSamples();
    for (unsigned i = 0; i < n; ++i) {
      // Leaves the tolerance segment at the last sample, the same place Measure leaves it.
      PlaceSample(i, n);
      int x0, y0, x1, y1;
      SensorEnds(frame, m_Transition.GetToleranceSegment(), x0, y0, x1, y1);
      DrawSegment(hdc, m_Transition, x0, y0, x1, y1);
    }
  } else if (mode == INS_DRAW_SAMPLED_POINTS) {
    CrossesAtSamples(hdc, frame, CircleSamples());
  }
  YShape::Draw(hdc, mode, recursive);
}

// Same file order as the line gauge: shape, transition, trailer. Fit results are not stored here.
void YCircleMeasure::Serialize(void* file, int save, unsigned version, int daughters) {
  YOk();
  YCircleShape::Serialize(file, save, version, daughters);
  if (YGetError() >= 1000) return;
  YOk();
  m_Transition.Serialize(file, save, version);
  if (YGetError() >= 1000) return;
  Trailer(file, save, m_f32Reserved, m_f32Step, m_n32Reserved);
}
