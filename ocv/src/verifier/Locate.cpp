// Locating texts and characters: the search windows of the texts, the
// exhaustive transform search of a text, the score normalisation, and the
// placement of every character of a located text.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "YOCV.h"
#include "YUnits.h"
#include "core/Numeric.h"
#include "verifier/Shape.h"

using namespace lumarix::ocv;

namespace {

using lumarix::core::FloorToInt;
using lumarix::core::Saturate;
using lumarix::core::TruncToInt;

// Finds where each text and character sits in a sample image by trying transforms of a point shape
// and keeping the highest score. BoundTextRois first sizes each text's window from its tolerances,
// and LocateText then searches the text's location image. BestTextTransform rescales the raw score
// in place. BestCharsTranslation starts from the text centre that LocateText stored, so it has to
// come after it. The shape and its bounds are members shared by the whole model and are rebuilt
// for each trial, so whatever depends on them must be read before the next build.
int FloorInt(float v) { return FloorToInt(v); }

// Places a detached window; a negative origin is cut off (the size shrinks
// with it) and a size never goes below 0.
void PlaceWindow(YROIBW8& roi, int x, int y, std::int64_t w, std::int64_t h) {
  // The size must take up the negative origin before the origin is zeroed: x = -5 with w = 20
  // becomes x = 0 with w = 15. The 64-bit sizes keep this sum from overflowing.
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  roi.SetPlacement(x, y, Saturate<int>(std::max<std::int64_t>(0, w)), Saturate<int>(std::max<std::int64_t>(0, h)));
}

// Contrast normalisation of a location score made of n points.
float Normalize(const YOCV& m, float score, unsigned n) {
  if (!m.m_bNormalizeLocationScore) return score;
  // The linear map g * v + o takes the sample's background and foreground levels onto the
  // template's. With template levels 50 and 200 and sample levels 50 and 125, g = 150 / 75 = 2 and
  // o = 50 - 100 = -50, so 125 maps to 200.
  const float range = m.m_f32SampleForeground - m.m_f32SampleBackground;
  if (range == 0.0f) return score;  // a flat sample has no scale to compare with
  const float g = (m.m_f32TemplateForeground - m.m_f32TemplateBackground) / range;
  const float o = m.m_f32TemplateBackground - g * m.m_f32SampleBackground;
  switch (m.m_eLocationMode) {
    // A raw score needs the offset once per point, hence n * o. The gradient and Laplacian modes
    // below take the gain alone.
    case OCV_LOCATION_RAW: return g * score + static_cast<float>(n) * o;
    case OCV_LOCATION_GRADIENT:
    case OCV_LOCATION_LAPLACIAN: return g * score;
    default: return score;
  }
}

// Turns a total into a mean per point, so 1200 over 40 points gives 30; with no points the score
// passes through undivided.
float Reduce(const YOCV& m, float score, unsigned n) {
  if (m.m_bReduceLocationScore && n > 0) return score / static_cast<float>(n);
  return score;
}

}  // namespace

void YOCV::BoundTextRois() {
  for (unsigned i = 0; i < m_Texts.GetNumElements(); ++i) {
    YOCVText& t = m_Texts.GetDataPtr()[i];
    float xMin = FLT_MAX, yMin = FLT_MAX, xMax = 1.1754944e-38f, yMax = 1.1754944e-38f;
    // The four low bits of k pick the sign of each tolerance, so all 16 extreme combinations are
    // bounded. For example k = 5 takes the upper scale X and shear with the lower scale Y and
    // skew.
    for (int k = 0; k < 16; ++k) {
      const float sx = 1 + t.m_f32ScaleXBias + ((k & 1) ? t.m_f32ScaleXTolerance : -t.m_f32ScaleXTolerance);
      const float sy = 1 + t.m_f32ScaleYBias + ((k & 2) ? t.m_f32ScaleYTolerance : -t.m_f32ScaleYTolerance);
      const float sh = t.m_f32ShearBias + ((k & 4) ? t.m_f32ShearTolerance : -t.m_f32ShearTolerance);
      const float sk = t.m_f32SkewBias + ((k & 8) ? t.m_f32SkewTolerance : -t.m_f32SkewTolerance);
      Bound(xMin, xMax, yMin, yMax, t.m_f32HalfWidth, t.m_f32HalfHeight, sx, sy, sh, sk, 0, 0);
    }
    // A shift only moves the box, so its range is added once after the loop instead of doubling
    // the number of combinations.
    xMin += t.m_f32ShiftXBias - t.m_f32ShiftXTolerance;
    xMax += t.m_f32ShiftXBias + t.m_f32ShiftXTolerance;
    yMin += t.m_f32ShiftYBias - t.m_f32ShiftYTolerance;
    yMax += t.m_f32ShiftYBias + t.m_f32ShiftYTolerance;
    if (t.m_Roi.GetParent()) t.m_Roi.Detach();
    // The origin is rounded down and the size counts both end pixels: bounds from -10.5 to 10.5
    // give a width of 22.
    PlaceWindow(t.m_Roi, FloorInt(m_f32OriginX + t.m_f32TemplateCenterX + xMin),
                FloorInt(m_f32OriginY + t.m_f32TemplateCenterY + yMin), FloorInt(xMax - xMin + 1),
                FloorInt(yMax - yMin + 1));
  }
}

void YOCV::LocateText(YOCVText& t) {
  unsigned nSkew = t.m_un32SkewCount;
  float skewStep = 0.0f;
  // A skew count of 0 asks for an automatic choice: YSkewScaleSteps sets nSkew and skewStep from
  // the text's size and its full skew range. The scale outputs are not used afterwards.
  if (nSkew == 0) {
    unsigned scaleSteps = 0;
    float scaleStep = 0.0f;
    YSkewScaleSteps(Saturate<int>(std::int64_t{t.m_n32Right} - t.m_n32Left + 1),
                    Saturate<int>(std::int64_t{t.m_n32Bottom} - t.m_n32Top + 1), 2 * t.m_f32SkewTolerance, nSkew,
                    skewStep, 0.0f, scaleSteps, scaleStep, 0);
  } else if (nSkew > 1 && t.m_f32SkewTolerance > 0) {
    skewStep = 2 * t.m_f32SkewTolerance / static_cast<float>(nSkew - 1);
  }
  auto stepOf = [](unsigned count, float tol) {
    // Trials include both ends of the range: 5 trials with tolerance 0.1 are 0.2 / 4 = 0.05 apart.
    // A count of 1 gives step 0 and avoids dividing by zero.
    return count > 1 && tol > 0 ? 2 * tol / static_cast<float>(count - 1) : 0.0f;
  };
  const float shearStep = stepOf(t.m_un32ShearCount, t.m_f32ShearTolerance);
  const float scaleYStep = stepOf(t.m_un32ScaleYCount, t.m_f32ScaleYTolerance);
  const float scaleXStep = stepOf(t.m_un32ScaleXCount, t.m_f32ScaleXTolerance);
  // Converts a position in the location image to one relative to the model origin, restoring the
  // fraction lost when the window was rounded down. With origin 10, template centre 20.3 and
  // window start 5 the base is -4.7, so a hit at x = 25 gives 20.3, a shift of 0.
  const float baseX = static_cast<float>(t.m_Roi.GetOrgX()) - m_f32OriginX +
                      (m_f32OriginX + t.m_f32TemplateCenterX - std::floor(m_f32OriginX + t.m_f32TemplateCenterX));
  const float baseY = static_cast<float>(t.m_Roi.GetOrgY()) - m_f32OriginY +
                      (m_f32OriginY + t.m_f32TemplateCenterY - std::floor(m_f32OriginY + t.m_f32TemplateCenterY));
  unsigned best = 0;
  const bool iso = t.m_bIsotropicScaling != 0;
  float skew = t.m_f32SkewBias - t.m_f32SkewTolerance;
  for (unsigned a = 0; a < nSkew; ++a, skew += skewStep) {
    float shear = t.m_f32ShearBias - t.m_f32ShearTolerance;
    for (unsigned b = 0; b < t.m_un32ShearCount; ++b, shear += shearStep) {
      float scaleY = 1 + t.m_f32ScaleYBias - t.m_f32ScaleYTolerance;
      // Isotropic scaling runs the scale Y loop once and reuses scale X for both axes, so 5 scale
      // X trials cost 5 searches instead of 5 times the scale Y count.
      const unsigned nY = iso ? 1u : t.m_un32ScaleYCount;
      for (unsigned c = 0; c < nY; ++c, scaleY += scaleYStep) {
        float scaleX = 1 + t.m_f32ScaleXBias - t.m_f32ScaleXTolerance;
        for (unsigned d = 0; d < t.m_un32ScaleXCount; ++d, scaleX += scaleXStep) {
          const float sy = iso ? scaleX : scaleY;
          // The shape has to be rebuilt before each search, because BestShapeTranslation receives
          // only the image and works on the shared shape.
          TextToShape(t, scaleX, sy, shear, skew, t.m_LocationImage);
          int x = 0, y = 0;
          unsigned score = 0;
          BestShapeTranslation(t.m_LocationImage, x, y, score, t.m_un32ShiftXStride, t.m_un32ShiftYStride);
          // Only a strictly higher score replaces the best, so the earlier transform wins a tie.
          // If nothing scores above 0, the stored centre and transform keep their previous values.
          if (score > best) {
            best = score;
            t.m_f32SampleCenterX = static_cast<float>(x) + baseX;
            t.m_f32SampleCenterY = static_cast<float>(y) + baseY;
            t.m_f32ScaleX = scaleX;
            t.m_f32ScaleY = sy;
            t.m_f32Shear = shear;
            t.m_f32Skew = skew;
          }
        }
      }
    }
  }
  t.m_f32SampleLocationScore = static_cast<float>(best);
  t.m_f32ShiftX = t.m_f32SampleCenterX - t.m_f32TemplateCenterX;
  t.m_f32ShiftY = t.m_f32SampleCenterY - t.m_f32TemplateCenterY;
}

void YOCV::BestTextTransform(YOCVText& t) {
  // The text's own number of shape points: the shared shape may by now be
  // another text's or a character's.
  const unsigned n = TextShapeSize(t);
  // Overwrites the raw score left by LocateText, so it must run once per search; a second call
  // would normalise an already normalised value.
  t.m_f32SampleLocationScore = Reduce(*this, Normalize(*this, t.m_f32SampleLocationScore, n), n);
}

void YOCV::BestCharsTranslation(YOCVText& t) {
  const float X0 = m_f32OriginX + t.m_f32SampleCenterX, Y0 = m_f32OriginY + t.m_f32SampleCenterY;
  for (unsigned i = 0; i < t.m_Chars.GetNumElements(); ++i) {
    YOCVChar& ch = t.m_Chars.GetDataPtr()[i];
    CharToShape(t, ch, t.m_LocationImage);
    const float cx = ch.m_f32TemplateCenterX, cy = ch.m_f32TemplateCenterY;
    // The window spans the shape's bounds around the expected centre, widened by the shift bias
    // and tolerance. The bounds belong to the shape just built by CharToShape.
    const int a = TruncToInt(X0 + cx + m_n32ShapeXMin + ch.m_f32ShiftXBias - ch.m_f32ShiftXTolerance);
    const int b = TruncToInt(Y0 + cy + m_n32ShapeYMin + ch.m_f32ShiftYBias - ch.m_f32ShiftYTolerance);
    const int c = TruncToInt(X0 + cx + m_n32ShapeXMax + ch.m_f32ShiftXBias + ch.m_f32ShiftXTolerance + 0.5f);
    const int d = TruncToInt(Y0 + cy + m_n32ShapeYMax + ch.m_f32ShiftYBias + ch.m_f32ShiftYTolerance + 0.5f);
    PlaceWindow(ch.m_Roi, a, b, std::int64_t{c} - a, std::int64_t{d} - b);
    // The search window inside the text's location image, cut to it; the
    // found position is measured from where the window really starts.
    const int textX = t.m_Roi.GetOrgX(), textY = t.m_Roi.GetOrgY();
    // These are relative to the text's window, since the search runs inside the text's location
    // image.
    std::int64_t sx = std::int64_t{ch.m_Roi.GetOrgX()} - textX, sy = std::int64_t{ch.m_Roi.GetOrgY()} - textY;
    std::int64_t sw = std::int64_t{c} - ch.m_Roi.GetOrgX() + 1, sh = std::int64_t{d} - ch.m_Roi.GetOrgY() + 1;
    if (sx < 0) {
      sw += sx;
      sx = 0;
    }
    if (sy < 0) {
      sh += sy;
      sy = 0;
    }
    sw = std::min<std::int64_t>(sw, t.m_LocationImage.GetWidth() - sx);
    sh = std::min<std::int64_t>(sh, t.m_LocationImage.GetHeight() - sy);
    const float fx = static_cast<float>(textX + sx) - X0 + Frac(X0 + cx);
    const float fy = static_cast<float>(textY + sy) - Y0 + Frac(Y0 + cy);
    // Fallback when nothing is left to search: the shape's left and top edges lie on the window
    // start and the score stays 0. Negating in 64 bits avoids overflow for the smallest int.
    int x = Saturate<int>(-std::int64_t{m_n32ShapeXMin}), y = Saturate<int>(-std::int64_t{m_n32ShapeYMin});
    unsigned score = 0;
    if (sw > 0 && sh > 0) {
      YROIBW8 search(&t.m_LocationImage, static_cast<int>(sx), static_cast<int>(sy), static_cast<int>(sw),
                     static_cast<int>(sh));
      BestShapeTranslation(search, x, y, score, ch.m_un32ShiftXStride, ch.m_un32ShiftYStride);
    }
    ch.m_f32SampleCenterX = static_cast<float>(x) + fx;
    ch.m_f32SampleCenterY = static_cast<float>(y) + fy;
    // Counts this character's own points, so it must be read before the next CharToShape call.
    const unsigned n = m_WhiteShape.GetNumElements() + m_BlackShape.GetNumElements();
    ch.m_f32SampleLocationScore = Reduce(*this, Normalize(*this, static_cast<float>(score), n), n);
    ch.m_f32ShiftX = ch.m_f32SampleCenterX - cx;
    ch.m_f32ShiftY = ch.m_f32SampleCenterY - cy;
  }
}
