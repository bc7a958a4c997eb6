// The finder object: settings, the current instance, pyramid and learning.
#include "YFind.h"

#include <cmath>
#include <cstring>

#include "ImgThreshold.h"
#include "ImgVectors.h"
#include "YError.h"
#include "YUnits.h"
#include "ops/FindOps.h"

using namespace lumarix::find;

namespace {

// Copies the pixels of a region into an image of its size.
void CopyInto(YROIBW8* src, YImageBW8& dst) {
  const int w = src->GetWidth(), h = src->GetHeight();
  dst.SetSize(w, h);
  for (int y = 0; y < h; ++y) std::memcpy(dst.GetImagePtr(0, y), src->GetImagePtr(0, y), static_cast<std::size_t>(w));
}

}  // namespace

YFind::YFind() : YPointShape(0, 0) {}

YFind::~YFind() = default;

float YFind::GetAngleBias() const { return YFromRadians(m_AngleBias); }
void YFind::SetAngleBias(float v) { m_AngleBias = YToRadians(v); }
float YFind::GetAngleTolerance() const { return YFromRadians(m_AngleTolerance); }
void YFind::SetAngleTolerance(float v) { m_AngleTolerance = YToRadians(v); }

// Moves the model centre without learning again: each level's centre offset is rebuilt against
// that level's whole-pixel reference point. With x = 49.5 and RefX 50 and 25 on the first two
// levels, the offsets become -0.5 and -0.25.
void YFind::SetCenter(float x, float y) {
  m_CenterX = x;
  m_CenterY = y;
  m_Frame.Set(YPoint(x, y), 0, 1.0f);
  float xi = x, yi = y;
  for (auto& L : m_Levels) {
    L.CenterOffsetX = xi - static_cast<float>(L.RefX);
    L.CenterOffsetY = yi - static_cast<float>(L.RefY);
    xi *= 0.5f;
    yi *= 0.5f;
  }
}

void YFind::SelectInstance(unsigned index) {
  // A bad index returns before m_Current or the frame changes, so the previous instance stays
  // selected.
  if (index >= m_Positions.GetNumElements()) {
    YSetError(1011);
    YTraceError("YVector::operator[]");
    return;
  }
  m_Current = static_cast<int>(index);
  const YFindPosition& p = m_Positions[index];
  const YFindLevel& L = m_Levels[m_FineLevel];
  const float angle = L.AngleStart + L.AngleStep * p.AngleIndex;
  const float scale = L.ScaleStart + L.ScaleStep * p.ScaleIndex;
  const float c = std::cos(angle) * scale, s = std::sin(angle) * scale;
  const float ox = L.CenterOffsetX, oy = L.CenterOffsetY;
  // The position is that of the reference point on the fine level. The centre offset is turned and
  // scaled with the instance, added, and the sum multiplied by 2^m_FineLevel to reach full
  // resolution. With level 1, search origin 10, p.X 20, offset 0.5, angle 0 and scale 1, cx = 10 +
  // 2 * 20.5 = 51.
  const float k = static_cast<float>(1 << m_FineLevel);
  const float cx = static_cast<float>(m_SearchOrgX) + k * (p.X + c * ox - s * oy);
  const float cy = static_cast<float>(m_SearchOrgY) + k * (p.Y + s * ox + c * oy);
  m_Frame.Set(YPoint(cx, cy), YFromRadians(angle), scale);
  m_Frame.Update(nullptr);
}

float YFind::GetAngle() const { return m_Current < 0 ? 0.0f : m_Frame.GetAngle(); }
float YFind::GetScale() const { return m_Current < 0 ? 1.0f : m_Frame.GetScale(); }
float YFind::GetScore() const {
  if (m_Current < 0) return -1.0f;
  return m_Positions.GetDataPtr()[m_Current].Score;
}
// Without a current instance these report the model centre in the learnt image.
float YFind::GetCenterX() const { return m_Current < 0 ? m_CenterX : m_Frame.GetCenterX(); }
float YFind::GetCenterY() const { return m_Current < 0 ? m_CenterY : m_Frame.GetCenterY(); }

void YFind::BuildPyramid(YROIBW8* source, YROIBW8* dontCare) {
  const bool learning = m_State == 0;
  int w = source->GetWidth(), h = source->GetHeight();
  for (int i = 0; i < 8; ++i) {
    YFindLevel& L = m_Levels[i];
    L.Image.SetSize(w, h);
    const bool gradient = learning || i >= 2;
    L.Gradient.SetSize(gradient ? w : 0, gradient ? h : 0);
    // A search skips this, so the don't-care levels of the last Learn survive it.
    if (learning) L.DontCare.SetSize(dontCare ? w : 0, dontCare ? h : 0);
    if (i == 0) {
      for (int y = 0; y < h; ++y)
        std::memcpy(L.Image.GetImagePtr(0, y), source->GetImagePtr(0, y), static_cast<std::size_t>(w));
      if (learning && dontCare)
        for (int y = 0; y < h; ++y)
          std::memcpy(L.DontCare.GetImagePtr(0, y), dontCare->GetImagePtr(0, y), static_cast<std::size_t>(w));
    } else {
      Halve(&m_Levels[i - 1].Image, &L.Image);
      if (learning && dontCare) Halve(&m_Levels[i - 1].DontCare, &L.DontCare);
    }
    if (gradient) Gradient(&L.Image, &L.Gradient);
    // Rounding up gives the size Halve requires: 101 becomes 51, then 26.
    w = (w + 1) / 2;
    h = (h + 1) / 2;
  }
  YOk();
}

void YFindLevel::BuildFeaturePoints(YROIBW8* region, YROIBW32* gradient, YROIBW8* dontCare,
                                    FND_FEATURE_SELECTION selection, int refX, int refY) {
  if (!region || region->Void()) {
    YSetError(1400);
    YTraceError("BuildFeaturePoints");
    return;
  }
  const int w = region->GetWidth(), h = region->GetHeight();
  if (!gradient || gradient->GetWidth() != w || gradient->GetHeight() != h) {
    YSetError(1403);
    YTraceError("BuildFeaturePoints");
    return;
  }
  // Makes the mask strictly 0 or 255, in place, so the caller's image changes. Halved masks can
  // hold intermediate greys along their edges; from 128 up they count as kept.
  if (dontCare)
    for (int y = 0; y < h; ++y) {
      unsigned char* d = dontCare->GetImagePtr(0, y);
      for (int x = 0; x < w; ++x) d[x] = d[x] >= 128 ? 255 : 0;
    }
  YImageBW8 m(w, h), e(w, h);
  GradientMagnitude(gradient, &m);
  // Masked magnitudes become 0 before the maxima filters run, so a strong masked edge cannot
  // suppress a kept neighbour.
  if (dontCare)
    for (int y = 0; y < h; ++y) {
      const unsigned char* d = dontCare->GetImagePtr(0, y);
      unsigned char* q = m.GetImagePtr(0, y);
      for (int x = 0; x < w; ++x)
        if (d[x] == 0) q[x] = 0;
    }
  const bool maxima = selection == FND_FEATURES_STRONGEST_MAXIMA || selection == FND_FEATURES_AUTO_MAXIMA;
  const bool xyMaxima = selection == FND_FEATURES_STRONGEST_XY_MAXIMA || selection == FND_FEATURES_AUTO_XY_MAXIMA;
  if (maxima) KeepMaxima(&m, &e);
  else if (xyMaxima) KeepXYMaxima(&m, &e);
  else
    for (int y = 0; y < h; ++y) std::memcpy(e.GetImagePtr(0, y), m.GetImagePtr(0, y), static_cast<std::size_t>(w));
  auto histogram = [&](YImageBW8& img, unsigned* hist) {
    for (int i = 0; i < 256; ++i) hist[i] = 0;
    for (int y = 0; y < h; ++y) {
      const unsigned char* q = img.GetImagePtr(0, y);
      for (int x = 0; x < w; ++x) ++hist[q[x]];
    }
  };
  const bool automatic = selection >= FND_FEATURES_AUTO;
  if (selection == FND_FEATURES_ALL) {
    // The test below drops values at or under the threshold, so 0 still excludes pixels without
    // gradient.
    Threshold = 0;
  } else if (!automatic) {
    unsigned hist[256];
    histogram(e, hist);
    int t = 256;
    std::int64_t c = FeatureBudget;
    // Walks down from the strongest bin until the budget is used up. The bin that uses it up is
    // itself excluded, so fewer points than the budget remain: a budget of 100 with 60 pixels at
    // 255 and 50 at 254 stops at t = 254 and keeps the 60.
    while (t > 0 && c > 0) {
      --t;
      c -= hist[t];
    }
    Threshold = t;
  } else {
    YBW8HistogramVector hv(256);
    hv.SetNumElements(256);
    // The automatic threshold is taken from all magnitudes, m, not from the filtered e, where
    // suppressed pixels would swell bin 0.
    histogram(m, hv.GetDataPtr());
    unsigned t = static_cast<unsigned>(IMG_MIN_RESIDUE_THRESHOLD);
    float below = 0, above = 0;
    ImgHistogramThreshold(&hv, t, below, above, 0.5f, 0, 255);
    YOk();
    Threshold = t > 255 ? 255 : static_cast<int>(t);
  }
  // The box is inclusive and relative to the reference point. Origin 27, width 46 and reference 50
  // give -23 to 22, and a centre offset of -0.5.
  BoxX0 = region->GetOrgX() - refX;
  BoxX1 = BoxX0 + w - 1;
  BoxY0 = region->GetOrgY() - refY;
  BoxY1 = BoxY0 + h - 1;
  RefX = refX;
  RefY = refY;
  CenterOffsetX = static_cast<float>(BoxX0 + BoxX1) * 0.5f;
  CenterOffsetY = static_cast<float>(BoxY0 + BoxY1) * 0.5f;
  FeaturePoints.Empty();
  for (int y = 0; y < h; ++y) {
    const unsigned char* q = e.GetImagePtr(0, y);
    const unsigned char* d = dontCare ? dontCare->GetImagePtr(0, y) : nullptr;
    const auto* g = reinterpret_cast<const std::int16_t*>(gradient->GetImagePtr(0, y));
    for (int x = 0; x < w; ++x) {
      if (q[x] <= Threshold || (d && d[x] < 128)) continue;
      YFeaturePoint f;
      f.X = static_cast<std::int16_t>(BoxX0 + x);
      f.Y = static_cast<std::int16_t>(BoxY0 + y);
      f.GX = g[2 * x];
      f.GY = g[2 * x + 1];
      YOk();
      FeaturePoints.AddElement(f);
      if (YGetError() != 0) {
        YTraceError("BuildFeaturePoints");
        return;
      }
    }
  }
  if (automatic && FeatureBudget > 0) {
    const unsigned n = FeaturePoints.GetNumElements();
    const unsigned budget = static_cast<unsigned>(FeatureBudget);
    // Thins the list to the budget. For 250 points and a budget of 100, d is 2 and points 0, 2 and
    // so on up to 198 are kept; for 150 points d is 1 and the first 100 in row order stay. Copying
    // in place works because i * d is never below i.
    const unsigned d = n / budget;
    YFeaturePoint* p = FeaturePoints.GetDataPtr();
    if (d > 1) {
      for (unsigned i = 0; i < budget; ++i) p[i] = p[i * d];
      FeaturePoints.SetNumElements(budget);
    } else if (n > budget) {
      FeaturePoints.SetNumElements(budget);
    }
  }
}

void YFind::Learn(YROIBW8* pattern, YROIBW8* dontCare) {
  YOk();
  // A code of 0 keeps the error already set by the failing call. Either way the state becomes -1
  // instead of the 2 that marks success.
  auto fail = [&](int code) {
    if (code) YSetError(code);
    m_State = -1;
    YTraceError("YFind::Learn");
  };
  if (!pattern || pattern->Void()) return fail(1400);
  // Budgets of zero divide by zero and unknown selections select nothing.
  if (m_MinFeaturePoints < 1 || m_MaxFeaturePoints < 1 || static_cast<unsigned>(m_FeatureSelection) > 6)
    return fail(1007);
  // The pyramid is built from the whole parent image, not just the pattern, so gradients at the
  // pattern's border use the real pixels around it. The mask must therefore match the parent's
  // size.
  auto* top = static_cast<YROIBW8*>(pattern->GetTopParent());
  if (!top || top->Void()) return fail(1400);
  if (dontCare &&
      (dontCare->Void() || dontCare->GetWidth() != top->GetWidth() || dontCare->GetHeight() != top->GetHeight()))
    return fail(1403);
  const int orgX0 = pattern->GetTotalOrgX(), orgY0 = pattern->GetTotalOrgY();
  const int w0 = pattern->GetWidth(), h0 = pattern->GetHeight();
  // Keep the source (copies first: the arguments may be our own images).
  YImageBW8 source, sourceDc;
  CopyInto(top, source);
  if (dontCare) CopyInto(dontCare, sourceDc);
  // BuildPyramid reads this to choose its learning variant, so it must be set first.
  m_State = 0;
  m_HasDontCare = dontCare ? 1 : 0;
  BuildPyramid(&source, dontCare ? &sourceDc : nullptr);
  int orgX = orgX0, orgY = orgY0, w = w0, h = h0;
  m_PatternOrgX = m_SearchOrgX = orgX;
  m_PatternOrgY = m_SearchOrgY = orgY;
  m_PatternWidth = w;
  m_PatternHeight = h;
  m_CenterX = static_cast<float>(orgX) + static_cast<float>(w - 1) * 0.5f;
  m_CenterY = static_cast<float>(orgY) + static_cast<float>(h - 1) * 0.5f;
  // The centre may fall between pixels, but the reference must be a whole one: origin 27 and width
  // 46 give centre 49.5 and reference 50.
  int refX = orgX + w / 2, refY = orgY + h / 2;
  float aStep = 0, sStep = 0;
  ComputeSearchSteps(w, h, 6.2831853f, nullptr, &aStep, 1.0f, nullptr, &sStep);
  m_LevelCount = static_cast<int>(m_CoarseStage + 1 < 8 ? m_CoarseStage + 1 : 8);
  {
    int wk = w, hk = h;
    for (int k = 0; k < m_LevelCount; ++k) {
      // Stops before the next halving would leave less area than the minimum point count. A 46 x
      // 46 pattern with a minimum of 100 gives 529, 121, then 25, so three levels remain if
      // m_CoarseStage allows them.
      if (static_cast<std::int64_t>(wk / 2) * (hk / 2) < m_MinFeaturePoints) {
        m_LevelCount = k + 1;
        break;
      }
      wk /= 2;
      hk /= 2;
    }
  }
  m_TopLevel = m_LevelCount - 1;
  for (int i = 0; i <= m_TopLevel; ++i) {
    YFindLevel& L = m_Levels[i];
    if (w < 1 || h < 1) return fail(6500);
    YROIBW8 region(&L.Image, orgX, orgY, w, h);
    YROIBW32 gradient(&L.Gradient, orgX, orgY, w, h);
    YROIBW8 dcRegion;
    if (dontCare) dcRegion.Attach(&L.DontCare), dcRegion.SetPlacement(orgX, orgY, w, h);
    L.AngleStep = aStep;
    L.ScaleStep = sStep;
    if (m_TopLevel == 0) {
      L.FeatureBudget = m_MaxFeaturePoints < 2147483647u ? static_cast<int>(m_MaxFeaturePoints) : 2147483647;
    } else {
      // Budgets fall geometrically from the maximum at level 0 to the minimum at the top: 1024 and
      // 64 over three levels give 1024, 256 and 64.
      const double ratio = static_cast<double>(m_MinFeaturePoints) / m_MaxFeaturePoints;
      const double budget = std::floor(m_MaxFeaturePoints * std::pow(ratio, static_cast<double>(i) / m_TopLevel) + 0.5);
      L.FeatureBudget = budget < 2147483647.0 ? static_cast<int>(budget) : 2147483647;
    }
    YOk();
    // The coarsest level takes every unmasked pixel with a gradient, whatever its budget.
    L.BuildFeaturePoints(&region, &gradient, dontCare ? &dcRegion : nullptr,
                         i == m_TopLevel ? FND_FEATURES_ALL : m_FeatureSelection, refX, refY);
    if (YGetError() >= 1000 && YGetError() != 1303) return fail(0);
    if (L.FeaturePoints.GetNumElements() < 8) return fail(6500);
    // Self-match: how fast the score drops one sample off in each dimension.
    m_ScoreArray.SetRange(-1, 3, -1, 3, -1, 3, -1, 3);
    if (m_ScoreArray.GetDimensions() != 4) return fail(0);
    for (int s = -1; s <= 1; ++s)
      for (int a = -1; a <= 1; ++a) {
        L.TransformFeaturePoints(static_cast<float>(a) * aStep, 1.0f + static_cast<float>(s) * sStep, 4,
                                 L.Gradient.GetRowPitch());
        for (int y = -1; y <= 1; ++y)
          for (int x = -1; x <= 1; ++x)
            *m_ScoreArray.GetSafeElement(x, y, a, s) =
                L.ScoreGradient(&L.Gradient, refX + x, refY + y, m_ContrastMode, 0);
      }
    float u = 1.0f;
    const int off[8][4] = {{-1, 0, 0, 0}, {1, 0, 0, 0}, {0, -1, 0, 0}, {0, 1, 0, 0},
                           {0, 0, -1, 0}, {0, 0, 1, 0}, {0, 0, 0, -1}, {0, 0, 0, 1}};
    for (const auto& o : off) {
      const float v = *m_ScoreArray.GetSafeElement(o[0], o[1], o[2], o[3]);
      if (v < u) u = v;
    }
    // Moves u, the lowest neighbour score, towards 1 as the score factor grows: u = 0.7 with a
    // factor of 0.5 gives 1.2 / 1.5 = 0.8.
    L.NeighbourFactor = (u + m_ScoreFactor) / (m_ScoreFactor + 1.0f);
    // A coarser pixel covers twice the distance, so positions and sizes halve while the angle and
    // scale steps double.
    orgX /= 2;
    orgY /= 2;
    w /= 2;
    h /= 2;
    refX /= 2;
    refY /= 2;
    aStep *= 2;
    sStep *= 2;
  }
  // Stored only after all levels succeeded; a failure above leaves the previous source images in
  // place.
  CopyInto(&source, m_SourceImage);
  if (dontCare) CopyInto(&sourceDc, m_SourceDontCare);
  else m_SourceDontCare.SetSize(0, 0);
  m_Positions.Empty();
  m_Current = -1;
  m_State = 2;
}
