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
  // A 3 x 3 mean over the drawn area gives the edges some width. Edges that
  // fall exactly between two pixels keep two equal strongest pixels, which
  // the maxima selections drop: precision tests use DrawOpticalPattern.
  const int x0 = std::max(1, static_cast<int>(cx - reach) - 1),
            x1 = std::min(img.GetWidth() - 2, static_cast<int>(cx + reach) + 1);
  const int y0 = std::max(1, static_cast<int>(cy - reach) - 1),
            y1 = std::min(img.GetHeight() - 2, static_cast<int>(cy + reach) + 1);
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

// Draws the pattern as a lens would: exact pixel coverage (8 x 8 samples),
// then a Gaussian blur of `sigma` pixels over the drawn area, so every edge
// has a single smooth gradient peak wherever it falls between pixels.
inline void DrawOpticalPattern(YImageBW8& img, double cx, double cy, double angle, double scale, double r,
                               double sigma) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double reach = r * scale * 1.75 + 3 * sigma + 2;
  const int x0 = std::max(0, static_cast<int>(cx - reach)),
            x1 = std::min(img.GetWidth() - 1, static_cast<int>(cx + reach));
  const int y0 = std::max(0, static_cast<int>(cy - reach)),
            y1 = std::min(img.GetHeight() - 1, static_cast<int>(cy + reach));
  if (x1 < x0 || y1 < y0) return;
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;
  std::vector<double> a(static_cast<std::size_t>(w) * h), b(a.size());
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      double sum = 0;
      for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
          const double dx = x + (i + 0.5) / 8 - 0.5 - cx, dy = y + (j + 0.5) / 8 - 0.5 - cy;
          sum += PatternValue((c * dx + s * dy) / scale, (-s * dx + c * dy) / scale, r);
        }
      a[static_cast<std::size_t>((y - y0) * w + (x - x0))] = sum / 64;
    }
  const int k = static_cast<int>(std::ceil(3 * sigma));
  std::vector<double> g(static_cast<std::size_t>(2 * k + 1));
  double total = 0;
  for (int i = -k; i <= k; ++i) total += g[static_cast<std::size_t>(i + k)] = std::exp(-i * i / (2 * sigma * sigma));
  for (auto& v : g) v /= total;
  auto at = [w](int x, int y) { return static_cast<std::size_t>(y * w + x); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double t = 0;
      for (int i = -k; i <= k; ++i) t += g[static_cast<std::size_t>(i + k)] * a[at(std::clamp(x + i, 0, w - 1), y)];
      b[at(x, y)] = t;
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double t = 0;
      for (int i = -k; i <= k; ++i) t += g[static_cast<std::size_t>(i + k)] * b[at(x, std::clamp(y + i, 0, h - 1))];
      *img.GetImagePtr(x0 + x, y0 + y) = static_cast<std::uint8_t>(std::lround(t));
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
