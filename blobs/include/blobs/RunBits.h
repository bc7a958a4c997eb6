// Reading runs back from a row's bit mask (kept apart from the vector
// bodies, which must not carry inline functions compiled for their set).
#pragma once
#include <cstdint>

namespace lumarix::blobs {

// First position >= pos whose bit is 1 (NextSet) or 0 (NextClear), or n.
inline int NextSet(const std::uint64_t* bits, int pos, int n) {
  if (pos >= n) return n;
  int w = pos >> 6;
  std::uint64_t word = bits[w] & (~0ull << (pos & 63));
  const int words = (n + 63) >> 6;
  while (!word) {
    if (++w >= words) return n;
    word = bits[w];
  }
  const int at = (w << 6) + __builtin_ctzll(word);
  return at < n ? at : n;
}
inline int NextClear(const std::uint64_t* bits, int pos, int n) {
  if (pos >= n) return n;
  int w = pos >> 6;
  std::uint64_t word = ~bits[w] & (~0ull << (pos & 63));
  const int words = (n + 63) >> 6;
  while (!word) {
    if (++w >= words) return n;
    word = ~bits[w];
  }
  const int at = (w << 6) + __builtin_ctzll(word);
  return at < n ? at : n;
}

}  // namespace lumarix::blobs
