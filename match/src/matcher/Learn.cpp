// Learning: the pattern pyramid (a copy of the pattern halved level by level,
// don't-care pixels left out of the averages) and the image pyramid.
#include <cstring>
#include <new>
#include <type_traits>

#include "YMatch.h"
#include "core/Frame.h"

using namespace lumarix;

namespace {

// One reduced value from the care values of a block: none 0, else their
// integer average (sum / 3 for three, shifts otherwise).
inline unsigned CareAverage(unsigned sum, unsigned count) {
  // A block holds at most four pixels, so the default case means exactly four. Division rounds
  // down: three care values summing to 200 give 66.
  switch (count) {
    case 0: return 0;
    case 1: return sum;
    case 2: return sum >> 1;
    case 3: return sum / 3;
    default: return sum >> 2;
  }
}

// The don't-care reduction over the bytes of `planes`-byte pixels: each
// byte of each 2 x 2 block (pair at an odd last column or row, single pixel
// at the odd corner) becomes the average of the block's bytes that reach
// the threshold.
void CareReduce(const unsigned char* src, int srcPitch, int w, int h, unsigned char* dst, int dstPitch, int planes,
                unsigned threshold) {
  // Rounding up keeps an odd last column or row as a reduced pixel of its own: 5 x 3 becomes 3 x
  // 2.
  const int dw = (w + 1) >> 1, dh = (h + 1) >> 1;
  for (int j = 0; j < dh; ++j) {
    const unsigned char* r0 = src + static_cast<std::ptrdiff_t>(2 * j) * srcPitch;
    const unsigned char* r1 = (2 * j + 1 < h) ? r0 + srcPitch : nullptr;
    unsigned char* out = dst + static_cast<std::ptrdiff_t>(j) * dstPitch;
    for (int i = 0; i < dw; ++i) {
      const bool right = 2 * i + 1 < w;
      for (int k = 0; k < planes; ++k) {
        unsigned sum = 0, count = 0;
        auto take = [&](unsigned v) {
          // Bytes are tested one by one, so a colour pixel can add its first byte and not its
          // second. With threshold 0 all bytes count and the result equals the plain average.
          if (v >= threshold) sum += v, ++count;
        };
        take(r0[2 * i * planes + k]);
        if (right) take(r0[(2 * i + 1) * planes + k]);
        if (r1) {
          take(r1[2 * i * planes + k]);
          if (right) take(r1[(2 * i + 1) * planes + k]);
        }
        // With a threshold above 0 the care state carries over to the next level: a block without
        // care values gives 0, which is below the threshold, while the rounded-down average of
        // values at or above the threshold is never below it.
        out[i * planes + k] = static_cast<unsigned char>(CareAverage(sum, count));
      }
    }
  }
}

// The plain grey reduction: 2 x 2 averages, pairs at the odd edges, the odd
// corner copied.
void PlainReduce(const unsigned char* src, int srcPitch, int w, int h, unsigned char* dst, int dstPitch) {
  // `full` counts the complete column pairs and `dw` the output columns. For w = 5 they are 2 and
  // 3, and the extra output comes from column w - 1 alone.
  const int dw = (w + 1) >> 1, dh = (h + 1) >> 1, full = w >> 1;
  for (int j = 0; j < dh; ++j) {
    const unsigned char* r0 = src + static_cast<std::ptrdiff_t>(2 * j) * srcPitch;
    unsigned char* out = dst + static_cast<std::ptrdiff_t>(j) * dstPitch;
    if (2 * j + 1 < h) {
      const unsigned char* r1 = r0 + srcPitch;
      for (int i = 0; i < full; ++i)
        out[i] = static_cast<unsigned char>((r0[2 * i] + r0[2 * i + 1] + r1[2 * i] + r1[2 * i + 1]) >> 2);
      if (dw > full) out[full] = static_cast<unsigned char>((r0[w - 1] + r1[w - 1]) >> 1);
    } else {
      for (int i = 0; i < full; ++i) out[i] = static_cast<unsigned char>((r0[2 * i] + r0[2 * i + 1]) >> 1);
      if (dw > full) out[full] = r0[w - 1];
    }
  }
}

// Counts the pixels that reach the threshold; LearnPatternOf uses it to drop levels with too
// little left to score.
unsigned CareCount(YROIBW8* level, unsigned threshold) {
  unsigned n = 0;
  for (int y = 0; y < level->GetHeight(); ++y) {
    const YBW8* row = level->GetImagePtr(0, y);
    for (int x = 0; x < level->GetWidth(); ++x) n += row[x] >= threshold;
  }
  return n;
}

// The reductions derive their output size from the source alone, so this test is what keeps them
// from writing outside the destination.
bool HalfSize(YGenericROI* src, YGenericROI* dst) {
  return dst->GetWidth() == ((src->GetWidth() + 1) >> 1) && dst->GetHeight() == ((src->GetHeight() + 1) >> 1);
}

const unsigned char* Bytes(YGenericROI* r) { return static_cast<const unsigned char*>(r->GetGenericImagePtr(0, 0)); }
unsigned char* MutableBytes(YGenericROI* r) { return static_cast<unsigned char*>(r->GetGenericImagePtr(0, 0)); }

}  // namespace

short YMatch::ReducePattern(YROIBW8* src, YROIBW8* dst) {
  core::OpFrame op("MchReducePattern (BW8)");
  if (!op.HasMemory(src) || !op.HasMemory(dst) || !op.Check(HalfSize(src, dst), 1403)) return YShortCode(YGetError());
  CareReduce(Bytes(src), src->GetRowPitch(), src->GetWidth(), src->GetHeight(), MutableBytes(dst), dst->GetRowPitch(),
             1, m_DontCareThreshold);
  return 0;
}

// Grey images are averaged without the threshold, since don't-care values mark pattern pixels;
// ReducePattern applies it for the pattern.
short YMatch::ReduceImage(YROIBW8* src, YROIBW8* dst) {
  core::OpFrame op("YMatch::ReduceImage (BW8)");
  if (!op.HasMemory(src) || !op.HasMemory(dst) || !op.Check(HalfSize(src, dst), 1403)) return YShortCode(YGetError());
  PlainReduce(Bytes(src), src->GetRowPitch(), src->GetWidth(), src->GetHeight(), MutableBytes(dst), dst->GetRowPitch());
  return 0;
}

// Serves both the pattern and the image pyramid in colour, so a change here affects both.
short YMatch::Reduce(YROIC24* src, YROIC24* dst) {
  core::OpFrame op("MchReduce (C24)");
  if (!op.HasMemory(src) || !op.HasMemory(dst) || !op.Check(HalfSize(src, dst), 1403)) return YShortCode(YGetError());
  CareReduce(Bytes(src), src->GetRowPitch(), src->GetWidth(), src->GetHeight(), MutableBytes(dst), dst->GetRowPitch(),
             3, m_DontCareThreshold);
  return 0;
}

// Both pointers are stored before they are tested, so after a failure the caller's FreeLevels can
// still reach the levels already created. Image level 0 stays null because that slot is for the
// caller's image.
bool YMatch::AllocateLevels(unsigned planes) {
  FreeLevels();
  for (unsigned i = 0; i < kMaxLevels; ++i) {
    YGenericROI* p = planes == 3 ? static_cast<YGenericROI*>(new (std::nothrow) YImageC24)
                                 : static_cast<YGenericROI*>(new (std::nothrow) YImageBW8);
    YGenericROI* q = nullptr;
    if (i > 0)
      q = planes == 3 ? static_cast<YGenericROI*>(new (std::nothrow) YImageC24)
                      : static_cast<YGenericROI*>(new (std::nothrow) YImageBW8);
    m_PatternLevels[i] = p;
    m_ImageLevels[i] = q;
    if (!p || (i > 0 && !q)) return false;
  }
  return true;
}

template <class T>
void YMatch::LearnPatternOf(YROI<T>* pattern, const char* trace) {
  constexpr unsigned planes = std::is_same_v<T, YC24> ? 3 : 1;
  core::OpFrame op(trace);
  if (!op.HasMemory(pattern)) return;
  const int w = pattern->GetWidth(), h = pattern->GetHeight();
  const std::int64_t area = std::int64_t{w} * h;
  // Both limits are tested before any member changes, so a refused pattern leaves the previous one
  // in place. 256 x 256 is the largest square accepted.
  if (!op.Check(area <= 65536, 6001) || !op.Check(area >= m_MinReducedArea, 6002)) return;
  if (m_LearntPlanes != planes) {
    // The other pixel type: every owned level is replaced, and an image
    // learnt for the old type can no longer be searched.
    m_LearntPlanes = planes;
    m_NumReductions = 0;
    if (!AllocateLevels(planes)) {
      // Zero planes makes the next LearnPattern allocate again and makes LearnImage report 6000
      // until then.
      m_LearntPlanes = 0;
      FreeLevels();
      op.Fail(1303);
      return;
    }
  }
  // Level count: halve while the halved level keeps MinReducedArea pixels,
  // at most kMaxLevels levels and never past a 1 x 1 level.
  unsigned levels = 1;
  // With a minimum area of 64, a 100 x 60 pattern goes to 50 x 30, 25 x 15 and 13 x 8 (104
  // pixels); 7 x 4 would hold only 28, so there are 4 levels.
  for (int cw = w, ch = h; levels < kMaxLevels;) {
    const int nw = (cw + 1) >> 1, nh = (ch + 1) >> 1;
    // Only 1 x 1 halves to itself; the second test ends the loop there when the minimum area is 0
    // or 1.
    if (std::int64_t{nw} * nh < m_MinReducedArea || (nw == cw && nh == ch)) break;
    cw = nw, ch = nh;
    ++levels;
  }
  auto* level0 = static_cast<YImage<T>*>(m_PatternLevels[0]);
  level0->SetSize(w, h);
  if (!op.Passed() || !op.HasMemory(level0)) {
    m_NumReductions = 0;
    return;
  }
  // Copied row by row because the two row pitches may differ. The matcher keeps its own pixels, so
  // the caller's pattern may go away afterwards, as the local images in Serialize do.
  for (int y = 0; y < h; ++y) std::memcpy(level0->GetImagePtr(0, y), pattern->GetImagePtr(0, y), sizeof(T) * w);
  for (unsigned i = 1; i < levels; ++i) {
    auto* src = static_cast<YImage<T>*>(m_PatternLevels[i - 1]);
    auto* dst = static_cast<YImage<T>*>(m_PatternLevels[i]);
    YOk();
    dst->SetSize((src->GetWidth() + 1) >> 1, (src->GetHeight() + 1) >> 1);
    short code;
    YOk();
    if constexpr (planes == 3) code = Reduce(src, dst);
    else code = ReducePattern(src, dst);
    // A level count of 0 keeps a partly rebuilt pyramid from being taken for a learnt one.
    if (code != 0 || YGetError() >= 1000) {
      m_NumReductions = 0;
      op.Passed();
      return;
    }
  }
  m_NumReductions = levels;
  if constexpr (planes == 1) {
    // Drops levels from the coarsest down until one has enough care pixels; the count can reach 0,
    // though the level 0 pixels stay. With threshold 0 the care count is the level's area, which
    // was already checked above.
    if (m_DontCareThreshold != 0) {
      while (m_NumReductions > 0 && CareCount(static_cast<YROIBW8*>(m_PatternLevels[m_NumReductions - 1]),
                                              m_DontCareThreshold) < m_MinReducedArea)
        --m_NumReductions;
    }
  }
  YOk();
}

void YMatch::LearnPattern(YROIBW8* pattern) { LearnPatternOf(pattern, "YMatch::LearnPattern (BW8)"); }
void YMatch::LearnPattern(YROIC24* pattern) { LearnPatternOf(pattern, "YMatch::LearnPattern (C24)"); }

// Builds the image pyramid to the depth of the learnt pattern, so a pattern of the same pixel type
// must be learnt first.
template <class T>
void YMatch::LearnImageOf(YROI<T>* image, const char* trace) {
  constexpr unsigned planes = std::is_same_v<T, YC24> ? 3 : 1;
  core::OpFrame op(trace);
  if (!op.Check(m_LearntPlanes != 0, 6000) || !op.Check(m_LearntPlanes == planes, planes == 1 ? 1209 : 1210)) return;
  if (!op.HasMemory(image)) return;
  // The two flags are copied here; calling their setters later does not alter these copies.
  m_EffectiveResample = m_ResampleOnTheFly;
  m_EffectiveRoughSteps = m_RoughStepEvaluation;
  // Only the pointer is kept: the caller's image must stay alive while this level is in use, and
  // later changes to its pixels do not reach the reduced levels.
  m_ImageLevels[0] = image;
  for (unsigned i = 1; i < m_NumReductions; ++i) {
    // The source is handled as an ROI, not an image, because level 0 may be a part of a larger
    // image.
    auto* src = static_cast<YROI<T>*>(m_ImageLevels[i - 1]);
    auto* dst = static_cast<YImage<T>*>(m_ImageLevels[i]);
    YOk();
    dst->SetSize((src->GetWidth() + 1) >> 1, (src->GetHeight() + 1) >> 1);
    YOk();
    short code;
    if constexpr (planes == 3) code = Reduce(src, dst);
    else code = ReduceImage(src, dst);
    if (code != 0) {
      op.Passed();
      return;
    }
  }
  YOk();
}

void YMatch::LearnImage(YROIBW8* image) { LearnImageOf(image, "YMatch::LearnImage (YBW8)"); }
void YMatch::LearnImage(YROIC24* image) { LearnImageOf(image, "YMatch::LearnImage (C24)"); }
