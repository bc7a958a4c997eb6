// Writes the seed shape files of fuzz/corpus/shapes through the library's
// own writer: fuzz_make_shape_corpus <corpus folder>. Each seed is one
// byte picking the receiving class (see fuzz_shapes.cpp) and the file.
#include <cstdio>
#include <string>
#include <vector>

#include "YShape.h"

namespace {

void Seed(const std::string& dir, const char* name, unsigned char pick, YShape& s, int daughters) {
  const std::string tmp = dir + "/.tmp";
  s.Save(tmp.c_str(), daughters);
  std::vector<unsigned char> bytes{pick};
  if (std::FILE* f = std::fopen(tmp.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
  }
  std::remove(tmp.c_str());
  if (std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string dir = std::string(argv[1]) + "/shapes";
  YSetTraceMode(Y_TRACE_SILENT);
  YPointShape p(1, 2);
  Seed(dir, "point", 0, p, 1);
  YLineShape l(0, 0, 5, 0.1f);
  l.SetName("line");
  Seed(dir, "line", 1, l, 1);
  YCircleShape c(YPoint(0, 0), 8, 0, 0.25f);
  Seed(dir, "arc", 2, c, 1);
  YWorldShape w;
  Seed(dir, "world", 6, w, 1);
  // A frame carrying a two-dimensional rectangle lattice of wedges, each
  // with a point below it, and a list of other shapes.
  auto* root = new YFrameShape(1, 2, 0.1f, 2, 10, 20);
  root->SetName("root");
  auto* r = new YRectangleShape(0, 0, 10, 4, 0.05f);
  r->Attach(root);
  r->SetAllocated(1, 0);
  r->SetIndexed(3, 2);
  r->SetAutoArrange(1, 0);
  for (unsigned i : {0u, 3u, 5u}) {
    auto* wd = new YWedgeShape(YPoint(1, 1), 8, 2, 0.1f, 0.125f);
    wd->AttachIndexed(r, i);
    wd->SetAllocated(1, 0);
    auto* pt = new YPointShape(i, 1);
    pt->Attach(wd);
    pt->SetAllocated(1, 0);
  }
  auto* cs = new YCircleShape(YPoint(0, 0), YPoint(4, 0), 0);
  cs->Attach(root);
  cs->SetAllocated(1, 0);
  Seed(dir, "tree", 3, *root, 1);
  Seed(dir, "rectangle_lattice", 4, *r, 1);
  YWedgeShape wedge(0, 0, 20, -5, 0, 1);
  wedge.SetIndexed(2, 2);
  Seed(dir, "wedge_slots", 5, wedge, 1);
  YPointMeasure pg(5, 5);
  pg.SetTolerance(4, 0.1f);
  Seed(dir, "point_gauge", 7, pg, 1);
  // A point gauge whose segment reaches two billion pixels either side of
  // the image (its profile was once sized to the whole segment).
  YPointMeasure huge(12, 12);
  huge.SetTolerance(2.0e9f, 0);
  Seed(dir, "point_gauge_huge_segment", 7, huge, 1);
  YLineMeasure lg;
  lg.Set(YLine(YPoint(10, 10), 12, 0.1f));
  lg.SetSamplingStep(1);
  Seed(dir, "line_gauge", 8, lg, 1);
  YCircleMeasure cg;
  cg.Set(YCircle(YPoint(12, 12), 16, 0, 1));
  cg.SetSamplingStep(1);
  Seed(dir, "circle_gauge", 9, cg, 1);
  YRectangleMeasure rg;
  rg.Set(YRectangle(YPoint(12, 12), 10, 6, 0.05f));
  rg.SetSamplingStep(1);
  Seed(dir, "rectangle_gauge", 10, rg, 1);
  YWedgeMeasure wg;
  wg.Set(YWedge(YPoint(12, 12), 16, -6, 0, 1));
  wg.SetSamplingStep(1);
  Seed(dir, "wedge_gauge", 11, wg, 1);
  // Ball-grid-array shapes: a ball, and a component holding a staggered
  // array and a plain one.
  YBGABall ball(1, 2, 0.75f);
  ball.SetDiagnostic(BGA_PITCH_DIAGNOSTIC, 1);
  Seed(dir, "bga_ball", 12, ball, 1);
  auto* comp = new YBGAComponent(0, 0, 12, 12, 0);
  comp->YShape::SetIndexed(2u);
  for (unsigned k = 0; k < 2; ++k) {
    auto* a = new YBGAArray;
    a->SetAllocated(1, 0);
    a->AttachIndexed(comp, k);
    a->Set(YPoint(k * 2.0f, 0), 4, 2, 0);
    a->SetIndexed(3, 2);
    a->SetAutoArrange(1, 0);
    a->SetStaggered(k == 0);
    for (unsigned i = 0; i < 6; ++i) {
      if (k == 0 && (i / 2 + i % 2) % 2) continue;
      auto* b = new YBGABall(0, 0, 0.75f);
      b->SetAllocated(1, 0);
      b->AttachIndexed(a, i);
    }
    if (k == 1) Seed(dir, "bga_array", 13, *a, 1);
  }
  Seed(dir, "bga_component", 14, *comp, 1);
  delete comp;
  delete root;
  return 0;
}
