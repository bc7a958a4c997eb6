// Calibration loaders: the world record, landmark vector files and the
// geometry bodies. The first byte picks the loader, the rest is the file.
// After a successful read the model converts a few points, unwarps a small
// image and makes wedge and rectangle masks through it, so whatever a file
// can set up is exercised too.
#include <cstdint>
#include <cstdio>

#include "YBaseImage.h"
#include "YShape.h"

namespace {

std::FILE* Open(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::tmpfile();
  if (!f) return nullptr;
  if (size && std::fwrite(data, 1, size, f) != size) {
    std::fclose(f);
    return nullptr;
  }
  std::rewind(f);
  return f;
}

void Exercise(YWorld& w) {
  for (float v : {-1000.0f, 0.0f, 3.5f, 400.0f}) {
    const YPoint s = w.WorldToSensor(YPoint(v, -v));
    w.SensorToWorld(s);
  }
  YImageBW8 src(9, 7), dst(9, 7);
  for (int interpolate : {0, 1}) w.Unwarp(&src, &dst, interpolate);
}

// Region masks of a wedge and a rectangle through the loaded calibration,
// then the same after its mode word is set again (which runs Update).
void Masks(const YWorld& loaded) {
  YWorldShape world;
  static_cast<YWorld&>(world) = loaded;
  YWedgeShape wedge(YPoint(1, 2), 8, -2, 0, 0.25f);
  YRectangleShape rect(0, 0, 6, 4, 0.1f);
  wedge.Attach(&world);
  rect.Attach(&world);
  YImageBW8 img(24, 24);
  for (int pass = 0; pass < 2; ++pass) {
    wedge.SetupMask(&img);
    rect.SetupMask(&img);
    world.SetCalibrationModes(world.GetCalibrationModes());
    world.InvalidateWorld();
  }
  wedge.Detach();
  rect.Detach();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  YSetTraceMode(Y_TRACE_SILENT);
  if (size < 1) return 0;
  std::FILE* f = Open(data + 1, size - 1);
  if (!f) return 0;
  YOk();
  switch (data[0] % 3) {
    case 0: {
      YWorld w;
      w.Serialize(f, 0, 1);
      if (YGetError() == 0) Exercise(w), Masks(w);
      break;
    }
    case 1: {
      YWorld w;
      YObjectFileHeader h;
      if (YReadObjectHeader(f, h) && h.Matches(Y_OBJECT_VECTOR_LANDMARK, 1)) {
        w.GetLandmarks().Serialize(f, 0, 1);
        if (YGetError() == 0 && w.GetNumLandmarks() <= 4096) {
          w.RebuildGrid(1, 1, 0xFFFFFFFFu, YPoint(0, 0), 1);
          w.Calibrate(INS_SCALED | INS_SKEWED);
          YWorldShape shape;
          shape.GetLandmarks() = w.GetLandmarks();
          HDC dc = lumarix::platform::CreateRasterDC(16, 16);
          shape.DrawGrid(dc);
          DeleteDC(dc);
        }
      }
      break;
    }
    default: {
      YPoint p(0, 0);
      YFrame fr;
      YLine l;
      YRectangle r;
      YCircle c;
      YWedge w;
      p.Serialize(f, 0, 1), fr.Serialize(f, 0, 1), l.Serialize(f, 0, 1);
      r.Serialize(f, 0, 1), c.Serialize(f, 0, 1), w.Serialize(f, 0, 1);
      break;
    }
  }
  std::fclose(f);
  return 0;
}
