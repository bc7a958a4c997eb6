// Processor probe: which SIMD instruction sets this processor runs.
#pragma once

namespace lumarix::platform {

// True when the processor has the MMX feature bit (always on x86-64).
bool CpuHasMmx();
// SSE2 is the baseline of x86-64; SSSE3 and AVX2 are probed at run time.
// Every answer is probed once and cached, so these are cheap on hot paths.
bool CpuHasSse2();
bool CpuHasSsse3();
bool CpuHasAvx2();

}  // namespace lumarix::platform
