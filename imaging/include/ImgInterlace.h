// Interlaced frames: the even rows (0, 2, 4 ...) form one field, the odd
// rows the other. A field image holds one field's rows in order; a frame of
// height H has (H + 1 - parity) / 2 rows in the field of that parity.
//
// FixedRow: only its lowest bit counts; rows of that parity stay as they
// are and rows of the other parity are processed. Realignment, rebuilding
// and swapping may work in place and write only the rows they process.
#pragma once
#include "YROI.h"

// field row k = frame row 2k + parity (parity 1 when odd is non-zero).
void ImgGetFrame(YROIBW8* frame, YROIBW8* field, int odd);
// frame row 2k + parity = field row k.
void ImgSetFrame(YROIBW8* field, YROIBW8* frame, int odd);

// Shifts the processed rows by offset pixels (positive: to the right); the
// pixels uncovered repeat the row's edge pixel on that side.
void ImgRealignFrame(YROIBW8* src, YROIBW8* dst, int offset, unsigned FixedRow);
void ImgRealignFrame(YROIC24* src, YROIC24* dst, int offset, unsigned FixedRow);

// The offset in MinOffset..MaxOffset that best aligns row + 1 with row
// (smallest sum of squared differences; the smallest offset on ties): the
// offset to give ImgRealignFrame for the field holding row + 1.
void ImgMatchFrames(YROIBW8* src, int row, int MinOffset, int MaxOffset, int& BestOffset);
void ImgMatchFrames(YROIC24* src, int row, int MinOffset, int MaxOffset, int& BestOffset);

// Each processed row becomes the truncated mean of the rows above and below
// (the one that exists at the top and bottom edges).
void ImgRebuildFrame(YROIBW8* src, YROIBW8* dst, unsigned FixedRow);
void ImgRebuildFrame(YROIC24* src, YROIC24* dst, unsigned FixedRow);

// Exchanges rows 2k and 2k + 1; with an odd height the last row is not
// written.
void ImgSwapFrames(YROIBW8* src, YROIBW8* dst);
void ImgSwapFrames(YROIC24* src, YROIC24* dst);
