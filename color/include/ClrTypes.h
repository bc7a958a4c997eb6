// Colour records, the process-wide RGB standard and quantisation settings, and
// the quantise / dequantise pair of every colour system.
//
// A colour exists in two forms: the 24-bit pixel YC24 (one byte a component,
// component 0 in byte 2) and an unquantised record of three floats named after
// its colour system. Conversions compute on the records; their YC24 forms
// dequantise, convert and quantise again with the functions declared here.
#pragma once
#include <bit>
#include <cstdint>

#include "YTypes.h"

// Which primaries the RGB <-> XYZ matrices assume. Values are stored
// unchecked: 0 is NTSC, 1 PAL and any other value acts as SMPTE.
enum Y_RGB_STANDARD : std::int32_t {
  Y_CLR_NTSC = 0,
  Y_CLR_PAL = 1,
  Y_CLR_SMPTE = 2,
};

// How a float component maps onto a byte. Any non-zero value acts as CCIR 601.
enum Y_COLOR_QUANTIZATION : std::int32_t {
  Y_CLR_FULL_RANGE = 0,
  Y_CLR_CCIR601 = 1,
};

// The unquantised records: exactly three floats, component 0 first. They are
// the records YColor carries as its members (color.LAB is a YLAB), so a
// colour held in a YColor goes to the conversions as it stands.
using YRGB = ycolor_records::YRGB;
using YXYZ = ycolor_records::YXYZ;
using YYUV = ycolor_records::YYUV;
using YYIQ = ycolor_records::YYIQ;
using YLSH = ycolor_records::YLSH;
using YVSH = ycolor_records::YVSH;
using YISH = ycolor_records::YISH;
using YYSH = ycolor_records::YYSH;
using YLAB = ycolor_records::YLAB;
using YLCH = ycolor_records::YLCH;
using YLUV = ycolor_records::YLUV;

static_assert(sizeof(YRGB) == 12 && sizeof(YXYZ) == 12 && sizeof(YYUV) == 12 && sizeof(YYIQ) == 12);
static_assert(sizeof(YLSH) == 12 && sizeof(YVSH) == 12 && sizeof(YISH) == 12 && sizeof(YYSH) == 12);
static_assert(sizeof(YLAB) == 12 && sizeof(YLCH) == 12 && sizeof(YLUV) == 12);

// YColor is the colour library's neutral carrier of any of the records (the
// vector element and the argument of conversion callbacks). These two views
// move a record in and out of it without aliasing tricks.
template <class R>
constexpr R ClrAs(const YColor& c) {
  static_assert(sizeof(R) == sizeof(YColor));
  return std::bit_cast<R>(c);
}
template <class R>
constexpr YColor ClrColor(const R& r) {
  static_assert(sizeof(R) == sizeof(YColor));
  return std::bit_cast<YColor>(r);
}

void ClrSetRGBStandard(Y_RGB_STANDARD standard);
Y_RGB_STANDARD ClrGetRGBStandard();
void ClrSetSrcQuantization(Y_COLOR_QUANTIZATION quantization);
Y_COLOR_QUANTIZATION ClrGetSrcQuantization();
void ClrSetDstQuantization(Y_COLOR_QUANTIZATION quantization);
Y_COLOR_QUANTIZATION ClrGetDstQuantization();

// Quantise: clamp each component to its system's range, scale, truncate.
// RGB uses the destination setting; YUV and YIQ use the destination setting.
void ClrQuantize(YRGB value, YC24& result);
void ClrQuantize(YXYZ value, YC24& result);
void ClrQuantize(YYUV value, YC24& result);
void ClrQuantize(YYIQ value, YC24& result);
void ClrQuantize(YLSH value, YC24& result);
void ClrQuantize(YVSH value, YC24& result);
void ClrQuantize(YISH value, YC24& result);
void ClrQuantize(YYSH value, YC24& result);
void ClrQuantize(YLAB value, YC24& result);
void ClrQuantize(YLCH value, YC24& result);
void ClrQuantize(YLUV value, YC24& result);

// Dequantise: never clamps. RGB uses the source setting; YUV and YIQ use the
// destination setting, so they read back the way they were written.
void ClrDequantize(YC24 value, YRGB& result);
void ClrDequantize(YC24 value, YXYZ& result);
void ClrDequantize(YC24 value, YYUV& result);
void ClrDequantize(YC24 value, YYIQ& result);
void ClrDequantize(YC24 value, YLSH& result);
void ClrDequantize(YC24 value, YVSH& result);
void ClrDequantize(YC24 value, YISH& result);
void ClrDequantize(YC24 value, YYSH& result);
void ClrDequantize(YC24 value, YLAB& result);
void ClrDequantize(YC24 value, YLCH& result);
void ClrDequantize(YC24 value, YLUV& result);
