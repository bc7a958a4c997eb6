// Image arguments of the tool controls: the region behind an 8-bit grey
// image or ROI control, else behind a colour one, handed to a call of the
// matching pixel type; the zoom and pan of a grey display.
#pragma once
#include <string>

#include "roi/RoiControl.h"

namespace lumarix::activex {

// The region behind a grey image or ROI control; anything else (Nothing
// too) raises "Type mismatch (YBW8Image.Object or YBW8ROI.Object expected
// as <as>)".
inline YROIBW8* GreyRegion(com::IDispatch* d, const char* as) {
  YROIBW8* roi = RegionOf<BW8Traits>(d);
  if (!roi) TypeMismatch(std::string("Type mismatch (YBW8Image.Object or YBW8ROI.Object expected as ") + as + ")");
  return roi;
}

// The zoom and pan hit tests and drags use: those of a grey image control,
// or of the image control above a grey ROI control; zoom 1 and pan 0 for
// anything else (zoom Y 0 stands for zoom X).
struct DisplayView {
  float zx = 1, zy = 0, px = 0, py = 0;
};
inline DisplayView ViewFor(com::IDispatch* d) {
  auto* v = ViewOf<BW8Traits>(d);
  if (!v) return {};
  return {v->ZoomX(), v->ZoomY(), v->PanX(), v->PanY()};
}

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
