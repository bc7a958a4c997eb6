// Rating texts and characters: template measurements at learning, sample
// measurements against the template at inspection, and the diagnostics.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "YOCV.h"
#include "core/Numeric.h"
#include "verifier/Rating.h"
#include "verifier/Shape.h"

using namespace lumarix::ocv;

namespace {

// Pixel (x, y) of an image, the nearest border pixel for positions outside
// it: windows near a border read the border again rather than leave the image.
struct Clamped {
  // Stays null for an image without pixels; valid() tests just this. The pointer is borrowed, so
  // the image must outlive the Clamped.
  const unsigned char* origin = nullptr;
  std::int64_t pitch = 0;
  int w = 0, h = 0;
  explicit Clamped(YROIBW8& image) : w(image.GetWidth()), h(image.GetHeight()) {
    if (w > 0 && h > 0) {
      origin = image.GetImagePtr(0, 0);
      pitch = image.GetRowPitch();
    }
  }
  bool valid() const { return origin != nullptr; }
  // Adding in 64 bits keeps x0 + ww from wrapping for a window placed far out.
  bool Inside(int x0, int y0, int ww, int hh) const {
    return x0 >= 0 && y0 >= 0 && std::int64_t{x0} + ww <= w && std::int64_t{y0} + hh <= h;
  }
  // Needs valid(): with w or h at 0 the clamp bounds would be reversed. In an image 100 wide, x =
  // -3 reads column 0 and x = 120 reads column 99.
  unsigned char At(std::int64_t x, std::int64_t y) const {
    x = std::clamp<std::int64_t>(x, 0, w - 1);
    y = std::clamp<std::int64_t>(y, 0, h - 1);
    return origin[y * pitch + x];
  }
  // Does not clamp; the window must have passed Inside first.
  const unsigned char* Row(int y) const { return origin + std::int64_t{y} * pitch; }
};

using lumarix::core::TruncToInt;

// The denominator is the distance between the foreground and background levels; when both are
// equal the sum becomes 0 instead of infinity.
float SafeRatio(double num, double den) { return den == 0.0 ? 0.0f : static_cast<float>(num / den); }

// Signed difference of two unsigned counts compared with a tolerance.
bool Exceeds(std::uint32_t reference, std::uint32_t measured, std::uint32_t tolerance) {
  // One-sided: with a tolerance of 5, reference 100 against measured 90 exceeds, while measured
  // 120 gives -20 and does not. In 32 unsigned bits that -20 would wrap to a huge excess.
  return std::int64_t{reference} - std::int64_t{measured} > std::int64_t{static_cast<std::int32_t>(tolerance)};
}

}  // namespace

// Sets the reference values that RateSampleTextChar later compares with. The location score is
// taken at the text's sample centre plus the character's template centre, so
// text.m_f32SampleCenterX and Y must be set before the call.
void YOCV::RateTemplateTextChar(YOCVText& text, YOCVChar& ch) {
  int x0, y0, w, h, m;
  // The result can be ignored: a refused window has w = h = 0, so the loops do nothing and both
  // areas become 0.
  lumarix::ocv::RatingWindow(ch, x0, y0, w, h, m);
  const Clamped learn(m_LearnImage);
  std::uint64_t nf = 0, nb = 0, sf = 0, sb = 0;
  if (learn.valid()) {
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        const unsigned v = learn.At(std::int64_t{x0} + i, std::int64_t{y0} + j);
        // A pixel equal to the threshold is foreground; the sample rating splits pixels the same
        // way.
        if (v < m_un8TemplateThreshold) {
          ++nb;
          sb += v;
        } else {
          ++nf;
          sf += v;
        }
      }
  }
  // Stored twice because the uses differ: the area check compares with the plain count, while the
  // sample sums are normalised with the learnt one.
  ch.m_un32TemplateForegroundArea = ch.m_un32LearntTemplateForegroundArea = static_cast<std::uint32_t>(nf);
  ch.m_un32TemplateBackgroundArea = ch.m_un32LearntTemplateBackgroundArea = static_cast<std::uint32_t>(nb);
  const double TB = m_f32TemplateBackground, TF = m_f32TemplateForeground;
  // Each pixel counts as (v - TB) / (TF - TB): 1 at the foreground level, 0 at the background
  // level. With TB = 50, TF = 200 and 10 pixels adding up to 1850, the sum is (1850 - 500) / 150 =
  // 9. The background sum mirrors this.
  ch.m_f32TemplateForegroundSum = SafeRatio(static_cast<double>(sf) - static_cast<double>(nf) * TB, TF - TB);
  ch.m_f32TemplateBackgroundSum = SafeRatio(static_cast<double>(sb) - static_cast<double>(nb) * TF, TB - TF);
  CharToShape(text, ch, m_LocationImage);
  // The halving below is an integer division: widths 639 and 640 both give 319.
  const int W = m_LearnImage.GetWidth(), H = m_LearnImage.GetHeight();
  // The centre of the learn image as the model origin takes it (whole pixels).
  const int rx = TruncToInt(static_cast<float>((W - 1) / 2) + text.m_f32SampleCenterX + ch.m_f32TemplateCenterX);
  const int ry = TruncToInt(static_cast<float>((H - 1) / 2) + text.m_f32SampleCenterY + ch.m_f32TemplateCenterY);
  float score = static_cast<float>(ClippedShapeScore(m_LocationImage, rx, ry));
  const unsigned n = m_WhiteShape.GetNumElements() + m_BlackShape.GetNumElements();
  // Turns the score into a mean per shape element, so long and short contours become comparable;
  // an empty shape keeps its raw score.
  if (m_bReduceLocationScore && n > 0) score /= static_cast<float>(n);
  ch.m_f32TemplateLocationScore = score;
  // A ratio of 0.25 and a score of 80 allow a drop of 20: a sample score below 60 is reported as
  // not found.
  ch.m_f32LocationScoreTolerance = ch.m_f32LocationScoreToleranceRatio * score;
}

// Walks the template window and its place in the sample together, gathers sums over the pixel
// pairs, then turns them into measurements and diagnostics. The origin, the sample centres, the
// sample location score and the template values must be set beforehand. Measured fields of an
// indicator that is switched off keep their old values.
void YOCV::RateSampleTextChar(YOCVText& text, YOCVChar& ch) {
  int tx0, ty0, w, h, m;
  lumarix::ocv::RatingWindow(ch, tx0, ty0, w, h, m);
  const float hw = ch.m_f32HalfWidth, hh = ch.m_f32HalfHeight;
  const std::uint32_t used = m_un32UsedQualityIndicators;
  const bool area = used & OCV_QUALITY_AREA, sum = used & OCV_QUALITY_SUM, corr = used & OCV_QUALITY_CORRELATION;
  const float X = m_f32OriginX + text.m_f32SampleCenterX + ch.m_f32SampleCenterX;
  const float Y = m_f32OriginY + text.m_f32SampleCenterY + ch.m_f32SampleCenterY;
  // Resampling is needed only when the text is scaled, sheared or skewed; a pure shift is served
  // by a whole-pixel offset.
  const bool resample = m_bResampleChars &&
                        (text.m_f32Skew != 0 || text.m_f32ScaleX != 1 || text.m_f32ScaleY != 1 || text.m_f32Shear != 0);
  const Clamped learn(m_LearnImage);
  // Gives the reference something to bind to when no sample image is set.
  YROIBW8 dummy;
  const Clamped sample(m_pSampleImage ? *m_pSampleImage : dummy);
  // 64 bits suffice: a window has at most 2^30 pixels, each adding at most 255 * 255, which stays
  // below 2^46.
  std::uint64_t nBB = 0, nFF = 0, sF = 0, sB = 0, ss = 0, ss2 = 0, st = 0, st2 = 0, sd2 = 0;
  const unsigned tThr = m_un8TemplateThreshold, sThr = m_un8SampleThreshold;
  auto pair = [&](unsigned t, unsigned s) {
    if (area) {
      // Counts only pixels on which both images agree, so a defect can only lower the counts.
      nBB += (t < tThr) & (s < sThr);
      nFF += (t >= tThr) & (s >= sThr);
    }
    // The template pixel picks the class, not the sample pixel. The number of pixels behind sF and
    // sB therefore matches the learnt areas used to normalise them.
    if (sum) (t >= tThr ? sF : sB) += s;
    if (corr) {
      ss += s;
      ss2 += s * s;
      st += t;
      st2 += t * t;
      // The product s * t is not summed; it is recovered later from the squares and this squared
      // difference.
      const int dlt = static_cast<int>(s) - static_cast<int>(t);
      sd2 += static_cast<unsigned>(dlt * dlt);
    }
  };
  // Without both images every sum stays 0, but the checks below still run on those zeros.
  if (learn.valid() && sample.valid() && w > 0 && h > 0) {
    if (resample) {
      float c1, c2, c3, c4, c5, c6;
      TransformCoefficients(text.m_f32ScaleX, text.m_f32ScaleY, text.m_f32Shear, text.m_f32Skew, X, Y, c1, c2, c3, c4,
                            c5, c6);
      // Maps the window's top left corner, hw + m and hh + m away from the centre. The added 0.5
      // makes the later shift by 16 bits round to the nearest pixel: 10.6 becomes 11.1 and reads
      // pixel 11.
      const float sx0 = c3 - (c1 * (hw + m) + c2 * (hh + m)) + 0.5f;
      const float sy0 = c6 - (c4 * (hw + m) + c5 * (hh + m)) + 0.5f;
      // 16.16 fixed point in 64 bits, coefficients bounded: no sum can wrap.
      const auto fix = [](float v) {
        const double d = static_cast<double>(v) * 65536.0;
        // d == d fails only for NaN, whose conversion to an integer is undefined. The bound of
        // 1.0e12 is about 15 million pixels; even 32768 steps each way add up to less than 7e16,
        // far within 64 bits.
        return d == d ? static_cast<std::int64_t>(std::clamp(d, -1.0e12, 1.0e12)) : std::int64_t{0};
      };
      const std::int64_t Xf0 = fix(sx0), Yf0 = fix(sy0), J = fix(c1), K = fix(c2), M = fix(c4), N = fix(c5);
      for (int j = 0; j < h; ++j) {
        // J and M are the steps in x and y per column, K and N those per row; a coefficient of 1.5
        // is 98304 here.
        std::int64_t xf = Xf0 + j * K, yf = Yf0 + j * N;
        for (int i = 0; i < w; ++i, xf += J, yf += M)
          pair(learn.At(std::int64_t{tx0} + i, std::int64_t{ty0} + j), sample.At(xf >> 16, yf >> 16));
      }
    } else {
      // The corner is brought to a whole pixel before the margin comes off: X = 120.3, hw = 10 and
      // m = 2 give 110.8, then 110, then 108.
      const int sx0 = TruncToInt(static_cast<double>(TruncToInt(X - hw + 0.5f)) - m);
      const int sy0 = TruncToInt(static_cast<double>(TruncToInt(Y - hh + 0.5f)) - m);
      // With both windows inside their images the rows can be read directly; the other branch
      // visits the same pairs but clamps each position.
      if (learn.Inside(tx0, ty0, w, h) && sample.Inside(sx0, sy0, w, h)) {
        for (int j = 0; j < h; ++j) {
          const unsigned char* tp = learn.Row(ty0 + j) + tx0;
          const unsigned char* sp = sample.Row(sy0 + j) + sx0;
          for (int i = 0; i < w; ++i) pair(tp[i], sp[i]);
        }
      } else {
        for (int j = 0; j < h; ++j)
          for (int i = 0; i < w; ++i)
            pair(learn.At(std::int64_t{tx0} + i, std::int64_t{ty0} + j),
                 sample.At(std::int64_t{sx0} + i, std::int64_t{sy0} + j));
      }
    }
  }
  std::uint32_t diag = 0;
  if ((used & OCV_QUALITY_LOCATION) &&
      ch.m_f32TemplateLocationScore - ch.m_f32SampleLocationScore > ch.m_f32LocationScoreTolerance)
    diag |= OCV_DIAGNOSTIC_CHAR_NOT_FOUND;
  if (area) {
    ch.m_un32SampleForegroundArea = static_cast<std::uint32_t>(nFF);
    ch.m_un32SampleBackgroundArea = static_cast<std::uint32_t>(nBB);
    // Too few agreeing foreground pixels mean underprinting, too few agreeing background pixels
    // overprinting.
    if (Exceeds(ch.m_un32TemplateForegroundArea, ch.m_un32SampleForegroundArea, ch.m_un32ForegroundAreaTolerance))
      diag |= OCV_DIAGNOSTIC_CHAR_UNDERPRINTING;
    if (Exceeds(ch.m_un32TemplateBackgroundArea, ch.m_un32SampleBackgroundArea, ch.m_un32BackgroundAreaTolerance))
      diag |= OCV_DIAGNOSTIC_CHAR_OVERPRINTING;
  }
  if (sum) {
    const double SB = m_f32SampleBackground, SF = m_f32SampleForeground;
    // Same scale as the template sums, but with the sample's own grey levels, so a change in
    // lighting alone moves the result little.
    ch.m_f32SampleForegroundSum =
        SafeRatio(static_cast<double>(sF) - static_cast<double>(ch.m_un32LearntTemplateForegroundArea) * SB, SF - SB);
    ch.m_f32SampleBackgroundSum =
        SafeRatio(static_cast<double>(sB) - static_cast<double>(ch.m_un32LearntTemplateBackgroundArea) * SF, SB - SF);
    const float df = ch.m_f32SampleForegroundSum - ch.m_f32TemplateForegroundSum;
    const float db = ch.m_f32SampleBackgroundSum - ch.m_f32TemplateBackgroundSum;
    // The two tests are independent and can both hold: df = 12 and db = 12 with tolerances of 10
    // set both bits.
    if (df > ch.m_f32ForegroundSumTolerance || db < -ch.m_f32BackgroundSumTolerance)
      diag |= OCV_DIAGNOSTIC_CHAR_OVERPRINTING;
    if (df < -ch.m_f32ForegroundSumTolerance || db > ch.m_f32BackgroundSumTolerance)
      diag |= OCV_DIAGNOSTIC_CHAR_UNDERPRINTING;
  }
  if (corr) {
    const double N = static_cast<double>(std::max(0, w)) * std::max(0, h);
    // Uses s * t = (s^2 + t^2 - (s - t)^2) / 2: for 5 and 3, (25 + 9 - 4) / 2 = 15.
    const double sst = static_cast<double>(ss2 + st2 - sd2) * 0.5;
    const double vs = N * static_cast<double>(ss2) - static_cast<double>(ss) * static_cast<double>(ss);
    const double vt = N * static_cast<double>(st2) - static_cast<double>(st) * static_cast<double>(st);
    const double c = N * sst - static_cast<double>(ss) * static_cast<double>(st);
    // A flat or empty window has no variance to divide by and gets -1, the worst correlation. With
    // a tolerance of 0.2, anything below 0.8 is a mismatch.
    ch.m_f32Correlation = (vs > 0 && vt > 0) ? static_cast<float>(c / std::sqrt(vs * vt)) : -1.0f;
    if (1.0f - ch.m_f32CorrelationTolerance > ch.m_f32Correlation) diag |= OCV_DIAGNOSTIC_CHAR_MISMATCH;
  }
  ch.m_un32Diagnostics = diag;
  ch.m_bSelected = diag == 0 ? 1 : 0;
}

// Rates each character first and adds up its areas and sums, then scores the shape of the text as
// a whole.
void YOCV::RateTemplateText(YOCVText& t) {
  t.m_un32TemplateForegroundArea = t.m_un32TemplateBackgroundArea = 0;
  t.m_f32TemplateForegroundSum = t.m_f32TemplateBackgroundSum = 0.0f;
  t.m_f32Correlation = 0.0f;
  for (unsigned i = 0; i < t.m_Chars.GetNumElements(); ++i) {
    YOCVChar& ch = t.m_Chars.GetDataPtr()[i];
    RateTemplateTextChar(t, ch);
    t.m_un32TemplateForegroundArea += ch.m_un32TemplateForegroundArea;
    t.m_un32TemplateBackgroundArea += ch.m_un32TemplateBackgroundArea;
    t.m_f32TemplateForegroundSum += ch.m_f32TemplateForegroundSum;
    t.m_f32TemplateBackgroundSum += ch.m_f32TemplateBackgroundSum;
  }
  TextToShape(t, 1, 1, 0, 0, m_LocationImage);
  const int W = m_LearnImage.GetWidth(), H = m_LearnImage.GetHeight();
  // Unlike the character score, this one uses the text's template centre alone.
  const int rx = TruncToInt(static_cast<float>((W - 1) / 2) + t.m_f32TemplateCenterX);
  const int ry = TruncToInt(static_cast<float>((H - 1) / 2) + t.m_f32TemplateCenterY);
  float score = static_cast<float>(ClippedShapeScore(m_LocationImage, rx, ry));
  const unsigned n = m_WhiteShape.GetNumElements() + m_BlackShape.GetNumElements();
  if (m_bReduceLocationScore && n > 0) score /= static_cast<float>(n);
  t.m_f32TemplateLocationScore = score;
  t.m_f32LocationScoreTolerance = t.m_f32LocationScoreToleranceRatio * score;
}

// Needs the template values from RateTemplateText. The text collects the diagnostic bits of its
// characters besides its own, so one failing character is enough to deselect it.
void YOCV::RateSampleText(YOCVText& t) {
  t.m_un32SampleForegroundArea = t.m_un32SampleBackgroundArea = 0;
  t.m_f32SampleForegroundSum = t.m_f32SampleBackgroundSum = 0.0f;
  t.m_f32Correlation = 0.0f;
  t.m_un32Diagnostics = 0;
  const unsigned n = t.m_Chars.GetNumElements();
  for (unsigned i = 0; i < n; ++i) {
    YOCVChar& ch = t.m_Chars.GetDataPtr()[i];
    RateSampleTextChar(t, ch);
    t.m_un32SampleForegroundArea += ch.m_un32SampleForegroundArea;
    t.m_un32SampleBackgroundArea += ch.m_un32SampleBackgroundArea;
    t.m_f32SampleForegroundSum += ch.m_f32SampleForegroundSum;
    t.m_f32SampleBackgroundSum += ch.m_f32SampleBackgroundSum;
    t.m_f32Correlation += ch.m_f32Correlation;
    t.m_un32Diagnostics |= ch.m_un32Diagnostics;
  }
  const std::uint32_t used = m_un32UsedQualityIndicators;
  if ((used & OCV_QUALITY_LOCATION) &&
      t.m_f32TemplateLocationScore - t.m_f32SampleLocationScore > t.m_f32LocationScoreTolerance)
    t.m_un32Diagnostics |= OCV_DIAGNOSTIC_TEXT_NOT_FOUND;
  // The totals are checked against the text's own tolerances, which can catch small losses spread
  // over characters: five losses of 8, each within 10, make 40 and exceed a text tolerance of 30.
  if (used & OCV_QUALITY_AREA) {
    if (Exceeds(t.m_un32TemplateForegroundArea, t.m_un32SampleForegroundArea, t.m_un32ForegroundAreaTolerance))
      t.m_un32Diagnostics |= OCV_DIAGNOSTIC_TEXT_UNDERPRINTING;
    if (Exceeds(t.m_un32TemplateBackgroundArea, t.m_un32SampleBackgroundArea, t.m_un32BackgroundAreaTolerance))
      t.m_un32Diagnostics |= OCV_DIAGNOSTIC_TEXT_OVERPRINTING;
  }
  if (used & OCV_QUALITY_SUM) {
    const float df = t.m_f32SampleForegroundSum - t.m_f32TemplateForegroundSum;
    const float db = t.m_f32SampleBackgroundSum - t.m_f32TemplateBackgroundSum;
    if (df > t.m_f32ForegroundSumTolerance || db < -t.m_f32BackgroundSumTolerance)
      t.m_un32Diagnostics |= OCV_DIAGNOSTIC_TEXT_OVERPRINTING;
    if (df < -t.m_f32ForegroundSumTolerance || db > t.m_f32BackgroundSumTolerance)
      t.m_un32Diagnostics |= OCV_DIAGNOSTIC_TEXT_UNDERPRINTING;
  }
  if (used & OCV_QUALITY_CORRELATION) {
    // Up to here the field holds the sum over the characters; this makes it their mean. A text
    // without characters keeps 0.
    if (n > 0) t.m_f32Correlation /= static_cast<float>(n);
    if (1.0f - t.m_f32CorrelationTolerance > t.m_f32Correlation) t.m_un32Diagnostics |= OCV_DIAGNOSTIC_TEXT_MISMATCH;
  }
  t.m_bSelected = t.m_un32Diagnostics == 0 ? 1 : 0;
}

bool lumarix::ocv::RatingWindow(const YOCVChar& ch, int& x0, int& y0, int& w, int& h, int& m) {
  // Capped before the conversion, so a huge margin cannot turn negative or overflow 2 * m. m is
  // set even when the window is refused.
  m = static_cast<int>(std::min<std::uint32_t>(ch.m_un32MarginWidth, 1u << 14));
  // Right and Bottom belong to the box, hence the + 1: Left = 10, Right = 19 and m = 2 give a
  // width of 14 starting at 8.
  const std::int64_t ww = std::int64_t{ch.m_n32Right} - ch.m_n32Left + 2 * m + 1;
  const std::int64_t hh = std::int64_t{ch.m_n32Bottom} - ch.m_n32Top + 2 * m + 1;
  const std::int64_t xx = std::int64_t{ch.m_n32Left} - m, yy = std::int64_t{ch.m_n32Top} - m;
  constexpr std::int64_t kLimit = 1 << 15;
  // Sides are limited to 32768 pixels. The position limit is 2^31, so Left or Top less the margin
  // still fits an int when converted below.
  if (ww <= 0 || hh <= 0 || ww > kLimit || hh > kLimit || xx < -kLimit * 65536 || yy < -kLimit * 65536 ||
      xx > kLimit * 65536 || yy > kLimit * 65536) {
    x0 = y0 = w = h = 0;
    return false;
  }
  x0 = static_cast<int>(xx);
  y0 = static_cast<int>(yy);
  w = static_cast<int>(ww);
  h = static_cast<int>(hh);
  return true;
}

// Overlapping windows count in full each time, as each is rated separately; refused windows add
// nothing.
std::uint64_t lumarix::ocv::RatedPixels(const YOCVTextVector& texts) {
  std::uint64_t total = 0;
  for (unsigned t = 0; t < texts.GetNumElements(); ++t) {
    const YOCVText& text = texts.GetDataPtr()[t];
    for (unsigned c = 0; c < text.m_Chars.GetNumElements(); ++c) {
      int x0, y0, w, h, m;
      if (RatingWindow(text.m_Chars.GetDataPtr()[c], x0, y0, w, h, m)) total += std::uint64_t(w) * std::uint64_t(h);
    }
  }
  return total;
}
