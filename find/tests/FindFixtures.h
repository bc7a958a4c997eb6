// Synthetic scenes for the finder: a textured blob pattern drawn with any
// rotation, scale and offset onto a noisy background.
#pragma once
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "YBaseImage.h"

namespace findtest {

// Grey value of the model pattern at continuous model coordinates (u, v),
// centred on (0, 0), for a pattern of half-size r: a few bright and dark
// shapes with clear edges.
inline int PatternValue(double u, double v, double r) {
  int g = 72;  // the background's mean: no edge where the drawing ends
  if (std::fabs(u) < r && std::fabs(v) < r) g = 90;
  if (u > -0.8 * r && u < -0.1 * r && v > -0.8 * r && v < 0.2 * r) g = 220;
  if ((u - 0.4 * r) * (u - 0.4 * r) + (v + 0.4 * r) * (v + 0.4 * r) < 0.09 * r * r) g = 10;
  if (u > 0.1 * r && u < 0.8 * r && v > 0.4 * r && v < 0.7 * r) g = 180;
  return g;
}

// Draws the pattern centred at (cx, cy), turned by `angle` radians and scaled.
inline void DrawPattern(YImageBW8& img, double cx, double cy, double angle, double scale, double r) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double reach = r * scale * 1.75 + 2;
  for (int y = static_cast<int>(cy - reach); y <= static_cast<int>(cy + reach); ++y)
    for (int x = static_cast<int>(cx - reach); x <= static_cast<int>(cx + reach); ++x) {
      if (x < 0 || y < 0 || x >= img.GetWidth() || y >= img.GetHeight()) continue;
      // 4 x 4 supersampling keeps the edges smooth under rotation.
      int sum = 0;
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
          const double dx = x + (i + 0.5) / 4 - 0.5 - cx, dy = y + (j + 0.5) / 4 - 0.5 - cy;
          const double u = (c * dx + s * dy) / scale, v = (-s * dx + c * dy) / scale;
          sum += PatternValue(u, v, r);
        }
      *img.GetImagePtr(x, y) = static_cast<std::uint8_t>(sum / 16);
    }
  // A 3 x 3 mean over the drawn area gives the edges the width of a real
  // optical edge, so that their strongest pixels are single maxima.
  const int x0 = std::max(1, static_cast<int>(cx - reach) - 1), x1 = std::min(img.GetWidth() - 2, static_cast<int>(cx + reach) + 1);
  const int y0 = std::max(1, static_cast<int>(cy - reach) - 1), y1 = std::min(img.GetHeight() - 2, static_cast<int>(cy + reach) + 1);
  std::vector<std::uint8_t> copy;
  for (int y = y0 - 1; y <= y1 + 1; ++y)
    for (int x = x0 - 1; x <= x1 + 1; ++x) copy.push_back(*img.GetImagePtr(x, y));
  const int cw = x1 - x0 + 3;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      int sum = 0;
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) sum += copy[static_cast<std::size_t>((y - y0 + 1 + j) * cw + (x - x0 + 1 + i))];
      *img.GetImagePtr(x, y) = static_cast<std::uint8_t>(sum / 9);
    }
}

inline void FillBackground(YImageBW8& img, int value, unsigned seed) {
  unsigned st = seed;
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x) {
      st = st * 1103515245u + 12345u;
      *img.GetImagePtr(x, y) = static_cast<std::uint8_t>(value + ((st >> 16) % 5));
    }
}

}  // namespace findtest
