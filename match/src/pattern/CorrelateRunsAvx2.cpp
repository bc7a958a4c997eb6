// AVX2 body of the run correlation: 32 bytes per step, the rest of each run
// in 128-bit steps.
#include "pattern/CorrelateRunsImpl.h"

namespace lumarix::match::simd_avx2 {

void CorrelateRuns(const std::uint8_t* samples, const RunRef* runs, std::size_t count, const std::uint8_t* origin,
                   RunSums& sums) {
  CorrelateRunsBody<true>(samples, runs, count, origin, sums);
}

}  // namespace lumarix::match::simd_avx2
