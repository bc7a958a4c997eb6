// The package model: construction, package and ball parameters, components,
// arrays and balls.
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "YBGA.h"
#include "core/Frame.h"
#include "model/Tree.h"

using lumarix::core::Fail;
using namespace lumarix::bga;

namespace {

// Stands for "no array" and "no slot". As the largest unsigned value it fails every "index <
// GetMaxIndex()" test, so it needs no check of its own there.
constexpr unsigned kNone = 0xFFFFFFFFu;

// n places span n - 1 gaps: 6 columns over a size of 5 have pitch 1. A single place has no gap and
// gets the whole size as its pitch.
float PitchOf(float size, unsigned n) { return n > 1 ? size / static_cast<float>(n - 1) : size; }

}  // namespace

// --- construction ----------------------------------------------------------------

YBGA::YBGA() : YRectangleShape(0, 0, 1, 1, 0) {
  SetVisible(0, 0);
  m_eSymmetry = BGA_SYMMETRY_8;
  // The model starts with one component, since the array and package methods work through slot 0.
  // It has to be attached before SetPackageSize, which only reaches components already in the
  // tree.
  auto* c = new YBGAComponent(0, 0, 1, 1, 0);
  c->SetAllocated(1, 0);
  YRectangleShape::SetIndexed(1, 1);
  c->AttachIndexed(this, 0);
  m_un32CurrentComponent = 0;
  m_un32CurrentArray = kNone;
  SetPackageSize(14, 14);
  ClearBatchStatistics(0);
  YOk();
}

YBGA::~YBGA() {
  DetachDaughters();
  m_Landmarks.EmptyLandmarks();
}

YShape* YBGA::NewForLoad() { return new (std::nothrow) YBGA; }

YBGAComponent* YBGA::Component0() { return Daughter<YBGAComponent>(this, 0); }

// Looks up the current array in component 0, whichever component is current; GetArray searches the
// current component instead. On failure an error of 1000 or more that is already set is kept,
// otherwise 1011 is set, and the caller's name is traced.
YBGAArray* YBGA::Array0(const char* trace) {
  YBGAComponent* c = Component0();
  YBGAArray* a = c && m_un32CurrentArray < c->GetMaxIndex() ? Daughter<YBGAArray>(c, m_un32CurrentArray) : nullptr;
  if (!a) {
    if (YGetError() < 1000) YSetError(1011);
    YTraceError(trace);
  }
  return a;
}

// --- package and ball parameters ---------------------------------------------------

float YBGA::GetPackageWidth() {
  YBGAComponent* c = Component0();
  return c ? c->GetRectangle().GetSizeX() : 0.0f;
}
float YBGA::GetPackageHeight() {
  YBGAComponent* c = Component0();
  return c ? c->GetRectangle().GetSizeY() : 0.0f;
}

void YBGA::SetPackageSize(float width, float height) {
  lumarix::core::OpFrame op("YBGA::SetPackageSize");
  if (!op.InRange(width > 0)) return;
  // Written as a negation so that NaN, like 0 or a negative height, also takes the width.
  if (!(height > 0)) height = width;
  ForEachComponent(this, [&](YBGAComponent* c) { c->SetSize(width, height); });
}

void YBGA::SetBallDiameter(float d) {
  // Kept in the model as well as in the balls, because FillArray and Toggle give it to balls they
  // create later.
  m_f32BallDiameter = d;
  ForEachBallOf(this, [d](YBGABall* b) { SetNominalDiameter(b, d); });
}

void YBGA::SetBallDiameterTolerance(float t) {
  m_f32BallDiameterTolerance = t;
  ForEachBallOf(this, [t](YBGABall* b) { b->SetDiameterTolerance(t); });
}

void YBGA::SetBallOffsetTolerance(float x, float y) {
  lumarix::core::OpFrame op("YBGA::SetBallOffsetTolerance");
  if (!op.InRange(x >= 0)) return;
  m_f32BallOffsetXTolerance = x;
  // A y of 0 or less takes x, so the y tolerance can only be 0 when x is 0 too.
  m_f32BallOffsetYTolerance = y > 0 ? y : x;
}

void YBGA::SetBallPitchTolerance(float x, float y) {
  lumarix::core::OpFrame op("YBGA::SetBallPitchTolerance");
  if (!op.InRange(x >= 0)) return;
  // As for the offsets: a y of 0 or less takes x (a negative tolerance
  // would fail every ball).
  m_f32BallPitchXTolerance = x;
  m_f32BallPitchYTolerance = y > 0 ? y : x;
}

// Runs the model's own values through the setters, which hands the tolerances to the balls of a
// tree just loaded. The nominal diameter is left out: each ball keeps its own.
void YBGA::ApplyBallNominal() {
  SetBallDiameterTolerance(m_f32BallDiameterTolerance);
  SetBallCircularityTolerance(m_f32BallCircularityTolerance);
  SetBallOffsetTolerance(m_f32BallOffsetXTolerance, m_f32BallOffsetYTolerance);
}

// --- components ------------------------------------------------------------------

void YBGA::Multiply(unsigned cols, unsigned rows, bool regular) {
  const char* trace = regular ? "YBGA::SetNumComponents (Regular)" : "YBGA::SetNumComponents (Irregular)";
  YBGAComponent* proto = Component0();
  if (!proto) {
    Fail(13001, trace);
    return;
  }
  // The prototype has to leave the tree before DetachDaughters empties it. From here on this
  // method owns it and deletes it at the end, also after a failure.
  proto->SetAllocated(0, 0);
  proto->Detach();
  DetachDaughters();
  // The table of a model left without daughters is gone; make the new one.
  if (regular) {
    YRectangleShape::SetIndexed(cols, rows);
  } else {
    YShape::SetIndexed(cols);
    m_un32NumRows = 0;
  }
  if (YGetError() >= 1000) {
    YTraceError(trace);
  } else {
    for (unsigned i = 0; i < GetMaxIndex(); ++i) {
      YShape* c = proto->New();
      if (!c) {
        YTraceError(trace);
        break;
      }
      // Clears what making the copy may have set, so that the check below sees only the result of
      // attaching.
      YOk();
      c->AttachIndexed(this, i);
      // A copy that was not attached has no owner and is deleted here. Those attached before it
      // stay, so a failure can leave the table partly filled.
      if (YGetError() >= 1000) {
        delete c;
        YTraceError(trace);
        break;
      }
    }
  }
  delete proto;
  InvalidateWorld();
}

void YBGA::SetNumComponents(unsigned cols, unsigned rows) {
  lumarix::core::OpFrame op("YBGA::SetNumComponents (Regular)");
  if (!op.Check(cols > 0, 1011) || !op.Check(rows > 0, 1012)) return;
  // Multiplied in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass as a tiny table.
  if (!op.Check(static_cast<unsigned long long>(cols) * rows <= 0xFFFFFFFFull, 1011)) return;
  Multiply(cols, rows, true);
}

void YBGA::SetNumComponents(unsigned n) {
  lumarix::core::OpFrame op("YBGA::SetNumComponents (Irregular)");
  if (!op.Check(n >= 1, 1011)) return;
  Multiply(n, 0, false);
  m_un32CurrentComponent = 0;
}

// An irregular placement has no grid, so it counts as one column and the pitch is the model's full
// size.
float YBGA::GetComponentPitchX() { return PitchOf(m_Rectangle.GetSizeX(), GetRegularPlacement() ? GetNumCols() : 1); }
float YBGA::GetComponentPitchY() { return PitchOf(m_Rectangle.GetSizeY(), GetRegularPlacement() ? GetNumRows() : 1); }

void YBGA::SetComponentPitches(float px, float py) {
  lumarix::core::OpFrame op("YBGA::SetComponentPitches");
  if (!op.InRange(px > 0)) return;
  if (!(py > 0)) py = px;
  const unsigned cols = GetRegularPlacement() ? GetNumCols() : 1, rows = GetRegularPlacement() ? GetNumRows() : 1;
  // The inverse of GetComponentPitchX: 3 columns of pitch 6 need a size of 12. With a single
  // column the pitch has no effect and the size is kept.
  const float sx = cols > 1 ? static_cast<float>(cols - 1) * px : m_Rectangle.GetSizeX();
  const float sy = rows > 1 ? static_cast<float>(rows - 1) * py : m_Rectangle.GetSizeY();
  SetSize(sx, sy);
}

// The index is stored unchecked; GetComponent tests its range at each use.
void YBGA::SetCurrentComponent(unsigned col, unsigned row) { m_un32CurrentComponent = GetDaughterIndex(col, row); }

YBGAComponent* YBGA::GetComponent() {
  // The index can be out of date, as the regular SetNumComponents may shrink the table without
  // resetting it.
  if (m_un32CurrentComponent >= GetMaxIndex()) {
    Fail(1011, "YShape::GetDaughter");
    return nullptr;
  }
  return Daughter<YBGAComponent>(this, m_un32CurrentComponent);
}

void YBGA::SetComponentCenter(float x, float y) {
  YBGAComponent* c = GetComponent();
  if (!c) return;
  c->CastToFrame()->SetCenter(YPoint(x, y));
  // The centre was set on the frame itself, so world positions derived from the old one must be
  // dropped.
  c->InvalidateWorld();
}

// Not supported: each call reports 32766 and leaves the stored flag alone.
void YBGA::SetSingulatedComponents(int) { Fail(32766, "YBGA::SetSingulatedComponents"); }

// Counts component 0 alone, while GetNumBalls adds up all components.
unsigned YBGA::GetComponentNumBalls() {
  YBGAComponent* c = Component0();
  return c ? c->GetNumBalls() : 0;
}

unsigned YBGA::GetNumBalls() {
  unsigned n = 0;
  ForEachComponent(this, [&n](YBGAComponent* c) { n += c->GetNumBalls(); });
  return n;
}

// --- arrays ----------------------------------------------------------------------

unsigned YBGA::GetNumArrays() {
  YBGAComponent* c = Component0();
  return c ? c->GetNumDaughters() : 0;
}

// Expects an array without balls: AddArray passes a new one and SetArrayLogicalSize empties it
// first. Errors are left set for the caller to trace, and balls attached before a failure stay in
// the array.
void YBGA::FillArray(YBGAArray* a, unsigned cols, unsigned rows, int staggered) {
  YBGABall proto(0, 0, m_f32BallDiameter);
  proto.SetDiameterTolerance(m_f32BallDiameterTolerance);
  a->SetIndexed(cols, rows);
  if (YGetError() >= 1000) return;
  for (unsigned c = 0; c < cols; ++c) {
    for (unsigned r = 0; r < rows; ++r) {
      // A staggered array leaves every second slot empty, as on a chessboard: 5 by 5 holds 13
      // balls in 25 slots.
      if (staggered && ((c + r) & 1)) continue;
      YShape* b = proto.New();
      if (!b) return;
      // Slots run down the columns: with 5 rows, column 2, row 2 is slot 12.
      b->AttachIndexed(a, c * rows + r);
      if (YGetError() >= 1000) {
        delete b;
        return;
      }
    }
  }
  // The copies all start at the prototype's centre (0, 0); this moves them to their grid places.
  a->ArrangeDaughters();
}

void YBGA::AddArray(float width, float height, unsigned cols, unsigned rows, float cx, float cy, int staggered) {
  lumarix::core::OpFrame op("YBGA::AddArray");
  if (!op.Check(width > 0, 1011)) return;
  if (!(height > 0)) height = width;
  if (!op.Check(cols > 0, 1013)) return;
  if (rows == 0) rows = cols;
  // Arrays can be changed only while there is a single component, before SetNumComponents copies
  // it; otherwise the components would no longer be alike.
  if (!op.Check(GetNumDaughters() <= 1, 13003)) return;
  if (!op.Check(static_cast<unsigned long long>(cols) * rows <= 0xFFFFFFFFull, 1011)) return;
  YBGAComponent* comp = Component0();
  if (!op.Check(comp != nullptr, 13001)) return;
  auto* a = new (std::nothrow) YBGAArray;
  if (!op.Check(a != nullptr, 1303)) return;
  a->SetAllocated(1, 0);
  a->SetVisible(0, 0);
  a->Attach(comp);
  if (YGetError() >= 1000) {
    delete a;
    YTraceError(op.Trace());
    return;
  }
  // The array just attached is the component's last daughter and becomes the current one.
  m_un32CurrentArray = comp->GetNumDaughters() - 1;
  a->SetStaggered(staggered);
  a->SetAutoArrange(1, 0);
  // Centre and size must be set before FillArray, which spreads the balls over them.
  a->Set(YPoint(cx, cy), width, height, 0);
  FillArray(a, cols, rows, staggered);
  a->SetStaggered(staggered);
  if (YGetError() >= 1000) YTraceError(op.Trace());
}

void YBGA::RemoveArray() {
  lumarix::core::OpFrame op("YBGA::RemoveArray");
  if (!op.Check(GetNumDaughters() <= 1, 13003)) return;
  YBGAArray* a = Array0("YBGA::RemoveArray");
  if (!a) return;
  // The arrays after it move up one place, keeping their order.
  const int preserve = GetPreserveOrder();
  SetPreserveOrder(1);
  delete a;
  SetPreserveOrder(preserve);
  const unsigned n = GetNumArrays();
  // The last remaining array becomes current, whichever one was removed; with none left, later
  // lookups fail with 1011.
  m_un32CurrentArray = n ? n - 1 : kNone;
}

void YBGA::SetCurrentArray(unsigned index) {
  if (!GetComponent()) {
    m_un32CurrentArray = kNone;
    YTraceError("YBGA::SetCurrentArray");
    return;
  }
  // Not checked against the number of arrays: an index out of range shows up as 1011 in Array0 or
  // GetArray.
  m_un32CurrentArray = index;
}

unsigned YBGA::GetCurrentArray() {
  if (!GetComponent()) {
    YTraceError("YBGA::GetCurrentArray");
    return kNone;
  }
  return m_un32CurrentArray;
}

// Follows the current component, so GetBall reads that component's balls, while the editing
// methods go through Array0 to component 0.
YBGAArray* YBGA::GetArray() {
  YBGAComponent* c = GetComponent();
  YBGAArray* a = c && m_un32CurrentArray < c->GetMaxIndex() ? Daughter<YBGAArray>(c, m_un32CurrentArray) : nullptr;
  if (!a) {
    if (YGetError() < 1000) YSetError(1011);
    YTraceError("YBGA::GetArray");
  }
  return a;
}

// Getters for the current array of component 0. Without one they return 0 and leave the error set,
// so a 0 alone does not tell a missing array from a real value.
#define ARRAY_GETTER(Type, Name, expr)           \
  Type YBGA::Name() {                            \
    YBGAArray* a = Array0("YBGA::" #Name);       \
    return a ? static_cast<Type>(expr) : Type{}; \
  }
// Counts the balls present, not the slots: removed balls and the gaps of a staggered array are not
// included.
ARRAY_GETTER(unsigned, GetArrayNumBalls, a->GetNumDaughters())
ARRAY_GETTER(unsigned, GetArrayNumCols, a->GetNumCols())
ARRAY_GETTER(unsigned, GetArrayNumRows, a->GetNumRows())
ARRAY_GETTER(float, GetArraySizeX, a->GetRectangle().GetSizeX())
ARRAY_GETTER(float, GetArraySizeY, a->GetRectangle().GetSizeY())
ARRAY_GETTER(float, GetArrayCenterX, a->GetRectangle().x)
ARRAY_GETTER(float, GetArrayCenterY, a->GetRectangle().y)
ARRAY_GETTER(float, GetArrayPitchX, PitchOf(a->GetRectangle().GetSizeX(), a->GetNumCols()))
ARRAY_GETTER(float, GetArrayPitchY, PitchOf(a->GetRectangle().GetSizeY(), a->GetNumRows()))
#undef ARRAY_GETTER

void YBGA::SetArrayPhysicalSize(float width, float height) {
  lumarix::core::OpFrame op("YBGA::SetArrayPhysicalSize");
  if (!op.Check(width > 0, 1011)) return;
  if (!(height > 0)) height = width;
  if (!op.Check(GetNumDaughters() <= 1, 13003)) return;
  YBGAArray* a = Array0(op.Trace());
  if (!a) return;
  a->SetSize(width, height);
  // Without this the balls would keep the spacing of the old size.
  a->ArrangeDaughters();
}

void YBGA::SetArrayCenter(float x, float y) {
  lumarix::core::OpFrame op("YBGA::SetArrayCenter");
  if (!op.Check(GetNumDaughters() <= 1, 13003)) return;
  YBGAArray* a = Array0(op.Trace());
  if (!a) return;
  a->CastToFrame()->SetCenter(YPoint(x, y));
  a->InvalidateWorld();
}

void YBGA::SetArrayPitches(float px, float py) {
  lumarix::core::OpFrame op("YBGA::SetArrayPitches");
  if (!op.Check(px > 0, 1011)) return;
  if (!(py > 0)) py = px;
  YBGAArray* a = Array0(op.Trace());
  if (!a) return;
  const unsigned cols = a->GetNumCols(), rows = a->GetNumRows();
  // Pitches are not stored but turned into a size: 6 columns of pitch 1 give 5. A single column or
  // row keeps its present size.
  const float sx = cols > 1 ? static_cast<float>(cols - 1) * px : a->GetRectangle().GetSizeX();
  const float sy = rows > 1 ? static_cast<float>(rows - 1) * py : a->GetRectangle().GetSizeY();
  // Also makes the single-component check, which is why there is none above; its error is traced
  // under this method's name too.
  SetArrayPhysicalSize(sx, sy);
  if (YGetError() >= 1000) YTraceError(op.Trace());
}

void YBGA::SetArrayLogicalSize(unsigned cols, unsigned rows, int staggered) {
  lumarix::core::OpFrame op("YBGA::SetArrayLogicalSize");
  if (!op.Check(cols > 0, 1011)) return;
  if (rows == 0) rows = cols;
  if (!op.Check(GetNumDaughters() <= 1, 13003)) return;
  if (!op.Check(static_cast<unsigned long long>(cols) * rows <= 0xFFFFFFFFull, 1011)) return;
  YBGAArray* a = Array0(op.Trace());
  if (!a) return;
  // All balls are replaced by new ones with the model's nominal values, so earlier toggling is
  // lost. The array's centre and size stay.
  a->DetachDaughters();
  FillArray(a, cols, rows, staggered);
  a->SetStaggered(staggered);
  if (YGetError() >= 1000) YTraceError(op.Trace());
}

// --- balls -----------------------------------------------------------------------

YBGABall* YBGA::GetBall(unsigned col, unsigned row) {
  YBGAArray* a = GetArray();
  if (!a) return nullptr;
  const unsigned i = a->GetDaughterIndex(col, row);
  if (i == kNone) return nullptr;
  return Daughter<YBGABall>(a, i);
}

void YBGA::Toggle(YBGAArray* a, unsigned col, unsigned row) {
  // The gaps of a staggered array can never receive a ball.
  if (a->GetStaggered() && ((col + row) & 1)) return;
  const unsigned i = a->GetDaughterIndex(col, row);
  if (i == kNone) return;
  if (YShape* d = a->GetDaughter(i)) {
    // Read before the delete, which may clear the table they come from.
    const unsigned cols = a->GetNumCols(), rows = a->GetNumRows();
    delete d;
    // The last ball gone takes the slot table with it: the grid stays.
    if (a->GetMaxIndex() == 0) a->SetIndexed(cols, rows);
    return;
  }
  auto* b = new (std::nothrow) YBGABall(0, 0, m_f32BallDiameter);
  if (!b) {
    YSetError(1303);
    return;
  }
  b->SetAllocated(1, 0);
  b->SetDiameterTolerance(m_f32BallDiameterTolerance);
  // The new ball sits at (0, 0) until the caller runs ArrangeDaughters, once after all its
  // toggles.
  b->AttachIndexed(a, i);
  if (YGetError() >= 1000) delete b;
}

void YBGA::ToggleBall(unsigned col, unsigned row) {
  lumarix::core::OpFrame op("YBGA::ToggleBall");
  if (!op.Check(GetNumDaughters() <= 1, 13003)) return;
  YBGAArray* a = Array0(op.Trace());
  if (!a) return;
  const unsigned C = a->GetNumCols(), R = a->GetNumRows();
  std::vector<std::pair<unsigned, unsigned>> set;
  // Mirror images can coincide, and toggling a place twice would undo it. In a 5 by 5 grid the
  // centre (2, 2) is its own image under every symmetry and must be toggled once.
  auto add = [&set](unsigned c, unsigned r) {
    for (const auto& p : set)
      if (p.first == c && p.second == r) return;
    set.emplace_back(c, r);
  };
  add(col, row);
  // Outside the grid, C - 1 - col or R - 1 - row would wrap around, so such a place gets no mirror
  // images.
  const bool inside = col < C && row < R;
  const BGA_SYMMETRY s = m_eSymmetry;
  if (inside && (s == BGA_SYMMETRY_2H || s == BGA_SYMMETRY_4 || s == BGA_SYMMETRY_8)) add(C - 1 - col, row);
  if (inside && (s == BGA_SYMMETRY_2V || s == BGA_SYMMETRY_4 || s == BGA_SYMMETRY_8)) add(col, R - 1 - row);
  if (inside && (s == BGA_SYMMETRY_4 || s == BGA_SYMMETRY_8)) add(C - 1 - col, R - 1 - row);
  if (inside && s == BGA_SYMMETRY_8) {
    // Images across the diagonals swap column and row: in a 6 by 6 grid, (1, 0) adds (0, 1), (0,
    // 4), (5, 1) and (5, 4).
    add(row, col);
    add(row, C - 1 - col);
    add(R - 1 - row, col);
    add(R - 1 - row, C - 1 - col);
  }
  for (const auto& p : set) Toggle(a, p.first, p.second);
  a->ArrangeDaughters();
  if (YGetError() >= 1000) YTraceError(op.Trace());
}

void YBGA::ToggleBalls(int x0, int y0, int x1, int y1) {
  lumarix::core::OpFrame op("YBGA::ToggleBalls");
  if (!op.Check(GetNumDaughters() <= 1, 13003)) return;
  YBGAArray* a = Array0(op.Trace());
  if (!a) return;
  // The corners may come in any order, as from a drag in any direction.
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  const unsigned C = a->GetNumCols(), R = a->GetNumRows();
  const float sx = a->GetRectangle().GetSizeX(), sy = a->GetRectangle().GetSizeY();
  const BGA_SYMMETRY s = m_eSymmetry;
  // Tests a point of the array's frame against the display rectangle, borders included.
  auto inside = [&](float u, float v) {
    int x, y;
    a->LocalToDisplay(YPoint(u, v), x, y);
    return x0 <= x && x <= x1 && y0 <= y && y <= y1;
  };
  for (unsigned r = 0; r < R; ++r) {
    for (unsigned c = 0; c < C; ++c) {
      if (a->GetStaggered() && ((c + r) & 1)) continue;
      // Position as a fraction of the size, from -0.5 to 0.5: 5 columns give -0.5, -0.25, 0, 0.25
      // and 0.5. It is computed rather than read from a ball because empty slots must be hit too.
      const float u = C > 1 ? static_cast<float>(c) / static_cast<float>(C - 1) - 0.5f : 0.0f;
      const float v = R > 1 ? static_cast<float>(r) / static_cast<float>(R - 1) - 0.5f : 0.0f;
      // Instead of mirroring the rectangle's hits, each place asks whether it or one of its images
      // lies inside. So it is toggled at most once per call, even when several images are hit.
      bool hit = inside(u * sx, v * sy);
      if (!hit && (s == BGA_SYMMETRY_2H || s == BGA_SYMMETRY_4 || s == BGA_SYMMETRY_8)) hit = inside(-u * sx, v * sy);
      if (!hit && (s == BGA_SYMMETRY_2V || s == BGA_SYMMETRY_4 || s == BGA_SYMMETRY_8)) hit = inside(u * sx, -v * sy);
      if (!hit && (s == BGA_SYMMETRY_4 || s == BGA_SYMMETRY_8)) hit = inside(-u * sx, -v * sy);
      // The diagonal images swap the two coordinates, sizes included, so they are compared by
      // distance rather than by column and row number.
      if (!hit && s == BGA_SYMMETRY_8)
        hit = inside(v * sy, u * sx) || inside(v * sy, -u * sx) || inside(-v * sy, u * sx) || inside(-v * sy, -u * sx);
      if (hit) Toggle(a, c, r);
    }
  }
  a->ArrangeDaughters();
  if (YGetError() >= 1000) YTraceError(op.Trace());
}
