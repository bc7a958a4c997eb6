#include "YGenericROI.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Clock.h"
#include "core/Frame.h"
#include "core/Numeric.h"

namespace {

// Replaces *slot by a copy of text. The copy is made before the old text is
// released, so a region's own current text may be passed back to its setter.
void ReplaceText(char*& slot, const char* text, const char* traceName) {
  char* copy = nullptr;
  bool failed = false;
  if (text) {
    const std::size_t n = std::strlen(text) + 1;
    copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    else failed = true;
  }
  std::free(slot);
  slot = copy;
  if (failed) lumarix::core::Fail(1303, traceName);
}

int RoundHalfUp(double v) { return lumarix::core::TruncToInt(v + 0.5); }

}  // namespace

YGenericROI::YGenericROI() = default;

namespace {
// Stamp of the latest change to any region tree; 0 is never a stamp.
std::atomic<std::uint64_t> g_treeStamp{1};
// Stamp of the latest detach: while it is the tree stamp, the region it
// detached may be an ancestor of a walk's region.
std::atomic<std::uint64_t> g_detachStamp{0};

// The root the latest climb of this thread's walk found, from region `from`
// towards `end`, under tree stamp `stamp`. A child of `from`, or a sibling,
// climbs to the same root while no tree has changed, so a walk down a deep
// chain climbs once rather than at every step.
struct RootMemo {
  std::uint64_t stamp = 0;
  const YGenericROI* end = nullptr;
  const YGenericROI* from = nullptr;
  YGenericROI* root = nullptr;
};
thread_local RootMemo t_rootMemo;
}  // namespace

void YGenericROI::NoteTreeChange() { g_treeStamp.fetch_add(1, std::memory_order_relaxed); }

void YGenericROI::NoteDetached(YGenericROI* oldParent, YGenericROI* oldNext) {
  formerParent = oldParent;
  formerNext = oldNext;
  detachStamp = g_treeStamp.fetch_add(1, std::memory_order_relaxed) + 1;
  g_detachStamp.store(detachStamp, std::memory_order_relaxed);
}

bool YGenericROI::JustDetached() const {
  return !parent && formerParent && detachStamp == g_treeStamp.load(std::memory_order_relaxed);
}

YGenericROI::~YGenericROI() {
  NoteTreeChange();
  std::free(author);
  std::free(comment);
  std::free(date);
  std::free(title);
}

void YGenericROI::SetAuthor(const char* text) { ReplaceText(author, text, "YImage::SetAuthor"); }
void YGenericROI::SetComment(const char* text) { ReplaceText(comment, text, "YImage::SetComment"); }
void YGenericROI::SetTitle(const char* text) { ReplaceText(title, text, "YImage::SetTitle"); }

void YGenericROI::SetDate(const char* text) {
  if (text && text[0] == '\0') {
    const lumarix::platform::LocalTime t = lumarix::platform::GetLocalTime();
    char now[32];
    std::snprintf(now, sizeof now, "%04d:%02d:%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    ReplaceText(date, now, "YImage::SetDate");
  } else {
    ReplaceText(date, text, "YImage::SetDate");
  }
}

YGenericROI* YGenericROI::GetNextROI(YGenericROI* end) {
  // The root of the tree this region is in now, or `end` on the way there;
  // climbed only when the latest change to any tree was a detach (only
  // then can an ancestor be the region just detached), so that a walk down
  // a deep chain does not climb it at every step.
  YGenericROI* root = this;
  const std::uint64_t stamp = g_treeStamp.load(std::memory_order_relaxed);
  if (g_detachStamp.load(std::memory_order_relaxed) == stamp) {
    RootMemo& memo = t_rootMemo;
    if (memo.stamp == stamp && memo.end == end && this != end && parent &&
        (parent == memo.from || (memo.from != end && parent == memo.from->parent))) {
      root = memo.root;
    } else {
      while (root->parent && root != end) root = root->parent;
    }
    memo = RootMemo{stamp, end, this, root};
  }
  YGenericROI* current = this;
  if (root != end && root->JustDetached()) {
    // The walk's region, or an ancestor, has just been detached: what is
    // left of that subtree is skipped and the walk goes on after it.
    if (root->formerNext) return root->formerNext == end ? nullptr : root->formerNext;
    current = root->formerParent;
    if (current == end) return nullptr;
  } else if (firstSubROI) {
    return firstSubROI == end ? nullptr : firstSubROI;
  }
  while (!current->nextSibling && current->parent) {
    current = current->parent;
    // Leaving the subtree whose root is `end`: the walk is over.
    if (current == end) return nullptr;
  }
  // Climbed to the root of the whole tree: nothing follows.
  if (!current->nextSibling) return nullptr;
  YGenericROI* candidate = current->nextSibling;
  return candidate == end ? nullptr : candidate;
}

int YGenericROI::GetTotalOrgX() {
  int total = 0;
  for (YGenericROI* r = this; r->parent; r = r->parent) total += r->orgX;
  return total;
}

int YGenericROI::GetTotalOrgY() {
  int total = 0;
  for (YGenericROI* r = this; r->parent; r = r->parent) total += r->orgY;
  return total;
}

int YGenericROI::GetTotalWidth() {
  YGenericROI* top = GetTopParent();
  if (!top) {
    lumarix::core::Fail(1416, "YROI::GetTotalWidth");
    return 0;
  }
  return top->width;
}

int YGenericROI::GetTotalHeight() {
  YGenericROI* top = GetTopParent();
  if (!top) {
    lumarix::core::Fail(1416, "YROI::GetTotalHeight");
    return 0;
  }
  return top->height;
}

short YGenericROI::SameSize(YGenericROI* other) {
  if (other->height == height && other->width == width) return YShortCode(YOk());
  return YShortCode(YSetError(1403));
}

namespace {
short Check(bool passes, Y_ERRORS code, const char* traceName) {
  if (passes) return YShortCode(YOk());
  return YShortCode(lumarix::core::Fail(code, traceName));
}
}  // namespace

short YGenericROI::SameDataType(YGenericROI* other) {
  return Check(GetDataType() == other->GetDataType(), 1005, "YROI::SameDataType");
}

short YGenericROI::SameDepth(YGenericROI* other) {
  return Check(GetBitsPerPixel() == other->GetBitsPerPixel(), 1404, "YROI::SameDepth");
}

short YGenericROI::PermittedDepth(short depthMask) {
  return Check((GetBitsPerPixelCode() & depthMask) != 0, 1004, "YROI::PermittedDepth");
}

short YGenericROI::PermittedDataType(short typeMask) {
  return Check((GetDataType() & typeMask) != 0, 1005, "YROI::PermittedDataType");
}

short YGenericROI::SameSizeDepthType(YGenericROI* other, short depthMask, short typeMask) {
  YOk();
  const auto failed = [] { return YGetError() != 0; };
  SameSize(other);
  if (!failed()) SameDepth(other);
  if (!failed()) SameDataType(other);
  if (!failed()) PermittedDepth(depthMask);
  if (!failed()) PermittedDataType(typeMask);
  if (failed()) return YShortCode(YTraceError("YROI::SameSizeDepthType"));
  return YShortCode(YOk());
}

void YGenericROI::DrawFrame(HDC dc, Y_FRAME_POSITION position, int handles, float zoomX, float zoomY, float panX,
                            float panY) {
  if (zoomY == 0.0f) zoomY = zoomX;
  const float ox = static_cast<float>(GetTotalOrgX()) + panX;
  const float oy = static_cast<float>(GetTotalOrgY()) + panY;
  int x1 = RoundHalfUp(static_cast<double>(ox) * zoomX);
  int y1 = RoundHalfUp(static_cast<double>(oy) * zoomY);
  int x2 = RoundHalfUp(static_cast<double>(ox + static_cast<float>(width)) * zoomX);
  int y2 = RoundHalfUp(static_cast<double>(oy + static_cast<float>(height)) * zoomY);

  int w = 1;
  LOGPEN pen{};
  if (HGDIOBJ current = GetCurrentObject(dc, OBJ_PEN); current && GetObjectA(current, sizeof pen, &pen))
    w = pen.lopnWidth.x;

  switch (position) {
    case Y_FRAME_ON:
      x2 -= 1;
      y2 -= 1;
      break;
    case Y_FRAME_INSIDE:
      x1 += w / 2;
      y1 += w / 2;
      x2 -= (w + 1) / 2;
      y2 -= (w + 1) / 2;
      break;
    case Y_FRAME_OUTSIDE:
      x1 -= (w + 1) / 2;
      y1 -= (w + 1) / 2;
      x2 += w / 2;
      y2 += w / 2;
      break;
    default: break;
  }

  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y1);
  LineTo(dc, x2, y2);
  LineTo(dc, x1, y2);
  LineTo(dc, x1, y1);

  if (handles) {
    const int xm = (x1 + x2) / 2;
    const int ym = (y1 + y2) / 2;
    const int points[8][2] = {{x1, y1}, {xm, y1}, {x2, y1}, {x1, ym}, {x2, ym}, {x1, y2}, {xm, y2}, {x2, y2}};
    for (const auto& p : points) Rectangle(dc, p[0] - 4, p[1] - 4, p[0] + 4, p[1] + 4);
  }
}
