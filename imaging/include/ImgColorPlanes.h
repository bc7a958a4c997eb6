// Colour (C24) forms of the neighbourhood filters, the morphology, the
// warps and the resampling operations. Each runs the grey operation of the
// same name once per colour component: component k (byte 2 - k of a pixel)
// of the source is copied into a grey plane, the grey operation works on the
// plane, and the result goes back into component k of the destination, for
// k = 0, 1, 2; the other bytes of the destination and its colour system are
// not touched. No colour conversion takes place.
//
// Where an argument is a YC24 value, plane k receives its component k (byte
// 2 - k of the value); every other argument is passed on unchanged.
//
// Failures: the step that fails raises its own trace ("ClrGetComponent",
// "ClrSetComponent" or the grey operation's), then the colour form its name
// followed by " (C24)"; the code stays in place. A failure at component 1 or
// 2 leaves the components already done in the destination. Components are
// read in full before they are written, so the destination may be the
// source.
//
// Three ways of running:
//  [in place]  source checked (1400), a destination other than the source of
//              the same size (1403); a null destination works on the source.
//  [distinct]  source checked (1400), a null destination or the source itself
//              refused (1413), sizes (1403).
//  [sized]     the source and destination may differ in size; the grey
//              operation checks them. A null image gives 1400.
#pragma once
#include "ImgKernel.h"
#include "YBaseImage.h"
#include "YKernel.h"
#include "YROI.h"
#include "YTypes.h"

// ---- Kernel convolution [distinct] ---------------------------------------------
void ImgConvolSymmetricKernel(YROIC24* SrcImage, YROIC24* DstImage, YKernel* Kernel);
void ImgConvolKernel(YROIC24* SrcImage, YROIC24* DstImage, YKernel* Kernel);

// ---- Fixed 3x3, cross and three-pixel filters [in place] -------------------------
void ImgConvolHighpass1(YROIC24* SrcImage, YROIC24* DstImage);
// Stops with 1303 when its plane cannot be allocated.
void ImgConvolHighpass2(YROIC24* SrcImage, YROIC24* DstImage);
void ImgConvolLowpass1(YROIC24* SrcImage, YROIC24* DstImage);
void ImgConvolLowpass2(YROIC24* SrcImage, YROIC24* DstImage);
void ImgConvolLowpass3(YROIC24* SrcImage, YROIC24* DstImage);
void ImgConvolSobelX(YROIC24* SrcImage, YROIC24* DstImage);
void ImgConvolSobelY(YROIC24* SrcImage, YROIC24* DstImage);
void ImgConvolSobel(YROIC24* SrcImage, YROIC24* DstImage);
void ImgConvolPrewittX(YROIC24* SrcImage, YROIC24* DstImage);
void ImgConvolPrewittY(YROIC24* SrcImage, YROIC24* DstImage);
void ImgConvolPrewitt(YROIC24* SrcImage, YROIC24* DstImage);
void ImgConvolGradientX(YROIC24* SrcImage, YROIC24* DstImage);
void ImgConvolGradientY(YROIC24* SrcImage, YROIC24* DstImage);
void ImgConvolGradient(YROIC24* SrcImage, YROIC24* DstImage);
void ImgConvolLaplacianX(YROIC24* SrcImage, YROIC24* DstImage);
void ImgConvolLaplacianY(YROIC24* SrcImage, YROIC24* DstImage);
void ImgConvolLaplacian4(YROIC24* SrcImage, YROIC24* DstImage);
void ImgConvolLaplacian8(YROIC24* SrcImage, YROIC24* DstImage);
// [distinct]
void ImgConvolRoberts(YROIC24* SrcImage, YROIC24* DstImage);

// ---- Sized smoothing [in place] ----------------------------------------------------
// The grey uniform smoothing runs from one plane into a second, so the colour
// form also works in place for half sizes above 1.
void ImgConvolUniform(YROIC24* SrcImage, YROIC24* DstImage, unsigned int HalfWidth,
                      unsigned int HalfHeight = 0xFFFFFFFFu);
void ImgConvolGaussian(YROIC24* SrcImage, YROIC24* DstImage, unsigned int HalfWidth,
                       unsigned int HalfHeight = 0xFFFFFFFFu);

// ---- Box and disk morphology [in place; top-hats distinct] -----------------------
void ImgErodeBox(YROIC24* SrcImage, YROIC24* DstImage, unsigned int HalfWidth, unsigned int HalfHeight = 0xFFFFFFFFu);
void ImgDilateBox(YROIC24* SrcImage, YROIC24* DstImage, unsigned int HalfWidth, unsigned int HalfHeight = 0xFFFFFFFFu);
void ImgOpenBox(YROIC24* SrcImage, YROIC24* DstImage, unsigned int HalfWidth, unsigned int HalfHeight = 0xFFFFFFFFu);
void ImgCloseBox(YROIC24* SrcImage, YROIC24* DstImage, unsigned int HalfWidth, unsigned int HalfHeight = 0xFFFFFFFFu);
void ImgWhiteTopHatBox(YROIC24* SrcImage, YROIC24* DstImage, unsigned int HalfWidth,
                       unsigned int HalfHeight = 0xFFFFFFFFu);
void ImgBlackTopHatBox(YROIC24* SrcImage, YROIC24* DstImage, unsigned int HalfWidth,
                       unsigned int HalfHeight = 0xFFFFFFFFu);
void ImgMorphoGradientBox(YROIC24* SrcImage, YROIC24* DstImage, unsigned int HalfWidth,
                          unsigned int HalfHeight = 0xFFFFFFFFu);
void ImgErodeDisk(YROIC24* SrcImage, YROIC24* DstImage, unsigned int HalfWidth);
void ImgDilateDisk(YROIC24* SrcImage, YROIC24* DstImage, unsigned int HalfWidth);
void ImgOpenDisk(YROIC24* SrcImage, YROIC24* DstImage, unsigned int HalfWidth);
void ImgCloseDisk(YROIC24* SrcImage, YROIC24* DstImage, unsigned int HalfWidth);
void ImgWhiteTopHatDisk(YROIC24* SrcImage, YROIC24* DstImage, unsigned int HalfWidth);
void ImgBlackTopHatDisk(YROIC24* SrcImage, YROIC24* DstImage, unsigned int HalfWidth);
void ImgMorphoGradientDisk(YROIC24* SrcImage, YROIC24* DstImage, unsigned int HalfWidth);

// ---- Warps and resampling [sized] ----------------------------------------------------
// The destination has the maps' size. (ImgScaleRotate and ImgLinearTransform
// of colour regions, also run by planes, are declared in ImgGeometry.h.)
void ImgWarp(YROIC24* SrcImage, YROIC24* DstImage, YImageBW16* XMap, YImageBW16* YMap, int ShiftX, int ShiftY);
// The destination no larger than the source.
void ImgShrink(YROIC24* SrcImage, YROIC24* DstImage);

// ---- Older morphology and the median with an outside value [sized] ----------------
// Plane k takes component k of each outside value. The destination keeps the
// source's components where the grey operation writes nothing.
void ImgErode(YROIC24* SrcImage, YROIC24* DstImage, int Passes, YC24 OutsideValue);
void ImgDilate(YROIC24* SrcImage, YROIC24* DstImage, int Passes, YC24 OutsideValue);
void ImgOpen(YROIC24* SrcImage, YROIC24* DstImage, int Passes, YC24 ErodeOutsideValue, YC24 DilateOutsideValue);
void ImgClose(YROIC24* SrcImage, YROIC24* DstImage, int Passes, YC24 DilateOutsideValue, YC24 ErodeOutsideValue);
void ImgBlackTopHat(YROIC24* SrcImage, YROIC24* DstImage, int Passes, YC24 DilateOutsideValue, YC24 ErodeOutsideValue);
void ImgWhiteTopHat(YROIC24* SrcImage, YROIC24* DstImage, int Passes, YC24 ErodeOutsideValue, YC24 DilateOutsideValue);
void ImgMedian(YROIC24* SrcImage, YROIC24* DstImage, YC24 OutsideValue);

// ---- Thinning and thickening [sized] --------------------------------------------------
// Each plane is asked for the caller's Iterations; Iterations returns the
// largest count any plane made.
void ImgThin(YROIC24* SrcImage, YROIC24* DstImage, YKernel* ThinKernel, KERNEL_ROTATION KernelRotationMode,
             int& Iterations);
void ImgThick(YROIC24* SrcImage, YROIC24* DstImage, YKernel* ThickKernel, KERNEL_ROTATION KernelRotationMode,
              int& Iterations);
