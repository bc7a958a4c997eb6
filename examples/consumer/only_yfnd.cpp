// Calls the pattern finder alone (its shape and image libraries come with it).
#include <cmath>
#include <cstdio>

#include "YFind.h"

int main() {
  YFind finder;
  finder.SetAngleTolerance(15);
  std::printf("YFnd: angle tolerance %g, learnt %d\n", finder.GetAngleTolerance(), finder.GetLearnt());
  return std::fabs(finder.GetAngleTolerance() - 15) < 1e-3 && !finder.GetLearnt() ? 0 : 1;
}
