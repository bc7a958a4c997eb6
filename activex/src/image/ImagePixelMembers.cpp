// Image controls: pixel access and pixel buffers shared with scripts and
// other images.
#include "image/ImageControl.h"

namespace lumarix::activex {

using namespace lumarix::com;

// The pixel at (x, y), with the coordinates checked before any address is
// used; null with the library error set otherwise.
template <class Tr>
typename ImageControl<Tr>::Pixel* ImageControl<Tr>::PixelAt(std::int32_t x, std::int32_t y) {
  YOk();
  if (image_.Void()) {
    YSetError(1400);
    return nullptr;
  }
  return PixelInside(image_, x, y) ? static_cast<Pixel*>(image_.GetGenericImagePtr(x, y)) : nullptr;
}

// A foreign buffer becomes the image's pixels when it holds the image's
// rows and is not this image's own; a live image lending it knows.
template <class Tr>
void ImageControl<Tr>::BorrowBuffer(std::int32_t handle) {
  const auto entry = ResolveHandle(static_cast<std::uint32_t>(handle), HandleTag::Buffer);
  if (!entry) TypeMismatch("Type mismatch (pixel buffer handle expected as NewValue)");
  const std::uint64_t row = (static_cast<std::uint64_t>(image_.GetWidth()) * Tr::kBits + 31) / 32 * 4;
  if (row * static_cast<std::uint64_t>(image_.GetHeight()) > entry->size ||
      entry->owner == static_cast<const void*>(static_cast<ImageControlBase*>(this))) {
    YSetError(1011);
    return;
  }
  BufferChanging();
  image_.SetImagePtr(entry->target, 0);
  if (ImageControlBase::IsLive(entry->owner)) {
    auto* owner = const_cast<ImageControlBase*>(static_cast<const ImageControlBase*>(entry->owner));
    if (owner != this) {
      lender = owner;
      owner->borrowers.push_back(this);
    }
  }
  BufferChanged();
}

template <class Tr>
void ImageControl<Tr>::BindPixelMembers(Binder& b) {
  b.Fn("GetImagePointer", [this](Args& a) { return Checked(Variant::I4(PixelHandle(a.I4(0), a.I4(1)))); });
  b.Fn("SetImagePointer", [this](Args& a) {
    Changed([&] { BorrowBuffer(a.I4(0)); });
    return Variant();
  });
  b.Fn("GetPixel", [this](Args& a) {
    Pixel* p = PixelAt(a.I4(0), a.I4(1));
    CheckLibraryError();
    if (p) PixelToArgs(*p, a, 2);
    return Variant();
  });
  b.Fn("SetPixel", [this](Args& a) {
    Pixel* p = PixelAt(a.I4(0), a.I4(1));
    CheckLibraryError();
    if (p) *p = PixelFromArgs<Pixel>(a, 2);
    Mod();
    return Variant();
  });
}

LUMARIX_IMAGE_CONTROL_BINDING(BindPixelMembers)
template ImageControl<BW8Traits>::Pixel* ImageControl<BW8Traits>::PixelAt(std::int32_t, std::int32_t);
template ImageControl<BW16Traits>::Pixel* ImageControl<BW16Traits>::PixelAt(std::int32_t, std::int32_t);
template ImageControl<C24Traits>::Pixel* ImageControl<C24Traits>::PixelAt(std::int32_t, std::int32_t);
template void ImageControl<BW8Traits>::BorrowBuffer(std::int32_t);
template void ImageControl<BW16Traits>::BorrowBuffer(std::int32_t);
template void ImageControl<C24Traits>::BorrowBuffer(std::int32_t);

}  // namespace lumarix::activex
