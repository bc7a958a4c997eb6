// Processor probe: which SIMD instruction sets this processor runs.
#pragma once

namespace lumarix::platform {

// True when the processor has the MMX feature bit (always on x86-64).
bool CpuHasMmx();
// SSE2 is the baseline of x86-64; AVX2 is probed at run time.
bool CpuHasSse2();
bool CpuHasAvx2();

}  // namespace lumarix::platform
