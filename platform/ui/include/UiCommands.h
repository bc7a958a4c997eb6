// Menus, command ids and their routing, tool bars, the status bar and
// accelerators. Menus and bars carry a version that grows with every change,
// so the adapter rebuilds or refreshes its widgets only when something changed.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UiForm.h"

namespace lumarix::ui {

class Menu;

struct MenuItem {
  int id = 0;        // command id; 0 for a pop-up; a separator may carry an id
  std::string text;  // "&File" style; "\t" starts the shortcut text
  bool separator = false, checked = false, enabled = true, radio = false;
  bool checkable = false;  // set once the item has been checked or unchecked: it shows a mark
  std::unique_ptr<Menu> popup;
};

class Menu {
 public:
  Menu() = default;
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  void Append(int id, std::string text);
  void AppendSeparator(int id = 0);
  Menu& AppendPopup(std::string text);
  // Inserts before position pos (past the end: appends).
  void Insert(std::size_t pos, int id, std::string text);
  void InsertSeparator(std::size_t pos, int id = 0);
  // Deletes the first item with the command id, searching pop-ups too; false
  // when there is none.
  bool DeleteById(int id);
  bool DeleteAt(std::size_t pos);
  void Clear();

  std::size_t Count() const { return items_.size(); }
  MenuItem& At(std::size_t pos) { return items_.at(pos); }
  const MenuItem& At(std::size_t pos) const { return items_.at(pos); }
  const std::vector<MenuItem>& Items() const { return items_; }
  // The item with the command id anywhere below this menu; null when absent.
  MenuItem* Find(int id);
  // The pop-up (below this menu, depth first) whose first item has this id.
  Menu* FindPopupStartingWith(int firstId);
  Menu* PopupByText(std::string_view text);  // a direct pop-up, '&' ignored

  bool Check(int id, bool on);
  bool Enable(int id, bool on);
  bool SetText(int id, std::string text);
  bool IsChecked(int id);
  bool IsEnabled(int id);

  std::uint64_t Version() const;  // grows with any change below this menu

 private:
  void Touch() { ++version_; }
  std::vector<MenuItem> items_;
  std::uint64_t version_ = 0;
};

// The state a command's update handler sets (the item's or button's look).
struct CmdUI {
  int id = 0;
  bool enabled = true;
  int checked = -1;  // -1: leave as it is
  std::string text;  // empty: leave as it is
  bool handled = false;
  void Enable(bool on) { enabled = on, handled = true; }
  void SetCheck(int state) { checked = state, handled = true; }
  void SetText(std::string t) { text = std::move(t), handled = true; }
};

// One target's command and update handlers. A range handler takes the
// command id.
class CommandTable {
 public:
  void On(int id, std::function<void()> fn);
  void OnRange(int first, int last, std::function<void(int id)> fn);
  void OnUpdate(int id, std::function<void(CmdUI&)> fn);
  void OnUpdateRange(int first, int last, std::function<void(CmdUI&)> fn);
  bool Execute(int id) const;    // false when this table has no handler
  bool Update(CmdUI& ui) const;  // false when no update handler
  bool Handles(int id) const;

 private:
  std::map<int, std::function<void()>> commands_;
  std::vector<std::tuple<int, int, std::function<void(int)>>> ranges_;
  std::map<int, std::function<void(CmdUI&)>> updates_;
  std::vector<std::tuple<int, int, std::function<void(CmdUI&)>>> updateRanges_;
};

// Routes through the chain in order (view, document, child frame, main
// frame, application); the first table with a handler runs it.
bool RouteCommand(const std::vector<const CommandTable*>& chain, int id);
// Runs the update handlers for one command; a command no table handles is
// disabled (the framework's rule), one handled without an update handler is enabled.
CmdUI UpdateCommand(const std::vector<const CommandTable*>& chain, int id);
// Updates every item of a menu (and its pop-ups) in place.
void UpdateMenu(Menu& menu, const std::vector<const CommandTable*>& chain);

enum class ButtonKind : std::uint8_t { Button, Check, Separator, Control };
struct ToolButton {
  ButtonKind kind = ButtonKind::Button;
  int id = 0;      // command id; for a Control the control's id in Strip()
  int width = 0;   // separator or control width in pixels (0: the default 6 / the control's)
  int image = -1;  // index into the bar's images
  bool checked = false, enabled = true;
  std::string prompt, tooltip;  // status-bar prompt and tip ("prompt\ntip" resource split in two)
};

class ToolBar {
 public:
  explicit ToolBar(int id = 0, std::string title = {});
  int Id() const { return id_; }
  const std::string& Title() const { return title_; }
  void AddButton(int cmd, std::string prompt, std::string tooltip, int image = -1, bool check = false);
  void AddSeparator(int width = 0);
  // A control at a button position; it lives in Strip() under its id.
  Control& AddControl(const ControlTemplate& t, int width);
  const std::vector<ToolButton>& Buttons() const { return buttons_; }
  ToolButton* FindButton(int cmd);
  int CommandToIndex(int cmd) const;
  bool Check(int cmd, bool on);
  bool Enable(int cmd, bool on);
  bool IsChecked(int cmd) const;
  void Show(bool on);
  bool IsVisible() const { return visible_; }
  Form& Strip() { return strip_; }  // the embedded controls
  // Images of the buttons: an RGB raster each, set by the program.
  int imageSize = 16;
  std::vector<std::vector<std::uint8_t>> images;  // imageSize x imageSize x 3, top-down
  std::uint64_t Version() const { return version_; }

 private:
  int id_;
  std::string title_;
  std::vector<ToolButton> buttons_;
  bool visible_ = true;
  Form strip_;
  std::uint64_t version_ = 0;
};

struct StatusPane {
  int id = 0;  // command id whose update handler fills it (0 for the message pane)
  std::string text;
  int width = -1;  // pixels; -1 stretches
};
class StatusBar {
 public:
  void SetPanes(std::vector<StatusPane> panes);
  const std::vector<StatusPane>& Panes() const { return panes_; }
  int CommandToIndex(int id) const;
  bool SetPaneText(int index, std::string text);
  bool SetPaneWidth(int index, int width);
  const std::string& PaneText(int index) const;
  void SetText(std::string text) { SetPaneText(0, std::move(text)); }
  void Show(bool on);
  bool IsVisible() const { return visible_; }
  std::uint64_t Version() const { return version_; }

 private:
  std::vector<StatusPane> panes_;
  bool visible_ = true;
  std::uint64_t version_ = 0;
};

// Accelerators: key (a virtual-key code, or an upper-case letter) with
// modifiers gives a command.
enum : unsigned { kModShift = 1, kModCtrl = 2, kModAlt = 4 };
struct Accelerator {
  int key = 0;
  unsigned mods = 0;
  int cmd = 0;
};
struct AcceleratorTable {
  std::vector<Accelerator> entries;
  int Find(int key, unsigned mods) const;  // 0 when none
};

// Virtual-key codes the front-end uses.
enum : int {
  kVkBack = 0x08,
  kVkTab = 0x09,
  kVkReturn = 0x0D,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkEscape = 0x1B,
  kVkPrior = 0x21,
  kVkNext = 0x22,
  kVkEnd = 0x23,
  kVkHome = 0x24,
  kVkLeft = 0x25,
  kVkUp = 0x26,
  kVkRight = 0x27,
  kVkDown = 0x28,
  kVkInsert = 0x2D,
  kVkDelete = 0x2E,
  kVkF1 = 0x70,
  kVkF10 = 0x79,
};

}  // namespace lumarix::ui
