// Field extraction, insertion, realignment, matching, rebuilding and
// swapping of interlaced frames.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "ImgInterlace.h"
#include "YBaseImage.h"
#include "core/Alias.h"
#include "core/Frame.h"
#include "core/Rows.h"

namespace lumarix::imaging {
namespace {

// Treats a frame as two fields, the even rows and the odd rows. The operations copy one field out
// or in, shift the rows of one field sideways, search for the shift that best aligns two adjacent
// rows, rebuild one field from its neighbours, or exchange rows in pairs. Public functions with
// grey and colour overloads forward to one template with their trace name. Checks run before the
// first write, so a failed check leaves the outputs as they were. Operations that go through
// SourceRows read either the source or a private copy, which lets source and destination overlap.
constexpr Y_ERRORS kErrRange = 1007;
constexpr Y_ERRORS kErrRow = 1012;

// The even field takes the extra row of an odd height: 5 rows give 3 for parity 0 and 2 for parity
// 1.
int FieldRows(int frameHeight, int parity) { return (frameHeight + 1 - parity) / 2; }

// Both regions have memory, the field has the frame's width and the rows
// of its field.
bool FieldChecks(core::OpFrame& op, YROIBW8* first, YROIBW8* second, YROIBW8* frame, YROIBW8* field, int parity) {
  // The && order keeps the size comparison, which calls through both pointers, behind the NotVoid
  // checks.
  return op.NotVoid(first) && op.NotVoid(second) &&
         op.Check(field->GetWidth() == frame->GetWidth() && field->GetHeight() == FieldRows(frame->GetHeight(), parity),
                  core::kErrSize);
}

bool PairChecks(core::OpFrame& op, YGenericROI* src, YGenericROI* dst) {
  return op.NotVoid(src) && op.NotVoid(dst) && op.SameSize(dst, src);
}

// The rows to read: the source's own when the destination is the same
// region (each row pass reads what it writes only after reading it) or
// reaches none of its pixels, else a private copy's (`aside`). False after
// a failed copy.
template <class T>
bool SourceRows(core::OpFrame& op, YROI<T>* src, YROI<T>* dst, std::unique_ptr<YImage<T>>& aside,
                core::RowView<T>& rows) {
  bool failed = false;
  if (src != dst) aside = core::CopyIfSharing(src, dst, &failed);
  if (failed) return op.Passed();
  // The view may point into the copy, so the caller must keep `aside` alive as long as it uses
  // `rows`.
  rows = core::RowsOf(aside ? aside.get() : src);
  return true;
}

// A shift of the row's width or more leaves only the edge pixel; the
// shift's size is taken in 64 bits, so that -INT_MIN does not overflow.
template <class T>
void RealignRow(const T* s, T* d, int w, int offset) {
  const std::int64_t magnitude = offset < 0 ? -std::int64_t{offset} : std::int64_t{offset};
  // With w = 4 and offset -7 the shift is 4 and nothing is kept, so the whole row becomes the edge
  // pixel.
  const int shift = static_cast<int>(std::min<std::int64_t>(magnitude, w));
  const std::size_t kept = sizeof(T) * static_cast<std::size_t>(w - shift);
  if (offset < 0) {
    const T edge = s[w - 1];
    // A negative offset moves pixels left: 1 2 3 4 with offset -2 becomes 3 4 4 4. In place the
    // two ranges overlap, hence memmove.
    std::memmove(static_cast<void*>(d), s + shift, kept);
    std::fill(d + (w - shift), d + w, edge);
  } else {
    const T edge = s[0];
    // A positive offset moves pixels right: 1 2 3 4 with offset 2 becomes 1 1 1 2.
    std::memmove(static_cast<void*>(d + shift), s, kept);
    std::fill(d, d + shift, edge);
  }
}

template <class T>
void Realign(YROI<T>* src, YROI<T>* dst, int offset, unsigned fixedRow, const char* trace) {
  core::OpFrame op(trace);
  std::unique_ptr<YImage<T>> aside;
  core::RowView<T> s;
  if (!PairChecks(op, src, dst) || !SourceRows(op, src, dst, aside, s)) return;
  const core::RowView<T> d = core::RowsOf(dst);
  // Only the low bit of fixedRow counts: 0 shifts rows 1, 3, 5 and 1 shifts rows 0, 2, 4. The
  // fixed rows are not written, so a separate destination keeps its own content there.
  for (int y = 1 - static_cast<int>(fixedRow & 1); y < s.height; y += 2)
    RealignRow(s.Row(y), d.Row(y), s.width, offset);
}

// Squared difference of two pixels, summed over their bytes.
template <class T>
std::uint64_t SquaredDifference(const T& a, const T& b) {
  // Working on bytes lets one body serve both the grey and the colour pixel type.
  const auto* pa = reinterpret_cast<const std::uint8_t*>(&a);
  const auto* pb = reinterpret_cast<const std::uint8_t*>(&b);
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    const int diff = int{pa[i]} - int{pb[i]};
    sum += static_cast<std::uint64_t>(diff * diff);
  }
  return sum;
}

template <class T>
void Match(YROI<T>* src, int row, int minOffset, int maxOffset, int& best, const char* trace) {
  core::OpFrame op(trace);
  if (!op.NotVoid(src) ||
      !op.Check(maxOffset >= minOffset && std::int64_t{maxOffset} - minOffset <= src->GetWidth(), kErrRange) ||
      !op.Check(row >= 0 && std::int64_t{row} + 1 < src->GetHeight(), kErrRow))
    return;
  const core::RowView<T> s = core::RowsOf(src);
  const T *upper = s.Row(row), *lower = s.Row(row + 1);
  // The same columns for every candidate, so that x - offset stays inside.
  const std::int64_t x0 = std::max(0, maxOffset), x1 = std::int64_t{s.width} + std::min(0, minOffset);
  std::uint64_t bestScore = std::numeric_limits<std::uint64_t>::max();
  int bestOffset = minOffset;
  // A 64-bit counter can step past a maxOffset of INT_MAX and end the loop.
  for (std::int64_t offset = minOffset; offset <= maxOffset; ++offset) {
    std::uint64_t score = 0;
    // For width 100 and offsets -3 to 5, x runs from 5 to 96 and x - offset stays within 0 to 99.
    for (std::int64_t x = x0; x < x1; ++x) score += SquaredDifference(upper[x], lower[x - offset]);
    // The strict comparison keeps the smallest offset on a tie, as on two flat rows.
    if (score < bestScore) bestScore = score, bestOffset = static_cast<int>(offset);
  }
  best = bestOffset;
}

template <class T>
void Rebuild(YROI<T>* src, YROI<T>* dst, unsigned fixedRow, const char* trace) {
  core::OpFrame op(trace);
  std::unique_ptr<YImage<T>> aside;
  core::RowView<T> s;
  if (!PairChecks(op, src, dst) || !SourceRows(op, src, dst, aside, s)) return;
  const core::RowView<T> d = core::RowsOf(dst);
  const int h = s.height;
  const std::size_t bytes = s.RowBytes();
  // The rows read have the opposite parity to the rows written, so working in place never averages
  // an already rebuilt row.
  for (int y = 1 - static_cast<int>(fixedRow & 1); y < h; y += 2) {
    // At the top or bottom the one existing neighbour is used twice: with 4 rows, row 3 averages
    // row 2 with itself, while row 1 averages rows 0 and 2.
    int a = y - 1 >= 0 ? y - 1 : y + 1, b = y + 1 < h ? y + 1 : y - 1;
    // A single row has no neighbour: it is kept.
    if (a >= h) a = y;
    if (b < 0) b = y;
    const auto* pa = reinterpret_cast<const std::uint8_t*>(s.Row(a));
    const auto* pb = reinterpret_cast<const std::uint8_t*>(s.Row(b));
    auto* out = reinterpret_cast<std::uint8_t*>(d.Row(y));
    // The sum is formed in int, so it cannot wrap; the halving rounds down, 10 and 13 giving 11.
    for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>((pa[i] + pb[i]) >> 1);
  }
}

template <class T>
void Swap(YROI<T>* src, YROI<T>* dst, const char* trace) {
  core::OpFrame op(trace);
  std::unique_ptr<YImage<T>> aside;
  core::RowView<T> s;
  if (!PairChecks(op, src, dst) || !SourceRows(op, src, dst, aside, s)) return;
  const core::RowView<T> d = core::RowsOf(dst);
  // An odd last row has no partner and is not written: 5 rows swap 0 with 1 and 2 with 3.
  for (int k = 0; k < s.height - 1; k += 2) {
    const T *s0 = s.Row(k), *s1 = s.Row(k + 1);
    T *d0 = d.Row(k), *d1 = d.Row(k + 1);
    for (int x = 0; x < s.width; ++x) {
      // Both pixels are read before either is written, because d0 and d1 may be the same rows as
      // s0 and s1.
      const T upper = s0[x], lower = s1[x];
      d0[x] = lower;
      d1[x] = upper;
    }
  }
}

}  // namespace
}  // namespace lumarix::imaging

using namespace lumarix;
using namespace lumarix::imaging;

void ImgGetFrame(YROIBW8* frame, YROIBW8* field, int odd) {
  core::OpFrame op("ImgGetFrame (YBW8)");
  const int parity = odd ? 1 : 0;
  if (!FieldChecks(op, frame, field, frame, field, parity)) return;
  const core::RowView<YBW8> f = core::RowsOf(frame), g = core::RowsOf(field);
  // The size check bounds 2 * k + parity: a 5-row frame has 2 odd rows, read from rows 1 and 3.
  for (int k = 0; k < g.height; ++k) std::memmove(g.Row(k), f.Row(2 * k + parity), g.RowBytes());
}

// Writes only the rows of the chosen field, so a full frame takes two calls, one per parity.
void ImgSetFrame(YROIBW8* field, YROIBW8* frame, int odd) {
  core::OpFrame op("ImgSetFrame (YBW8)");
  const int parity = odd ? 1 : 0;
  if (!FieldChecks(op, field, frame, frame, field, parity)) return;
  const core::RowView<YBW8> f = core::RowsOf(frame), g = core::RowsOf(field);
  for (int k = 0; k < g.height; ++k) std::memmove(f.Row(2 * k + parity), g.Row(k), g.RowBytes());
}

void ImgRealignFrame(YROIBW8* src, YROIBW8* dst, int offset, unsigned FixedRow) {
  Realign(src, dst, offset, FixedRow, "ImgRealignFrame (YBW8)");
}
void ImgRealignFrame(YROIC24* src, YROIC24* dst, int offset, unsigned FixedRow) {
  Realign(src, dst, offset, FixedRow, "ImgRealignFrame (YC24)");
}

// The result is the shift that brings row + 1 onto row, with the sign ImgRealignFrame expects. For
// an even row the matching FixedRow is 0, which moves the odd rows.
void ImgMatchFrames(YROIBW8* src, int row, int MinOffset, int MaxOffset, int& BestOffset) {
  Match(src, row, MinOffset, MaxOffset, BestOffset, "ImgMatchFrames (YBW8)");
}
void ImgMatchFrames(YROIC24* src, int row, int MinOffset, int MaxOffset, int& BestOffset) {
  Match(src, row, MinOffset, MaxOffset, BestOffset, "ImgMatchFrames (YC24)");
}

void ImgRebuildFrame(YROIBW8* src, YROIBW8* dst, unsigned FixedRow) {
  Rebuild(src, dst, FixedRow, "ImgRebuildFrame (YBW8)");
}
void ImgRebuildFrame(YROIC24* src, YROIC24* dst, unsigned FixedRow) {
  Rebuild(src, dst, FixedRow, "ImgRebuildFrame (YC24)");
}

void ImgSwapFrames(YROIBW8* src, YROIBW8* dst) { Swap(src, dst, "ImgSwapFrames (YBW8)"); }
void ImgSwapFrames(YROIC24* src, YROIC24* dst) { Swap(src, dst, "ImgSwapFrames (YC24)"); }
