// The colour forms of the neighbourhood, morphology, warp and resampling
// operations, each the grey operation run once per component plane.
#include <algorithm>

#include "ImgColorPlanes.h"
#include "ImgFilter.h"
#include "ImgGeometry.h"
#include "ImgMedian.h"
#include "ImgMorphology.h"
#include "ImgWarp.h"
#include "planes/Planes.h"

using namespace lumarix::imaging::planes;

namespace {

// The grey operations work on a plane in place when given no destination.
YROIBW8* const kInPlace = nullptr;

using GreyFilter = void (*)(YROIBW8*, YROIBW8*);

// The fixed 3x3, cross and three-pixel filters reach one pixel around.
void InPlace(YROIC24* src, YROIC24* dst, GreyFilter grey, const char* trace) {
  // Each call hands the grey filter a null destination, so the plane is both its input and its
  // result.
  OnePlaneByStrips(src, dst, trace, [&](YROIBW8* plane) { grey(plane, kInPlace); });
}

}  // namespace

// ---- Kernel convolution ---------------------------------------------------------

void ImgConvolSymmetricKernel(YROIC24* SrcImage, YROIC24* DstImage, YKernel* Kernel) {
  // The lambda's arguments are YROIBW8 pointers, so the inner call picks the grey overload and
  // does not recurse into this one. The same Kernel serves each plane.
  TwoPlanes(SrcImage, DstImage, "ImgConvolSymmetricKernel (C24)", true,
            [&](YROIBW8* a, YROIBW8* b) { ImgConvolSymmetricKernel(a, b, Kernel); });
}
void ImgConvolKernel(YROIC24* SrcImage, YROIC24* DstImage, YKernel* Kernel) {
  TwoPlanes(SrcImage, DstImage, "ImgConvolKernel (C24)", true,
            [&](YROIBW8* a, YROIBW8* b) { ImgConvolKernel(a, b, Kernel); });
}

// ---- Fixed 3x3, cross and three-pixel filters -----------------------------------

void ImgConvolHighpass1(YROIC24* s, YROIC24* d) { InPlace(s, d, ImgConvolHighpass1, "ImgConvolHighpass1 (C24)"); }
// Written out rather than sent through InPlace, because InPlace has no way to pass on the last
// argument, true, which this filter gives to OnePlaneByStrips.
void ImgConvolHighpass2(YROIC24* s, YROIC24* d) {
  OnePlaneByStrips(
      s, d, "ImgConvolHighpass2 (C24)", [](YROIBW8* plane) { ImgConvolHighpass2(plane, kInPlace); }, true);
}
// The filter's name stands for both the colour and the grey overload here; the GreyFilter
// parameter type selects the grey one. A grey filter with a different signature would not fit and
// needs a lambda of its own.
void ImgConvolLowpass1(YROIC24* s, YROIC24* d) { InPlace(s, d, ImgConvolLowpass1, "ImgConvolLowpass1 (C24)"); }
void ImgConvolLowpass2(YROIC24* s, YROIC24* d) { InPlace(s, d, ImgConvolLowpass2, "ImgConvolLowpass2 (C24)"); }
void ImgConvolLowpass3(YROIC24* s, YROIC24* d) { InPlace(s, d, ImgConvolLowpass3, "ImgConvolLowpass3 (C24)"); }
void ImgConvolSobelX(YROIC24* s, YROIC24* d) { InPlace(s, d, ImgConvolSobelX, "ImgConvolSobelX (C24)"); }
void ImgConvolSobelY(YROIC24* s, YROIC24* d) { InPlace(s, d, ImgConvolSobelY, "ImgConvolSobelY (C24)"); }
void ImgConvolSobel(YROIC24* s, YROIC24* d) { InPlace(s, d, ImgConvolSobel, "ImgConvolSobel (C24)"); }
void ImgConvolPrewittX(YROIC24* s, YROIC24* d) { InPlace(s, d, ImgConvolPrewittX, "ImgConvolPrewittX (C24)"); }
void ImgConvolPrewittY(YROIC24* s, YROIC24* d) { InPlace(s, d, ImgConvolPrewittY, "ImgConvolPrewittY (C24)"); }
void ImgConvolPrewitt(YROIC24* s, YROIC24* d) { InPlace(s, d, ImgConvolPrewitt, "ImgConvolPrewitt (C24)"); }
void ImgConvolGradientX(YROIC24* s, YROIC24* d) { InPlace(s, d, ImgConvolGradientX, "ImgConvolGradientX (C24)"); }
void ImgConvolGradientY(YROIC24* s, YROIC24* d) { InPlace(s, d, ImgConvolGradientY, "ImgConvolGradientY (C24)"); }
void ImgConvolGradient(YROIC24* s, YROIC24* d) { InPlace(s, d, ImgConvolGradient, "ImgConvolGradient (C24)"); }
void ImgConvolLaplacianX(YROIC24* s, YROIC24* d) { InPlace(s, d, ImgConvolLaplacianX, "ImgConvolLaplacianX (C24)"); }
void ImgConvolLaplacianY(YROIC24* s, YROIC24* d) { InPlace(s, d, ImgConvolLaplacianY, "ImgConvolLaplacianY (C24)"); }
void ImgConvolLaplacian4(YROIC24* s, YROIC24* d) { InPlace(s, d, ImgConvolLaplacian4, "ImgConvolLaplacian4 (C24)"); }
void ImgConvolLaplacian8(YROIC24* s, YROIC24* d) { InPlace(s, d, ImgConvolLaplacian8, "ImgConvolLaplacian8 (C24)"); }
// Unlike its neighbours, this filter gets a separate source and destination plane instead of
// working in place.
void ImgConvolRoberts(YROIC24* s, YROIC24* d) {
  TwoPlanes(s, d, "ImgConvolRoberts (C24)", true, [](YROIBW8* a, YROIBW8* b) { ImgConvolRoberts(a, b); });
}

// ---- Sized smoothing -------------------------------------------------------------

void ImgConvolUniform(YROIC24* s, YROIC24* d, unsigned int hx, unsigned int hy) {
  // The one TwoPlanes call in this file that passes false; keep that difference when copying the
  // pattern.
  TwoPlanes(s, d, "ImgConvolUniform (C24)", false, [&](YROIBW8* a, YROIBW8* b) { ImgConvolUniform(a, b, hx, hy); });
}
// Goes through OnePlane and not the strip form, which serves the filters of one pixel's reach:
// here the reach depends on hx and hy.
void ImgConvolGaussian(YROIC24* s, YROIC24* d, unsigned int hx, unsigned int hy) {
  OnePlane(s, d, "ImgConvolGaussian (C24)", [&](YROIBW8* p) { ImgConvolGaussian(p, kInPlace, hx, hy); });
}

// ---- Box and disk morphology -----------------------------------------------------

namespace {
using GreyBox = void (*)(YROIBW8*, YROIBW8*, unsigned int, unsigned int);
using GreyDisk = void (*)(YROIBW8*, YROIBW8*, unsigned int);
// Fits only grey operations that take a null destination as their source. The box erosion,
// dilation, opening, closing and gradient do; the top-hats fail with 1413.
void BoxInPlace(YROIC24* s, YROIC24* d, unsigned hx, unsigned hy, GreyBox grey, const char* trace) {
  OnePlane(s, d, trace, [&](YROIBW8* p) { grey(p, kInPlace, hx, hy); });
}
// For the top-hats, which combine the untouched source with its opening or closing and so refuse a
// null destination or one equal to the source. Both planes must be real and distinct.
void BoxDistinct(YROIC24* s, YROIC24* d, unsigned hx, unsigned hy, GreyBox grey, const char* trace) {
  TwoPlanes(s, d, trace, true, [&](YROIBW8* a, YROIBW8* b) { grey(a, b, hx, hy); });
}
// The half size h goes unchanged to the grey disk, which splits it itself: h = 5 becomes a box of
// half size 2 followed by 3 cross passes.
void DiskInPlace(YROIC24* s, YROIC24* d, unsigned h, GreyDisk grey, const char* trace) {
  OnePlane(s, d, trace, [&](YROIBW8* p) { grey(p, kInPlace, h); });
}
// The disk counterpart of BoxDistinct, under the same rule of two distinct planes.
void DiskDistinct(YROIC24* s, YROIC24* d, unsigned h, GreyDisk grey, const char* trace) {
  TwoPlanes(s, d, trace, true, [&](YROIBW8* a, YROIBW8* b) { grey(a, b, h); });
}
}  // namespace

// The half sizes pass through as given, so hx = 2, hy = 1 means a box 5 wide and 3 high, and hy =
// 0xFFFFFFFF still means the same as hx.
void ImgErodeBox(YROIC24* s, YROIC24* d, unsigned int hx, unsigned int hy) {
  BoxInPlace(s, d, hx, hy, ImgErodeBox, "ImgErodeBox (C24)");
}
// The maximum is taken in each component on its own, so the result can hold colours the source
// does not: neighbours (255, 0, 0) and (0, 255, 0) dilate to (255, 255, 0).
void ImgDilateBox(YROIC24* s, YROIC24* d, unsigned int hx, unsigned int hy) {
  BoxInPlace(s, d, hx, hy, ImgDilateBox, "ImgDilateBox (C24)");
}
void ImgOpenBox(YROIC24* s, YROIC24* d, unsigned int hx, unsigned int hy) {
  BoxInPlace(s, d, hx, hy, ImgOpenBox, "ImgOpenBox (C24)");
}
void ImgCloseBox(YROIC24* s, YROIC24* d, unsigned int hx, unsigned int hy) {
  BoxInPlace(s, d, hx, hy, ImgCloseBox, "ImgCloseBox (C24)");
}
void ImgWhiteTopHatBox(YROIC24* s, YROIC24* d, unsigned int hx, unsigned int hy) {
  BoxDistinct(s, d, hx, hy, ImgWhiteTopHatBox, "ImgWhiteTopHatBox (C24)");
}
void ImgBlackTopHatBox(YROIC24* s, YROIC24* d, unsigned int hx, unsigned int hy) {
  BoxDistinct(s, d, hx, hy, ImgBlackTopHatBox, "ImgBlackTopHatBox (C24)");
}
// Can run in place, unlike the top-hats, because the grey gradient replaces a null destination by
// its source.
void ImgMorphoGradientBox(YROIC24* s, YROIC24* d, unsigned int hx, unsigned int hy) {
  BoxInPlace(s, d, hx, hy, ImgMorphoGradientBox, "ImgMorphoGradientBox (C24)");
}
void ImgErodeDisk(YROIC24* s, YROIC24* d, unsigned int h) { DiskInPlace(s, d, h, ImgErodeDisk, "ImgErodeDisk (C24)"); }
void ImgDilateDisk(YROIC24* s, YROIC24* d, unsigned int h) {
  DiskInPlace(s, d, h, ImgDilateDisk, "ImgDilateDisk (C24)");
}
void ImgOpenDisk(YROIC24* s, YROIC24* d, unsigned int h) { DiskInPlace(s, d, h, ImgOpenDisk, "ImgOpenDisk (C24)"); }
void ImgCloseDisk(YROIC24* s, YROIC24* d, unsigned int h) { DiskInPlace(s, d, h, ImgCloseDisk, "ImgCloseDisk (C24)"); }
void ImgWhiteTopHatDisk(YROIC24* s, YROIC24* d, unsigned int h) {
  DiskDistinct(s, d, h, ImgWhiteTopHatDisk, "ImgWhiteTopHatDisk (C24)");
}
void ImgBlackTopHatDisk(YROIC24* s, YROIC24* d, unsigned int h) {
  DiskDistinct(s, d, h, ImgBlackTopHatDisk, "ImgBlackTopHatDisk (C24)");
}
void ImgMorphoGradientDisk(YROIC24* s, YROIC24* d, unsigned int h) {
  DiskInPlace(s, d, h, ImgMorphoGradientDisk, "ImgMorphoGradientDisk (C24)");
}

// ---- Warps and resampling -------------------------------------------------------

void ImgWarp(YROIC24* s, YROIC24* d, YImageBW16* XMap, YImageBW16* YMap, int ShiftX, int ShiftY) {
  // The third argument, the plane's index, is ignored: the maps and shifts are the same for each
  // component, which keeps the components of a pixel together.
  SizedPlanes(s, d, "ImgWarp (C24)",
              [&](YROIBW8* a, YROIBW8* b, unsigned) { ImgWarp(a, b, XMap, YMap, ShiftX, ShiftY); });
}
void ImgShrink(YROIC24* s, YROIC24* d) {
  SizedPlanes(s, d, "ImgShrink (C24)", [](YROIBW8* a, YROIBW8* b, unsigned) { ImgShrink(a, b); });
}
// Here d is a coefficient, not the destination as in the functions around it; the destination is
// dst, and the planes are named pa and pb to stay clear of a and b.
void ImgLinearTransform(YROIC24* s, float a, float b, float c, float d, float e, float f, YROIC24* dst,
                        int InterpolationBits) {
  SizedPlanes(s, dst, "ImgLinearTransform (C24)", [&](YROIBW8* pa, YROIBW8* pb, unsigned) {
    ImgLinearTransform(pa, a, b, c, d, e, f, pb, InterpolationBits);
  });
}
short ImgScaleRotate(YROIC24* s, float SrcPivotX, float SrcPivotY, float DstPivotX, float DstPivotY, float scaleX,
                     float scaleY, float Rotation, YROIC24* d, int InterpolationBits) {
  // The lambda drops what the grey call returns; the status comes from the error state below.
  SizedPlanes(s, d, "ImgScaleRotate (C24)", [&](YROIBW8* a, YROIBW8* b, unsigned) {
    ImgScaleRotate(a, SrcPivotX, SrcPivotY, DstPivotX, DstPivotY, scaleX, scaleY, Rotation, b, InterpolationBits);
  });
  // Read only after SizedPlanes has returned, so the code reflects the whole colour operation and
  // not one plane.
  return YShortCode(YGetError());
}

// ---- Older morphology and the median with an outside value ------------------------

void ImgErode(YROIC24* s, YROIC24* d, int Passes, YC24 v) {
  // The plane's index k picks the matching component of the outside value v, so each grey run gets
  // its own byte of the colour.
  SizedPlanes(s, d, "ImgErode (C24)",
              [&](YROIBW8* a, YROIBW8* b, unsigned k) { ImgErode(a, b, Passes, Component(v, k)); });
}
void ImgDilate(YROIC24* s, YROIC24* d, int Passes, YC24 v) {
  SizedPlanes(s, d, "ImgDilate (C24)",
              [&](YROIBW8* a, YROIBW8* b, unsigned k) { ImgDilate(a, b, Passes, Component(v, k)); });
}
void ImgOpen(YROIC24* s, YROIC24* d, int Passes, YC24 v1, YC24 v2) {
  // v1 and v2 must keep their order through to the grey call, as they are two separate outside
  // values of the same type and a swap would compile unnoticed.
  SizedPlanes(s, d, "ImgOpen (C24)",
              [&](YROIBW8* a, YROIBW8* b, unsigned k) { ImgOpen(a, b, Passes, Component(v1, k), Component(v2, k)); });
}
void ImgClose(YROIC24* s, YROIC24* d, int Passes, YC24 v1, YC24 v2) {
  SizedPlanes(s, d, "ImgClose (C24)",
              [&](YROIBW8* a, YROIBW8* b, unsigned k) { ImgClose(a, b, Passes, Component(v1, k), Component(v2, k)); });
}
void ImgBlackTopHat(YROIC24* s, YROIC24* d, int Passes, YC24 v1, YC24 v2) {
  SizedPlanes(s, d, "ImgBlackTopHat (C24)", [&](YROIBW8* a, YROIBW8* b, unsigned k) {
    ImgBlackTopHat(a, b, Passes, Component(v1, k), Component(v2, k));
  });
}
void ImgWhiteTopHat(YROIC24* s, YROIC24* d, int Passes, YC24 v1, YC24 v2) {
  SizedPlanes(s, d, "ImgWhiteTopHat (C24)", [&](YROIBW8* a, YROIBW8* b, unsigned k) {
    ImgWhiteTopHat(a, b, Passes, Component(v1, k), Component(v2, k));
  });
}
void ImgMedian(YROIC24* s, YROIC24* d, YC24 v) {
  SizedPlanes(s, d, "ImgMedian (C24)", [&](YROIBW8* a, YROIBW8* b, unsigned k) { ImgMedian(a, b, Component(v, k)); });
}

// ---- Thinning and thickening -------------------------------------------------------

namespace {
using GreyHitOrMiss = short (*)(YROIBW8*, YROIBW8*, YKernel*, KERNEL_ROTATION, int&);
// Every plane gets its own copy of the request; the caller gets back the
// largest count made.
void HitOrMiss(YROIC24* s, YROIC24* d, YKernel* kernel, KERNEL_ROTATION rotation, int& iterations, GreyHitOrMiss grey,
               const char* trace) {
  // Saved before any plane runs, because iterations is the caller's variable and is overwritten at
  // the end.
  const int requested = iterations;
  int most = 0;
  bool any = false;
  SizedPlanes(s, d, trace, [&](YROIBW8* a, YROIBW8* b, unsigned) {
    // A fresh copy for each plane, since the grey call takes the count by reference and may change
    // it. Sharing one variable would give the second plane the first one's result as its request.
    int count = requested;
    grey(a, b, kernel, rotation, count);
    // A plane that ends with an error set adds nothing to the result, whatever it left in count.
    if (YGetError() != 0) return;
    // The first good count is taken as it is, so the starting 0 plays no part; later ones only
    // raise it. Counts of 3, 5 and 4 give 5.
    most = any ? std::max(most, count) : count;
    any = true;
  });
  // With no successful plane the caller's value stays as it was passed in.
  if (any) iterations = most;
}
}  // namespace

// The GreyHitOrMiss parameter type selects the grey ImgThin, which returns a short; HitOrMiss
// ignores that value and relies on YGetError.
void ImgThin(YROIC24* s, YROIC24* d, YKernel* kernel, KERNEL_ROTATION rotation, int& Iterations) {
  HitOrMiss(s, d, kernel, rotation, Iterations, ImgThin, "ImgThin (C24)");
}
void ImgThick(YROIC24* s, YROIC24* d, YKernel* kernel, KERNEL_ROTATION rotation, int& Iterations) {
  HitOrMiss(s, d, kernel, rotation, Iterations, ImgThick, "ImgThick (C24)");
}
