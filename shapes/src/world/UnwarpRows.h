// Rows of the precomputed unwarp: each map element holds the byte offset of
// the sampled source pixel (bits 0-31, signed; any offset outside
// [0, maxOffset] gives black) and, for bilinear maps, the x and y fractions
// in 1/256 pixel (bits 32-47 and 48-63). The plain workers are the
// reference; the vector bodies give the same bytes.
#pragma once
#include <cstdint>

#include "YTypes.h"

namespace lumarix::shapes {

struct UnwarpSource {
  const std::uint8_t* base;   // source pixel (0, 0)
  std::int64_t pitch;         // bytes between rows
  std::uint32_t maxNearest;   // largest offset a nearest sample may read
  std::uint32_t maxBilinear;  // largest offset a bilinear sample may start at
  bool nearestOk;             // false: no sample lies inside (every pixel black)
  bool bilinearOk;
};

inline std::uint64_t PackElement(std::int32_t offset, unsigned fx, unsigned fy) {
  return std::uint64_t{static_cast<std::uint32_t>(offset)} | (std::uint64_t{fx} << 32) | (std::uint64_t{fy} << 48);
}

void NearestRowBW8(const UnwarpSource& s, const YSubPixel64* map, std::uint8_t* dst, int n);
void BilinearRowBW8(const UnwarpSource& s, const YSubPixel64* map, std::uint8_t* dst, int n);
void NearestRowC24(const UnwarpSource& s, const YSubPixel64* map, std::uint8_t* dst, int n);
void BilinearRowC24(const UnwarpSource& s, const YSubPixel64* map, std::uint8_t* dst, int n);

// Plain references (used for row tails by the vector bodies).
void NearestRowBW8Plain(const UnwarpSource& s, const YSubPixel64* map, std::uint8_t* dst, int n);
void BilinearRowBW8Plain(const UnwarpSource& s, const YSubPixel64* map, std::uint8_t* dst, int n);

namespace simd_avx2 {
void NearestRowBW8(const UnwarpSource& s, const YSubPixel64* map, std::uint8_t* dst, int n);
void BilinearRowBW8(const UnwarpSource& s, const YSubPixel64* map, std::uint8_t* dst, int n);
}  // namespace simd_avx2

}  // namespace lumarix::shapes
