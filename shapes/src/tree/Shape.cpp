// The shape base: tree links and attachment, flags, names, the world cache,
// the coordinate chain, interaction state, copies and the dump.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "YShape.h"
#include "YUnits.h"
#include "core/Frame.h"
#include "tree/Label.h"
#include "tree/ShapeState.h"

using lumarix::core::Fail;

// Keeps shapes in a tree: a mother holds a table of daughters, and a daughter holds her index in
// it, so Link and Unlink change both sides together. A shape caches the root of its tree;
// InvalidateWorld clears this cache down the tree, and ValidateWorld rebuilds it on demand,
// updating the frames that the coordinate conversions use. Cursor, hit, zoom, pan and filters are
// static, hence shared by all shapes: SetCursor starts a search, and HitTest and Closest then fill
// in the results. The base versions of HitTest, Closest and Draw only walk the daughters, so
// derived shapes call them to carry on the recursion.
int YShape::m_n32CursorX = 0;
int YShape::m_n32CursorY = 0;
// Not an owning pointer. TestHandle sets it together with m_eHitHandle, and the destructor of the
// shape it points to clears both.
YShape* YShape::m_pHitShape = nullptr;
INS_HANDLES YShape::m_eHitHandle = INS_HANDLE_NONE;
YShape* YShape::m_pClosestShape = nullptr;
// Starts at the largest float so that the first candidate of a search can win the less-than
// comparison in Closest.
float YShape::m_f32BestDistance = std::numeric_limits<float>::max();
// A display coordinate is (sensor + pan + 0.5) * zoom, rounded down. The way back divides by the
// zoom, so neither factor may be zero.
float YShape::m_f32ZoomX = 1.0f;
float YShape::m_f32ZoomY = 1.0f;
float YShape::m_f32PanX = 0.0f;
float YShape::m_f32PanY = 0.0f;
// Bits set here make FilteredIn compare the shape's flag with the same bit of
// m_un32BehaviorFilterValue. With no bit set, every shape passes.
unsigned YShape::m_un32BehaviorFilterUse = 0;
unsigned YShape::m_un32BehaviorFilterValue = 0;
// Tells Unlink how to close the gap in a plain table: nonzero shifts the later daughters down,
// zero moves the last one into the gap.
int YShape::m_bPreserveOrder = 0;
int YShape::m_n32DumpDepth = 0;

namespace lumarix::shapes {

// Rounds towards minus infinity, so -0.5 gives -1 where a plain cast would give 0.
int DisplayFloor(double v) {
  const double f = std::floor(v);
  // The comparison is negated so that NaN, which fails every comparison, also ends here; casting
  // NaN or an out-of-range value to int is undefined.
  if (!(f > -1073741824.0)) return -1073741824;
  if (!(f < 1073741824.0)) return 1073741824;
  return static_cast<int>(f);
}

}  // namespace lumarix::shapes

using lumarix::shapes::DisplayFloor;

// --- construction ------------------------------------------------------------

YShape::YShape() = default;

// Takes over only flags and dragging mode. Name, links and cached world are not copied, so a
// copied INS_INDEXED flag has no table behind it until Copy sorts that out.
YShape::YShape(const YShape& other) : m_un32Flags(other.m_un32Flags), m_eDraggingMode(other.m_eDraggingMode) {}

// Daughters leave first, then the shape takes itself out of its mother's table, so that neither
// side keeps a pointer to freed memory.
YShape::~YShape() {
  delete[] m_pszName;
  m_pszName = nullptr;
  DetachDaughters();
  if (m_pMother) Unlink();
  // The static search results may still name this shape, and would dangle after it is gone.
  if (m_pHitShape == this) m_pHitShape = nullptr, m_eHitHandle = INS_HANDLE_NONE;
  if (m_pClosestShape == this) m_pClosestShape = nullptr;
}

// Does nothing when no world is alive or when this shape is the world itself, which must not
// become its own daughter.
void YShape::LinkToWorld() {
  YWorldShape* world = YOrvaWorldIfAlive();
  if (world && world != static_cast<YShape*>(this)) Link(world, 0);
}

INS_SHAPE_TYPES YShape::GetType() { return INS_SHAPE; }

void YShape::Process(YROI<unsigned char>* roi, int recursive) {
  if (!recursive) return;
  for (unsigned i = 0; i < GetMaxIndex(); ++i)
    if (YShape* d = m_ppDaughter[i]) d->Process(roi, 1);
}

// The null answer is what the sensor conversions test: under a root that is not a world, world and
// sensor coordinates are taken as equal.
YWorld* YShape::CastToWorld() { return nullptr; }

void YShape::Closest() {
  for (unsigned i = 0; i < GetMaxIndex(); ++i)
    if (YShape* d = m_ppDaughter[i]) d->Closest();
}

// The walk stops as soon as a shape is hit, so the first hit in table order wins. A hit left from
// an earlier search would stop it at once, hence SetCursor has to come first.
void YShape::HitTest(int recursive) {
  if (!recursive) return;
  for (unsigned i = 0; i < GetMaxIndex() && !m_pHitShape; ++i)
    if (YShape* d = m_ppDaughter[i]) d->HitTest(1);
}

void YShape::Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) {
  if (!recursive) return;
  for (unsigned i = 0; i < GetMaxIndex(); ++i)
    if (YShape* d = m_ppDaughter[i]) d->Draw(hdc, mode, 1);
}

// --- links -------------------------------------------------------------------

void YShape::Link(YShape* mother, unsigned i) {
  if (!mother->GetIndexed()) {
    if (mother->m_un32NumDaughters == mother->m_un32MaxDaughters) {
      // Capacity grows 1, 2, 4, 8 and so on; the trailing () fills the new slots with null.
      const unsigned capacity = mother->m_un32MaxDaughters == 0 ? 1 : mother->m_un32MaxDaughters * 2;
      YShape** table = new (std::nothrow) YShape*[capacity]();
      if (!table) {
        YSetError(1303);
        return;
      }
      for (unsigned k = 0; k < mother->m_un32NumDaughters; ++k) table[k] = mother->m_ppDaughter[k];
      delete[] mother->m_ppDaughter;
      mother->m_ppDaughter = table;
      mother->m_un32MaxDaughters = capacity;
    }
    // For a plain mother the caller's index is ignored and the shape goes behind the last
    // daughter, which keeps the table free of gaps.
    i = mother->m_un32NumDaughters;
  } else {
    if (i >= mother->m_un32MaxDaughters) {
      Fail(1011, "YShape::GetDaughter");
      return;
    }
    // An occupied slot is refused rather than replaced, because the daughter in it would still
    // point to this mother.
    if (mother->m_ppDaughter[i]) {
      YSetError(12002);
      return;
    }
  }
  // Nothing has been changed on the shape before this point, so a failed Link leaves it unlinked.
  // The caller must have unlinked it from a former mother, and must call InvalidateWorld if its
  // cache may be filled.
  m_pMother = mother;
  m_un32DaughterIndex = i;
  mother->m_ppDaughter[i] = this;
  ++mother->m_un32NumDaughters;
}

// Needs a mother; callers test m_pMother first. The cached world is left alone, so callers that
// keep the shape invalidate it afterwards.
void YShape::Unlink() {
  YShape* mother = m_pMother;
  const unsigned i = m_un32DaughterIndex;
  // Lowered first, so that in a plain table the count is now the index of the last daughter. With
  // A B C D and B leaving, it becomes 3: keeping order gives A C D, otherwise D moves to slot 1
  // and gives A D C.
  --mother->m_un32NumDaughters;
  if (mother->m_un32NumDaughters > 0) {
    if (mother->GetIndexed()) {
      // Slots of an indexed table have fixed numbers, so the others stay where they are and the
      // slot is left empty.
      mother->m_ppDaughter[i] = nullptr;
    } else if (m_bPreserveOrder) {
      for (unsigned k = i; k < mother->m_un32NumDaughters; ++k) {
        mother->m_ppDaughter[k] = mother->m_ppDaughter[k + 1];
        mother->m_ppDaughter[k]->m_un32DaughterIndex = k;
      }
      mother->m_ppDaughter[mother->m_un32NumDaughters] = nullptr;
    } else {
      const unsigned last = mother->m_un32NumDaughters;
      if (i != last) {
        mother->m_ppDaughter[i] = mother->m_ppDaughter[last];
        mother->m_ppDaughter[i]->m_un32DaughterIndex = i;
      }
      mother->m_ppDaughter[last] = nullptr;
    }
  } else {
    // The table goes with its last daughter, for an indexed mother too, whose slot count then
    // drops to zero.
    delete[] mother->m_ppDaughter;
    mother->m_ppDaughter = nullptr;
    mother->m_un32MaxDaughters = 0;
  }
  m_pMother = nullptr;
  m_un32DaughterIndex = 0xFFFFFFFFu;
}

// Climbs from the other shape to its root, so the cost depends on its depth and not on the size of
// the tree.
bool YShape::IsAncestorOrSelf(const YShape* other) const {
  for (const YShape* s = other; s; s = s->m_pMother)
    if (s == this) return true;
  return false;
}

// A null result has two meanings: an index out of range, which also reports 1011, or an empty
// slot, which reports nothing.
YShape* YShape::GetDaughter(unsigned i) {
  if (i >= GetMaxIndex()) {
    Fail(1011, "YShape::GetDaughter");
    return nullptr;
  }
  return m_ppDaughter[i];
}

void YShape::Attach(YShape* mother) {
  lumarix::core::OpFrame op("YShape::Attach");
  if (!op.Check(mother != nullptr, 1011)) return;
  // A shape under itself would make every walk of the tree endless.
  if (!op.Check(!IsAncestorOrSelf(mother), 12004)) return;
  // An indexed mother that still has daughters is refused, since her slots are numbered. An empty
  // one is turned into a plain mother below, by dropping the flags and the table.
  if (!op.Check(!(mother->GetIndexed() && mother->m_un32NumDaughters > 0), 12008)) return;
  if (mother->GetIndexed()) {
    mother->m_un32Flags &= ~(INS_INDEXED | INS_2D_ARRAY);
    delete[] mother->m_ppDaughter;
    mother->m_ppDaughter = nullptr;
    mother->m_un32MaxDaughters = 0;
  }
  // Room first, so that a failed growth leaves the shape where it was.
  if (mother->m_un32NumDaughters == mother->m_un32MaxDaughters && m_pMother != mother) {
    const unsigned capacity = mother->m_un32MaxDaughters == 0 ? 1 : mother->m_un32MaxDaughters * 2;
    YShape** table = new (std::nothrow) YShape*[capacity]();
    if (!op.Check(table != nullptr, 1303)) return;
    for (unsigned k = 0; k < mother->m_un32NumDaughters; ++k) table[k] = mother->m_ppDaughter[k];
    delete[] mother->m_ppDaughter;
    mother->m_ppDaughter = table;
    mother->m_un32MaxDaughters = capacity;
  }
  // All checks and the growth lie behind, so the old link can now be given up.
  if (m_pMother) Unlink();
  Link(mother, 0);
  InvalidateWorld();
}

// Moves the shape up to the world. The world itself and its direct daughters stay as they are, and
// with no world alive the shape becomes an orphan.
void YShape::Detach() {
  YWorldShape* world = YOrvaWorldIfAlive();
  if (static_cast<YShape*>(world) == this) return;
  if (m_pMother && m_pMother == static_cast<YShape*>(world)) return;
  if (m_pMother) Unlink();
  if (world) Link(world, 0);
  InvalidateWorld();
}

// Every check runs before Unlink, so a missing, unsuitable or occupied target leaves the shape
// under its old mother.
void YShape::AttachIndexed(YShape* mother, unsigned i) {
  lumarix::core::OpFrame op("YShape::AttachIndexed");
  if (!op.Check(mother != nullptr, 1011) || !op.Check(!IsAncestorOrSelf(mother), 12004) ||
      !op.Check(mother->GetIndexed() != 0, 12009) || !op.Check(i < mother->m_un32MaxDaughters, 1012) ||
      !op.Check(mother->m_ppDaughter[i] == nullptr, 12002))
    return;
  if (m_pMother) Unlink();
  Link(mother, i);
  InvalidateWorld();
}

void YShape::SetIndexed(unsigned slots) { SetIndexedAs(slots, "YShape::SetIndexed"); }

// The trace name is a parameter so that a derived class can report errors under its own method
// name.
void YShape::SetIndexedAs(unsigned slots, const char* trace) {
  lumarix::core::OpFrame op(trace);
  // Only a shape without a table can be given slots; otherwise the daughters in the old table
  // would be lost.
  if (!op.Check(m_ppDaughter == nullptr, 12005)) return;
  // Zero slots are allowed: the shape then counts as indexed but has no table.
  YShape** table = slots ? new (std::nothrow) YShape*[slots]() : nullptr;
  if (!op.Check(slots == 0 || table != nullptr, 1303)) return;
  m_ppDaughter = table;
  m_un32Flags = (m_un32Flags | INS_INDEXED) & ~static_cast<std::uint32_t>(INS_2D_ARRAY);
  m_un32MaxDaughters = slots;
  m_un32NumDaughters = 0;
}

void YShape::DetachDaughters() {
  if (!m_ppDaughter) return;
  YWorldShape* world = YOrvaWorldIfAlive();
  // Each pass takes the first remaining daughter: unlinking may move the
  // others, and the table goes with the last one.
  while (m_ppDaughter) {
    YShape* d = nullptr;
    for (unsigned i = 0; i < GetMaxIndex() && !d; ++i) d = m_ppDaughter[i];
    if (!d) break;
    d->Unlink();
    // Allocated daughters, such as those made by Copy, belong to the mother and die with her. The
    // others belong to someone else, so they move to the world, or become orphans if the world
    // itself is being emptied.
    if (d->GetAllocated()) {
      delete d;
    } else {
      if (world && static_cast<YShape*>(world) != this) d->Link(world, 0);
      d->InvalidateWorld();
    }
  }
  // An indexed table left without daughters (slots never filled).
  if (m_ppDaughter && m_un32NumDaughters == 0) {
    delete[] m_ppDaughter;
    m_ppDaughter = nullptr;
    m_un32MaxDaughters = 0;
  }
}

// --- flags and names ---------------------------------------------------------

void YShape::SetFlag(std::uint32_t mask, int value, int recursive) {
  if (value) m_un32Flags |= mask;
  else m_un32Flags &= ~mask;
  if (recursive && m_ppDaughter)
    for (unsigned i = 0; i < GetMaxIndex(); ++i)
      if (YShape* d = m_ppDaughter[i]) d->SetFlag(mask, value, 1);
}

void YShape::SetName(const char* name) {
  if (!name) return;
  const std::size_t n = std::strlen(name);
  char* copy = new (std::nothrow) char[n + 1];
  if (!copy) {
    Fail(1303, "YShape::SetName");
    return;
  }
  // The new string is complete before the old one is freed, so a failed allocation keeps the old
  // name and passing the shape's own name works.
  std::memcpy(copy, name, n + 1);
  delete[] m_pszName;
  m_pszName = copy;
}

void YShape::EnableFilter(INS_SHAPE_BEHAVIOR mask, int value) {
  m_un32BehaviorFilterUse |= mask;
  if (value) m_un32BehaviorFilterValue |= mask;
  else m_un32BehaviorFilterValue &= ~static_cast<unsigned>(mask);
}
void YShape::DisableFilter(INS_SHAPE_BEHAVIOR mask) { m_un32BehaviorFilterUse &= ~static_cast<unsigned>(mask); }
// XOR marks the flags that differ from the wanted values, and the mask keeps only those in use.
// With use 0110 and value 0010, flags 1010 give 1000, masked to 0, and pass; flags 0110 give 0100
// and fail.
int YShape::FilteredIn() const { return ((m_un32Flags ^ m_un32BehaviorFilterValue) & m_un32BehaviorFilterUse) == 0; }

// --- the world cache ---------------------------------------------------------

void YShape::InvalidateWorld() {
  // A shape is validated only after its mother, so an empty cache here means that the daughters'
  // caches are empty too and the walk can end.
  if (!m_pWorldShape) return;
  m_pWorldShape = nullptr;
  for (unsigned i = 0; i < GetMaxIndex(); ++i)
    if (YShape* d = m_ppDaughter[i]) d->InvalidateWorld();
}

void YShape::ValidateWorld() {
  if (m_pWorldShape) return;
  if (!m_pMother) {
    // The cache is filled before frames and daughters are handled: ArrangeDaughters calls
    // ValidateWorld again, and this is what makes that inner call return at once.
    m_pWorldShape = this;
    if (!IsWorld()) CastToFrame()->Update(nullptr);
  } else {
    m_pMother->ValidateWorld();
    m_pWorldShape = m_pMother->m_pWorldShape;
    // Null is passed when the mother is the root, so the chain of frames starts with the shapes
    // just below the root.
    if (!IsWorld()) CastToFrame()->Update(m_pMother->m_pMother ? m_pMother->CastToFrame() : nullptr);
  }
  if (GetAutoArrange()) ArrangeDaughters();
}

// Null if the root of the tree is not a world, as with an orphan.
YWorldShape* YShape::GetWorldShape() {
  ValidateWorld();
  return m_pWorldShape && m_pWorldShape->IsWorld() ? static_cast<YWorldShape*>(m_pWorldShape) : nullptr;
}

// With arranging false the daughters are not placed now; the next ValidateWorld does it if
// auto-arrange is on.
void YShape::Changed(bool arranging) {
  InvalidateWorld();
  if (arranging && GetAutoArrange()) ArrangeDaughters();
}

// --- coordinates -------------------------------------------------------------

YPoint YShape::LocalToWorld(YPoint p) {
  // Validation comes first because it brings up to date the frame that the conversion reads.
  ValidateWorld();
  return IsWorld() ? p : CastToFrame()->LocalToGlobal(p);
}
YLine YShape::LocalToWorld(const YLine& l) {
  ValidateWorld();
  return IsWorld() ? l : CastToFrame()->LocalToGlobal(l);
}
YCircle YShape::LocalToWorld(const YCircle& c) {
  ValidateWorld();
  return IsWorld() ? c : CastToFrame()->LocalToGlobal(c);
}
YPoint YShape::WorldToLocal(YPoint p) {
  ValidateWorld();
  return IsWorld() ? p : CastToFrame()->GlobalToLocal(p);
}

YPoint YShape::LocalToSensor(YPoint p) {
  const YPoint w = LocalToWorld(p);
  // m_pWorldShape may be read here only because LocalToWorld has just validated it.
  YWorld* world = m_pWorldShape ? m_pWorldShape->CastToWorld() : nullptr;
  return world ? world->WorldToSensor(w) : w;
}

YPoint YShape::SensorToLocal(YPoint p) {
  ValidateWorld();
  YWorld* world = m_pWorldShape ? m_pWorldShape->CastToWorld() : nullptr;
  return WorldToLocal(world ? world->SensorToWorld(p) : p);
}

// The halves address pixel centres. At zoom 2 without pan, x = 5 gives 5.5 / 2 - 0.5 = 2.25, and
// LocalToDisplay brings it back as (2.25 + 0.5) * 2 = 5.5, rounded down to 5.
YPoint YShape::DisplayToLocal(int x, int y) {
  return SensorToLocal(YPoint((x + 0.5f) / m_f32ZoomX - 0.5f - m_f32PanX, (y + 0.5f) / m_f32ZoomY - 0.5f - m_f32PanY));
}

// Centres are stored in the mother's coordinates, so dragging needs the cursor there. An orphan
// has no mother to ask: zoom and pan are undone directly and the result is divided by its own
// scale.
YPoint YShape::CursorInMother(int x, int y) {
  if (m_pMother) return m_pMother->DisplayToLocal(x, y);
  const float s = CastToFrame()->GetScale();
  return YPoint(((x + 0.5f) / m_f32ZoomX - 0.5f - m_f32PanX) / s, ((y + 0.5f) / m_f32ZoomY - 0.5f - m_f32PanY) / s);
}

void YShape::LocalToDisplay(YPoint p, int& x, int& y) {
  const YPoint s = LocalToSensor(p);
  x = DisplayFloor((double{s.x} + m_f32PanX + 0.5) * m_f32ZoomX);
  y = DisplayFloor((double{s.y} + m_f32PanY + 0.5) * m_f32ZoomY);
}

void YShape::LocalToDisplay(const YLine& l, int& x0, int& y0, int& x1, int& y1) {
  LocalToDisplay(l.GetOrg(), x0, y0);
  LocalToDisplay(l.GetEnd(), x1, y1);
}

// Yields the box around the circle, not two points on it.
void YShape::LocalToDisplay(const YCircle& c, int& x0, int& y0, int& x1, int& y1) {
  const YCircle w = LocalToWorld(c);
  YWorld* world = m_pWorldShape ? m_pWorldShape->CastToWorld() : nullptr;
  float d1 = 1, d2 = 0, d3 = 0, d4 = 1;
  const YPoint s = world ? world->WorldToSensor(w.GetCenter(), d1, d2, d3, d4) : w.GetCenter();
  // The four factors describe how the sensor position changes around the centre. A circle of
  // radius r then reaches r * sqrt(d1² + d2²) sideways: with r = 2, d1 = 3 and d2 = 4 this is 10.
  // Without a world the factors are the identity and it is r.
  const double hw = w.GetRadius() * std::sqrt(double{d1} * d1 + double{d2} * d2);
  const double hh = w.GetRadius() * std::sqrt(double{d3} * d3 + double{d4} * d4);
  x0 = DisplayFloor((s.x - hw + m_f32PanX + 0.5) * m_f32ZoomX);
  y0 = DisplayFloor((s.y - hh + m_f32PanY + 0.5) * m_f32ZoomY);
  x1 = DisplayFloor((s.x + hw + m_f32PanX + 0.5) * m_f32ZoomX);
  y1 = DisplayFloor((s.y + hh + m_f32PanY + 0.5) * m_f32ZoomY);
  // A negative vertical zoom turns top and bottom round.
  if (y1 < y0) std::swap(y0, y1);
}

// --- interaction -------------------------------------------------------------

void YShape::SetCursor(int x, int y) {
  m_n32CursorX = x, m_n32CursorY = y;
  m_eHitHandle = INS_HANDLE_NONE;
  m_pHitShape = nullptr;
  m_pClosestShape = nullptr;
  m_f32BestDistance = std::numeric_limits<float>::max();
}

bool YShape::TestHandle(int x, int y, INS_HANDLES handle) {
  // Accepts 4 pixels each way, a square of 9 by 9. For a cursor at x = 100, handles from 96 to 104
  // match.
  if (std::abs(x - m_n32CursorX) > 4 || std::abs(y - m_n32CursorY) > 4) return false;
  m_pHitShape = this;
  m_eHitHandle = handle;
  return true;
}

void YShape::Select(int x0, int y0, int x1, int y1, int recursive) {
  int x, y;
  LocalToDisplay(YPoint(0, 0), x, y);
  // Only the shape's local origin is tested, borders included, so corners given in reverse order
  // select nothing. The flag is not set recursively because each daughter makes her own test
  // below.
  SetSelected(x0 <= x && x <= x1 && y0 <= y && y <= y1, 0);
  if (recursive)
    for (unsigned i = 0; i < GetMaxIndex(); ++i)
      if (YShape* d = m_ppDaughter[i]) d->Select(x0, y0, x1, y1, 1);
}

// --- drawing helpers ---------------------------------------------------------

void YShape::DrawSquareHandle(HDC hdc, int x, int y) {
  HGDIOBJ old = SelectObject(hdc, GetStockObject(BLACK_PEN));
  // GDI leaves out the right and bottom edge, so this covers x - 4 to x + 3.
  Rectangle(hdc, x - 4, y - 4, x + 4, y + 4);
  SelectObject(hdc, old);
}

void YShape::DrawCircleHandle(HDC hdc, int x, int y) {
  HGDIOBJ old = SelectObject(hdc, GetStockObject(BLACK_PEN));
  Ellipse(hdc, x - 4, y - 4, x + 4, y + 4);
  SelectObject(hdc, old);
}

void YShape::DrawLabel(HDC hdc, int x, int y, const char* format, const double* values, int count) {
  if (!m_pszName || !GetLabeled()) return;
  const std::string text = lumarix::shapes::FormatLabel(format, m_pszName, values, count);
  // The rectangle is empty and only gives the position; DT_NOCLIP lets the text show outside it.
  RECT r{x, y, x, y};
  DrawTextA(hdc, text.c_str(), -1, &r, DT_NOCLIP | DT_BOTTOM);
}

// --- copies ------------------------------------------------------------------

YShape* YShape::Copy(YShape* copy, int deep) {
  if (!copy) {
    YSetError(1303);
    return nullptr;
  }
  // Marks the copy as owned by its future mother, so that DetachDaughters deletes it.
  copy->m_un32Flags |= INS_ALLOCATED;
  copy->m_un32Flags &= ~static_cast<std::uint32_t>(INS_INDEXED | INS_2D_ARRAY);
  if (GetIndexed()) {
    copy->SetIndexed(m_un32MaxDaughters);
    if (YGetError() >= 1000) return copy;
    // Comes after SetIndexed, which clears this flag.
    copy->m_un32Flags |= m_un32Flags & INS_2D_ARRAY;
  }
  if (deep) {
    for (unsigned i = 0; i < GetMaxIndex(); ++i) {
      YShape* d = m_ppDaughter[i];
      if (!d) continue;
      // New makes a deep copy itself, so this one call brings the daughter's whole subtree.
      YShape* c = d->New();
      if (!c) return copy;
      YOk();
      c->Link(copy, i);
      // Link returns nothing, so its failure is read from the error code. The new daughter has no
      // mother then and must be deleted here. The copy is returned with the daughters it already
      // has.
      if (YGetError() >= 1000) {
        delete c;
        return copy;
      }
    }
  }
  return copy;
}

void YShape::Clone(YShape* mother) {
  YOk();
  if (!mother) {
    Fail(1011, "YShape::Clone (to YShape)");
    return;
  }
  if (mother->GetIndexed()) {
    Fail(1011, "YShape::GetDaughter");
    return;
  }
  YShape* c = New();
  if (!c) {
    YTraceError("YShape::Clone (to YShape)");
    return;
  }
  c->Link(mother, 0);
  if (YGetError() >= 1000) {
    delete c;
    YTraceError("YShape::Clone (to YShape)");
    return;
  }
  c->InvalidateWorld();
}

// Turns the mother into an indexed one and fills every slot with a copy. She must have no table
// yet. A failure midway keeps the copies already linked.
void YShape::Clone(YShape* mother, unsigned n) {
  lumarix::core::OpFrame op("YShape::Clone (indexed to YShape)");
  if (!op.Check(mother != nullptr, 1011)) return;
  mother->SetIndexed(n);
  if (!op.Passed()) return;
  for (unsigned i = 0; i < n; ++i) {
    YShape* c = New();
    if (!op.Check(c != nullptr, 1303)) return;
    c->Link(mother, i);
    if (!op.Passed()) {
      delete c;
      return;
    }
  }
  // Done once at the end, because the places of the daughters can depend on how many there are.
  if (mother->GetAutoArrange()) mother->ArrangeDaughters();
}

// --- dump --------------------------------------------------------------------

void YShape::Dump(int recursive) {
  // Indexed by the type code, so the order must match INS_SHAPE_TYPES. A null entry or a code
  // outside the table is refused with 32767.
  static const char* const kNames[] = {
      "No shape !",        nullptr,       "YPointShape", "YLineShape",    "YCircleShape", "YWedgeShape",
      "YRectangleShape",   "YFrameShape", "YWorldShape", "YPointMeasure", "YLineMeasure", "YCircleMeasure",
      "YRectangleMeasure", "YBGABall",    "YBGAArray",   "YBGAComponent", "YBGA",         "YWedgeMeasure"};
  // The depth is static so that nested calls indent further; each return must lower it again.
  ++m_n32DumpDepth;
  const int type = GetType();
  if (type < 0 || type >= static_cast<int>(sizeof kNames / sizeof kNames[0]) || !kNames[type]) {
    --m_n32DumpDepth;
    Fail(32767, "YShape::Dump");
    return;
  }
  for (int i = 0; i < m_n32DumpDepth; ++i) std::printf("\t");
  std::printf("%s", kNames[type]);
  if (m_pszName) std::printf(" (\"%s\")", m_pszName);
  std::printf(" %llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
  if (m_pMother) {
    std::printf(" son of %llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(m_pMother)));
    if (m_pMother->m_pszName) std::printf(" (\"%s\")", m_pMother->m_pszName);
  } else {
    std::printf(" (orphan)");
  }
  std::printf("\n");
  for (int i = 0; i < m_n32DumpDepth; ++i) std::printf("\t");
  const YFrame* f = CastToFrame();
  std::printf("+ Center: (%.2f, %.2f), Angle: %.2f, Scale: %.2f", f->GetCenterX(), f->GetCenterY(), f->GetAngle(),
              f->GetScale());
  // The type code alone decides the casts below, so a class must report a code that fits the frame
  // it returns.
  switch (type) {
    case INS_LINE_SHAPE:
    case INS_LINE_MEASURE: std::printf(", Length: %.2f", static_cast<const YLine*>(f)->GetLength()); break;
    case INS_CIRCLE_SHAPE:
    case INS_CIRCLE_MEASURE:
    case INS_BGA_BALL: {
      const YCircle* c = static_cast<const YCircle*>(f);
      std::printf(", Radius: %.2f, Amplitude: %.2f", c->GetRadius(), c->GetAmplitude());
      break;
    }
    case INS_WEDGE_SHAPE:
    case INS_WEDGE_MEASURE: {
      const YWedge* w = static_cast<const YWedge*>(f);
      std::printf(", Inner Diameter: %.2f, Outer Diameter: %.2f, Amplitude: %.2f", w->GetInnerDiameter(),
                  w->GetOuterDiameter(), w->GetAmplitude());
      break;
    }
    case INS_RECTANGLE_SHAPE:
    case INS_RECTANGLE_MEASURE:
    case INS_BGA_ARRAY:
    case INS_BGA_COMPONENT:
    case INS_BGA: {
      const YRectangle* r = static_cast<const YRectangle*>(f);
      std::printf(", Size: (%.2f, %.2f)", r->GetSizeX(), r->GetSizeY());
      break;
    }
    case INS_FRAME_SHAPE: {
      const YFrameShape* s = static_cast<const YFrameShape*>(this);
      std::printf(", Size: (%.2f, %.2f)", s->GetSizeX(), s->GetSizeY());
      break;
    }
    default: break;
  }
  std::printf("\n");
  for (unsigned i = 0; i < GetMaxIndex(); ++i) {
    if (recursive && m_ppDaughter[i]) {
      m_ppDaughter[i]->Dump(1);
    } else {
      // One tab more than this shape, to line up with the daughters' own lines.
      for (int k = 0; k <= m_n32DumpDepth; ++k) std::printf("\t");
      std::printf("NULL\n");
    }
  }
  --m_n32DumpDepth;
}

// Resets only what the class shares; existing shapes keep their links, flags and cached worlds.
void YShape::ResetClassState() {
  SetCursor(0, 0);
  m_f32ZoomX = m_f32ZoomY = 1.0f;
  m_f32PanX = m_f32PanY = 0.0f;
  m_un32BehaviorFilterUse = m_un32BehaviorFilterValue = 0;
  m_bPreserveOrder = 0;
  m_n32DumpDepth = 0;
  lumarix::shapes::ResetLabelFormats();
}
