// The rating windows of characters: the pixels whose grey levels the
// template and sample ratings compare.
#pragma once
#include <cstdint>

#include "YOCV.h"

namespace lumarix::ocv {

// The window of a character: its box widened by the margin on every side.
// Boxes too large to be a character's (from a damaged file) rate no pixels:
// false, with an empty window.
bool RatingWindow(const YOCVChar& ch, int& x0, int& y0, int& w, int& h, int& m);

// Pixels the windows of all characters of a model hold together: the work
// of one rating pass. A model file asking for more than kMaxRatedPixels is
// refused when loaded.
std::uint64_t RatedPixels(const YOCVTextVector& texts);
inline constexpr std::uint64_t kMaxRatedPixels = std::uint64_t{1} << 22;

}  // namespace lumarix::ocv
