// Forms: dialogs, dialog bars, property pages and tool-bar control strips,
// whose controls are reached by id. The model holds every control's state
// and fires the change notices itself: exactly one notice for each write,
// whether the program made it or the user (through the User* calls, which
// the wx adapter and the tests both use). Focus moves before a user edit is
// applied, so a control loses the focus before a button's click arrives.
//
// Notice per kind (value already changed when the notice runs):
//   edit, static, group, rich text, combo edit text   Changed
//   check box, radio button, push button             Clicked
//   combo box, list box, grid, tab                   SelChanged
//   spin (position write), slider, scroll bar, progress  Changed
//   spin arrow pressed by the user                   DeltaPos (see Event::result)
// plus SetFocus/KillFocus, DropDown (combo about to open), DoubleClicked,
// ColumnClick/RightClick/KeyDown (grid) and PageChanged (tab).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Gdi.h"
#include "MessageBox.h"
#include "UiRichText.h"

namespace lumarix::ui {

class Form;
class View;

using CtrlId = int;
constexpr CtrlId kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7;

enum class Kind : std::uint8_t {
  Static,
  Edit,
  Check,
  Radio,
  Button,
  Combo,
  List,
  Spin,
  Slider,
  Progress,
  RichText,
  Grid,
  Tab,
  Group,
  ScrollBar,
  Raster,  // an area drawn by a View (previews, thumbnails, pickers)
};
const char* KindName(Kind k);

// Style bits of a control.
enum : unsigned {
  kStyleDefault = 1u << 0,       // the default push button
  kStyleReadOnly = 1u << 1,      // edit, rich text
  kStyleMultiLine = 1u << 2,     // edit
  kStyleDropDownList = 1u << 3,  // combo without an edit field
  kStyleDropDown = 1u << 4,      // combo with an edit field
  kStyleNotify = 1u << 5,        // static that reports clicks
  kStyleVertical = 1u << 6,      // slider, scroll bar, spin
  kStyleGroup = 1u << 7,         // first control of a group (radio groups)
  kStyleDisabled = 1u << 8,
  kStyleHidden = 1u << 9,
  kStyleSort = 1u << 10,    // list, combo: items kept sorted (case-insensitive)
  kStyleRight = 1u << 11,   // text aligned right
  kStyleCenter = 1u << 12,  // text centred
  kStyleBorder = 1u << 13,
  kStylePassword = 1u << 14,
  kStyleSetBuddyInt = 1u << 15,  // spin writes its position into its buddy's text
  kStyleAutoTicks = 1u << 16,    // slider
  kStyleTriState = 1u << 17,     // check box with a third state (2)
  kStyleBitmap = 1u << 18,       // button showing images (Control::Images)
  kStyleIcon = 1u << 19,         // static showing an icon (Control::IconId)
  kStyleNoThousands = 1u << 20,  // spin
  kStyleCheckList = 1u << 21,    // list: a tick box before each item, ticked while the item's data is not 0
  kStyleRule = 1u << 22,         // static shown as an etched horizontal line
};

// Dialog-unit rectangle of a template row: x horizontal units of a quarter of
// the dialog font's average character width, y units of an eighth of its height.
struct DlgRect {
  int x = 0, y = 0, cx = 0, cy = 0;
};
// Pixels of a dialog-unit rectangle for a font of the given base units
// (average character width and height in pixels).
RECT DialogToPixels(const DlgRect& r, int baseX = 6, int baseY = 13);

struct ControlTemplate {
  CtrlId id = 0;
  Kind kind = Kind::Static;
  std::string text;
  DlgRect rect;
  unsigned style = 0;
  CtrlId buddy = 0;  // spin: the edit it steps
};

struct DialogTemplate {
  int id = 0;  // resource id; also what scripted modal answers are keyed by
  std::string caption;
  DlgRect rect;
  std::vector<ControlTemplate> controls;
  std::string fontFace = "Sans";
  int fontPoints = 8;
  bool child = false;  // a page, a dialog bar or a strip: no caption, no frame
};

enum class Notice : std::uint8_t {
  Changed,
  Clicked,
  SelChanged,
  SetFocus,
  KillFocus,
  DropDown,
  DeltaPos,
  DoubleClicked,
  ColumnClick,
  RightClick,
  KeyDown,
  PageChanged,
};
const char* NoticeName(Notice n);
enum class Origin : std::uint8_t { Program, User };

struct Event {
  Form* form = nullptr;
  CtrlId id = 0;
  Notice notice = Notice::Changed;
  Origin origin = Origin::Program;
  int delta = 0;           // DeltaPos: the step asked for (+1 up, -1 down, or more)
  int row = -1, col = -1;  // grid notices
  int key = 0;             // KeyDown: the key code
  // DeltaPos: the position moves by `delta` only when a handler sets this
  // nonzero (0, the start value, keeps the control's own position).
  std::intptr_t result = 0;
  bool handled = false;  // a handler of this id and notice ran
};
using Handler = std::function<void(Event&)>;

// What part of a control or form changed (bits), for the adapter.
enum : unsigned {
  kAspectText = 1u << 0,
  kAspectCheck = 1u << 1,
  kAspectEnabled = 1u << 2,
  kAspectVisible = 1u << 3,
  kAspectItems = 1u << 4,
  kAspectSelection = 1u << 5,
  kAspectRange = 1u << 6,
  kAspectPos = 1u << 7,
  kAspectReadOnly = 1u << 8,
  kAspectColour = 1u << 9,
  kAspectFocus = 1u << 10,
  kAspectGrid = 1u << 11,
  kAspectPages = 1u << 12,
  kAspectCaption = 1u << 13,
  kAspectDefault = 1u << 14,
  kAspectAdded = 1u << 15,
  kAspectGeometry = 1u << 16,
  kAspectShown = 1u << 17,
  kAspectEnded = 1u << 18,
  kAspectImages = 1u << 19,
  kAspectTicks = 1u << 20,  // the item data of a check list
  kAspectFont = 1u << 21,
  kAspectToolTip = 1u << 22,
};
class FormObserver {
 public:
  virtual ~FormObserver() = default;
  virtual void ControlChanged(Form& form, CtrlId id, unsigned aspects) = 0;
  virtual void FormChanged(Form& form, unsigned aspects) = 0;
  // The form is being destroyed: the observer must let go of it.
  virtual void FormDestroyed(Form& form) { (void)form; }
};

struct Item {
  std::string text;
  std::uintptr_t data = 0;  // pointer-sized item data
};

// Read-only grid (report list): columns, rows of cell texts, a row's data,
// one selected row.
struct GridColumn {
  std::string title;
  int width = 80;  // pixels
  bool right = false;
};
struct GridModel {
  std::vector<GridColumn> columns;
  std::vector<std::vector<std::string>> cells;  // [row][column]
  std::vector<std::uintptr_t> rowData;
  int RowCount() const { return static_cast<int>(cells.size()); }
};

// A tab page: its form is made the first time the page is shown or asked for.
struct TabPage {
  std::string title;
  std::function<std::unique_ptr<Form>()> make;
  std::unique_ptr<Form> form;
};

// A control's own font, over the form's: a face ("" keeps the form's), a
// character height in pixels (0 keeps the form's), pixels added to the height
// (the form's font made larger), and a weight (0 keeps it; 700 is bold).
struct ControlFont {
  std::string face;
  int pixels = 0, grow = 0, weight = 0;
  bool operator==(const ControlFont&) const = default;
};

class Control {
 public:
  Control(Form* owner, const ControlTemplate& t);
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  CtrlId Id() const { return id_; }
  Kind GetKind() const { return kind_; }
  unsigned Style() const { return style_; }
  const DlgRect& Rect() const { return rect_; }
  void SetRect(const DlgRect& r);
  CtrlId Buddy() const { return buddy_; }
  Form& Owner() const { return *owner_; }

  // Text (edit, static, group, buttons' captions, combo edit field; for a
  // rich text its plain text). A write fires the kind's notice when the text
  // is the control's value (edit, static, group, rich text, combo).
  void SetText(std::string_view text);
  std::string Text() const;
  void SetInt(long long v);                    // "%lld"
  long long GetInt(bool* ok = nullptr) const;  // whole text must be a number (blanks around allowed)
  void SetFloat(double v, int decimals);       // "%.*f"
  double GetFloat(bool* ok = nullptr) const;
  std::size_t LimitText() const { return limit_; }
  void SetLimitText(std::size_t chars);  // what the user may type or paste (0: no limit); SetText is not cut
  // Edit selection (character positions).
  void SetEditSel(long start, long end);
  void GetEditSel(long* start, long* end) const;

  // Check box and radio button: 0, 1 (or 2 for a tri-state box).
  void SetCheck(int state);
  int Check() const { return check_; }

  void Enable(bool on);
  bool IsEnabled() const { return enabled_; }
  void Show(bool on);
  bool IsVisible() const { return visible_; }
  void SetReadOnly(bool on);
  bool IsReadOnly() const { return readOnly_; }
  void SetTextColour(COLORREF c);
  void SetBackColour(COLORREF c);
  void SetFont(const ControlFont& font);
  const ControlFont& Font() const { return font_; }
  COLORREF TextColour() const { return textColour_; }
  COLORREF BackColour() const { return backColour_; }
  bool HasBackColour() const { return hasBack_; }

  // Combo and list items. Indexes are 0-based; -1 is "none".
  int AddItem(std::string_view text, std::uintptr_t data = 0);                // sorted position with kStyleSort
  int InsertItem(int index, std::string_view text, std::uintptr_t data = 0);  // -1: at the end
  bool DeleteItem(int index);
  void ClearItems();  // the selection becomes -1 (no notice)
  int ItemCount() const { return static_cast<int>(items_.size()); }
  std::string ItemText(int index) const;
  bool SetItemData(int index, std::uintptr_t data);
  std::uintptr_t ItemData(int index) const;  // 0 outside
  const std::vector<Item>& Items() const { return items_; }
  // Case-insensitive whole-text search starting after `after` (-1: from the
  // start) and wrapping; -1 when absent.
  int FindStringExact(int after, std::string_view text) const;
  // Selection of a combo, list, grid (row) or tab (page; see SetActivePage).
  void SetSel(int index);  // clamped to -1 .. count-1
  int Sel() const { return sel_; }

  // Spin, slider, scroll bar, progress.
  void SetRange(int lo, int hi);
  int RangeMin() const { return lo_; }
  int RangeMax() const { return hi_; }
  void SetPos(int pos);  // clamped to the range (either order of lo, hi)
  int Pos() const { return pos_; }
  void SetPage(int page);  // slider and scroll-bar page size
  int Page() const { return page_; }
  void SetTicFreq(int f);
  int TicFreq() const { return ticFreq_; }

  // Rich text (the model can be shared with a document).
  RichText& Rich();
  void BindRich(std::shared_ptr<RichText> model);
  std::shared_ptr<RichText> RichModel() const { return rich_; }

  // Grid. Changes of content fire no notice (the grid is read-only); the
  // selected row is the Sel().
  GridModel& Grid() { return grid_; }
  const GridModel& Grid() const { return grid_; }
  void GridChanged();  // tell the adapter the content changed

  // Tab pages.
  int AddPage(std::string title, std::function<std::unique_ptr<Form>()> make);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  const std::string& PageTitle(int i) const { return pages_.at(static_cast<std::size_t>(i)).title; }
  Form* PageIfMade(int i) const;
  Form* PageForm(int i);  // makes the page's form when not made yet
  // Shows page i: its form is made (and initialised) first; the old page's
  // OnKillActive may refuse (false), then nothing changes. One PageChanged
  // (and one SelChanged) notice when the page changed.
  bool SetActivePage(int i);
  int ActivePage() const { return sel_; }

  // Raster area.
  void SetView(View* v);
  View* GetView() const { return view_; }

  // Images of a bitmap button (resource ids: up, down, disabled) and a static's icon.
  void SetImages(int up, int down, int disabled);
  int Image(int which) const { return images_[which < 0 || which > 2 ? 0 : which]; }
  void SetIconId(int icon);
  int IconId() const { return icon_; }
  // The tip shown while the mouse rests on the control ("" for none).
  void SetToolTip(std::string text);
  const std::string& ToolTip() const { return tip_; }

  // Key filter of an edit: typed characters go through it; false refuses
  // the character (and a beep sounds).
  void SetCharFilter(std::function<bool(Control&, char32_t)> filter);
  // Whether the key filter lets the character through (true without one).
  bool AcceptsChar(char32_t c) { return !filter_ || filter_(*this, c); }

  // What the user does. Each is refused (false, nothing happens) on a
  // disabled or hidden control. Focus moves to the control first.
  bool UserSetText(std::string_view text);  // typed/pasted over the whole text, no filter
  bool UserType(std::string_view text);     // typed one character at a time over the selection, filtered
  bool UserClick();                         // buttons: click; check: toggles; radio: checks it, unchecks its group
  bool UserSelect(int index);               // combo, list, grid row, tab page
  bool UserDropDown();                      // combo opening its list
  bool UserSpin(int delta);                 // spin arrows
  bool UserSetPos(int pos);                 // slider, scroll bar drag
  bool UserFocus();
  bool UserDoubleClick(int row = -1);
  bool UserGridClick(int row, int col, bool right);
  bool UserColumnClick(int col);
  bool UserKey(int key);  // grid, list: KeyDown

  std::uint64_t Version() const { return version_; }

 private:
  friend class Form;
  void Changed(unsigned aspects);
  bool UserOk() const;
  void Fire(Notice n, Origin o, int delta = 0, int row = -1, int col = -1, int key = 0);
  int RadioGroupFirst() const;
  bool ActivatePage(int i, Origin o);
  void WriteBuddy();

  Form* owner_;
  CtrlId id_;
  Kind kind_;
  unsigned style_;
  DlgRect rect_;
  CtrlId buddy_;
  std::string text_;
  std::size_t limit_ = 0;
  long editSelStart_ = 0, editSelEnd_ = 0;
  int check_ = 0;
  bool enabled_ = true, visible_ = true, readOnly_ = false, hasBack_ = false;
  COLORREF textColour_ = 0, backColour_ = 0xFFFFFF;
  ControlFont font_;
  std::vector<Item> items_;
  int sel_ = -1;
  int lo_ = 0, hi_ = 100, pos_ = 0, page_ = 0, ticFreq_ = 1;
  std::shared_ptr<RichText> rich_;
  int richToken_ = 0;
  bool userRich_ = false;
  GridModel grid_;
  std::vector<TabPage> pages_;
  View* view_ = nullptr;
  int images_[3] = {0, 0, 0};
  int icon_ = 0;
  std::string tip_;
  std::function<bool(Control&, char32_t)> filter_;
  std::uint64_t version_ = 0;
};

// Pictures of the program's bitmap resources (the images of bitmap buttons):
// RGB rasters, top-down, registered by the program under their resource ids.
// A bitmap button whose image has no picture shows its text.
struct Bitmap {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // width x height x 3
};
void RegisterBitmap(int id, Bitmap picture);
const Bitmap* FindBitmap(int id);  // null when none is registered

class Host;

class Form {
 public:
  explicit Form(DialogTemplate t = {});
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const DialogTemplate& Template() const { return template_; }
  int TemplateId() const { return template_.id; }

  // Controls, in template order.
  Control& Ctrl(CtrlId id);  // throws std::out_of_range for an unknown id
  Control* Find(CtrlId id);
  const Control* Find(CtrlId id) const;
  bool Has(CtrlId id) const { return Find(id) != nullptr; }
  Control& Add(const ControlTemplate& t);  // a control made at run time (replaces one of the same id)
  const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }
  Control& operator[](CtrlId id) { return Ctrl(id); }

  // Handlers: for one control and notice; for every notice (after those).
  void On(CtrlId id, Notice n, Handler h);
  void OnAny(Handler h);
  void OnInit(std::function<void(Form&)> fn);  // after OnInitDialog

  // Caption, geometry in pixels (set by the host or the presenter).
  void SetCaption(std::string_view caption);
  const std::string& Caption() const { return caption_; }
  void SetWindowRect(const RECT& r);
  const RECT& WindowRect() const { return rect_; }

  // Focus: the control that has it (0 for none). Programmatic focus sends
  // KillFocus to the old control, then SetFocus to the new one.
  void SetFocus(CtrlId id);
  CtrlId Focus() const { return focus_; }

  // Default push button (DM_SETDEFID); Enter clicks it.
  void SetDefaultId(CtrlId id);
  CtrlId DefaultId() const { return default_; }

  // Life: Create (modeless) or DoModal make the window: OnInitDialog runs,
  // then the OnInit callbacks. EndDialog ends a modal run with its result
  // (or hides a modeless form). Destroy ends the window; the model stays.
  bool Create(Form* parent = nullptr);
  int DoModal(Form* parent = nullptr);
  void EndDialog(int result);
  void Destroy();
  bool IsCreated() const { return created_; }
  bool IsModal() const { return modal_; }
  bool Ended() const { return ended_; }
  int Result() const { return result_; }
  void ShowWindow(bool show);
  bool IsShown() const { return shown_; }
  Form* Parent() const { return parent_; }

  // What the user does on the form as a whole.
  bool UserPressEnter();   // clicks the focused push button, else the default button
  bool UserPressEscape();  // clicks Cancel (id 2) when it exists, else OnCancel
  bool UserClose();        // the caption's close box: as Escape

  // Page hooks (when the form is a tab page): OnSetActive after it is shown,
  // OnKillActive before it is left; false keeps it.
  virtual void OnSetActive() {}
  virtual bool OnKillActive() { return true; }

  // The form's window became the active window (or stopped being it)
  // through the user: a click into it (`byMouse`) or the keyboard. The host
  // reports it; OnActivate runs, then onActivate.
  void UserActivate(bool active, bool byMouse = false);
  std::function<void(bool active, bool byMouse)> onActivate;

  void SetObserver(FormObserver* o) { observer_ = o; }
  FormObserver* Observer() const { return observer_; }
  // Free-form back-end data (the adapter's widget for this form).
  void* hostData = nullptr;

  std::uint64_t Version() const { return version_; }

 protected:
  virtual void OnInitDialog() {}
  // Called for Clicked on id 1 / 2 when no handler of that id took it.
  virtual void OnOK() { EndDialog(kIdOk); }
  virtual void OnCancel() { EndDialog(kIdCancel); }
  // Every notice, before the handlers of its id.
  virtual void OnNotice(Event&) {}
  // The window's activation by the user (UserActivate).
  virtual void OnActivate(bool active, bool byMouse) { (void)active, (void)byMouse; }

 private:
  friend class Control;
  void Dispatch(Event& e);
  void ControlChanged(CtrlId id, unsigned aspects);
  void FormChanged(unsigned aspects);
  void MoveFocusForUser(CtrlId id);
  void MoveFocus(CtrlId id, Origin o);

  DialogTemplate template_;
  std::vector<std::unique_ptr<Control>> controls_;
  std::map<CtrlId, Control*> byId_;
  std::map<std::pair<CtrlId, Notice>, std::vector<Handler>> handlers_;
  std::vector<Handler> any_;
  std::vector<std::function<void(Form&)>> init_;
  std::string caption_;
  RECT rect_{0, 0, 0, 0};
  CtrlId focus_ = 0, default_ = 0;
  bool created_ = false, modal_ = false, ended_ = false, shown_ = false;
  int result_ = 0;
  Form* parent_ = nullptr;
  FormObserver* observer_ = nullptr;
  std::uint64_t version_ = 0;
};

// The back-end that shows forms. The headless host (the default) runs
// scripted modal answers; the wx adapter installs its own.
class Host {
 public:
  virtual ~Host() = default;
  // Runs the form modally until it is ended; returns its result.
  virtual int RunModal(Form& form) = 0;
  virtual void Created(Form&) {}
  virtual void Destroyed(Form&) {}
  virtual void Shown(Form&, bool) {}
};
void SetHost(Host* host);  // null: the headless host
Host& GetHost();

// Headless modal runs: a queued script runs for the next modal form with
// that template id (0: any form); it acts as the user (UserSetText, ...,
// UserPressEnter). A form the script leaves open, or one without a script,
// ends with IDCANCEL. Every run is logged.
void QueueModalScript(int templateId, std::function<void(Form&)> script);
void ClearModalScripts();
struct ModalLogEntry {
  int templateId = 0;
  std::string caption;
  int result = 0;
  bool scripted = false;
};
const std::vector<ModalLogEntry>& ModalLog();
void ClearModalLog();

// Beeps (MessageBeep): go to a hook and a counter so tests can see them.
// `type` is a message-box icon value (0 for the simple beep).
void MessageBeep(unsigned type);
void SetBeepHook(std::function<void(unsigned type)> hook);
int BeepCount();
void ResetBeepCount();

}  // namespace lumarix::ui
