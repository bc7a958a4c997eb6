// Writes the matcher model seeds of fuzz/corpus/match/: files saved by the
// library itself (no pattern, grey and colour patterns, don't-care and
// search settings) and a version-1 body.
// Usage: fuzz_make_match_corpus <corpus folder>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "YMatch.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/match";
  std::filesystem::create_directories(dir);
  YSetTraceMode(Y_TRACE_SILENT);
  YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);

  YMatch empty;
  empty.Save((dir + "/empty.mch").c_str());

  YImageBW8 grey(20, 14);
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 20; ++x) grey.SetPixel(static_cast<YBW8>((x * x + 5 * y) % 250), x, y);
  YMatch g;
  g.SetMinReducedArea(16);
  g.SetMinAngle(-15.0f);
  g.SetMaxAngle(15.0f);
  g.SetMinScale(0.9f);
  g.SetMaxScale(1.1f);
  g.SetInterpolate(1);
  g.SetMaxPositions(2);
  g.SetMaxInitialPositions(6);
  g.LearnPattern(&grey);
  g.Save((dir + "/grey.mch").c_str());

  // Fractional degree angles (once reloaded one float step off).
  YMatch a;
  a.SetMinAngle(-7.3f);
  a.SetMaxAngle(33.333f);
  a.Save((dir + "/fractional_angles.mch").c_str());

  YMatch d;
  d.SetDontCareThreshold(60);
  d.SetMinReducedArea(8);
  d.SetCorrelationMode(Y_MATCH_OFFSET_NORMALIZED);
  d.SetContrastMode(MCH_CONTRAST_ANY);
  d.LearnPattern(&grey);
  d.Save((dir + "/dontcare.mch").c_str());

  YImageC24 colour(9, 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      YC24 p;
      p.b[0] = static_cast<unsigned char>(x * 25), p.b[1] = static_cast<unsigned char>(y * 30),
      p.b[2] = static_cast<unsigned char>(x * y * 3);
      colour.SetPixel(p, x, y);
    }
  YMatch c;
  c.SetMinReducedArea(12);
  c.LearnPattern(&colour);
  c.Save((dir + "/colour.mch").c_str());

  // A version-1 file: the header of version 1 and a body without the
  // contrast field.
  if (std::FILE* f = std::fopen((dir + "/version1.mch").c_str(), "wb")) {
    YWriteObjectHeader(f, Y_OBJECT_MATCH, 1);
    g.Serialize(f, 1, 1);
    std::fclose(f);
  }
  const Y_ERRORS saved = YGetError();

  // Damaged copies of the grey model: cut inside the pattern rows, an image
  // body claiming 65536 x 65536 pixels, and learnt planes of 7.
  std::FILE* in = std::fopen((dir + "/grey.mch").c_str(), "rb");
  std::vector<unsigned char> bytes(4096);
  bytes.resize(in ? std::fread(bytes.data(), 1, bytes.size(), in) : 0);
  if (in) std::fclose(in);
  auto write = [&](const char* name, const std::vector<unsigned char>& b) {
    if (std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb")) {
      std::fwrite(b.data(), 1, b.size(), f);
      std::fclose(f);
    }
  };
  if (bytes.size() > 120) {
    write("cut.mch", std::vector<unsigned char>(bytes.begin(), bytes.begin() + 120));
    auto huge = bytes;
    huge[76] = huge[77] = huge[80] = huge[81] = 0;
    huge[78] = huge[82] = 1;
    write("huge.mch", huge);
    auto planes = bytes;
    planes[20] = 7;
    write("planes.mch", planes);
  }
  return saved == 0 ? 0 : 1;
}
