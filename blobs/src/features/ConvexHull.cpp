// Convex hull of an object from the end pixels of its runs: the points are
// split by the line from the leftmost to the rightmost point, and each side
// is sorted and reduced to its convex chain.
#include <algorithm>

#include "YObject.h"
#include "lists/Shared.h"

namespace {

bool Less(const YPath& a, const YPath& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

// True when c does not turn away from a -> b (collinear points count).
bool Turn(const YPath& a, const YPath& b, const YPath& c) {
  return static_cast<long long>(a.x - b.x) * (b.y - c.y) >= static_cast<long long>(a.y - b.y) * (b.x - c.x);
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
  YPath* slots = hull->GetDataPtr();
  long long filled = 0;
  lumarix::blobs::ForEachObjectRun(lumarix::blobs::Obj(object), [&](const YRunData& r) {
    if (filled + 2 > points) return;
    const auto y = static_cast<std::int16_t>(r.m_n32Row);
    slots[filled++] = YPath{static_cast<std::int16_t>(r.m_n32Start), y};
    slots[filled++] = YPath{static_cast<std::int16_t>(r.m_n32Start + r.m_n32Length - 1), y};
  });
  hull->SetNumElements(static_cast<unsigned>(filled));
  const int n = static_cast<int>(hull->GetNumElements());
  if (n == 0) return;
  YPath* A = hull->GetDataPtr();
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
  hull->SetNumElements(static_cast<unsigned>(out));
}
