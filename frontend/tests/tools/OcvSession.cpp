// A headless session through the character-verification tool (OcvSessionSteps.h), for the
// replay test:
//   yaccess_ocv_session OUT_DIR
// Writes OUT_DIR/session.cpp and OUT_DIR/session.bas, the front-end's inspection as
// OUT_DIR/front-ocv.txt.
#include <cstdio>

#include "SessionSteps.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  using namespace lumarix::frontend::sessions;
  return RecordSession(argv[1], RunOcvFamily) == 0 ? 0 : 1;
}
