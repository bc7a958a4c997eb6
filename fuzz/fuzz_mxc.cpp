// Matrix-code reader-file fuzz target: the bytes are written to a file and
// loaded into a reader, which then saves itself again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "YMatrixCode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  YSetTraceMode(Y_TRACE_SILENT);
  static const std::string path = "/tmp/lumarix_fuzz_mxc_" + std::to_string(::getpid()) + ".mxc";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  YMatrixCode reader(MXC_SIZE_10);
  YOk();
  reader.Load(path.c_str());
  if (YGetError() == 0) {
    reader.Save(path.c_str());
    YMatrixCode again;
    again.Load(path.c_str());
  }
  std::remove(path.c_str());
  return 0;
}
