// Pixel-by-pixel comparisons of two images of one size: the joint grey-level
// histogram (correlogram), the linear regression of one image on the other,
// and the noise of an image against a reference of the same scene (a single
// image, or the sum of n frames in a 16-bit image).
#pragma once
#include "YBaseImage.h"
#include "YROI.h"

// How much noise the reference carries.
enum IMG_REFERENCE_NOISE : int {
  IMG_NOISE_NONE = 0,                     // the reference is noise-free
  IMG_NOISE_SAME_AS_IMAGE = 1,            // independent, with the source's noise (over n for a sum of n frames)
  IMG_NOISE_SAME_AS_IMAGE_INCLUSIVE = 2,  // a sum of frames one of which is the source (averaged forms only)
};

// Pixel (a, 255 - b) of the 256 x 256 destination counts the positions where
// the first image holds a and the second b, saturating at the pixel's
// maximum. 1400, 1403, 1413 when the destination is the image under either
// source; traces "ImgCorrelogram (BW8)" / "ImgCorrelogram (BW16)".
void ImgCorrelogram(YROIBW8* first, YROIBW8* second, YImageBW8* dst);
void ImgCorrelogram(YROIBW8* first, YROIBW8* second, YImageBW16* dst);

// Least-squares fit y = a x + b and the correlation coefficient r; with
// `excludeSaturated` non-zero, positions where x or y is 0 or 255 take no
// part. No usable position: 1051, outputs unchanged. No spread in x: a = 0,
// b = mean of y, r = 0, then 1051. Trace "ImgLinearRegression".
void ImgLinearRegression(YROIBW8* x, YROIBW8* y, float& a, float& b, float& r, int excludeSaturated);

// Signal-to-noise ratio in dB: 10 log10(sum s^2 / sum (s - r)^2), corrected
// for the reference's own noise; 0 when the two agree exactly, and 0 on
// failure. The averaged forms divide each reference pixel by the frame count
// n (a power of two from 1 to 256, else 1013). Traces
// "ImgSignalNoiseRatio (<source> source and <reference> reference)".
float ImgSignalNoiseRatio(YROIBW8* src, YROIBW8* ref, IMG_REFERENCE_NOISE noise);
float ImgSignalNoiseRatio(YROIBW8* src, YROIBW16* ref, unsigned int frames, IMG_REFERENCE_NOISE noise);
float ImgSignalNoiseRatio(YROIBW16* src, YROIBW16* ref, IMG_REFERENCE_NOISE noise);
float ImgSignalNoiseRatio(YROIC24* src, YROIC24* ref, IMG_REFERENCE_NOISE noise);

// Root-mean-square difference per pixel in grey levels (for colour, the
// length of the three-component difference), corrected for the reference's
// noise; 0 on failure. Traces "ImgRmsNoise (<source> source and <reference>
// reference)".
float ImgRmsNoise(YROIBW8* src, YROIBW8* ref, IMG_REFERENCE_NOISE noise);
float ImgRmsNoise(YROIBW8* src, YROIBW16* ref, unsigned int frames, IMG_REFERENCE_NOISE noise);
float ImgRmsNoise(YROIBW16* src, YROIBW16* ref, IMG_REFERENCE_NOISE noise);
float ImgRmsNoise(YROIC24* src, YROIC24* ref, IMG_REFERENCE_NOISE noise);
