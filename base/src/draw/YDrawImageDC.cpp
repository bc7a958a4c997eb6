// Lending a BW8 or C24 image to drawing code: a memory device context holds
// a copy of the image, and closing it copies the drawing back.
#include <cstdint>
#include <cstring>
#include <vector>

#include "YDraw.h"
#include "YError.h"
#include "core/Frame.h"

namespace {

struct ImageDCInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colors[256];
};

// What an open image device context was made for: closing checks that the
// image still has that size and type before copying rows back.
struct OpenImageDC {
  HDC dc;
  int width, height, bitCount;
};

struct ImageDCState {
  ImageDCInfo info{};
  HDC lastOpened = nullptr;
  std::vector<OpenImageDC> open;
};
ImageDCState& OpenImageDCs() {
  static ImageDCState state;
  return state;
}

void Describe(ImageDCInfo& info, int width, int height, int bitCount) {
  info.header = {};
  info.header.biSize = 40;
  info.header.biWidth = width;
  info.header.biHeight = -height;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<std::uint16_t>(bitCount);
  info.header.biCompression = BI_RGB;
  if (bitCount == 8)
    for (int i = 0; i < 256; ++i)
      info.colors[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 0};
}

// Bytes of one bitmap row (4-byte aligned), in 64 bits: a very wide image
// would overflow an int here.
std::int64_t DibRowBytes(int width, int bitCount) {
  return (static_cast<std::int64_t>(width) * bitCount + 31) / 32 * 4;
}

// Rows of the image packed at the bitmap's row length, which differs from
// the image's own pitch only for borrowed buffers.
template <class T>
bool SamePitch(YImage<T>* image, int bitCount) {
  return image->GetBitsPerRow() % 8 == 0 && image->GetBitsPerRow() / 8 == DibRowBytes(image->GetWidth(), bitCount);
}
template <class T>
std::vector<unsigned char> PackRows(YImage<T>* image, int bitCount) {
  const int w = image->GetWidth(), h = image->GetHeight();
  const auto dibRowBytes = static_cast<std::size_t>(DibRowBytes(w, bitCount));
  std::vector<unsigned char> rows(dibRowBytes * static_cast<std::size_t>(h), 0);
  for (int y = 0; y < h; ++y)
    std::memcpy(rows.data() + dibRowBytes * y, image->GetImagePtr(0, y), static_cast<std::size_t>(w) * sizeof(T));
  return rows;
}
template <class T>
void UnpackRows(YImage<T>* image, int bitCount, const std::vector<unsigned char>& rows) {
  const int w = image->GetWidth(), h = image->GetHeight();
  const auto dibRowBytes = static_cast<std::size_t>(DibRowBytes(w, bitCount));
  for (int y = 0; y < h; ++y)
    std::memcpy(image->GetImagePtr(0, y), rows.data() + dibRowBytes * y, static_cast<std::size_t>(w) * sizeof(T));
}

// A refused open: the code and trace, and no device context.
HDC Refuse(lumarix::core::OpFrame& op, Y_ERRORS code) {
  op.Fail(code);
  return nullptr;
}

template <class T>
HDC Open(YImage<T>* image, int bitCount) {
  lumarix::core::OpFrame op("YOpenImageDC");
  if (!op.HasMemory(image)) return nullptr;
  ImageDCState& s = OpenImageDCs();
  const int w = image->GetWidth(), h = image->GetHeight();
  Describe(s.info, w, h, bitCount);
  const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(&s.info);
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return Refuse(op, 1021);
  void* sectionBits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, info, DIB_RGB_COLORS, &sectionBits, nullptr, 0);
  if (!bitmap) {
    DeleteDC(dc);
    return Refuse(op, 1021);
  }
  bool ok = SelectObject(dc, bitmap) != nullptr;
  if (ok) {
    if (SamePitch(image, bitCount)) {
      ok = SetDIBits(dc, bitmap, 0, static_cast<unsigned>(h), image->GetImagePtr(0, 0), info, DIB_RGB_COLORS) != 0;
    } else {
      const std::vector<unsigned char> rows = PackRows(image, bitCount);
      ok = SetDIBits(dc, bitmap, 0, static_cast<unsigned>(h), rows.data(), info, DIB_RGB_COLORS) != 0;
    }
  }
  if (!ok) {
    DeleteDC(dc);
    DeleteObject(bitmap);
    return Refuse(op, 1021);
  }
  s.lastOpened = dc;
  s.open.push_back({dc, w, h, bitCount});
  return dc;
}

template <class T>
void Close(YImage<T>* image, HDC dc, int bitCount) {
  lumarix::core::OpFrame op("YCloseImageDC");
  if (!op.HasMemory(image)) return;
  ImageDCState& s = OpenImageDCs();
  if (!dc) dc = s.lastOpened;
  OpenImageDC opened{};
  bool known = false;
  for (auto it = s.open.begin(); it != s.open.end(); ++it) {
    if (it->dc == dc) {
      opened = *it;
      known = true;
      s.open.erase(it);
      break;
    }
  }
  if (!known) {
    op.Fail(1021);
    return;
  }
  if (s.lastOpened == dc) s.lastOpened = s.open.empty() ? nullptr : s.open.back().dc;

  const int w = image->GetWidth(), h = image->GetHeight();
  // The bitmap was made for the image as it was when opened: rows go back only
  // into an image of that size and type.
  Y_ERRORS code = 0;
  HBITMAP bitmap = GetCurrentObject(dc, OBJ_BITMAP);
  if (opened.width != w || opened.height != h || opened.bitCount != bitCount) {
    code = 1403;
  } else if (!bitmap) {
    code = 1021;
  } else {
    ImageDCInfo info{};
    Describe(info, w, h, bitCount);
    BITMAPINFO* bi = reinterpret_cast<BITMAPINFO*>(&info);
    if (SamePitch(image, bitCount)) {
      if (!GetDIBits(dc, bitmap, 0, static_cast<unsigned>(h), image->GetImagePtr(0, 0), bi, DIB_RGB_COLORS))
        code = 1021;
    } else {
      std::vector<unsigned char> rows = PackRows(image, bitCount);
      if (GetDIBits(dc, bitmap, 0, static_cast<unsigned>(h), rows.data(), bi, DIB_RGB_COLORS))
        UnpackRows(image, bitCount, rows);
      else code = 1021;
    }
  }
  if (!DeleteDC(dc) && !code) code = 1021;
  if (bitmap && !DeleteObject(bitmap) && !code) code = 1021;
  if (code) op.Fail(code);
}

}  // namespace

HDC YOpenImageDC(YImageBW8* image) { return Open(image, 8); }
HDC YOpenImageDC(YImageC24* image) { return Open(image, 24); }
void YCloseImageDC(YImageBW8* image, HDC dc) { Close(image, dc, 8); }
void YCloseImageDC(YImageC24* image, HDC dc) { Close(image, dc, 24); }
