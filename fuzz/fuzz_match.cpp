// Matcher model-file fuzz target: the bytes are loaded as a model file into
// a matcher that already holds a pattern, then the loaded model is saved
// and its image pyramid learnt over a small image.
#include <cstdint>
#include <cstdio>
#include <string>

#include "ScratchFile.h"
#include "YMatch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  YSetTraceMode(Y_TRACE_SILENT);
  static const std::string path = lumarix_fuzz::ScratchPath("match", ".mch");
  if (!lumarix_fuzz::WriteScratch(path, data, size)) return 0;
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
