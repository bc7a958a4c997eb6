// Point, line, circle and frame shapes.
#include <cmath>
#include <new>

#include "YShape.h"
#include "YUnits.h"
#include "tree/ShapeState.h"

using namespace lumarix::shapes;

namespace lumarix::shapes {

// Implements point, line, circle and frame shapes on top of the shape base, with the label formats
// and drawing helpers they use. A shape holds its geometry in its mother's coordinates, and a
// change ends in InvalidateWorld or Changed so that cached positions below it are renewed. HitTest
// records the handle under the cursor, and Drag then reads that handle and moves the geometry, so
// the two have to run in this order. Closest keeps the nearest shape found so far. The label
// formats are shared by class and counted, with constructors retaining and destructors releasing
// them.
LabelFormat& PointFormat() {
  static LabelFormat f("%s");
  return f;
}
// The static is created on first use, so shapes built during program start-up can already rely on
// it. Values arrive as length, angle, x and y; this default shows the first two, and \xB0 prints
// as a degree sign in the Western Windows code page.
LabelFormat& LineFormat() {
  static LabelFormat f("%s\n%.1f mm\n%.1f\xB0");
  return f;
}
// Shows diameter, amplitude and angle; the centre follows as fourth and fifth value for formats
// that want it.
LabelFormat& CircleFormat() {
  static LabelFormat f("%s\n\xD8 %.1f mm < %.1f\xB0\n%.1f\xB0");
  return f;
}
// The scale arrives as a percentage, and %% prints the sign itself.
LabelFormat& FrameFormat() {
  static LabelFormat f("%s\n%.1f\xB0\n%.1f%%");
  return f;
}
void ResetLabelFormats() {
  PointFormat().Reset(), LineFormat().Reset(), CircleFormat().Reset(), FrameFormat().Reset();
  RectangleFormat().Reset(), WedgeFormat().Reset();
}

// Builds a real object header and reads its bytes as one number, so the signature follows the
// header layout by itself.
unsigned Signature(unsigned char code, unsigned char version) {
  const YObjectFileHeader h = YObjectFileHeader::Make(code, version);
  return YGetU32(h.bytes);
}

// To look symmetric, `after` must be one more than `before`: 4 and 5 paint x - 4 to x + 4, nine
// pixels.
void Cross(HDC hdc, int x, int y, int before, int after) {
  MoveToEx(hdc, x - before, y, nullptr);
  LineTo(hdc, x + after, y);
  MoveToEx(hdc, x, y - before, nullptr);
  LineTo(hdc, x, y + after);
}

// The counts are cells, not nodes: nx = 2 over 0 to 10 gives a step of 5 and crosses at 0, 5 and
// 10. Zero cells return early, as they would divide by zero.
void CrossGrid(YShape* s, HDC hdc, float x0, float x1, float y0, float y1, unsigned nx, unsigned ny) {
  if (nx == 0 || ny == 0) return;
  const float dx = (x1 - x0) / nx, dy = (y1 - y0) / ny;
  for (unsigned i = 0; i <= nx; ++i)
    for (unsigned j = 0; j <= ny; ++j) {
      int x, y;
      // Nodes are converted one by one, so the grid follows any rotation or distortion between the
      // shape and the display.
      s->LocalToDisplay(YPoint(x0 + i * dx, y0 + j * dy), x, y);
      Cross(hdc, x, y, 4, 5);
    }
}

void SetFormatOf(LabelFormat& f, const char* format, int values, const char* trace) {
  if (!format) return;
  if (!f.Set(format, values)) {
    YSetError(1011);
    YTraceError(trace);
  }
}

}  // namespace lumarix::shapes

namespace {

// Arranges daughter d at centre c in its mother's frame.
void ShapesPlace(YShape* d, YPoint c, float angleUnits, float scale) {
  // A world has no frame to place, as elsewhere in the shape code.
  if (d->IsWorld()) return;
  YFrame* f = d->CastToFrame();
  // A rotatable or resizable daughter keeps her own angle or scale. The others get the values
  // passed in, which callers choose to cancel the mother's: under a mother at 30 degrees and scale
  // 2, a daughter gets -30 and 0.5, so she appears upright and at normal size.
  f->Set(c, d->GetRotatable() ? f->GetAngle() : angleUnits, d->GetResizable() ? f->GetScale() : scale);
  d->InvalidateWorld();
}

}  // namespace

// --- point shape -------------------------------------------------------------

YPointShape::YPointShape(float x, float y) {
  m_Frame.Set(YPoint(x, y), 0, 1.0f);
  PointFormat().Retain();
  LinkToWorld();
}
// The copy needs its own Retain because its destructor will release. It is not linked to the
// world; whoever asked for the copy links it.
YPointShape::YPointShape(const YPointShape& o) : YShape(o), m_Frame(o.m_Frame) { PointFormat().Retain(); }
YPointShape::~YPointShape() { PointFormat().Release(); }
YShape* YPointShape::New() { return Copy(new (std::nothrow) YPointShape(*this), 1); }
unsigned YPointShape::GetSignature() { return Signature(Y_OBJECT_POINT_SHAPE); }
// The number is how many values Draw hands to DrawLabel, here x and y. The two must be changed
// together, here and in the other shapes.
void YPointShape::SetFormat(const char* format) { SetFormatOf(PointFormat(), format, 2, "YPointShape::SetFormat"); }
const char* YPointShape::GetFormat() { return PointFormat().Get(); }
unsigned YPointShape::GetReferenceCount() { return PointFormat().Count(); }

void YPointShape::SetCenter(YPoint c) {
  m_Frame.SetCenter(c);
  InvalidateWorld();
}

void YPointShape::HitTest(int recursive) {
  if (FilteredIn() && GetDragable()) {
    ValidateWorld();
    int x, y;
    // The local origin of a point shape is its centre, so no other coordinate is needed.
    LocalToDisplay(YPoint(0, 0), x, y);
    if (TestHandle(x, y, INS_HANDLE_CENTER)) return;
  }
  // Reached also when the point is filtered out or not dragable, so its daughters can still be
  // hit.
  YShape::HitTest(recursive);
}

void YPointShape::Drag(int x, int y) {
  // The hit handle is shared by all shapes, so it only means something for the shape that HitTest
  // found.
  if (!GetDragable() || m_eHitHandle != INS_HANDLE_CENTER) return;
  SetCenter(CursorInMother(x, y));
  InvalidateWorld();
}

void YPointShape::Closest() {
  if (FilteredIn() && GetSelectable()) {
    ValidateWorld();
    // The cursor is brought into local coordinates, where the distance to the point is just the
    // length of the vector. It is measured in the shape's own units.
    const float d = DisplayToLocal(m_n32CursorX, m_n32CursorY).Modulus();
    if (d < m_f32BestDistance) m_f32BestDistance = d, m_pClosestShape = this;
  }
  YShape::Closest();
}

void YPointShape::Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) {
  // The mode and visibility only hold back the point itself; the daughters still get the call and
  // decide for themselves.
  if (FilteredIn() && GetVisible() && mode == INS_DRAW_NOMINAL) {
    int x, y;
    LocalToDisplay(YPoint(0, 0), x, y);
    // A cross of 17 pixels, from x - 8 to x + 8.
    Cross(hdc, x, y, 8, 9);
    if (GetDragable()) DrawSquareHandle(hdc, x, y);
    const double v[2] = {m_Frame.x, m_Frame.y};
    DrawLabel(hdc, x, y, GetFormat(), v, 2);
  }
  YShape::Draw(hdc, mode, recursive);
}

// --- line shape --------------------------------------------------------------

YLineShape::YLineShape(float x, float y, float length, float angle) {
  m_Line.Set(YPoint(x, y), length, angle);
  LineFormat().Retain();
  LinkToWorld();
}
YLineShape::YLineShape(const YLineShape& o) : YShape(o), m_Line(o.m_Line) { LineFormat().Retain(); }
YLineShape::~YLineShape() { LineFormat().Release(); }
YShape* YLineShape::New() { return Copy(new (std::nothrow) YLineShape(*this), 1); }
unsigned YLineShape::GetSignature() { return Signature(Y_OBJECT_LINE_SHAPE); }
void YLineShape::SetFormat(const char* format) { SetFormatOf(LineFormat(), format, 4, "YLineShape::SetFormat"); }
const char* YLineShape::GetFormat() { return LineFormat().Get(); }
unsigned YLineShape::GetReferenceCount() { return LineFormat().Count(); }

// Daughters are not arranged here; ValidateWorld catches up on that when a position is next
// needed.
void YLineShape::Set(YPoint centre, float length, float angle) {
  m_Line.Set(centre, length, angle);
  Changed(false);
}
void YLineShape::Set(YPoint org, YPoint end) {
  m_Line.Set(org, end);
  Changed(false);
}
void YLineShape::SetLength(float length) {
  m_Line.SetLength(length);
  Changed(false);
}
// Places the line as a daughter would be placed: the angle changes only if the line is rotatable,
// but the scale goes back to 1 in any case. Daughters are arranged at once.
void YLineShape::Set(YPoint centre, float angle) {
  m_Line.SetCenter(centre);
  if (GetRotatable()) m_Line.SetAngle(angle);
  m_Line.SetScale(1.0f);
  Changed(true);
}

void YLineShape::HitTest(int recursive) {
  if (FilteredIn() && GetDragable()) {
    ValidateWorld();
    int x, y;
    Frame()->LocalToDisplay(m_Line.GetCenter(), x, y);
    // The centre is tested first, so on a line only a few pixels long the centre handle wins over
    // the ends.
    if (TestHandle(x, y, INS_HANDLE_CENTER)) return;
    // The end handles turn or stretch the line; if neither is allowed they are not offered.
    if (GetRotatable() || GetResizable()) {
      Frame()->LocalToDisplay(m_Line.GetOrg(), x, y);
      if (TestHandle(x, y, INS_HANDLE_ORG)) return;
      Frame()->LocalToDisplay(m_Line.GetEnd(), x, y);
      if (TestHandle(x, y, INS_HANDLE_END)) return;
    }
  }
  YShape::HitTest(recursive);
}

void YLineShape::Drag(int x, int y) {
  if (!GetDragable()) return;
  const YPoint P = CursorInMother(x, y);
  // The old points are read before anything moves, because SetCenter below would shift both ends.
  const YPoint C = m_Line.GetCenter(), O = m_Line.GetOrg(), E = m_Line.GetEnd();
  float a = m_Line.GetRadians(), h = m_Line.GetHalfLength();
  const bool byPoints = m_eDraggingMode == Y_DRAG_BY_POINTS;
  switch (m_eHitHandle) {
    case INS_HANDLE_CENTER: m_Line.SetCenter(P); break;
    case INS_HANDLE_ORG:
      // Centred dragging keeps the centre, so the far end mirrors the movement. On a line from
      // (0,0) to (10,0), pulling the origin to (4,0) gives a half length of 1 around (5,0).
      if (!byPoints) {
        if (GetRotatable()) a = (C - P).Argument();
        if (GetResizable()) h = (C - P).Modulus();
      } else {
        // Dragging by points keeps the far end. In the same example, the half length is |10 - 4| /
        // 2 = 3 and the centre becomes 10 - 3 = 7, so the line runs from 4 to 10.
        if (GetRotatable()) a = (E - P).Argument();
        if (GetResizable()) h = (E - P).Modulus() / 2;
        // Computed from the far end with the final angle and half length, so that end stays put
        // even if rotation or resizing is locked and the dragged end cannot reach the cursor.
        m_Line.SetCenter(E - Dir(a) * h);
      }
      break;
    case INS_HANDLE_END:
      if (!byPoints) {
        if (GetRotatable()) a = (P - C).Argument();
        if (GetResizable()) h = (P - C).Modulus();
      } else {
        if (GetRotatable()) a = (P - O).Argument();
        if (GetResizable()) h = (P - O).Modulus() / 2;
        m_Line.SetCenter(O + Dir(a) * h);
      }
      break;
    default: return;
  }
  // Reached for the centre handle too, where angle and length are written back unchanged.
  m_Line.SetRadians(a);
  m_Line.SetLength(2 * h);
  Changed(true);
}

void YLineShape::Closest() {
  // The daughters go first here, and the comparison below is strict, so at equal distance a
  // daughter keeps the place.
  YShape::Closest();
  if (!FilteredIn() || !GetSelectable()) return;
  ValidateWorld();
  const YPoint p = DisplayToLocal(m_n32CursorX, m_n32CursorY);
  // A line is symmetric about its centre, so absolute values fold the cursor into one quadrant.
  // With half length 5, a cursor at (8,4) gives q = (3,4): it lies beyond the end, at distance 5.
  // At (-2,3), q.x is -3, so the distance is simply 3.
  const YPoint q(std::fabs(p.x) - m_Line.GetHalfLength(), std::fabs(p.y));
  const float d = q.x > 0 ? q.Modulus() : std::fabs(p.y);
  if (d < m_f32BestDistance) m_f32BestDistance = d, m_pClosestShape = this;
}

void YLineShape::Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) {
  if (!FilteredIn() || !GetVisible()) return;
  int x0, y0, x1, y1, cx, cy;
  Frame()->LocalToDisplay(m_Line, x0, y0, x1, y1);
  MoveToEx(hdc, x0, y0, nullptr);
  LineTo(hdc, x1, y1);
  Frame()->LocalToDisplay(m_Line.GetCenter(), cx, cy);
  if (GetDragable()) {
    DrawSquareHandle(hdc, cx, cy);
    if (GetRotatable() || GetResizable()) {
      // The handle's look tells the dragging mode: circles for dragging by points, squares for
      // centred dragging.
      if (m_eDraggingMode == Y_DRAG_BY_POINTS) DrawCircleHandle(hdc, x0, y0), DrawCircleHandle(hdc, x1, y1);
      else DrawSquareHandle(hdc, x0, y0), DrawSquareHandle(hdc, x1, y1);
    }
  }
  // The order is the one the format string consumes: length, angle, x, y.
  const double v[4] = {m_Line.GetLength(), m_Line.GetAngle(), m_Line.x, m_Line.y};
  DrawLabel(hdc, cx, cy, GetFormat(), v, 4);
  YShape::Draw(hdc, mode, recursive);
}

// Spreads the daughters evenly over the line, the first and last at its ends.
void YLineShape::ArrangeDaughters() {
  if (!m_ppDaughter) return;
  ValidateWorld();
  const unsigned n = m_un32NumDaughters;
  const float h = m_Line.GetHalfLength();
  for (unsigned i = 0; i < GetMaxIndex(); ++i) {
    YShape* d = m_ppDaughter[i];
    if (!d) continue;
    // With three daughters and h = 10 the places are -10, 0 and 10. A single daughter goes to the
    // centre, which also avoids dividing by n - 1 = 0.
    const YPoint c = n >= 2 ? YPoint((2.0f * i / (n - 1) - 1) * h, 0) : YPoint(0, 0);
    ShapesPlace(d, c, -m_Line.GetAngle(), 1 / m_Line.GetScale());
  }
}

// --- circle shape ------------------------------------------------------------

YCircleShape::YCircleShape(float x, float y, float diameter, float angle, int direct) {
  CircleFormat().Retain();
  LinkToWorld();
  // The mode is set before Set, because PlaceHandles picks the handle angles by it.
  m_eDraggingMode = Y_DRAG_CENTERED;
  Set(YPoint(x, y), diameter, angle, direct);
}
YCircleShape::YCircleShape(YPoint centre, float diameter, float angle, float amplitude) {
  CircleFormat().Retain();
  LinkToWorld();
  m_eDraggingMode = Y_DRAG_CENTERED;
  Set(centre, diameter, angle, amplitude);
}
YCircleShape::YCircleShape(YPoint org, YPoint mid, YPoint end, int full) {
  CircleFormat().Retain();
  LinkToWorld();
  m_eDraggingMode = Y_DRAG_BY_POINTS;
  // Gives the circle a defined state first, since Set returns without touching it when the three
  // points are collinear.
  m_Circle.Set(org, 1.0f, 0.0f, 1);
  Set(org, mid, end, full);
}
YCircleShape::YCircleShape(YPoint centre, YPoint org, int direct) {
  CircleFormat().Retain();
  LinkToWorld();
  // Set runs in centred mode on purpose of order: the handles land at a half and a full turn from
  // the origin, and switching the mode afterwards does not move them. Changing the mode before Set
  // would put them at thirds instead.
  m_eDraggingMode = Y_DRAG_CENTERED;
  Set(centre, org, direct);
  m_eDraggingMode = Y_DRAG_BY_POINTS;
}
YCircleShape::YCircleShape(const YCircleShape& o)
    : YShape(o), m_Circle(o.m_Circle), m_f32MidAngle(o.m_f32MidAngle), m_f32EndAngle(o.m_f32EndAngle) {
  CircleFormat().Retain();
}
YCircleShape::~YCircleShape() { CircleFormat().Release(); }
YShape* YCircleShape::New() { return Copy(new (std::nothrow) YCircleShape(*this), 1); }
unsigned YCircleShape::GetSignature() { return Signature(Y_OBJECT_CIRCLE_SHAPE); }
void YCircleShape::SetFormat(const char* format) { SetFormatOf(CircleFormat(), format, 5, "YCircleShape::SetFormat"); }
const char* YCircleShape::GetFormat() { return CircleFormat().Get(); }
unsigned YCircleShape::GetReferenceCount() { return CircleFormat().Count(); }
void YCircleShape::SetIndexed(unsigned slots) { SetIndexedAs(slots, "YCircleShape::SetIndexed"); }

// Handle angles are radians counted from the circle's origin point. By points they divide the
// circle into thirds, 120 and 240 degrees; centred, they sit at 180 and 360, so the end handle
// falls on the origin.
void YCircleShape::PlaceHandles() {
  if (m_eDraggingMode == Y_DRAG_BY_POINTS) m_f32MidAngle = 2.0943951f, m_f32EndAngle = 4.1887903f;
  else m_f32MidAngle = kPi, m_f32EndAngle = kTwoPi;
}

void YCircleShape::Set(YPoint centre, float diameter, float angle, int direct) {
  m_Circle.Set(centre, diameter, angle, direct);
  PlaceHandles();
  Changed(true);
}
void YCircleShape::Set(YPoint centre, YPoint org, int direct) {
  m_Circle.Set(centre, org, direct);
  PlaceHandles();
  Changed(true);
}
void YCircleShape::Set(YPoint centre, float diameter, float angle, float amplitude) {
  m_Circle.Set(centre, diameter, angle, amplitude);
  // For an arc the end handle marks the real end of the arc and the middle one its halfway point:
  // 90 degrees of amplitude give 90 and 45.
  m_f32EndAngle = m_Circle.GetRadAmplitude();
  m_f32MidAngle = m_f32EndAngle / 2;
  Changed(true);
}
void YCircleShape::Set(YPoint org, YPoint mid, YPoint end, int full) {
  // Collinear points have no circle: the shape stays as it was.
  if ((mid - org).Area(end - mid) == 0) return;
  m_Circle.Set(org, mid, end, full);
  const YPoint c = m_Circle.GetCenter();
  // Stored relative to the origin's angle, so the handles turn with the circle. The difference may
  // be negative, which Dir accepts.
  m_f32MidAngle = (mid - c).Argument() - m_Circle.GetRadians();
  m_f32EndAngle = (end - c).Argument() - m_Circle.GetRadians();
  Changed(true);
}

YPoint YCircleShape::GetMidHandle() const {
  return m_Circle.GetCenter() + Dir(m_Circle.GetRadians() + m_f32MidAngle) * m_Circle.GetRadius();
}
YPoint YCircleShape::GetEndHandle() const {
  return m_Circle.GetCenter() + Dir(m_Circle.GetRadians() + m_f32EndAngle) * m_Circle.GetRadius();
}

void YCircleShape::HitTest(int recursive) {
  if (FilteredIn() && GetDragable()) {
    ValidateWorld();
    int x, y;
    Frame()->LocalToDisplay(m_Circle.GetCenter(), x, y);
    if (TestHandle(x, y, INS_HANDLE_CENTER)) return;
    if (GetRotatable() || GetResizable()) {
      const bool byPoints = m_eDraggingMode == Y_DRAG_BY_POINTS;
      Frame()->LocalToDisplay(m_Circle.GetOrg(), x, y);
      if (TestHandle(x, y, INS_HANDLE_ORG)) return;
      if (byPoints) {
        Frame()->LocalToDisplay(GetMidHandle(), x, y);
        if (TestHandle(x, y, INS_HANDLE_MID)) return;
      }
      // In centred mode the end handle of a full circle would lie on the origin handle, so it is
      // offered only for arcs.
      if (byPoints || !m_Circle.GetFull()) {
        Frame()->LocalToDisplay(GetEndHandle(), x, y);
        if (TestHandle(x, y, INS_HANDLE_END)) return;
      }
    }
  }
  YShape::HitTest(recursive);
}

void YCircleShape::Drag(int x, int y) {
  if (!GetDragable()) return;
  const YPoint P = CursorInMother(x, y);
  const YPoint C = m_Circle.GetCenter();
  const int full = m_Circle.GetFull();
  if (m_eHitHandle == INS_HANDLE_CENTER) {
    m_Circle.SetCenter(P);
    Changed(true);
    return;
  }
  if (m_eDraggingMode == Y_DRAG_BY_POINTS) {
    // The circle is rebuilt through the dragged point and the other two handles, so all three are
    // read before it changes. If the cursor lines up with the other two, Set keeps the circle as
    // it was.
    const YPoint O = m_Circle.GetOrg(), M = GetMidHandle(), E = GetEndHandle();
    if (m_eHitHandle == INS_HANDLE_ORG) Set(P, M, E, full);
    else if (m_eHitHandle == INS_HANDLE_MID) Set(O, P, E, full);
    else if (m_eHitHandle == INS_HANDLE_END) Set(O, M, P, full);
    else return;
    Changed(true);
    return;
  }
  const float a = m_Circle.GetRadians();
  // Stores a new end angle, wrapped once, and brings the rest in line: an arc takes it as
  // amplitude with the middle at half of it, whereas a full circle keeps its amplitude and has its
  // middle handle opposite the origin.
  auto setEnd = [&](float e) {
    m_f32EndAngle = WrapOnce(e);
    if (full) {
      m_f32MidAngle = kPi;
    } else {
      m_f32MidAngle = m_f32EndAngle / 2;
      m_Circle.SetRadAmplitude(m_f32EndAngle);
    }
  };
  if (m_eHitHandle == INS_HANDLE_ORG) {
    if (GetRotatable()) {
      const float na = (P - C).Argument();
      m_Circle.SetRadians(na);
      // Uses the old angle to keep the end at the same absolute direction. With the origin at 0
      // and the end at 90 degrees, dragging the origin to 30 leaves an offset of 60, so the end
      // still points to 90.
      setEnd(a + m_f32EndAngle - na);
    }
  } else if (m_eHitHandle == INS_HANDLE_END) {
    if (GetRotatable()) setEnd((P - C).Argument() - a);
  } else {
    return;
  }
  // Origin and end handle both set the radius, as the centre stays fixed in this mode.
  if (GetResizable()) m_Circle.SetRadius((P - C).Modulus());
  Changed(true);
}

void YCircleShape::Closest() {
  if (FilteredIn() && GetSelectable()) {
    ValidateWorld();
    const YPoint p = DisplayToLocal(m_n32CursorX, m_n32CursorY);
    const float A = m_Circle.GetRadAmplitude(), r = m_Circle.GetRadius();
    float t = p.Argument();
    // Brings the cursor angle to the side on which the arc sweeps. For an amplitude of 270
    // degrees, a cursor at -150 becomes 210 and counts as inside.
    if (A > 0 && t < 0) t += kTwoPi;
    if (A <= 0 && t > 0) t -= kTwoPi;
    float d;
    // Within the sweep the nearest point lies on the arc straight out from the centre. Outside it
    // is one of the two ends: with r = 5, amplitude 90 degrees and the cursor at (3,-4), the ends
    // are about 9.49 and 4.47 away, so 4.47 counts.
    if (std::fabs(A) >= std::fabs(t)) {
      d = std::fabs(p.Modulus() - r);
    } else {
      const float d1 = p.Distance(YPoint(r * std::cos(A), r * std::sin(A))), d2 = p.Distance(YPoint(r, 0));
      d = d1 < d2 ? d1 : d2;
    }
    if (d < m_f32BestDistance) m_f32BestDistance = d, m_pClosestShape = this;
  }
  YShape::Closest();
}

void YCircleShape::Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) {
  if (FilteredIn() && GetVisible() && mode == INS_DRAW_NOMINAL) {
    int x0, y0, x1, y1, cx, cy, ox = 0, oy = 0, ex = 0, ey = 0;
    Frame()->LocalToDisplay(m_Circle, x0, y0, x1, y1);
    Frame()->LocalToDisplay(m_Circle.GetCenter(), cx, cy);
    const bool full = m_Circle.GetFull() != 0;
    // An undragable full circle needs neither end point, so they stay zero and unused.
    if (!full || GetDragable()) {
      Frame()->LocalToDisplay(m_Circle.GetOrg(), ox, oy);
      Frame()->LocalToDisplay(m_Circle.GetEnd(), ex, ey);
    }
    if (full) {
      // An empty brush keeps the inside of the circle from being painted over the picture.
      HGDIOBJ old = SelectObject(hdc, GetStockObject(NULL_BRUSH));
      // GDI leaves out the right and bottom edge of the box, hence the added 1.
      Ellipse(hdc, x0, y0, x1 + 1, y1 + 1);
      SelectObject(hdc, old);
    } else {
      YWorldShape* world = GetWorldShape();
      // Without a world the orientation is taken as 1.
      const int positive = world ? static_cast<int>(world->YWorld::GetPositive()) : 1;
      // Arc draws from its first radial point to its second in one fixed sense, so the two are
      // exchanged to match the circle's direction and the world's orientation. Mixing them up
      // would draw the complementary part of the circle.
      if (m_Circle.GetDirect() != positive) Arc(hdc, x0, y0, x1 + 1, y1 + 1, ox, oy, ex, ey);
      else Arc(hdc, x0, y0, x1 + 1, y1 + 1, ex, ey, ox, oy);
    }
    if (GetDragable()) {
      DrawSquareHandle(hdc, cx, cy);
      if (GetRotatable() || GetResizable()) {
        int hx, hy;
        Frame()->LocalToDisplay(GetEndHandle(), hx, hy);
        if (m_eDraggingMode == Y_DRAG_BY_POINTS) {
          int mx, my;
          Frame()->LocalToDisplay(GetMidHandle(), mx, my);
          DrawCircleHandle(hdc, ox, oy);
          DrawCircleHandle(hdc, mx, my);
          // The dot marks the middle handle and the small cross the end handle, which tells them
          // from the plain circle at the origin.
          SetPixel(hdc, mx, my, RGB(0, 0, 0));
          DrawCircleHandle(hdc, hx, hy);
          Cross(hdc, hx, hy, 2, 3);
        } else {
          DrawSquareHandle(hdc, ox, oy);
          if (!full) {
            DrawSquareHandle(hdc, hx, hy);
            Cross(hdc, hx, hy, 2, 3);
          }
        }
      }
    }
    const double v[5] = {m_Circle.GetDiameter(), m_Circle.GetAmplitude(), m_Circle.GetAngle(), m_Circle.x, m_Circle.y};
    DrawLabel(hdc, cx, cy, GetFormat(), v, 5);
  }
  YShape::Draw(hdc, mode, recursive);
}

void YCircleShape::ArrangeDaughters() {
  if (!m_ppDaughter) return;
  ValidateWorld();
  const unsigned n = m_un32NumDaughters;
  // Counts the gaps between daughters. A full circle closes on itself, so four daughters need four
  // gaps and sit at 0, 90, 180 and 270 degrees; an arc of 90 degrees has three gaps, giving 0, 30,
  // 60 and 90. With a single daughter on an arc this is zero and she goes to the origin.
  const unsigned d = m_Circle.GetFull() ? n : (n > 0 ? n - 1 : 0);
  const float A = m_Circle.GetRadAmplitude(), r = m_Circle.GetRadius();
  for (unsigned i = 0; i < GetMaxIndex(); ++i) {
    YShape* s = m_ppDaughter[i];
    if (!s) continue;
    const float f = d ? i * A / d : 0.0f;
    const YPoint c(r * std::cos(f), r * std::sin(f));
    // Rotatable daughters are turned to face outwards along their radius. ShapesPlace would leave
    // their angle alone, so they are set here directly.
    if (s->GetRotatable() && !s->IsWorld()) {
      YFrame* fr = s->CastToFrame();
      fr->Set(c, YFromRadians(f), s->GetResizable() ? fr->GetScale() : 1 / m_Circle.GetScale());
      s->InvalidateWorld();
    } else {
      ShapesPlace(s, c, -m_Circle.GetAngle(), 1 / m_Circle.GetScale());
    }
  }
}

// --- frame shape -------------------------------------------------------------

YFrameShape::YFrameShape(float x, float y, float angle, float scale, float sizeX, float sizeY, int unlinked) {
  FrameFormat().Retain();
  // A nonzero `unlinked` leaves the new frame an orphan, for a caller that wants to link it
  // itself.
  if (!unlinked) LinkToWorld();
  SetAxis(YPoint(x, y), angle, scale, sizeX, sizeY);
}
YFrameShape::YFrameShape(const YFrameShape& o)
    : YShape(o), m_Frame(o.m_Frame), m_f32SizeX(o.m_f32SizeX), m_f32SizeY(o.m_f32SizeY) {
  FrameFormat().Retain();
}
YFrameShape::~YFrameShape() { FrameFormat().Release(); }
YShape* YFrameShape::New() { return Copy(new (std::nothrow) YFrameShape(*this), 1); }
unsigned YFrameShape::GetSignature() { return Signature(Y_OBJECT_FRAME_SHAPE); }
void YFrameShape::SetFormat(const char* format) { SetFormatOf(FrameFormat(), format, 4, "YFrameShape::SetFormat"); }
const char* YFrameShape::GetFormat() { return FrameFormat().Get(); }
unsigned YFrameShape::GetReferenceCount() { return FrameFormat().Count(); }

void YFrameShape::SetAxis(YPoint centre, float angle, float scale, float sizeX, float sizeY) {
  m_Frame.Set(centre, angle, scale);
  m_f32SizeX = sizeX, m_f32SizeY = sizeY;
  InvalidateWorld();
}
void YFrameShape::Set(YPoint centre, float angle, float scale) {
  m_Frame.Set(centre, angle, scale);
  InvalidateWorld();
}
void YFrameShape::SetAngle(float angle) {
  m_Frame.SetAngle(angle);
  InvalidateWorld();
}
void YFrameShape::SetScale(float scale) {
  m_Frame.SetScale(scale);
  InvalidateWorld();
}
void YFrameShape::SetCenter(YPoint c) {
  m_Frame.SetCenter(c);
  // Renews the frame's cached global position at once by way of the mother, where c is expressed.
  // The invalidation after it makes the daughters follow at their next use.
  m_Frame.SetCachedTranslation(m_pMother ? m_pMother->LocalToWorld(c) : c);
  InvalidateWorld();
}
// A zero y means a square frame, with x used for both. The size does not enter the coordinate
// conversion, so no cache has to be cleared.
void YFrameShape::SetSize(float x, float y) { m_f32SizeX = x, m_f32SizeY = y != 0 ? y : x; }

void YFrameShape::HitTest(int recursive) {
  if (FilteredIn() && GetDragable()) {
    ValidateWorld();
    int x, y;
    LocalToDisplay(YPoint(0, 0), x, y);
    // The origin comes first, so it wins where short axes bring the handles close together.
    if (TestHandle(x, y, INS_HANDLE_ORIGIN)) return;
    LocalToDisplay(YPoint(m_f32SizeX, 0), x, y);
    if (TestHandle(x, y, INS_HANDLE_X_AXIS)) return;
    LocalToDisplay(YPoint(0, m_f32SizeY), x, y);
    if (TestHandle(x, y, INS_HANDLE_Y_AXIS)) return;
  }
  YShape::HitTest(recursive);
}

void YFrameShape::Drag(int x, int y) {
  if (!GetDragable()) return;
  const YPoint P = CursorInMother(x, y);
  const YPoint C = m_Frame.GetCenter();
  switch (m_eHitHandle) {
    case INS_HANDLE_ORIGIN: SetCenter(P); break;
    case INS_HANDLE_X_AXIS:
      if (GetRotatable()) m_Frame.SetRadians((P - C).Argument());
      // The tip of the axis lies at size times scale from the centre: with size 50 and the cursor
      // 100 away, the scale becomes 2.
      if (GetResizable()) m_Frame.SetScale((P - C).Modulus() / m_f32SizeX);
      break;
    case INS_HANDLE_Y_AXIS:
      // The y axis runs a quarter turn ahead of the frame's angle, so a cursor at 120 degrees
      // means an angle of 30.
      if (GetRotatable()) m_Frame.SetRadians((P - C).Argument() - kHalfPi);
      if (GetResizable()) m_Frame.SetScale((P - C).Modulus() / m_f32SizeY);
      break;
    default: return;
  }
  InvalidateWorld();
}

void YFrameShape::Closest() {
  if (FilteredIn() && GetSelectable()) {
    ValidateWorld();
    const YPoint p = DisplayToLocal(m_n32CursorX, m_n32CursorY);
    float d;
    // Three regions, tested in order: behind the origin the distance to the origin counts, beyond
    // a tip that to the nearer tip, and otherwise that to the nearer axis. With both sizes 10,
    // (3,4) gives 3 and (12,1) gives about 2.24.
    if (p.x < 0 && p.y < 0) {
      d = p.Modulus();
    } else if (p.x > m_f32SizeX || p.y > m_f32SizeY) {
      const float d1 = p.Distance(YPoint(m_f32SizeX, 0)), d2 = p.Distance(YPoint(0, m_f32SizeY));
      d = d1 < d2 ? d1 : d2;
    } else {
      d = std::fabs(p.x) < std::fabs(p.y) ? std::fabs(p.x) : std::fabs(p.y);
    }
    if (d < m_f32BestDistance) m_f32BestDistance = d, m_pClosestShape = this;
  }
  YShape::Closest();
}

void YFrameShape::Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) {
  if (FilteredIn() && GetVisible() && mode == INS_DRAW_NOMINAL) {
    int x0, y0, x1, y1;
    // The axes start a tenth of their length before the origin, so the two lines visibly cross
    // there.
    LocalToDisplay(YPoint(-0.1f * m_f32SizeX, 0), x0, y0);
    LocalToDisplay(YPoint(m_f32SizeX, 0), x1, y1);
    MoveToEx(hdc, x0, y0, nullptr);
    LineTo(hdc, x1, y1);
    int u0, v0, u1, v1;
    LocalToDisplay(YPoint(0, -0.1f * m_f32SizeY), u0, v0);
    LocalToDisplay(YPoint(0, m_f32SizeY), u1, v1);
    MoveToEx(hdc, u0, v0, nullptr);
    LineTo(hdc, u1, v1);
    int ox, oy;
    LocalToDisplay(YPoint(0, 0), ox, oy);
    if (GetDragable()) {
      DrawSquareHandle(hdc, ox, oy);
      // The tips serve for turning and scaling, so they get handles only if one of the two is
      // allowed, at the same points that HitTest checks.
      if (GetRotatable() || GetResizable()) DrawSquareHandle(hdc, x1, y1), DrawSquareHandle(hdc, u1, v1);
    }
    const double v[4] = {m_Frame.GetAngle(), m_Frame.GetScale() * 100.0, m_Frame.x, m_Frame.y};
    DrawLabel(hdc, ox, oy, GetFormat(), v, 4);
  }
  YShape::Draw(hdc, mode, recursive);
}

void YFrameShape::DrawCrossGrid(HDC hdc, float x0, float x1, float y0, float y1, unsigned nx, unsigned ny) {
  CrossGrid(this, hdc, x0, x1, y0, y1, nx, ny);
}
