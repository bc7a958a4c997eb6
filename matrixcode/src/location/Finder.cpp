// Finder correlation, threshold, resampling and the fine location search.
#include "location/Finder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/Model.h"

namespace lumarix::mxc {

// Model value of a cell in the symbol's window with its one-module quiet ring: 1 or 0 on the ring
// and border, -1 for interior modules, which have no fixed value.
int FinderModel(int W, int H, int c, int r) {
  const int ww = W + 2, hh = H + 2;
  if (c == 0 || r == 0 || c == ww - 1 || r == hh - 1) return 0;  // quiet-zone ring
  const int j = c - 1, i = r - 1;                                // symbol module
  if (j != 0 && i != 0 && j != W - 1 && i != H - 1) return -1;
  if (j == 0 || i == H - 1) return 1;  // the L
  if (i == 0) return j % 2 == 0 ? 1 : 0;
  // Counted from the top row's parity: with W = 10 the top right corner is 0 and the module below
  // it (9 + 1 = 10, even) is 1.
  return (W - 1 + i) % 2 == 0 ? 1 : 0;  // right clock track
}

namespace {
// Visits every border module of the window with its model value.
template <class F>
void ForEachBorder(int W, int H, F&& f) {
  const int ww = W + 2, hh = H + 2;
  for (int r = 0; r < hh; ++r) {
    const bool edgeRow = r <= 1 || r >= hh - 2;
    for (int c = 0; c < ww; ++c) {
      if (!edgeRow && c > 1 && c < ww - 2) {
        // Jumps the interior; the loop's increment then lands on ww - 2, so f never gets -1.
        c = ww - 3;
        continue;
      }
      f(c, r, FinderModel(W, H, c, r));
    }
  }
}

// Pearson correlation of pixels with the 0/1 model, whose squares sum to Nd as well. Positive when
// the model's 1 modules have the higher values; a flat window gives 0 instead of a division by
// zero.
float Correlation(std::int64_t N, std::int64_t Nd, std::int64_t S, std::int64_t Q, std::int64_t D) {
  const double spread = static_cast<double>(N * Q - S * S);
  const double model = static_cast<double>(N * Nd - Nd * Nd);
  if (spread <= 0 || model <= 0) return 0.0f;
  return static_cast<float>(static_cast<double>(N * D - S * Nd) / std::sqrt(spread * model));
}
}  // namespace

unsigned FinderThreshold(YROIBW8& image, int W, int H, int column, int row) {
  std::int64_t D = 0, S = 0, N = 0, Nd = 0;
  ForEachBorder(W, H, [&](int c, int r, int m) {
    const int v = image.GetPixel(column + c, row + r);
    S += v;
    ++N;
    if (m == 1) D += v, ++Nd;
  });
  if (Nd == 0 || N == Nd) return 128;
  // Midway between the two class means, in integers: means 200 and 51 give 125.
  return static_cast<unsigned>((D / Nd + (S - D) / (N - Nd)) >> 1);
}

float FinderScore(YROIBW8& image, int W, int H, int column, int row) {
  std::int64_t D = 0, S = 0, Q = 0, N = 0, Nd = 0;
  ForEachBorder(W, H, [&](int c, int r, int m) {
    const std::int64_t v = *image.GetImagePtr(column + c, row + r);
    S += v;
    Q += v * v;
    ++N;
    if (m == 1) D += v, ++Nd;
  });
  return Correlation(N, Nd, S, Q, D);
}

// One instance shared by all callers, who can overwrite it through the reference.
Transform& LastTransform() {
  static Transform t{};
  return t;
}

Transform MakeTransform(float cx, float cy, float theta, float s, float pX, float pY, int w, int h, int k) {
  Transform t;
  t.ax = std::cos(theta) * s * pX / static_cast<float>(k);
  t.ay = std::sin(theta) * s * pX / static_cast<float>(k);
  t.bx = -std::sin(theta) * s * pY / static_cast<float>(k);
  t.by = std::cos(theta) * s * pY / static_cast<float>(k);
  // Puts the middle of the w by h samples on (cx, cy): w = 5, ax = 2, bx = 0 starts at cx - 4.
  t.x0 = cx - (static_cast<float>(w - 1) * t.ax + static_cast<float>(h - 1) * t.bx) / 2;
  t.y0 = cy - (static_cast<float>(w - 1) * t.ay + static_cast<float>(h - 1) * t.by) / 2;
  return t;
}

}  // namespace lumarix::mxc
