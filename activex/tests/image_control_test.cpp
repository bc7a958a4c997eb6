// The image controls' members: geometry, pitches, pixels, units, files,
// pixel-buffer handles and the names of the library.
#include <gtest/gtest.h>

#include "AxTestSupport.h"

namespace {

using namespace axtest;

// Checks the image controls through IDispatch as a script host would use them, for 8-bit grey,
// 16-bit grey and 24-bit colour. Pixel memory leaves a control as a 32-bit handle, not as an
// address; another image can borrow the buffer through it until the owner resizes or goes away.
// Library failures arrive as exceptions whose scode is 0x800A0000 with the library's code in the
// low 16 bits. Such a code can stay pending and be raised by the next member called, so tests
// clear it with YOk where they go on after a failure.
class ImageControls : public Registered {};

TEST_F(ImageControls, NewControlsAreEmpty) {
  for (const char* stem : {"YBW8Image", "YBW16Image", "YC24Image"}) {
    auto d = Create(stem);
    EXPECT_EQ(Ok(Call(d.get(), "Void")).boolVal, VARIANT_TRUE) << stem;
    EXPECT_EQ(Ok(Get(d.get(), "ImageWidth")).lVal, 0);
    EXPECT_EQ(Ok(Get(d.get(), "RowPitch")).lVal, 0);
    // An empty image has no pixel (0, 0), yet asking for its pointer gives handle 0 instead of
    // raising.
    EXPECT_EQ(Ok(Call(d.get(), "GetImagePointer", {Variant::I4(0), Variant::I4(0)})).lVal, 0);
    EXPECT_EQ(Ok(Get(d.get(), "CursorMode")).iVal, 3);
    EXPECT_EQ(Ok(Get(d.get(), "OverlayMode")).iVal, 1);
    EXPECT_EQ(Ok(Get(d.get(), "EnableContextualMenu")).boolVal, VARIANT_TRUE);
    EXPECT_EQ(Ok(Get(d.get(), "TextBackColor")).lVal, 0xFFFFFF);
    // A CURRENCY counts ten-thousandths, so 160000 is a text size of 16.
    EXPECT_EQ(Ok(Get(d.get(), "TextSize")).cyVal, 160000);
    EXPECT_EQ(ToText(Get(Ok(Get(d.get(), "TextFont")).pdispVal.get(), "Name").value), "System");
  }
}

// The pitch is width times bytes per pixel, rounded up to a multiple of four. Grey 641 gives 644,
// colour 641 * 3 = 1923 gives 1924, and 16-bit 641 * 2 = 1282 gives 1284; 640 and 1920 are
// multiples already and stay as they are.
TEST_F(ImageControls, RowPitchPadsRowsToFourBytes) {
  struct Case {
    const char* stem;
    int width;
    int pitch;
  };
  const Case cases[] = {{"YBW8Image", 640, 640},
                        {"YBW8Image", 641, 644},
                        {"YC24Image", 640, 1920},
                        {"YC24Image", 641, 1924},
                        {"YBW16Image", 641, 1284}};
  for (const auto& c : cases) {
    auto d = Create(c.stem);
    Ok(Call(d.get(), "SetSize", {Variant::I4(c.width), Variant::I4(3)}));
    EXPECT_EQ(Ok(Get(d.get(), "RowPitch")).lVal, c.pitch) << c.stem << " " << c.width;
    EXPECT_EQ(Ok(Get(d.get(), "ImageWidth")).lVal, c.width);
  }
}

TEST_F(ImageControls, PixelAccessByTypeAndCheckedCoordinates) {
  auto bw8 = Create("YBW8Image");
  Ok(Call(bw8.get(), "SetSize", {Variant::I4(4), Variant::I4(3)}));
  // 300 does not fit a byte and is cut, not refused: 300 - 256 = 44.
  Ok(Call(bw8.get(), "SetPixel", {Variant::I4(1), Variant::I4(2), Variant::I2(300)}));
  std::int16_t v = 0;
  Ok(Call(bw8.get(), "GetPixel", {Variant::I4(1), Variant::I4(2), Variant::RefTo(VT_I2, &v)}));
  EXPECT_EQ(v, 44);  // the low byte

  auto c24 = Create("YC24Image");
  Ok(Call(c24.get(), "SetSize", {Variant::I4(2), Variant::I4(2)}));
  Ok(Call(c24.get(), "SetPixel", {Variant::I4(1), Variant::I4(0), Variant::I2(10), Variant::I2(20), Variant::I2(30)}));
  const std::int32_t h = Ok(Call(c24.get(), "GetImagePointer", {Variant::I4(1), Variant::I4(0)})).lVal;
  // The handle was asked for pixel (1, 0), so target points at that pixel and not at the start of
  // the row. It is dereferenced below, hence the ASSERT.
  auto entry = ResolveHandle(static_cast<std::uint32_t>(h), HandleTag::Buffer);
  ASSERT_TRUE(entry);
  const auto* bytes = static_cast<const std::uint8_t*>(entry->target);
  EXPECT_EQ(bytes[0], 30);  // blue at the lowest address
  EXPECT_EQ(bytes[2], 10);
  std::int16_t r = 0, g = 0, b = 0;
  // The members pass red, green, blue while memory holds blue first, so the order is turned round
  // on the way in and on the way out.
  Ok(Call(c24.get(), "GetPixel",
          {Variant::I4(1), Variant::I4(0), Variant::RefTo(VT_I2, &r), Variant::RefTo(VT_I2, &g),
           Variant::RefTo(VT_I2, &b)}));
  EXPECT_EQ(r, 10);
  EXPECT_EQ(g, 20);
  EXPECT_EQ(b, 30);

  auto bw16 = Create("YBW16Image");
  Ok(Call(bw16.get(), "SetSize", {Variant::I4(2), Variant::I4(2)}));
  // Automation passes the pixel as a signed 16-bit value, so the upper half of the range looks
  // negative: -2 carries the bits 0xFFFE, which is 65534.
  Ok(Call(bw16.get(), "SetPixel", {Variant::I4(0), Variant::I4(1), Variant::I2(-2)}));
  Ok(Call(bw16.get(), "GetPixel", {Variant::I4(0), Variant::I4(1), Variant::RefTo(VT_I2, &v)}));
  EXPECT_EQ(static_cast<std::uint16_t>(v), 0xFFFE);

  // Coordinates outside the image never reach memory.
  struct Case {
    int x, y;
    std::uint32_t code;
  };
  // The image is 4x3, so x = 4 and y = 3 are the first values outside. A bad x gives 1011 and a
  // bad y 1012, for writing and for taking a pointer alike.
  for (const Case& c : {Case{4, 0, 1011}, Case{-1, 0, 1011}, Case{0, 3, 1012}, Case{0, -7, 1012}}) {
    auto res = Call(bw8.get(), "SetPixel", {Variant::I4(c.x), Variant::I4(c.y), Variant::I2(1)});
    EXPECT_EQ(static_cast<std::uint32_t>(res.excep.scode), 0x800A0000u | c.code) << c.x << "," << c.y;
    res = Call(bw8.get(), "GetImagePointer", {Variant::I4(c.x), Variant::I4(c.y)});
    EXPECT_EQ(static_cast<std::uint32_t>(res.excep.scode), 0x800A0000u | c.code);
  }
}

TEST_F(ImageControls, PixelBuffersTravelAsCheckedHandles) {
  auto a = Create("YBW8Image"), b = Create("YBW8Image");
  Ok(Call(a.get(), "SetSize", {Variant::I4(8), Variant::I4(2)}));
  Ok(Call(b.get(), "SetSize", {Variant::I4(8), Variant::I4(2)}));
  Ok(Call(a.get(), "SetPixel", {Variant::I4(3), Variant::I4(1), Variant::I2(77)}));
  const Variant h = Ok(Call(a.get(), "GetImagePointer", {Variant::I4(0), Variant::I4(0)}));
  Ok(Call(b.get(), "SetImagePointer", {h}));
  std::int16_t v = 0;
  Ok(Call(b.get(), "GetPixel", {Variant::I4(3), Variant::I4(1), Variant::RefTo(VT_I2, &v)}));
  EXPECT_EQ(v, 77);  // the two images share the pixels

  // A handle to the middle of the buffer cannot hold the whole image.
  const Variant late = Ok(Call(a.get(), "GetImagePointer", {Variant::I4(0), Variant::I4(1)}));
  auto r = Call(b.get(), "SetImagePointer", {late});
  EXPECT_EQ(static_cast<std::uint32_t>(r.excep.scode), 0x800A0000u | 1011u);
  YOk();  // what the host does before its next member

  // Resizing replaces the buffer: the old handles are stale.
  Ok(Call(a.get(), "SetSize", {Variant::I4(9), Variant::I4(9)}));
  // A handle whose buffer was replaced, a number not obtained from a control, and a live handle of
  // the wrong kind (object, not buffer) are all refused as a type mismatch, unlike the 1011 for a
  // buffer that is too short.
  for (const Variant& bad : {h, Variant::I4(12345), Ok(Get(a.get(), "EmbeddedObject"))}) {
    r = Call(b.get(), "SetImagePointer", {bad});
    EXPECT_EQ(static_cast<std::uint32_t>(r.excep.scode), 0x800A0005u);
    EXPECT_EQ(ToNarrow(r.excep.bstrDescription), "Type mismatch (pixel buffer handle expected as NewValue)");
  }
  // The handle of the embedded object is stable and is no address.
  EXPECT_EQ(Ok(Get(a.get(), "EmbeddedObject")).lVal, Ok(Get(a.get(), "EmbeddedObject")).lVal);
  // The top byte of a handle carries its tag, which is how an object handle is told from a buffer
  // handle.
  EXPECT_EQ(Ok(Get(a.get(), "EmbeddedObject")).lVal >> 24, static_cast<int>(HandleTag::Object));
}

// A borrower must become empty when the owner's buffer goes, or it would keep pointing at freed
// pixels. "destroy" has to be the last case, because it leaves owner null and each round starts by
// resizing it.
TEST_F(ImageControls, BorrowedPixelsAreLetGoBeforeTheirOwnerChangesThem) {
  auto owner = Create("YBW8Image");
  for (const char* change : {"resize", "destroy"}) {
    Ok(Call(owner.get(), "SetSize", {Variant::I4(4), Variant::I4(4)}));
    auto borrower = Create("YBW8Image");
    Ok(Call(borrower.get(), "SetSize", {Variant::I4(4), Variant::I4(4)}));
    Ok(Call(borrower.get(), "SetImagePointer",
            {Ok(Call(owner.get(), "GetImagePointer", {Variant::I4(0), Variant::I4(0)}))}));
    // Shows that the borrower does hold pixels first, so the later VARIANT_TRUE is caused by the
    // change to the owner.
    EXPECT_EQ(Ok(Call(borrower.get(), "Void")).boolVal, VARIANT_FALSE);
    if (std::string(change) == "resize") {
      Ok(Call(owner.get(), "SetSize", {Variant::I4(2), Variant::I4(2)}));
    } else {
      owner = ComPtr<IDispatch>();
    }
    EXPECT_EQ(Ok(Call(borrower.get(), "Void")).boolVal, VARIANT_TRUE) << change;
    // The borrower does not get its former buffer back: writing to it raises 1400.
    auto r = Call(borrower.get(), "SetPixel", {Variant::I4(0), Variant::I4(0), Variant::I2(1)});
    EXPECT_EQ(static_cast<std::uint32_t>(r.excep.scode), 0x800A0000u | 1400u) << change;
    YOk();
  }
  // Its own pixels are no buffer to borrow.
  auto self = Create("YBW8Image");
  Ok(Call(self.get(), "SetSize", {Variant::I4(4), Variant::I4(4)}));
  auto r =
      Call(self.get(), "SetImagePointer", {Ok(Call(self.get(), "GetImagePointer", {Variant::I4(0), Variant::I4(0)}))});
  EXPECT_EQ(static_cast<std::uint32_t>(r.excep.scode), 0x800A0000u | 1011u);
  YOk();
  // The refused call must leave the image with its pixels.
  EXPECT_EQ(Ok(Call(self.get(), "Void")).boolVal, VARIANT_FALSE);
}

TEST_F(ImageControls, UnitsAndDrawingSettings) {
  auto d = Create("YBW8Image");
  Ok(Call(d.get(), "SetSize", {Variant::I4(2), Variant::I4(2)}));
  Ok(Put(d.get(), "PixelUnit", Variant::I2(3)));
  EXPECT_EQ(Ok(Get(d.get(), "PixelUnit")).iVal, 3);
  auto* w = lumarix::activex::WindowlessOf(d.get());
  // A unit out of range is dropped without an error and the old one stays, but the control still
  // counts as modified.
  for (std::int16_t bad : {14, -1}) {
    // Cleared in each round, so that the flag seen below was set by this put.
    w->SetModified(false);
    Ok(Put(d.get(), "PixelUnit", Variant::I2(bad)));
    EXPECT_EQ(Ok(Get(d.get(), "PixelUnit")).iVal, 3);
    EXPECT_TRUE(w->Modified());
  }
  Ok(Put(d.get(), "PixelWidth", Variant::R4(2.5f)));
  EXPECT_EQ(Ok(Get(d.get(), "PixelWidth")).fltVal, 2.5f);
  // Setting the pixel width must not reset the unit chosen before.
  EXPECT_EQ(Ok(Get(d.get(), "PixelUnit")).iVal, 3);
  Ok(Put(d.get(), "HorizontalPixelsPerUnit", Variant::R4(4.0f)));
  EXPECT_EQ(Ok(Get(d.get(), "HorizontalPixelsPerUnit")).fltVal, 4.0f);
  // Widths below 1 are raised to 1 instead of being refused.
  for (std::int16_t width : {0, -5}) {
    Ok(Put(d.get(), "DrawWidth", Variant::I2(width)));
    EXPECT_EQ(Ok(Get(d.get(), "DrawWidth")).iVal, 1);
  }
  Ok(Put(d.get(), "ColorSystem", Variant::I2(Y_COLOR_SYSTEM_LABELIZED)));
  EXPECT_EQ(Ok(Get(d.get(), "ColorSystem")).iVal, Y_COLOR_SYSTEM_LABELIZED);
  // The byte 0xB5 lies outside ASCII and so tests the text conversion both ways. The escape ends
  // at the m only because m is no hex digit; a letter from a to f there would be read as part of
  // it.
  Ok(Put(d.get(), "Title", Variant::Str("plate \xB5m")));
  EXPECT_EQ(ToText(Ok(Get(d.get(), "Title"))), "plate \xB5m");
  // Read-only members refuse a put.
  EXPECT_EQ(Put(d.get(), "RowPitch", Variant::I4(3)).excep.scode, CTL_E_SETNOTSUPPORTED);
  EXPECT_EQ(Put(d.get(), "BitsPerPixel", Variant::I4(3)).excep.scode, CTL_E_SETNOTSUPPORTED);
  EXPECT_EQ(Ok(Get(d.get(), "BitsPerPixel")).lVal, 8);
}

TEST_F(ImageControls, TheLibrarysNamesReachTheSameMembers) {
  auto c24 = Create("YC24Image");
  DISPID byName = 0, byLibrary = 0;
  EXPECT_EQ(GetIdOfName(c24.get(), "PanX", &byName), S_OK);
  // The lower case is deliberate: names are matched without regard to case, and this library name
  // leads to the same id as PanX.
  EXPECT_EQ(GetIdOfName(c24.get(), "originx", &byLibrary), S_OK);
  EXPECT_EQ(byName, 27);
  EXPECT_EQ(byLibrary, 27);
  EXPECT_EQ(GetIdOfName(c24.get(), "Save", &byName), S_OK);
  EXPECT_EQ(byName, 64);  // Load and Save swap places in this class
  auto bw8 = Create("YBW8Image");
  // The alias belongs to the colour class; the grey one does not know it.
  EXPECT_EQ(GetIdOfName(bw8.get(), "OriginX", &byName), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(GetIdOfName(bw8.get(), "Save", &byName), S_OK);
  EXPECT_EQ(byName, 65);
}

TEST_F(ImageControls, SameSizeLeavesTheLibraryCodeForTheNextCheck) {
  auto a = Create("YBW8Image"), b = Create("YBW8Image");
  Ok(Call(a.get(), "SetSize", {Variant::I4(4), Variant::I4(4)}));
  Ok(Call(b.get(), "SetSize", {Variant::I4(4), Variant::I4(4)}));
  EXPECT_EQ(Ok(Call(a.get(), "SameSize", {Variant::Dispatch(b.get())})).boolVal, VARIANT_TRUE);
  Ok(Call(b.get(), "SetSize", {Variant::I4(5), Variant::I4(4)}));
  EXPECT_EQ(Ok(Call(a.get(), "SameSize", {Variant::Dispatch(b.get())})).boolVal, VARIANT_FALSE);
  // Reading the code does not clear it, as the next call shows.
  EXPECT_EQ(YGetError(), 1403);
  // RowPitch has nothing to do with the comparison; it raises 1403 only because it is the next
  // member called. A host that wants to go on after a VARIANT_FALSE has to clear the code first.
  auto r = Get(a.get(), "RowPitch");
  EXPECT_EQ(static_cast<std::uint32_t>(r.excep.scode), 0x800A0000u | 1403u);
}

TEST_F(ImageControls, FilesRoundTripAndColourIntoGreyFails) {
  testsupport::TempFile grey(".bmp"), colour(".bmp");
  auto c24 = Create("YC24Image");
  Ok(Call(c24.get(), "SetSize", {Variant::I4(3), Variant::I4(2)}));
  Ok(Call(c24.get(), "SetPixel", {Variant::I4(2), Variant::I4(1), Variant::I2(1), Variant::I2(2), Variant::I2(3)}));
  Ok(Call(c24.get(), "Save", {Variant::Str(colour.path), Variant::I2(12)}));
  auto bw8 = Create("YBW8Image");
  auto r = Call(bw8.get(), "Load", {Variant::Str(colour.path)});
  ASSERT_EQ(r.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(static_cast<std::uint32_t>(r.excep.scode) & 0xFFFF0000u, 0x800A0000u);
  // The low 16 bits of the scode are the library's code, and the description must be the library's
  // text for it.
  EXPECT_EQ(ToNarrow(r.excep.bstrDescription), YGetErrorText(static_cast<Y_ERRORS>(r.excep.scode & 0xFFFF)));
  YOk();

  Ok(Call(bw8.get(), "SetSize", {Variant::I4(5), Variant::I4(2)}));
  // The last pixel of the last row, in an image 5 wide whose rows are padded to 8 bytes: a mistake
  // in row order or padding on saving or loading would move it.
  Ok(Call(bw8.get(), "SetPixel", {Variant::I4(4), Variant::I4(1), Variant::I2(99)}));
  Ok(Call(bw8.get(), "SaveFile", {Variant::Str(grey.path), Variant::I2(12)}));
  auto back = Create("YBW8Image");
  // LoadFile also returns the kind of file it found.
  EXPECT_EQ(Ok(Call(back.get(), "LoadFile", {Variant::Str(grey.path)})).iVal, 7);  // yGrayLevelBmp
  std::int16_t v = 0;
  Ok(Call(back.get(), "GetPixel", {Variant::I4(4), Variant::I4(1), Variant::RefTo(VT_I2, &v)}));
  EXPECT_EQ(v, 99);
}

}  // namespace
