// Calls the image library alone (its colour library comes with it).
#include <cstdio>

#include "YImage.h"

int main() {
  YImageBW8 a(8, 4), d(8, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) a.SetPixel(YBW8(static_cast<unsigned char>(x + 10 * y)), x, y);
  ImgOper(IMG_ADD, &a, YBW8(5), &d);
  const int got = d.GetPixel(7, 3);
  std::printf("YImg: %d\n", got);
  return got == 42 ? 0 : 1;
}
