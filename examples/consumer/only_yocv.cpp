// Calls the verification library alone (blobs, matcher and images come with it).
#include <cstdio>

#include "YOCV.h"

int main() {
  YChecker checker;
  checker.SetTolerance(3, 4);
  std::printf("YOcv: tolerance %u x %u\n", checker.GetToleranceX(), checker.GetToleranceY());
  return checker.GetToleranceX() == 3 && checker.GetToleranceY() == 4 ? 0 : 1;
}
