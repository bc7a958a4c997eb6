// Uses one call of every library through the umbrella header alone.
#include <cstdio>

#include "Lumarix.h"

int main() {
  YSetTraceMode(Y_TRACE_SILENT);
  YImageBW8 image(8, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) image.SetPixel(static_cast<unsigned char>(x < 3 || x > 5 ? 200 : 10), x, y);
  YImageC24 colour(8, 4);
  YImageBW8 plane(8, 4);
  ClrGetComponent(&colour, &plane, 0);  // colour
  if (YFailure()) return 1;
  YImageBW8 copy(8, 4);
  ImgCopy(&image, &copy);  // image processing
  YCodedImage blobs;       // blob analysis
  blobs.SetThreshold(100);
  if (ObjBuildObjects(&copy, &blobs) != 0 || blobs.GetNumObjects() != 2) return 1;
  if (ObjAnalyseObjects(&blobs, OBJ_AREA) != 0) return 1;
  int area = 0;
  blobs.GetObjectFeature(OBJ_AREA, 0, area);
  std::printf("%d objects, the first of %d pixels\n", blobs.GetNumObjects(), area);
  if (area != 12) return 1;
  YPointShape point;  // shapes
  YBGA package;       // ball-grid-array inspection
  if (package.GetNumComponents() != 1) return 1;
  YMatch matcher;  // pattern matching
  matcher.SetMaxPositions(1);
  YMeasure probe;  // measurement
  probe.SetPointPositionX(4), probe.SetPointPositionY(2), probe.SetPointHVTolerance(3);
  if (MsrFindPointAlongLine(&image, &probe) != 0) return 1;
  OPCImageBW8 grabbed;  // acquisition (no source assigned)
  if (grabbed.GetNumImages() != 3) return 1;
  return YFailure() ? 1 : 0;
}
