// The vector body of the run correlation, written once: 16 bytes per step
// (32 with AVX2), then one 8-byte group, then the last bytes of a run of at
// least 8 as the 8-byte group ending at the run's end with the bytes already
// counted shifted out of both image and samples. Runs shorter than 8 bytes
// go to the plain loop. No image byte outside a run is read.
//
// Included only by the per-instruction-set body files; everything here has
// internal linkage.
#pragma once
#include <emmintrin.h>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include "pattern/CorrelateRuns.h"

namespace lumarix::match {
namespace {

// 32-bit lanes of the squared sums take at most 2 * 255 * 255 per step and
// lane; flushing into 64 bits every 2^18 bytes keeps them far from overflow.
constexpr std::uint32_t kFlushBytes = 1u << 18;

struct Acc128 {
  __m128i sii = _mm_setzero_si128();
  __m128i sip = _mm_setzero_si128();
  __m128i si = _mm_setzero_si128();  // two 64-bit lanes (sum of absolute differences)

  void Add16(__m128i img, __m128i smp) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ilo = _mm_unpacklo_epi8(img, zero), ihi = _mm_unpackhi_epi8(img, zero);
    const __m128i plo = _mm_unpacklo_epi8(smp, zero), phi = _mm_unpackhi_epi8(smp, zero);
    sii = _mm_add_epi32(sii, _mm_add_epi32(_mm_madd_epi16(ilo, ilo), _mm_madd_epi16(ihi, ihi)));
    sip = _mm_add_epi32(sip, _mm_add_epi32(_mm_madd_epi16(ilo, plo), _mm_madd_epi16(ihi, phi)));
    si = _mm_add_epi64(si, _mm_sad_epu8(img, zero));
  }
  // Eight bytes in the low half, zeros above.
  void Add8(__m128i img, __m128i smp) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ilo = _mm_unpacklo_epi8(img, zero);
    const __m128i plo = _mm_unpacklo_epi8(smp, zero);
    sii = _mm_add_epi32(sii, _mm_madd_epi16(ilo, ilo));
    sip = _mm_add_epi32(sip, _mm_madd_epi16(ilo, plo));
    si = _mm_add_epi64(si, _mm_sad_epu8(img, zero));
  }
};

inline std::uint64_t SumU32Lanes(__m128i v) {
  alignas(16) std::uint32_t l[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(l), v);
  return std::uint64_t{l[0]} + l[1] + l[2] + l[3];
}
inline std::uint64_t SumU64Lanes(__m128i v) {
  alignas(16) std::uint64_t l[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(l), v);
  return l[0] + l[1];
}

inline void Flush(Acc128& a, RunSums& s) {
  s.sii += SumU32Lanes(a.sii);
  s.sip += SumU32Lanes(a.sip);
  s.si += SumU64Lanes(a.si);
  a = Acc128{};
}

// Bytes i.. of one run of n bytes, i <= n, with 128-bit steps.
inline void RunTail128(const std::uint8_t* p, const std::uint8_t* q, std::uint32_t i, std::uint32_t n, Acc128& a,
                       RunSums& plain) {
  for (; i + 16 <= n; i += 16)
    a.Add16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
  if (i + 8 <= n) {
    a.Add8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + i)),
           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i)));
    i += 8;
  }
  const std::uint32_t rest = n - i;
  if (rest == 0) return;
  if (n >= 8) {
    // The 8 bytes ending at the run's end; the first 8 - rest were counted
    // and are shifted out below the remaining ones.
    const __m128i drop = _mm_cvtsi32_si128(static_cast<int>((8 - rest) * 8));
    const __m128i img = _mm_srl_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + n - 8)), drop);
    const __m128i smp = _mm_srl_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + n - 8)), drop);
    a.Add8(img, smp);
    return;
  }
  std::uint32_t x = 0, xx = 0, xp = 0;
  for (; i < n; ++i) {
    const std::uint32_t v = q[i];
    x += v;
    xx += v * v;
    xp += v * p[i];
  }
  plain.si += x;
  plain.sii += xx;
  plain.sip += xp;
}

#if defined(__AVX2__)
struct Acc256 {
  __m256i sii = _mm256_setzero_si256();
  __m256i sip = _mm256_setzero_si256();
  __m256i si = _mm256_setzero_si256();
  void Add32(__m256i img, __m256i smp) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ilo = _mm256_unpacklo_epi8(img, zero), ihi = _mm256_unpackhi_epi8(img, zero);
    const __m256i plo = _mm256_unpacklo_epi8(smp, zero), phi = _mm256_unpackhi_epi8(smp, zero);
    sii = _mm256_add_epi32(sii, _mm256_add_epi32(_mm256_madd_epi16(ilo, ilo), _mm256_madd_epi16(ihi, ihi)));
    sip = _mm256_add_epi32(sip, _mm256_add_epi32(_mm256_madd_epi16(ilo, plo), _mm256_madd_epi16(ihi, phi)));
    si = _mm256_add_epi64(si, _mm256_sad_epu8(img, zero));
  }
};
inline void Fold(Acc256& w, Acc128& a) {
  a.sii = _mm_add_epi32(a.sii, _mm_add_epi32(_mm256_castsi256_si128(w.sii), _mm256_extracti128_si256(w.sii, 1)));
  a.sip = _mm_add_epi32(a.sip, _mm_add_epi32(_mm256_castsi256_si128(w.sip), _mm256_extracti128_si256(w.sip, 1)));
  a.si = _mm_add_epi64(a.si, _mm_add_epi64(_mm256_castsi256_si128(w.si), _mm256_extracti128_si256(w.si, 1)));
  w = Acc256{};
}
#endif

template <bool kWide>
void CorrelateRunsBody(const std::uint8_t* samples, const RunRef* runs, std::size_t count, const std::uint8_t* origin,
                       RunSums& sums) {
  Acc128 a;
  RunSums total;
#if defined(__AVX2__)
  Acc256 w;
#endif
  std::uint32_t pending = 0;
  for (std::size_t r = 0; r < count; ++r) {
    const std::uint8_t* p = samples + runs[r].begin;
    const std::uint8_t* q = origin + runs[r].offset;
    const std::uint32_t n = runs[r].end - runs[r].begin;
    std::uint32_t i = 0;
    if constexpr (kWide) {
#if defined(__AVX2__)
      for (; i + 32 <= n; i += 32) {
        w.Add32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + i)),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)));
        if ((pending += 32) >= kFlushBytes) {
          Fold(w, a);
          Flush(a, total);
          pending = 0;
        }
      }
#endif
    }
    // The rest of the run can hold at most a few steps below the flush size,
    // except for very long runs without the wide loop.
    for (; i + kFlushBytes <= n; i += kFlushBytes) {
      RunTail128(p + i, q + i, 0, kFlushBytes, a, total);
      Flush(a, total);
    }
    RunTail128(p, q, i, n, a, total);
    if ((pending += n - i) >= kFlushBytes) {
#if defined(__AVX2__)
      if constexpr (kWide) Fold(w, a);
#endif
      Flush(a, total);
      pending = 0;
    }
  }
#if defined(__AVX2__)
  if constexpr (kWide) Fold(w, a);
#endif
  Flush(a, total);
  sums.si += total.si;
  sums.sii += total.sii;
  sums.sip += total.sip;
}

}  // namespace
}  // namespace lumarix::match
