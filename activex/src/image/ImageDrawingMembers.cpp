// Image controls of the drawing classes (BW8, C24): the shared drawing
// settings, shapes drawn on the image and drawing into another context.
#include "image/ImageControl.h"

namespace lumarix::activex {

using namespace lumarix::com;

template <class Tr>
void ImageControl<Tr>::BindDrawingMembers(Binder& b) {
  draw_.Bind(
      b, [this] { Mod(); }, true, true);
  auto shape = [this, &b](const char* name, int kind) {
    b.Fn(name, [this, kind](Args& a) {
      float v[5] = {};
      for (std::size_t i = 0; i < a.size(); ++i) v[i] = a.R4(i);
      DrawShape(kind, v);
      return Variant();
    });
  };
  shape("DrawLine", 0);
  shape("DrawBox", 1);
  shape("DrawCircle", 2);
  shape("DrawArc", 3);
  b.Fn("DrawToDC", [this](Args& a) {
    const auto entry = ResolveHandle(static_cast<std::uint32_t>(a.I4(0)), HandleTag::DeviceContext);
    if (!entry) TypeMismatch("Type mismatch (device context handle expected as hDC)");
    image_.Draw(static_cast<HDC>(entry->target), 1.0f, 1.0f);
    const Y_ERRORS code = YGetError();
    Refreshed();
    YSetError(code);
    return Checked(Variant());
  });
}

LUMARIX_IMAGE_CONTROL_BINDING(BindDrawingMembers)

}  // namespace lumarix::activex
