// The bag a property-bag fuzz target loads: its input decoded as a property
// set (the stream form containers keep named values in).
#pragma once
#include <cstdint>
#include <vector>

#include "Persist.h"

// False when the bytes are no property set.
inline bool BagFromBytes(const std::vector<std::uint8_t>& bytes, lumarix::com::PropertyBag* bag) {
  lumarix::com::Stream stream(bytes);
  lumarix::com::PropertySet set;
  if (lumarix::com::Failed(lumarix::com::ReadPropertySet(&stream, &set))) return false;
  for (const auto& [name, value] : set) bag->Write(name, value);
  return true;
}
