// The 3x3 engine with an outside value: the interior of a region is filtered
// row by row, then its one-pixel frame pixel by pixel through a record of the
// nine neighbours in which every neighbour beyond the region holds the
// outside value. The frame routine is shared with the kernel convolution,
// which brings its own neighbourhood function, post step and outside value.
#pragma once
#include <cstdint>

#include "YROI.h"
#include "core/Rows.h"

namespace lumarix::imaging {

// The nine neighbours of a pixel in row order (NW N NE / W C E / SW S SE).
struct YNeighbourhood3x3 {
  std::int32_t NW, N, NE, W, C, E, SW, S, SE;
};

// Raw result of a filter over one record; `user` is the caller's.
using NeighbourhoodFn = std::int32_t (*)(const YNeighbourhood3x3& n, void* user);
// Output byte of a raw result.
using PostStepFn = std::uint8_t (*)(std::int32_t raw, std::int32_t mode, std::int32_t offset);
// Writes rows 1..height-2, columns 1..width-2 of dst from src (same size).
using InteriorFn = void (*)(const core::RowView<std::uint8_t>& src, const core::RowView<std::uint8_t>& dst);

// |raw| limited to 255; mode and offset are not used.
std::uint8_t LmxAbsClip(std::int32_t raw, std::int32_t mode, std::int32_t offset);

// Every frame pixel of a width x height region (all of it when either side is
// under 3): top row left to right, then the first and last columns of the
// rows between, then the bottom row left to right; each written once with
// post(fn(record, user), mode, offset). Rows are width + skip bytes apart.
void LmxConvol3x3Border(NeighbourhoodFn fn, PostStepFn post, const std::uint8_t* src, std::uint8_t* dst, int width,
                        int height, int srcSkip, int dstSkip, void* user, std::int32_t mode, std::int32_t offset,
                        std::int32_t outside);

// The engine: sizes (1403, nothing written), pixel memory of source and
// destination (1400), the interior, then the frame with LmxAbsClip and
// outside value 0; leaves the code cleared after success. No trace.
void LmxConvol3x3(YROIBW8* src, YROIBW8* dst, InteriorFn interior, NeighbourhoodFn fn);

// The ten fixed filters that run on the engine.
enum class EngineFilter {
  kHighpass1,
  kHighpass2,
  kLowpass2,
  kSobelX,
  kSobelY,
  kSobel,
  kPrewittY,
  kPrewitt,
  kLaplacian4,
  kLaplacian8
};
// Plain source-to-destination worker of one of them on checked regions.
void RunEngineFilter(EngineFilter f, YROIBW8* src, YROIBW8* dst);

}  // namespace lumarix::imaging
