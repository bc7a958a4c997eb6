// The search: an exhaustive scan of the coarsest level over position, angle
// and scale, then level by level a hill-climbing refinement of the best
// candidates, merged and thinned towards MaxPositions, with sub-step
// interpolation on the final level.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "YMatch.h"
#include "core/Frame.h"
#include "pattern/Score.h"

using namespace lumarix;

namespace {

// The dimensions that can be searched besides position. kScale is one shared factor for both axes,
// while kScaleX and kScaleY vary independently.
enum Dim { kAngle, kScale, kScaleX, kScaleY };

// One row of the table that drives the whole search. Both arrays name the same dimensions in
// possibly different orders, and LocalSearch depends on that: it looks up each sweep entry in
// interpolate without a bound on the lookup.
struct Mode {
  int further;         // searched dimensions besides x and y
  Dim sweep[3];        // outermost first
  Dim interpolate[3];  // order of the score grid and of the interpolation
};

// Indexed by the number ChooseMode returns, so rows and return values must change together. Unused
// array entries are zero, which reads as kAngle, so loops have to stop at further.
constexpr Mode kModes[10] = {
    {0, {}, {}},
    {1, {kAngle}, {kAngle}},
    {1, {kScale}, {kScale}},
    {1, {kScaleX}, {kScaleX}},
    {1, {kScaleY}, {kScaleY}},
    {2, {kScaleY, kScaleX}, {kScaleX, kScaleY}},
    {2, {kAngle, kScale}, {kScale, kAngle}},
    {2, {kAngle, kScaleX}, {kScaleX, kAngle}},
    {2, {kAngle, kScaleY}, {kScaleY, kAngle}},
    {3, {kScaleY, kScaleX, kAngle}, {kAngle, kScaleX, kScaleY}},
};

// For kScale it is enough to read the X factor, because SetValue writes both factors whenever that
// dimension moves.
float Value(const YMatchPosition& p, Dim d) {
  switch (d) {
    case kAngle: return p.m_f32Angle;
    case kScale:
    case kScaleX: return p.m_f32ScaleX;
    default: return p.m_f32ScaleY;
  }
}
void SetValue(YMatchPosition& p, Dim d, float v) {
  switch (d) {
    case kAngle: p.m_f32Angle = v; break;
    case kScale: p.m_f32ScaleX = p.m_f32ScaleY = v; break;
    case kScaleX: p.m_f32ScaleX = v; break;
    default: p.m_f32ScaleY = v; break;
  }
}

// A count of grid values: at least 1, and never more than a search can run.
unsigned Count(float n) {
  // Written as a negated comparison so that a NaN count also yields 1.
  if (!(n >= 1.0f)) return 1;
  return n > 1e6f ? 1000000u : static_cast<unsigned>(n);
}
// Steps needed to span a range, rounded up: a range of 10 with a step of 3 gives 4. A step of 0 or
// NaN gives 1 instead of dividing by it.
unsigned CeilCount(float range, float step) { return step > 0.0f ? Count(std::ceil(std::fabs(range) / step)) : 1u; }
// Rounds to nearest and adds one: 2.6 gives trunc(3.1) + 1 = 4, and an empty range gives 1. The
// result is at least 1, so ComputeSteps can divide by it.
unsigned RoundCount(float v) { return Count(std::trunc(v + 0.5f) + 1.0f); }

// The n values are centred on the middle of the range rather than started at lo. For -10 to 10
// with n = 4 and step 5, the first is (0 - 15) / 2 = -7.5, then -2.5, 2.5 and 7.5. With n = 1 the
// single value is the midpoint.
std::vector<float> GridValues(float lo, float hi, unsigned n, float step) {
  std::vector<float> v(n);
  float x = (lo + hi - static_cast<float>(n - 1) * step) / 2.0f;
  for (unsigned i = 0; i < n; ++i, x += step) v[i] = x;
  return v;
}

}  // namespace

// The working state of one search over a matcher. Level geometry, steps, score grid and result
// table live in the matcher and are changed in place; this object adds the mode, the value grids
// and the record of which runs are built.
struct YMatchSearch {
  YMatch& m;
  int mode = 0;
  int k = 2;  // grid dimensions
  unsigned level = 0;
  // Runs currently built for these values (runs scoring only).
  bool runsValid = false;
  // The key of the built runs; it means something only while runsValid is true.
  float runsAngle = 0, runsScaleX = 0, runsScaleY = 0;

  explicit YMatchSearch(YMatch& matcher) : m(matcher) {}

  // The step at the level being searched. Run halves these fields on the way to each finer level,
  // so the result must not be kept across levels.
  float Step(Dim d) const {
    switch (d) {
      case kAngle: return m.m_AngleStep;
      case kScale: return m.m_ScaleStep;
      case kScaleX: return m.m_ScaleXStep;
      default: return m.m_ScaleYStep;
    }
  }

  // The image and pattern of level i; false (1400) when either has no pixels.
  bool SetUpLevel(unsigned i) {
    YGenericROI* image = m.m_ImageLevels[i];
    YGenericROI* pattern = m.m_PatternLevels[i];
    if (!image || !pattern || !image->GetGenericImagePtr(0, 0) || !pattern->GetGenericImagePtr(0, 0) ||
        image->GetPlanesPerPixel() != pattern->GetPlanesPerPixel())
      return false;
    level = i;
    m.m_ImageWidth = image->GetWidth();
    m.m_ImageHeight = image->GetHeight();
    m.m_ImagePitch = image->GetRowPitch();
    m.m_pImageOrigin = static_cast<const unsigned char*>(image->GetGenericImagePtr(0, 0));
    m.m_PatternWidth = pattern->GetWidth();
    m.m_PatternHeight = pattern->GetHeight();
    m.m_PatternPitch = pattern->GetRowPitch();
    m.m_pPatternOrigin = static_cast<const unsigned char*>(pattern->GetGenericImagePtr(0, 0));
    m.SetPattern(pattern);
    m.SetImage(image);
    // Runs are built from the pattern size and the image's pitch and size, all of which have just
    // changed, so the old ones must not be reused even at the same angle and scale.
    runsValid = false;
    // The sums depend on the pattern of this level and are read by Direct alone, so the runs path
    // does without them.
    if (m.m_EffectiveResample) PatternStatistics();
    return true;
  }

  int Planes() const { return static_cast<int>(m.m_LearntPlanes); }

  // Count, sum and sum of squares of the pattern bytes at or above the don't-care threshold, with
  // every colour plane counted as its own sample. Direct starts from these totals, so both must
  // apply the same threshold test; a threshold of 0 keeps every byte.
  void PatternStatistics() {
    const unsigned t = m.m_DontCareThreshold;
    const int bytes = m.m_PatternWidth * Planes();
    std::uint32_t n = 0;
    std::uint64_t sum = 0;
    double squares = 0.0;
    for (int v = 0; v < m.m_PatternHeight; ++v) {
      const unsigned char* row = m.m_pPatternOrigin + static_cast<std::ptrdiff_t>(v) * m.m_PatternPitch;
      // Squares are added as integers within a row and go to floating point once per row, which
      // keeps the inner loop exact.
      std::uint64_t rowSquares = 0;
      for (int i = 0; i < bytes; ++i)
        if (row[i] >= t) ++n, sum += row[i], rowSquares += std::uint32_t{row[i]} * row[i];
      squares += static_cast<double>(rowSquares);
    }
    m.m_CareCount = n;
    m.m_CareSum = sum;
    m.m_CareSquares = squares;
  }

  // --- scoring ------------------------------------------------------------

  void EnsureRuns(float angle, float sx, float sy) {
    // Exact float comparison is intended: the same grid value comes back bit for bit, and a near
    // miss merely costs a rebuild. A pose whose build failed leaves runsValid false, so asking for
    // it again tries again.
    if (runsValid && angle == runsAngle && sx == runsScaleX && sy == runsScaleY) return;
    runsAngle = angle, runsScaleX = sx, runsScaleY = sy;
    runsValid = false;
    if (!(sx > 0.0f) || !(sy > 0.0f)) return;  // no pattern at a scale of 0 or below
    const float hw = m.m_PatternWidth / 2.0f, hh = m.m_PatternHeight / 2.0f;
    m.SetTransform(hw, hh, hw, hh, angle, sx, sy, 1.0f, 1.0f);
    // The caller's error state is put back after the build, so a pose that does not fit shows up
    // only as runsValid being false and does not fail the whole match.
    const Y_ERRORS before = YGetError();
    YOk();
    // A scale at which the pattern outgrows the image places it nowhere:
    // its runs are not built.
    m.SetupRuns(m.m_ImagePitch, m.m_ImageWidth, m.m_ImageHeight);
    runsValid = YGetError() == 0;
    YSetError(before);
  }

  // Scores one pose straight from the pixels, with x and y the pattern's centre in the image. Mode
  // 0 compares an unrotated, unscaled block and ignores angle and scale; the other modes map each
  // pattern pixel into the image. A result of -2 means the pose cannot be placed.
  float Direct(float x, float y, float angle, float sx, float sy) {
    const int w = m.m_PatternWidth, h = m.m_PatternHeight, planes = Planes();
    const unsigned t = m.m_DontCareThreshold;
    double si = 0, sii = 0, sd = 0;
    double n = m.m_CareCount, sp = static_cast<double>(m.m_CareSum), spp = m.m_CareSquares;
    if (mode == 0) {
      // From centre to top-left corner, undoing what ScanPositions adds: for a pattern 5 wide at
      // column 3 the centre is 5.5, and 5.5 - 2.5 gives 3 again. A block partly outside the image
      // is rejected, so the pattern totals hold unchanged here.
      const int left = static_cast<int>(x - w / 2.0f), top = static_cast<int>(y - h / 2.0f);
      if (left < 0 || top < 0 || left + w > m.m_ImageWidth || top + h > m.m_ImageHeight) return -2.0f;
      for (int v = 0; v < h; ++v) {
        const unsigned char* p = m.m_pPatternOrigin + static_cast<std::ptrdiff_t>(v) * m.m_PatternPitch;
        const unsigned char* q =
            m.m_pImageOrigin + static_cast<std::ptrdiff_t>(top + v) * m.m_ImagePitch + left * planes;
        std::int64_t a = 0, b = 0, c = 0;
        for (int i = 0; i < w * planes; ++i) {
          if (p[i] < t) continue;
          const int qi = q[i], diff = qi - p[i];
          a += qi, b += qi * qi, c += diff * diff;
        }
        si += static_cast<double>(a), sii += static_cast<double>(b), sd += static_cast<double>(c);
      }
    } else {
      if (!(sx > 0.0f) || !(sy > 0.0f)) return -2.0f;
      // The ratio of pixel width to height enters the mixed terms so that a rotation keeps its
      // shape when pixels are not square. With equal sides the matrix is a plain rotation times
      // the scales.
      const float pw = m.m_PixelWidth, ph = m.m_PixelHeight;
      const float a = YToRadians(angle);
      const float cs = static_cast<float>(std::cos(static_cast<double>(a)));
      const float sn = static_cast<float>(std::sin(static_cast<double>(a)));
      const float m00 = cs * sx, m01 = -sn * sy * ph / pw, m10 = pw * sn * sx / ph, m11 = cs * sy;
      // Chosen so that the pattern's centre (w/2, h/2) maps exactly onto (x, y).
      const float tx = x - m00 * w / 2.0f - m01 * h / 2.0f, ty = y - m10 * w / 2.0f - m11 * h / 2.0f;
      // Converts to 16.16 fixed point, so 1.5 becomes 98304. The limit keeps the product within 64
      // bits, since converting a float that does not fit is undefined.
      auto fixed = [](float v) -> std::int64_t {
        const float f = v * 65536.0f;
        return std::fabs(f) < 9e18f ? static_cast<std::int64_t>(f) : 0;
      };
      // One infinite or NaN term makes the sum non-finite, so a single test covers all six.
      if (!std::isfinite(m00 + m01 + m10 + m11 + tx + ty)) return -2.0f;
      const std::int64_t M00 = fixed(m00), M01 = fixed(m01), M10 = fixed(m10), M11 = fixed(m11);
      const std::int64_t TX = fixed(tx), TY = fixed(ty);
      for (int v = 0; v < h; ++v) {
        const unsigned char* p = m.m_pPatternOrigin + static_cast<std::ptrdiff_t>(v) * m.m_PatternPitch;
        std::int64_t cx = TX + v * M01, cy = TY + v * M11;
        for (int u = 0; u < w; ++u, cx += M00, cy += M10) {
          // The shift rounds down, so -0.5 lands in column -1 and counts as outside. A division
          // would round it to 0 and pull it into the image.
          const std::int64_t col = cx >> 16, row = cy >> 16;
          const bool inside = col >= 0 && row >= 0 && col < m.m_ImageWidth && row < m.m_ImageHeight;
          const unsigned char* q = inside ? m.m_pImageOrigin + row * m.m_ImagePitch + col * planes : nullptr;
          for (int b = 0; b < planes; ++b) {
            const int pv = p[u * planes + b];
            if (pv < static_cast<int>(t)) continue;
            if (!inside) {
              // A pattern byte that falls outside the image is taken back out of the totals, so
              // the score covers the overlapping part only. Don't-care bytes are skipped before
              // this because PatternStatistics never counted them.
              n -= 1, sp -= pv, spp -= double(pv) * pv;
              continue;
            }
            const int qv = q[b], diff = qv - pv;
            si += qv, sii += double(qv) * qv, sd += double(diff) * diff;
          }
        }
      }
    }
    // The cross sum follows from the squared differences: sum (q-p)^2 = sii + spp - 2 sip. For q =
    // 5 and p = 3 that is (25 + 9 - 4) / 2 = 15. It holds only if all three sums cover the same
    // bytes.
    const double sip = (sii + spp - sd) / 2.0;
    return static_cast<float>(match::ScoreFromSums(m.m_CorrelationMode, m.m_ContrastMode, n, si, sii, sp, spp, sip));
  }

  // The single entry to scoring for the local search, hiding which method is in use. Both report
  // -2 for a pose that cannot be placed, which ranks it with an unfilled table slot.
  float Score(float x, float y, float angle, float sx, float sy) {
    if (m.m_EffectiveResample) return Direct(x, y, angle, sx, sy);
    EnsureRuns(angle, sx, sy);
    if (!runsValid) return -2.0f;
    const float ox = x - m.m_PatternWidth / 2.0f, oy = y - m.m_PatternHeight / 2.0f;
    // Keeps the casts to int below within range; the negated form also turns away NaN.
    if (!(std::fabs(ox) < 1e9f) || !(std::fabs(oy) < 1e9f)) return -2.0f;
    return m.Correlate(static_cast<int>(ox), static_cast<int>(oy));
  }

  // --- local search ---------------------------------------------------------

  int cells = 81;
  // Distance in the score grid between neighbours in each dimension, set in Run. Each dimension
  // spans 9 cells, for offsets -4 to 4 from the candidate.
  int stride[5] = {};
  // The pose that offsets are counted from. It points at the candidate being refined, so that
  // candidate's position, angle and scale must stay untouched until the last Evaluate of a search.
  const YMatchPosition* base = nullptr;

  // Adding 4 maps offsets -4..4 to 0..8. With two dimensions the strides are 9 and 1, so (0, 0) is
  // cell 40 and (4, 4) is cell 80. An offset beyond 4 would address another cell.
  int CellIndex(const int* off) const {
    int index = 0;
    for (int d = 0; d < k; ++d) index += (off[d] + 4) * stride[d];
    return index;
  }

  // Scores the cell at an offset once per search and remembers it. Offsets 0 and 1 are whole
  // pixels of the current level; the rest follow the interpolate order and count in steps of their
  // dimension.
  float Evaluate(const int* off) {
    const int index = CellIndex(off);
    if (m.m_GridStamp[index] == m.m_Stamp) return m.m_Grid[index];
    YMatchPosition p = *base;
    p.m_f32CenterX += static_cast<float>(off[0]);
    p.m_f32CenterY += static_cast<float>(off[1]);
    const Mode& md = kModes[mode];
    for (int f = 0; f < md.further; ++f) {
      const Dim d = md.interpolate[f];
      SetValue(p, d, Value(p, d) + Step(d) * static_cast<float>(off[2 + f]));
    }
    const float s = Score(p.m_f32CenterX, p.m_f32CenterY, p.m_f32Angle, p.m_f32ScaleX, p.m_f32ScaleY);
    m.m_Grid[index] = s;
    m.m_GridStamp[index] = m.m_Stamp;
    return s;
  }

  bool Evaluated(const int* off) const { return m.m_GridStamp[CellIndex(off)] == m.m_Stamp; }

  // flag 0: a local-maximum test (false at the first better cell); 1: climb;
  // 2: climb and interpolate. lo/hi allow the steps below and above in each
  // further dimension (grid order).
  bool LocalSearch(YMatchPosition& c, int flag, const bool* lo, const bool* hi) {
    const Mode& md = kModes[mode];
    // A new stamp makes every remembered score stale without clearing the grid. When the counter
    // wraps to 0 the stamps are really cleared, or old marks could match again; 0 is left to mean
    // never scored.
    if (++m.m_Stamp == 0) {
      std::fill(m.m_GridStamp.begin(), m.m_GridStamp.end(), 0u);
      m.m_Stamp = 1;
    }
    base = &c;
    int best[5] = {0, 0, 0, 0, 0};
    float bestScore = Evaluate(best);
    bool result = false;
    // Each pass scans the neighbours of the best cell so far and moves there if one is better.
    // Only a strictly higher score moves it, so equal scores cannot make it circle.
    for (;;) {
      int centre[5];
      std::copy(best, best + 5, centre);
      bool changed = false;
      int off[5];
      std::copy(centre, centre + 5, off);
      // Further dimensions in sweep order, outermost first, then y, then x.
      int sweepIndex[3], from[3], to[3];
      for (int s = 0; s < md.further; ++s) {
        int f = 0;
        while (md.interpolate[f] != md.sweep[s]) ++f;
        // Translates from sweep order to grid order: offsets and the lo and hi flags use the grid
        // order, the loops run in sweep order.
        sweepIndex[s] = f;
        from[s] = centre[2 + f] - (lo[f] ? 1 : 0);
        to[s] = centre[2 + f] + (hi[f] ? 1 : 0);
        off[2 + f] = from[s];
      }
      bool done = false, stop = false;
      while (!done && !stop) {
        for (int dy = -1; dy <= 1 && !stop; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            off[0] = centre[0] + dx;
            off[1] = centre[1] + dy;
            // A cell scored earlier in this search has already been compared with bestScore, so it
            // cannot win now. This also skips the centre.
            if (Evaluated(off)) continue;
            const float s = Evaluate(off);
            if (s > bestScore) {
              if (flag == 0) return false;
              std::copy(off, off + 5, best);
              bestScore = s;
              changed = true;
            }
          }
        }
        // Next combination of the further dimensions (innermost fastest).
        int s = md.further - 1;
        for (; s >= 0; --s) {
          const int f = sweepIndex[s];
          if (off[2 + f] < to[s]) {
            ++off[2 + f];
            break;
          }
          off[2 + f] = from[s];
        }
        // The carry ran past the outermost dimension, so all combinations are done. With no
        // further dimensions s starts at -1 and a single pass over x and y is made.
        done = s < 0;
      }
      bool border = false;
      // Stops at the edge of the grid, since the next pass would step to offset 5. It also keeps
      // the centre of any pass within -3..3. The candidate still moves to the edge cell, but
      // without interpolation.
      for (int d = 0; d < k; ++d) border |= best[d] == -4 || best[d] == 4;
      if (border) {
        result = false;
        break;
      }
      if (!changed) {
        result = true;
        break;
      }
    }
    c.m_f32Score = bestScore;
    float t[5] = {0, 0, 0, 0, 0};
    // Interpolation needs the full block of 3^k scores around the maximum. One that was never
    // scored or could not be placed leaves the candidate on its whole step.
    if (flag == 2 && result) {
      bool complete = true;
      int block = 1;
      for (int d = 0; d < k; ++d) block *= 3;
      for (int i = 0; i < block && complete; ++i) {
        int off[5];
        // Reads i as a base-3 number whose last digit is the last dimension. With k = 2, i = 5 has
        // digits 1 and 2, which is offset 0 in x and +1 in y.
        for (int d = k - 1, r = i; d >= 0; --d, r /= 3) off[d] = best[d] + (r % 3) - 1;
        const int index = CellIndex(off);
        complete = m.m_GridStamp[index] == m.m_Stamp && m.m_Grid[index] != -2.0f;
        if (complete) m.m_Block[i] = m.m_Grid[index];
      }
      if (complete) c.m_f32Score = m.InterpolateMaximum(k, t);
      else c.m_bInterpolated = 0;
    }
    // t holds fractions of a step and stays 0 without interpolation, so this also applies the
    // plain whole-step move.
    c.m_f32CenterX += static_cast<float>(best[0]) + t[0];
    c.m_f32CenterY += static_cast<float>(best[1]) + t[1];
    for (int f = 0; f < md.further; ++f) {
      const Dim d = md.interpolate[f];
      SetValue(c, d, Value(c, d) + Step(d) * (static_cast<float>(best[2 + f]) + t[2 + f]));
    }
    return result;
  }

  // --- candidate table --------------------------------------------------------

  void Offer(YMatchPosition* table, unsigned size, const YMatchPosition& c) {
    // The table is a heap with its lowest score at the front. The new candidate replaces that one
    // and sinks while a child scores lower. Offering 4 to {1, 3, 2} moves 2 to the front and gives
    // {2, 3, 4}. The caller must already have checked that the candidate beats table[0].
    unsigned a = 0;
    for (;;) {
      const unsigned l = 2 * a + 1, r = 2 * a + 2;
      if (l >= size) break;
      unsigned child = l;
      if (r < size && table[r].m_f32Score < table[l].m_f32Score) child = r;
      if (!(c.m_f32Score > table[child].m_f32Score)) break;
      table[a] = table[child];
      a = child;
    }
    table[a] = c;
  }

  static bool Better(const YMatchPosition& a, const YMatchPosition& b) { return a.m_f32Score > b.m_f32Score; }

  // Two candidates are the same find when they lie within 1.5 pixels and 1.5 steps in every
  // dimension. The steps are those of the current level, so the tolerance narrows as levels get
  // finer.
  bool Duplicate(const YMatchPosition& a, const YMatchPosition& b) const {
    if (std::fabs(a.m_f32CenterX - b.m_f32CenterX) > 1.5f || std::fabs(a.m_f32CenterY - b.m_f32CenterY) > 1.5f)
      return false;
    // The angle difference wrapped into half a turn either way.
    const float turn = YFromRadians(2.0f * std::numbers::pi_v<float>);
    // With a turn of 360, angles 350 and -5 differ by 355, which wraps to -5, so they count as
    // close.
    float da = std::fmod(a.m_f32Angle - b.m_f32Angle, turn);
    if (da > turn / 2) da -= turn;
    if (da < -turn / 2) da += turn;
    if (std::fabs(da) > 1.5f * m.m_AngleStep) return false;
    // Equality has to pass: a fixed scale can have a step of 0, and the difference is then 0 as
    // well.
    return std::fabs(a.m_f32ScaleX - b.m_f32ScaleX) <= 1.5f * m.m_ScaleXStep &&
           std::fabs(a.m_f32ScaleY - b.m_f32ScaleY) <= 1.5f * m.m_ScaleYStep;
  }

  // --- the search -------------------------------------------------------------

  void ComputeSteps() {
    // Sets the steps and value grids for the coarsest level. The pattern size must already be that
    // of this level, so SetUpLevel has to come first.
    const float w = static_cast<float>(m.m_PatternWidth), h = static_cast<float>(m.m_PatternHeight);
    const float d = std::sqrt(w * w + h * h);
    unsigned nA, nS, nX, nY;
    if (!m.m_EffectiveRoughSteps) {
      const float mean =
          d / 6.0f + (w * w / (12.0f * h)) * std::log((h + d) / w) + (h * h / (12.0f * w)) * std::log((w + d) / h);
      // mean is the average distance of a point in the w by h rectangle from its centre. Scaling
      // by 1/mean, or turning by that many radians, moves a point at this distance by one pixel.
      m.m_ScaleStep = 1.0f / mean;
      m.m_AngleStep = YFromRadians(1.0f / mean);
      // The average horizontal distance from the centre is w / 4. For w = 40 the step is 0.1,
      // which moves a point 10 pixels out by one pixel.
      m.m_ScaleXStep = 4.0f / w;
      m.m_ScaleYStep = 4.0f / h;
      nA = CeilCount(m.m_MaxAngle - m.m_MinAngle, std::fabs(m.m_AngleStep));
      nS = CeilCount(m.m_MaxScaleX - m.m_MinScaleX, m.m_ScaleStep);
      nX = CeilCount(m.m_MaxScaleX - m.m_MinScaleX, m.m_ScaleXStep);
      nY = CeilCount(m.m_MaxScaleY - m.m_MinScaleY, m.m_ScaleYStep);
    } else {
      constexpr float kTwoThirds = 0.6666666f;
      const float r = YToRadians(m.m_MaxAngle - m.m_MinAngle);
      // Counts from two thirds of the arc a corner travels at radius d/2. Here the step is then
      // derived from the count, so the steps divide the range exactly and the grid values fall in
      // the middle of the parts.
      nA = RoundCount(kTwoThirds * r * 0.5f * d);
      m.m_AngleStep = YFromRadians(r / nA);
      const float rs = m.m_MaxScaleX - m.m_MinScaleX;
      nS = RoundCount(kTwoThirds * rs * m.m_MaxScaleX * 0.5f * d);
      m.m_ScaleStep = rs / nS;
      nX = RoundCount(kTwoThirds * rs * m.m_MaxScaleX * 0.5f * w);
      m.m_ScaleXStep = rs / nX;
      const float ry = m.m_MaxScaleY - m.m_MinScaleY;
      nY = RoundCount(kTwoThirds * ry * m.m_MaxScaleY * 0.5f * h);
      m.m_ScaleYStep = ry / nY;
    }
    // The separate X and Y steps must follow the shared one, because Duplicate compares the two
    // factors with them in this case too.
    if (m.m_IsotropicScale) {
      nX = nY = nS;
      m.m_ScaleXStep = m.m_ScaleYStep = m.m_ScaleStep;
    }
    // Angles further apart than a whole turn are the same rotation: a wider
    // range is searched over one turn about its middle, at the same step.
    const float turn = YFromRadians(2.0f * std::numbers::pi_v<float>);
    // With a turn of 360 and a step of 10, at most 37 angles remain.
    nA = std::min(nA, CeilCount(turn, std::fabs(m.m_AngleStep)) + 1);
    angles = GridValues(m.m_MinAngle, m.m_MaxAngle, nA, m.m_AngleStep);
    scales = GridValues(m.m_MinScaleX, m.m_MaxScaleX, nS, m.m_ScaleStep);
    scalesX = GridValues(m.m_MinScaleX, m.m_MaxScaleX, nX, m.m_ScaleXStep);
    scalesY = GridValues(m.m_MinScaleY, m.m_MaxScaleY, nY, m.m_ScaleYStep);
  }

  // Picks the row of kModes from the ranges. A range fixed at a value other than angle 0 or scale
  // 1 still counts as searched, because mode 0 scores without looking at angle or scale. With
  // isotropic scale and a searched X range, the Y range is not consulted.
  int ChooseMode() const {
    const bool a = m.m_MinAngle != 0.0f || m.m_MaxAngle != 0.0f;
    const bool x = m.m_MinScaleX != 1.0f || m.m_MaxScaleX != 1.0f;
    const bool y = m.m_MinScaleY != 1.0f || m.m_MaxScaleY != 1.0f;
    const bool iso = m.m_IsotropicScale != 0;
    if (x && iso) return a ? 6 : 2;
    if (x && y) return a ? 9 : 5;
    if (x) return a ? 7 : 3;
    if (y) return a ? 8 : 4;
    return a ? 1 : 0;
  }

  std::vector<float> angles, scales, scalesX, scalesY;
  // Row scores of ScanPositions, kept here so the buffer is reused from one grid combination to
  // the next.
  std::vector<float> scratch;

  // One coarse grid combination: every position, the local maxima offered
  // to the table.
  void ScanPositions(YMatchPosition& work, const bool* lo, const bool* hi, YMatchPosition* table, unsigned size) {
    const float hw = m.m_PatternWidth / 2.0f, hh = m.m_PatternHeight / 2.0f;
    const float angle = work.m_f32Angle, sx = work.m_f32ScaleX, sy = work.m_f32ScaleY;
    int rowFrom, rowTo, colFrom, colTo;  // inclusive
    if (m.m_EffectiveResample) {
      rowFrom = 0, rowTo = m.m_ImageHeight - m.m_PatternHeight;
      colFrom = 0, colTo = m.m_ImageWidth - m.m_PatternWidth;
    } else {
      EnsureRuns(angle, sx, sy);
      // No pixel of the pattern lands on the grid (a tiny scale): nothing to place.
      if (!runsValid || m.GetNumRuns() == 0) return;
      // The offsets that keep the whole transformed pattern inside the image. With MinX -3, MaxX
      // 10 and a width of 100, columns run from 3 to 89, and 89 + 10 is the last column.
      rowFrom = -m.GetMinY(), rowTo = m.m_ImageHeight - m.GetMaxY() - 1;
      colFrom = -m.GetMinX(), colTo = m.m_ImageWidth - m.GetMaxX() - 1;
    }
    // An empty range must leave here, as the size computed below would otherwise wrap to a huge
    // number.
    if (colTo < colFrom) return;
    std::vector<float>& rowScores = scratch;
    rowScores.resize(static_cast<std::size_t>(colTo - colFrom) + 1);
    for (int row = rowFrom; row <= rowTo; ++row) {
      // A row of run scores at once; a local test in between sets other
      // runs up but restores these, so the row stays valid.
      if (!m.m_EffectiveResample) m.CorrelateRow(colFrom, colTo, row, rowScores.data());
      for (int col = colFrom; col <= colTo; ++col) {
        const float cx = col + hw, cy = row + hh;
        const float s = m.m_EffectiveResample ? Direct(cx, cy, angle, sx, sy) : rowScores[col - colFrom];
        // table[0] is the lowest score still kept, so most of the costly neighbour tests can be
        // avoided once the table has filled with good candidates.
        if (!(s > table[0].m_f32Score)) continue;
        YMatchPosition c = work;
        c.m_f32CenterX = cx, c.m_f32CenterY = cy, c.m_f32Score = s;
        if (LocalSearch(c, 0, lo, hi)) Offer(table, size, c);
        if (!m.m_EffectiveResample) EnsureRuns(angle, sx, sy);
      }
    }
  }

  // A scale at which a side of the pattern is longer than the image's
  // diagonal (with a margin for the pixels at its ends) places the pattern
  // at no angle; the runs path skips it without building anything. (A
  // grid over a huge scale range may hold a million such values.)
  bool Outgrows(float scale, int side) const {
    if (m.m_EffectiveResample || side < 2) return false;
    const float w = static_cast<float>(m.m_ImageWidth), h = static_cast<float>(m.m_ImageHeight);
    // For a 300 by 400 image the diagonal is 500, so a side of 101 pixels is skipped above a scale
    // of 5.04.
    return std::fabs(scale) * static_cast<float>(side - 1) > std::sqrt(w * w + h * h) + 4.0f;
  }

  void CoarseScan(YMatchPosition* table, unsigned size) {
    const Mode& md = kModes[mode];
    YMatchPosition work;
    work.m_bInterpolated = m.m_Interpolate;
    bool lo[3], hi[3];
    // With resampling and one shared scale, the neighbour test may step past the ends of the value
    // grids; otherwise it stays within them.
    const bool always = m.m_EffectiveResample && (mode == 2 || mode == 6);
    // Fills the flags in grid order, as LocalSearch expects. The first value of a grid allows no
    // step below and the last none above, so a maximum at the end of a range can still pass.
    auto bounds = [&](Dim d, unsigned i, unsigned n) {
      for (int f = 0; f < md.further; ++f)
        if (md.interpolate[f] == d) lo[f] = always || i > 0, hi[f] = always || i + 1 < n;
    };
    if (mode == 2 || mode == 6) {
      for (unsigned si = 0; si < scales.size(); ++si) {
        if (Outgrows(scales[si], std::max(m.m_PatternWidth, m.m_PatternHeight))) continue;
        for (unsigned ai = 0; ai < angles.size(); ++ai) {
          work.m_f32ScaleX = work.m_f32ScaleY = scales[si];
          work.m_f32Angle = angles[ai];
          bounds(kScale, si, static_cast<unsigned>(scales.size()));
          bounds(kAngle, ai, static_cast<unsigned>(angles.size()));
          ScanPositions(work, lo, hi, table, size);
        }
      }
      return;
    }
    // A dimension that is not searched has a single grid value, so these three loops serve every
    // mode without a shared scale.
    for (unsigned yi = 0; yi < scalesY.size(); ++yi) {
      if (Outgrows(scalesY[yi], m.m_PatternHeight)) continue;
      for (unsigned xi = 0; xi < scalesX.size(); ++xi) {
        if (Outgrows(scalesX[xi], m.m_PatternWidth)) continue;
        for (unsigned ai = 0; ai < angles.size(); ++ai) {
          work.m_f32ScaleY = scalesY[yi];
          work.m_f32ScaleX = scalesX[xi];
          work.m_f32Angle = angles[ai];
          bounds(kScaleY, yi, static_cast<unsigned>(scalesY.size()));
          bounds(kScaleX, xi, static_cast<unsigned>(scalesX.size()));
          bounds(kAngle, ai, static_cast<unsigned>(angles.size()));
          ScanPositions(work, lo, hi, table, size);
        }
      }
    }
  }

  // The number of candidates shrinks geometrically from MaxInitialPositions at the coarsest level
  // to MaxPositions at the final one. With 1000 and 10 over two refinements, the middle level
  // keeps 10 * 100^0.5 = 100.
  unsigned KeptCount(unsigned I, unsigned coarsest) const {
    const unsigned mp = m.m_MaxPositions, mip = m.m_MaxInitialPositions, f = m.m_FinalReduction;
    if (mip <= mp || I == f) return mp;
    const float q = static_cast<float>(mip) / static_cast<float>(mp);
    const float e = static_cast<float>(I - f) / static_cast<float>(coarsest - f);
    return static_cast<unsigned>(mp * std::pow(q, e) + 0.5f);
  }

  void MergeAndCut(unsigned keep) {
    YMatchPosition* t = m.m_Positions.GetDataPtr();
    const unsigned n = m.m_Positions.GetNumElements();
    // Sorting first means the best of a group of duplicates is the one that stays. Candidates are
    // compared only with those kept, and duplicates go before the cut, so keep counts distinct
    // finds.
    std::stable_sort(t, t + n, Better);
    unsigned kept = 0;
    for (unsigned i = 0; i < n; ++i) {
      bool duplicate = false;
      for (unsigned j = 0; j < kept && !duplicate; ++j) duplicate = Duplicate(t[i], t[j]);
      if (!duplicate) t[kept++] = t[i];
    }
    m.m_Positions.SetNumElements(std::min(kept, keep));
  }

  void Run() {
    core::OpFrame op("YMatch::Match");
    if (!op.Check(m.m_NumReductions != 0, 6000)) return;
    const unsigned coarsest = m.m_NumReductions - 1;
    if (!op.Check(SetUpLevel(coarsest), 1400)) return;
    m.m_ImageOrgX = m.m_ImageLevels[0]->GetTotalOrgX();
    m.m_ImageOrgY = m.m_ImageLevels[0]->GetTotalOrgY();
    YOk();
    ComputeSteps();
    mode = ChooseMode();
    k = 2 + kModes[mode].further;
    cells = 1;
    // The last dimension gets stride 1 and each earlier one 9 times more: for three dimensions 81,
    // 9 and 1, with 729 cells.
    for (int d = k - 1; d >= 0; --d) stride[d] = cells, cells *= 9;
    // The grid only grows and is shared by successive searches; an oversized one does no harm
    // because stale cells are told apart by their stamp.
    if (m.m_Grid.size() < static_cast<std::size_t>(cells)) {
      m.m_Grid.assign(cells, -2.0f);
      m.m_GridStamp.assign(cells, 0u);
      m.m_Stamp = 0;
    }
    unsigned size = std::max(m.m_MaxInitialPositions, m.m_MaxPositions);
    m.m_Positions.Empty();
    // Asking for no position: none is searched for.
    if (size == 0 || m.m_MaxPositions == 0) return;
    // The table never needs more slots than the coarse scan has candidates
    // (a model file may ask for billions).
    const std::uint64_t candidates = std::uint64_t(m.m_ImageWidth + 1) * std::uint64_t(m.m_ImageHeight + 1) *
                                     angles.size() * std::max(scales.size(), scalesX.size() * scalesY.size());
    if (candidates < size) size = static_cast<unsigned>(candidates);
    m.m_Positions.SetNumElements(size);
    if (!op.Passed()) return;
    YMatchPosition* table = m.m_Positions.GetDataPtr();
    // Equal scores of -2 already form a valid heap, and a real score above -2 displaces them.
    for (unsigned i = 0; i < size; ++i) {
      table[i] = YMatchPosition{};
      table[i].m_f32Score = -2.0f;
      table[i].m_bInterpolated = m.m_Interpolate;
    }
    CoarseScan(table, size);

    unsigned I = coarsest;
    while (I > m.m_FinalReduction) {
      --I;
      // A finer level has twice the resolution, so steps halve and centres double below. This must
      // come before the refinement and the merge, which both read the steps.
      m.m_AngleStep /= 2, m.m_ScaleStep /= 2, m.m_ScaleXStep /= 2, m.m_ScaleYStep /= 2;
      if (!op.Check(SetUpLevel(I), 1400)) return;
      const int flag = (I == m.m_FinalReduction && m.m_Interpolate) ? 2 : 1;
      const bool all[3] = {true, true, true};
      for (unsigned i = 0; i < m.m_Positions.GetNumElements(); ++i) {
        YMatchPosition& c = m.m_Positions.GetDataPtr()[i];
        if (c.m_f32Score == -2.0f) continue;
        c.m_f32CenterX *= 2, c.m_f32CenterY *= 2;
        LocalSearch(c, flag, all, all);
      }
      MergeAndCut(KeptCount(I, coarsest));
    }
    // Final stage.
    YMatchPosition* t = m.m_Positions.GetDataPtr();
    const unsigned n = m.m_Positions.GetNumElements();
    // If no refinement level ran, the table is still in heap order, and the count below relies on
    // descending scores.
    std::stable_sort(t, t + n, Better);
    unsigned results = 0;
    // Unfilled slots (-2.0) are never results, whatever MinScore.
    while (results < n && t[results].m_f32Score >= m.m_MinScore && t[results].m_f32Score > -2.0f) ++results;
    m.m_Positions.SetNumElements(results);
    const float factor = std::ldexp(1.0f, static_cast<int>(I));
    for (unsigned i = 0; i < results; ++i) t[i].m_f32CenterX *= factor, t[i].m_f32CenterY *= factor;
    YOk();
  }
};

void YMatch::Match() { YMatchSearch(*this).Run(); }

// Searches only if learning the image left no error; otherwise that error stays for the caller to
// read.
void YMatch::Match(YROIBW8* image) {
  LearnImage(image);
  if (YGetError() == 0) Match();
}

void YMatch::Match(YROIC24* image) {
  LearnImage(image);
  if (YGetError() == 0) Match();
}
