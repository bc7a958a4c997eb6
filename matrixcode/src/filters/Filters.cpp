/*
 * Computes neighbourhood and reduction operators on 8-bit images. The two morphological gradients
 * copy the source into a packed w x h buffer, derive a maximum and a minimum image from it through
 * the box and cross passes, and write their difference. The Sobel, halving and shrinking operators
 * read the source rows directly while they write dst, so dst must not be the image behind src. All
 * but the shrinking set the size of dst themselves.
 */
#include "filters/Filters.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace lumarix::mxc {

namespace {

// Running min or max of a row over a window of 2h + 1, replicated ends.
template <bool kMax>
void RowExtreme(const unsigned char* in, unsigned char* out, int w, int h) {
  // Cutting the window at the row ends gives the same extreme as replicating the end pixel, since
  // that pixel is inside the cut window already. in and out must be different rows, because
  // earlier pixels are read again.
  for (int x = 0; x < w; ++x) {
    unsigned char v = in[x];
    for (int k = std::max(0, x - h); k <= std::min(w - 1, x + h); ++k) v = kMax ? std::max(v, in[k]) : std::min(v, in[k]);
    out[x] = v;
  }
}

// Separable box extreme of `src` into buf (w x h).
template <bool kMax>
void BoxExtreme(const std::vector<unsigned char>& src, std::vector<unsigned char>& dst, int w, int h, int hx, int hy) {
  // A box extreme is the column extreme of the row extremes, so two one-dimensional passes do:
  // with hx = hy = 2 each pixel takes 5 + 5 samples instead of 25. The row pass is complete in tmp
  // before dst is touched.
  std::vector<unsigned char> tmp(src.size());
  for (int y = 0; y < h; ++y) RowExtreme<kMax>(&src[static_cast<std::size_t>(y * w)], &tmp[static_cast<std::size_t>(y * w)], w, hx);
  dst.resize(src.size());
  for (int y = 0; y < h; ++y) {
    unsigned char* out = &dst[static_cast<std::size_t>(y * w)];
    std::copy_n(&tmp[static_cast<std::size_t>(y * w)], w, out);
    for (int k = std::max(0, y - hy); k <= std::min(h - 1, y + hy); ++k) {
      const unsigned char* in = &tmp[static_cast<std::size_t>(k * w)];
      for (int x = 0; x < w; ++x) out[x] = kMax ? std::max(out[x], in[x]) : std::min(out[x], in[x]);
    }
  }
}

// Extreme over a pixel and its four direct neighbours. src is read while dst is written, so they
// must be different vectors.
template <bool kMax>
void CrossExtreme(const std::vector<unsigned char>& src, std::vector<unsigned char>& dst, int w, int h) {
  dst.resize(src.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char v = src[static_cast<std::size_t>(y * w + x)];
      auto take = [&](int xx, int yy) {
        // Outside the image the clamp leads back to the border pixel itself, which can't change
        // the extreme.
        const unsigned char p = src[static_cast<std::size_t>(std::clamp(yy, 0, h - 1) * w + std::clamp(xx, 0, w - 1))];
        v = kMax ? std::max(v, p) : std::min(v, p);
      };
      take(x - 1, y), take(x + 1, y), take(x, y - 1), take(x, y + 1);
      dst[static_cast<std::size_t>(y * w + x)] = v;
    }
}

// Goes row by row, as the source rows need not follow each other in memory; afterwards pixel (x,
// y) is at y * w + x.
std::vector<unsigned char> Copy(YROIBW8& src) {
  const int w = src.GetWidth(), h = src.GetHeight();
  std::vector<unsigned char> v(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) std::copy_n(src.GetImagePtr(0, y), w, &v[static_cast<std::size_t>(y * w)]);
  return v;
}

void Difference(const std::vector<unsigned char>& hi, const std::vector<unsigned char>& lo, YImage<unsigned char>& dst,
                int w, int h) {
  dst.SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    unsigned char* out = dst.GetImagePtr(0, y);
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y * w + x);
      // Can't wrap below zero: both images come from windows that contain the pixel itself, so hi
      // >= lo everywhere.
      out[x] = static_cast<unsigned char>(hi[i] - lo[i]);
    }
  }
}

}  // namespace

void MorphGradientBox(YROIBW8& src, YImage<unsigned char>& dst, int hx, int hy) {
  const int w = src.GetWidth(), h = src.GetHeight();
  const std::vector<unsigned char> in = Copy(src);
  std::vector<unsigned char> hi, lo;
  BoxExtreme<true>(in, hi, w, h, hx, hy);
  BoxExtreme<false>(in, lo, w, h, hx, hy);
  Difference(hi, lo, dst, w, h);
}

// Each pass widens the reach by one pixel. Squares alone would grow a square and crosses alone a
// diamond; alternating them approximates a disk. With half = 2 the area is a 5 x 5 square without
// its four corners, 21 pixels. half = 0 gives an all-zero image.
void MorphGradientDisk(YROIBW8& src, YImage<unsigned char>& dst, int half) {
  const int w = src.GetWidth(), h = src.GetHeight();
  const std::vector<unsigned char> in = Copy(src);
  std::vector<unsigned char> hi = in, lo = in, t;
  for (int k = 0; k < half; ++k) {
    // The swap after each pass leaves the newest result in hi or lo and frees t for the next one.
    if (k % 2 == 0) BoxExtreme<true>(hi, t, w, h, 1, 1), hi.swap(t), BoxExtreme<false>(lo, t, w, h, 1, 1), lo.swap(t);
    else CrossExtreme<true>(hi, t, w, h), hi.swap(t), CrossExtreme<false>(lo, t, w, h), lo.swap(t);
  }
  Difference(hi, lo, dst, w, h);
}

void Sobel(YROIBW8& src, YImage<unsigned char>& dst) {
  const int w = src.GetWidth(), h = src.GetHeight();
  dst.SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    unsigned char* out = dst.GetImagePtr(0, y);
    // The first and last rows lack a neighbour row, so they are set to zero.
    if (y == 0 || y == h - 1) {
      std::fill_n(out, w, 0);
      continue;
    }
    const unsigned char* a = src.GetImagePtr(0, y - 1);
    const unsigned char* b = src.GetImagePtr(0, y);
    const unsigned char* c = src.GetImagePtr(0, y + 1);
    out[0] = 0;
    if (w > 1) out[w - 1] = 0;
    for (int x = 1; x < w - 1; ++x) {
      const int gx = (a[x + 1] + 2 * b[x + 1] + c[x + 1]) - (a[x - 1] + 2 * b[x - 1] + c[x - 1]);
      const int gy = (c[x - 1] + 2 * c[x] + c[x + 1]) - (a[x - 1] + 2 * a[x] + a[x + 1]);
      // A vertical step of 100 gives gx = 400 and gy = 0, hence 100, the step itself. A diagonal
      // one can reach 1530 / 4 = 382, which is why the value is clipped.
      out[x] = static_cast<unsigned char>(std::min(255, (std::abs(gx) + std::abs(gy)) / 4));
    }
  }
}

// An odd last row or column is dropped. The + 2 rounds to nearest: a sum of 6 gives 2, not 1.
void Halve(YROIBW8& src, YImage<unsigned char>& dst) {
  const int w = src.GetWidth() / 2, h = src.GetHeight() / 2;
  dst.SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    const unsigned char* a = src.GetImagePtr(0, 2 * y);
    const unsigned char* b = src.GetImagePtr(0, 2 * y + 1);
    unsigned char* out = dst.GetImagePtr(0, y);
    for (int x = 0; x < w; ++x) out[x] = static_cast<unsigned char>((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) >> 2);
  }
}

void Shrink(YROIBW8& src, YImage<unsigned char>& dst) {
  const int W = src.GetWidth(), H = src.GetHeight(), w = dst.GetWidth(), h = dst.GetHeight();
  if (w <= 0 || h <= 0) return;
  std::vector<std::uint32_t> acc(static_cast<std::size_t>(w));
  for (int i = 0; i < h; ++i) {
    // Each band ends where the next begins, so every source row is used exactly once even when H
    // is no multiple of h: 5 rows into 2 give rows 0-1 and 2-4. The columns are split alike.
    const int y0 = static_cast<int>(static_cast<long>(H) * i / h), y1 = static_cast<int>(static_cast<long>(H) * (i + 1) / h);
    std::fill(acc.begin(), acc.end(), 0u);
    for (int y = y0; y < y1; ++y) {
      const unsigned char* row = src.GetImagePtr(0, y);
      for (int j = 0; j < w; ++j) {
        const int x0 = static_cast<int>(static_cast<long>(W) * j / w), x1 = static_cast<int>(static_cast<long>(W) * (j + 1) / w);
        std::uint32_t s = 0;
        for (int x = x0; x < x1; ++x) s += row[x];
        acc[static_cast<std::size_t>(j)] += s;
      }
    }
    unsigned char* out = dst.GetImagePtr(0, i);
    for (int j = 0; j < w; ++j) {
      const int x0 = static_cast<int>(static_cast<long>(W) * j / w), x1 = static_cast<int>(static_cast<long>(W) * (j + 1) / w);
      const std::uint32_t n = static_cast<std::uint32_t>((x1 - x0) * (y1 - y0));
      // The mean is truncated. A block is empty when dst is larger than the source in some
      // direction; it becomes 0 instead of a division by zero.
      out[j] = n ? static_cast<unsigned char>(acc[static_cast<std::size_t>(j)] / n) : 0;
    }
  }
}

}  // namespace lumarix::mxc
