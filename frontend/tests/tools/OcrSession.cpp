// A headless session through the character-recognition tool (the OCR steps
// of SessionSteps.h), for the replay test:
//   yaccess_ocr_session DIR
// Writes DIR/session.cpp, DIR/session.bas and DIR/front-text.txt (the text
// the tool read); the built C++ script writes what it reads as
// DIR/script-text.txt.
#include <cstdio>

#include "SessionSteps.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  using namespace lumarix::frontend::sessions;
  return RecordSession(argv[1], RunOcrSessionSteps) == 0 ? 0 : 1;
}
