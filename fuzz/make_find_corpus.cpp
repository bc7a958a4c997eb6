// Writes the seed corpus of the finder target: a saved model (with and
// without a don't-care image, named with daughters), cuts of it, one with a
// NaN angle, and both vector files.
#include <cstdio>
#include <string>
#include <vector>

#include "YError.h"
#include "YFind.h"

namespace {

std::vector<unsigned char> Read(const std::string& p) {
  std::vector<unsigned char> b;
  if (std::FILE* f = std::fopen(p.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) b.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
  }
  return b;
}

void Write(const std::string& p, const std::vector<unsigned char>& b, std::size_t n) {
  if (std::FILE* f = std::fopen(p.c_str(), "wb")) {
    std::fwrite(b.data(), 1, n < b.size() ? n : b.size(), f);
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const std::string dir = argv[1];
  YImageBW8 image(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) image.SetPixel(static_cast<YBW8>((x * 7919u + y * 104729u) * 2654435761u >> 24), x, y);
  YROIBW8 pattern(&image, 6, 4, 20, 24);
  YFind f;
  f.SetCoarseStage(1);
  f.Learn(&pattern);
  f.Save((dir + "/model.fnd").c_str());
  const auto model = Read(dir + "/model.fnd");
  Write(dir + "/model_cut_header.fnd", model, 12);
  Write(dir + "/model_cut_fields.fnd", model, 60);
  Write(dir + "/model_cut_image.fnd", model, model.size() / 2);
  // The finder's own fields start after the point shape's body (45 bytes
  // for an unnamed finder without daughters); the angle bias is the
  // seventh. A file once cast a NaN angle to an integer.
  auto nan = model;
  const unsigned char quietNaN[4] = {0x00, 0x00, 0xC0, 0x7F};
  for (int i = 0; i < 4; ++i) nan[45 + 24 + i] = quietNaN[i];
  Write(dir + "/model_nan_angle.fnd", nan, nan.size());
  YImageBW8 dc(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) dc.SetPixel(static_cast<YBW8>(x < 20 ? 255 : 0), x, y);
  YFind g;
  g.SetCoarseStage(1);
  g.Learn(&pattern, &dc);
  g.Save((dir + "/model_dontcare.fnd").c_str());
  // A named finder with a point and a circle below it, saved with them.
  g.SetName("part");
  g.SetLabeled(1, 0);
  auto* p = new YPointShape(3, 4);
  p->SetName("tip");
  p->Attach(&g);
  p->SetAllocated(1, 0);
  auto* c = new YCircleShape(5, 5, 4, 0, 1);
  c->Attach(&g);
  c->SetAllocated(1, 0);
  g.Save((dir + "/model_named_daughters.fnd").c_str(), 1);
  f.Find(&image);
  f.GetPositions().Save((dir + "/positions.vec").c_str());
  f.GetLevel(0).FeaturePoints.Save((dir + "/points.vec").c_str());
  const auto points = Read(dir + "/points.vec");
  Write(dir + "/points_cut.vec", points, points.size() - 7);
  return YGetError() == 0 ? 0 : 2;
}
