// Drawing images and regions into device contexts: pixels in the raster back
// end for every drawable type at several zooms, the recorded blits, lookups
// and palettes, borrowed buffers, and image device contexts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Gdi.h"
#include "TempFiles.h"
#include "TraceCapture.h"
#include "YBaseImage.h"
#include "YDraw.h"
#include "YError.h"
#include "YPlotVectors.h"

namespace lp = lumarix::platform;

namespace {

// Draws images filled from simple formulas into in-memory device contexts and compares the result
// with colours computed from the same formulas. A Raster starts out filled with one sentinel
// colour, so ExpectDrawn can check both the pixels that should change and those that should not.
// Other tests switch on call recording before drawing and compare the text of the calls, which
// Starting picks out by prefix. The tests share process-wide state: the last error code, the
// cached palette and injected GDI failures, so they reset what they depend on with YOk,
// YUpdatePalette or a failure count of 0.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
// Lets a failed comparison print the colour as numbers.
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << "(" << c.r << "," << c.g << "," << c.b << ")"; }

// Must match the byte Raster fills with. The test patterns avoid this colour, so a drawn pixel
// can't pass for an untouched one.
constexpr Rgb kSentinel{0x55, 0x55, 0x55};

// Owns its device context and deletes it at the end of the scope, so a Raster must not be copied:
// both copies would delete the same context.
struct Raster {
  HDC dc;
  int w, h;
  Raster(int width = 64, int height = 48) : dc(lp::CreateRasterDC(width, height)), w(width), h(height) {
    int rw, rh, stride, bpp;
    unsigned char* bits = lp::RasterBits(dc, &rw, &rh, &stride, &bpp);
    // One byte value fills all channels and the row padding, so the sentinel reads the same
    // whatever the channel order.
    std::memset(bits, 0x55, static_cast<std::size_t>(stride) * rh);
  }
  ~Raster() { DeleteDC(dc); }
  // Rows lie stride bytes apart and a pixel is stored blue first, so red is p[2]. Nothing checks x
  // and y, so callers must stay within w and h.
  Rgb At(int x, int y) const {
    int rw, rh, stride, bpp;
    const unsigned char* bits = lp::RasterBits(dc, &rw, &rh, &stride, &bpp);
    const unsigned char* p = bits + static_cast<std::size_t>(stride) * y + static_cast<std::size_t>(x) * (bpp / 8);
    return {p[2], p[1], p[0]};
  }
};

// Checks that the drawing of a w x h source at the zoom lands at the origin
// with nearest-neighbour sampling, and that nothing else was touched.
void ExpectDrawn(const Raster& r, int w, int h, float zoomX, float zoomY, const std::function<Rgb(int, int)>& source,
                 const std::string& label) {
  // The destination size is cut, not rounded: 21 x 13 at zoom 2.5 is 52.5 x 32.5 and becomes 52 x
  // 32.
  const int dw = static_cast<int>(static_cast<float>(w) * zoomX);
  const int dh = static_cast<int>(static_cast<float>(h) * zoomY);
  int errors = 0;
  // Stops after five wrong pixels, so a broken drawing doesn't flood the log.
  for (int y = 0; y < r.h && errors < 5; ++y)
    for (int x = 0; x < r.w && errors < 5; ++x) {
      // This test also guards the divisions below: with a dw or dh of 0 no pixel is inside and
      // nothing is divided.
      const bool inside = x < dw && y < dh;
      // Maps a destination pixel back to its source: column 51 of 52 drawn from 21 columns gives
      // 51 * 21 / 52 = 20, the last one. As x is below dw, the result stays below w.
      const Rgb expected = inside ? source(static_cast<int>(static_cast<long long>(x) * w / dw),
                                           static_cast<int>(static_cast<long long>(y) * h / dh))
                                  : kSentinel;
      const Rgb got = r.At(x, y);
      if (got != expected) {
        ++errors;
        ADD_FAILURE() << label << " at (" << x << "," << y << "): " << got << " expected " << expected;
      }
    }
}

// A w x h image of type T filled by f, and a region of it.
constexpr int kTopW = 21, kTopH = 13, kRoiX = 3, kRoiY = 2, kRoiW = 11, kRoiH = 7;

// Fills the image through SetPixel, so one formula in x and y serves for pixel types with quite
// different storage.
template <class T>
std::unique_ptr<YImage<T>> MakeImage(const std::function<T(int, int)>& f) {
  auto image = std::make_unique<YImage<T>>(kTopW, kTopH);
  for (int y = 0; y < kTopH; ++y)
    for (int x = 0; x < kTopW; ++x) image->SetPixel(f(x, y), x, y);
  return image;
}

// The value 0x55 is moved to 0x56 to keep clear of the sentinel. This does happen: at (2, 1) the
// sum is 74 + 11 = 85, which is 0x55.
unsigned char Grey(int x, int y) {
  const int v = (x * 37 + y * 11) % 256;
  return static_cast<unsigned char>(v == 0x55 ? 0x56 : v);
}
// Each channel is either 0 or 255, which 5 and 6 bit channels can hold without loss. At (1, 2), k
// is 5, giving (255, 0, 255).
Rgb Cube(int x, int y) {
  const int k = (x + 2 * y) % 8;
  return {k & 4 ? 255 : 0, k & 2 ? 255 : 0, k & 1 ? 255 : 0};
}
// Over the 21 x 13 image the components reach 240 and 229, so the casts lose nothing. The constant
// 200 keeps the colour away from the sentinel.
YC24 Colour(int x, int y) {
  return YC24(static_cast<unsigned char>(x * 12), static_cast<unsigned char>(y * 19 + 1), 200);
}

// Hides the pixel type behind two functions, so a single loop can run over all cases. The colour
// function knows nothing of the region; the loop adds the region's offset.
struct TypeCase {
  const char* label;
  // Draws the whole image (roi = false) or the region at the zoom.
  std::function<void(HDC, bool roi, float, float)> draw;
  std::function<Rgb(int, int)> colour;  // in top-image coordinates
};

// The drawing functions capture their shared pointers by value. A region refers to its image by
// plain pointer, so both are captured together and live as long as the case does.
std::vector<TypeCase> TypeCases() {
  std::vector<TypeCase> cases;
  auto bw1 = std::shared_ptr<YImageBW1>(MakeImage<int>([](int x, int y) { return (x + 2 * y) % 3 == 0 ? 1 : 0; }));
  auto bw1roi = std::make_shared<YROIBW1>(bw1.get(), kRoiX, kRoiY, kRoiW, kRoiH);
  cases.push_back({"BW1",
                   [=](HDC dc, bool roi, float zx, float zy) {
                     if (roi) YDrawImageInWindow(bw1roi.get(), dc, zx, zy);
                     else YDrawImageInWindow(bw1.get(), dc, zx, zy);
                   },
                   [](int x, int y) {
                     return (x + 2 * y) % 3 == 0 ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
                   }});

  auto bw8 = std::shared_ptr<YImageBW8>(MakeImage<YBW8>(Grey));
  auto bw8roi = std::make_shared<YROIBW8>(bw8.get(), kRoiX, kRoiY, kRoiW, kRoiH);
  cases.push_back({"BW8",
                   [=](HDC dc, bool roi, float zx, float zy) {
                     if (roi) YDrawImageInWindow(bw8roi.get(), dc, zx, zy);
                     else EXPECT_EQ(YDrawImageInWindow(bw8.get(), dc, zx, zy), 0);
                   },
                   [](int x, int y) {
                     return Rgb{Grey(x, y), Grey(x, y), Grey(x, y)};
                   }});

  auto greyLut = std::make_shared<YBW8Vector>();
  greyLut->SetupGainOffset(-1.0f, 255.0f, 1.0f);  // 255 - v
  cases.push_back({"BW8 grey lookup",
                   [=](HDC dc, bool roi, float zx, float zy) {
                     if (roi) YDrawImageInWindow(bw8roi.get(), dc, greyLut.get(), zx, zy);
                     else YDrawImageInWindow(bw8.get(), dc, greyLut.get(), zx, zy);
                   },
                   [](int x, int y) {
                     const int v = 255 - Grey(x, y);
                     return Rgb{v, v, v};
                   }});

  auto colourLut = std::make_shared<YC24Vector>();
  // One entry is appended for each grey value, since a lookup without 256 entries is refused, as
  // the Failures test shows. Grey 100 becomes (100, 155, 50).
  for (int i = 0; i < 256; ++i)
    colourLut->AddElement(
        YC24(static_cast<unsigned char>(i), static_cast<unsigned char>(255 - i), static_cast<unsigned char>(i / 2)));
  cases.push_back({"BW8 colour lookup",
                   [=](HDC dc, bool roi, float zx, float zy) {
                     if (roi) YDrawImageInWindow(bw8roi.get(), dc, colourLut.get(), zx, zy);
                     else YDrawImageInWindow(bw8.get(), dc, colourLut.get(), zx, zy);
                   },
                   [](int x, int y) {
                     const int v = Grey(x, y);
                     return Rgb{v, 255 - v, v / 2};
                   }});

  // The low byte is all ones, so rounding instead of dropping it would show as a grey one too
  // high.
  auto bw16 = std::shared_ptr<YImageBW16>(
      MakeImage<YBW16>([](int x, int y) { return static_cast<YBW16>(Grey(x, y) << 8 | 0xFF); }));
  auto bw16roi = std::make_shared<YROIBW16>(bw16.get(), kRoiX, kRoiY, kRoiW, kRoiH);
  // A conditional expression has one type, so the image pointer is converted to the region type
  // here and both choices go through the region form of the call. The BW8 cases branch with an if
  // and so reach the image form as well.
  cases.push_back(
      {"BW16",
       [=](HDC dc, bool roi, float zx, float zy) { YDrawImageInWindow(roi ? bw16roi.get() : bw16.get(), dc, zx, zy); },
       [](int x, int y) {
         return Rgb{Grey(x, y), Grey(x, y), Grey(x, y)};
       }});

  auto c15 = std::shared_ptr<YImageC15>(MakeImage<YC15>([](int x, int y) {
    const Rgb c = Cube(x, y);
    // Five bits per channel, all set or all clear. A full channel is expected to come out as 255,
    // not as 248.
    return YC15{static_cast<std::uint16_t>((c.r ? 0x7C00 : 0) | (c.g ? 0x3E0 : 0) | (c.b ? 0x1F : 0))};
  }));
  auto c15roi = std::make_shared<YROIC15>(c15.get(), kRoiX, kRoiY, kRoiW, kRoiH);
  cases.push_back(
      {"C15",
       [=](HDC dc, bool roi, float zx, float zy) { YDrawImageInWindow(roi ? c15roi.get() : c15.get(), dc, zx, zy); },
       Cube});

  auto c16 = std::shared_ptr<YImageC16>(MakeImage<YC16>([](int x, int y) {
    const Rgb c = Cube(x, y);
    // Green has six bits here, so its mask is 0x7E0 where the 15-bit type has 0x3E0.
    return YC16{static_cast<std::uint16_t>((c.r ? 0xF800 : 0) | (c.g ? 0x7E0 : 0) | (c.b ? 0x1F : 0))};
  }));
  auto c16roi = std::make_shared<YROIC16>(c16.get(), kRoiX, kRoiY, kRoiW, kRoiH);
  cases.push_back(
      {"C16",
       [=](HDC dc, bool roi, float zx, float zy) { YDrawImageInWindow(roi ? c16roi.get() : c16.get(), dc, zx, zy); },
       Cube});

  auto c24 = std::shared_ptr<YImageC24>(MakeImage<YC24>(Colour));
  auto c24roi = std::make_shared<YROIC24>(c24.get(), kRoiX, kRoiY, kRoiW, kRoiH);
  cases.push_back(
      {"C24",
       [=](HDC dc, bool roi, float zx, float zy) { YDrawImageInWindow(roi ? c24roi.get() : c24.get(), dc, zx, zy); },
       [](int x, int y) {
         const YC24 c = Colour(x, y);
         return Rgb{c.C0(), c.C1(), c.C2()};
       }});

  auto c24a = std::shared_ptr<YImageC24A>(MakeImage<YC24A>([](int x, int y) {
    const YC24 c = Colour(x, y);
    // The three colour bytes are copied in stored order. The fourth byte, 77, must leave no trace
    // in the drawing, which is expected to equal the C24 one.
    return YC24A{{c.b[0], c.b[1], c.b[2], 77}};
  }));
  auto c24aroi = std::make_shared<YROIC24A>(c24a.get(), kRoiX, kRoiY, kRoiW, kRoiH);
  cases.push_back(
      {"C24A",
       [=](HDC dc, bool roi, float zx, float zy) { YDrawImageInWindow(roi ? c24aroi.get() : c24a.get(), dc, zx, zy); },
       [](int x, int y) {
         const YC24 c = Colour(x, y);
         return Rgb{c.C0(), c.C1(), c.C2()};
       }});
  return cases;
}

std::vector<std::string> Starting(HDC dc, const std::string& prefix) {
  std::vector<std::string> out;
  // Searching backwards from position 0 can match only at the start of the call, so a name further
  // along in the text doesn't count. The order of the calls is kept.
  for (const std::string& c : lp::RecordedCalls(dc))
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  return out;
}

}  // namespace

TEST(Draw, EveryTypeAtEveryZoomImageAndRegion) {
  // Drops any palette an earlier test left cached, so the result doesn't depend on the order of
  // the tests.
  YUpdatePalette();
  const float zooms[][2] = {{1.0f, 1.0f}, {0.5f, 0.0f}, {2.5f, 0.0f}, {2.0f, 1.5f}};
  for (const TypeCase& c : TypeCases()) {
    for (const auto& z : zooms) {
      // A vertical zoom of 0 means the same as the horizontal one. The draw call gets the raw 0,
      // while the expected pixels use the resolved value, so that rule is tested too.
      const float zx = z[0], zy = z[1] == 0.0f ? z[0] : z[1];
      for (bool roi : {false, true}) {
        // A fresh raster for each draw, as pixels left from the previous one could hide a missing
        // part.
        Raster r;
        YOk();
        c.draw(r.dc, roi, z[0], z[1]);
        const std::string label = std::string(c.label) + (roi ? " region" : " image") + " zoom " + std::to_string(zx) +
                                  "x" + std::to_string(zy);
        EXPECT_EQ(YGetError(), 0) << label;
        if (roi)
          ExpectDrawn(
              r, kRoiW, kRoiH, zx, zy, [&](int x, int y) { return c.colour(x + kRoiX, y + kRoiY); }, label);
        else ExpectDrawn(r, kTopW, kTopH, zx, zy, c.colour, label);
      }
    }
  }
}

// The recorded source row counts from the bottom: a region at y = 30 with height 50 in a 480-row
// image starts at 480 - (30 + 50) = 400.
TEST(Draw, RecordedBlitsFollowTheRegionPlacement) {
  YImageBW8 image(640, 480);
  YROIBW8 roi(&image, 20, 30, 100, 50);
  struct Case {
    float zx, zy;
    const char* call;
  };
  // The second row leaves the vertical zoom at 0 and must still be copied 1:1. In the last row 50
  // * 1.0001 is cut back to 50 rows, yet a zoom other than 1 is enough to choose the stretching
  // call.
  const Case cases[] = {
      {1.0f, 1.0f, "SetDIBitsToDeviceStride(0,0,100,50,20,400,0,480;640x-480x8;stride=640)"},
      {1.0f, 0.0f, "SetDIBitsToDeviceStride(0,0,100,50,20,400,0,480;640x-480x8;stride=640)"},
      {2.0f, 0.0f, "StretchDIBitsStride(0,0,200,100,20,400,100,50;640x-480x8;stride=640)"},
      {1.0f, 1.0001f, "StretchDIBitsStride(0,0,100,50,20,400,100,50;640x-480x8;stride=640)"},
  };
  for (const Case& c : cases) {
    // The raster is far smaller than the drawing: the recorded arguments are the ones passed in,
    // not a clipped rectangle.
    Raster r(8, 8);
    lp::SetRecording(r.dc, true);
    YDrawImageInWindow(&roi, r.dc, c.zx, c.zy);
    // Five letters tell the two blits apart and also leave out SetStretchBltMode, which starts
    // with the same three letters as SetDIBits.
    const auto blits = Starting(r.dc, std::string(c.call).substr(0, 5));
    ASSERT_EQ(blits.size(), 1u) << c.call;
    EXPECT_EQ(blits[0], c.call);
    const bool stretched = std::string(c.call).rfind("Stretch", 0) == 0;
    EXPECT_EQ(Starting(r.dc, "SetStretchBltMode(3)").size(), stretched ? 1u : 0u) << c.call;
    EXPECT_TRUE(Starting(r.dc, "SelectPalette").empty()) << "true-colour display";
  }
  // A region of a region draws from its place in the top image.
  YROIBW8 inner(&roi, 5, 6, 30, 20);
  {
    Raster r(8, 8);
    lp::SetRecording(r.dc, true);
    YDrawImageInWindow(&inner, r.dc, 1.0f, 1.0f);
    const auto blits = Starting(r.dc, "SetDIBits");
    ASSERT_EQ(blits.size(), 1u);
    // The offsets add up to x = 20 + 5 and y = 30 + 6, and the bottom-up source row is 480 - (36 +
    // 20) = 424.
    EXPECT_EQ(blits[0], "SetDIBitsToDeviceStride(0,0,30,20,25,424,0,480;640x-480x8;stride=640)");
  }
  YROIBW8 narrow(&image, 0, 0, 101, 10);
  Raster r(8, 8);
  lp::SetRecording(r.dc, true);
  YDrawImageInWindow(&narrow, r.dc, 1.5f, 1.5f);
  const auto blits = Starting(r.dc, "StretchDIBitsStride");
  ASSERT_EQ(blits.size(), 1u);
  // 101 * 1.5 is 151.5 and is cut to 151. Only the text up to the destination height is compared,
  // as the rest is covered above.
  EXPECT_EQ(blits[0].substr(0, 30), "StretchDIBitsStride(0,0,151,15");
}

// A region's width or height of 0 stands for the top image's in the blit's
// rectangle: a 0 x 50 region draws a strip of the image's full width.
TEST(Draw, ZeroSizeRegionsTakeTheImagesSize) {
  YImageBW8 image(640, 480);
  struct Case {
    int x, y, w, h;
    float zoom;
    const char* call;
  };
  // The replaced size goes into the same bottom-up formula and may leave the image: at y = 30 with
  // the full height of 480 the source row is 480 - (30 + 480) = -30.
  const Case cases[] = {
      {0, 30, 0, 50, 1.0f, "SetDIBitsToDeviceStride(0,0,640,50,0,400,0,480;640x-480x8;stride=640)"},
      {20, 30, 100, 0, 1.0f, "SetDIBitsToDeviceStride(0,0,100,480,20,-30,0,480;640x-480x8;stride=640)"},
      {5, 6, 0, 0, 2.0f, "StretchDIBitsStride(0,0,1280,960,5,-6,640,480;640x-480x8;stride=640)"},
  };
  for (const Case& c : cases) {
    YROIBW8 roi(&image, c.x, c.y, c.w, c.h);
    Raster r(8, 8);
    lp::SetRecording(r.dc, true);
    YOk();
    YDrawImageInWindow(&roi, r.dc, c.zoom, 0.0f);
    EXPECT_EQ(YGetError(), 0) << c.call;
    const auto blits = Starting(r.dc, std::string(c.call).substr(0, 5));
    ASSERT_EQ(blits.size(), 1u) << c.call;
    EXPECT_EQ(blits[0], c.call);
  }

  // The pixels: the source rectangle is cut at the image's edges.
  YImageBW8 small(10, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) small.SetPixel(Grey(x, y), x, y);
  const auto grey = [](int x, int y) { return Rgb{Grey(x, y), Grey(x, y), Grey(x, y)}; };
  // The width of 0 becomes 10, but from column 2 only 8 columns of the image are left, so 8 x 3
  // pixels are expected and the rest must stay untouched.
  YROIBW8 strip(&small, 2, 1, 0, 3);
  Raster a(16, 16);
  YDrawImageInWindow(&strip, a.dc, 1.0f, 1.0f);
  ExpectDrawn(
      a, 8, 3, 1.0f, 1.0f, [&](int x, int y) { return grey(x + 2, y + 1); }, "0 x 3 at (2, 1)");
  // Here the height becomes 6, and from row 1 only 5 rows are left.
  YROIBW8 column(&small, 2, 1, 6, 0);
  Raster b(16, 16);
  YDrawImageInWindow(&column, b.dc, 1.0f, 1.0f);
  ExpectDrawn(
      b, 6, 5, 1.0f, 1.0f, [&](int x, int y) { return grey(x + 2, y + 1); }, "6 x 0 at (2, 1)");
}

// A caller's buffer with a row pitch of its own, allocated to the exact byte
// so that any read past its last pixel is caught.
TEST(Draw, BorrowedBufferWithItsOwnPitch) {
  const int w = 10, h = 5, pitch = 17;
  // The last row has no padding: 17 * 4 + 10 = 78 bytes, not 85.
  const std::size_t bytes = static_cast<std::size_t>(pitch) * (h - 1) + w;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[bytes]);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) buffer[static_cast<std::size_t>(y) * pitch + x] = Grey(x, y);
  YImageBW8 image;
  // The pitch is passed in bits, so 17 bytes become 136. The buffer is declared before the image
  // and so outlives it.
  image.SetImagePtr(w, h, buffer.get(), pitch * 8);
  YROIBW8 roi(&image, 2, 1, 6, 3);
  for (float z : {1.0f, 2.5f, 0.5f}) {
    Raster a;
    YDrawImageInWindow(&image, a.dc, z, z);
    ExpectDrawn(
        a, w, h, z, z,
        [](int x, int y) {
          return Rgb{Grey(x, y), Grey(x, y), Grey(x, y)};
        },
        "image");
    Raster b;
    YDrawImageInWindow(&roi, b.dc, z, z);
    ExpectDrawn(
        b, 6, 3, z, z,
        [](int x, int y) {
          return Rgb{Grey(x + 2, y + 1), Grey(x + 2, y + 1), Grey(x + 2, y + 1)};
        },
        "region");
  }
}

// Zooms whose destination size leaves the int range saturate: the first
// pixel covers the whole device context. A NaN zoom draws nothing.
TEST(Draw, HugeZoomsSaturate) {
  YImageBW8 image(3, 2);
  // The shift by 4 makes the image's first pixel Grey(4, 4) = 192 and the region's first pixel
  // Grey(5, 5) = 240, so mixing up the two would be noticed.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) image.SetPixel(Grey(x + 4, y + 4), x, y);
  YROIBW8 roi(&image, 1, 1, 2, 1);
  const Rgb first{Grey(4, 4), Grey(4, 4), Grey(4, 4)};
  const Rgb roiFirst{Grey(5, 5), Grey(5, 5), Grey(5, 5)};
  struct Case {
    const char* label;
    bool roi;
    float zx, zy;
    bool drawn;
  };
  // With a destination of about two thousand million columns, column 7 still maps to source column
  // 7 * 3 / 2147483647 = 0, so one colour fills the raster.
  const Case cases[] = {
      {"image 1e10", false, 1e10f, 0.0f, true},
      {"region 3e9 x 1e30", true, 3e9f, 1e30f, true},
      {"image inf", false, INFINITY, 0.0f, true},
      {"image NaN", false, NAN, 0.0f, false},
  };
  for (const Case& c : cases) {
    Raster r(8, 6);
    // Clears the error code first, since a saturated zoom and a NaN must both leave it at 0.
    YOk();
    if (c.roi) YDrawImageInWindow(&roi, r.dc, c.zx, c.zy);
    else YDrawImageInWindow(&image, r.dc, c.zx, c.zy);
    EXPECT_EQ(YGetError(), 0) << c.label;
    const Rgb expected = c.drawn ? (c.roi ? roiFirst : first) : kSentinel;
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(r.At(x, y), expected) << c.label << " at " << x << "," << y;
  }
}

// A borrowed buffer whose rows run upwards in memory (a negative pitch, as
// in a bottom-up bitmap), allocated to the exact byte.
TEST(Draw, BorrowedBufferWithRowsGoingUp) {
  const int w = 7, h = 4, pitch = 9;
  // 9 * 3 + 7 = 34 bytes. The row highest in memory is row 0 of the image, and it is the one
  // without padding.
  const std::size_t bytes = static_cast<std::size_t>(pitch) * (h - 1) + w;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[bytes]);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) buffer[static_cast<std::size_t>(h - 1 - y) * pitch + x] = Grey(x, y);
  YImageBW8 image;
  // The pointer passed is that of image row 0, at byte 27, and the pitch is -72 bits, so each
  // following row lies 9 bytes lower.
  image.SetImagePtr(w, h, buffer.get() + static_cast<std::size_t>(pitch) * (h - 1), -pitch * 8);
  // Checks plain pixel access first: if the buffer were set up wrongly, the drawing comparisons
  // below would mean nothing.
  ASSERT_EQ(image.GetPixel(2, 1), Grey(2, 1));
  YROIBW8 roi(&image, 1, 1, 5, 2);
  for (float z : {1.0f, 2.5f}) {
    Raster a;
    YDrawImageInWindow(&image, a.dc, z, z);
    ExpectDrawn(
        a, w, h, z, z,
        [](int x, int y) {
          return Rgb{Grey(x, y), Grey(x, y), Grey(x, y)};
        },
        "image");
    Raster b;
    YDrawImageInWindow(&roi, b.dc, z, z);
    ExpectDrawn(
        b, 5, 2, z, z,
        [](int x, int y) {
          return Rgb{Grey(x + 1, y + 1), Grey(x + 1, y + 1), Grey(x + 1, y + 1)};
        },
        "region");
  }
}

TEST(Draw, SixteenBitGreyShowsTheHighByte) {
  // The three values separate cutting from rounding: 0x01FF must show as 1, not 2, and 0x00FF as
  // 0, not 1.
  YImageBW16 image(3, 1);
  image.SetPixel(0x01FF, 0, 0);
  image.SetPixel(0xFF00, 1, 0);
  image.SetPixel(0x00FF, 2, 0);
  Raster r(4, 2);
  YDrawImageInWindow(&image, r.dc, 1.0f, 1.0f);
  EXPECT_EQ(r.At(0, 0), (Rgb{1, 1, 1}));
  EXPECT_EQ(r.At(1, 0), (Rgb{255, 255, 255}));
  EXPECT_EQ(r.At(2, 0), (Rgb{0, 0, 0}));
}

TEST(Draw, Failures) {
  TraceCapture trace;
  YImageBW8 image(4, 4);
  YImageBW8 empty;
  YROIBW8 detached;
  YBW8Vector shortLut;
  // One entry short of the 256 a grey lookup needs, to test the limit itself.
  shortLut.SetNumElements(255);
  YC24Vector noPalette;
  // A null lastBox means that some message must appear but its text is not compared.
  struct Case {
    const char* label;
    std::function<void(HDC)> draw;
    Y_ERRORS code;
    const char* lastBox;
  };
  // The null lookup is cast to a vector type because a bare null would not say which lookup form
  // is meant. Viewing the image as a region in the third case makes the message name the ROI form.
  const Case cases[] = {
      {"255-entry lookup", [&](HDC dc) { YDrawImageInWindow(&image, dc, &shortLut, 1, 1); }, 1613,
       "Function: YDrawImageInWindow (BW8 Image)\nInvalid number of vector elements - Check proper vector "
       "initialization"},
      {"null lookup", [&](HDC dc) { YDrawImageInWindow(&image, dc, static_cast<YBW8Vector*>(nullptr), 1, 1); }, 1613,
       nullptr},
      {"empty colour lookup", [&](HDC dc) { YDrawImageInWindow(static_cast<YROIBW8*>(&image), dc, &noPalette, 1, 1); },
       1613,
       "Function: YDrawImageInWindow (BW8 ROI)\nInvalid number of vector elements - Check proper vector "
       "initialization"},
      {"no pixels", [&](HDC dc) { EXPECT_EQ(YDrawImageInWindow(&empty, dc, 1, 1), 1400); }, 1400,
       "Function: YDrawImageInWindow (BW8 Image)\nUnable to access image memory - Load or size image"},
      {"detached", [&](HDC dc) { YDrawImageInWindow(&detached, dc, 1, 1); }, 1416,
       "Function: YDrawImageInWindow (BW8 ROI)\nROI has no parent image - Attach to an image"},
      {"BW16 no pixels",
       [&](HDC dc) {
         YImageBW16 none;
         YDrawImageInWindow(&none, dc, 1, 1);
       },
       1400, "Function: YDrawImageInWindow (BW16 Image)\nUnable to access image memory - Load or size image"},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so the last box compared below belongs to this case.
    trace.boxes.clear();
    Raster r(8, 8);
    c.draw(r.dc);
    EXPECT_EQ(YGetError(), c.code) << c.label;
    ASSERT_FALSE(trace.boxes.empty()) << c.label;
    if (c.lastBox) {
      EXPECT_EQ(trace.boxes.back(), c.lastBox) << c.label;
    }
    // A refused draw must not have touched the raster before it failed.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(r.At(x, y), kSentinel) << c.label << " drew something";
  }
}

// On a palette display the 256-entry palette is built once, from the table
// of the first palette draw, and kept until YUpdatePalette.
TEST(Draw, TablePaletteIsCachedUntilUpdated) {
  YImageBW8 image(2, 1);
  image.SetPixel(0, 0, 0);
  image.SetPixel(255, 1, 0);
  YC24Vector red;
  for (int i = 0; i < 256; ++i) red.AddElement(YC24(static_cast<unsigned char>(i), 0, 0));
  // Returns the pixel at (1, 0), which has grey value 255, so the result is the last lookup entry
  // as seen through the palette in force.
  auto draw = [&](bool lookup) {
    Raster r(4, 2);
    lp::SetPaletteDevice(r.dc, true);
    lp::SetRecording(r.dc, true);
    if (lookup) YDrawImageInWindow(&image, r.dc, &red, 1, 1);
    else YDrawImageInWindow(&image, r.dc, 1, 1);
    const auto palettes = Starting(r.dc, "SelectPalette");
    EXPECT_EQ(palettes.size(), 2u);  // the table palette, then the previous one back
    if (!palettes.empty()) {
      EXPECT_EQ(palettes[0], "SelectPalette(256,0)");
    }
    EXPECT_EQ(Starting(r.dc, "RealizePalette").size(), 1u);
    return r.At(1, 0);
  };
  YUpdatePalette();
  EXPECT_EQ(draw(false), (Rgb{255, 255, 255}));  // builds the grey palette
  // With the squared distance (255 - g)^2 + 2 * g^2, the grey nearest to pure red is g = 85.
  EXPECT_EQ(draw(true), (Rgb{85, 85, 85}));      // red shown as the nearest grey of the kept palette
  YUpdatePalette();
  EXPECT_EQ(draw(true), (Rgb{255, 0, 0}));  // rebuilt from the red lookup
  // Drops the red palette, so that later draws don't inherit it.
  YUpdatePalette();

  // A colour image on a palette display selects a palette of its own size, 216 entries instead of
  // 256, and pure red must come through it unchanged.
  YImageC24 colour(1, 1);
  colour.SetPixel(YC24(255, 0, 0), 0, 0);
  Raster r(2, 2);
  lp::SetPaletteDevice(r.dc, true);
  lp::SetRecording(r.dc, true);
  YDrawImageInWindow(&colour, r.dc, 1, 1);
  const auto palettes = Starting(r.dc, "SelectPalette");
  ASSERT_FALSE(palettes.empty());
  EXPECT_EQ(palettes[0], "SelectPalette(216,0)");
  EXPECT_EQ(r.At(0, 0), (Rgb{255, 0, 0}));
}

TEST(Draw, ImageDeviceContextEditsTheImage) {
  YImageBW8 grey(16, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) grey.SetPixel(static_cast<YBW8>(x * 10 + y), x, y);
  HDC dc = YOpenImageDC(&grey);
  ASSERT_NE(dc, nullptr);
  SelectObject(dc, GetStockObject(WHITE_PEN));
  MoveToEx(dc, 0, 3, nullptr);
  LineTo(dc, 10, 3);
  YCloseImageDC(&grey, nullptr);  // the one opened last
  EXPECT_EQ(YGetError(), 0);
  // LineTo leaves out its end point, so columns 0 to 9 turn white and column 10 keeps its value
  // 103.
  for (int x = 0; x < 16; ++x) EXPECT_EQ(grey.GetPixel(x, 3), x < 10 ? 255 : x * 10 + 3) << x;
  // The row above the line is unchanged: 5 * 10 + 2 = 52.
  EXPECT_EQ(grey.GetPixel(5, 2), 52);

  // A colour image lent through a buffer of its own pitch.
  const int w = 5, h = 4, pitch = 19;
  // A row uses 5 * 3 = 15 of its 19 bytes. The whole buffer is set to 7, so a write into the 4
  // padding bytes can be seen.
  std::vector<unsigned char> buffer(static_cast<std::size_t>(pitch) * h, 7);
  YImageC24 colour;
  colour.SetImagePtr(w, h, buffer.data(), pitch * 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      colour.SetPixel(YC24(10, static_cast<unsigned char>(x), static_cast<unsigned char>(y)), x, y);
  dc = YOpenImageDC(&colour);
  ASSERT_NE(dc, nullptr);
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  SelectObject(dc, red);
  MoveToEx(dc, 1, 0, nullptr);
  LineTo(dc, 1, 4);
  // The context is closed before the pen is deleted, because a pen must not be deleted while it is
  // still selected into a context.
  YCloseImageDC(&colour, dc);
  DeleteObject(red);
  EXPECT_EQ(YGetError(), 0);
  for (int y = 0; y < h; ++y) {
    // The line runs from row 0 to the excluded row 4, so it covers all four rows of column 1, and
    // column 2 shows that it is one pixel wide.
    EXPECT_EQ(colour.GetPixel(1, y), YC24(255, 0, 0)) << y;
    EXPECT_EQ(colour.GetPixel(2, y), YC24(10, 2, static_cast<unsigned char>(y))) << y;
  }
  // Byte 18 is the last padding byte of row 0, which writing back whole rows would have
  // overwritten.
  EXPECT_EQ(buffer[static_cast<std::size_t>(pitch) - 1], 7) << "padding untouched";
}

TEST(Draw, ImageDeviceContextFailures) {
  TraceCapture trace;
  YImageBW8 image(4, 4);
  struct Case {
    const char* failing;
    bool atOpen;
  };
  // The flag tells which half makes the named call. The last two are armed before the open as
  // well, and the open must still succeed.
  const Case cases[] = {{"CreateCompatibleDC", true},
                        {"CreateDIBSection", true},
                        {"SetDIBits", true},
                        {"GetDIBits", false},
                        {"DeleteDC", false}};
  for (const Case& c : cases) {
    trace.boxes.clear();
    lp::InjectGdiFailure(c.failing, 1);
    HDC dc = YOpenImageDC(&image);
    if (c.atOpen) {
      EXPECT_EQ(dc, nullptr) << c.failing;
      EXPECT_EQ(YGetError(), 1021) << c.failing;
      ASSERT_EQ(trace.boxes.size(), 1u) << c.failing;
      EXPECT_EQ(trace.boxes[0], "Function: YOpenImageDC\nWindows error - Contact Technical Support");
    } else {
      ASSERT_NE(dc, nullptr) << c.failing;
      YCloseImageDC(&image, dc);
      EXPECT_EQ(YGetError(), 1021) << c.failing;
      ASSERT_EQ(trace.boxes.size(), 1u) << c.failing;
      EXPECT_EQ(trace.boxes[0], "Function: YCloseImageDC\nWindows error - Contact Technical Support");
      if (std::string(c.failing) == "DeleteDC") DeleteDC(dc);  // what the failed release left behind
    }
    // The injected failure is global, so it is switched off before the next case and before the
    // checks after the loop.
    lp::InjectGdiFailure(c.failing, 0);
  }
  YImageBW8 empty;
  EXPECT_EQ(YOpenImageDC(&empty), nullptr);
  EXPECT_EQ(YGetError(), 1400);
  // An image resized while lent cannot take the bitmap back.
  HDC dc = YOpenImageDC(&image);
  ASSERT_NE(dc, nullptr);
  image.SetSize(8, 8);
  YCloseImageDC(&image, dc);
  // The bitmap still has the 4 x 4 size it was opened with, so closing reports an error once the
  // image is 8 x 8.
  EXPECT_EQ(YGetError(), 1403);
}

TEST(Draw, MembersDrawThroughTheSameForms) {
  TraceCapture trace;
  YImageBW8 image(6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) image.SetPixel(Grey(x, y), x, y);
  YROIBW8 roi(&image, 1, 1, 4, 2);
  YBW8Vector invert;
  invert.SetupGainOffset(-1.0f, 255.0f, 1.0f);
  YImageC24 colour(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) colour.SetPixel(Colour(x, y), x, y);
  struct Case {
    const char* label;
    std::function<void(HDC)> draw;
    int w, h;
    float zoom;
    std::function<Rgb(int, int)> colour;
  };
  // The sizes stay within the 16 x 12 raster: 6 x 4 at 2.5 gives 15 x 10. The 3 x 3 image at 0.5
  // is cut to a single pixel, the source's first.
  const Case cases[] = {
      {"image", [&](HDC dc) { image.Draw(dc, 2.5f, 0.0f); }, 6, 4, 2.5f,
       [](int x, int y) {
         return Rgb{Grey(x, y), Grey(x, y), Grey(x, y)};
       }},
      {"region with lookup", [&](HDC dc) { roi.Draw(dc, &invert, 1.0f, 1.0f); }, 4, 2, 1.0f,
       [](int x, int y) {
         const int v = 255 - Grey(x + 1, y + 1);
         return Rgb{v, v, v};
       }},
      {"colour image", [&](HDC dc) { colour.Draw(dc, 0.5f, 0.5f); }, 3, 3, 0.5f,
       [](int x, int y) {
         const YC24 c = Colour(x, y);
         return Rgb{c.C0(), c.C1(), c.C2()};
       }},
  };
  for (const Case& c : cases) {
    Raster r(16, 12);
    YOk();
    c.draw(r.dc);
    EXPECT_EQ(YGetError(), 0) << c.label;
    ExpectDrawn(r, c.w, c.h, c.zoom, c.zoom, c.colour, c.label);
  }
  // Successful draws must raise no message. This has to come before the deliberate failure below,
  // which does raise one.
  EXPECT_TRUE(trace.boxes.empty());
  YBW8Vector shortLut;
  shortLut.SetNumElements(10);
  Raster r(8, 8);
  image.Draw(r.dc, &shortLut, 1.0f, 1.0f);
  EXPECT_EQ(YGetError(), 1613);
  ASSERT_FALSE(trace.boxes.empty());
  // The 40 characters end with the first letter of the message. That is enough to show that the
  // box names the member called, not the free function behind it.
  EXPECT_EQ(trace.boxes.back().substr(0, 40), "Function: YImageBW8::Draw (Gray Scale)\nI");
}

// A colour image and a region of a grey image through a colour lookup,
// stretched, as the raster back end shows them; kept for a person to look
// at: base/tests/golden/draw_zoom.bmp. Regenerate with
// LUMARIX_UPDATE_GOLDEN=1 after reviewing a change.
TEST(Draw, GoldenRaster) {
  YImageC24 colour(24, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x)
      colour.SetPixel(YC24(static_cast<unsigned char>(x * 10), static_cast<unsigned char>(y * 16),
                           static_cast<unsigned char>((x ^ y) & 1 ? 255 : 60)),
                      x, y);
  YImageBW8 grey(40, 40);
  // The cast wraps large values, such as 800 at (0, 0), which becomes 32. Inside the region used
  // below, columns and rows 10 to 29, the largest value is 200, so nothing wraps there.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) grey.SetPixel(static_cast<YBW8>((x - 20) * (x - 20) + (y - 20) * (y - 20)), x, y);
  YROIBW8 roi(&grey, 10, 10, 20, 20);
  YC24Vector heat;
  // Green rises to 254 at entry 127, is 255 at 128 and falls to 1 at 255, while red rises and blue
  // falls steadily.
  for (int i = 0; i < 256; ++i)
    heat.AddElement(YC24(static_cast<unsigned char>(i),
                         static_cast<unsigned char>(i < 128 ? 2 * i : 255 - 2 * (i - 128)),
                         static_cast<unsigned char>(255 - i)));
  HDC dc = lp::CreateRasterDC(96, 64);
  // Both drawings start at the origin, so their order matters: the region covers 64 x 64, and the
  // colour image then covers 60 x 40 of it. Swapped, the image would be hidden.
  YDrawImageInWindow(&roi, dc, &heat, 3.2f, 3.2f);
  YDrawImageInWindow(&colour, dc, 2.5f, 0.0f);
  const std::string golden = (std::filesystem::path(LUMARIX_TESTS_DIR) / "golden" / "draw_zoom.bmp").string();
  const testsupport::TempFile made(".bmp");
  ASSERT_TRUE(lp::SaveRasterAsBmp(dc, made.c_str()));
  DeleteDC(dc);
  // The copy is made before the comparison, so an updating run compares the file with its own copy
  // and passes.
  if (std::getenv("LUMARIX_UPDATE_GOLDEN"))
    std::filesystem::copy_file(made.path, golden, std::filesystem::copy_options::overwrite_existing);
  const auto madeBytes = testsupport::ReadAll(made.path), goldenBytes = testsupport::ReadAll(golden);
  // Without this check a missing reference could only show up as a mismatch, not as a file that
  // has to be made.
  ASSERT_FALSE(goldenBytes.empty()) << "missing " << golden;
  // Compared inside EXPECT_TRUE, so a mismatch prints the message instead of both files byte by
  // byte.
  EXPECT_TRUE(madeBytes == goldenBytes) << "the drawing no longer matches " << golden;
}
