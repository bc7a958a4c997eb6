// A quick look ahead of the blob building of a large level: whether any
// blob of one side of a threshold holds more than a given number of pixels.
// The candidate search keeps only the blobs above an area floor (a share of
// the level), and on a large scene with a small symbol often none of a
// level's blobs reaches it: then the blob list, its objects and their areas
// are not worth building. The look is one pass over the rows, their runs
// joined by a union of sets on plain arrays, and it stops at the first blob
// found larger. Blobs are taken 8-connected: each 4-connected blob lies in
// one of them, so a "no" holds for both connexities.
#pragma once
#include <cstddef>
#include <cstdint>

namespace lumarix::mxc {

// The pixels of a level from which its blobs are looked at first: on a
// smaller level the look costs a good part of the building it may spare,
// and a small scene's blobs mostly reach the floor.
constexpr std::uint64_t kBlobScreenFrom = std::uint64_t{1} << 20;

// True when some 8-connected blob of the pixels above `threshold` (`above`)
// or at or below it (else) has more than `area` pixels. `base` is the first
// row of a w x h image, `pitch` the bytes from one row to the next.
bool AnyBlobLarger(const std::uint8_t* base, std::ptrdiff_t pitch, int w, int h, std::uint8_t threshold, bool above,
                   std::uint64_t area);


}  // namespace lumarix::mxc
