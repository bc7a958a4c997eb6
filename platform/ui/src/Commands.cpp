/*
 * Holds the state behind menus, command handlers, tool bars, the status bar and accelerator keys,
 * without drawing any of it. The command id links them: RouteCommand offers one to a chain of
 * CommandTables until a handler runs, and UpdateMenu asks such a chain how each menu item should
 * look and writes the answer back through Enable, Check and SetText. Setters for a single state
 * compare first and mark a change only when the value differs, so comparing versions shows whether
 * a refresh is due.
 */
#include <algorithm>

#include "UiCommands.h"

namespace lumarix::ui {

// ---- menus ----

void Menu::Append(int id, std::string text) { Insert(items_.size(), id, std::move(text)); }

void Menu::AppendSeparator(int id) { InsertSeparator(items_.size(), id); }

// The submenu lives on the heap behind a unique_ptr, so the returned reference stays valid when
// later items make items_ move its elements.
Menu& Menu::AppendPopup(std::string text) {
  MenuItem item;
  item.text = std::move(text);
  item.popup = std::make_unique<Menu>();
  items_.push_back(std::move(item));
  Touch();
  return *items_.back().popup;
}

void Menu::Insert(std::size_t pos, int id, std::string text) {
  MenuItem item;
  item.id = id;
  item.text = std::move(text);
  // A position past the end is cut to the size: with 3 items, pos 9 appends a fourth.
  items_.insert(items_.begin() + static_cast<long>(std::min(pos, items_.size())), std::move(item));
  Touch();
}

void Menu::InsertSeparator(std::size_t pos, int id) {
  MenuItem item;
  item.id = id;
  item.separator = true;
  items_.insert(items_.begin() + static_cast<long>(std::min(pos, items_.size())), std::move(item));
  Touch();
}

// Deletes the first match in depth-first order and stops, so a second item with the same id
// survives. A popup's own id is not compared; its contents are searched instead.
bool Menu::DeleteById(int id) {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i].popup && items_[i].id == id) {
      items_.erase(items_.begin() + static_cast<long>(i));
      Touch();
      return true;
    }
    if (items_[i].popup && items_[i].popup->DeleteById(id)) return true;
  }
  return false;
}

bool Menu::DeleteAt(std::size_t pos) {
  if (pos >= items_.size()) return false;
  items_.erase(items_.begin() + static_cast<long>(pos));
  Touch();
  return true;
}

void Menu::Clear() {
  items_.clear();
  Touch();
}

// Searches each submenu where it stands in the order, so with duplicate ids the first one met
// wins. The pointer refers into items_, and inserting or deleting items can invalidate it.
MenuItem* Menu::Find(int id) {
  for (MenuItem& item : items_) {
    if (!item.popup && item.id == id) return &item;
    if (item.popup)
      if (MenuItem* found = item.popup->Find(id)) return found;
  }
  return nullptr;
}

Menu* Menu::FindPopupStartingWith(int firstId) {
  for (MenuItem& item : items_) {
    if (!item.popup) continue;
    Menu& m = *item.popup;
    if (!m.items_.empty() && !m.items_[0].popup && m.items_[0].id == firstId) return &m;
    if (Menu* found = m.FindPopupStartingWith(firstId)) return found;
  }
  return nullptr;
}

// Ampersands are dropped on both sides, so "&File" and "File" are equal. Letter case counts, and
// nested submenus are not searched.
Menu* Menu::PopupByText(std::string_view text) {
  auto plain = [](std::string_view s) {
    std::string out;
    for (char c : s)
      if (c != '&') out += c;
    return out;
  };
  const std::string key = plain(text);
  for (MenuItem& item : items_)
    if (item.popup && plain(item.text) == key) return item.popup.get();
  return nullptr;
}

bool Menu::Check(int id, bool on) {
  MenuItem* item = Find(id);
  if (!item) return false;
  // For an item not yet checkable, even a request for the state it already has counts as a change,
  // because it becomes checkable; repeating the call does not.
  if (item->checked != on || !item->checkable) item->checked = on, item->checkable = true, Touch();
  return true;
}

bool Menu::Enable(int id, bool on) {
  MenuItem* item = Find(id);
  if (!item) return false;
  if (item->enabled != on) item->enabled = on, Touch();
  return true;
}

bool Menu::SetText(int id, std::string text) {
  MenuItem* item = Find(id);
  if (!item) return false;
  if (item->text != text) item->text = std::move(text), Touch();
  return true;
}

bool Menu::IsChecked(int id) {
  MenuItem* item = Find(id);
  return item && item->checked;
}

bool Menu::IsEnabled(int id) {
  MenuItem* item = Find(id);
  return item && item->enabled;
}

// Adds the counters of nested popups, so a change made directly through a submenu also shows in
// the menus above it.
std::uint64_t Menu::Version() const {
  std::uint64_t v = version_;
  for (const MenuItem& item : items_)
    if (item.popup) v += item.popup->Version();
  return v;
}

// ---- commands ----

void CommandTable::On(int id, std::function<void()> fn) { commands_[id] = std::move(fn); }
void CommandTable::OnRange(int first, int last, std::function<void(int)> fn) {
  ranges_.emplace_back(first, last, std::move(fn));
}
void CommandTable::OnUpdate(int id, std::function<void(CmdUI&)> fn) { updates_[id] = std::move(fn); }
void CommandTable::OnUpdateRange(int first, int last, std::function<void(CmdUI&)> fn) {
  updateRanges_.emplace_back(first, last, std::move(fn));
}

// An exact entry wins over a range that covers the id; ranges include both ends and are tried in
// the order they were added.
bool CommandTable::Execute(int id) const {
  if (auto it = commands_.find(id); it != commands_.end()) {
    auto fn = it->second;  // the handler may change the table
    fn();
    return true;
  }
  for (const auto& [first, last, fn] : ranges_) {
    if (id >= first && id <= last) {
      auto copy = fn;
      copy(id);
      return true;
    }
  }
  return false;
}

bool CommandTable::Update(CmdUI& ui) const {
  if (auto it = updates_.find(ui.id); it != updates_.end()) {
    it->second(ui);
    return true;
  }
  for (const auto& [first, last, fn] : updateRanges_) {
    if (ui.id >= first && ui.id <= last) {
      fn(ui);
      return true;
    }
  }
  return false;
}

bool CommandTable::Handles(int id) const {
  if (commands_.count(id)) return true;
  for (const auto& r : ranges_)
    if (id >= std::get<0>(r) && id <= std::get<1>(r)) return true;
  return false;
}

bool RouteCommand(const std::vector<const CommandTable*>& chain, int id) {
  for (const CommandTable* t : chain)
    if (t && t->Execute(id)) return true;
  return false;
}

// The first table with an update handler for the id decides the state alone. Without one, the
// command is enabled if some table could execute it, so an item nobody handles comes out disabled.
CmdUI UpdateCommand(const std::vector<const CommandTable*>& chain, int id) {
  CmdUI ui;
  ui.id = id;
  for (const CommandTable* t : chain)
    if (t && t->Update(ui)) return ui;
  bool handled = false;
  for (const CommandTable* t : chain)
    if (t && t->Handles(id)) handled = true;
  ui.enabled = handled;
  return ui;
}

void UpdateMenu(Menu& menu, const std::vector<const CommandTable*>& chain) {
  for (std::size_t i = 0; i < menu.Count(); ++i) {
    MenuItem& item = menu.At(i);
    if (item.popup) {
      UpdateMenu(*item.popup, chain);
      continue;
    }
    if (item.separator || item.id == 0) continue;
    const CmdUI ui = UpdateCommand(chain, item.id);
    menu.Enable(item.id, ui.enabled);
    // A negative value means no check state was given; calling Check then would turn a plain item
    // into a checkable one.
    if (ui.checked >= 0) menu.Check(item.id, ui.checked != 0);
    if (!ui.text.empty()) menu.SetText(item.id, ui.text);
  }
}

// ---- tool bars ----

namespace {
DialogTemplate StripTemplate(int id, const std::string& title) {
  DialogTemplate t;
  t.id = id;
  t.caption = title;
  t.child = true;
  return t;
}
}  // namespace

// strip_ is built from the members id_ and title_ because the parameter title has been moved from
// by then; both members have to be declared before strip_.
ToolBar::ToolBar(int id, std::string title) : id_(id), title_(std::move(title)), strip_(StripTemplate(id_, title_)) {}

void ToolBar::AddButton(int cmd, std::string prompt, std::string tooltip, int image, bool check) {
  ToolButton b;
  b.kind = check ? ButtonKind::Check : ButtonKind::Button;
  b.id = cmd;
  b.image = image;
  b.prompt = std::move(prompt);
  b.tooltip = std::move(tooltip);
  buttons_.push_back(std::move(b));
  ++version_;
}

void ToolBar::AddSeparator(int width) {
  ToolButton b;
  b.kind = ButtonKind::Separator;
  b.width = width;
  buttons_.push_back(std::move(b));
  ++version_;
}

// The control itself lives in strip_; the button list gets an entry with the same id that holds
// its place and width in the bar. FindButton and CommandToIndex therefore find it too.
Control& ToolBar::AddControl(const ControlTemplate& t, int width) {
  ToolButton b;
  b.kind = ButtonKind::Control;
  b.id = t.id;
  b.width = width;
  buttons_.push_back(std::move(b));
  ++version_;
  return strip_.Add(t);
}

ToolButton* ToolBar::FindButton(int cmd) {
  for (ToolButton& b : buttons_)
    if (b.kind != ButtonKind::Separator && b.id == cmd) return &b;
  return nullptr;
}

int ToolBar::CommandToIndex(int cmd) const {
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    if (buttons_[i].kind != ButtonKind::Separator && buttons_[i].id == cmd) return static_cast<int>(i);
  return -1;
}

bool ToolBar::Check(int cmd, bool on) {
  ToolButton* b = FindButton(cmd);
  if (!b) return false;
  if (b->checked != on) b->checked = on, ++version_;
  return true;
}

bool ToolBar::Enable(int cmd, bool on) {
  ToolButton* b = FindButton(cmd);
  if (!b) return false;
  if (b->enabled != on) b->enabled = on, ++version_;
  return true;
}

bool ToolBar::IsChecked(int cmd) const {
  const int i = CommandToIndex(cmd);
  return i >= 0 && buttons_[static_cast<std::size_t>(i)].checked;
}

void ToolBar::Show(bool on) {
  if (visible_ != on) visible_ = on, ++version_;
}

// ---- status bar ----

void StatusBar::SetPanes(std::vector<StatusPane> panes) {
  panes_ = std::move(panes);
  ++version_;
}

int StatusBar::CommandToIndex(int id) const {
  for (std::size_t i = 0; i < panes_.size(); ++i)
    if (panes_[i].id == id) return static_cast<int>(i);
  return -1;
}

bool StatusBar::SetPaneText(int index, std::string text) {
  if (index < 0 || index >= static_cast<int>(panes_.size())) return false;
  StatusPane& p = panes_[static_cast<std::size_t>(index)];
  if (p.text != text) p.text = std::move(text), ++version_;
  return true;
}

bool StatusBar::SetPaneWidth(int index, int width) {
  if (index < 0 || index >= static_cast<int>(panes_.size())) return false;
  StatusPane& p = panes_[static_cast<std::size_t>(index)];
  if (p.width != width) p.width = width, ++version_;
  return true;
}

const std::string& StatusBar::PaneText(int index) const {
  // A lasting empty string lets the function return a reference for a bad index without pointing
  // at a temporary.
  static const std::string empty;
  return index >= 0 && index < static_cast<int>(panes_.size()) ? panes_[static_cast<std::size_t>(index)].text : empty;
}

void StatusBar::Show(bool on) {
  if (visible_ != on) visible_ = on, ++version_;
}

// Modifiers have to match exactly, so an entry for a key alone does not answer when a modifier is
// given too. 0 means no entry was found.
int AcceleratorTable::Find(int key, unsigned mods) const {
  for (const Accelerator& a : entries)
    if (a.key == key && a.mods == mods) return a.cmd;
  return 0;
}

}  // namespace lumarix::ui
