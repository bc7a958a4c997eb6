// Helpers of the tool-control tests: texts and codes of failed calls,
// dispatch arguments, and image controls filled from a function.
#pragma once
#include <vector>

#include "AxTestSupport.h"
#include "YOCR.h"
#include "image/ImageControl.h"

namespace axtest {

// A library reader set up as the OCR tests set up the control (threshold,
// character sizes, noise, spacing, a 5x7 font), with the characters of the
// source segmented.
inline void SegmentAsTheTestsDo(YOCR& ocr, YROIBW8* src) {
  ocr.SetThreshold(128);
  ocr.SetMinCharWidth(2);
  ocr.SetMinCharHeight(2);
  ocr.SetNoiseArea(2);
  ocr.SetCharSpacing(2);
  ocr.NewFont(5, 7);
  ocr.BuildObjects(src);
  ocr.FindAllChars(src);
}

// The text of a failed call; the library keeps a raised failure for the
// next checking member, so it is cleared here as a host would.
inline std::string Text(const CallResult& r) {
  YOk();
  return ToNarrow(r.excep.bstrDescription);
}
inline std::uint32_t Code(const CallResult& r) {
  YOk();
  return static_cast<std::uint32_t>(r.excep.scode);
}
inline Variant D(const ComPtr<IDispatch>& d) { return Variant::Dispatch(d.get()); }
inline std::int32_t I(const Variant& v) { return ToI4(v); }

// A grey image control of the size with pixel (x, y) = f(x, y).
template <class F>
ComPtr<IDispatch> GreyImageOf(int cx, int cy, F f) {
  IDispatch* d = nullptr;
  EXPECT_EQ(CoCreateInstanceByProgID("ORVAX.YBW8ImageCtrl.1", &d), S_OK);
  auto img = ComPtr<IDispatch>::Adopt(d);
  Ok(Call(img.get(), "SetSize", {Variant::I4(cx), Variant::I4(cy)}));
  auto& e = lumarix::activex::ControlOf<lumarix::activex::BW8ImageControl>(img.get())->Embedded();
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x) *e.GetImagePtr(x, y) = static_cast<YBW8>(f(x, y));
  return img;
}

// Every pixel of a site's raster, to compare drawings.
inline std::vector<COLORREF> Raster(const Site& site, int cx, int cy) {
  std::vector<COLORREF> out;
  for (int y = 0; y < cy; ++y)
    for (int x = 0; x < cx; ++x) out.push_back(site.Pixel(x, y));
  return out;
}

}  // namespace axtest
