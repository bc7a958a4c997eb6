/*
 * Answers the probes from CPUID, a compiler built-in or the target architecture alone; targets
 * other than x86 report false.
 */
#include "Cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace lumarix::platform {

bool CpuHasMmx() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  // Zero means CPUID leaf 1 is unavailable, which counts as no MMX.
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  return (d & (1u << 23)) != 0;
#else
  return false;
#endif
}

bool CpuHasSse2() {
#if defined(__x86_64__)
  return true;
#elif defined(__i386__)
  return __builtin_cpu_supports("sse2");
#else
  return false;
#endif
}

bool CpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace lumarix::platform
