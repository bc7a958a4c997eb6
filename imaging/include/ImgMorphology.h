// Grey morphology with flat boxes and disks. A box has half sizes HalfWidth
// and HalfHeight ((2 HalfWidth + 1) x (2 HalfHeight + 1) pixels; a half
// height of 0xFFFFFFFF stands for the half width). A disk of half size n is
// the octagon |dx| <= n, |dy| <= n, |dx| + |dy| <= n + n / 2 (n = 1: the
// five-pixel cross; 2: 21 pixels; 3: 37 pixels).
//
// Pixels outside the region are left out of every maximum and minimum (the
// same as repeating the edge). A null destination, or the source passed
// again, works in place, except for the top-hats, which need a distinct
// destination (1413). Other failures: 1400 for a region without pixels,
// 1403 for regions of different sizes; nothing is written on failure, which
// is traced under the operation's name.
#pragma once
#include "YROI.h"
#include "YTypes.h"

void ImgDilateBox(YROIBW8* SrcImage, YROIBW8* DstImage, unsigned int HalfWidth, unsigned int HalfHeight = 0xFFFFFFFFu);
void ImgErodeBox(YROIBW8* SrcImage, YROIBW8* DstImage, unsigned int HalfWidth, unsigned int HalfHeight = 0xFFFFFFFFu);
// Erosion then dilation; dilation then erosion.
void ImgOpenBox(YROIBW8* SrcImage, YROIBW8* DstImage, unsigned int HalfWidth, unsigned int HalfHeight = 0xFFFFFFFFu);
void ImgCloseBox(YROIBW8* SrcImage, YROIBW8* DstImage, unsigned int HalfWidth, unsigned int HalfHeight = 0xFFFFFFFFu);
// Source minus its opening; closing minus the source (both saturating at 0).
void ImgWhiteTopHatBox(YROIBW8* SrcImage, YROIBW8* DstImage, unsigned int HalfWidth,
                       unsigned int HalfHeight = 0xFFFFFFFFu);
void ImgBlackTopHatBox(YROIBW8* SrcImage, YROIBW8* DstImage, unsigned int HalfWidth,
                       unsigned int HalfHeight = 0xFFFFFFFFu);
// Dilation minus erosion.
void ImgMorphoGradientBox(YROIBW8* SrcImage, YROIBW8* DstImage, unsigned int HalfWidth,
                          unsigned int HalfHeight = 0xFFFFFFFFu);

void ImgDilateDisk(YROIBW8* SrcImage, YROIBW8* DstImage, unsigned int HalfWidth);
void ImgErodeDisk(YROIBW8* SrcImage, YROIBW8* DstImage, unsigned int HalfWidth);
void ImgOpenDisk(YROIBW8* SrcImage, YROIBW8* DstImage, unsigned int HalfWidth);
void ImgCloseDisk(YROIBW8* SrcImage, YROIBW8* DstImage, unsigned int HalfWidth);
void ImgWhiteTopHatDisk(YROIBW8* SrcImage, YROIBW8* DstImage, unsigned int HalfWidth);
void ImgBlackTopHatDisk(YROIBW8* SrcImage, YROIBW8* DstImage, unsigned int HalfWidth);
void ImgMorphoGradientDisk(YROIBW8* SrcImage, YROIBW8* DstImage, unsigned int HalfWidth);
