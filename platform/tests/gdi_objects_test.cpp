// Device contexts and objects: defaults, selection, deletion, recording,
// failure injection and saving a raster as BMP.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Gdi.h"
#include "GdiTestUtil.h"
#include "TempFiles.h"

namespace lp = lumarix::platform;
using gdi_test::WhiteDC;

namespace {

using testsupport::ReadAll;
using testsupport::TempFile;

// Each check compares with a stock handle or a constant, so the DC must be read before anything is
// selected into it or changed.
TEST(GdiObjects, FreshDeviceContextDefaults) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(dc);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), GetStockObject(DEFAULT_PALETTE));
  // The default bitmap has no stock handle to compare with, so only its presence is checked. It is
  // what SelectObject hands back when a first real bitmap goes in.
  EXPECT_TRUE(GetCurrentObject(dc, OBJ_BITMAP));
  EXPECT_EQ(GetTextAlign(dc), TA_LEFT | TA_TOP);
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  // The setters return the colour they replace, so the first call on an untouched DC reads its
  // default: black text, then white background.
  EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
  EXPECT_EQ(SetBkColor(dc, RGB(1, 2, 3)), RGB(255, 255, 255));
  EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
  EXPECT_EQ(DeleteDC(dc), 1);
}

// Pen and brush sit in separate slots: selecting the brush must not disturb the pen, which
// GetCurrentObject confirms afterwards.
TEST(GdiObjects, SelectObjectReturnsThePreviousOfItsKind) {
  HDC dc = WhiteDC(4, 4);
  HPEN pen = CreatePen(PS_SOLID, 5, RGB(1, 2, 3));
  HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
  EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
  // Putting stock objects back returns the test's own pen and brush and also leaves them
  // unselected, so that the DeleteObject calls below take effect at once.
  EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_PEN)), pen);
  EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_BRUSH)), brush);
  EXPECT_EQ(SelectObject(dc, nullptr), nullptr);

  LOGPEN lp{};
  // GetObjectA returns the number of bytes it wrote, hence the comparison with the structure's
  // size.
  EXPECT_EQ(GetObjectA(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnWidth.x, 5);
  EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
  EXPECT_EQ(lp.lopnStyle, static_cast<std::uint32_t>(PS_SOLID));
  EXPECT_EQ(GetObjectA(GetStockObject(BLACK_PEN), sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnWidth.x, 1);
  // Two bytes cannot hold a LOGPEN, and the call reports 0 instead of filling part of it.
  EXPECT_EQ(GetObjectA(pen, 2, &lp), 0);
  LOGBRUSH lb{};
  EXPECT_EQ(GetObjectA(brush, sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbColor, RGB(4, 5, 6));

  EXPECT_EQ(DeleteObject(pen), 1);
  EXPECT_EQ(DeleteObject(brush), 1);
  EXPECT_EQ(DeleteObject(pen), 0);  // already gone
  // A deleted handle is refused with null, so SelectObject has to recognise handles that are no
  // longer alive.
  EXPECT_EQ(SelectObject(dc, pen), nullptr);
  DeleteDC(dc);
}

TEST(GdiObjects, StockObjectsSurviveDeletion) {
  for (int which : std::initializer_list<int>{WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN, NULL_PEN,
                                              DEFAULT_PALETTE}) {
    HGDIOBJ o = GetStockObject(which);
    ASSERT_TRUE(o) << which;
    // Deleting a stock object reports success but has no effect: the next lookup must give the
    // same handle.
    EXPECT_EQ(DeleteObject(o), 1);
    EXPECT_EQ(GetStockObject(which), o);
  }
  HDC dc = WhiteDC(4, 4);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Rectangle(dc, 0, 0, 4, 4);
  // The outline takes the outer pixels of the 4x4 box, so (1,1) is interior and shows that the
  // black brush still paints after its deletion.
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 0));
  // Number 9 names no stock object, so the lookup gives null.
  EXPECT_EQ(GetStockObject(9), nullptr);
  DeleteDC(dc);
}

TEST(GdiObjects, DeletingASelectedObjectWaitsForTheDC) {
  HDC dc = WhiteDC(6, 6);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
  SelectObject(dc, pen);
  // The call succeeds although the pen is still selected; the pen stays usable until the DC lets
  // go of it.
  EXPECT_EQ(DeleteObject(pen), 1);
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 3, 0);  // still draws with it
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 255, 0));
  SelectObject(dc, GetStockObject(BLACK_PEN));  // frees it now
  // Once another pen has replaced it, the handle is dead and can no longer be selected.
  EXPECT_EQ(SelectObject(dc, pen), nullptr);
  DeleteDC(dc);
}

TEST(GdiObjects, ABitmapLivesInOneDCAtATime) {
  // A header followed by its colour table, laid out as BITMAPINFO expects. At 24 bits no table is
  // needed, so one entry is enough; the negative height makes the rows run from top to bottom.
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD c[1];
  } info{{40, 4, -4, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, {}};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
  // The handle returned here is the DC's own placeholder bitmap. It is kept because selecting it
  // again is the way to take the DIB section out of this DC.
  HGDIOBJ empty = SelectObject(a, bitmap);
  EXPECT_TRUE(empty);
  // While the first DC holds the bitmap the second is refused with null. After the placeholder
  // goes back into the first, the same call succeeds.
  EXPECT_EQ(SelectObject(b, bitmap), nullptr);
  EXPECT_EQ(SelectObject(a, empty), bitmap);
  EXPECT_TRUE(SelectObject(b, bitmap));
  BITMAP bm{};
  EXPECT_EQ(GetObjectA(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 4);
  EXPECT_EQ(bm.bmBitsPixel, 24);
  // The pixel pointer must be the one CreateDIBSection gave out, so that direct writes and drawing
  // reach the same memory.
  EXPECT_EQ(bm.bmBits, bits);
  DeleteDC(a);
  DeleteDC(b);
  EXPECT_EQ(DeleteObject(bitmap), 1);
}

TEST(GdiObjects, RecordingLogsEveryCallWithItsArguments) {
  // Without a raster the calls below have nothing to paint on, yet they must still be logged.
  HDC dc = CreateCompatibleDC(nullptr);  // no bitmap: records only
  lp::SetRecording(dc, true);
  // CreatePen takes no DC and so leaves no entry. Selecting the pen logs its width and its
  // COLORREF, which keeps red in the low byte: RGB(255,0,0) prints as 0x0000ff.
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
  SelectObject(dc, pen);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  MoveToEx(dc, 11, 11, nullptr);
  LineTo(dc, 28, 11);
  Rectangle(dc, 7, 7, 15, 15);
  Ellipse(dc, 1, 2, 3, 4);
  Arc(dc, 0, 0, 10, 10, 10, 5, 5, 0);
  const POINT pts[] = {{1, 2}, {3, 4}, {5, 6}};
  Polygon(dc, pts, 3);
  // Flags are logged as one decimal number: TA_RIGHT is 2 and TA_BASELINE is 24, giving 26.
  SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, 3, 4, "255", 3);
  // The quote inside the text has to come out escaped with a backslash, so that the end of the
  // logged string stays unambiguous.
  TextOutA(dc, 0, 0, "a\"b", 3);
  SIZE size;
  GetTextExtentPoint32A(dc, "ab", 2, &size);
  SetStretchBltMode(dc, COLORONCOLOR);
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD c[256];
  } info{{40, 640, -480, 1, 8, BI_RGB, 0, 0, 0, 0, 0}, {}};
  // One byte per pixel; 640 is a multiple of 4, so the rows need no padding.
  std::vector<std::uint8_t> bits(640 * 480);
  SetDIBitsToDevice(dc, 0, 0, 100, 50, 20, 400, 0, 480, bits.data(), reinterpret_cast<BITMAPINFO*>(&info),
                    DIB_RGB_COLORS);
  StretchDIBits(dc, 0, 0, 151, 75, 20, 400, 101, 50, bits.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                SRCCOPY);
  // The two bitmap calls log their rectangles or scan lines, then the source as width, height and
  // bit depth with the sign of the height kept. The colour usage and the raster operation are left
  // out.
  const std::vector<std::string> expected = {
      "SelectObject(pen:3:0x0000ff)",
      "SelectObject(brush:null)",
      "MoveToEx(11,11)",
      "LineTo(28,11)",
      "Rectangle(7,7,15,15)",
      "Ellipse(1,2,3,4)",
      "Arc(0,0,10,10,10,5,5,0)",
      "Polygon(3:1,2;3,4;5,6)",
      "SetTextAlign(26)",
      "SetBkMode(1)",
      "TextOutA(3,4,\"255\")",
      "TextOutA(0,0,\"a\\\"b\")",
      "GetTextExtentPoint32A(\"ab\")",
      "SetStretchBltMode(3)",
      "SetDIBitsToDevice(0,0,100,50,20,400,0,480;640x-480x8)",
      "StretchDIBits(0,0,151,75,20,400,101,50;640x-480x8)",
  };
  EXPECT_EQ(lp::RecordedCalls(dc), expected);
  // Measuring works without a raster: two characters of 6 pixels make 12.
  EXPECT_EQ(size.cx, 12);
  // The log is emptied and recording switched off before LineTo, so an empty log afterwards proves
  // that the line was not recorded.
  lp::ClearRecordedCalls(dc);
  lp::SetRecording(dc, false);
  LineTo(dc, 1, 1);
  EXPECT_TRUE(lp::RecordedCalls(dc).empty());
  // The pen is still selected, so the DC goes first.
  DeleteDC(dc);
  DeleteObject(pen);
}

TEST(GdiObjects, InjectedFailuresUseUpTheirCount) {
  struct Case {
    const char* name;
    // A plain function pointer accepts only lambdas without captures, which is why the DC, pixels,
    // header and bitmap they use are static.
    bool (*call)();
  };
  static HDC dc = nullptr;
  // Assigned apart from the declaration, because a static initialiser runs only once and a
  // repeated run of the test needs a new DC.
  dc = lp::CreateRasterDC(4, 4);
  static std::uint8_t pixels[64] = {};
  static struct {
    BITMAPINFOHEADER h;
    RGBQUAD c[256];
  } info{{40, 4, -4, 1, 8, BI_RGB, 0, 0, 0, 0, 0}, {}};
  static HBITMAP bitmap = nullptr;
  bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, nullptr, nullptr, 0);
  // Order matters: the checks after the loop pick SetDIBits and GetDIBits by their positions 2 and
  // 3.
  const Case cases[] = {
      {"CreateCompatibleDC",
       [] {
         HDC d = CreateCompatibleDC(nullptr);
         // During an injected failure the handle is null, so the delete call has to accept null.
         DeleteDC(d);
         return d != nullptr;
       }},
      {"CreateDIBSection",
       [] {
         HBITMAP b =
             CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, nullptr, nullptr, 0);
         DeleteObject(b);
         return b != nullptr;
       }},
      {"SetDIBits",
       [] { return SetDIBits(dc, bitmap, 0, 4, pixels, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) == 4; }},
      {"GetDIBits",
       [] { return GetDIBits(dc, bitmap, 0, 4, pixels, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) == 4; }},
      {"SelectObject", [] { return SelectObject(dc, GetStockObject(BLACK_PEN)) != nullptr; }},
      {"GetCurrentObject", [] { return GetCurrentObject(dc, OBJ_BITMAP) != nullptr; }},
      {"LineTo", [] { return LineTo(dc, 1, 1) != 0; }},
      {"TextOutA", [] { return TextOutA(dc, 1, 1, "x", 1) != 0; }},
      {"StretchDIBits",
       [] {
         return StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 4, 4, pixels, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                              SRCCOPY) != 0;
       }},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.call()) << c.name << " works before injection";
    // A count of 2 must fail exactly the next two calls of that function; the third succeeds
    // without any reset.
    lp::InjectGdiFailure(c.name, 2);
    EXPECT_FALSE(c.call()) << c.name << " first failure";
    EXPECT_FALSE(c.call()) << c.name << " second failure";
    EXPECT_TRUE(c.call()) << c.name << " works again";
  }
  lp::InjectGdiFailure("SetDIBits", 5);
  // A new count replaces the pending one instead of adding to it, so 0 cancels the five failures
  // just requested.
  lp::InjectGdiFailure("SetDIBits", 0);
  EXPECT_TRUE(cases[2].call());
  lp::InjectGdiFailure("GetDIBits", 5);
  // A null name drops the pending failures of all functions.
  lp::InjectGdiFailure(nullptr, 0);
  EXPECT_TRUE(cases[3].call());
  DeleteObject(bitmap);
  DeleteDC(dc);
}

// Reads a little-endian 32-bit value; the caller must make sure that at + 3 is inside the vector.
// The top byte is widened to unsigned first, since a value of 128 or more shifted by 24 would run
// into the sign bit of an int.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TEST(GdiObjects, SavesAStandardBottomUpBmp) {
  // The file has 24 bits per pixel whatever the depth of the raster, so both runs expect the same
  // bytes.
  for (int bpp : {24, 32}) {
    HDC dc = lp::CreateRasterDC(5, 3, bpp);
    SetPixel(dc, 0, 0, RGB(255, 0, 0));  // top left
    SetPixel(dc, 4, 2, RGB(0, 0, 255));  // bottom right
    const TempFile bmp(".bmp");
    ASSERT_TRUE(lp::SaveRasterAsBmp(dc, bmp.c_str()));
    const auto b = ReadAll(bmp.path);
    // 54 is the 14-byte file header plus the 40-byte info header. With three rows of 16 bytes the
    // file has 102 bytes.
    ASSERT_EQ(b.size(), 54u + 3 * 16);  // rows of 15 bytes padded to 16
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    // Fixed header offsets: 2 file size, 10 start of the pixels, 14 info header size, 18 width, 22
    // height, 28 bit depth and 34 image size. The positive height of 3 is what marks the rows as
    // stored bottom-up.
    EXPECT_EQ(U32(b, 2), b.size());
    EXPECT_EQ(U32(b, 10), 54u);
    EXPECT_EQ(U32(b, 14), 40u);
    EXPECT_EQ(U32(b, 18), 5u);
    EXPECT_EQ(U32(b, 22), 3u);
    EXPECT_EQ(b[28], 24);
    EXPECT_EQ(U32(b, 34), 48u);
    // First stored row is the bottom one: blue at its last pixel.
    EXPECT_EQ(b[54 + 12], 255);
    EXPECT_EQ(b[54 + 14], 0);
    // Last stored row is the top one: red at its first pixel (B, G, R).
    EXPECT_EQ(b[54 + 32 + 2], 255);
    EXPECT_EQ(b[54 + 32 + 0], 0);
    // A second opinion from an outside program, taken only where it is installed. Its error output
    // goes into the same file, so a complaint shows up in the failed comparison.
    if (std::system("command -v identify >/dev/null 2>&1") == 0) {
      const TempFile out(".txt");
      const std::string cmd = "identify -format '%w %h' '" + bmp.path + "' > '" + out.path + "' 2>&1";
      EXPECT_EQ(std::system(cmd.c_str()), 0);
      const auto text = ReadAll(out.path);
      EXPECT_EQ(std::string(text.begin(), text.end()), "5 3");
    }
    DeleteDC(dc);
  }
  HDC empty = CreateCompatibleDC(nullptr);
  // A DC without a raster has nothing to save and must give false.
  EXPECT_FALSE(lp::SaveRasterAsBmp(empty, TempFile(".bmp").c_str()));
  HDC dc = lp::CreateRasterDC(2, 2);
  EXPECT_FALSE(lp::SaveRasterAsBmp(dc, "/nonexistent-dir/x.bmp"));
  DeleteDC(dc);
  DeleteDC(empty);
}

}  // namespace
