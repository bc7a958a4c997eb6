// Showing images and regions in a device context. The pixel memory is handed
// to the device context as a device-independent bitmap in place (an image's
// rows already have that layout); only the row pitch is passed explicitly, so
// regions and borrowed buffers of any pitch draw unsheared.
#include "YDraw.h"

#include <cmath>
#include <cstring>

#include "YError.h"
#include "core/Frame.h"
#include "core/Numeric.h"

namespace {

struct DrawInfo {
  BITMAPINFOHEADER header;
  RGBQUAD colors[256];
};
struct Palette256 {
  std::uint16_t palVersion;
  std::uint16_t palNumEntries;
  PALETTEENTRY entries[256];
};

// Process-wide drawing state: the bitmap description refilled by every draw,
// the cached palettes, and the palette to restore after a blit.
struct DrawState {
  DrawInfo info{};
  Palette256 table{};  // table palette; palNumEntries 0 while to be (re)built
  HPALETTE tableHandle = nullptr;
  Palette256 cube{};  // 6 x 6 x 6 colour cube, built once
  HPALETTE cubeHandle = nullptr;
  HPALETTE previous = nullptr;
};
DrawState& State() {
  static DrawState state;
  return state;
}
const BITMAPINFO* Info() { return reinterpret_cast<const BITMAPINFO*>(&State().info); }

enum class PaletteKind { None, Table, Cube };

void FillGreyRamp() {
  RGBQUAD* c = State().info.colors;
  for (int i = 0; i < 256; ++i)
    c[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 0};
}
void FillBilevel() {
  RGBQUAD* c = State().info.colors;
  c[0] = {0, 0, 0, 0};
  c[1] = {255, 255, 255, 0};
}
void FillMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  std::memcpy(&State().info.colors[0], &red, 4);
  std::memcpy(&State().info.colors[1], &green, 4);
  std::memcpy(&State().info.colors[2], &blue, 4);
}
bool FillLookup(YBW8Vector* lookup) {
  if (!lookup || lookup->GetNumElements() != 256) return false;
  const unsigned char* v = lookup->GetDataPtr();
  RGBQUAD* c = State().info.colors;
  for (int i = 0; i < 256; ++i) c[i] = {v[i], v[i], v[i], 0};
  return true;
}
bool FillLookup(YC24Vector* lookup) {
  if (!lookup || lookup->GetNumElements() != 256) return false;
  const YC24* v = lookup->GetDataPtr();
  RGBQUAD* c = State().info.colors;
  for (int i = 0; i < 256; ++i) c[i] = {v[i].b[0], v[i].b[1], v[i].b[2], 0};
  return true;
}

// Table palette entries in an order that spreads the colours (128; 64, 192;
// 32, 96, 160, 224; ...; 1, 3, ..., 255; then 0), so that a display with
// fewer free entries still gets an even sample of the table.
void BuildTablePalette() {
  DrawState& s = State();
  s.table.palVersion = 0x300;
  int n = 0;
  auto put = [&](int index) {
    const RGBQUAD& q = s.info.colors[index];
    s.table.entries[n++] = {q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
  };
  for (int c = 256; c >= 2; c /= 2)
    for (int i = c / 2; i < 256; i += c) put(i);
  put(0);
  s.table.palNumEntries = 256;
  s.tableHandle = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&s.table));
}

void BuildCubePalette() {
  DrawState& s = State();
  s.cube.palVersion = 0x300;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        s.cube.entries[(r * 6 + g) * 6 + b] = {static_cast<std::uint8_t>(51 * r), static_cast<std::uint8_t>(51 * g),
                                               static_cast<std::uint8_t>(51 * b), 0};
  s.cube.palNumEntries = 216;
  s.cubeHandle = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&s.cube));
}

// On palette displays only: build (once) and realise the palette.
bool SelectDrawPalette(HDC dc, PaletteKind kind) {
  if (kind == PaletteKind::None || !(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) return false;
  DrawState& s = State();
  HPALETTE palette;
  if (kind == PaletteKind::Table) {
    if (s.table.palNumEntries == 0) BuildTablePalette();
    palette = s.tableHandle;
  } else {
    if (s.cube.palNumEntries == 0) BuildCubePalette();
    palette = s.cubeHandle;
  }
  s.previous = SelectPalette(dc, palette, 0);
  RealizePalette(dc);
  return true;
}

// The pixels to show: the top image's pixel (0, 0), its size and row pitch,
// and the rectangle of it to draw.
struct Source {
  const void* bits = nullptr;  // the first row in memory
  int W = 0, H = 0, strideBytes = 0;
  bool bottomUp = false;  // rows run upwards in memory (a negative row pitch)
  int x = 0, y = 0, w = 0, h = 0;
};

// trunc(pixels x zoom), saturated to the int range (0 for a NaN zoom): at a
// huge zoom the picture covers the whole device context instead of
// wrapping to a negative size and vanishing.
int ZoomedSize(int pixels, float zoom) {
  return lumarix::core::TruncToInt(std::trunc(static_cast<float>(pixels) * zoom));
}

void Blit(HDC dc, const Source& src, int bitCount, float zoomX, float zoomY, bool paletteSelected) {
  if (zoomY == 0.0f) zoomY = zoomX;
  BITMAPINFOHEADER& hdr = State().info.header;
  hdr = {};
  hdr.biSize = 40;
  hdr.biWidth = src.W;
  hdr.biHeight = src.bottomUp ? src.H : -src.H;
  hdr.biPlanes = 1;
  hdr.biBitCount = static_cast<std::uint16_t>(bitCount);
  hdr.biCompression = bitCount == 16 ? BI_BITFIELDS : BI_RGB;
  const int w = src.w ? src.w : src.W;
  const int h = src.h ? src.h : src.H;
  const int ySrc = src.H - src.y - h;  // counted from the bitmap's bottom row
  if (zoomX == 1.0f && zoomY == 1.0f) {
    lumarix::platform::SetDIBitsToDeviceStride(dc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), src.x,
                                               ySrc, 0, static_cast<unsigned>(src.H), src.bits, Info(), DIB_RGB_COLORS,
                                               src.strideBytes);
  } else {
    SetStretchBltMode(dc, COLORONCOLOR);
    lumarix::platform::StretchDIBitsStride(dc, 0, 0, ZoomedSize(w, zoomX), ZoomedSize(h, zoomY), src.x, ySrc, w, h,
                                           src.bits, Info(), DIB_RGB_COLORS, SRCCOPY, src.strideBytes);
  }
  if (paletteSelected) SelectPalette(dc, State().previous, 0);
}

template <class T>
bool ImageSource(YImage<T>* image, Source& src) {
  if (!image || !image->GetImagePtr(0, 0)) return false;
  src.bits = image->GetImagePtr(0, 0);
  src.W = image->GetWidth();
  src.H = image->GetHeight();
  src.strideBytes = image->GetBitsPerRow() / 8;
  if (src.strideBytes < 0 && src.H > 0) {
    // A borrowed buffer whose rows go upwards in memory is a bottom-up
    // bitmap starting at the image's last row.
    src.bits = image->GetImagePtr(0, src.H - 1);
    src.strideBytes = -src.strideBytes;
    src.bottomUp = true;
  }
  return true;
}

// The top image's pixels and the region's rectangle in it. 1416 for a
// detached region, 1400 without pixel memory.
template <class T>
Y_ERRORS RoiSource(YROI<T>* roi, Source& src) {
  if (!roi) return 1400;
  YGenericROI* top = roi->GetTopParent();
  if (!top) return 1416;
  auto* image = static_cast<YImage<T>*>(top);
  if (!ImageSource(image, src)) return 1400;
  src.x = roi->GetTotalOrgX();
  src.y = roi->GetTotalOrgY();
  src.w = roi->GetWidth();
  src.h = roi->GetHeight();
  return 0;
}

// Everything a form does after it has found its pixels: colour table,
// palette, blit.
template <class Fill>
Y_ERRORS Show(HDC dc, const Source& src, int bitCount, PaletteKind palette, float zoomX, float zoomY, Fill fill) {
  if (!fill()) return 1613;
  const bool selected = SelectDrawPalette(dc, palette);
  Blit(dc, src, bitCount, zoomX, zoomY, selected);
  return 0;
}

template <class T, class Fill>
void DrawRoi(YROI<T>* roi, HDC dc, float zoomX, float zoomY, int bitCount, PaletteKind palette, const char* trace,
             Fill fill) {
  lumarix::core::OpFrame op(trace);
  if (zoomY == 0.0f) zoomY = zoomX;
  Source src;
  if (const Y_ERRORS code = RoiSource(roi, src)) {
    op.Fail(code);
    return;
  }
  // A region of zero width or height is drawn with the top image's width or
  // height in its place (a zero in the blit's rectangle stands for it).
  if (const Y_ERRORS code = Show(dc, src, bitCount, palette, zoomX, zoomY, fill)) op.Fail(code);
}

template <class T, class Fill>
Y_ERRORS DrawImage(YImage<T>* image, HDC dc, float zoomX, float zoomY, int bitCount, PaletteKind palette,
                   const char* trace, Fill fill) {
  lumarix::core::OpFrame op(trace);
  if (zoomY == 0.0f) zoomY = zoomX;
  Source src;
  if (!ImageSource(image, src)) return op.Return(1400);
  if (const Y_ERRORS code = Show(dc, src, bitCount, palette, zoomX, zoomY, fill)) return op.Return(code);
  return 0;
}

auto GreyRamp = [] {
  FillGreyRamp();
  return true;
};
auto Bilevel = [] {
  FillBilevel();
  return true;
};

constexpr const char* kBW1Image = "YDrawImageInWindow (BW1 Image)";
constexpr const char* kBW1Roi = "YDrawImageInWindow (BW1 ROI)";
constexpr const char* kBW8Image = "YDrawImageInWindow (BW8 Image)";
constexpr const char* kBW8Roi = "YDrawImageInWindow (BW8 ROI)";
constexpr const char* kBW16 = "YDrawImageInWindow (BW16 Image)";

}  // namespace

void YDrawImageInWindow(YImageBW1* image, HDC dc, float zoomX, float zoomY) {
  DrawImage(image, dc, zoomX, zoomY, 1, PaletteKind::None, kBW1Image, Bilevel);
}
void YDrawImageInWindow(YROIBW1* roi, HDC dc, float zoomX, float zoomY) {
  DrawRoi(roi, dc, zoomX, zoomY, 1, PaletteKind::None, kBW1Roi, Bilevel);
}
short YDrawImageInWindow(YImageBW8* image, HDC dc, float zoomX, float zoomY) {
  const Y_ERRORS code = DrawImage(image, dc, zoomX, zoomY, 8, PaletteKind::Table, kBW8Image, GreyRamp);
  if (code) return YShortCode(code);
  YOk();
  return 0;
}
void YDrawImageInWindow(YROIBW8* roi, HDC dc, float zoomX, float zoomY) {
  DrawRoi(roi, dc, zoomX, zoomY, 8, PaletteKind::Table, kBW8Roi, GreyRamp);
}
void YDrawImageInWindow(YImageBW8* image, HDC dc, YBW8Vector* lookup, float zoomX, float zoomY) {
  DrawImage(image, dc, zoomX, zoomY, 8, PaletteKind::Table, kBW8Image, [&] { return FillLookup(lookup); });
}
void YDrawImageInWindow(YROIBW8* roi, HDC dc, YBW8Vector* lookup, float zoomX, float zoomY) {
  DrawRoi(roi, dc, zoomX, zoomY, 8, PaletteKind::Table, kBW8Roi, [&] { return FillLookup(lookup); });
}
void YDrawImageInWindow(YImageBW8* image, HDC dc, YC24Vector* lookup, float zoomX, float zoomY) {
  DrawImage(image, dc, zoomX, zoomY, 8, PaletteKind::Table, kBW8Image, [&] { return FillLookup(lookup); });
}
void YDrawImageInWindow(YROIBW8* roi, HDC dc, YC24Vector* lookup, float zoomX, float zoomY) {
  DrawRoi(roi, dc, zoomX, zoomY, 8, PaletteKind::Table, kBW8Roi, [&] { return FillLookup(lookup); });
}

void YDrawImageInWindow(YROIBW16* roi, HDC dc, float zoomX, float zoomY) {
  lumarix::core::OpFrame op(kBW16);
  if (!op.NotVoid(roi)) return;
  const int w = roi->GetWidth(), h = roi->GetHeight();
  YImageBW8 grey(w, h);
  if (!op.Passed()) return;
  for (int y = 0; y < h; ++y) {
    const YBW16* in = roi->GetImagePtr(0, y);
    YBW8* out = grey.GetImagePtr(0, y);
    for (int x = 0; x < w; ++x) out[x] = static_cast<YBW8>(in[x] >> 8);
  }
  YDrawImageInWindow(&grey, dc, zoomX, zoomY);
  op.Passed();
}

void YDrawImageInWindow(YROIC15* roi, HDC dc, float zoomX, float zoomY) {
  DrawRoi(roi, dc, zoomX, zoomY, 16, PaletteKind::Cube, "YDrawImageInWindow (C15 ROI)", [] {
    FillMasks(0x7C00, 0x3E0, 0x1F);
    return true;
  });
}
void YDrawImageInWindow(YROIC16* roi, HDC dc, float zoomX, float zoomY) {
  DrawRoi(roi, dc, zoomX, zoomY, 16, PaletteKind::Cube, "YDrawImageInWindow (C16 ROI)", [] {
    FillMasks(0xF800, 0x7E0, 0x1F);
    return true;
  });
}
void YDrawImageInWindow(YROIC24* roi, HDC dc, float zoomX, float zoomY) {
  DrawRoi(roi, dc, zoomX, zoomY, 24, PaletteKind::Cube, "YDrawImageInWindow (C24 ROI)", [] { return true; });
}
void YDrawImageInWindow(YROIC24A* roi, HDC dc, float zoomX, float zoomY) {
  DrawRoi(roi, dc, zoomX, zoomY, 32, PaletteKind::Cube, "YDrawImageInWindow (C24A ROI)", [] { return true; });
}

void YUpdatePalette() {
  DrawState& s = State();
  s.table.palNumEntries = 0;
  if (s.tableHandle) {
    DeleteObject(s.tableHandle);
    s.tableHandle = nullptr;
  }
}
