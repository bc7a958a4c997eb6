// The row lookup: plain reference and the choice of the vector body.
#include "lookup/LutRows.h"

#include <cstdint>

#include "core/Alias.h"
#include "core/Simd.h"

namespace lumarix::imaging {

void PlainLutRow(const std::uint8_t* table, const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  std::size_t i = 0;
  // Eight independent lookups per step; all loads of a group precede its
  // stores, so the row may be mapped in place.
  for (; i + 8 <= n; i += 8) {
    const std::uint8_t v0 = table[s[i]], v1 = table[s[i + 1]], v2 = table[s[i + 2]], v3 = table[s[i + 3]];
    const std::uint8_t v4 = table[s[i + 4]], v5 = table[s[i + 5]], v6 = table[s[i + 6]], v7 = table[s[i + 7]];
    d[i] = v0;
    d[i + 1] = v1;
    d[i + 2] = v2;
    d[i + 3] = v3;
    d[i + 4] = v4;
    d[i + 5] = v5;
    d[i + 6] = v6;
    d[i + 7] = v7;
  }
  for (; i < n; ++i) d[i] = table[s[i]];
}

RowLut::RowLut(const std::uint8_t* table) : table_(table), vector_(core::simd::Active() == core::simd::Level::kAvx2) {
  if (vector_) simd_avx2::PrepareLut(table, tables_);
}

void RowLut::Map(const std::uint8_t* s, std::uint8_t* d, std::size_t n) const {
  std::size_t i = 0;
  // No 128-bit body: sixteen shuffles per sixteen pixels lose to the plain
  // lookup.
  if (vector_ && n >= 32) {
    if (core::BytesApart(s, n, d, n)) {
      // Rows apart: vector steps cover the whole row, the first and last
      // overlapping their neighbours (the same bytes written twice).
      simd_avx2::LutSeparateRow(tables_, s, d, n);
      return;
    }
    // In place: each byte is read once, before it is written. The vector
    // body starts where the destination is 64-byte aligned: stores that
    // straddle cache lines cost about twice as much.
    const std::size_t head = (64 - reinterpret_cast<std::uintptr_t>(d) % 64) % 64;
    if (n >= head + 32) {
      PlainLutRow(table_, s, d, head);
      i = head + simd_avx2::LutRow(tables_, s + head, d + head, n - head);
    }
  }
  PlainLutRow(table_, s + i, d + i, n - i);
}

void LutRow(const std::uint8_t* table, const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  if (n < 32 || core::simd::Active() != core::simd::Level::kAvx2) {
    PlainLutRow(table, s, d, n);
    return;
  }
  RowLut(table).Map(s, d, n);
}

}  // namespace lumarix::imaging
