/*
 * Builds the list of sample points around a W x H symbol once per size and thread, then reads an
 * image at those points for each trial placement. MakeRing fixes the points' weights, unit
 * coordinates and ink masks, RingOf caches the result, and SampleRing places them and sums the
 * pixels, leaving to the plain loop what the vector body did not take.
 */
#include "reading/RingSampling.h"

#include "core/Simd.h"

namespace lumarix::mxc {

void MakeRing(int W, int H, RingPoints& ring, bool timingOnly) {
  // Clears a reused cache slot, since the vectors and darkCount below are appended to.
  ring = RingPoints{};
  ring.width = W, ring.height = H;
  // The two outermost rings of modules: 4 (W + H) points.
  const std::size_t points = 4 * (static_cast<std::size_t>(W) + static_cast<std::size_t>(H));
  for (auto* weights : {&ring.w0, &ring.w1, &ring.w2, &ring.w3}) weights->reserve(points);
  ring.u.reserve(points), ring.v.reserve(points), ring.dark.reserve(points);
  // W and H must be at least 2, or these divisors are zero.
  const float dw = static_cast<float>(W - 1), dh = static_cast<float>(H - 1);
  for (int i = -1; i <= H; ++i) {
    for (int j = -1; j <= W; ++j) {
      const bool outer = i == -1 || j == -1 || i == H || j == W;
      const bool edge = i == 0 || j == 0 || i == H - 1 || j == W - 1;
      if (!outer && !edge) {
        // Jumps over the interior: the loop's increment lands on column W - 1.
        j = W - 2;
        continue;
      }
      // Leaves W + H - 3 points, 17 for a 10 x 10 symbol.
      if (timingOnly && (outer || j == 0 || i == H - 1)) continue;
      bool dark = false;
      // Left and bottom are solid; the top is dark at even j, and for W = 10 the right side at odd
      // i.
      if (!outer) dark = (j == 0 || i == H - 1) ? true : i == 0 ? (j % 2 == 0) : ((W - 1 + i) % 2 == 0);
      const float a = static_cast<float>(j) / dw, b = static_cast<float>(i) / dh;
      ring.w0.push_back((1 - b) * (1 - a));
      ring.w1.push_back((1 - b) * a);
      ring.w2.push_back(b * a);
      ring.w3.push_back(b * (1 - a));
      ring.u.push_back(static_cast<double>(j) / (W - 1));
      ring.v.push_back(static_cast<double>(i) / (H - 1));
      ring.dark.push_back(dark ? -1 : 0);
      ring.darkCount += dark ? 1 : 0;
    }
  }
  ring.count = static_cast<int>(ring.dark.size());
}

const RingPoints& RingOf(int W, int H, bool timingOnly) {
  constexpr unsigned kKept = 64;
  thread_local RingPoints rings[2][kKept];
  thread_local unsigned next[2] = {};
  const int kind = timingOnly ? 1 : 0;
  for (const RingPoints& r : rings[kind])
    if (r.width == W && r.height == H && r.count > 0) return r;
  RingPoints& made = rings[kind][next[kind]];
  // Slots are refilled in turn, so a 65th size overwrites the first.
  next[kind] = (next[kind] + 1) % kKept;
  MakeRing(W, H, made, timingOnly);
  return made;
}

namespace {

// Clamped before the conversion: the quiet ring of a steep plane may map
// far out (or nowhere, past its vanishing line).
inline std::int32_t Clamp(float x, int w) {
  // With w = 100, 98.7 gives 98, while NaN fails the first test and gives 0.
  return x >= 0 ? (x < static_cast<float>(w - 1) ? static_cast<std::int32_t>(x) : w - 1) : 0;
}

}  // namespace

RingSums SampleRing(const RingPoints& ring, const float (*c)[2], const double* k, const RingImage& image) {
  RingSums sums;
  int i = 0;
  // May return 0, as for images under four pixels wide; the loop then does every point.
  if (core::simd::Active() == core::simd::Level::kAvx2) i = simd_avx2::SampleRing(ring, c, k, image, sums);
  for (; i < ring.count; ++i) {
    float fx, fy;
    // With a map given, c is never read.
    if (k != nullptr) {
      const double u = ring.u[i], v = ring.v[i];
      const double d = k[6] * u + k[7] * v + 1;
      fx = static_cast<float>((k[0] * u + k[1] * v + k[2]) / d);
      fy = static_cast<float>((k[3] * u + k[4] * v + k[5]) / d);
    } else {
      fx = ring.w0[i] * c[0][0] + ring.w1[i] * c[1][0] + ring.w2[i] * c[2][0] + ring.w3[i] * c[3][0];
      fy = ring.w0[i] * c[0][1] + ring.w1[i] * c[1][1] + ring.w2[i] * c[2][1] + ring.w3[i] * c[3][1];
    }
    const int v = image.base[Clamp(fy, image.h) * image.pitch + Clamp(fx, image.w)];
    sums.values += v, sums.squares += v * v;
    sums.ink += v & ring.dark[i];
  }
  return sums;
}

}  // namespace lumarix::mxc
