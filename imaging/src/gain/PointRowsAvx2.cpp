// AVX2 bodies of the grey threshold and gain/offset mappings: thirty-two
// pixels per step, used only when the processor reports AVX2. Same lane
// arithmetic as the SSE2 bodies (unpack and pack stay within 128-bit lanes,
// so pixel order is kept).
#include <cstdint>

#include "common/PointOps_internal.h"

#pragma GCC push_options
#pragma GCC target("avx2")
#include <immintrin.h>

namespace lumarix::img {

namespace {

// Maps a prefix of a grey row in whole 32-pixel steps and returns its length, so the caller must
// finish the pixels from there to n. The threshold entry point picks the store kind and, for
// streaming, first brings the destination to an aligned address. The gain/offset entry point picks
// 16-bit or 32-bit lanes from the size of the gain.
template <bool kStream>
int ThresholdBody(const unsigned char* s, unsigned char* d, int i, int n, unsigned threshold, unsigned char low,
                  unsigned char high) {
  const auto store = [](unsigned char* p, __m256i v) {
    if constexpr (kStream)
      _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v);
    else
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  };
  const __m256i lo = _mm256_set1_epi8(static_cast<char>(low));
  // No byte reaches such a threshold, so the row is all low; narrowed to a byte below, 256 would
  // become 0 and turn every pixel high.
  if (threshold > 255) {
    for (; i + 32 <= n; i += 32) store(d + i, lo);
    return i;
  }
  const __m256i t = _mm256_set1_epi8(static_cast<char>(threshold));
  const __m256i hi = _mm256_set1_epi8(static_cast<char>(high));
  for (; i + 32 <= n; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    // Unsigned v >= t holds exactly when max(v, t) equals v: with t = 128, 200 stays 200 and gives
    // high, 100 becomes 128 and gives low.
    const __m256i ge = _mm256_cmpeq_epi8(_mm256_max_epu8(v, t), v);
    store(d + i, _mm256_blendv_epi8(lo, hi, ge));
  }
  return i;
}

}  // namespace

int ThresholdRowAvx2(const unsigned char* s, unsigned char* d, int n, unsigned threshold, unsigned char low,
                     unsigned char high, bool stream) {
  if (!stream) return ThresholdBody<false>(s, d, 0, n, threshold, low, high);
  // Streaming stores need 32-byte aligned addresses: the pixels before the
  // first aligned destination byte are mapped one by one.
  const int head = static_cast<int>((32 - reinterpret_cast<std::uintptr_t>(d) % 32) % 32);
  if (n - head < 32) return ThresholdBody<false>(s, d, 0, n, threshold, low, high);
  for (int i = 0; i < head; ++i) d[i] = s[i] >= threshold ? high : low;
  // Starting at head makes the returned length include the pixels mapped above.
  return ThresholdBody<true>(s, d, head, n, threshold, low, high);
}

int GainOffsetRowAvx2(const unsigned char* s, unsigned char* d, int n, int g, int o) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i gv = _mm256_set1_epi16(static_cast<short>(g));
  int i = 0;
  if (g >= -128 && g <= 128) {
    // The shifted product stays within +-1020, so these bounds still saturate to 0 or 255 and the
    // 16-bit sum cannot overflow.
    const int oc = o < -1100 ? -1100 : (o > 1300 ? 1300 : o);
    const __m256i ov = _mm256_set1_epi16(static_cast<short>(oc));
    for (; i + 32 <= n; i += 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
      __m256i a = _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), gv), 5);
      __m256i b = _mm256_srai_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), gv), 5);
      a = _mm256_add_epi16(a, ov);
      b = _mm256_add_epi16(b, ov);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(a, b));
    }
    return i;
  }
  if (g >= -32767 && g <= 32767) {
    const int oc = o < -(1 << 20) ? -(1 << 20) : (o > (1 << 20) ? (1 << 20) : o);
    const __m256i ov = _mm256_set1_epi32(oc);
    auto sixteen = [&](__m256i w16) {
      // Interleaving the halves rebuilds the 32-bit product: 300 * 200 = 60000 overflows a signed
      // 16-bit lane, but shifts to 1875 here.
      const __m256i lo = _mm256_mullo_epi16(w16, gv), hi = _mm256_mulhi_epi16(w16, gv);
      const __m256i a = _mm256_add_epi32(_mm256_srai_epi32(_mm256_unpacklo_epi16(lo, hi), 5), ov);
      const __m256i b = _mm256_add_epi32(_mm256_srai_epi32(_mm256_unpackhi_epi16(lo, hi), 5), ov);
      // Saturates to 16 bits first, then packus to 0..255: 100000 becomes 32767, then 255.
      return _mm256_packs_epi32(a, b);
    };
    for (; i + 32 <= n; i += 32) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
      const __m256i a = sixteen(_mm256_unpacklo_epi8(v, zero)), b = sixteen(_mm256_unpackhi_epi8(v, zero));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(a, b));
    }
  }
  // Gains outside both ranges arrive here with i still 0, so nothing was written.
  return i;
}

}  // namespace lumarix::img

#pragma GCC pop_options
