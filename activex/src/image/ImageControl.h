// The three image controls: one library image shown with zoom, pan, scroll
// bars, a context menu and cursor modes, with pixel access, files, drawing
// members and the clipboard.
#pragma once
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "Dib.h"
#include "Orva.h"
#include "module/Control.h"
#include "module/DrawAttributes.h"
#include "module/Font.h"

namespace lumarix::activex {

struct BW8Traits {
  using Pixel = YBW8;
  static constexpr int kClass = 2;
  static constexpr bool kDrawing = true;
  static constexpr int kBits = 8;
};
struct BW16Traits {
  using Pixel = YBW16;
  static constexpr int kClass = 3;
  static constexpr bool kDrawing = false;
  static constexpr int kBits = 16;
};
struct C24Traits {
  using Pixel = YC24;
  static constexpr int kClass = 5;
  static constexpr bool kDrawing = true;
  static constexpr int kBits = 24;
};

// The length units by `enumUnits` value (0 none, 1 micrometre ... 13 mile),
// and the value of a unit object (0 for a unit the table lacks).
extern YMeasurementUnit* const kUnits[14];
std::int16_t UnitCode(YMeasurementUnit* unit);

// A pixel's components as the members pass them (grey: one short; colour:
// red, green, blue from bytes 2, 1, 0).
template <class P>
void PixelToArgs(const P& p, com::Args& a, std::size_t first) {
  if constexpr (std::is_same_v<P, YC24>) {
    a.Out(first) = com::Variant::I2(p.C0());
    a.Out(first + 1) = com::Variant::I2(p.C1());
    a.Out(first + 2) = com::Variant::I2(p.C2());
  } else {
    a.Out(first) = com::Variant::I2(static_cast<std::int16_t>(p));
  }
}
template <class P>
P PixelFromArgs(com::Args& a, std::size_t first) {
  if constexpr (std::is_same_v<P, YC24>)
    return YC24(static_cast<unsigned char>(a.I2(first)), static_cast<unsigned char>(a.I2(first + 1)),
                static_cast<unsigned char>(a.I2(first + 2)));
  else return static_cast<P>(a.I2(first));
}

// Whether (x, y) lies inside `r`; sets the library error otherwise (1011 for
// x, 1012 for y), so a script never reaches memory outside it.
inline bool PixelInside(YGenericROI& r, std::int32_t x, std::int32_t y) {
  if (x < 0 || x >= r.GetWidth()) {
    YSetError(1011);
    return false;
  }
  if (y < 0 || y >= r.GetHeight()) {
    YSetError(1012);
    return false;
  }
  return true;
}

// What the three image controls share for lending pixels to each other.
class ImageControlBase : public Control {
 public:
  using Control::Control;
  virtual void DropBorrowedBuffer() = 0;
  std::vector<ImageControlBase*> borrowers;
  ImageControlBase* lender = nullptr;
  // Every live image control, by address: a pixel handle's owner is one of
  // these or something else.
  static bool IsLive(const void* owner);

 protected:
  void Born();
  void Died();
  // Lets every borrower go (before this buffer changes), then unlinks from
  // this control's own lender.
  void ReleaseSharing(bool fromLender);
};

template <class Traits>
class ImageControl : public ImageControlBase {
 public:
  using Pixel = typename Traits::Pixel;
  using Image = YImage<Pixel>;
  ImageControl();
  ~ImageControl() override;

  Image& Embedded() { return image_; }

  // The window side.
  void Draw(HDC dc, const RECT& bounds) override;
  void OnSize(int cx, int cy) override;
  void OnLButtonDown(unsigned flags, int x, int y) override;
  void OnLButtonUp(unsigned flags, int x, int y) override;
  void OnMouseMove(unsigned flags, int x, int y) override;
  void OnMouseWheel(unsigned flags, int delta, int x, int y) override;
  void OnSetCursor(bool inClient) override;
  void OnContextMenu(int x, int y) override;
  void OnCommand(int id) override;
  void OnScroll(int bar, int code, int thumbPos) override;
  void OnChar(unsigned ch, bool shift) override;
  void OnKeyDown(unsigned key, bool ctrl, bool shift) override;
  ScrollBarState ScrollBar(int bar) const override { return bars_[bar == SB_VERT ? 1 : 0]; }

  // State a test or the main control reads.
  float ZoomX() const { return zoomX_; }
  float ZoomY() const { return zoomY_; }
  float PanX() const { return panX_; }
  float PanY() const { return panY_; }
  int ZoomIndex() const { return zoomIndex_; }
  int CursorMode() const { return cursorMode_; }
  MenuItem ContextMenu() const;

  void Copy();
  void Paste();
  HDC WindowDC() { return site_ ? site_->GetDC() : nullptr; }
  void ReleaseWindowDC(HDC dc) {
    if (site_ && dc) site_->ReleaseDC(dc);
  }

  // The pixels this image borrowed are about to change or go: the image
  // becomes empty.
  void DropBorrowedBuffer() override;
  // A buffer handle of `p`, a pixel of this image (a region's, for its ROI
  // controls), valid to the buffer's end until the buffer changes; 0 when
  // `p` is not in the buffer.
  std::int32_t LendPixels(void* p);

 protected:
  // Only the text font is kept with the container.
  void SaveProps(com::PropertySet& set) override { SaveFontProp(set, "TextFont", font_.get()); }
  bool LoadProps(const com::PropertySet& set) override { return LoadFontProp(set, "TextFont", font_.get()); }
  void ResetProps() override { font_->desc = FontDesc(); }

 private:
  // The dispatch map by member family, each in a file of its own
  // (image/Image*Members.cpp).
  void BuildMap();
  void BindLibraryMembers(Binder& b);
  void BindCalibration(Binder& b);
  void BindDisplayMembers(Binder& b);
  void BindTextMembers(Binder& b);
  void BindPixelMembers(Binder& b);
  void BindFileMembers(Binder& b);
  void BindDrawingMembers(Binder& b);
  Pixel* PixelAt(std::int32_t x, std::int32_t y);
  void BorrowBuffer(std::int32_t handle);
  // The ends the members share: a library value returned after the error
  // check; a change followed by the check and the modified flag.
  static com::Variant Checked(com::Variant v) {
    CheckLibraryError();
    return v;
  }
  template <class F>
  void Changed(F change) {
    change();
    CheckLibraryError();
    Mod();
  }
  static constexpr const char* Kind() { return Traits::kBits == 8 ? "YBW8" : Traits::kBits == 16 ? "YBW16" : "YC24"; }
  void Mod() { SetModifiedFlag(); }
  void ClientSize(int* cx, int* cy) const;
  void UpdateScrollBar(int bar);
  void ClampPan(int bar);
  void UpdateBoth() {
    UpdateScrollBar(SB_HORZ);
    UpdateScrollBar(SB_VERT);
  }
  void ZoomAt(float factor, int x, int y);
  static float FactorOf(int index);
  void SetZoomIndex(int index);
  void SetZoom(int bar, float value);
  void FireMouse(com::DISPID id, unsigned flags, int x, int y);
  void Refreshed() { events_.Fire(1, {}); }
  void Refresh();

  // Pixel buffers handed to scripts become stale when the buffer changes.
  std::int32_t PixelHandle(int x, int y);
  void BufferChanging();
  void BufferChanged();

  // Drawing members.
  struct Target {
    HDC dc = nullptr;
    bool window = false;
  };
  Target AcquireTarget(bool textOnly);
  void ReleaseTarget(const Target& t);
  int Place(float v, bool horizontal) const;
  HGDIOBJ PreparePen(HDC dc);
  HGDIOBJ PrepareBrush(HDC dc);
  void DrawShape(int kind, const float* v);
  void DrawTextAt(std::int32_t x, std::int32_t y, const std::string& text);
  void SetOverlay(int mode);

  Image image_;
  // Display state.
  float zoomX_ = 1, zoomY_ = 1, panX_ = 0, panY_ = 0;
  std::int32_t cursorMode_ = 3;
  std::int16_t overlayMode_ = 1;
  bool enableScrollBars_ = false, enableMenu_ = true;
  std::int32_t zoomIndex_ = 0;
  float anchorX_ = 0, anchorY_ = 0;
  bool dragging_ = false;
  ScrollBarState bars_[2];
  // Text settings.
  std::uint32_t textColor_ = 0, textBackColor_ = 0xFFFFFF;
  bool textTransparent_ = false;
  std::int32_t textAlignV_ = 0, textAlignH_ = 0;
  com::ComPtr<FontObject> font_;
  // Drawing settings (BW8, C24), with the pen and brushes made from them.
  DrawAttributes draw_;
  HDC imageDc_ = nullptr;  // open while OverlayMode is 0
  std::vector<std::uint32_t> pixelHandles_;
};

// OLE colour -> device colour (0x80000000 | index: a system colour).
COLORREF TranslateColor(std::uint32_t oleColor);

// Clipboard DIBs are read through the shared parser.
using clipboard::DibView;
using clipboard::ParseDib;

// A member-family file's instantiation of its binding for the three classes.
#define LUMARIX_IMAGE_CONTROL_BINDING(fn)                \
  template void ImageControl<BW8Traits>::fn(Binder& b);  \
  template void ImageControl<BW16Traits>::fn(Binder& b); \
  template void ImageControl<C24Traits>::fn(Binder& b);

extern template class ImageControl<BW8Traits>;
extern template class ImageControl<BW16Traits>;
extern template class ImageControl<C24Traits>;

using BW8ImageControl = ImageControl<BW8Traits>;
using BW16ImageControl = ImageControl<BW16Traits>;
using C24ImageControl = ImageControl<C24Traits>;

}  // namespace lumarix::activex
