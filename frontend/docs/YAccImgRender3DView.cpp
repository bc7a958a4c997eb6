/*
 * Renders an image document in three dimensions and lets the user turn the result with the mouse.
 * Open3DView sizes the document's work image, Render has the library draw into it from the source
 * image and the current angles, and OnDraw copies the visible part of it to the screen. A turn
 * therefore costs a new rendering, while a scroll costs only a redraw. Grey and colour documents
 * use separate source and work images, chosen by the image type.
 */
#include "docs/YAccImgRender3DView.h"

#include <algorithm>

#include "YDraw.h"
#include "YUnits.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgView.h"
#include "shell/CommandIds.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {
namespace {

constexpr float kPi = 3.1415927f;
constexpr int kColourCanvas = 444;
constexpr int kVkF10 = 0x79;
// The view's background beyond the canvas (the window colour).
constexpr COLORREF kRender3DBackground = RGB(255, 255, 255);

// The tests run left to right: null stops before the size calls, and the pixel address is asked
// for only once the size is known to be non-zero.
bool HasPixels(YGenericROI* image) {
  return image && image->GetWidth() > 0 && image->GetHeight() > 0 && image->GetImagePtr(0, 0);
}

// choice tells which menu entry carries the check mark, sampling is the number handed to
// YRender3D. They differ: four pixels is choice 2.
struct SamplingItem {
  int command, choice, sampling;
  const char* text;
};
constexpr SamplingItem kSampling[] = {
    {kCmd3DSampling1, 1, 1, "&1 Pixel"},
    {kCmd3DSampling4, 2, 4, "&4 Pixels"},
    {kCmd3DSampling5, 3, 5, "&5 Pixels"},
    {kCmd3DSampling9, 4, 9, "&9 Pixels"},
};

}  // namespace

YAccImgRender3DView::YAccImgRender3DView(YAccImgDoc& doc) : m_Doc(doc) {
  ui::Menu& popup = m_Menu.AppendPopup("3D");
  for (const SamplingItem& s : kSampling) {
    popup.Append(s.command, s.text);
    commands.On(s.command, [this, s] {
      m_SamplingChoice = s.choice;
      m_Sampling = s.sampling;
      Render();
    });
    commands.OnUpdate(s.command, [this, s](ui::CmdUI& u) { u.SetCheck(m_SamplingChoice == s.choice ? 1 : 0); });
  }
  popup.AppendSeparator();
  popup.Append(kCmd3DReset, "&Reset");
  // Puts back scale and angles but keeps the chosen sampling.
  commands.On(kCmd3DReset, [this] {
    m_Scale = 1.0f;
    m_Tilt = m_Turn = 0;
    Render();
  });
}

YAccImgRender3DView::~YAccImgRender3DView() {
  if (onDestroyed) onDestroyed();
  // The listener holds a raw pointer to this view, so a refresh after the destructor would call
  // into a dead object. Zero means that none was registered.
  if (m_Listener) m_Doc.RemoveRefreshListener(m_Listener);
  m_Doc.Set3DViewOpen(0);
  if (!m_Doc.App().Closing())
    if (YAccImgView* v = m_Doc.FirstView()) v->Set3DHistogram(0);
}

bool YAccImgRender3DView::IsGrey() const { return m_Doc.GetImageType() != YAccImgDoc::kColour; }

bool YAccImgRender3DView::ImageViewGone() const { return m_Doc.Views().empty(); }

YGenericROI* YAccImgRender3DView::Canvas() const {
  return IsGrey() ? static_cast<YGenericROI*>(m_Doc.GetWorkImageBW8())
                  : static_cast<YGenericROI*>(m_Doc.GetWorkImageC24());
}

SIZE YAccImgRender3DView::CanvasSize() const {
  const YGenericROI* canvas = Canvas();
  return canvas ? SIZE{canvas->GetWidth(), canvas->GetHeight()} : SIZE{512, 512};
}

void YAccImgRender3DView::OnInitialUpdate() {
  YGenericROI* canvas = Canvas();
  if (canvas) {
    RECT f = m_Geometry.Frame();
    if (f.right <= f.left) {  // not placed yet: the frame around the current client area
      f = {0, 0, Width() + kFrameBorderX, Height() + kFrameBorderY};
      m_Geometry.SetFrame(*this, f);
    }
    // Grows the frame by the difference between canvas and client area, plus 5 pixels. With a
    // right edge of 304, a client width of 300 and a canvas width of 444, the new right edge is
    // 304 + 444 - 300 + 5 = 453.
    RECT r{f.left, f.top, f.right + canvas->GetWidth() - Width() + 5, f.bottom + canvas->GetHeight() - Height() + 5};
    const YAccApp& app = m_Doc.App();
    m_Geometry.SetFrame(*this, FitFrameInto(r, FreeClientArea(app.layout.clientSize, app.layout.barsHeight)));
  }
  Render();
}

void YAccImgRender3DView::Render() {
  if (ImageViewGone()) return;
  // The members stay in radians; the conversion happens at each rendering because the library's
  // angle unit is a setting.
  const float tilt = YFromRadians(m_Tilt), turn = YFromRadians(m_Turn);
  if (IsGrey()) {
    YImageBW8* src = m_Doc.GetImageBW8();
    YImageBW8* canvas = m_Doc.GetWorkImageBW8();
    if (!HasPixels(src) || !canvas) return;
    YRender3D(src, canvas, tilt, turn, m_Scale, m_Scale, m_Scale, m_Sampling);
  } else {
    YImageC24* src = m_Doc.GetImageC24();
    YImageC24* canvas = m_Doc.GetWorkImageC24();
    if (!HasPixels(src) || !canvas) return;
    YRenderColorHistogram(src, canvas, tilt, -turn, m_Scale, m_Scale, m_Scale);
  }
  // The early returns above skip this, so the recorded angles and the count change only after a
  // rendering call.
  m_SentTilt = tilt;
  m_SentTurn = turn;
  ++m_Renderings;
  Invalidate();
}

void YAccImgRender3DView::OnDraw(HDC dc) {
  if (ImageViewGone()) return;
  m_Caption = m_Doc.Title() + (IsGrey() ? " Render 3D" : " Color Histogram 3D");
  YGenericROI* canvas = Canvas();
  const SIZE size = CanvasSize();
  // The work image may have changed size since the last drawing, so the scroll position is brought
  // up to date before it is read below.
  if (size.cx != m_ScrollSize.cx || size.cy != m_ScrollSize.cy) UpdateScrollSizes();
  // The canvas at the view's origin, less what is scrolled away.
  int shownW = 0, shownH = 0;
  if (HasPixels(canvas)) {
    const int x = m_ScrollPos.x, y = m_ScrollPos.y;
    // A canvas 444 wide, scrolled by 100 in a client area 500 wide, shows 344 columns; scrolled
    // past its end it shows 0.
    shownW = std::clamp(canvas->GetWidth() - x, 0, Width());
    shownH = std::clamp(canvas->GetHeight() - y, 0, Height());
    SetViewportOrgEx(dc, 0, 0, nullptr);
    if (shownW > 0 && shownH > 0) {
      if (IsGrey()) {
        YROIBW8 part(m_Doc.GetWorkImageBW8(), x, y, shownW, shownH);
        YDrawImageInWindow(&part, dc, 1.0f, 0.0f);
      } else {
        YROIC24 part(m_Doc.GetWorkImageC24(), x, y, shownW, shownH);
        YDrawImageInWindow(&part, dc, 1.0f, 0.0f);
      }
    }
  }
  // The first fill takes the full height right of the canvas, the second only the strip beneath
  // it, so no area is painted twice. Without pixels both extents are 0 and the first fill covers
  // the whole client area.
  FillArea(dc, shownW, 0, Width(), Height(), kRender3DBackground);
  FillArea(dc, 0, shownH, shownW, Height(), kRender3DBackground);
}

void YAccImgRender3DView::UpdateScrollSizes() {
  m_ScrollSize = CanvasSize();
  SetScrollInfo(ui::kSbHorz, ui::ScrollInfo{0, std::max<int>(m_ScrollSize.cx - 1, 0), Width(), m_ScrollPos.x,
                                            m_ScrollSize.cx > Width()});
  SetScrollInfo(ui::kSbVert, ui::ScrollInfo{0, std::max<int>(m_ScrollSize.cy - 1, 0), Height(), m_ScrollPos.y,
                                            m_ScrollSize.cy > Height()});
  // Read back from the bars, which have the last word on the position after a change of range.
  m_ScrollPos = {GetScrollInfo(ui::kSbHorz).pos, GetScrollInfo(ui::kSbVert).pos};
}

void YAccImgRender3DView::ScrollTo(int x, int y) {
  SetScrollPos(ui::kSbHorz, x);
  SetScrollPos(ui::kSbVert, y);
  const POINT now{GetScrollInfo(ui::kSbHorz).pos, GetScrollInfo(ui::kSbVert).pos};
  if (now.x == m_ScrollPos.x && now.y == m_ScrollPos.y) return;
  m_ScrollPos = now;
  Invalidate();
}

void YAccImgRender3DView::OnSize(int, int) { UpdateScrollSizes(); }

void YAccImgRender3DView::OnScroll(int bar, int, int pos) {
  if (bar == ui::kSbHorz) ScrollTo(pos, m_ScrollPos.y);
  else ScrollTo(m_ScrollPos.x, pos);
}

void YAccImgRender3DView::OnMouse(const ui::MouseEvent& e) {
  if (e.type == ui::MouseEvent::LeftDown) {
    // The press is replayed as a move from its own position, so the distance is zero and the
    // angles stay. Without this line the picture would jump by the distance from the previous
    // drag.
    m_Last = e.pt;
    ui::MouseEvent move = e;
    move.type = ui::MouseEvent::Move;
    OnMouse(move);
    return;
  }
  if (e.type == ui::MouseEvent::RightUp) {
    OnContextMenu(e.pt);
    return;
  }
  if (e.type == ui::MouseEvent::Wheel) {
    const int bar = (e.keys & ui::kMkShift) ? ui::kSbHorz : ui::kSbVert;
    const int step = WheelScrollStep(GetScrollInfo(bar), e.wheel);
    if (step != 0) OnScroll(bar, step < 0 ? 0 : 1, (bar == ui::kSbHorz ? m_ScrollPos.x : m_ScrollPos.y) + step);
    return;
  }
  if (e.type != ui::MouseEvent::Move || !(e.keys & (ui::kMkLButton | ui::kMkRButton)) || ImageViewGone()) return;
  YGenericROI* src =
      IsGrey() ? static_cast<YGenericROI*>(m_Doc.GetImageBW8()) : static_cast<YGenericROI*>(m_Doc.GetImageC24());
  if (!HasPixels(src) || !HasPixels(Canvas())) return;
  // A move with only the right button held gets this far too: it changes no angle but still
  // updates m_Last and renders.
  if (e.keys & ui::kMkLButton) {
    // A one-pixel side halves to 0: turn as for a two-pixel one.
    const int hw = std::max(1, src->GetWidth() >> 1), hh = std::max(1, src->GetHeight() >> 1);
    // Dragging across half the image width turns by pi, across half the height tilts by pi / 2.
    // For an image 200 wide, 50 pixels sideways add pi / 2.
    m_Turn += static_cast<float>(e.pt.x - m_Last.x) * kPi / static_cast<float>(hw);
    m_Tilt += static_cast<float>(e.pt.y - m_Last.y) * kPi / static_cast<float>(hh) * 0.5f;
  }
  m_Last = e.pt;
  Render();
}

bool YAccImgRender3DView::OnKey(const ui::KeyEvent& e) {
  if (e.type == ui::KeyEvent::Down && e.key == kVkF10 && (e.mods & ui::kModShift)) {
    OnContextMenu({-1, -1});
    return true;
  }
  return false;
}

void YAccImgRender3DView::OnContextMenu(POINT at) {
  if (!IsGrey()) return;
  if (at.x == -1 && at.y == -1) at = {5, 5};
  m_ContextAt = at;
  ui::Menu& popup = *m_Menu.At(0).popup;
  for (const SamplingItem& s : kSampling) popup.Check(s.command, m_SamplingChoice == s.choice);
  if (const int command = ui::TrackPopupMenu(popup, *this, at)) ui::RouteCommand({&commands}, command);
}

// The canvas is sized before OnInitialUpdate, which fits the frame to it and renders into it. The
// pointer captured by the listener stays valid when the unique_ptr is returned, because only
// ownership moves, not the view.
std::unique_ptr<YAccImgRender3DView> Open3DView(YAccImgDoc& doc) {
  if (doc.GetImageType() == YAccImgDoc::kColour) {
    if (doc.GetWorkImageC24()) doc.GetWorkImageC24()->SetSize(kColourCanvas, kColourCanvas);
  } else if (doc.GetWorkImageBW8()) {
    doc.GetWorkImageBW8()->SetSize(doc.GetImageWidth(), doc.GetImageHeight());
  }
  doc.Set3DViewOpen(1);
  auto view = std::make_unique<YAccImgRender3DView>(doc);
  YAccImgRender3DView* v = view.get();
  view->m_Listener = doc.AddRefreshListener([v] { v->Render(); });
  view->OnInitialUpdate();
  return view;
}

}  // namespace lumarix::frontend
