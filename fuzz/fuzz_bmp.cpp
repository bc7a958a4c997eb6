// BMP reader fuzz target: every bit count's destination and the 16-bit
// colour conversions.
#include "fuzz_load.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using lumarix_fuzz::Dest;
  lumarix_fuzz::LoadInto(data, size, {Dest::BW1, Dest::BW8, Dest::C15, Dest::C16, Dest::C24, Dest::RegionBW8});
  return 0;
}
