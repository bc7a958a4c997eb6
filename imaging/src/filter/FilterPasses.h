// Operations of the library that are not part of its programming interface:
// the passes the sized smoothing and the morphology repeat. Each is a
// complete operation on the filter frame (it clears the error code, checks
// its regions and traces under its own name on failure); a null
// destination, or the source passed again, works in place.
#pragma once
#include "YROI.h"

namespace lumarix::imaging {

// 3x3 maximum and minimum (missing neighbours left out); traces
// "ImgDilate3x3 (BW8)" / "ImgErode3x3 (BW8)".
void ImgDilate3x3(YROIBW8* SrcImage, YROIBW8* DstImage);
void ImgErode3x3(YROIBW8* SrcImage, YROIBW8* DstImage);
// Maximum and minimum over the pixel and its four direct neighbours.
void ImgDilateXY(YROIBW8* SrcImage, YROIBW8* DstImage);
void ImgErodeXY(YROIBW8* SrcImage, YROIBW8* DstImage);
// Three pixels down a column: (a + 2b + c) >> 2, ((a + b + c) * 85) >> 8
// (trace "ConvolUniformY (BW8)"), maximum, minimum.
void ImgConvolGaussianY(YROIBW8* SrcImage, YROIBW8* DstImage);
void ImgConvolUniformY(YROIBW8* SrcImage, YROIBW8* DstImage);
void ImgDilateY(YROIBW8* SrcImage, YROIBW8* DstImage);
void ImgErodeY(YROIBW8* SrcImage, YROIBW8* DstImage);
// The same along a row.
void ImgConvolGaussianX(YROIBW8* SrcImage, YROIBW8* DstImage);
void ImgConvolUniformX(YROIBW8* SrcImage, YROIBW8* DstImage);
void ImgDilateX(YROIBW8* SrcImage, YROIBW8* DstImage);
void ImgErodeX(YROIBW8* SrcImage, YROIBW8* DstImage);

// Separable box maximum / minimum by repeated three-pixel passes: HalfWidth
// row passes and HalfHeight column passes (-1: the half width), the first
// from the source into the destination (a copy when both are 0), the rest in
// place. Null destination: the source. Checks the destination (1400, 1403);
// traces "LmxDilateBox" / "LmxErodeBox".
void LmxDilateBox(YROIBW8* SrcImage, YROIBW8* DstImage, int HalfWidth, int HalfHeight);
void LmxErodeBox(YROIBW8* SrcImage, YROIBW8* DstImage, int HalfWidth, int HalfHeight);

}  // namespace lumarix::imaging
