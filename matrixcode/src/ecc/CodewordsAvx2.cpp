// AVX2 body of the codeword reading: a codeword's eight modules gathered
// at once, most significant first after a reversal of the lanes.
#include <immintrin.h>

#include "ecc/Codewords.h"

namespace lumarix::mxc::simd_avx2 {

namespace {
// The ink bits of codeword cw, most significant first.
struct InkReader {
  const std::uint16_t* cells;
  const unsigned char* grid;
  // The movemask puts lane 0 into bit 0, so the lanes are reversed to bring a codeword's first
  // module to bit 7.
  __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  // Reading from three bytes before a module puts it in the top byte of the little-endian lane,
  // and nothing past the module is touched.
  __m256i three = _mm256_set1_epi32(3), top = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  __m256i inkTop;
  InkReader(const std::uint16_t* c, const unsigned char* g, unsigned char ink)
      : cells(c), grid(g), inkTop(_mm256_set1_epi32(static_cast<int>(static_cast<unsigned>(ink) << 24))) {}
  unsigned operator()(int cw) const {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 8 * cw));
    const __m256i at = _mm256_permutevar8x32_epi32(_mm256_sub_epi32(_mm256_cvtepu16_epi32(c), three), reverse);
    const __m256i v = _mm256_i32gather_epi32(reinterpret_cast<const int*>(grid), at, 1);
    // The other three bytes are masked off first, since the comparison covers whole lanes. With
    // only the first and last modules in ink, the result is 0x81.
    const __m256i isInk = _mm256_cmpeq_epi32(_mm256_and_si256(v, top), inkTop);
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(isInk)));
  }
};
}  // namespace

void ReadCodewords(const std::uint16_t* cells, int codewords, const unsigned char* grid, unsigned char ink,
                   unsigned char* out) {
  const InkReader bits(cells, grid, ink);
  for (int cw = 0; cw < codewords; ++cw) out[cw] = static_cast<unsigned char>(bits(cw));
}

int MarkCodewords(const std::uint16_t* cells, int codewords, unsigned char* grid, unsigned char ink,
                  const unsigned char* buffer) {
  const InkReader bits(cells, grid, ink);
  int marked = 0;
  for (int cw = 0; cw < codewords; ++cw) {
    // Read before any of this codeword's modules are changed. Bits 0xA5 against 0xA4 leave 0x01,
    // so only module b = 7 is turned.
    const unsigned differ = bits(cw) ^ buffer[cw];
    if (differ == 0) continue;
    for (int b = 0; b < 8; ++b) {
      if ((differ & (0x80u >> b)) == 0) continue;
      unsigned char& module = grid[cells[8 * cw + b]];
      // A turned ink module no longer equals ink, so reading the grid again would give different
      // bits.
      module = static_cast<unsigned char>(~module);
      ++marked;
    }
  }
  return marked;
}

}  // namespace lumarix::mxc::simd_avx2
