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
    if (Less(A[i], A[imin])) imin = i;
    else if (Less(A[imax], A[i])) imax = i;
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
      if (i < n - 1) ++i;
      else --j;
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

// The slot of a row: its leftmost and rightmost pixel.
struct RowEnds {
  std::int16_t left, right;
};

// Runs out of row order get a slot per row while their rows are at most
// this many per run end (the slots then take at most twice the ends' room).
constexpr long long kRowsPerEnd = 2;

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
  YPath* p = hull->GetDataPtr();
  // Both end points of every run, as the runs come; whether their rows
  // never go up, and the rows they span.
  long long filled = 0;
  bool ordered = true;
  int top = 0x7FFF, bottom = -0x8000, previous = -0x8000;
  auto fill = [&] {
    filled = 0;
    lumarix::blobs::ForEachObjectRun(o, [&](const YRunData& r) {
      if (filled + 2 > points) return;
      const auto y = static_cast<std::int16_t>(r.m_n32Row);
      p[filled++] = YPath{static_cast<std::int16_t>(r.m_n32Start), y};
      p[filled++] = YPath{static_cast<std::int16_t>(r.m_n32Start + r.m_n32Length - 1), y};
      ordered = ordered && y >= previous;
      previous = y;
      top = std::min<int>(top, y);
      bottom = std::max<int>(bottom, y);
    });
  };
  fill();
  // Each row's leftmost and rightmost pixel, in row order, in place.
  long long n = 0;
  const long long rows = static_cast<long long>(bottom) - top + 1;
  if (ordered) {
    for (long long i = 0; i < filled; i += 2) {
      if (n == 0 || p[n - 1].y < p[i].y) {
        p[n++] = p[i];
        p[n++] = p[i + 1];
      } else {
        p[n - 2].x = std::min(p[n - 2].x, p[i].x);
        p[n - 1].x = std::max(p[n - 1].x, p[i + 1].x);
      }
    }
  } else if (rows <= kRowsPerEnd * filled) {
    // Runs out of row order: a slot per row, when the rows are not many
    // more than the runs.
    thread_local std::vector<RowEnds> slotsKept;
    Kept<RowEnds> guard(slotsKept);
    std::vector<RowEnds>& slots = *guard;
    slots.assign(static_cast<std::size_t>(rows), RowEnds{0x7FFF, -0x8000});
    for (long long i = 0; i < filled; i += 2) {
      RowEnds& e = slots[static_cast<std::size_t>(p[i].y - top)];
      // Both ends bound the row either way (coordinates past 16 bits wrap).
      e.left = std::min({e.left, p[i].x, p[i + 1].x});
      e.right = std::max({e.right, p[i].x, p[i + 1].x});
    }
    for (long long i = 0; i < rows; ++i) {
      const RowEnds e = slots[static_cast<std::size_t>(i)];
      if (e.left > e.right) continue;  // a row without runs
      const auto y = static_cast<std::int16_t>(top + i);
      p[n++] = YPath{e.left, y};
      p[n++] = YPath{e.right, y};
    }
  } else {
    // Runs spread over many more rows than there are runs: the general way.
    hull->SetNumElements(static_cast<unsigned>(HullBySorting(p, static_cast<int>(filled))));
    return;
  }
  if (n > 0) {
    // Drop the right point of one-pixel rows: the chain wants distinct points.
    long long kept = 0;
    for (long long i = 0; i < n; i += 2) {
      p[kept++] = p[i];
      if (p[i + 1].x != p[i].x) p[kept++] = p[i + 1];
    }
    const int made = HullOfRows(p, static_cast<int>(kept), p);
    if (made > 0) {
      hull->SetNumElements(static_cast<unsigned>(made));
      return;
    }
  }
  // Flat objects: the general way over every run end again.
  fill();
  hull->SetNumElements(static_cast<unsigned>(HullBySorting(p, static_cast<int>(filled))));
}
