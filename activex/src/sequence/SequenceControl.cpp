#include "sequence/SequenceControl.h"

#include "image/ImageControl.h"
#include "module/Forward.h"

namespace lumarix::activex {

using namespace lumarix::com;

namespace {
// The image behind a grey or colour image control (not a ROI) handed to
// `call`; anything else raises `refusal` first.
template <class Call>
void WithImage(IDispatch* d, const char* refusal, Call call) {
  if (auto* grey = ControlOf<BW8ImageControl>(d)) return call(&grey->Embedded());
  if (auto* colour = ControlOf<C24ImageControl>(d)) return call(&colour->Embedded());
  TypeMismatch(refusal);
}
}  // namespace

// This class has neither Obj nor EmbeddedObject.
SequenceControl::SequenceControl() : Control(49) {
  Binder b(map_, Stem());
  auto modified = [this] { SetModifiedFlag(); };
  using S = YImageSequence;
  auto number = [this, &b, modified](const char* name, int (S::*get)() const, void (S::*set)(int)) {
    Forward(
        b, name, [this, get] { return Variant::I4((sequence_.*get)()); },
        [this, set](const Variant& v) { (sequence_.*set)(ToI4(v)); }, modified);
  };
  number("NumRate", &S::GetNumRate, &S::SetNumRate);
  number("DenomRate", &S::GetDenomRate, &S::SetDenomRate);
  number("DataRate", &S::GetDataRate, &S::SetDataRate);
  number("KeyFrameRate", &S::GetKeyFrameRate, &S::SetKeyFrameRate);
  number("CompressionQuality", &S::GetCompressionQuality, &S::SetCompressionQuality);
  number("ImageWidth", &S::GetWidth, &S::SetWidth);
  number("ImageHeight", &S::GetHeight, &S::SetHeight);
  Forward(
      b, "ImageType", [this] { return Variant::I4(sequence_.GetImageType()); },
      [this](const Variant& v) { sequence_.SetImageType(static_cast<Y_IMAGE_TYPES>(ToI2(v))); }, modified);
  Forward(
      b, "State", [this] { return Variant::I4(sequence_.GetState()); },
      [this](const Variant& v) { sequence_.SetState(static_cast<Y_STATE>(ToI2(v))); }, modified);
  Forward(
      b, "FlipImage", [this] { return Variant::Bool(sequence_.GetFlipImage() != 0); },
      [this](const Variant& v) { sequence_.SetFlipImage(ToBool(v) ? 1 : 0); }, modified);
  Forward(
      b, "CodecFourcc", [this] { return Variant::I4(static_cast<std::int32_t>(sequence_.GetCodecFourcc())); },
      [this](const Variant& v) { sequence_.SetCodecFourcc(static_cast<unsigned>(ToI4(v))); }, modified);
  ForwardGet(b, "Count", [this] { return Variant::I4(sequence_.GetCount()); });
  b.Prop("Position", nullptr, [this](Args&, const Variant& v) {
    sequence_.SetPosition(ToI4(v));
    CheckLibraryError();
    SetModifiedFlag();
  });

  b.Fn("Seek", [this](Args& a) {
    sequence_.Seek(a.I4(0));
    CheckLibraryError();
    return Variant();
  });
  b.Fn("AddImage", [this](Args& a) {
    WithImage(a.Disp(0), "Type mismatch (YC24/BW8Image.Object expected as SrcImage)",
              [this](auto* image) { sequence_.AddImage(image); });
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("GetImage", [this](Args& a) {
    WithImage(a.Disp(0), "Type mismatch (YC24/BW8Image.Object expected as DstImage)",
              [this](auto* image) { sequence_.GetImage(image); });
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("CloseFile", [this](Args&) {
    sequence_.CloseFile();
    CheckLibraryError();
    return Variant();
  });
  b.Fn("StartLoading", [this](Args& a) {
    sequence_.StartLoading(a.Text(0).c_str());
    CheckLibraryError();
    return Variant();
  });
  // The window handle is not a pointer a script can give: -1 (no options
  // dialog) or any other value, which asks for the dialog without a parent.
  b.Fn("StartSaving", [this](Args& a) {
    HWND parent = a.I4(1) == -1 ? reinterpret_cast<HWND>(~std::uintptr_t{0}) : nullptr;
    sequence_.StartSaving(a.Text(0).c_str(), parent);
    CheckLibraryError();
    return Variant();
  });
  // A frame from a buffer handle of this module, read no further than the
  // buffer it names; any other value reaches no memory.
  b.Fn("AddImageData", [this](Args& a) {
    const auto buffer = ResolveHandle(static_cast<std::uint32_t>(a.I4(0)), HandleTag::Buffer);
    if (buffer) sequence_.AddImageData(static_cast<unsigned char*>(buffer->target), buffer->size);
    else sequence_.AddImageData(nullptr, 0);
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
}

}  // namespace lumarix::activex
