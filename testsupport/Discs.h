// Anti-aliased discs and rings for ball-measurement tests: each pixel takes
// the fraction of its area (sampled on an n x n grid) inside the shape,
// blended between the ground and the shape's grey level.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "YROI.h"

namespace testsupport {

// Paints a disc of `radius` centred at (cx, cy) (pixel centres at integer
// coordinates) with grey `level` over whatever the region holds; a
// non-zero `hole` leaves a concentric hole of that radius (a ring).
inline void PaintDisc(YROI<unsigned char>& img, double cx, double cy, double radius, int level, double hole = 0,
                      int n = 4) {
  const int x0 = std::max(0, static_cast<int>(std::floor(cx - radius - 1)));
  const int x1 = std::min(img.GetWidth() - 1, static_cast<int>(std::ceil(cx + radius + 1)));
  const int y0 = std::max(0, static_cast<int>(std::floor(cy - radius - 1)));
  const int y1 = std::min(img.GetHeight() - 1, static_cast<int>(std::ceil(cy + radius + 1)));
  const double r2 = radius * radius, h2 = hole * hole;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      int inside = 0;
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
          const double dx = x - 0.5 + (i + 0.5) / n - cx, dy = y - 0.5 + (j + 0.5) / n - cy;
          const double d2 = dx * dx + dy * dy;
          inside += d2 <= r2 && d2 >= h2;
        }
      }
      if (!inside) continue;
      unsigned char* p = img.GetImagePtr(x, y);
      const double f = static_cast<double>(inside) / (n * n);
      *p = static_cast<unsigned char>(std::lround(*p * (1 - f) + level * f));
    }
  }
}

inline void FillLevel(YROI<unsigned char>& img, int level) {
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x) *img.GetImagePtr(x, y) = static_cast<unsigned char>(level);
}

// A mild deterministic texture (+-amplitude) over the whole region.
inline void AddTexture(YROI<unsigned char>& img, unsigned seed, int amplitude) {
  std::uint32_t s = seed * 2654435761u + 12345u;
  for (int y = 0; y < img.GetHeight(); ++y) {
    for (int x = 0; x < img.GetWidth(); ++x) {
      s = s * 1664525u + 1013904223u;
      const int v = *img.GetImagePtr(x, y) + static_cast<int>((s >> 24) % (2 * amplitude + 1)) - amplitude;
      *img.GetImagePtr(x, y) = static_cast<unsigned char>(std::clamp(v, 0, 255));
    }
  }
}

}  // namespace testsupport
