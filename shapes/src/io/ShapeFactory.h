// Making a shape from the type word of a file (daughters of a shape file).
#pragma once
#include <cstdint>

class YShape;

namespace lumarix::shapes {

// Deepest nesting of daughters a shape file may hold.
inline constexpr int kMaxShapeDepth = 64;

// A new shape of the type with its class's default geometry, linked to the
// library's world; null with 32767 (no such class) or 1303 (no memory).
YShape* MakeShape(std::uint32_t type);

}  // namespace lumarix::shapes
