// Image controls: image files (Load and Save, and the older LoadFile and
// SaveFile of the drawing classes).
#include "image/ImageControl.h"

namespace lumarix::activex {

using namespace lumarix::com;

template <class Tr>
void ImageControl<Tr>::BindFileMembers(Binder& b) {
  auto save = [this](Args& a) {
    image_.Save(a.Text(0).c_str(), static_cast<IMAGE_FILE_TYPES>(a.I2(1)));
    return Checked(Variant());
  };
  auto load = [this](Args& a) {
    BufferChanging();
    const IMAGE_FILE_TYPES t = image_.Load(a.Text(0).c_str());
    BufferChanged();
    const Y_ERRORS code = YGetError();
    UpdateBoth();  // shows or hides both bars by EnableScrollBars
    YSetError(code);
    CheckLibraryError();
    Mod();
    return Variant::I2(static_cast<std::int16_t>(t));
  };
  b.Fn("Load", load);
  b.Fn("Save", save);
  if constexpr (Tr::kDrawing) {
    b.Fn("LoadFile", load);
    b.Fn("SaveFile", save);
  }
}

LUMARIX_IMAGE_CONTROL_BINDING(BindFileMembers)

}  // namespace lumarix::activex
