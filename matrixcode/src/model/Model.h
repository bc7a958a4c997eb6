// Private helpers of the reader shared by its families of operations.
#pragma once
#include <cstddef>
#include <memory>

#include "YMatrixCode.h"

namespace lumarix::mxc {

// 0 for x <= 4, else floor(255 ln(53.75 x / 255) / ln 53.75).
const unsigned char* LogTable();
// The table entry for a threshold; levels above 255 are clamped to 255.
inline unsigned char LogOf(unsigned level) { return LogTable()[level > 255 ? 255 : level]; }

// The blob container (null without the blob library).
YCodedImage* NewCodedImage();
void DeleteCodedImage(YCodedImage* coded);

// The level block a reader left when it went (one for the process, the
// largest left): a reader made for each image otherwise takes fresh pages
// of a few megabytes, zeroed by the system as they are first touched, for
// every image. Take gives it when it holds at least `atLeast` bytes (and
// its size in `bytes`), else null; Leave keeps a block unless the one kept
// is as large.
std::unique_ptr<unsigned char[]> TakeLevelBlock(std::size_t atLeast, std::size_t& bytes);
void LeaveLevelBlock(std::unique_ptr<unsigned char[]> block, std::size_t bytes);

constexpr float kSmallest = 1.17549435e-38f;

// Counts the pyramids built (or changed) on this thread: what was sampled
// from a pyramid under another count is not reused.
void PyramidChanged();

}  // namespace lumarix::mxc
