// The inner loop of the correlation: over every run of a resampled pattern,
// the image bytes I paired with the samples P give SI = sum I, SII = sum I*I
// and SIP = sum I*P. The plain worker is the reference; the vector bodies
// give the same sums and never read an image byte outside a run.
#pragma once
#include <cstddef>
#include <cstdint>

namespace lumarix::match {

struct RunRef {
  std::uint32_t begin;  // first sample (index into the sample buffer)
  std::uint32_t end;    // one past the last sample
  std::int32_t offset;  // byte offset of the run's first pixel from the origin
};

struct RunSums {
  std::uint64_t si = 0, sii = 0, sip = 0;
};

// Chooses the body by the active vector level.
void CorrelateRuns(const std::uint8_t* samples, const RunRef* runs, std::size_t count, const std::uint8_t* origin,
                   RunSums& sums);
using CorrelateRunsFn = void (*)(const std::uint8_t*, const RunRef*, std::size_t, const std::uint8_t*, RunSums&);
// The body of the active vector level, for loops that call it many times.
CorrelateRunsFn CorrelateRunsForLevel();
void CorrelateRunsPlain(const std::uint8_t* samples, const RunRef* runs, std::size_t count, const std::uint8_t* origin,
                        RunSums& sums);

namespace simd_sse2 {
void CorrelateRuns(const std::uint8_t* samples, const RunRef* runs, std::size_t count, const std::uint8_t* origin,
                   RunSums& sums);
}
namespace simd_avx2 {
void CorrelateRuns(const std::uint8_t* samples, const RunRef* runs, std::size_t count, const std::uint8_t* origin,
                   RunSums& sums);
}

}  // namespace lumarix::match
