// The drawing attributes the vector and ROI controls share (colour, width,
// style, raster mode, fill), their members, and the pen and brushes made
// from them at drawing time.
#pragma once
#include <cstdint>
#include <functional>

#include "Gdi.h"
#include "module/Bind.h"

namespace lumarix::activex {

struct DrawAttributes {
  std::uint32_t drawColor = 255, fillColor = 0xFFFFFF;
  std::int32_t fillStyle = 0;
  std::int16_t drawStyle = 0, drawMode = 13, drawWidth = 1;

  DrawAttributes() = default;
  DrawAttributes(const DrawAttributes&) = delete;
  DrawAttributes& operator=(const DrawAttributes&) = delete;
  ~DrawAttributes();

  // Selects the pen (made or remade for the current colour, width and style)
  // and sets the raster mode; returns the previous pen.
  HGDIOBJ SelectPen(HDC dc);
  // Selects the brush of FillStyle (null brush for 1, hatch lines in
  // `hatchColor`, gaps in the fill colour); returns the previous brush.
  HGDIOBJ SelectBrush(HDC dc, std::uint32_t hatchColor);
  // Paints `r` with the fill (nothing for a transparent fill).
  void FillBackground(HDC dc, const RECT& r, std::uint32_t hatchColor);

  // Binds the members the class has (each put sets `modified`).
  void Bind(Binder& b, std::function<void()> modified, bool color, bool fill);

 private:
  HPEN pen_ = nullptr;
  HBRUSH solid_ = nullptr, hatch_ = nullptr;
};

}  // namespace lumarix::activex
