// Property pages and the Properties verb. A class's own page is an empty
// form captioned "General" (dialog 199 + class number) whose data exchange
// has nothing to move: applying it only runs the post-processing, which
// leaves the control as it is. The standard font page edits the font
// properties (members of type IFontDisp*) of the objects it is given. The
// Properties verb shows the pages of a control in a modal frame with OK,
// Cancel and Apply.
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "LumarixModule.h"
#include "Persist.h"
#include "UiForm.h"
#include "module/Control.h"
#include "module/PropPage.h"

namespace lumarix::activex {

using namespace lumarix::com;

const CLSID CLSID_StockFontPage = {0x7EBDAAE0, 0x8120, 0x11CF, {0x89, 0x9F, 0x00, 0xAA, 0x00, 0x68, 0x8B, 0x10}};
const IID IID_IPropertyPage = {0xB196B28D, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

namespace {

constexpr int kFrameDialog = 150, kFontPageDialog = 151;
constexpr ui::CtrlId kFrameTab = 100, kApply = 0x3021;
// The unnumbered names count on from kBold: 1007, 1008 and 1009. The even numbers from 1000 to
// 1004 belong to the labels in the template.
enum : ui::CtrlId {
  kFontProps = 1001,
  kFontName = 1003,
  kFontSize = 1005,
  kBold = 1006,
  kItalic,
  kUnderline,
  kStrikeout
};

// The font properties of an object: the members its dispatch map declares
// with the font type.
std::vector<std::string> FontProperties(IDispatch* object) {
  std::vector<std::string> names;
  // An object from outside this module has no map to read here and gives an empty list.
  if (auto* o = FromIDispatch(object, &kModuleTag))
    for (const auto& m : o->Map().Members())
      if (m.isProperty && m.type == "IFontDisp*") names.push_back(m.name);
  return names;
}

// The COM side common to both kinds of page: reference count, edited objects and dirty flag. The
// count starts at 0, so the creator must take a reference before passing the page on, as
// PageFactory does.
class PageBase : public IPropertyPage {
 public:
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IPropertyPage) return E_NOINTERFACE;
    *out = static_cast<IPropertyPage*>(this);
    AddRef();
    return S_OK;
  }
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override {
    // Kept in a local because refs_ is gone once the page deletes itself.
    const std::uint32_t n = --refs_;
    if (!n) delete this;
    return n;
  }
  // Replaces the earlier list. The order matters to FontPage, which fills its fields from the
  // first object but applies them to the whole list.
  HRESULT SetObjects(std::vector<IDispatch*> objects) override {
    objects_.clear();
    for (IDispatch* d : objects) objects_.emplace_back(d);
    return S_OK;
  }
  bool IsPageDirty() override { return dirty_; }

 protected:
  std::vector<ComPtr<IDispatch>> objects_;
  bool dirty_ = false;

 private:
  std::atomic<std::uint32_t> refs_{0};
};

// A class's own page.
class GeneralPage : public PageBase {
 public:
  explicit GeneralPage(int classNo) : classNo_(classNo) {}
  PageInfo GetPageInfo() override { return {"General", 250, 62}; }
  std::unique_ptr<ui::Form> CreateForm() override {
    ui::DialogTemplate t{199 + classNo_, "General", {0, 0, 250, 62}, {}};
    // A child form, since DoVerb shows it inside a tab of the frame.
    t.child = true;
    return std::make_unique<ui::Form>(std::move(t));
  }
  // The exchange holds no control; what remains is the post-processing,
  // which has no pending change to send.
  HRESULT Apply() override {
    dirty_ = false;
    return S_OK;
  }

 private:
  int classNo_;
};

// The standard font page.
class FontPage : public PageBase {
 public:
  PageInfo GetPageInfo() override { return {"Font", 250, 110}; }
  // Builds the form and fills it from the first object: its font properties go into the selector,
  // and the chosen one's font into the other fields.
  std::unique_ptr<ui::Form> CreateForm() override {
    using ui::Kind;
    ui::DialogTemplate t{kFontPageDialog,
                         "Font",
                         {0, 0, 250, 110},
                         {{1000, Kind::Static, "&Properties:", {6, 6, 60, 8}},
                          {kFontProps, Kind::Combo, "", {6, 16, 100, 60}, ui::kStyleDropDownList},
                          {1002, Kind::Static, "&Font:", {114, 6, 60, 8}},
                          {kFontName, Kind::Combo, "", {114, 16, 130, 60}, ui::kStyleDropDown | ui::kStyleSort},
                          {1004, Kind::Static, "&Size:", {114, 34, 40, 8}},
                          {kFontSize, Kind::Edit, "", {114, 44, 40, 12}},
                          {kBold, Kind::Check, "&Bold", {6, 40, 60, 10}},
                          {kItalic, Kind::Check, "&Italic", {6, 52, 60, 10}},
                          {kUnderline, Kind::Check, "&Underline", {6, 64, 60, 10}},
                          {kStrikeout, Kind::Check, "S&trikeout", {6, 76, 60, 10}}}};
    t.child = true;
    auto form = std::make_unique<ui::Form>(std::move(t));
    ui::Form* f = form.get();
    // A plain pointer, since ownership leaves with the return value. Apply reads the fields
    // through it, so the form must still exist when Apply runs.
    form_ = f;
    auto& props = f->Ctrl(kFontProps);
    if (!objects_.empty())
      for (const auto& name : FontProperties(objects_.front().get())) props.AddItem(name);
    for (const char* face : {"System", "Sans", "Serif", "Monospace", "Courier", "Arial", "Times New Roman"})
      f->Ctrl(kFontName).AddItem(face);
    props.SetSel(props.Items().empty() ? -1 : 0);
    // Runs before the handlers are attached, so the first filling is not taken for an edit.
    Show(*f);
    // Another property means another font, so the fields are read afresh from the first object.
    f->On(kFontProps, ui::Notice::SelChanged, [this](ui::Event& e) { Show(*e.form); });
    f->OnAny([this](ui::Event& e) {
      // Only the user's own changes count; the texts and checks that Show sets must not make the
      // page dirty. The property selector is left out because choosing a property edits nothing.
      if (e.origin == ui::Origin::User && e.id != kFontProps &&
          (e.notice == ui::Notice::Changed || e.notice == ui::Notice::Clicked || e.notice == ui::Notice::SelChanged))
        dirty_ = true;
    });
    return form;
  }
  // Writes the fields to the chosen property's font in each listed object. Without a form or an
  // edit there is nothing to write, and the call still succeeds.
  HRESULT Apply() override {
    if (!form_ || !dirty_) return S_OK;
    ui::Form& f = *form_;
    const std::string prop = f.Ctrl(kFontProps).Text();
    char* end = nullptr;
    const std::string sizeText = f.Ctrl(kFontSize).Text();
    const double points = std::strtod(sizeText.c_str(), &end);
    // strtod leaves `end` at the start when the text has no leading number, so "abc" is refused
    // while "12.5" gives 12.5. Zero, negative, infinite and very large sizes are refused too; the
    // size is then left as it was and the other attributes are still written.
    const bool sizeOk = end != sizeText.c_str() && std::isfinite(points) && points > 0 && points < 10000;
    for (const auto& o : objects_) {
      CallResult r = InvokeByName(o.get(), prop, DISPATCH_PROPERTYGET, {});
      // Borrowed from `r`, which has to live until the puts below are done. An object without this
      // property, or with no font in it, is skipped and the remaining ones are still handled.
      IDispatch* font = r.value.vt == VT_DISPATCH ? r.value.pdispVal.get() : nullptr;
      if (Failed(r.hr) || !font) continue;
      auto put = [&](const char* name, Variant v) { InvokeByName(font, name, DISPATCH_PROPERTYPUT, {std::move(v)}); };
      if (!f.Ctrl(kFontName).Text().empty()) put("Name", Variant::Str(f.Ctrl(kFontName).Text()));
      // Currency values count ten-thousandths: 8.25 points is stored as 82500. Show divides by the
      // same factor.
      if (sizeOk) put("Size", Variant::Cy(std::llround(points * 10000)));
      put("Bold", Variant::Bool(f.Ctrl(kBold).Check() == 1));
      put("Italic", Variant::Bool(f.Ctrl(kItalic).Check() == 1));
      put("Underline", Variant::Bool(f.Ctrl(kUnderline).Check() == 1));
      put("Strikethrough", Variant::Bool(f.Ctrl(kStrikeout).Check() == 1));
    }
    dirty_ = false;
    return S_OK;
  }

 private:
  // The chosen property's font of the first object.
  void Show(ui::Form& f) {
    // The defaults of FontDesc fill the fields when there is no object, no chosen property or no
    // font to read.
    FontDesc d;
    if (!objects_.empty() && !f.Ctrl(kFontProps).Text().empty()) {
      CallResult r = InvokeByName(objects_.front().get(), f.Ctrl(kFontProps).Text(), DISPATCH_PROPERTYGET, {});
      if (!Failed(r.hr) && r.value.vt == VT_DISPATCH) ReadFont(r.value.pdispVal.get(), &d);
    }
    f.Ctrl(kFontName).SetText(d.name);
    char size[32];
    // %g drops trailing zeros, so 82500 appears as 8.25 and 120000 as 12.
    std::snprintf(size, sizeof size, "%g", static_cast<double>(d.size) / 10000);
    f.Ctrl(kFontSize).SetText(size);
    f.Ctrl(kBold).SetCheck(d.Bold());
    f.Ctrl(kItalic).SetCheck(d.italic);
    f.Ctrl(kUnderline).SetCheck(d.underline);
    f.Ctrl(kStrikeout).SetCheck(d.strikethrough);
  }
  ui::Form* form_ = nullptr;
};

// Creates the General page of one class, or the font page for number 0. Its reference count is
// fixed, so QueryInterface hands out the pointer without counting; this fits factories that
// PageFactoryOf keeps in static storage.
class PageFactory : public IClassFactory {
 public:
  explicit PageFactory(int classNo) : classNo_(classNo) {}
  HRESULT QueryInterface(const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
    *out = this;
    return S_OK;
  }
  std::uint32_t AddRef() override { return 1; }  // factories are static
  std::uint32_t Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    PageBase* page = classNo_ ? static_cast<PageBase*>(new GeneralPage(classNo_)) : new FontPage;
    // Raises the new page's count from 0 to 1. QueryInterface makes it 2 and Release leaves 1 for
    // the caller; if the interface is refused, Release reaches 0 and deletes the page.
    page->AddRef();
    const HRESULT hr = page->QueryInterface(iid, out);
    page->Release();
    return hr;
  }
  HRESULT LockServer(bool) override { return S_OK; }

 private:
  int classNo_;  // 0: the font page
};

ComPtr<IPropertyPage> CreatePage(const CLSID& clsid) {
  IClassFactory* f = PageFactoryOf(clsid);
  void* p = nullptr;
  if (!f || Failed(f->CreateInstance(nullptr, IID_IPropertyPage, &p))) return {};
  // Adopt takes over the reference that CreateInstance already counted, so none is added here.
  return ComPtr<IPropertyPage>::Adopt(static_cast<IPropertyPage*>(p));
}

}  // namespace

// Class page ids are computed rather than stored, so the search compares `clsid` with the id of
// each class in turn. A class's factory is made at the first request and reused after that.
IClassFactory* PageFactoryOf(const CLSID& clsid) {
  static PageFactory font(0);
  static PageFactory* pages[51] = {};
  if (clsid == CLSID_StockFontPage) return &font;
  for (int n = 1; n <= 50; ++n)
    if (clsid == ClassGuid(n, Id::Page)) {
      if (!pages[n]) pages[n] = new PageFactory(n);
      return pages[n];
    }
  return nullptr;
}

std::vector<CLSID> PropertyPages(IDispatch* control) {
  auto* c = ControlOf<Control>(control);
  if (!c) return {};
  // Only the three image controls list the standard font page beside their
  // own; the vector controls' stock Font is not offered on a page.
  const int n = c->ClassNo();
  std::vector<CLSID> pages{ClassGuid(n, Id::Page)};
  if (n == 2 || n == 3 || n == 5) pages.push_back(CLSID_StockFontPage);
  return pages;
}

std::vector<VerbInfo> ControlVerbs(IDispatch* control) {
  if (!ControlOf<Control>(control)) return {};
  return {{kVerbProperties, "&Properties..."}};
}

// Creates the control's pages, gives each one the control and adds it as a tab whose form comes
// from CreateForm. It then runs the frame until it closes.
HRESULT DoVerb(IDispatch* control, int verb) {
  auto* c = ControlOf<Control>(control);
  if (!c) return E_INVALIDARG;
  if (verb != kVerbProperties) return E_NOTIMPL;
  using ui::Kind;
  ui::Form frame(ui::DialogTemplate{kFrameDialog,
                                    std::string(c->Stem()) + " Control Properties",
                                    {0, 0, 262, 150},
                                    {{kFrameTab, Kind::Tab, "", {4, 4, 254, 122}},
                                     {ui::kIdOk, Kind::Button, "OK", {96, 132, 50, 14}, ui::kStyleDefault},
                                     {ui::kIdCancel, Kind::Button, "Cancel", {152, 132, 50, 14}},
                                     {kApply, Kind::Button, "&Apply", {208, 132, 50, 14}}}});
  // Owns the pages while the dialog runs. The tabs hold plain pointers and the button handlers
  // refer to this vector, so it must outlive DoModal; moving a ComPtr into it leaves the page
  // itself in place.
  std::vector<ComPtr<IPropertyPage>> pages;
  for (const CLSID& clsid : PropertyPages(control)) {
    ComPtr<IPropertyPage> page = CreatePage(clsid);
    if (!page) continue;
    page->SetObjects({control});
    IPropertyPage* p = page.get();
    frame.Ctrl(kFrameTab).AddPage(p->GetPageInfo().title, [p] { return p->CreateForm(); });
    pages.push_back(std::move(page));
  }
  // Pages without edits are skipped. Apply clears the dirty flag, so pressing Apply and then OK
  // writes the values once.
  auto applyAll = [&pages] {
    for (auto& p : pages)
      if (p->IsPageDirty()) p->Apply();
  };
  frame.On(ui::kIdOk, ui::Notice::Clicked, [&](ui::Event& e) {
    applyAll();
    e.form->EndDialog(ui::kIdOk);
  });
  // Leaves the dialog open. What is written here stays even if the user then cancels, as nothing
  // restores the earlier values.
  frame.On(kApply, ui::Notice::Clicked, [&](ui::Event&) { applyAll(); });
  frame.DoModal();
  // Reports that the dialog was shown, not which button ended it.
  return S_OK;
}

}  // namespace lumarix::activex
