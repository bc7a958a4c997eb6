// Recognition font-file fuzz target: the bytes are loaded as a font into a
// recognition object that already holds a font; a loaded font is then used
// (pattern distances, reading a small image) and saved again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ScratchFile.h"
#include "YOCR.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  YSetTraceMode(Y_TRACE_SILENT);
  static const std::string in = lumarix_fuzz::ScratchPath("ocrfont", ".in"),
                           out = lumarix_fuzz::ScratchPath("ocrfont", ".out");
  if (!lumarix_fuzz::WriteScratch(in, data, size)) return 0;
  YOCR ocr;
  ocr.AddPattern();
  if (ocr.Load(in.c_str()) == 0) {
    const int n = ocr.GetNumPatterns();
    for (int i = 0; i < n && i < 8; ++i) ocr.PatternDistance(i, n - 1 - i);
    YImageBW8 img(64, 48);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) *img.GetImagePtr(x, y) = static_cast<unsigned char>(x * 5 ^ y * 3);
    ocr.AddChar(2, 2, 40, 40);
    char text[4];
    ocr.ReadText(&img, 3, OCR_ALL_CLASSES, text);
    ocr.Save(out.c_str());
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
  return 0;
}
