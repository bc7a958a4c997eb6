/*
 * Exposes one library convolution kernel to scripts: its scalar settings as properties built by
 * one shared helper, and its coefficients through a pair of methods that take two indices. Writes
 * check the library's error state and then set the modified flag.
 */
#include "module/Bind.h"
#include "tools/ArgumentControls.h"

namespace lumarix::activex {

using namespace lumarix::com;

KernelControl::KernelControl() : Control(30) {
  kernel_.SetAllocatedSize(0);
  YOk();
  Binder b(map_, Stem());
  // A property over a getter and setter of the kernel, checked.
  auto prop = [this, &b](const char* name, auto get, auto set, auto toValue, auto fromVariant) {
    b.Prop(
        name,
        [this, get, toValue](Args&) {
          const auto v = (kernel_.*get)();
          CheckLibraryError();
          return toValue(v);
        },
        [this, set, fromVariant](Args&, const Variant& v) {
          (kernel_.*set)(fromVariant(v));
          CheckLibraryError();
          SetModifiedFlag();
        });
  };
  auto shortValue = [](short v) { return Variant::I2(v); };
  // Values above 2147483647 read as negative numbers, and asUnsigned turns them back unchanged:
  // 4294967295 reads as -1, and writing -1 stores 4294967295.
  auto longValue = [](unsigned v) { return Variant::I4(static_cast<std::int32_t>(v)); };
  auto asShort = [](const Variant& v) { return ToI2(v); };
  auto asUnsigned = [](const Variant& v) { return static_cast<unsigned>(ToI4(v)); };
  prop("SizeX", &YKernel::GetSizeX, &YKernel::SetSizeX, shortValue, asShort);
  prop("SizeY", &YKernel::GetSizeY, &YKernel::SetSizeY, shortValue, asShort);
  prop(
      "Gain", &YKernel::GetGain, &YKernel::SetGain, [](float v) { return Variant::R4(v); },
      [](const Variant& v) { return ToR4(v); });
  prop("Offset", &YKernel::GetOffset, &YKernel::SetOffset, longValue, asUnsigned);
  // Read as a 32-bit value but written through the 16-bit conversion, since the kernel holds a
  // short.
  prop(
      "Rectifier", &YKernel::GetRectifier, &YKernel::SetRectifier, [](short v) { return Variant::I4(v); }, asShort);
  prop("OutsideValue", &YKernel::GetOutsideValue, &YKernel::SetOutsideValue, longValue, asUnsigned);
  b.Prop("Obj", [this](Args&) { return Self(); });
  b.Prop("EmbeddedObject", [this](Args&) { return EmbeddedHandle(&kernel_); });
  b.Fn("GetKernelData", [this](Args& a) {
    float v = 0;
    kernel_.GetKernelData(a.I4(0), a.I4(1), v);
    CheckLibraryError();
    // On failure the script's variable keeps its former value instead of receiving the initial 0.
    if (!YFailure()) a.Out(2) = Variant::R4(v);
    return Variant();
  });
  b.Fn("SetKernelData", [this](Args& a) {
    kernel_.SetKernelData(a.I4(0), a.I4(1), a.R4(2));
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
}

}  // namespace lumarix::activex
