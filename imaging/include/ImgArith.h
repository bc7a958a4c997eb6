// Arithmetic and logic operators: ImgOper combines 8-bit grey, 16-bit grey
// and 24-bit colour regions with a constant or with other regions, pixel by
// pixel; ImgCopy fills or copies grey regions; the overlay colour is what
// IMG_OVERLAY paints. Also the small arithmetic helpers used across the
// image library.
//
// Operand order: a is the first operand of the call and b the second
// (ImgOper(op, c, src, dst): a = c; ImgOper(op, src, c, dst): b = c).
// Arithmetic saturates; division by zero gives the type's largest value and
// modulo by zero gives 0. Operations cover the whole rectangle of the
// destination and ignore masks. A destination may be one of the sources.
#pragma once
#include <cmath>
#include <concepts>
#include <cstdint>
#include <type_traits>

#include "YROI.h"

enum ARITH_LOGIC_OPERATIONS : int {
  IMG_COPY = 0,
  IMG_INVERT = 1,
  IMG_ADD = 2,
  IMG_SUBTRACT = 3,
  IMG_MULTIPLY = 4,
  IMG_DIVIDE = 5,
  IMG_MODULO = 6,
  IMG_SHIFT_LEFT = 7,
  IMG_SHIFT_RIGHT = 8,
  IMG_SCALED_ADD = 9,
  IMG_SCALED_SUBTRACT = 10,
  IMG_SCALED_MULTIPLY = 11,
  IMG_SCALED_DIVIDE = 12,
  IMG_BITWISE_AND = 13,
  IMG_BITWISE_OR = 14,
  IMG_BITWISE_XOR = 15,
  IMG_LOGICAL_AND = 16,
  IMG_LOGICAL_OR = 17,
  IMG_LOGICAL_XOR = 18,
  IMG_MIN = 19,
  IMG_MAX = 20,
  IMG_SET_ZERO = 21,
  IMG_SET_NON_ZERO = 22,
  IMG_EQUAL = 23,
  IMG_NOT_EQUAL = 24,
  IMG_GREATER_OR_EQUAL = 25,
  IMG_LESSER_OR_EQUAL = 26,
  IMG_GREATER = 27,
  IMG_LESSER = 28,
  IMG_ADD_WRAPPED = 29,
  IMG_SUBTRACT_WRAPPED = 30,
  IMG_COMPARE = 33,
  IMG_OVERLAY = 34,
};

// ---- Grey 8-bit ------------------------------------------------------------
void ImgOper(ARITH_LOGIC_OPERATIONS op, YBW8 c, YROIBW8* dst);
void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIBW8* src, YROIBW8* dst);
void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIBW8* src, YROIC24* dst);
void ImgOper(ARITH_LOGIC_OPERATIONS op, YBW8 c, YROIBW8* src, YROIBW8* dst);
void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIBW8* src, YBW8 c, YROIBW8* dst);
void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIBW8* src1, YROIBW8* src2, YROIBW8* dst);

// ---- Grey 16-bit -----------------------------------------------------------
void ImgOper(ARITH_LOGIC_OPERATIONS op, YBW16 c, YROIBW16* dst);
void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIBW8* src1, YROIBW8* src2, YROIBW16* dst);
void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIBW16* src1, YROIBW8* src2, YROIBW16* dst);

// ---- Colour 24-bit (every operator works on the three bytes independently) --
void ImgOper(ARITH_LOGIC_OPERATIONS op, YC24 c, YROIC24* dst);
void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIC24* src, YROIC24* dst);
void ImgOper(ARITH_LOGIC_OPERATIONS op, YC24 c, YROIC24* src, YROIC24* dst);
void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIC24* src, YC24 c, YROIC24* dst);
void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIC24* src1, YROIC24* src2, YROIC24* dst);

// ---- Mixed grey and colour (the grey value meets each byte of the colour) ---
// In the two forms with one grey and one colour image the logical operators
// give the complement of their usual result.
void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIBW8* src1, YROIC24* src2, YROIC24* dst);
void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIBW8* src1, YROIBW8* src2, YROIC24* dst);
void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIC24* src1, YROIBW8* src2, YROIC24* dst);

// Integer literals (0 included, which would otherwise also match a region
// pointer) select the constant forms.
template <std::integral I>
requires(!std::same_as<I, YBW8> && !std::same_as<I, bool>) inline void ImgOper(ARITH_LOGIC_OPERATIONS op, I c,
                                                                               YROIBW8* dst) {
  ImgOper(op, static_cast<YBW8>(c), dst);
}
template <std::integral I>
requires(!std::same_as<I, YBW16> && !std::same_as<I, bool>) inline void ImgOper(ARITH_LOGIC_OPERATIONS op, I c,
                                                                                YROIBW16* dst) {
  ImgOper(op, static_cast<YBW16>(c), dst);
}
template <std::integral I>
requires(!std::same_as<I, YBW8> && !std::same_as<I, bool>) inline void ImgOper(ARITH_LOGIC_OPERATIONS op, I c,
                                                                               YROIBW8* src, YROIBW8* dst) {
  ImgOper(op, static_cast<YBW8>(c), src, dst);
}
template <std::integral I>
requires(!std::same_as<I, YBW8> && !std::same_as<I, bool>) inline void ImgOper(ARITH_LOGIC_OPERATIONS op, YROIBW8* src,
                                                                               I c, YROIBW8* dst) {
  ImgOper(op, src, static_cast<YBW8>(c), dst);
}

// ImgCopy: fill with a constant, or copy a region of the same size.
void ImgCopy(YBW8 c, YROIBW8* dst);
void ImgCopy(YROIBW8* src, YROIBW8* dst);
template <std::integral I>
requires(!std::same_as<I, YBW8> && !std::same_as<I, bool>) inline void ImgCopy(I c, YROIBW8* dst) {
  ImgCopy(static_cast<YBW8>(c), dst);
}

// The colour IMG_OVERLAY paints: YC24(255, 0, 0) at load (red in RGB).
void ImgSetOverlayColor(YC24 color);
YC24 ImgGetOverlayColor();

// ---- Small arithmetic helpers (no error reporting) -------------------------
inline int Abs(int x) { return x < 0 ? -x : x; }
inline float Abs(float x) { return x < 0.0f ? -x : x; }
inline unsigned char SaturateToByte(int x) { return static_cast<unsigned char>(x < 0 ? 0 : (x > 255 ? 255 : x)); }
inline unsigned char ClipToByte(unsigned int x) { return static_cast<unsigned char>(x > 255u ? 255u : x); }
inline int Min(int a, int b) { return a < b ? a : b; }
inline int Max(int a, int b) { return a > b ? a : b; }
inline unsigned char Min(unsigned char a, unsigned char b) { return a < b ? a : b; }
inline unsigned char Max(unsigned char a, unsigned char b) { return a > b ? a : b; }
inline unsigned int Min(unsigned int a, unsigned int b) { return a < b ? a : b; }
inline unsigned int Max(unsigned int a, unsigned int b) { return a > b ? a : b; }
inline unsigned short Min(unsigned short a, unsigned short b) { return a < b ? a : b; }
inline short Max(short a, short b) { return a > b ? a : b; }
inline int Clamp(int x, int low, int high) { return x < low ? low : (x > high ? high : x); }
inline int Square(int x) { return x * x; }
inline float Square(float x) { return static_cast<float>(static_cast<long double>(x) * x); }
inline double Square(double x) { return static_cast<double>(static_cast<long double>(x) * x); }
inline float Cube(float x) { return static_cast<float>(static_cast<long double>(x) * x * x); }
inline double Cube(double x) { return static_cast<double>(static_cast<long double>(x) * x * x); }
inline float Hypot(float x, float y) {
  return static_cast<float>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
}
inline float Sqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
inline float Log(float x) { return static_cast<float>(std::log(static_cast<double>(x))); }
inline float Atan2(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float Cos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
inline float Sin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
