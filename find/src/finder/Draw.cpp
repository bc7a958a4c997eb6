// Outlines of found instances on a device context.
#include <algorithm>
#include <cmath>

#include "YError.h"
#include "YFind.h"

// Draws found instances on a device context as a turned and scaled model box with a centre cross
// and, on request, the feature points. DrawInstance and DrawInstances do nothing while an error is
// pending; otherwise they pick entries of m_Positions and hand them to DrawOne. That turns sample
// indices back into angle and scale with the tables of m_FineLevel, so positions and level tables
// must come from the same search.
void YFind::DrawOne(HDC hdc, const YFindPosition& p, int drawFeaturePoints) {
  const int F = m_FineLevel;
  const YFindLevel& L = m_Levels[F];
  const float angle = L.AngleStart + L.AngleStep * p.AngleIndex;
  const float scale = L.ScaleStart + L.ScaleStep * p.ScaleIndex;
  const float c = std::cos(angle) * scale, s = std::sin(angle) * scale;
  const float zx = YShape::GetZoomX(), zy = YShape::GetZoomY();
  const float px = YShape::GetPanX(), py = YShape::GetPanY();
  // One pixel of level F covers 2^F image pixels: with F = 2, a position of 10 lies 40 pixels from
  // the search origin.
  const float k = static_cast<float>(1 << F);
  // The reference point's image position mapped like every shape point.
  const float x0 = (static_cast<float>(m_SearchOrgX) + k * p.X + px + 0.5f) * zx;
  const float y0 = (static_cast<float>(m_SearchOrgY) + k * p.Y + py + 0.5f) * zy;
  auto X = [&](float u, float v) { return static_cast<int>(std::floor(x0 + zx * k * (c * u - s * v))); };
  auto Y = [&](float u, float v) { return static_cast<int>(std::floor(y0 + zy * k * (s * u + c * v))); };
  // Coordinates name pixel centres, so the box grows by half a pixel per side: 0..4 becomes
  // -0.5..4.5, five pixels wide.
  const float bx0 = static_cast<float>(L.BoxX0) - 0.5f, bx1 = static_cast<float>(L.BoxX1) + 0.5f;
  const float by0 = static_cast<float>(L.BoxY0) - 0.5f, by1 = static_cast<float>(L.BoxY1) + 0.5f;
  MoveToEx(hdc, X(bx0, by0), Y(bx0, by0), nullptr);
  LineTo(hdc, X(bx1, by0), Y(bx1, by0));
  LineTo(hdc, X(bx1, by1), Y(bx1, by1));
  LineTo(hdc, X(bx0, by1), Y(bx0, by1));
  LineTo(hdc, X(bx0, by0), Y(bx0, by0));
  const int cx = X(L.CenterOffsetX, L.CenterOffsetY), cy = Y(L.CenterOffsetX, L.CenterOffsetY);
  // LineTo leaves out its end point, so cx - 4 to cx + 5 covers nine pixels with cx in the middle.
  MoveToEx(hdc, cx - 4, cy, nullptr);
  LineTo(hdc, cx + 5, cy);
  MoveToEx(hdc, cx, cy - 4, nullptr);
  LineTo(hdc, cx, cy + 5);
  if (drawFeaturePoints) {
    const unsigned n = L.FeaturePoints.GetNumElements();
    const YFeaturePoint* f = L.FeaturePoints.GetDataPtr();
    for (unsigned i = 0; i < n; ++i) {
      const int fx = X(f[i].X, f[i].Y), fy = Y(f[i].X, f[i].Y);
      MoveToEx(hdc, fx, fy, nullptr);
      LineTo(hdc, fx, fy + 1);
    }
  }
}

void YFind::DrawInstance(HDC hdc, int drawFeaturePoints) {
  if (YGetError() != 0) {
    YTraceError("YFind::DrawInstances");
    return;
  }
  if (m_Current < 0 || static_cast<unsigned>(m_Current) >= m_Positions.GetNumElements()) return;
  DrawOne(hdc, m_Positions.GetDataPtr()[m_Current], drawFeaturePoints);
}

void YFind::DrawInstances(HDC hdc, int drawFeaturePoints) {
  if (YGetError() != 0) {
    YTraceError("YFind::DrawInstances");
    return;
  }
  // Find leaves the list sorted by falling score, so the cap keeps the best fifty.
  const unsigned n = std::min(50u, m_Positions.GetNumElements());
  for (unsigned i = 0; i < n; ++i) DrawOne(hdc, m_Positions.GetDataPtr()[i], drawFeaturePoints);
}
