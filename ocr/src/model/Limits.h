#pragma once
#include <cstdint>

namespace lumarix::ocr {

// Largest pattern grid a font may have, per side and in cells.
inline constexpr unsigned kMaxPatternSide = 1024;
inline constexpr std::uint64_t kMaxPatternCells = 65536;

inline bool ValidPatternSize(unsigned width, unsigned height) {
  return width >= 1 && height >= 1 && width <= kMaxPatternSide && height <= kMaxPatternSide &&
         std::uint64_t{width} * height <= kMaxPatternCells;
}

}  // namespace lumarix::ocr
