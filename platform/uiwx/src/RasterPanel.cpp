/*
 * Shows a ui::View in a wx window. Painting has the view render into a raster and copies that to
 * the screen, while mouse, key, scroll bar, focus and drop events are translated and passed to the
 * view. The view calls back through the listener set in the constructor to ask for repaints and
 * for cursor, capture and scroll bar changes. Panel and view point at each other and either may go
 * first, so the event handlers test view_, which turns null once the view reports its end.
 */
#include <wx/dcbuffer.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Convert.h"
#include "UiWx.h"

namespace lumarix::uiwx {

namespace {
// A function-local static exists from its first use, whatever the order of static initialisation.
// The constructor adds each panel and the destructor takes it out again.
std::vector<RasterPanel*>& RasterPanels() {
  static std::vector<RasterPanel*> panels;
  return panels;
}
}  // namespace

// Hands out a copy, so a caller's loop is not upset by panels made or destroyed meanwhile; the
// pointers in it last only as long as their panels.
std::vector<RasterPanel*> LiveRasterPanels() { return RasterPanels(); }

wxImage RasterToImage(HDC dc) {
  int w = 0, h = 0, stride = 0, bpp = 0;
  const unsigned char* bits = platform::RasterBits(dc, &w, &h, &stride, &bpp);
  // A missing or empty raster, or one of another depth, gives an invalid image.
  if (!bits || w <= 0 || h <= 0 || (bpp != 24 && bpp != 32)) return wxImage();
  wxImage img(w, h, false);
  unsigned char* out = img.GetData();
  const int step = bpp / 8;
  for (int y = 0; y < h; ++y) {
    // The stride, not w * step, leads from row to row, so padding is skipped: 5 pixels of 24 bits
    // fill 15 bytes, and with a stride of 16 row 2 starts at byte 32. The cast comes before the
    // product, so a big raster's offset is not cut to an int.
    const unsigned char* row = bits + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < w; ++x, out += 3) {
      // Rasters hold blue, green, red.
      out[0] = row[x * step + 2];
      out[1] = row[x * step + 1];
      out[2] = row[x * step + 0];
    }
  }
  return img;
}

// Standard ids become the toolkit's own cursors; any other id is looked up among the cursor
// images, and the arrow stands in when none fits.
wxCursor CursorFor(int id) {
  switch (id) {
    case ui::kCursorArrow: return wxCursor(wxCURSOR_ARROW);
    case ui::kCursorIBeam: return wxCursor(wxCURSOR_IBEAM);
    case ui::kCursorWait: return wxCursor(wxCURSOR_WAIT);
    case ui::kCursorCross: return wxCursor(wxCURSOR_CROSS);
    case ui::kCursorSizeNWSE: return wxCursor(wxCURSOR_SIZENWSE);
    case ui::kCursorSizeNESW: return wxCursor(wxCURSOR_SIZENESW);
    case ui::kCursorSizeWE: return wxCursor(wxCURSOR_SIZEWE);
    case ui::kCursorSizeNS: return wxCursor(wxCURSOR_SIZENS);
    case ui::kCursorSizeAll: return wxCursor(wxCURSOR_SIZING);
    case ui::kCursorNo: return wxCursor(wxCURSOR_NO_ENTRY);
    case ui::kCursorHand: return wxCursor(wxCURSOR_HAND);
    default: break;
  }
  const ui::CursorImage* c = ui::FindCursor(id);
  // The loop below indexes the pixels unchecked, so their number must match exactly: a 32 x 32
  // cursor needs 4096 bytes.
  if (!c || c->width <= 0 || c->height <= 0 ||
      c->rgba.size() != static_cast<std::size_t>(c->width) * static_cast<std::size_t>(c->height) * 4)
    return wxCursor(wxCURSOR_ARROW);
  wxImage img(c->width, c->height, false);
  img.InitAlpha();
  // wxImage keeps colour and alpha apart: pixel 2 is read from bytes 8 to 11 and goes to colour
  // bytes 6 to 8 and alpha byte 2.
  for (int i = 0; i < c->width * c->height; ++i) {
    const auto k = static_cast<std::size_t>(i) * 4;
    img.GetData()[i * 3 + 0] = c->rgba[k + 0];
    img.GetData()[i * 3 + 1] = c->rgba[k + 1];
    img.GetData()[i * 3 + 2] = c->rgba[k + 2];
    img.GetAlpha()[i] = c->rgba[k + 3];
  }
  // The hot spot has to be set on the image first, as the cursor takes it from there when it is
  // built.
  img.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, c->hotX);
  img.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, c->hotY);
  return wxCursor(img);
}

RasterPanel::RasterPanel(wxWindow* parent, ui::View& view)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE | wxHSCROLL | wxVSCROLL),
      view_(&view) {
  // wxAutoBufferedPaintDC requires this style; it also stops the background being erased before
  // each paint, which would flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  RasterPanels().push_back(this);
  view_->SetListener(this);
  // ShowPopupMenu finds the panel of a view through hostData.
  view_->hostData = this;
  Bind(wxEVT_PAINT, &RasterPanel::OnPaint, this);
  Bind(wxEVT_SIZE, &RasterPanel::OnSize, this);
  for (auto type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
                    wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MOUSEWHEEL, wxEVT_LEAVE_WINDOW})
    Bind(type, &RasterPanel::OnMouse, this);
  for (auto type :
       {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
        wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
    Bind(type, &RasterPanel::OnScrollBar, this);
  Bind(wxEVT_KEY_DOWN, &RasterPanel::OnKey, this);
  Bind(wxEVT_KEY_UP, &RasterPanel::OnKey, this);
  Bind(wxEVT_CHAR, &RasterPanel::OnKey, this);
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    e.Skip();
    if (view_) view_->OnSetFocus();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    e.Skip();
    if (view_) view_->OnKillFocus();
  });
  SetCursor(CursorFor(view_->ViewCursor()));
  if (view_->AcceptsFiles()) {
    DragAcceptFiles(true);
    Bind(wxEVT_DROP_FILES, [this](wxDropFilesEvent& e) {
      if (!view_) return;
      std::vector<std::string> paths;
      for (int i = 0; i < e.GetNumberOfFiles(); ++i) paths.push_back(U(e.GetFiles()[i]));
      view_->OnDropFiles(paths);
    });
  }
  // Takes over the scroll state the view already has, as it had no link to this panel before.
  ScrollChanged(ui::kSbHorz);
  ScrollChanged(ui::kSbVert);
}

// Waits until the menu is closed and returns the chosen command, or 0 when nothing was chosen or
// the view has no panel. The point counts from the panel's client corner, not the screen's.
int ShowPopupMenu(const ui::Menu& menu, ui::View& view, POINT pt) {
  auto* panel = static_cast<RasterPanel*>(view.hostData);
  if (!panel) return 0;
  std::unique_ptr<wxMenu> popup(BuildMenu(menu));
  const int id = panel->GetPopupMenuSelectionFromUser(*popup, wxPoint(pt.x, pt.y));
  return id == wxID_NONE ? 0 : CommandOf(id);
}

// Each link is cut only if it still leads here, so a panel that has since taken over the view
// keeps its own.
RasterPanel::~RasterPanel() {
  std::erase(RasterPanels(), this);
  if (!view_) return;
  if (view_->Listener() == this) view_->SetListener(nullptr);
  if (view_->hostData == this) view_->hostData = nullptr;
}

void RasterPanel::ViewDestroyed() {
  view_ = nullptr;
  Refresh();
}

// The right and bottom edges are exclusive: left 10 and right 30 make a width of 20.
void RasterPanel::Invalidated(const RECT& r) {
  RefreshRect(wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top), false);
}
void RasterPanel::ScrollChanged(int bar) {
  if (!view_) return;
  // The view's scroll bar as the toolkit's: hidden when the view says so.
  const ui::ScrollInfo& s = view_->GetScrollInfo(bar);
  const int orient = bar == ui::kSbVert ? wxVERTICAL : wxHORIZONTAL;
  // The view's limits are both inclusive and may start anywhere, while the toolkit's bar starts at
  // 0: min -50, max 49 and pos 0 become range 100 and position 50.
  const int range = s.visible ? s.max - s.min + 1 : 0;
  const int thumb = s.visible ? std::max(s.page, 1) : 0;
  const int pos = s.visible ? s.pos - s.min : 0;
  // Showing or hiding a bar changes the client size, which sends the view a new size and may lead
  // back here; unchanged values end that round.
  if (GetScrollRange(orient) == range && GetScrollThumb(orient) == thumb && GetScrollPos(orient) == pos) return;
  SetScrollbar(orient, pos, thumb, range);
}

// Works out the position asked for and offers it to the view; the bar is then set from what the
// view made of it.
void RasterPanel::OnScrollBar(wxScrollWinEvent& e) {
  if (!view_) return;
  const int bar = e.GetOrientation() == wxVERTICAL ? ui::kSbVert : ui::kSbHorz;
  const ui::ScrollInfo& s = view_->GetScrollInfo(bar);
  // A line is a tenth of a page, but at least 1, so a small page still scrolls.
  const int line = std::max(1, s.page / 10);
  const wxEventType t = e.GetEventType();
  // The scroll codes: line up/down 0/1, page up/down 2/3, thumb position 4, thumb track 5, top 6, bottom 7.
  int code = 4, pos = s.pos;
  if (t == wxEVT_SCROLLWIN_LINEUP) code = 0, pos -= line;
  else if (t == wxEVT_SCROLLWIN_LINEDOWN) code = 1, pos += line;
  else if (t == wxEVT_SCROLLWIN_PAGEUP) code = 2, pos -= std::max(1, s.page);
  else if (t == wxEVT_SCROLLWIN_PAGEDOWN) code = 3, pos += std::max(1, s.page);
  else if (t == wxEVT_SCROLLWIN_THUMBTRACK) code = 5, pos = s.min + e.GetPosition();
  else if (t == wxEVT_SCROLLWIN_THUMBRELEASE) code = 4, pos = s.min + e.GetPosition();
  else if (t == wxEVT_SCROLLWIN_TOP) code = 6, pos = s.min;
  else if (t == wxEVT_SCROLLWIN_BOTTOM) code = 7, pos = s.max;
  // The last position is the one where a full page ends at max: with 0 to 99 and a page of 20 that
  // is 80, so the bottom code's 99 becomes 80. The inner max keeps the upper bound from falling
  // below min when the page exceeds the range, as std::clamp demands.
  pos = std::clamp(pos, s.min, std::max(s.min, s.max - std::max(s.page, 1) + 1));
  view_->OnScroll(bar, code, pos);
  ScrollChanged(bar);
}
void RasterPanel::CursorChanged(int id) { SetCursor(CursorFor(id)); }
void RasterPanel::CaptureChanged(bool on) {
  // The toolkit stacks captures and asserts on a release without one, so repeated requests are
  // dropped.
  if (on && !HasCapture()) CaptureMouse();
  if (!on && HasCapture()) ReleaseMouse();
}

void RasterPanel::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  // Sized again here, so that the raster fits the window even if no size event has come yet.
  if (view_) view_->Resize(size.x, size.y);
  HDC raster = view_ ? view_->Render() : nullptr;
  if (!raster) {
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    return;
  }
  dc.DrawBitmap(wxBitmap(RasterToImage(raster)), 0, 0);
}

void RasterPanel::OnSize(wxSizeEvent& e) {
  if (view_) view_->Resize(e.GetSize().x, e.GetSize().y);
  Refresh(false);
}

void RasterPanel::OnMouse(wxMouseEvent& e) {
  if (!view_) return e.Skip();
  ui::MouseEvent m;
  const wxEventType t = e.GetEventType();
  // A left press also asks for the keyboard focus, so that typing then goes to this view.
  if (t == wxEVT_MOTION) m.type = ui::MouseEvent::Move;
  else if (t == wxEVT_LEFT_DOWN) m.type = ui::MouseEvent::LeftDown, SetFocus();
  else if (t == wxEVT_LEFT_UP) m.type = ui::MouseEvent::LeftUp;
  else if (t == wxEVT_LEFT_DCLICK) m.type = ui::MouseEvent::LeftDouble;
  else if (t == wxEVT_RIGHT_DOWN) m.type = ui::MouseEvent::RightDown;
  else if (t == wxEVT_RIGHT_UP) m.type = ui::MouseEvent::RightUp;
  else if (t == wxEVT_MIDDLE_DOWN) m.type = ui::MouseEvent::MiddleDown;
  else if (t == wxEVT_MIDDLE_UP) m.type = ui::MouseEvent::MiddleUp;
  else if (t == wxEVT_MOUSEWHEEL) m.type = ui::MouseEvent::Wheel, m.wheel = e.GetWheelRotation();
  else m.type = ui::MouseEvent::Leave;
  m.pt = POINT{e.GetX(), e.GetY()};
  m.keys = (e.LeftIsDown() ? ui::kMkLButton : 0u) | (e.RightIsDown() ? ui::kMkRButton : 0u) |
           (e.MiddleIsDown() ? ui::kMkMButton : 0u) | (e.ShiftDown() ? ui::kMkShift : 0u) |
           (e.ControlDown() ? ui::kMkControl : 0u);
  // The toolkit merges moves while the view is busy (a long rendering) and
  // may deliver the button's release without the last move: the view first
  // sees the mouse move there with the button still held, as each release
  // follows a move to its place on the platform the views were made for.
  unsigned pressed = 0, released = 0;
  if (m.type == ui::MouseEvent::LeftDown) pressed = ui::kMkLButton;
  if (m.type == ui::MouseEvent::RightDown) pressed = ui::kMkRButton;
  if (m.type == ui::MouseEvent::MiddleDown) pressed = ui::kMkMButton;
  if (m.type == ui::MouseEvent::LeftUp) released = ui::kMkLButton;
  if (m.type == ui::MouseEvent::RightUp) released = ui::kMkRButton;
  if (m.type == ui::MouseEvent::MiddleUp) released = ui::kMkMButton;
  // Last move seen at (40, 10), release at (55, 12): the view gets a move to (55, 12), then the
  // release. The event no longer reports the button as down, so its bit is added to the move.
  if ((held_ & released) && (m.pt.x != lastMouse_.x || m.pt.y != lastMouse_.y)) {
    ui::MouseEvent move = m;
    move.type = ui::MouseEvent::Move;
    move.keys |= released;
    lastMouse_ = m.pt;
    view_->OnMouse(move);
    // The view may be destroyed while handling that move; ViewDestroyed has then cleared view_.
    if (!view_) return;
  }
  // Only presses seen by this panel count as held, so a release that began elsewhere adds no move.
  held_ = (held_ | pressed) & ~released;
  if (m.type == ui::MouseEvent::Move || pressed) lastMouse_ = m.pt;
  view_->OnMouse(m);
  // The wheel is the view's (it scrolls or zooms itself); the toolkit must
  // not scroll the bars a second time.
  if (m.type != ui::MouseEvent::Wheel) e.Skip();
}

// Ctrl+Alt together is let through to the view, as AltGr, which types characters on many
// keyboards, can be reported that way.
void RasterPanel::OnKey(wxKeyEvent& e) {
  if (!view_) return e.Skip();
  // Alt+key and F10 are the menu's (system keys), never the view's;
  // Shift+F10 asks the view for its context menu.
  if ((e.AltDown() && !e.ControlDown()) || (e.GetKeyCode() == WXK_F10 && !e.ShiftDown())) return e.Skip();
  ui::KeyEvent k;
  const wxEventType t = e.GetEventType();
  k.type = t == wxEVT_KEY_DOWN ? ui::KeyEvent::Down : t == wxEVT_KEY_UP ? ui::KeyEvent::Up : ui::KeyEvent::Char;
  // The A key gives the virtual key 65 on down and up, but the typed character, 97 for a small a,
  // on the char event.
  k.key = k.type == ui::KeyEvent::Char ? static_cast<int>(e.GetUnicodeKey()) : VirtualKeyOf(e.GetKeyCode());
  k.mods = ModsOf(e);
  // Skipping a key-down is what lets the toolkit go on to send the char event, so a key the view
  // has used does not type as well.
  if (!view_->OnKey(k)) e.Skip();
}

}  // namespace lumarix::uiwx
