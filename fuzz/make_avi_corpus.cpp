// Writes the AVI seeds that come from our own writer: one small sequence of
// each stored type, with either row order, into the folder given.
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "YSequence.h"

namespace {

template <class T>
void Write(const std::string& dir, const char* name, int w, int h, int frames, int flip) {
  std::mt19937 rng(7);
  YImageSequence seq(w, h, YPixelTraits<T>::kType);
  seq.SetFlipImage(flip);
  seq.StartSaving((dir + "/" + name).c_str(), reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)));
  YImage<T> img(w, h);
  for (int i = 0; i < frames; ++i) {
    for (int y = 0; y < h; ++y) {
      auto* row = static_cast<unsigned char*>(img.GetGenericImagePtr(0, y));
      for (int b = 0; b < img.GetRowPitch(); ++b) row[b] = static_cast<unsigned char>(rng());
    }
    seq.AddImage(&img);
  }
  seq.CloseFile();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  Write<int>(dir, "bw1.avi", 19, 3, 2, 1);
  Write<YBW8>(dir, "bw8_w10.avi", 10, 4, 3, 1);
  Write<YBW8>(dir, "bw8_noflip.avi", 5, 2, 2, 0);
  Write<YC15>(dir, "c15.avi", 6, 3, 2, 1);
  Write<YC24>(dir, "c24.avi", 7, 3, 2, 1);
  Write<YC24A>(dir, "c24a.avi", 4, 4, 2, 1);
  return 0;
}
