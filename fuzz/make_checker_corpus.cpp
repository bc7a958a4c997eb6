// Writes the checker seeds through the library itself:
//   fuzz_make_checker_corpus fuzz/corpus/checker
#include <string>

#include "YOCV.h"

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  const std::string dir = argv[1];
  YImageBW8 src(160, 128);
  // The cast keeps only the low byte, so the pattern wraps: x = 30, y = 2 gives 270 ^ 10 = 260,
  // stored as 4.
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 160; ++x) *src.GetImagePtr(x, y) = static_cast<unsigned char>((x * 9) ^ (y * 5));
  YChecker fresh;
  fresh.Attach(&src);
  fresh.SetTolerance(4, 4);
  // Saved before Register and Learn, so this seed carries the attached state and tolerances with
  // nothing learnt yet.
  fresh.Save((dir + "/attached").c_str());
  fresh.SetNormalize(OCV_NORMALIZE_NONE);
  fresh.Register();
  fresh.Learn(OCV_LEARN_RMS_DEVIATION);
  fresh.Learn(OCV_LEARN_RMS_DEVIATION);
  fresh.Learn(OCV_LEARN_READY);
  fresh.Save((dir + "/learnt").c_str());
  YChecker detached;
  detached.Save((dir + "/detached").c_str());
  return YGetError() == 0 ? 0 : 1;
}
