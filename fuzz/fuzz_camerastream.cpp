// Camera settings stream fuzz target: the bytes are a persisted stream of
// the camera control; an accepted one gives the 28 saved values.
#include <cstdint>
#include <cstdlib>

#include "YQuentaACL.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<lumarix::com::Variant> values;
  if (lumarix::grabber::ParseCameraSettings(data, size, &values) && values.size() != 28) std::abort();
  return 0;
}
