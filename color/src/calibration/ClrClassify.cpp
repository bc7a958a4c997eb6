// Colour classification and class statistics.
//
// The per-class sums are 64-bit, so regions of any size give exact means.
#include "ClrClassify.h"

#include <cstdint>
#include <initializer_list>
#include <new>
#include <vector>

#include "core/Frame.h"
#include "core/Rows.h"

using lumarix::core::OpFrame;
using lumarix::core::RowsOf;
using lumarix::core::RowView;

namespace {

struct ClassSums {
  std::uint64_t count = 0;
  std::uint64_t sum[3] = {0, 0, 0};     // components 0, 1, 2 (bytes 2, 1, 0)
  double squares[3] = {0.0, 0.0, 0.0};  // only for the variances
};

// The largest possible distance is 3 * 255 * 255 = 195075, far below the starting value, so centre
// 0 is accepted first. The strict comparison then keeps the lowest index on ties. An empty list
// would return 0, which is why callers go through Accepted first.
inline unsigned Nearest(const YC24& p, const YC24* centers, unsigned n) {
  unsigned best = 0;
  std::uint32_t bestDistance = 0xFFFFFFFFu;
  for (unsigned j = 0; j < n; ++j) {
    const int d0 = p.b[0] - centers[j].b[0], d1 = p.b[1] - centers[j].b[1], d2 = p.b[2] - centers[j].b[2];
    const auto dist = static_cast<std::uint32_t>(d0 * d0 + d1 * d1 + d2 * d2);
    if (dist < bestDistance) {
      bestDistance = dist;
      best = j;
    }
  }
  return best;
}

// The checks of every operation, in order: the regions (pixel memory of all,
// then the size of the first), then a centre vector with no element (1613).
bool Accepted(OpFrame& op, std::initializer_list<YGenericROI*> regions, YC24Vector* centers) {
  return op.Regions(regions) && op.Check(centers && centers->GetNumElements() != 0, 1613);
}

// Sizes an output vector to one element per class; a vector error stops.
bool SizeOutput(OpFrame& op, YColorVector* v, unsigned n) {
  if (!op.Check(v != nullptr, 1613)) return false;
  // Clears older codes so that the test below sees only what this resize reports. A wrong element
  // count without a code becomes 1303.
  YOk();
  v->SetNumElements(n);
  if (YGetError() == 0 && v->GetNumElements() == n) return true;
  return op.Fail(YGetError() != 0 ? YGetError() : 1303);
}

// Runs the classification over the source and calls visit(pixel, class).
template <class Visit>
void Classify(YROIC24* src, YC24Vector* centers, Visit&& visit) {
  // Pixels are visited row by row with their coordinates, and each is classified before visit
  // runs, so visit may overwrite the pixel it was given. The centre pointer and count are read
  // once, so visit must not resize the centre vector.
  const RowView<YC24> s = RowsOf(src);
  const YC24* c = centers->GetDataPtr();
  const unsigned n = centers->GetNumElements();
  for (int y = 0; y < s.height; ++y) {
    const YC24* row = s.Row(y);
    for (int x = 0; x < s.width; ++x) visit(x, y, row[x], Nearest(row[x], c, n));
  }
}

bool Accumulate(OpFrame& op, YROIC24* src, YC24Vector* centers, std::vector<ClassSums>& sums, bool squares) {
  try {
    // Starts every class from zero, with one entry per centre, so the class index can be used
    // directly as the subscript.
    sums.assign(centers->GetNumElements(), ClassSums{});
  } catch (const std::bad_alloc&) {
    return op.Fail(1303);
  }
  Classify(src, centers, [&](int, int, const YC24& p, unsigned j) {
    ClassSums& s = sums[j];
    ++s.count;
    for (int k = 0; k < 3; ++k) {
      // Component k lies in byte 2 - k, so the sums come out in component order, ready for the
      // means.
      const unsigned v = p.b[2 - k];
      s.sum[k] += v;
      if (squares) s.squares[k] += static_cast<double>(v) * v;
    }
  });
  return true;
}

YColor Mean(const ClassSums& s) {
  // A class without pixels gets zeros instead of a division by zero.
  if (s.count == 0) return YColor(0, 0, 0);
  YColor m;
  for (int k = 0; k < 3; ++k) m.c[k] = static_cast<float>(static_cast<double>(s.sum[k]) / static_cast<double>(s.count));
  return m;
}

YColor Variance(const ClassSums& s) {
  if (s.count == 0) return YColor(0, 0, 0);
  const double n = static_cast<double>(s.count);
  YColor v;
  for (int k = 0; k < 3; ++k) {
    const double sum = static_cast<double>(s.sum[k]);
    // Uses the sums alone, so no second pass over the pixels is needed. Values 10 and 20 give n =
    // 2, squares 500 and sum 30, hence (2 * 500 - 900) / 4 = 25.
    v.c[k] = static_cast<float>((n * s.squares[k] - sum * sum) / (n * n));
  }
  return v;
}

}  // namespace

void ClrAssignNearestClassCenter(YROIC24* src, YROIC24* dst, YC24Vector* centers) {
  OpFrame op("ClrAssignNearestCenter");
  if (!Accepted(op, {src, dst}, centers)) return;
  const RowView<YC24> d = RowsOf(dst);
  const YC24* c = centers->GetDataPtr();
  // With one shared region, each pixel is classified before it is replaced and no other pixel
  // depends on it, so no label buffer is needed.
  if (src == dst) {
    Classify(src, centers, [&](int x, int y, const YC24&, unsigned j) { d.Row(y)[x] = c[j]; });
    return;
  }
  // Classify into labels first, so a destination overlapping the source
  // never feeds back into the classification.
  std::vector<std::uint32_t> labels;
  try {
    // The factors are widened before multiplying, so the pixel count is not computed in int.
    labels.resize(static_cast<std::size_t>(src->GetWidth()) * static_cast<std::size_t>(src->GetHeight()));
  } catch (const std::bad_alloc&) {
    op.Fail(1303);
    return;
  }
  const int w = src->GetWidth();
  Classify(src, centers,
           [&](int x, int y, const YC24&, unsigned j) { labels[static_cast<std::size_t>(y) * w + x] = j; });
  // Writing starts only after the whole source has been classified.
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < d.width; ++x) d.Row(y)[x] = c[labels[static_cast<std::size_t>(y) * w + x]];
}

void ClrAssignNearestClass(YROIC24* src, YROIBW8* dst, YC24Vector* centers) {
  OpFrame op("ClrAssignNearestClass");
  if (!Accepted(op, {src, dst}, centers)) return;
  const RowView<YBW8> d = RowsOf(dst);
  Classify(src, centers,
           [&](int x, int y, const YC24&, unsigned j) { d.Row(y)[x] = static_cast<YBW8>((j + 1) & 0xFF); });
}

void ClrImproveClassCenters(YROIC24* src, YC24Vector* centers) {
  OpFrame op("ClrImproveClassCenters");
  if (!Accepted(op, {src}, centers)) return;
  std::vector<ClassSums> sums;
  // All sums are complete before a centre moves, so every pixel is classified against the old
  // centres.
  if (!Accumulate(op, src, centers, sums, false)) return;
  YC24* c = centers->GetDataPtr();
  for (std::size_t j = 0; j < sums.size(); ++j) {
    const ClassSums& s = sums[j];
    // A centre that attracted no pixel keeps its colour, which also avoids dividing by zero.
    if (s.count == 0) continue;
    // Integer division drops the fraction: two pixels with 10 and 13 in a component move the
    // centre to 11.
    c[j] = YC24(static_cast<unsigned char>(s.sum[0] / s.count), static_cast<unsigned char>(s.sum[1] / s.count),
                static_cast<unsigned char>(s.sum[2] / s.count));
  }
}

void ClrClassAverages(YROIC24* src, YC24Vector* centers, YColorVector* averages) {
  OpFrame op("ClrClassAverages");
  if (!Accepted(op, {src}, centers)) return;
  const unsigned n = centers->GetNumElements();
  // The output is resized before the pixels are scanned, so a failure here costs no classification
  // pass.
  if (!SizeOutput(op, averages, n)) return;
  std::vector<ClassSums> sums;
  if (!Accumulate(op, src, centers, sums, false)) return;
  for (unsigned j = 0; j < n; ++j) averages->GetDataPtr()[j] = Mean(sums[j]);
}

void ClrClassVariances(YROIC24* src, YC24Vector* centers, YColorVector* averages, YColorVector* variances) {
  OpFrame op("ClrClassVariances");
  if (!Accepted(op, {src}, centers)) return;
  const unsigned n = centers->GetNumElements();
  // The averages are sized first, so they may already have been resized when sizing the variances
  // fails.
  if (!SizeOutput(op, averages, n) || !SizeOutput(op, variances, n)) return;
  std::vector<ClassSums> sums;
  // A single pass collects counts, sums and squares, so the averages and variances describe the
  // same classification.
  if (!Accumulate(op, src, centers, sums, true)) return;
  for (unsigned j = 0; j < n; ++j) {
    averages->GetDataPtr()[j] = Mean(sums[j]);
    variances->GetDataPtr()[j] = Variance(sums[j]);
  }
}
