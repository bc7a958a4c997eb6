// Print-quality grading: symbol contrast and print growth from the grey
// histogram of the symbol area, axial nonuniformity from the pitch, unused
// error correction from the decoding.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "YMatrixCode.h"

namespace {

// The limits must fall from a to d, and a value on a limit gets the better grade. A NaN fails
// every comparison and gets 0.
unsigned GradeAtLeast(float x, float a, float b, float c, float d) {
  return x >= a ? 4u : x >= b ? 3u : x >= c ? 2u : x >= d ? 1u : 0u;
}
// Counterpart for measures where less is better; the limits must rise from a to d.
unsigned GradeAtMost(float x, float a, float b, float c, float d) {
  return x <= a ? 4u : x <= b ? 3u : x <= c ? 2u : x <= d ? 1u : 0u;
}

// Counts the pixels of the convex quadrilateral q (any turning direction)
// row by row into the histogram.
void CountQuad(YROIBW8& roi, const float (*q)[2], unsigned* hist, std::uint64_t& n) {
  // Since q is convex, each row meets it in one span, from the leftmost to the rightmost edge
  // crossing. The corners are floored to whole pixels first. Counts are added to hist and n, which
  // the caller has to clear.
  int px[4], py[4];
  for (int i = 0; i < 4; ++i)
    px[i] = static_cast<int>(std::floor(q[i][0])), py[i] = static_cast<int>(std::floor(q[i][1]));
  const int top = std::max(0, *std::min_element(py, py + 4));
  const int bottom = std::min(roi.GetHeight() - 1, *std::max_element(py, py + 4));
  for (int y = top; y <= bottom; ++y) {
    // Starts as an inverted span, so the first crossing sets both ends.
    long first = 1L << 30, last = -(1L << 30);
    for (int e = 0; e < 4; ++e) {
      const int x0 = px[e], y0 = py[e], x1 = px[(e + 1) % 4], y1 = py[(e + 1) % 4];
      if (y < std::min(y0, y1) || y > std::max(y0, y1)) continue;
      const int dy = y1 - y0, dx = x1 - x0;
      // A horizontal edge has no single crossing and would divide by zero; it contributes both its
      // ends.
      if (dy == 0) {
        first = std::min<long>(first, std::min(x0, x1));
        last = std::max<long>(last, std::max(x0, x1));
        continue;
      }
      const long x = x0 + static_cast<long>(y - y0) * dx / dy;
      first = std::min(first, x);
      last = std::max(last, x);
    }
    // last is included in the span, hence the + 1: crossings at 3 and 7 count 5 pixels. Parts
    // outside the image are cut off.
    const long from = std::max(0L, first), to = std::min<long>(roi.GetWidth(), last + 1);
    if (from >= to) continue;
    const unsigned char* row = roi.GetImagePtr(0, y);
    for (long x = from; x < to; ++x) ++hist[row[x]];
    n += static_cast<std::uint64_t>(to - from);
  }
}

}  // namespace

struct MatrixCodeGrading {
  // Fills the histogram over the symbol plus a margin of one module, taken from the corners or
  // from the located centre, skew and scale, then derives contrast and print growth from it. The
  // getters below only read what is stored here.
  static void Check(YMatrixCode& m, YROIBW8* roi, int fromCorners) {
    const float W = static_cast<float>(m.m_un32SymbolWidth), H = static_cast<float>(m.m_un32SymbolHeight);
    unsigned hist[256] = {};
    std::uint64_t n = 0;
    if (roi == nullptr || roi->GetWidth() <= 0 || roi->GetHeight() <= 0) {
      YSetError(1400);
      YTraceError("YMatrixCode::CheckPrintQuality");
      return;
    }
    if (fromCorners != 0) {
      // The mapping below divides by W - 1 and H - 1.
      if (W < 2 || H < 2) return;
      // Bilinear map from module coordinates to the image: the corners stand for the module
      // centres (0, 0), (W - 1, 0), (W - 1, H - 1) and (0, H - 1).
      auto at = [&](float u, float v, float* out) {
        const float a = u / (W - 1), b = v / (H - 1);
        const auto& c = m.m_Corners;
        out[0] = (1 - b) * ((1 - a) * c[0].x + a * c[1].x) + b * ((1 - a) * c[3].x + a * c[2].x);
        out[1] = (1 - b) * ((1 - a) * c[0].y + a * c[1].y) + b * ((1 - a) * c[3].y + a * c[2].y);
      };
      float q[4][2];
      // With centres at whole numbers, the symbol's outer edge is at -0.5 and W - 0.5; one module
      // further out is -1.5 and W + 0.5.
      at(-1.5f, -1.5f, q[0]);
      at(-1.5f, H + 0.5f, q[1]);
      at(W + 0.5f, H + 0.5f, q[2]);
      at(W + 0.5f, -1.5f, q[3]);
      CountQuad(*roi, q, hist, n);
    } else {
      const float s = m.m_f32Scale;
      if (s * s == 0) {
        YSetError(1051);
        YTraceError("YMatrixCode::CheckPrintQuality");
        return;
      }
      // Half the width plus one module, rounded, before scaling: 10 modules of pitch 5 give 30.
      const float B = std::floor((W * 0.5f + 1) * m.m_f32CellPitchX + 0.5f);
      const float C = std::floor((H * 0.5f + 1) * m.m_f32CellPitchY + 0.5f);
      const float cs = std::cos(m.m_f32Skew) * s, sn = std::sin(m.m_f32Skew) * s;
      // The added half turns the floor in CountQuad into rounding to nearest.
      const float cx = m.m_f32CenterX + 0.5f, cy = m.m_f32CenterY + 0.5f;
      float q[4][2];
      const float us[4] = {-B, B, B, -B}, vs[4] = {-C, -C, C, C};
      for (int i = 0; i < 4; ++i) q[i][0] = cx + cs * us[i] - sn * vs[i], q[i][1] = cy + sn * us[i] + cs * vs[i];
      CountQuad(*roi, q, hist, n);
    }
    // Stored before the checks below, so the histogram is available even when the measurement
    // fails.
    m.m_Histogram.SetMaxElements(256);
    m.m_Histogram.SetNumElements(256);
    for (int i = 0; i < 256; ++i) m.m_Histogram.GetDataPtr()[i] = hist[i];
    // Means of the darkest and brightest tenth, whole bins at a time.
    const std::uint64_t n10 = n / 10;
    std::uint64_t cnt = 0, sum = 0;
    // Goes on until a tenth of the pixels is in, and at least to the first bin in use. With n =
    // 200, 15 pixels of grey 10 and 10 of grey 12 make 25 >= 20, and the mean is 270 / 25 = 10.
    for (int g = 0; g < 256 && (cnt < n10 || cnt == 0); ++g)
      cnt += hist[g], sum += static_cast<std::uint64_t>(g) * hist[g];
    const std::uint64_t lowCount = cnt;
    const std::uint64_t rLow = cnt ? sum / cnt : 0;
    cnt = sum = 0;
    for (int g = 255; g >= 0 && (cnt < n10 || cnt == 0); --g)
      cnt += hist[g], sum += static_cast<std::uint64_t>(g) * hist[g];
    const std::uint64_t rHigh = cnt ? sum / cnt : 0;
    const std::uint64_t mid = (rLow + rHigh) / 2;
    // Also guards the divisions below by mid and by the number of foreground modules.
    if (n < 10 || lowCount == 0 || cnt == 0 || mid == 0 || m.m_un32NumForegroundModules == 0) {
      // No measurable area or ink: the worst grades, reported as a failure.
      m.m_f32SymbolContrast = 0;
      // Lies beyond the maximum: with the range 0, 1, 2 it is 5, a growth of 4 and so grade 0.
      m.m_f32MeasuredPrintGrowth = m.m_f32MaximumPrintGrowth * 2 + 1;
      YSetError(1051);
      YTraceError("YMatrixCode::CheckPrintQuality");
      return;
    }
    // The mean of the darkest pixels can't exceed that of the brightest, so the unsigned
    // difference doesn't wrap. Levels 40 and 200 give 160 / 120 = 1.33.
    m.m_f32SymbolContrast = static_cast<float>(rHigh - rLow) / static_cast<float>(mid);
    std::uint64_t below = 0;
    for (std::uint64_t g = 0; g < mid; ++g) below += hist[g];
    const std::uint64_t ink = m.m_eContrast == MXC_BLACK_ON_WHITE ? below : n - below;
    const float s = m.m_f32Scale;
    // Ink pixels per foreground module over the module's area in pixels, so 1 means true size:
    // 2750 pixels on 100 modules of 5 x 5 at scale 1 give 1.1.
    m.m_f32MeasuredPrintGrowth = static_cast<float>(ink) / static_cast<float>(m.m_un32NumForegroundModules) /
                                 (m.m_f32CellPitchX * s * m.m_f32CellPitchY * s);
  }
};

void YMatrixCode::CheckPrintQuality(YROIBW8* roi, int fromCorners) {
  MatrixCodeGrading::Check(*this, roi, fromCorners);
}

// Maps the nominal value to 0, the maximum to 1 and the minimum to -1, each side with its own
// slope. In the range 0, 1, 2, a measured 1.1 gives 0.1 and 0.6 gives -0.4.
float YMatrixCode::GetPrintGrowth() {
  const float m = m_f32MeasuredPrintGrowth, n = m_f32NominalPrintGrowth;
  return m > n ? (m - n) / (m_f32MaximumPrintGrowth - n) : (m - n) / (n - m_f32MinimumPrintGrowth);
}

// Difference of the pitches over their mean: 5 and 5.2 give 0.2 / 5.1 = 0.039, grade 4.
float YMatrixCode::GetAxialNonuniformity() {
  const float sum = m_f32CellPitchX + m_f32CellPitchY;
  if (sum == 0) return 0;
  return std::fabs(m_f32CellPitchX - m_f32CellPitchY) * 2 / sum;
}

unsigned YMatrixCode::GetSymbolContrastGrade() { return GradeAtLeast(m_f32SymbolContrast, 0.70f, 0.55f, 0.40f, 0.20f); }
unsigned YMatrixCode::GetPrintGrowthGrade() {
  return GradeAtMost(std::fabs(GetPrintGrowth()), 0.50f, 0.70f, 0.85f, 1.00f);
}
unsigned YMatrixCode::GetAxialNonuniformityGrade() {
  return GradeAtMost(GetAxialNonuniformity(), 0.06f, 0.08f, 0.10f, 0.12f);
}
unsigned YMatrixCode::GetUnusedErrorCorrectionGrade() {
  return GradeAtLeast(m_f32UnusedErrorCorrection, 0.62f, 0.50f, 0.37f, 0.25f);
}
// The weakest of the four grades decides.
unsigned YMatrixCode::GetOverallGrade() {
  return std::min(std::min(std::min(GetSymbolContrastGrade(), GetPrintGrowthGrade()), GetAxialNonuniformityGrade()),
                  GetUnusedErrorCorrectionGrade());
}

void YMatrixCode::SetPrintGrowthRange(float minimum, float nominal, float maximum) {
  YOk();
  // GetPrintGrowth divides by the distance of the nominal value from either end, so equal values
  // are refused and the old range stays.
  if (!(nominal != minimum) || !(nominal != maximum) || std::isnan(minimum) || std::isnan(maximum)) {
    YSetError(1007);
    YTraceError("YMatrixCode::SetPrintGrowthRange");
    return;
  }
  m_f32MinimumPrintGrowth = minimum;
  m_f32NominalPrintGrowth = nominal;
  m_f32MaximumPrintGrowth = maximum;
}
