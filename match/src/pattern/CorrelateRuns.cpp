/*
 * Sums image bytes, their squares and their products with pattern samples over a list of runs,
 * using a plain loop or a vector body. A caller scoring many positions fetches the worker once,
 * while a single call dispatches each time. Results are added to the caller's sums, so a fresh
 * position needs zeroed ones.
 */
#include "pattern/CorrelateRuns.h"

#include "core/Simd.h"

namespace lumarix::match {

void CorrelateRunsPlain(const std::uint8_t* samples, const RunRef* runs, std::size_t count, const std::uint8_t* origin,
                        RunSums& sums) {
  std::uint64_t si = 0, sii = 0, sip = 0;
  for (std::size_t r = 0; r < count; ++r) {
    const std::uint8_t* p = samples + runs[r].begin;
    const std::uint8_t* q = origin + runs[r].offset;
    const std::uint32_t n = runs[r].end - runs[r].begin;
    std::uint64_t a = 0, b = 0, c = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint64_t v = q[i];
      a += v;
      b += v * v;
      c += v * p[i];
    }
    si += a;
    sii += b;
    sip += c;
  }
  sums.si += si;
  sums.sii += sii;
  sums.sip += sip;
}

CorrelateRunsFn CorrelateRunsForLevel() {
  switch (core::simd::Active()) {
    case core::simd::Level::kAvx2: return simd_avx2::CorrelateRuns;
    case core::simd::Level::kSse2: return simd_sse2::CorrelateRuns;
    // A level without its own vector body uses the plain loop.
    default: return CorrelateRunsPlain;
  }
}

void CorrelateRuns(const std::uint8_t* samples, const RunRef* runs, std::size_t count, const std::uint8_t* origin,
                   RunSums& sums) {
  CorrelateRunsForLevel()(samples, runs, count, origin, sums);
}

}  // namespace lumarix::match
