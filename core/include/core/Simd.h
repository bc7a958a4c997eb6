// The one place that knows which vector code runs.
//
// Every family with vector bodies keeps a plain reference worker beside one
// body per instruction set; each body lives in its own source file named
// <Family>Sse2.cpp, <Family>Ssse3.cpp or <Family>Avx2.cpp, which the build
// compiles with that set's flags (lumarix_library in cmake/). The algorithm
// files carry no target attributes or intrinsics. At run time an operation
// asks Active() for the level and picks its worker from that.
#pragma once
#include <cstddef>

namespace lumarix::core::simd {

enum class Level { kPlain = 0, kSse2 = 1, kAvx2 = 2 };

// The widest level this processor runs (SSE2 is the x86-64 baseline).
Level Best();
// What operations use: kPlain while the MMX flag (YGetMMX) is clear, else
// Best() limited by the test cap below.
Level Active();
// True when the processor has SSSE3 byte shuffles; 128-bit bodies that need
// them run only then, and otherwise leave the row to the plain worker.
bool HasSsse3();

// Test override: the widest level Active() may answer. Forcing kSse2 on an
// AVX2 processor runs the SSE2 bodies over every width; kAvx2 (the default)
// removes the cap. The processor's own limit always holds.
void SetCap(Level cap);
Level Cap();

// Stores past the caches save the reads of destination lines about to be
// overwritten. They pay only when one call touches (reads plus writes) more
// memory than the caches hold (16 MiB or more), and change no result.
inline constexpr std::size_t kStreamBytes = std::size_t{16} << 20;
inline bool UseStreaming(std::size_t bytesTouched) { return bytesTouched >= kStreamBytes; }
// Streaming stores are unordered: an operation that used them calls this
// once after its last row.
void StreamFence();

}  // namespace lumarix::core::simd
