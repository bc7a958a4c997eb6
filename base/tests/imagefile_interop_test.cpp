// Interoperability with independent tools: files we write open in
// ImageMagick, libtiff's tools and djpeg with the right pixels, and files
// those tools write load into the right pixels. Each test is skipped when
// its tool is not installed.
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "TraceCapture.h"
#include "imagefile_helpers.h"

using namespace imagefile_test;

namespace {

// Looks in /usr/bin first, then /bin, and returns the first path that exists. An empty string
// means the tool is not there, and callers test for that.
std::string ToolPath(const char* name) {
  // The real ImageMagick binaries, never a wrapper earlier in PATH.
  for (std::string dir : {"/usr/bin/", "/bin/"}) {
    std::string p = dir + name;
    if (Exists(p)) return p;
  }
  return {};
}
// Prefers the versioned binary name and falls back to the plain one. The result is empty when
// neither exists.
std::string Convert() {
  std::string p = ToolPath("convert-im6.q16");
  return p.empty() ? ToolPath("convert") : p;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and so has
// to expand inside the test body. It also declares the variable there, so it needs a block of its
// own scope and cannot be the body of an if.
#define REQUIRE_TOOL(var, name) \
  const std::string var = name; \
  if (var.empty()) GTEST_SKIP() << "tool not installed"

// The command goes through the shell unquoted, so paths must hold no spaces or shell characters.
// The result is the raw status of std::system, which callers only compare with 0.
int RunTool(const std::string& command) {
  const std::string full = command + " >/dev/null 2>&1";
  return std::system(full.c_str());
}

// A binary PGM (8 or 16-bit) or PPM as width, height, channels, samples.
struct Pnm {
  // All zeros together with empty data is what ReadPnm returns for a file that is neither P5 nor
  // P6, so size checks fail on it.
  int width = 0, height = 0, channels = 0, maxval = 0;
  // Samples in file order, row after row; a 16-bit sample takes two bytes, high byte first.
  std::vector<unsigned char> data;
};

// Reads the four header fields as text tokens and takes the rest of the file unchanged as samples.
// A header that ends early makes std::stoi throw on the empty token.
Pnm ReadPnm(const std::string& path) {
  Pnm p;
  auto f = ReadAll(path);
  std::size_t i = 0;
  // Skips blanks and # comments, then collects bytes up to the next blank. That blank is left
  // unread, which the step after the last header field relies on.
  auto token = [&]() {
    while (i < f.size() && (std::isspace(f[i]) || f[i] == '#')) {
      if (f[i] == '#')
        while (i < f.size() && f[i] != '\n') ++i;
      else ++i;
    }
    std::string t;
    while (i < f.size() && !std::isspace(f[i])) t += static_cast<char>(f[i++]);
    return t;
  };
  std::string magic = token();
  if (magic != "P5" && magic != "P6") return p;
  p.channels = magic == "P5" ? 1 : 3;
  p.width = std::stoi(token());
  p.height = std::stoi(token());
  p.maxval = std::stoi(token());
  // Exactly one blank separates the maximum value from the pixels. Skipping more would lose pixels
  // whose value happens to be a blank, such as 10 or 32.
  ++i;
  p.data.assign(f.begin() + static_cast<long>(i), f.end());
  // Scaling to 0 and 255 lets the result compare directly with Samples, which gives the same two
  // levels for 1-bit images.
  if (p.maxval == 1)  // bilevel images come out as 0 and 1
    for (auto& v : p.data) v = v ? 255 : 0;
  return p;
}

// The samples are written as given, so d must already hold w * h * channels values, each as two
// bytes with the high byte first when maxval is above 255. A channel count other than 1 is written
// as P6.
void WritePnm(const std::string& path, int w, int h, int channels, int maxval, const std::vector<unsigned char>& d) {
  std::ostringstream head;
  head << (channels == 1 ? "P5" : "P6") << "\n" << w << " " << h << "\n" << maxval << "\n";
  std::string s = head.str();
  std::vector<unsigned char> all(s.begin(), s.end());
  all.insert(all.end(), d.begin(), d.end());
  WriteAll(path, all);
}

// Pixels of a grey or colour image as PNM samples (colour in R, G, B order).
std::vector<unsigned char> Samples(YGenericROI& r) {
  // Rows are fetched one by one through RowBytes, so padding at the end of a row does not reach
  // the result. A depth other than 1, 8, 16 or 24 gives an empty vector.
  std::vector<unsigned char> out;
  const int bpp = r.GetBitsPerPixel();
  for (int y = 0; y < r.GetHeight(); ++y) {
    const unsigned char* row = RowBytes(r, y);
    for (int x = 0; x < r.GetWidth(); ++x) {
      // The leftmost pixel is the highest bit of its byte. For x = 10 this reads byte 1 and shifts
      // by 7 - 2 = 5.
      if (bpp == 1) out.push_back(row[x >> 3] >> (7 - (x & 7)) & 1 ? 255 : 0);
      if (bpp == 8) out.push_back(row[x]);
      // The image holds the low byte first: 0x1234 lies in memory as 34 12 and goes out as 12 34.
      if (bpp == 16) out.insert(out.end(), {row[2 * x + 1], row[2 * x]});  // PNM: big-endian
      // The image stores blue, green, red, so the three bytes are taken in reverse.
      if (bpp == 24) out.insert(out.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Files we write, read by the tools.

TEST(ImageFileInterop, TiffWeWriteIsReadByLibtiffAndImageMagick) {
  REQUIRE_TOOL(tiffinfo, ToolPath("tiffinfo"));
  REQUIRE_TOOL(tiffcp, ToolPath("tiffcp"));
  REQUIRE_TOOL(convert, Convert());
  TraceCapture trace(Y_TRACE_SILENT);
  WriterDefaults defaults;
  YImageBW8 grey(45, 700);  // several strips
  FillNoise(grey, 21);
  YImageBW8 runs(45, 30);
  // Runs of seven equal pixels give PackBits something to compress. The largest value is 6 * 40 +
  // 1 = 241, which still fits a byte, and the odd rows differ by one so that swapped rows would
  // show.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 45; ++x) RowBytes(runs, y)[x] = static_cast<unsigned char>((x / 7) * 40 + (y & 1));
  YImageBW8 bilevel(45, 30);
  FillNoise(bilevel, 22);
  YImageBW16 deep(33, 20);
  FillNoise(deep, 23);
  YImageC24 colour(31, 400);
  FillNoise(colour, 24);
  struct Case {
    YGenericROI* image;
    // The file type passed to YSaveImage: 0 is bilevel, 1 grey with 8 or 16 bits, 2 colour, 3
    // bilevel with PackBits and 4 grey with PackBits. Noise saved as type 4 covers data with
    // hardly any runs.
    short type;
  } cases[] = {{&grey, 1}, {&runs, 4}, {&grey, 4}, {&bilevel, 0}, {&bilevel, 3}, {&deep, 1}, {&colour, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " bpp " << c.image->GetBitsPerPixel());
    // The extension tells ImageMagick what to write: .pgm gives one channel, .ppm three, matching
    // what Samples returns for the image.
    TempFile ours(".tif"), copy(".tif"), pnm(c.image->GetBitsPerPixel() == 24 ? ".ppm" : ".pgm");
    // The depth selects the overload of YSaveImage, so each image in the table must really be of
    // the class its depth is cast to here.
    short r = c.image->GetBitsPerPixel() == 8    ? YSaveImage(static_cast<YImageBW8*>(c.image), ours.c_str(), c.type)
              : c.image->GetBitsPerPixel() == 16 ? YSaveImage(static_cast<YImageBW16*>(c.image), ours.c_str(), c.type)
                                                 : YSaveImage(static_cast<YImageC24*>(c.image), ours.c_str(), c.type);
    ASSERT_EQ(r, 0);
    // With -D tiffinfo decodes all the image data as well as the tags, so damaged strips are
    // noticed too.
    EXPECT_EQ(RunTool(tiffinfo + " -D " + ours.path), 0);
    EXPECT_EQ(RunTool(tiffcp + " " + ours.path + " " + copy.path), 0);
    ASSERT_EQ(RunTool(convert + " " + ours.path + " " + pnm.path), 0);
    Pnm p = ReadPnm(pnm.path);
    ASSERT_EQ(p.width, c.image->GetWidth());
    ASSERT_EQ(p.height, c.image->GetHeight());
    std::vector<unsigned char> expected = Samples(*c.image);
    // The bilevel types keep one bit per pixel, so the expected grey levels are cut at 128: 127
    // becomes 0 and 128 becomes 255.
    if (c.type == 0 || c.type == 3)
      for (auto& v : expected) v = v >= 128 ? 255 : 0;
    EXPECT_EQ(p.data, expected);
  }
}

TEST(ImageFileInterop, BmpWeWriteIsReadByImageMagick) {
  REQUIRE_TOOL(convert, Convert());
  TraceCapture trace(Y_TRACE_SILENT);
  YImageBW1 bw1(29, 11);
  FillNoise(bw1, 31);
  YImageBW8 bw8(29, 11);
  FillNoise(bw8, 32);
  YImageC24 c24(29, 11);
  FillNoise(c24, 33);
  YImageC15 c15(29, 11);
  YImageC16 c16(29, 11);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 29; ++x) {
      // Red in bits 10 to 14 is x, green in bits 5 to 9 is y and blue is full. With x at most 28
      // and y at most 10, no component spills into its neighbour.
      c15.SetPixel(YC15{static_cast<std::uint16_t>((x << 10) | (y << 5) | 31)}, x, y);
      // Green has six bits starting at bit 5, so a shift by 6 stores 2 * y: row 10 holds green 20.
      c16.SetPixel(YC16{static_cast<std::uint16_t>((x << 11) | (y << 6) | 7)}, x, y);
    }
  TempFile f1(".bmp"), f8(".bmp"), f24(".bmp"), f15(".bmp"), f16(".bmp");
  ASSERT_EQ(YSaveImage(&bw1, f1.c_str(), 6), 0);
  ASSERT_EQ(YSaveImage(&bw8, f8.c_str(), 7), 0);
  ASSERT_EQ(YSaveImage(&c24, f24.c_str(), 8), 0);
  ASSERT_EQ(YSaveImage(&c15, f15.c_str(), 8), 0);
  ASSERT_EQ(YSaveImage(&c16, f16.c_str(), 8), 0);
  auto asPnm = [&](const TempFile& f, const char* ext) {
    TempFile out(ext);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a lambda
    // that returns one.
    EXPECT_EQ(RunTool(convert + " " + f.path + " -depth 8 " + out.path), 0);
    return ReadPnm(out.path);
  };
  EXPECT_EQ(asPnm(f1, ".pgm").data, Samples(bw1));
  EXPECT_EQ(asPnm(f8, ".pgm").data, Samples(bw8));
  EXPECT_EQ(asPnm(f24, ".ppm").data, Samples(c24));
  // 5- and 6-bit components scaled to 8 bits: compare the high bits.
  Pnm p15 = asPnm(f15, ".ppm"), p16 = asPnm(f16, ".ppm");
  // The sizes are checked first because the loop below indexes the data without further tests.
  ASSERT_EQ(p15.data.size(), 29u * 11 * 3);
  ASSERT_EQ(p16.data.size(), 29u * 11 * 3);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 29; ++x) {
      const std::size_t i = (std::size_t(y) * 29 + x) * 3;
      // Dropping the low three bits gives the 5-bit value back however it was scaled up: 28 may
      // come out as 224 or 231, and both shift down to 28.
      EXPECT_EQ(p15.data[i] >> 3, x);
      EXPECT_EQ(p15.data[i + 1] >> 3, y);
      EXPECT_EQ(p15.data[i + 2] >> 3, 31);
      EXPECT_EQ(p16.data[i] >> 3, x);
      // Six bits of green leave two to drop, and the stored value was twice y.
      EXPECT_EQ(p16.data[i + 1] >> 2, y << 1);
      EXPECT_EQ(p16.data[i + 2] >> 3, 7);
    }
}

TEST(ImageFileInterop, JpegWeWriteDecodesInDjpeg) {
  REQUIRE_TOOL(djpeg, ToolPath("djpeg"));
  REQUIRE_TOOL(identify, ToolPath("identify"));
  TraceCapture trace(Y_TRACE_SILENT);
  WriterDefaults defaults;
  YImageC24 red(40, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) red.SetPixel(YC24(255, 0, 0), x, y);
  red.SetResolution(72.0f, 72.0f, &YUnit_inch);
  TempFile jpg(".jpg"), ppm(".ppm");
  ASSERT_EQ(YSaveImage(&red, jpg.c_str(), 11), 0);
  EXPECT_EQ(RunTool(identify + " " + jpg.path), 0);
  ASSERT_EQ(RunTool(djpeg + " -pnm -outfile " + ppm.path + " " + jpg.path), 0);
  Pnm p = ReadPnm(ppm.path);
  ASSERT_EQ(p.channels, 3);
  ASSERT_EQ(p.data.size(), 40u * 24 * 3);
  // JPEG is lossy, so the levels are only bounded and not compared with 255, 0, 0.
  EXPECT_GT(p.data[0], 240);  // red first in the file's order
  EXPECT_LT(p.data[1], 15);
  EXPECT_LT(p.data[2], 15);
  // Our decoder and djpeg agree to the byte on colour and grey files.
  YImageC24 smooth(50, 30);
  FillSmooth(smooth);
  // 50 by 30 is no multiple of 8 either way, so the blocks at the right and bottom edges are only
  // partly used.
  ASSERT_EQ(YSaveImage(&smooth, jpg.c_str(), 11), 0);
  ASSERT_EQ(RunTool(djpeg + " -pnm -outfile " + ppm.path + " " + jpg.path), 0);
  YImageC24 back;
  short ft;
  ASSERT_EQ(YLoadImage(&back, jpg.c_str(), ft), 0);
  // Both sides decode the same file. Comparing with the source image would fail on the coding loss
  // alone.
  EXPECT_EQ(ReadPnm(ppm.path).data, Samples(back));
  YImageBW8 grey(50, 30);
  FillSmooth(grey);
  TempFile pgm(".pgm");
  ASSERT_EQ(YSaveImage(&grey, jpg.c_str(), 10), 0);
  ASSERT_EQ(RunTool(djpeg + " -pnm -outfile " + pgm.path + " " + jpg.path), 0);
  YImageBW8 greyBack;
  ASSERT_EQ(YLoadImage(&greyBack, jpg.c_str(), ft), 0);
  EXPECT_EQ(ft, 10);
  EXPECT_EQ(ReadPnm(pgm.path).data, Samples(greyBack));
}

// ---------------------------------------------------------------------------
// Files the tools write, loaded by us.

struct ToolSources {
  TempFile pgm{".pgm"}, ppm{".ppm"}, pgm16{".pgm"};
  std::vector<unsigned char> grey, colour, deep;
  // At 37 pixels a row ends inside a byte at 1 bit per pixel and off a 4-byte boundary at 8 and 24
  // bits, so row padding is exercised. These are initialised before the constructor body uses
  // them.
  int w = 37, h = 29;
  ToolSources() {
    // The fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 rng(5);
    for (int i = 0; i < w * h; ++i) grey.push_back(static_cast<unsigned char>(rng()));
    for (int i = 0; i < w * h * 3; ++i) colour.push_back(static_cast<unsigned char>(rng()));
    // Two random bytes per sample, read as high byte then low byte by the PNM format.
    for (int i = 0; i < w * h * 2; ++i) deep.push_back(static_cast<unsigned char>(rng()));
    WritePnm(pgm.path, w, h, 1, 255, grey);
    WritePnm(ppm.path, w, h, 3, 255, colour);
    WritePnm(pgm16.path, w, h, 1, 65535, deep);
  }
};

template <class Img>
std::vector<unsigned char> LoadSamples(const std::string& path, short& fileType, short expectCode = 0) {
  // The image class selects the overload of YLoadImage. Tests that expect an error code ignore the
  // samples returned.
  Img img;
  EXPECT_EQ(YLoadImage(&img, path.c_str(), fileType), expectCode) << path;
  return Samples(img);
}

TEST(ImageFileInterop, TiffFromTheToolsLoads) {
  REQUIRE_TOOL(convert, Convert());
  REQUIRE_TOOL(tiffcp, ToolPath("tiffcp"));
  TraceCapture trace(Y_TRACE_SILENT);
  ToolSources src;
  TempFile le(".tif"), le16(".tif"), rgb(".tif"), pbm(".pbm"), bilevel(".tif"), pages(".tif"), multi(".tif");
  ASSERT_EQ(RunTool(convert + " " + src.pgm.path + " -compress none " + le.path), 0);
  ASSERT_EQ(RunTool(convert + " " + src.pgm16.path + " -compress none -depth 16 " + le16.path), 0);
  ASSERT_EQ(RunTool(convert + " " + src.ppm.path + " -compress none " + rgb.path), 0);
  ASSERT_EQ(RunTool(convert + " " + src.pgm.path + " -threshold 50% " + pbm.path), 0);
  ASSERT_EQ(RunTool(convert + " " + pbm.path + " -compress none " + bilevel.path), 0);
  ASSERT_EQ(RunTool(convert + " " + src.pgm.path + " " + src.pgm.path + " -compress none " + pages.path), 0);
  // Given several inputs, tiffcp writes them as successive directories of one file, here grey
  // first and colour second.
  ASSERT_EQ(RunTool(tiffcp + " " + le.path + " " + rgb.path + " " + multi.path), 0);
  std::vector<unsigned char> bits;
  for (unsigned char v : src.grey) bits.push_back(v >= 128 ? 255 : 0);  // 50% of 255
  {
    // ImageMagick's threshold may put 127.5 either way: take its own view.
    TempFile back(".pgm");
    ASSERT_EQ(RunTool(convert + " " + pbm.path + " " + back.path), 0);
    // These levels replace the computed ones and are what both the 8-bit and the 1-bit loads are
    // compared with.
    bits = ReadPnm(back.path).data;
  }
  struct Variant {
    const char* name;
    // Options for tiffcp; null means the file from ImageMagick is loaded without a copy. -B writes
    // big-endian, -c sets the compression and -r the rows per strip.
    const char* options;
  } variants[] = {{"as written", nullptr},
                  {"big-endian", "-B -c none"},
                  {"PackBits", "-c packbits"},
                  {"big-endian PackBits", "-B -c packbits"},
                  {"3 rows per strip", "-c none -r 3"}};
  for (const auto& v : variants) {
    SCOPED_TRACE(v.name);
    // Returns the path to load. A copy gets a fixed suffix after the input's name, so it is
    // overwritten in the next round unless removed, and the loop removes it at its end.
    auto variant = [&](const TempFile& in) {
      if (!v.options) return in.path;
      std::string out = in.path + ".v.tif";
      EXPECT_EQ(RunTool(tiffcp + " " + v.options + " " + in.path + " " + out), 0);
      return out;
    };
    const bool packed = v.options && std::strstr(v.options, "packbits");
    short ft = -1;
    std::string p = variant(le);
    EXPECT_EQ(LoadSamples<YImageBW8>(p, ft), src.grey);
    // The loader reports the compression through the type: grey is 4 with PackBits and 1 without,
    // bilevel 3 and 0.
    EXPECT_EQ(ft, packed ? 4 : 1);
    p = variant(bilevel);
    EXPECT_EQ(LoadSamples<YImageBW8>(p, ft), bits);
    EXPECT_EQ(ft, packed ? 3 : 0);
    // The same bilevel file must also load into a 1-bit image and give the same pixels as through
    // the 8-bit one.
    YImageBW1 packedBits;
    ASSERT_EQ(YLoadImage(&packedBits, p.c_str(), ft), 0);
    EXPECT_EQ(Samples(packedBits), bits);
    p = variant(le16);
    EXPECT_EQ(LoadSamples<YImageBW16>(p, ft), src.deep);
    // Unlike 8-bit grey, 16-bit grey reports type 1 with PackBits too.
    EXPECT_EQ(ft, 1);
    // Colour is left out of the packed variants because the loader refuses it; that case is tested
    // after the loop.
    if (!packed) {
      p = variant(rgb);
      EXPECT_EQ(LoadSamples<YImageC24>(p, ft), src.colour);
      EXPECT_EQ(ft, 2);
    }
    // Not each of these copies exists in each round. Removing one that was not made just fails,
    // and the result is ignored.
    for (const std::string& f : {le.path, bilevel.path, le16.path, rgb.path}) std::remove((f + ".v.tif").c_str());
  }
  // Two directories: the first image is read.
  short ft;
  EXPECT_EQ(LoadSamples<YImageBW8>(multi.path, ft), src.grey);
  // Pages of a multi-page document (NewSubfileType 2) are refused.
  LoadSamples<YImageBW8>(pages.path, ft, 1202);
  // A colour PackBits file is outside the accepted combinations.
  TempFile rgbPacked(".tif");
  ASSERT_EQ(RunTool(tiffcp + " -c packbits " + rgb.path + " " + rgbPacked.path), 0);
  LoadSamples<YImageC24>(rgbPacked.path, ft, 1202);
}

TEST(ImageFileInterop, BmpFromTheToolsLoads) {
  REQUIRE_TOOL(convert, Convert());
  TraceCapture trace(Y_TRACE_SILENT);
  ToolSources src;
  TempFile b24(".bmp"), core(".bmp"), b8(".bmp"), b1(".bmp"), pbm(".pbm"), v5(".bmp");
  // The BMP3: and BMP2: prefixes fix the header version that ImageMagick writes; the extension
  // alone would give its default.
  ASSERT_EQ(RunTool(convert + " " + src.ppm.path + " BMP3:" + b24.path), 0);
  ASSERT_EQ(RunTool(convert + " " + src.ppm.path + " BMP2:" + core.path), 0);
  ASSERT_EQ(RunTool(convert + " " + src.pgm.path + " -type palette -compress none BMP3:" + b8.path), 0);
  ASSERT_EQ(RunTool(convert + " " + src.pgm.path + " -threshold 50% " + pbm.path), 0);
  ASSERT_EQ(RunTool(convert + " " + pbm.path + " -type bilevel BMP3:" + b1.path), 0);
  ASSERT_EQ(RunTool(convert + " " + src.ppm.path + " " + v5.path), 0);
  short ft;
  EXPECT_EQ(LoadSamples<YImageC24>(b24.path, ft), src.colour);
  EXPECT_EQ(ft, 8);
  // The core (12-byte) header, with its fixed resolution.
  YImageC24 c;
  // The 14-byte file header comes first, so offset 14 holds the size of the info header, which
  // tells the variants apart.
  ASSERT_EQ(Get32(ReadAll(core.path), 14), 12u);
  ASSERT_EQ(YLoadImage(&c, core.path.c_str(), ft), 0);
  EXPECT_EQ(Samples(c), src.colour);
  float x, y;
  YMeasurementUnit* unit;
  c.GetResolution(x, y, unit);
  EXPECT_EQ(unit, &YUnit_m);
  EXPECT_FLOAT_EQ(x, 1000.0f);
  // 8 bits: indices come as grey levels; through the file's palette they
  // are the source's levels.
  auto f8 = ReadAll(b8.path);
  ASSERT_EQ(Get16(f8, 28), 8u);
  YImageBW8 g;
  ASSERT_EQ(YLoadImage(&g, b8.path.c_str(), ft), 0);
  EXPECT_EQ(ft, 7);
  auto indices = Samples(g);
  ASSERT_EQ(indices.size(), src.grey.size());
  // The palette follows both headers: with a 40-byte info header it starts at 54.
  const std::size_t table = 14 + Get32(f8, 14);
  TempFile decoded(".pgm");
  ASSERT_EQ(RunTool(convert + " " + b8.path + " " + decoded.path), 0);
  const auto levels = ReadPnm(decoded.path).data;  // ImageMagick's palette may merge close levels
  ASSERT_EQ(levels.size(), indices.size());
  // Palette entries take four bytes and grey has equal components, so the first byte is enough. In
  // a table at 54, index 5 is looked up at 74.
  for (std::size_t i = 0; i < indices.size(); ++i) ASSERT_EQ(f8[table + 4 * indices[i]], levels[i]) << i;
  // 1 bit, palette black then white: bits as stored.
  auto f1 = ReadAll(b1.path);
  ASSERT_EQ(Get16(f1, 28), 1u);
  // The first palette entry must be black, or the stored bits would be the inverse of the levels
  // compared below.
  ASSERT_EQ(Get32(f1, 54), 0u);
  TempFile back(".pgm");
  ASSERT_EQ(RunTool(convert + " " + pbm.path + " " + back.path), 0);
  EXPECT_EQ(LoadSamples<YImageBW1>(b1.path, ft), ReadPnm(back.path).data);
  EXPECT_EQ(ft, 6);
  // ImageMagick's default BMP has a 124-byte header: refused.
  ASSERT_EQ(Get32(ReadAll(v5.path), 14), 124u);
  LoadSamples<YImageC24>(v5.path, ft, 1203);
}

// The most compact JPEG files cjpeg makes of a black frame load whole:
// optimised Huffman tables (256 pixels a byte), a progressive file with
// 4x1/1x4/1x1 sampling and one DC scan (about 900 a byte) and arithmetic
// coding (hundreds of thousands a byte).
TEST(ImageFileInterop, UniformJpegFromCjpegLoads) {
  REQUIRE_TOOL(cjpeg, ToolPath("cjpeg"));
  TraceCapture trace(Y_TRACE_SILENT);
  const int side = 4096, colourSide = 4000;
  TempFile pgm(".pgm"), ppm(".ppm"), scans(".txt"), jpg(".jpg");
  WritePnm(pgm.path, side, side, 1, 255, std::vector<unsigned char>(std::size_t{side} * side, 0));
  WritePnm(ppm.path, colourSide, colourSide, 3, 255,
           std::vector<unsigned char>(std::size_t{colourSide} * colourSide * 3, 0));
  {
    // The inner block closes the stream, so the script is completely written before cjpeg reads
    // it.
    std::ofstream out(scans.path);
    // One scan carries the DC coefficients of all three components, then each component gets a
    // scan for coefficients 1 to 63, all at full precision in one pass.
    out << "0,1,2: 0-0, 0, 0;\n0: 1-63, 0, 0;\n1: 1-63, 0, 0;\n2: 1-63, 0, 0;\n";
  }
  struct Case {
    const char* options;
    bool colour;
    // Makes sure the file is as compact as the case is meant to be. For the grey image, 4096 *
    // 4096 pixels at 250 a byte means a file under about 67,000 bytes.
    double minPixelsPerByte;
  } cases[] = {
      {"-quality 50 -optimize", false, 250},
      {"-quality 90 -optimize", false, 250},
      {"-quality 50 -optimize -sample 4x1,1x4,1x1", true, 400},
      {"-quality 50 -sample 4x1,1x4,1x1 -scans ", true, 850},
      {"-quality 90 -arithmetic", false, 100000},
  };
  for (const auto& c : cases) {
    std::string options = c.options;
    // A trailing space in the options marks the case that needs the path of the scan script
    // appended.
    if (options.back() == ' ') options += scans.path;
    const std::string& source = c.colour ? ppm.path : pgm.path;
    if (RunTool(cjpeg + " " + options + " -outfile " + jpg.path + " " + source) != 0) {
      ADD_FAILURE() << "cjpeg " << options;
      // Going on without loading matters: jpg is shared by the cases and could still hold the file
      // of the previous one.
      continue;
    }
    const int s = c.colour ? colourSide : side;
    const double ratio = double(s) * s / static_cast<double>(ReadAll(jpg.path).size());
    EXPECT_GT(ratio, c.minPixelsPerByte) << options;
    short ft = -1;
    if (c.colour) {
      YImageC24 back;
      EXPECT_EQ(YLoadImage(&back, jpg.c_str(), ft), 0) << options;
      EXPECT_EQ(back.GetWidth(), s);
      EXPECT_EQ(ft, 11);
      // The last byte of the last row shows that decoding reached the end of the image. One level
      // of rounding is allowed.
      EXPECT_LE(RowBytes(back, s - 1)[3 * s - 1], 1);
    } else {
      YImageBW8 back;
      EXPECT_EQ(YLoadImage(&back, jpg.c_str(), ft), 0) << options;
      EXPECT_EQ(back.GetWidth(), s);
      EXPECT_EQ(ft, 10);
      EXPECT_LE(RowBytes(back, s - 1)[s - 1], 1);
    }
  }
}

TEST(ImageFileInterop, JpegFromTheToolsLoads) {
  REQUIRE_TOOL(cjpeg, ToolPath("cjpeg"));
  REQUIRE_TOOL(djpeg, ToolPath("djpeg"));
  TraceCapture trace(Y_TRACE_SILENT);
  ToolSources src;
  TempFile grey(".jpg"), colour(".jpg"), pgm(".pgm"), ppm(".ppm"), exif(".jpg"), bare(".jpg");
  ASSERT_EQ(RunTool(cjpeg + " -quality 85 -outfile " + grey.path + " " + src.pgm.path), 0);
  ASSERT_EQ(RunTool(cjpeg + " -quality 85 -outfile " + colour.path + " " + src.ppm.path), 0);
  ASSERT_EQ(RunTool(djpeg + " -pnm -outfile " + pgm.path + " " + grey.path), 0);
  ASSERT_EQ(RunTool(djpeg + " -pnm -outfile " + ppm.path + " " + colour.path), 0);
  short ft;
  EXPECT_EQ(LoadSamples<YImageBW8>(grey.path, ft), ReadPnm(pgm.path).data);
  EXPECT_EQ(ft, 10);
  EXPECT_EQ(LoadSamples<YImageC24>(colour.path, ft), ReadPnm(ppm.path).data);
  EXPECT_EQ(ft, 11);
  // The image class must match the file: colour into a grey image gives 1209, grey into a colour
  // image 1210.
  LoadSamples<YImageBW8>(colour.path, ft, 1209);
  LoadSamples<YImageC24>(grey.path, ft, 1210);
  // An APP1 "Exif" block in place of the JFIF block is recognised too.
  auto j = ReadAll(colour.path);
  ASSERT_EQ(j[3], 0xE0);
  // The length at bytes 4 and 5 is big-endian and counts itself but not the marker. The usual
  // length of 16 puts the end at 20.
  const std::size_t app0 = 4 + (j[4] << 8 | j[5]);  // end of the APP0 segment
  // The segment length of 8 covers its own two bytes and the six of the identifier, so the block
  // is otherwise empty.
  std::vector<unsigned char> e = {0xFF, 0xD8, 0xFF, 0xE1, 0, 8, 'E', 'x', 'i', 'f', 0, 0};
  e.insert(e.end(), j.begin() + static_cast<long>(app0), j.end());
  WriteAll(exif.path, e);
  EXPECT_EQ(LoadSamples<YImageC24>(exif.path, ft), ReadPnm(ppm.path).data);
  // Without the block the file is not recognised.
  std::vector<unsigned char> b = {0xFF, 0xD8};
  b.insert(b.end(), j.begin() + static_cast<long>(app0), j.end());
  WriteAll(bare.path, b);
  LoadSamples<YImageC24>(bare.path, ft, 1105);
  // ImageMagick's CMYK file has an Adobe block but no JFIF block: not
  // recognised. With a JFIF block it is recognised, and refused as CMYK.
  const std::string convert = Convert();
  if (!convert.empty()) {
    TempFile cmyk(".jpg");
    ASSERT_EQ(RunTool(convert + " " + src.ppm.path + " -colorspace CMYK " + cmyk.path), 0);
    LoadSamples<YImageC24>(cmyk.path, ft, 1105);
    auto k = ReadAll(cmyk.path);
    std::vector<unsigned char> jfif = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    // The new block brings its own start marker, so the first two bytes of the original file are
    // left out.
    jfif.insert(jfif.end(), k.begin() + 2, k.end());
    WriteAll(cmyk.path, jfif);
    LoadSamples<YImageC24>(cmyk.path, ft, 1207);
  }
}

}  // namespace
