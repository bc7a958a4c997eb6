// Matcher model-file fuzz target: the bytes are loaded as a model file into
// a matcher that already holds a pattern, then the loaded model is saved
// and its image pyramid learnt over a small image. Angles must come back
// bit for bit in degrees.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
  // In degrees, the file's own unit, angles pass through a load and a save
  // bit for bit.
  YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
  m.Load(path.c_str());
  if (YGetError() == 0) {
    m.Save(path.c_str());
    if (size >= 36) {
      unsigned char saved[36];
      std::FILE* f = std::fopen(path.c_str(), "rb");
      if (f && std::fread(saved, 1, 36, f) == 36) {
        for (int at : {28, 32}) {
          float in;
          std::memcpy(&in, data + at, 4);
          if (in == in && std::memcmp(saved + at, data + at, 4) != 0) std::abort();
        }
      }
      if (f) std::fclose(f);
    }
    YImageBW8 grey(40, 30);
    YImageC24 colour(40, 30);
    m.LearnImage(&grey);
    m.LearnImage(&colour);
    for (unsigned i = 0; i < m.GetNumReductions(); ++i) m.GetPattern(i);
  }
  std::remove(path.c_str());
  return 0;
}
