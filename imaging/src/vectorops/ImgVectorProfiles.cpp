// The untyped vector's line-segment transfers, bit shifts, extremes and
// threshold crossings.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "ImgVectorOps.h"
#include "core/Rows.h"
#include "profile/SegmentWalk.h"
#include "vectorops/VectorAccess.h"

using namespace lumarix::imaging;
using namespace lumarix::imaging::vec;

namespace {

bool Inside(YGenericROI* r, std::int64_t x, std::int64_t y) {
  return x >= 0 && x < r->GetWidth() && y >= 0 && y < r->GetHeight();
}

// The code of the first end coordinate outside the region, numbered from
// `firstCode` (x0, y0, x1, y1), or 0.
Y_ERRORS EndsInside(YGenericROI* r, const Segment& s, Y_ERRORS firstCode) {
  // The offsets keep the order x0, y0, x1, y1: a start of 1013 gives 1013 to 1016, and only the
  // first failing coordinate is reported.
  if (s.x0 < 0 || s.x0 >= r->GetWidth()) return firstCode;
  if (s.y0 < 0 || s.y0 >= r->GetHeight()) return firstCode + 1;
  if (s.x1 < 0 || s.x1 >= r->GetWidth()) return firstCode + 2;
  if (s.y1 < 0 || s.y1 >= r->GetHeight()) return firstCode + 3;
  return 0;
}

}  // namespace

// Reads the pixels along the segment into groups of value, x and y, in walking order.
// ImgVectToLineSeg without coordinates takes the same group layout and writes the values back.
short ImgLineSegToVect(YROIBW8* source, YVector* destination, int x0, int y0, int x1, int y1) {
  const char* trace = "ImgLineSegToVect";
  YOk();
  if (!source) return Fail(1400, trace);
  const Segment segment{x0, y0, x1, y1};
  // Only the two ends are tested, so the row accesses below rely on the walk staying inside the
  // rectangle they span.
  if (const Y_ERRORS code = EndsInside(source, segment, 1013)) return Fail(code, trace);
  if (!destination) return Fail(1601, trace);
  const std::int64_t n = segment.Points();
  // Storage is kept if it has the type and room for n groups of three 32-bit integers, 12 bytes
  // each. Otherwise SetType provides it.
  if (!(destination->IsSameVectType(4) && destination->GetAllocatedSize() / 12 >= n)) {
    if (const short code = destination->SetType(4, static_cast<int>(n), 3)) {
      YTraceError(trace);
      return code;
    }
  }
  if (!destination->GetDataPtr()) return Fail(1601, trace);
  if (!source->GetImagePtr(0, 0)) return Fail(1400, trace);
  const lumarix::core::RowView<std::uint8_t> rows = lumarix::core::RowsOf(source);
  segment.Walk([&](std::int64_t k, int x, int y) {
    std::int32_t* g = Int32Group(destination, k, 3);
    g[0] = rows.Row(y)[x];
    g[1] = x;
    g[2] = y;
  });
  destination->SetNbGroup(static_cast<int>(n));
  return Done();
}

// Writes each group's value to the position stored in the same group, so the points need not form
// a line. Where two groups name the same pixel, the later one wins.
short ImgVectToLineSeg(YVector* source, YROIBW8* destination) {
  const char* trace = "ImgVectToLineSeg";
  YOk();
  if (!source) return Fail(1601, trace);
  if (source->GetUse() != 5 || !source->IsSameVectType(4)) return Fail(1602, trace);
  const int groups = source->GetNbGroup();
  if (groups < 1) return Fail(1604, trace);
  if (!Holds(source, std::int64_t{groups} * 3, 4)) return Fail(1601, trace);
  if (!destination) return Fail(1400, trace);
  // Every point is written, so every point is checked before the first
  // write, not only the two ends.
  for (int k = 0; k < groups; ++k) {
    const std::int32_t* g = Int32Group(source, k, 3);
    if (!Inside(destination, g[1], g[2])) return Fail(1007, trace);
  }
  if (!destination->GetImagePtr(0, 0)) return Fail(1400, trace);
  const lumarix::core::RowView<std::uint8_t> rows = lumarix::core::RowsOf(destination);
  for (int k = 0; k < groups; ++k) {
    const std::int32_t* g = Int32Group(source, k, 3);
    // Values above 255 are held there; the cast alone would turn 300 into 44.
    rows.Row(g[2])[g[1]] = static_cast<std::uint8_t>(std::min<std::int32_t>(g[0], 255));
  }
  return Done();
}

// Here the positions come from the segment and the vector supplies only values: group k goes to
// the k-th point of the walk, and coordinates held in the groups are ignored.
short ImgVectToLineSeg(YVector* source, int x0, int y0, int x1, int y1, YROIBW8* destination) {
  const char* trace = "ImgVectToLineSeg";
  YOk();
  if (!destination) return Fail(1400, trace);
  const Segment segment{x0, y0, x1, y1};
  if (const Y_ERRORS code = EndsInside(destination, segment, 1012)) return Fail(code, trace);
  const std::int64_t n = segment.Points();
  // Groups beyond the number of points are left unused, but too few are refused before any pixel
  // is written.
  if (!source || source->GetVectType() != 4 || source->GetNbGroup() < n) return Fail(1602, trace);
  // Group k's value is its first 32-bit element.
  const int length = source->GetGroupLength();
  if (source->GetDataSize() != 8 || length < 1) return Fail(1602, trace);
  if (!Holds(source, n * length, 4)) return Fail(1601, trace);
  if (!destination->GetImagePtr(0, 0)) return Fail(1400, trace);
  const lumarix::core::RowView<std::uint8_t> rows = lumarix::core::RowsOf(destination);
  segment.Walk([&](std::int64_t k, int x, int y) {
    rows.Row(y)[x] = static_cast<std::uint8_t>(std::min<std::int32_t>(Int32Group(source, k, length)[0], 255));
  });
  return Done();
}

short ImgVectDataShift(YVector* vector, int shift, int a, int b) {
  const char* trace = "ImgVectDataShift";
  YOk();
  if (!vector) return Fail(1601, trace);
  const int groups = vector->GetNbGroup(), length = vector->GetGroupLength();
  // The selected groups, first..last.
  std::int64_t first = 0, last = groups - 1;
  // Zero means "not given", so a and b together select the groups. With 10 groups, a = 5 and b = 2
  // select 2..5, a single 4 in either place selects 0..4, and two zeros select all. When both are
  // given, a must exceed b and both must stay below the last index, 9.
  if (a != 0 && b != 0) {
    if (!(a > b && a < groups - 1 && b < groups - 1)) return Fail(1604, trace);
    first = b;
    last = a;
  } else if (a != 0 || b != 0) {
    last = a != 0 ? a : b;
  }
  // This also stops a single negative argument, and an empty vector, whose last is -1.
  if (first < 0 || last < first || last > groups - 1) return Fail(1604, trace);
  Kind kind;
  if (!vector->GetDataPtr()) return Fail(1601, trace);
  if (const Y_ERRORS code = KindOf(vector, kind, true)) return Fail(code, trace);
  const std::int64_t from = first * length, to = (last + 1) * length;
  if (!Holds(vector, std::max(from, to), kind.Bytes())) return Fail(1601, trace);
  if (shift == 0) return Done();
  // A magnitude of the width or more shifts every bit out.
  const std::int64_t count = std::min<std::int64_t>(std::llabs(static_cast<std::int64_t>(shift)), kind.bits);
  void* data = vector->GetDataPtr();
  for (std::int64_t i = from; i < to; ++i) {
    const std::int64_t x = Load(data, kind, i);
    // Negative shifts go left and positive ones right. Left shifts aren't clipped as they are in
    // ImgVect1c2: Store keeps the low bits, so 200 << 1 in 8 bits becomes 144.
    const std::int64_t r = shift < 0 ? static_cast<std::int64_t>(static_cast<std::uint64_t>(x) << count) : x >> count;
    Store(data, kind, i, r);
  }
  return Done();
}

namespace {

// The extremes scan over v[0..L-1] read as `kind`, bounds compared in the
// kind's signedness (both forms read values into 64 bits, where the
// comparisons agree).
short Extremes(YVector* profile, YVector* extremes, std::int64_t upper, std::int64_t lower, bool signedForm) {
  const char* trace = "ImgGetVectExtremes";
  YOk();
  if (!profile || !extremes) return Fail(1601, trace);
  if (profile->GetNbGroup() < 1) return Fail(1604, trace);
  Kind kind;
  // The signed form accepts signed elements alone and the unsigned form unsigned ones alone, so
  // the bounds always match the data.
  if (const Y_ERRORS code = KindOf(profile, kind, false, !signedForm, signedForm)) return Fail(code, trace);
  const int length = profile->GetGroupLength();
  // The profile is read from a copy when it is the extremes vector itself.
  std::unique_ptr<unsigned char[]> copy;
  if (profile == extremes) {
    if (!Holds(profile, length, kind.Bytes())) return Fail(1601, trace);
    copy = CopyData(profile, std::int64_t{length} * kind.Bytes());
    if (!copy) return Fail(1303, trace);
  }
  // A vector already of type 5 keeps its storage, which `append` enlarges when needed.
  if (!extremes->IsSameVectType(5)) {
    if (const short code = extremes->SetType(5, 0, 0)) {
      YTraceError(trace);
      return code;
    }
    extremes->SetUse(6);
  }
  if (!copy && !Holds(profile, length, kind.Bytes())) return Fail(1601, trace);
  if (!extremes->GetDataPtr()) return Fail(1601, trace);
  const void* v = copy ? copy.get() : profile->GetDataPtr();

  std::int64_t count = 0;
  auto append = [&](std::int64_t centre, std::int64_t runLength, std::int64_t area) -> short {
    if (count >= extremes->GetAllocatedSize() / 12) {
      const std::int64_t before = extremes->GetAllocatedSize() / 12;
      // Growth is by 24576 bytes, which is 2048 groups of 12. The sum is formed in 64 bits so that
      // passing the int range is noticed.
      const std::int64_t grown = std::int64_t{extremes->GetAllocatedSize()} + 24576;
      const short code = grown > std::numeric_limits<int>::max() ? static_cast<short>(YSetError(1303))
                                                                 : extremes->Reallocate(static_cast<int>(grown));
      if (code || !extremes->GetDataPtr()) {
        // When growing fails, the groups already found stay readable, because the count is set to
        // the full capacity.
        extremes->SetNbGroup(static_cast<int>(before));
        return Fail(code ? code : 1303, trace);
      }
    }
    // The group's address is taken after any reallocation, since the storage may have moved.
    std::int32_t* g = Int32Group(extremes, count++, 3);
    g[0] = static_cast<std::int32_t>(centre);
    g[1] = static_cast<std::int32_t>(runLength);
    g[2] = static_cast<std::int32_t>(static_cast<std::uint32_t>(area));
    return 0;
  };
  std::int64_t i = 0;
  while (i < length) {
    const std::int64_t s = i;
    const std::int64_t first = Load(v, kind, s);
    if (lower <= first && first <= upper) {
      ++i;
      continue;
    }
    // A run starts above upper but lasts until a value is no longer above lower, and the area is
    // measured from lower. With bounds 10 and 20, the values 12 25 15 12 8 12 give one run at
    // indices 1 to 3: centre 2, length 3, area 15 + 5 + 2 = 22. Low runs mirror this, measured
    // from upper, with a negative area.
    const bool positive = first > lower;
    // This can only happen when lower is greater than upper: with lower 20 and upper 10, a value
    // of 15 lies on neither side and starts no run.
    if (!positive && !(first < upper)) {
      ++i;
      continue;
    }
    const std::int64_t bound = positive ? lower : upper;
    std::int64_t area = 0;
    i = s;
    for (; i < length; ++i) {
      const std::int64_t x = Load(v, kind, i);
      if (positive ? !(x > lower) : !(x < upper)) break;
      area += x - bound;
    }
    // The area is a 32-bit sum.
    if (const short code = append((s + i - 1) / 2, i - s, static_cast<std::int32_t>(static_cast<std::uint32_t>(area))))
      return code;
    if (i >= length) break;
    ++i;  // the element that ended the run is passed over
  }
  extremes->SetNbGroup(static_cast<int>(count));
  return Done();
}

short Transitions(YVector* profile, YVector* transitions, std::int64_t t, bool signedForm) {
  const char* trace = "ImgGetVectTransition";
  YOk();
  if (!profile || !transitions) return Fail(1601, trace);
  if (profile->GetNbGroup() < 1) return Fail(1604, trace);
  Kind kind;
  if (const Y_ERRORS code = KindOf(profile, kind, false, !signedForm, signedForm)) return Fail(code, trace);
  const int length = profile->GetGroupLength();
  std::unique_ptr<unsigned char[]> copy;
  if (profile == transitions) {
    if (!Holds(profile, length, kind.Bytes())) return Fail(1601, trace);
    copy = CopyData(profile, std::int64_t{length} * kind.Bytes());
    if (!copy) return Fail(1303, trace);
  }
  // A group is two 32-bit integers, 8 bytes. Existing storage fixes how many crossings fit;
  // without any, a length of 100 gives (100 / 2) / 8 = 6. Unlike Extremes, this scan never grows
  // the vector.
  const int capacity = transitions->GetDataPtr() ? transitions->GetAllocatedSize() / 8 : (length / 2) / 8;
  if (const short code = transitions->SetStructure(8, capacity, 2, 2)) {
    YTraceError(trace);
    return code;
  }
  transitions->SetUse(7);
  if (!copy && !Holds(profile, length, kind.Bytes())) return Fail(1601, trace);
  // A vector given no room at all has no storage; its first crossing overflows.
  if (capacity > 0 && !Holds(transitions, std::int64_t{capacity} * 2, 4)) return Fail(1601, trace);
  const void* v = copy ? copy.get() : profile->GetDataPtr();
  std::int64_t count = 0;
  for (std::int64_t i = 0; i + 1 < length; ++i) {
    const std::int64_t a = Load(v, kind, i), b = Load(v, kind, i + 1);
    // The threshold belongs to the lower side: at t = 100, the steps 100 to 101 and 101 to 100
    // both cross, while 90 to 100 does not.
    if (!((a <= t && t < b) || (a > t && t >= b))) continue;
    if (count >= capacity) {
      // On overflow the crossings that fit are kept and counted, and 1608 tells the caller that
      // there were more.
      transitions->SetNbGroup(capacity);
      return Fail(1608, trace);
    }
    std::int32_t* g = Int32Group(transitions, count++, 2);
    // The stored index is that of the element before the crossing.
    g[0] = static_cast<std::int32_t>(i);
    // The signed form keeps the direction: 120 to 80 gives -40 there and 40 in the unsigned form.
    const std::int64_t step = signedForm ? b - a : std::llabs(b - a);
    g[1] = static_cast<std::int32_t>(static_cast<std::uint32_t>(step));
  }
  transitions->SetNbGroup(static_cast<int>(count));
  return Done();
}

}  // namespace

short ImgGetVectExtremes(YVector* profile, YVector* extremes, int upper, int lower) {
  return Extremes(profile, extremes, upper, lower, true);
}
// Unsigned bounds widen to 64 bits without a sign, so 4294967295 stays a large positive bound.
short ImgGetVectExtremes(YVector* profile, YVector* extremes, unsigned int upper, unsigned int lower) {
  return Extremes(profile, extremes, upper, lower, false);
}
short ImgGetVectTransition(YVector* profile, YVector* transitions, int threshold) {
  return Transitions(profile, transitions, threshold, true);
}
short ImgGetVectTransition(YVector* profile, YVector* transitions, unsigned int threshold) {
  return Transitions(profile, transitions, threshold, false);
}
