/*
 * Models the main window of a multi-document program without drawing native windows: cursors,
 * scrollable views, a rubber-band tracker, child frames, command routing and pop-up menus. State
 * changes mostly raise a version counter or call a listener, so an outside presenter can follow by
 * polling or by callback. MainFrame owns its child frames and tool bars, and keeps one child
 * active. That child's command tables come ahead of the frame's own when commands are run or when
 * menus, tool bars and status panes are refreshed. Cursor and pop-up state is shared by the whole
 * process.
 */
#include <algorithm>
#include <deque>
#include <map>

#include "UiFrame.h"

namespace lumarix::ui {

// ---- cursors ----

namespace {
struct CursorState {
  std::map<int, CursorImage> images;
  int current = kCursorArrow;
  std::uint64_t version = 0;
  CursorListener listener;
};
CursorState& C() {
  static CursorState s;
  return s;
}
}  // namespace

void RegisterCursor(int id, CursorImage image) {
  C().images[id] = std::move(image);
  // Replacing an image raises the version even if the current cursor id stays the same, so a
  // polling reader notices; the listener is called only when the id changes.
  ++C().version;
}

const CursorImage* FindCursor(int id) {
  auto it = C().images.find(id);
  return it == C().images.end() ? nullptr : &it->second;
}

bool IsStandardCursor(int id) {
  switch (id) {
    case kCursorArrow:
    case kCursorIBeam:
    case kCursorWait:
    case kCursorCross:
    case kCursorSizeNWSE:
    case kCursorSizeNESW:
    case kCursorSizeWE:
    case kCursorSizeNS:
    case kCursorSizeAll:
    case kCursorNo:
    case kCursorHand: return true;
    default: return false;
  }
}

// Returns the previous id so that a caller can restore it later. Setting the current id again is
// silent.
int SetCursor(int id) {
  const int old = C().current;
  if (old != id) {
    C().current = id;
    ++C().version;
    if (C().listener) C().listener(id);
  }
  return old;
}

void SetCursorListener(CursorListener listener) { C().listener = std::move(listener); }

int CurrentCursor() { return C().current; }
std::uint64_t CursorVersion() { return C().version; }

// ---- views ----

View::~View() {
  // The listener is told while the raster still exists.
  if (listener_) listener_->ViewDestroyed();
  if (raster_) DeleteDC(raster_);
}

// Negative sizes become 0, and an unchanged size does nothing. A real change drops the raster,
// which has the old dimensions, and Render makes a new one on demand.
void View::Resize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  if (raster_) {
    DeleteDC(raster_);
    raster_ = nullptr;
  }
  OnSize(width, height);
  Invalidate();
}

void View::Invalidate() { InvalidateRect(RECT{0, 0, width_, height_}); }

// Pending areas are merged into one bounding box: {0,0,10,10} and then {20,20,30,30} give
// {0,0,30,30}. The listener gets just the newly added rectangle, not the merged one.
void View::InvalidateRect(const RECT& r) {
  if (dirty_) {
    dirtyRect_.left = std::min(dirtyRect_.left, r.left);
    dirtyRect_.top = std::min(dirtyRect_.top, r.top);
    dirtyRect_.right = std::max(dirtyRect_.right, r.right);
    dirtyRect_.bottom = std::max(dirtyRect_.bottom, r.bottom);
  } else {
    dirtyRect_ = r;
  }
  dirty_ = true;
  if (listener_) listener_->Invalidated(r);
}

// Returns the view's cached raster, repainting only when it is dirty, forced or new. The view
// keeps ownership, and Resize deletes the raster, so callers should not hold on to it. Null means
// an empty view or a failed creation.
HDC View::Render(bool force) {
  if (width_ <= 0 || height_ <= 0) return nullptr;
  if (!raster_) {
    raster_ = platform::CreateRasterDC(width_, height_, 24);
    if (!raster_) return nullptr;
    force = true;
  }
  if (dirty_ || force) {
    // Cleared before drawing, so an Invalidate made from inside OnDraw survives and causes a
    // repaint on the next Render.
    dirty_ = false;
    dirtyRect_ = RECT{0, 0, 0, 0};
    OnDraw(raster_);
  }
  return raster_;
}

void View::SetScrollInfo(int bar, const ScrollInfo& info) {
  ScrollInfo& s = scroll_[bar == kSbVert ? 1 : 0];
  s = info;
  // The last position is the one where the final page just fits. With min 0, max 99 and page 10,
  // hi is 90, so a requested 95 becomes 90. A page larger than the range pins the position to min.
  const int hi = std::max(s.min, s.max - std::max(s.page - 1, 0));
  s.pos = std::clamp(s.pos, s.min, hi);
  if (listener_) listener_->ScrollChanged(bar);
}

void View::SetScrollPos(int bar, int pos) {
  // Goes through SetScrollInfo so that the same clamping and notification apply.
  ScrollInfo info = GetScrollInfo(bar);
  info.pos = pos;
  SetScrollInfo(bar, info);
}

void View::SetViewCursor(int id) {
  cursor_ = id;
  if (listener_) listener_->CursorChanged(id);
}

void View::SetCapture(bool on) {
  capture_ = on;
  if (listener_) listener_->CaptureChanged(on);
}

// ---- tracker ----

void RectTracker::Begin(POINT anchor) {
  anchor_ = anchor;
  rect = RECT{anchor.x, anchor.y, anchor.x, anchor.y};
  tracking_ = true;
  hasDrawn_ = false;
}

// AdjustRect may change the rectangle before it is stored or drawn. The old outline is erased
// first, using drawn_, which holds exactly what was last put on screen. The rectangle may still be
// inverted here, when dragging up or left.
void RectTracker::Move(POINT pt) {
  if (!tracking_) return;
  RECT r{anchor_.x, anchor_.y, pt.x, pt.y};
  AdjustRect(2, &r);
  if (hasDrawn_) DrawTrackerRect(drawn_, true);
  rect = r;
  DrawTrackerRect(r, false);
  drawn_ = r;
  hasDrawn_ = true;
}

// Makes a last move, erases the outline, then puts the edges in order. With no adjustment, a drag
// from (10,10) to (4,20) gives {10,10,4,20}, which becomes {4,10,10,20}. False means no tracking
// was active or the area is empty, as after a plain click.
bool RectTracker::End(POINT pt) {
  if (!tracking_) return false;
  Move(pt);
  if (hasDrawn_) DrawTrackerRect(drawn_, true);
  tracking_ = false;
  hasDrawn_ = false;
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  return rect.right > rect.left && rect.bottom > rect.top;
}

void RectTracker::Cancel() {
  if (tracking_ && hasDrawn_) DrawTrackerRect(drawn_, true);
  tracking_ = false;
  hasDrawn_ = false;
}

bool RectTracker::TrackRubberBand(POINT anchor, const std::vector<POINT>& path) {
  Begin(anchor);
  if (path.empty()) return End(anchor);
  // The last point is left to End, which does its own Move; three points make two moves here and
  // one there.
  for (std::size_t i = 0; i + 1 < path.size(); ++i) Move(path[i]);
  return End(path.back());
}

// ---- frames ----

ChildFrame::ChildFrame(MainFrame* frame, int serial, std::string title)
    : frame_(frame), serial_(serial), title_(std::move(title)) {}

void ChildFrame::SetTitle(std::string title) {
  title_ = std::move(title);
  ++version_;
  if (frame_->listener_) frame_->listener_->ChildChanged(*this);
}

void ChildFrame::SetRect(const RECT& r) {
  rect = r;
  ++version_;
  if (frame_->listener_) frame_->listener_->ChildChanged(*this);
}

void ChildFrame::Show(bool on) {
  visible_ = on;
  ++version_;
  if (frame_->listener_) frame_->listener_->ChildChanged(*this);
  if (!on && frame_->active_ == this) {
    // The next visible child becomes active.
    ChildFrame* next = nullptr;
    // Walks from the newest child back and keeps the first visible one found. This child's
    // visible_ is already false, so it cannot be chosen again; with none left, the active frame
    // becomes null.
    for (auto it = frame_->children_.rbegin(); it != frame_->children_.rend(); ++it)
      if ((*it)->visible_) next = next ? next : it->get();
    frame_->Activate(next);
  } else if (on && !frame_->active_) {
    frame_->Activate(this);
  }
}

// A child shows either views or forms: setting one kind clears the other.
void ChildFrame::SetPanes(int rows, int cols, std::vector<View*> views) {
  panes_ = std::move(views);
  formPanes_.clear();
  SetGrid(rows, cols);
}

void ChildFrame::SetFormPanes(int rows, int cols, std::vector<Form*> forms) {
  formPanes_ = std::move(forms);
  panes_.clear();
  SetGrid(rows, cols);
}

// At least one row and one column always remain, and every row height goes back to 0, so heights
// must be set again after the panes change.
void ChildFrame::SetGrid(int rows, int cols) {
  rows_ = std::max(rows, 1);
  cols_ = std::max(cols, 1);
  rowHeights_.assign(static_cast<std::size_t>(rows_), 0);
  ++version_;
  if (frame_->listener_) frame_->listener_->ChildChanged(*this);
}

// Out-of-range rows are ignored. Only the version is raised; the listener is not called, unlike in
// the other setters.
void ChildFrame::SetRowHeight(int row, int height) {
  if (row < 0 || row >= rows_) return;
  rowHeights_[static_cast<std::size_t>(row)] = height;
  ++version_;
}

int ChildFrame::RowHeight(int row) const {
  return row >= 0 && row < rows_ ? rowHeights_[static_cast<std::size_t>(row)] : 0;
}

MainFrame::MainFrame() = default;
MainFrame::~MainFrame() {
  if (listener_) listener_->FrameDestroyed();
}

void MainFrame::Touch() {
  ++version_;
  if (listener_) listener_->FrameChanged();
}

void MainFrame::SetTitle(std::string title) {
  title_ = std::move(title);
  Touch();
}

void MainFrame::SetRect(const RECT& r) {
  rect = r;
  Touch();
}

void MainFrame::SetClientSize(int width, int height) {
  client_ = SIZE{width, height};
  clientSet_ = true;
  Touch();
}

// An explicitly set size wins. Otherwise it comes from the outer rectangle with 100 taken off the
// height, so 800 by 600 gives 800 by 500, and never less than 0.
SIZE MainFrame::ClientSize() const {
  if (clientSet_) return client_;
  return SIZE{std::max(0, rect.right - rect.left), std::max(0, rect.bottom - rect.top - 100)};
}

ToolBar& MainFrame::AddToolBar(int id, std::string title) {
  toolBars_.push_back(std::make_unique<ToolBar>(id, std::move(title)));
  Touch();
  // The bar is held by pointer, so this reference stays valid when more tool bars are added.
  return *toolBars_.back();
}

ToolBar* MainFrame::FindToolBar(int id) {
  for (auto& t : toolBars_)
    if (t->Id() == id) return t.get();
  return nullptr;
}

void MainFrame::AddDialogBar(Form* bar, bool bottom) {
  dialogBars_.emplace_back(bar, bottom);
  Touch();
}

ChildFrame& MainFrame::AddChild(std::string title, void* tag) {
  children_.push_back(std::make_unique<ChildFrame>(this, ++serial_, std::move(title)));
  ChildFrame& c = *children_.back();
  c.tag = tag;
  // Announced before activation, so the listener knows the child by the time ActiveChanged names
  // it.
  if (listener_) listener_->ChildAdded(c);
  Activate(&c);
  return c;
}

bool MainFrame::RemoveChild(ChildFrame* c) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& p) { return p.get() == c; });
  if (it == children_.end()) return false;
  if (listener_) listener_->ChildRemoved(*c);
  // Keeps the child alive until the function returns, after the next one has been activated.
  std::unique_ptr<ChildFrame> gone = std::move(*it);
  children_.erase(it);
  if (active_ == c) {
    // Cleared first so that Activate sees no previous frame and does not call onActivate on the
    // one being removed.
    active_ = nullptr;
    ChildFrame* next = nullptr;
    for (auto r = children_.rbegin(); r != children_.rend() && !next; ++r)
      if ((*r)->IsVisible()) next = r->get();
    Activate(next);
  }
  return true;
}

bool MainFrame::CloseChild(ChildFrame* c) {
  if (!c) return false;
  if (c->onClose && !c->onClose(*c)) return false;
  // onClose may have removed the frame itself.
  for (const auto& p : children_)
    if (p.get() == c) return RemoveChild(c);
  return true;
}

// active_ changes before any callback, so callbacks see the new state. The old child hears first,
// then the new one, then the listener.
void MainFrame::Activate(ChildFrame* c) {
  if (c == active_) return;
  ChildFrame* old = active_;
  active_ = c;
  if (old && old->onActivate) old->onActivate(*old, false);
  if (c && c->onActivate) c->onActivate(*c, true);
  if (listener_) listener_->ActiveChanged(c);
}

std::vector<ChildFrame*> MainFrame::Children() const {
  std::vector<ChildFrame*> out;
  for (const auto& c : children_) out.push_back(c.get());
  return out;
}

// Numbers count visible children only: with A, a hidden B and C, the titles are "1 A" and "2 C".
std::vector<std::string> MainFrame::WindowMenuTitles() const {
  std::vector<std::string> out;
  for (const auto& c : children_)
    if (c->IsVisible()) out.push_back(std::to_string(out.size() + 1) + " " + c->Title());
  return out;
}

// Lists tables from the most specific to the most general: those from childChain, the active
// child's, the frame's, then the application's. The entries point into live objects, so build the
// chain afresh for each use.
std::vector<const CommandTable*> MainFrame::Chain() const {
  std::vector<const CommandTable*> chain;
  if (active_) {
    if (childChain)
      for (const CommandTable* t : childChain(active_)) chain.push_back(t);
    chain.push_back(&active_->commands);
  }
  chain.push_back(&commands);
  if (appCommands) chain.push_back(appCommands);
  return chain;
}

bool MainFrame::Command(int id) { return RouteCommand(Chain(), id); }

// The ui:: prefix is needed; without it the name would find this member instead of the free
// function.
CmdUI MainFrame::UpdateCommand(int id) const { return ui::UpdateCommand(Chain(), id); }

void MainFrame::UpdateMenus() {
  const auto chain = Chain();
  UpdateMenu(menu_, chain);
  for (auto& bar : toolBars_) {
    for (const ToolButton& b : bar->Buttons()) {
      if (b.kind != ButtonKind::Button && b.kind != ButtonKind::Check) continue;
      const CmdUI ui = ui::UpdateCommand(chain, b.id);
      bar->Enable(b.id, ui.enabled);
      // A negative checked value means no opinion, and the button keeps its present state.
      if (ui.checked >= 0) bar->Check(b.id, ui.checked != 0);
    }
  }
}

void MainFrame::UpdateStatusPanes() {
  const auto chain = Chain();
  for (std::size_t i = 0; i < status_.Panes().size(); ++i) {
    const int id = status_.Panes()[i].id;
    if (id == 0) continue;
    const CmdUI ui = ui::UpdateCommand(chain, id);
    // A pane keeps its old text when no table handles its id or the text comes back empty.
    if (ui.handled && !ui.text.empty()) status_.SetPaneText(static_cast<int>(i), ui.text);
  }
}

bool MainFrame::Close() {
  // A false answer from onClose vetoes closing and leaves the frame untouched.
  if (onClose && !onClose()) return false;
  closed_ = true;
  Touch();
  return true;
}

// ---- pop-up menus ----

namespace {
struct PopupState {
  PopupMenuHandler handler;
  std::deque<int> answers;
  std::vector<PopupRecord> log;
};
PopupState& Popups() {
  static PopupState s;
  return s;
}
}  // namespace

int TrackPopupMenu(const Menu& menu, View& view, POINT pt) {
  PopupState& s = Popups();
  PopupRecord record;
  for (const MenuItem& item : menu.Items()) {
    // Separators are logged as "-" and disabled items in brackets, so a disabled Paste reads
    // "[Paste]".
    record.items.push_back(item.separator ? "-" : item.enabled ? item.text : "[" + item.text + "]");
  }
  // A handler takes precedence and leaves queued answers unused; otherwise they are consumed in
  // the order they were queued. With neither, the record's initial answer is returned.
  if (s.handler) {
    record.answer = s.handler(menu, view, pt);
  } else if (!s.answers.empty()) {
    record.answer = s.answers.front();
    s.answers.pop_front();
  }
  s.log.push_back(record);
  return record.answer;
}

void SetPopupMenuHandler(PopupMenuHandler handler) { Popups().handler = std::move(handler); }
void QueuePopupAnswer(int command) { Popups().answers.push_back(command); }
std::vector<PopupRecord>& PopupLog() { return Popups().log; }

}  // namespace lumarix::ui
