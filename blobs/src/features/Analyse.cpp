// Object analysis: each requested feature's group is computed for every
// selected object whose value is still marked not computed, in one pass
// over the object's runs, and stored whole.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "YObject.h"
#include "blobs/Feret.h"
#include "lists/FeatureTypes.h"
#include "lists/Shared.h"

namespace lumarix::blobs {
namespace {

constexpr short kUnknownFeature = 3003;
constexpr short kNotCalculated = 3013;
constexpr short kNoSelection = 3015;
constexpr float kHalfPi = 1.5707964f;

// Values of one group for one object, in the order of the group's ids.
struct Values {
  // A group that leaves early for want of runs stores these zeros.
  double v[5] = {0, 0, 0, 0, 0};
};

struct GroupInfo {
  int first;    // first id stored
  int count;    // ids stored
  int trigger;  // id whose not-computed value asks for the group; 0: always
};

// Maps an id to the group it is computed with: 9 gives ids 7 to 10. Asking for 30 also stores 29,
// while 29 alone falls through to a group of one, so the average can be had without the variance.
GroupInfo GroupOf(int id) {
  if (id >= 7 && id <= 10) return {7, 4, 7};
  if (id >= 11 && id <= 14) return {11, 4, 11};
  if (id == 15 || id == 16) return {15, 2, 0};
  if (id == 17 || id == 18) return {17, 2, 17};
  if (id == 22 || id == 23) return {22, 2, 22};
  if (id == 24 || id == 25) return {24, 2, 24};
  if (id == 27 || id == 28) return {27, 2, 27};
  if (id == 30) return {29, 2, 30};
  if (id >= 31 && id <= 34) return {31, 4, 31};
  if (id >= 35 && id <= 38) return {35, 4, 35};
  if (id >= 39 && id <= 42) return {39, 4, 39};
  if (id >= 43 && id <= 47) return {43, 5, 0};
  return {id, 1, id};
}

// The selected objects (the first GetNumSelectedObjects of the list).
template <class F>
short ForSelected(YCodedImage* c, F&& f) {
  const int n = c->GetNumSelectedObjects();
  YListItem* it = c->GetFirstObjPtr();
  for (int i = 0; i < n && it; ++i, it = it->next)
    if (short code = f(it)) return code;
  return 0;
}

short ReadAny(YCodedImage* c, YListItem* feature, int number, double& out) {
  if (IsIntegerFeature(c->GetFeatNum(feature))) {
    int v = 0;
    const short code = c->GetObjectFeature(feature, number, v);
    out = v;
    return code;
  }
  float v = 0;
  const short code = c->GetObjectFeature(feature, number, v);
  out = v;
  return code;
}

short WriteAny(YCodedImage* c, YListItem* feature, int number, double v) {
  if (IsIntegerFeature(c->GetFeatNum(feature))) return c->SetObjectFeature(feature, number, static_cast<int>(v));
  return c->SetObjectFeature(feature, number, static_cast<float>(v));
}

// Runs `compute` for every selected object that needs the group and stores
// its values. `compute(object, values)` returns 0 or a code.
template <class F>
short CalcGroup(YCodedImage* c, GroupInfo g, F&& compute) {
  YListItem* records[5] = {};
  for (int k = 0; k < g.count; ++k) records[k] = c->GetFeatPtrByNum(g.first + k);
  YListItem* trigger = g.trigger ? c->GetFeatPtrByNum(g.trigger) : nullptr;
  int index = -1;
  return ForSelected(c, [&](YListItem* item) -> short {
    // Counts skipped objects too, so index stays the object's place in the selection, which is
    // what GeometryOf expects.
    ++index;
    const YObjectData* o = Obj(item);
    if (trigger) {
      double dummy;
      // Only the not-computed code lets the object through: a value already stored is kept, and
      // any other read error skips the object without ending the pass.
      if (ReadAny(c, trigger, o->m_n32ObjNum, dummy) != kNotCalculated) return 0;
    }
    Values values;
    short code;
    if constexpr (std::is_invocable_v<F, YListItem*, Values&>) code = compute(item, values);
    else if constexpr (std::is_invocable_v<F, int, const YObjectData*, Values&>) code = compute(index, o, values);
    else code = compute(o, values);
    if (code) return code;
    // Written only once compute has succeeded, so a failure there leaves this object's values as
    // they were, while objects before it keep their new ones.
    for (int k = 0; k < g.count; ++k)
      if (short code = WriteAny(c, records[k], o->m_n32ObjNum, values.v[k])) return code;
    return 0;
  });
}

// The run geometry of the selected objects, gathered in one walk over
// their runs the first time one call of the analysis needs it (the area,
// largest run, centre and box groups all read it).
struct Geometry {
  // sumX2 is twice the sum of the x coordinates, which keeps it a whole number. The limits start
  // crossed, so xmin > xmax marks an object without runs.
  long long area = 0, sumX2 = 0, sumY = 0;
  int largest = 0;
  long long xmin = std::numeric_limits<long long>::max(), xmax = std::numeric_limits<long long>::min();
  long long ymin = std::numeric_limits<long long>::max(), ymax = std::numeric_limits<long long>::min();
};

// Storage kept per nesting depth of the analysis from call to call (fresh
// large buffers would cost their page faults every time).
constexpr int kKeptDepths = 8;
// One vector per thread and depth, so a nested analysis fills another one and references held by
// the outer call stay valid.
thread_local std::vector<Geometry> tKept[kKeptDepths];
thread_local int tDepth = 0;

// Takes the kept vector of the current depth, or its own one from kKeptDepths levels on. The depth
// is raised after that choice and lowered on destruction, so caches must end in the reverse order
// of their creation; a copy would upset the count and could point into another cache's own vector.
struct GeometryCache {
  std::vector<Geometry> own;
  std::vector<Geometry>* objects;
  bool ready = false;
  GeometryCache() : objects(tDepth < kKeptDepths ? &tKept[tDepth] : &own) { ++tDepth; }
  ~GeometryCache() { --tDepth; }
  GeometryCache(const GeometryCache&) = delete;
  GeometryCache& operator=(const GeometryCache&) = delete;
};

// The cache of the innermost ObjAnalyseObjects running on this thread, null outside of one.
// GeometryOf relies on it being set.
thread_local GeometryCache* tGeometry = nullptr;

// Walks the runs of all selected objects on the first request and afterwards answers from the
// vector. index is a place in the selection, so the selection must not change while the cache is
// in use.
const Geometry& GeometryOf(YCodedImage* c, int index) {
  GeometryCache& cache = *tGeometry;
  if (!cache.ready) {
    cache.ready = true;
    // assign resets every entry, since a kept vector still has the sums of an earlier call, and
    // can reuse the storage it has.
    cache.objects->assign(static_cast<std::size_t>(std::max(0, c->GetNumSelectedObjects())), Geometry{});
    std::size_t i = 0;
    ForSelected(c, [&](YListItem* item) -> short {
      Geometry& g = (*cache.objects)[i++];
      ForEachObjectRun(Obj(item), [&](const YRunData& r) {
        const long long len = r.m_n32Length, x = r.m_n32Start, y = r.m_n32Row;
        g.area += len;
        // Twice the sum of the run's columns, as its length times first plus last. Start 10 and
        // length 4 give (20 + 3) * 4 = 92, twice 10 + 11 + 12 + 13 = 46.
        g.sumX2 += (2 * x + len - 1) * len;
        g.sumY += len * y;
        g.largest = std::max(g.largest, r.m_n32Length);
        g.xmin = std::min(g.xmin, x);
        g.xmax = std::max(g.xmax, x + len - 1);
        g.ymin = std::min(g.ymin, y);
        g.ymax = std::max(g.ymax, y);
      });
      return 0;
    });
  }
  return (*cache.objects)[static_cast<std::size_t>(index)];
}

// Reads needed float features of an object, computing them for all
// selected objects first when they are missing.
short Needed(YCodedImage* c, int number, std::initializer_list<int> ids, float* out) {
  auto readAll = [&]() -> short {
    int k = 0;
    for (int id : ids) {
      if (short code = c->GetObjectFeature(id, number, out[k++])) return code;
    }
    return 0;
  };
  // The features may be there already, from an earlier request or from the work for an object
  // before this one. If not, the nested analysis fills them for the whole selection, so later
  // objects take this short way. Requests chain: 24 needs 22 and 23, which need 19, 20 and 21,
  // which in turn need 5 and 6.
  if (readAll() == 0) return 0;
  for (int id : ids)
    if (short code = ObjAnalyseObjects(c, static_cast<short>(id))) return code;
  return readAll();
}

// Rotated limit box with integer direction (P, Q) and scale k.
void RotatedBox(const YObjectData* o, long long P, long long Q, double k, Values& out) {
  // Projects the runs on u = P * x - Q * y and v = Q * x + P * y, exact in integers; k scales (P,
  // Q) to unit length only at the end. One run of 4 pixels from (0, 0) with P and Q 1 and k 0.7071
  // has u and v from 0 to 3, so both sides are 2.83 and the centre turns back to (1.5, 0).
  long long umin = std::numeric_limits<long long>::max(), umax = std::numeric_limits<long long>::min();
  long long vmin = umin, vmax = umax;
  ForEachObjectRun(o, [&](const YRunData& r) {
    const long long x0 = r.m_n32Start, x1 = x0 + r.m_n32Length - 1, y = r.m_n32Row;
    // Both ends of the run bound it whatever the signs of P and Q.
    const long long ua = P * x0 - Q * y, ub = P * x1 - Q * y;
    const long long va = Q * x0 + P * y, vb = Q * x1 + P * y;
    umin = std::min({umin, ua, ub});
    umax = std::max({umax, ua, ub});
    vmin = std::min({vmin, va, vb});
    vmax = std::max({vmax, va, vb});
  });
  if (umin > umax) return;
  const double uc = static_cast<double>(umin + umax) * 0.5 * k, vc = static_cast<double>(vmin + vmax) * 0.5 * k;
  out.v[0] = k * (static_cast<double>(P) * uc + static_cast<double>(Q) * vc);
  out.v[1] = k * (-static_cast<double>(Q) * uc + static_cast<double>(P) * vc);
  out.v[2] = static_cast<double>(umax - umin + 1) * k;
  out.v[3] = static_cast<double>(vmax - vmin + 1) * k;
}

// The source image's checks for the grey-level features, and every run's
// place in it (rows counted from the strip the image holds).
struct Source {
  YGenericROI* image = nullptr;
  int offset = 0;
  const std::uint8_t* Row(int row) const {
    return static_cast<const std::uint8_t*>(image->GetImagePtr(0, row - offset));
  }
  // Works in 64 bits so that neither the row difference nor start plus length can overflow. A run
  // of length 0 counts as outside.
  bool Holds(const YRunData& r) const {
    const long long y = static_cast<long long>(r.m_n32Row) - offset;
    return r.m_n32Start >= 0 && r.m_n32Length >= 1 && y >= 0 && y < image->GetHeight() &&
           static_cast<long long>(r.m_n32Start) + r.m_n32Length <= image->GetWidth();
  }
};

short GreySource(YCodedImage* c, Source& s, bool notVoid) {
  s.image = c->GetSourceImage();
  s.offset = c->GetYOriginOffset();
  if (!s.image || s.image->GetBitsPerPixel() != 8) return 1402;
  if (notVoid) {
    // The outcome of NotVoid is read from the error state, so that is cleared first; an older
    // error would otherwise be taken for its result. Codes from 1000 up count as failures.
    YOk();
    s.image->NotVoid();
    if (YGetError() >= 1000) return YShortCode(YGetError());
  } else if (!s.image->GetImagePtr(0, 0)) {
    return 1400;
  }
  return 0;
}

// Every run of the object inside the source image (else 1403: the source
// is not the image the runs were built from).
short CheckRuns(const Source& s, const YObjectData* o) {
  bool inside = true;
  // The whole object is checked before a pixel is read, because Row applies no bounds of its own.
  ForEachObjectRun(o, [&](const YRunData& r) { inside = inside && s.Holds(r); });
  return inside ? 0 : 1403;
}

// Adds the records of the whole group first, since CalcGroup looks them up, then computes the
// group. Each case puts its values in the order of the group's ids.
short CalcFeature(YCodedImage* c, int id) {
  const GroupInfo g = GroupOf(id);
  for (int k = 0; k < g.count; ++k) {
    YFeatureData record{};
    c->SetFeatInfo(&record, static_cast<short>(g.first + k));
    if (short code = c->AddFeat(&record, c->GetNumObjects())) return code;
  }
  switch (g.first) {
    case 1: return CalcGroup(c, g, [](const YObjectData* o, Values& v) { return v.v[0] = o->m_n32Class, short(0); });
    case 2: return CalcGroup(c, g, [](const YObjectData* o, Values& v) { return v.v[0] = o->m_n32NumRuns, short(0); });
    case 48: return CalcGroup(c, g, [](const YObjectData* o, Values& v) { return v.v[0] = o->m_n32ObjNum, short(0); });
    case 3:
      return CalcGroup(c, g, [c](int i, const YObjectData*, Values& v) {
        v.v[0] = static_cast<double>(GeometryOf(c, i).area);
        return short(0);
      });
    case 4:
      return CalcGroup(c, g, [c](int i, const YObjectData*, Values& v) {
        v.v[0] = GeometryOf(c, i).largest;
        return short(0);
      });
    case 5:
    case 6:
      return CalcGroup(c, g, [c, id = g.first](int i, const YObjectData*, Values& v) {
        const Geometry& m = GeometryOf(c, i);
        // sumX2 is doubled, hence the 2 in the divisor: 92 / (2 * 4) puts the centre of columns 10
        // to 13 at 11.5.
        if (m.area > 0)
          v.v[0] = id == 5 ? static_cast<double>(m.sumX2) / (2.0 * static_cast<double>(m.area))
                           : static_cast<double>(m.sumY) / static_cast<double>(m.area);
        return short(0);
      });
    case 7:
      return CalcGroup(c, g, [c](int i, const YObjectData*, Values& v) {
        const Geometry& m = GeometryOf(c, i);
        if (m.xmin > m.xmax) return short(0);
        v.v[0] = static_cast<double>(m.xmin + m.xmax) / 2.0;
        v.v[1] = static_cast<double>(m.ymin + m.ymax) / 2.0;
        v.v[2] = static_cast<double>(m.xmax - m.xmin + 1);
        v.v[3] = static_cast<double>(m.ymax - m.ymin + 1);
        return short(0);
      });
    case 11:
      return CalcGroup(c, g, [](const YObjectData* o, Values& v) {
        RotatedBox(o, 1, 1, 0.70710677f, v);
        return short(0);
      });
    case 31:
      return CalcGroup(c, g, [](const YObjectData* o, Values& v) {
        // 169 / 408 is close to the tangent of 22.5 degrees, and the factor is 1 / sqrt(408 * 408
        // + 169 * 169). Group 35 swaps the two numbers for 67.5 degrees.
        RotatedBox(o, 408, 169, 0.002264409f, v);
        return short(0);
      });
    case 35:
      return CalcGroup(c, g, [](const YObjectData* o, Values& v) {
        RotatedBox(o, 169, 408, 0.002264409f, v);
        return short(0);
      });
    case 39: {
      const long long P = c->GetLimitCos(), Q = c->GetLimitSin();
      return CalcGroup(c, g, [P, Q](const YObjectData* o, Values& v) {
        RotatedBox(o, P, Q, 1.0 / 65536.0, v);
        return short(0);
      });
    }
    case 15:
      return CalcGroup(c, g, [](const YObjectData* o, Values& v) {
        bool any = false;
        ForEachObjectRun(o, [&](const YRunData& r) {
          // Strictly less, so of several runs in the top row the first one met gives the point.
          if (!any || r.m_n32Row < v.v[1]) {
            v.v[0] = r.m_n32Start;
            v.v[1] = r.m_n32Row;
            any = true;
          }
        });
        return short(0);
      });
    case 17: {
      Source s;
      if (short code = GreySource(c, s, false)) return code;
      return CalcGroup(c, g, [&s](const YObjectData* o, Values& v) -> short {
        if (short code = CheckRuns(s, o)) return code;
        int lo = 32767, hi = 0;
        ForEachObjectRun(o, [&](const YRunData& r) {
          const std::uint8_t* p = s.Row(r.m_n32Row) + r.m_n32Start;
          for (int i = 0; i < r.m_n32Length; ++i) {
            lo = std::min<int>(lo, p[i]);
            hi = std::max<int>(hi, p[i]);
          }
        });
        v.v[0] = lo;
        v.v[1] = hi;
        return 0;
      });
    }
    case 29: {
      Source s;
      if (short code = GreySource(c, s, true)) return code;
      const bool variance = g.count == 2;
      return CalcGroup(c, g, [&s, variance](const YObjectData* o, Values& v) -> short {
        if (short code = CheckRuns(s, o)) return code;
        unsigned long long sum = 0, sum2 = 0, area = 0;
        ForEachObjectRun(o, [&](const YRunData& r) {
          const std::uint8_t* p = s.Row(r.m_n32Row) + r.m_n32Start;
          for (int i = 0; i < r.m_n32Length; ++i) {
            sum += p[i];
            sum2 += static_cast<unsigned>(p[i]) * p[i];
          }
          area += static_cast<unsigned>(r.m_n32Length);
        });
        if (area == 0) return 0;
        const double average = static_cast<double>(sum) / static_cast<double>(area);
        v.v[0] = average;
        // The mean of the squares less the square of the mean: greys 10 and 20 give 250 - 225 =
        // 25.
        if (variance) v.v[1] = static_cast<double>(sum2) / static_cast<double>(area) - average * average;
        return 0;
      });
    }
    case 27: {
      Source s;
      if (short code = GreySource(c, s, false)) return code;
      return CalcGroup(c, g, [&s](const YObjectData* o, Values& v) -> short {
        if (short code = CheckRuns(s, o)) return code;
        // Exact integer sums (the runs of one row may come in any order).
        long long X = 0, Y = 0, G = 0;
        ForEachObjectRun(o, [&](const YRunData& r) {
          const std::uint8_t* p = s.Row(r.m_n32Row) + r.m_n32Start;
          long long sx = 0, sg = 0;
          for (int i = 0; i < r.m_n32Length; ++i) {
            sx += static_cast<long long>(r.m_n32Start + i) * p[i];
            sg += p[i];
          }
          X += sx;
          Y += static_cast<long long>(r.m_n32Row) * sg;
          G += sg;
        });
        // An object whose pixels are all 0 has no weight and keeps the centre (0, 0). Greys 1 and
        // 3 at columns 10 and 11 give (10 + 33) / 4 = 10.75.
        if (G != 0) {
          v.v[0] = static_cast<double>(X) / static_cast<double>(G);
          v.v[1] = static_cast<double>(Y) / static_cast<double>(G);
        }
        return 0;
      });
    }
    case 19:
      return CalcGroup(c, g, [c](const YObjectData* o, Values& v) -> short {
        float gy;
        if (short code = Needed(c, o->m_n32ObjNum, {6}, &gy)) return code;
        float sum = 0.0f, area = 0.0f;
        ForEachObjectRun(o, [&](const YRunData& r) {
          const float d = static_cast<float>(r.m_n32Row) - gy;
          sum += static_cast<float>(r.m_n32Length) * d * d;
          area += static_cast<float>(r.m_n32Length);
        });
        v.v[0] = area > 0 ? sum / area : 0.0f;
        return 0;
      });
    case 20:
      return CalcGroup(c, g, [c](const YObjectData* o, Values& v) -> short {
        float gx;
        if (short code = Needed(c, o->m_n32ObjNum, {5}, &gx)) return code;
        long long xmin = std::numeric_limits<long long>::max(), xmax = std::numeric_limits<long long>::min();
        float area = 0.0f;
        ForEachObjectRun(o, [&](const YRunData& r) {
          xmin = std::min<long long>(xmin, r.m_n32Start);
          xmax = std::max<long long>(xmax, static_cast<long long>(r.m_n32Start) + r.m_n32Length - 1);
          area += static_cast<float>(r.m_n32Length);
        });
        if (xmin > xmax) return 0;
        // Pixels per column, as differences along the columns.
        std::vector<long long> count(static_cast<std::size_t>(xmax - xmin + 2), 0);
        ForEachObjectRun(o, [&](const YRunData& r) {
          // A run adds 1 at its first column and takes it back one past its last, so the running
          // sum below is the pixel count of each column. Runs 10 to 13 and 12 to 13 give 1, 1, 2,
          // 2. A run ending at xmax writes one past it, which is why the vector has one entry more
          // than the width.
          ++count[static_cast<std::size_t>(r.m_n32Start - xmin)];
          --count[static_cast<std::size_t>(r.m_n32Start - xmin + r.m_n32Length)];
        });
        float sum = 0.0f;
        long long running = 0;
        for (long long x = xmin; x <= xmax; ++x) {
          running += count[static_cast<std::size_t>(x - xmin)];
          const float d = static_cast<float>(x) - gx;
          sum += static_cast<float>(running) * d * d;
        }
        v.v[0] = sum / area;
        return 0;
      });
    case 21:
      return CalcGroup(c, g, [c](const YObjectData* o, Values& v) -> short {
        float gc[2];
        if (short code = Needed(c, o->m_n32ObjNum, {5, 6}, gc)) return code;
        float sum = 0.0f, area = 0.0f;
        ForEachObjectRun(o, [&](const YRunData& r) {
          const float len = static_cast<float>(r.m_n32Length);
          // Twice the run's mean x offset is len + 2 * start - 1 - 2 * gx. The 1 can be left out
          // because it would only multiply the row offsets weighted by length, and these add up to
          // 0 about the mean row, apart from rounding. The doubling is divided out at the end.
          sum += (len * (static_cast<float>(r.m_n32Row) - gc[1])) *
                 ((len + 2.0f * static_cast<float>(r.m_n32Start)) - 2.0f * gc[0]);
          area += len;
        });
        v.v[0] = area > 0 ? sum / (2.0f * area) : 0.0f;
        return 0;
      });
    case 22:
      return CalcGroup(c, g, [c](const YObjectData* o, Values& v) -> short {
        float s[3];
        if (short code = Needed(c, o->m_n32ObjNum, {19, 20, 21}, s)) return code;
        // The two eigenvalues of the matrix with variances 19 and 20 and covariance 21, larger
        // first. Variances 4 and 1 without covariance give m 2.5 and r 1.5, so 4 and 1 again.
        // Rounding can push the root's argument below 0, hence the max.
        const float m = (s[0] + s[1]) / 2.0f;
        const float r = std::sqrt(std::max(0.0f, m * m - s[0] * s[1] + s[2] * s[2]));
        v.v[0] = m + r;
        v.v[1] = m - r;
        return 0;
      });
    case 24:
      return CalcGroup(c, g, [c](const YObjectData* o, Values& v) -> short {
        float s[2];
        if (short code = Needed(c, o->m_n32ObjNum, {22, 23}, s)) return code;
        // Along an axis of a filled ellipse the variance is the squared half axis over 4, so 4
        // times its root is the full axis length.
        v.v[0] = 4.0f * std::sqrt(std::max(0.0f, s[0]));
        v.v[1] = 4.0f * std::sqrt(std::max(0.0f, s[1]));
        return 0;
      });
    case 26:
      return CalcGroup(c, g, [c](const YObjectData* o, Values& v) -> short {
        float s[4];
        if (short code = Needed(c, o->m_n32ObjNum, {19, 20, 21, 22}, s)) return code;
        float theta;
        // Direction of the larger eigenvalue, counterclockwise on screen. Row and column variances
        // of 2 with covariance 1 have eigenvalue 3, so atan(-1) leads to 135 degrees. Without
        // covariance the axis lies along the greater variance, and equal variances give 0.
        if (s[2] != 0.0f) theta = kHalfPi - std::atan((s[0] - s[3]) / s[2]);
        else theta = s[0] > s[1] ? kHalfPi : 0.0f;
        v.v[0] = YFromRadians(theta);
        return 0;
      });
    case 43: {
      // One vector serves every object in turn; it must outlive the CalcGroup call, whose compute
      // holds it by reference.
      YPathVector hull;
      return CalcGroup(c, g, [c, &hull](YListItem* item, Values& v) -> short {
        c->ObjectConvexHull(item, &hull);
        if (YGetError() >= 1000) return YShortCode(YGetError());
        float w, h, cx, cy, angle;
        if (short code = FeretBox(&hull, w, h, cx, cy, angle)) return code;
        v.v[0] = cx;
        v.v[1] = cy;
        v.v[2] = w;
        v.v[3] = h;
        v.v[4] = YFromRadians(angle);
        return 0;
      });
    }
    default: return kUnknownFeature;
  }
}

}  // namespace
}  // namespace lumarix::blobs

using namespace lumarix::blobs;

// Computes the groups of up to ten requested ids for the selected objects; 0 marks an unused slot.
// The first failure ends the work, and groups finished before it stay stored. Without a selected
// object nothing is computed and kNoSelection is raised.
short ObjAnalyseObjects(YCodedImage* coded, short f1, short f2, short f3, short f4, short f5, short f6, short f7,
                        short f8, short f9, short f10) {
  short r = 0;
  // One geometry walk serves every group of this call (and nested calls
  // have their own).
  GeometryCache cache;
  GeometryCache* outer = tGeometry;
  tGeometry = &cache;
  // Declared after cache, so it is destroyed first and tGeometry never points at a destroyed
  // cache.
  struct Restore {
    GeometryCache* outer;
    ~Restore() { tGeometry = outer; }
  } restore{outer};
  if (coded->GetNumSelectedObjects() <= 0) {
    YSetError(kNoSelection);
  } else {
    // A group is computed once per call, however many of its ids are
    // asked for: the groups without a trigger (the Feret box, the contour
    // point) would compute every object again for each id, to the same
    // values, and the others would only read their triggers again. A group
    // is its first id and its size (29 alone is the grey average, 29 with
    // 30 the variance group).
    int done[10] = {}, numDone = 0;
    for (short id : {f1, f2, f3, f4, f5, f6, f7, f8, f9, f10}) {
      if (id == 0 || r != 0) continue;
      if (static_cast<unsigned>(id - 1) > 47u) {
        r = kUnknownFeature;
        continue;
      }
      const GroupInfo g = GroupOf(id);
      // Counts are at most 5, so first * 8 + count is a unique key: id 29 gives 233 and id 30
      // gives 234.
      const int group = g.first * 8 + g.count;
      if (std::find(done, done + numDone, group) != done + numDone) continue;
      r = CalcFeature(coded, id);
      done[numDone++] = group;
    }
    YOk();
    YSetError(r);
    if (r == 0) return YShortCode(YOk());
  }
  return YShortCode(YTraceError("ObjAnalyseObjects"));
}
