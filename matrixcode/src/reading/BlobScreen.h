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
#include <vector>

#include "YObject.h"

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

// A run of a blob: its row, first column and the column past its last.
struct BlobRun {
  int row, start, end;
};

// The runs, by row and then column, of the 8-connected blobs of the same
// side (as AnyBlobLarger takes it) that have more than `area` pixels and,
// with `dropBorder`, none on the image's first or last row or column: the
// blobs that a blob list of that side would keep when its small blobs and
// those touching the image's border are removed. Returns the blobs started
// as the rows go down (a run touching none above starts one; blobs that
// meet further down each count), as a blob list building the side would
// make them.
std::uint64_t KeptBlobRuns(const std::uint8_t* base, std::ptrdiff_t pitch, int w, int h, std::uint8_t threshold,
                           bool above, std::uint64_t area, bool dropBorder, std::vector<BlobRun>& kept);

// What a look at one side of a threshold found: whether some blob is
// larger than the area, the runs of the blobs kept (as KeptBlobRuns gives
// them) and the blobs started.
struct SideLook {
  bool larger = false;
  std::uint64_t started = 0;
  std::vector<BlobRun> kept;
};

// Both sides of the threshold looked at in one pass over the rows (the
// pixels at or below it, and those above), each as KeptBlobRuns takes it.
void LookAtBothSides(const std::uint8_t* base, std::ptrdiff_t pitch, int w, int h, std::uint8_t threshold,
                     std::uint64_t area, bool dropBorder, SideLook& atOrBelow, SideLook& above);

// The blob list of `coded` made from the runs of kept blobs (as
// KeptBlobRuns gives them) of `source`, in class `cls`, started as building
// the source's blobs starts it: 0 or the error, as the building leaves it.
void BuildKeptObjects(YCodedImage& coded, YROI<unsigned char>* source, const std::vector<BlobRun>& kept, int cls);

}  // namespace lumarix::mxc
