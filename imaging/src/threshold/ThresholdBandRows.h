// Rows of the band thresholds: the three-level grey threshold and the
// colour box. The plain workers are the reference; the vector bodies map a
// prefix of the row and return its length, the plain worker finishes it.
#pragma once
#include <cstdint>

namespace lumarix::imaging {

// Grey band: d = lowValue where s < low, else highValue where s > high, else
// midValue. Comparisons are unsigned 32-bit (a low above 255 catches every
// pixel not above high; the low value wins where both hold).
struct Band {
  unsigned low, high;
  std::uint8_t lowValue, midValue, highValue;
};
void BandRowPlain(const std::uint8_t* s, std::uint8_t* d, int n, const Band& band);
// `stream` lets the AVX2 body store past the caches; the operation then
// fences once after its last row.
int BandRowSimd(const std::uint8_t* s, std::uint8_t* d, int n, const Band& band, bool stream = false);

// Colour box over 3-byte pixels: d = accept where every byte of the pixel
// lies between the same bytes of lo and hi (both included), else reject. A
// byte of lo above that of hi admits nothing.
struct Box {
  std::uint8_t lo[3], hi[3];
  std::uint8_t reject, accept;
};
void BoxRowPlain(const std::uint8_t* s, std::uint8_t* d, int n, const Box& box);
int BoxRowSimd(const std::uint8_t* s, std::uint8_t* d, int n, const Box& box);

namespace simd_sse2 {
int BandRow(const std::uint8_t* s, std::uint8_t* d, int n, const Band& band);
}  // namespace simd_sse2
namespace simd_ssse3 {
int BoxRow(const std::uint8_t* s, std::uint8_t* d, int n, const Box& box);
}  // namespace simd_ssse3
namespace simd_avx2 {
int BandRow(const std::uint8_t* s, std::uint8_t* d, int n, const Band& band, bool stream);
int BoxRow(const std::uint8_t* s, std::uint8_t* d, int n, const Box& box);
}  // namespace simd_avx2

}  // namespace lumarix::imaging
