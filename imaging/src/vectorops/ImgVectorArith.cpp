// The untyped vector's three-tap convolution, its operator with a constant
// and the transition scan along a line segment.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ImgVectorOps.h"
#include "core/Rows.h"
#include "profile/SegmentWalk.h"
#include "vectorops/VectorAccess.h"

namespace lumarix::imaging::vec {
namespace {

// The range of groups first..last of `count` (a last of -1: the last
// group). Leaves its verdict in the error code and traces "CheckGroups".
void CheckGroups(int first, int& last, int count) {
  Y_ERRORS code = 0;
  // With a count of 0 no first group passes, since count - 1 is -1, so an empty vector ends in
  // 1604.
  if (first < 0 || first > count - 1) {
    code = 1604;
  } else {
    // The -1 is replaced through the reference, so the caller goes on with the real last group.
    // For 5 groups and first 2, a last of -1 becomes 4, a last of 1 gives 1010 and a last of 5
    // gives 1604.
    if (last == -1) last = count - 1;
    if (last < first) code = 1010;
    else if (last > count - 1) code = 1604;
  }
  if (code == 0) {
    YOk();
    return;
  }
  YSetError(code);
  YTraceError("CheckGroups");
}

// A float held to the int range (NaN gives 0), truncated toward zero.
std::int64_t TruncToInt32(float v) {
  // NaN is the one value that differs from itself. It has to leave here, because both range tests
  // below are false for it and casting it to an integer is undefined.
  if (!(v == v)) return 0;
  // As a float, 2147483647 rounds up to 2^31, so the test needs >=. The next smaller float,
  // 2147483520, still fits the cast.
  if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// An 8- or 16-bit result is clipped to the kind; a 32-bit one wraps.
std::int64_t Fit(const Kind& k, std::int64_t v) { return k.bits == 32 ? k.Wrap(v) : std::clamp(v, k.Min(), k.Max()); }

}  // namespace
}  // namespace lumarix::imaging::vec

using namespace lumarix::imaging;
using namespace lumarix::imaging::vec;

// Filters the groups first..last one by one and packs the results into groups 0..last - first of
// the destination, which takes on the source's element type and group length. The destination is
// restructured before the kernel is checked, so an error from the kernel leaves it already
// reshaped.
short ImgConvolVect(YVector* source, YVector* destination, YKernel* kernel, int first, int last) {
  const char* trace = "ImgConvolVect";
  YOk();
  if (!source || !destination) return Fail(1400, trace);
  const int groups = source->GetNbGroup(), length = source->GetGroupLength();
  // The -1 is resolved before the range test. An empty vector then has last = -1, below any first
  // that is not negative, and fails with 1609.
  if (last == -1) last = groups - 1;
  if (first < 0 || first > last || last > groups - 1) return Fail(1609, trace);
  Kind kind;
  if (const Y_ERRORS code = KindOf(source, kind, false)) return Fail(code, trace);
  const std::int64_t selected = static_cast<std::int64_t>(last - first + 1) * length;
  const std::int64_t from = static_cast<std::int64_t>(first) * length;
  // Restructuring the destination clears it: when it is the source, the
  // selected groups are read from a copy.
  const void* in = source->GetDataPtr();
  std::unique_ptr<unsigned char[]> copy;
  if (source == destination) {
    // The copy starts at element 0 rather than at the first selected group, so the index `from` is
    // valid for the copy and for the source's own data alike.
    if (!Holds(source, from + selected, kind.Bytes())) return Fail(1400, trace);
    copy = CopyData(source, (from + selected) * kind.Bytes());
    if (!copy) return Fail(1303, trace);
    in = copy.get();
  }
  if (const short code =
          destination->SetStructure(source->GetDataSize(), last - first + 1, length, source->GetDataType())) {
    YTraceError(trace);
    return code;
  }
  if (!kernel) return Fail(1700, trace);
  const int kw = kernel->GetSizeX(), kh = kernel->GetSizeY();
  // A kernel three wide may have any height and a single row may be longer, but only the first
  // three coefficients are ever read.
  if (!(kw == 3 || (kh == 1 && kw >= 3))) return Fail(1703, trace);
  const float* k = kernel->GetDataPtr();
  if (!k || kernel->GetAllocatedSize() < 3) return Fail(1700, trace);
  const float gain = kernel->GetGain();
  const auto offset = static_cast<std::int32_t>(kernel->GetOffset());
  const int rectifier = kernel->GetRectifier();
  const float outside = static_cast<float>(kernel->GetOutsideValue());
  if (!copy && !Holds(source, from + selected, kind.Bytes())) return Fail(1400, trace);
  if (!Holds(destination, selected, kind.Bytes())) return Fail(1400, trace);
  if (!copy) in = source->GetDataPtr();

  const float sum = k[0] + k[1] + k[2];
  // The weights are scaled so that they add up to the gain: 1 2 1 with gain 1 has sum 4, so g is
  // 0.25 and the weights are 0.25, 0.5, 0.25. A kernel such as -1 0 1 sums to 0 and can't be
  // normalised, so it is multiplied by the gain alone.
  const float g = sum != 0.0f ? gain / sum : gain;
  // When g is 0, as with a gain of 0, the coefficients are used unscaled instead of blanking the
  // output.
  const float w0 = g != 0.0f ? g * k[0] : k[0], w1 = g != 0.0f ? g * k[1] : k[1], w2 = g != 0.0f ? g * k[2] : k[2];
  void* out = destination->GetDataPtr();
  for (std::int64_t j = 0; j < last - first + 1; ++j) {
    const std::int64_t base = from + j * length, outBase = j * length;
    for (int i = 0; i < length; ++i) {
      // Each group is a line of its own: beyond its ends the outside value stands in, never an
      // element of the neighbouring group. In a group of length 1 both neighbours are the outside
      // value.
      const float left = i > 0 ? static_cast<float>(Load(in, kind, base + i - 1)) : outside;
      const float right = i + 1 < length ? static_cast<float>(Load(in, kind, base + i + 1)) : outside;
      const float centre = static_cast<float>(Load(in, kind, base + i));
      // The fraction is dropped before the rectifier and the offset apply. r has 64 bits, so
      // negating the smallest 32-bit value below can't overflow.
      std::int64_t r = TruncToInt32(w0 * left + w1 * centre + w2 * right);
      switch (rectifier) {
        // For r = -30 and offset 10 in an unsigned 8-bit vector, keeping the negative part stores
        // 40, keeping the positive part stores 10, the absolute value stores 40, and no rectifier
        // gives -20, which is clipped to 0.
        case RECTIFY_KEEP_NEGATIVE: r = r > 0 ? 0 : -r; break;
        case RECTIFY_KEEP_POSITIVE: r = r < 0 ? 0 : r; break;
        case RECTIFY_ABSOLUTE: r = r < 0 ? -r : r; break;
        default: break;
      }
      Store(out, kind, outBase + i, Fit(kind, r + offset));
    }
  }
  return Done();
}

namespace {

// x op c in the kind; false for an operator without a rule here.
bool Apply(ARITH_LOGIC_OPERATIONS op, const Kind& k, std::int64_t x, std::int64_t c, std::int64_t& r) {
  const std::int64_t max = k.Max(), min = k.Min();
  // Additions, products and left shifts: at most the maximum; below the
  // minimum (signed kinds) they wrap; 32-bit kinds always wrap.
  auto upper = [&](std::int64_t v) { return k.bits == 32 ? k.Wrap(v) : v > max ? max : k.Wrap(v); };
  // Subtractions: at least the minimum; above the maximum they wrap.
  auto lower = [&](std::int64_t v) {
    if (k.bits == 32 && k.isSigned) return k.Wrap(v);
    // Unsigned 32-bit values come here too, so 3 - 5 gives 0 in every unsigned kind. In signed 8
    // bits, -100 - 100 is held at -128, while 100 - (-100) = 200 wraps to -56.
    return v < min ? min : k.Wrap(v);
  };
  // A shift count outside 0..width shifts every bit out.
  const bool countInWidth = c >= 0 && c <= k.bits;
  switch (op) {
    case IMG_COPY: r = x; return true;
    case IMG_INVERT: r = k.Wrap(~x); return true;
    case IMG_ADD: r = upper(x + c); return true;
    case IMG_SUBTRACT: r = lower(x - c); return true;
    case IMG_MULTIPLY:
      // |x|, |c| < 2^32: the product of two signed or two unsigned 32-bit
      // values fits in 64 bits, taken modulo 2^64 first.
      r = upper(static_cast<std::int64_t>(static_cast<std::uint64_t>(x) * static_cast<std::uint64_t>(c)));
      return true;
    // The caller must keep c = 0 away from this case and the next, as nothing here tests for it.
    case IMG_DIVIDE: r = k.Wrap(x / c); return true;  // c != 0; INT_MIN / -1 wraps
    case IMG_MODULO: r = k.Wrap(x % c); return true;  // c != 0
    case IMG_SHIFT_LEFT:
      if (!countInWidth) {
        // The result is the maximum for negative x as well, because only x = 0 is told apart.
        r = x != 0 ? max : 0;
      } else {
        r = upper(static_cast<std::int64_t>(static_cast<std::uint64_t>(x) << c));
      }
      return true;
    // A negative signed value keeps its sign while the count is within the width, so -5 >> 1 is
    // -3, but a count outside it gives 0.
    case IMG_SHIFT_RIGHT: r = countInWidth ? (x >> c) : 0; return true;
    // The sum is formed in 64 bits, so 200 + 101 in 8 bits gives 150 without clipping. The
    // division truncates toward zero, and the mean of two values of the kind needs no wrapping.
    case IMG_SCALED_ADD: r = (x + c) / 2; return true;
    case IMG_BITWISE_AND: r = k.Wrap(x & c); return true;
    case IMG_BITWISE_OR: r = k.Wrap(x | c); return true;
    case IMG_BITWISE_XOR: r = k.Wrap(x ^ c); return true;
    case IMG_MIN: r = std::min(x, c); return true;
    case IMG_MAX: r = std::max(x, c); return true;
    case IMG_SET_NON_ZERO: r = x != 0 ? c : 0; return true;
    default: return false;
  }
}

}  // namespace

// Applies the operator to groups first..last and stores each result at its source position. The
// destination is given all of the source's groups, but those outside the range aren't written by
// the loops here.
short ImgVect1c2(ARITH_LOGIC_OPERATIONS op, YVector* source, int constant, YVector* destination, int first, int last) {
  const char* trace = "ImgVect1c2";
  YOk();
  if (!source || !destination) return Fail(1400, trace);
  Kind kind;
  if (const Y_ERRORS code = KindOf(source, kind, false)) return Fail(code, trace);
  const int groups = source->GetNbGroup(), length = source->GetGroupLength();
  CheckGroups(first, last, groups);
  // CheckGroups returns nothing, so its verdict must be read from the error code before another
  // call resets it.
  if (YGetError() != 0) return YShortCode(YTraceError(trace));
  const std::int64_t total = static_cast<std::int64_t>(groups) * length;
  const void* in = source->GetDataPtr();
  std::unique_ptr<unsigned char[]> copy;
  if (source == destination) {
    if (!Holds(source, total, kind.Bytes())) return Fail(1400, trace);
    copy = CopyData(source, total * kind.Bytes());
    if (!copy) return Fail(1303, trace);
    in = copy.get();
  }
  if (const short code = destination->SetStructure(source->GetDataSize(), groups, length, source->GetDataType())) {
    YTraceError(trace);
    return code;
  }
  if (!copy && !Holds(source, total, kind.Bytes())) return Fail(1400, trace);
  if (!Holds(destination, total, kind.Bytes())) return Fail(1400, trace);
  if (!copy) in = source->GetDataPtr();
  std::int64_t probe;
  // A trial run finds an operator without a rule before any element is written. The constant 1
  // keeps the trial of division and modulo from dividing by zero.
  if (!Apply(op, kind, 0, 1, probe)) return Fail(1003, trace);

  // The constant in the element's width and signedness.
  const std::int64_t c = kind.Wrap(constant);
  void* out = destination->GetDataPtr();
  const std::int64_t from = static_cast<std::int64_t>(first) * length,
                     to = static_cast<std::int64_t>(last + 1) * length;
  // A zero divisor still fills the selected groups with the kind's maximum before 1411 is
  // returned, so the destination has changed despite the error.
  if ((op == IMG_DIVIDE || op == IMG_MODULO) && c == 0) {
    for (std::int64_t i = from; i < to; ++i) Store(out, kind, i, kind.Max());
    return Fail(1411, trace);
  }
  for (std::int64_t i = from; i < to; ++i) {
    std::int64_t r = 0;
    Apply(op, kind, Load(in, kind, i), c, r);
    Store(out, kind, i, r);
  }
  return Done();
}

short ImgVect1c2(ARITH_LOGIC_OPERATIONS, YVector* source, double, YVector*) {
  const char* trace = "ImgVect1c2";
  YOk();
  if (!source) return Fail(1400, trace);
  return Fail(source->GetDataType() == YVector::kFloat ? 1605 : 1606, trace);
}

short ImgTransitionScan(TRANS_SCAN_EDGE edge, YROIBW8* image, int x0, int y0, int x1, int y1, int threshold,
                        int maximum, YVector* vector) {
  const char* trace = "ImgTransitionScan";
  YOk();
  // The edge is a bit mask: 1 selects rising transitions, 2 falling ones and 3 both.
  if (edge < 1 || edge > 3) return Fail(1003, trace);
  if (!image) return Fail(1400, trace);
  const int w = image->GetWidth(), h = image->GetHeight();
  if (x0 < 0 || x0 >= w) return Fail(1012, trace);
  if (y0 < 0 || y0 >= h) return Fail(1013, trace);
  if (x1 < 0 || x1 >= w) return Fail(1014, trace);
  if (y1 < 0 || y1 >= h) return Fail(1015, trace);
  if (!vector) return Fail(1601, trace);
  const Segment segment{x0, y0, x1, y1};
  const std::int64_t points = segment.Points();
  // Room for every transition the walk can give, or for the limit.
  const std::int64_t room = maximum > 0 ? std::min<std::int64_t>(points, maximum) : points;
  // Storage of the right type is reused when it has room enough. A group is three 32-bit integers,
  // x, y and kind, hence the 12 bytes.
  if (!(vector->IsSameVectType(4) && vector->GetAllocatedSize() / 12 >= room)) {
    if (const short code = vector->SetType(4, static_cast<int>(room), 3)) {
      YTraceError(trace);
      return code;
    }
  }
  if (!vector->GetDataPtr()) return Fail(1601, trace);
  if (!image->GetImagePtr(0, 0)) return Fail(1400, trace);

  const lumarix::core::RowView<std::uint8_t> rows = lumarix::core::RowsOf(image);
  const std::int64_t capacity = vector->GetAllocatedSize() / 12;
  // A maximum of 0 or less means no limit of its own, and the capacity alone bounds the scan.
  const std::int64_t limit = maximum > 0 ? std::min<std::int64_t>(maximum, capacity) : capacity;
  std::int64_t found = 0;
  int p = 0;
  bool done = false;
  segment.Walk([&](std::int64_t k, int x, int y) {
    const int q = rows.Row(y)[x];
    // The first point has no predecessor, so p isn't compared until k is 1. The callback can't
    // stop the walk, so `done` makes the remaining points pass without effect.
    if (k > 0 && !done) {
      int kind = 0;
      // The pixel that reaches the threshold counts as crossed. At threshold 100, 90 to 100 is
      // rising and 120 to 100 is falling, but the next step away from 100 reports nothing, so a
      // stop on the threshold isn't counted twice.
      if ((edge & 2) && p > threshold && threshold >= q) kind = 2;
      else if ((edge & 1) && p < threshold && threshold <= q) kind = 1;
      // Every append is checked against the room the vector has.
      if (kind && found < limit) {
        std::int32_t* g = Int32Group(vector, found, 3);
        g[0] = x;
        g[1] = y;
        g[2] = kind;
        ++found;
      }
      if (found >= limit) done = true;
    }
    p = q;
  });
  // Reused storage may carry an older group count, so the count is set even when nothing was
  // found.
  vector->SetNbGroup(static_cast<int>(found));
  return Done();
}
