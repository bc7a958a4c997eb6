// A headless session through the colour tools, for the replay test:
//   yaccess_colour_session record DIR
//     runs the colour steps (SessionSteps.h: DIR/col.bmp through Get/Set
//     Component, White Balance, Colour Conversion and Adjust Gain/Offset, the
//     front-end's results saved as DIR/gui/<name>.bmp) and saves both scripts
//     as DIR/session.cpp and DIR/session.bas (the C++ one saves its results
//     into DIR/cpp/).
//   yaccess_colour_session compare DIR_A DIR_B
//     compares the pixels of the results in the two folders (G* grey, K* colour).
#include <cstdio>
#include <string>
#include <vector>

#include "SessionSteps.h"

using namespace lumarix::frontend::sessions;

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "record" && argc == 3) return RecordSession(argv[2], RunColourSessionSteps);
  if (mode == "compare" && argc == 4) {
    std::vector<ComparedFile> files;
    for (const char* name : {"G1", "G2", "G3", "G4", "K1", "K2", "K3", "K4", "K5"}) {
      const std::string file = std::string("/") + name + ".bmp";
      files.push_back({argv[2] + file, argv[3] + file,
                       name[0] == 'G' ? ComparedFile::How::GreyPixels : ComparedFile::How::ColourPixels, false});
    }
    return CompareFiles(files, false) == 0 ? 0 : 1;
  }
  std::fprintf(stderr, "usage: %s record DIR | compare DIR_A DIR_B\n", argv[0]);
  return 2;
}
