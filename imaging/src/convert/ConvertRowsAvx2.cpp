// AVX2-level conversion rows (byte shuffles need more than SSE2), sixteen or
// thirty-two pixels at a time; the tail of each row runs plain. Only used when
// the processor reports AVX2.
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "convert/ConvertRowsImpl.h"

namespace lumarix::imaging {
namespace {

using Mask = std::array<std::int8_t, 16>;

// Masks that spread sixteen grey bytes over output part `part`.
constexpr Mask SpreadMask(int part) {
  Mask m{};
  for (int p = 0; p < 16; ++p) m[p] = static_cast<std::int8_t>((16 * part + p) / 3);
  return m;
}

struct Masks {
  std::array<Mask, 3> spread{};
  constexpr Masks() {
    for (int a = 0; a < 3; ++a) spread[a] = SpreadMask(a);
  }
};
constexpr Masks kMasks;

inline __m128i M(const Mask& m) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.data())); }
inline __m128i Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

void Bw8ToC24(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  std::size_t i = 0;
  const __m128i m0 = M(kMasks.spread[0]), m1 = M(kMasks.spread[1]), m2 = M(kMasks.spread[2]);
  for (; i + 16 <= n; i += 16) {
    const __m128i g = Load(s + i);
    std::uint8_t* o = d + 3 * i;
    Store(o, _mm_shuffle_epi8(g, m0));
    Store(o + 16, _mm_shuffle_epi8(g, m1));
    Store(o + 32, _mm_shuffle_epi8(g, m2));
  }
  PlainBw8ToC24(s + i, d + 3 * i, n - i);
}

// Eight 3-byte pixels from s (32 bytes are read, 8 beyond the pixels) as
// eight 32-bit values b0 | b1 << 8 | b2 << 16.
inline __m256i LoadPixels8(const std::uint8_t* s) {
  const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
  // Lane 0 keeps bytes 0-15, lane 1 takes bytes 12-27: pixels 0-3 and 4-7 each start their lane.
  const __m256i lanes = _mm256_permutevar8x32_epi32(raw, _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6));
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128,  //
                                          0, 1, 2, -128, 3, 4, 5, -128, 6, 7, 8, -128, 9, 10, 11, -128);
  return _mm256_shuffle_epi8(lanes, spread);
}
// Pixels still needed after a block so that its last 32-byte read stays inside the row.
constexpr std::size_t kReadAhead = 3;

// Streaming variants store past the caches; they first convert, plain, the
// pixels before the first 32-byte aligned destination address (callers only
// stream when the destination's pixels can reach such an address).
template <std::size_t kOutSize>
inline std::size_t HeadToAlign(const std::uint8_t* d, std::size_t n) {
  std::size_t head = 0;
  while (head < n && (reinterpret_cast<std::uintptr_t>(d + kOutSize * head) & 31) != 0) ++head;
  return head;
}
template <bool Stream>
inline void Put(std::uint8_t* p, __m256i v) {
  if constexpr (Stream) _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v);
  else _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

template <bool Stream>
void C24ToBw8(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  std::size_t i = 0;
  if constexpr (Stream) {
    i = HeadToAlign<1>(d, n);
    PlainC24ToBw8(s, d, i);
  }
  const __m256i ones = _mm256_set1_epi8(1), k85 = _mm256_set1_epi16(85);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  for (; i + 32 + kReadAhead <= n; i += 32) {
    __m256i m[4];
    for (int j = 0; j < 4; ++j) {
      // (b0 + b1, b2) in 16 bits, then (b0 + b1 + b2) * 85 in 32 bits.
      const __m256i pairs = _mm256_maddubs_epi16(LoadPixels8(s + 3 * (i + 8 * j)), ones);
      m[j] = _mm256_srli_epi32(_mm256_madd_epi16(pairs, k85), 8);
    }
    const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(m[0], m[1]), _mm256_packus_epi32(m[2], m[3]));
    Put<Stream>(d + i, _mm256_permutevar8x32_epi32(bytes, order));
  }
  PlainC24ToBw8(s + 3 * i, d + i, n - i);
}

// Sixteen 3-byte pixels (reading 8 bytes past them) as two vectors of
// 16-bit words in the order of PackedOrder: L = b0 | b1 << 8 and H = b2.
inline void LoadWordPairs16(const std::uint8_t* s, __m256i& l, __m256i& h) {
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
  // Per lane of four pixels: their (b0, b1) words, then their (b2, 0) words.
  const __m256i split = _mm256_setr_epi8(0, 1, 3, 4, 6, 7, 9, 10, 2, -128, 5, -128, 8, -128, 11, -128,  //
                                         0, 1, 3, 4, 6, 7, 9, 10, 2, -128, 5, -128, 8, -128, 11, -128);
  const __m256i v0 = _mm256_shuffle_epi8(
      _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)), lanes), split);
  const __m256i v1 = _mm256_shuffle_epi8(
      _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 24)), lanes), split);
  l = _mm256_unpacklo_epi64(v0, v1);  // pixels 0-3, 8-11 | 4-7, 12-15
  h = _mm256_unpackhi_epi64(v0, v1);
}
// Packed words from L and H: (L >> 3) & 0x1F | (L >> kR1) & kM1 | (H << kL2) & kM2,
// put back in pixel order.
template <int kR1, int kM1, int kL2, int kM2>
inline __m256i PackedWords16(const std::uint8_t* s) {
  __m256i l, h;
  LoadWordPairs16(s, l, h);
  const __m256i w = _mm256_or_si256(
      _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(l, 3), _mm256_set1_epi16(0x1F)),
                      _mm256_and_si256(_mm256_srli_epi16(l, kR1), _mm256_set1_epi16(static_cast<short>(kM1)))),
      _mm256_and_si256(_mm256_slli_epi16(h, kL2), _mm256_set1_epi16(static_cast<short>(kM2))));
  return _mm256_permute4x64_epi64(w, 0xD8);
}

template <bool Stream>
void C24ToC15(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  std::size_t i = 0;
  if constexpr (Stream) {
    i = HeadToAlign<2>(d, n);
    PlainC24ToC15(s, d, i);
  }
  const __m256i keep = _mm256_set1_epi16(static_cast<short>(0x8000));
  for (; i + 16 + kReadAhead <= n; i += 16) {
    const __m256i w = PackedWords16<6, 0x3E0, 7, 0x7C00>(s + 3 * i);
    auto* o = reinterpret_cast<__m256i*>(d + 2 * i);
    Put<Stream>(d + 2 * i, _mm256_or_si256(w, _mm256_and_si256(_mm256_loadu_si256(o), keep)));
  }
  PlainC24ToC15(s + 3 * i, d + 2 * i, n - i);
}

template <bool Stream>
void C24ToC16(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  std::size_t i = 0;
  if constexpr (Stream) {
    i = HeadToAlign<2>(d, n);
    PlainC24ToC16(s, d, i);
  }
  for (; i + 16 + kReadAhead <= n; i += 16) {
    const __m256i w = PackedWords16<5, 0x7E0, 8, 0xF800>(s + 3 * i);
    Put<Stream>(d + 2 * i, w);
  }
  PlainC24ToC16(s + 3 * i, d + 2 * i, n - i);
}

// Shuffle masks that build 3-byte pixels from a lane of eight pixels held as
// 16-bit words L = b0 | b1 << 8 and H = b2 (low byte of each word): output
// bytes [first, first + 16) of the lane's 24, -128 past the 24th.
constexpr Mask PixelBytesMask(int first, bool fromH) {
  Mask m{};
  for (int p = 0; p < 16; ++p) {
    const int j = first + p, pixel = j / 3, k = j % 3;
    const bool take = j < 24 && (fromH ? k == 2 : k < 2);
    m[p] = static_cast<std::int8_t>(take ? 2 * pixel + (fromH ? 0 : k) : -128);
  }
  return m;
}
constexpr Mask kFrontL = PixelBytesMask(0, false), kFrontH = PixelBytesMask(0, true);
constexpr Mask kBackL = PixelBytesMask(16, false), kBackH = PixelBytesMask(16, true);

inline __m256i Twice(const Mask& m) { return _mm256_broadcastsi128_si256(M(m)); }

// Sixteen packed words to 48 bytes of 3-byte pixels, each field moved to the
// top of its byte: b0 = (w << 3) & 0xF8, b1 << 8 = (w << kL1) & kM1, b2 = (w >> kR2) & 0xF8.
template <bool Stream, int kL1, int kM1, int kR2>
inline void WordsToPixels16(const std::uint8_t* s, std::uint8_t* d) {
  const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
  const __m256i f8 = _mm256_set1_epi16(0xF8);
  const __m256i lo =
      _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(w, 3), f8),
                      _mm256_and_si256(_mm256_slli_epi16(w, kL1), _mm256_set1_epi16(static_cast<short>(kM1))));
  const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(w, kR2), f8);
  // Per lane: front = output bytes 0-15, back = bytes 16-23 of that lane's eight pixels.
  const __m256i front =
      _mm256_or_si256(_mm256_shuffle_epi8(lo, Twice(kFrontL)), _mm256_shuffle_epi8(hi, Twice(kFrontH)));
  const __m256i back = _mm256_or_si256(_mm256_shuffle_epi8(lo, Twice(kBackL)), _mm256_shuffle_epi8(hi, Twice(kBackH)));
  const __m128i f0 = _mm256_castsi256_si128(front), f1 = _mm256_extracti128_si256(front, 1);
  const __m128i b0 = _mm256_castsi256_si128(back), b1 = _mm256_extracti128_si256(back, 1);
  // 48 bytes: f0 (16) | b0 (8) f1 (first 8) | f1 (last 8) b1 (8).
  const __m128i out[3] = {f0, _mm_unpacklo_epi64(b0, f1), _mm_unpacklo_epi64(_mm_srli_si128(f1, 8), b1)};
  for (int k = 0; k < 3; ++k) {
    if constexpr (Stream) _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16 * k), out[k]);
    else _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * k), out[k]);
  }
}

template <bool Stream, int kL1, int kM1, int kR2, void (*Plain)(const std::uint8_t*, std::uint8_t*, std::size_t)>
void WordsToC24(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  std::size_t i = 0;
  if constexpr (Stream) {
    while (i < n && (reinterpret_cast<std::uintptr_t>(d + 3 * i) & 15) != 0) ++i;
    Plain(s, d, i);
  }
  for (; i + 16 <= n; i += 16) WordsToPixels16<Stream, kL1, kM1, kR2>(s + 2 * i, d + 3 * i);
  Plain(s + 2 * i, d + 3 * i, n - i);
}

}  // namespace

namespace simd_avx2 {
ConvertRowFn ConvertRow(ConvertKind kind, bool stream) {
  switch (kind) {
    case ConvertKind::kBw8ToC24: return &Bw8ToC24;
    case ConvertKind::kC24ToBw8: return stream ? &C24ToBw8<true> : &C24ToBw8<false>;
    case ConvertKind::kC24ToC15: return stream ? &C24ToC15<true> : &C24ToC15<false>;
    case ConvertKind::kC15ToC24:
      return stream ? &WordsToC24<true, 6, 0xF800, 7, PlainC15ToC24> : &WordsToC24<false, 6, 0xF800, 7, PlainC15ToC24>;
    case ConvertKind::kC24ToC16: return stream ? &C24ToC16<true> : &C24ToC16<false>;
    case ConvertKind::kC16ToC24:
      return stream ? &WordsToC24<true, 5, 0xFC00, 8, PlainC16ToC24> : &WordsToC24<false, 5, 0xFC00, 8, PlainC16ToC24>;
  }
  return nullptr;
}
}  // namespace simd_avx2

}  // namespace lumarix::imaging
