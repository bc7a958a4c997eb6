// AVX2 bodies of the automatic digitizing's rows: eight module centres a
// step, worked out with the operations of the plain loop in its order (no
// fused multiply-adds), truncated as its conversions truncate (a value out
// of range becoming the same indefinite integer), so that every module
// reads the pixel the plain loop reads. A step whose last pixel lies within
// three bytes of the level's end reads its pixels one by one.
#include <immintrin.h>

#include <climits>

#include "location/ModuleRows.h"

namespace lumarix::mxc::simd_avx2 {

namespace {

// The modules of one step from their truncated coordinates: clamped, read,
// told apart and written; returns how many are ink.
inline unsigned Modules(const ModuleLevel& level, __m256i xs, __m256i ys, unsigned char* out) {
  const __m128i shift = _mm_cvtsi32_si128(level.shift);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i x =
      _mm256_min_epi32(_mm256_max_epi32(_mm256_sra_epi32(xs, shift), zero), _mm256_set1_epi32(level.w - 1));
  const __m256i y =
      _mm256_min_epi32(_mm256_max_epi32(_mm256_sra_epi32(ys, shift), zero), _mm256_set1_epi32(level.h - 1));
  const std::int32_t pitch = static_cast<std::int32_t>(level.pitch);
  const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(y, _mm256_set1_epi32(pitch)), x);
  const std::int32_t lastSafe = (level.h - 1) * pitch + (level.w - 4);
  const __m256i beyond = _mm256_cmpgt_epi32(at, _mm256_set1_epi32(lastSafe));
  __m256i value;
  if (_mm256_testz_si256(beyond, beyond)) {
    value = _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(level.base), at, 1),
                             _mm256_set1_epi32(0xFF));
  } else {
    alignas(32) std::int32_t offset[8], v[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(offset), at);
    for (int i = 0; i < 8; ++i) v[i] = level.base[offset[i]];
    value = _mm256_load_si256(reinterpret_cast<const __m256i*>(v));
  }
  // Pixels are below 256: a threshold above it is 256.
  const int threshold = level.threshold > 256u ? 256 : static_cast<int>(level.threshold);
  const __m256i below = _mm256_cmpgt_epi32(_mm256_set1_epi32(threshold), value);
  const __m256i ink = level.inkBelow ? below : _mm256_xor_si256(below, _mm256_set1_epi32(-1));
  const __m256i bytes = _mm256_blendv_epi8(_mm256_set1_epi32(level.paper), _mm256_set1_epi32(level.ink), ink);
  const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
  return static_cast<unsigned>(__builtin_popcount(static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(ink)))));
}

}  // namespace

bool ModuleLevelFits(const ModuleLevel& level) {
  return level.w >= 4 && level.h >= 1 && level.pitch > 0 &&
         static_cast<long long>(level.h) * static_cast<long long>(level.pitch) < INT_MAX;
}

int MappedModules(const ModuleLevel& level, const double* ux, const double* uy, const double* uw, double vx, double vy,
                  double vw, double c, double f, int n, unsigned char* out, unsigned& inkCount) {
  const __m256d rowX = _mm256_set1_pd(vx), rowY = _mm256_set1_pd(vy), rowW = _mm256_set1_pd(vw);
  const __m256d offX = _mm256_set1_pd(c), offY = _mm256_set1_pd(f), one = _mm256_set1_pd(1.0);
  const auto mapped = [&](int k, __m128i& x, __m128i& y) {
    const __m256d w = _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(uw + k), rowW), one);
    x = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(ux + k), rowX), offX), w));
    y = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(uy + k), rowY), offY), w));
  };
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    __m128i x0, y0, x1, y1;
    mapped(k, x0, y0);
    mapped(k + 4, x1, y1);
    inkCount += Modules(level, _mm256_set_m128i(x1, x0), _mm256_set_m128i(y1, y0), out + k);
  }
  return k;
}

int BlendedModules(const ModuleLevel& level, const float* tx, const float* ty, const float* bx, const float* by,
                   float up, float fi, float dh, int n, unsigned char* out, unsigned& inkCount) {
  const __m256 u = _mm256_set1_ps(up), i = _mm256_set1_ps(fi), d = _mm256_set1_ps(dh);
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    const __m256 x = _mm256_div_ps(
        _mm256_add_ps(_mm256_mul_ps(u, _mm256_loadu_ps(tx + k)), _mm256_mul_ps(i, _mm256_loadu_ps(bx + k))), d);
    const __m256 y = _mm256_div_ps(
        _mm256_add_ps(_mm256_mul_ps(u, _mm256_loadu_ps(ty + k)), _mm256_mul_ps(i, _mm256_loadu_ps(by + k))), d);
    inkCount += Modules(level, _mm256_cvttps_epi32(x), _mm256_cvttps_epi32(y), out + k);
  }
  return k;
}

}  // namespace lumarix::mxc::simd_avx2
