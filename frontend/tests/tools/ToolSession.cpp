// A headless session through the matching and finding tools (the tool
// steps of SessionSteps.h), for the replay test:
//   yaccess_tool_session OUT_DIR
// Writes OUT_DIR/session.cpp, OUT_DIR/session.bas, OUT_DIR/front-results.txt;
// the built script writes OUT_DIR/script-results.txt.
#include <cstdio>

#include "SessionSteps.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  using namespace lumarix::frontend::sessions;
  return RecordSession(argv[1], RunToolSessionSteps) == 0 ? 0 : 1;
}
