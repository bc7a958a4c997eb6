// A headless session with the documents that record set-up lines (the
// documents steps of SessionSteps.h: a kernel edited in its form, one
// vector of each type), for the replay test:
//   yaccess_documents_session DIR
//     saves both scripts as DIR/session.cpp and DIR/session.bas, and what
//     each is to print (the kernel) as DIR/front-results.txt and
//     DIR/front-vb.txt.
#include <cstdio>

#include "SessionSteps.h"

int main(int argc, char** argv) {
  using namespace lumarix::frontend::sessions;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  return RecordSession(argv[1], RunDocumentsSessionSteps) == 0 ? 0 : 1;
}
