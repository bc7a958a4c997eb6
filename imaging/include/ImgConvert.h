// Pixel-format conversions: 24-bit colour to and from the packed 15- and
// 16-bit colour types and the 32-bit colour type with alpha, 16-bit grey to
// and from 8-bit grey (bit shift or lookup table), 8-bit grey to a 4:2:2
// word, and 8-bit grey to and from 24-bit colour. Source first, destination
// after; conversions work on byte positions (byte 0, 1, 2 of a YC24),
// whatever colour component each byte carries. Masks are ignored.
#pragma once
#include "YROI.h"

class YBW8Vector;

// C15 bits 10-14, 5-9, 0-4 = bytes 2, 1, 0 >> 3; bit 15 of the destination
// word is kept. Back: each field << 3 (31 becomes 248).
void ImgConvert(YROIC24* src, YROIC15* dst);
void ImgConvert(YROIC15* src, YROIC24* dst);
// C16 bits 11-15 = byte 2 >> 3, 5-10 = byte 1 >> 2, 0-4 = byte 0 >> 3. Back:
// fields shifted to the top of their byte, low bits 0.
void ImgConvert(YROIC24* src, YROIC16* dst);
void ImgConvert(YROIC16* src, YROIC24* dst);
// Bytes 0-2 copied; the destination's alpha byte is kept (C24 to C24A) or
// dropped (C24A to C24).
void ImgConvert(YROIC24* src, YROIC24A* dst);
void ImgConvert(YROIC24A* src, YROIC24* dst);
// Joins colour and alpha, or splits them.
void ImgConvert(YROIC24* src, YROIBW8* alpha, YROIC24A* dst);
void ImgConvert(YROIC24A* src, YROIC24* dst, YROIBW8* alpha);
// dst = low byte of (p >> shift); dst = (p << shift) kept to 16 bits.
void ImgConvert(YROIBW16* src, YROIBW8* dst, unsigned shift);
void ImgConvert(YROIBW8* src, YROIBW16* dst, unsigned shift);
// 16-to-8-bit lookup through a table of 2^k entries (k from 0 to 16): the
// index is p >> shift, masked to the table's size unless shift + k = 16.
// shift 0xFFFFFFFF selects 16 - k (the k most significant bits). Fails with
// 1014 when shift + k > 16 and 1613 when the size is not a power of two.
void ImgLut(YROIBW16* src, YROIBW8* dst, YBW8Vector* lut, unsigned shift);
// 4:2:2 word: low byte = p, high byte = 128.
void ImgConvertTo422(YROIBW8* src, YROIBW16* dst);
// Grey into all three bytes; colour to grey as ((b0 + b1 + b2) * 85) >> 8,
// so white gives 254.
void ImgConvert(YROIBW8* src, YROIC24* dst);
void ImgConvert(YROIC24* src, YROIBW8* dst);
