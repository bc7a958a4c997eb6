#include "core/Simd.h"

#include <emmintrin.h>

#include <atomic>

#include "Cpu.h"
#include "YTypes.h"

namespace lumarix::core::simd {
namespace {
std::atomic<int> g_cap{static_cast<int>(Level::kAvx2)};
}  // namespace

namespace {
// The processor's level, probed once. Reached directly from Active(), which
// vector code asks row by row: a call through the library's own exported
// Best() would go by its indirection table each time.
Level Probed() {
  static const Level level = platform::CpuHasAvx2() ? Level::kAvx2 : Level::kSse2;
  return level;
}
}  // namespace

Level Best() { return Probed(); }

Level Active() {
  if (!YGetMMX()) return Level::kPlain;
  const int best = static_cast<int>(Probed()), cap = g_cap.load(std::memory_order_relaxed);
  return static_cast<Level>(best < cap ? best : cap);
}

bool HasSsse3() { return platform::CpuHasSsse3(); }

void SetCap(Level cap) { g_cap.store(static_cast<int>(cap), std::memory_order_relaxed); }
Level Cap() { return static_cast<Level>(g_cap.load(std::memory_order_relaxed)); }

void StreamFence() { _mm_sfence(); }

}  // namespace lumarix::core::simd
