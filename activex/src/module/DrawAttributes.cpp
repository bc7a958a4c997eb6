/*
 * Keeps a control's drawing settings and turns them into GDI pens and brushes when something is
 * drawn. Host puts change only the plain fields; the next selection compares the cached object
 * with them and remakes it if they differ. Callers must select the returned old object back before
 * the context goes, since the cached ones are deleted here.
 */
#include "module/DrawAttributes.h"

#include "image/ImageControl.h"

namespace lumarix::activex {

using namespace lumarix::com;

DrawAttributes::~DrawAttributes() {
  if (pen_) DeleteObject(pen_);
  if (solid_) DeleteObject(solid_);
  if (hatch_) DeleteObject(hatch_);
}

HGDIOBJ DrawAttributes::SelectPen(HDC dc) {
  const COLORREF color = TranslateColor(drawColor);
  LOGPEN lp{};
  // GetObjectA reads back what the pen was made with, so no separate copy of the old settings is
  // needed.
  if (pen_ && GetObjectA(pen_, sizeof lp, &lp) &&
      (lp.lopnWidth.x != drawWidth || static_cast<int>(lp.lopnStyle) != drawStyle || lp.lopnColor != color)) {
    DeleteObject(pen_);
    pen_ = nullptr;
  }
  if (!pen_) pen_ = CreatePen(drawStyle, drawWidth, color);
  // The previous raster mode is not returned; a caller that wants it must read it beforehand, as
  // DrawOnView does.
  SetROP2(dc, drawMode);
  return SelectObject(dc, pen_);
}

HGDIOBJ DrawAttributes::SelectBrush(HDC dc, std::uint32_t hatchColor) {
  if (fillStyle == 0) {
    const COLORREF color = TranslateColor(fillColor);
    LOGBRUSH lb{};
    if (solid_ && GetObjectA(solid_, sizeof lb, &lb) && lb.lbColor != color) {
      DeleteObject(solid_);
      solid_ = nullptr;
    }
    if (!solid_) solid_ = CreateSolidBrush(color);
    return SelectObject(dc, solid_);
  }
  if (fillStyle >= 2 && fillStyle <= 7) {
    const COLORREF color = TranslateColor(hatchColor);
    LOGBRUSH lb{};
    if (hatch_ && GetObjectA(hatch_, sizeof lb, &lb) &&
        (lb.lbColor != color || lb.lbHatch != static_cast<std::uintptr_t>(fillStyle - 2))) {
      // Hatch styles 2 to 7 map to GDI hatches 0 to 5, so style 4 gives hatch 2, the forward
      // diagonal.
      DeleteObject(hatch_);
      hatch_ = nullptr;
    }
    if (!hatch_) hatch_ = CreateHatchBrush(fillStyle - 2, color);
    // The gap colour belongs to the context, not the brush, so it is set even when the brush is
    // reused.
    SetBkColor(dc, TranslateColor(fillColor));
    return SelectObject(dc, hatch_);
  }
  return SelectObject(dc, GetStockObject(NULL_BRUSH));
}

void DrawAttributes::FillBackground(HDC dc, const RECT& r, std::uint32_t hatchColor) {
  if (fillStyle == 1) return;
  HGDIOBJ oldBrush = SelectBrush(dc, hatchColor);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  const int oldRop = SetROP2(dc, R2_COPYPEN);
  // Rectangle leaves out the right and bottom edges, and a null pen loses one more pixel: 0 to 10
  // becomes 0 to 11 and fills pixels 0 to 9.
  Rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1);
  SetROP2(dc, oldRop);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
}

void DrawAttributes::Bind(Binder& b, std::function<void()> modified, bool color, bool fill) {
  // The setter runs first, so a value whose conversion raises does not set the modified flag.
  auto put = [modified](auto setter) {
    return [modified, setter](Args&, const Variant& v) {
      setter(v);
      modified();
    };
  };
  if (color)
    b.Prop(
        "DrawColor", [this](Args&) { return Variant::I4(static_cast<std::int32_t>(drawColor)); },
        put([this](const Variant& v) { drawColor = static_cast<std::uint32_t>(ToI4(v)); }));
  b.Prop(
      "DrawStyle", [this](Args&) { return Variant::I4(drawStyle); },
      put([this](const Variant& v) { drawStyle = ToI2(v); }));
  b.Prop(
      "DrawMode", [this](Args&) { return Variant::I4(drawMode); },
      put([this](const Variant& v) { drawMode = ToI2(v); }));
  b.Prop(
      "DrawWidth", [this](Args&) { return Variant::I2(drawWidth); }, put([this](const Variant& v) {
        const std::int16_t w = ToI2(v);
        // Widths below 1 become 1, so 0 and -3 both store 1.
        drawWidth = w < 1 ? std::int16_t{1} : w;
      }));
  if (!fill) return;
  b.Prop(
      "FillColor", [this](Args&) { return Variant::I4(static_cast<std::int32_t>(fillColor)); },
      put([this](const Variant& v) { fillColor = static_cast<std::uint32_t>(ToI4(v)); }));
  b.Prop(
      "FillStyle", [this](Args&) { return Variant::I4(fillStyle); },
      put([this](const Variant& v) { fillStyle = ToI2(v); }));
}

}  // namespace lumarix::activex
