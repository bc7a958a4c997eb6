// Finder file fuzz target: the bytes are loaded as a finder model file into
// a finder that already holds a model, and as both record-vector files.
// A model that loads is saved again and searched over a small image.
#include <cstdint>
#include <cstdio>
#include <string>

#include "ScratchFile.h"
#include "YError.h"
#include "YFind.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  YSetTraceMode(Y_TRACE_SILENT);
  static const std::string path = lumarix_fuzz::ScratchPath("find", ".fnd");
  if (!lumarix_fuzz::WriteScratch(path, data, size)) return 0;
  YImageBW8 image(40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) image.SetPixel(static_cast<YBW8>((x * 7919u + y * 104729u) * 2654435761u >> 24), x, y);
  YROIBW8 pattern(&image, 8, 6, 24, 28);
  YFind f;
  f.SetCoarseStage(1);
  f.Learn(&pattern);
  // Odd sizes load the stored daughters too.
  const int daughters = static_cast<int>(size & 1);
  f.Load(path.c_str(), daughters);
  if (YGetError() == 0 && f.GetLearnt()) {
    // Keep the search small whatever the file asked for.
    f.SetAngleTolerance(0);
    f.SetScaleTolerance(0);
    f.SetMaxInstances(2);
    f.Find(&image);
    f.Save((path + ".out").c_str(), daughters);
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
