// Images: owned and borrowed buffers, sizing, addressing, pixel dimensions,
// the image body, nearest-neighbour resizing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ImageBuilders.h"
#include "TempFiles.h"
#include "TraceCapture.h"
#include "YBaseImage.h"

namespace {

// Pointers become integers here so that a test can take them modulo 32 and check alignment.
std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

using testsupport::ReadAll;
using testsupport::TempFile;
using testsupport::WriteAll;

// Serialize gets 1 to write and 0 to read. The ASSERT leaves just this helper, not the test that
// called it, so a caller goes on after a failed open.
template <class T>
void SaveBody(YImage<T>& image, const TempFile& file) {
  std::FILE* f = std::fopen(file.path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  image.Serialize(f, 1, 0);
  std::fclose(f);
}

// Serialize returns nothing that is used here; the outcome stays in the library's pending error. A
// test that checks it clears the error before the call and reads YGetError after it.
template <class T>
void LoadBody(YImage<T>& image, const TempFile& file) {
  std::FILE* f = std::fopen(file.path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  image.Serialize(f, 0, 0);
  std::fclose(f);
}

// Builds the eight bytes that open an image body: width, then height, low byte first. Header(5, 2)
// gives 05 00 00 00 02 00 00 00. The cast to unsigned keeps the two's complement bits of a
// negative size, so -5 gives FB FF FF FF.
std::vector<unsigned char> Header(std::int32_t w, std::int32_t h) {
  std::vector<unsigned char> out(8);
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<unsigned char>(static_cast<std::uint32_t>(w) >> (8 * i));
    out[4 + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(h) >> (8 * i));
  }
  return out;
}

// Pixel (x, y) becomes x + 10 * y, so a 5 x 2 image holds 0 to 4 and 10 to 14. A pixel read from
// the wrong row or column then shows up as a different number.
void FillRamp(YImageBW8& image) {
  testsupport::Fill(image, [](int x, int y) { return x + 10 * y; });
}

}  // namespace

TEST(ImageBuffer, LayoutOfOwnedBuffers) {
  struct Case {
    const char* label;
    YGenericROI* image;
    int bitsPerRow;
  };
  YImageBW8 bw8(640, 480), small(5, 2);
  YImageC24 c24(10, 1);
  YImageBW1 bw1(100, 3);
  YImageSubPixel64 sub(3, 3);
  // The expected row lengths are width times bits per pixel, rounded up to a multiple of 32 bits:
  // 5 BW8 pixels take 40 bits and get 64, 10 C24 pixels take 240 and get 256.
  const Case cases[] = {
      {"BW8 640x480", &bw8, 5120}, {"BW8 5x2", &small, 64},       {"C24 10x1", &c24, 256},
      {"BW1 100x3", &bw1, 128},    {"SubPixel64 3x3", &sub, 192},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.image->GetRowPitch() * 8, c.bitsPerRow) << c.label;
    EXPECT_EQ(Address(c.image->GetGenericImagePtr(0, 0)) % 32, 0u) << c.label;
    EXPECT_EQ(c.image->Void(), 0) << c.label;
    EXPECT_EQ(c.image->IsAnROI(), 0) << c.label;
    EXPECT_EQ(c.image->GetTopParent(), c.image) << c.label;
  }
  auto* data = static_cast<unsigned char*>(bw8.GetGenericImagePtr(0, 0));
  // Row 2 starts at 2 * 640 bytes and x adds 3, which gives 1283. The generic and the typed
  // accessor must agree on it.
  EXPECT_EQ(bw8.GetGenericImagePtr(3, 2), data + 1283);
  EXPECT_EQ(bw8.GetImagePtr(3, 2), data + 1283);
  bw8.GetImagePtr(639, 479)[0] = 1;  // the last pixel lies inside the block

  // BW1: pixel (9, 0) is bit 0x40 of byte 1.
  std::memset(bw1.GetImagePtr(0, 0), 0, 16);
  EXPECT_EQ(static_cast<unsigned char*>(bw1.GetGenericImagePtr(9, 0)),
            static_cast<unsigned char*>(bw1.GetGenericImagePtr(0, 0)) + 1);
  EXPECT_EQ(bw1.GetBitIndex(9, 0), 1u);
  // SetPixel takes the value first, then x and y. Comparing the whole byte afterwards works
  // because the row was zeroed: 0x80 >> 1 = 0x40 is then the one bit set.
  bw1.SetPixel(1, 9, 0);
  EXPECT_EQ(static_cast<unsigned char*>(bw1.GetGenericImagePtr(0, 0))[1], 0x40);
}

TEST(ImageBuffer, SizingAndEmptiness) {
  TraceCapture trace;
  YImageBW16 image;
  EXPECT_EQ(image.Void(), 1);
  EXPECT_EQ(image.GetWidth(), 0);
  EXPECT_EQ(image.GetColorSystem(), Y_COLOR_SYSTEM_GRAY_LEVEL);
  // Seven 16-bit pixels take 112 bits, padded to 128.
  image.SetSize(7, 3);
  EXPECT_EQ(image.GetBitsPerRow(), 128);
  void* before = image.GetImagePtr(0, 0);
  image.SetSize(7, 3);
  EXPECT_EQ(image.GetImagePtr(0, 0), before);  // same size: nothing changes
  // One zero dimension is enough to make the image void and its pointer null.
  image.SetSize(0, 3);
  EXPECT_EQ(image.Void(), 1);
  EXPECT_EQ(image.GetImagePtr(0, 0), nullptr);

  // Gives the image a real size and buffer again, so that the refused call below has something it
  // could damage.
  image.SetSize(4, 4);
  YOk();
  // A negative size is refused with the old size and buffer kept. The overflowing size further
  // down behaves differently: it leaves the image empty at 0 x 0.
  image.SetSize(-1, 4);
  EXPECT_EQ(YGetError(), 1011);
  EXPECT_EQ(image.GetWidth(), 4);
  EXPECT_NE(image.GetImagePtr(0, 0), nullptr);

  // A size whose rows cannot be counted fails like a refused allocation.
  YOk();
  image.SetSize(INT_MAX, 2);
  EXPECT_EQ(YGetError(), 1303);
  EXPECT_EQ(image.GetWidth(), 0);
  EXPECT_EQ(image.GetHeight(), 0);
  EXPECT_EQ(image.Void(), 1);
  // Stops here if nothing was traced, because back() on an empty vector is undefined.
  ASSERT_FALSE(trace.boxes.empty());
  // rfind with position 0 can match at the start only, so this is a "starts with" test.
  EXPECT_EQ(trace.boxes.back().rfind("Function: YImage::SetSize\n", 0), 0u);

  // IsAnROI traces only when a failure is already pending.
  trace.boxes.clear();
  // The 1303 from the refused size is still pending and would make IsAnROI trace, so it has to be
  // cleared first.
  YOk();
  EXPECT_EQ(image.IsAnROI(), 0);
  EXPECT_TRUE(trace.boxes.empty());
  YSetError(1400);
  image.IsAnROI();
  EXPECT_EQ(trace.boxes.size(), 1u);
}

TEST(ImageBuffer, BorrowedBuffers) {
  // Large enough for the widest use below, 480 rows of 1024 bytes. The 640-byte rows of the
  // default pitch use the front part of it.
  std::vector<unsigned char> pixels(1024 * 480, 0xAB);
  YImageBW8 image(8, 8);
  image.SetRectangleMask(0, 0, 2, 2);
  // The last argument is the row pitch in bits. Zero asks for the default pitch, here 640 * 8 =
  // 5120.
  image.SetImagePtr(640, 480, pixels.data(), 0);
  EXPECT_EQ(image.GetBitsPerRow(), 5120);
  EXPECT_EQ(image.GetImagePtr(0, 0), pixels.data());
  EXPECT_EQ(image.GetMaskRuns().GetNumElements(), 2u);  // the mask stays
  // 8192 bits are 1024 bytes per row, so pixel (1, 2) lies at 2 * 1024 + 1 = 2049.
  image.SetImagePtr(640, 480, pixels.data(), 8192);
  EXPECT_EQ(image.GetRowPitch(), 1024);
  EXPECT_EQ(image.GetImagePtr(1, 2), pixels.data() + 2049);
  YROIBW8 roi(&image, 10, 10, 20, 20);
  // The skip is the distance from the end of one region row to the start of the next, so it
  // follows the parent's pitch of 1024 and not the image width.
  EXPECT_EQ(roi.GetSkip(), 1024 - 20);

  image.SetSize(640, 480);  // same size keeps the borrowed buffer
  EXPECT_EQ(image.GetImagePtr(0, 0), pixels.data());
  image.SetSize(320, 240);  // a new size gets an owned buffer
  EXPECT_NE(image.GetImagePtr(0, 0), pixels.data());
  EXPECT_EQ(image.GetBitsPerRow(), 2560);
  // Overwrites the whole new buffer. The caller's first and last bytes must still be 0xAB, which
  // shows that the two blocks are separate.
  std::memset(image.GetImagePtr(0, 0), 0, 320 * 240);
  EXPECT_EQ(pixels[0], 0xAB);
  EXPECT_EQ(pixels.back(), 0xAB);

  image.SetImagePtr(pixels.data(), 0);  // the short form keeps the size
  EXPECT_EQ(image.GetWidth(), 320);
  EXPECT_EQ(image.GetBitsPerRow(), 2560);
}

TEST(ImageDimensions, PixelSizeAndResolution) {
  TraceCapture trace(Y_TRACE_SILENT);
  YImageBW8 image(4, 4);
  float w = 0, h = 0;
  YMeasurementUnit* unit = nullptr;
  image.GetPixelDimensions(w, h, unit);
  EXPECT_EQ(w, 1.0f);
  EXPECT_EQ(h, 1.0f);
  EXPECT_EQ(unit, &YUnitNone);

  // Resolution is the reciprocal of pixel size: 4 and 2 pixels per mm read back as 0.25 and 0.5
  // mm. Both are exact in binary, so EXPECT_EQ on floats is fine.
  image.SetResolution(4, 2, &YUnit_mm);
  image.GetPixelDimensions(w, h, unit);
  EXPECT_EQ(w, 0.25f);
  EXPECT_EQ(h, 0.5f);
  EXPECT_EQ(unit, &YUnit_mm);

  YOk();
  // A zero is refused in either form, and the values read back below must still be those of the
  // last accepted call, unit included.
  image.SetPixelDimensions(0, 2, &YUnit_cm);
  EXPECT_EQ(YGetError(), 1409);
  YOk();
  image.SetResolution(0, 2, &YUnit_cm);
  EXPECT_EQ(YGetError(), 1409);
  image.GetPixelDimensions(w, h, unit);
  EXPECT_EQ(w, 0.25f);
  EXPECT_EQ(unit, &YUnit_mm);

  // Regions read and write their top image's dimensions.
  YROIBW8 roi(&image, 1, 1, 2, 2);
  roi.SetPixelDimensions(3, 6, &YUnit_inch);
  float rx = 0, ry = 0;
  // Written through the region as sizes 3 and 6, read from the parent as resolutions. One third
  // has no exact float, hence the tolerant comparison.
  image.GetResolution(rx, ry, unit);
  EXPECT_FLOAT_EQ(rx, 1.0f / 3);
  EXPECT_FLOAT_EQ(ry, 1.0f / 6);
  EXPECT_EQ(unit, &YUnit_inch);
}

TEST(ImageBody, RoundTripsPerType) {
  // BW8 5x2: 8 + 2 rows of 8 bytes.
  YImageBW8 ramp(5, 2);
  FillRamp(ramp);
  TempFile file(".bw8");
  SaveBody(ramp, file);
  const std::vector<unsigned char> bytes = ReadAll(file.path);
  // An ASSERT, since the lines below index into the bytes.
  ASSERT_EQ(bytes.size(), 24u);
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 8), Header(5, 2));
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 8, bytes.begin() + 13),
            (std::vector<unsigned char>{0, 1, 2, 3, 4}));
  // Offset 16 is the 8-byte header plus one padded row of 8, so this is pixel (0, 1).
  EXPECT_EQ(bytes[16], 10);

  // Starts without a size, so loading has to take it from the header.
  YImageBW8 loaded;
  YSetError(0);
  LoadBody(loaded, file);
  EXPECT_EQ(YGetError(), 0);
  ASSERT_EQ(loaded.GetWidth(), 5);
  ASSERT_EQ(loaded.GetHeight(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(loaded.GetPixel(x, y), ramp.GetPixel(x, y));

  YImageC24 colour(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) colour.SetPixel(YC24(x, y, x + y), x, y);
  TempFile cfile(".c24");
  SaveBody(colour, cfile);
  // Three 3-byte pixels make 9 bytes, padded to 12 per row.
  EXPECT_EQ(ReadAll(cfile.path).size(), 8u + 3 * 12);
  YImageC24 cback(1, 1);
  LoadBody(cback, cfile);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(cback.GetPixel(x, y), YC24(x, y, x + y));

  YImageBW1 bits(10, 2);
  // Two rows of 4 bytes are cleared because one pixel alone is set afterwards, and its neighbour
  // (8, 1) is expected to read back as 0.
  std::memset(bits.GetImagePtr(0, 0), 0, 8);
  bits.SetPixel(1, 9, 1);
  TempFile bfile(".bw1");
  SaveBody(bits, bfile);
  EXPECT_EQ(ReadAll(bfile.path).size(), 8u + 2 * 4);
  YImageBW1 bback;
  LoadBody(bback, bfile);
  EXPECT_EQ(bback.GetPixel(9, 1), 1);
  EXPECT_EQ(bback.GetPixel(8, 1), 0);
}

TEST(ImageBody, BorrowedPitchIsWrittenAtTheDefaultPitch) {
  std::vector<unsigned char> pixels(16 * 2, 0xEE);
  for (int x = 0; x < 5; ++x)
    pixels[x] = static_cast<unsigned char>(x), pixels[16 + x] = static_cast<unsigned char>(50 + x);
  YImageBW8 borrowed;
  // 128 bits is a 16-byte pitch, twice the 8 bytes that five BW8 pixels get by default.
  borrowed.SetImagePtr(5, 2, pixels.data(), 128);
  TempFile file(".pitch");
  SaveBody(borrowed, file);
  const std::vector<unsigned char> bytes = ReadAll(file.path);
  ASSERT_EQ(bytes.size(), 24u);
  EXPECT_EQ(bytes[8 + 8], 50);  // row 1 starts after 8 bytes, not 16
  EXPECT_EQ(bytes[8 + 5], 0);   // padding is zero, not the caller's bytes
  YImageBW8 loaded;
  LoadBody(loaded, file);
  EXPECT_EQ(loaded.GetPixel(4, 1), 54);

  // Loading into an image that borrows a wider pitch keeps its pitch.
  YOk();
  LoadBody(borrowed, file);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(borrowed.GetImagePtr(0, 0), pixels.data());
  EXPECT_EQ(pixels[16 + 4], 54);
}

TEST(ImageBody, ImageSizedOverAMissingBufferStillRoundTrips) {
  // An image given a size over a null borrowed buffer: saving writes the
  // rows the size promises, loading a body of that size gives it memory.
  YImageBW8 sized;
  sized.SetImagePtr(5, 2, nullptr, 0);
  TempFile file(".nullbuffer");
  YOk();
  SaveBody(sized, file);
  EXPECT_EQ(YGetError(), 0);
  // The 8-byte header and two rows of 8 bytes, although there was no pixel memory to copy from.
  EXPECT_EQ(ReadAll(file.path).size(), 24u);

  YImageBW8 ramp(5, 2);
  FillRamp(ramp);
  SaveBody(ramp, file);
  YOk();
  LoadBody(sized, file);
  EXPECT_EQ(YGetError(), 0);
  ASSERT_NE(sized.GetImagePtr(0, 0), nullptr);
  EXPECT_EQ(sized.GetBitsPerRow(), 64);
  EXPECT_EQ(sized.GetPixel(4, 1), 14);
}

TEST(ImageBody, HostileBodiesFailWithoutAllocating) {
  struct Case {
    const char* label;
    std::vector<unsigned char> bytes;
    Y_ERRORS code;
  };
  // Builds a header followed by `extra` filler bytes, so a case can claim one size and carry
  // another.
  auto body = [](std::int32_t w, std::int32_t h, size_t extra) {
    std::vector<unsigned char> b = Header(w, h);
    b.resize(b.size() + extra, 0x11);
    return b;
  };
  // 1105 marks a header whose size is itself unacceptable: negative, or with a row over INT_MAX
  // bits. 1103 marks an acceptable size with too few bytes behind it: 5 x 2 needs 16 bytes and
  // gets 8.
  const Case cases[] = {
      {"2^30 x 2^30 pixels in 12 bytes", body(1 << 30, 1 << 30, 4), 1105},
      {"2^30 pixels (32768 x 32768) in 12 bytes", body(1 << 15, 1 << 15, 4), 1103},
      {"INT_MAX wide", body(INT_MAX, 1, 0), 1105},
      {"negative width", body(-5, 2, 16), 1105},
      {"negative height", body(5, -2, 16), 1105},
      {"one row short", body(5, 2, 8), 1103},
      {"truncated header", {1, 0, 0}, 1103},
  };
  for (const Case& c : cases) {
    TempFile file(".hostile");
    WriteAll(file.path, c.bytes);
    // No case declares a width of 3, so an unchanged width and pointer show that the refusal came
    // before any resizing.
    YImageBW8 image(3, 3);
    void* before = image.GetImagePtr(0, 0);
    YOk();
    LoadBody(image, file);
    EXPECT_EQ(YGetError(), c.code) << c.label;
    EXPECT_EQ(image.GetWidth(), 3) << c.label;
    EXPECT_EQ(image.GetImagePtr(0, 0), before) << c.label;
  }
}

// A row over INT_MAX bits is refused before the body's size is computed:
// for 64-bit pixels the product of row bytes and height passes 2^63.
TEST(ImageBody, HugeRowsAreRefusedBeforeTheBodySize) {
  TempFile file(".hostile");
  std::vector<unsigned char> bytes = Header(INT_MAX, INT_MAX);
  bytes.resize(bytes.size() + 16, 0x33);
  WriteAll(file.path, bytes);
  // A generic lambda, because the two images have different pixel types. Width 2 afterwards means
  // the image kept its size.
  auto check = [&](auto& image) {
    YOk();
    LoadBody(image, file);
    EXPECT_EQ(YGetError(), 1105);
    EXPECT_EQ(image.GetWidth(), 2);
  };
  YImageComplex64 complex(2, 2);
  check(complex);
  YImageBW32 wide(2, 2);
  check(wide);
}

// Without a stream there is nothing to read or write: refused, not a crash.
TEST(ImageBody, NullStreamIsRefused) {
  YImageBW8 image(4, 2);
  FillRamp(image);
  void* before = image.GetImagePtr(0, 0);
  // Saving first, then loading: both directions must give 1102 and leave the size and buffer
  // alone.
  for (int save : {1, 0}) {
    YOk();
    image.Serialize(nullptr, save, 0);
    EXPECT_EQ(YGetError(), 1102) << save;
    EXPECT_EQ(image.GetWidth(), 4);
    EXPECT_EQ(image.GetImagePtr(0, 0), before);
  }
  YROIBW8 roi(&image, 1, 0, 2, 2);
  for (int save : {1, 0}) {
    YOk();
    roi.Serialize(nullptr, save, 0);
    EXPECT_EQ(YGetError(), 1102) << save;
    EXPECT_EQ(roi.GetOrgX(), 1);
  }
}

// A pipe cannot tell how many bytes it holds: a body claiming far more than
// it sends fails without resizing the image, and a true one loads.
TEST(ImageBody, BodiesFromAPipe) {
  // The lambda returns nothing, as ASSERT needs. Everything is written before anything is read, in
  // one thread, so the bytes must fit the pipe or write would block.
  auto load = [](const std::vector<unsigned char>& bytes, YImageBW8& image) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_LT(bytes.size(), 60000u);  // fits the pipe's buffer: written before it is read
    ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // Without closing the write end, the reader would wait for more bytes instead of meeting the
    // end of the stream.
    close(fds[1]);
    std::FILE* f = fdopen(fds[0], "rb");
    ASSERT_NE(f, nullptr);
    YOk();
    image.Serialize(f, 0, 0);
    std::fclose(f);
  };
  std::vector<unsigned char> lying = Header(1 << 15, 1 << 15);  // 1 GiB claimed
  lying.resize(lying.size() + 4096, 0x22);
  YImageBW8 image(3, 3);
  void* before = image.GetImagePtr(0, 0);
  load(lying, image);
  EXPECT_EQ(YGetError(), 1103);
  EXPECT_EQ(image.GetWidth(), 3);
  EXPECT_EQ(image.GetImagePtr(0, 0), before);

  std::vector<unsigned char> good = Header(5, 2);  // rows padded to 8 bytes
  // The values count through the padding too: row 0 is 0 to 7 and row 1 starts at 8, so pixel (2,
  // 1) is 10.
  for (int i = 0; i < 16; ++i) good.push_back(static_cast<unsigned char>(i));
  load(good, image);
  EXPECT_EQ(YGetError(), 0);
  ASSERT_EQ(image.GetWidth(), 5);
  EXPECT_EQ(image.GetPixel(4, 0), 4);
  EXPECT_EQ(image.GetPixel(2, 1), 10);
}

TEST(ImageResize, NearestNeighbour) {
  YImageBW8 src(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) src.SetPixel(static_cast<YBW8>(10 * y + x), x, y);
  YImageBW8 dst(3, 3);
  YOk();
  YResize(&src, &dst);
  EXPECT_EQ(YGetError(), 0);
  // Source index is i * 8 / 3 rounded down: 0, 2.67 and 5.33 give 0, 2 and 5.
  const int picks[3] = {0, 2, 5};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dst.GetPixel(i, j), 10 * picks[j] + picks[i]);

  // 4x4 into an 8x8 region of a larger image: every pixel doubled, the rest untouched.
  YImageC24 small(4, 4), big(12, 10);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) small.SetPixel(YC24(x, y, 7), x, y);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) big.SetPixel(YC24(99, 99, 99), x, y);
  YROIC24 window(&big, 3, 1, 8, 8);
  YResize(&small, &window);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) {
      // The window starts at (3, 1) and is 8 x 8, so it covers x from 3 to 10 and y from 1 to 8.
      // Subtracting the origin and halving gives the source pixel: x = 10 comes from column 3.
      const bool inside = x >= 3 && x < 11 && y >= 1 && y < 9;
      const YC24 expected = inside ? YC24((x - 3) / 2, (y - 1) / 2, 7) : YC24(99, 99, 99);
      EXPECT_EQ(big.GetPixel(x, y), expected) << x << "," << y;
    }
}

TEST(ImageResize, EmptyRegionsAreRefused) {
  TraceCapture trace;
  YImageBW16 empty, full(4, 4);
  YOk();
  YResize(&empty, &full);
  EXPECT_EQ(YGetError(), 1400);
  // Exactly one trace box for the refused call; the ASSERT also protects the index on the next
  // line.
  ASSERT_EQ(trace.boxes.size(), 1u);
  EXPECT_EQ(trace.boxes[0].rfind("Function: YResize\n", 0), 0u);
  YResize(&full, &empty);
  EXPECT_EQ(YGetError(), 1400);
}
