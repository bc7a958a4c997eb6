// A headless session through the blob tool and the Make Min Max dialog (the
// blob steps of SessionSteps.h), for the replay test:
//   yaccess_blob_session OUT_DIR
// Writes OUT_DIR/session.cpp, OUT_DIR/session.bas, OUT_DIR/front-results.txt
// and OUT_DIR/front-<name>.bmp; the built script prints its figures and
// writes OUT_DIR/script-<name>.bmp.
#include <cstdio>

#include "SessionSteps.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  using namespace lumarix::frontend::sessions;
  return RecordSession(argv[1], RunBlobSessionSteps) == 0 ? 0 : 1;
}
