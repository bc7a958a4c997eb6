// Fine location of a symbol of known size: skew, scale and position by
// correlating the finder pattern on a coarse grid of one-pixel-per-module
// resamplings, then halving refinement sampled straight through the
// transform; the symbol is left at one pixel per module in the work image.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ImgFilter.h"
#include "YMatrixCode.h"
#include "location/Finder.h"
#include "model/Model.h"

using namespace lumarix::mxc;

namespace {

// Finds the skew, scale and centre of a symbol whose size and rough place are already set, and
// leaves it resampled in the work image. FineLocation smooths a search window, scores coarse skews
// and scales at whole-module shifts, then refines the best pose with SampledFinderScore, which
// reads the smoothed image without filling a resampled one. Both stages turn a pose into a
// Transform and read pixels through FixedWalk in 16.16 fixed point. Resample and
// SampledFinderScore each overwrite LastTransform, so the closing Resample is what makes it
// describe the chosen pose.
struct FixedWalk {
  std::int32_t X, Y, ax, ay, bx, by;
  explicit FixedWalk(const Transform& t)
      : X(static_cast<std::int32_t>(t.x0 * 65536.0f) + 0x8000),
        Y(static_cast<std::int32_t>(t.y0 * 65536.0f) + 0x8000),
        ax(static_cast<std::int32_t>(t.ax * 65536.0f)),
        ay(static_cast<std::int32_t>(t.ay * 65536.0f)),
        bx(static_cast<std::int32_t>(t.bx * 65536.0f)),
        by(static_cast<std::int32_t>(t.by * 65536.0f)) {}
  unsigned char At(YROIBW8& img, int c, int r) const {
    const int w = img.GetWidth(), h = img.GetHeight();
    // The half added in the constructor makes the shift round to the nearest pixel: 10.6 becomes
    // 11.1 and reads column 11. Positions outside the image then repeat its edge pixels, so the
    // image must hold at least one pixel.
    int x = (X + c * ax + r * bx) >> 16, y = (Y + c * ay + r * by) >> 16;
    x = x < 0 ? 0 : (x >= w ? w - 1 : x);
    y = y < 0 ? 0 : (y >= h ? h - 1 : y);
    return *img.GetImagePtr(x, y);
  }
};

// Spread factor: twice the mean distance from the centre to the outline.
double Spread(double W, double H) {
  // FineLocation takes about 2 * tolerance * Spread steps, so one skew step moves an outline point
  // by half a module on average. For 10 x 10 modules the result is 11.48, and a tolerance of
  // 0.1257 gives 2.885, rounded to 3 steps of 0.0838 rad. Both sides must be above zero.
  const double r = H / W, r2 = W / H;
  return (W * W * (r * std::sqrt(r * r + 1) + std::log(std::sqrt(r * r + 1) + r)) +
          H * H * (r2 * std::sqrt(r2 * r2 + 1) + std::log(std::sqrt(r2 * r2 + 1) + r2))) /
         (2 * (W + H));
}

}  // namespace

namespace lumarix::mxc {

// Fills `out` with k pixels per module over (W + 2a) x (H + 2a) modules.
void Resample(YROIBW8& image, YImage<unsigned char>& out, int W, int H, int a, int k, float cx, float cy, float theta,
              float s, float pX, float pY) {
  const int w = k * (W + 2 * a), h = k * (H + 2 * a);
  // The output is resized before a pixel is read, so it must not be the source image.
  out.SetSize(w, h);
  const Transform t = MakeTransform(cx, cy, theta, s, pX, pY, w, h, k);
  LastTransform() = t;
  const FixedWalk walk(t);
  for (int r = 0; r < h; ++r) {
    unsigned char* row = out.GetImagePtr(0, r);
    for (int c = 0; c < w; ++c) row[c] = walk.At(image, c, r);
  }
}

float SampledFinderScore(YROIBW8& image, int W, int H, float cx, float cy, float theta, float s, float pX, float pY,
                         MXC_SYMBOL_CONTRAST contrast) {
  const Transform t = MakeTransform(cx, cy, theta, s, pX, pY, W + 2, H + 2, 1);
  LastTransform() = t;
  const FixedWalk walk(t);
  // The model is 0 or 1, so its sum and its sum of squares are both Nd. With two dark pixels of 20
  // and two light ones of 200, N = 4, Nd = 2, D = 40, S = 440 and Q = 80800, and the result is
  // -720 / sqrt(129600 * 4) = -1 before the contrast sign.
  std::int64_t D = 0, S = 0, Q = 0, N = 0, Nd = 0;
  const int ww = W + 2, hh = H + 2;
  for (int r = 0; r < hh; ++r) {
    for (int c = 0; c < ww; ++c) {
      const int m = FinderModel(W, H, c, r);
      if (m < 0) {
        // For W = 10 the first inner column, 2, sets c to 9 and the loop's increment makes it 10,
        // the first of the two right border columns. The model must not be negative there, or the
        // row would never end.
        c = ww - 3;
        continue;
      }
      const std::int64_t v = walk.At(image, c, r);
      S += v;
      Q += v * v;
      ++N;
      if (m == 1) D += v, ++Nd;
    }
  }
  const double spread = static_cast<double>(N * Q - S * S), model = static_cast<double>(N * Nd - Nd * Nd);
  if (spread <= 0 || model <= 0) return 0;
  const float corr = static_cast<float>(static_cast<double>(N * D - S * Nd) / std::sqrt(spread * model));
  return contrast == MXC_BLACK_ON_WHITE ? -corr : corr;
}

}  // namespace lumarix::mxc

void YMatrixCode::FineLocation() {
  if (m_eSymbolSize == MXC_SIZE_UNKNOWN || m_un32SymbolWidth == 0) {
    YSetError(10008);
    return;
  }
  if (m_MappedImage.GetWidth() == 0 || m_MappedImage.GetHeight() == 0) {
    YSetError(1400);
    return;
  }
  const int W = static_cast<int>(m_un32SymbolWidth), H = static_cast<int>(m_un32SymbolHeight);
  const float pX = m_f32CellPitchX, pY = m_f32CellPitchY;
  unsigned nT = m_un32SkewCount, nS = m_un32ScaleCount;
  // A count of 0 means automatic: only the step is stored, so the next call works the count out
  // afresh from the size then set. A tolerance of 0 gives one step of length 0, at the bias.
  if (nT == 0 || nS == 0) {
    const double q = Spread(W, H);
    if (nT == 0) {
      nT = static_cast<unsigned>(std::max(1.0, std::floor(2 * m_f32SkewTolerance * q + 0.5)));
      m_f32SkewStep = 2 * m_f32SkewTolerance / static_cast<float>(nT);
    }
    if (nS == 0) {
      nS = static_cast<unsigned>(std::max(1.0, std::floor(2 * m_f32ScaleTolerance * q + 0.5)));
      m_f32ScaleStep = 2 * m_f32ScaleTolerance / static_cast<float>(nS);
    }
  }
  // Search window.
  const float smax = m_f32ScaleBias + m_f32ScaleTolerance;
  const float Wp = static_cast<float>(W + 2 * static_cast<int>(m_un32MarginWidth)) * pX * smax;
  const float Hp = static_cast<float>(H + 2 * static_cast<int>(m_un32MarginWidth)) * pY * smax;
  float winW = 0, winH = 0;
  for (unsigned k = 0; k < nT; ++k) {
    const float th = m_f32SkewBias - m_f32SkewTolerance + m_f32SkewStep / 2 + static_cast<float>(k) * m_f32SkewStep;
    const float c = std::cos(th), s = std::sin(th);
    // The larger of the two magnitudes equals |c| * Wp + |s| * Hp, the width of the turned
    // rectangle, whatever the sign of the skew.
    winW = std::max({winW, std::fabs(c * Wp + s * Hp), std::fabs(c * Wp - s * Hp)});
    winH = std::max({winH, std::fabs(s * Wp + c * Hp), std::fabs(s * Wp - c * Hp)});
  }
  const int x0 = static_cast<int>(std::floor(m_f32CenterX - winW / 2));
  const int y0 = static_cast<int>(std::floor(m_f32CenterY - winH / 2));
  m_SearchRoi.Attach(&m_MappedImage);
  m_SearchRoi.SetPlacement(x0, y0, static_cast<int>(std::ceil(winW)), static_cast<int>(std::ceil(winH)));
  // The origin is read back after placement, so the centre below stays right even if the region
  // does not start at x0, y0.
  const int orgX = m_SearchRoi.GetOrgX(), orgY = m_SearchRoi.GetOrgY();
  if (m_SearchRoi.GetWidth() <= 0 || m_SearchRoi.GetHeight() <= 0) {
    m_SearchRoi.Detach();
    YSetError(10012);
    return;
  }
  // Pitch 10 and filling 0.7 give 3.15, rounded to 3. The max in the call keeps a negative value
  // from turning into a huge unsigned one.
  const int hx = static_cast<int>(std::floor(m_f32CellFilling * 0.5f * (pX - 1) + 0.5f));
  const int hy = static_cast<int>(std::floor(m_f32CellFilling * 0.5f * (pY - 1) + 0.5f));
  m_FilteredImage.SetSize(m_SearchRoi.GetWidth(), m_SearchRoi.GetHeight());
  ImgConvolUniform(&m_SearchRoi, &m_FilteredImage, static_cast<unsigned>(std::max(hx, 0)),
                   static_cast<unsigned>(std::max(hy, 0)));
  m_SearchRoi.Detach();
  if (YFailure()) return;
  const float cx = static_cast<float>(x0) + winW / 2 - static_cast<float>(orgX);
  const float cy = static_cast<float>(y0) + winH / 2 - static_cast<float>(orgY);
  const int a = static_cast<int>(m_un32MarginWidth);
  const float sign = m_eContrast == MXC_BLACK_ON_WHITE ? -1.0f : 1.0f;
  float best = kSmallest, bx = cx, by = cy, bt = m_f32SkewBias, bs = m_f32ScaleBias;
  bool found = false;
  for (unsigned j = 0; j < nS; ++j) {
    const float sj = m_f32ScaleBias - m_f32ScaleTolerance + m_f32ScaleStep / 2 + static_cast<float>(j) * m_f32ScaleStep;
    for (unsigned k = 0; k < nT; ++k) {
      const float tk = m_f32SkewBias - m_f32SkewTolerance + m_f32SkewStep / 2 + static_cast<float>(k) * m_f32SkewStep;
      Resample(m_FilteredImage, m_WorkImage, W, H, a, 1, cx, cy, tk, sj, pX, pY);
      const Transform t = LastTransform();
      // A margin of 3 makes iw and ih 4, so 25 window positions are scored; a margin of 1 leaves
      // one, and a margin of 0 none.
      const int iw = m_WorkImage.GetWidth() - (W + 2), ih = m_WorkImage.GetHeight() - (H + 2);
      for (int r = 0; r <= ih; ++r) {
        for (int c = 0; c <= iw; ++c) {
          const float score = sign * FinderScore(m_WorkImage, W, H, c, r);
          if (score > best) {
            best = score;
            // Centre of the window in resampled pixels: for W = 10 and c = 2 it is 7.5, the middle
            // of the 16 columns that a margin of 3 gives.
            const float u = static_cast<float>(c) + static_cast<float>(W + 1) / 2;
            const float v = static_cast<float>(r) + static_cast<float>(H + 1) / 2;
            bx = t.x0 + u * t.ax + v * t.bx;
            by = t.y0 + u * t.ay + v * t.by;
            bt = tk;
            bs = sj;
            found = true;
          }
        }
      }
    }
  }
  // With nothing above the smallest score the rough centre and the biases stay.
  (void)found;
  float stepX = pX, stepY = pY, stepT = m_f32SkewStep, stepS = m_f32ScaleStep;
  for (unsigned pass = 0; pass < m_un32RefinementPasses; ++pass) {
    stepX /= 2, stepY /= 2, stepT /= 2, stepS /= 2;
    // The start of the pass is held fixed while bx, by, bt and bs change, so all 81 poses surround
    // the same point. A pose must beat the best score so far, the coarse one included.
    const float sx = bx, sy = by, st = bt, ss = bs;
    for (int ds = -1; ds <= 1; ++ds)
      for (int dt = -1; dt <= 1; ++dt)
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const float x = sx + static_cast<float>(dx) * stepX, y = sy + static_cast<float>(dy) * stepY;
            const float t = st + static_cast<float>(dt) * stepT, s = ss + static_cast<float>(ds) * stepS;
            const float score = SampledFinderScore(m_FilteredImage, W, H, x, y, t, s, pX, pY, m_eContrast);
            if (score > best) best = score, bx = x, by = y, bt = t, bs = s;
          }
  }
  // The pose is still in the filtered image's coordinates here; the region's origin is added only
  // to the stored centre, not to LastTransform.
  Resample(m_FilteredImage, m_WorkImage, W, H, 1, 1, bx, by, bt, bs, pX, pY);
  m_f32CenterX = bx + static_cast<float>(orgX);
  m_f32CenterY = by + static_cast<float>(orgY);
  m_f32Skew = bt;
  m_f32Scale = bs;
}
