// Rectangle and wedge shapes: handles, dragging, drawing, column-by-row
// daughter lattices and their file bodies.
#include <cmath>
#include <new>

#include "YShape.h"
#include "YUnits.h"
#include "core/Frame.h"
#include "io/Body.h"
#include "tree/ShapeState.h"

using namespace lumarix::shapes;

namespace lumarix::shapes {

// One object serves every rectangle shape and is built on the first call. The built-in text uses
// the first three of the five values that Draw supplies; the centre's x and y are there for
// replacements.
LabelFormat& RectangleFormat() {
  static LabelFormat f("%s\n%.1f x %.1f mm\n%.1f\xB0");
  return f;
}
// Uses the first four of the six values from the wedge's Draw: inner diameter, outer diameter,
// amplitude and angle.
LabelFormat& WedgeFormat() {
  static LabelFormat f("%s\n\xD8 %.1f / %.1f mm < %.1f\xB0\n%.1f\xB0");
  return f;
}

}  // namespace lumarix::shapes

namespace {

// A daughter's frame at c: its own angle and scale when it may turn or
// resize, else those that cancel the mother's.
void Place(YShape* d, YPoint c, float angleUnits, float scale) {
  if (d->IsWorld()) return;
  YFrame* f = d->CastToFrame();
  f->Set(c, d->GetRotatable() ? f->GetAngle() : angleUnits, d->GetResizable() ? f->GetScale() : scale);
  d->InvalidateWorld();
}

// Index of (col, row) in a column-major table, or 0xFFFFFFFF with the code.
unsigned CellIndex(bool indexed, unsigned rows, unsigned slots, unsigned col, unsigned row, const char* trace) {
  lumarix::core::OpFrame op(trace);
  // The row is checked on its own because a row past the end would alias a cell of the next
  // column: with 3 rows, (0, 3) and (1, 0) both give 3.
  if (!op.Check(indexed, 12009) || !op.Check(row < rows, 1011)) return 0xFFFFFFFFu;
  // With 3 rows, (2, 1) gives 7. The sum is formed in 64 bits so that a huge column cannot wrap
  // back into the table; a column out of range is caught by the slot test below.
  const unsigned long long i = static_cast<unsigned long long>(col) * rows + row;
  if (!op.Check(i < slots, 1012)) return 0xFFFFFFFFu;
  return static_cast<unsigned>(i);
}

// The row count after the daughters (a short transfer: 1103 or 1104).
void RowCount(void* file, int save, std::uint32_t& rows) {
  Body b(file, save);
  // The transfer goes through a copy, so a failed read leaves the caller's count as it was.
  std::uint32_t v = rows;
  b.U32(v);
  if (b.ok()) rows = v;
}

}  // namespace

// --- rectangle shape -------------------------------------------------------------

YRectangleShape::YRectangleShape(float x, float y, float sizeX, float sizeY, float angle) {
  // Each constructor, the copy constructor included, retains the shared format once to pair with
  // the Release in the destructor. A missed Retain would bring the built-in format back while
  // shapes still exist.
  RectangleFormat().Retain();
  LinkToWorld();
  m_Rectangle.Set(YPoint(x, y), sizeX, sizeY, angle);
}
YRectangleShape::YRectangleShape(YPoint c1, YPoint c2) {
  RectangleFormat().Retain();
  LinkToWorld();
  m_Rectangle.Set(c1, c2);
}
YRectangleShape::YRectangleShape(YPoint p0, YPoint p1, YPoint p2) {
  RectangleFormat().Retain();
  LinkToWorld();
  m_Rectangle.Set(p0, p1, p2);
}
YRectangleShape::YRectangleShape(const YRectangleShape& o)
    : YShape(o), m_Rectangle(o.m_Rectangle), m_un32NumRows(o.m_un32NumRows) {
  RectangleFormat().Retain();
}
YRectangleShape::~YRectangleShape() { RectangleFormat().Release(); }
// With nothrow, a failed allocation hands Copy a null pointer instead of raising an exception.
YShape* YRectangleShape::New() { return Copy(new (std::nothrow) YRectangleShape(*this), 1); }
unsigned YRectangleShape::GetSignature() { return Signature(Y_OBJECT_RECTANGLE_SHAPE); }
void YRectangleShape::SetFormat(const char* format) {
  // The format belongs to the class, so this changes the label of all rectangle shapes. The 5 must
  // stay equal to the number of values Draw passes to DrawLabel.
  SetFormatOf(RectangleFormat(), format, 5, "YRectangleShape::SetFormat");
}
const char* YRectangleShape::GetFormat() { return RectangleFormat().Get(); }
unsigned YRectangleShape::GetReferenceCount() { return RectangleFormat().Count(); }

void YRectangleShape::Set(YPoint centre, float sizeX, float sizeY, float angle) {
  m_Rectangle.Set(centre, sizeX, sizeY, angle);
  InvalidateWorld();
}
void YRectangleShape::Set(YPoint c1, YPoint c2) {
  m_Rectangle.Set(c1, c2);
  InvalidateWorld();
}
void YRectangleShape::Set(YPoint p0, YPoint p1, YPoint p2) {
  m_Rectangle.Set(p0, p1, p2);
  InvalidateWorld();
}
void YRectangleShape::SetSize(float sizeX, float sizeY) {
  m_Rectangle.SetSize(sizeX, sizeY);
  InvalidateWorld();
}

void YRectangleShape::SetIndexed(unsigned cols, unsigned rows) {
  // In 32 bits, 65536 by 65536 would wrap to 0 and pass for an empty table. The product is refused
  // here before anything has changed.
  const unsigned long long n = static_cast<unsigned long long>(cols) * rows;
  if (n > 0xFFFFFFFFull) {
    lumarix::core::Fail(1303, "YRectangleShape::SetIndexed");
    return;
  }
  SetIndexedAs(static_cast<unsigned>(n), "YRectangleShape::SetIndexed");
  // The flag and the row count are set only after the table is accepted. The column count is not
  // kept; ArrangeDaughters gets it back by dividing the slot count by the rows.
  if (YGetError() >= 1000) return;
  m_un32Flags |= INS_2D_ARRAY;
  m_un32NumRows = rows;
}

unsigned YRectangleShape::GetDaughterIndex(unsigned col, unsigned row) {
  return CellIndex(GetIndexed(), m_un32NumRows, GetMaxIndex(), col, row, "YRectangleShape::GetDaughterIndex");
}

void YRectangleShape::HitTest(int recursive) {
  if (FilteredIn() && GetDragable()) {
    ValidateWorld();
    int x, y;
    // The centre, corners and mid-edges are in the mother's coordinates, hence the mapping through
    // Frame() and not through this shape's own local system.
    Frame()->LocalToDisplay(m_Rectangle.GetCenter(), x, y);
    if (TestHandle(x, y, INS_HANDLE_CENTER)) return;
    if (GetRotatable() || GetResizable()) {
      YPoint p[4];
      const bool byPoints = m_eDraggingMode == Y_DRAG_BY_POINTS;
      if (byPoints) m_Rectangle.GetCorners(p[0], p[1], p[2], p[3]);
      else m_Rectangle.GetMidEdges(p[0], p[1], p[2], p[3]);
      // Drag reads the same numbering: 12 to 15 are corners and 8 to 11 mid-edges, so the third
      // mid-edge is 10. The order in which the points are fetched must therefore stay in step with
      // Drag.
      const int base = byPoints ? 12 : 8;
      for (int k = 0; k < 4; ++k) {
        Frame()->LocalToDisplay(p[k], x, y);
        if (TestHandle(x, y, static_cast<INS_HANDLES>(base + k))) return;
      }
    }
  }
  // Reached only when no handle of this shape was hit, so its own handles take precedence over
  // whatever the base class tests.
  YShape::HitTest(recursive);
}

// Acts on the handle held in m_eHitHandle. A handle that does not belong to the current dragging
// mode returns early, without invalidating or rearranging anything.
void YRectangleShape::Drag(int x, int y) {
  if (!GetDragable()) return;
  ValidateWorld();
  const YPoint P = CursorInMother(x, y);
  const YPoint C = m_Rectangle.GetCenter();
  const int h = m_eHitHandle;
  if (h == INS_HANDLE_CENTER) {
    m_Rectangle.SetCenter(P);
  } else if (m_eDraggingMode == Y_DRAG_BY_POINTS) {
    YPoint k1, k2, k3, k4;
    m_Rectangle.GetCorners(k1, k2, k3, k4);
    if (h == 12) {
      // Moves the whole rectangle by the cursor's offset from the first corner. With that corner
      // at (6, 8), the centre at (10, 10) and the cursor at (7, 9), the centre goes to (11, 11).
      m_Rectangle.SetCenter(P - k1 + C);
    } else if (h == 13 || h == 14) {
      if (GetResizable()) {
        // The first corner is the fixed point here, and the cursor's distance from it is a full
        // side, hence the halving.
        const float half = (P - k1).Modulus() / 2;
        if (h == 13) m_Rectangle.SetHalfSizeX(half);
        else m_Rectangle.SetHalfSizeY(half);
      }
      // Handle 14 lies along the Y side, a quarter turn ahead of the X axis, so that quarter is
      // taken off to get the rectangle's angle.
      if (GetRotatable()) m_Rectangle.SetRadians((P - k1).Argument() - (h == 14 ? kHalfPi : 0.0f));
      // The angle and half sizes are read back after the changes, so the centre comes out right
      // even when only turning or only resizing is allowed. With the corner at (0, 0), angle 0 and
      // half sizes 5 and 2, the centre becomes (5, 2) and the corner does not move.
      const float a = m_Rectangle.GetRadians();
      const YPoint u = Dir(a) * m_Rectangle.GetHalfSizeX();
      const YPoint w = Dir(a + kHalfPi) * m_Rectangle.GetHalfSizeY();
      m_Rectangle.SetCenter(k1 + u + w);
    } else {
      return;
    }
  } else {
    if (h < 8 || h > 11) return;
    const float d = (P - C).Modulus(), arg = (P - C).Argument();
    // Turns the direction from the centre to the cursor into the direction of the X axis, for
    // handles 8 to 11 in order. Handle 11 dragged to 90 degrees gives 90 - 90 = 0, and handle 8 at
    // 180 degrees gives 180 - 180 = 0.
    static const float kTurn[4] = {-kPi, 0.0f, kHalfPi, -kHalfPi};
    if (GetResizable()) {
      // The centre stays put in this mode, so the distance from it is directly the half size and
      // the opposite edge moves as well.
      if (h <= 9) m_Rectangle.SetHalfSizeX(d);
      else m_Rectangle.SetHalfSizeY(d);
    }
    if (GetRotatable()) m_Rectangle.SetRadians(arg + kTurn[h - 8]);
  }
  InvalidateWorld();
  if (GetAutoArrange()) ArrangeDaughters();
}

void YRectangleShape::Closest() {
  if (FilteredIn() && GetSelectable()) {
    ValidateWorld();
    // In local coordinates the rectangle is centred on the origin with its sides along the axes,
    // so one quadrant is enough and the absolute values below suffice.
    const YPoint p = DisplayToLocal(m_n32CursorX, m_n32CursorY);
    // Positive values are distances beyond a side, negative ones depths inside it.
    const float dx = std::fabs(p.x) - m_Rectangle.GetHalfSizeX(), dy = std::fabs(p.y) - m_Rectangle.GetHalfSizeY();
    float d;
    // Past both sides the nearest point is a corner: excesses of 3 and 4 give 5. Inside, the
    // nearer side counts: half sizes 5 and 3 with the point (4, 1) give depths 1 and 2, so the
    // distance is 1.
    if (dx > 0 && dy > 0) d = std::sqrt(dx * dx + dy * dy);
    else if (dx > 0) d = dx;
    else if (dy > 0) d = dy;
    else d = -dx < -dy ? -dx : -dy;
    // The strict comparison keeps the shape found earlier when two are equally near.
    if (d < m_f32BestDistance) m_f32BestDistance = d, m_pClosestShape = this;
  }
  YShape::Closest();
}

void YRectangleShape::Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) {
  if (FilteredIn() && GetVisible() && mode == INS_DRAW_NOMINAL) {
    ValidateWorld();
    YPoint k[4];
    m_Rectangle.GetCorners(k[0], k[1], k[2], k[3]);
    int x[4], y[4], cx, cy;
    for (int i = 0; i < 4; ++i) Frame()->LocalToDisplay(k[i], x[i], y[i]);
    Frame()->LocalToDisplay(m_Rectangle.GetCenter(), cx, cy);
    MoveToEx(hdc, x[0], y[0], nullptr);
    LineTo(hdc, x[1], y[1]);
    // The fourth corner comes before the third because GetCorners does not return them in outline
    // order; taking them as numbered would draw the diagonals.
    LineTo(hdc, x[3], y[3]);
    LineTo(hdc, x[2], y[2]);
    LineTo(hdc, x[0], y[0]);
    if (GetDragable()) {
      HGDIOBJ old = SelectObject(hdc, GetStockObject(BLACK_PEN));
      Rectangle(hdc, cx - 4, cy - 4, cx + 4, cy + 4);
      if (GetRotatable() || GetResizable()) {
        if (m_eDraggingMode == Y_DRAG_BY_POINTS) {
          // Only the first three corners get a marker; they are the ones that Drag moves.
          for (int i = 0; i < 3; ++i) Ellipse(hdc, x[i] - 4, y[i] - 4, x[i] + 4, y[i] + 4);
        } else {
          YPoint m[4];
          m_Rectangle.GetMidEdges(m[0], m[1], m[2], m[3]);
          for (const YPoint& q : m) {
            int mx, my;
            Frame()->LocalToDisplay(q, mx, my);
            Rectangle(hdc, mx - 4, my - 4, mx + 4, my + 4);
          }
        }
      }
      SelectObject(hdc, old);
    }
    // The order is a contract with every format text: the conversions after the name take these
    // values from left to right.
    const double v[5] = {m_Rectangle.GetSizeX(), m_Rectangle.GetSizeY(), m_Rectangle.GetAngle(), m_Rectangle.x,
                         m_Rectangle.y};
    DrawLabel(hdc, cx, cy, GetFormat(), v, 5);
  }
  // Called outside the test above, so a hidden or filtered-out shape still passes the drawing on
  // to the base class.
  YShape::Draw(hdc, mode, recursive);
}

void YRectangleShape::ArrangeDaughters() {
  // Without a row count there is no lattice (a list of daughters, or a
  // table whose rows were never given): nothing is placed.
  if (!m_ppDaughter || m_un32NumRows == 0) return;
  const unsigned rows = m_un32NumRows, cols = GetMaxIndex() / rows;
  ValidateWorld();
  const float hx = m_Rectangle.GetHalfSizeX(), hy = m_Rectangle.GetHalfSizeY();
  for (unsigned i = 0; i < GetMaxIndex(); ++i) {
    YShape* d = m_ppDaughter[i];
    if (!d) continue;
    // Undoes the column-major numbering of GetDaughterIndex: with 3 rows, slot 7 is column 2, row
    // 1.
    const unsigned col = i / rows, row = i % rows;
    // Spreads the columns from one side to the other, ends included: 3 columns with a half size of
    // 10 land at -10, 0 and 10. A single column sits in the middle, which also avoids dividing by
    // zero.
    const float x = cols > 1 ? (2.0f * col / (cols - 1) - 1) * hx : 0.0f;
    const float y = rows > 1 ? (2.0f * row / (rows - 1) - 1) * hy : 0.0f;
    Place(d, YPoint(x, y), -m_Rectangle.GetAngle(), 1 / m_Rectangle.GetScale());
  }
}

void YRectangleShape::Serialize(void* file, int save, unsigned version, int daughters) {
  if (!OwnVersion(file, save, 1, 1)) return;
  // Reading goes into a copy, so a geometry that fails to load leaves the present one untouched.
  // Saving and reading share this sequence, and its order is the file layout: version, geometry,
  // shared part, row count.
  YRectangle g = m_Rectangle;
  g.Serialize(file, save, version);
  if (YGetError() >= 1000) return;
  if (!save) m_Rectangle = g;
  unsigned slots = 0;
  SerializeShared(file, save, version, daughters, &slots);
  if (YGetError() >= 1000) return;
  // Read without daughters, a stored table's entries were not read, so the
  // next bytes are not the row count.
  if (save || daughters || slots == 0) RowCount(file, save, m_un32NumRows);
  InvalidateWorld();
}

// --- wedge shape -----------------------------------------------------------------

YWedgeShape::YWedgeShape(float x, float y, float diameter, float breadth, float orgAngle, int direct) {
  WedgeFormat().Retain();
  LinkToWorld();
  Set(YPoint(x, y), diameter, breadth, orgAngle, direct);
}
YWedgeShape::YWedgeShape(YPoint centre, float diameter, float breadth, float orgAngle, float amplitude) {
  WedgeFormat().Retain();
  LinkToWorld();
  Set(centre, diameter, breadth, orgAngle, amplitude);
}
YWedgeShape::YWedgeShape(YPoint p0, YPoint p1, YPoint p2, float breadth, int full) {
  WedgeFormat().Retain();
  LinkToWorld();
  // Gives the shape a valid ring of diameter 1 about p0 first, because the Set below returns
  // without doing anything when the three points are collinear.
  m_Wedge.Set(p0, 1.0f, breadth, 0.0f, 1);
  Set(p0, p1, p2, breadth, full);
  m_eDraggingMode = Y_DRAG_BY_POINTS;
}
YWedgeShape::YWedgeShape(YPoint centre, YPoint org, float breadth, int direct) {
  WedgeFormat().Retain();
  LinkToWorld();
  Set(centre, org, breadth, direct);
  m_eDraggingMode = Y_DRAG_BY_POINTS;
}
// The handle angles are copied along with the wedge because they cannot always be derived from it:
// a shape set through three points keeps its middle handle where p1 was.
YWedgeShape::YWedgeShape(const YWedgeShape& o)
    : YShape(o),
      m_Wedge(o.m_Wedge),
      m_f32MidAngle(o.m_f32MidAngle),
      m_f32EndAngle(o.m_f32EndAngle),
      m_un32NumRows(o.m_un32NumRows) {
  WedgeFormat().Retain();
}
YWedgeShape::~YWedgeShape() { WedgeFormat().Release(); }
YShape* YWedgeShape::New() { return Copy(new (std::nothrow) YWedgeShape(*this), 1); }
unsigned YWedgeShape::GetSignature() { return Signature(Y_OBJECT_WEDGE_SHAPE); }
// The 6 must match the number of values that the wedge's Draw passes to DrawLabel.
void YWedgeShape::SetFormat(const char* format) { SetFormatOf(WedgeFormat(), format, 6, "YWedgeShape::SetFormat"); }
const char* YWedgeShape::GetFormat() { return WedgeFormat().Get(); }
unsigned YWedgeShape::GetReferenceCount() { return WedgeFormat().Count(); }

// The angle counts from the wedge's origin direction, so 0 is the origin itself. The result is in
// the mother's coordinates, ready for Frame()->LocalToDisplay.
YPoint YWedgeShape::HandleAt(float angle, bool outer) const {
  const float r = outer ? m_Wedge.GetRadius2() : m_Wedge.GetRadius1();
  return m_Wedge.GetCenter() + Dir(m_Wedge.GetRadians() + angle) * r;
}

namespace {
void RingHandles(Y_DRAGGING_MODES mode, float& mid, float& end) {
  // Dragging by points needs three distinct points to define a circle, so they go a third of a
  // turn apart, at 120 and 240 degrees. In centred mode the end falls back on the origin.
  if (mode == Y_DRAG_BY_POINTS) mid = 2.0943952f, end = 4.1887903f;
  else mid = kPi, end = kTwoPi;
}
}  // namespace

void YWedgeShape::Set(YPoint centre, float diameter, float breadth, float orgAngle, int direct) {
  m_Wedge.Set(centre, diameter, breadth, orgAngle, direct);
  RingHandles(m_eDraggingMode, m_f32MidAngle, m_f32EndAngle);
  Changed(true);
}
void YWedgeShape::Set(YPoint centre, YPoint org, float breadth, int direct) {
  m_Wedge.Set(centre, org, breadth, direct);
  RingHandles(m_eDraggingMode, m_f32MidAngle, m_f32EndAngle);
  Changed(true);
}
// Differs from the first overload only in the type of the last argument: an int 1 is a direction
// and places the handles as on a ring, while 1.0f is an amplitude.
void YWedgeShape::Set(YPoint centre, float diameter, float breadth, float orgAngle, float amplitude) {
  m_Wedge.Set(centre, diameter, breadth, orgAngle, amplitude);
  m_f32EndAngle = m_Wedge.GetRadAmplitude();
  m_f32MidAngle = m_f32EndAngle * 0.5f;
  Changed(true);
}
void YWedgeShape::Set(YPoint p0, YPoint p1, YPoint p2, float breadth, int full) {
  // Collinear points have no circle: the shape stays as it was.
  if ((p1 - p0).Area(p2 - p1) == 0) return;
  m_Wedge.Set(p0, p1, p2, breadth, full);
  const YPoint c = m_Wedge.GetCenter();
  // The differences are not wrapped. An origin at 170 degrees and a point at -170 give -340, which
  // is the same direction as 20.
  m_f32MidAngle = (p1 - c).Argument() - m_Wedge.GetRadians();
  m_f32EndAngle = (p2 - c).Argument() - m_Wedge.GetRadians();
  Changed(true);
}

void YWedgeShape::SetIndexed(unsigned cols, unsigned rows) {
  const unsigned long long n = static_cast<unsigned long long>(cols) * rows;
  if (n > 0xFFFFFFFFull) {
    lumarix::core::Fail(1303, "YWedgeShape::SetIndexed");
    return;
  }
  SetIndexedAs(static_cast<unsigned>(n), "YWedgeShape::SetIndexed");
  // As for the rectangle, the row count changes only once the table has been accepted.
  if (YGetError() >= 1000) return;
  m_un32Flags |= INS_2D_ARRAY;
  m_un32NumRows = rows;
}

unsigned YWedgeShape::GetDaughterIndex(unsigned col, unsigned row) {
  return CellIndex(GetIndexed(), m_un32NumRows, GetMaxIndex(), col, row, "YWedgeShape::GetDaughterIndex");
}

void YWedgeShape::HitTest(int recursive) {
  if (FilteredIn() && GetDragable()) {
    ValidateWorld();
    int x, y;
    auto hit = [&](YPoint p, int handle) {
      Frame()->LocalToDisplay(p, x, y);
      return TestHandle(x, y, static_cast<INS_HANDLES>(handle));
    };
    // These numbers are the wedge's own: 8 is the inner origin handle here but a mid-edge on a
    // rectangle. Each class's HitTest and Drag must therefore be changed as a pair.
    if (hit(m_Wedge.GetCenter(), 4)) return;
    if (GetRotatable() || GetResizable()) {
      const bool byPoints = m_eDraggingMode != Y_DRAG_CENTERED;
      const bool fullBreadth = m_Wedge.GetFullBreadth() != 0;
      if (hit(GetOrgHandle(), 5)) return;
      // With full breadth the inner handles are left out, here as in Draw.
      if (!byPoints && !fullBreadth && hit(GetCoOrgHandle(), 8)) return;
      if (byPoints) {
        if (hit(GetMidHandle(), 6)) return;
        if (!fullBreadth && hit(GetCoMidHandle(), 9)) return;
      }
      // On a full circle in centred mode the end handle would lie on the origin handle, so it is
      // not offered.
      if (byPoints || !m_Wedge.GetFullCircle()) {
        if (hit(GetEndHandle(), 7)) return;
        if (!byPoints && !fullBreadth && hit(GetCoEndHandle(), 10)) return;
      }
    }
  }
  YShape::HitTest(recursive);
}

void YWedgeShape::Drag(int x, int y) {
  if (!GetDragable()) return;
  ValidateWorld();
  const YPoint P = CursorInMother(x, y);
  const YPoint C = m_Wedge.GetCenter();
  const int h = m_eHitHandle;
  // The breadth is signed, inner minus outer radius: 4 and 6 give -2. Passing it back to Set in
  // this form keeps the ring on the same side of the reference arc, and 0 stands for full breadth.
  const float b = m_Wedge.GetFullBreadth() ? 0.0f : m_Wedge.GetRadius1() - m_Wedge.GetRadius2();
  const int full = m_Wedge.GetFullCircle();
  if (h == INS_HANDLE_CENTER) {
    m_Wedge.SetCenter(P);
  } else if (m_eDraggingMode != Y_DRAG_CENTERED) {
    // All three points are taken before anything moves. The circle is then rebuilt through the two
    // that stay and the cursor; if these are collinear, Set leaves the wedge as it was.
    const YPoint O = GetOrgHandle(), M = GetMidHandle(), E = GetEndHandle();
    if (h == 5) Set(P, M, E, b, full);
    else if (h == 6) Set(O, P, E, b, full);
    else if (h == 7) Set(O, M, P, b, full);
    else if (h == 9) {
      m_Wedge.SetRadius1((P - C).Modulus());
      float a = (P - C).Argument() - m_Wedge.GetRadians();
      const float A = m_Wedge.GetRadAmplitude();
      // Brings the cursor's angle to the sign of the amplitude. For an amplitude of 200 degrees,
      // -170 becomes 190, which lies inside, so the middle handle follows; outside the wedge only
      // the radius changes.
      if (A > 0 && a < 0) a += kTwoPi;
      else if (A <= 0 && a > 0) a -= kTwoPi;
      if (std::fabs(A) > std::fabs(a)) m_f32MidAngle = a;
    } else {
      return;
    }
  } else {
    // Keeps the end angle, middle handle and amplitude consistent. A full ring keeps its amplitude
    // and has its middle handle half a turn from the origin.
    auto setEnd = [&](float e) {
      m_f32EndAngle = WrapOnce(e);
      if (full) {
        m_f32MidAngle = kPi;
      } else {
        m_f32MidAngle = m_f32EndAngle * 0.5f;
        m_Wedge.SetRadAmplitude(m_f32EndAngle);
      }
    };
    if (h == 5 || h == 8) {
      if (GetRotatable()) {
        // The end's absolute direction must be taken before the origin turns, so that it can stay
        // still. With the origin at 0 and the end at 90 degrees, dragging the origin to 30 leaves
        // an end angle of 60.
        const float e = m_Wedge.GetRadians() + m_f32EndAngle;
        const float na = (P - C).Argument();
        m_Wedge.SetRadians(na);
        setEnd(e - na);
      }
      if (GetResizable()) {
        // Handles 8 and 10 set the first radius, 5 and 7 the second, matching the points that
        // HitTest tests under these numbers.
        if (h == 8) m_Wedge.SetRadius1((P - C).Modulus());
        else m_Wedge.SetRadius2((P - C).Modulus());
      }
    } else if (h == 7 || h == 10) {
      if (GetRotatable()) setEnd((P - C).Argument() - m_Wedge.GetRadians());
      if (GetResizable()) {
        if (h == 10) m_Wedge.SetRadius1((P - C).Modulus());
        else m_Wedge.SetRadius2((P - C).Modulus());
      }
    } else {
      return;
    }
  }
  InvalidateWorld();
  if (GetAutoArrange()) ArrangeDaughters();
}

void YWedgeShape::Closest() {
  if (FilteredIn() && GetSelectable()) {
    ValidateWorld();
    const YPoint p = DisplayToLocal(m_n32CursorX, m_n32CursorY);
    const float A = m_Wedge.GetRadAmplitude(), ri = m_Wedge.GetRadius1(), ro = m_Wedge.GetRadius2();
    float a = p.Argument();
    // The angle must run the same way as the amplitude before their sizes are compared. With an
    // amplitude of 270 degrees, a point at -120 becomes 240 and counts as inside.
    if (A > 0 && a < 0) a += kTwoPi;
    if (A <= 0 && a > 0) a -= kTwoPi;
    float d;
    if (m_Wedge.GetFullCircle() || std::fabs(A) >= std::fabs(a)) {
      // Within the angular range the nearer arc decides, whether the point is between the arcs or
      // beyond them: radii 4 and 6 with a point at 4.5 give 0.5.
      const float di = std::fabs(p.Modulus() - ri), dout = std::fabs(p.Modulus() - ro);
      d = di < dout ? di : dout;
    } else {
      // Outside the angular range the distance is the least of those to the four arc ends.
      const YPoint q[4] = {YPoint(ro, 0), YPoint(ro * std::cos(A), ro * std::sin(A)), YPoint(ri, 0),
                           YPoint(ri * std::cos(A), ri * std::sin(A))};
      d = p.Distance(q[0]);
      for (int k = 1; k < 4; ++k) {
        const float e = p.Distance(q[k]);
        if (e < d) d = e;
      }
    }
    if (d < m_f32BestDistance) m_f32BestDistance = d, m_pClosestShape = this;
  }
  YShape::Closest();
}

void YWedgeShape::Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) {
  if (FilteredIn() && GetVisible() && mode == INS_DRAW_NOMINAL) {
    ValidateWorld();
    int cx, cy;
    LocalToDisplay(YPoint(0, 0), cx, cy);
    const float ri = m_Wedge.GetRadius1(), ro = m_Wedge.GetRadius2();
    const bool fullBreadth = m_Wedge.GetFullBreadth() != 0;
    auto disp = [&](YPoint p, int& x, int& y) { Frame()->LocalToDisplay(p, x, y); };
    if (m_Wedge.GetFullCircle()) {
      // Ellipse fills with the selected brush, so without the null brush the second circle would
      // paint over the first and over the picture beneath.
      HGDIOBJ old = SelectObject(hdc, GetStockObject(NULL_BRUSH));
      for (float r : {ri, ro}) {
        int x0, y0, x1, y1;
        LocalToDisplay(YCircle(YPoint(0, 0), 2 * r, 0.0f, 1), x0, y0, x1, y1);
        Ellipse(hdc, x0, y0, x1, y1);
      }
      SelectObject(hdc, old);
    } else {
      YWorldShape* world = GetWorldShape();
      const int positive = world ? static_cast<int>(world->YWorld::GetPositive()) : 1;
      // The screen direction of the sweep depends on both the wedge's direction and the world's
      // orientation; without a world, 1 is assumed.
      const bool forward = m_Wedge.GetDirect() == positive;
      auto arc = [&](float r, YPoint org, YPoint end) {
        int x0, y0, x1, y1, ox, oy, ex, ey;
        LocalToDisplay(YCircle(YPoint(0, 0), 2 * r, 0.0f, 1), x0, y0, x1, y1);
        disp(org, ox, oy);
        disp(end, ex, ey);
        // GDI's Arc runs counterclockwise by default from its first radial point to its second, so
        // a sweep the other way is drawn by swapping origin and end.
        if (forward) Arc(hdc, x0, y0, x1, y1, ex, ey, ox, oy);
        else Arc(hdc, x0, y0, x1, y1, ox, oy, ex, ey);
      };
      if (!fullBreadth) arc(ri, GetCoOrgHandle(), GetCoEndHandle());
      arc(ro, GetOrgHandle(), GetEndHandle());
      int x0, y0, x1, y1;
      disp(GetCoOrgHandle(), x0, y0);
      disp(GetOrgHandle(), x1, y1);
      MoveToEx(hdc, x0, y0, nullptr);
      LineTo(hdc, x1, y1);
      disp(GetCoEndHandle(), x0, y0);
      disp(GetEndHandle(), x1, y1);
      MoveToEx(hdc, x0, y0, nullptr);
      LineTo(hdc, x1, y1);
    }
    if (GetDragable()) {
      HGDIOBJ old = SelectObject(hdc, GetStockObject(BLACK_PEN));
      Rectangle(hdc, cx - 4, cy - 4, cx + 4, cy + 4);
      if (GetRotatable() || GetResizable()) {
        int x, y;
        // The markers follow the conditions in HitTest, so what is drawn is what can be grabbed:
        // circles when dragging by points, squares when centred.
        if (m_eDraggingMode != Y_DRAG_CENTERED) {
          for (YPoint p : {GetOrgHandle(), GetMidHandle(), GetEndHandle()}) {
            disp(p, x, y);
            Ellipse(hdc, x - 4, y - 4, x + 4, y + 4);
          }
          if (!fullBreadth) {
            disp(GetCoMidHandle(), x, y);
            Ellipse(hdc, x - 4, y - 4, x + 4, y + 4);
          }
        } else {
          auto square = [&](YPoint p) {
            disp(p, x, y);
            Rectangle(hdc, x - 4, y - 4, x + 4, y + 4);
          };
          square(GetOrgHandle());
          if (!fullBreadth) square(GetCoOrgHandle());
          if (!m_Wedge.GetFullCircle()) {
            square(GetEndHandle());
            if (!fullBreadth) square(GetCoEndHandle());
          }
        }
      }
      SelectObject(hdc, old);
    }
    const double v[6] = {2.0 * m_Wedge.GetInnerRadius(),
                         2.0 * m_Wedge.GetOuterRadius(),
                         m_Wedge.GetAmplitude(),
                         m_Wedge.GetAngle(),
                         m_Wedge.x,
                         m_Wedge.y};
    DrawLabel(hdc, cx, cy, GetFormat(), v, 6);
  }
  YShape::Draw(hdc, mode, recursive);
}

void YWedgeShape::ArrangeDaughters() {
  if (!m_ppDaughter || m_un32NumRows == 0) return;
  const unsigned rows = m_un32NumRows, cols = GetMaxIndex() / rows;
  ValidateWorld();
  const float A = m_Wedge.GetRadAmplitude(), ri = m_Wedge.GetRadius1(), ro = m_Wedge.GetRadius2();
  const bool full = m_Wedge.GetFullCircle() != 0;
  // On a full ring the last column must not land on the first, so 4 columns go to 0, 90, 180 and
  // 270 degrees. An open wedge of 90 degrees uses both ends: 0, 30, 60 and 90.
  const unsigned steps = full ? cols : (cols > 1 ? cols - 1 : 0);
  for (unsigned i = 0; i < GetMaxIndex(); ++i) {
    YShape* d = m_ppDaughter[i];
    if (!d || d->IsWorld()) continue;
    const unsigned col = i / rows, row = i % rows;
    // One column sits on the origin direction, one row on the outer arc.
    const float t = steps ? col * A / steps : 0.0f;
    // Row 0 is on the outer arc and the last row on the inner one: radii 4 and 6 with 3 rows give
    // 6, 5 and 4.
    const float r = rows > 1 ? ((rows - 1 - row) * ro + row * ri) / (rows - 1) : ro;
    YFrame* f = d->CastToFrame();
    const float scale = d->GetResizable() ? f->GetScale() : 1 / m_Wedge.GetScale();
    // Unlike in the rectangle's lattice, a daughter that may turn does not keep its own angle but
    // is turned to its column's direction. The others cancel the mother's angle.
    const float angle = d->GetRotatable() ? YFromRadians(t) : -m_Wedge.GetAngle();
    f->Set(YPoint(r * std::cos(t), r * std::sin(t)), angle, scale);
    d->InvalidateWorld();
  }
}

void YWedgeShape::Serialize(void* file, int save, unsigned version, int daughters) {
  if (!OwnVersion(file, save, 1, 1)) return;
  YWedge g = m_Wedge;
  g.Serialize(file, save, version);
  if (YGetError() >= 1000) return;
  if (!save) m_Wedge = g;
  unsigned slots = 0;
  SerializeShared(file, save, version, daughters, &slots);
  if (YGetError() >= 1000) return;
  if (save || daughters || slots == 0) RowCount(file, save, m_un32NumRows);
  if (save) return;
  // The handle angles are not stored.
  const float a = m_Wedge.GetRadAmplitude();
  // A full ring gets its handles at one and two thirds of a turn, an open wedge at half and full
  // amplitude. A middle handle that stood elsewhere before saving is therefore not restored.
  m_f32EndAngle = m_Wedge.GetFullCircle() ? a * 0.6666667f : a;
  m_f32MidAngle = m_f32EndAngle * 0.5f;
  InvalidateWorld();
}

// --- lattice attachments and copies ----------------------------------------------

template <class Lattice>
void YShape::AttachToCell(Lattice* mother, unsigned col, unsigned row, const char* trace) {
  lumarix::core::OpFrame op(trace);
  // Attaching to itself or to a descendant would close a loop in the tree. The tests all come
  // before Unlink, so a refused shape keeps its old mother.
  if (!op.Check(mother != nullptr, 1011) || !op.Check(!IsAncestorOrSelf(mother), 12004)) return;
  // A failed lookup keeps its own code (12009, 1011 or 1012).
  const unsigned i = mother->GetDaughterIndex(col, row);
  // The lookup's result must be tested first: after a failure the index is 0xFFFFFFFF and would
  // read far outside the table.
  if (!op.Passed() || !op.Check(mother->m_ppDaughter[i] == nullptr, 12002)) return;
  if (m_pMother) Unlink();
  Link(mother, i);
  InvalidateWorld();
}

template <class Lattice>
void YShape::CloneIntoCells(Lattice* mother, unsigned cols, unsigned rows, int alternate, const char* trace) {
  lumarix::core::OpFrame op(trace);
  if (!op.Check(mother != nullptr, 1011)) return;
  mother->SetIndexed(cols, rows);
  if (!op.Passed()) return;
  for (unsigned c = 0; c < cols; ++c) {
    for (unsigned r = 0; r < rows; ++r) {
      // Fills the cells like the squares of one colour on a chessboard: (0, 0), (1, 1) and (0, 2)
      // get a copy, (0, 1) and (1, 0) stay empty.
      if (alternate && (c + r) % 2 != 0) continue;
      YShape* copy = New();
      if (!op.Check(copy != nullptr, 1303)) return;
      // The same column-major index as in CellIndex. It cannot wrap, because SetIndexed has
      // already refused any product beyond 32 bits.
      copy->Link(mother, c * rows + r);
      if (!op.Passed()) {
        // Only the copy that could not be linked is deleted; those linked before it stay with the
        // mother.
        delete copy;
        return;
      }
    }
  }
  // Arranging waits until the copies are all linked, so the lattice is laid out once and not per
  // copy.
  if (mother->GetAutoArrange()) mother->ArrangeDaughters();
}

void YShape::AttachIndexed(YRectangleShape* mother, unsigned col, unsigned row) {
  AttachToCell(mother, col, row, "YShape::AttachIndexed (to YRectangleShape)");
}
void YShape::AttachIndexed(YWedgeShape* mother, unsigned col, unsigned row) {
  AttachToCell(mother, col, row, "YShape::AttachIndexed (to YWedgeShape)");
}
void YShape::Clone(YRectangleShape* mother, unsigned cols, unsigned rows, int alternate) {
  CloneIntoCells(mother, cols, rows, alternate, "YShape::Clone (indexed to YRectangleShape)");
}
void YShape::Clone(YWedgeShape* mother, unsigned cols, unsigned rows, int alternate) {
  CloneIntoCells(mother, cols, rows, alternate, "YShape::Clone (indexed to YWedgeShape)");
}
