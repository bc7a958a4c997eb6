// Image controls: how the image is shown (zoom, pan, menu, overlay, scroll
// bars, cursor) and the window's own members.
#include <cmath>

#include "image/ImageControl.h"

namespace lumarix::activex {

using namespace lumarix::com;

// Binds the script properties that govern how an image control shows its image. Getters read the
// control's own state, while setters convert the incoming Variant and then store it or hand it to
// a helper such as SetZoom or SetOverlay. Pan, flag, overlay and cursor changes end by marking the
// control modified.
template <class Tr>
void ImageControl<Tr>::BindDisplayMembers(Binder& b) {
  b.Prop(
      "ZoomX", [this](Args&) { return Variant::R4(zoomX_); },
      [this](Args&, const Variant& v) { SetZoom(SB_HORZ, ToR4(v)); });
  b.Prop(
      "ZoomY", [this](Args&) { return Variant::R4(zoomY_); },
      [this](Args&, const Variant& v) { SetZoom(SB_VERT, ToR4(v)); });
  auto pan = [this, &b](const char* name, int bar) {
    b.Prop(
        name, [this, bar](Args&) { return Variant::R4(bar == SB_HORZ ? panX_ : panY_); },
        [this, bar](Args&, const Variant& v) {
          // ClampPan receives only the bar, so the value must already be in the field when it
          // runs. NaN and infinity are stored as 0, since NaN fails every ordered comparison a
          // clamp could make.
          const float p = ToR4(v);
          (bar == SB_HORZ ? panX_ : panY_) = std::isfinite(p) ? p : 0.0f;
          ClampPan(bar);
          Invalidate();
          Mod();
        });
  };
  pan("PanX", SB_HORZ);
  pan("PanY", SB_VERT);
  auto flag = [this, &b](const char* name, bool* field, bool scrollBars) {
    b.Prop(
        name, [field](Args&) { return Variant::Bool(*field); },
        [this, field, scrollBars](Args&, const Variant& v) {
          *field = ToBool(v);
          // Runs after the store, since the bars are shown or hidden by the new value.
          if (scrollBars) UpdateBoth();
          Mod();
        });
  };
  flag("EnableContextualMenu", &enableMenu_, false);
  flag("EnableScrollBars", &enableScrollBars_, true);
  b.Prop(
      "OverlayMode", [this](Args&) { return Variant::I2(overlayMode_); },
      [this](Args&, const Variant& v) {
        SetOverlay(ToI2(v));
        Mod();
      });
  b.Prop(
      "CursorMode", [this](Args&) { return Variant::I2(static_cast<std::int16_t>(cursorMode_)); },
      [this](Args&, const Variant& v) {
        cursorMode_ = ToI2(v);
        Mod();
      });
  // BW16 has kDrawing false, so it gets none of hDC, Refresh and hWnd.
  if constexpr (Tr::kDrawing) {
    // The handle stays valid until the next request or the control goes.
    b.Prop("hDC", [this](Args&) { return Variant::I4(HandOutWindowDC()); });
    b.Fn("Refresh", [this](Args&) {
      Refresh();
      return Variant();
    });
    b.Prop("hWnd", [this](Args&) { return Variant::I4(site_ ? static_cast<std::int32_t>(site_->WindowHandle()) : 0); });
  }
}

LUMARIX_IMAGE_CONTROL_BINDING(BindDisplayMembers)

}  // namespace lumarix::activex
