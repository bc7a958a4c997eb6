// Matcher model-file fuzz target: the bytes are loaded as a model file into
// a matcher that already holds a pattern, then the loaded model is saved
// and its image pyramid learnt over a small image.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "YMatch.h"

namespace {

const std::string& ScratchPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/lumarix_fuzz_match_" + std::to_string(::getpid()) + ".mch";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  YSetTraceMode(Y_TRACE_SILENT);
  const std::string& path = ScratchPath();
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  YImageBW8 pattern(16, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) pattern.SetPixel(static_cast<YBW8>(x * 13 + y * 7), x, y);
  YMatch m;
  m.LearnPattern(&pattern);
  m.Load(path.c_str());
  if (YGetError() == 0) {
    m.Save(path.c_str());
    YImageBW8 grey(40, 30);
    YImageC24 colour(40, 30);
    m.LearnImage(&grey);
    m.LearnImage(&colour);
    for (unsigned i = 0; i < m.GetNumReductions(); ++i) m.GetPattern(i);
  }
  std::remove(path.c_str());
  return 0;
}
