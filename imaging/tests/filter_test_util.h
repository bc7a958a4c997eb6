// Fixtures and brute-force references of the neighbourhood filter tests:
// every output pixel computed from its definition with an explicit border
// rule, and a sweep of regions with sentinel pixels around them.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "ImageBuilders.h"
#include "SimdLevels.h"
#include "YImage.h"

namespace filtertest {

using testsupport::Fill;
using testsupport::FillNoise;
using testsupport::Framed;
using testsupport::Pixels;

// A grey picture as rows of values, for references.
struct Grid {
  int w = 0, h = 0;
  std::vector<int> v;
  Grid() = default;
  Grid(int w_, int h_, int fill = 0) : w(w_), h(h_), v(static_cast<std::size_t>(w_) * h_, fill) {}
  int& At(int x, int y) { return v[static_cast<std::size_t>(y) * w + x]; }
  int At(int x, int y) const { return v[static_cast<std::size_t>(y) * w + x]; }
  // The nearest pixel inside for coordinates beyond the edge.
  int Clamped(int x, int y) const { return At(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1)); }
  // 0 beyond the edge.
  int Zero(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0 : At(x, y); }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
};

inline Grid GridOf(YROIBW8& r) {
  Grid g(r.GetWidth(), r.GetHeight());
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) g.At(x, y) = r.GetPixel(x, y);
  return g;
}

inline int Sat(int v) { return std::clamp(v, 0, 255); }

// A neighbour value at offset (dx, dy) from the pixel being computed.
using Get = std::function<int(int dx, int dy)>;
// Value of a filter at one pixel.
using PixelRule = std::function<int(const Get&)>;

inline Grid Apply(const Grid& g, const std::function<int(const Grid&, int, int)>& at) {
  Grid out(g.w, g.h);
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) out.At(x, y) = at(g, x, y);
  return out;
}

// The rule with every missing neighbour repeating the nearest edge pixel.
inline Grid Replicated(const Grid& g, const PixelRule& rule) {
  return Apply(
      g, [&](const Grid& s, int x, int y) { return rule([&](int dx, int dy) { return s.Clamped(x + dx, y + dy); }); });
}

// 3x3 weights applied to a neighbourhood (row order, top row first).
inline int Weighted(const Get& n, const int (&k)[9]) {
  int s = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) s += k[(dy + 1) * 3 + dx + 1] * n(dx, dy);
  return s;
}

inline std::vector<std::uint8_t> BytesOf(const Grid& g) {
  std::vector<std::uint8_t> out;
  for (int v : g.v) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// Sizes of the sweeps: every width 1..40 over a few heights, at offsets that
// vary with the width (odd offsets within an image: misaligned rows).
struct SweepCase {
  int w, h, ox, oy;
};
inline std::vector<SweepCase> SweepCases() {
  std::vector<SweepCase> out;
  for (int h : {1, 2, 3, 7, 33})
    for (int w = 1; w <= 40; ++w) out.push_back({w, h, (w * 7 + h) % 19, (w + h) % 3});
  return out;
}

}  // namespace filtertest
