/*
 * Checks a bitmap block's header, then works out where its rows start and how far apart they are.
 * The view is filled only after every check has passed, so a failed parse leaves it untouched.
 */
#include "Dib.h"

#include <cstring>

namespace lumarix::clipboard {

namespace {
// Built byte by byte, so neither alignment nor host byte order matters.
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
}  // namespace

bool ParseDib(const std::vector<std::uint8_t>& block, DibView* out) {
  constexpr std::uint32_t kHeader = 40, kRgb = 0;
  if (block.size() < kHeader) return false;
  const std::uint8_t* h = block.data();
  const std::uint32_t size = U32(h);
  const auto width = static_cast<std::int32_t>(U32(h + 4));
  const auto height = static_cast<std::int32_t>(U32(h + 8));
  const std::uint16_t planes = U16(h + 12), bitCount = U16(h + 14);
  const std::uint32_t compression = U32(h + 16), clrUsed = U32(h + 32);
  if (size < kHeader || size > block.size() || compression != kRgb || planes != 1) return false;
  // INT32_MIN is refused because its magnitude does not fit the view's int height.
  if (width <= 0 || height == 0 || height == INT32_MIN) return false;
  if (bitCount != 8 && bitCount != 24 && bitCount != 1 && bitCount != 4 && bitCount != 16 && bitCount != 32)
    return false;
  std::uint64_t colors = clrUsed;
  // Zero means a full table at these depths, so 8 bits gives 256 entries.
  if (colors == 0 && bitCount <= 8) colors = 1u << bitCount;
  if (colors > 256) return false;
  const std::uint64_t offset = size + 4 * colors;
  // Rows are padded to 4 bytes: width 5 at 24 bits is 120 bits, giving 16 bytes.
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
  const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -std::int64_t{height} : height);
  // Testing the offset first keeps the subtraction from wrapping.
  if (offset > block.size() || stride * rows > block.size() - offset) return false;
  out->width = width;
  out->height = static_cast<int>(rows);
  out->bitCount = bitCount;
  out->topDown = height < 0;
  out->stride = static_cast<std::size_t>(stride);
  out->bits = block.data() + offset;
  return true;
}

}  // namespace lumarix::clipboard
