// Writes a grey test picture (a ramp with a bright frame and a dark disc)
// as an uncompressed grey TIFF:  yaccess_test_image OUT.tif
#include <cstdio>

#include "Orva.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.tif\n", argv[0]);
    return 2;
  }
  const int w = 320, h = 240;
  YImageBW8 image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int v = (x * 200) / w + 30;
      if (x < 4 || y < 4 || x >= w - 4 || y >= h - 4) v = 255;
      const int dx = x - 200, dy = y - 120;
      if (dx * dx + dy * dy < 50 * 50) v = 20;
      image.SetPixel(static_cast<YBW8>(v), x, y);
    }
  image.Save(argv[1], Y_FILE_FORMAT_GRAY_LEVEL_TIFF);
  return YGetError() == 0 ? 0 : 1;
}
