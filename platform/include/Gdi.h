// Device-context layer: our own stand-in for the Windows drawing calls that
// the libraries make (lines, rectangles, polygons, text, pens, brushes,
// device-independent bitmaps, stretching blits, palettes, memory device
// contexts). The calls keep the names, argument orders and integer rules the
// libraries were written against, so drawing code reads as it always has.
//
// A device context draws into the bitmap selected into it (a raster target,
// 24 or 32 bits a pixel, top-down in memory, or a DIB section of 8, 24 or 32
// bits in either row order) and, when recording is on, logs every call with
// its exact integer arguments for tests. A memory DC with no bitmap of its
// own draws nothing (calls still succeed and are recorded).
//
// Integer rules: pixel (x, y) covers [x, x+1) x [y, y+1) and shapes decide
// by pixel centres.
// - LineTo: Bresenham, the end pixel left out; an exact half step rounds
//   toward the start point. Pens of width w > 1 stamp a square of side w on
//   each path pixel, covering w/2 pixels before and (w-1)/2 after it. Dash
//   (12 on, 4 off) and dot (2 on, 2 off) styles apply to one-pixel pens only.
// - Rectangle(l, t, r, b): the brush fills pixels l..r-1 by t..b-1, then
//   the pen draws the border pixels l, r-1, t, b-1 (with the null pen the
//   brush covers the whole box). Corners may come in any order.
// - Ellipse: the pixels whose centres lie in the ellipse inscribed in the
//   box (exact integer test, symmetric in both axes); the pen draws those
//   with a 4-neighbour outside, the brush the rest.
// - Arc: the outline pixels whose radial from the box centre lies
//   counter-clockwise (as seen on the screen) from the start radial to the
//   end radial; equal radials draw the whole ellipse.
// - Polygon: filled by the alternate (even-odd) rule, a pixel filled when
//   its centre lies in [entry, exit) of a span, then outlined like a closed
//   run of LineTo calls. Polyline leaves out its last point.
// - The built-in font has a fixed 6 x 10 cell, ascent 8: a text of n
//   characters measures (6n, 10). TA_BASELINE puts the row below the
//   capitals at y; TA_CENTER puts the cell box at x - 6n/2.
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
enum : int { LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, SYSTEM_FONT = 13, DEFAULT_PALETTE = 15 };
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
struct LOGPEN {
  std::uint32_t lopnStyle;
  POINT lopnWidth;  // x is the width
  COLORREF lopnColor;
};
enum : std::uint32_t { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2 };
enum : int { HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4, HS_DIAGCROSS = 5 };
struct LOGBRUSH {
  std::uint32_t lbStyle;
  COLORREF lbColor;
  std::uintptr_t lbHatch;
};
struct BITMAP {
  std::int32_t bmType;
  std::int32_t bmWidth;
  std::int32_t bmHeight;
  std::int32_t bmWidthBytes;
  std::uint16_t bmPlanes;
  std::uint16_t bmBitsPixel;
  void* bmBits;
};

// Text.
enum : unsigned {
  TA_LEFT = 0,
  TA_RIGHT = 2,
  TA_CENTER = 6,
  TA_TOP = 0,
  TA_BOTTOM = 8,
  TA_BASELINE = 24,
};
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : unsigned {
  DT_LEFT = 0x0,
  DT_CENTER = 0x1,
  DT_RIGHT = 0x2,
  DT_VCENTER = 0x4,
  DT_BOTTOM = 0x8,
  DT_SINGLELINE = 0x20,
  DT_NOCLIP = 0x100,
  DT_CALCRECT = 0x400,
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

// Objects. A fresh DC holds BLACK_PEN, WHITE_BRUSH, the system font, the
// default palette and an empty bitmap, with TA_LEFT | TA_TOP, OPAQUE, black
// text on white. A pen of width 0 draws one pixel wide (GetObjectA reports
// the width given). Stock objects are never freed; deleting an object still
// selected into a DC frees it when the last DC lets it go. A bitmap is
// selected into one DC at a time; palettes go through SelectPalette.
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
// An 8 x 8 pattern aligned to the device origin: horizontal lines on rows
// y % 8 == 0, vertical on x % 8 == 0, forward diagonals (top left to bottom
// right) where (x - y) % 8 == 0, backward where (x + y) % 8 == 0, and the
// two crosses. The gaps take the background colour in OPAQUE mode and are
// left alone in TRANSPARENT mode.
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
HGDIOBJ GetStockObject(int which);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);  // returns the previous object of that kind
HGDIOBJ GetCurrentObject(HDC dc, unsigned kind);
// LOGPEN for pens, LOGBRUSH for brushes, BITMAP for bitmaps, the entry
// count (16 bits) for palettes; with no buffer, the size it needs.
int GetObjectA(HGDIOBJ object, int size, void* out);
int DeleteObject(HGDIOBJ object);  // stock objects are never freed

// Lines and shapes, GDI's rules: LineTo leaves out its end pixel; Rectangle
// and Ellipse outline with the pen, fill with the brush, and exclude the
// right and bottom edges; Arc runs counter-clockwise from start to end.
int MoveToEx(HDC dc, int x, int y, POINT* previous);
// Raster operations of pens and brush fills, R2_BLACK (1) .. R2_WHITE (16),
// on the pixel's bytes (an 8-bit bitmap's indices); R2_COPYPEN (13) by
// default. Each pixel of one shape's outline is combined once.
enum : int { R2_BLACK = 1, R2_NOT = 6, R2_XORPEN = 7, R2_NOP = 11, R2_COPYPEN = 13, R2_WHITE = 16 };
int SetROP2(HDC dc, int mode);  // returns the previous mode, 0 for a bad one
int GetROP2(HDC dc);
// The viewport origin is added to every coordinate the drawing calls and
// blits take (recordings keep the coordinates as called).
int SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
int OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous);
int GetViewportOrgEx(HDC dc, POINT* origin);
int LineTo(HDC dc, int x, int y);
int Rectangle(HDC dc, int left, int top, int right, int bottom);
int Ellipse(HDC dc, int left, int top, int right, int bottom);
int Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
int Polygon(HDC dc, const POINT* points, int count);
int Polyline(HDC dc, const POINT* points, int count);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);

// Text in the built-in bitmap font. OPAQUE fills the text's cell box with the
// background colour first; TRANSPARENT draws only the glyphs. A negative
// length fails (DrawTextA alone takes -1 for a null-terminated text).
// DrawTextA breaks lines at '\n' unless DT_SINGLELINE (no word breaks),
// places each line by its DT_ flags whatever the DC's alignment, clips to
// the rectangle unless DT_NOCLIP, and returns the text's height (with
// DT_VCENTER or DT_BOTTOM on one line, the offset from the rectangle's top
// to the bottom of the text). Characters outside 32..126 show as a box.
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
// Source DIBs of 1, 4, 8 (colour table), 16 (BI_RGB 555 or BI_BITFIELDS with
// the masks in the first three colour entries), 24 (B, G, R) and 32 (B, G,
// R, x) bits; rows DWORD-aligned at the header's width. Channels narrower
// than 8 bits widen by repeating their bits (5-bit 31 -> 255, 0x10 -> 132).
// Scans count from the bottom of the picture for both row orders, and ySrc
// names the bottom scan of the source rectangle: rows y..y+h-1 (from the
// top) of an H-row picture are ySrc = H - y - h, top-down or bottom-up. A
// band (startScan, lines) holds scans startScan.. in the DIB's own memory
// order. Every stretch mode is nearest neighbour: destination column i reads
// source column xSrc + floor(i * srcWidth / destWidth), and likewise rows
// from the rectangle's top. Only the source pixels drawn are read; pixels
// outside the target, the picture or the band are left alone. Negative
// (mirroring) sizes and raster operations other than SRCCOPY are refused.
// On a palette device (SetPaletteDevice) blits show each colour as the
// nearest entry of the selected palette.
int SetStretchBltMode(HDC dc, int mode);
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, unsigned width, unsigned height, int xSrc, int ySrc,
                      unsigned startScan, unsigned lines, const void* bits, const BITMAPINFO* info, unsigned usage);
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, unsigned usage, std::uint32_t rop);
HDC CreateCompatibleDC(HDC dc);  // a memory DC; null when it cannot be made
int DeleteDC(HDC dc);
// 8, 24 or 32 bits (BI_RGB), zeroed, rows in the order the header's height
// gives; the caller may write *bits. File-mapping sections are not supported.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, unsigned usage, void** bits, void* section,
                         std::uint32_t offset);
// Scan s of the DIB goes to (comes from) scan s of the bitmap, both counted
// from the bottom; both return the number of scans copied. SetDIBits converts
// to the bitmap's format (an 8-bit bitmap takes the nearest entry of its own
// table, so an identical grey ramp copies indices). GetDIBits writes 8, 24
// or 32 bits; at 8 bits it also writes 256 colour entries after the header:
// an 8-bit bitmap's own table with its indices, else a grey ramp with each
// pixel's nearest grey (the rounded mean of its components). With no bits it
// fills in the header's size fields.
int SetDIBits(HDC dc, HBITMAP bitmap, unsigned startScan, unsigned lines, const void* bits, const BITMAPINFO* info,
              unsigned usage);
int GetDIBits(HDC dc, HBITMAP bitmap, unsigned startScan, unsigned lines, void* bits, BITMAPINFO* info, unsigned usage);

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
// Raster pixels of the DC's selected bitmap: the address of its top row and
// the step to the next row down (negative for a bottom-up DIB section);
// null when none.
unsigned char* RasterBits(HDC dc, int* width, int* height, int* strideBytes, int* bitsPerPixel);
// Saves the selected bitmap as a BMP file a person can open; false on failure.
bool SaveRasterAsBmp(HDC dc, const char* path);

// Blits whose source rows are strideBytes apart (the rows of a region or of
// a borrowed buffer), and which never read past width x lines of that stride.
int SetDIBitsToDeviceStride(HDC dc, int xDest, int yDest, unsigned width, unsigned height, int xSrc, int ySrc,
                            unsigned startScan, unsigned lines, const void* bits, const BITMAPINFO* info,
                            unsigned usage, int strideBytes);
int StretchDIBitsStride(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                        int srcHeight, const void* bits, const BITMAPINFO* info, unsigned usage, std::uint32_t rop,
                        int strideBytes);

// Recording: every call on the DC is logged as one line, failing calls too,
// with decimal integers and colours as COLORREF hex (0x00bbggrr, 6 digits):
//   MoveToEx(x,y)  LineTo(x,y)  Rectangle(l,t,r,b)  Ellipse(l,t,r,b)
//   Arc(l,t,r,b,xs,ys,xe,ye)  Polygon(n:x,y;x,y;...)  Polyline(n:x,y;...)
//   SetPixel(x,y,0x0000ff)  GetPixel(x,y)
//   TextOutA(x,y,"text")  GetTextExtentPoint32A("text")
//   DrawTextA("text",l,t,r,b,0xformat)   (texts escape " \ and \n)
//   SetTextAlign(n)  GetTextAlign()  SetBkMode(n)  GetBkMode()
//   SetTextColor(0x..)  SetBkColor(0x..)  SetStretchBltMode(n)
//   SelectObject(pen:width:0x..) (pen:null) (brush:0x..) (brush:null)
//     (bitmap:WxHxBPP) (font)
//   GetCurrentObject(kind)  SelectPalette(entries,force)  RealizePalette()
//   GetDeviceCaps(index)
//   SetDIBitsToDevice(xd,yd,w,h,xs,ys,start,lines;W x H x bpp of the header)
//     e.g. "SetDIBitsToDevice(0,0,100,50,20,400,0,480;640x-480x8)"
//   StretchDIBits(xd,yd,dw,dh,xs,ys,sw,sh;640x-480x8)
//   SetDIBitsToDeviceStride(...;640x-480x8;stride=N)  StretchDIBitsStride(...;stride=N)
//   SetDIBits(start,lines;WxHxB)  GetDIBits(start,lines;WxHxB)
void SetRecording(HDC dc, bool on);
const std::vector<std::string>& RecordedCalls(HDC dc);
void ClearRecordedCalls(HDC dc);

// Makes the DC report palette capability (RC_PALETTE) so palette paths run.
void SetPaletteDevice(HDC dc, bool on);

// The next `count` calls of the named function ("CreateCompatibleDC",
// "CreateDIBSection", "SetDIBits", "GetDIBits", "SelectObject",
// "GetCurrentObject", "DeleteDC", "DeleteObject", "CreatePen",
// "CreateSolidBrush", "CreatePalette", "SelectPalette", "RealizePalette",
// "SetDIBitsToDevice", "StretchDIBits", the Stride variants, "MoveToEx",
// "LineTo", "Rectangle", "Ellipse", "Arc", "Polygon", "Polyline",
// "TextOutA", "DrawTextA", "GetObjectA") fail, returning null or 0; a count
// of 0 clears that name, a null name clears all.
void InjectGdiFailure(const char* function, int count = 1);

// Metrics of the built-in font.
int FontCharWidth();
int FontHeight();
int FontAscent();

}  // namespace lumarix::platform
