// Plain conversion rows (internal linkage, see ArithRowsImpl.h for why).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "convert/ConvertRows.h"

namespace lumarix::imaging {
namespace {

// Converts rows pixel by pixel, and PlainConvertRow turns a ConvertKind into the function that
// does it. All of them take source, destination and a count n of pixels, not bytes. Colour pixels
// are three bytes; packed pixels are 16-bit words handled a byte at a time, low byte first, so
// neither alignment nor the machine's byte order matters. Byte 0 of a colour pixel goes to the
// lowest bits of a word.
inline std::uint16_t LoadWord(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline void StoreWord(std::uint8_t* p, unsigned w) {
  p[0] = static_cast<std::uint8_t>(w);
  p[1] = static_cast<std::uint8_t>(w >> 8);
}

inline void PlainBw8ToC24(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) d[3 * i] = d[3 * i + 1] = d[3 * i + 2] = s[i];
}
inline void PlainC24ToBw8(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  // 85/256 stands in for a third without a division: bytes 30, 60, 90 give 180 * 85 >> 8 = 59, and
  // 255 three times gives 254.
  for (std::size_t i = 0; i < n; ++i)
    d[i] = static_cast<std::uint8_t>(((s[3 * i] + s[3 * i + 1] + s[3 * i + 2]) * 85u) >> 8);
}
inline void PlainC24ToC15(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    // Bit 15 comes from the word already in the destination, so the row must hold defined data
    // beforehand.
    const unsigned w =
        (LoadWord(d + 2 * i) & 0x8000u) | ((s[3 * i + 2] >> 3) << 10) | ((s[3 * i + 1] >> 3) << 5) | (s[3 * i] >> 3);
    StoreWord(d + 2 * i, w);
  }
}
inline void PlainC15ToC24(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned w = LoadWord(s + 2 * i);
    // The low three bits stay zero: 31 becomes 248, not 255.
    d[3 * i] = static_cast<std::uint8_t>((w & 0x1Fu) << 3);
    d[3 * i + 1] = static_cast<std::uint8_t>(((w >> 5) & 0x1Fu) << 3);
    d[3 * i + 2] = static_cast<std::uint8_t>(((w >> 10) & 0x1Fu) << 3);
  }
}
inline void PlainC24ToC16(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    StoreWord(d + 2 * i, ((s[3 * i + 2] >> 3) << 11) | ((s[3 * i + 1] >> 2) << 5) | (s[3 * i] >> 3));
}
inline void PlainC16ToC24(const std::uint8_t* s, std::uint8_t* d, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned w = LoadWord(s + 2 * i);
    d[3 * i] = static_cast<std::uint8_t>((w & 0x1Fu) << 3);
    // The middle field has six bits here, so it moves by two: 63 becomes 252.
    d[3 * i + 1] = static_cast<std::uint8_t>(((w >> 5) & 0x3Fu) << 2);
    d[3 * i + 2] = static_cast<std::uint8_t>(((w >> 11) & 0x1Fu) << 3);
  }
}

inline ConvertRowFn PlainConvertRow(ConvertKind kind) {
  switch (kind) {
    case ConvertKind::kBw8ToC24: return &PlainBw8ToC24;
    case ConvertKind::kC24ToBw8: return &PlainC24ToBw8;
    case ConvertKind::kC24ToC15: return &PlainC24ToC15;
    case ConvertKind::kC15ToC24: return &PlainC15ToC24;
    case ConvertKind::kC24ToC16: return &PlainC24ToC16;
    case ConvertKind::kC16ToC24: return &PlainC16ToC24;
  }
  // Reached only by a value that is none of the enumerators.
  return nullptr;
}

}  // namespace
}  // namespace lumarix::imaging
