// Property pages and the Properties verb: every class's page object made by
// its class id, the standard font page of the image controls, and the
// verb's frame run through the UI model's scripted modal runs.
#include <gtest/gtest.h>

#include "AxTestSupport.h"
#include "Persist.h"
#include "UiForm.h"

namespace {

using namespace axtest;
using namespace lumarix::activex;
namespace ui = lumarix::ui;

// Goes through the class factory as a container would. A missing factory fails the expectation and
// gives back an empty pointer, which callers test before use.
ComPtr<IPropertyPage> MakePage(const CLSID& clsid) {
  IClassFactory* f = nullptr;
  EXPECT_EQ(DllGetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
  void* p = nullptr;
  if (f) {
    EXPECT_EQ(f->CreateInstance(nullptr, IID_IPropertyPage, &p), S_OK);
  }
  return ComPtr<IPropertyPage>::Adopt(static_cast<IPropertyPage*>(p));
}

// Every control class this build can make, by class number.
std::vector<std::pair<int, ComPtr<IDispatch>>> EveryControl() {
  // Numbers without a class that can be created are skipped, so the class number is kept beside
  // each control; its position in the list would not tell it.
  std::vector<std::pair<int, ComPtr<IDispatch>>> out;
  for (int n = 1; n <= 50; ++n) {
    IClassFactory* f = nullptr;
    DllGetClassObject(ClassGuid(n, Id::Control), IID_IClassFactory, reinterpret_cast<void**>(&f));
    IDispatch* d = nullptr;
    if (f && f->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&d)) == S_OK)
      out.emplace_back(n, ComPtr<IDispatch>::Adopt(d));
  }
  return out;
}

// Returns the saved bytes for comparing a control before and after a call. Save is told not to
// clear the dirty mark, so taking this picture does not disturb later checks of Modified.
std::string Saved(IDispatch* d) {
  void* p = nullptr;
  d->QueryInterface(IID_IPersistStreamInit, &p);
  auto persist = ComPtr<IPersistStreamInit>::Adopt(static_cast<IPersistStreamInit*>(p));
  Stream s;
  persist->Save(&s, false);
  return std::string(s.Bytes().begin(), s.Bytes().end());
}

class Pages : public Registered {
 protected:
  void SetUp() override {
    Registered::SetUp();
    // Scripts and log are shared by the whole process; leftovers from another test would run in,
    // or be counted for, the wrong frame.
    ui::ClearModalScripts();
    ui::ClearModalLog();
  }
};

TEST_F(Pages, EveryClassMakesItsEmptyGeneralPageByClassId) {
  auto image = Create("YBW8Image");
  for (int n = 1; n <= 50; ++n) {
    SCOPED_TRACE(n);
    auto page = MakePage(ClassGuid(n, Id::Page));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetPageInfo().title, "General");
    // The same image control is given to the page of every class; a page with no fields does not
    // depend on the class of its object.
    page->SetObjects({image.get()});
    auto form = page->CreateForm();
    // Form templates are numbered in step with the classes: class 1 uses 200 and class 50 uses
    // 249.
    EXPECT_EQ(form->TemplateId(), 199 + n);
    EXPECT_EQ(form->Template().caption, "General");
    EXPECT_TRUE(form->Controls().empty());
    // The exchange only runs the post-processing: the control stays as it is.
    const std::string before = Saved(image.get());
    EXPECT_EQ(page->Apply(), S_OK);
    EXPECT_FALSE(page->IsPageDirty());
    EXPECT_EQ(Saved(image.get()), before);
    EXPECT_EQ(WindowlessOf(image.get())->Modified(), false);
  }
  auto font = MakePage(CLSID_StockFontPage);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->GetPageInfo().title, "Font");
}

TEST_F(Pages, EveryClassOffersThePropertiesVerbAndNamesItsPages) {
  auto controls = EveryControl();
  ASSERT_GE(controls.size(), 23u);  // the stubs, the image controls and the main control at least
  for (auto& [n, d] : controls) {
    SCOPED_TRACE(n);
    auto verbs = ControlVerbs(d.get());
    ASSERT_EQ(verbs.size(), 1u);
    EXPECT_EQ(verbs[0].verb, kVerbProperties);
    // The classes with a TextFont, which get the stock font page after their own.
    const bool image = n == 2 || n == 3 || n == 5;
    std::vector<CLSID> expect{ClassGuid(n, Id::Page)};
    if (image) expect.push_back(CLSID_StockFontPage);
    EXPECT_EQ(PropertyPages(d.get()), expect);

    std::vector<std::string> titles;
    // Queued before the verb is run, because the frame is modal: DoVerb does not return until the
    // script has closed it. The locals captured by reference are therefore still alive when the
    // script runs.
    ui::QueueModalScript(150, [&](ui::Form& f) {
      EXPECT_EQ(f.Caption().empty() ? f.Template().caption : f.Caption(),
                std::string(ClassOf(n).stem) + " Control Properties");
      auto& tab = f.Ctrl(100);
      for (int i = 0; i < tab.PageCount(); ++i) titles.push_back(tab.PageTitle(i));
      EXPECT_EQ(tab.PageForm(0)->TemplateId(), 199 + n);
      // Leaves the frame through its default button, which the log must record as OK.
      f.UserPressEnter();
    });
    EXPECT_EQ(DoVerb(d.get(), kVerbProperties), S_OK);
    const std::vector<std::string> expectTitles =
        image ? std::vector<std::string>{"General", "Font"} : std::vector<std::string>{"General"};
    EXPECT_EQ(titles, expectTitles);
    ASSERT_FALSE(ui::ModalLog().empty());
    EXPECT_EQ(ui::ModalLog().back().result, ui::kIdOk);
  }
}

TEST_F(Pages, OtherVerbsAndForeignObjectsAreRefused) {
  auto d = Create("YBW1Image");
  // The control is known but the verb is not, hence a different code from the one for a foreign
  // object below.
  EXPECT_EQ(DoVerb(d.get(), 0), E_NOTIMPL);
  Sink foreign;
  // Gives the object on the stack a reference of its own, so that balanced AddRef and Release
  // calls inside the functions cannot bring its count to zero.
  foreign.AddRef();
  EXPECT_EQ(DoVerb(&foreign, kVerbProperties), E_INVALIDARG);
  EXPECT_TRUE(ControlVerbs(&foreign).empty());
  EXPECT_TRUE(PropertyPages(&foreign).empty());
}

// The font page shows the control's TextFont and applies what the user
// chose on OK or Apply, never on Cancel.
TEST_F(Pages, FontPageEditsTheImageControlsTextFont) {
  struct Case {
    const char* stem;
    ui::CtrlId button;  // how the frame is left
    bool applied;
  };
  // Covers three ways out of the frame: OK, Apply followed by Cancel, and Cancel alone.
  for (const Case& c : {Case{"YBW8Image", ui::kIdOk, true}, Case{"YC24Image", 0x3021, true},
                        Case{"YBW16Image", ui::kIdCancel, false}}) {
    SCOPED_TRACE(c.stem);
    auto d = Create(c.stem);
    ui::QueueModalScript(150, [&](ui::Form& f) {
      auto& tab = f.Ctrl(100);
      // The General page is at index 0, the font page at 1. A failure here leaves only the script,
      // not the test.
      ASSERT_TRUE(tab.UserSelect(1));
      ui::Form& page = *tab.PageForm(1);
      EXPECT_EQ(page.Ctrl(1001).Text(), "TextFont");
      EXPECT_EQ(page.Ctrl(1003).Text(), "System");
      EXPECT_EQ(page.Ctrl(1005).Text(), "16");
      EXPECT_EQ(page.Ctrl(1006).Check(), 0);
      page.Ctrl(1003).UserSetText("Courier");
      page.Ctrl(1005).UserSetText("9.5");
      // This box and the next one clicked must come out as TextBold and TextStrikeout; TextItalic
      // is checked to have stayed off.
      page.Ctrl(1006).UserClick();
      page.Ctrl(1009).UserClick();
      f.Ctrl(c.button).UserClick();
      // Apply keeps the frame open, so something has to close it or the modal run would not end.
      if (c.button == 0x3021) f.UserPressEscape();  // Apply, then Cancel: what was applied stays
    });
    ASSERT_EQ(DoVerb(d.get(), kVerbProperties), S_OK);
    auto font = Ok(Get(d.get(), "TextFont")).pdispVal;
    EXPECT_EQ(ToText(Ok(Get(font.get(), "Name"))), c.applied ? "Courier" : "System");
    // 9.5 points is 95000 in currency units, and the initial 16 is 160000.
    EXPECT_EQ(Ok(Get(d.get(), "TextSize")).cyVal, c.applied ? 95000 : 160000);
    EXPECT_EQ(Ok(Get(d.get(), "TextBold")).boolVal, c.applied ? VARIANT_TRUE : VARIANT_FALSE);
    EXPECT_EQ(Ok(Get(d.get(), "TextStrikeout")).boolVal, c.applied ? VARIANT_TRUE : VARIANT_FALSE);
    EXPECT_EQ(Ok(Get(d.get(), "TextItalic")).boolVal, VARIANT_FALSE);
    // A cancelled frame must not mark the control as changed, or the host would ask to save for
    // nothing.
    EXPECT_EQ(WindowlessOf(d.get())->Modified(), c.applied);
  }
}

}  // namespace
