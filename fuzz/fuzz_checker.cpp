// Checker-file fuzz target: the bytes are loaded as a checker file into a
// checker attached to a small source; a loaded checker then registers the
// source, takes a learning step and is saved again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "YOCV.h"

namespace {

std::string ScratchPath(const char* suffix) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/lumarix_fuzz_checker_" + std::to_string(::getpid()) + suffix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  YSetTraceMode(Y_TRACE_SILENT);
  static const std::string in = ScratchPath(".in"), out = ScratchPath(".out");
  if (std::FILE* f = std::fopen(in.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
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
