// Writes the BGA model seeds through the library's own writer into
// <corpus folder>/bga: fuzz_make_bga_corpus <corpus folder>.
#include <string>

#include "YBGA.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string dir = std::string(argv[1]) + "/bga";
  YSetTraceMode(Y_TRACE_SILENT);
  {
    // One component: a full array with a hole and a staggered one.
    YBGA m;
    m.SetPackageName("seed");
    m.AddArray(5, 5, 6, 6, -1, 0, 0);
    m.ToggleBall(2, 2);
    m.AddArray(3, 3, 4, 4, 2, 1, 1);
    m.Save((dir + "/single").c_str(), 1);
  }
  {
    // A regular 2 x 2 grid of components.
    YBGA m;
    m.AddArray(2, 2, 3, 3, 0, 0, 0);
    m.SetNumComponents(2, 2);
    m.SetComponentPitches(8, 0);
    m.ArrangeDaughters();
    m.Save((dir + "/regular").c_str(), 1);
  }
  {
    // Three components placed by hand.
    YBGA m;
    m.AddArray(1, 1, 2, 1, 0, 0, 0);
    m.SetNumComponents(3);
    m.SetCurrentComponent(2);
    m.SetComponentCenter(4, -3);
    m.Save((dir + "/irregular").c_str(), 1);
  }
  return 0;
}
