#include "YTypes.h"

#include "Cpu.h"

const YC24 YBlack24(0, 0, 0);
const YC24 YRed24(0, 0, 255);
const YC24 YGreen24(0, 255, 0);
const YC24 YBlue24(255, 0, 0);
const YC24 YCyan24(255, 255, 0);
const YC24 YMagenta24(255, 0, 255);
const YC24 YYellow24(0, 255, 255);
const YC24 YWhite24(255, 255, 255);
const YC24 YGray24(128, 128, 128);

namespace {
int& MmxFlag() {
  // Probed on first use, so no static-initialisation order can see it unset.
  static int flag = lumarix::platform::CpuHasMmx() && lumarix::platform::CpuHasSse2() ? 1 : 0;
  return flag;
}
[[maybe_unused]] const int g_probeAtLoad = MmxFlag();
}  // namespace

int YGetMMX() { return MmxFlag(); }
void YSetMMX(int flag) { MmxFlag() = flag; }
