// The lines of the log table and the row mapping's choice of body.
#include "reading/LogMap.h"

#include "core/Alias.h"
#include "core/Simd.h"
#include "model/Model.h"

namespace lumarix::mxc {

namespace {

// The value the vector body gives for v, step by step as it computes it.
unsigned LineValue(const LogLines& t, unsigned v) {
  const unsigned h = v >> 4, l = v & 15;
  if (v < 64) {
    unsigned r = 0;
    for (unsigned k = 0; k <= h; ++k) r ^= t.low[k][l];
    return r;
  }
  return (t.base[h] + ((t.frac[h] + t.slope[h] * l) >> 7)) & 0xFFu;
}

LogLines Fit(const unsigned char* table) {
  LogLines t{};
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 16; ++i) {
      const unsigned s = table[16 * k + i] ^ (k > 0 ? table[16 * (k - 1) + i] : 0u);
      t.low[k][i] = t.low[k][i + 16] = static_cast<std::uint8_t>(s);
    }
  // Per high nibble the smallest slope (up to 127, a signed byte) whose
  // line fits: frac + 128 base in [128 T, 128 T + 127] - slope l for every l.
  for (int h = 4; h < 16; ++h) {
    bool found = false;
    for (int slope = 0; slope < 128 && !found; ++slope) {
      int lo = 0, hi = 1 << 30;
      for (int l = 0; l < 16; ++l) {
        const int v = table[16 * h + l];
        lo = lo > 128 * v - slope * l ? lo : 128 * v - slope * l;
        hi = hi < 128 * v + 127 - slope * l ? hi : 128 * v + 127 - slope * l;
      }
      if (lo > hi) continue;
      found = true;
      const auto set = [h](std::uint8_t* a, int v) { a[h] = a[h + 16] = static_cast<std::uint8_t>(v); };
      set(t.slope, slope);
      set(t.frac, lo & 127);
      set(t.base, lo >> 7);
    }
    if (!found) return t;
  }
  bool exact = true;
  for (unsigned v = 0; v < 256; ++v) exact = exact && LineValue(t, v) == table[v];
  t.exact = exact;
  return t;
}

void TableRow(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  const unsigned char* table = LogTable();
  for (std::size_t i = 0; i < n; ++i) d[i] = table[s[i]];
}

}  // namespace

const LogLines& LogTableLines() {
  static const LogLines lines = Fit(LogTable());
  return lines;
}

bool MapsLogRow(const std::uint8_t* s, const std::uint8_t* d, std::size_t n) {
  return n >= 32 && core::BytesApart(s, n, d, n) && core::simd::Active() == core::simd::Level::kAvx2 &&
         LogTableLines().exact;
}

void MapLogRow(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  if (MapsLogRow(s, d, n)) simd_avx2::MapLogRow(LogTableLines(), s, d, n);
  else TableRow(s, d, n);
}

}  // namespace lumarix::mxc
