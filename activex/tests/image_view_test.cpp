// How the image controls paint, zoom, pan, scroll, react to the mouse, the
// keys and the menu, draw figures and texts, and use the clipboard, checked
// in a raster device context.
#include <gtest/gtest.h>

#include <cstring>

#include "AxTestSupport.h"
#include "Clipboard.h"
#include "MessageBox.h"
#include "image/ImageControl.h"

namespace {

using namespace axtest;
using namespace lumarix::activex;

// Drives image controls through the dispatch layer for properties and methods, and through
// IWindowlessControl for host events such as sizing, mouse, keys and menu commands. Results are
// read back from the Site's pixels, cursor and menu record, from a Sink's event log, or from the
// control's own properties. A test calls Make first, since it fills the image, site and w members
// that the rest of the test shares. Make sets the size but writes no pixel values, so a test that
// needs a pattern sets its own. The clipboard tests build DIB blocks with Dib and publish them
// with Offer.
class ImageView : public Registered {
 protected:
  // A BW8 control holding a width x height ramp, hosted in a cx x cy site.
  void Make(const char* stem, int width, int height, int cx, int cy) {
    image = Create(stem);
    site = std::make_unique<Site>(cx, cy);
    w = Host(image.get(), *site);
    ASSERT_NE(w, nullptr);
    Ok(Call(image.get(), "SetSize", {Variant::I4(width), Variant::I4(height)}));
    w->OnSize(cx, cy);
  }
  // Reads fltVal with no conversion, so it suits only properties that return a VT_R4, such as the
  // zoom and pan ones.
  float F(const char* name) { return Ok(Get(image.get(), name)).fltVal; }
  ComPtr<IDispatch> image;
  std::unique_ptr<Site> site;
  IWindowlessControl* w = nullptr;
};

TEST_F(ImageView, SmallImagePaintsTopLeftWithGreyAroundAndFiresRefreshed) {
  Make("YBW8Image", 100, 100, 200, 150);
  // Marks the last pixel white, so that the check at (99, 99) proves the whole image is painted
  // and the grey starts exactly at 100.
  Ok(Call(image.get(), "SetPixel", {Variant::I4(99), Variant::I4(99), Variant::I2(255)}));
  Ok(Put(image.get(), "EnableScrollBars", Variant::Bool(true)));
  // Advised after the set-up calls, so the log holds only what the paint fires.
  ComPtr<Sink> sink(new Sink);
  w->Advise(sink.get());
  site->Paint();
  EXPECT_EQ(site->Pixel(99, 99), RGB(255, 255, 255));
  EXPECT_EQ(site->Pixel(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(site->Pixel(100, 0), RGB(128, 128, 128));
  EXPECT_EQ(site->Pixel(0, 100), RGB(128, 128, 128));
  EXPECT_EQ(site->Pixel(199, 149), RGB(128, 128, 128));
  EXPECT_FALSE(w->ScrollBar(SB_HORZ).visible);
  EXPECT_FALSE(w->ScrollBar(SB_VERT).visible);
  ASSERT_EQ(sink->log.size(), 1u);
  EXPECT_EQ(sink->log[0], "1");
}

TEST_F(ImageView, ZoomedPaintShowsThePannedPixels) {
  Make("YBW8Image", 40, 40, 20, 20);
  // The factor 6 gives each column its own grey within a byte (39 * 6 = 234), so a paint that is
  // off by one column shows up. Only row 10 is written, because the vertical pan brings that row
  // to the top.
  for (int x = 0; x < 40; ++x) Ok(Call(image.get(), "SetPixel", {Variant::I4(x), Variant::I4(10), Variant::I2(x * 6)}));
  Ok(Put(image.get(), "ZoomX", Variant::R4(2)));
  Ok(Put(image.get(), "ZoomY", Variant::R4(2)));
  // Pan counts image pixels, not window pixels. The half pixel splits the first pair: window x 0
  // shows column 5, x 1 and 2 show column 6, x 3 shows column 7.
  Ok(Put(image.get(), "PanX", Variant::R4(-5.5f)));
  Ok(Put(image.get(), "PanY", Variant::R4(-10)));
  site->Paint();
  // Window x shows image column floor(x / 2 + 5.5).
  for (int x = 0; x < 20; ++x) {
    const int col = static_cast<int>(x / 2.0 + 5.5);
    EXPECT_EQ(site->Pixel(x, 0), RGB(col * 6, col * 6, col * 6)) << x;
    // At zoom 2, window rows 0 and 1 both show image row 10.
    EXPECT_EQ(site->Pixel(x, 1), RGB(col * 6, col * 6, col * 6)) << x;
  }
}

TEST_F(ImageView, ScrollBarRangeAndPanClamping) {
  Make("YBW8Image", 1000, 100, 400, 300);
  Ok(Put(image.get(), "EnableScrollBars", Variant::Bool(true)));
  const ScrollBarState h = w->ScrollBar(SB_HORZ);
  EXPECT_TRUE(h.visible);
  EXPECT_EQ(h.min, 0);
  // The range runs over image columns, 0 to width - 1, and the page is the window's width.
  EXPECT_EQ(h.max, 999);
  EXPECT_EQ(h.page, 400);
  struct Case {
    float pan, clamped;
  };
  // Setting the property clamps to 400 - 1000 = -600 on one side and 0 on the other. The order of
  // the cases matters: the last one leaves the pan at -100, where the scroll steps below begin.
  for (const Case& c : {Case{-800, -600}, Case{5, 0}, Case{-100, -100}}) {
    Ok(Put(image.get(), "PanX", Variant::R4(c.pan)));
    EXPECT_EQ(F("PanX"), c.clamped) << c.pan;
  }
  EXPECT_EQ(w->ScrollBar(SB_HORZ).pos, 100);
  // Scrolling has a different limit from the property: pages of 400 go from -100 to -500 and then
  // -900, beyond the -600 clamp. A further page would ask for position 1300, above the maximum of
  // 999, and is dropped whole rather than cut to the limit.
  w->OnScroll(SB_HORZ, SB_PAGEDOWN, 0);
  EXPECT_EQ(F("PanX"), -500);
  w->OnScroll(SB_HORZ, SB_PAGEDOWN, 0);
  EXPECT_EQ(F("PanX"), -900);
  w->OnScroll(SB_HORZ, SB_PAGEDOWN, 0);  // past the maximum: no move
  EXPECT_EQ(F("PanX"), -900);
  w->OnScroll(SB_HORZ, SB_LINEUP, 0);
  EXPECT_EQ(F("PanX"), -899);
  w->OnScroll(SB_HORZ, SB_THUMBTRACK, 250);
  EXPECT_EQ(F("PanX"), -250);
  w->OnScroll(SB_HORZ, SB_TOP, 0);
  EXPECT_EQ(F("PanX"), 0);
  // The vertical axis fits: no bar, pan 0.
  EXPECT_FALSE(w->ScrollBar(SB_VERT).visible);
}

TEST_F(ImageView, ModifierClickChangesTheModeAndThePlainClickZooms) {
  Make("YBW8Image", 400, 400, 200, 200);
  // A click with a modifier only selects the mode; the zoom must stay at 1 until the plain click
  // that follows.
  w->OnLButtonDown(MK_CONTROL | MK_LBUTTON, 50, 40);
  EXPECT_EQ(Ok(Get(image.get(), "CursorMode")).iVal, 1);
  EXPECT_EQ(F("ZoomX"), 1);
  w->OnLButtonDown(MK_LBUTTON, 50, 40);
  EXPECT_EQ(F("ZoomX"), 2);
  EXPECT_EQ(F("ZoomY"), 2);
  // The clicked image point stays under the cursor: 50 / 2 - 50 = -25 across and 40 / 2 - 40 = -20
  // down, so image column 50 is still drawn at (50 - 25) * 2 = 50.
  EXPECT_EQ(F("PanX"), -25);
  EXPECT_EQ(F("PanY"), -20);
  // Shift: reducer; the next click goes back to 1.
  w->OnLButtonDown(MK_SHIFT | MK_LBUTTON, 50, 40);
  w->OnLButtonDown(MK_LBUTTON, 50, 40);
  EXPECT_EQ(F("ZoomX"), 1);
  // Ctrl + Shift: the hand; a drag pans.
  w->OnLButtonDown(MK_CONTROL | MK_SHIFT | MK_LBUTTON, 0, 0);
  EXPECT_EQ(site->cursor, kCursorHand);
  // Taken after the zoom is back at 1, where a window pixel equals an image pixel, so a drag from
  // 100 to 70 lowers the pan by exactly 30.
  const float pan0 = F("PanX");
  w->OnLButtonDown(MK_LBUTTON, 100, 100);
  w->OnMouseMove(MK_LBUTTON, 70, 100);
  EXPECT_EQ(F("PanX"), pan0 - 30);
  EXPECT_EQ(site->cursor, kCursorGrab);
}

TEST_F(ImageView, WheelStepsAndMenuZooms) {
  Make("YBW8Image", 100, 100, 100, 100);
  w->OnMouseWheel(0, 120, 10, 10);  // standard mode: nothing
  EXPECT_EQ(F("ZoomX"), 1);
  Ok(Put(image.get(), "CursorMode", Variant::I2(1)));
  w->OnMouseWheel(0, -120, 10, 10);
  // The sign alone counts: -120 goes from 1 to 1/2 and -1 goes on to 1/3. Likewise the 240 below
  // is a single step back to 1/2.
  w->OnMouseWheel(0, -1, 10, 10);  // one step whatever the delta
  EXPECT_FLOAT_EQ(F("ZoomX"), 1.0f / 3);
  EXPECT_EQ(site->cursor, kCursorReducer);
  w->OnMouseWheel(0, 240, 10, 10);
  EXPECT_FLOAT_EQ(F("ZoomX"), 0.5f);

  // "1:10" from the menu, marked afterwards; the wheel continues from there.
  site->answer = 0x801D;
  // (-1, -1) is the position Windows sends when the menu is opened from the keyboard. The site's
  // answer stands for the item the user picks.
  w->OnContextMenu(-1, -1);
  EXPECT_FLOAT_EQ(F("ZoomX"), 0.1f);
  // With the answer 0 nothing is chosen, so the next call only records the menu for inspection and
  // leaves the zoom at 1:10.
  site->answer = 0;
  w->OnContextMenu(30, 30);
  const MenuItem& zoomOut = site->shown.items[4];
  ASSERT_EQ(zoomOut.text, "Zoom Out");
  EXPECT_EQ(zoomOut.items[8].text, "1:10");
  EXPECT_TRUE(zoomOut.items[8].checked);
  // The neighbouring entry 1:10 has id 0x801D, so ids do not follow menu positions and cannot be
  // computed from the index.
  EXPECT_EQ(zoomOut.items[9].id, 0x8025);  // 1:11
  w->OnMouseWheel(0, -120, 10, 10);
  EXPECT_FLOAT_EQ(F("ZoomX"), 1.0f / 11);
  // Zoom in 16:1, then true scale.
  site->answer = 0x8005;
  w->OnContextMenu(1, 1);
  EXPECT_EQ(F("ZoomX"), 16);
  site->answer = 0x802A;
  w->OnContextMenu(1, 1);
  EXPECT_EQ(F("ZoomX"), 1);
  // A disabled menu never shows.
  Ok(Put(image.get(), "EnableContextualMenu", Variant::Bool(false)));
  const int shown = site->menus;
  w->OnContextMenu(1, 1);
  EXPECT_EQ(site->menus, shown);
}

TEST_F(ImageView, EscapeReturnsToStandardAndOtherKeysDoNot) {
  Make("YC24Image", 10, 10, 10, 10);
  ComPtr<Sink> sink(new Sink);
  w->Advise(sink.get());
  Ok(Put(image.get(), "CursorMode", Variant::I2(0)));
  w->OnChar('a', false);
  EXPECT_EQ(Ok(Get(image.get(), "CursorMode")).iVal, 0);
  w->OnChar(27, false);
  EXPECT_EQ(Ok(Get(image.get(), "CursorMode")).iVal, 3);
  // The first entry belongs to 'a' (97), not to Escape. As the sink was advised before CursorMode
  // was set, this also requires that setting it logs nothing ahead of the key. -603 is the
  // standard dispatch id of KeyPress.
  EXPECT_EQ(sink->log.front(), "-603 97");  // KeyPress before the mode changes
}

TEST_F(ImageView, ZoomMustBePositive) {
  Make("YBW8Image", 10, 10, 10, 10);
  for (float bad : {0.0f, -2.0f}) {
    // Uses Put without Ok because the call has to fail; the scode is the library's error 1011
    // placed in the 0x800A0000 range.
    auto r = Put(image.get(), "ZoomX", Variant::R4(bad));
    EXPECT_EQ(static_cast<std::uint32_t>(r.excep.scode), 0x800A0000u | 1011u);
    EXPECT_EQ(F("ZoomX"), 1);
  }
  site->Paint();  // nothing divides by zero
}

TEST_F(ImageView, LinesAtPixelCentresInOverlayModeOne) {
  Make("YBW8Image", 10, 10, 64, 64);
  Ok(Put(image.get(), "ZoomX", Variant::R4(4)));
  Ok(Put(image.get(), "ZoomY", Variant::R4(4)));
  // Recording starts after the zoom is set, so the log covers the DrawLine call alone.
  lumarix::platform::SetRecording(site->Dc(), true);
  Ok(Call(image.get(), "DrawLine", {Variant::R4(0), Variant::R4(0), Variant::R4(1), Variant::R4(0)}));
  const auto& calls = lumarix::platform::RecordedCalls(site->Dc());
  std::vector<std::string> lines;
  for (const auto& c : calls)
    if (c.rfind("MoveToEx", 0) == 0 || c.rfind("LineTo", 0) == 0 || c.rfind("SetROP2", 0) == 0) lines.push_back(c);
  // Each coordinate maps to (pixel + 0.5) * zoom: pixel 0 gives 0.5 * 4 = 2 and pixel 1 gives 1.5
  // * 4 = 6. ROP2 code 13 is R2_COPYPEN, plain overwriting.
  EXPECT_EQ(lines, (std::vector<std::string>{"SetROP2(13)", "MoveToEx(2,2)", "LineTo(6,2)"}));
  EXPECT_EQ(site->dcs, 0);  // the window context went back
  lumarix::platform::SetRecording(site->Dc(), false);
}

TEST_F(ImageView, FiguresDrawWithPenBrushAndMode) {
  Make("YC24Image", 20, 20, 30, 30);
  Ok(Put(image.get(), "OverlayMode", Variant::I2(2)));  // window coordinates
  site->Paint();
  Ok(Put(image.get(), "DrawColor", Variant::I4(0x0000FF)));  // red, as an OLE colour
  Ok(Put(image.get(), "FillColor", Variant::I4(0x00FF00)));
  Ok(Put(image.get(), "FillStyle", Variant::I2(0)));
  Ok(Call(image.get(), "DrawBox", {Variant::R4(2), Variant::R4(2), Variant::R4(8), Variant::R4(8)}));
  EXPECT_EQ(site->Pixel(2, 2), RGB(255, 0, 0));
  EXPECT_EQ(site->Pixel(5, 5), RGB(0, 255, 0));
  EXPECT_NE(site->Pixel(8, 8), RGB(0, 255, 0));  // right and bottom edges excluded
  EXPECT_NE(site->Pixel(8, 8), RGB(255, 0, 0));
  // XOR twice restores.
  Ok(Put(image.get(), "DrawMode", Variant::I2(7)));
  // Style 1 leaves the inside unfilled, so only the outline is combined by XOR (mode 7).
  Ok(Put(image.get(), "FillStyle", Variant::I2(1)));
  // The leftmost point of the circle, 15 - 3 = 12, which the box drawn above does not touch.
  const COLORREF before = site->Pixel(12, 15);
  Ok(Call(image.get(), "DrawCircle", {Variant::R4(15), Variant::R4(15), Variant::R4(3)}));
  EXPECT_NE(site->Pixel(12, 15), before);
  Ok(Call(image.get(), "DrawCircle", {Variant::R4(15), Variant::R4(15), Variant::R4(3)}));
  EXPECT_EQ(site->Pixel(12, 15), before);
  // Hatched fill: lines in DrawColor, gaps in FillColor.
  Ok(Put(image.get(), "DrawMode", Variant::I2(13)));
  Ok(Put(image.get(), "FillStyle", Variant::I2(2)));  // horizontal hatch
  // The box covers rows 16 to 25, since the bottom edge is excluded. Its outline ends on row 25,
  // so red on row 24 comes from the hatch and not from the border.
  Ok(Call(image.get(), "DrawBox", {Variant::R4(0), Variant::R4(16), Variant::R4(10), Variant::R4(26)}));
  EXPECT_EQ(site->Pixel(4, 24), RGB(255, 0, 0));  // row 24 is a hatch line
  EXPECT_EQ(site->Pixel(4, 21), RGB(0, 255, 0));
  // Overlay modes outside 0..2 draw nothing.
  Ok(Put(image.get(), "OverlayMode", Variant::I2(3)));
  const int dcs = site->dcs;
  // (10, 10) lies on the diagonal drawn next and under none of the earlier figures, so any drawing
  // would change it.
  const COLORREF middle = site->Pixel(10, 10);
  Ok(Call(image.get(), "DrawLine", {Variant::R4(0), Variant::R4(0), Variant::R4(20), Variant::R4(20)}));
  EXPECT_EQ(site->Pixel(10, 10), middle);
  EXPECT_EQ(site->dcs, dcs);
}

TEST_F(ImageView, DrawingIntoTheImageReachesItsPixelsWhenClosed) {
  Make("YBW8Image", 10, 10, 10, 10);
  Ok(Put(image.get(), "DrawColor", Variant::I4(0xFFFFFF)));
  Ok(Put(image.get(), "OverlayMode", Variant::I2(0)));
  Ok(Call(image.get(), "DrawLine", {Variant::R4(1), Variant::R4(3), Variant::R4(5), Variant::R4(3)}));
  std::int16_t v = -1;
  // Starts at -1 so that the 0 read below must have been written by GetPixel.
  Ok(Call(image.get(), "GetPixel", {Variant::I4(2), Variant::I4(3), Variant::RefTo(VT_I2, &v)}));
  EXPECT_EQ(v, 0);  // not yet
  // Leaving mode 0 closes the image's drawing context, and that is what copies the drawn pixels
  // back.
  Ok(Put(image.get(), "OverlayMode", Variant::I2(1)));
  Ok(Call(image.get(), "GetPixel", {Variant::I4(2), Variant::I4(3), Variant::RefTo(VT_I2, &v)}));
  EXPECT_EQ(v, 255);
  Ok(Call(image.get(), "GetPixel", {Variant::I4(5), Variant::I4(3), Variant::RefTo(VT_I2, &v)}));
  EXPECT_EQ(v, 0);  // the end point is not drawn
  // Resizing while the context is open writes it back and opens a new one.
  Ok(Put(image.get(), "OverlayMode", Variant::I2(0)));
  Ok(Call(image.get(), "DrawLine", {Variant::R4(0), Variant::R4(0), Variant::R4(3), Variant::R4(0)}));
  Ok(Call(image.get(), "SetSize", {Variant::I4(20), Variant::I4(3)}));
  // Columns 10 to 19 lie outside the old 10-pixel width, so this line can only arrive if SetSize
  // opened a context of the new size.
  Ok(Call(image.get(), "DrawLine", {Variant::R4(10), Variant::R4(2), Variant::R4(19), Variant::R4(2)}));
  Ok(Put(image.get(), "OverlayMode", Variant::I2(1)));
  Ok(Call(image.get(), "GetPixel", {Variant::I4(15), Variant::I4(2), Variant::RefTo(VT_I2, &v)}));
  EXPECT_EQ(v, 255);
}

TEST_F(ImageView, TextCentredVerticallyMovesUpByHalfItsHeight) {
  Make("YBW8Image", 10, 10, 60, 40);
  Ok(Put(image.get(), "OverlayMode", Variant::I2(2)));
  // Scans from the top row down and returns the first row holding pure red, or -1 when there is
  // none.
  auto topOfInk = [&] {
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x)
        if (site->Pixel(x, y) == RGB(255, 0, 0)) return y;
    return -1;
  };
  Ok(Put(image.get(), "TextColor", Variant::I4(0x0000FF)));
  Ok(Put(image.get(), "TextBackColor", Variant::I4(0x0000FF)));  // the cell box shows where the text sits
  Ok(Call(image.get(), "DrawText", {Variant::I4(20), Variant::I4(20), Variant::Str("AB")}));
  const int top0 = topOfInk();
  // Repaints to wipe the first text; otherwise its box would still be found if the second one were
  // drawn lower.
  site->Paint();
  Ok(Put(image.get(), "TextAlignV", Variant::I2(2)));
  Ok(Call(image.get(), "DrawText", {Variant::I4(20), Variant::I4(20), Variant::Str("AB")}));
  EXPECT_EQ(topOfInk(), top0 - lumarix::platform::FontHeight() / 2);
}

// A DIB block for the clipboard.
std::vector<std::uint8_t> Dib(int width, int height, int bits, std::uint8_t fill) {
  // Rows are padded to whole 4-byte units: 5 pixels of 8 bits make 40 bits and take 8 bytes, 7
  // pixels of 24 bits make 168 bits and take 24.
  const std::size_t pitch = static_cast<std::size_t>((width * bits + 31) / 32 * 4);
  const std::size_t palette = bits == 8 ? 1024 : 0;
  std::vector<std::uint8_t> block(40 + palette + pitch * height, fill);
  // A positive height means the rows are stored bottom-up. The colour count of 0 stands for the
  // full 256 entries, which matches the 1024 palette bytes reserved above.
  BITMAPINFOHEADER h{40, width, height, 1, static_cast<std::uint16_t>(bits), BI_RGB, 0, 0, 0, 0, 0};
  std::memcpy(block.data(), &h, 40);
  return block;
}

// The clipboard must be open before it is emptied or filled, and emptying it first drops the block
// of an earlier offer. The block is taken by value, so a caller keeps its own copy.
void Offer(std::vector<std::uint8_t> block) {
  ASSERT_TRUE(lumarix::clipboard::OpenClipboard(nullptr));
  lumarix::clipboard::EmptyClipboard();
  lumarix::clipboard::SetClipboardData(lumarix::clipboard::CF_DIB, std::move(block));
  lumarix::clipboard::CloseClipboard();
}

TEST_F(ImageView, CopyThenPasteRoundTrips) {
  Make("YBW8Image", 5, 3, 20, 20);
  Ok(Call(image.get(), "SetPixel", {Variant::I4(4), Variant::I4(0), Variant::I2(200)}));
  w->OnKeyDown(67, true, false);  // Ctrl+C
  auto block = [] {
    lumarix::clipboard::OpenClipboard(nullptr);
    auto b = lumarix::clipboard::GetClipboardData(lumarix::clipboard::CF_DIB);
    lumarix::clipboard::CloseClipboard();
    return *b;
  }();
  ASSERT_EQ(block.size(), 40u + 1024u + 8u * 3u);
  EXPECT_EQ(block[40 + 4 * 7], 7);               // grey palette
  // Image row 0 is the third stored row, so column 4 sits at 1064 + 2 * 8 + 4 = 1084.
  EXPECT_EQ(block[40 + 1024 + 2 * 8 + 4], 200);  // the top row is stored last
  // A fresh control, so its width of 5 can only come from the paste.
  auto other = Create("YBW8Image");
  Site site2(20, 20);
  IWindowlessControl* w2 = Host(other.get(), site2);
  w2->OnKeyDown(86, true, false);  // Ctrl+V
  EXPECT_EQ(Ok(Get(other.get(), "ImageWidth")).lVal, 5);
  std::int16_t v = 0;
  Ok(Call(other.get(), "GetPixel", {Variant::I4(4), Variant::I4(0), Variant::RefTo(VT_I2, &v)}));
  EXPECT_EQ(v, 200);
  w2->OnKeyDown(86, true, true);  // Ctrl+Shift+V is no paste
}

TEST_F(ImageView, PastingTheWrongDepthWarnsAndKeepsTheImage) {
  Make("YBW8Image", 4, 4, 20, 20);
  std::vector<std::string> boxes;
  // The handler holds a reference to the local boxes, so it has to be removed before the test
  // returns.
  lumarix::platform::SetMessageHandler([&](const char* caption, const char* text, unsigned) {
    boxes.push_back(std::string(caption) + "|" + text);
    return 1;
  });
  Offer(Dib(7, 2, 24, 9));
  w->OnCommand(0x802D);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Copy failure !|Type mismatch: The clipboard format is YC24, and this image is BW8!");
  EXPECT_EQ(Ok(Get(image.get(), "ImageWidth")).lVal, 4);
  auto c24 = Create("YC24Image");
  Site s2(10, 10);
  Host(c24.get(), s2)->OnCommand(0x802D);  // a 24-bit DIB is right for it
  EXPECT_EQ(Ok(Get(c24.get(), "ImageWidth")).lVal, 7);
  Offer(Dib(3, 3, 8, 1));
  Host(c24.get(), s2)->OnCommand(0x802D);
  ASSERT_EQ(boxes.size(), 2u);
  // The two classes word this differently: the caption changes, and the 24-bit format is YC24 in
  // one text and C24 in the other. Both are compared exactly, so they cannot be merged.
  EXPECT_EQ(boxes[1], "Paste Error !!!|Type mismatch: The clipboard format is BW8, and this image is C24!");
  EXPECT_EQ(Ok(Get(c24.get(), "ImageWidth")).lVal, 7);
  lumarix::platform::SetMessageHandler(nullptr);
}

TEST_F(ImageView, MalformedClipboardBlocksAreRefused) {
  struct Case {
    const char* label;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
  };
  // Each entry damages one aspect of an otherwise valid block. The offsets are those of
  // BITMAPINFOHEADER: 4 width, 8 height, 16 compression, 32 colours used.
  const Case cases[] = {
      {"truncated rows", [](auto& b) { b.resize(b.size() - 1); }},
      {"header only", [](auto& b) { b.resize(40); }},
      {"short header", [](auto& b) { b.resize(20); }},
      {"compressed", [](auto& b) { b[16] = 1; }},
      {"zero width", [](auto& b) { std::memset(&b[4], 0, 4); }},
      {"huge height",
       [](auto& b) {
         // Little-endian 0x0FFFFFFF, a positive height of 268435455 rows. At 8 bytes a row that is
         // 2147483640 bytes, far more than the 40 bytes of rows in the block.
         b[8] = 0xFF;
         b[9] = 0xFF;
         b[10] = 0xFF;
         b[11] = 0x0F;
       }},
      {"too many colours",
       [](auto& b) {
         // Makes the colour count 0x0101 = 257, one more than 8 bits can index.
         b[32] = 0x01;
         b[33] = 0x01;
       }},
  };
  Make("YBW8Image", 4, 4, 20, 20);
  for (const auto& c : cases) {
    // Built afresh for each case so that damage does not add up. Its width of 6 differs from the
    // image's 4, so an accepted paste would show in ImageWidth.
    auto block = Dib(6, 5, 8, 3);
    c.spoil(block);
    Offer(block);
    w->OnCommand(0x802D);
    EXPECT_EQ(Ok(Get(image.get(), "ImageWidth")).lVal, 4) << c.label;
  }
  DibView view;
  auto topDown = Dib(2, 2, 8, 0);
  topDown[8] = 0xFE;  // height -2
  std::memset(&topDown[9], 0xFF, 3);
  // The first stored byte. With a negative height it belongs to row 0, while in a bottom-up block
  // of two rows it would belong to row 1.
  topDown[40 + 1024] = 5;
  ASSERT_TRUE(ParseDib(topDown, &view));
  EXPECT_TRUE(view.topDown);
  EXPECT_EQ(view.Row(0)[0], 5);
}

}  // namespace
