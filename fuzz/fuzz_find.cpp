// Finder file fuzz target: the bytes are loaded as a finder model file into
// a finder that already holds a model, and as both record-vector files.
// A model that loads is saved again and searched over a small image.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "YError.h"
#include "YFind.h"

namespace {

const std::string& ScratchPath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/lumarix_fuzz_find_" + std::to_string(::getpid()) + ".fnd";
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
  YImageBW8 image(40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      image.SetPixel(static_cast<YBW8>((x * 7919u + y * 104729u) * 2654435761u >> 24), x, y);
  YROIBW8 pattern(&image, 8, 6, 24, 28);
  YFind f;
  f.SetCoarseStage(1);
  f.Learn(&pattern);
  f.Load(path.c_str());
  if (YGetError() == 0 && f.GetLearnt()) {
    // Keep the search small whatever the file asked for.
    f.SetAngleTolerance(0);
    f.SetScaleTolerance(0);
    f.SetMaxInstances(2);
    f.Find(&image);
    f.Save((path + ".out").c_str());
    std::remove((path + ".out").c_str());
  }
  YOk();
  YVectorTemplate<YFeaturePoint> points;
  points.Load(path.c_str());
  YVectorTemplate<YFindPosition> positions;
  positions.Load(path.c_str());
  YOk();
  std::remove(path.c_str());
  return 0;
}
