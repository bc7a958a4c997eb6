// Plain workers of the precomputed unwarp and the choice of body by level.
#include "world/UnwarpRows.h"

#include "core/Simd.h"

namespace lumarix::shapes {

namespace {

// B is the number of bytes per pixel: 1 for BW8, 3 for C24.
template <int B>
inline void Nearest(const UnwarpSource& s, const YSubPixel64* map, std::uint8_t* dst, int n) {
  for (int i = 0; i < n; ++i) {
    // The cast keeps bits 0-31 as an unsigned offset, so an element marked outside (0x80000000)
    // becomes 2147483648. The single comparison with maxNearest then rejects it together with any
    // other offset past the last pixel.
    const std::uint32_t off = static_cast<std::uint32_t>(map[i].u64);
    if (s.nearestOk && off <= s.maxNearest) {
      for (int c = 0; c < B; ++c) dst[i * B + c] = s.base[off + c];
    } else {
      for (int c = 0; c < B; ++c) dst[i * B + c] = 0;
    }
  }
}

template <int B>
inline void Bilinear(const UnwarpSource& s, const YSubPixel64* map, std::uint8_t* dst, int n) {
  for (int i = 0; i < n; ++i) {
    const std::uint64_t e = map[i].u64;
    const std::uint32_t off = static_cast<std::uint32_t>(e);
    // maxBilinear is the last start whose right and lower neighbours still exist, so p[B + c] and
    // q[B + c] below stay inside the source.
    if (!s.bilinearOk || off > s.maxBilinear) {
      for (int c = 0; c < B; ++c) dst[i * B + c] = 0;
      continue;
    }
    const std::uint32_t fx = (e >> 32) & 0xFF, fy = (e >> 48) & 0xFF;
    const std::uint8_t* p = s.base + off;
    const std::uint8_t* q = p + s.pitch;
    for (int c = 0; c < B; ++c) {
      const std::uint32_t top = p[c] * (256 - fx) + p[B + c] * fx;
      const std::uint32_t bottom = q[c] * (256 - fx) + q[B + c] * fx;
      // The weights add up to 256 * 256, so the shift by 16 normalises the sum and drops the
      // remainder. The largest sum, 255 * 65536, fits in 32 bits. With p = 10 and 20, fx = 128 and
      // fy = 0, top is 3840 and the result 15.
      dst[i * B + c] = static_cast<std::uint8_t>((top * (256 - fy) + bottom * fy) >> 16);
    }
  }
}

}  // namespace

void NearestRowBW8Plain(const UnwarpSource& s, const YSubPixel64* map, std::uint8_t* dst, int n) {
  Nearest<1>(s, map, dst, n);
}
void BilinearRowBW8Plain(const UnwarpSource& s, const YSubPixel64* map, std::uint8_t* dst, int n) {
  Bilinear<1>(s, map, dst, n);
}

void NearestRowBW8(const UnwarpSource& s, const YSubPixel64* map, std::uint8_t* dst, int n) {
  // The AVX2 body finishes its row through the Plain function, not through this one, which would
  // send it straight back.
  if (core::simd::Active() == core::simd::Level::kAvx2) return simd_avx2::NearestRowBW8(s, map, dst, n);
  Nearest<1>(s, map, dst, n);
}
void BilinearRowBW8(const UnwarpSource& s, const YSubPixel64* map, std::uint8_t* dst, int n) {
  if (core::simd::Active() == core::simd::Level::kAvx2) return simd_avx2::BilinearRowBW8(s, map, dst, n);
  Bilinear<1>(s, map, dst, n);
}
void NearestRowC24(const UnwarpSource& s, const YSubPixel64* map, std::uint8_t* dst, int n) {
  Nearest<3>(s, map, dst, n);
}
void BilinearRowC24(const UnwarpSource& s, const YSubPixel64* map, std::uint8_t* dst, int n) {
  Bilinear<3>(s, map, dst, n);
}

}  // namespace lumarix::shapes
