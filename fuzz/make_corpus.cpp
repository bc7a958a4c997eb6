// Writes the seed files of fuzz/corpus/ that our own writer and a few
// hand-built byte layouts provide (the tool-made seeds are listed in
// README.md). Usage: fuzz_make_corpus <corpus folder>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "YBaseImage.h"
#include "YImageFile.h"
#include "YUnits.h"

namespace {

// Set once by main before the first Save or Raw; both build their paths from it.
std::string g_root;

void Fill(YGenericROI& r) {
  // Bytes that hold pixels, rounded up so that a partly used last byte is filled too: 11 pixels of
  // 1 bit give (11 + 7) / 8 = 2, and 7 pixels of 24 bits give 21. Row padding beyond that is left
  // alone.
  const int bytes = (r.GetWidth() * r.GetBitsPerPixel() + 7) / 8;
  for (int y = 0; y < r.GetHeight(); ++y) {
    auto* row = static_cast<unsigned char*>(r.GetGenericImagePtr(0, y));
    for (int i = 0; i < bytes; ++i) row[i] = static_cast<unsigned char>((i * 37 + y * 11) & 0xFF);
  }
}

template <class Img>
void Save(const char* dir, const char* name, Img& image, short type) {
  std::string path = g_root + "/" + dir + "/" + name;
  // A failed save is only reported; the remaining seeds are still written and the exit code stays
  // 0.
  if (YSaveImage(&image, path.c_str(), type) != 0) std::fprintf(stderr, "could not write %s\n", path.c_str());
}

// Writes the bytes exactly as given, for layouts built by hand. The folder must already exist,
// because ofstream does not create it.
void Raw(const char* dir, const char* name, const std::vector<unsigned char>& bytes) {
  std::ofstream out(g_root + "/" + dir + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  g_root = argv[1];
  for (const char* d : {"tiff", "bmp", "jpeg"}) std::filesystem::create_directories(g_root + "/" + d);
  YSetTraceMode(Y_TRACE_SILENT);

  YImageBW8 grey(9, 6);
  Fill(grey);
  grey.SetTitle("seed title");
  grey.SetAuthor("ab");
  grey.SetResolution(300.0f, 300.0f, &YUnit_inch);
  YImageBW16 deep(5, 4);
  Fill(deep);
  YImageC24 colour(7, 5);
  Fill(colour);
  colour.SetResolution(40.0f, 20.0f, &YUnit_mm);
  YImageBW1 bits(11, 3);
  Fill(bits);
  YImageC15 c15(3, 3);
  Fill(c15);
  YImageC16 c16(3, 3);
  Fill(c16);

  YSetTiffStripSize(8192);
  Save("tiff", "bilevel.tif", grey, 0);
  Save("tiff", "grey.tif", grey, 1);
  Save("tiff", "colour.tif", colour, 2);
  Save("tiff", "bilevel_packbits.tif", grey, 3);
  Save("tiff", "grey_packbits.tif", grey, 4);
  Save("tiff", "grey16.tif", deep, 1);
  Save("tiff", "bw1_packbits.tif", bits, 3);
  YSetTiffStripSize(20);  // several strips
  Save("tiff", "grey_strips.tif", grey, 1);
  Save("tiff", "colour_strips.tif", colour, 2);
  YSetTiffStripSize(8192);

  Save("bmp", "bw1.bmp", bits, 6);
  Save("bmp", "grey.bmp", grey, 7);
  Save("bmp", "colour.bmp", colour, 8);
  Save("bmp", "c15.bmp", c15, 8);
  Save("bmp", "c16.bmp", c16, 8);
  // Core header, 2 x 2, 24 bits; and a top-down 8-bit file.
  Raw("bmp", "core.bmp", {'B', 'M', 38, 0,  0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0, 0,  0,  2,  0, 2,
                          0,   1,   0,  24, 0, 1, 2, 3, 4, 5, 6,  0, 0, 7, 8,  9, 10, 11, 12, 0, 0});
  // The pixel offset is 54 + 4 * 256 = 1078. The height bytes FE FF FF FF are -2 in little-endian
  // order, and the negative sign marks the rows as stored top first.
  std::vector<unsigned char> topDown = {'B', 'M', 0, 0, 0, 0, 0, 0,    0,    0,    54,   4, 0, 0, 40,
                                        0,   0,   0, 2, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 8, 0};
  // Zero-fills the rest of the 54 header bytes and a palette of 256 four-byte entries, so the rows
  // appended next start exactly at offset 1078.
  topDown.resize(54 + 1024, 0);
  topDown.insert(topDown.end(), {1, 2, 0, 0, 3, 4, 0, 0});
  Raw("bmp", "top_down.bmp", topDown);

  YSetJpegQuality(50);
  Save("jpeg", "grey.jpg", grey, 10);
  Save("jpeg", "colour.jpg", colour, 11);
  return 0;
}
