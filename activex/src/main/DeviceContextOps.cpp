// The main control's device contexts over images and the overlay colour.
#include "ImgArith.h"
#include "YDraw.h"
#include "image/ImageControl.h"
#include "main/MainArgs.h"

namespace lumarix::activex {

using namespace lumarix::com;

namespace {
// The one image drawing context the open/close members manage, and the
// image it belongs to: a close is refused for any other image.
struct OpenImageContext {
  std::uint32_t handle = 0;
  HDC dc = nullptr;
  void* image = nullptr;
  bool c24 = false;
};
OpenImageContext g_openImageDc;

// One context at a time; opening another while one is open is refused
// (library 1021) rather than leaving the first open for good.
template <class Tr>
Variant OpenImageDc(ImageControl<Tr>* control) {
  if (!control) return Variant::I4(0);
  if (g_openImageDc.handle) {
    YSetError(1021);
    return Variant::I4(0);
  }
  HDC dc = YOpenImageDC(&control->Embedded());
  if (!dc) return Variant::I4(0);
  g_openImageDc = {0, dc, &control->Embedded(), Tr::kClass == C24Traits::kClass};
  g_openImageDc.handle = RegisterHandle(HandleTag::DeviceContext, {dc, 0, &g_openImageDc});
  return Variant::I4(static_cast<std::int32_t>(g_openImageDc.handle));
}

// Only the image whose context is open may take its drawing back.
template <class Tr>
Variant CloseImageDc(ImageControl<Tr>* control) {
  if (!control) return Variant();
  if (!g_openImageDc.handle || g_openImageDc.image != &control->Embedded() ||
      g_openImageDc.c24 != (Tr::kClass == C24Traits::kClass)) {
    YSetError(1021);
    return Variant();
  }
  YCloseImageDC(&control->Embedded(), g_openImageDc.dc);
  ReleaseHandle(g_openImageDc.handle, HandleTag::DeviceContext);
  g_openImageDc = {};
  return Variant();
}
}  // namespace

std::uint32_t OpenImageDcHandle() { return g_openImageDc.handle; }

namespace mainops {

void BindDeviceContextOps(MainBinder& b) {
  // Handles, never addresses.
  b.Fn("OpenImageBW8DC", [](Args& a) { return OpenImageDc(ControlOf<BW8ImageControl>(a.Disp(0))); });
  b.Fn("OpenImageC24DC", [](Args& a) { return OpenImageDc(ControlOf<C24ImageControl>(a.Disp(0))); });
  b.Fn("CloseImageBW8DC", [](Args& a) { return CloseImageDc(ControlOf<BW8ImageControl>(a.Disp(0))); });
  b.Fn("CloseImageC24DC", [](Args& a) { return CloseImageDc(ControlOf<C24ImageControl>(a.Disp(0))); });

  b.Op("SetOverlayColor", [](Args& a) { ImgSetOverlayColor(Colour(a, 0)); });
  b.Op("GetOverlayColor", [](Args& a) {
    const YC24 c = ImgGetOverlayColor();
    a.Out(0) = Variant::I2(c.C0());
    a.Out(1) = Variant::I2(c.C1());
    a.Out(2) = Variant::I2(c.C2());
  });
}

}  // namespace mainops
}  // namespace lumarix::activex
