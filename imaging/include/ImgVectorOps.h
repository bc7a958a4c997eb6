// Operations on the untyped vector (YVector): line segments of an image as
// (value, x, y) groups and back, bit shifts of the elements, the extremes
// and threshold crossings of a profile, a three-tap convolution, an
// operator with a constant, and a scan for threshold transitions along a
// segment.
//
// A profile is the first group of a vector. Integer elements of 8, 16 or 32
// bits (data size codes 2, 4, 8), unsigned (data type 1) or signed (2).
// Every operation returns 0 or its error code, which it also leaves set and
// traces under its own name.
#pragma once
#include "ImgArith.h"
#include "YKernel.h"
#include "YROI.h"
#include "YVector.h"

// ---- Line segments ------------------------------------------------------------
// The pixels of the segment from (x0, y0) to (x1, y1) (the walk of
// ImgImageToLineSegment) as groups (value, x, y) of a line-segment vector
// (vector type 4: 32-bit signed groups of 3), restructured when it cannot
// hold them. 1013..1016 for x0, y0, x1, y1 outside the region, 1601 no
// vector data, 1400 no pixels.
short ImgLineSegToVect(YROIBW8* source, YVector* destination, int x0, int y0, int x1, int y1);
// Each group's value, at most 255, to the pixel at the group's (x, y).
// 1602 for a vector that is not a line-segment vector (use word 5), 1604
// without groups, 1601 for groups beyond its storage, 1007 when any point
// lies outside the destination (checked before anything is written), 1400
// no pixels.
short ImgVectToLineSeg(YVector* source, YROIBW8* destination);
// Group k's value, at most 255, to the k-th pixel of the segment; the
// points stored in the groups are not used. 1012..1015 for x0, y0, x1, y1
// outside the region, 1602 when the vector is not of type 4 or holds fewer
// groups than the segment has pixels, 1601 no data, 1400 no pixels.
short ImgVectToLineSeg(YVector* source, int x0, int y0, int x1, int y1, YROIBW8* destination);

// ---- Bits ---------------------------------------------------------------------
// Shifts every element of the selected groups within its own width: left by
// -shift bits for a negative shift, right by shift bits (sign copies for
// signed data) for a positive one. A magnitude of the width or more shifts
// every bit out. Groups: (0, 0) all; (n, 0) or (0, n) groups 0 to n; (a, b)
// with a > b, both non-zero and below the group count minus one, groups b
// to a; anything else, or groups beyond the vector, 1604. 1601 no data, 1606
// not an integer type, 1605 another size.
short ImgVectDataShift(YVector* vector, int shift, int groupA, int groupB);

// ---- Profile analysis ---------------------------------------------------------
// Runs of the profile beyond the band lower..upper, appended to `extremes`
// as (centre, length, area) groups (restructured to type 5 unless it
// already holds 32-bit signed groups of 3; grown 2048 groups at a time).
// A run above lower starts at a value outside the band and continues while
// v > lower (area: sum of v - lower); otherwise one below upper continues
// while v < upper (area: sum of v - upper). The element that ends a run is
// passed over. 1604 no group, 1605 size, 1606 type (signed for the int
// form, unsigned for the unsigned form), 1601 no data, 1303 no room to grow.
short ImgGetVectExtremes(YVector* profile, YVector* extremes, int upper, int lower);
short ImgGetVectExtremes(YVector* profile, YVector* extremes, unsigned int upper, unsigned int lower);
// Crossings between neighbours: (i, step) for a <= t < b (rising) or
// a > t >= b (falling), a = v[i], b = v[i + 1]; the step is b - a (int form)
// or |b - a| (unsigned form). The transitions vector keeps its capacity (its
// allocated size / 8 groups; an empty one gets (length / 2) / 8): more
// crossings give 1608, the first ones kept.
short ImgGetVectTransition(YVector* profile, YVector* transitions, int threshold);
short ImgGetVectTransition(YVector* profile, YVector* transitions, unsigned int threshold);

// ---- Convolution and operators ------------------------------------------------
// Groups first..last (last -1: the last group) filtered by the kernel's first
// three coefficients, scaled by gain / sum (raw when that factor is 0), the
// outside value standing for the neighbours beyond the group's ends, then
// rectified, offset and clipped to 8 or 16 bits (32 bits wrap). The
// destination takes last - first + 1 groups. 1609 range, 1605 size, 1606
// type, 1703 kernel not 3 wide (or 1 x 3 and wider), 1700 no coefficients,
// 1400 no data. The destination may be the source.
short ImgConvolVect(YVector* source, YVector* destination, YKernel* kernel, int firstGroup, int lastGroup);
// The destination takes the source's structure, zero-filled, and each
// element of groups first..last (last -1: the last group) becomes
// `x op constant` at the same place, the constant taken in the element's
// width and signedness. Additions, subtractions, products and left shifts
// saturate as the element kind allows; shifts by more than the width (or by
// a negative count) shift every bit out; division and modulo by 0 set every
// selected element to the kind's maximum and give 1411. Operators outside
// the supported set: 1003. 1605 size, 1606 type, 1604 / 1010 range (traced
// "CheckGroups" first), 1400 no data. The destination may be the source.
short ImgVect1c2(ARITH_LOGIC_OPERATIONS op, YVector* source, int constant, YVector* destination, int firstGroup,
                 int lastGroup);
// No vector qualifies: 1605 for a floating-point source, else 1606.
short ImgVect1c2(ARITH_LOGIC_OPERATIONS op, YVector* source, double constant, YVector* destination);

// ---- Transition scan ----------------------------------------------------------
enum TRANS_SCAN_EDGE : int {
  TRANS_SCAN_DARK_TO_LIGHT = 1,
  TRANS_SCAN_LIGHT_TO_DARK = 2,
  TRANS_SCAN_BOTH = 3,
};
// Walks the segment and appends (x, y, edge) for each point on the far side
// of the threshold from its predecessor: edge 1 for p < t <= q, 2 for
// p > t >= q. Stops after `maximum` transitions (0 or less: no limit). The
// vector becomes a line-segment vector with room for them. 1003 edge, 1012..
// 1015 for x0, y0, x1, y1, 1601 no vector data, 1400 no pixels.
short ImgTransitionScan(TRANS_SCAN_EDGE edge, YROIBW8* image, int x0, int y0, int x1, int y1, int threshold,
                        int maximum, YVector* vector);
