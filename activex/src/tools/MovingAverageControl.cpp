/*
 * Lets an automation host run a library moving average: the constructor binds names to lambdas
 * that forward to one embedded averager and turn library failures into failed calls. SetSize comes
 * first; then the host passes its frames to AverageSrc, or fills the frame behind SourcePointer
 * and calls Average. The buffer handle is shared by SourcePointer, SetSize and the destructor,
 * which release it so that it does not outlive the frame it describes.
 */
#include "module/Bind.h"
#include "roi/RoiControl.h"
#include "tools/ArgumentControls.h"

namespace lumarix::activex {

using namespace lumarix::com;

MovingAverageControl::MovingAverageControl() : Control(47) {
  Binder b(map_, Stem());
  b.Prop("Obj", [this](Args&) { return Self(); });
  b.Prop("EmbeddedObject", [this](Args&) { return EmbeddedHandle(&average_); });
  // The next source frame as a buffer handle (its bytes, row pitch included).
  b.Prop("SourcePointer", [this](Args&) {
    YImageBW8* src = average_.GetSrcImage();
    CheckLibraryError();
    if (!src) return Variant::I4(0);
    void* p = src->GetGenericImagePtr(0, 0);
    CheckLibraryError();
    // The old handle goes before a new one is registered, so the control owns at most one and a
    // host must read the property again for each frame.
    if (sourceHandle_) ReleaseHandle(sourceHandle_, HandleTag::Buffer);
    const std::size_t bytes = static_cast<std::size_t>(src->GetRowPitch()) * static_cast<std::size_t>(src->GetHeight());
    sourceHandle_ = p ? RegisterHandle(HandleTag::Buffer, {p, bytes, this}) : 0;
    return Variant::I4(static_cast<std::int32_t>(sourceHandle_));
  });
  b.Fn("SetSize", [this](Args& a) {
    // Released before the resize, which may replace the frame memory; the handle is gone even when
    // the new size is then refused.
    if (sourceHandle_) ReleaseHandle(sourceHandle_, HandleTag::Buffer);
    sourceHandle_ = 0;
    average_.SetSize(static_cast<unsigned>(a.I4(0)), a.I4(1), a.I4(2), a.Bool(3) ? 1 : 0);
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("GetSize", [this](Args& a) {
    unsigned period = 0;
    int w = 0, h = 0, internal = 0;
    average_.GetSize(period, w, h, internal);
    a.Out(0) = Variant::I4(static_cast<std::int32_t>(period));
    a.Out(1) = Variant::I4(w);
    a.Out(2) = Variant::I4(h);
    a.Out(3) = Variant::Bool(internal != 0);
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("Average", [this](Args& a) {
    YROIBW8* dst = RegionOf<BW8Traits>(a.Disp(0));
    if (!dst) TypeMismatch("Type mismatch (YBW8Image.Object or YBW8ROI.Object expected as DstImage)");
    average_.Average(dst);
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("AverageSrc", [this](Args& a) {
    YROIBW8* src = RegionOf<BW8Traits>(a.Disp(0));
    // The source is checked first, so with two wrong arguments the error names SrcImage.
    if (!src) TypeMismatch("Type mismatch (YBW8Image.Object or YBW8ROI.Object expected as SrcImage)");
    YROIBW8* dst = RegionOf<BW8Traits>(a.Disp(1));
    if (!dst) TypeMismatch("Type mismatch (YBW8Image.Object or YBW8ROI.Object expected as DstImage)");
    average_.Average(src, dst);
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("Reset", [this](Args&) {
    average_.Reset();
    return Variant();
  });
}

MovingAverageControl::~MovingAverageControl() {
  if (sourceHandle_) ReleaseHandle(sourceHandle_, HandleTag::Buffer);
}

}  // namespace lumarix::activex
