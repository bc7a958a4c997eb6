// Fixtures of the matching tests: smooth seeded texture, bilinear copies of
// it at a chosen centre, angle and scale, and a double-precision reference
// of the correlation.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "YMatch.h"

namespace matchtest {

// Noise smoothed by a few box passes and stretched to 20..235: texture with
// detail at every pyramid level.
inline std::vector<float> SmoothField(int w, int h, unsigned seed, int passes = 3, int radius = 2) {
  std::mt19937 rng(seed);
  std::vector<float> f(static_cast<std::size_t>(w) * h);
  for (float& v : f) v = static_cast<float>(rng() % 256);
  std::vector<float> t(f.size());
  for (int p = 0; p < passes; ++p) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float s = 0;
        int n = 0;
        for (int d = -radius; d <= radius; ++d)
          if (x + d >= 0 && x + d < w) s += f[y * w + x + d], ++n;
        t[y * w + x] = s / n;
      }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float s = 0;
        int n = 0;
        for (int d = -radius; d <= radius; ++d)
          if (y + d >= 0 && y + d < h) s += t[(y + d) * w + x], ++n;
        f[y * w + x] = s / n;
      }
  }
  float lo = 1e9f, hi = -1e9f;
  for (float v : f) lo = std::min(lo, v), hi = std::max(hi, v);
  for (float& v : f) v = 20.0f + (v - lo) * 215.0f / (hi - lo);
  return f;
}

inline void ToImage(const std::vector<float>& f, int w, int h, YImageBW8& img) {
  img.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.SetPixel(static_cast<YBW8>(std::lround(f[y * w + x])), x, y);
}

inline float Bilinear(const std::vector<float>& f, int w, int h, float x, float y) {
  x = std::clamp(x, 0.0f, w - 1.001f);
  y = std::clamp(y, 0.0f, h - 1.001f);
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const float fx = x - x0, fy = y - y0;
  auto at = [&](int xx, int yy) { return f[yy * w + xx]; };
  return (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
         fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
}

// Paints into `img` a copy of the pw x ph patch of `field` whose top-left is
// (px, py), its centre placed at (cx, cy), rotated by `degrees` and scaled by
// `scale` (pixels of the copy outside the patch are left alone). With
// `whole`, the whole field is warped into the image the same way, so the
// copy's surroundings move with it.
inline void PaintCopy(YImageBW8& img, const std::vector<float>& field, int fw, int fh, int px, int py, int pw, int ph,
                      float cx, float cy, float degrees, float scale, bool whole = false) {
  const float a = degrees * std::numbers::pi_v<float> / 180.0f;
  const float c = std::cos(a), s = std::sin(a);
  const float reach = whole ? 1e6f : std::hypot(pw, ph) * scale / 2 + 2;
  for (int y = std::max(0, static_cast<int>(cy - reach)); y <= std::min<float>(img.GetHeight(), cy + reach); ++y)
    for (int x = std::max(0, static_cast<int>(cx - reach)); x <= std::min<float>(img.GetWidth(), cx + reach); ++x) {
      if (x < 0 || y < 0 || x >= img.GetWidth() || y >= img.GetHeight()) continue;
      // Image pixel centre back into patch coordinates (pixel centres at +0.5).
      const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
      const float u = (c * dx + s * dy) / scale + pw / 2.0f - 0.5f;
      const float v = (-s * dx + c * dy) / scale + ph / 2.0f - 0.5f;
      if (!whole && (u < -0.5f || v < -0.5f || u > pw - 0.5f || v > ph - 0.5f)) continue;
      img.SetPixel(static_cast<YBW8>(std::lround(Bilinear(field, fw, fh, px + u, py + v))), x, y);
    }
}

// The score of Correlate at identity from its definition, in doubles.
inline double ReferenceScore(const std::vector<std::uint8_t>& p, const std::vector<std::uint8_t>& q,
                             Y_CORRELATION_MODE mode, MCH_CONTRAST_MODE contrast) {
  double n = static_cast<double>(p.size()), si = 0, sii = 0, sp = 0, spp = 0, sip = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    si += q[i], sii += double(q[i]) * q[i], sp += p[i], spp += double(p[i]) * p[i], sip += double(p[i]) * q[i];
  }
  const double vi = n * sii - si * si, vp = n * spp - sp * sp, c = n * sip - si * sp;
  double s;
  switch (mode) {
    case Y_MATCH_STANDARD: s = 2 * sip / (sii + spp); break;
    case Y_MATCH_OFFSET_NORMALIZED:
      if (vi <= 0 || vp <= 0) return -1;
      s = 2 * c / (vi + vp);
      break;
    case Y_MATCH_GAIN_NORMALIZED:
      if (vi <= 0 || vp <= 0) return -1;
      s = 2 * std::sqrt(vi * vp) * sip / (sii * vp + vi * spp);
      break;
    default:
      if (vi <= 0 || vp <= 0) return -1;
      s = c / std::sqrt(vi * vp);
  }
  return contrast == MCH_CONTRAST_INVERSE ? -s : contrast == MCH_CONTRAST_ANY ? std::fabs(s) : s;
}

}  // namespace matchtest
