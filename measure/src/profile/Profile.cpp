// The measuring engine: the grey profile under a point probe, its smoothing
// and derivative, the search for the wanted transition, its sub-sample
// position and grey step, and the way back to world coordinates.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "YMeasure.h"
#include "core/Frame.h"
#include "core/Numeric.h"
#include "probe/MeasureState.h"

namespace {

using lumarix::core::Clamp;

// The derivative formula of every profile: 1 full, 2 half central difference.
int g_derivativeMode = 1;

// round(v): add 0.5, truncate toward zero, saturated to int.
int RoundHalfUp(double v) { return lumarix::core::TruncToInt(v + 0.5); }

// v / unit, exactly; a unit of one (the usual pixel size) costs no division.
double PerUnit(double v, double unit) { return unit == 1.0 ? v : v / unit; }

// Smooths p[0..n) in place with the window the code names; a profile shorter
// than its window, and unknown codes, are left as they are. 1303 when the
// scratch copy cannot be had.
short SmoothProfile(std::int16_t* p, int n, int code) {
  int reach;  // half window
  switch (code) {
    case MEASURE_INTEGRATION_ACROSS_3_PIXELS: reach = 1; break;
    case MEASURE_INTEGRATION_ACROSS_5_PIXELS: reach = 2; break;
    case MEASURE_INTEGRATION_ACROSS_7_PIXELS: reach = 3; break;
    case MEASURE_INTEGRATION_ACROSS_9_PIXELS: reach = 4; break;
    default: return 0;
  }
  if (n < 2 * reach + 1) return 0;
  std::unique_ptr<std::int16_t[]> v(new (std::nothrow) std::int16_t[static_cast<std::size_t>(n)]);
  if (!v) return lumarix::core::Fail(1303, "MeasureProfile");
  std::copy(p, p + n, v.get());
  for (int i = reach; i < n - reach; ++i) {
    const int ends = (p[i - reach] + p[i + reach]) / 2;
    if (reach == 1) {
      v[i] = static_cast<std::int16_t>((p[i] + ends) / 2);
    } else {
      int inner = 0;
      for (int k = -(reach - 1); k <= reach - 1; ++k) inner += p[i + k];
      v[i] = static_cast<std::int16_t>((inner + ends) / (2 * (reach - 1) + 2));
    }
  }
  // Border samples copy their inner neighbour, innermost first.
  for (int k = reach - 1; k >= 0; --k) {
    v[k] = v[k + 1];
    v[n - 1 - k] = v[n - 2 - k];
  }
  std::copy(v.get(), v.get() + n, p);
  return 0;
}

void DeriveProfile(const std::int16_t* p, std::int16_t* d, int n) {
  std::fill(d, d + n, std::int16_t{0});
  for (int i = 1; i < n - 1; ++i) {
    const int diff = p[i + 1] - p[i - 1];
    d[i] = static_cast<std::int16_t>(g_derivativeMode == 1 ? diff : diff / 2);
  }
}

// A maximal run of samples at or beyond the threshold on one side.
struct Run {
  int begin, end, extreme;  // indices; extreme: the first largest |sample|
  int value;                // the sample at the extreme
  bool positive;
};

struct Found {
  bool found = false;
  int level = 0, begin = 0, end = 0, extreme = 0;
};

class TransitionFinder {
 public:
  TransitionFinder(const YMeasure& m, const std::int16_t* s, int n)
      : m_(m), s_(s), n_(n), t_(m.GetDerivativeThreshold()), h_(m.GetTransitionHysteresis()) {}

  Found Find() {
    int candidate = -1;
    bool positive = true;
    int level = 0;
    const int type = m_.GetTransitionType(), choice = m_.GetTransitionChoice();
    if (type == MEASURE_BW || type == MEASURE_WB) {
      positive = (type == MEASURE_BW) != (m_.GetInverseTransition() == 1);
      if (choice == MEASURE_BEST_SHARPNESS) {
        candidate = Best(positive).extreme;
      } else if (choice == MEASURE_CENTER) {
        candidate = Central(positive).extreme;
      } else if (choice == MEASURE_FROM_BEGIN || choice == MEASURE_FROM_END) {
        const bool forward = (choice == MEASURE_FROM_BEGIN) == (m_.GetInverseTransition() == 0);
        candidate = Ranked(forward, positive, false).extreme;
      }
      level = positive ? t_ : -t_;
    } else if (type == MEASURE_WB_OR_BW) {
      if (choice == MEASURE_BEST_SHARPNESS || choice == MEASURE_CENTER) {
        const bool best = choice == MEASURE_BEST_SHARPNESS;
        const Run neg = best ? Best(false) : Central(false);
        const Run pos = best ? Best(true) : Central(true);
        bool takePositive;
        if (pos.extreme < 0 || neg.extreme < 0) {
          takePositive = pos.extreme >= 0;
        } else if (best) {
          takePositive = pos.value >= std::abs(neg.value);
        } else {
          takePositive = std::abs(pos.extreme - n_ / 2) < std::abs(neg.extreme - n_ / 2);
        }
        const Run& r = takePositive ? pos : neg;
        candidate = r.extreme;
        positive = takePositive;
      } else if (choice == MEASURE_FROM_BEGIN || choice == MEASURE_FROM_END) {
        const Run r = Ranked(choice == MEASURE_FROM_BEGIN, true, true);
        candidate = r.extreme;
        positive = candidate < 0 || r.value >= 0;
      }
      level = positive ? t_ : -t_;
    } else if (type == MEASURE_BWB || type == MEASURE_WBW) {
      positive = type == MEASURE_BWB;
      if (n_ > 0) {
        candidate = 0;
        for (int i = 1; i < n_; ++i)
          if (positive ? s_[i] > s_[candidate] : s_[i] < s_[candidate]) candidate = i;
        if (n_ > 3) {
          const int border = s_[0] + s_[1] + s_[2] + s_[n_ - 3] + s_[n_ - 2] + s_[n_ - 1];
          level = (border / 2 + s_[candidate]) / 4;
        } else {
          level = s_[candidate];
        }
      }
    }
    Found f;
    if (candidate < 0) return f;
    if (positive ? !(s_[candidate] >= level) : !(candidate >= 1 && s_[candidate] <= level)) return f;
    f.level = level;
    f.extreme = candidate;
    if (m_.GetDetectOnly()) {
      f.begin = f.end = candidate;
    } else {
      int b = candidate, e = candidate;
      auto beyond = [&](int i) { return positive ? s_[i] >= level : s_[i] <= level; };
      while (b > 0 && beyond(b - 1)) --b;
      while (e < n_ - 1 && beyond(e + 1)) ++e;
      if (b < 2 || e > n_ - 3) return f;
      f.begin = b;
      f.end = e;
    }
    f.found = true;
    return f;
  }

 private:
  static constexpr Run kNone{-1, -1, -1, 0, true};

  bool Beyond(int i, bool positive) const { return positive ? s_[i] >= t_ : s_[i] <= -t_; }

  // Runs of one polarity (or both, merged in scan order), in the order of
  // the scan, each accepted by that scan's margins.
  template <class Visit>
  void Runs(bool forward, bool positive, bool both, Visit&& visit) const {
    auto runAt = [&](int i, bool pol, int step) {
      Run r{i, i, i, s_[i], pol};
      int j = i;
      while (j + step >= 0 && j + step < n_ && Beyond(j + step, pol)) {
        j += step;
        if (pol ? s_[j] > r.value : s_[j] < r.value) {
          r.value = s_[j];
          r.extreme = j;
        }
      }
      r.begin = std::min(i, j);
      r.end = std::max(i, j);
      return std::pair<Run, int>(r, j);
    };
    const int step = forward ? 1 : -1;
    for (int i = forward ? 0 : n_ - 1; i >= 0 && i < n_;) {
      // Most samples start no run: passed over in a tight loop.
      if (both) {
        while (i >= 0 && i < n_ && s_[i] < t_ && s_[i] > -t_) i += step;
      } else if (positive) {
        while (i >= 0 && i < n_ && s_[i] < t_) i += step;
      } else {
        while (i >= 0 && i < n_ && s_[i] > -t_) i += step;
      }
      if (i < 0 || i >= n_) break;
      bool started = false;
      for (int k = 0; k < 2 && !started; ++k) {
        const bool pol = both ? (k == 0) : positive;
        if (!both && k == 1) break;
        if (!Beyond(i, pol)) continue;
        auto [r, last] = runAt(i, pol, step);
        // Forward: the run starts at 2 or later and the sample after it is
        // n - 3 or earlier; backward mirrors this.
        const bool accepted = forward ? (r.begin >= 2 && r.end + 1 <= n_ - 3) : (r.begin - 1 >= 2 && r.end <= n_ - 3);
        if (accepted && !visit(r)) return;
        i = last + step;
        started = true;
      }
      if (!started) i += step;
    }
  }

  bool Qualifies(const Run& r) const { return std::abs(r.value) >= t_ + h_; }

  Run Best(bool positive) const {
    Run best = kNone;
    Runs(true, positive, false, [&](const Run& r) {
      if (best.extreme < 0 || std::abs(r.value) > std::abs(best.value)) best = r;
      return true;
    });
    return best;
  }

  Run Central(bool positive) const {
    Run best = kNone;
    const int mid = n_ / 2;
    Runs(true, positive, false, [&](const Run& r) {
      if (Qualifies(r) && (best.extreme < 0 || std::abs(r.extreme - mid) < std::abs(best.extreme - mid))) best = r;
      return true;
    });
    return best;
  }

  Run Ranked(bool forward, bool positive, bool both) const {
    Run found = kNone;
    int rank = m_.GetTransitionNumber();
    Runs(forward, positive, both, [&](const Run& r) {
      if (!Qualifies(r)) return true;
      if (rank-- == 0) {
        found = r;
        return false;
      }
      return true;
    });
    return found;
  }

  const YMeasure& m_;
  const std::int16_t* s_;
  int n_;
  int t_, h_;
};

}  // namespace

void MsrEsope(int flag) { g_derivativeMode = flag != 0 ? 1 : 2; }

short YMeasureAccess::MeasureAlongPointProbe(const Bw8Rows& roi, YMeasure& m, int& grayStep, float& x, float& y) {
  x = m.m_PointPositionX;
  y = m.m_PointPositionY;
  grayStep = 0;
  const bool vertical = m.m_PointToleranceVertically != 0;
  const double pw = m.m_PixelWidth.GetValue(), ph = m.m_PixelHeight.GetValue();
  const int extent = vertical ? roi.height : roi.width;
  const int across = vertical ? roi.width : roi.height;

  int h = std::max(0, RoundHalfUp(PerUnit(m.m_PointHVTolerance, vertical ? ph : pw)));
  h = std::min(h, (extent - 1) / 2);
  const int n = 2 * h + 1;
  if (extent < n) return 0;  // an empty region: nothing to sample
  if (short code = Reserve16(m.m_Profile, n)) return code;
  if (short code = Reserve16(m.m_Derivative, n)) return code;

  const int cx = RoundHalfUp(PerUnit(m.m_PointPositionX, pw)), cy = RoundHalfUp(PerUnit(m.m_PointPositionY, ph));
  const int centreAlong = vertical ? cy : cx, centreAcross = vertical ? cx : cy;
  if (centreAcross < 0 || centreAcross >= across) return 0;
  // The window lies wholly inside the region.
  const int s = Clamp(centreAlong - h, 0, extent - n);

  std::int16_t* p = Data16(m.m_Profile);
  auto pixel = [&](int along, int acr) -> int { return vertical ? roi.Row(along)[acr] : roi.Row(acr)[along]; };
  if (m.m_PointSlope == 0.0f) {
    const int t = m.m_ProjectionThickness;
    if (t == 1) {
      for (int k = 0; k < n; ++k) p[k] = static_cast<std::int16_t>(pixel(s + k, centreAcross));
    } else {
      // A band of odd width centred across the probe, clipped to the region.
      const int count = std::max(1, t | 1);
      const int first = Clamp(centreAcross - t / 2, 0, across - 1);
      const int last = Clamp(centreAcross - t / 2 + count - 1, 0, across - 1);
      const int inside = last - first + 1;
      for (int k = 0; k < n; ++k) {
        int sum = 0;
        for (int a = first; a <= last; ++a) sum += pixel(s + k, a);
        p[k] = static_cast<std::int16_t>(sum / inside);
      }
    }
  } else {
    // A slanted probe: the across offset runs from -m to +m over the
    // profile, accumulated in floating point and truncated toward zero.
    const double slope = m.m_PointSlope;
    int mAcross, oAlong;
    if (vertical) {
      mAcross = RoundHalfUp(m.m_PointHVTolerance / pw * slope);
      oAlong = RoundHalfUp(m.m_PointHVTolerance / ph);
    } else {
      oAlong = RoundHalfUp(m.m_PointHVTolerance / pw);
      mAcross = RoundHalfUp(m.m_PointHVTolerance / ph * slope);
    }
    const long long lo = static_cast<long long>(centreAcross) - mAcross;
    const long long hi = static_cast<long long>(centreAcross) + mAcross;
    if (lo < 0 || lo >= across || hi < 0 || hi >= across) return 0;
    const float step = oAlong != 0 ? static_cast<float>(mAcross) / static_cast<float>(oAlong) : 0.0f;
    float offset = 0.0f;
    for (int k = 0; k < n; ++k) {
      const int a = Clamp(static_cast<int>(lo) + static_cast<int>(offset), 0, across - 1);
      p[k] = static_cast<std::int16_t>(pixel(s + k, a));
      offset += step;
    }
  }
  return MeasureProfile(m, s, n, grayStep, x, y);
}

short YMeasureAccess::MeasureProfile(YMeasure& m, int start, int n, int& grayStep, float& x, float& y) {
  std::int16_t* p = Data16(m.m_Profile);
  if (short code = SmoothProfile(p, n, m.m_TransitionSmoothing)) return code;
  const int type = m.m_TransitionType;
  const bool band = type == MEASURE_BWB || type == MEASURE_WBW;
  const std::int16_t* signal = p;
  if (!band) {
    DeriveProfile(p, Data16(m.m_Derivative), n);
    signal = Data16(m.m_Derivative);
  }
  const bool vertical = m.m_PointToleranceVertically != 0;
  const float pixelAlong = vertical ? m.m_PixelHeight.GetValue() : m.m_PixelWidth.GetValue();
  const bool all = m.m_AllTransitions != 0;
  if (all) {
    m.m_PointCount = 0;
    m.m_PointValidCount = 0;
  }
  int q = 0;
  for (;;) {
    const Found f = TransitionFinder(m, signal + q, n - q).Find();
    if (!f.found) break;
    const int begin = f.begin + q, end = f.end + q, extreme = f.extreme + q;
    float position;
    if (m.m_DetectOnly) {
      position = static_cast<float>(extreme);
      grayStep = m.m_TransitionMinGrayStep;
    } else {
      long long weights = 0, moment = 0;
      for (int i = begin; i <= end; ++i) {
        const int w = signal[i] - f.level;
        weights += w;
        moment += static_cast<long long>(i) * w;
      }
      // Weights that cancel leave no centre of mass: the extreme stands in.
      position = weights != 0 ? static_cast<float>(static_cast<double>(moment) / static_cast<double>(weights))
                              : static_cast<float>(extreme);
      m.m_RelativePosition = position;
      // Long strong edges can sum beyond 16 bits: the step saturates there.
      const long long step = band ? signal[extreme] - f.level : lumarix::core::Saturate<std::int16_t>(weights);
      grayStep = static_cast<int>(std::min<long long>(std::llabs(step), 32767));
    }
    const float along = pixelAlong * (static_cast<float>(start) + position);
    if (vertical) {
      y = along;
      x = m.m_PointSlope != 0.0f ? m.m_PointSlope * (y - m.m_PointPositionY) + m.m_PointPositionX : m.m_PointPositionX;
    } else {
      x = along;
      y = m.m_PointSlope != 0.0f ? m.m_PointSlope * (x - m.m_PointPositionX) + m.m_PointPositionY : m.m_PointPositionY;
    }
    if (!all) return 0;
    // Every transition is listed; the list grows as needed.
    if (short code = GrowSamples(m, m.m_PointCount + 1)) return code;
    const bool valid = grayStep >= m.m_TransitionMinGrayStep;
    Samples(m)[m.m_PointCount] = {x, y, position, valid ? 1 : 0};
    ++m.m_PointCount;
    if (valid) ++m.m_PointValidCount;
    // The next search starts inside this run, and always moves on.
    q = std::max(end - 1, q + 1);
    if (q >= n) return 0;
  }
  grayStep = 0;
  if (vertical) y = m.m_PointPositionY;
  else x = m.m_PointPositionX;
  return 0;
}
