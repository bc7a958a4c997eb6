// Calls the automation module alone (the dispatch layer, settings store and
// image libraries come with it). Prints the module's own file, so that a
// caller can check which tree it was loaded from.
#include <cstdio>

#include "LumarixModule.h"

int main() {
  const std::string path = lumarix::activex::ModulePath();
  std::printf("%s\n", path.c_str());
  return path.find("libLUMARIX.so") != std::string::npos ? 0 : 1;
}
