// Moore-neighbour contour tracing over a thresholded grey region.
#include <cstdint>

#include "ImgContour.h"
#include "core/Frame.h"
#include "core/Rows.h"

namespace lumarix::imaging {
namespace {

constexpr Y_ERRORS kBorderReached = 106;
constexpr Y_ERRORS kErrMode = 1009;
constexpr Y_ERRORS kErrOutside = 1500;
constexpr Y_ERRORS kErrInside = 1501;
constexpr Y_ERRORS kErrIsolated = 1502;
constexpr Y_ERRORS kErrTooMany = 1504;

// Neighbour classes.
enum : int { kBackground = 0, kObject = 1, kBorder = 2 };

// Since y grows downwards, the directions count anticlockwise on screen in 45 degree steps: 0 is
// right, 2 up, 4 left, 6 down, and the odd ones are the diagonals between. The Rotation tables are
// indexed by these numbers, so both must keep the same order.
constexpr int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// The search step and the first direction tried after a move, per sense
// and connexity (4-connexity uses the even directions only).
struct Rotation {
  int next[8];
  int back[8];
};
// The search resumes just past the neighbour already known to be background. After a clockwise
// move right (0), direction 1 of the old pixel was background; seen from the new pixel it lies in
// direction 2, so back[0] is 1, the next one clockwise.
constexpr Rotation kClockwise8 = {{7, 0, 1, 2, 3, 4, 5, 6}, {1, 3, 3, 5, 5, 7, 7, 1}};
constexpr Rotation kAnticlockwise8 = {{1, 2, 3, 4, 5, 6, 7, 0}, {7, 7, 1, 1, 3, 3, 5, 5}};
// A step here is a quarter turn: after a move right the clockwise search tries up, right, down,
// then left. Every value is even, so a search that starts from an even direction stays on the even
// ones.
constexpr Rotation kClockwise4 = {{6, 0, 0, 2, 2, 4, 4, 6}, {2, 4, 4, 6, 6, 0, 0, 2}};
constexpr Rotation kAnticlockwise4 = {{2, 2, 4, 4, 6, 6, 0, 0}, {6, 0, 0, 2, 2, 4, 4, 6}};

// One trace's view of the region: object test, neighbour classes by fixed
// address offsets, coordinates only for the border tests.
class Tracer {
 public:
  // When the outside counts as background, the trace turns along the region's edge as along any
  // other boundary, and kBorder does not occur.
  Tracer(YROIBW8* src, bool below, unsigned threshold, bool eight, bool outsideIsBackground)
      : rows_(core::RowsOf(src)), eight_(eight), outside_(outsideIsBackground ? kBackground : kBorder) {
    // The threshold itself belongs to the object in both senses: with 100, `below` takes 0 to 100
    // and the other sense 100 to 255.
    for (unsigned v = 0; v < 256; ++v) object_[v] = below ? v <= threshold : v >= threshold;
    for (int d = 0; d < 8; ++d) offset_[d] = kDx[d] + kDy[d] * rows_.pitch;
  }

  bool IsObject(int x, int y) const { return Inside(x, y) && object_[rows_.Row(y)[x]]; }
  YBW8 Value(int x, int y) const { return rows_.Row(y)[x]; }

  // Class of the neighbour of (x, y) in direction d.
  int Class(int x, int y, int d) const {
    // A pixel off the region's edge has all eight neighbours inside, so the address offset can be
    // used without testing coordinates.
    if (x > 0 && y > 0 && x < rows_.width - 1 && y < rows_.height - 1)
      return object_[(rows_.Row(y) + x)[offset_[d]]] ? kObject : kBackground;
    const int nx = x + kDx[d], ny = y + kDy[d];
    if (!Inside(nx, ny)) return outside_;
    return object_[rows_.Row(ny)[nx]] ? kObject : kBackground;
  }

  // The first direction at the start pixel, or the failure code.
  Y_ERRORS FirstDirection(int x, int y, const Rotation& r, int& first) const {
    // g, h and l are the classes of three successive directions in the search sense. Eight steps
    // come back to the starting direction, so a change from background to object across the
    // starting point is seen too.
    int g = Class(x, y, 0), d = r.next[0], h = Class(x, y, d);
    for (int i = 0; i < 8; ++i) {
      d = r.next[d];
      const int l = Class(x, y, d);
      // An object pixel right after a background one starts the contour. With 8-connexity a
      // straight direction also needs g to be background: if right and up are object and only the
      // diagonal between them is background, those two touch each other diagonally and the contour
      // passes this pixel by.
      if (l == kObject && h == kBackground && (!eight_ || (d & 1) || g == kBackground)) {
        first = d;
        return 0;
      }
      g = h;
      h = l;
    }
    // Eight object neighbours end here as 1501, eight background ones as 1502.
    return h != kBackground ? kErrInside : kErrIsolated;
  }

  int Width() const { return rows_.width; }
  int Height() const { return rows_.height; }

 private:
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < rows_.width && y < rows_.height; }

  core::RowView<YBW8> rows_;
  bool eight_;
  int outside_;
  bool object_[256];
  std::ptrdiff_t offset_[8];
};

// One trace from (x, y); `store(x, y, direction)` answers false to stop the
// trace (its code then set). Ends with 0 (closed), 106 (border met, (x, y)
// the last pixel reached) or a failure.
template <class Store>
Y_ERRORS Trace(const Tracer& t, int& x, int& y, const Rotation& r, Store&& store) {
  if (!t.IsObject(x, y)) return kErrOutside;
  int d0 = 0;
  if (const Y_ERRORS code = t.FirstDirection(x, y, r, d0)) return code;
  const int sx = x, sy = y;
  int d = d0;
  // Each pixel is left at most once per direction: a bound no closed
  // boundary reaches.
  const std::int64_t limit = std::int64_t{8} * t.Width() * t.Height() + 8;
  for (std::int64_t stored = 0; stored < limit; ++stored) {
    // Position alone does not close the contour, because a line one pixel wide is passed again on
    // the way back; the pixel must also be left in the first direction.
    if (stored > 0 && x == sx && y == sy && d == d0) return 0;
    if (!store(x, y, d)) return YGetError();
    x += kDx[d];
    y += kDy[d];
    d = r.back[d];
    int c = t.Class(x, y, d);
    // The pixel just left is itself object, so the turn finds at least that one and a line's end
    // leads back along the line.
    for (int i = 0; c == kBackground && i < 8; ++i) {
      d = r.next[d];
      c = t.Class(x, y, d);
    }
    // x and y already hold the new pixel here, which lets the caller start the opposite trace from
    // it.
    if (c == kBorder) return kBorderReached;
  }
  return 0;
}

struct Setup {
  bool clockwise, closedOutside, continueAtBorder;
};
bool ModeSetup(int mode, Setup& s) {
  switch (mode) {
    case IMG_CONTOUR_CLOCKWISE: s = {true, false, false}; return true;
    case IMG_CONTOUR_CLOCKWISE_ALWAYS_CLOSED: s = {true, true, false}; return true;
    case IMG_CONTOUR_CLOCKWISE_CONTINUE_IF_BORDER: s = {true, false, true}; return true;
    case IMG_CONTOUR_ANTICLOCKWISE: s = {false, false, false}; return true;
    case IMG_CONTOUR_ANTICLOCKWISE_CONTINUE_IF_BORDER: s = {false, false, true}; return true;
    case IMG_CONTOUR_ANTICLOCKWISE_ALWAYS_CLOSED: s = {false, true, false}; return true;
    default: return false;
  }
}

const Rotation& RotationOf(bool clockwise, bool eight) {
  if (eight) return clockwise ? kClockwise8 : kAnticlockwise8;
  return clockwise ? kClockwise4 : kAnticlockwise4;
}

// The whole operation over an output: `reset()` empties it, `store` adds a
// point; returns the final code and whether the first trace met the border.
template <class Reset, class Store>
Y_ERRORS Contour(core::OpFrame& op, YROIBW8* src, int mode, int startX, int startY, int thresholdMode,
                 unsigned threshold, int connexity, Reset&& reset, Store&& store, bool* metBorder) {
  *metBorder = false;
  Setup s;
  // The mode is tested first and `s` is read only if that succeeds. Both tests come before
  // reset(), so a bad mode or a missing region leaves the points already in the output alone.
  if (!op.Check(ModeSetup(mode, s), kErrMode) || !op.HasMemory(src)) return YGetError();
  if (!reset()) return YGetError();
  const bool eight = connexity != IMG_CONTOUR_CONNEXITY_4;
  const Tracer tracer(src, thresholdMode == IMG_CONTOUR_BELOW_THRESHOLD, threshold, eight, s.closedOutside);
  int x = startX, y = startY;
  Y_ERRORS code = Trace(tracer, x, y, RotationOf(s.clockwise, eight), store);
  if (code == kBorderReached && s.continueAtBorder) {
    *metBorder = true;
    // The second trace starts at the border pixel the first one reached and runs in the opposite
    // sense. The first trace's points are dropped, so the output holds one run that begins at the
    // border.
    if (!reset()) return YGetError();
    code = Trace(tracer, x, y, RotationOf(!s.clockwise, eight), store);
  } else {
    *metBorder = code == kBorderReached;
  }
  // Codes from 1000 are failures; 0 and 106 are results and are set without a failure being
  // raised.
  if (code >= 1000) {
    op.Fail(code);
  } else {
    YSetError(code);
  }
  return code;
}

template <class P, class Point>
void ContourIntoPath(const char* trace, YROIBW8* src, int mode, int startX, int startY, int thresholdMode,
                     unsigned threshold, int connexity, YPathVectorOf<P>* path, Point&& point) {
  core::OpFrame op(trace);
  if (!op.Check(path != nullptr, 1601)) return;
  bool metBorder = false;
  const auto reset = [&] {
    path->Empty();
    return true;
  };
  const auto store = [&](int x, int y, int d) {
    // Clearing the code first makes the test below speak for this one addition.
    YOk();
    path->AddElement(point(x, y, d));
    return YGetError() == 0 || op.Passed();
  };
  const Y_ERRORS code =
      Contour(op, src, mode, startX, startY, thresholdMode, threshold, connexity, reset, store, &metBorder);
  // An unknown mode leaves the path as it was, its closed flag included.
  if (code == kErrMode) return;
  path->SetClosed(metBorder ? 0 : 1);
}

}  // namespace
}  // namespace lumarix::imaging

using namespace lumarix;
using namespace lumarix::imaging;

void ImgContour(YROIBW8* src, CONTOUR_MODE ContourMode, int StartX, int StartY, CONTOUR_THRESHOLD ThresholdMode,
                unsigned threshold, CONNEXITY ConnexityMode, YPathVector* path) {
  ContourIntoPath("ImgContour (YPathVector)", src, ContourMode, StartX, StartY, ThresholdMode, threshold, ConnexityMode,
                  path, [](int x, int y, int) {
                    return YPath{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
                  });
}

void ImgContour(YROIBW8* src, CONTOUR_MODE ContourMode, int StartX, int StartY, CONTOUR_THRESHOLD ThresholdMode,
                unsigned threshold, CONNEXITY ConnexityMode, YBW8PathVector* path, int storeDirection) {
  // The view is built before Contour checks the region, hence the test here. The empty view is
  // never read, because without pixel memory Contour returns before a point is stored.
  const core::RowView<YBW8> rows = src && src->GetImagePtr(0, 0) ? core::RowsOf(src) : core::RowView<YBW8>{};
  ContourIntoPath("ImgContour (YBW8PathVector)", src, ContourMode, StartX, StartY, ThresholdMode, threshold,
                  ConnexityMode, path, [&](int x, int y, int d) {
                    const YBW8 value = storeDirection ? static_cast<YBW8>(d) : rows.Row(y)[x];
                    return YBW8Path{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), value, 0};
                  });
}

short ImgContour(YROIBW8* src, CONTOUR_MODE ContourMode, int StartX, int StartY, CONTOUR_THRESHOLD ThresholdMode,
                 unsigned threshold, CONNEXITY ConnexityMode, YVector* path) {
  core::OpFrame op("ImgContour (YVector)");
  if (!op.Check(path != nullptr, 1601)) return YShortCode(YGetError());
  constexpr int kGroupBytes = 12;
  constexpr int kGrowth = 24576;
  // A trace may store at most one point per eight pixels of the region: 100 x 80 pixels allow 1000
  // points, and the next one fails with 1504.
  const std::int64_t most = src && src->GetImagePtr(0, 0) ? std::int64_t{src->GetWidth()} * src->GetHeight() / 8 : 0;
  int count = 0;
  // Contour may call this twice, so the count returns to 0 together with the group count;
  // otherwise a continued trace would write after the dropped points.
  const auto reset = [&] {
    if (!path->IsSameVectType(1)) {
      path->SetType(1, 2000, 3);
      YOk();
    }
    path->SetNbGroup(0);
    count = 0;
    return op.Check(path->GetDataPtr() != nullptr, 1601);
  };
  const auto store = [&](int x, int y, int d) {
    if (count >= most) return op.Fail(kErrTooMany);
    if (static_cast<std::int64_t>(count + 1) * kGroupBytes > path->GetAllocatedSize()) {
      // Growth keeps the points so far; a failure ends the trace with them.
      YOk();
      // The sum is formed in 64 bits so that the limit test sees the true size before it is
      // narrowed to int. One growth of 24576 bytes holds 2048 more points of 12 bytes.
      const std::int64_t bytes = std::int64_t{path->GetAllocatedSize()} + kGrowth;
      if (bytes > 0x7FFFFFFF || path->Reallocate(static_cast<int>(bytes)) != 0 || path->GetDataPtr() == nullptr)
        return op.Fail(YGetError() ? YGetError() : 1303);
    }
    // The data pointer is fetched again for each point because a reallocation may have moved the
    // buffer.
    auto* g = static_cast<std::int32_t*>(path->GetDataPtr()) + 3 * static_cast<std::int64_t>(count);
    g[0] = x;
    g[1] = y;
    g[2] = d;
    // The group count follows each point written, so a trace that stops early leaves a vector
    // whose count matches its contents.
    path->SetNbGroup(++count);
    return true;
  };
  bool metBorder = false;
  const Y_ERRORS code =
      Contour(op, src, ContourMode, StartX, StartY, ThresholdMode, threshold, ConnexityMode, reset, store, &metBorder);
  return YShortCode(code);
}
