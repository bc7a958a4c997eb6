#include <cstdio>
#include "Orva.h"
int main() {
  std::printf("Lumarix %s\n", YGetVersion());
  YSetTraceMode(Y_TRACE_SILENT);
  YSetError(1403);
  std::printf("error %d: %s\n", YGetError(), YGetErrorText());
  return 0;
}
