// Small colour fixtures shared by the colour library's tests.
#pragma once
#include <random>

#include "YROI.h"

// Seeded noise over every byte of a colour region.
inline void FillNoise(YROIC24& img, unsigned seed) {
  std::mt19937 rng(seed);
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x)
      img.SetPixel(
          YC24(static_cast<unsigned char>(rng()), static_cast<unsigned char>(rng()), static_cast<unsigned char>(rng())),
          x, y);
}
