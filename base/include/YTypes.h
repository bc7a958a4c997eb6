// Pixel types, image-type codes, colour systems, the floating-point colour
// triple, the 24-bit colour constants and the MMX (SIMD) flag.
#pragma once
#include <cstdint>

using YBW8 = unsigned char;
using YBW16 = unsigned short;
using YBW32 = unsigned int;

// One 16-bit word: bits 10-14 component 0, 5-9 component 1, 0-4 component 2.
struct YC15 {
  std::uint16_t value;
};
// One 16-bit word: bits 11-15 component 0, 5-10 component 1, 0-4 component 2.
struct YC16 {
  std::uint16_t value;
};

// Three packed bytes: byte 0 holds component 2 (blue in RGB), byte 2 component 0.
struct YC24 {
  unsigned char b[3];
  YC24() = default;  // left uninitialised, like any pixel value
  constexpr YC24(unsigned char c0, unsigned char c1, unsigned char c2) : b{c2, c1, c0} {}
  constexpr unsigned char C0() const { return b[2]; }
  constexpr unsigned char C1() const { return b[1]; }
  constexpr unsigned char C2() const { return b[0]; }
  friend constexpr bool operator==(const YC24& l, const YC24& r) {
    return l.b[0] == r.b[0] && l.b[1] == r.b[1] && l.b[2] == r.b[2];
  }
};

// YC24's three bytes plus a fourth (alpha) byte.
struct YC24A {
  unsigned char b[4];
  friend constexpr bool operator==(const YC24A& l, const YC24A& r) {
    return l.b[0] == r.b[0] && l.b[1] == r.b[1] && l.b[2] == r.b[2] && l.b[3] == r.b[3];
  }
};

union YSubPixel64 {
  unsigned char bytes[8];
  std::uint64_t u64;
  double f64;
};

struct YComplex64 {
  float re;
  float im;
};

static_assert(sizeof(YBW8) == 1 && sizeof(YBW16) == 2 && sizeof(YBW32) == 4);
static_assert(sizeof(YC15) == 2 && sizeof(YC16) == 2);
static_assert(sizeof(YC24) == 3 && alignof(YC24) == 1);
static_assert(sizeof(YC24A) == 4);
static_assert(sizeof(YSubPixel64) == 8 && sizeof(YComplex64) == 8);

enum Y_IMAGE_TYPES : std::int32_t {
  Y_IMAGE_BW1 = 0,
  Y_IMAGE_BW8 = 1,
  Y_IMAGE_BW16 = 2,
  Y_IMAGE_BW32 = 3,
  Y_IMAGE_C15 = 4,
  Y_IMAGE_C16 = 5,
  Y_IMAGE_C24 = 6,
  Y_IMAGE_C24A = 7,
  Y_IMAGE_GRADIENT32 = 8,
  Y_IMAGE_SUBPIXEL64 = 9,
  Y_IMAGE_COMPLEX64 = 10,
};

enum Y_COLOR_SYSTEM : std::int32_t {
  Y_COLOR_SYSTEM_NONE = 0,
  Y_COLOR_SYSTEM_BILEVEL = 1,
  Y_COLOR_SYSTEM_GRAY_LEVEL = 2,
  Y_COLOR_SYSTEM_XYZ = 3,
  Y_COLOR_SYSTEM_RGB = 4,
  Y_COLOR_SYSTEM_LAB = 5,
  Y_COLOR_SYSTEM_LUV = 6,
  Y_COLOR_SYSTEM_YUV = 7,
  Y_COLOR_SYSTEM_YIQ = 8,
  Y_COLOR_SYSTEM_LCH = 9,
  Y_COLOR_SYSTEM_ISH = 10,
  Y_COLOR_SYSTEM_LSH = 11,
  Y_COLOR_SYSTEM_VSH = 12,
  Y_COLOR_SYSTEM_YSH = 13,
  Y_COLOR_SYSTEM_LABELIZED = 14,
};

// Depth codes (one-bit masks, tested with PermittedDepth) and data-type codes.
enum : short {
  Y_DEPTH_1 = 1,
  Y_DEPTH_8 = 2,
  Y_DEPTH_16 = 4,
  Y_DEPTH_32 = 8,
  Y_DEPTH_64 = 16,
  Y_DEPTH_24 = 32,
};
enum : short {
  Y_DATA_UNSIGNED = 1,
  Y_DATA_SIGNED = 2,
  Y_DATA_FLOAT = 4,
};

// Bilevel images are templated on int; their pixels are bits, never ints.
using YBW1 = int;

// Per-type constants the region classes report.
template <class T>
struct YPixelTraits;
#define Y_PIXEL_TRAITS(T, type, bits, code, planes, cs, name) \
  template <>                                                 \
  struct YPixelTraits<T> {                                    \
    static constexpr Y_IMAGE_TYPES kType = type;              \
    static constexpr int kBitsPerPixel = bits;                \
    static constexpr short kBitsPerPixelCode = code;          \
    static constexpr short kDataType = Y_DATA_UNSIGNED;       \
    static constexpr int kPlanes = planes;                    \
    static constexpr Y_COLOR_SYSTEM kColorSystem = cs;        \
    static constexpr const char* kName = name;                \
  };
Y_PIXEL_TRAITS(int, Y_IMAGE_BW1, 1, 1, 1, Y_COLOR_SYSTEM_BILEVEL, "BW1")
Y_PIXEL_TRAITS(YBW8, Y_IMAGE_BW8, 8, 2, 1, Y_COLOR_SYSTEM_GRAY_LEVEL, "BW8")
Y_PIXEL_TRAITS(YBW16, Y_IMAGE_BW16, 16, 4, 1, Y_COLOR_SYSTEM_GRAY_LEVEL, "BW16")
Y_PIXEL_TRAITS(YBW32, Y_IMAGE_BW32, 32, 8, 1, Y_COLOR_SYSTEM_GRAY_LEVEL, "BW32")
Y_PIXEL_TRAITS(YC15, Y_IMAGE_C15, 16, 4, 3, Y_COLOR_SYSTEM_RGB, "C15")
Y_PIXEL_TRAITS(YC16, Y_IMAGE_C16, 16, 4, 3, Y_COLOR_SYSTEM_RGB, "C16")
Y_PIXEL_TRAITS(YC24, Y_IMAGE_C24, 24, 32, 3, Y_COLOR_SYSTEM_RGB, "C24")
Y_PIXEL_TRAITS(YC24A, Y_IMAGE_C24A, 32, 8, 4, Y_COLOR_SYSTEM_RGB, "C24A")
Y_PIXEL_TRAITS(YSubPixel64, Y_IMAGE_SUBPIXEL64, 64, 16, 0, Y_COLOR_SYSTEM_NONE, "SubPixel64")
Y_PIXEL_TRAITS(YComplex64, Y_IMAGE_COMPLEX64, 64, 16, 1, Y_COLOR_SYSTEM_GRAY_LEVEL, "Complex64")
#undef Y_PIXEL_TRAITS

// The unquantised colour records of the colour systems: exactly three
// floats each, component 0 first. The colour library computes on them.
namespace ycolor_records {
struct YRGB {
  float R, G, B;
};
struct YXYZ {
  float X, Y, Z;
};
struct YYUV {
  float Y, U, V;
};
struct YYIQ {
  float Y, I, Q;
};
struct YLSH {
  float L, S, H;
};
struct YVSH {
  float V, S, H;
};
struct YISH {
  float I, S, H;
};
struct YYSH {
  float Y, S, H;
};
struct YLAB {
  float L, A, B;
};
struct YLCH {
  float L, C, H;
};
struct YLUV {
  float L, U, V;
};
}  // namespace ycolor_records

// An unquantised colour in any colour system: three consecutive floats,
// components 0, 1, 2, read as c[] or through the record of its system
// (color.LAB.L is c[0], color.RGB.B is c[2]).
struct YColor {
  union {
    float c[3];
    ycolor_records::YRGB RGB;
    ycolor_records::YXYZ XYZ;
    ycolor_records::YYUV YUV;
    ycolor_records::YYIQ YIQ;
    ycolor_records::YLSH LSH;
    ycolor_records::YVSH VSH;
    ycolor_records::YISH ISH;
    ycolor_records::YYSH YSH;
    ycolor_records::YLAB LAB;
    ycolor_records::YLCH LCH;
    ycolor_records::YLUV LUV;
  };
  YColor() = default;  // left uninitialised, like any pixel value
  constexpr YColor(float c0, float c1, float c2) : c{c0, c1, c2} {}
};
static_assert(sizeof(YColor) == 12 && alignof(YColor) == 4);
static_assert(sizeof(ycolor_records::YRGB) == 12 && sizeof(ycolor_records::YLUV) == 12);

// The nine colour constants. Their bytes are exact as published: YRed24 has
// 255 in byte 0 (component 2), YBlue24 in byte 2.
extern const YC24 YBlack24, YRed24, YGreen24, YBlue24, YCyan24, YMagenta24, YYellow24, YWhite24, YGray24;

// The SIMD flag: non-zero makes operations with a vector code path take it.
// Both paths give identical results; the choice is a speed matter only.
int YGetMMX();
void YSetMMX(int flag);

// Image file formats: what the reader reports and the writer takes.
// 5, 6, 9 have no name (never reported or refused); 12 lets the writer
// choose by the file name's extension.
enum IMAGE_FILE_TYPES : std::int32_t {
  Y_FILE_FORMAT_BILEVEL_TIFF = 0,
  Y_FILE_FORMAT_GRAY_LEVEL_TIFF = 1,
  Y_FILE_FORMAT_COLOR_TIFF = 2,
  Y_FILE_FORMAT_PACKED_BILEVEL_TIFF = 3,
  Y_FILE_FORMAT_PACKED_GRAY_LEVEL_TIFF = 4,
  Y_FILE_FORMAT_BMP = 7,
  Y_FILE_FORMAT_COLOR_BMP = 8,
  Y_FILE_FORMAT_GRAY_LEVEL_JPEG = 10,
  Y_FILE_FORMAT_COLOR_JPEG = 11,
};
