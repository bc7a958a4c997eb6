/*
 * Keeps the state of one dialog control, whatever its kind, and reports changes to the owning
 * form. A change usually takes two steps: Changed bumps the version and tells the form which
 * aspects differ, then Fire sends an Event marked Program for the plain setters or User for the
 * User methods. The User methods stand in for mouse and keyboard: they refuse a hidden or disabled
 * control and mostly move the focus first. A RichText control keeps its text in a shared model
 * whose listener does the reporting, and a Tab control makes its pages when first needed.
 */
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "UiForm.h"

namespace lumarix::ui {

namespace {
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}
// Kinds whose text counts as a value: SetText sends a Changed notice for these, while a button's
// caption, for example, changes without one.
bool IsValueText(Kind k) {
  return k == Kind::Edit || k == Kind::Static || k == Kind::Group || k == Kind::Combo || k == Kind::RichText;
}
}  // namespace

const char* KindName(Kind k) {
  // Indexed by the enum's number, so the names have to stay in the enumerators' order, and a new
  // kind needs a name here.
  static const char* names[] = {"static", "edit",     "check",    "radio", "button", "combo", "list",      "spin",
                                "slider", "progress", "richtext", "grid",  "tab",    "group", "scrollbar", "raster"};
  return names[static_cast<int>(k)];
}

const char* NoticeName(Notice n) {
  static const char* names[] = {"Changed",  "Clicked",       "SelChanged",  "SetFocus",   "KillFocus", "DropDown",
                                "DeltaPos", "DoubleClicked", "ColumnClick", "RightClick", "KeyDown",   "PageChanged"};
  return names[static_cast<int>(n)];
}

namespace {
std::map<int, Bitmap>& Bitmaps() {
  static std::map<int, Bitmap> bitmaps;
  return bitmaps;
}
}  // namespace

void RegisterBitmap(int id, Bitmap picture) { Bitmaps()[id] = std::move(picture); }

const Bitmap* FindBitmap(int id) {
  auto it = Bitmaps().find(id);
  return it == Bitmaps().end() ? nullptr : &it->second;
}

// Scales both edges from the origin instead of scaling the width, so controls that touch in dialog
// units still touch in pixels. With baseX 6, x 5 and cx 5 the edges are 30/4 = 7 and 60/4 = 15, a
// width of 8, where 5 scaled alone gives 7.
RECT DialogToPixels(const DlgRect& r, int baseX, int baseY) {
  auto mx = [&](int v) { return v * baseX / 4; };
  auto my = [&](int v) { return v * baseY / 8; };
  return RECT{mx(r.x), my(r.y), mx(r.x + r.cx), my(r.y + r.cy)};
}

Control::Control(Form* owner, const ControlTemplate& t)
    : owner_(owner), id_(t.id), kind_(t.kind), style_(t.style), rect_(t.rect), buddy_(t.buddy) {
  enabled_ = !(style_ & kStyleDisabled);
  visible_ = !(style_ & kStyleHidden);
  readOnly_ = (style_ & kStyleReadOnly) != 0;
  if (kind_ == Kind::RichText) {
    // Binding the model already reports a change, so the owner has to accept ControlChanged for a
    // control still under construction.
    BindRich(std::make_shared<RichText>());
    if (!t.text.empty()) rich_->SetText(t.text);
  } else {
    text_ = t.text;
  }
  if (kind_ == Kind::Spin) lo_ = 100, hi_ = 0;  // an up-down control's start range
  if (kind_ == Kind::ScrollBar) hi_ = 0;
}

void Control::Changed(unsigned aspects) {
  ++version_;
  owner_->ControlChanged(id_, aspects);
}

// The event is local, and any result a handler leaves in it is dropped; UserSpin builds its own
// because it needs that answer.
void Control::Fire(Notice n, Origin o, int delta, int row, int col, int key) {
  Event e;
  e.form = owner_;
  e.id = id_;
  e.notice = n;
  e.origin = o;
  e.delta = delta;
  e.row = row;
  e.col = col;
  e.key = key;
  owner_->Dispatch(e);
}

void Control::SetRect(const DlgRect& r) {
  rect_ = r;
  Changed(kAspectGeometry);
}

void Control::SetText(std::string_view text) {
  if (kind_ == Kind::RichText) {
    rich_->SetText(text);  // the rich listener reports it
    return;
  }
  text_ = std::string(text);  // the program's text is not cut to the typing limit
  editSelStart_ = editSelEnd_ = 0;
  Changed(kAspectText);
  if (IsValueText(kind_)) Fire(Notice::Changed, Origin::Program);
}

std::string Control::Text() const { return kind_ == Kind::RichText ? rich_->Text() : text_; }

void Control::SetInt(long long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld", v);
  SetText(buf);
}

// The whole trimmed text has to be a decimal number: " 42 " gives 42, while "42a", an empty text
// or a value out of range gives 0 and sets *ok to false. ok may be null.
long long Control::GetInt(bool* ok) const {
  const std::string s(Trim(Text()));
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it, so an older error would make a good
  // number fail.
  errno = 0;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  const bool good = !s.empty() && end && *end == '\0' && errno == 0;
  if (ok) *ok = good;
  return good ? v : 0;
}

void Control::SetFloat(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 20), v);
  SetText(buf);
}

double Control::GetFloat(bool* ok) const {
  const std::string s(Trim(Text()));
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  const bool good = !s.empty() && end && *end == '\0' && errno == 0;
  if (ok) *ok = good;
  return good ? v : 0.0;
}

// The limit counts characters and is applied in UserSetText and UserType; 0 means none. Text
// already present is not cut.
void Control::SetLimitText(std::size_t chars) {
  limit_ = chars;
  Changed(kAspectText);
}

void Control::SetEditSel(long start, long end) {
  if (kind_ == Kind::RichText) {
    rich_->SetSel(start, end);
    return;
  }
  // Positions count code points, not bytes. A negative start means the end, as does a negative or
  // too large end: on "abc", (0, -1) gives 0 to 3 and (-1, -1) puts the caret at 3.
  const long len = static_cast<long>(Utf8ToCodePoints(text_).size());
  start = start < 0 ? len : std::min(start, len);
  end = end < 0 || end > len ? len : end;
  if (start > end) std::swap(start, end);
  editSelStart_ = start;
  editSelEnd_ = end;
  Changed(kAspectSelection);
}

void Control::GetEditSel(long* start, long* end) const {
  if (kind_ == Kind::RichText) return rich_->GetSel(start, end);
  if (start) *start = editSelStart_;
  if (end) *end = editSelEnd_;
}

// A state beyond the style's range is clamped, so 2 becomes 1 without the tri-state style. Other
// radio buttons of the group keep their state; clearing them is done in UserClick.
void Control::SetCheck(int state) {
  const int max = (style_ & kStyleTriState) ? 2 : 1;
  check_ = std::clamp(state, 0, max);
  Changed(kAspectCheck);
  Fire(Notice::Clicked, Origin::Program);
}

void Control::Enable(bool on) {
  enabled_ = on;
  Changed(kAspectEnabled);
}

void Control::Show(bool on) {
  visible_ = on;
  Changed(kAspectVisible);
}

void Control::SetReadOnly(bool on) {
  readOnly_ = on;
  if (kind_ == Kind::RichText) rich_->SetReadOnly(on);
  Changed(kAspectReadOnly);
}

void Control::SetFont(const ControlFont& font) {
  if (font == font_) return;
  font_ = font;
  Changed(kAspectFont);
}

void Control::SetTextColour(COLORREF c) {
  textColour_ = c;
  Changed(kAspectColour);
}

void Control::SetBackColour(COLORREF c) {
  backColour_ = c;
  hasBack_ = true;
  Changed(kAspectColour);
}

int Control::AddItem(std::string_view text, std::uintptr_t data) {
  int at = static_cast<int>(items_.size());
  if (style_ & kStyleSort) {
    const std::string key = Lower(text);
    // Finds the place after items that are equal without regard to case: "Beta" added to alpha,
    // BETA, gamma goes to index 2. This is a binary search, so the items must already be in that
    // order.
    at = static_cast<int>(std::upper_bound(items_.begin(), items_.end(), key,
                                           [](const std::string& k, const Item& it) { return k < Lower(it.text); }) -
                          items_.begin());
  }
  return InsertItem(at, text, data);
}

int Control::InsertItem(int index, std::string_view text, std::uintptr_t data) {
  if (index < 0 || index > ItemCount()) index = ItemCount();
  items_.insert(items_.begin() + index, Item{std::string(text), data});
  // Keeps the same item selected: with item 1 selected, an insertion at 0 moves the selection to
  // 2.
  if (sel_ >= index) ++sel_;
  Changed(kAspectItems);
  return index;
}

bool Control::DeleteItem(int index) {
  if (index < 0 || index >= ItemCount()) return false;
  items_.erase(items_.begin() + index);
  if (sel_ == index) sel_ = -1;
  else if (sel_ > index) --sel_;
  Changed(kAspectItems);
  return true;
}

void Control::ClearItems() {
  items_.clear();
  sel_ = -1;
  Changed(kAspectItems);
}

std::string Control::ItemText(int index) const {
  return index >= 0 && index < ItemCount() ? items_[static_cast<std::size_t>(index)].text : std::string();
}

bool Control::SetItemData(int index, std::uintptr_t data) {
  if (index < 0 || index >= ItemCount()) return false;
  std::uintptr_t& held = items_[static_cast<std::size_t>(index)].data;
  // In a check list nonzero data is the tick, so 0 to 1 is reported and 1 to 2 is not.
  const bool ticksChanged = (style_ & kStyleCheckList) && (held != 0) != (data != 0);
  held = data;
  if (ticksChanged) Changed(kAspectTicks);
  return true;
}

std::uintptr_t Control::ItemData(int index) const {
  return index >= 0 && index < ItemCount() ? items_[static_cast<std::size_t>(index)].data : 0;
}

int Control::FindStringExact(int after, std::string_view text) const {
  const int n = ItemCount();
  if (n == 0) return -1;
  const std::string key = Lower(text);
  // The search begins after the given item and wraps, so that item is tested last: with 3 items
  // and after = 1 the order is 2, 0, 1.
  const int first = after < 0 || after >= n ? 0 : after + 1;
  for (int k = 0; k < n; ++k) {
    const int i = (first + k) % n;
    if (Lower(items_[static_cast<std::size_t>(i)].text) == key) return i;
  }
  return -1;
}

void Control::SetSel(int index) {
  if (kind_ == Kind::Tab) {
    SetActivePage(index);
    return;
  }
  const int count = kind_ == Kind::Grid ? grid_.RowCount() : ItemCount();
  // An index past the end selects the last item, where UserSelect refuses it; an empty list gives
  // -1.
  sel_ = std::clamp(index, -1, count - 1);
  if (kind_ == Kind::Combo && sel_ >= 0) text_ = items_[static_cast<std::size_t>(sel_)].text;
  Changed(kAspectSelection);
  Fire(Notice::SelChanged, Origin::Program);
}

void Control::SetRange(int lo, int hi) {
  lo_ = lo;
  hi_ = hi;
  Changed(kAspectRange);
}

void Control::SetPos(int pos) {
  // The range may be written backwards, as a spin's 100 to 0 is, and std::clamp needs its lower
  // bound first.
  pos_ = std::clamp(pos, std::min(lo_, hi_), std::max(lo_, hi_));
  Changed(kAspectPos);
  // Done before the notice, so a handler finds the buddy's text already updated.
  WriteBuddy();
  Fire(Notice::Changed, Origin::Program);
}

// A spin that sets its buddy writes its position there (the buddy's own notice follows).
void Control::WriteBuddy() {
  // SetInt goes through SetText, so the buddy's notice carries the Program origin even when
  // UserSpin started it.
  if (kind_ == Kind::Spin && (style_ & kStyleSetBuddyInt) && buddy_ && owner_->Has(buddy_))
    owner_->Ctrl(buddy_).SetInt(pos_);
}

void Control::SetPage(int page) {
  page_ = page;
  Changed(kAspectRange);
}

void Control::SetTicFreq(int f) {
  ticFreq_ = f;
  Changed(kAspectRange);
}

RichText& Control::Rich() {
  if (!rich_) BindRich(std::make_shared<RichText>());
  return *rich_;
}

// The old model loses its listener first, or it would go on reporting into this control. The new
// model must not be null.
void Control::BindRich(std::shared_ptr<RichText> model) {
  if (rich_) rich_->RemoveListener(richToken_);
  rich_ = std::move(model);
  richToken_ = rich_->AddListener([this](const RichChange& c) {
    // Selection, scroll and read-only changes also arrive as format-only ones, so they are
    // reported under the colour aspect without a notice.
    if (c.formatOnly) {
      Changed(kAspectColour);
    } else {
      Changed(kAspectText);
      Fire(Notice::Changed, userRich_ ? Origin::User : Origin::Program);
    }
  });
  Changed(kAspectText | kAspectColour);
}

void Control::GridChanged() {
  if (sel_ >= grid_.RowCount()) sel_ = -1;
  Changed(kAspectGrid);
}

int Control::AddPage(std::string title, std::function<std::unique_ptr<Form>()> make) {
  pages_.push_back(TabPage{std::move(title), std::move(make), nullptr});
  Changed(kAspectPages);
  return PageCount() - 1;
}

Form* Control::PageIfMade(int i) const {
  return i >= 0 && i < PageCount() ? pages_[static_cast<std::size_t>(i)].form.get() : nullptr;
}

// Makes the page on the first request and keeps it. If the maker returns null, so does this call,
// and the next one tries again.
Form* Control::PageForm(int i) {
  if (i < 0 || i >= PageCount()) return nullptr;
  TabPage& p = pages_[static_cast<std::size_t>(i)];
  if (!p.form) {
    if (!p.make) return nullptr;
    p.form = p.make();
    if (!p.form) return nullptr;
    p.form->Create(owner_);
    Changed(kAspectPages);
  }
  return p.form.get();
}

bool Control::SetActivePage(int i) { return ActivatePage(i, Origin::Program); }

// The old page is asked first and may refuse through OnKillActive. The new page is then made
// before the old one is hidden, so a failure leaves the old page showing. sel_ is set before
// OnSetActive runs, so the page is already the active one there.
bool Control::ActivatePage(int i, Origin o) {
  if (i < 0 || i >= PageCount()) return false;
  if (i == sel_) {
    PageForm(i);
    return true;
  }
  if (Form* old = PageIfMade(sel_); old && !old->OnKillActive()) return false;
  Form* page = PageForm(i);
  if (!page) return false;
  if (Form* old = PageIfMade(sel_)) old->ShowWindow(false);
  sel_ = i;
  page->ShowWindow(true);
  page->OnSetActive();
  Changed(kAspectSelection);
  Fire(Notice::PageChanged, o);
  return true;
}

void Control::SetView(View* v) {
  view_ = v;
  Changed(kAspectImages);
}

void Control::SetImages(int up, int down, int disabled) {
  images_[0] = up, images_[1] = down, images_[2] = disabled;
  Changed(kAspectImages);
}

void Control::SetIconId(int icon) {
  icon_ = icon;
  Changed(kAspectImages);
}

void Control::SetToolTip(std::string text) {
  if (text == tip_) return;
  tip_ = std::move(text);
  Changed(kAspectToolTip);
}

// UserType asks the filter about each character, backspace included; UserSetText does not consult
// it.
void Control::SetCharFilter(std::function<bool(Control&, char32_t)> filter) { filter_ = std::move(filter); }

// ---- what the user does ----

bool Control::UserOk() const { return enabled_ && visible_; }

bool Control::UserFocus() {
  if (!UserOk()) return false;
  owner_->MoveFocusForUser(id_);
  return true;
}

bool Control::UserSetText(std::string_view text) {
  if (!UserOk() || readOnly_ || !(kind_ == Kind::Edit || kind_ == Kind::Combo || kind_ == Kind::RichText)) return false;
  if (kind_ == Kind::Combo && (style_ & kStyleDropDownList)) return false;
  owner_->MoveFocusForUser(id_);
  if (kind_ == Kind::RichText) {
    rich_->SetSel(0, -1);
    userRich_ = true;  // the listener fires the user's notice
    rich_->ReplaceSel(text);
    userRich_ = false;
    return true;
  }
  text_ = std::string(text);
  if (limit_) {
    std::u32string cps = Utf8ToCodePoints(text_);
    // Cut by characters, so a multi-byte one is not split: a limit of 2 keeps "äö" of "äöü".
    if (cps.size() > limit_) text_ = CodePointsToUtf8(std::u32string_view(cps).substr(0, limit_));
  }
  editSelStart_ = editSelEnd_ = static_cast<long>(Utf8ToCodePoints(text_).size());
  // Typed text no longer stands for a list item, even if it equals one.
  if (kind_ == Kind::Combo) sel_ = -1;
  Changed(kAspectText);
  Fire(Notice::Changed, Origin::User);
  return true;
}

bool Control::UserType(std::string_view typed) {
  if (!UserOk() || kind_ != Kind::Edit) return false;
  owner_->MoveFocusForUser(id_);
  bool any = false;
  for (char32_t c : Utf8ToCodePoints(typed)) {
    if (filter_ && !filter_(*this, c)) {
      MessageBeep(platform::kMbIconExclamation);
      continue;
    }
    if (readOnly_) {
      MessageBeep(0);
      continue;
    }
    // Read again for each character, because a handler of the previous notice may have set a new
    // text or selection; both ends are cut to the present length.
    std::u32string cps = Utf8ToCodePoints(text_);
    const auto s = static_cast<std::size_t>(std::min<long>(editSelStart_, static_cast<long>(cps.size())));
    const auto e = static_cast<std::size_t>(std::min<long>(editSelEnd_, static_cast<long>(cps.size())));
    if (c == U'\b') {
      // Backspace removes the selection or else the character before the caret; at the start of
      // the text it changes nothing and sends no notice.
      if (s == e && s > 0) cps.erase(s - 1, 1), editSelStart_ = static_cast<long>(s - 1);
      else if (s != e) cps.erase(s, e - s), editSelStart_ = static_cast<long>(s);
      else continue;
    } else {
      // The selected characters are about to go and do not count: 5 characters with 2 selected
      // make 5 - 2 + 1 = 4, which passes a limit of 5.
      if (limit_ && cps.size() - (e - s) + 1 > limit_) {
        MessageBeep(0);
        continue;
      }
      cps.replace(s, e - s, 1, c);
      editSelStart_ = static_cast<long>(s + 1);
    }
    editSelEnd_ = editSelStart_;
    text_ = CodePointsToUtf8(cps);
    Changed(kAspectText);
    Fire(Notice::Changed, Origin::User);
    any = true;
  }
  return any;
}

// Walks back over neighbouring radio buttons and stops at one with the group style, or where the
// control before is of another kind. For radios A, B, C with the style on B, C gives B.
int Control::RadioGroupFirst() const {
  const auto& cs = owner_->Controls();
  int me = -1;
  for (std::size_t i = 0; i < cs.size(); ++i)
    if (cs[i].get() == this) me = static_cast<int>(i);
  int first = me;
  while (first > 0 && !(cs[static_cast<std::size_t>(first)]->style_ & kStyleGroup) &&
         cs[static_cast<std::size_t>(first - 1)]->kind_ == Kind::Radio)
    --first;
  return first;
}

bool Control::UserClick() {
  if (!UserOk()) return false;
  switch (kind_) {
    case Kind::Button:
      owner_->MoveFocusForUser(id_);
      Fire(Notice::Clicked, Origin::User);
      return true;
    case Kind::Check:
      owner_->MoveFocusForUser(id_);
      check_ = (style_ & kStyleTriState) ? (check_ + 1) % 3 : !check_;
      Changed(kAspectCheck);
      Fire(Notice::Clicked, Origin::User);
      return true;
    case Kind::Radio: {
      owner_->MoveFocusForUser(id_);
      const auto& cs = owner_->Controls();
      const auto first = static_cast<std::size_t>(RadioGroupFirst());
      for (std::size_t i = first; i < cs.size(); ++i) {
        Control& c = *cs[i];
        if (c.kind_ != Kind::Radio || (i > first && (c.style_ & kStyleGroup))) break;
        // The others are cleared with a change report but no notice; the clicked button alone
        // sends Clicked.
        if (&c != this && c.check_) {
          c.check_ = 0;
          c.Changed(kAspectCheck);
        }
      }
      check_ = 1;
      Changed(kAspectCheck);
      Fire(Notice::Clicked, Origin::User);
      return true;
    }
    case Kind::Static:
      if (!(style_ & kStyleNotify)) return false;
      Fire(Notice::Clicked, Origin::User);
      return true;
    case Kind::List:
      // A click on the tick box of a check list's selected item.
      if (!(style_ & kStyleCheckList) || sel_ < 0) return false;
      owner_->MoveFocusForUser(id_);
      Fire(Notice::Clicked, Origin::User, 0, sel_);
      return true;
    default: return false;
  }
}

bool Control::UserSelect(int index) {
  if (!UserOk()) return false;
  if (kind_ == Kind::Tab) {
    owner_->MoveFocusForUser(id_);
    return ActivatePage(index, Origin::User);
  }
  const int count = kind_ == Kind::Grid ? grid_.RowCount() : ItemCount();
  // Index -1 is accepted and clears the selection; a combo then keeps its text.
  if (!(kind_ == Kind::Combo || kind_ == Kind::List || kind_ == Kind::Grid) || index < -1 || index >= count)
    return false;
  owner_->MoveFocusForUser(id_);
  sel_ = index;
  if (kind_ == Kind::Combo && sel_ >= 0) text_ = items_[static_cast<std::size_t>(sel_)].text;
  Changed(kAspectSelection | (kind_ == Kind::Combo ? kAspectText : 0u));
  Fire(Notice::SelChanged, Origin::User);
  return true;
}

bool Control::UserDropDown() {
  if (!UserOk() || kind_ != Kind::Combo) return false;
  owner_->MoveFocusForUser(id_);
  Fire(Notice::DropDown, Origin::User);
  return true;
}

bool Control::UserSpin(int delta) {
  if (!UserOk() || kind_ != Kind::Spin || delta == 0) return false;
  // The up-down control does not take the focus; its buddy keeps it.
  Event e;
  e.form = owner_;
  e.id = id_;
  e.notice = Notice::DeltaPos;
  e.origin = Origin::User;
  e.delta = delta;
  owner_->Dispatch(e);
  // The step is made only when the event comes back with a nonzero result, so the handler decides.
  if (e.result != 0) {
    // Up (+) moves toward the range's maximum, whichever way it is written.
    const int step = lo_ <= hi_ ? delta : -delta;
    // With the starting range 100 to 0, a delta of +1 lowers 10 to 9, and at 0 another +1 changes
    // nothing.
    pos_ = std::clamp(pos_ + step, std::min(lo_, hi_), std::max(lo_, hi_));
    Changed(kAspectPos);
    WriteBuddy();
  }
  return true;
}

bool Control::UserSetPos(int pos) {
  if (!UserOk() || !(kind_ == Kind::Slider || kind_ == Kind::ScrollBar)) return false;
  if (kind_ == Kind::Slider) owner_->MoveFocusForUser(id_);
  pos_ = std::clamp(pos, std::min(lo_, hi_), std::max(lo_, hi_));
  Changed(kAspectPos);
  Fire(Notice::Changed, Origin::User);
  return true;
}

bool Control::UserDoubleClick(int row) {
  if (!UserOk()) return false;
  owner_->MoveFocusForUser(id_);
  Fire(Notice::DoubleClicked, Origin::User, 0, row, -1);
  return true;
}

// Row -1 stands for no row, and a left click there clears the selection. A right click leaves the
// selection alone and passes the row in the event.
bool Control::UserGridClick(int row, int col, bool right) {
  if (!UserOk() || kind_ != Kind::Grid || row < -1 || row >= grid_.RowCount()) return false;
  owner_->MoveFocusForUser(id_);
  if (right) {
    Fire(Notice::RightClick, Origin::User, 0, row, col);
    return true;
  }
  sel_ = row;
  Changed(kAspectSelection);
  Fire(Notice::SelChanged, Origin::User, 0, row, col);
  return true;
}

bool Control::UserColumnClick(int col) {
  if (!UserOk() || kind_ != Kind::Grid || col < 0 || col >= static_cast<int>(grid_.columns.size())) return false;
  owner_->MoveFocusForUser(id_);
  Fire(Notice::ColumnClick, Origin::User, 0, -1, col);
  return true;
}

bool Control::UserKey(int key) {
  if (!UserOk()) return false;
  owner_->MoveFocusForUser(id_);
  // The event carries the selected index as its row, so a handler knows which item the key is
  // meant for.
  Fire(Notice::KeyDown, Origin::User, 0, sel_, -1, key);
  return true;
}

}  // namespace lumarix::ui
