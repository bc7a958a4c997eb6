// Correlogram, regression and noise measures of two images.
#include "ImgCorrelation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/Frame.h"
#include "core/Rows.h"

namespace lumarix::imaging {
namespace {

// Compares two images of equal size: a joint histogram of their values, a least-squares line, and
// the noise of one against the other. SignalNoise and RmsNoise both run Checked, which also
// derives the reference shift, then Accumulate for the energies, then a correction for noise in
// the reference itself. The public overloads just fix pixel types, trace name and whether the
// reference is a sum of several frames. Row sums are kept in integers and added to floating-point
// totals, so rounding enters once per row rather than per pixel.
constexpr Y_ERRORS kErrOverlap = 1413;
constexpr Y_ERRORS kErrDivision = 1051;
constexpr Y_ERRORS kErrParameter3 = 1013;

// Counts value pairs in a private table first and resizes and fills the destination afterwards, so
// a failed check leaves the destination untouched.
template <class Pixel>
void Correlogram(YROIBW8* first, YROIBW8* second, YImage<Pixel>* dst, const char* trace) {
  core::OpFrame op(trace);
  // The destination is resized: it may not be the image either source reads.
  if (!op.NotVoid(first) || !op.NotVoid(second) || !op.SameSize(second, first) ||
      !op.Check(dst != nullptr, core::kErrNoMemory) ||
      !op.Check(first->GetTopParent() != dst && second->GetTopParent() != dst, kErrOverlap))
    return;
  std::vector<std::uint32_t> counts(256 * 256, 0);
  const core::RowView<YBW8> a = core::RowsOf(first), b = core::RowsOf(second);
  for (int y = 0; y < a.height; ++y) {
    const YBW8* ra = a.Row(y);
    const YBW8* rb = b.Row(y);
    // The column is the first image's value and the row is 255 minus the second's, so the second
    // image's values grow upwards. The pair (10, 255) lands in row 0, column 10; (10, 0) in row
    // 255.
    for (int x = 0; x < a.width; ++x) ++counts[(255u - rb[x]) * 256u + ra[x]];
  }
  // Cleared just before the resize, so that the test after it is not answered by an older error.
  YOk();
  dst->SetSize(256, 256);
  if (!op.Passed()) return;
  // Taken after SetSize, because the view must describe the resized image.
  const core::RowView<Pixel> d = core::RowsOf(static_cast<YROI<Pixel>*>(dst));
  constexpr std::uint32_t kMax = std::numeric_limits<Pixel>::max();
  for (int row = 0; row < 256; ++row) {
    Pixel* out = d.Row(row);
    const std::uint32_t* c = counts.data() + row * 256;
    // Counts beyond the pixel type's range saturate instead of wrapping: 300 is stored as 255 in a
    // BW8 destination and as 300 in a BW16 one.
    for (int col = 0; col < 256; ++col) out[col] = static_cast<Pixel>(std::min(c[col], kMax));
  }
}

// Sums over every pixel position of two images: of s^2 and of (s - r)^2,
// each row's sums in 64 bits, added into double totals per row. `shift`
// divides each reference value (a sum of 2^shift frames).
struct Energies {
  double signal = 0, noise = 0;
  float noiseSingle = 0;  // the noise energy with single-precision totals
};

// Walks the reference's size, so the sizes must have been compared. For colour, `components` is 3
// and each byte counts as a separate sample.
template <class S, class R>
Energies Accumulate(YROI<S>* src, YROI<R>* ref, unsigned shift, int components) {
  const core::RowView<std::uint8_t> sBytes = core::RowsOf(src).AsBytes();
  const core::RowView<R> r = core::RowsOf(ref);
  Energies e;
  const int n = r.width * components;
  for (int y = 0; y < r.height; ++y) {
    const S* sr = reinterpret_cast<const S*>(sBytes.Row(y));
    const R* rr = r.Row(y);
    std::uint64_t signal = 0, noise = 0;
    // Three-byte pixels are compared byte by byte, and the shift is not applied to them.
    if constexpr (sizeof(S) == 3) {
      const std::uint8_t* sb = reinterpret_cast<const std::uint8_t*>(sr);
      const std::uint8_t* rb = reinterpret_cast<const std::uint8_t*>(rr);
      for (int i = 0; i < n; ++i) {
        const std::int64_t s = sb[i], d = s - rb[i];
        signal += static_cast<std::uint64_t>(s * s);
        noise += static_cast<std::uint64_t>(d * d);
      }
    } else {
      for (int i = 0; i < n; ++i) {
        // Signed 64-bit values keep negative differences right before squaring. The shift drops
        // the remainder: a sum of 403 over 4 frames is compared as 403 >> 2 = 100.
        const std::int64_t s = sr[i], d = s - (static_cast<std::int64_t>(rr[i]) >> shift);
        signal += static_cast<std::uint64_t>(s * s);
        noise += static_cast<std::uint64_t>(d * d);
      }
    }
    e.signal += static_cast<double>(signal);
    e.noise += static_cast<double>(noise);
    // Rounded to single precision at every row, so it can differ slightly from `noise`. RmsNoise
    // uses this total, SignalNoise the double ones.
    e.noiseSingle += static_cast<float>(noise);
  }
  return e;
}

// Accepts 1, 2, 4 up to 256 and returns the exponent through `shift`: 8 gives 3, while 6 is
// refused. After a refusal `shift` is 9 and must not be used.
bool PowerOfTwoFrames(unsigned frames, unsigned& shift) {
  for (shift = 0; shift <= 8; ++shift)
    if (frames == (1u << shift)) return true;
  return false;
}

// The noise measures' frame: n (averaged forms), then sizes and memory.
template <class S, class R>
bool Checked(core::OpFrame& op, YROI<S>* src, YROI<R>* ref, bool averaged, unsigned frames, unsigned& shift) {
  // Stays 0 for a single reference, whose values are then compared as they are.
  shift = 0;
  if (averaged && !op.Check(PowerOfTwoFrames(frames, shift), kErrParameter3)) return false;
  return op.SameSize(src, ref) && op.NotVoid(src) && op.NotVoid(ref);
}

template <class S, class R>
float SignalNoise(YROI<S>* src, YROI<R>* ref, bool averaged, unsigned frames, IMG_REFERENCE_NOISE noise,
                  const char* trace) {
  core::OpFrame op(trace);
  unsigned shift = 0;
  if (!Checked(op, src, ref, averaged, frames, shift)) return 0;
  const Energies e = Accumulate(src, ref, shift, sizeof(S) == 3 ? 3 : 1);
  // Identical images would divide by zero, so they yield 0, before the noise mode is looked at.
  // Failed checks return 0 too, so the value alone does not tell these cases apart.
  if (e.noise == 0) return 0;
  // Energy ratio in decibels: signal 10000 against noise 100 gives 20.
  float ratio = static_cast<float>(10.0 * std::log10(e.signal / e.noise));
  const float n = static_cast<float>(frames);
  if (noise == IMG_NOISE_SAME_AS_IMAGE) {
    // Independent noise in the reference adds to the difference. One equally noisy frame doubles
    // the noise energy, hence +3.01 dB; an average of 4 frames adds a quarter, hence 10 *
    // log10(1.25) = +0.97 dB.
    ratio += 10.0f * std::log10(averaged ? 1.0f + 1.0f / n : 2.0f);
  } else if (noise == IMG_NOISE_SAME_AS_IMAGE_INCLUSIVE) {
    // A single reference cannot include the source, nor can one frame be
    // averaged with others (the correction would be the logarithm of 0).
    if (!op.Check(averaged && frames > 1, kErrParameter3)) return 0;
    // If the source is among the averaged frames, part of its noise cancels in the difference.
    // With 4 frames 3/4 remains, so the ratio drops by 1.25 dB.
    ratio += 10.0f * std::log10(1.0f - 1.0f / n);
  }
  return ratio;
}

template <class S, class R>
float RmsNoise(YROI<S>* src, YROI<R>* ref, bool averaged, unsigned frames, IMG_REFERENCE_NOISE noise,
               const char* trace) {
  core::OpFrame op(trace);
  unsigned shift = 0;
  if (!Checked(op, src, ref, averaged, frames, shift)) return 0;
  float d = Accumulate(src, ref, shift, sizeof(S) == 3 ? 3 : 1).noiseSingle;
  const float n = static_cast<float>(frames);
  if (noise == IMG_NOISE_SAME_AS_IMAGE) {
    // The same factors as in SignalNoise, applied to the energy by division before the root is
    // taken.
    d = averaged ? d / (1.0f + 1.0f / n) : d / 2.0f;
  } else if (noise == IMG_NOISE_SAME_AS_IMAGE_INCLUSIVE) {
    if (!op.Check(averaged && frames > 1, kErrParameter3)) return 0;
    d = d / (1.0f - 1.0f / n);
  }
  // Multiplied in 64 bits so large images do not overflow. Colour is divided by pixels, not
  // components: a difference of 1 in all three bytes everywhere gives sqrt(3), about 1.73.
  const float pixels = static_cast<float>(static_cast<std::int64_t>(src->GetWidth()) * src->GetHeight());
  return static_cast<float>(std::sqrt(static_cast<double>(d / pixels)));
}

}  // namespace
}  // namespace lumarix::imaging

using namespace lumarix::imaging;
namespace core = lumarix::core;

void ImgCorrelogram(YROIBW8* first, YROIBW8* second, YImageBW8* dst) {
  Correlogram(first, second, dst, "ImgCorrelogram (BW8)");
}
void ImgCorrelogram(YROIBW8* first, YROIBW8* second, YImageBW16* dst) {
  Correlogram(first, second, dst, "ImgCorrelogram (BW16)");
}

// Fits y = a * x + b over corresponding pixels, with r as the correlation coefficient. If the
// regions fail their checks or no pixel is left to use, a, b and r are not written.
void ImgLinearRegression(YROIBW8* x, YROIBW8* y, float& a, float& b, float& r, int excludeSaturated) {
  core::OpFrame op("ImgLinearRegression");
  if (!op.NotVoid(x) || !op.NotVoid(y) || !op.SameSize(y, x)) return;
  const core::RowView<YBW8> xs = core::RowsOf(x), ys = core::RowsOf(y);
  std::int64_t n = static_cast<std::int64_t>(xs.width) * xs.height;
  std::uint64_t sx = 0, sy = 0;
  double sxx = 0, sxy = 0, syy = 0;
  for (int row = 0; row < xs.height; ++row) {
    const YBW8* rx = xs.Row(row);
    const YBW8* ry = ys.Row(row);
    std::uint64_t rxx = 0, rxy = 0, ryy = 0;
    for (int i = 0; i < xs.width; ++i) {
      const unsigned u = rx[i], v = ry[i];
      // A pair is dropped when either value is 0 or 255, and n shrinks with it so that the means
      // cover just the pairs used.
      if (excludeSaturated && (u == 0 || u == 255 || v == 0 || v == 255)) {
        --n;
        continue;
      }
      sx += u;
      sy += v;
      rxx += u * u;
      rxy += u * v;
      ryy += v * v;
    }
    sxx += static_cast<double>(rxx);
    sxy += static_cast<double>(rxy);
    syy += static_cast<double>(ryy);
  }
  if (!op.Check(n != 0, lumarix::imaging::kErrDivision)) return;
  const double count = static_cast<double>(n);
  const double mx = static_cast<double>(sx) / count, my = static_cast<double>(sy) / count;
  // Mean of products minus product of means. For the pairs (10, 30) and (20, 50): vx = 250 - 225 =
  // 25, cxy = 650 - 600 = 50, vy = 1700 - 1600 = 100, hence a = 2, b = 10, r = 1.
  const double vx = sxx / count - mx * mx, cxy = sxy / count - mx * my, vy = syy / count - my * my;
  // A constant x has no defined slope. The outputs are still set, to a flat line through the mean
  // of y, and the error is raised as well.
  if (vx == 0) {
    a = 0;
    b = static_cast<float>(my);
    r = 0;
    op.Fail(lumarix::imaging::kErrDivision);
    return;
  }
  const double slope = cxy / vx;
  a = static_cast<float>(slope);
  b = static_cast<float>(my - slope * mx);
  // A constant y makes the product 0; r is then 0 instead of a division by zero.
  r = static_cast<float>(vx * vy > 0 ? cxy / std::sqrt(vx * vy) : 0.0);
}

float ImgSignalNoiseRatio(YROIBW8* src, YROIBW8* ref, IMG_REFERENCE_NOISE noise) {
  return SignalNoise(src, ref, false, 1, noise, "ImgSignalNoiseRatio (BW8 source and BW8 reference)");
}
float ImgSignalNoiseRatio(YROIBW8* src, YROIBW16* ref, unsigned int frames, IMG_REFERENCE_NOISE noise) {
  return SignalNoise(src, ref, true, frames, noise, "ImgSignalNoiseRatio (BW8 source and BW16 reference)");
}
float ImgSignalNoiseRatio(YROIBW16* src, YROIBW16* ref, IMG_REFERENCE_NOISE noise) {
  return SignalNoise(src, ref, false, 1, noise, "ImgSignalNoiseRatio (BW16 source and BW16 reference)");
}
float ImgSignalNoiseRatio(YROIC24* src, YROIC24* ref, IMG_REFERENCE_NOISE noise) {
  return SignalNoise(src, ref, false, 1, noise, "ImgSignalNoiseRatio (C24 source and C24 reference)");
}
float ImgRmsNoise(YROIBW8* src, YROIBW8* ref, IMG_REFERENCE_NOISE noise) {
  return RmsNoise(src, ref, false, 1, noise, "ImgRmsNoise (BW8 source and BW8 reference)");
}
float ImgRmsNoise(YROIBW8* src, YROIBW16* ref, unsigned int frames, IMG_REFERENCE_NOISE noise) {
  return RmsNoise(src, ref, true, frames, noise, "ImgRmsNoise (BW8 source and BW16 reference)");
}
float ImgRmsNoise(YROIBW16* src, YROIBW16* ref, IMG_REFERENCE_NOISE noise) {
  return RmsNoise(src, ref, false, 1, noise, "ImgRmsNoise (BW16 source and BW16 reference)");
}
float ImgRmsNoise(YROIC24* src, YROIC24* ref, IMG_REFERENCE_NOISE noise) {
  return RmsNoise(src, ref, false, 1, noise, "ImgRmsNoise (C24 source and C24 reference)");
}
