// Device-context layer: our own stand-in for the Windows drawing calls that
// the libraries make (lines, rectangles, polygons, text, pens, brushes,
// device-independent bitmaps, stretching blits, palettes, memory device
// contexts). The calls keep the names, argument orders and integer rules the
// libraries were written against, so drawing code reads as it always has.
//
// A device context draws into the bitmap selected into it (a raster target,
// 24 or 32 bits a pixel, top-down in memory) and, when recording is on, logs
// every call with its exact integer arguments for tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct YDeviceContext;
struct YGdiObject;
using HDC = YDeviceContext*;
using HGDIOBJ = YGdiObject*;
using HPEN = YGdiObject*;
using HBRUSH = YGdiObject*;
using HBITMAP = YGdiObject*;
using HPALETTE = YGdiObject*;
using HFONT = YGdiObject*;
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) {
  return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}
constexpr unsigned GetRValue(COLORREF c) { return c & 0xFFu; }
constexpr unsigned GetGValue(COLORREF c) { return (c >> 8) & 0xFFu; }
constexpr unsigned GetBValue(COLORREF c) { return (c >> 16) & 0xFFu; }

struct POINT {
  std::int32_t x, y;
};
struct SIZE {
  std::int32_t cx, cy;
};
struct RECT {
  std::int32_t left, top, right, bottom;
};

// Pens, brushes, stock objects, object kinds.
enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_NULL = 5 };
enum : int { WHITE_BRUSH = 0, NULL_BRUSH = 5, BLACK_BRUSH = 4, WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8 };
enum : int { OBJ_PEN = 1, OBJ_BRUSH = 2, OBJ_PAL = 5, OBJ_FONT = 6, OBJ_BITMAP = 7 };
struct LOGPEN {
  std::uint32_t lopnStyle;
  POINT lopnWidth;  // x is the width
  COLORREF lopnColor;
};

// Text.
enum : unsigned {
  TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6,
  TA_TOP = 0, TA_BOTTOM = 8, TA_BASELINE = 24,
};
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : unsigned {
  DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
  DT_SINGLELINE = 0x20, DT_NOCLIP = 0x100, DT_CALCRECT = 0x400,
};

// Device-independent bitmaps (layouts byte-exact with the file headers).
#pragma pack(push, 1)
struct BITMAPINFOHEADER {
  std::uint32_t biSize;
  std::int32_t biWidth;
  std::int32_t biHeight;  // negative: rows run top-down
  std::uint16_t biPlanes;
  std::uint16_t biBitCount;
  std::uint32_t biCompression;
  std::uint32_t biSizeImage;
  std::int32_t biXPelsPerMeter;
  std::int32_t biYPelsPerMeter;
  std::uint32_t biClrUsed;
  std::uint32_t biClrImportant;
};
struct RGBQUAD {
  std::uint8_t rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];  // callers allocate room for the full table
};
struct PALETTEENTRY {
  std::uint8_t peRed, peGreen, peBlue, peFlags;
};
struct LOGPALETTE {
  std::uint16_t palVersion;  // 0x300
  std::uint16_t palNumEntries;
  PALETTEENTRY palPalEntry[1];  // callers allocate room for every entry
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40 && sizeof(RGBQUAD) == 4);

enum : std::uint32_t { BI_RGB = 0, BI_BITFIELDS = 3 };
enum : unsigned { DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1 };
enum : std::uint32_t { SRCCOPY = 0x00CC0020 };
enum : int { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };
enum : int { HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, RASTERCAPS = 38, SIZEPALETTE = 104 };
enum : int { RC_PALETTE = 0x100 };

// Objects.
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HGDIOBJ GetStockObject(int which);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);  // returns the previous object of that kind
HGDIOBJ GetCurrentObject(HDC dc, unsigned kind);
int GetObjectA(HGDIOBJ object, int size, void* out);  // LOGPEN for pens
int DeleteObject(HGDIOBJ object);                      // stock objects are never freed

// Lines and shapes, GDI's rules: LineTo leaves out its end pixel; Rectangle
// and Ellipse outline with the pen, fill with the brush, and exclude the
// right and bottom edges; Arc runs counter-clockwise from start to end.
int MoveToEx(HDC dc, int x, int y, POINT* previous);
int LineTo(HDC dc, int x, int y);
int Rectangle(HDC dc, int left, int top, int right, int bottom);
int Ellipse(HDC dc, int left, int top, int right, int bottom);
int Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
int Polygon(HDC dc, const POINT* points, int count);
int Polyline(HDC dc, const POINT* points, int count);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);

// Text in the built-in bitmap font.
int TextOutA(HDC dc, int x, int y, const char* text, int length);
int GetTextExtentPoint32A(HDC dc, const char* text, int length, SIZE* size);
unsigned SetTextAlign(HDC dc, unsigned align);  // returns the previous alignment
unsigned GetTextAlign(HDC dc);
int SetBkMode(HDC dc, int mode);  // returns the previous mode
int GetBkMode(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int DrawTextA(HDC dc, const char* text, int length, RECT* rect, unsigned format);

// Bitmaps and blits.
int SetStretchBltMode(HDC dc, int mode);
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, unsigned width, unsigned height, int xSrc, int ySrc,
                      unsigned startScan, unsigned lines, const void* bits, const BITMAPINFO* info, unsigned usage);
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, unsigned usage, std::uint32_t rop);
HDC CreateCompatibleDC(HDC dc);  // a memory DC; null when it cannot be made
int DeleteDC(HDC dc);
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, unsigned usage, void** bits, void* section,
                         std::uint32_t offset);
int SetDIBits(HDC dc, HBITMAP bitmap, unsigned startScan, unsigned lines, const void* bits, const BITMAPINFO* info,
              unsigned usage);
int GetDIBits(HDC dc, HBITMAP bitmap, unsigned startScan, unsigned lines, void* bits, BITMAPINFO* info,
              unsigned usage);

// Palettes.
HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, int forceBackground);
unsigned RealizePalette(HDC dc);
int GetDeviceCaps(HDC dc, int index);

// What only this layer offers: raster and recording targets, explicit row
// strides for blits, saving a raster target, failure injection for tests.
namespace lumarix::platform {

// A memory DC with a zeroed 24- or 32-bit bitmap of the given size selected.
HDC CreateRasterDC(int width, int height, int bitsPerPixel = 24);
// Raster pixels of the DC's selected bitmap, top-down; null when none.
unsigned char* RasterBits(HDC dc, int* width, int* height, int* strideBytes, int* bitsPerPixel);
// Saves the selected bitmap as a BMP file a person can open; false on failure.
bool SaveRasterAsBmp(HDC dc, const char* path);

// Blits whose source rows are strideBytes apart (the rows of a region or of
// a borrowed buffer), and which never read past width x lines of that stride.
int SetDIBitsToDeviceStride(HDC dc, int xDest, int yDest, unsigned width, unsigned height, int xSrc, int ySrc,
                            unsigned startScan, unsigned lines, const void* bits, const BITMAPINFO* info,
                            unsigned usage, int strideBytes);
int StretchDIBitsStride(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                        int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, unsigned usage,
                        std::uint32_t rop, int strideBytes);

// Recording: every call on the DC is logged as one line, e.g.
// "MoveToEx(11,11)", "LineTo(28,11)", "Rectangle(7,7,15,15)", "TextOutA(3,4,\"255\")".
void SetRecording(HDC dc, bool on);
const std::vector<std::string>& RecordedCalls(HDC dc);
void ClearRecordedCalls(HDC dc);

// Makes the DC report palette capability (RC_PALETTE) so palette paths run.
void SetPaletteDevice(HDC dc, bool on);

// The next `count` calls of the named function ("CreateCompatibleDC",
// "CreateDIBSection", "SetDIBits", "GetDIBits", ...) fail; 0 clears.
void InjectGdiFailure(const char* function, int count = 1);

// Metrics of the built-in font.
int FontCharWidth();
int FontHeight();
int FontAscent();

}  // namespace lumarix::platform
