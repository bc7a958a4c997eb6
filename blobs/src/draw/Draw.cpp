// Object drawing with the device context's current pen: an object as the
// lines of its runs, a feature as a cross, a box or an ellipse.
#include <algorithm>
#include <cmath>

#include "YObject.h"
#include "core/Frame.h"
#include "lists/Shared.h"

using namespace lumarix::blobs;

namespace {

constexpr const char* kFeatureTrace = "YCodedImage::DrawObjectFeature";

// Adds 0.5 and truncates toward zero.
int R(float v) { return static_cast<int>(v + 0.5f); }
int F(float v) { return static_cast<int>(std::floor(v)); }

bool Admitted(const YObjectData* o, Y_SELECTION_MODE mode) {
  if (mode == Y_SELECTED_ANY) return true;
  if (mode == Y_SELECTED_TRUE) return o->m_un8Selected != 0;
  return o->m_un8Selected == 0;
}

struct Pt {
  float x, y;
};

// LineTo leaves out its end point, so the pixel at (x1, y1) stays undrawn; a caller that wants the
// last pixel passes an end one step past it.
void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

}  // namespace

// Paints each run as a block of horizontal device lines. A null object, or one the list does not
// hold, draws nothing; a zoomY of 0 takes the value of zoomX.
void YCodedImage::DrawObject(HDC dc, YListItem* object, float zoomX, float zoomY, float panX, float panY) {
  if (!object || !m_pObjects->list.Holds(object)) return;
  if (zoomY == 0.0f) zoomY = zoomX;
  const float X0 = static_cast<float>(m_n32OrgX) + panX, Y0 = static_cast<float>(m_n32OrgY) + panY;
  ForEachObjectRun(Obj(object), [&](const YRunData& r) {
    const float s = static_cast<float>(r.m_n32Start), row = static_cast<float>(r.m_n32Row);
    const int x0 = R((s + X0) * zoomX), x1 = R((s + X0 + static_cast<float>(r.m_n32Length)) * zoomX);
    const int y0 = R((row + Y0) * zoomY), y1 = R((row + Y0 + 1.0f) * zoomY);
    // Below zoom 1 both edges of a row can round to the same line, and the row is then skipped: at
    // 0.25, of the rows 0 to 3 only row 1 gets a line.
    for (int j = y0; j < y1; ++j) Line(dc, x0, j, x1, j);
  });
}

void YCodedImage::DrawObject(HDC dc, int number, float zoomX, float zoomY, float panX, float panY) {
  if (YListItem* it = GetObjPtrByNum(number)) DrawObject(dc, it, zoomX, zoomY, panX, panY);
}

void YCodedImage::DrawObjects(HDC dc, Y_SELECTION_MODE mode, float zoomX, float zoomY, float panX, float panY) {
  for (YListItem* it = GetFirstObjPtr(); it; it = it->next)
    if (Admitted(Obj(it), mode)) DrawObject(dc, it, zoomX, zoomY, panX, panY);
}

void YCodedImage::DrawObjectsFeature(HDC dc, OBJECT_FEATURES feature, Y_SELECTION_MODE mode, float zoomX, float zoomY,
                                     float panX, float panY) {
  for (YListItem* it = GetFirstObjPtr(); it; it = it->next)
    if (Admitted(Obj(it), mode)) DrawObjectFeature(dc, feature, it, zoomX, zoomY, panX, panY);
}

void YCodedImage::DrawObjectFeature(HDC dc, OBJECT_FEATURES feature, YListItem* object, float zoomX, float zoomY,
                                    float panX, float panY) {
  if (!object || !m_pObjects->list.Holds(object)) return;
  DrawObjectFeature(dc, feature, Obj(object)->m_n32ObjNum, zoomX, zoomY, panX, panY);
}

void YCodedImage::DrawObjectFeature(HDC dc, OBJECT_FEATURES feature, int number, float zoomX, float zoomY, float panX,
                                    float panY) {
  lumarix::core::OpFrame op(kFeatureTrace);
  if (zoomY == 0.0f) zoomY = zoomX;
  // Feature coordinates count from pixel centres and device positions from pixel corners, hence
  // the half pixel. Centre 10 at zoom 4 maps to 42, inside the 40 to 43 that pixel 10 covers.
  const float PX = static_cast<float>(m_n32OrgX) + 0.5f + panX, PY = static_cast<float>(m_n32OrgY) + 0.5f + panY;
  const int id = feature;
  // The values the graphic needs, every read tested before anything is drawn.
  float v[5] = {};
  // Fills v, which has room for five ids, in their order and stops at the first code; false tells
  // the caller to draw nothing.
  auto read = [&](std::initializer_list<int> ids) {
    int k = 0;
    for (int i : ids)
      if (short code = GetObjectFeature(i, number, v[k++])) return op.Fail(code);
    return true;
  };
  auto map = [&](Pt p) { return Pt{(p.x + PX) * zoomX, (p.y + PY) * zoomY}; };
  // The index k % 4 brings the fourth line back to the first corner. The corners must be listed
  // round the perimeter, which also makes 0-2 and 1-3 the diagonals.
  auto outline = [&](const int(&x)[4], const int(&y)[4]) {
    MoveToEx(dc, x[0], y[0], nullptr);
    for (int k = 1; k <= 4; ++k) LineTo(dc, x[k % 4], y[k % 4]);
    if (m_n32DrawDiagonals) {
      Line(dc, x[0], y[0], x[2], y[2]);
      Line(dc, x[1], y[1], x[3], y[3]);
    }
  };

  if (id == 5 || id == 6 || id == 27 || id == 28) {
    // Either id of a pair draws the same mark from both coordinates: an upright cross for the
    // centre of the runs, a diagonal one for the grey-weighted centre.
    const int base = id <= 6 ? 5 : 27;
    if (!read({base, base + 1})) return;
    const Pt p = map({v[0], v[1]});
    const int x = F(p.x), y = F(p.y);
    if (base == 5) {
      Line(dc, x - 4, y, x + 5, y);
      Line(dc, x, y - 4, x, y + 5);
    } else {
      Line(dc, x - 4, y - 4, x + 5, y + 5);
      Line(dc, x - 4, y + 4, x + 5, y - 5);
    }
    return;
  }
  if (id >= 7 && id <= 10) {
    if (!read({7, 8, 9, 10})) return;
    // Centre and size are turned back into the first and last column and row. Columns 10 to 13 are
    // stored as centre 11.5 and width 4, so a is 1.5; at zoom 1 with no origin or pan, x0 is 10
    // and x1 is 13.
    const float cx = v[0], cy = v[1], a = (v[2] - 1.0f) / 2.0f, b = (v[3] - 1.0f) / 2.0f;
    const int x0 = F((cx - a + PX) * zoomX), y0 = F((cy - b + PY) * zoomY);
    const int x1 = F((cx + a + 1.0f + PX) * zoomX) - 1, y1 = F((cy + b + 1.0f + PY) * zoomY) - 1;
    const int xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    outline(xs, ys);
    return;
  }
  if (id >= 11 && id <= 14) {
    if (!read({11, 12, 13, 14})) return;
    const float cx = v[0], cy = v[1], a = (v[2] + 1.0f) * 0.35355338f, b = (v[3] - 0.5f) * 0.35355338f;
    const Pt corners[4] = {{cx + a - b, cy - a - b},
                           {cx - a - b, cy + a - b},
                           {cx - a + b + 1.0f, cy + a + b + 1.0f},
                           {cx + a + b + 1.0f, cy - a + b + 1.0f}};
    int xs[4], ys[4];
    for (int k = 0; k < 4; ++k) {
      const Pt p = map(corners[k]);
      xs[k] = F(p.x) - (k >= 2 ? 1 : 0);
      ys[k] = F(p.y) - (k >= 2 ? 1 : 0);
    }
    outline(xs, ys);
    return;
  }
  if (id >= 31 && id <= 47) {
    int base;
    float c, s;
    // c and s are the cosine and sine of the box's direction: 22.5 degrees, 67.5 degrees, the
    // image's limit angle, or the stored angle of id 47, known only after the values are read.
    if (id <= 34) {
      base = 31, c = 0.9238795f, s = 0.38268343f;
    } else if (id <= 38) {
      base = 35, c = 0.38268343f, s = 0.9238795f;
    } else if (id <= 42) {
      base = 39, c = std::cos(m_f32LimitAngle), s = std::sin(m_f32LimitAngle);
    } else {
      base = 43;
    }
    if (base == 43) {
      if (!read({43, 44, 45, 46, 47})) return;
      const float t = YToRadians(v[4]);
      c = std::cos(t);
      s = std::sin(t);
    } else if (!read({base, base + 1, base + 2, base + 3})) {
      return;
    }
    const float cx = v[0], cy = v[1], a = v[2] / 2.0f, b = v[3] / 2.0f;
    // Half the width runs along (c, -s) and half the height along (s, c), as y grows downward.
    // With c 1, s 0, centre (10, 10), width 4 and height 2 the first corner is (12, 9) and the
    // third (8, 11).
    const Pt corners[4] = {{cx + c * a - s * b, cy - s * a - c * b},
                           {cx - c * a - s * b, cy + s * a - c * b},
                           {cx - c * a + s * b, cy + s * a + c * b},
                           {cx + c * a + s * b, cy - s * a + c * b}};
    int xs[4], ys[4];
    for (int k = 0; k < 4; ++k) {
      const Pt p = map(corners[k]);
      xs[k] = F(p.x);
      ys[k] = F(p.y);
    }
    outline(xs, ys);
    return;
  }
  if (id >= 24 && id <= 26) {
    if (!read({5, 6, 24, 25, 26})) return;
    const float a = v[2] / 2.0f, b = v[3] / 2.0f, t = YToRadians(v[4]);
    const float c = std::cos(t), s = std::sin(t), X = v[0] + PX, Y = v[1] + PY;
    auto dev = [&](float x, float y, bool round) {
      return round ? Pt{static_cast<float>(R(x * zoomX)), static_cast<float>(R(y * zoomY))}
                   : Pt{static_cast<float>(F(x * zoomX)), static_cast<float>(F(y * zoomY))};
    };
    auto segment = [&](Pt p0, Pt p1) {
      Line(dc, static_cast<int>(p0.x), static_cast<int>(p0.y), static_cast<int>(p1.x), static_cast<int>(p1.y));
    };
    segment(dev(X - s * b, Y - c * b, true), dev(X + s * b, Y + c * b, true));
    segment(dev(X - c * a, Y + s * a, true), dev(X + c * a, Y - s * a, true));
    // The number of chords grows with the square root of the larger half axis on the device, which
    // keeps the chords of a circle about half a pixel from the arc. A scaled half axis of 16 gives
    // 2 * 6.28, so 13 chords; below 4 just the two axes are drawn.
    const int N = R(std::sqrt(std::max(zoomX, zoomY) * std::max(a, b) / 4.0f) * 6.2831855f);
    if (N < 4) return;
    const Pt start = dev(X + c * a, Y - s * a, false);
    MoveToEx(dc, static_cast<int>(start.x), static_cast<int>(start.y), nullptr);
    for (int i = 1; i <= N; ++i) {
      const float angle = 6.2831855f * static_cast<float>(i) / static_cast<float>(N);
      const float u = a * std::cos(angle), w = b * std::sin(angle);
      const Pt p = dev(X + u * c + w * s, Y - u * s + w * c, false);
      LineTo(dc, static_cast<int>(p.x), static_cast<int>(p.y));
    }
    return;
  }
  op.Fail(1012);
}
