#pragma once
#include <cstdint>

namespace lumarix::ocr {

// Largest pattern grid a font may have, per side and in cells.
inline constexpr unsigned kMaxPatternSide = 1024;
inline constexpr std::uint64_t kMaxPatternCells = 65536;

// Largest shift tolerance a search uses: shifts run from -t to +t as signed
// 32-bit values. Larger tolerances (a file stores them as signed values, so
// these come from hostile or damaged files) are held here.
inline constexpr std::uint32_t kMaxShiftTolerance = 0x7FFFFFFFu;

inline std::uint32_t SaturatedShiftTolerance(std::uint32_t t) {
  return t < kMaxShiftTolerance ? t : kMaxShiftTolerance;
}

inline bool ValidPatternSize(unsigned width, unsigned height) {
  return width >= 1 && height >= 1 && width <= kMaxPatternSide && height <= kMaxPatternSide &&
         std::uint64_t{width} * height <= kMaxPatternCells;
}

}  // namespace lumarix::ocr
