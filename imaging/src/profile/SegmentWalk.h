// The straight walk between two pixels shared by every line-segment
// operation: along the longer axis, one straight or one diagonal step at a
// time, decided by an error term in integers only.
#pragma once
#include <cstdint>
#include <cstdlib>

namespace lumarix::imaging {

// The walk from (x0, y0) to (x1, y1): major = max(|dx|, |dy|) steps, so
// Points() = major + 1 pixels.
struct Segment {
  int x0, y0, x1, y1;

  std::int64_t Major() const {
    const std::int64_t dx = std::llabs(static_cast<std::int64_t>(x1) - x0);
    const std::int64_t dy = std::llabs(static_cast<std::int64_t>(y1) - y0);
    return dx >= dy ? dx : dy;
  }
  std::int64_t Points() const { return Major() + 1; }

  // fn(k, x, y) for the pixels in walk order, k from 0. The error term
  // starts at major / 2 and gains minor per step; on reaching major the step
  // is diagonal and major is taken off again.
  template <class Fn>
  void Walk(Fn&& fn) const {
    const std::int64_t dx = static_cast<std::int64_t>(x1) - x0, dy = static_cast<std::int64_t>(y1) - y0;
    const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
    const bool alongX = std::llabs(dx) >= std::llabs(dy);
    const std::uint64_t major = alongX ? std::llabs(dx) : std::llabs(dy);
    const std::uint64_t minor = alongX ? std::llabs(dy) : std::llabs(dx);
    std::uint64_t e = major / 2;
    int x = x0, y = y0;
    fn(std::int64_t{0}, x, y);
    for (std::uint64_t k = 1; k <= major; ++k) {
      e += minor;
      if (e >= major) {
        e -= major;
        x += sx;
        y += sy;
      } else if (alongX) {
        x += sx;
      } else {
        y += sy;
      }
      fn(static_cast<std::int64_t>(k), x, y);
    }
  }
};

}  // namespace lumarix::imaging
