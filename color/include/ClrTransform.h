// Whole-region colour conversion without a table (by a caller's function on
// quantised or unquantised colours) or through a colour lookup, and the
// pseudo-colour display of grey regions.
#pragma once
#include "ClrLookup.h"
#include "YROI.h"

// Through the lookup's image transform (a null lookup: 9001).
void ClrTransform(YROIC24* src, YROIC24* dst, YColorLookup* lookup);
// fn(source pixel, destination pixel) for every pixel; the destination pixel
// holds its previous content when fn is called. src may equal dst.
void ClrTransform(YROIC24* src, YROIC24* dst, void (*fn)(YC24, YC24&), Y_COLOR_SYSTEM in, Y_COLOR_SYSTEM out);
// Each pixel dequantised as `in`, fn(colour, result) with result starting as
// the colour, quantised as `out`. Systems without a quantiser: 9002.
void ClrTransform(YROIC24* src, YROIC24* dst, void (*fn)(YColor, YColor&), Y_COLOR_SYSTEM in, Y_COLOR_SYSTEM out);

// 256 colours, entry i shown for grey level i.
class YPseudoColorLookup {
 public:
  YC24 m_Entries[256];
  // Shades from `first` (entry 0) to `last` (entry 255) linearly in `system`
  // (RGB for systems without a conversion); for hue systems a non-zero
  // `hueWrap` runs the hue upwards across the turn boundary.
  void SetShading(YC24 first, YC24 last, Y_COLOR_SYSTEM system, int hueWrap);
  YC24& operator[](unsigned index) { return m_Entries[index & 255]; }
};
static_assert(sizeof(YPseudoColorLookup) == 768);

// dst(x, y) = lookup entry src(x, y). The error code is not cleared first:
// a code set before a successful call stays set.
void ClrPseudoColor(YROIBW8* src, YROIC24* dst, YPseudoColorLookup* lookup);
