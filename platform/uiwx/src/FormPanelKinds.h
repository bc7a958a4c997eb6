// The widget side of each control kind on a form panel: one adapter per
// ui::Kind makes the kind's widget, writes the model's state into it and
// turns the widget's events into the model's User* calls. FormPanel keeps
// what every kind shares (the slots, layout, focus, enabled, visible,
// tool-tip, colour and font) and hands the rest to the adapter of the
// control's kind (ControlKind::Of).
//
// A new kind: a class deriving from ControlKind in the file of its family
// (FormPanelText.cpp, FormPanelButtons.cpp, FormPanelLists.cpp,
// FormPanelRanges.cpp, FormPanelPanes.cpp), its reference below, and its row
// in the table of FormPanelKinds.cpp.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "Convert.h"
#include "UiWx.h"

namespace lumarix::uiwx {

// Every aspect but the one that remakes a widget.
inline constexpr unsigned kAllAspects = 0xFFFFFFFFu & ~(ui::kAspectAdded);

// One control's widget on a form panel.
struct FormPanel::Slot {
  ui::Control* c = nullptr;
  wxWindow* w = nullptr;
  const ControlKind* kind = nullptr;  // the adapter of c's kind
  std::shared_ptr<ui::RichText> rich;
  int richToken = 0;
  long shownLength = 0;  // rich text: the model length the widget shows
  long firstVisible = 0;
  std::vector<wxPanel*> pageHolders;
  std::vector<FormPanel*> pagePanels;
  RasterPanel* raster = nullptr;
};

class ControlKind {
 public:
  using Slot = FormPanel::Slot;
  // The adapter of a kind (every ui::Kind has one).
  static const ControlKind& Of(ui::Kind kind);

  virtual ~ControlKind() = default;
  // The widget of `c` on the panel at `r` (panel pixels; a default size in
  // the filled layouts).
  virtual wxWindow* Make(FormPanel& panel, ui::Control& c, const wxRect& r) const = 0;
  // Writes the kind's own aspects of the model into the widget (the panel
  // has written the shared ones; the widget's echoes are muted meanwhile).
  virtual void Push(FormPanel& panel, Slot& s, unsigned aspects) const = 0;
  // Binds the widget's events to the model's User* calls (the panel binds
  // focus for every kind).
  virtual void Bind(FormPanel& panel, Slot& s) const;
  // The least size of the widget for a template rectangle of `given`
  // pixels (LeastSize).
  virtual wxSize Least(const ui::Control& c, wxWindow* w, wxSize given) const;
  // Whether a longer text, another item, page or picture may need more room.
  virtual bool GrowsWithContent() const { return false; }
  // Whether the widget scrolls its content (it keeps room for its bars).
  virtual bool Scrolls() const { return false; }
  // Whether the control's text and back colours are the widget's (rich
  // text has colours of its own).
  virtual bool TakesColours() const { return true; }
  // Whether the widget must be made again for the changed `aspects`.
  virtual bool Remake(const ui::Control& c, wxWindow* w, unsigned aspects) const;
  // Shows the whole model again (FormPanel::SyncAll).
  virtual void Sync(FormPanel& panel, Slot& s) const;
  // The user's edit has run: shows what the model holds now (a handler's
  // correction, a refusal).
  virtual void Answer(FormPanel& panel, Slot& s) const;

 protected:
  // What an adapter may do with its panel.
  // The panel is writing into its widgets, or its form is gone: a widget's
  // event then is no user's.
  static bool Quiet(const FormPanel& panel) { return panel.muted_ > 0 || panel.gone_; }
  static bool Gone(const FormPanel& panel) { return panel.gone_; }
  // The widget's event being handled is the one of control `id`.
  static bool Handling(const FormPanel& panel, ui::CtrlId id) { return panel.nativeId_ == id; }
  // Runs the user's edit on the model and shows the model's answer.
  static void User(FormPanel& panel, ui::CtrlId id, const std::function<void(ui::Control&)>& edit) {
    panel.FromNative(id, edit);
  }
  static ui::Control& Ctrl(FormPanel& panel, ui::CtrlId id) { return panel.form_.Ctrl(id); }
  // The slot of control `id` (null when it has none).
  static Slot* SlotOf(FormPanel& panel, ui::CtrlId id);
  // Writes `aspects` of the model into a widget again.
  static void PushAgain(FormPanel& panel, Slot& s, unsigned aspects) { panel.Push(s, aspects); }
  // Counts a write into the widgets for as long as it lives.
  class Muted {
   public:
    explicit Muted(FormPanel& panel) : muted_(panel.muted_) { ++muted_; }
    ~Muted() { --muted_; }
    Muted(const Muted&) = delete;
    Muted& operator=(const Muted&) = delete;

   private:
    int& muted_;
  };
  // A page's panel changed its least size: the tab control makes room.
  static void PageGrew(FormPanel& page) { page.MinSizeChanged(); }
  // At least the widget's best size, at least `given` (the least size of
  // the kinds that show all of their text or arrows).
  static wxSize AtLeastBest(wxWindow* w, wxSize given);
  // A click on the widget is the model's click.
  static void BindClick(FormPanel& panel, wxWindow* w, const wxEventTypeTag<wxCommandEvent>& type, ui::CtrlId id);
};

// The adapters, each in the file of its family.
extern const ControlKind &kStaticKind, &kGroupKind, &kEditKind, &kRichTextKind;      // FormPanelText.cpp
extern const ControlKind &kButtonKind, &kCheckKind, &kRadioKind;                     // FormPanelButtons.cpp
extern const ControlKind &kComboKind, &kListKind, &kGridKind;                        // FormPanelLists.cpp
extern const ControlKind &kSpinKind, &kSliderKind, &kProgressKind, &kScrollBarKind;  // FormPanelRanges.cpp
extern const ControlKind &kTabKind, &kRasterKind;                                    // FormPanelPanes.cpp

}  // namespace lumarix::uiwx
