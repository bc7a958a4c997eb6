// Regions of interest: a rectangular window (origin and size) onto a parent
// image or region of the same pixel type. Every image operation takes
// regions and reaches pixels through them: take the address of pixel (0, 0)
// once, then add the column pitch per pixel and the skip after each row.
#pragma once
#include <cstdint>

#include "YGenericROI.h"
#include "YVectorTemplate.h"

// Drawing helpers' vectors (lookup and palette forms of Draw).
class YBW8Vector;
class YC24Vector;

// What HitTest found under a device point; the first argument of Drag.
enum Y_HANDLES : std::int32_t {
  Y_HANDLE_NONE = 0,
  Y_HANDLE_INSIDE = 1,
  Y_HANDLE_NORTH = 2,
  Y_HANDLE_EAST = 3,
  Y_HANDLE_SOUTH = 4,
  Y_HANDLE_WEST = 5,
  Y_HANDLE_NORTH_WEST = 6,
  Y_HANDLE_SOUTH_WEST = 7,
  Y_HANDLE_NORTH_EAST = 8,
  Y_HANDLE_SOUTH_EAST = 9,
};

template <class T>
class YImage;

template <class T>
class YROI : public YGenericROI {
 public:
  using PixelType = T;
  // Bilevel regions are YROI<int>: pixels are bits, eight to a byte, the
  // leftmost pixel in the most significant bit.
  static constexpr bool kBilevel = YPixelTraits<T>::kType == Y_IMAGE_BW1;

  // A detached region at (0, 0) of size 0 x 0, empty mask, default colour system.
  YROI();
  // Attached to `parent` (null: detached) and placed with SetPlacement, so the
  // region is clipped to the parent from the start.
  YROI(YROI<T>* parent, int orgX, int orgY, int width, int height);

  // Generic virtual interface (same order as YGenericROI).
  ~YROI() override;
  YGenericROI* GetTopParent() override;
  void ResetMask() override;
  void SetRectangleMask(int orgX, int orgY, int width, int height) override;
  void SetEllipseMask(int orgX, int orgY, int width, int height) override;
  void SetBinarizedMask(unsigned int threshold) override;
  void SetObjectMask(YListItem* object) override;
  void SetColorSystem() override;
  void GetPixelDimensions(float& width, float& height, YMeasurementUnit*& unit) override;
  void GetResolution(float& x, float& y, YMeasurementUnit*& unit) override;
  void SetPixelDimensions(float width, float height, YMeasurementUnit* unit) override;
  void SetResolution(float x, float y, YMeasurementUnit* unit) override;
  int IsAnROI() override;
  Y_IMAGE_TYPES GetType() override;
  int GetBitsPerPixel() override;
  int GetPlanesPerPixel() override;
  int Void() override;
  void SetSize(YGenericROI* model) override;
  void SetSize(int width, int height) override;
  void* GetGenericImagePtr(int x, int y) override;
  int GetColPitch() override;
  int GetRowPitch() override;
  int GetImgPitch() override;
  void Serialize(void* stream, int save, unsigned int version) override;
  void DrawMask(HDC dc, float zoomX, float zoomY, float panX, float panY) override;
  void Draw(HDC dc, float zoomX, float zoomY) override;
  unsigned int GetBitIndex(int x, int y) override;
  void NotVoid() override;
  int GetSkip() override;
  short GetBitsPerPixelCode() override;
  short GetDataType() override;
  // Added at the end of the virtual interface.
  // Attaching to itself, to one of its own sub-regions, or while attached: 1415.
  virtual void Attach(YROI<T>* parent);
  virtual void Detach();

  using YGenericROI::SetColorSystem;

  // Placement. While attached the region stays inside its parent (origin >= 0,
  // origin + size <= parent size); children are re-clipped when it shrinks.
  // On an image the size setters resize it through SetSize (buffer included)
  // and the origin setters are refused (1417).
  void SetOrgX(int x);
  void SetOrgY(int y);
  void SetWidth(int w);
  void SetHeight(int h);
  void SetPlacement(int x, int y, int w, int h);

  // Typed address of the region's pixel (x, y); null when the region reaches
  // no pixel memory. Coordinates are not checked. For bilevel regions this is
  // the byte holding the pixel; GetBitIndex gives the bit (0 = 0x80).
  T* GetImagePtr(int x, int y) { return static_cast<T*>(GetGenericImagePtr(x, y)); }

  // Pixel values. Coordinates must lie inside the region and the region must
  // reach pixel memory (callers test NotVoid first). Bilevel: 0 or 1.
  T GetPixel(int x, int y);
  void SetPixel(T value, int x, int y);

  // Masks: a list of runs (one horizontal stretch of pixels each, row by row
  // from the top); an empty list selects the whole region. Each run's `start`
  // and `end` are 32-bit byte offsets: from this region's pixel (0, 0) when the
  // mask-offsets flag was set while the mask was built (the mask then follows
  // the region when it moves), otherwise from the top image's pixel (0, 0)
  // (the mask stays where it was built). Use GetRunPtr to reach the pixels.
  int GetMaskOffsets() const { return maskOffsets; }
  void SetMaskOffsets(int flag) { maskOffsets = flag; }
  void SetRingMask(float ratio);
  YVectorTemplate<YRun>& GetMaskRuns() { return maskRuns; }
  // Address of a run's first pixel; null when the region reaches no pixel
  // memory. A reader of a masked region:
  //   for (unsigned i = 0; i < roi.GetMaskRuns().GetNumElements(); ++i) {
  //     const YRun& run = roi.GetMaskRuns().GetDataPtr()[i];
  //     T* p = roi.GetRunPtr(run);                      // ROI pixel (run.x, run.y)
  //     int n = (run.end - run.start) / sizeof(T);      // pixels in the run
  //   }
  // Bilevel runs count 4 bytes a pixel: use run.x, run.y and n, not the bytes.
  T* GetRunPtr(const YRun& run);

  // Interactive editing with the view convention of DrawFrame.
  Y_HANDLES HitTest(int x, int y, float zoomX, float zoomY, float panX, float panY);
  void Drag(Y_HANDLES handle, int x, int y, float zoomX, float zoomY, float panX, float panY);

  // Image files and drawing through lookup vectors (types that do not
  // support them fail with 1418).
  void Save(const char* path, IMAGE_FILE_TYPES type);
  IMAGE_FILE_TYPES Load(const char* path);
  void Draw(HDC dc, YBW8Vector* lookup, float zoomX, float zoomY);
  void Draw(HDC dc, YC24Vector* palette, float zoomX, float zoomY);

  // Drag anchor: the grab point relative to the origin (written by HitTest).
  std::int32_t anchorX = 0;
  std::int32_t anchorY = 0;

  YVectorTemplate<YRun> maskRuns;

 protected:
  int maskOffsets = 0;
  // Set by YImage<T>: the region is the root that holds the pixel memory.
  bool isImage = false;

  // Width/height change without the image routing of SetWidth/SetHeight:
  // stores the size and re-clips every sub-region.
  void SetWidthClipped(int w);
  void SetHeightClipped(int h);
  void ResetToWholeParent();
  // The parts of those for this region alone: FitWidth/FitHeight clip the
  // size to the parent, or reset the region to the whole parent when its
  // origin is outside (1414); false when the size is refused (1011).
  // RefitBelow fits every region below this one, parents first.
  bool FitWidth(int w);
  bool FitHeight(int h);
  void ResetOwnPlace();
  void RefitBelow();
  // The image at the root of the tree, or null when the tree has none
  // (no error is set).
  YImage<T>* TopImage();
  // Unlinks from the parent's child list (no checks, no error).
  void Unlink();
  int GetBitPixel(int x, int y);
  void SetBitPixel(int value, int x, int y);
};

template <class T>
inline T YROI<T>::GetPixel(int x, int y) {
  if constexpr (kBilevel) {
    return GetBitPixel(x, y);
  } else {
    return *GetImagePtr(x, y);
  }
}

template <class T>
inline void YROI<T>::SetPixel(T value, int x, int y) {
  if constexpr (kBilevel) {
    SetBitPixel(value, x, y);
  } else {
    *GetImagePtr(x, y) = value;
  }
}

using YROIBW1 = YROI<int>;
using YROIBW8 = YROI<YBW8>;
using YROIBW16 = YROI<YBW16>;
using YROIBW32 = YROI<YBW32>;
using YROIC15 = YROI<YC15>;
using YROIC16 = YROI<YC16>;
using YROIC24 = YROI<YC24>;
using YROIC24A = YROI<YC24A>;
using YROIComplex64 = YROI<YComplex64>;
using YROISubPixel64 = YROI<YSubPixel64>;

extern template class YROI<int>;
extern template class YROI<YBW8>;
extern template class YROI<YBW16>;
extern template class YROI<YBW32>;
extern template class YROI<YC15>;
extern template class YROI<YC16>;
extern template class YROI<YC24>;
extern template class YROI<YC24A>;
extern template class YROI<YComplex64>;
extern template class YROI<YSubPixel64>;
