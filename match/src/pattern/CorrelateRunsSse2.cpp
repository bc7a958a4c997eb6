// SSE2 body of the run correlation.
#include "pattern/CorrelateRunsImpl.h"

namespace lumarix::match::simd_sse2 {

void CorrelateRuns(const std::uint8_t* samples, const RunRef* runs, std::size_t count, const std::uint8_t* origin,
                   RunSums& sums) {
  CorrelateRunsBody<false>(samples, runs, count, origin, sums);
}

}  // namespace lumarix::match::simd_sse2
