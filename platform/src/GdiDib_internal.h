// What the unscaled grey blit shares with its vector body.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace lumarix::platform::detail {

// A grey table of at most one step: levels below `cut` show as `low`, the
// others as `high`, where a side of -1 shows every level as itself and
// another value shows that grey. cut 0: one side only (`high`).
struct GreyStep {
  int cut = 0, low = -1, high = -1;
};

// The step a table of 256 greys makes, if it makes one.
bool FindGreyStep(const std::array<std::uint8_t, 256>& grey, GreyStep& step);

// Grey levels mapped through `step` to colour pixels of outBytes bytes;
// returns how many leading pixels it converted (a multiple of 16).
std::size_t GreyToColourSsse3(const std::uint8_t* in, std::uint8_t* out, std::size_t n, int outBytes,
                              const GreyStep& step);

}  // namespace lumarix::platform::detail
