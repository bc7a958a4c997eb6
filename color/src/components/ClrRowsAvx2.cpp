// AVX2 bodies of the component rows: 32 pixels (96 bytes) a step. Each
// returns how many pixels it did; the SSSE3 body and the plain rows do the
// rest.
#include <immintrin.h>

#include <cstdint>

#include "components/ClrRowMasks_internal.h"
#include "components/ClrRows_internal.h"

namespace lumarix::clr {
namespace {

inline __m256i L(const Mask32& m) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m.b)); }
inline __m256i M2(const Mask16& m) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m.b)));
}
inline __m256i Load2(const unsigned char* lo, const unsigned char* hi) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), 1);
}
inline void Store2(unsigned char* lo, unsigned char* hi, __m256i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lo), _mm256_castsi256_si128(v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(hi), _mm256_extracti128_si256(v, 1));
}

struct Thirds {
  __m256i a, b, c;
};
inline Thirds LoadThirds(const unsigned char* p) {
  const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const __m256i x2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64));
  return {_mm256_permute2x128_si256(x0, x2, 0x20), _mm256_permute2x128_si256(x0, x2, 0x31), x1};
}

struct SplitMasks {
  __m256i b, c, order;
};
inline SplitMasks LoadSplit(int ch) { return {L(kSplitB.m[ch]), L(kSplitC.m[ch]), L(kSplitOrder.m[ch])}; }
inline __m256i Channel(const Thirds& t, const SplitMasks& m) {
  return _mm256_shuffle_epi8(_mm256_blendv_epi8(_mm256_blendv_epi8(t.a, t.b, m.b), t.c, m.c), m.order);
}

// Streaming stores write past the caches: for results far larger than the
// caches they save the reads that ordinary stores make of every line they
// fill. They need 32-byte aligned addresses; the operation fences them once
// at its end.
template <bool Stream>
inline void Store(void* p, __m256i v) {
  if constexpr (Stream) {
    _mm256_stream_si256(static_cast<__m256i*>(p), v);
  } else {
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
  }
}
inline bool Aligned32(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 31) == 0; }

// The row loops below are kept out of line (one per store kind, called once
// per row): inlined twice into an entry point, sanitized builds give the
// object an unwinding-personality symbol of its own, which a body file must
// not export.

template <bool Stream>
[[gnu::noinline]] int Split(const YC24* s, YBW8* d2, YBW8* d1, YBW8* d0, int n) {
  const auto* in = reinterpret_cast<const unsigned char*>(s);
  const SplitMasks m0 = LoadSplit(0), m1 = LoadSplit(1), m2 = LoadSplit(2);
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const Thirds t = LoadThirds(in + 3 * i);
    Store<Stream>(d0 + i, Channel(t, m0));
    Store<Stream>(d1 + i, Channel(t, m1));
    Store<Stream>(d2 + i, Channel(t, m2));
  }
  return i;
}

template <bool Stream>
[[gnu::noinline]] int Extract(const YC24* s, YBW8* d, int ch, int n) {
  const auto* in = reinterpret_cast<const unsigned char*>(s);
  const SplitMasks m = LoadSplit(ch);
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const Thirds t = LoadThirds(in + 3 * i);
    Store<Stream>(d + i, Channel(t, m));
  }
  return i;
}

template <bool Stream>
[[gnu::noinline]] int Merge(const YBW8* s2, const YBW8* s1, const YBW8* s0, YC24* d, int n) {
  auto* out = reinterpret_cast<unsigned char*>(d);
  const __m256i o0 = L(kMergeOrder.m[0]), o1 = L(kMergeOrder.m[1]), o2 = L(kMergeOrder.m[2]);
  const __m256i a1 = L(kMerge1.m[0]), b1 = L(kMerge1.m[1]), c1 = L(kMerge1.m[2]);
  const __m256i a2 = L(kMerge2.m[0]), b2 = L(kMerge2.m[1]), c2 = L(kMerge2.m[2]);
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i p0 = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s0 + i)), o0);
    const __m256i p1 = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s1 + i)), o1);
    const __m256i p2 = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s2 + i)), o2);
    const __m256i t[3] = {_mm256_blendv_epi8(_mm256_blendv_epi8(p0, p1, a1), p2, a2),
                          _mm256_blendv_epi8(_mm256_blendv_epi8(p0, p1, b1), p2, b2),
                          _mm256_blendv_epi8(_mm256_blendv_epi8(p0, p1, c1), p2, c2)};
    // t[k] = [bytes 16k.. of pixels 0-15 | bytes 48 + 16k.. of pixels 16-31].
    unsigned char* q = out + 3 * i;
    Store<Stream>(q, _mm256_permute2x128_si256(t[0], t[1], 0x20));
    Store<Stream>(q + 32, _mm256_permute2x128_si256(t[2], t[0], 0x30));
    Store<Stream>(q + 64, _mm256_permute2x128_si256(t[1], t[2], 0x31));
  }
  return i;
}

}  // namespace

namespace simd_avx2 {

int SplitRow(const YC24* s, YBW8* d2, YBW8* d1, YBW8* d0, int n, bool stream) {
  return stream && Aligned32(d0) && Aligned32(d1) && Aligned32(d2) ? Split<true>(s, d2, d1, d0, n)
                                                                   : Split<false>(s, d2, d1, d0, n);
}

int ExtractRow(const YC24* s, YBW8* d, int ch, int n, bool stream) {
  return stream && Aligned32(d) ? Extract<true>(s, d, ch, n) : Extract<false>(s, d, ch, n);
}

int MergeRow(const YBW8* s2, const YBW8* s1, const YBW8* s0, YC24* d, int n, bool stream) {
  return stream && Aligned32(d) ? Merge<true>(s2, s1, s0, d, n) : Merge<false>(s2, s1, s0, d, n);
}

int InsertRow(const YBW8* s, YC24* d, int ch, int n) {
  auto* out = reinterpret_cast<unsigned char*>(d);
  __m256i mask[3], take[3];
  for (int part = 0; part < 3; ++part) {
    mask[part] = M2(kScatter.m[ch].m[part]);
    take[part] = _mm256_cmpgt_epi8(mask[part], _mm256_set1_epi8(-1));
  }
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    unsigned char* q = out + 3 * i;
    for (int part = 0; part < 3; ++part) {
      const __m256i old = Load2(q + 16 * part, q + 48 + 16 * part);
      Store2(q + 16 * part, q + 48 + 16 * part,
             _mm256_or_si256(_mm256_andnot_si256(take[part], old), _mm256_shuffle_epi8(p, mask[part])));
    }
  }
  return i;
}

}  // namespace simd_avx2
}  // namespace lumarix::clr
