// The centred Fourier transforms of grey images and the grey and energy
// views of complex images.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "ImgFourier.h"
#include "core/Frame.h"
#include "core/Rows.h"
#include "fourier/FftRows.h"

namespace lumarix::imaging {
namespace {

constexpr float kTwoPi = 6.2831855f;

// The scaled, sign-alternated input of pixel (x, y).
float Input(YBW8 v, float scale, int x, int y) {
  const float f = static_cast<float>(v) * scale;
  return ((x + y) & 1) ? -f : f;
}

// w[k] = exp(-2 pi i k / n) by the recurrence of complex products.
void DirectTable(std::vector<YComplex64>& w, int n) {
  const float t = -kTwoPi / static_cast<float>(n);
  const float c = std::cos(t), s = std::sin(t);
  w[0] = {1.0f, 0.0f};
  for (int k = 1; k < n; ++k) w[k] = {w[k - 1].re * c - w[k - 1].im * s, w[k - 1].re * s + w[k - 1].im * c};
}

// out[u] = sum over k of in[k] w[(u k) mod n].
void DirectTransform(const std::vector<YComplex64>& in, std::vector<YComplex64>& out, const std::vector<YComplex64>& w,
                     int n) {
  for (int u = 0; u < n; ++u) {
    float re = 0, im = 0;
    int index = 0;
    for (int k = 0; k < n; ++k) {
      const YComplex64 a = in[k], b = w[index];
      re += a.re * b.re - a.im * b.im;
      im += a.re * b.im + a.im * b.re;
      index += u;
      if (index >= n) index -= n;
    }
    out[u] = {re, im};
  }
}

int BitReverse(int i, int bits) {
  int r = 0;
  for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
  return r;
}

int Log2(int n) {
  int bits = 0;
  while ((1 << bits) < n) ++bits;
  return bits;
}

bool PowerOfTwo(int n) {
  if (n <= 0) return false;
  while ((n & 1) == 0) n >>= 1;
  return n == 1;
}

// The input is real, so each transform along the rows carries two rows at
// once (row y in the real parts, row y + 1 in the imaginary parts), and the
// spectrum is conjugate-symmetric: only columns 0 .. W / 2 go through the
// column stages, the others are their mirror images.

// Splits the transform z of the pair (a + i b) into the halves 0 .. n / 2
// of a's and b's transforms: a(u) = (z(u) + conj z(n - u)) / 2 and
// b(u) = (z(u) - conj z(n - u)) / 2i. `a` may be z itself; b may be null.
void SplitPair(YComplex64* z, int n, YComplex64* a, YComplex64* b) {
  for (int u = 0; u <= n / 2; ++u) {
    const YComplex64 p = z[u], q = z[(n - u) & (n - 1)];
    if (b) b[u] = {(p.im + q.im) * 0.5f, (q.re - p.re) * 0.5f};
    a[u] = {(p.re + q.re) * 0.5f, (p.im - q.im) * 0.5f};
  }
}

void FftRowsPass(const core::RowView<YBW8>& s, const core::RowView<YComplex64>& d, float scale) {
  const int w = d.width, h = d.height, bits = Log2(w);
  const std::vector<YComplex64> table = TwiddleTable(w);
  std::vector<int> rev(static_cast<std::size_t>(w));
  for (int x = 0; x < w; ++x) rev[static_cast<std::size_t>(x)] = BitReverse(x, bits);
  const auto input = [&](int y, int x) { return y < h ? Input(s.Row(y)[x], scale, x, y) : 0.0f; };
  const int pairs = (h + 1) / 2, lanes = FftLanes();
  int pair = 0;
  if (lanes > 0 && pairs >= lanes) {
    const std::size_t n = static_cast<std::size_t>(w) * lanes;
    std::vector<float> re(n), im(n);
    std::vector<YComplex64> z(static_cast<std::size_t>(w));
    for (; pair + lanes <= pairs; pair += lanes) {
      for (int x = 0; x < w; ++x) {
        float* r = re.data() + static_cast<std::size_t>(rev[x]) * lanes;
        float* i = im.data() + static_cast<std::size_t>(rev[x]) * lanes;
        for (int l = 0; l < lanes; ++l) {
          const int y = 2 * (pair + l);
          r[l] = input(y, x);
          i[l] = input(y + 1, x);
        }
      }
      FftLanes(re.data(), im.data(), w, table.data());
      for (int l = 0; l < lanes; ++l) {
        for (int x = 0; x < w; ++x)
          z[static_cast<std::size_t>(x)] = {re[static_cast<std::size_t>(x) * lanes + l],
                                            im[static_cast<std::size_t>(x) * lanes + l]};
        const int y = 2 * (pair + l);
        SplitPair(z.data(), w, d.Row(y), y + 1 < h ? d.Row(y + 1) : nullptr);
      }
    }
  }
  for (; pair < pairs; ++pair) {
    const int y = 2 * pair;
    YComplex64* out = d.Row(y);
    for (int x = 0; x < w; ++x) out[rev[x]] = {input(y, x), input(y + 1, x)};
    PlainFft(out, w, table.data());
    SplitPair(out, w, out, y + 1 < h ? d.Row(y + 1) : nullptr);
  }
}

// Columns 0 .. W / 2: the rows swapped into bit-reversed order, then the
// butterflies on whole rows, a strip of columns at a time so the strip stays
// in cache; then the other columns as mirror images.
void FftColumnsPass(const core::RowView<YComplex64>& d) {
  const int h = d.height, w = d.width, bits = Log2(h), half = w / 2 + 1;
  for (int y = 0; y < h; ++y) {
    const int r = BitReverse(y, bits);
    if (y < r) std::swap_ranges(d.Row(y), d.Row(y) + half, d.Row(r));
  }
  const std::vector<YComplex64> table = TwiddleTable(h);
  constexpr int kStrip = 64;
  for (int c0 = 0; c0 < half; c0 += kStrip) {
    const int count = std::min(kStrip, half - c0);
    for (int m = 1; m < h; m <<= 1) {
      const YComplex64* t = table.data() + (m - 1);
      for (int j = 0; j < m; ++j)
        for (int k = j; k < h; k += 2 * m) RowButterflies(d.Row(k) + c0, d.Row(k + m) + c0, t[j], count);
    }
  }
  for (int v = 0; v < h; ++v) {
    YComplex64* out = d.Row(v);
    const YComplex64* mirror = d.Row((h - v) & (h - 1));
    for (int u = half; u < w; ++u) out[u] = {mirror[w - u].re, -mirror[w - u].im};
  }
}

template <class Grey>
void ComplexToGrey(YROIComplex64* src, YROIBW8* dst, const char* trace, Grey&& grey) {
  core::OpFrame op(trace);
  if (!op.HasMemory(src) || !op.HasMemory(dst) || !op.SizesMatch(src, dst)) return;
  const core::RowView<YComplex64> s = core::RowsOf(src);
  const core::RowView<YBW8> d = core::RowsOf(dst);
  for (int y = 0; y < s.height; ++y) {
    const YComplex64* in = s.Row(y);
    YBW8* out = d.Row(y);
    for (int x = 0; x < s.width; ++x) out[x] = grey(in[x], x, y);
  }
}

// A grey level from a value that is truncated toward zero: 255 above 255
// and for results that are negative as whole numbers (or not numbers).
YBW8 LimitedGrey(float v) {
  if (!(v > -1.0f) || v >= 256.0f) return 255;
  return static_cast<YBW8>(static_cast<int>(v));
}

YBW8 ModulusGrey(float modulus, int logarithmic, float logGain) {
  return LimitedGrey(logarithmic ? std::log(modulus + 1.0f) * logGain : modulus);
}

}  // namespace
}  // namespace lumarix::imaging

using namespace lumarix;
using namespace lumarix::imaging;

void ImgSlowDFT(YROIBW8* src, YROIComplex64* dst, float gain) {
  core::OpFrame op("ImgSlowDFT");
  if (!op.HasMemory(src) || !op.HasMemory(dst) || !op.SizesMatch(src, dst)) return;
  const int w = src->GetWidth(), h = src->GetHeight();
  std::vector<YComplex64> rowTable, rowIn, rowOut, colTable, colIn, colOut;
  try {
    rowTable.resize(static_cast<std::size_t>(w));
    rowIn.resize(static_cast<std::size_t>(w));
    rowOut.resize(static_cast<std::size_t>(w));
    colTable.resize(static_cast<std::size_t>(h));
    colIn.resize(static_cast<std::size_t>(h));
    colOut.resize(static_cast<std::size_t>(h));
  } catch (const std::bad_alloc&) {
    op.Fail(core::kErrNoAlloc);
    return;
  }
  DirectTable(rowTable, w);
  DirectTable(colTable, h);
  const float scale = gain / std::sqrt(static_cast<float>(w) * static_cast<float>(h));
  const core::RowView<YBW8> s = core::RowsOf(src);
  const core::RowView<YComplex64> d = core::RowsOf(dst);
  for (int y = 0; y < h; ++y) {
    const YBW8* row = s.Row(y);
    for (int x = 0; x < w; ++x) rowIn[static_cast<std::size_t>(x)] = {Input(row[x], scale, x, y), 0.0f};
    DirectTransform(rowIn, rowOut, rowTable, w);
    std::copy(rowOut.begin(), rowOut.end(), d.Row(y));
  }
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) colIn[static_cast<std::size_t>(y)] = d.Row(y)[x];
    DirectTransform(colIn, colOut, colTable, h);
    for (int y = 0; y < h; ++y) d.Row(y)[x] = colOut[static_cast<std::size_t>(y)];
  }
}

void ImgFastDFT(YROIBW8* src, YROIComplex64* dst, float gain) {
  core::OpFrame op("ImgFastDFT");
  if (!op.HasMemory(src) || !op.HasMemory(dst) || !op.SizesMatch(src, dst) ||
      !op.Check(PowerOfTwo(src->GetWidth()) && PowerOfTwo(src->GetHeight()), 2600))
    return;
  const float scale = gain / std::sqrt(static_cast<float>(src->GetWidth()) * static_cast<float>(src->GetHeight()));
  const core::RowView<YComplex64> d = core::RowsOf(dst);
  FftRowsPass(core::RowsOf(src), d, scale);
  FftColumnsPass(d);
}

void ImgComplexModulus(YROIComplex64* src, YROIBW8* dst, float gain, int logarithmic, float logGain) {
  ComplexToGrey(src, dst, "ImgComplexModulus", [&](YComplex64 c, int, int) {
    return ModulusGrey(std::sqrt(c.re * c.re + c.im * c.im) * gain, logarithmic, logGain);
  });
}

void ImgComplexRescaledModulus(YROIComplex64* src, YROIBW8* dst, float gain, int logarithmic, float logGain) {
  const float cx = src ? static_cast<float>(src->GetWidth()) / 2 : 0.0f;
  const float cy = src ? static_cast<float>(src->GetHeight()) / 2 : 0.0f;
  const float norm = cx * cx + cy * cy;
  ComplexToGrey(src, dst, "ImgComplexRescaledModulus", [&](YComplex64 c, int x, int y) {
    const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
    const float weight = (dx * dx + dy * dy) / norm;
    return ModulusGrey(std::sqrt(c.re * c.re + c.im * c.im) * gain * weight, logarithmic, logGain);
  });
}

void ImgComplexArgument(YROIComplex64* src, YROIBW8* dst) {
  ComplexToGrey(src, dst, "ImgComplexArgument", [](YComplex64 c, int, int) {
    float a = std::atan2(c.im, c.re) / kTwoPi;
    if (a < 0) a += 1.0f;
    return LimitedGrey(256.0f * a);
  });
}

void ImgComplexDiscEnergy(YROIComplex64* src, YVector* energy) {
  core::OpFrame op("ImgComplexDiscEnergy");
  if (!op.HasMemory(src) || !op.Check(energy != nullptr, 1601) || !op.Check(energy->GetVectType() == 7, 1607) ||
      !op.Check(energy->GetDataType() == YVector::kFloat, 1606) || !op.Check(energy->GetDataSize() == 8, 1605) ||
      !op.Check(energy->GetGroupLength() == 1, 1611))
    return;
  const int w = src->GetWidth(), h = src->GetHeight();
  const float cx = static_cast<float>(w) / 2, cy = static_cast<float>(h) / 2;
  const int bins = static_cast<int>(std::sqrt(cx * cx + cy * cy)) + 1;
  if (energy->GetNbGroup() < bins) {
    energy->SetType(7, bins, 1);
    YOk();  // a failed allocation shows as missing data below
  }
  // The storage itself must hold every bin, whatever the description says.
  if (!op.Check(energy->GetDataPtr() != nullptr && energy->GetAllocatedSize() >= 4 * bins, 1601)) return;
  std::vector<double> sums(static_cast<std::size_t>(bins), 0.0);
  const core::RowView<YComplex64> s = core::RowsOf(src);
  for (int y = 0; y < h; ++y) {
    const YComplex64* row = s.Row(y);
    const float dy = static_cast<float>(y) - cy;
    for (int x = 0; x < w; ++x) {
      const float dx = static_cast<float>(x) - cx;
      const int bin = std::min(bins - 1, static_cast<int>(std::sqrt(dx * dx + dy * dy)));
      sums[static_cast<std::size_t>(bin)] += row[x].re * row[x].re + row[x].im * row[x].im;
    }
  }
  float* out = static_cast<float*>(energy->GetDataPtr());
  out[0] = 0.0f;
  double running = 0;
  for (int k = 1; k < bins; ++k) out[k] = static_cast<float>(running += sums[static_cast<std::size_t>(k)]);
}
