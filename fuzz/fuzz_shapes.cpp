// Shape files: the first byte picks the receiving shape class, the rest is
// the file. A loaded tree is then validated, drawn and saved again, so
// whatever a file can set up (lattices, arcs, names) is exercised too.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "Gdi.h"
#include "YBaseImage.h"
#include "YShape.h"

namespace {

YShape* Receiver(std::uint8_t pick) {
  switch (pick % 15) {
    case 0: return new YPointShape;
    case 1: return new YLineShape;
    case 2: return new YCircleShape;
    case 3: return new YFrameShape;
    case 4: return new YRectangleShape;
    case 5: return new YWedgeShape;
    case 6: return new YWorldShape;
    case 7: return new YPointMeasure;
    case 8: return new YLineMeasure;
    case 9: return new YCircleMeasure;
    case 10: return new YRectangleMeasure;
    case 11: return new YWedgeMeasure;
    case 12: return new YBGABall;
    case 13: return new YBGAArray;
    default: return new YBGAComponent;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  YSetTraceMode(Y_TRACE_SILENT);
  if (size < 1) return 0;
  static const std::string path = "/tmp/lumarix_fuzz_shape_" + std::to_string(getpid());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size > 1) std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  YShape* s = Receiver(data[0]);
  for (int daughters : {0, 1}) {
    YOk();
    s->Load(path.c_str(), daughters);
  }
  if (YGetError() == 0) {
    s->SetAutoArrange(1, 1);
    s->InvalidateWorld();
    s->ValidateWorld();
    // Sampling a gauge: only for a sane sample count (a file may ask for
    // millions of samples, which is slow but not wrong).
    auto* l = dynamic_cast<YLineMeasure*>(s);
    auto* c = dynamic_cast<YCircleMeasure*>(s);
    auto* r = dynamic_cast<YRectangleMeasure*>(s);
    auto* w = dynamic_cast<YWedgeMeasure*>(s);
    const bool sane = (!l || l->GetNumSamples() <= 4096) && (!c || c->GetNumSamples() <= 4096) &&
                      (!r || r->GetNumSamples() <= 4096) && (!w || w->GetNumSamples() <= 4096);
    HDC dc = lumarix::platform::CreateRasterDC(16, 16);
    s->Draw(dc, INS_DRAW_NOMINAL, 1);
    s->Draw(dc, INS_DRAW_MEASURED, 1);
    if (sane) {
      s->Draw(dc, INS_DRAW_SAMPLED_TOLERANCES, 0);
      YImageBW8 img(24, 24);
      s->SetActive(1, 0);
      s->Process(&img, 0);
    }
    DeleteDC(dc);
    s->Save(path.c_str(), 1);
  }
  delete s;
  std::remove(path.c_str());
  return 0;
}
