// Views, cursors, the rubber-band tracker and the tabbed-MDI frame model.
//
// A view draws through our device context (Gdi.h) into a raster that the
// adapter shows as it is, so what a user sees is the bytes a test reads.
// The frame model keeps what a tabbed MDI under GTK cannot show: the frame's
// geometry, each child's rectangle, the child list in creation order and the
// active child; Cascade, Tile and Arrange are accepted and change nothing.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Gdi.h"
#include "UiCommands.h"
#include "UiForm.h"

namespace lumarix::ui {

// Mouse key state bits (MK_*).
enum : unsigned { kMkLButton = 0x01, kMkRButton = 0x02, kMkShift = 0x04, kMkControl = 0x08, kMkMButton = 0x10 };

struct MouseEvent {
  enum Type : std::uint8_t {
    Move,
    LeftDown,
    LeftUp,
    LeftDouble,
    RightDown,
    RightUp,
    MiddleDown,
    MiddleUp,
    Wheel,
    Leave
  } type = Move;
  POINT pt{0, 0};     // client pixels
  unsigned keys = 0;  // kMk* bits
  int wheel = 0;      // Wheel: multiples of 120, positive away from the user
};
struct KeyEvent {
  enum Type : std::uint8_t { Down, Up, Char } type = Down;
  int key = 0;        // Down/Up: virtual-key code; Char: the character (code point)
  unsigned mods = 0;  // kMod* bits of UiCommands.h
};

struct ScrollInfo {
  int min = 0, max = 0, page = 0, pos = 0;
  bool visible = false;
};
enum : int { kSbHorz = 0, kSbVert = 1 };

// Standard cursors (the system ids); the program registers its own.
enum : int {
  kCursorArrow = 32512,
  kCursorIBeam = 32513,
  kCursorWait = 32514,
  kCursorCross = 32515,
  kCursorSizeNWSE = 32642,
  kCursorSizeNESW = 32643,
  kCursorSizeWE = 32644,
  kCursorSizeNS = 32645,
  kCursorSizeAll = 32646,
  kCursorNo = 32648,
  kCursorHand = 32649,
};
struct CursorImage {
  int width = 32, height = 32, hotX = 0, hotY = 0;
  std::vector<std::uint8_t> rgba;  // width x height x 4, top-down; alpha 0 is transparent
};
void RegisterCursor(int id, CursorImage image);
const CursorImage* FindCursor(int id);  // null for standard and unknown ids
bool IsStandardCursor(int id);
// The current cursor (the last set); returns the previous one.
int SetCursor(int id);
int CurrentCursor();
// Told each time the current cursor changes (the adapter shows the wait
// cursor over every window while an operation runs).
using CursorListener = std::function<void(int id)>;
void SetCursorListener(CursorListener listener);
std::uint64_t CursorVersion();

class ViewListener {
 public:
  virtual ~ViewListener() = default;
  virtual void Invalidated(const RECT& r) = 0;  // needs painting
  virtual void ScrollChanged(int bar) { (void)bar; }
  virtual void CursorChanged(int id) { (void)id; }
  virtual void CaptureChanged(bool on) { (void)on; }
  // The view is being destroyed: the listener must let go of it.
  virtual void ViewDestroyed() {}
};

class View {
 public:
  View() = default;
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // Draws the client area (0,0)-(width,height) into dc.
  virtual void OnDraw(HDC dc) = 0;
  virtual void OnSize(int width, int height) { (void)width, (void)height; }
  virtual void OnMouse(const MouseEvent& e) { (void)e; }
  virtual bool OnKey(const KeyEvent& e) { return (void)e, false; }  // true: taken
  virtual void OnScroll(int bar, int code, int pos) { (void)bar, (void)code, (void)pos; }
  virtual void OnActivate(bool active) { (void)active; }
  virtual void OnSetFocus() {}
  virtual void OnKillFocus() {}
  // Files dropped on the view (full paths, in the order given); a view that
  // takes them says so, and the adapter lets the desktop drop files on it.
  virtual bool AcceptsFiles() const { return false; }
  virtual void OnDropFiles(const std::vector<std::string>& paths) { (void)paths; }

  // Size of the client area; the adapter (or a test) sets it.
  void Resize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }

  void Invalidate();
  void InvalidateRect(const RECT& r);
  bool NeedsPaint() const { return dirty_; }
  RECT DirtyRect() const { return dirtyRect_; }
  // Draws into the view's own 24-bit raster when it needs painting (or when
  // forced) and returns the raster; null for an empty view.
  HDC Render(bool force = false);
  HDC Raster() const { return raster_; }

  // Scroll bars of the view (model state; the adapter shows them).
  void SetScrollInfo(int bar, const ScrollInfo& info);
  const ScrollInfo& GetScrollInfo(int bar) const { return scroll_[bar == kSbVert ? 1 : 0]; }
  void SetScrollPos(int bar, int pos);

  // The cursor shown while the mouse is over the view.
  void SetViewCursor(int id);
  int ViewCursor() const { return cursor_; }
  void SetCapture(bool on);
  bool HasCapture() const { return capture_; }

  void SetListener(ViewListener* l) { listener_ = l; }
  ViewListener* Listener() const { return listener_; }
  void* hostData = nullptr;

 private:
  int width_ = 0, height_ = 0;
  bool dirty_ = true;
  RECT dirtyRect_{0, 0, 0, 0};
  HDC raster_ = nullptr;
  ScrollInfo scroll_[2];
  int cursor_ = kCursorArrow;
  bool capture_ = false;
  ViewListener* listener_ = nullptr;
};

// Rubber band and sizing tracker. During tracking the rectangle runs from
// the anchor to the mouse (not normalised), AdjustRect may change it, the
// last drawn one is erased and the new one drawn; at the end it is
// normalised.
class RectTracker {
 public:
  virtual ~RectTracker() = default;
  RECT rect{0, 0, 0, 0};
  // Handle being dragged: 0..3 corners (top-left, top-right, bottom-right,
  // bottom-left), 4..7 edges (top, right, bottom, left); the rubber band drags 2.
  virtual void AdjustRect(int handle, RECT* r) { (void)handle, (void)r; }
  virtual void DrawTrackerRect(const RECT& r, bool erase) { (void)r, (void)erase; }

  void Begin(POINT anchor);
  void Move(POINT pt);
  bool End(POINT pt);  // false for an empty rectangle
  void Cancel();
  bool Tracking() const { return tracking_; }
  // The whole drag at once: the moves, the last point ends it.
  bool TrackRubberBand(POINT anchor, const std::vector<POINT>& path);

 private:
  POINT anchor_{0, 0};
  RECT drawn_{0, 0, 0, 0};
  bool tracking_ = false, hasDrawn_ = false;
};

// A pop-up (context) menu shown at a point of a view; the chosen command
// id, or 0 when the user dismissed it. The adapter shows a real menu;
// headless, queued answers are taken in turn (none left: dismissed) and
// every menu shown is logged.
int TrackPopupMenu(const Menu& menu, View& view, POINT pt);
using PopupMenuHandler = std::function<int(const Menu& menu, View& view, POINT pt)>;
void SetPopupMenuHandler(PopupMenuHandler handler);
void QueuePopupAnswer(int command);
struct PopupRecord {
  std::vector<std::string> items;  // the texts, "-" for a separator, a disabled one in brackets
  int answer = 0;
};
std::vector<PopupRecord>& PopupLog();

class MainFrame;

class ChildFrame {
 public:
  ChildFrame(MainFrame* frame, int serial, std::string title);
  int Serial() const { return serial_; }  // creation number, from 1
  const std::string& Title() const { return title_; }
  void SetTitle(std::string title);
  RECT rect{0, 0, 0, 0};  // model geometry in the client area
  void SetRect(const RECT& r);
  bool IsVisible() const { return visible_; }
  void Show(bool on);
  // Panes: a single view or a splitter of rows x cols views.
  void SetPanes(int rows, int cols, std::vector<View*> views);
  const std::vector<View*>& Panes() const { return panes_; }
  // Or panes that are forms (a script pane: a form holding one rich text
  // control; a form of size 0 x 0 lets its controls fill the pane).
  void SetFormPanes(int rows, int cols, std::vector<Form*> forms);
  const std::vector<Form*>& FormPanes() const { return formPanes_; }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  void SetRowHeight(int row, int height);
  int RowHeight(int row) const;
  // The close box: asks onClose (default: close); true when the frame went.
  std::function<bool(ChildFrame&)> onClose;
  std::function<void(ChildFrame&, bool active)> onActivate;
  CommandTable commands;
  void* tag = nullptr;       // the document or owner
  void* hostData = nullptr;  // the adapter's widget
  std::uint64_t Version() const { return version_; }

 private:
  friend class MainFrame;
  void SetGrid(int rows, int cols);
  MainFrame* frame_;
  int serial_;
  std::string title_;
  bool visible_ = true;
  int rows_ = 1, cols_ = 1;
  std::vector<View*> panes_;
  std::vector<Form*> formPanes_;
  std::vector<int> rowHeights_;
  std::uint64_t version_ = 0;
};

class FrameListener {
 public:
  virtual ~FrameListener() = default;
  virtual void ChildAdded(ChildFrame& c) = 0;
  virtual void ChildRemoved(ChildFrame& c) = 0;
  virtual void ChildChanged(ChildFrame& c) = 0;  // title, visibility, panes
  virtual void ActiveChanged(ChildFrame* c) = 0;
  virtual void FrameChanged() = 0;  // title, geometry, bars
  // The frame model is being destroyed: the listener must let go of it.
  virtual void FrameDestroyed() {}
};

// The main (MDI) frame: menu bar, tool bars, dialog bars, status bar,
// children, commands.
class MainFrame {
 public:
  MainFrame();
  ~MainFrame();
  MainFrame(const MainFrame&) = delete;
  MainFrame& operator=(const MainFrame&) = delete;

  void SetTitle(std::string title);
  const std::string& Title() const { return title_; }
  RECT rect{0, 0, 1024, 768};  // frame rectangle on the screen
  void SetRect(const RECT& r);
  // The client area (inside the bars), set by the adapter; the model default
  // is the frame rectangle's size less 100 pixels of bars.
  void SetClientSize(int width, int height);
  SIZE ClientSize() const;
  bool maximized = false;

  Menu& MenuBar() { return menu_; }
  StatusBar& Status() { return status_; }
  ToolBar& AddToolBar(int id, std::string title);
  ToolBar* FindToolBar(int id);
  const std::vector<std::unique_ptr<ToolBar>>& ToolBars() const { return toolBars_; }
  // Dialog bars: forms shown docked (top or bottom).
  void AddDialogBar(Form* bar, bool bottom = false);
  const std::vector<std::pair<Form*, bool>>& DialogBars() const { return dialogBars_; }
  AcceleratorTable accelerators;

  // Children. Adding one activates it.
  ChildFrame& AddChild(std::string title, void* tag = nullptr);
  bool RemoveChild(ChildFrame* c);
  // The close box of a child: its onClose decides; true when it went.
  bool CloseChild(ChildFrame* c);
  void Activate(ChildFrame* c);
  ChildFrame* Active() const { return active_; }
  std::vector<ChildFrame*> Children() const;  // creation order
  // The framework's window list: the visible children, "1 title", "2 title", ...
  std::vector<std::string> WindowMenuTitles() const;
  void Cascade() {}
  void Tile() {}
  void ArrangeIcons() {}

  // Commands: the chain is the active child's tables (the chain function),
  // then this frame's, then the application's.
  CommandTable commands;
  const CommandTable* appCommands = nullptr;
  std::function<std::vector<const CommandTable*>(ChildFrame* active)> childChain;
  std::vector<const CommandTable*> Chain() const;
  bool Command(int id);
  CmdUI UpdateCommand(int id) const;
  void UpdateMenus();        // every menu item and tool button, through the chain
  void UpdateStatusPanes();  // the update handlers of the status panes' ids set their texts
  // The close box: onClose decides (default: close).
  std::function<bool()> onClose;
  // Files dropped on the frame (full paths, in the order given).
  std::function<void(const std::vector<std::string>& paths)> onDropFiles;
  bool Close();
  bool IsClosed() const { return closed_; }

  void SetListener(FrameListener* l) { listener_ = l; }
  void* hostData = nullptr;
  std::uint64_t Version() const { return version_; }

 private:
  void Touch();
  std::string title_;
  SIZE client_{0, 0};
  bool clientSet_ = false, closed_ = false;
  Menu menu_;
  StatusBar status_;
  std::vector<std::unique_ptr<ToolBar>> toolBars_;
  std::vector<std::pair<Form*, bool>> dialogBars_;
  std::vector<std::unique_ptr<ChildFrame>> children_;
  ChildFrame* active_ = nullptr;
  int serial_ = 0;
  FrameListener* listener_ = nullptr;
  std::uint64_t version_ = 0;
  friend class ChildFrame;
};

}  // namespace lumarix::ui
