// Checker-file fuzz target: the bytes are loaded as a checker file into a
// checker attached to a small source; a loaded checker then registers the
// source, takes a learning step and is saved again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ScratchFile.h"
#include "YOCV.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  YSetTraceMode(Y_TRACE_SILENT);
  static const std::string in = lumarix_fuzz::ScratchPath("checker", ".in"),
                           out = lumarix_fuzz::ScratchPath("checker", ".out");
  if (!lumarix_fuzz::WriteScratch(in, data, size)) return 0;
  YImageBW8 src(160, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 160; ++x) *src.GetImagePtr(x, y) = static_cast<unsigned char>((x * 9) ^ (y * 5));
  YChecker checker;
  checker.Attach(&src);
  checker.SetTolerance(4, 4);
  YOk();
  checker.Load(in.c_str());
  if (YGetError() == 0) {
    checker.Register();
    checker.Learn(OCV_LEARN_RMS_DEVIATION);
    checker.Learn(OCV_LEARN_READY);
    checker.Save(out.c_str());
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
  return 0;
}
