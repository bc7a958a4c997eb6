// The pattern: transform, resampling into runs, correlation and copy.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "YMatch.h"
#include "core/Frame.h"
#include "pattern/CorrelateRuns.h"
#include "pattern/Score.h"

// The run list is handed to the correlation workers by reinterpret_cast, so both structs must keep
// the same fields in the same order; this checks the size only.
static_assert(sizeof(YPattern::Run) == sizeof(lumarix::match::RunRef));

namespace lumarix::match {
namespace {

constexpr std::uint32_t kLead = 8;    // reserved bytes before the first sample
constexpr std::uint32_t kTrail = 16;  // spare bytes after the last one

// Integer division truncates toward zero, so a negative inexact quotient is lowered by one: -7 / 2
// gives -3 and becomes -4.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

// The x for which lo <= a*x + c <= hi; false when none. A zero coefficient
// bounds nothing (the whole row, or nothing when c is out of range).
bool Interval(std::int64_t a, std::int64_t c, std::int64_t lo, std::int64_t hi, std::int64_t& xLo, std::int64_t& xHi) {
  if (a == 0) {
    if (c < lo || c > hi) return false;
    // These two sentinels mean "unbounded"; SetupRuns tests for them after intersecting two
    // intervals.
    xLo = std::numeric_limits<std::int32_t>::min();
    xHi = std::numeric_limits<std::int32_t>::max();
    return true;
  }
  if (a > 0) {
    xLo = CeilDiv(lo - c, a);
    xHi = FloorDiv(hi - c, a);
  } else {
    // Dividing by a negative coefficient swaps the bounds: a = -2, c = 10, lo = 0, hi = 5 gives x
    // from 3 to 5, where the values are 4, 2 and 0.
    xLo = CeilDiv(hi - c, a);
    xHi = FloorDiv(lo - c, a);
  }
  // Rounding inward can leave no integer: 2 <= 5x + 1 <= 4 gives 1 and 0, hence false.
  return xLo <= xHi;
}

}  // namespace

double ScoreFromSums(Y_CORRELATION_MODE mode, MCH_CONTRAST_MODE contrast, double n, double si, double sii, double sp,
                     double spp, double sip) {
  if (n <= 0.0) return -1.0;
  double score;
  switch (mode) {
    case Y_MATCH_STANDARD: {
      const double d = sii + spp;
      // Identical bytes give 1, and a difference in gain lowers the score: pattern {10, 20}
      // against image {20, 40} gives 2 * 1000 / 2500 = 0.8.
      score = d > 0.0 ? 2.0 * sip / d : 1.0;  // all bytes zero on both sides: equal
      break;
    }
    case Y_MATCH_OFFSET_NORMALIZED:
    case Y_MATCH_GAIN_NORMALIZED:
    case Y_MATCH_NORMALIZED: {
      // Variances and covariance are all scaled by n * n, which cancels in the scores. For pattern
      // {10, 20} and image {20, 40}, vi = 400, vp = 100 and c = 200: the offset mode gives 0.8,
      // the gain and full modes give 1.
      const double vi = n * sii - si * si;
      const double vp = n * spp - sp * sp;
      // Both variances must be positive for the three quotients below to have a non-zero
      // denominator.
      if (vi <= 0.0 || vp <= 0.0) return -1.0;
      const double c = n * sip - si * sp;
      if (mode == Y_MATCH_OFFSET_NORMALIZED) score = 2.0 * c / (vi + vp);
      else if (mode == Y_MATCH_GAIN_NORMALIZED) score = 2.0 * std::sqrt(vi * vp) * sip / (sii * vp + vi * spp);
      else score = c / std::sqrt(vi * vp);
      break;
    }
    default: return -1.0;  // no such mode: no match
  }
  // The early returns of -1.0 bypass this step; otherwise the inverse and any modes would turn "no
  // match" into a perfect 1.0.
  if (contrast == MCH_CONTRAST_INVERSE) return -score;
  if (contrast == MCH_CONTRAST_ANY) return std::fabs(score);
  return score;
}

}  // namespace lumarix::match

using namespace lumarix;

YPattern::YPattern() = default;
YPattern::~YPattern() = default;

void YPattern::SetTransform(float m00, float m01, float tx, float m10, float m11, float ty) {
  m_M00 = m00, m_M01 = m01, m_Tx = tx, m_M10 = m10, m_M11 = m11, m_Ty = ty;
}

void YPattern::SetTransform(float pivotU, float pivotV, float x, float y, float angle, float scaleX, float scaleY,
                            float pixelWidth, float pixelHeight) {
  const float a = YToRadians(angle);
  const float c = static_cast<float>(std::cos(static_cast<double>(a)));
  const float s = static_cast<float>(std::sin(static_cast<double>(a)));
  m_M00 = c * scaleX;
  // The pixel aspect ratio enters only the cross terms, so the rotation holds in physical units.
  // It cancels in the determinant, which stays scaleX * scaleY.
  m_M01 = -s * scaleY * pixelHeight / pixelWidth;
  m_M10 = s * scaleX * pixelWidth / pixelHeight;
  m_M11 = c * scaleY;
  // The translation is solved so that the pivot lands on (x, y): pivotU = 10, no rotation, scaleX
  // = 2 and x = 100 give 80, and 2 * 10 + 80 = 100.
  m_Tx = x - (pivotU * m_M00 + pivotV * m_M01);
  m_Ty = y - (pivotU * m_M10 + pivotV * m_M11);
}

void YPattern::SetupRuns(int pitch) {
  SetupRuns(pitch, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max());
}

// Walks the rows of the placed pattern and maps each pixel back through the inverse transform to
// its nearest pattern pixel, storing the kept bytes as runs. The failing checks return before any
// member is written. The pitch must be that of the image later correlated, since it is baked into
// the run offsets.
void YPattern::SetupRuns(int pitch, int fitWidth, int fitHeight) {
  const char* trace = "YPattern::SetupRuns";
  const float d = m_M00 * m_M11 - m_M01 * m_M10;
  if (d == 0.0f || !std::isfinite(d)) {
    core::Fail(1051, trace);
    return;
  }
  if (!m_pPattern || !m_pPattern->GetGenericImagePtr(0, 0)) {
    core::Fail(1400, trace);
    return;
  }
  // Inverse transform: u = i00 * x + i01 * y + iu and v = i10 * x + i11 * y + iv.
  const float i00 = m_M11 / d, i01 = -m_M01 / d, i10 = -m_M10 / d, i11 = m_M00 / d;
  const float iu = -(i00 * m_Tx + i01 * m_Ty), iv = -(i10 * m_Tx + i11 * m_Ty);
  const int w = m_pPattern->GetWidth(), h = m_pPattern->GetHeight();

  // Row range from the four corner pixel centres.
  const float ys[4] = {m_Ty, m_M10 * (w - 1) + m_Ty, m_M11 * (h - 1) + m_Ty, m_M10 * (w - 1) + m_M11 * (h - 1) + m_Ty};
  // Rounding inward keeps whole rows only: corners from 2.3 to 7.8 give rows 3 to 7. A pattern
  // that falls between two rows gets a minimum above its maximum, and the row loop does not run.
  const float yMinF = std::ceil(*std::min_element(ys, ys + 4)), yMaxF = std::floor(*std::max_element(ys, ys + 4));
  // A transform that places the pattern beyond any image: nothing to resample.
  constexpr float kLimit = 1 << 30;
  // Converting an out-of-range float to an integer is undefined, so these limits must hold before
  // the casts to 32 and 64 bits below. A NaN fails the comparisons as well.
  const bool finite =
      std::isfinite(iu) && std::isfinite(iv) && std::fabs(yMinF) < kLimit && std::fabs(yMaxF) < kLimit &&
      std::fabs(65536.0f * i00) < 2e9f && std::fabs(65536.0f * i01) < 2e9f && std::fabs(65536.0f * i10) < 2e9f &&
      std::fabs(65536.0f * i11) < 2e9f && std::fabs(65536.0f * iu) < 9e18f && std::fabs(65536.0f * iv) < 9e18f;
  if (!finite || w <= 0 || h <= 0) {
    core::Fail(1051, trace);
    return;
  }
  // Far more samples than any image can hold: refuse rather than allocate.
  const double covered = std::fabs(static_cast<double>(d)) * (w + 2.0) * (h + 2.0);
  if (covered > double{1 << 28} || static_cast<double>(yMaxF) - yMinF > double{1 << 26}) {
    core::Fail(1303, trace);
    return;
  }
  m_MinY = static_cast<std::int32_t>(yMinF);
  m_MaxY = static_cast<std::int32_t>(yMaxF);
  // Every pixel the pattern covers is a distinct offset that must land in
  // the image: more rows or more pixels than the image has fit nowhere.
  const std::uint64_t fitPixels = std::uint64_t(std::max(fitWidth, 0)) * std::uint64_t(std::max(fitHeight, 0));
  // Leaves a state that Correlate rejects by its bounds test: a negative x fails against m_MinX =
  // 0, and any other x overshoots the width through the huge m_MaxX. The image is then never read.
  const auto placedNowhere = [this] {
    m_Runs.clear();
    m_Samples.assign(match::kLead + match::kTrail, 0);
    m_MinX = 0;
    m_MaxX = std::numeric_limits<std::int32_t>::max() - 1;
    m_N = 0;
    m_SP = m_SPP = 0;
  };
  if (std::int64_t{m_MaxY} - m_MinY + 1 > fitHeight) {
    placedNowhere();
    return;
  }

  const int planes = m_pPattern->GetPlanesPerPixel();
  const auto* patternBase = static_cast<const unsigned char*>(m_pPattern->GetGenericImagePtr(0, 0));
  const std::int64_t patternPitch = m_pPattern->GetRowPitch();
  // 16.16 fixed point, held in 64 bits so that the products with x and y do not overflow.
  const std::int64_t a00 = static_cast<std::int32_t>(65536.0f * i00), a01 = static_cast<std::int32_t>(65536.0f * i01);
  const std::int64_t a10 = static_cast<std::int32_t>(65536.0f * i10), a11 = static_cast<std::int32_t>(65536.0f * i11);
  // The added 32768 is one half, so the later shift by 16 rounds to the nearest pixel: 2.6 becomes
  // 203161, which shifts down to 3.
  const std::int64_t b0 = static_cast<std::int64_t>(65536.0f * iu) + 32768;
  const std::int64_t b1 = static_cast<std::int64_t>(65536.0f * iv) + 32768;
  // The largest fixed-point value that still shifts down to the last pixel: for w = 4 it is
  // 262143, giving 3.
  const std::int64_t uMax = 65536 * std::int64_t{w - 1} + 65535, vMax = 65536 * std::int64_t{h - 1} + 65535;

  std::vector<Run> runs;
  std::vector<unsigned char> samples(match::kLead, 0);
  runs.reserve(static_cast<std::size_t>(std::max(0, m_MaxY - m_MinY + 1)) * 2);
  samples.reserve(static_cast<std::size_t>(std::min<double>(covered, static_cast<double>(fitPixels))) * planes +
                  match::kLead + match::kTrail);
  std::uint64_t footprint = 0;
  std::int64_t minX = std::numeric_limits<std::int32_t>::max(), maxX = std::numeric_limits<std::int32_t>::min();
  std::uint64_t sum = 0, squares = 0;
  const unsigned threshold = m_DontCareThreshold;
  for (std::int64_t y = m_MinY; y <= m_MaxY; ++y) {
    std::int64_t uLo, uHi, vLo, vHi;
    const std::int64_t cu = a01 * y + b0, cv = a11 * y + b1;
    // Solving both bounds for x up front means the pixel loop needs no range test on u and v.
    if (!match::Interval(a00, cu, 0, uMax, uLo, uHi) || !match::Interval(a10, cv, 0, vMax, vLo, vHi)) continue;
    const std::int64_t xLo = std::max(uLo, vLo), xHi = std::min(uHi, vHi);
    // If both coefficients are zero in fixed point, x stays unbounded and the row is skipped
    // instead of being walked across the whole 32-bit range.
    if (xLo == std::numeric_limits<std::int32_t>::min() || xHi == std::numeric_limits<std::int32_t>::max()) continue;
    // Don't-care pixels count here too, as the test comes before the threshold is applied.
    if (xHi >= xLo && (footprint += static_cast<std::uint64_t>(xHi - xLo + 1)) > fitPixels) {
      placedNowhere();
      return;
    }
    // The extents include don't-care pixels, so Correlate wants the whole footprint inside the
    // image, not just the runs.
    minX = std::min(minX, xLo);
    maxX = std::max(maxX, xHi);
    bool open = false;
    for (std::int64_t x = xLo; x <= xHi; ++x) {
      const std::int64_t u = (a00 * x + cu) >> 16, v = (a10 * x + cv) >> 16;
      // Byte 0 decides for a colour pixel, as for a grey one.
      const unsigned char* px = patternBase + v * patternPitch + u * planes;
      // A pixel equal to the threshold is kept, and a threshold of 0 drops nothing.
      if (px[0] < threshold) {
        if (open) runs.back().end = static_cast<std::uint32_t>(samples.size());
        open = false;
        continue;
      }
      if (!open) {
        // The end is a placeholder until the run closes. The offset is in bytes and may be
        // negative: one plane, pitch 640, x = -3, y = 2 gives 1277.
        runs.push_back({static_cast<std::uint32_t>(samples.size()), 0,
                        static_cast<std::int32_t>(planes * x + std::int64_t{pitch} * y)});
        open = true;
      }
      for (int k = 0; k < planes; ++k) {
        samples.push_back(px[k]);
        sum += px[k];
        squares += std::uint32_t{px[k]} * px[k];
      }
    }
    // Closing at the row's end keeps a run from spanning two rows, whose image bytes are not
    // adjacent.
    if (open) runs.back().end = static_cast<std::uint32_t>(samples.size());
  }
  samples.resize(samples.size() + match::kTrail, 0);
  m_Runs.swap(runs);
  m_Samples.swap(samples);
  m_MinX = static_cast<std::int32_t>(minX);
  m_MaxX = static_cast<std::int32_t>(maxX);
  // Counts bytes, not pixels, to agree with the sums: a kept pixel of three planes adds 3.
  m_N = static_cast<std::uint32_t>(m_Samples.size() - match::kLead - match::kTrail);
  m_SP = sum;
  m_SPP = squares;
  m_Planes = planes;
  m_Pitch = pitch;
}

// Returns -2.0 when the pattern cannot be placed here, as distinct from the -1.0 of ScoreFromSums
// for a placement without a usable score.
float YPattern::Correlate(int x, int y) {
  if (!m_pImage) return -2.0f;
  // Widened to 64 bits because m_MaxX can be close to the 32-bit limit and the sum would overflow.
  if (std::int64_t{x} + m_MinX < 0 || std::int64_t{x} + m_MaxX >= m_pImage->GetWidth() ||
      std::int64_t{y} + m_MinY < 0 || std::int64_t{y} + m_MaxY >= m_pImage->GetHeight())
    return -2.0f;
  match::RunSums s;
  // With no runs the image is not touched, and m_N = 0 makes the score -1.0.
  if (!m_Runs.empty()) {
    const auto* origin = static_cast<const std::uint8_t*>(m_pImage->GetGenericImagePtr(x, y));
    if (!origin) return -2.0f;
    match::CorrelateRuns(m_Samples.data(), reinterpret_cast<const match::RunRef*>(m_Runs.data()), m_Runs.size(), origin,
                         s);
  }
  return static_cast<float>(match::ScoreFromSums(m_CorrelationMode, m_ContrastMode, m_N, static_cast<double>(s.si),
                                                 static_cast<double>(s.sii), static_cast<double>(m_SP),
                                                 static_cast<double>(m_SPP), static_cast<double>(s.sip)));
}

// Does none of Correlate's checks: the caller must have set an image and pass only positions whose
// footprint lies inside it, with room in out for x1 - x0 + 1 scores.
void YPattern::CorrelateRow(int x0, int x1, int y, float* out) {
  const auto* origin = static_cast<const std::uint8_t*>(m_pImage->GetGenericImagePtr(x0, y));
  const int step = m_pImage->GetPlanesPerPixel();
  const auto* runs = reinterpret_cast<const match::RunRef*>(m_Runs.data());
  const match::CorrelateRunsFn correlate = match::CorrelateRunsForLevel();
  const double n = m_N, sp = static_cast<double>(m_SP), spp = static_cast<double>(m_SPP);
  for (int x = x0; x <= x1; ++x, origin += step) {
    // Must be fresh for each position, since the worker adds to it.
    match::RunSums s;
    correlate(m_Samples.data(), runs, m_Runs.size(), origin, s);
    *out++ = static_cast<float>(match::ScoreFromSums(m_CorrelationMode, m_ContrastMode, n, static_cast<double>(s.si),
                                                     static_cast<double>(s.sii), sp, spp, static_cast<double>(s.sip)));
  }
}

void YPattern::Copy(YGenericROI* destination) {
  core::OpFrame op("YPattern::Copy");
  if (!op.HasMemory(destination) || !m_pPattern) return;
  if (m_Runs.empty()) return;
  // The pitch must match exactly because the run offsets were computed with it; width and height
  // need only be large enough for the footprint.
  const bool fits = destination->GetPlanesPerPixel() == m_Planes &&
                    destination->GetBitsPerPixel() == m_pPattern->GetBitsPerPixel() &&
                    destination->GetRowPitch() == m_Pitch &&
                    std::int64_t{destination->GetWidth()} >= std::int64_t{m_MaxX} - m_MinX + 1 &&
                    std::int64_t{destination->GetHeight()} >= std::int64_t{m_MaxY} - m_MinY + 1;
  if (!op.Check(fits, 1403)) return;
  // Shifts the origin so that the footprint's top-left pixel lands at (0, 0): with m_MinX = -3 the
  // origin sits in column 3.
  auto* base = static_cast<unsigned char*>(destination->GetGenericImagePtr(-m_MinX, -m_MinY));
  // Only kept pixels are written; the destination retains its old content at don't-care pixels and
  // outside the pattern.
  for (const Run& r : m_Runs) std::memcpy(base + r.offset, m_Samples.data() + r.begin, r.end - r.begin);
}
