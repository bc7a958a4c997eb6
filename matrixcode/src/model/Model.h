// Private helpers of the reader shared by its families of operations.
#pragma once
#include "YMatrixCode.h"

namespace lumarix::mxc {

// 0 for x <= 4, else floor(255 ln(53.75 x / 255) / ln 53.75).
const unsigned char* LogTable();
// The table entry for a threshold; levels above 255 are clamped to 255.
inline unsigned char LogOf(unsigned level) { return LogTable()[level > 255 ? 255 : level]; }

// The blob container (null without the blob library).
YCodedImage* NewCodedImage();
void DeleteCodedImage(YCodedImage* coded);

constexpr float kSmallest = 1.17549435e-38f;

// Counts the pyramids built (or changed) on this thread: what was sampled
// from a pyramid under another count is not reused.
void PyramidChanged();

}  // namespace lumarix::mxc
