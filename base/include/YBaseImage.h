// Images: a region of interest that is the root of its tree and owns, or
// borrows, the pixel buffer that every region attached to it addresses.
// Rows follow one another from row 0, `GetBitsPerRow()` bits apart (a
// multiple of 32 for owned buffers); pixel (x, y) starts at bit
// x * bitsPerPixel + y * bitsPerRow from pixel (0, 0), which an owned buffer
// places on a 32-byte boundary.
#pragma once
#include <cstdint>

#include "YROI.h"
#include "YUnits.h"

template <class T>
class YImage : public YROI<T> {
 public:
  YImage();
  YImage(int width, int height);

  // Overrides of the generic virtual interface (same order as YGenericROI).
  ~YImage() override;
  YGenericROI* GetTopParent() override;
  void GetPixelDimensions(float& width, float& height, YMeasurementUnit*& unit) override;
  void GetResolution(float& x, float& y, YMeasurementUnit*& unit) override;
  void SetPixelDimensions(float width, float height, YMeasurementUnit* unit) override;
  void SetResolution(float x, float y, YMeasurementUnit* unit) override;
  int IsAnROI() override;
  int Void() override;
  void SetSize(YGenericROI* model) override;
  // Reallocates (uninitialised pixels) unless the size is unchanged; empties
  // the mask and re-clips the sub-regions. A zero dimension empties the image.
  void SetSize(int width, int height) override;
  void* GetGenericImagePtr(int x, int y) override;
  // The image body: int32 width, int32 height, then the rows at the default
  // row length for the width (little-endian). Loading treats the stream as
  // hostile: sizes are checked against the bytes left before allocating.
  void Serialize(void* stream, int save, unsigned int version) override;
  void DrawMask(HDC dc, float zoomX, float zoomY, float panX, float panY) override;
  void Draw(HDC dc, float zoomX, float zoomY) override;
  unsigned int GetBitIndex(int x, int y) override;

  // Fast typed address of pixel (x, y); null when the image has no buffer.
  T* GetImagePtr(int x, int y) {
    if (!data) return nullptr;
    const std::int64_t bit = static_cast<std::int64_t>(x) * bitsPerPixel + static_cast<std::int64_t>(y) * bitsPerRow;
    return reinterpret_cast<T*>(static_cast<unsigned char*>(data) + (bit >> 3));
  }

  int GetBitsPerRow() const { return bitsPerRow; }

  // Borrow a caller's buffer (never freed by the image). bitsPerRow 0 means
  // the default (width * bitsPerPixel + 31) / 32 * 32. The mask is kept.
  void SetImagePtr(int width, int height, void* pixels, int bitsPerRow);
  void SetImagePtr(void* pixels, int bitsPerRow);

  // Exchanges the pixel buffers of two images of one size that both own
  // theirs (a loader decodes into a fresh image, then swaps the result in);
  // answers false, with nothing changed, otherwise.
  bool SwapPixels(YImage& other);

  void Save(const char* path, IMAGE_FILE_TYPES type);
  IMAGE_FILE_TYPES Load(const char* path);
  void Draw(HDC dc, YBW8Vector* lookup, float zoomX, float zoomY);
  void Draw(HDC dc, YC24Vector* palette, float zoomX, float zoomY);

 protected:
  void* bufferBlock = nullptr;  // owned heap block, or null
  void* data = nullptr;         // pixel (0, 0): owned (aligned) or borrowed
  int bitsPerPixel = YPixelTraits<T>::kBitsPerPixel;
  int bitsPerRow = 0;
  // Physical size of one pixel, with its unit (1.0 in YUnitNone by default).
  YDimensionalValue pixelWidth;
  YDimensionalValue pixelHeight;

  void FreeBlock();
  // Replaces the buffer by an owned one of the current size (1303 and an
  // empty image when that cannot be allocated).
  bool AllocateOwnBuffer();
  friend class YROI<T>;
};

using YImageBW1 = YImage<int>;
using YImageBW8 = YImage<YBW8>;
using YImageBW16 = YImage<YBW16>;
using YImageBW32 = YImage<YBW32>;
using YImageC15 = YImage<YC15>;
using YImageC16 = YImage<YC16>;
using YImageC24 = YImage<YC24>;
using YImageC24A = YImage<YC24A>;
using YImageComplex64 = YImage<YComplex64>;
using YImageSubPixel64 = YImage<YSubPixel64>;

extern template class YImage<int>;
extern template class YImage<YBW8>;
extern template class YImage<YBW16>;
extern template class YImage<YBW32>;
extern template class YImage<YC15>;
extern template class YImage<YC16>;
extern template class YImage<YC24>;
extern template class YImage<YC24A>;
extern template class YImage<YComplex64>;
extern template class YImage<YSubPixel64>;

// Nearest-neighbour resampling of the whole source region into the whole
// destination region: destination pixel (i, j) takes source pixel
// (floor(i * sw / dw), floor(j * sh / dh)). Defined for BW8, BW16, C15, C16,
// C24 and C24A.
void YResize(YROIBW8* source, YROIBW8* destination);
void YResize(YROIBW16* source, YROIBW16* destination);
void YResize(YROIC15* source, YROIC15* destination);
void YResize(YROIC16* source, YROIC16* destination);
void YResize(YROIC24* source, YROIC24* destination);
void YResize(YROIC24A* source, YROIC24A* destination);
