// Convolution of grey regions with a user kernel (YKernel), and two-level
// hit-or-miss thinning and thickening with a 3x3 template.
//
// The kernel is applied as a correlation: coefficient (i, j) weights source
// pixel (x + i - width / 2, y + j - height / 2). Its coefficients are first
// scaled by gain / sum (or by the gain alone when the sum is about 0).
// A null destination, or the source passed again, works in place; in place
// gives the same image as into a separate destination.
#pragma once
#include "YKernel.h"
#include "YROI.h"

// Paths (outcome through YGetError):
//  - rectifier 2 and 3x3: weights of 8 fractional bits, edge repeated;
//  - rectifier 1, 3 (any 3x3), 1..3 (5x5, 7x7): weights of 15 fractional
//    bits, offset added before the rectifier, edge repeated;
//  - rectifier 0, or any other size: single-precision sums truncated, then
//    rectified, offset and clipped; missing neighbours take the kernel's
//    outside value (3x3: double-precision sums).
// 1400 / 1403 for the images, 1700 for a kernel without coefficients, 1702
// for a rectifier outside 0..3. Trace "ImgConvolKernel".
void ImgConvolKernel(YROIBW8* SrcImage, YROIBW8* DstImage, YKernel* Kernel);
// A 3x3, 5x5 or 7x7 kernel with the symmetry of the square, of which only
// the upper-left triangle of the upper-left quadrant is read; fixed point
// with 15 fractional bits, edge repeated. Rectifier 0 or outside 0..3: 1702;
// another size: 1703. Trace "ImgConvolSymmetricKernel".
void ImgConvolSymmetricKernel(YROIBW8* SrcImage, YROIBW8* DstImage, YKernel* Kernel);

enum KERNEL_ROTATION {
  KERNEL_NO_ROTATION = 0,
  KERNEL_ROTATE_CLOCKWISE = 1,
  KERNEL_ROTATE_ANTICLOCKWISE = 2,
};

// Hit-or-miss over two levels (0 and non-zero) with the kernel's nine
// coefficients as template: 1 must be set, 0 must be clear, -1 either. A
// non-zero outside value makes positions beyond the image agree with the
// template, 0 makes them clear. Passes repeat until one changes nothing (with
// rotation: a cycle of eight passes, the template turned by 45 degrees after
// each) or `Iterations` passes (cycles) were made (0: the image width).
// `Iterations` returns the passes (cycles) made. The result holds only 0 and
// 255. Matching pixels become 0 (thin) or 255 (thick). Errors: 1403, 1400,
// 1703 (not 3x3), 1700, 1701 (other coefficient), 1014 (rotation), 1015
// (count negative or 1024 and more), 1301. A null destination works in place.
short ImgThin(YROIBW8* SrcImage, YROIBW8* DstImage, YKernel* ThinKernel, KERNEL_ROTATION KernelRotationMode,
              int& Iterations);
short ImgThick(YROIBW8* SrcImage, YROIBW8* DstImage, YKernel* ThickKernel, KERNEL_ROTATION KernelRotationMode,
               int& Iterations);
