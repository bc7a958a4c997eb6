#include "YBaseImage.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <cstring>
#include <new>
#include <vector>

#include "core/Frame.h"

namespace {

using lumarix::core::Fail;

// Row length in bits of a buffer the image allocates: whole 32-bit words.
std::int64_t DefaultBitsPerRow(std::int64_t width, int bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 32; }

// Largest image body a load accepts when the stream cannot tell how many
// bytes it still holds.
constexpr std::int64_t kMaxBodyBytes = std::int64_t{1} << 31;

// An image never takes a negative size: 1011 under the setter's own name.
bool RefusesNegativeSize(int w, int h) {
  if (w < 0) return Fail(1011, "YROI::SetWidth"), true;
  if (h < 0) return Fail(1011, "YROI::SetHeight"), true;
  return false;
}

}  // namespace

template <class T>
YImage<T>::YImage() {
  this->isImage = true;
  this->SetColorSystem();
}

template <class T>
YImage<T>::YImage(int w, int h) : YImage() {
  SetSize(w, h);
}

template <class T>
YImage<T>::~YImage() {
  while (this->firstSubROI) static_cast<YROI<T>*>(this->firstSubROI)->Detach();
  FreeBlock();
}

template <class T>
void YImage<T>::FreeBlock() {
  std::free(bufferBlock);
  bufferBlock = nullptr;
  data = nullptr;
}

template <class T>
bool YImage<T>::SwapPixels(YImage& other) {
  if (this->width != other.width || this->height != other.height || bitsPerRow != other.bitsPerRow || !bufferBlock ||
      !other.bufferBlock)
    return false;
  std::swap(bufferBlock, other.bufferBlock);
  std::swap(data, other.data);
  return true;
}

template <class T>
YGenericROI* YImage<T>::GetTopParent() {
  return this;
}

template <class T>
void YImage<T>::GetPixelDimensions(float& w, float& h, YMeasurementUnit*& unit) {
  w = pixelWidth.GetValue();
  h = pixelHeight.GetValue();
  unit = pixelWidth.GetUnit();
}

template <class T>
void YImage<T>::GetResolution(float& x, float& y, YMeasurementUnit*& unit) {
  x = 1.0f / pixelWidth.GetValue();
  y = 1.0f / pixelHeight.GetValue();
  unit = pixelWidth.GetUnit();
}

template <class T>
void YImage<T>::SetPixelDimensions(float w, float h, YMeasurementUnit* unit) {
  if (w == 0.0f || h == 0.0f) {
    Fail(1409, "YImage::SetPixelDimensions");
    return;
  }
  pixelWidth.SetValue(w, unit);
  pixelHeight.SetValue(h, unit);
}

template <class T>
void YImage<T>::SetResolution(float x, float y, YMeasurementUnit* unit) {
  if (x == 0.0f || y == 0.0f) {
    Fail(1409, "YGenericImage::SetResolution");
    return;
  }
  pixelWidth.SetValue(1.0f / x, unit);
  pixelHeight.SetValue(1.0f / y, unit);
}

template <class T>
int YImage<T>::IsAnROI() {
  // Shows a box only when a failure is already pending (no code is set here).
  YTraceError("YImage::IsAnROI");
  return 0;
}

template <class T>
int YImage<T>::Void() {
  return data == nullptr ? 1 : 0;
}

template <class T>
void YImage<T>::SetSize(YGenericROI* model) {
  SetSize(model->GetWidth(), model->GetHeight());
}

template <class T>
void YImage<T>::SetSize(int w, int h) {
  if (w == this->width && h == this->height) return;
  // An image never keeps a negative size: refuse before touching anything.
  if (RefusesNegativeSize(w, h)) return;
  this->maskRuns.SetMaxElements(0);
  this->SetWidthClipped(w);
  this->SetHeightClipped(h);
  AllocateOwnBuffer();
}

template <class T>
bool YImage<T>::AllocateOwnBuffer() {
  FreeBlock();
  const int w = this->width, h = this->height;
  const std::int64_t rowBits = DefaultBitsPerRow(w, bitsPerPixel);
  bool fits = rowBits <= INT_MAX;
  bitsPerRow = fits ? static_cast<int>(rowBits) : 0;
  if (w == 0 || h == 0) return true;

  void* block = nullptr;
  if (fits) {
    const std::int64_t bytes = (rowBits * h + 7) / 8 + 31;
    if (static_cast<std::uint64_t>(bytes) <= SIZE_MAX) block = std::calloc(static_cast<std::size_t>(bytes), 1);
  }
  if (!block) {
    this->SetWidthClipped(0);
    this->SetHeightClipped(0);
    bitsPerRow = 0;
    Fail(1303, "YImage::SetSize");
    return false;
  }
  bufferBlock = block;
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  data = reinterpret_cast<void*>((address + 31) & ~std::uintptr_t{31});
  return true;
}

template <class T>
void* YImage<T>::GetGenericImagePtr(int x, int y) {
  return GetImagePtr(x, y);
}

template <class T>
unsigned int YImage<T>::GetBitIndex(int x, int y) {
  const std::int64_t bit = static_cast<std::int64_t>(x) * bitsPerPixel + static_cast<std::int64_t>(y) * bitsPerRow;
  return static_cast<unsigned int>(bit & 7);
}

template <class T>
void YImage<T>::Serialize(void* stream, int save, unsigned int) {
  auto* f = static_cast<std::FILE*>(stream);
  if (!f) {
    YSetError(1102);  // no stream to read or write
    return;
  }
  const int w = this->width, h = this->height;
  // Rows are written and read at the default row length for the width, so a
  // body saved from a borrowed buffer of any pitch reads back into a new image.
  const std::int64_t rowBytes = DefaultBitsPerRow(w, bitsPerPixel) / 8;
  const std::int64_t pixelBytes = (std::int64_t{w} * bitsPerPixel + 7) / 8;

  if (save) {
    if (!YWriteI32(f, w) || !YWriteI32(f, h)) {
      YSetError(1104);
      return;
    }
    if (w == 0 || h == 0) return;
    // The rows always follow the size, so the body reads back; an image
    // sized over a missing buffer writes rows of zeros.
    std::vector<unsigned char> row(static_cast<std::size_t>(rowBytes), 0);
    for (int y = 0; y < h; ++y) {
      if (data) {
        const auto* src = reinterpret_cast<const unsigned char*>(GetImagePtr(0, y));
        std::memcpy(row.data(), src, static_cast<std::size_t>(pixelBytes));
      }
      if (std::fwrite(row.data(), 1, row.size(), f) != row.size()) {
        YSetError(1104);
        return;
      }
    }
    return;
  }

  std::int32_t fw, fh;
  if (!YReadI32(f, fw) || !YReadI32(f, fh)) {
    YSetError(1103);
    return;
  }
  if (fw < 0 || fh < 0) {
    YSetError(1105);
    return;
  }
  const std::int64_t fileRowBits = DefaultBitsPerRow(fw, bitsPerPixel);
  // A row over INT_MAX bits has no pitch; refusing it first also keeps the
  // body size below 2^28 * 2^31 bytes.
  if (fileRowBits > INT_MAX) {
    YSetError(1105);
    return;
  }
  const std::int64_t fileRowBytes = fileRowBits / 8;
  const std::int64_t bodyBytes = fileRowBytes * fh;
  const std::int64_t remaining = YStreamBytesRemaining(f);
  if (bodyBytes > kMaxBodyBytes || (remaining >= 0 && bodyBytes > remaining)) {
    YSetError(bodyBytes > kMaxBodyBytes ? 1105 : 1103);
    return;
  }
  // A stream that cannot tell its length (a pipe) may claim a body it does
  // not hold: read it in pieces first, so a lying header costs no more memory
  // than the bytes really there, and a short body leaves the image as it was.
  std::vector<unsigned char> staged;
  if (remaining < 0) {
    constexpr std::int64_t kPiece = std::int64_t{1} << 20;
    for (std::int64_t got = 0; got < bodyBytes;) {
      const std::size_t want = static_cast<std::size_t>(std::min(kPiece, bodyBytes - got));
      staged.resize(static_cast<std::size_t>(got) + want);
      const std::size_t n = std::fread(staged.data() + got, 1, want, f);
      got += static_cast<std::int64_t>(n);
      if (n != want) {
        YSetError(1103);
        return;
      }
    }
  }
  SetSize(fw, fh);
  if (this->width != fw || this->height != fh) return;  // allocation failed (1303 set)
  if (fw == 0 || fh == 0) return;
  // Already of this size over a missing borrowed buffer: SetSize kept it, but
  // the rows need memory of their own.
  if (!data && !AllocateOwnBuffer()) return;
  const std::int64_t filePixelBytes = (std::int64_t{fw} * bitsPerPixel + 7) / 8;
  if (remaining < 0) {
    for (int y = 0; y < fh; ++y)
      std::memcpy(GetImagePtr(0, y), staged.data() + y * fileRowBytes, static_cast<std::size_t>(filePixelBytes));
    return;
  }
  if (bitsPerRow == fileRowBits) {
    if (std::fread(data, 1, static_cast<std::size_t>(bodyBytes), f) != static_cast<std::size_t>(bodyBytes))
      YSetError(1103);
    return;
  }
  // A borrowed buffer of another pitch kept by SetSize: row by row.
  std::vector<unsigned char> row(static_cast<std::size_t>(fileRowBytes));
  for (int y = 0; y < fh; ++y) {
    if (std::fread(row.data(), 1, row.size(), f) != row.size()) {
      YSetError(1103);
      return;
    }
    std::memcpy(GetImagePtr(0, y), row.data(), static_cast<std::size_t>(filePixelBytes));
  }
}

template <class T>
void YImage<T>::DrawMask(HDC dc, float zoomX, float zoomY, float panX, float panY) {
  YROI<T>::DrawMask(dc, zoomX, zoomY, panX, panY);
}

template <class T>
void YImage<T>::SetImagePtr(int w, int h, void* pixels, int rowBits) {
  if (RefusesNegativeSize(w, h)) return;
  FreeBlock();
  this->SetWidthClipped(w);
  this->SetHeightClipped(h);
  data = pixels;
  bitsPerRow = rowBits ? rowBits : static_cast<int>(DefaultBitsPerRow(w, bitsPerPixel));
}

template <class T>
void YImage<T>::SetImagePtr(void* pixels, int rowBits) {
  FreeBlock();
  data = pixels;
  bitsPerRow = rowBits ? rowBits : static_cast<int>(DefaultBitsPerRow(this->width, bitsPerPixel));
}

template class YImage<int>;
template class YImage<YBW8>;
template class YImage<YBW16>;
template class YImage<YBW32>;
template class YImage<YC15>;
template class YImage<YC16>;
template class YImage<YC24>;
template class YImage<YC24A>;
template class YImage<YComplex64>;
template class YImage<YSubPixel64>;

namespace {

template <class T>
void Resize(YROI<T>* source, YROI<T>* destination) {
  lumarix::core::OpFrame op("YResize");
  if (!op.NotVoid(source) || !op.NotVoid(destination)) return;
  const int sw = source->GetWidth(), sh = source->GetHeight();
  const int srcPitch = source->GetRowPitch();
  const auto* srcRow = reinterpret_cast<const unsigned char*>(source->GetImagePtr(0, 0));
  const int dw = destination->GetWidth(), dh = destination->GetHeight();
  const int skip = destination->GetSkip();
  auto* dst = reinterpret_cast<unsigned char*>(destination->GetImagePtr(0, 0));

  int* columns = new (std::nothrow) int[dw > 0 ? dw : 1];
  if (!columns) {
    Fail(1303, "YResize");
    return;
  }
  std::int64_t acc = 0;
  int column = 0;
  for (int i = 0; i < dw; ++i) {
    columns[i] = column;
    acc += sw;
    while (acc >= dw) {
      acc -= dw;
      ++column;
    }
  }
  std::int64_t rowAcc = 0, sourceRow = 0;
  for (int j = 0; j < dh; ++j) {
    const T* s = reinterpret_cast<const T*>(srcRow + sourceRow * srcPitch);
    T* d = reinterpret_cast<T*>(dst);
    for (int i = 0; i < dw; ++i) std::memcpy(&d[i], &s[columns[i]], sizeof(T));
    if (j + 1 < dh) dst += static_cast<std::ptrdiff_t>(dw) * sizeof(T) + skip;
    rowAcc += sh;
    while (rowAcc >= dh) {
      rowAcc -= dh;
      ++sourceRow;
    }
  }
  delete[] columns;
}

}  // namespace

void YResize(YROIBW8* source, YROIBW8* destination) { Resize(source, destination); }
void YResize(YROIBW16* source, YROIBW16* destination) { Resize(source, destination); }
void YResize(YROIC15* source, YROIC15* destination) { Resize(source, destination); }
void YResize(YROIC16* source, YROIC16* destination) { Resize(source, destination); }
void YResize(YROIC24* source, YROIC24* destination) { Resize(source, destination); }
void YResize(YROIC24A* source, YROIC24A* destination) { Resize(source, destination); }
