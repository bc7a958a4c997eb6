// A headless session through the threshold dialogs, for the replay test:
//   yaccess_threshold_session record DIR
//     runs the threshold steps (SessionSteps.h: DIR/src.bmp and DIR/col.bmp
//     thresholded through the Simple and Double pages and the colour dialog
//     into D1..D7, the front-end's results saved as DIR/gui/Dn.bmp) and saves
//     both scripts as DIR/session.cpp and DIR/session.bas (the C++ one saves
//     its results into DIR/cpp/).
//   yaccess_threshold_session compare DIR_A DIR_B
//     compares the pixels of Dn.bmp in the two folders.
#include <cstdio>
#include <string>
#include <vector>

#include "SessionSteps.h"

using namespace lumarix::frontend::sessions;

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "record" && argc == 3) return RecordSession(argv[2], RunThresholdSessionSteps);
  if (mode == "compare" && argc == 4) {
    std::vector<ComparedFile> files;
    for (int i = 1; i <= 7; ++i) {
      const std::string name = "/D" + std::to_string(i) + ".bmp";
      files.push_back({argv[2] + name, argv[3] + name, ComparedFile::How::GreyPixels, false});
    }
    return CompareFiles(files, false) == 0 ? 0 : 1;
  }
  std::fprintf(stderr, "usage: %s record DIR | compare DIR_A DIR_B\n", argv[0]);
  return 2;
}
