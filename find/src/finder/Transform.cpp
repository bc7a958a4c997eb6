// Sampling steps, the fixed-point transform of a level's feature points and
// the normalised gradient correlation of one position.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "YFind.h"
#include "core/Numeric.h"

namespace {
// Chooses the sampling steps for angle and scale, moves the model points to one pose and scores
// that pose by normalised gradient correlation. TransformFeaturePoints leaves byte offsets, turned
// gradients, extents and the model energy in the level, and both scorers read them from there. A
// transform with the pixel size and row pitch of the image to be scored must therefore come first,
// and the next one replaces it. The scorers differ only in where the image gradient comes from.
constexpr unsigned kMaxSamples = 1u << 20;
int Clamp16(std::int64_t v) { return static_cast<int>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }
}  // namespace

void ComputeSearchSteps(int width, int height, float angleRange, unsigned* angleCount, float* angleStep,
                        float scaleRange, unsigned* scaleCount, float* scaleStep) {
  const double w = width > 0 ? width : 1, h = height > 0 ? height : 1;
  const double g = std::sqrt(w * w + h * h);
  // Mean distance from a corner of the w x h rectangle to its points, twice the mean distance from
  // its centre. Turning by u = 2 / m radians, or changing the scale by u, thus moves an average
  // point by one pixel.
  const double m = g / 3 + (w * w / (6 * h)) * std::log((g + h) / w) + (h * h / (6 * w)) * std::log((g + w) / h);
  const float u = static_cast<float>(2.0 / m);
  const float ar = angleRange > 0 ? angleRange : 0, sr = scaleRange > 0 ? scaleRange : 0;
  // Sample counts stay countable whatever range is asked for.
  auto count = [u](float range) {
    // The added one keeps the step below u unless the cap applies. A 100 x 100 pattern has u of
    // about 0.026, so a range of 0.5 gives 19 + 1 = 20 steps of 0.025. The cap is tested before
    // the cast, so an infinite range is handled too.
    const double n = std::trunc(static_cast<double>(range) / u);
    return (n < static_cast<double>(kMaxSamples) ? static_cast<unsigned>(n) : kMaxSamples) + 1;
  };
  const unsigned na = count(ar);
  const unsigned ns = count(sr);
  if (angleCount) *angleCount = na;
  if (angleStep) *angleStep = ar / static_cast<float>(na);
  if (scaleCount) *scaleCount = ns;
  if (scaleStep) *scaleStep = sr / static_cast<float>(ns);
}

void YFindLevel::TransformFeaturePoints(float angle, float scale, int pixelSize, int rowPitch) {
  ++TransformCount;
  const double c = std::cos(static_cast<double>(angle)), s = std::sin(static_cast<double>(angle));
  // 16.16 fixed point, saturated (an angle or scale that is not a finite
  // number gives 0).
  auto fx = [](double v) { return std::int32_t{lumarix::core::TruncToInt(65536.0 * v)}; };
  // Gradients are only rotated, while positions are rotated and scaled; the gradient lengths thus
  // stay the same at every scale apart from rounding.
  const std::int32_t r00 = fx(c), r01 = fx(-s), r10 = fx(s), r11 = fx(c);
  const std::int32_t s00 = fx(c * scale), s01 = fx(-s * scale), s10 = fx(s * scale), s11 = fx(c * scale);
  // Starting from 0 keeps the reference point inside the extents even if all feature points lie to
  // one side of it.
  ExtentMinX = ExtentMaxX = ExtentMinY = ExtentMaxY = 0;
  std::int64_t energy = 0;
  const unsigned n = FeaturePoints.GetNumElements();
  YFeaturePoint* p = FeaturePoints.GetDataPtr();
  for (unsigned i = 0; i < n; ++i) {
    YFeaturePoint& f = p[i];
    const std::int64_t x = f.X, y = f.Y, gx = f.GX, gy = f.GY;
    // Kept within the 16-bit range of the stored point (a huge scale puts
    // the point outside any image all the same).
    const int tx = Clamp16((s00 * x + s01 * y + 32768) >> 16);
    // Adding half of 65536 before the shift rounds to the nearest pixel: 8.66 becomes 9 and -8.66
    // becomes -9.
    const int ty = Clamp16((s10 * x + s11 * y + 32768) >> 16);
    if (tx < ExtentMinX) ExtentMinX = tx;
    else if (tx > ExtentMaxX) ExtentMaxX = tx;
    if (ty < ExtentMinY) ExtentMinY = ty;
    else if (ty > ExtentMaxY) ExtentMaxY = ty;
    f.TX = static_cast<std::int16_t>(tx);
    f.TY = static_cast<std::int16_t>(ty);
    f.Offset = pixelSize * tx + rowPitch * ty;
    const int tgx = static_cast<int>((r00 * gx + r01 * gy + 32768) >> 16);
    const int tgy = static_cast<int>((r10 * gx + r11 * gy + 32768) >> 16);
    f.TGX = static_cast<std::int16_t>(tgx);
    f.TGY = static_cast<std::int16_t>(tgy);
    // Summed from the rounded vectors that the scorers multiply, so an image with exactly these
    // gradients scores 1.
    energy += std::int64_t{tgx} * tgx + std::int64_t{tgy} * tgy;
  }
  m_ModelEnergy64 = energy;
  ModelEnergy = static_cast<float>(energy);
}

namespace {

// FND_CONTRAST_ANY drops the sign per point, not of the total: terms 5 and -5 give 10, where the
// normal mode gives 0.
inline void Accumulate(int mode, std::int64_t t, std::int64_t& sum) {
  if (mode == FND_CONTRAST_NORMAL) sum += t;
  else if (mode == FND_CONTRAST_INVERSE) sum -= t;
  else if (mode == FND_CONTRAST_ANY) sum += t < 0 ? -t : t;
}

inline float Finish(std::int64_t sum, std::int64_t energy, std::int64_t model) {
  // Without any image gradient under the points the quotient is undefined, so the pose counts as
  // not scored.
  if (energy < 1) return kFindScoreMarker;
  return static_cast<float>(static_cast<double>(sum) /
                            std::sqrt(static_cast<double>(energy) * static_cast<double>(model)));
}

}  // namespace

// With `wholeBox` a pose reaching over the border gets the marker. Otherwise outside points are
// skipped, but the model energy still counts them: a perfect match with half the energy visible
// scores about 0.71.
float YFindLevel::ScoreGradient(YROIBW32* gradient, int x, int y, int contrastMode, int wholeBox) {
  ++ScoreCount;
  const int W = gradient->GetWidth(), H = gradient->GetHeight();
  const bool whole = wholeBox != 0;
  if (whole && (x + ExtentMinX < 0 || x + ExtentMaxX >= W || y + ExtentMinY < 0 || y + ExtentMaxY >= H))
    return kFindScoreMarker;
  const auto* base = reinterpret_cast<const unsigned char*>(gradient->GetImagePtr(0, 0));
  const int pitch = gradient->GetRowPitch();
  const unsigned char* at = base + static_cast<std::ptrdiff_t>(y) * pitch + static_cast<std::ptrdiff_t>(x) * 4;
  const unsigned n = FeaturePoints.GetNumElements();
  const YFeaturePoint* p = FeaturePoints.GetDataPtr();
  std::int64_t sum = 0, energy = 0;
  // The extent test has already covered every point, so this loop needs neither a border test nor
  // a choice of mode per point.
  if (whole && contrastMode == FND_CONTRAST_NORMAL) {
    for (unsigned i = 0; i < n; ++i) {
      const auto* g = reinterpret_cast<const std::int16_t*>(at + p[i].Offset);
      const std::int32_t ix = g[0], iy = g[1];
      sum += p[i].TGX * ix + p[i].TGY * iy;
      energy += ix * ix + iy * iy;
    }
  } else {
    for (unsigned i = 0; i < n; ++i) {
      if (!whole) {
        const int px = x + p[i].TX, py = y + p[i].TY;
        if (px < 0 || px >= W || py < 0 || py >= H) continue;
      }
      const auto* g = reinterpret_cast<const std::int16_t*>(at + p[i].Offset);
      const std::int32_t ix = g[0], iy = g[1];
      Accumulate(contrastMode, std::int64_t{p[i].TGX} * ix + std::int64_t{p[i].TGY} * iy, sum);
      energy += ix * ix + iy * iy;
    }
  }
  return Finish(sum, energy, m_ModelEnergy64);
}

float YFindLevel::ScoreGrey(YROIBW8* image, int x, int y, int contrastMode, int wholeBox) {
  ++ScoreCount;
  const int W = image->GetWidth(), H = image->GetHeight();
  const bool whole = wholeBox != 0;
  if (whole && (x + ExtentMinX < 0 || x + ExtentMaxX >= W || y + ExtentMinY < 0 || y + ExtentMaxY >= H))
    return kFindScoreMarker;
  const unsigned char* base = image->GetImagePtr(0, 0);
  const int pitch = image->GetRowPitch();
  const unsigned char* at = base + static_cast<std::ptrdiff_t>(y) * pitch + x;
  const unsigned n = FeaturePoints.GetNumElements();
  const YFeaturePoint* p = FeaturePoints.GetDataPtr();
  std::int64_t sum = 0, energy = 0;
  for (unsigned i = 0; i < n; ++i) {
    const int px = x + p[i].TX, py = y + p[i].TY;
    if (!whole && (px < 0 || px >= W || py < 0 || py >= H)) continue;
    const unsigned char* q = at + p[i].Offset;
    int ix, iy;
    // Differences across two pixels are not halved: a ramp of 3 per pixel gives 6 inside the image
    // and 3 at its border.
    if (px > 0 && px < W - 1) ix = q[1] - q[-1];
    else if (W < 2) ix = 0;
    else ix = px == 0 ? q[1] - q[0] : q[0] - q[-1];  // one-sided at the border, as the gradient image
    if (py > 0 && py < H - 1) iy = q[pitch] - q[-pitch];
    else if (H < 2) iy = 0;
    else iy = py == 0 ? q[pitch] - q[0] : q[0] - q[-pitch];
    Accumulate(contrastMode, std::int64_t{p[i].TGX} * ix + std::int64_t{p[i].TGY} * iy, sum);
    energy += ix * ix + iy * iy;
  }
  return Finish(sum, energy, m_ModelEnergy64);
}
