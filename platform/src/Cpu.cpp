/*
 * Tells which x86 vector extensions the processor offers; on other architectures each answer is
 * false.
 */
#include "Cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace lumarix::platform {

// Each answer is probed once and kept: the row workers ask on every row.
#if defined(__x86_64__) || defined(__i386__)

bool CpuHasMmx() {
  static const bool has = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    // Leaf 1 reports MMX in bit 23 of EDX; a processor without that leaf counts as having none.
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    return (d & (1u << 23)) != 0;
  }();
  return has;
}

bool CpuHasSse2() {
#if defined(__x86_64__)
  // SSE2 belongs to the x86-64 baseline, so only 32-bit builds need to probe.
  return true;
#else
  static const bool has = __builtin_cpu_supports("sse2");
  return has;
#endif
}

bool CpuHasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

bool CpuHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

#else

bool CpuHasMmx() { return false; }
bool CpuHasSse2() { return false; }
bool CpuHasSsse3() { return false; }
bool CpuHasAvx2() { return false; }

#endif

}  // namespace lumarix::platform
