// The coarse-to-fine search: an exhaustive scan at the coarsest level, a
// local climb per candidate on every finer level, optional interpolation.
#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>

#include "YError.h"
#include "YFind.h"
#include "finder/Peak.h"

namespace {

// Scratch of the peak interpolation, shared by every finder of the process.
float g_Profile27[27];
float g_Profile9[9];
float g_Profile3[3];

bool IsMarker(float v) { return v == kFindScoreMarker; }

float Vertex(float a, float b, float c) {
  if (IsMarker(a) || IsMarker(b) || IsMarker(c)) return 0;
  const float den = a - 2 * b + c;
  if (den == 0) return 0;
  return (a - c) * 0.5f / den;
}

// Evaluates the same parabola at t: 0.8, 0.9, 0.6 at -0.25 gives 0.9125. With a cell missing it
// falls back to b, which may itself be the marker, so a gap in the middle is passed on to the next
// reduction.
float Value(float a, float b, float c, float t) {
  if (IsMarker(a) || IsMarker(b) || IsMarker(c)) return b;
  return a * t * (t - 1) / 2 + b * (1 - t * t) + c * t * (t + 1) / 2;
}

bool Better(const YFindPosition& a, const YFindPosition& b) { return a.Score > b.Score; }

}  // namespace

// Reduces the 81-cell cache to the offsets of its peak along each dimension.
float InterpolateScorePeak(YArray<float>* cells, float* dScale, float* dAngle, float* dY, float* dX) {
  auto C = [&](int x, int y, int a, int s) { return *cells->GetSafeElement(x, y, a, s); };
  // First estimates use only the straight lines through the centre cell; the passes below refine
  // them with the whole cache.
  float ds = Vertex(C(0, 0, 0, -1), C(0, 0, 0, 0), C(0, 0, 0, 1));
  float da = Vertex(C(0, 0, -1, 0), C(0, 0, 0, 0), C(0, 0, 1, 0));
  float dy = Vertex(C(0, -1, 0, 0), C(0, 0, 0, 0), C(0, 1, 0, 0));
  float dx = Vertex(C(-1, 0, 0, 0), C(0, 0, 0, 0), C(1, 0, 0, 0));
  float* p27 = g_Profile27;
  float* p9 = g_Profile9;
  float* p3 = g_Profile3;
  // Index helper: dimension order (x, y, a, s); `perm` names the dimensions
  // reduced in turn and the one kept.
  auto reduce = [&](int keep, const int order[3], const float t[3]) {
    std::array<float, 3> out{};
    // For each of the three cells along `keep`, gathers the 27 cells across the other dimensions
    // with order[0] running fastest, then collapses them 27 to 9 to 3 to 1. Each t[i] must
    // therefore be the offset along order[i]; a mismatch would evaluate the parabolas along the
    // wrong dimension.
    for (int k = -1; k <= 1; ++k) {
      int n = 0;
      for (int i2 = -1; i2 <= 1; ++i2)
        for (int i1 = -1; i1 <= 1; ++i1)
          for (int i0 = -1; i0 <= 1; ++i0) {
            int idx[4];
            idx[keep] = k;
            idx[order[0]] = i0;
            idx[order[1]] = i1;
            idx[order[2]] = i2;
            p27[n++] = C(idx[0], idx[1], idx[2], idx[3]);
          }
      for (int j = 0; j < 9; ++j) p9[j] = Value(p27[3 * j], p27[3 * j + 1], p27[3 * j + 2], t[0]);
      for (int j = 0; j < 3; ++j) p3[j] = Value(p9[3 * j], p9[3 * j + 1], p9[3 * j + 2], t[1]);
      out[k + 1] = Value(p3[0], p3[1], p3[2], t[2]);
    }
    return out;
  };
  std::array<float, 3> last{};
  // Refines one offset at a time, each from a profile taken at the latest values of the other
  // three. The number of passes is fixed; there is no test for convergence.
  for (int pass = 0; pass < 7; ++pass) {
    {
      const int order[3] = {0, 1, 2};
      const float t[3] = {dx, dy, da};
      auto r = reduce(3, order, t);
      ds = Vertex(r[0], r[1], r[2]);
    }
    {
      const int order[3] = {3, 0, 1};
      const float t[3] = {ds, dx, dy};
      auto r = reduce(2, order, t);
      da = Vertex(r[0], r[1], r[2]);
    }
    {
      const int order[3] = {2, 3, 0};
      const float t[3] = {da, ds, dx};
      auto r = reduce(1, order, t);
      dy = Vertex(r[0], r[1], r[2]);
    }
    {
      const int order[3] = {1, 2, 3};
      const float t[3] = {dy, da, ds};
      last = reduce(0, order, t);
      dx = Vertex(last[0], last[1], last[2]);
    }
  }
  *dScale = ds;
  *dAngle = da;
  *dY = dy;
  *dX = dx;
  // `last` was reduced at the final scale, angle and y offsets, so evaluating it at dx gives the
  // score at the peak without another reduction.
  return Value(last[0], last[1], last[2], dx);
}

int CompareFindPositions(const void* a, const void* b) {
  const float sa = static_cast<const YFindPosition*>(a)->Score, sb = static_cast<const YFindPosition*>(b)->Score;
  return sa > sb ? -1 : (sa < sb ? 1 : 0);
}

// Levels 0 and 1 derive gradients from the grey image while scoring; higher levels read the stored
// gradient image. TransformFor splits at the same level, because the byte offsets it prepares fit
// only one of the two images. It must have run for the wanted pose before this call.
float YFind::ScoreAt(YFindLevel& L, int level, int x, int y, int wholeBox) {
  if (level < 2) return L.ScoreGrey(&L.Image, x, y, m_ContrastMode, wholeBox);
  return L.ScoreGradient(&L.Gradient, x, y, m_ContrastMode, wholeBox);
}

namespace {
void TransformFor(YFindLevel& L, int level, int a, int s) {
  const float angle = L.AngleStart + L.AngleStep * static_cast<float>(a);
  const float scale = L.ScaleStart + L.ScaleStep * static_cast<float>(s);
  if (level < 2) L.TransformFeaturePoints(angle, scale, 1, L.Image.GetRowPitch());
  else L.TransformFeaturePoints(angle, scale, 4, L.Gradient.GetRowPitch());
}
}  // namespace

void YFind::ScoreAllPositions(YFindLevel& L, int level) {
  const int W = L.Image.GetWidth(), H = L.Image.GetHeight();
  for (int s = 0; s < L.ScaleCount; ++s)
    for (int a = 0; a < L.AngleCount; ++a) {
      // The transform sets the extents that bound the loops below, so it must come first for every
      // pose. With extents -10..12 and W = 64, x runs from 10 to 51. A model larger than the image
      // gives empty loops, and its cells keep the marker.
      TransformFor(L, level, a, s);
      for (int y = -L.ExtentMinY; y <= H - 1 - L.ExtentMaxY; ++y) {
        float* row = m_ScoreArray.GetSafeElement(0, y, a, s);
        for (int x = -L.ExtentMinX; x <= W - 1 - L.ExtentMaxX; ++x) row[x] = ScoreAt(L, level, x, y, 1);
      }
    }
}

void YFind::CollectCandidates(YFindLevel& L) {
  const int W = L.Image.GetWidth(), H = L.Image.GetHeight();
  m_Positions.Empty();
  for (int s = 0; s < L.ScaleCount; ++s)
    for (int a = 0; a < L.AngleCount; ++a)
      for (int y = -L.ExtentMinY; y <= H - 1 - L.ExtentMaxY; ++y)
        for (int x = -L.ExtentMinX; x <= W - 1 - L.ExtentMaxX; ++x) {
          float* c = m_ScoreArray.GetSafeElement(x, y, a, s);
          // A cell never scored is no candidate.
          if (IsMarker(*c) || !m_ScoreArray.SafeIsWeakLargest(c)) continue;
          YOk();
          m_Positions.AddElement(YFindPosition{static_cast<float>(x), static_cast<float>(y), static_cast<float>(a),
                                               static_cast<float>(s), *c});
        }
}

// Carries a candidate from the next coarser level to this one and climbs to a local maximum of the
// score. m_ScoreArray serves as a 3 x 3 x 3 x 3 cache centred on the current pose, so cells
// already scored are not scored again after a move.
void YFind::Climb(YFindLevel& L, int level, YFindPosition& p, bool belowTop, bool fine) {
  const int W = L.Image.GetWidth(), H = L.Image.GetHeight();
  // Pixels and sample steps halve from one level to the next finer, so indices double. The casts
  // drop fractions, which is why interpolation is left to the last level.
  int x = 2 * static_cast<int>(p.X), y = 2 * static_cast<int>(p.Y);
  int a = 2 * static_cast<int>(p.AngleIndex), s = 2 * static_cast<int>(p.ScaleIndex);
  // The top level samples the middles of its intervals, half a top step or one step of this level
  // further on. Top sample 3 is therefore sample 7 here. With a single sample nothing was shifted.
  if (belowTop && L.AngleCount > 1) ++a;
  if (belowTop && L.ScaleCount > 1) ++s;
  // Doubling can pass the end: four samples here become three above, whose last index 2 would map
  // to 4.
  a = std::clamp(a, 0, L.AngleCount - 1);
  s = std::clamp(s, 0, L.ScaleCount - 1);
  m_ScoreArray.SafeFill(kFindScoreMarker);
  float best = kFindScoreMarker;
  auto cell = [&](int cx, int cy, int ca, int cs) {
    // x, y, a and s are captured by reference, so the same lambda addresses the cache correctly
    // after the centre has moved.
    return m_ScoreArray.GetSafeElement(cx - x, cy - y, ca - a, cs - s);
  };
  // Scores every missing cell of the full neighbourhood (whole model inside).
  auto strongSweep = [&](bool move, int& nx, int& ny, int& na, int& ns) {
    for (int cs = std::max(0, s - 1); cs <= std::min(L.ScaleCount - 1, s + 1); ++cs)
      for (int ca = std::max(0, a - 1); ca <= std::min(L.AngleCount - 1, a + 1); ++ca) {
        TransformFor(L, level, ca, cs);
        for (int cy = std::max(-L.ExtentMinY, y - 1); cy <= std::min(H - 1 - L.ExtentMaxY, y + 1); ++cy)
          for (int cx = std::max(-L.ExtentMinX, x - 1); cx <= std::min(W - 1 - L.ExtentMaxX, x + 1); ++cx) {
            float* c = cell(cx, cy, ca, cs);
            if (IsMarker(*c)) *c = ScoreAt(L, level, cx, cy, 1);
            // Without `move` the sweep only fills in missing cells and leaves the centre and
            // `best` alone, as the interpolation needs.
            if (move && *c > best) {
              best = *c;
              nx = cx, ny = cy, na = ca, ns = cs;
            }
          }
      }
  };
  // A move needs a score strictly above `best`, so the climb cannot go round in circles on equal
  // scores. The simple variant does not score the starting cell at first; after a move it can be
  // tried as a neighbour of the new centre.
  for (;;) {
    int nx = x, ny = y, na = a, ns = s;
    if (m_StrongMaxima) {
      strongSweep(true, nx, ny, na, ns);
    } else {
      auto consider = [&](int cx, int cy, int ca, int cs, bool transform, bool whole) {
        float* c = cell(cx, cy, ca, cs);
        if (IsMarker(*c)) {
          if (transform) TransformFor(L, level, ca, cs);
          if (whole && (cx + L.ExtentMinX < 0 || cx + L.ExtentMaxX > W - 1 || cy + L.ExtentMinY < 0 ||
                        cy + L.ExtentMaxY > H - 1))
            return;
          *c = ScoreAt(L, level, cx, cy, 0);
        }
        if (*c > best) {
          best = *c;
          nx = cx, ny = cy, na = ca, ns = cs;
        }
      };
      if (s - 1 >= 0) consider(x, y, a, s - 1, true, false);
      if (s + 1 <= L.ScaleCount - 1) consider(x, y, a, s + 1, true, false);
      if (a - 1 >= 0) consider(x, y, a - 1, s, true, true);
      if (a + 1 <= L.AngleCount - 1) consider(x, y, a + 1, s, true, false);
      // The calls above may leave the points transformed for a neighbouring pose. The four
      // position steps need the centre's own pose, both for scoring and for the extents tested
      // here.
      TransformFor(L, level, a, s);
      if (y - 1 + L.ExtentMinY >= 0) consider(x, y - 1, a, s, false, false);
      if (y + 1 + L.ExtentMaxY <= H - 1) consider(x, y + 1, a, s, false, false);
      if (x - 1 + L.ExtentMinX >= 0) consider(x - 1, y, a, s, false, false);
      if (x + 1 + L.ExtentMaxX <= W - 1) consider(x + 1, y, a, s, false, false);
    }
    if (nx == x && ny == y && na == a && ns == s) break;
    // Realigns the cache with the new centre: a step from x to x + 1 shifts by -1, so the cell at
    // +1 becomes the middle one. This must happen before x, y, a and s change, since the shift is
    // the difference between old and new.
    m_ScoreArray.Shift(x - nx, y - ny, a - na, s - ns, kFindScoreMarker);
    x = nx, y = ny, a = na, s = ns;
  }
  p = YFindPosition{static_cast<float>(x), static_cast<float>(y), static_cast<float>(a), static_cast<float>(s), best};
  if (fine && m_Interpolate && !IsMarker(best)) {
    int ux = x, uy = y, ua = a, us = s;
    // The simple climb fills only cells along the axes, while the interpolation reads all 81.
    // Cells outside the sample range or the image stay missing.
    strongSweep(false, ux, uy, ua, us);
    float ds = 0, da = 0, dy = 0, dx = 0;
    const float v = InterpolateScorePeak(&m_ScoreArray, &ds, &da, &dy, &dx);
    p.Score = v;
    p.X += dx;
    p.Y += dy;
    p.AngleIndex += da;
    p.ScaleIndex += ds;
  }
}

// Scans the top level in full, then lets the surviving candidates climb level by level down to
// m_FineLevel, whose pixel and sample units the results keep. The model must be learnt (m_State
// 2); the state is 1 during the search and every later exit restores 2. The region's origin is
// kept for DrawOne.
void YFind::Find(YROIBW8* region) {
  YOk();
  m_Current = -1;
  if (m_State != 2) {
    YSetError(6000);
    YTraceError("YFind::Find");
    return;
  }
  if (!region || region->Void()) {
    YSetError(1400);
    YTraceError("YFind::Find");
    return;
  }
  m_SearchOrgX = region->GetTotalOrgX();
  m_SearchOrgY = region->GetTotalOrgY();
  m_State = 1;
  BuildPyramid(region, nullptr);
  const unsigned maxInstances = m_MaxInstances < 1 ? 1 : m_MaxInstances;  // 0 would cut before the first
  unsigned nA = 0, nS = 0;
  float aStep = 0, sStep = 0;
  ComputeSearchSteps(m_PatternWidth, m_PatternHeight, 2 * m_AngleTolerance, &nA, &aStep, 2 * m_ScaleTolerance, &nS,
                     &sStep);
  // The step count becomes a sample count that includes both ends of the range: four steps need
  // five samples. With zero tolerance there is one sample, at the bias.
  if (m_AngleTolerance > 0) ++nA;
  if (m_ScaleTolerance > 0) ++nS;
  for (int i = 0; i < 8; ++i) {
    YFindLevel& L = m_Levels[i];
    L.AngleCount = static_cast<int>(nA);
    L.AngleStep = aStep;
    L.AngleStart = m_AngleBias - m_AngleTolerance;
    L.ScaleCount = static_cast<int>(nS);
    L.ScaleStep = sStep;
    L.ScaleStart = m_ScaleBias - m_ScaleTolerance;
    if (i == m_TopLevel) {
      // The top level samples interval middles instead of ends: three nodes become two samples at
      // 0.5 and 1.5 steps. Climb undoes this shift one level down.
      if (nA > 1) L.AngleCount = static_cast<int>(nA) - 1, L.AngleStart += L.AngleStep / 2;
      if (nS > 1) L.ScaleCount = static_cast<int>(nS) - 1, L.ScaleStart += L.ScaleStep / 2;
    }
    aStep *= 2;
    // Doubling the step keeps every second node: 9 samples become 5, then 3, then 2, while a
    // single sample stays single.
    nA = nA / 2 + 1;
    sStep *= 2;
    nS = nS / 2 + 1;
  }
  const int T = m_TopLevel;
  YFindLevel& top = m_Levels[T];
  top.ScoreCount = top.TransformCount = 0;
  m_Positions.Empty();
  const int W = top.Image.GetWidth(), H = top.Image.GetHeight();
  // Each dimension gets a margin of one cell on both sides, so that border cells also have
  // neighbours, which hold the marker.
  m_ScoreArray.SetRange(-1, W + 2, -1, H + 2, -1, top.AngleCount + 2, -1, top.ScaleCount + 2);
  if (m_ScoreArray.GetDimensions() != 4) {
    // No room for the score grid: nothing can be searched.
    m_State = 2;
    YTraceError("YFind::Find");
    return;
  }
  m_ScoreArray.SafeFill(kFindScoreMarker);
  ScoreAllPositions(top, T);
  CollectCandidates(top);
  // Needs the list sorted by falling score. Coarse levels also keep candidates close to the last
  // one admitted, since finer levels may change the ranking: with one instance wanted, a best
  // score of 0.8 and a factor of 0.9, everything from 0.72 up survives. The fine level applies the
  // hard limit and drops scores below m_MinScore from the end.
  auto cut = [&](YFindLevel& L, bool fine) {
    YFindPosition* p = m_Positions.GetDataPtr();
    const unsigned k = m_Positions.GetNumElements();
    unsigned n = std::min(k, maxInstances);
    if (!fine) {
      if (k > 0) {
        const float thr = p[n - 1].Score * L.NeighbourFactor;
        while (n < k && p[n].Score >= thr) ++n;
      }
    } else {
      while (n > 0 && p[n - 1].Score < m_MinScore) --n;
    }
    m_Positions.SetNumElements(n);
    L.KeptCount = static_cast<int>(n);
  };
  std::stable_sort(m_Positions.GetDataPtr(), m_Positions.GetDataPtr() + m_Positions.GetNumElements(), Better);
  cut(top, false);
  // The full grid is no longer needed once the candidates are collected; the array now becomes
  // Climb's cache.
  m_ScoreArray.SetRange(-1, 3, -1, 3, -1, 3, -1, 3);
  m_FineLevel = std::min(T, static_cast<int>(std::min(m_FineStage, 7u)));
  if (m_ScoreArray.GetDimensions() != 4) {
    m_Positions.Empty();
    m_State = 2;
    YTraceError("YFind::Find");
    return;
  }
  for (int l = T - 1; l >= m_FineLevel; --l) {
    YFindLevel& L = m_Levels[l];
    L.ScoreCount = L.TransformCount = 0;
    const bool fine = l == m_FineLevel;
    const unsigned count = m_Positions.GetNumElements();
    for (unsigned i = 0; i < count; ++i) Climb(L, l, m_Positions.GetDataPtr()[i], l == T - 1, fine);
    YFindPosition* p = m_Positions.GetDataPtr();
    std::stable_sort(p, p + count, Better);
    unsigned k = 0;
    for (unsigned i = 0; i < count; ++i) {
      // Several candidates can climb to the same peak and end up bit for bit equal. Sorting brings
      // equal scores together, so comparing with the last kept entry finds such neighbours.
      if (k > 0 && std::memcmp(&p[i], &p[k - 1], sizeof(YFindPosition)) == 0) continue;
      p[k++] = p[i];
    }
    // Climbs that found nothing to score are no instance.
    while (k > 0 && IsMarker(p[k - 1].Score)) --k;
    m_Positions.SetNumElements(k);
    cut(L, fine);
    p = m_Positions.GetDataPtr();
    // An interpolated peak can lie above its samples and pass 1. Limiting it after the cut leaves
    // the ranking based on the unlimited scores.
    for (unsigned i = 0; i < m_Positions.GetNumElements(); ++i)
      if (p[i].Score > 1.0f) p[i].Score = 1.0f;
  }
  if (m_Positions.GetNumElements() > 0) SelectInstance(0);
  m_State = 2;
  if (YGetError() != 0) YTraceError("YFind::Find");
}
