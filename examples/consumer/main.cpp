/*
 * Exits 0 only for version 6.0.0 with the set error reported as a failure.
 */
#include <cstdio>
#include <cstring>

#include "Orva.h"

int main() {
  YSetTraceMode(Y_TRACE_SILENT);
  YSetError(1403);
  std::printf("Lumarix %s: %s\n", YGetVersion(), YGetErrorText());
  return std::strcmp(YGetVersion(), "6.0.0") == 0 && YFailure() ? 0 : 1;
}
