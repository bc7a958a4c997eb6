// A headless session through the image operation and measuring dialogs
// (the operation steps of SessionSteps.h), for the replay test:
//   yaccess_operation_session OUT_DIR
// Writes OUT_DIR/session.cpp, OUT_DIR/session.bas, OUT_DIR/front-<name>.bmp;
// the built script writes OUT_DIR/script-<name>.bmp, the Visual Basic one
// OUT_DIR/vb-<name>.bmp.
#include <cstdio>

#include "SessionSteps.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  using namespace lumarix::frontend::sessions;
  return RecordSession(argv[1], RunOperationSessionSteps) == 0 ? 0 : 1;
}
