// The wxWidgets 3.2 back-end of the user-interface model: the only code that
// links wxWidgets. It builds real widgets from form templates, mirrors model
// and widgets both ways (the model fires the notices; the widgets' own echoes
// of programmatic writes are muted), shows views' rasters, shows the main
// frame as a tabbed MDI frame, pumps the platform timers and message queue
// from the wx loop, bridges the desktop clipboard and takes screenshots.
#pragma once
#include <wx/bookctrl.h>
#include <wx/wx.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Ui.h"

class wxNotebook;

namespace lumarix::uiwx {

// ---- session ----

// Starts wx without entering its main loop (tests and programs that drive
// the loop themselves): false when there is no display. Installs the wx host
// (modal forms as real dialogs), the message-box and chooser handlers, and
// the loop pump (platform timers and messages every 10 ms).
bool Start(int argc = 0, char** argv = nullptr);
void Stop();
bool Started();
// Runs the wx loop for at least `ms` milliseconds, until nothing is pending.
void Pump(int ms = 0);
// Runs the wx loop until `done` is true or `timeoutMs` passed; false on time-out.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 2000);
// The same handlers for a program that runs its own wxApp: call from OnInit.
void InstallHandlers();
// While set, message boxes and choosers show no real dialog (the scripted
// queues or, failing those, the default answers are used): test programs.
void SetPromptsHeadless(bool on);

// ---- forms ----

class ControlKind;

// A panel holding the widgets of a form, laid out from the template's
// dialog units (a template of size 0 x 0 makes its controls fill the panel).
class FormPanel : public wxPanel, public ui::FormObserver {
 public:
  // Template: the template's dialog-unit rectangles; Fill: the controls fill
  // the panel one under the other; Row: side by side, each as wide as
  // `widths` says (tool-bar strips). Auto: Fill for a template of size 0 x 0.
  enum class Layout { Auto, Template, Fill, Row };
  FormPanel(wxWindow* parent, ui::Form& form, Layout layout = Layout::Auto, std::map<ui::CtrlId, int> widths = {});
  ~FormPanel() override;
  ui::Form& Model() { return form_; }
  // The widget of a control (null for an unknown id).
  wxWindow* Widget(ui::CtrlId id) const;
  wxWindow* Widget(const ui::Control& c) const;
  // The panel of a made tab page (null while not made).
  FormPanel* PagePanel(ui::CtrlId tab, int page) const;
  // Brings every widget in line with the model.
  void SyncAll();

  void ControlChanged(ui::Form& form, ui::CtrlId id, unsigned aspects) override;
  void FormChanged(ui::Form& form, unsigned aspects) override;
  void FormDestroyed(ui::Form& form) override;

 private:
  // The widget of each control kind: made, written and bound by the
  // adapter of its kind (FormPanelKinds.h).
  friend class ControlKind;
  struct Slot;
  void Build();
  // A slot for control `c` with its widget at `r`.
  Slot& AddSlot(ui::Control& c, const wxRect& r);
  // Writes the model's `aspects` into the widget, its events muted.
  void Push(Slot& s, unsigned aspects);
  void BindNative(Slot& s);
  // Runs a user edit coming from the widget; writes the model's view back
  // only where it differs from what the widget shows.
  void FromNative(ui::CtrlId id, const std::function<void(ui::Control&)>& edit);
  // Template layout: places every widget at its template rectangle, grown
  // where the widget needs more room (see Arrange in FormPanel.cpp).
  void Arrange();
  void ArrangeLater();  // once the program's writes of this turn are done
  // The panel's least size changed: the tab control holding it, or the
  // dialog, makes room.
  void MinSizeChanged();

  ui::Form& form_;
  Layout layout_;
  std::map<ui::CtrlId, int> widths_;
  // By id; the controls without one of their own (the labels) share theirs.
  std::multimap<ui::CtrlId, std::unique_ptr<Slot>> slots_;
  ui::CtrlId nativeId_ = 0;      // the control whose widget event is being handled
  int muted_ = 0;                // >0 while the adapter writes into widgets
  bool gone_ = false;            // the form was destroyed before the panel
  bool building_ = false;        // widgets being made: no layout yet
  bool arrangePending_ = false;  // a layout is due once the loop runs
  FormObserver* previous_ = nullptr;
};

// The dialog base units of the font a window uses: the average width of the
// letters A-Z and a-z, and the character height, in pixels. A template's
// horizontal unit is a quarter of the width, its vertical unit an eighth of
// the height.
wxSize DialogBaseUnits(wxWindow* window);
// The least size at which a control's widget shows all of its text (and its
// arrows, tabs and pages), for a template rectangle of `given` pixels: a
// widget placed at least this large clips nothing.
wxSize LeastSize(const ui::Control& c, wxWindow* widget, wxSize given);

// A top-level window for a form: modal (ShowModal through the host) or modeless.
class FormDialog : public wxDialog {
 public:
  FormDialog(wxWindow* parent, ui::Form& form);
  ~FormDialog() override;
  FormPanel* Panel() { return panel_; }
  ui::Form& Model() { return form_; }

 private:
  void OnCharHook(wxKeyEvent& e);
  void OnClose(wxCloseEvent& e);
  ui::Form& form_;
  FormPanel* panel_;
};
// A program whose modeless forms may be made before its main window: while
// held, such forms get no window; AdoptHeldDialogs gives each its window,
// owned by `owner` (so it floats above it) and shown when the form is.
void HoldParentlessDialogs(bool on);
void AdoptHeldDialogs(wxWindow* owner);
// The shown modeless form windows come above the main window again, as a
// window manager keeps the windows a window owns above it.
void RaiseToolWindows();
// The dialog showing a form (modal or modeless), null when none.
FormDialog* DialogOf(ui::Form& form);
// The most recently shown modal form still running (null when none).
ui::Form* RunningModal();
// Runs `work` from the wx loop once the running modal form's loop has
// returned (nothing runs while none runs).
void AfterModalLoop(std::function<void()> work);

// ---- views ----

// A window that shows a view's raster unchanged and feeds it mouse and keys.
class RasterPanel : public wxWindow, public ui::ViewListener {
 public:
  RasterPanel(wxWindow* parent, ui::View& view);
  ~RasterPanel() override;
  ui::View& Model() { return *view_; }
  bool HasView() const { return view_ != nullptr; }
  void Invalidated(const RECT& r) override;
  void ScrollChanged(int bar) override;
  void CursorChanged(int id) override;
  void CaptureChanged(bool on) override;
  void ViewDestroyed() override;

 private:
  void OnPaint(wxPaintEvent& e);
  void OnSize(wxSizeEvent& e);
  void OnMouse(wxMouseEvent& e);
  void OnKey(wxKeyEvent& e);
  void OnScrollBar(wxScrollWinEvent& e);
  ui::View* view_;
  // Where the view last saw the mouse (a move or a press), and the buttons
  // pressed in the panel and not yet released.
  POINT lastMouse_{-1, -1};
  unsigned held_ = 0;
};

// A view's pop-up menu as a real menu at the view's point: the chosen
// command id, 0 when dismissed (installed as the model's pop-up handler).
int ShowPopupMenu(const ui::Menu& menu, ui::View& view, POINT pt);

// Every raster panel alive.
std::vector<RasterPanel*> LiveRasterPanels();
// While $LUMARIX_UI_LAYOUT names a file: the screen rectangles of the shown
// controls ("control FORM ID X Y W H TEXT") and views ("view X Y W H
// HRANGE VRANGE HPOS VPOS") written to it (run from the loop's pump).
void WriteLayoutFile();

// 24-bit raster of a device context as a wx image (RGB).
wxImage RasterToImage(HDC dc);
wxCursor CursorFor(int id);

// ---- main frame ----

// The main frame: menu bar, tool bars, dialog bars, status bar, and the
// children as notebook pages (tabbed MDI); each child shows its view panes
// (one, or a splitter) or its form panes.
class MainFrameWindow : public wxFrame, public ui::FrameListener {
 public:
  explicit MainFrameWindow(ui::MainFrame& frame);
  ~MainFrameWindow() override;
  ui::MainFrame& Model() { return frame_; }
  // Brings menus, bars and status panes in line with the model (runs the
  // update handlers first); called on idle and when a menu opens.
  void Refresh();
  wxWindow* ChildWindow(ui::ChildFrame* c) const;
  wxNotebook* Notebook() const { return book_; }

  void ChildAdded(ui::ChildFrame& c) override;
  void ChildRemoved(ui::ChildFrame& c) override;
  void ChildChanged(ui::ChildFrame& c) override;
  void ActiveChanged(ui::ChildFrame* c) override;
  void FrameChanged() override;
  void FrameDestroyed() override;

 private:
  struct Bars;
  void RebuildMenu();
  void RebuildToolBars();
  void SyncBars();
  void BuildChild(ui::ChildFrame& c, wxWindow* page);
  void OnMenu(wxCommandEvent& e);
  void OnCloseWindow(wxCloseEvent& e);
  void OnIdle(wxIdleEvent& e);
  void OnPageChanged(wxBookCtrlEvent& e);

  ui::MainFrame& frame_;
  wxNotebook* book_ = nullptr;
  wxBoxSizer* topBars_ = nullptr;
  wxBoxSizer* bottomBars_ = nullptr;
  std::unique_ptr<Bars> bars_;
  std::map<ui::ChildFrame*, wxWindow*> pages_;
  bool inSync_ = false;
  bool gone_ = false;  // the frame model was destroyed first
};

// The wx id of a command id (ids in wx's own reserved range are moved).
int WxIdOf(int command);
int CommandOf(int wxId);

// ---- what the user does, through the widgets ----
// Each acts on the native widget and sends the event the toolkit sends for
// a user's edit, so the edit reaches the model the way a person's does.
// False when the control has no widget of a kind that takes the action.
bool SimulateText(FormPanel& panel, ui::CtrlId id, const std::string& text);
bool SimulateClick(FormPanel& panel, ui::CtrlId id);
bool SimulateSelect(FormPanel& panel, ui::CtrlId id, int index);  // combo, list, grid row, tab page
bool SimulateTick(FormPanel& panel, ui::CtrlId id, int index);    // the tick box of a check list's item
bool SimulateSpin(FormPanel& panel, ui::CtrlId id, int delta);    // +1 up, -1 down
bool SimulatePos(FormPanel& panel, ui::CtrlId id, int pos);       // slider, scroll bar
bool SimulateKey(wxWindow* window, int wxKeyCode);                // a key press (char hook, then char)
// Every form panel alive, and the newest one showing a form of a template id.
std::vector<FormPanel*> LivePanels();
FormPanel* FindPanel(int templateId);

// ---- clipboard ----

// Our clipboard's text and device-independent bitmap onto the desktop
// clipboard (done by itself whenever our clipboard is changed while the
// handlers are installed).
bool ClipboardToDesktop();
// The desktop clipboard's bitmap into our clipboard as a 24-bit bottom-up DIB.
bool ClipboardFromDesktop();
// The same, unless the desktop only shows our own bitmap (run when the
// program becomes active, so an image copied in another program can be
// pasted); true when ours changed.
bool TakeNewDesktopBitmap();
// Our clipboard's change listener: mirrors it to the desktop, except while
// the desktop's bitmap is being taken over.
void MirrorClipboardToDesktop();
// DIB (8- or 24-bit, uncompressed, either row order) <-> image.
bool DibToImage(const std::vector<std::uint8_t>& dib, wxImage* image);
std::vector<std::uint8_t> ImageToDib(const wxImage& image);

// ---- screenshots ----

// The window as shown on the screen, saved as PNG; false on failure.
bool SaveScreenshot(wxWindow* window, const std::string& path);
// Checks a PNG a person will look at: it loads, has the size given (0: any)
// and is not one flat colour. The reason of a failure goes to *why.
bool CheckScreenshot(const std::string& path, int width, int height, std::string* why = nullptr);

// ---- checks of forms on the screen (tests) ----

// What a user would find wrong on a shown form panel: two visible sibling
// controls that overlap (a control inside a group box is not an overlap,
// unless it covers the box's title), a
// widget smaller than its least size (clipped text), a control outside the
// panel. One line for each, naming the form and the control.
std::vector<std::string> CheckFormLayout(FormPanel& panel);
// Shows the dialog, checks its panel, shows each page of each of its tab
// controls in turn and checks it too; checks that the window lies inside a
// 1280 x 1024 screen; saves a screenshot of each state as
// DIR/NAME.png (NAME-pN-TITLE.png for the pages). Returns the problems.
std::vector<std::string> TourForm(FormDialog& dialog, const std::string& dir, const std::string& name);
// While set, every modal form, once it is shown, goes to `each` (which may
// tour it) and is then ended: with Enter for a form captioned "New ..." (an
// object named by its default name), else with Cancel. Null: modal forms run
// as usual.
void TourModalForms(std::function<void(ui::Form& form)> each);

// ---- test-only command files ----

// Lines (blank lines and "#" comments ignored):
//   waitfor main|child|FORM [MS]     pumps the loop until the window is shown
//                                    on the screen (fails after MS, 20000)
//   waitgone main|child|FORM [MS]    the same, until it is closed
//   wait MS                          pumps the loop for MS (tests wait for a
//                                    window instead)
//   command ID                       routes a command through the main frame
//   post ID                          the same, once the runner waits (a modal
//                                    dialog it opens is answered by the next lines)
//   activate INDEX                   activates the main frame's child INDEX (creation order)
//   text FORM ID TEXT                user types TEXT into control ID of the
//                                    shown form with template id FORM
//   click FORM ID                    user clicks a control
//   select FORM ID INDEX             user selects an item or page
//   enter FORM / escape FORM         the user presses Enter / Escape
//   screenshot main|child|FORM PATH  saves a screenshot of the main frame, its
//                                    active child window or a form (relative paths
//                                    go under $LUMARIX_ARTIFACTS or build-test/artifacts)
//   close                            closes the main frame
// Runs from the wx loop once the frame is shown; errors go to stderr and
// make the run's result false. `done` gets the result.
void RunCommandFile(const std::string& path, MainFrameWindow* frame, std::function<void(bool ok)> done);
// The file named by $LUMARIX_UI_COMMANDS, if set; true when one was started.
bool RunCommandFileFromEnvironment(MainFrameWindow* frame, std::function<void(bool ok)> done);
// Shows `window` as the application's top window and runs in it the file
// named by $LUMARIX_UI_COMMANDS, closing the frame when the file ends; `ok`
// receives the file's result. `window` is set to null when the frame is
// destroyed, so both must outlive the frame (members of the application).
void ShowAndRunCommandFile(MainFrameWindow*& window, bool& ok);
// Where artefacts go.
std::string ArtifactsDir();

}  // namespace lumarix::uiwx
