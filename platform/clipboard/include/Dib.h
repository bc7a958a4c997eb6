// Reading a device-independent bitmap block (the clipboard's CF_DIB): the
// header is checked and every row is proved to lie inside the block before
// anyone reads it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumarix::clipboard {

struct DibView {
  int width = 0, height = 0, bitCount = 0;
  bool topDown = false;
  std::size_t stride = 0;
  const std::uint8_t* bits = nullptr;  // first row in memory
  // Row y counted from the top of the picture.
  const std::uint8_t* Row(int y) const {
    return bits + stride * static_cast<std::size_t>(topDown ? y : height - 1 - y);
  }
};

// False when the block is malformed (header, planes, compression, colour
// count, bit count other than 1, 4, 8, 16, 24 or 32) or does not hold its
// rows. The view points into `block`.
bool ParseDib(const std::vector<std::uint8_t>& block, DibView* out);

}  // namespace lumarix::clipboard
