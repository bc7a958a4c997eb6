/*
 * Exposes one library region, roi_, to scripts by filling map_ with handlers that forward to it;
 * the property setters check the library's error state and then set the modified flag. The parent
 * link is held twice, in the library region and in the weak parent_, so attaching and detaching
 * must change both. Parent() answers only while both are set. TopImage() climbs from parent to
 * parent up to the image control, whose zoom, pan, window DC and pixel handles serve the drawing,
 * hit-test and pointer handlers.
 */
#include "roi/RoiControl.h"

#include <cstring>

namespace lumarix::activex {

using namespace lumarix::com;

namespace {
template <class Tr>
const char* MismatchText() {
  // Chosen at compile time from the pixel width; whatever is neither 8 nor 16 bits falls through
  // to the colour text.
  if constexpr (Tr::kBits == 8) return "Type mismatch (YBW8Image.Object or YBW8ROI.Object expected)";
  if constexpr (Tr::kBits == 16) return "Type mismatch (YBW16Image.Object or YBW16ROI.Object expected)";
  return "Type mismatch (YC24Image.Object or YC24ROI.Object expected)";
}

}  // namespace

template <class Tr>
RoiControl<Tr>::RoiControl() : Control(Tr::kClass + 7) {
  BindMembers();
}

template <class Tr>
RoiControl<Tr>::~RoiControl() = default;

template <class Tr>
Control* RoiControl<Tr>::Parent() const {
  // Two nulls are possible: parent_ is empty before an attach and after Forget(), and the shared
  // cell it points to can itself hold null.
  Control* p = parent_ ? *parent_ : nullptr;
  // The library detaches the region when its parent goes; the record then
  // means nothing.
  return p && Attached() ? p : nullptr;
}

template <class Tr>
typename RoiControl<Tr>::ImageCtl* RoiControl<Tr>::TopImage() const {
  // The walk starts at the parent, not at this control. For a region inside a region inside an
  // image, depth 0 sees the outer region and depth 1 returns the image. A broken link or a control
  // of another pixel type ends the walk with null, and the depth limit bounds it in any case.
  const Control* c = Parent();
  for (int depth = 0; c && depth < 4096; ++depth) {
    if (auto* img = dynamic_cast<const ImageCtl*>(c)) return const_cast<ImageCtl*>(img);
    auto* roi = dynamic_cast<const RoiControl*>(c);
    c = roi ? roi->Parent() : nullptr;
  }
  return nullptr;
}

template <class Tr>
void RoiControl<Tr>::Forget() {
  parent_.reset();
}

template <class Tr>
void RoiControl<Tr>::SetParent(IDispatch* d) {
  if (Attached()) {
    roi_.Detach();
    // Forgotten before the error check, so parent_ is already empty whatever the check does.
    Forget();
    CheckLibraryError();
  }
  // Needed even when nothing was attached: the library may have detached the region by itself,
  // leaving an old record in parent_. The old link is gone before the new argument is examined, so
  // a refused argument leaves the region without a parent.
  Forget();
  auto* target = ControlOf<Control>(d);
  Roi* parent = RegionOf<Tr>(d);
  if (!parent) TypeMismatch(MismatchText<Tr>());
  // The library refuses the region itself and anything below it (1415), so
  // no chain of parents can close into a circle.
  roi_.Attach(parent);
  CheckLibraryError();
  // target needs no null test here: RegionOf found a region or image control behind the same
  // argument.
  parent_ = target->Weak();
  SetModifiedFlag();
}

template <class Tr>
void RoiControl<Tr>::BindMembers() {
  // The binder is a local that ends with this method, so handlers capture this and copied values,
  // not the binder.
  Binder b(map_, Stem());
  b.Prop(
      "Title",
      [this](Args&) {
        const char* t = roi_.GetTitle();
        CheckLibraryError();
        return Variant::Str(t ? t : "");
      },
      [this](Args&, const Variant& v) {
        roi_.SetTitle(ToText(v).c_str());
        CheckLibraryError();
        SetModifiedFlag();
      });
  BindPlacement(b);
  BindPixels(b);
  // Decides only whether the members are bound. The explicit instantiations at the end compile
  // BindDrawing for each traits class, so its body must stay valid for all of them.
  if constexpr (Tr::kDrawing) BindDrawing(b);
  b.Prop("Obj", [this](Args&) { return Self(); });
  b.Prop("EmbeddedObject", [this](Args&) { return EmbeddedHandle(&roi_); });
}

template <class Tr>
void RoiControl<Tr>::BindPlacement(Binder& b) {
  auto placement = [this, &b](const char* name, int (YGenericROI::*get)() const, void (Roi::*set)(int)) {
    b.Prop(
        name,
        [this, get](Args&) {
          const int v = (roi_.*get)();
          CheckLibraryError();
          return Variant::I4(v);
        },
        [this, set](Args&, const Variant& v) {
          (roi_.*set)(ToI4(v));
          CheckLibraryError();
          SetModifiedFlag();
        });
  };
  placement("ROIOrgX", &YGenericROI::GetOrgX, &Roi::SetOrgX);
  placement("ROIOrgY", &YGenericROI::GetOrgY, &Roi::SetOrgY);
  placement("ROIWidth", &YGenericROI::GetWidth, &Roi::SetWidth);
  placement("ROIHeight", &YGenericROI::GetHeight, &Roi::SetHeight);
  // Without a parent the region's own value stands in for the total: an unattached region 64 wide
  // reports 64 for both ROIWidth and TotalWidth.
  auto total = [this, &b](const char* name, int (YGenericROI::*attached)(), int (YGenericROI::*own)() const) {
    b.Prop(name, [this, attached, own](Args&) {
      const int v = Attached() ? (roi_.*attached)() : (roi_.*own)();
      CheckLibraryError();
      return Variant::I4(v);
    });
  };
  total("TotalOrgX", &YGenericROI::GetTotalOrgX, &YGenericROI::GetOrgX);
  total("TotalOrgY", &YGenericROI::GetTotalOrgY, &YGenericROI::GetOrgY);
  total("TotalWidth", &YGenericROI::GetTotalWidth, &YGenericROI::GetWidth);
  total("TotalHeight", &YGenericROI::GetTotalHeight, &YGenericROI::GetHeight);
  // Reading goes through Parent(), so a parent that is gone or no longer holds the region reads as
  // a null object.
  b.Prop(
      "ParentImage",
      [this](Args&) {
        Control* p = Parent();
        return p ? Variant::Dispatch(p) : Variant::Dispatch(nullptr);
      },
      [this](Args&, const Variant& v) { SetParent(v.pdispVal.get()); });
  b.Prop(
      "ColorSystem",
      [this](Args&) {
        const auto cs = roi_.GetColorSystem();
        CheckLibraryError();
        return Variant::I4(cs);
      },
      [this](Args&, const Variant& v) {
        roi_.SetColorSystem(static_cast<Y_COLOR_SYSTEM>(ToI2(v)));
        CheckLibraryError();
        SetModifiedFlag();
      });
  b.Prop("RowPitch", [this](Args&) {
    if (!Attached()) return Variant::I4(0);
    // An empty region answers 0 without asking the library. Both sides must be 0 for that: a
    // region of 0 by 10 still gets the library's pitch.
    const int v = roi_.GetWidth() == 0 && roi_.GetHeight() == 0 ? 0 : roi_.GetRowPitch();
    CheckLibraryError();
    return Variant::I4(v);
  });
  b.Prop("ColPitch", [this](Args&) {
    if (!Attached()) return Variant::I4(0);
    const int v = roi_.GetColPitch();
    CheckLibraryError();
    return Variant::I4(v);
  });
  b.Fn("SameSize", [this](Args& a) {
    Roi* other = RegionOf<Tr>(a.Disp(0));
    // The comparison below dereferences other, so it relies on TypeMismatch not returning.
    if (!other) TypeMismatch(MismatchText<Tr>());
    return Variant::Bool(other->GetWidth() == roi_.GetWidth() && other->GetHeight() == roi_.GetHeight());
  });
  b.Fn("Detach", [this](Args&) {
    roi_.Detach();
    Forget();
    CheckLibraryError();
    return Variant();
  });
  b.Fn("SetSize", [this](Args& a) {
    roi_.SetSize(a.I4(0), a.I4(1));
    CheckLibraryError();
    return Variant();
  });
  b.Fn("SetPlacement", [this](Args& a) {
    roi_.SetPlacement(a.I4(0), a.I4(1), a.I4(2), a.I4(3));
    CheckLibraryError();
    return Variant();
  });
  // True when the library has no address for the region's first pixel.
  b.Fn("Void", [this](Args&) { return Variant::Bool(roi_.GetGenericImagePtr(0, 0) == nullptr); });
  b.Fn("Load", [this](Args& a) {
    const auto format = roi_.Load(a.Text(0).c_str());
    CheckLibraryError();
    SetModifiedFlag();
    return Variant::I4(format);
  });
  b.Fn("Save", [this](Args& a) {
    roi_.Save(a.Text(0).c_str(), static_cast<IMAGE_FILE_TYPES>(a.I4(1)));
    CheckLibraryError();
    return Variant();
  });
}

template <class Tr>
void RoiControl<Tr>::BindPixels(Binder& b) {
  // Pixel positions are checked against the region.
  auto inside = [this](int x, int y) { return PixelInside(roi_, x, y); };
  // The handle belongs to the image control at the top of the chain, so it
  // goes stale with that image's buffer, never outlives it.
  b.Fn("GetImagePointer", [this, inside](Args& a) {
    if (!Attached()) return Variant::I4(0);
    CheckLibraryError();
    if (!inside(a.I4(0), a.I4(1))) {
      CheckLibraryError();
      return Variant::I4(0);
    }
    void* p = roi_.GetGenericImagePtr(a.I4(0), a.I4(1));
    CheckLibraryError();
    ImageCtl* top = TopImage();
    // The result is 0 unless there is both a pixel address and an image control to lend it, so a
    // script can test for 0 before using the handle.
    return Variant::I4(p && top ? top->LendPixels(p) : 0);
  });
  b.Fn("GetPixel", [this, inside](Args& a) {
    Pixel p{};
    // The tests run in this order so that the position is checked only on an attached region with
    // pixels, and the copy happens only after every test has passed. Otherwise p stays zeroed and
    // the script receives zeros from argument 2 on.
    if (Attached() && roi_.GetGenericImagePtr(0, 0) && inside(a.I4(0), a.I4(1)))
      std::memcpy(&p, roi_.GetGenericImagePtr(a.I4(0), a.I4(1)), sizeof p);
    PixelToArgs(p, a, 2);
    CheckLibraryError();
    return Variant();
  });
  b.Fn("SetPixel", [this, inside](Args& a) {
    if (!Attached()) return Variant();
    CheckLibraryError();
    // The value is taken from the arguments before the position is tested, so it is converted even
    // when the point lies outside and nothing is written.
    const Pixel p = PixelFromArgs<Pixel>(a, 2);
    if (roi_.GetGenericImagePtr(0, 0) && inside(a.I4(0), a.I4(1)))
      std::memcpy(roi_.GetGenericImagePtr(a.I4(0), a.I4(1)), &p, sizeof p);
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
}

template <class Tr>
void RoiControl<Tr>::BindDrawing(Binder& b) {
  // draw_ binds its own members through the same binder; the lambda lets it set this control's
  // modified flag.
  draw_.Bind(
      b, [this] { SetModifiedFlag(); }, true, true);
  b.Fn("DrawFrame", [this](Args& a) {
    ImageCtl* top = TopImage();
    if (!top) return Variant();
    HDC dc = top->WindowDC();
    if (!dc) return Variant();
    HGDIOBJ oldPen = draw_.SelectPen(dc);
    HGDIOBJ oldBrush = draw_.SelectBrush(dc, draw_.fillColor);
    roi_.DrawFrame(dc, static_cast<Y_FRAME_POSITION>(a.I4(0)), a.Bool(1) ? 1 : 0, top->ZoomX(), top->ZoomY(),
                   top->PanX(), top->PanY());
    // The former pen and brush go back before the DC is released, so that draw_'s objects do not
    // stay selected in it.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    top->ReleaseWindowDC(dc);
    return Variant();
  });
  b.Fn("DrawToDC", [this](Args& a) {
    const auto entry = ResolveHandle(static_cast<std::uint32_t>(a.I4(0)), HandleTag::DeviceContext);
    // An unknown handle becomes library error 1011 for the check below to report; a region without
    // pixels is skipped and draws nothing.
    if (!entry) YSetError(1011);
    else if (roi_.GetGenericImagePtr(0, 0)) roi_.Draw(static_cast<HDC>(entry->target), 1.0f, 0.0f);
    // The order differs by pixel type: a colour region fires event 1 before the error check, the
    // others after it. If the check raises, only the colour region has fired.
    if constexpr (Tr::kBits == 24) events_.Fire(1, {});
    CheckLibraryError();
    if constexpr (Tr::kBits != 24) events_.Fire(1, {});
    return Variant();
  });
  // Without an image control at the top of the chain there is no view to
  // hit or drag in: nothing is under the point and nothing moves.
  b.Fn("HitTest", [this](Args& a) {
    ImageCtl* top = TopImage();
    if (!top) return Variant::I4(0);
    const auto h = roi_.HitTest(a.I4(0), a.I4(1), top->ZoomX(), top->ZoomY(), top->PanX(), top->PanY());
    CheckLibraryError();
    return Variant::I4(h);
  });
  // The first argument is a handle number of the kind HitTest returns. Both use the top image's
  // zoom and pan, so a point given to either is read in the same view.
  b.Fn("Drag", [this](Args& a) {
    ImageCtl* top = TopImage();
    if (!top) return Variant();
    roi_.Drag(static_cast<Y_HANDLES>(a.I4(0)), a.I4(1), a.I4(2), top->ZoomX(), top->ZoomY(), top->PanX(), top->PanY());
    CheckLibraryError();
    return Variant();
  });
}

// The member definitions live in this source, and the header declares these instantiations extern.
// A new pixel type needs a line in both places, or its users will not link.
template class RoiControl<BW8Traits>;
template class RoiControl<BW16Traits>;
template class RoiControl<C24Traits>;

}  // namespace lumarix::activex
