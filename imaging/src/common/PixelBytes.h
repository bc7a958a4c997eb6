// Pixel walks over raw bytes, for the forms that mix pixel types or move
// bytes between layouts (conversions, mixed-width and colour operators):
// fn gets each pixel's first byte in every region, row by row over regions
// of one size. A source pixel is read before the destination pixel at the
// same place is written only as far as fn does so.
#pragma once
#include <cstdint>

#include "YROI.h"
#include "core/Rows.h"

namespace lumarix::imaging {

template <class S, class D, class Fn>
void ForEachPixelBytes(YROI<S>* src, YROI<D>* dst, Fn&& fn) {
  const auto s = core::RowsOf(src).AsBytes(), d = core::RowsOf(dst).AsBytes();
  const int w = dst->GetWidth();
  for (int y = 0; y < d.height; ++y) {
    const std::uint8_t* rs = s.Row(y);
    std::uint8_t* rd = d.Row(y);
    for (int x = 0; x < w; ++x) fn(rs + x * sizeof(S), rd + x * sizeof(D));
  }
}

template <class A, class B, class D, class Fn>
void ForEachPixelBytes(YROI<A>* srcA, YROI<B>* srcB, YROI<D>* dst, Fn&& fn) {
  const auto a = core::RowsOf(srcA).AsBytes(), b = core::RowsOf(srcB).AsBytes(), d = core::RowsOf(dst).AsBytes();
  const int w = dst->GetWidth();
  for (int y = 0; y < d.height; ++y) {
    const std::uint8_t* ra = a.Row(y);
    const std::uint8_t* rb = b.Row(y);
    std::uint8_t* rd = d.Row(y);
    for (int x = 0; x < w; ++x) fn(ra + x * sizeof(A), rb + x * sizeof(B), rd + x * sizeof(D));
  }
}

}  // namespace lumarix::imaging
