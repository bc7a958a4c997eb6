// A headless session of the front-end, driven as a user would drive it,
// that saves both recorded scripts for the replay test:
//   yaccess_replay_session WORK_DIR
// It runs the replay steps (SessionSteps.h: WORK_DIR/source.tif loaded into
// a new image, a region made through the Roi Management dialog, the image
// saved as WORK_DIR/result.tif) with the scripts' lines wrapped in YTraceR,
// and saves the scripts as WORK_DIR/session.cpp and session.bas. Replaying
// either script must write the same result.tif.
#include <cstdio>

#include "SessionSteps.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s WORK_DIR\n", argv[0]);
    return 2;
  }
  using namespace lumarix::frontend::sessions;
  return RecordSession(argv[1], RunReplaySessionSteps, "YTRACER") == 0 ? 0 : 1;
}
