// A headless session through the point, line and circle measurement tools
// (the measurement steps of SessionSteps.h), for the replay test:
//   yaccess_measure_session OUT_DIR
// Writes OUT_DIR/session.cpp, OUT_DIR/session.bas and
// OUT_DIR/front-results.txt; the built C++ script appends its own results
// to OUT_DIR/script-results.txt.
#include <cstdio>

#include "SessionSteps.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  using namespace lumarix::frontend::sessions;
  return RecordSession(argv[1], RunMeasureSessionSteps) == 0 ? 0 : 1;
}
