// Corners, handles and the overlay drawings, with the caller's pen.
#include <cmath>

#include "YMatrixCode.h"
#include "ecc/Symbols.h"

using namespace lumarix::mxc;

namespace {

// Turns symbol geometry into pixels and draws it on a device context. A point takes two steps: a
// Frame maps module coordinates to image points, from the located pose or from the four corners,
// and Screen maps image points to pixels with the region's origin, the pan and the zoom. Pen joins
// the two, so DrawPattern and DrawMarks serve both frames. HitTest compares in pixels, while Drag
// inverts the mapping to move a corner. SetImage has to run before these when the region changes,
// as each mapping adds the origin it stored. A zoomY of 0 means zoomX on both axes.
struct Screen {
  float zx, zy, px, py, ox, oy;
  Screen(float zoomX, float zoomY, float panX, float panY, float orgX, float orgY)
      : zx(zoomX), zy(zoomY == 0 ? zoomX : zoomY), px(panX), py(panY), ox(orgX), oy(orgY) {}
  POINT Map(float x, float y) const {
    // The added half takes the point at the centre of its pixel: with zoom 2, origin 5 and no pan,
    // x = 10 gives floor(2 * 15.5) = 31. The floor keeps rounding downwards for negative
    // positions, where the cast alone would round towards zero.
    return {static_cast<std::int32_t>(std::floor(zx * (x + ox + 0.5f + px))),
            static_cast<std::int32_t>(std::floor(zy * (y + oy + 0.5f + py)))};
  }
};

// Module coordinates (u, v) to image points.
struct Frame {
  virtual ~Frame() = default;
  virtual void At(float u, float v, float& x, float& y) const = 0;
};

struct LocatedFrame : Frame {
  float cx, cy, ax, ay, bx, by, W, H;
  void At(float u, float v, float& x, float& y) const override {
    // The centre less half the symbol along both axes is module origin (0, 0), so (W / 2, H / 2)
    // falls on (cx, cy). Unrotated, with a step of 5, W = 10 and cx = 100, u = 0 gives 75 and u =
    // 10 gives 125.
    x = cx - (W * ax + H * bx) / 2 + ax * u + bx * v;
    y = cy - (W * ay + H * by) / 2 + ay * u + by * v;
  }
};

struct CornerFrame : Frame {
  float c[4][2];  // 00, 10, 11, 01
  float W, H;
  void At(float u, float v, float& x, float& y) const override {
    // The corners stand for the centres of the corner modules, not the outer edge: u = 0.5 gives a
    // = 0 and u = W - 0.5 gives a = 1. The edge is extrapolated, so for W = 11, u = 0 gives a =
    // -0.05. W and H must be above 1, or this divides by zero.
    const float a = (u - 0.5f) / (W - 1), b = (v - 0.5f) / (H - 1);
    x = (1 - b) * ((1 - a) * c[0][0] + a * c[1][0]) + b * ((1 - a) * c[3][0] + a * c[2][0]);
    y = (1 - b) * ((1 - a) * c[0][1] + a * c[1][1]) + b * ((1 - a) * c[3][1] + a * c[2][1]);
  }
};

// Keeps references only: the Screen and the Frame must outlive it, which the callers ensure by
// holding both as locals.
struct Pen {
  HDC dc;
  const Screen& s;
  const Frame& f;
  POINT P(float u, float v) const {
    float x, y;
    f.At(u, v, x, y);
    return s.Map(x, y);
  }
  void Move(float u, float v) const {
    const POINT p = P(u, v);
    MoveToEx(dc, p.x, p.y, nullptr);
  }
  void Line(float u, float v) const {
    const POINT p = P(u, v);
    LineTo(dc, p.x, p.y);
  }
};

// Draws the outline and a one-module band inside each side. The bands at u = 0 and v = H - 1 stay
// undivided, while those at v = 0 and u = W - 1 are cut into modules.
void DrawPattern(const Pen& pen, int W, int H) {
  const float w = static_cast<float>(W), h = static_cast<float>(H);
  pen.Move(0, 0);
  pen.Line(w, 0);
  pen.Line(w, h);
  pen.Line(0, h);
  pen.Line(0, 0);
  pen.Line(1, 0);
  pen.Line(1, h - 1);
  pen.Line(w, h - 1);
  pen.Move(1, 1);
  pen.Line(w, 1);
  pen.Move(w - 1, 0);
  pen.Line(w - 1, h - 1);
  // The lines at 1 and W - 1 are already drawn, so for W = 10 the ticks run from 2 to 8.
  for (int i = 2; i <= W - 2; ++i) {
    pen.Move(static_cast<float>(i), 0);
    pen.Line(static_cast<float>(i), 1);
  }
  for (int i = 2; i <= H - 2; ++i) {
    pen.Move(w - 1, static_cast<float>(i));
    pen.Line(w, static_cast<float>(i));
  }
}

void DrawMarks(const Pen& pen, int W, int H) {
  EnsureGrid();
  const Shared& work = Work();
  // The work grid is shared and is indexed with W below, so a grid of another size is left
  // undrawn.
  if (work.width != W || work.height != H) return;
  for (int i = 0; i < H; ++i) {
    for (int j = 0; j < W; ++j) {
      const unsigned char g = work.grid[i * W + j];
      if (g != kPaperError && g != kInkError) continue;
      const float fj = static_cast<float>(j), fi = static_cast<float>(i);
      // Each corner is mapped by itself, so a rotated or skewed module is outlined as a true
      // quadrilateral.
      const POINT p1 = pen.P(fj, fi), p2 = pen.P(fj + 1, fi), p3 = pen.P(fj + 1, fi + 1), p4 = pen.P(fj, fi + 1);
      MoveToEx(pen.dc, p1.x, p1.y, nullptr);
      LineTo(pen.dc, p2.x, p2.y);
      LineTo(pen.dc, p3.x, p3.y);
      LineTo(pen.dc, p4.x, p4.y);
      LineTo(pen.dc, p1.x, p1.y);
      // A paper error gets both diagonals, an ink error only a dot at its centre.
      if (g == kPaperError) {
        MoveToEx(pen.dc, p1.x, p1.y, nullptr);
        LineTo(pen.dc, p3.x, p3.y);
        MoveToEx(pen.dc, p2.x, p2.y, nullptr);
        LineTo(pen.dc, p4.x, p4.y);
      } else {
        const int cx = (p1.x + p3.x) >> 1, cy = (p1.y + p3.y) >> 1;
        MoveToEx(pen.dc, cx, cy, nullptr);
        // LineTo leaves out its end point, so one step to the right sets a single pixel with a
        // thin pen.
        LineTo(pen.dc, cx + 1, cy);
      }
    }
  }
}

}  // namespace

struct MatrixCodeAccess {
  static LocatedFrame Located(YMatrixCode& m) {
    LocatedFrame f;
    const float s = m.m_f32Scale;
    f.ax = std::cos(m.m_f32Skew) * s * m.m_f32CellPitchX;
    f.ay = std::sin(m.m_f32Skew) * s * m.m_f32CellPitchX;
    // The v axis is the u axis turned by a quarter, (-sin, cos), with its own pitch; the skew is
    // in radians.
    f.bx = -std::sin(m.m_f32Skew) * s * m.m_f32CellPitchY;
    f.by = std::cos(m.m_f32Skew) * s * m.m_f32CellPitchY;
    f.cx = m.m_f32CenterX;
    f.cy = m.m_f32CenterY;
    f.W = static_cast<float>(m.m_un32SymbolWidth);
    f.H = static_cast<float>(m.m_un32SymbolHeight);
    return f;
  }
  static CornerFrame Corners(YMatrixCode& m) {
    CornerFrame f;
    for (int i = 0; i < 4; ++i) f.c[i][0] = m.m_Corners[i].x, f.c[i][1] = m.m_Corners[i].y;
    f.W = static_cast<float>(m.m_un32SymbolWidth);
    f.H = static_cast<float>(m.m_un32SymbolHeight);
    return f;
  }
};

// Only the origin is taken from the region, not the pointer, so a region moved later needs another
// call. Null resets the origin to 0.
void YMatrixCode::SetImage(YROIBW8* roi) {
  m_n32OrgX = roi != nullptr ? roi->GetTotalOrgX() : 0;
  m_n32OrgY = roi != nullptr ? roi->GetTotalOrgY() : 0;
}

MXC_HANDLES YMatrixCode::HitTest(int x, int y, float zoomX, float zoomY, float panX, float panY) {
  const Screen s(zoomX, zoomY, panX, panY, static_cast<float>(m_n32OrgX), static_cast<float>(m_n32OrgY));
  for (unsigned i = 0; i < m_un32NumCorners && i < 4; ++i) {
    const POINT p = s.Map(m_Corners[i].x, m_Corners[i].y);
    // The reach is 4 pixels each way whatever the zoom, and the lowest index wins where corners
    // overlap. Handle i + 1 stands for m_Corners[i], the numbering Drag relies on.
    if (std::abs(p.x - x) <= 4 && std::abs(p.y - y) <= 4) return static_cast<MXC_HANDLES>(i + 1);
  }
  return MXC_NO_HANDLE;
}

void YMatrixCode::Drag(MXC_HANDLES handle, int x, int y, float zoomX, float zoomY, float panX, float panY) {
  if (zoomY == 0) zoomY = zoomX;
  // Inverse of Screen::Map without its floor: pixel 31 at zoom 2, origin 5 and no pan gives 15.5 -
  // 5.5 = 10. zoomX must not be 0.
  const float ix = static_cast<float>(x) / zoomX - (static_cast<float>(m_n32OrgX) + 0.5f + panX);
  const float iy = static_cast<float>(y) / zoomY - (static_cast<float>(m_n32OrgY) + 0.5f + panY);
  int h = handle;
  if (h == MXC_ADD_CORNER) {
    if (m_un32NumCorners >= 4) return;
    // The raised count is also the new corner's handle: with two corners set, h becomes 3 and
    // m_Corners[2] is written.
    h = static_cast<int>(++m_un32NumCorners);
  }
  if (h < 1 || h > 4) return;
  m_Corners[h - 1].x = ix;
  m_Corners[h - 1].y = iy;
}

void YMatrixCode::UpdatePosition() {
  if (m_un32CurrentCandidate >= m_un32NumCandidates || m_un32CurrentCandidate >= 32) return;
  YMatrixCodeCandidate& q = m_Candidates[m_un32CurrentCandidate];
  const float c = std::cos(m_f32Skew), s = std::sin(m_f32Skew);
  const float w2 = m_f32CandidateWidth / 2, h2 = m_f32CandidateHeight / 2;
  // The half turns the floor below into rounding to the nearest pixel.
  const float cx = m_f32CenterX + 0.5f, cy = m_f32CenterY + 0.5f;
  // The order is (+w, +h), (-w, +h), (-w, -h), (+w, -h) along the rotated axes. With no skew,
  // centre (100, 100), width 20 and height 10, the corners are (110, 105), (90, 105), (90, 95) and
  // (110, 95).
  const float xs[4] = {cx + w2 * c - h2 * s, cx - w2 * c - h2 * s, cx - w2 * c + h2 * s, cx + w2 * c + h2 * s};
  const float ys[4] = {cy + w2 * s + h2 * c, cy - w2 * s + h2 * c, cy - w2 * s - h2 * c, cy + w2 * s - h2 * c};
  for (int i = 0; i < 4; ++i) {
    q.x[i] = static_cast<std::int32_t>(std::floor(xs[i]));
    q.y[i] = static_cast<std::int32_t>(std::floor(ys[i]));
  }
}

void YMatrixCode::Draw(HDC dc, float zoomX, float zoomY, float panX, float panY) {
  if (m_eSymbolSize == MXC_SIZE_UNKNOWN || m_un32SymbolWidth == 0 || m_un32SymbolHeight == 0) return;
  const Screen s(zoomX, zoomY, panX, panY, static_cast<float>(m_n32OrgX), static_cast<float>(m_n32OrgY));
  const LocatedFrame f = MatrixCodeAccess::Located(*this);
  DrawPattern(Pen{dc, s, f}, static_cast<int>(m_un32SymbolWidth), static_cast<int>(m_un32SymbolHeight));
}

void YMatrixCode::DrawErrors(HDC dc, float zoomX, float zoomY, float panX, float panY) {
  if (m_eSymbolSize == MXC_SIZE_UNKNOWN || m_un32SymbolWidth == 0 || m_un32SymbolHeight == 0) return;
  const Screen s(zoomX, zoomY, panX, panY, static_cast<float>(m_n32OrgX), static_cast<float>(m_n32OrgY));
  const LocatedFrame f = MatrixCodeAccess::Located(*this);
  DrawMarks(Pen{dc, s, f}, static_cast<int>(m_un32SymbolWidth), static_cast<int>(m_un32SymbolHeight));
}

void YMatrixCode::DrawCorners(HDC dc, float zoomX, float zoomY, float panX, float panY) {
  if (m_un32NumCorners == 0) return;
  const Screen s(zoomX, zoomY, panX, panY, static_cast<float>(m_n32OrgX), static_cast<float>(m_n32OrgY));
  for (unsigned i = 0; i < m_un32NumCorners && i < 4; ++i) {
    const POINT p = s.Map(m_Corners[i].x, m_Corners[i].y);
    MoveToEx(dc, p.x - 4, p.y, nullptr);
    // The end is 5 away because LineTo omits it: the arm covers -4 to +4, the same reach as
    // HitTest.
    LineTo(dc, p.x + 5, p.y);
    MoveToEx(dc, p.x, p.y - 4, nullptr);
    LineTo(dc, p.x, p.y + 5);
  }
  // The pattern needs all four corners, and sides above 1 for the division in CornerFrame.
  if (m_un32NumCorners == 4 && m_eSymbolSize != MXC_SIZE_UNKNOWN && m_un32SymbolWidth > 1 && m_un32SymbolHeight > 1) {
    const CornerFrame f = MatrixCodeAccess::Corners(*this);
    DrawPattern(Pen{dc, s, f}, static_cast<int>(m_un32SymbolWidth), static_cast<int>(m_un32SymbolHeight));
  }
}

void YMatrixCode::DrawCornersErrors(HDC dc, float zoomX, float zoomY, float panX, float panY) {
  if (m_un32NumCorners < 4 || m_un32SymbolWidth < 2 || m_un32SymbolHeight < 2) return;
  const Screen s(zoomX, zoomY, panX, panY, static_cast<float>(m_n32OrgX), static_cast<float>(m_n32OrgY));
  const CornerFrame f = MatrixCodeAccess::Corners(*this);
  DrawMarks(Pen{dc, s, f}, static_cast<int>(m_un32SymbolWidth), static_cast<int>(m_un32SymbolHeight));
}

void YMatrixCode::DrawCells(HDC dc, float zoomX, float zoomY, float panX, float panY) {
  if (m_eSymbolSize == MXC_SIZE_UNKNOWN || m_un32CurrentCandidate >= m_un32NumCandidates ||
      m_un32CurrentCandidate >= 32 || m_un32SymbolWidth == 0 || m_un32SymbolHeight == 0)
    return;
  const Screen s(zoomX, zoomY, panX, panY, static_cast<float>(m_n32OrgX), static_cast<float>(m_n32OrgY));
  const YMatrixCodeCandidate& q = m_Candidates[m_un32CurrentCandidate];
  // Bilinear blend over the candidate's corners: m runs from corner 0 to 3 and t from corner 0 to
  // 1, both from 0 to 1.
  auto Q = [&](float m, float t) {
    const float x = (1 - t) * ((1 - m) * static_cast<float>(q.x[0]) + m * static_cast<float>(q.x[3])) +
                    t * ((1 - m) * static_cast<float>(q.x[1]) + m * static_cast<float>(q.x[2]));
    const float y = (1 - t) * ((1 - m) * static_cast<float>(q.y[0]) + m * static_cast<float>(q.y[3])) +
                    t * ((1 - m) * static_cast<float>(q.y[1]) + m * static_cast<float>(q.y[2]));
    return s.Map(x, y);
  };
  const float W = static_cast<float>(m_un32SymbolWidth), H = static_cast<float>(m_un32SymbolHeight);
  // The bound is inclusive so that both outer edges are drawn: a width of 10 takes 11 lines.
  for (unsigned i = 0; i <= m_un32SymbolWidth; ++i) {
    const POINT a = Q(static_cast<float>(i) / W, 0), b = Q(static_cast<float>(i) / W, 1);
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, b.x, b.y);
  }
  for (unsigned j = 0; j <= m_un32SymbolHeight; ++j) {
    const POINT a = Q(0, static_cast<float>(j) / H), b = Q(1, static_cast<float>(j) / H);
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, b.x, b.y);
  }
}

void YMatrixCode::DrawPosition(HDC dc, float zoomX, float zoomY, float panX, float panY) {
  if (m_un32CurrentCandidate >= m_un32NumCandidates || m_un32CurrentCandidate >= 32) return;
  // Candidates lie in the region read, like every other drawn point.
  const Screen s(zoomX, zoomY, panX, panY, static_cast<float>(m_n32OrgX), static_cast<float>(m_n32OrgY));
  const YMatrixCodeCandidate& q = m_Candidates[m_un32CurrentCandidate];
  POINT p = s.Map(static_cast<float>(q.x[0]), static_cast<float>(q.y[0]));
  MoveToEx(dc, p.x, p.y, nullptr);
  for (int i = 1; i <= 4; ++i) {
    // The modulo brings the last step back to corner 0 and closes the outline.
    p = s.Map(static_cast<float>(q.x[i % 4]), static_cast<float>(q.y[i % 4]));
    LineTo(dc, p.x, p.y);
  }
}

void YMatrixCode::DrawPositions(HDC dc, float zoomX, float zoomY, float panX, float panY) {
  const unsigned n = m_un32NumCandidates < 32 ? m_un32NumCandidates : 32;
  // The member itself is the counter because DrawPosition reads its candidate from there; it ends
  // at n.
  for (m_un32CurrentCandidate = 0; m_un32CurrentCandidate < n; ++m_un32CurrentCandidate)
    DrawPosition(dc, zoomX, zoomY, panX, panY);
}
