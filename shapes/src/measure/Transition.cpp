// Edge transitions: integer-step profiles across a sensor segment with a
// thickness band, moving-sum smoothing, central differences, runs beyond a
// threshold and the choice of one of them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "YGauge.h"
#include "YUnits.h"
#include "core/Frame.h"
#include "io/Body.h"

namespace {

// Integer floor and ceiling divisions of wide products (coordinates and
// segment lengths of 32 bits each), saturated to +-2^62.
long long FloorDiv(__int128 a, __int128 b) {
  // Operands of 62 bits or fewer (all that real segments give) divide in
  // 64 bits, where the wide division would call a library routine.
  constexpr __int128 kNarrow = static_cast<__int128>(1) << 62;
  if (a > -kNarrow && a < kNarrow && b > -kNarrow && b < kNarrow) {
    const long long x = static_cast<long long>(a), y = static_cast<long long>(b);
    const long long q = x / y;
    return (x % y != 0) && ((x < 0) != (y < 0)) ? q - 1 : q;
  }
  __int128 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  const __int128 big = static_cast<__int128>(1) << 62;
  return static_cast<long long>(q > big ? big : q < -big ? -big : q);
}
long long CeilDiv(__int128 a, __int128 b) { return -FloorDiv(-a, b); }
using Wide = __int128;

// Samples kept beyond either end of the part of a segment in the image. A
// smoothing that reaches further (over 2048 samples wide) spreads the
// image's ends further out than is kept: transitions that far outside the
// image are not reported.
constexpr long long kMaxProfileMargin = 1024;

}  // namespace

YTransition::YTransition(float tolerance, float angle) {
  m_Tolerance.Set(YPoint(0, 0), 1.0f, 0.0f);
  SetTolerance(tolerance, angle);
}

void YTransition::SetTolerance(float tolerance, float angle) {
  m_Tolerance.Set(m_Tolerance.GetCenter(), 2 * tolerance, angle);
}

void YTransition::SetThickness(unsigned v) {
  if (v == 0) {
    lumarix::core::Fail(1011, "YTransition::SetThickness");
    return;
  }
  m_un32Thickness = v;
}

void YTransition::ConstrainHV(int& x0, int& y0, int& x1, int& y1) {
  const long long dx = static_cast<long long>(x1) - x0, dy = static_cast<long long>(y1) - y0;
  const double len = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
  const int half = static_cast<int>(static_cast<long long>(len) >> 1);
  if (std::llabs(dx) < std::llabs(dy)) {
    x0 = x1 = static_cast<int>((static_cast<long long>(x0) + x1) >> 1);
    const int c = static_cast<int>((static_cast<long long>(y0) + y1) >> 1), s = y0 < y1 ? half : -half;
    y0 = c - s, y1 = c + s;
  } else {
    y0 = y1 = static_cast<int>((static_cast<long long>(y0) + y1) >> 1);
    const int c = static_cast<int>((static_cast<long long>(x0) + x1) >> 1), s = x0 < x1 ? half : -half;
    x0 = c - s, x1 = c + s;
  }
}

void YTransition::SampleProfile(YROI<unsigned char>* roi) {
  m_un32Gain = m_un32Thickness;
  // Every kept sample is written below, so the vector keeps its old
  // contents until then (no zeroing); a profile that is not taken is empty.
  struct EmptyUnlessTaken {
    std::vector<std::int32_t>& profile;
    bool taken = false;
    ~EmptyUnlessTaken() {
      if (!taken) profile.clear();
    }
  } result{m_Profile};
  m_ProfileFirst = 0, m_ProfileSteps = 0;
  YGenericROI* top = roi ? roi->GetTopParent() : nullptr;
  if (!top || m_un32Thickness == 0) return;
  const unsigned char* base = static_cast<const unsigned char*>(top->GetImagePtr(0, 0));
  if (!base) return;
  const long long W = top->GetWidth(), H = top->GetHeight(), pitch = top->GetRowPitch();
  const long long dx = static_cast<long long>(m_n32X1) - m_n32X0, dy = static_cast<long long>(m_n32Y1) - m_n32Y0;
  const long long n = std::max(std::llabs(dx), std::llabs(dy));
  if (n == 0 || W <= 0 || H <= 0) return;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const long long t = m_un32Thickness, half = t / 2;
  const long long a0 = xMajor ? m_n32X0 : m_n32Y0, da = xMajor ? dx : dy, A = (xMajor ? W : H) - 1;
  const long long b0 = (xMajor ? m_n32Y0 : m_n32X0) - half, db = xMajor ? dy : dx, B = (xMajor ? H : W) - 1;
  long long m = 0, l = n;
  if (da > 0) m = std::max(m, -a0), l = std::min(l, A - a0);
  else m = std::max(m, a0 - A), l = std::min(l, a0);
  // The band must end at least a pixel before the last row or column.
  if (db > 0) {
    m = std::max(m, CeilDiv(-Wide{b0} * n, db));
    l = std::min(l, FloorDiv(Wide{B - b0 - t} * n, db));
  } else if (db < 0) {
    m = std::max(m, CeilDiv(-Wide{B - b0 - t} * n, -db));
    l = std::min(l, FloorDiv(Wide{b0} * n, -db));
  } else if (b0 < 0 || b0 + t > B) {
    return;
  }
  // The minor coordinate follows the segment to the nearest pixel, so the
  // sampled pixels straddle the ideal segment instead of trailing it.
  auto bandAt = [&](long long i) { return b0 + FloorDiv(2 * Wide{i} * db + n, 2 * Wide{n}); };
  auto inside = [&](long long band) { return band >= 0 && band + t <= B; };
  long long bandM = bandAt(m), bandL = bandAt(l);
  if (m < l && !inside(bandM)) bandM = bandAt(++m);
  if (m < l && !inside(bandL)) bandL = bandAt(--l);
  if (m >= l || !inside(bandM) || !inside(bandL)) return;
  // Only the samples in the image (no more than its width or height) and a
  // margin either side are kept: beyond them the segment's samples repeat
  // the end values, and smoothing reads past the ends the same way. The
  // margin covers the smoothing's reach and the derivative's step, so the
  // kept samples are what the whole segment would give there.
  const long long reach = m_un32Smoothing > 1 ? m_un32Smoothing / 2 : 0;
  const long long margin = std::min(reach, kMaxProfileMargin) + 2;
  const long long lo = std::max(0LL, m - margin), hi = std::min(n, l + margin);
  m_Profile.resize(static_cast<std::size_t>(hi - lo + 1));
  result.taken = true;
  m_ProfileFirst = lo, m_ProfileSteps = n;
  const long long sa = da > 0 ? 1 : -1;
  std::int32_t* out = m_Profile.data() + (m - lo);
  // bandAt(i) = b0 + floor((2 i db + n) / 2n), stepped: quotient q and
  // remainder r of num = 2 i db + n by 2n.
  const long long den = 2 * n, step = 2 * db;
  const Wide num0 = 2 * Wide{m} * db + n;
  long long q = bandM - b0, r = static_cast<long long>(num0 - Wide{q} * den);
  const long long bandStep = xMajor ? pitch : 1;
  const long long majorStep = xMajor ? sa : sa * pitch, minorStep = xMajor ? pitch : 1;
  const unsigned char* p = base + (xMajor ? (b0 + q) * pitch + (a0 + sa * m) : (a0 + sa * m) * pitch + (b0 + q));
  // |step| <= den keeps r + step within [0, 2 den) going down and
  // [-den, den) going up: one correction toward one side.
  auto walk = [&](auto read, auto down) {
    for (long long i = m; i <= l; ++i) {
      out[i - m] = read(p);
      p += majorStep;
      r += step;
      if constexpr (decltype(down)::value) {
        const bool move = r >= den;
        r = move ? r - den : r;
        p = move ? p + minorStep : p;
      } else {
        const bool move = r < 0;
        r = move ? r + den : r;
        p = move ? p - minorStep : p;
      }
    }
  };
  auto read1 = [](const unsigned char* q) { return static_cast<std::int32_t>(*q); };
  auto readBand = [t, bandStep](const unsigned char* q) {
    std::int32_t v = 0;
    for (long long k = 0; k < t; ++k, q += bandStep) v += *q;
    return v;
  };
  using Down = std::true_type;
  using Up = std::false_type;
  if (t < 2) step >= 0 ? walk(read1, Down{}) : walk(read1, Up{});
  else step >= 0 ? walk(readBand, Down{}) : walk(readBand, Up{});
  std::int32_t* kept = m_Profile.data();
  for (long long i = lo; i < m; ++i) kept[i - lo] = out[0];
  for (long long i = l + 1; i <= hi; ++i) kept[i - lo] = out[l - m];
}

void YTransition::Smooth() {
  const unsigned w = m_un32Smoothing;
  if (w < 2 || m_Profile.empty()) return;
  m_un32Gain = static_cast<unsigned>(std::min<unsigned long long>(1ull * m_un32Gain * w, 0xFFFFFFFFull));
  const long long h = w / 2, N = static_cast<long long>(m_Profile.size());
  std::vector<long long> prefix(static_cast<std::size_t>(N + 1), 0);
  for (long long i = 0; i < N; ++i) prefix[i + 1] = prefix[i] + m_Profile[i];
  std::vector<std::int32_t> out(static_cast<std::size_t>(N));
  for (long long i = 0; i < N; ++i) {
    const long long lo = i - h, hi = i + h;
    long long s = 0;
    const long long a = std::max(lo, 0LL), b = std::min(hi, N - 1);
    if (a <= b) s = prefix[b + 1] - prefix[a];
    if (lo < 0) s += (0 - lo) * static_cast<long long>(m_Profile[0]);
    if (hi > N - 1) s += (hi - (N - 1)) * static_cast<long long>(m_Profile[N - 1]);
    out[i] = static_cast<std::int32_t>(std::clamp<long long>(s, INT32_MIN, INT32_MAX));
  }
  m_Profile.swap(out);
}

void YTransition::Derive() {
  const std::size_t N = m_Profile.size();
  // Every sample is written below: no zeroing first.
  m_Derivative.resize(N);
  if (N < 2) {
    std::fill(m_Derivative.begin(), m_Derivative.end(), 0);
    return;
  }
  const std::int32_t* p = m_Profile.data();
  std::int32_t* d = m_Derivative.data();
  d[0] = p[1] - p[0];
  for (std::size_t i = 1; i + 1 < N; ++i) d[i] = p[i + 1] - p[i - 1];
  d[N - 1] = p[N - 1] - p[N - 2];
}

void YTransition::FindPeaks(const std::vector<std::int32_t>& v, int lowLevel, int highLevel) {
  m_Peaks.clear();
  const long long g = m_un32Gain;
  if (g == 0) return;
  // Levels and limits scaled by the gain, saturated (a file can hold any
  // threshold, limit, thickness or smoothing).
  auto scaled = [g](long long v) {
    const __int128 p = static_cast<__int128>(v) * g;
    const __int128 big = static_cast<__int128>(1) << 40;  // beyond any 32-bit sample
    return static_cast<long long>(p > big ? big : p < -big ? -big : p);
  };
  const long long low = scaled(lowLevel), high = scaled(highLevel);
  const long long minAmp = scaled(m_un32MinAmplitude), minArea = scaled(m_un32MinArea);
  const std::size_t N = v.size();
  const std::int32_t* data = v.data();
  int state = 0;  // -1 in a low run, +1 in a high run
  std::size_t start = 0;
  __int128 extreme = 0, sum = 0, moment = 0;
  auto abs128 = [](__int128 v) { return v < 0 ? -v : v; };
  auto open = [&](std::size_t i, int s, long long d) { state = s, start = i, extreme = d, sum = d, moment = d; };
  // low <= x <= high as one unsigned comparison (levels within +-2^40, so
  // the differences fit); with low above high no sample lies between.
  const unsigned long long width = low <= high ? static_cast<unsigned long long>(high - low) : 0;
  const bool between = low <= high;
  auto quiet = [&](std::size_t k) { return static_cast<unsigned long long>(data[k] - low) <= width; };
  for (std::size_t i = 0; i < N; ++i) {
    if (state == 0 && between) {
      // Most samples lie between the levels and open no run: passed over
      // four at a time, then one by one.
      while (i + 4 <= N && (quiet(i) & quiet(i + 1) & quiet(i + 2) & quiet(i + 3))) i += 4;
      while (i < N && quiet(i)) ++i;
      if (i == N) break;
    }
    const long long x = data[i];
    if (state < 0 && x < low) {
      const long long d = x - low;
      extreme = std::min<__int128>(extreme, d), sum += d, moment += sum;
      continue;
    }
    if (state > 0 && x > high) {
      const long long d = x - high;
      extreme = std::max<__int128>(extreme, d), sum += d, moment += sum;
      continue;
    }
    if (state != 0) {
      // Runs that touch the first sample are not transitions.
      if (start > 0 && abs128(extreme) >= minAmp && abs128(sum) >= minArea) {
        YPeak p{};
        p.Start = static_cast<std::uint32_t>(start);
        p.Length = static_cast<std::uint32_t>(i - start);
        p.Center =
            sum != 0
                ? static_cast<float>(static_cast<double>(i) - static_cast<double>(moment) / static_cast<double>(sum))
                : static_cast<float>((start + i - 1) / 2.0);
        p.Amplitude = static_cast<std::int32_t>(std::min<__int128>(abs128(extreme) / g, 0x7FFFFFFF));
        p.Area = static_cast<std::int32_t>(std::min<__int128>(abs128(sum) / g, 0x7FFFFFFF));
        m_Peaks.push_back(p);
      }
      state = 0;
    }
    if (x < low) open(i, -1, x - low);
    else if (x > high) open(i, +1, x - high);
  }
}

void YTransition::Detect(YROI<unsigned char>* roi, int x0, int y0, int x1, int y1) {
  m_n32X0 = x0, m_n32Y0 = y0, m_n32X1 = x1, m_n32Y1 = y1;
  if (m_un32Thickness == 0) {
    // Only a file can bring it: no band, no measurement.
    m_Profile.clear(), m_Derivative.clear(), m_Peaks.clear();
    m_ProfileFirst = 0, m_ProfileSteps = 0;
    m_un32Chosen = 0xFFFFFFFFu;
    lumarix::core::Fail(1011, "YTransition::Detect");
    return;
  }
  SampleProfile(roi);
  if (m_un32Smoothing > 1) Smooth();
  const int T = std::clamp(m_n32Threshold, -(1 << 30), 1 << 30);
  switch (m_eType) {
    case MSR_DARK_TO_LIGHT: Derive(), FindPeaks(m_Derivative, -256, T); break;
    case MSR_LIGHT_TO_DARK: Derive(), FindPeaks(m_Derivative, -T, 256); break;
    case MSR_ANY_EDGE: Derive(), FindPeaks(m_Derivative, -T, T); break;
    case MSR_DARK_RUN: FindPeaks(m_Profile, T, 256); break;
    case MSR_LIGHT_RUN: FindPeaks(m_Profile, 0, T); break;
    default:
      // No search: the previous transitions are no result of this one.
      m_Peaks.clear();
      break;
  }
  m_un32Chosen = 0xFFFFFFFFu;
  const unsigned N = static_cast<unsigned>(m_Peaks.size());
  if (N == 0) return;
  switch (m_eChoice) {
    case MSR_NTH_FROM_BEGIN:
      if (m_un32Index < N) m_un32Chosen = m_un32Index;
      break;
    case MSR_NTH_FROM_END:
      if (m_un32Index < N) m_un32Chosen = N - 1 - m_un32Index;
      break;
    case MSR_LARGEST_AMPLITUDE: {
      std::int32_t best = 0;
      for (unsigned i = 0; i < N; ++i)
        if (m_Peaks[i].Amplitude >= best) best = m_Peaks[i].Amplitude, m_un32Chosen = i;
      break;
    }
    case MSR_LARGEST_AREA: {
      std::int32_t best = 0;
      for (unsigned i = 0; i < N; ++i)
        if (m_Peaks[i].Area >= best) best = m_Peaks[i].Area, m_un32Chosen = i;
      break;
    }
    case MSR_CLOSEST: {
      // The middle of the whole segment, in the kept samples' indices.
      const float mid =
          static_cast<float>(static_cast<double>(m_ProfileSteps) / 2 - static_cast<double>(m_ProfileFirst));
      float best = std::numeric_limits<float>::max();
      for (unsigned i = 0; i < N; ++i) {
        const float d = std::fabs(m_Peaks[i].Center - mid);
        if (d <= best) best = d, m_un32Chosen = i;
      }
      break;
    }
    case MSR_ALL: m_un32Chosen = 0; break;
    default: break;
  }
}

YPoint YTransition::GetMeasuredPoint(unsigned i) {
  if (i == 0xFFFFFFFFu) {
    if (!GetValid()) {
      YSetError(12007);
      return m_Tolerance.GetCenter();
    }
    i = m_un32Chosen;
  }
  if (i >= m_Peaks.size() || m_Profile.size() < 2) {
    YSetError(1011);
    return m_Tolerance.GetCenter();
  }
  const long long n = m_ProfileSteps;
  const double c = m_Peaks[i].Center + static_cast<double>(m_ProfileFirst);
  const long long dx = static_cast<long long>(m_n32X1) - m_n32X0, dy = static_cast<long long>(m_n32Y1) - m_n32Y0;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const long long db = xMajor ? dy : dx;
  // Along the major axis the exact fraction; across it, between the
  // pixels the profile actually read.
  const long long k = static_cast<long long>(std::floor(c));
  const double f = c - k;
  // The minor pixels of steps k and k + 1: the second from the first's
  // remainder (|2 db| <= 2n moves the quotient by one at most), unless the
  // first was saturated.
  const Wide num = 2 * Wide{k} * db + n, den = 2 * Wide{n};
  const long long q0 = FloorDiv(num, den);
  long long q1;
  if (q0 > -(1LL << 62) + 1 && q0 < (1LL << 62) - 1) {
    const Wide r1 = num - Wide{q0} * den + 2 * Wide{db};
    q1 = q0 + (r1 >= den ? 1 : 0) - (r1 < 0 ? 1 : 0);
  } else {
    q1 = FloorDiv(num + 2 * Wide{db}, den);
  }
  const double minor = (1 - f) * static_cast<double>(q0) + f * static_cast<double>(q1);
  const double major = (xMajor ? dx : dy) * c / n;
  const double x = m_n32X0 + (xMajor ? major : minor), y = m_n32Y0 + (xMajor ? minor : major);
  return YPoint(static_cast<float>(x), static_cast<float>(y));
}

YPeak YTransition::GetMeasuredPeak(unsigned i) {
  if (i == 0xFFFFFFFFu) {
    if (!GetValid()) {
      lumarix::core::Fail(12007, "YTransition::GetMeasuredPeak");
      return YPeak{};
    }
    i = m_un32Chosen;
  }
  if (i >= m_Peaks.size()) {
    lumarix::core::Fail(1011, "YTransition::GetMeasuredPeak");
    return YPeak{};
  }
  // Kept as indices of the kept samples; reported from the segment's start.
  YPeak p = m_Peaks[i];
  const long long first = m_ProfileFirst;
  p.Start = static_cast<std::uint32_t>(std::min<long long>(p.Start + first, 0xFFFFFFFFLL));
  p.Center = static_cast<float>(static_cast<double>(p.Center) + static_cast<double>(first));
  return p;
}

float YTransition::GetProfileCenter(unsigned i) const { return i < m_Peaks.size() ? m_Peaks[i].Center : 0.0f; }

void YTransition::Serialize(void* file, int save, unsigned version) {
  YOk();
  lumarix::shapes::Body b(file, save);
  std::int32_t choice = m_eChoice, type = m_eType;
  b.I32(choice).I32(type);
  if (!b.ok()) return;
  YLine tol = m_Tolerance;
  tol.Serialize(file, save, version);
  if (YGetError() >= 1000) return;
  std::uint32_t minAmp = m_un32MinAmplitude, minArea = m_un32MinArea, smoothing = m_un32Smoothing,
                thickness = m_un32Thickness, index = m_un32Index;
  std::int32_t threshold = m_n32Threshold, hv = m_bHV;
  b.U32(minAmp).U32(minArea).U32(smoothing).U32(thickness).I32(threshold).U32(index).I32(hv);
  if (!b.ok() || save) return;
  m_eChoice = static_cast<MSR_TRANSITION_CHOICE>(choice);
  m_eType = static_cast<MSR_TRANSITION_TYPE>(type);
  m_Tolerance = tol;
  m_un32MinAmplitude = minAmp, m_un32MinArea = minArea, m_un32Smoothing = smoothing;
  m_un32Thickness = thickness, m_un32Index = index, m_n32Threshold = threshold, m_bHV = hv;
}
