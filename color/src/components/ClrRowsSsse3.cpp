// SSSE3 bodies of the component rows: 16 pixels (48 bytes, three vectors) a
// step through byte shuffles. Each returns how many pixels it did; the plain
// rows do the rest.
#include <tmmintrin.h>

#include "components/ClrRowMasks_internal.h"
#include "components/ClrRows_internal.h"

namespace lumarix::clr {
namespace {

inline __m128i M(const Mask16& m) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.b)); }

// The three masks that gather one channel, loaded once per row (stores
// through byte pointers would otherwise force the compiler to reload them).
struct GatherMasks {
  __m128i m[3];
};
inline GatherMasks LoadGather(int ch) {
  return {{M(kGather.m[ch].m[0]), M(kGather.m[ch].m[1]), M(kGather.m[ch].m[2])}};
}
// The 48 bytes of 16 pixels.
struct Parts {
  __m128i a, b, c;
};
inline Parts LoadParts(const unsigned char* p) {
  return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32))};
}
inline __m128i Gather(const Parts& p, const GatherMasks& g) {
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(p.a, g.m[0]), _mm_shuffle_epi8(p.b, g.m[1])),
                      _mm_shuffle_epi8(p.c, g.m[2]));
}

}  // namespace

namespace simd_ssse3 {

int SplitRow(const YC24* s, YBW8* d2, YBW8* d1, YBW8* d0, int n) {
  const auto* in = reinterpret_cast<const unsigned char*>(s);
  const GatherMasks g0 = LoadGather(0), g1 = LoadGather(1), g2 = LoadGather(2);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const Parts p = LoadParts(in + 3 * i);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d0 + i), Gather(p, g0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d1 + i), Gather(p, g1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d2 + i), Gather(p, g2));
  }
  return i;
}

int ExtractRow(const YC24* s, YBW8* d, int ch, int n) {
  const auto* in = reinterpret_cast<const unsigned char*>(s);
  const GatherMasks g = LoadGather(ch);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const Parts p = LoadParts(in + 3 * i);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), Gather(p, g));
  }
  return i;
}

int MergeRow(const YBW8* s2, const YBW8* s1, const YBW8* s0, YC24* d, int n) {
  auto* out = reinterpret_cast<unsigned char*>(d);
  __m128i m[3][3];
  for (int c = 0; c < 3; ++c)
    for (int part = 0; part < 3; ++part) m[c][part] = M(kScatter.m[c].m[part]);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0 + i));
    const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + i));
    const __m128i p2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s2 + i));
    for (int part = 0; part < 3; ++part) {
      const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(p0, m[0][part]), _mm_shuffle_epi8(p1, m[1][part])),
                                     _mm_shuffle_epi8(p2, m[2][part]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i + 16 * part), v);
    }
  }
  return i;
}

int InsertRow(const YBW8* s, YC24* d, int ch, int n) {
  auto* out = reinterpret_cast<unsigned char*>(d);
  __m128i masks[3], takes[3];
  for (int part = 0; part < 3; ++part) {
    masks[part] = M(kScatter.m[ch].m[part]);
    // Lanes that receive the plane: mask bytes without the high bit.
    takes[part] = _mm_cmpgt_epi8(masks[part], _mm_set1_epi8(-1));
  }
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    for (int part = 0; part < 3; ++part) {
      __m128i* q = reinterpret_cast<__m128i*>(out + 3 * i + 16 * part);
      const __m128i old = _mm_loadu_si128(q);
      _mm_storeu_si128(q, _mm_or_si128(_mm_andnot_si128(takes[part], old), _mm_shuffle_epi8(p, masks[part])));
    }
  }
  return i;
}

}  // namespace simd_ssse3
}  // namespace lumarix::clr
