// A program built with nothing but `pkg-config --cflags --libs lumarix`:
// it uses the image library's headers and code through the installed tree.
#include <cstdio>

#include "Orva.h"
#include "YImage.h"

int main() {
  YSetTraceMode(Y_TRACE_SILENT);
  YImageBW8 a(8, 4), d(8, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) a.SetPixel(YBW8(static_cast<unsigned char>(x + 10 * y)), x, y);
  ImgOper(IMG_ADD, &a, YBW8(5), &d);
  const int got = d.GetPixel(7, 3);
  std::printf("Lumarix %s through pkg-config: %d\n", YGetVersion(), got);
  return got == 42 && !YFailure() ? 0 : 1;
}
