// TIFF reader fuzz target: every one-sample kind, colour, and a region.
#include "fuzz_load.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using lumarix_fuzz::Dest;
  lumarix_fuzz::LoadInto(data, size, {Dest::BW8, Dest::BW1, Dest::BW16, Dest::C24, Dest::C15, Dest::RegionBW8});
  return 0;
}
