// Registration of a sample onto the reference frame and the statistics of
// good samples.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "YOCV.h"
#include "checker/LearnRows.h"
#include "core/Frame.h"
#include "core/Simd.h"

using lumarix::core::OpFrame;
using namespace lumarix::ocv;

namespace {
// The 16-bit sums hold this many samples of 255 without wrapping.
constexpr unsigned kMaxSamples = 257;
}  // namespace

// Finds both patterns in the current source, maps the inspection area onto the reference frame in
// m_RegisteredImage and evens out its grey levels. In state 0 the sample becomes the reference:
// its patterns are taught, the sums are sized and its grey levels are kept. Success then moves the
// state to 1, which Learn needs before it accepts a sample.
void YChecker::Register() {
  OpFrame op("YChecker::Register");
  if (!op.Check(m_pSrcImage != nullptr && m_pSrcImage->GetImagePtr(0, 0) != nullptr, 1400)) return;
  if (m_un32LearningState == 0) {
    m_SumImage.SetSize(m_InspectionRoi.GetWidth(), m_InspectionRoi.GetHeight());
    m_SquareSumImage.SetSize(m_InspectionRoi.GetWidth(), m_InspectionRoi.GetHeight());
    m_Matcher1.LearnPattern(&m_PatternRoi1);
    m_Matcher2.LearnPattern(&m_PatternRoi2);
  }
  m_Matcher1.SetMaxInitialPositions(50);
  m_Matcher2.SetMaxInitialPositions(50);
  m_Matcher1.Match(&m_SearchRoi1);
  m_Matcher2.Match(&m_SearchRoi2);
  YMatchPosition p1, p2;
  if (m_Matcher1.GetNumPositions() > 0) p1 = *m_Matcher1.GetPosition(0);
  if (m_Matcher2.GetNumPositions() > 0) p2 = *m_Matcher2.GetPosition(0);
  YOk();
  m_RegisteredImage.SetSize(m_InspectionRoi.GetWidth(), m_InspectionRoi.GetHeight());
  // Match centres count from the search region's corner, so its origin is added to get source
  // coordinates: origin 20 and centre 55.5 give 75.5.
  const float f1x = static_cast<float>(m_SearchRoi1.GetOrgX()) + p1.m_f32CenterX;
  const float f1y = static_cast<float>(m_SearchRoi1.GetOrgY()) + p1.m_f32CenterY;
  const float f2x = static_cast<float>(m_SearchRoi2.GetOrgX()) + p2.m_f32CenterX;
  const float f2y = static_cast<float>(m_SearchRoi2.GetOrgY()) + p2.m_f32CenterY;
  // The inspection region is nested in the inset, so its own origin is not a source position; the
  // total origin is used instead.
  const float ix = static_cast<float>(m_InspectionRoi.GetTotalOrgX());
  const float iy = static_cast<float>(m_InspectionRoi.GetTotalOrgY());
  // The reference points are the pattern centres measured from the inspection corner, the
  // coordinates of the registered image. A pattern at 10, 80 wide, with ix = 10 gives 10 + 40 - 10
  // = 40.
  const float r1x =
      static_cast<float>(m_PatternRoi1.GetOrgX()) + 0.5f * static_cast<float>(m_PatternRoi1.GetWidth()) - ix;
  const float r1y =
      static_cast<float>(m_PatternRoi1.GetOrgY()) + 0.5f * static_cast<float>(m_PatternRoi1.GetHeight()) - iy;
  const float r2x =
      static_cast<float>(m_PatternRoi2.GetOrgX()) + 0.5f * static_cast<float>(m_PatternRoi2.GetWidth()) - ix;
  const float r2y =
      static_cast<float>(m_PatternRoi2.GetOrgY()) + 0.5f * static_cast<float>(m_PatternRoi2.GetHeight()) - iy;
  ImgRegister(m_pSrcImage, &m_RegisteredImage, f1x, f1y, f2x, f2y, r1x, r1y, r2x, r2y, 4,
              static_cast<int>(m_un32DegreesOfFreedom & 4));
  if (!op.Passed()) return;
  switch (m_eNormalize) {
    case OCV_NORMALIZE_NONE:
      if (m_un32LearningState == 0) m_un32LearningState = 1;
      break;
    case OCV_NORMALIZE_AVERAGE_DEVIATION: {
      float mean = 0.0f;
      const float v = ImgVariance(&m_RegisteredImage, &mean);
      // The first sample sets the target mean and deviation; later samples are brought to those
      // values and leave them unchanged.
      if (m_un32LearningState == 0) {
        m_f32Average = mean;
        m_f32Deviation = std::sqrt(v);
        m_un32LearningState = 1;
      }
      ImgNormalize(&m_RegisteredImage, &m_RegisteredImage, m_f32Average, m_f32Deviation);
      break;
    }
    case OCV_NORMALIZE_DARK_LIGHT: {
      YBW8HistogramVector hist;
      ImgHistogram(&m_RegisteredImage, &hist);
      unsigned threshold = static_cast<unsigned>(-4);
      float dark = 0.0f, light = 0.0f;
      ImgHistogramThreshold(&hist, threshold, dark, light, 0.5f, 0, 255);
      if (m_un32LearningState == 0) {
        m_f32DarkGray = dark;
        m_f32LightGray = light;
        m_un32LearningState = 1;
      }
      // Equal averages (a flat sample) leave the grey levels as they are.
      if (light != dark) {
        // Maps the sample's dark and light averages onto the reference ones. With reference 40 and
        // 200 and sample 50 and 130, the gain is 160 / 80 = 2 and the offset 40 - 100 = -60, so 50
        // becomes 40 and 130 becomes 200.
        const float gain = (m_f32LightGray - m_f32DarkGray) / (light - dark);
        ImgGainOffset(&m_RegisteredImage, &m_RegisteredImage, gain, m_f32DarkGray - dark * gain);
      }
      break;
    }
    default: op.Fail(11008); return;
  }
  op.Passed();
}

namespace {

// The plain row workers from pixel x on.
void FirstSamplePlain(const unsigned char* p, unsigned short* S, unsigned int* Q, int x, int w, bool squares) {
  // Assigning instead of adding means the sums need no clearing after a reset.
  for (int i = x; i < w; ++i) S[i] = p[i];
  if (squares)
    for (int i = x; i < w; ++i) Q[i] = static_cast<unsigned>(p[i]) * p[i];
}

// The restrict qualifiers promise the compiler that the three rows do not overlap, so callers must
// pass separate buffers.
void AddSamplePlain(const unsigned char* __restrict p, unsigned short* __restrict S, unsigned int* __restrict Q, int x,
                    int w, bool squares) {
  if (squares) {
    for (int i = x; i < w; ++i) {
      // A square of a byte fits 16 bits: a 16-bit multiply, then widened.
      const unsigned short v = p[i];
      const unsigned short square = static_cast<unsigned short>(v * v);
      S[i] = static_cast<unsigned short>(S[i] + v);
      Q[i] += square;
    }
  } else {
    for (int i = x; i < w; ++i) S[i] = static_cast<unsigned short>(S[i] + p[i]);
  }
}

// Sums N times the distance from the mean, which avoids a division and its rounding. With N = 4, S
// = 400 and p = 103, it adds |412 - 400| = 12, four times the true distance of 3. Learn divides
// the factor out again through k.
void AddDeviationPlain(const unsigned char* p, const unsigned short* S, unsigned int* Q, int x, int w, unsigned N,
                       bool first) {
  for (int i = x; i < w; ++i) {
    const int dev = static_cast<int>(p[i] * N) - static_cast<int>(S[i]);
    const unsigned a = static_cast<unsigned>(dev < 0 ? -dev : dev);
    Q[i] = first ? a : Q[i] + a;
  }
}

unsigned char GreyLevel(int v) { return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v); }

// mean = S / N exactly: S and N are exact in single precision and a
// quotient below an integer k stays at least 1/N below it, far more than
// the rounding of a quotient below 256. Both limits are clamped to grey
// levels on both sides (a negative tolerance turns the band inside out).
void LimitsPlain(const unsigned short* S, const unsigned int* Q, unsigned char* lo, unsigned char* hi, int x, int w,
                 unsigned N, bool rms, float k) {
  // In the RMS model Q is at most 257 * 255^2, below 2^31: the signed
  // conversion is exact.
  const float n = static_cast<float>(N);
  const double dn = N, dk = k;
  for (int i = x; i < w; ++i) {
    const int s = S[i];
    const int mean = static_cast<int>(static_cast<float>(s) / n);
    double v;
    // N * Q - S * S is N squared times the variance, so its root is N times the deviation, and k
    // holds the tolerance divided by the sample count. Samples 98 and 102 give S = 200, Q = 20008
    // and a root of 4; a tolerance of 3 makes k = 1.5 and d = 6, three times the deviation of 2.
    // The limits are then 94 and 106.
    if (rms) {
      const double q = static_cast<int>(Q[i]);
      v = dn * q - static_cast<double>(s) * s;
      v = std::sqrt(v > 0.0 ? v : 0.0) * dk;
    } else {
      v = static_cast<double>(Q[i]) * dk;
    }
    // Beyond 512 the band covers every grey level anyway.
    const int d = static_cast<int>(v < 512.0 ? v : 512.0);
    lo[i] = GreyLevel(mean - d);
    hi[i] = GreyLevel(mean + d);
  }
}

}  // namespace

namespace lumarix::ocv {

namespace {

// How much of a row the active level's body does (none at the plain level).
template <class... A>
int VectorPrefix(int (*sse2)(A...), int (*avx2)(A...), std::type_identity_t<A>... args) {
  // The parameter types are deduced from the two function pointers alone; type_identity_t keeps
  // the arguments out of deduction, so they simply convert. The count returned is the pixel where
  // the plain worker takes over, and 0 leaves it the whole row.
  switch (core::simd::Active()) {
    case core::simd::Level::kAvx2: return avx2(args...);
    case core::simd::Level::kSse2: return sse2(args...);
    default: return 0;
  }
}

}  // namespace

void FirstSampleRow(const unsigned char* p, unsigned short* S, unsigned int* Q, int w, bool squares) {
  // At w = 100 the AVX2 body does 96 pixels in steps of sixteen and the plain worker the last 4.
  FirstSamplePlain(p, S, Q, VectorPrefix(simd_sse2::FirstSample, simd_avx2::FirstSample, p, S, Q, w, squares), w,
                   squares);
}

void AddSampleRow(const unsigned char* p, unsigned short* S, unsigned int* Q, int w, bool squares) {
  AddSamplePlain(p, S, Q, VectorPrefix(simd_sse2::AddSample, simd_avx2::AddSample, p, S, Q, w, squares), w, squares);
}

// Both parts get the same first flag, so a row is either assigned throughout or added to
// throughout.
void AddDeviationRow(const unsigned char* p, const unsigned short* S, unsigned int* Q, int w, unsigned N, bool first) {
  AddDeviationPlain(p, S, Q, VectorPrefix(simd_sse2::AddDeviation, simd_avx2::AddDeviation, p, S, Q, w, N, first), w, N,
                    first);
}

void LimitsRow(const unsigned short* S, const unsigned int* Q, unsigned char* lo, unsigned char* hi, int w, unsigned N,
               bool rms, float k) {
  LimitsPlain(S, Q, lo, hi, VectorPrefix(simd_sse2::Limits, simd_avx2::Limits, S, Q, lo, hi, w, N, rms, k), w, N, rms,
              k);
}

}  // namespace lumarix::ocv

namespace {

// The sum image sets the extent for all three images, so the others must match its size; Learn
// checks that before calling. Pointers are fetched anew for each row, so rows need not be
// contiguous in memory.
template <class Row>
void Rows(YImage<unsigned char>& p, YImage<unsigned short>& s, YImage<unsigned int>& q, Row row) {
  const int w = s.GetWidth();
  for (int y = 0; y < s.GetHeight(); ++y) row(p.GetImagePtr(0, y), s.GetImagePtr(0, y), q.GetImagePtr(0, y), w);
}

}  // namespace

// Runs the learning as a state machine: 1 is a registered reference, 2 averaging, 3 squares, 4
// absolute deviations, and 6 or 7 limits ready from squares or from deviations. Each sample goes
// through Register and then one call here. The absolute model needs two rounds, since deviations
// are measured against a finished average.
void YChecker::Learn(OCV_LEARNING_MODES mode) {
  OpFrame op("YChecker::Learn");
  m_LowImage.SetSize(m_SumImage.GetWidth(), m_SumImage.GetHeight());
  m_HighImage.SetSize(m_SumImage.GetWidth(), m_SumImage.GetHeight());
  const unsigned state = m_un32LearningState;
  // N and M are references, so the increments below change the members, while state keeps the
  // value from entry.
  unsigned& N = m_un32NumAverageSamples;
  unsigned& M = m_un32NumDeviationSamples;
  auto sized = [&] {
    // A sample registered at another size than the sums cannot be added.
    return op.Check(m_RegisteredImage.GetWidth() == m_SumImage.GetWidth() &&
                        m_RegisteredImage.GetHeight() == m_SumImage.GetHeight() &&
                        m_SquareSumImage.GetWidth() == m_SumImage.GetWidth() &&
                        m_SquareSumImage.GetHeight() == m_SumImage.GetHeight(),
                    1403);
  };
  switch (mode) {
    case OCV_LEARN_RESET:
      // Only the counts and the state are cleared. The old sums stay in memory until the next
      // first sample is assigned over them.
      N = M = 0;
      m_un32LearningState = 0;
      return;
    case OCV_LEARN_AVERAGE:
      if (!op.Check(state != 0, 11009) || !op.Check(state == 1 || state == 2, 11010) || !sized()) return;
      // 257 samples of 255 make 65535, the largest value a 16-bit sum holds, so a further sample
      // is refused.
      if (!op.Check(N < kMaxSamples, 1007)) return;
      Rows(m_RegisteredImage, m_SumImage, m_SquareSumImage,
           [state](const unsigned char* p, unsigned short* S, unsigned* Q, int w) {
             (state == 1 ? FirstSampleRow : AddSampleRow)(p, S, Q, w, false);
           });
      ++N;
      m_un32LearningState = 2;
      return;
    case OCV_LEARN_RMS_DEVIATION:
      // State 6 is accepted because drawing the limits leaves the sums intact: more samples can
      // follow, but the state returns to 3 and the limits must be drawn again.
      if (!op.Check(state != 0, 11009) || !op.Check(state == 1 || state == 3 || state == 6, 11010) || !sized()) return;
      if (!op.Check(N < kMaxSamples, 1007)) return;
      Rows(m_RegisteredImage, m_SumImage, m_SquareSumImage,
           [state](const unsigned char* p, unsigned short* S, unsigned* Q, int w) {
             (state == 1 ? FirstSampleRow : AddSampleRow)(p, S, Q, w, true);
           });
      ++N;
      // M rises together with N here, which lets the limits divide by M in this model.
      ++M;
      m_un32LearningState = 3;
      return;
    case OCV_LEARN_ABS_DEVIATION:
      // Once a deviation is in, the average mode refuses states 4 and 7, so N stays fixed. A
      // changed N would mix deviations of different scales in one sum.
      if (!op.Check(state != 0, 11009) || !op.Check(state == 2 || state == 4 || state == 7, 11010) || !sized()) return;
      if (!op.Check(M < kMaxSamples, 1007)) return;
      Rows(m_RegisteredImage, m_SumImage, m_SquareSumImage,
           [state, N](const unsigned char* p, unsigned short* S, unsigned* Q, int w) {
             // In state 2 the square-sum image holds no deviations yet, so the first sample is
             // assigned.
             AddDeviationRow(p, S, Q, w, N, state == 2);
           });
      ++M;
      if (state == 2) m_un32LearningState = 4;
      return;
    case OCV_LEARN_READY: {
      // Limits need at least two deviation samples; the checks stop at the first that fails, so
      // one error is reported.
      if (!op.Check(N >= 1 && M >= 2, 11003) || !op.Check(state != 0, 11009) ||
          !op.Check(state == 3 || state == 4 || state == 6 || state == 7, 11010))
        return;
      const bool rms = state == 3 || state == 6;
      // In the absolute model Q carries a factor N and a sum over M samples, so k divides by both.
      // With N = 4, M = 2, distances 3 and 1 and a tolerance of 2, Q = 12 + 4 = 16, k = 0.25 and d
      // = 4, twice the mean distance.
      const float k =
          rms ? m_f32RelativeTolerance / static_cast<float>(M) : m_f32RelativeTolerance / static_cast<float>(N * M);
      for (int y = 0; y < m_SumImage.GetHeight(); ++y)
        LimitsRow(m_SumImage.GetImagePtr(0, y), m_SquareSumImage.GetImagePtr(0, y), m_LowImage.GetImagePtr(0, y),
                  m_HighImage.GetImagePtr(0, y), m_SumImage.GetWidth(), N, rms, k);
      // The two ready states remember which model drew the limits, so later samples and later
      // limits keep to it.
      m_un32LearningState = rms ? 6 : 7;
      return;
    }
    default: return;
  }
}

// Learns from the listed files, loading each into the attached source image and so overwriting its
// pixels. After the reset, the first file that loads and registers becomes the reference.
void YChecker::BatchLearn(OCV_LEARNING_MODES mode) {
  if (mode != OCV_LEARN_RMS_DEVIATION && mode != OCV_LEARN_ABS_DEVIATION) {
    // An unsupported mode still drops the earlier learning state before the error is reported.
    Learn(OCV_LEARN_RESET);
    lumarix::core::Fail(1011, "YChecker::BatchLearn");
    return;
  }
  Learn(OCV_LEARN_RESET);
  auto pass = [&](OCV_LEARNING_MODES step) {
    for (unsigned i = 0; i < m_PathNames.GetNumElements(); ++i) {
      YOk();
      if (!m_pSrcImage) return;
      m_pSrcImage->Load(m_PathNames[i]);
      // A file that fails to load is skipped and its error cleared, so one bad path does not end
      // the batch.
      if (YGetError() != 0) {
        YOk();
        continue;
      }
      Register();
      Learn(step);
    }
  };
  if (mode == OCV_LEARN_RMS_DEVIATION) {
    pass(OCV_LEARN_RMS_DEVIATION);
  } else {
    // The second pass loads and registers the files again, against the reference kept from the
    // first, because only one registered image is held at a time.
    pass(OCV_LEARN_AVERAGE);
    pass(OCV_LEARN_ABS_DEVIATION);
  }
  // With fewer than two samples learned, this step fails with 11003 and no limits are drawn.
  Learn(OCV_LEARN_READY);
}
