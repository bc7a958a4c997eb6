// Split / merge / extract / insert kernels for packed 3-byte pixels.
#include <immintrin.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "Cpu.h"
#include "components/ClrRows_internal.h"

namespace lumarix::clr {

namespace {

// ---- plain reference forms ----
void SplitPlain(const YC24* s, YBW8* d2, YBW8* d1, YBW8* d0, int n) {
  for (int i = 0; i < n; ++i) {
    d2[i] = s[i].b[2];
    d1[i] = s[i].b[1];
    d0[i] = s[i].b[0];
  }
}
void MergePlain(const YBW8* s2, const YBW8* s1, const YBW8* s0, YC24* d, int n) {
  for (int i = 0; i < n; ++i) {
    d[i].b[0] = s0[i];
    d[i].b[1] = s1[i];
    d[i].b[2] = s2[i];
  }
}
void ExtractPlain(const YC24* s, YBW8* d, int b, int n) {
  for (int i = 0; i < n; ++i) d[i] = s[i].b[b];
}
void InsertPlain(const YBW8* s, YC24* d, int b, int n) {
  for (int i = 0; i < n; ++i) d[i].b[b] = s[i];
}

// ---- shuffle masks for 16 pixels = 48 bytes = three 16-byte vectors ----
using Mask = std::array<std::int8_t, 16>;

// Gathers byte `channel` of the 16 pixels from source vector `part`.
constexpr Mask GatherMask(int channel, int part) {
  Mask m{};
  for (int i = 0; i < 16; ++i) {
    const int p = 3 * i + channel;
    m[i] = (p / 16 == part) ? static_cast<std::int8_t>(p % 16) : static_cast<std::int8_t>(-128);
  }
  return m;
}
// Scatters plane `channel` (16 pixels) into output vector `part`.
constexpr Mask ScatterMask(int channel, int part) {
  Mask m{};
  for (int j = 0; j < 16; ++j) {
    const int p = 16 * part + j;
    m[j] = (p % 3 == channel) ? static_cast<std::int8_t>(p / 3) : static_cast<std::int8_t>(-128);
  }
  return m;
}
constexpr auto MakeGather() {
  std::array<std::array<Mask, 3>, 3> g{};
  for (int c = 0; c < 3; ++c)
    for (int p = 0; p < 3; ++p) g[c][p] = GatherMask(c, p);
  return g;
}
constexpr auto MakeScatter() {
  std::array<std::array<Mask, 3>, 3> s{};
  for (int c = 0; c < 3; ++c)
    for (int p = 0; p < 3; ++p) s[c][p] = ScatterMask(c, p);
  return s;
}
alignas(16) constexpr auto kGather = MakeGather();
alignas(16) constexpr auto kScatter = MakeScatter();

__attribute__((target("ssse3"))) inline __m128i M(const Mask& m) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.data()));
}

// The three masks that gather one channel, loaded once per row (stores
// through byte pointers would otherwise force the compiler to reload them).
struct GatherMasks {
  __m128i m[3];
};
__attribute__((target("ssse3"))) inline GatherMasks LoadGather(int ch) {
  return {{M(kGather[ch][0]), M(kGather[ch][1]), M(kGather[ch][2])}};
}
__attribute__((target("ssse3"))) inline __m128i Gather(__m128i a, __m128i b, __m128i c, const GatherMasks& g) {
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, g.m[0]), _mm_shuffle_epi8(b, g.m[1])),
                      _mm_shuffle_epi8(c, g.m[2]));
}

// AVX2: 32 pixels a step. Lane 0 of each register holds pixels 0-15 and
// lane 1 pixels 16-31, so the 128-bit masks serve both lanes unchanged.
__attribute__((target("avx2"))) inline __m256i M2(const Mask& m) { return _mm256_broadcastsi128_si256(M(m)); }
__attribute__((target("avx2"))) inline __m256i Load2(const unsigned char* lo, const unsigned char* hi) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), 1);
}
__attribute__((target("avx2"))) inline void Store2(unsigned char* lo, unsigned char* hi, __m256i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lo), _mm256_castsi256_si128(v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(hi), _mm256_extracti128_si256(v, 1));
}
// Split and merge of 32 pixels with two lane permutes, six byte blends and
// three shuffles, so that few operations compete for the shuffle port.
// Registers: A = bytes [0-15 | 64-79], B = [16-31 | 80-95], C = [32-47 | 48-63]
// of the 96 bytes; in lane 0 they hold the thirds k = 0, 1, 2 of pixels 0-15,
// in lane 1 the thirds k = 1, 2, 0 of pixels 16-31. Byte j of third k holds
// channel (k + j) mod 3, so channel c sits at byte j of third (c - j) mod 3.
using Mask32 = std::array<std::int8_t, 32>;
constexpr int ThirdOf(int c, int j) { return ((c - j) % 3 + 3) % 3; }
// Blend selector: high bit where channel c comes from register `reg` (1 = B, 2 = C).
constexpr Mask32 SplitSelect(int c, int reg) {
  Mask32 m{};
  for (int lane = 0; lane < 2; ++lane)
    for (int j = 0; j < 16; ++j) {
      const int k = ThirdOf(c, j);
      const int r = lane == 0 ? k : (k + 2) % 3;  // lane 1: third 0 in C, 1 in A, 2 in B
      m[16 * lane + j] = r == reg ? static_cast<std::int8_t>(-128) : 0;
    }
  return m;
}
// Orders the blended bytes of channel c by pixel: pixel i sits at byte (3i + c) mod 16.
constexpr Mask32 SplitOrder(int c) {
  Mask32 m{};
  for (int lane = 0; lane < 2; ++lane)
    for (int i = 0; i < 16; ++i) m[16 * lane + i] = static_cast<std::int8_t>((3 * i + c) % 16);
  return m;
}
// Merge: plane c shuffled so that byte j holds pixel (16k + j) / 3 of third k = (c - j) mod 3.
constexpr Mask32 MergeOrder(int c) {
  Mask32 m{};
  for (int lane = 0; lane < 2; ++lane)
    for (int j = 0; j < 16; ++j) m[16 * lane + j] = static_cast<std::int8_t>((16 * ThirdOf(c, j) + j) / 3);
  return m;
}
// Output third k takes byte j from shuffled plane (k + j) mod 3.
constexpr Mask32 MergeSelect(int k, int plane) {
  Mask32 m{};
  for (int lane = 0; lane < 2; ++lane)
    for (int j = 0; j < 16; ++j) m[16 * lane + j] = (k + j) % 3 == plane ? static_cast<std::int8_t>(-128) : 0;
  return m;
}
template <class F>
constexpr auto Table3(F f) {
  std::array<Mask32, 3> t{};
  for (int i = 0; i < 3; ++i) t[i] = f(i);
  return t;
}
alignas(32) constexpr auto kSplitB = Table3([](int c) { return SplitSelect(c, 1); });
alignas(32) constexpr auto kSplitC = Table3([](int c) { return SplitSelect(c, 2); });
alignas(32) constexpr auto kSplitOrder = Table3(SplitOrder);
alignas(32) constexpr auto kMergeOrder = Table3(MergeOrder);
alignas(32) constexpr auto kMerge1 = Table3([](int k) { return MergeSelect(k, 1); });
alignas(32) constexpr auto kMerge2 = Table3([](int k) { return MergeSelect(k, 2); });

__attribute__((target("avx2"))) inline __m256i L(const Mask32& m) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m.data()));
}

struct SplitMasks {
  __m256i b, c, order;
};
__attribute__((target("avx2"))) inline SplitMasks LoadSplit(int ch) {
  return {L(kSplitB[ch]), L(kSplitC[ch]), L(kSplitOrder[ch])};
}
__attribute__((target("avx2"))) inline __m256i Channel(__m256i a, __m256i b, __m256i c, const SplitMasks& m) {
  return _mm256_shuffle_epi8(_mm256_blendv_epi8(_mm256_blendv_epi8(a, b, m.b), c, m.c), m.order);
}
__attribute__((target("avx2"))) inline void Thirds(const unsigned char* p, __m256i& a, __m256i& b, __m256i& c) {
  const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const __m256i x2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64));
  a = _mm256_permute2x128_si256(x0, x2, 0x20);
  b = _mm256_permute2x128_si256(x0, x2, 0x31);
}

// Streaming stores write past the caches: for results far larger than the
// caches they save the reads that ordinary stores make of every line they
// fill. They need 32-byte aligned addresses; FinishStreaming orders them.
template <bool Stream>
__attribute__((target("avx2"))) inline void Store(void* p, __m256i v) {
  if constexpr (Stream) {
    _mm256_stream_si256(static_cast<__m256i*>(p), v);
  } else {
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
  }
}
inline bool Aligned32(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 31) == 0; }

template <bool Stream>
__attribute__((target("avx2"))) int SplitAvx2(const YC24* s, YBW8* d2, YBW8* d1, YBW8* d0, int n) {
  const auto* in = reinterpret_cast<const unsigned char*>(s);
  const SplitMasks m0 = LoadSplit(0), m1 = LoadSplit(1), m2 = LoadSplit(2);
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i a, b, c;
    Thirds(in + 3 * i, a, b, c);
    Store<Stream>(d0 + i, Channel(a, b, c, m0));
    Store<Stream>(d1 + i, Channel(a, b, c, m1));
    Store<Stream>(d2 + i, Channel(a, b, c, m2));
  }
  return i;
}

template <bool Stream>
__attribute__((target("avx2"))) int ExtractAvx2(const YC24* s, YBW8* d, int ch, int n) {
  const auto* in = reinterpret_cast<const unsigned char*>(s);
  const SplitMasks m = LoadSplit(ch);
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i a, b, c;
    Thirds(in + 3 * i, a, b, c);
    Store<Stream>(d + i, Channel(a, b, c, m));
  }
  return i;
}

template <bool Stream>
__attribute__((target("avx2"))) int MergeAvx2(const YBW8* s2, const YBW8* s1, const YBW8* s0, YC24* d, int n) {
  auto* out = reinterpret_cast<unsigned char*>(d);
  const __m256i o0 = L(kMergeOrder[0]), o1 = L(kMergeOrder[1]), o2 = L(kMergeOrder[2]);
  const __m256i a1 = L(kMerge1[0]), b1 = L(kMerge1[1]), c1 = L(kMerge1[2]);
  const __m256i a2 = L(kMerge2[0]), b2 = L(kMerge2[1]), c2 = L(kMerge2[2]);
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

__attribute__((target("avx2"))) int InsertAvx2(const YBW8* s, YC24* d, int ch, int n) {
  auto* out = reinterpret_cast<unsigned char*>(d);
  __m256i mask[3], take[3];
  for (int part = 0; part < 3; ++part) {
    mask[part] = M2(kScatter[ch][part]);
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

__attribute__((target("ssse3"))) int SplitVector(const YC24* s, YBW8* d2, YBW8* d1, YBW8* d0, int n) {
  const auto* in = reinterpret_cast<const unsigned char*>(s);
  const GatherMasks g0 = LoadGather(0), g1 = LoadGather(1), g2 = LoadGather(2);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i + 32));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d0 + i), Gather(a, b, c, g0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d1 + i), Gather(a, b, c, g1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d2 + i), Gather(a, b, c, g2));
  }
  return i;
}

__attribute__((target("ssse3"))) int ExtractVector(const YC24* s, YBW8* d, int ch, int n) {
  const auto* in = reinterpret_cast<const unsigned char*>(s);
  const GatherMasks g = LoadGather(ch);
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * i + 32));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), Gather(a, b, c, g));
  }
  return i;
}

__attribute__((target("ssse3"))) int MergeVector(const YBW8* s2, const YBW8* s1, const YBW8* s0, YC24* d, int n) {
  auto* out = reinterpret_cast<unsigned char*>(d);
  __m128i m[3][3];
  for (int c = 0; c < 3; ++c)
    for (int part = 0; part < 3; ++part) m[c][part] = M(kScatter[c][part]);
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

__attribute__((target("ssse3"))) int InsertVector(const YBW8* s, YC24* d, int ch, int n) {
  auto* out = reinterpret_cast<unsigned char*>(d);
  __m128i masks[3], takes[3];
  for (int part = 0; part < 3; ++part) {
    masks[part] = M(kScatter[ch][part]);
    // Lanes that receive the plane: mask bytes without the high bit.
    takes[part] = _mm_cmpgt_epi8(masks[part], _mm_set1_epi8(-1));
  }
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    for (int part = 0; part < 3; ++part) {
      const __m128i mask = masks[part];
      const __m128i take = takes[part];
      __m128i* q = reinterpret_cast<__m128i*>(out + 3 * i + 16 * part);
      const __m128i old = _mm_loadu_si128(q);
      _mm_storeu_si128(q, _mm_or_si128(_mm_andnot_si128(take, old), _mm_shuffle_epi8(p, mask)));
    }
  }
  return i;
}

}  // namespace

void FinishStreaming() { _mm_sfence(); }

bool UseVectorRows() { return YGetMMX() != 0 && platform::CpuHasSsse3(); }

void SplitRow(const YC24* s, YBW8* d2, YBW8* d1, YBW8* d0, int n, bool stream) {
  int done = 0;
  if (UseVectorRows()) {
    if (platform::CpuHasAvx2()) {
      done = stream && Aligned32(d0) && Aligned32(d1) && Aligned32(d2) ? SplitAvx2<true>(s, d2, d1, d0, n)
                                                                       : SplitAvx2<false>(s, d2, d1, d0, n);
    }
    done += SplitVector(s + done, d2 + done, d1 + done, d0 + done, n - done);
  }
  SplitPlain(s + done, d2 + done, d1 + done, d0 + done, n - done);
}
void MergeRow(const YBW8* s2, const YBW8* s1, const YBW8* s0, YC24* d, int n, bool stream) {
  int done = 0;
  if (UseVectorRows()) {
    if (platform::CpuHasAvx2()) {
      done = stream && Aligned32(d) ? MergeAvx2<true>(s2, s1, s0, d, n) : MergeAvx2<false>(s2, s1, s0, d, n);
    }
    done += MergeVector(s2 + done, s1 + done, s0 + done, d + done, n - done);
  }
  MergePlain(s2 + done, s1 + done, s0 + done, d + done, n - done);
}
void ExtractRow(const YC24* s, YBW8* d, int b, int n, bool stream) {
  int done = 0;
  if (UseVectorRows()) {
    if (platform::CpuHasAvx2()) done = stream && Aligned32(d) ? ExtractAvx2<true>(s, d, b, n) : ExtractAvx2<false>(s, d, b, n);
    done += ExtractVector(s + done, d + done, b, n - done);
  }
  ExtractPlain(s + done, d + done, b, n - done);
}
void InsertRow(const YBW8* s, YC24* d, int b, int n) {
  int done = 0;
  if (UseVectorRows()) {
    if (platform::CpuHasAvx2()) done = InsertAvx2(s, d, b, n);
    done += InsertVector(s + done, d + done, b, n - done);
  }
  InsertPlain(s + done, d + done, b, n - done);
}

}  // namespace lumarix::clr
