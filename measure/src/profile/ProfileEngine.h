// The measuring engine's search, written once for every vector level: the
// wanted transition among the runs of a profile's derivative (or the band
// of the profile itself), its sub-sample position and grey step, and the
// way back to world coordinates. Profile.cpp makes the plain worker of it,
// ProfileSse2.cpp the SSE2 one; each passes its own way over quiet samples
// as a type from its unnamed namespace, so neither copy is seen outside its
// file. The workers stop on the same samples and give identical results.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "YMeasure.h"
#include "core/Numeric.h"
#include "probe/MeasureState.h"

namespace lumarix::measure {

// Smooths p[0..n) in place with the window the code names; a profile shorter
// than its window, and unknown codes, are left as they are. 1303 when the
// scratch copy cannot be had. The same at every level (Profile.cpp).
short SmoothProfile(std::int16_t* p, int n, int code);

namespace simd_sse2 {
// The SSE2 worker of YMeasureAccess::MeasureProfile.
short MeasureProfile(YMeasure& m, int start, int n, bool half, int& grayStep, float& x, float& y);
}  // namespace simd_sse2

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

// Skip passes over the quiet samples at the start of each step of a scan:
// Skip::Below(s, i, n, step, t) returns an index from i on, in steps of
// `step`, such that every sample passed is below t; Above(..., t) the same
// for samples above -t, Inside(..., t) for samples strictly between -t and
// t. They may stop early (the scan's own loop then goes on) but never pass
// a sample outside their band.
template <class Skip>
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
        i = Skip::Inside(s_, i, n_, step, t_);
        while (i >= 0 && i < n_ && s_[i] < t_ && s_[i] > -t_) i += step;
      } else if (positive) {
        i = Skip::Below(s_, i, n_, step, t_);
        while (i >= 0 && i < n_ && s_[i] < t_) i += step;
      } else {
        i = Skip::Above(s_, i, n_, step, t_);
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

}  // namespace lumarix::measure

template <class Skip>
short YMeasureAccess::MeasureProfileWith(YMeasure& m, int start, int n, bool half, int& grayStep, float& x, float& y) {
  std::int16_t* p = Data16(m.m_Profile);
  if (m.m_TransitionSmoothing != MEASURE_NO_SMOOTHING)
    if (short code = lumarix::measure::SmoothProfile(p, n, m.m_TransitionSmoothing)) return code;
  const int type = m.m_TransitionType;
  const bool band = type == MEASURE_BWB || type == MEASURE_WBW;
  const std::int16_t* signal = p;
  if (!band) {
    // The central difference, halved toward zero in the half mode; 0 at
    // both ends.
    std::int16_t* d = Data16(m.m_Derivative);
    std::fill(d, d + n, std::int16_t{0});
    for (int i = 1; i < n - 1; ++i) {
      const int diff = p[i + 1] - p[i - 1];
      d[i] = static_cast<std::int16_t>(half ? diff / 2 : diff);
    }
    signal = d;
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
    const lumarix::measure::Found f = lumarix::measure::TransitionFinder<Skip>(m, signal + q, n - q).Find();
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
