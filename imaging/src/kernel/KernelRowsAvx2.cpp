// AVX2 bodies of the kernel and median rows: 32 pixels per step.
#include <cstdint>
#include <cstring>

#include "kernel/KernelRows.h"

namespace lumarix::imaging::simd_avx2 {
namespace {
#include "kernel/KernelRowsImpl.h"
}  // namespace

int FixedRow(const FixedTaps& taps, const std::uint8_t* const* rows, std::uint8_t* out, int n) {
  return FixedRowAny<32>(taps, rows, out, n);
}
int MedianRow(const std::uint8_t* const* rows, std::uint8_t* out, int n) { return MedianRowL<32>(rows, out, n); }
int WeightedColumns(const std::uint8_t* const* rows, const std::uint16_t* wv, int taps, std::uint16_t* col, int n) {
  return WeightedColumnsL<32>(rows, wv, taps, col, n);
}
int WeightedRow(const std::uint16_t* col, const std::uint32_t* wh, int taps, std::uint32_t mul, int shift,
                std::uint8_t* out, int n) {
  return WeightedRowL<32>(col, wh, taps, mul, shift, out, n);
}

}  // namespace lumarix::imaging::simd_avx2
