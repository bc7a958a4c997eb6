// Image arguments of the tool controls: the region behind an 8-bit grey
// image or ROI control, else behind a colour one, handed to a call of the
// matching pixel type.
#pragma once
#include "roi/RoiControl.h"

namespace lumarix::activex {

inline constexpr const char* kGreyOrColourSource =
    "Type mismatch (YC24/BW8Image.Object or YC24/BW8ROI.Object expected as SrcImage)";

// Calls call(region) with the grey region, else the colour one; anything
// else raises `refusal` before any call.
template <class Call>
void WithGreyOrColour(com::IDispatch* d, const char* refusal, Call call) {
  if (auto* grey = RegionOf<BW8Traits>(d)) return call(grey);
  if (auto* colour = RegionOf<C24Traits>(d)) return call(colour);
  TypeMismatch(refusal);
}

}  // namespace lumarix::activex
