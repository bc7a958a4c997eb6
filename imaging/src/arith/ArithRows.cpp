// Choice of the row workers: plain, SSE2 or AVX2.
#include "arith/ArithRows.h"

#include <emmintrin.h>

#include <cstring>

#include "arith/ArithRowsImpl.h"
#include "Cpu.h"
#include "YTypes.h"

namespace lumarix::imaging {

namespace plain {
ByteRowFn BinaryRow(int op) { return RowTables<void>::Binary(op); }
ConstRowFn ConstFirstRow(int op) { return RowTables<void>::First(op); }
ConstRowFn ConstSecondRow(int op) { return RowTables<void>::Second(op); }
}  // namespace plain

std::uint8_t ByteRuleAt(int op, unsigned a, unsigned b, std::uint8_t d) {
  const std::uint8_t s = static_cast<std::uint8_t>(b);
  std::uint8_t out = d;
  if (ByteRowFn f = plain::BinaryRow(op)) {
    const std::uint8_t va = static_cast<std::uint8_t>(a);
    f(&va, &s, &out, 1);
  }
  return out;
}

void StreamFence() { _mm_sfence(); }

SimdLevel BestSimdLevel() {
  static const SimdLevel level = platform::CpuHasAvx2() ? SimdLevel::kAvx2 : SimdLevel::kSse2;
  return level;
}

SimdLevel ActiveSimdLevel() { return YGetMMX() ? BestSimdLevel() : SimdLevel::kNone; }

bool HasSimdBinary(int op) { return SimdRule(op); }
bool HasSimdConst(int op) { return SimdRule(op); }

ByteRowFn BinaryRow(int op, SimdLevel level, bool stream) {
  switch (level) {
    case SimdLevel::kAvx2: return simd_avx2::BinaryRow(op, stream);
    case SimdLevel::kSse2: return simd_sse2::BinaryRow(op, stream);
    default: return plain::BinaryRow(op);
  }
}

ConstRowFn ConstFirstRow(int op, SimdLevel level, bool stream) {
  switch (level) {
    case SimdLevel::kAvx2: return simd_avx2::ConstFirstRow(op, stream);
    case SimdLevel::kSse2: return simd_sse2::ConstFirstRow(op, stream);
    default: return plain::ConstFirstRow(op);
  }
}

ConstRowFn ConstSecondRow(int op, SimdLevel level, bool stream) {
  switch (level) {
    case SimdLevel::kAvx2: return simd_avx2::ConstSecondRow(op, stream);
    case SimdLevel::kSse2: return simd_sse2::ConstSecondRow(op, stream);
    default: return plain::ConstSecondRow(op);
  }
}

namespace {
// The C library's block moves are vectorised for the processor at hand.
void MoveRow(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  if (s != d && n != 0) std::memmove(d, s, n);
}
}  // namespace

// Streaming copies use our own loop with stores past the caches.
UnaryRowFn CopyRow(SimdLevel level, bool stream) {
  if (level == SimdLevel::kNone) return &PlainCopy;
  if (!stream) return &MoveRow;
  return level == SimdLevel::kAvx2 ? simd_avx2::CopyRow(true) : simd_sse2::CopyRow(true);
}

UnaryRowFn InvertRow(SimdLevel level, bool stream) {
  switch (level) {
    case SimdLevel::kAvx2: return simd_avx2::InvertRow(stream);
    case SimdLevel::kSse2: return simd_sse2::InvertRow(stream);
    default: return &PlainInvert;
  }
}

void FillRow(std::uint8_t c, std::uint8_t* d, std::size_t n, SimdLevel level) {
  if (level == SimdLevel::kNone)
    PlainFill(c, d, n);
  else if (n != 0)
    std::memset(d, c, n);
}

void BuildConstTable(int op, std::uint8_t c, bool constFirst, std::uint8_t table[256]) {
  const ConstRowFn f = constFirst ? plain::ConstFirstRow(op) : plain::ConstSecondRow(op);
  std::uint8_t values[256];
  for (int v = 0; v < 256; ++v) {
    values[v] = static_cast<std::uint8_t>(v);
    table[v] = 0;
  }
  if (f) f(c, values, table, 256);
}

void LutRow(const std::uint8_t* table, const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const std::uint8_t v0 = table[s[i]], v1 = table[s[i + 1]], v2 = table[s[i + 2]], v3 = table[s[i + 3]];
    d[i] = v0;
    d[i + 1] = v1;
    d[i + 2] = v2;
    d[i + 3] = v3;
  }
  for (; i < n; ++i) d[i] = table[s[i]];
}

}  // namespace lumarix::imaging
