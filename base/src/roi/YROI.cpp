/*
 * Keeps regions in a tree of parent, first-child and next-sibling links, and turns a region's
 * coordinates into those of the image at the root by adding up origins on the way. Linking and
 * unlinking stamp the tree change so that walks elsewhere can notice it. Each change of place or
 * size is clipped to the parent first and then passed down, so sub-regions are fitted against a
 * parent that is already final. A root that is not an image has no pixels, and lookups through it
 * answer null or zero.
 */
#include "YROI.h"

#include <climits>
#include <cstdint>
#include <cstdio>

#include "YBaseImage.h"
#include "core/Frame.h"
#include "core/Numeric.h"

namespace {

using lumarix::core::Fail;

// Sizes and offsets arrive as int; sums of two of them may not fit, and are
// saturated to the int range.
using lumarix::core::Saturate;

}  // namespace

template <class T>
YROI<T>::YROI() {
  colorSystem = YPixelTraits<T>::kColorSystem;
}

template <class T>
YROI<T>::YROI(YROI<T>* parentROI, int x, int y, int w, int h) {
  // Attaching comes first so that SetPlacement has a parent to clip against. With a null parent
  // the region stays a root and its size is not clipped.
  Attach(parentROI);
  SetPlacement(x, y, w, h);
  // Replaces the value Attach copied from the parent with the pixel type's own.
  SetColorSystem();
}

template <class T>
YROI<T>::~YROI() {
  // The sub-regions are not deleted: each Unlink takes the head off the child list, so the loop
  // ends, and they live on as separate roots.
  Unlink();
  while (firstSubROI) static_cast<YROI<T>*>(firstSubROI)->Unlink();
}

// Climbs to the root. The isImage test guards the downcast: a detached tree has a plain region on
// top and yields null.
template <class T>
YImage<T>* YROI<T>::TopImage() {
  YROI<T>* node = this;
  while (node->parent) node = static_cast<YROI<T>*>(node->parent);
  return node->isImage ? static_cast<YImage<T>*>(node) : nullptr;
}

template <class T>
void YROI<T>::Unlink() {
  if (!parent) return;
  // Walking the links rather than the nodes makes the first child no special case: with siblings
  // A, B, C, unlinking B writes C into A's link.
  YGenericROI** link = &parent->firstSubROI;
  while (*link && *link != this) link = &(*link)->nextSibling;
  if (*link == this) *link = nextSibling;
  // Must run before the two fields are cleared: it records them, so that GetNextROI can go on
  // after a region detached in mid-walk.
  NoteDetached(parent, nextSibling);
  parent = nullptr;
  nextSibling = nullptr;
}

template <class T>
YGenericROI* YROI<T>::GetTopParent() {
  if (YImage<T>* top = TopImage()) return top;
  Fail(1416, "YROI::GetTopParent");
  return nullptr;
}

template <class T>
void YROI<T>::SetBinarizedMask(unsigned int) {}

template <class T>
void YROI<T>::SetObjectMask(YListItem*) {}

template <class T>
void YROI<T>::SetColorSystem() {
  colorSystem = YPixelTraits<T>::kColorSystem;
}

// The image on top answers for the whole tree. Without one, the outputs are left unwritten and the
// failure is traced here as well as in GetTopParent.
template <class T>
void YROI<T>::GetPixelDimensions(float& w, float& h, YMeasurementUnit*& unit) {
  YGenericROI* top = GetTopParent();
  if (!top) {
    Fail(1416, "YROI::GetPixelDimensions");
    return;
  }
  top->GetPixelDimensions(w, h, unit);
}

template <class T>
void YROI<T>::GetResolution(float& x, float& y, YMeasurementUnit*& unit) {
  YGenericROI* top = GetTopParent();
  if (!top) {
    Fail(1416, "YROI::GetResolution");
    return;
  }
  top->GetResolution(x, y, unit);
}

template <class T>
void YROI<T>::SetPixelDimensions(float w, float h, YMeasurementUnit* unit) {
  YGenericROI* top = GetTopParent();
  if (!top) {
    Fail(1416, "YROI::SetPixelDimensions");
    return;
  }
  top->SetPixelDimensions(w, h, unit);
}

template <class T>
void YROI<T>::SetResolution(float x, float y, YMeasurementUnit* unit) {
  YGenericROI* top = GetTopParent();
  if (!top) {
    Fail(1416, "YROI::SetResolution");
    return;
  }
  top->SetResolution(x, y, unit);
}

template <class T>
int YROI<T>::IsAnROI() {
  return 1;
}

template <class T>
Y_IMAGE_TYPES YROI<T>::GetType() {
  return YPixelTraits<T>::kType;
}

template <class T>
int YROI<T>::GetBitsPerPixel() {
  return YPixelTraits<T>::kBitsPerPixel;
}

template <class T>
int YROI<T>::GetPlanesPerPixel() {
  return YPixelTraits<T>::kPlanes;
}

// Answers 1 both when no image is on top and when the image has no address for pixel (0, 0).
template <class T>
int YROI<T>::Void() {
  return GetGenericImagePtr(0, 0) == nullptr ? 1 : 0;
}

template <class T>
void YROI<T>::SetSize(YGenericROI* model) {
  SetSize(model->GetWidth(), model->GetHeight());
}

// Each side is checked and clipped separately, so a refused width does not keep the height from
// being applied.
template <class T>
void YROI<T>::SetSize(int w, int h) {
  SetWidth(w);
  SetHeight(h);
}

// Adds origins up to the image, whose own origin is not added. Pixel (1, 2) of a region at (10,
// 20), inside a region at (100, 50) of the image, is image pixel (111, 72).
template <class T>
void* YROI<T>::GetGenericImagePtr(int x, int y) {
  std::int64_t X = x, Y = y;
  YROI<T>* node = this;
  while (!node->isImage) {
    if (!node->parent) return nullptr;
    X += node->orgX;
    Y += node->orgY;
    node = static_cast<YROI<T>*>(node->parent);
  }
  return static_cast<YImage<T>*>(node)->GetImagePtr(Saturate<int>(X), Saturate<int>(Y));
}

template <class T>
int YROI<T>::GetColPitch() {
  return GetBitsPerPixel() >> 3;
}

// Rows of a region lie inside the rows of the image, so the step from one to the next is the
// image's, whatever the region's width.
template <class T>
int YROI<T>::GetRowPitch() {
  YGenericROI* top = GetTopParent();
  if (!top) return 0;
  return static_cast<YImage<T>*>(top)->GetBitsPerRow() >> 3;
}

template <class T>
int YROI<T>::GetImgPitch() {
  // Images above 2 GB have no int pitch: saturate instead of wrapping.
  return Saturate<int>(std::int64_t{GetRowPitch()} * GetHeight());
}

template <class T>
void YROI<T>::Serialize(void* stream, int save, unsigned int) {
  auto* f = static_cast<std::FILE*>(stream);
  if (!f) {
    YSetError(1102);  // no stream to read or write
    return;
  }
  if (save) {
    // The order written here must match the reads below; the chain stops at the first failed
    // write.
    YWriteI32(f, orgX) && YWriteI32(f, orgY) && YWriteI32(f, width) && YWriteI32(f, height);
    return;
  }
  // All four values are read into locals first, so a short read leaves the region as it was.
  std::int32_t x, y, w, h;
  if (!YReadI32(f, x) || !YReadI32(f, y) || !YReadI32(f, w) || !YReadI32(f, h)) return;
  YOk();
  SetPlacement(x, y, w, h);
}

template <class T>
unsigned int YROI<T>::GetBitIndex(int x, int y) {
  std::int64_t X = x, Y = y;
  YROI<T>* node = this;
  while (!node->isImage) {
    if (!node->parent) return 0;
    X += node->orgX;
    Y += node->orgY;
    node = static_cast<YROI<T>*>(node->parent);
  }
  return node->GetBitIndex(Saturate<int>(X), Saturate<int>(Y));
}

template <class T>
void YROI<T>::NotVoid() {
  if (!GetGenericImagePtr(0, 0)) YSetError(1400);
}

// Bytes from the end of one region row to the start of the next: with 800 bits per image row and
// 30 pixels of 8 bits, (800 - 240) >> 3 = 70.
template <class T>
int YROI<T>::GetSkip() {
  YGenericROI* top = GetTopParent();
  if (!top) {
    Fail(1416, "YROI::GetSkip");
    return 0;
  }
  const std::int64_t bits = static_cast<std::int64_t>(static_cast<YImage<T>*>(top)->GetBitsPerRow()) -
                            std::int64_t{GetBitsPerPixel()} * width;
  return static_cast<int>(bits >> 3);
}

template <class T>
short YROI<T>::GetBitsPerPixelCode() {
  return YPixelTraits<T>::kBitsPerPixelCode;
}

template <class T>
short YROI<T>::GetDataType() {
  return YPixelTraits<T>::kDataType;
}

// Refuses a region that already has a parent, so moving one takes a Detach first. A null parent is
// accepted and changes nothing.
template <class T>
void YROI<T>::Attach(YROI<T>* newParent) {
  YOk();
  if (parent) {
    Fail(1415, "YROI::Attach");
    return;
  }
  if (!IsAnROI()) {
    Fail(1417, "YROI::Attach");
    return;
  }
  if (!newParent) return;
  // A region may not hang below itself: that would make the tree a cycle.
  // Only a region with sub-regions can be an ancestor of the new parent
  // (this one is a root), so a new region's chain of parents is not climbed.
  for (YGenericROI* r = newParent; r; r = firstSubROI ? r->parent : nullptr) {
    if (r == this) {
      Fail(1415, "YROI::Attach");
      return;
    }
  }
  NoteTreeChange();
  parent = newParent;
  colorSystem = newParent->colorSystem;
  // Appends at the tail, so walks meet siblings in the order they were attached.
  YGenericROI** link = &newParent->firstSubROI;
  while (*link) link = &(*link)->nextSibling;
  *link = this;
  nextSibling = nullptr;
  // Keep the region inside its new parent: its pixels are addressed through it.
  if (orgX < 0 || orgY < 0 || std::int64_t{orgX} + width > newParent->width ||
      std::int64_t{orgY} + height > newParent->height)
    SetPlacement(orgX, orgY, width, height);
}

template <class T>
void YROI<T>::Detach() {
  if (!IsAnROI()) {
    Fail(1417, "YROI::Detach");
    return;
  }
  Unlink();
}

template <class T>
void YROI<T>::ResetToWholeParent() {
  ResetOwnPlace();
  RefitBelow();
}

// Needs a parent, which callers check. It leaves the sub-regions alone; they must be refitted
// afterwards.
template <class T>
void YROI<T>::ResetOwnPlace() {
  orgX = 0;
  orgY = 0;
  width = parent->width;
  height = parent->height;
}

namespace {

// The walk over the regions below `top`, parents before children, without
// recursion (a chain of regions may be as deep as it is long).
YGenericROI* NextBelow(YGenericROI* r, YGenericROI* top) {
  // Goes down first, then to the nearest following sibling on the way up: below a top with
  // children a and c, where a holds b, the order is a, b, c.
  if (r->GetFirstSubROI()) return r->GetFirstSubROI();
  while (r != top && !r->GetNextSiblingROI()) r = r->GetParent();
  return r == top ? nullptr : r->GetNextSiblingROI();
}

// Fits a size `v` at origin `org` into the parent's `room` (64 bits): false
// when the origin leaves no pixel to show (an origin of 0 in an empty
// parent is still inside it).
bool FitInRoom(std::int64_t room, int org, int& v) {
  // In a parent 100 wide, origin 90 leaves room 10 and cuts a width of 30 to 10, while origins 100
  // and 120 leave 0 and -20 and are refused.
  if (room < 0 || (room == 0 && org > 0)) return false;
  if (v > room) v = static_cast<int>(room);
  return true;
}

}  // namespace

// False means refused with nothing changed. A reset to the whole parent reports 1414 yet returns
// true, because the place did change and the regions below need refitting.
template <class T>
bool YROI<T>::FitWidth(int w) {
  if (w < 0) {
    Fail(1011, "YROI::SetWidth");
    return false;
  }
  if (parent && !FitInRoom(std::int64_t{parent->width} - orgX, orgX, w)) {
    ResetOwnPlace();
    Fail(1414, "YROI::SetWidth");
    return true;
  }
  width = w;
  return true;
}

template <class T>
bool YROI<T>::FitHeight(int h) {
  if (h < 0) {
    Fail(1011, "YROI::SetHeight");
    return false;
  }
  if (parent && !FitInRoom(std::int64_t{parent->height} - orgY, orgY, h)) {
    ResetOwnPlace();
    Fail(1414, "YROI::SetHeight");
    return true;
  }
  height = h;
  return true;
}

// If the parent shrinks from 100 to 50, a child at 30 of width 40 is cut to 20, and a child at 60
// falls back to the whole parent with error 1414.
template <class T>
void YROI<T>::RefitBelow() {
  for (YGenericROI* c = firstSubROI; c; c = NextBelow(c, this)) {
    auto* child = static_cast<YROI<T>*>(c);
    child->FitWidth(child->width);
    child->FitHeight(child->height);
  }
}

template <class T>
void YROI<T>::SetWidthClipped(int w) {
  if (FitWidth(w)) RefitBelow();
}

template <class T>
void YROI<T>::SetHeightClipped(int h) {
  if (FitHeight(h)) RefitBelow();
}

template <class T>
void YROI<T>::SetWidth(int w) {
  // An image's size and buffer change together.
  if (isImage) {
    // Refused before SetSize is reached, so the image keeps its size.
    if (w < 0) {
      Fail(1011, "YROI::SetWidth");
      return;
    }
    SetSize(w, height);
    return;
  }
  SetWidthClipped(w);
}

template <class T>
void YROI<T>::SetHeight(int h) {
  if (isImage) {
    if (h < 0) {
      Fail(1011, "YROI::SetHeight");
      return;
    }
    SetSize(width, h);
    return;
  }
  SetHeightClipped(h);
}

// With width 40, x = -10 gives origin 0 and width 30, and x = -50 falls back to the whole parent.
template <class T>
void YROI<T>::SetOrgX(int x) {
  if (!IsAnROI()) {
    Fail(1417, "YROI::SetOrgX");
    return;
  }
  if (std::int64_t{x} + width < 0) {
    if (parent) ResetToWholeParent();
    Fail(1414, "YROI::SetOrgX");
    return;
  }
  if (x < 0) {
    orgX = 0;
    SetWidthClipped(x + width);
  } else {
    orgX = x;
    // Setting the unchanged width again clips it at the parent's far edge. The part cut off is not
    // remembered, so moving back does not restore it.
    SetWidthClipped(width);
  }
}

template <class T>
void YROI<T>::SetOrgY(int y) {
  if (!IsAnROI()) {
    Fail(1417, "YROI::SetOrgY");
    return;
  }
  if (std::int64_t{y} + height < 0) {
    if (parent) ResetToWholeParent();
    Fail(1414, "YROI::SetOrgY");
    return;
  }
  if (y < 0) {
    orgY = 0;
    SetHeightClipped(y + height);
  } else {
    orgY = y;
    SetHeightClipped(height);
  }
}

template <class T>
void YROI<T>::SetPlacement(int x, int y, int w, int h) {
  // An image has no placement of its own: its origin is (0, 0) and its size
  // goes with its buffer (SetSize).
  if (isImage) {
    Fail(1417, "YROI::SetPlacement");
    return;
  }
  // A negative origin cuts off the part before the parent's edge: x = -5 with w = 20 becomes
  // origin 0 and width 15.
  const std::int64_t w64 = x < 0 ? std::int64_t{w} + x : w;
  const std::int64_t h64 = y < 0 ? std::int64_t{h} + y : h;
  // A refused size moves nothing: the region keeps its place inside its
  // parent rather than taking an origin its old size overhangs.
  if (w64 < 0) {
    Fail(1011, "YROI::SetWidth");
    return;
  }
  if (h64 < 0) {
    Fail(1011, "YROI::SetHeight");
    return;
  }
  // Origins are stored before the sizes because the room left in the parent is measured from them.
  orgX = x < 0 ? 0 : x;
  orgY = y < 0 ? 0 : y;
  SetWidthClipped(Saturate<int>(w64));
  SetHeightClipped(Saturate<int>(h64));
}

template <class T>
int YROI<T>::GetBitPixel(int x, int y) {
  YImage<T>* top = TopImage();
  if (!top) return 0;
  const int X = x + GetTotalOrgX();
  const int Y = y + GetTotalOrgY();
  const auto* byte = reinterpret_cast<const unsigned char*>(top->GetImagePtr(X, Y));
  if (!byte) return 0;
  // Index 0 is the highest bit of the byte: index 3 tests 0x80 >> 3 = 0x10.
  return (*byte & (0x80u >> top->GetBitIndex(X, Y))) ? 1 : 0;
}

template <class T>
void YROI<T>::SetBitPixel(int value, int x, int y) {
  YImage<T>* top = TopImage();
  if (!top) return;
  const int X = x + GetTotalOrgX();
  const int Y = y + GetTotalOrgY();
  auto* byte = reinterpret_cast<unsigned char*>(top->GetImagePtr(X, Y));
  if (!byte) return;
  // Only this pixel's bit changes: for index 3, setting ORs 0x10 and clearing ANDs 0xEF, which
  // keeps the neighbours sharing the byte.
  const auto bit = static_cast<unsigned char>(0x80u >> top->GetBitIndex(X, Y));
  if (value) *byte = static_cast<unsigned char>(*byte | bit);
  else *byte = static_cast<unsigned char>(*byte & ~bit);
}

// The member bodies are in a source file, so a pixel type needs a line here to link. Save, Load,
// Draw, HitTest and Drag are instantiated beside their own definitions.
template class YROI<int>;
template class YROI<YBW8>;
template class YROI<YBW16>;
template class YROI<YBW32>;
template class YROI<YC15>;
template class YROI<YC16>;
template class YROI<YC24>;
template class YROI<YC24A>;
template class YROI<YComplex64>;
template class YROI<YSubPixel64>;
