// JPEG reader fuzz target: grey and colour destinations, and the 16-bit
// colour conversion.
#include "fuzz_load.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using lumarix_fuzz::Dest;
  lumarix_fuzz::LoadInto(data, size, {Dest::BW8, Dest::C24, Dest::C16});
  return 0;
}
