// Byte-shuffle masks of the split / merge / extract / insert bodies, built at
// compile time. Included only by the vector body files; internal linkage.
//
// 16 pixels are 48 bytes, three 16-byte vectors ("parts"). The AVX2 bodies
// hold pixels 0-15 in lane 0 and 16-31 in lane 1 of a register, so the
// 128-bit masks serve both lanes unchanged.
#pragma once
#include <cstdint>

namespace lumarix::clr {
namespace {

struct Mask16 {
  std::int8_t b[16];
};
struct Mask32 {
  std::int8_t b[32];
};
template <class M>
struct Masks3 {
  M m[3];
};
template <class M>
struct Masks3x3 {
  Masks3<M> m[3];
};

constexpr std::int8_t kZeroLane = -128;  // a shuffle index that writes 0

// Gathers byte `channel` of the 16 pixels from source vector `part`.
constexpr Mask16 GatherMask(int channel, int part) {
  Mask16 m{};
  for (int i = 0; i < 16; ++i) {
    const int p = 3 * i + channel;
    m.b[i] = (p / 16 == part) ? static_cast<std::int8_t>(p % 16) : kZeroLane;
  }
  return m;
}
// Scatters plane `channel` (16 pixels) into output vector `part`.
constexpr Mask16 ScatterMask(int channel, int part) {
  Mask16 m{};
  for (int j = 0; j < 16; ++j) {
    const int p = 16 * part + j;
    m.b[j] = (p % 3 == channel) ? static_cast<std::int8_t>(p / 3) : kZeroLane;
  }
  return m;
}
template <class F>
constexpr Masks3x3<Mask16> Table3x3(F f) {
  Masks3x3<Mask16> t{};
  for (int c = 0; c < 3; ++c)
    for (int p = 0; p < 3; ++p) t.m[c].m[p] = f(c, p);
  return t;
}
// [channel][part]
alignas(16) constexpr Masks3x3<Mask16> kGather = Table3x3(GatherMask);
alignas(16) constexpr Masks3x3<Mask16> kScatter = Table3x3(ScatterMask);

// AVX2 split and merge of 32 pixels with two lane permutes, six byte blends
// and three shuffles, so that few operations compete for the shuffle port.
// Registers: A = bytes [0-15 | 64-79], B = [16-31 | 80-95], C = [32-47 | 48-63]
// of the 96 bytes; in lane 0 they hold the thirds k = 0, 1, 2 of pixels 0-15,
// in lane 1 the thirds k = 1, 2, 0 of pixels 16-31. Byte j of third k holds
// channel (k + j) mod 3, so channel c sits at byte j of third (c - j) mod 3.
constexpr int ThirdOf(int c, int j) { return ((c - j) % 3 + 3) % 3; }
// Blend selector: high bit where channel c comes from register `reg` (1 = B, 2 = C).
constexpr Mask32 SplitSelect(int c, int reg) {
  Mask32 m{};
  for (int lane = 0; lane < 2; ++lane)
    for (int j = 0; j < 16; ++j) {
      const int k = ThirdOf(c, j);
      const int r = lane == 0 ? k : (k + 2) % 3;  // lane 1: third 0 in C, 1 in A, 2 in B
      m.b[16 * lane + j] = r == reg ? kZeroLane : 0;
    }
  return m;
}
// Orders the blended bytes of channel c by pixel: pixel i sits at byte (3i + c) mod 16.
constexpr Mask32 SplitOrder(int c) {
  Mask32 m{};
  for (int lane = 0; lane < 2; ++lane)
    for (int i = 0; i < 16; ++i) m.b[16 * lane + i] = static_cast<std::int8_t>((3 * i + c) % 16);
  return m;
}
// Merge: plane c shuffled so that byte j holds pixel (16k + j) / 3 of third k = (c - j) mod 3.
constexpr Mask32 MergeOrder(int c) {
  Mask32 m{};
  for (int lane = 0; lane < 2; ++lane)
    for (int j = 0; j < 16; ++j) m.b[16 * lane + j] = static_cast<std::int8_t>((16 * ThirdOf(c, j) + j) / 3);
  return m;
}
// Output third k takes byte j from shuffled plane (k + j) mod 3.
constexpr Mask32 MergeSelect(int k, int plane) {
  Mask32 m{};
  for (int lane = 0; lane < 2; ++lane)
    for (int j = 0; j < 16; ++j) m.b[16 * lane + j] = (k + j) % 3 == plane ? kZeroLane : 0;
  return m;
}
template <class F>
constexpr Masks3<Mask32> Table3(F f) {
  Masks3<Mask32> t{};
  for (int i = 0; i < 3; ++i) t.m[i] = f(i);
  return t;
}
alignas(32) constexpr Masks3<Mask32> kSplitB = Table3([](int c) { return SplitSelect(c, 1); });
alignas(32) constexpr Masks3<Mask32> kSplitC = Table3([](int c) { return SplitSelect(c, 2); });
alignas(32) constexpr Masks3<Mask32> kSplitOrder = Table3(SplitOrder);
alignas(32) constexpr Masks3<Mask32> kMergeOrder = Table3(MergeOrder);
alignas(32) constexpr Masks3<Mask32> kMerge1 = Table3([](int k) { return MergeSelect(k, 1); });
alignas(32) constexpr Masks3<Mask32> kMerge2 = Table3([](int k) { return MergeSelect(k, 2); });

}  // namespace
}  // namespace lumarix::clr
