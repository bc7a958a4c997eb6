// Drawing of found positions: the outline of the learnt pattern at each
// result's centre, angle and scales, over the searched image's top parent.
#include <cmath>

#include "YMatch.h"
#include "core/Frame.h"

namespace {

int Round(float t) { return static_cast<int>(t + 0.5f); }

}  // namespace

void YMatch::DrawPositions(HDC dc, int mark, float zoomX, float zoomY, float panX, float panY) {
  if (m_NumReductions == 0) return;
  for (unsigned i = 0; i < GetNumPositions(); ++i) DrawPosition(dc, i, mark, zoomX, zoomY, panX, panY);
}

void YMatch::DrawPosition(HDC dc, unsigned i, int mark, float zoomX, float zoomY, float panX, float panY) {
  if (m_NumReductions == 0 || !m_PatternLevels[0]) return;
  if (i >= GetNumPositions()) {
    lumarix::core::Fail(1012, "YMatch::DrawPosition");
    return;
  }
  if (zoomY == 0.0f) zoomY = zoomX;
  const YMatchPosition& p = m_Positions.GetDataPtr()[i];
  const float x0 = (static_cast<float>(m_ImageOrgX) + panX) + p.m_f32CenterX;
  const float y0 = (static_cast<float>(m_ImageOrgY) + panY) + p.m_f32CenterY;
  const float a = YToRadians(p.m_f32Angle);
  const float c = static_cast<float>(std::cos(static_cast<double>(a)));
  const float s = static_cast<float>(std::sin(static_cast<double>(a)));
  const float sx = p.m_f32ScaleX, sy = p.m_f32ScaleY, pw = m_PixelWidth, ph = m_PixelHeight;
  const float ux = c * sx, uy = s * sx * pw / ph, vx = -s * sy * ph / pw, vy = c * sy;
  const float b = m_PatternLevels[0]->GetWidth() / 2.0f, e = m_PatternLevels[0]->GetHeight() / 2.0f;
  // Device point of the pattern offset (u, v) from the centre; the far edges
  // (u = +B, v = +E) are pulled in by one device pixel.
  auto point = [&](float u, float v, bool correct, int& dx, int& dy) {
    const float x = x0 + ux * u + vx * v, y = y0 + uy * u + vy * v;
    dx = Round(zoomX * x - (correct && u == b ? 1.0f : 0.0f));
    dy = Round(zoomY * y - (correct && v == e ? 1.0f : 0.0f));
  };
  int x, y;
  point(-b, -e, true, x, y);
  MoveToEx(dc, x, y, nullptr);
  point(b, -e, true, x, y);
  LineTo(dc, x, y);
  point(b, e, true, x, y);
  LineTo(dc, x, y);
  point(-b, e, true, x, y);
  LineTo(dc, x, y);
  point(-b, -e, true, x, y);
  LineTo(dc, x, y);
  if (mark) {
    point(-(b - 10.0f), -e, false, x, y);
    MoveToEx(dc, x, y, nullptr);
    point(-b, -(e - 10.0f), false, x, y);
    LineTo(dc, x, y);
  }
}
