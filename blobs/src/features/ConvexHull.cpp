// Convex hull of an object from the end pixels of its runs. The hull is the
// strict one (no collinear or repeated points), from the lowest point in
// (x, y) order, counterclockwise on screen. Runs come row by row, so the
// leftmost and rightmost pixel of each row, already in order, give it in
// one pass of the monotone chain. Flat objects (every point on one line)
// and runs out of row order take the general way: the points are split by
// the line from the leftmost to the rightmost point, and each side is
// sorted and reduced to its convex chain.
#include <algorithm>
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

// The monotone chain over points in (y, x) order (each row's leftmost, then
// its rightmost when it differs): the strict hull into out, in the order
// described at the top; 0 when the points are all on one line.
int HullOfRows(const std::vector<YPath>& p, YPath* out) {
  const int n = static_cast<int>(p.size());
  std::vector<YPath> h(2 * static_cast<std::size_t>(n) + 1);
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
  for (int i = 0; i < m; ++i) out[i] = h[(start - i + m) % m];
  return m;
}

}  // namespace

void YCodedImage::ObjectConvexHull(YListItem* object, YPathVector* hull) {
  YOk();
  hull->Empty();
  if (!object || !m_pObjects->list.Holds(object)) return;
  // Room for both end points of every run first, then the points in place.
  long long points = 2LL * std::max(0, lumarix::blobs::Obj(object)->m_n32NumRuns);
  if (points > 0x7FFFFFFF) points = 0x7FFFFFFF;
  if (hull->GetMaxElements() < static_cast<unsigned>(points)) {
    hull->SetMaxElements(static_cast<unsigned>(points));
    if (YGetError() >= 1000) {
      YTraceError("YCodedImage::ObjectConvexHull");
      return;
    }
  }
  // Each row's leftmost and rightmost pixel, while the runs come in row order.
  std::vector<YPath> rows;
  rows.reserve(static_cast<std::size_t>(points));
  bool ordered = true;
  long long counted = 0;
  lumarix::blobs::ForEachObjectRun(lumarix::blobs::Obj(object), [&](const YRunData& r) {
    if (counted + 2 > points || !ordered) return;
    counted += 2;
    const auto y = static_cast<std::int16_t>(r.m_n32Row);
    const auto x0 = static_cast<std::int16_t>(r.m_n32Start);
    const auto x1 = static_cast<std::int16_t>(r.m_n32Start + r.m_n32Length - 1);
    if (rows.empty() || rows.back().y < y) {
      rows.push_back(YPath{x0, y});
      rows.push_back(YPath{x1, y});
    } else if (rows.back().y == y) {
      YPath& left = rows[rows.size() - 2];
      YPath& right = rows.back();
      left.x = std::min(left.x, x0);
      right.x = std::max(right.x, x1);
    } else {
      ordered = false;
    }
  });
  if (ordered && !rows.empty()) {
    // Drop the right point of one-pixel rows: the chain wants distinct points.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows.size(); i += 2) {
      rows[kept++] = rows[i];
      if (rows[i + 1].x != rows[i].x) rows[kept++] = rows[i + 1];
    }
    rows.resize(kept);
    const int made = HullOfRows(rows, hull->GetDataPtr());
    if (made > 0) {
      hull->SetNumElements(static_cast<unsigned>(made));
      return;
    }
  }
  YPath* slots = hull->GetDataPtr();
  long long filled = 0;
  lumarix::blobs::ForEachObjectRun(lumarix::blobs::Obj(object), [&](const YRunData& r) {
    if (filled + 2 > points) return;
    const auto y = static_cast<std::int16_t>(r.m_n32Row);
    slots[filled++] = YPath{static_cast<std::int16_t>(r.m_n32Start), y};
    slots[filled++] = YPath{static_cast<std::int16_t>(r.m_n32Start + r.m_n32Length - 1), y};
  });
  hull->SetNumElements(static_cast<unsigned>(HullBySorting(slots, static_cast<int>(filled))));
}
