// BGA model file fuzz target: the bytes are loaded as a model file into a
// model that already holds an array. A model that loads is drawn with its
// labels, edited, inspected over a small image and saved again.
#include <cstdint>
#include <cstdio>
#include <string>

#include "ScratchFile.h"
#include "Gdi.h"
#include "YBGA.h"
#include "YBaseImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  YSetTraceMode(Y_TRACE_SILENT);
  static const std::string path = lumarix_fuzz::ScratchPath("bga", ".bga");
  if (!lumarix_fuzz::WriteScratch(path, data, size)) return 0;
  YBGA m;
  m.AddArray(4, 4, 3, 3, 0, 0, 0);
  YOk();
  m.Load(path.c_str(), 1);
  if (YGetError() == 0) {
    HDC dc = lumarix::platform::CreateRasterDC(32, 32);
    m.DrawPackages(dc);
    for (unsigned i = 0; i < m.GetNumArrays() && i < 4; ++i) {
      m.SetCurrentArray(i);
      m.DrawArrayLabels(dc);
    }
    if (m.GetNumBalls() <= 4096) {
      YImageBW8 image(48, 40);
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x) image.SetPixel(static_cast<YBW8>(((x / 6 + y / 6) & 1) ? 200 : 30), x, y);
      m.Inspect(&image, nullptr);
      m.DrawClutter(dc);
      m.DrawExtraBalls(dc);
      m.SetCurrentArray(0);
      m.ToggleBall(0, 0);
    }
    DeleteDC(dc);
    m.Save((path + ".out").c_str(), 1);
    std::remove((path + ".out").c_str());
  }
  std::remove(path.c_str());
  return 0;
}
