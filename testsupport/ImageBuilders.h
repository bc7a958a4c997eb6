// Image fixtures made in code: fills, seeded noise, every byte of an image,
// a region framed by sentinel pixels of its parent, and a region's placement
// as one comparable value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <vector>

#include "YBaseImage.h"
#include "YROI.h"

namespace testsupport {

// The bytes of row y of any region.
inline std::uint8_t* RowBytes(YGenericROI& r, int y) { return static_cast<std::uint8_t*>(r.GetGenericImagePtr(0, y)); }
inline int RowByteCount(YGenericROI& r) { return (r.GetWidth() * r.GetBitsPerPixel() + 7) / 8; }

// Every pixel of a region set to f(x, y).
template <class T, class F>
void Fill(YROI<T>& r, F&& f) {
  for (int y = 0; y < r.GetHeight(); ++y)
    for (int x = 0; x < r.GetWidth(); ++x) r.SetPixel(static_cast<T>(f(x, y)), x, y);
}

// Seeded noise over every pixel byte of any region.
inline void FillNoise(YGenericROI& r, unsigned seed) {
  std::mt19937 rng(seed);
  for (int y = 0; y < r.GetHeight(); ++y)
    for (int i = 0; i < RowByteCount(r); ++i) RowBytes(r, y)[i] = static_cast<std::uint8_t>(rng());
}

// The region's pixels in row order.
template <class T>
std::vector<T> Pixels(YROI<T>& r) {
  std::vector<T> v;
  for (int y = 0; y < r.GetHeight(); ++y)
    for (int x = 0; x < r.GetWidth(); ++x) v.push_back(r.GetPixel(x, y));
  return v;
}

// Every byte of a whole image, row padding included.
inline std::vector<std::uint8_t> AllBytes(YGenericROI& img) {
  std::vector<std::uint8_t> out;
  const int n = img.GetRowPitch() > 0 ? img.GetRowPitch() : RowByteCount(img);
  for (int y = 0; y < img.GetHeight(); ++y) out.insert(out.end(), RowBytes(img, y), RowBytes(img, y) + n);
  return out;
}

// A w x h region at (ox, oy) of a larger image filled with seeded noise:
// Bytes() shows whether anything outside the region changed.
template <class T>
struct Framed {
  YImage<T> image;
  YROI<T> roi;
  Framed(int w, int h, int ox, int oy, unsigned seed) : image(w + ox + 3, h + oy + 2), roi(&image, ox, oy, w, h) {
    FillNoise(image, seed);
  }
  std::vector<std::uint8_t> Bytes() {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < image.GetHeight(); ++y)
      out.insert(out.end(), RowBytes(image, y), RowBytes(image, y) + image.GetWidth() * sizeof(T));
    return out;
  }
};

// A region's origin in its parent and its size, comparable and printable.
struct Placement {
  int x, y, w, h;
  friend bool operator==(const Placement&, const Placement&) = default;
};
inline Placement PlacementOf(const YGenericROI& r) { return {r.GetOrgX(), r.GetOrgY(), r.GetWidth(), r.GetHeight()}; }
inline std::ostream& operator<<(std::ostream& o, const Placement& p) {
  return o << "(" << p.x << "," << p.y << " " << p.w << "x" << p.h << ")";
}

}  // namespace testsupport
