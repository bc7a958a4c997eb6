// Image controls: the library image's own members (title, placement, sizes,
// calibration, colour system, pitches, identity, sizing methods).
#include "image/ImageControl.h"

namespace lumarix::activex {

using namespace lumarix::com;

// Exposes the library image's own properties and sizing methods to scripts, for all three pixel
// types. Reads of image values go through Checked, which looks for a library error once the value
// has been fetched. Title, placement, colour system and calibration writes go through Changed,
// which applies the change, checks for an error and then marks the control modified. Placement and
// size changes also sit between BufferChanging and BufferChanged, because buffers lent out earlier
// become stale.
template <class Tr>
void ImageControl<Tr>::BindLibraryMembers(Binder& b) {
  b.Prop(
      "Title",
      [this](Args&) {
        const char* t = image_.GetTitle();
        return Checked(Variant::Str(t ? t : ""));
      },
      [this](Args&, const Variant& v) { Changed([&] { image_.SetTitle(ToText(v).c_str()); }); });
  auto placement = [this, &b](const char* name, int (YGenericROI::*get)() const, void (YROI<Pixel>::*set)(int)) {
    b.Prop(
        name, [this, get](Args&) { return Checked(Variant::I4((image_.*get)())); },
        [this, set](Args&, const Variant& v) {
          Changed([&] {
            BufferChanging();
            (image_.*set)(ToI4(v));
            // Comes before Changed's error check, so a library error raised there cannot skip it.
            BufferChanged();
          });
        });
  };
  placement("ImageOrgX", &YGenericROI::GetOrgX, &YROI<Pixel>::SetOrgX);
  placement("ImageOrgY", &YGenericROI::GetOrgY, &YROI<Pixel>::SetOrgY);
  placement("ImageWidth", &YGenericROI::GetWidth, &YROI<Pixel>::SetWidth);
  placement("ImageHeight", &YGenericROI::GetHeight, &YROI<Pixel>::SetHeight);
  auto read = [this, &b](const char* name, Variant (*fn)(Image&)) {
    b.Prop(name, [this, fn](Args&) { return Checked(fn(image_)); });
  };
  read("BitsPerPixel", [](Image& i) { return Variant::I4(i.GetBitsPerPixel()); });
  read("PlanesPerPixel", [](Image& i) { return Variant::I4(i.GetPlanesPerPixel()); });
  read("DataType", [](Image& i) { return Variant::I2(static_cast<std::int16_t>(i.GetDataType())); });
  read("TotalOrgX", [](Image& i) { return Variant::I4(i.GetTotalOrgX()); });
  read("TotalOrgY", [](Image& i) { return Variant::I4(i.GetTotalOrgY()); });
  read("TotalWidth", [](Image& i) { return Variant::I4(i.GetTotalWidth()); });
  read("TotalHeight", [](Image& i) { return Variant::I4(i.GetTotalHeight()); });
  // A 0 by 0 image reports 0 without asking the library for a pitch; with only one side 0, such as
  // 0 by 5, GetRowPitch is still called.
  read("RowPitch", [](Image& i) { return Variant::I4(i.GetWidth() == 0 && i.GetHeight() == 0 ? 0 : i.GetRowPitch()); });
  read("ColPitch", [](Image& i) { return Variant::I4(i.GetColPitch()); });
  BindCalibration(b);
  b.Prop(
      "ColorSystem", [this](Args&) { return Checked(Variant::I2(static_cast<std::int16_t>(image_.GetColorSystem()))); },
      [this](Args&, const Variant& v) {
        Changed([&] { image_.SetColorSystem(static_cast<Y_COLOR_SYSTEM>(ToI2(v))); });
      });
  b.Prop("Obj", [this](Args&) { return Self(); });
  b.Prop("EmbeddedObject", [this](Args&) { return EmbeddedHandle(&image_); });

  b.Fn("SameSize", [this](Args& a) {
    auto* other = ControlOf<ImageControl<Tr>>(a.Disp(0));
    if (!other)
      TypeMismatch(std::string("Type mismatch (") + Kind() + "Image.Object or " + Kind() + "ROI.Object expected)");
    // The script gets True when the library's SameSize returns 0. Void below works the other way
    // round: nonzero gives True.
    return Variant::Bool(image_.SameSize(&other->image_) == 0);
  });
  b.Fn("SetSize", [this](Args& a) {
    BufferChanging();
    image_.SetSize(a.I4(0), a.I4(1));
    BufferChanged();
    return Checked(Variant());
  });
  b.Fn("Void", [this](Args&) { return Variant::Bool(image_.Void() != 0); });
}

// Pixel dimensions and resolution: read, change one value, write back.
template <class Tr>
void ImageControl<Tr>::BindCalibration(Binder& b) {
  // Width, height and unit travel together in the library calls, so changing one value means
  // passing the other two back. Assigning 2 to PixelWidth on an image with 1 by 1 pixels writes 2
  // by 1 in the same unit.
  auto dims = [this, &b](const char* name, int which, bool resolution) {
    auto get = [this, resolution](float& w, float& h, YMeasurementUnit*& u) {
      if (resolution) image_.GetResolution(w, h, u);
      else image_.GetPixelDimensions(w, h, u);
    };
    b.Prop(
        name,
        [get, which](Args&) {
          float w = 0, h = 0;
          YMeasurementUnit* u = nullptr;
          get(w, h, u);
          return Checked(Variant::R4(which == 0 ? w : h));
        },
        [this, get, which, resolution](Args&, const Variant& v) {
          float w = 0, h = 0;
          YMeasurementUnit* u = nullptr;
          get(w, h, u);
          // A failed read could leave w and h at their initial 0, so the error is raised before
          // those values can be written back.
          if (resolution) CheckLibraryError();
          (which == 0 ? w : h) = ToR4(v);
          Changed([&] {
            if (resolution) image_.SetResolution(w, h, u);
            else image_.SetPixelDimensions(w, h, u);
          });
        });
  };
  dims("PixelWidth", 0, false);
  dims("PixelHeight", 1, false);
  dims("HorizontalPixelsPerUnit", 0, true);
  dims("VerticalPixelsPerUnit", 1, true);
  b.Prop(
      "PixelUnit",
      [this](Args&) {
        float w = 0, h = 0;
        YMeasurementUnit* u = nullptr;
        image_.GetPixelDimensions(w, h, u);
        return Checked(Variant::I2(UnitCode(u)));
      },
      [this](Args&, const Variant& v) {
        float w = 0, h = 0;
        YMeasurementUnit* u = nullptr;
        image_.GetPixelDimensions(w, h, u);
        CheckLibraryError();
        const std::int16_t code = ToI2(v);
        // kUnits has 14 entries, so a code such as 14 or -1 leaves the unit as it was. Width and
        // height go back as read, without rescaling: a width of 2 is passed on as 2 under the new
        // unit.
        if (code >= 0 && code <= 13) image_.SetPixelDimensions(w, h, kUnits[code]);
        Mod();
      });
}

// The header declares the three classes as extern templates and the definitions are in this source
// file, so these instantiations are what callers elsewhere link to.
LUMARIX_IMAGE_CONTROL_BINDING(BindLibraryMembers)
LUMARIX_IMAGE_CONTROL_BINDING(BindCalibration)

}  // namespace lumarix::activex
