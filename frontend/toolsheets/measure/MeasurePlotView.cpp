// The point tool's plot panel under its sheet: the grey-level profile along
// the probe and its derivative with the transition thresholds.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "YMeasure.h"
#include "toolsheets/measure/MeasurePages.h"
#include "toolsheets/measure/MeasureTool.h"

namespace lumarix::frontend {

using namespace msrctl;
using namespace msrpage;

// The panel is white, with the plots drawn over it whenever it is painted
// after a change.
void YAccYMeasuFrame::PlotView::OnDraw(HDC dc) {
  // The sizes start at 0, so if they are left unset DrawPlots receives a width of 0 and returns
  // without drawing.
  int w = 0, h = 0, stride = 0, bpp = 0;
  unsigned char* bits = platform::RasterBits(dc, &w, &h, &stride, &bpp);
  // The fill covers stride times height rather than width times height, so any padding at the row
  // ends turns white too. Both factors are widened before the product, which keeps it out of int
  // range limits.
  if (bits != nullptr) std::memset(bits, 0xFF, static_cast<std::size_t>(stride) * static_cast<std::size_t>(h));
  m_Frame.DrawPlots(dc, w, h);
  ++m_Frame.m_PlotDrawn;
}

// Comparing with viewPlot keeps a repeated request from resizing the sheet twice. The comparison
// is by value, so callers should pass 0 or 1: a 2 after a 1 would count as a change and add the
// height again.
void YAccYMeasuFrame::ShowPlot(int on) {
  if (m_Kind != MeasureKind::Point || on == viewPlot) return;
  viewPlot = on;
  m_Rect.bottom += on ? kPlotHeight + 7 : -(kPlotHeight + 7);
  if (m_Sheet) {
    if (ui::Control* panel = m_Sheet->Find(kPlotPanel)) panel->Show(on != 0);
  }
  // Every page's box shows the state, whichever page changed it.
  auto follow = [on](ui::Form* page) {
    // A page may be absent or have no View Plot box, and a box that already agrees is left alone.
    if (page == nullptr) return;
    if (ui::Control* box = page->Find(kViewPlot); box && box->Check() != on) box->SetCheck(on);
  };
  follow(m_SourcePage);
  for (YAccMeasurePage* page : m_Pages) follow(page);
}

void YAccYMeasuFrame::DrawPlots() {
  if (m_PlotView) m_PlotView->Render(true);
}

void YAccYMeasuFrame::InvalidatePlot() {
  if (m_PlotView) m_PlotView->Invalidate();
}

// Returns null until the plot view exists, so a caller must test the result before drawing on it.
HDC YAccYMeasuFrame::PlotPanel() { return m_PlotView ? m_PlotView->Render() : nullptr; }

namespace {
// The plots' shared pens, font and text settings, restored on every path.
struct PlotContext {
  HDC dc;
  HGDIOBJ oldPen;
  // GetCurrentObject reads the selected pen without replacing it, which gives the destructor a pen
  // to select back. The transparent mode lets labels lie over the curves without blanking them.
  explicit PlotContext(HDC d) : dc(d), oldPen(GetCurrentObject(d, OBJ_PEN)) { SetBkMode(dc, TRANSPARENT); }
  ~PlotContext() { SelectObject(dc, oldPen); }
  PlotContext(const PlotContext&) = delete;
  PlotContext& operator=(const PlotContext&) = delete;
};
}  // namespace

// Draws the derivative first and the profile over it. Both share the horizontal scale sx, but each
// has its own vertical scale.
void YAccYMeasuFrame::DrawPlots(HDC dc, int width, int height) {
  YMeasure& p = *m_Probe;
  // The half-length is cut to whole samples, and the curves span up to 2 * T + 1 of them. A
  // half-length of 0.9 gives T = 0, which must return here because 2 * T is a divisor below.
  const int T = static_cast<int>(p.GetPointHVTolerance());
  // A half-length under one sample has no scale to draw with.
  if (T < 1 || width <= 0 || height <= 10) return;
  // Ten rows are kept back as margins of 5 above and below, which is why the curves add 5 to y.
  // With a width of 320 and T = 32, sx is 5 and sample 64 falls at x = 320.
  const int H = height - 10, W = width;
  const float sx = static_cast<float>(W) / static_cast<float>(2 * T);
  PlotContext ctx(dc);
  // A COLORREF holds blue in its high byte and red in its low byte, so 0x0101BF is red.
  HPEN red = CreatePen(PS_SOLID, 1, 0x0101BF), black = CreatePen(PS_SOLID, 1, 0x000000),
       green = CreatePen(PS_SOLID, 1, 0x01CD01), blue = CreatePen(PS_SOLID, 1, 0xAF0703);
  YVector* deriv = p.GetDerivativeVector();
  YVector* profile = p.GetProfileVector();
  // Samples are read as 16-bit integers, hence the allocated sizes halved below. The vector must
  // not be null and i must stay under that count.
  auto value = [](YVector* v, int i) { return static_cast<int>(static_cast<const std::int16_t*>(v->GetDataPtr())[i]); };
  const int type = p.GetTransitionType();
  const int dn = deriv != nullptr ? deriv->GetAllocatedSize() / 2 : 0;
  const int samples = std::min(2 * T + 1, dn);
  if ((type == MEASURE_BW || type == MEASURE_WB || type == MEASURE_WB_OR_BW) && samples > 0) {
    int mx = -255, mn = 256;
    for (int i = 0; i < std::min(2 * T, dn); ++i) {
      mx = std::max(mx, value(deriv, i));
      mn = std::min(mn, value(deriv, i));
    }
    const bool best = p.GetTransitionChoice() == MEASURE_BEST_SHARPNESS;
    const int thr = p.GetDerivativeThreshold(), hyst = p.GetTransitionHysteresis();
    // The scale must hold the outermost dashed line. With extremes 40 and -25, a threshold of 20
    // and a hysteresis of 30, L and B are both 50; for best sharpness L would be 20 and B 40.
    const int L = best ? thr : thr + hyst;
    const int B = std::max({std::abs(mx), std::abs(mn), L});
    SelectObject(dc, blue);
    // A flat derivative with zero limits has no scale, and dividing by 2 * B would fail, so a
    // middle line stands for it.
    if (B == 0) {
      MoveToEx(dc, 0, H / 2 + 5, nullptr);
      LineTo(dc, static_cast<int>(2 * T * sx), H / 2 + 5);
    } else {
      const float sy = static_cast<float>(H) / static_cast<float>(2 * B);
      // Maps B to y = 5 and -B to y = H + 5. With H = 100 and B = 50, a value of 20 gives 100 - 70
      // + 5 = 35.
      auto y = [&](int v) { return static_cast<int>(static_cast<float>(H) - static_cast<float>(v + B) * sy + 5); };
      MoveToEx(dc, 1, y(value(deriv, 0)), nullptr);
      for (int i = 1; i < samples; ++i) LineTo(dc, static_cast<int>(static_cast<float>(i) * sx), y(value(deriv, i)));
      auto dashed = [&](int level) {
        for (int x = 1; x <= static_cast<int>(2 * T * sx - 5); x += 10) {
          MoveToEx(dc, x, y(level), nullptr);
          LineTo(dc, x + 5, y(level));
        }
      };
      if (type != MEASURE_WB) dashed(thr);
      if (type != MEASURE_BW) dashed(-thr);
      if (!best) {
        if (type != MEASURE_WB) dashed(thr + hyst);
        if (type != MEASURE_BW) dashed(-(thr + hyst));
      }
      SelectObject(dc, black);
      MoveToEx(dc, 1, y(0), nullptr);
      LineTo(dc, W, y(0));
    }
    SetTextColor(dc, 0xAF0703);
    SetTextAlign(dc, TA_RIGHT);
    const std::string top = FmtI("Derivative %d", B), bottom = FmtI("%d", -B);
    TextOutA(dc, W - 5, 2, top.c_str(), static_cast<int>(top.size()));
    TextOutA(dc, W - 5, H - 5, bottom.c_str(), static_cast<int>(bottom.size()));
  }
  const int pn = profile != nullptr ? profile->GetAllocatedSize() / 2 : 0;
  if (pn > 0) {
    // Grey levels use a fixed scale of 0 to 255, so profiles of different images compare directly.
    // With H = 102 a level of 100 falls at about y = 67.
    const float sy = static_cast<float>(H) / 255.0f;
    SelectObject(dc, red);
    MoveToEx(dc, 1, static_cast<int>(static_cast<float>(H) - static_cast<float>(value(profile, 0)) * sy) + 5, nullptr);
    for (int i = 1; i < std::min(2 * T + 1, pn); ++i) {
      LineTo(dc, static_cast<int>(static_cast<float>(i) * sx),
             static_cast<int>(static_cast<float>(H) - static_cast<float>(value(profile, i)) * sy + 5));
    }
    for (int i = 0; i < p.GetPointCount(); ++i) {
      SelectObject(dc, p.GetValidPoint(static_cast<unsigned>(i)) ? green : red);
      const float pos = p.GetRelativePosition(static_cast<unsigned>(i));
      // A relative position of exactly 0 gets no marker line.
      if (pos == 0) continue;
      MoveToEx(dc, static_cast<int>(pos * sx), 2, nullptr);
      LineTo(dc, static_cast<int>(pos * sx), 253);
    }
    SetTextColor(dc, 0x0101BF);
    SetTextAlign(dc, TA_LEFT);
    TextOutA(dc, 5, 2, "255 Gray Values", 15);
    TextOutA(dc, 5, H - 5, "0", 1);
  }
  // A pen must not be selected in a device context when it is deleted, so the old one goes back
  // before the loop. The context's destructor then selects the same pen again, without effect.
  SelectObject(dc, ctx.oldPen);
  for (HPEN pen : {red, black, green, blue}) DeleteObject(pen);
}

}  // namespace lumarix::frontend
