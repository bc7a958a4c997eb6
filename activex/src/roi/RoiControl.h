// The ROI controls (8-bit grey, 16-bit grey, colour): one library region
// attached under an image control or another ROI control of its pixel type,
// placed, read and written pixel by pixel, and drawn as a frame with drag
// handles over the image control at the top of its chain.
#pragma once
#include <memory>

#include "image/ImageControl.h"
#include "module/DrawAttributes.h"

namespace lumarix::activex {

template <class ImageTraits>
class RoiControl : public Control {
 public:
  using Pixel = typename ImageTraits::Pixel;
  using Roi = YROI<Pixel>;
  using ImageCtl = ImageControl<ImageTraits>;
  RoiControl();
  ~RoiControl() override;

  Roi& Embedded() { return roi_; }
  // The parent control while it lives and the region is still under it.
  Control* Parent() const;
  // The image control at the top of the chain of parents, or null.
  ImageCtl* TopImage() const;

 private:
  void BindMembers();
  void BindPlacement(Binder& b);
  void BindPixels(Binder& b);
  void BindDrawing(Binder& b);
  void SetParent(com::IDispatch* d);
  void Forget();
  bool Attached() const { return roi_.GetParent() != nullptr; }

  Roi roi_;
  std::shared_ptr<Control* const> parent_;  // weak: never keeps the parent alive
  DrawAttributes draw_;
};

using BW8RoiControl = RoiControl<BW8Traits>;
using BW16RoiControl = RoiControl<BW16Traits>;
using C24RoiControl = RoiControl<C24Traits>;

extern template class RoiControl<BW8Traits>;
extern template class RoiControl<BW16Traits>;
extern template class RoiControl<C24Traits>;

// The region or image behind an argument of the pixel type: a ROI control
// (tested first) or an image control; null for anything else.
template <class ImageTraits>
YROI<typename ImageTraits::Pixel>* RegionOf(com::IDispatch* d) {
  if (auto* r = ControlOf<RoiControl<ImageTraits>>(d)) return &r->Embedded();
  if (auto* i = ControlOf<ImageControl<ImageTraits>>(d)) return &i->Embedded();
  return nullptr;
}

// The image control a path or frame is drawn over: an image control of the
// pixel type itself, or the top of a ROI control's chain.
template <class ImageTraits>
ImageControl<ImageTraits>* ViewOf(com::IDispatch* d) {
  if (auto* i = ControlOf<ImageControl<ImageTraits>>(d)) return i;
  if (auto* r = ControlOf<RoiControl<ImageTraits>>(d)) return r->TopImage();
  return nullptr;
}

}  // namespace lumarix::activex
