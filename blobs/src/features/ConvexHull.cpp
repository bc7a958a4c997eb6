// Convex hull of an object from the end pixels of its runs. The hull is the
// strict one (no collinear or repeated points), from the lowest point in
// (x, y) order, counterclockwise on screen. The leftmost and rightmost
// pixel of each row, in row order, give it in one pass of the monotone
// chain: gathered as the runs come when they come row by row, else (runs
// of objects merged while they were built) in a slot per row. Flat objects
// (every point on one line) and runs spread over many more rows than they
// are take the general way: the points are split by the line from the
// leftmost to the rightmost point, and each side is sorted and reduced to
// its convex chain.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "YObject.h"
#include "lists/Shared.h"

namespace {

bool Less(const YPath& a, const YPath& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

// True when c does not turn away from a -> b (collinear points count).
bool Turn(const YPath& a, const YPath& b, const YPath& c) {
  return static_cast<long long>(a.x - b.x) * (b.y - c.y) >= static_cast<long long>(a.y - b.y) * (b.x - c.x);
}

// The general way over the n points of A, in place; returns the hull's size.
int HullBySorting(YPath* A, int n) {
  if (n == 0) return 0;
  int imin = 0, imax = 0;
  for (int i = 1; i < n; ++i) {
    if (Less(A[i], A[imin]))
      imin = i;
    else if (Less(A[imax], A[i]))
      imax = i;
  }
  std::swap(A[0], A[imin]);
  if (imax == 0) imax = imin;
  std::swap(A[n - 1], A[imax]);
  const YPath L = A[0], U = A[n - 1];

  int i = 1, j = n - 2;
  while (i <= j) {
    while (!Turn(U, L, A[i])) ++i;
    while (!Turn(L, U, A[j])) --j;
    if (i < j) {
      std::swap(A[i], A[j]);
      ++i;
      --j;
    } else if (i == j) {
      if (i < n - 1)
        ++i;
      else
        --j;
    }
  }
  const int m = j + 1;
  std::swap(A[m], A[n - 1]);

  int k = 0;
  if (i > 1) {
    std::sort(A, A + i, Less);
    for (int t = 1; t < i; ++t) {
      while (k > 0 && Turn(A[k - 1], A[k], A[t])) --k;
      A[++k] = A[t];
    }
    while (k > 0 && Turn(A[k - 1], A[k], U)) --k;
  }
  int top = n - 1;
  if (j + 2 < n) {
    std::sort(A + m, A + n, [](const YPath& a, const YPath& b) { return Less(b, a); });
    top = m;
    for (int t = j + 2; t < n; ++t) {
      while (top > m && Turn(A[top - 1], A[top], A[t])) --top;
      A[++top] = A[t];
    }
    while (top > m && Turn(A[top - 1], A[top], L)) --top;
  }
  int out = k + 1;
  for (int t = m; t <= top; ++t) A[out++] = A[t];
  return out;
}

long long Cross(const YPath& o, const YPath& a, const YPath& b) {
  return static_cast<long long>(a.x - o.x) * (b.y - o.y) - static_cast<long long>(a.y - o.y) * (b.x - o.x);
}

// Storage kept per thread from hull to hull (a fresh buffer per object
// would cost its allocation every time); a large one is let go after use.
template <class T>
class Kept {
 public:
  explicit Kept(std::vector<T>& v) : v_(v) {}
  ~Kept() {
    if (v_.capacity() > kLetGo) std::vector<T>().swap(v_);
  }
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;
  std::vector<T>& operator*() { return v_; }

 private:
  static constexpr std::size_t kLetGo = std::size_t{1} << 16;
  std::vector<T>& v_;
};

// The monotone chain over the n points of p in (y, x) order (each row's
// leftmost, then its rightmost when it differs): the strict hull into out
// (which may be p), in the order described at the top; 0 when the points
// are all on one line.
int HullOfRows(const YPath* p, int n, YPath* out) {
  thread_local std::vector<YPath> chainKept;
  Kept<YPath> guard(chainKept);
  std::vector<YPath>& chain = *guard;
  if (chain.size() < 2 * static_cast<std::size_t>(n) + 1) chain.resize(2 * static_cast<std::size_t>(n) + 1);
  YPath* h = chain.data();
  int k = 0;
  for (int i = 0; i < n; ++i) {
    while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  for (int i = n - 2, lower = k + 1; i >= 0; --i) {
    while (k >= lower && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  const int m = k - 1;  // the last point repeats the first
  if (m < 3) return 0;
  // This chain turns one way on screen; the hull is handed over the other
  // way round, from its lowest point in (x, y) order.
  int start = 0;
  for (int i = 1; i < m; ++i)
    if (Less(h[i], h[start])) start = i;
  int o = 0;
  for (int i = start; i >= 0; --i) out[o++] = h[i];
  for (int i = m - 1; i > start; --i) out[o++] = h[i];
  return m;
}

// Each row's leftmost and rightmost pixel of a row slot.
struct RowEnds {
  std::int16_t left, right;
};

// Rows taller than this many times the run count are not given slots.
constexpr long long kRowsPerRun = 2;

}  // namespace

void YCodedImage::ObjectConvexHull(YListItem* object, YPathVector* hull) {
  YOk();
  hull->Empty();
  if (!object || !m_pObjects->list.Holds(object)) return;
  const YObjectData* o = lumarix::blobs::Obj(object);
  // Room for both end points of every run first, then the points in place.
  long long points = 2LL * std::max(0, o->m_n32NumRuns);
  if (points > 0x7FFFFFFF) points = 0x7FFFFFFF;
  if (hull->GetMaxElements() < static_cast<unsigned>(points)) {
    hull->SetMaxElements(static_cast<unsigned>(points));
    if (YGetError() >= 1000) {
      YTraceError("YCodedImage::ObjectConvexHull");
      return;
    }
  }
  YPath* slots = hull->GetDataPtr();
  // Each row's leftmost and rightmost pixel while the runs come in row
  // order, in place; and the rows the runs span.
  long long n = 0, counted = 0;
  bool ordered = true;
  int top = 0x7FFF, bottom = -0x8000;
  lumarix::blobs::ForEachObjectRun(o, [&](const YRunData& r) {
    if (counted + 2 > points) return;
    counted += 2;
    const auto y = static_cast<std::int16_t>(r.m_n32Row);
    top = std::min<int>(top, y);
    bottom = std::max<int>(bottom, y);
    if (!ordered) return;
    const auto x0 = static_cast<std::int16_t>(r.m_n32Start);
    const auto x1 = static_cast<std::int16_t>(r.m_n32Start + r.m_n32Length - 1);
    if (n == 0 || slots[n - 1].y < y) {
      slots[n++] = YPath{x0, y};
      slots[n++] = YPath{x1, y};
    } else if (slots[n - 1].y == y) {
      slots[n - 2].x = std::min(slots[n - 2].x, x0);
      slots[n - 1].x = std::max(slots[n - 1].x, x1);
    } else {
      ordered = false;
    }
  });
  // Runs out of row order gather their rows' ends in a slot per row, when
  // the rows are not many more than the runs.
  bool inRows = ordered;
  const long long rows = static_cast<long long>(bottom) - top + 1;
  if (!ordered && rows <= kRowsPerRun * counted) {
    thread_local std::vector<RowEnds> slotsKept;
    Kept<RowEnds> guard(slotsKept);
    std::vector<RowEnds>& ends = *guard;
    ends.assign(static_cast<std::size_t>(rows), RowEnds{0x7FFF, -0x8000});
    long long filled = 0;
    lumarix::blobs::ForEachObjectRun(o, [&](const YRunData& r) {
      if (filled + 2 > points) return;
      filled += 2;
      RowEnds& e = ends[static_cast<std::size_t>(static_cast<std::int16_t>(r.m_n32Row) - top)];
      // Both ends bound the row either way (coordinates past 16 bits wrap).
      const auto x0 = static_cast<std::int16_t>(r.m_n32Start);
      const auto x1 = static_cast<std::int16_t>(r.m_n32Start + r.m_n32Length - 1);
      e.left = std::min({e.left, x0, x1});
      e.right = std::max({e.right, x0, x1});
    });
    n = 0;
    for (long long i = 0; i < rows; ++i) {
      const RowEnds e = ends[static_cast<std::size_t>(i)];
      if (e.left > e.right) continue;  // a row without runs
      const auto y = static_cast<std::int16_t>(top + i);
      slots[n++] = YPath{e.left, y};
      slots[n++] = YPath{e.right, y};
    }
    inRows = true;
  }
  if (inRows && n > 0) {
    // Drop the right point of one-pixel rows: the chain wants distinct points.
    long long kept = 0;
    for (long long i = 0; i < n; i += 2) {
      slots[kept++] = slots[i];
      if (slots[i + 1].x != slots[i].x) slots[kept++] = slots[i + 1];
    }
    const int made = HullOfRows(slots, static_cast<int>(kept), slots);
    if (made > 0) {
      hull->SetNumElements(static_cast<unsigned>(made));
      return;
    }
  }
  // Flat objects, and runs spread over too many rows: the general way.
  long long filled = 0;
  lumarix::blobs::ForEachObjectRun(o, [&](const YRunData& r) {
    if (filled + 2 > points) return;
    const auto y = static_cast<std::int16_t>(r.m_n32Row);
    slots[filled++] = YPath{static_cast<std::int16_t>(r.m_n32Start), y};
    slots[filled++] = YPath{static_cast<std::int16_t>(r.m_n32Start + r.m_n32Length - 1), y};
  });
  hull->SetNumElements(static_cast<unsigned>(HullBySorting(slots, static_cast<int>(filled))));
}
