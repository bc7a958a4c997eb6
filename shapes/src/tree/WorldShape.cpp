// The world shape and the library's own world shape.
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "YShape.h"
#include "YUnits.h"
#include "tree/ShapeState.h"

using namespace lumarix::shapes;

namespace {

// The library's world shape lives from its first use to the end of the
// process; it is destroyed after every static shape that was constructed
// before that first use returned (each shape constructor uses it first).
YWorldShape* g_world = nullptr;
// Tells a world not yet built from one already destroyed, since g_world is null in both cases.
bool g_worldGone = false;

struct WorldHolder {
  WorldHolder() { g_world = new YWorldShape(0, 0, 0, 1, 64, 64); }
  ~WorldHolder() {
    // The globals change before the delete, so code that asks for the world while it is being torn
    // down gets null rather than a half-destroyed object.
    YWorldShape* w = g_world;
    g_world = nullptr;
    g_worldGone = true;  // from here on, shapes let go of it are left motherless
    delete w;
  }
};

}  // namespace

// The flag is tested before control reaches the function-local static, which the first call
// constructs, so calls late in process shutdown do not touch a destroyed holder.
YWorldShape* YOrvaWorldIfAlive() {
  if (g_worldGone) return nullptr;
  static WorldHolder holder;
  return g_world;
}

// Callers need the world to be alive, as the pointer dereferenced here is null after its
// destruction.
YWorldShape& YOrvaWorld() { return *YOrvaWorldIfAlive(); }

YWorldShape::YWorldShape(float, float, float, float, float, float) {}
YWorldShape::YWorldShape(const YWorldShape& o)
    : YWorld(o), YShape(o), m_f32SizeX(o.m_f32SizeX), m_f32SizeY(o.m_f32SizeY) {}
YWorldShape::~YWorldShape() = default;

YShape* YWorldShape::New() { return Copy(new (std::nothrow) YWorldShape(*this), 1); }

unsigned YWorldShape::GetSignature() { return Signature(Y_OBJECT_WORLD_SHAPE); }

// A zero sy makes the world square: SetSize(5, 0) stores 5 for both sizes.
void YWorldShape::SetSize(float sx, float sy) { m_f32SizeX = sx, m_f32SizeY = sy != 0 ? sy : sx; }

void YWorldShape::HitTest(int recursive) {
  if (recursive) YShape::HitTest(1);
}

// Offers this world to the closest-shape search by its distance from the cursor to the two axes,
// in local units. The base search runs even when the world itself is filtered out or not
// selectable.
void YWorldShape::Closest() {
  if (FilteredIn() && GetSelectable()) {
    ValidateWorld();
    const YPoint p = DisplayToLocal(m_n32CursorX, m_n32CursorY);
    float d;
    if (p.x < 0 && p.y < 0) {
      d = p.Modulus();
    } else if (p.x > m_f32SizeX || p.y > m_f32SizeY) {
      // Past the end of either axis the nearer tip counts: with both sizes 64, (70, 0) lies 6 from
      // (64, 0).
      const float d1 = p.Distance(YPoint(0, m_f32SizeY)), d2 = p.Distance(YPoint(m_f32SizeX, 0));
      d = d1 < d2 ? d1 : d2;
    } else {
      // Elsewhere the nearer axis line counts, so (10, 3) gives 3.
      d = std::fabs(p.x) < std::fabs(p.y) ? std::fabs(p.x) : std::fabs(p.y);
    }
    // The strict comparison keeps the earlier candidate on a tie.
    if (d < m_f32BestDistance) m_f32BestDistance = d, m_pClosestShape = this;
  }
  YShape::Closest();
}

void YWorldShape::Draw(HDC hdc, INS_DRAWING_MODES mode, int recursive) {
  if (FilteredIn() && GetVisible() && mode == INS_DRAW_NOMINAL) {
    ValidateWorld();
    int x0, y0, x1, y1;
    // Each axis starts a tenth of its size on the negative side, so the lines cross at the origin:
    // size 64 runs from -6.4 to 64.
    LocalToDisplay(YPoint(-0.1f * m_f32SizeX, 0), x0, y0);
    LocalToDisplay(YPoint(m_f32SizeX, 0), x1, y1);
    MoveToEx(hdc, x0, y0, nullptr);
    LineTo(hdc, x1, y1);
    LocalToDisplay(YPoint(0, -0.1f * m_f32SizeY), x0, y0);
    LocalToDisplay(YPoint(0, m_f32SizeY), x1, y1);
    MoveToEx(hdc, x0, y0, nullptr);
    LineTo(hdc, x1, y1);
    if (m_pszName && GetLabeled()) {
      char text[256];
      // A long name cuts the label at 255 characters. A scale of 0.5 prints as 50.0%.
      std::snprintf(text, sizeof text, "%s\n%.1f\260\n%.1f%%", m_pszName, static_cast<double>(YWorld::GetAngle()),
                    100.0 * m_f32Scale);
      int ox, oy;
      LocalToDisplay(YPoint(0, 0), ox, oy);
      RECT r{ox, oy, ox, oy};
      DrawTextA(hdc, text, -1, &r, DT_NOCLIP | DT_BOTTOM);
    }
  }
  YShape::Draw(hdc, mode, recursive);
}

namespace {
// Pan and half a unit are added before zooming; DragLandmark applies the inverse, so both must
// change together.
int ToDisplay(float v, float pan, float zoom) { return DisplayFloor((double{v} + pan + 0.5) * zoom); }
}  // namespace

void YWorldShape::DrawLandmarks(HDC hdc) {
  HGDIOBJ old = SelectObject(hdc, GetStockObject(BLACK_PEN));
  for (unsigned i = 0; i < m_Landmarks.GetNumElements(); ++i) {
    const YLandmark& l = m_Landmarks.GetDataPtr()[i];
    const int x = ToDisplay(l.sensor.x, m_f32PanX, m_f32ZoomX), y = ToDisplay(l.sensor.y, m_f32PanY, m_f32ZoomY);
    Cross(hdc, x, y, 8, 9);
    Rectangle(hdc, x - 4, y - 4, x + 4, y + 4);
  }
  SelectObject(hdc, old);
}

// Draws every valid neighbour link reachable from the selected landmark. A link is drawn before
// the mark of its far end is tested, so links that close a loop appear too, and one recorded at
// both ends is drawn twice.
void YWorldShape::DrawGrid(HDC hdc) {
  const unsigned n = m_Landmarks.GetNumElements();
  if (m_n32SelectedLandmark < 0 || static_cast<unsigned>(m_n32SelectedLandmark) >= n || m_n32NumPlaced < 2) return;
  const YLandmark* L = m_Landmarks.GetDataPtr();
  // Depth first from the selected landmark, with marks of its own (the
  // placed flags belong to the fit) and a stack of its own.
  std::vector<unsigned char> marked(n, 0);
  struct Visit {
    unsigned at, next;
  };
  std::vector<Visit> stack{{static_cast<unsigned>(m_n32SelectedLandmark), 0}};
  marked[stack.back().at] = 1;
  auto point = [&](unsigned i, int& x, int& y) {
    x = ToDisplay(L[i].sensor.x, m_f32PanX, m_f32ZoomX), y = ToDisplay(L[i].sensor.y, m_f32PanY, m_f32ZoomY);
  };
  while (!stack.empty()) {
    Visit& v = stack.back();
    if (v.next >= 4) {
      stack.pop_back();
      continue;
    }
    // The index is copied and next advanced before push_back, which can move the stack's storage
    // and leave v dangling.
    const unsigned a = v.at;
    const std::int32_t b = L[a].words.neighbour[v.next++];
    if (b < 0 || static_cast<unsigned>(b) >= n) continue;
    int xa, ya, xb, yb;
    point(a, xa, ya);
    point(static_cast<unsigned>(b), xb, yb);
    MoveToEx(hdc, xa, ya, nullptr);
    LineTo(hdc, xb, yb);
    if (!marked[b]) {
      marked[b] = 1;
      stack.push_back({static_cast<unsigned>(b), 0});
    }
  }
}

void YWorldShape::DrawCrossGrid(HDC hdc, float x0, float x1, float y0, float y1, unsigned nx, unsigned ny) {
  CrossGrid(this, hdc, x0, x1, y0, y1, nx, ny);
}

// The lowest index wins where landmarks overlap, and -1 remains when none is within 4 pixels of
// the cursor on both axes.
void YWorldShape::HitLandmark() {
  m_n32HitLandmark = -1;
  for (unsigned i = 0; i < m_Landmarks.GetNumElements(); ++i) {
    const YLandmark& l = m_Landmarks.GetDataPtr()[i];
    const int x = ToDisplay(l.sensor.x, m_f32PanX, m_f32ZoomX), y = ToDisplay(l.sensor.y, m_f32PanY, m_f32ZoomY);
    if (std::abs(x - m_n32CursorX) <= 4 && std::abs(y - m_n32CursorY) <= 4) {
      m_n32HitLandmark = static_cast<std::int32_t>(i);
      return;
    }
  }
}

void YWorldShape::DragLandmark(int x, int y) {
  if (m_n32HitLandmark < 0 || static_cast<unsigned>(m_n32HitLandmark) >= m_Landmarks.GetNumElements()) return;
  // Inverts ToDisplay for the pixel's centre: with zoom 2 and pan 0, x = 7 gives 3.25, which maps
  // back to 7.5 before flooring.
  m_Landmarks.GetDataPtr()[m_n32HitLandmark].sensor =
      YPoint((x + 0.5f) / m_f32ZoomX - 0.5f - m_f32PanX, (y + 0.5f) / m_f32ZoomY - 0.5f - m_f32PanY);
}
