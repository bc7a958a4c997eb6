// The image-file and drawing members of regions and images: they forward to
// the image-file reader and writer and to the drawing into device contexts.
// Each pixel type reaches exactly the forms it supports; the others are
// refused with 1418.
#include <string>
#include <type_traits>

#include "YBaseImage.h"
#include "YDraw.h"
#include "YImageFile.h"
#include "core/Frame.h"

namespace {

using lumarix::core::Fail;

// Forwarding seams: the image-file writer and reader and the drawing into a
// device context, which set and trace their own failures.
template <class Target>
void ForwardSave(Target* target, const char* path, short type) {
  // The static type of target selects the region or the image form, so a cast at the call decides
  // which one runs.
  YSaveImage(target, path, type);
}
template <class Target>
void ForwardLoad(Target* target, const char* path, short& fileType) {
  YLoadImage(target, path, fileType);
}
template <class Target>
void ForwardDraw(Target* target, HDC dc, float zoomX, float zoomY) {
  YDrawImageInWindow(target, dc, zoomX, zoomY);
}
template <class Target, class Vector>
void ForwardDrawVector(Target* target, HDC dc, Vector* vector, float zoomX, float zoomY) {
  // The vector's type selects between the gray lookup and the colour palette.
  YDrawImageInWindow(target, dc, vector, zoomX, zoomY);
}

// Pixel types whose regions can be saved and loaded.
template <class T>
constexpr bool kRoiFiles = std::is_same_v<T, YBW8> || std::is_same_v<T, YBW16> || std::is_same_v<T, YC24>;
// Adds int for whole images: YImage<int>::Save writes a file, while YROI<int>::Save is refused.
template <class T>
constexpr bool kImageFiles = kRoiFiles<T> || std::is_same_v<T, int>;

// Types that cannot be drawn, with the suffix of their refusal trace.
template <class T>
constexpr const char* kNoDrawSuffix = nullptr;
// A non-null suffix both marks the type as undrawable and completes the trace, here "YROI::Draw
// (BW32)".
template <>
constexpr const char* kNoDrawSuffix<YBW32> = " (BW32)";
template <>
constexpr const char* kNoDrawSuffix<YComplex64> = " (Complex64)";
template <>
constexpr const char* kNoDrawSuffix<YSubPixel64> = " (SubPixel64)";

}  // namespace

// ---- regions ----

template <class T>
void YROI<T>::Save(const char* path, IMAGE_FILE_TYPES type) {
  // The branch not taken is discarded at compile time, so the writer is not instantiated for a
  // type it does not support.
  if constexpr (kRoiFiles<T>) {
    ForwardSave(this, path, static_cast<short>(type));
  } else {
    Fail(1418, "YROI::Save");
  }
}

template <class T>
IMAGE_FILE_TYPES YROI<T>::Load(const char* path) {
  if constexpr (kRoiFiles<T>) {
    // Starts at 0, the same value a refused load returns, so the result is defined even if the
    // reader stores nothing.
    short fileType = 0;
    ForwardLoad(this, path, fileType);
    return static_cast<IMAGE_FILE_TYPES>(fileType);
  } else {
    Fail(1418, "YROI::Load");
    return static_cast<IMAGE_FILE_TYPES>(0);
  }
}

template <class T>
void YROI<T>::Draw(HDC dc, float zoomX, float zoomY) {
  if constexpr (kNoDrawSuffix<T> != nullptr) {
    // The temporary string lives until the full call ends, so the pointer stays valid while Fail
    // runs.
    Fail(1418, (std::string("YROI::Draw") + kNoDrawSuffix<T>).c_str());
  } else {
    // A zoomY of 0 means the same zoom both ways.
    if (zoomY == 0.0f) zoomY = zoomX;
    // A region without pixels draws nothing and reports nothing. Returning before YOk also leaves
    // an earlier error in place.
    if (!GetImagePtr(0, 0)) return;
    YOk();
    // The error was cleared just before, so the check that follows sees a failure of this drawing
    // and not an older one.
    ForwardDraw(this, dc, zoomX, zoomY);
    if (YGetError()) YTraceError("YROI::Draw");
  }
}

template <class T>
void YROI<T>::Draw(HDC dc, YBW8Vector* lookup, float zoomX, float zoomY) {
  // Lookup drawing exists for YBW8 regions; other pixel types get 1418 at run time instead of a
  // compile error.
  if constexpr (std::is_same_v<T, YBW8>) {
    if (zoomY == 0.0f) zoomY = zoomX;
    if (!GetImagePtr(0, 0)) return;
    YOk();
    ForwardDrawVector(this, dc, lookup, zoomX, zoomY);
    if (YGetError()) YTraceError("YROIBW8::Draw (Gray Scale)");
  } else {
    Fail(1418, "YROI::Draw");
  }
}

template <class T>
void YROI<T>::Draw(HDC dc, YC24Vector* palette, float zoomX, float zoomY) {
  // Same steps as the lookup form, but the palette gives colour output and the trace says so.
  if constexpr (std::is_same_v<T, YBW8>) {
    if (zoomY == 0.0f) zoomY = zoomX;
    if (!GetImagePtr(0, 0)) return;
    YOk();
    ForwardDrawVector(this, dc, palette, zoomX, zoomY);
    if (YGetError()) YTraceError("YROIBW8::Draw (Color Scale)");
  } else {
    Fail(1418, "YROI::Draw");
  }
}

// ---- images ----

template <class T>
void YImage<T>::Save(const char* path, IMAGE_FILE_TYPES type) {
  // Tests the wider image list, so int is accepted here though its regions refuse.
  if constexpr (kImageFiles<T>) {
    // BW1 goes through the image form of the writer, the others through the
    // region form.
    if constexpr (std::is_same_v<T, int>) ForwardSave(this, path, static_cast<short>(type));
    else ForwardSave(static_cast<YROI<T>*>(this), path, static_cast<short>(type));
  } else {
    Fail(1418, "YImage::Save");
  }
}

template <class T>
IMAGE_FILE_TYPES YImage<T>::Load(const char* path) {
  if constexpr (kImageFiles<T>) {
    short fileType = 0;
    // As in Save, int keeps its image type and the others are cast to their region base, which
    // picks the matching reader.
    if constexpr (std::is_same_v<T, int>) ForwardLoad(this, path, fileType);
    else ForwardLoad(static_cast<YROI<T>*>(this), path, fileType);
    return static_cast<IMAGE_FILE_TYPES>(fileType);
  } else {
    Fail(1418, "YImage::Load");
    return static_cast<IMAGE_FILE_TYPES>(0);
  }
}

template <class T>
void YImage<T>::Draw(HDC dc, float zoomX, float zoomY) {
  if constexpr (kNoDrawSuffix<T> != nullptr) {
    Fail(1418, (std::string("YImage::Draw") + kNoDrawSuffix<T>).c_str());
  } else {
    if (zoomY == 0.0f) zoomY = zoomX;
    // Checked before YOk, so an image without pixels returns quietly and an earlier error
    // survives.
    if (!GetImagePtr(0, 0)) return;
    YOk();
    // BW1 and BW8 have image forms of the drawing; the others draw as regions.
    if constexpr (std::is_same_v<T, int> || std::is_same_v<T, YBW8>) ForwardDraw(this, dc, zoomX, zoomY);
    else ForwardDraw(static_cast<YROI<T>*>(this), dc, zoomX, zoomY);
    if (YGetError()) YTraceError("YImage::Draw");
  }
}

template <class T>
void YImage<T>::Draw(HDC dc, YBW8Vector* lookup, float zoomX, float zoomY) {
  // Here target is a YImage, so the image form of the lookup drawing is used rather than the
  // region's.
  if constexpr (std::is_same_v<T, YBW8>) {
    if (zoomY == 0.0f) zoomY = zoomX;
    if (!GetImagePtr(0, 0)) return;
    YOk();
    ForwardDrawVector(this, dc, lookup, zoomX, zoomY);
    if (YGetError()) YTraceError("YImageBW8::Draw (Gray Scale)");
  } else {
    Fail(1418, "YImage::Draw");
  }
}

template <class T>
void YImage<T>::Draw(HDC dc, YC24Vector* palette, float zoomX, float zoomY) {
  // Also passes the YImage itself; a failure is traced under the Color Scale name to tell it from
  // the lookup form.
  if constexpr (std::is_same_v<T, YBW8>) {
    if (zoomY == 0.0f) zoomY = zoomX;
    if (!GetImagePtr(0, 0)) return;
    YOk();
    ForwardDrawVector(this, dc, palette, zoomX, zoomY);
    if (YGetError()) YTraceError("YImageBW8::Draw (Color Scale)");
  } else {
    Fail(1418, "YImage::Draw");
  }
}

// Instantiates the five members by name, since their bodies are visible only here. A new
// forwarding overload needs its own line, or callers elsewhere fail to link.
#define Y_FORWARD_MEMBERS(Class, T)                             \
  template void Class<T>::Save(const char*, IMAGE_FILE_TYPES);  \
  template IMAGE_FILE_TYPES Class<T>::Load(const char*);        \
  template void Class<T>::Draw(HDC, float, float);              \
  template void Class<T>::Draw(HDC, YBW8Vector*, float, float); \
  template void Class<T>::Draw(HDC, YC24Vector*, float, float);
#define Y_FORWARD_TYPE(T) Y_FORWARD_MEMBERS(YROI, T) Y_FORWARD_MEMBERS(YImage, T)

// Types that support few of the operations are listed too: their members must exist so that calls
// link and are refused with 1418 when run.
Y_FORWARD_TYPE(int)
Y_FORWARD_TYPE(YBW8)
Y_FORWARD_TYPE(YBW16)
Y_FORWARD_TYPE(YBW32)
Y_FORWARD_TYPE(YC15)
Y_FORWARD_TYPE(YC16)
Y_FORWARD_TYPE(YC24)
Y_FORWARD_TYPE(YC24A)
Y_FORWARD_TYPE(YComplex64)
Y_FORWARD_TYPE(YSubPixel64)
