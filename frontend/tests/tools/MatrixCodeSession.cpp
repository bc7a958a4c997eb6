// A headless session through the matrix-code tool (MatrixCodeSessionSteps.h), for the
// replay test:
//   yaccess_mxc_session OUT_DIR
// Writes OUT_DIR/session.cpp and OUT_DIR/session.bas, the front-end's figures as
// OUT_DIR/front-results.txt and its reader file as OUT_DIR/front-saved.MXC.
#include <cstdio>

#include "SessionSteps.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  using namespace lumarix::frontend::sessions;
  return RecordSession(argv[1], RunMatrixCodeFamily) == 0 ? 0 : 1;
}
