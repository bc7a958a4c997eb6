// Writes a grey test picture (a ramp with a bright frame and a dark disc):
//   yaccess_test_image OUT.tif            320 x 240, uncompressed grey TIFF
//   yaccess_test_image OUT.bmp            320 x 240, 8-bit BMP
//   yaccess_test_image OUT W H            W x H: a diagonal ramp ((x + y) / 8 + 16, every
//                                         256th row and column white), format by extension
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Orva.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: %s OUT.tif|OUT.bmp [WIDTH HEIGHT]\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  const bool bmp = out.size() > 4 && out.compare(out.size() - 4, 4, ".bmp") == 0;
  const bool sized = argc == 4;
  const int w = sized ? std::atoi(argv[2]) : 320, h = sized ? std::atoi(argv[3]) : 240;
  if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return 2;
  YImageBW8 image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int v;
      if (sized) {
        v = (x % 256 == 0 || y % 256 == 0) ? 255 : ((x + y) / 8 + 16) % 240;
      } else {
        v = (x * 200) / w + 30;
        if (x < 4 || y < 4 || x >= w - 4 || y >= h - 4) v = 255;
        const int dx = x - 200, dy = y - 120;
        if (dx * dx + dy * dy < 50 * 50) v = 20;
      }
      image.SetPixel(static_cast<YBW8>(v), x, y);
    }
  image.Save(out.c_str(), bmp ? Y_FILE_FORMAT_BMP : Y_FILE_FORMAT_GRAY_LEVEL_TIFF);
  return YGetError() == 0 ? 0 : 1;
}
