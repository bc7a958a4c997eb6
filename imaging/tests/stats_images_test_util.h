// Small image fixtures shared by the statistics, threshold, lookup and
// gain/offset tests.
#pragma once
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "YImage.h"

namespace testimg {

// Fills every pixel of a region with f(x, y).
inline void Fill(YROIBW8& r, const std::function<int(int, int)>& f) {
  for (int y = 0; y < r.GetHeight(); ++y)
    for (int x = 0; x < r.GetWidth(); ++x) r.SetPixel(static_cast<YBW8>(f(x, y)), x, y);
}

inline void FillNoise(YROIBW8& r, unsigned seed) {
  std::mt19937 rng(seed);
  Fill(r, [&](int, int) { return static_cast<int>(rng() & 0xFF); });
}

inline std::vector<YBW8> Pixels(YROIBW8& r) {
  std::vector<YBW8> v;
  for (int y = 0; y < r.GetHeight(); ++y)
    for (int x = 0; x < r.GetWidth(); ++x) v.push_back(r.GetPixel(x, y));
  return v;
}

// Every byte of a whole image, padding included.
inline std::vector<YBW8> AllBytes(YImageBW8& img) {
  const YBW8* p = img.GetImagePtr(0, 0);
  return std::vector<YBW8>(p, p + static_cast<size_t>(img.GetRowPitch()) * img.GetHeight());
}

// Restores the MMX flag on scope exit.
struct MmxScope {
  int saved = YGetMMX();
  ~MmxScope() { YSetMMX(saved); }
};

}  // namespace testimg
