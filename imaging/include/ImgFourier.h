// The centred two-dimensional Fourier transform of a grey image into a
// complex image, and views of a complex image as grey levels or as the
// energy in discs about its centre.
//
// F(u, v) = gain / sqrt(W H) x sum over x, y of (-1)^(x + y) f(x, y)
//           exp(-2 pi i (u x / W + v y / H)),
// so the zero frequency lies at (W / 2, H / 2). Single precision throughout.
#pragma once
#include "YROI.h"
#include "YVector.h"

// Direct transform, any size. Failures: 1400, 1403, 1301 (work memory).
void ImgSlowDFT(YROIBW8* src, YROIComplex64* dst, float gain);
// Radix-2 transform in place in the destination; width and height must be
// powers of two (else 2600).
void ImgFastDFT(YROIBW8* src, YROIComplex64* dst, float gain);

// Grey level of the modulus times gain, or with `logarithmic` of
// ln(modulus x gain + 1) x logGain; truncated, limited to 255.
void ImgComplexModulus(YROIComplex64* src, YROIBW8* dst, float gain, int logarithmic, float logGain);
// The same with the modulus weighted by the squared distance from the
// centre (0 there, 1 at the corners).
void ImgComplexRescaledModulus(YROIComplex64* src, YROIBW8* dst, float gain, int logarithmic, float logGain);
// The phase angle as a fraction of a turn in [0, 1), times 256.
void ImgComplexArgument(YROIComplex64* src, YROIBW8* dst);
// energy[k] = sum of re^2 + im^2 at distances 1 to below k + 1 from the
// centre, into a float vector of type 7 with one group per radius.
void ImgComplexDiscEnergy(YROIComplex64* src, YVector* energy);
