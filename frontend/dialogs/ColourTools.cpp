/*
 * Implements the colour tools: the lookup window, component get and set, white balance, colour
 * conversion and gain/offset adjustment. The operation dialogs take their images from
 * YAccOperationDialog, run a colour library call on them, record the matching C++ and VB script
 * lines, and refresh the destination. Dialogs that work through a YColorLookup share it with one
 * another, so the lookup's page keeps m_nContents and m_bIndexBitsChanged to say what the table
 * holds; a dialog that finds something other than it needs refills the table first. A library
 * error ends a run before its operation is recorded. RegisterColourTools hands the application the
 * factories that make these windows.
 */
#include "dialogs/ColourTools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "ClrComponents.h"
#include "ClrConstants.h"
#include "ClrFormats.h"
#include "ClrLookup.h"
#include "ImgConvert.h"
#include "ImgStatistics.h"
#include "Orva.h"
#include "YImage.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/ImageOperationSupport.h"
#include "dialogs/OperationChoices.h"
#include "docs/YAccImgDoc.h"
#include "shell/MainFrame.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend {

using ui::Kind;

namespace {

// Indexed directly by the numeric system code, so the order of the texts must follow the codes.
// Entry 0 also serves as the answer for a code out of range.
constexpr const char* kSystemTexts[14] = {
    "COLOR_SYSTEM_NONE", "COLOR_SYSTEM_BILEVEL", "COLOR_SYSTEM_GRAY_LEVEL", "COLOR_SYSTEM_XYZ", "COLOR_SYSTEM_RGB",
    "COLOR_SYSTEM_LAB",  "COLOR_SYSTEM_LUV",     "COLOR_SYSTEM_YUV",        "COLOR_SYSTEM_YIQ", "COLOR_SYSTEM_LCH",
    "COLOR_SYSTEM_ISH",  "COLOR_SYSTEM_LSH",     "COLOR_SYSTEM_VSH",        "COLOR_SYSTEM_YSH",
};

// Relies on RGB being the first entry of ColourSystems(). The dialogs lean on the same rule when
// they call SetSel(0) to put a system list back to RGB.
const ColourSystemInfo& Rgb() { return ColourSystems()[0]; }

// Items are added in table order, so a position in the list is also an index into ColourSystems();
// SystemAt depends on that. Clearing first keeps a second fill from doubling the entries.
void FillSystemList(ui::Control& list) {
  list.ClearItems();
  for (const ColourSystemInfo& s : ColourSystems()) list.AddItem(s.entry);
}

// An index outside the table, such as -1, gives entry 0, so callers can pass a list selection
// without testing it.
const ColourSystemInfo& SystemAt(int index) {
  const auto& all = ColourSystems();
  if (index < 0 || index >= static_cast<int>(all.size())) index = 0;
  return all[static_cast<std::size_t>(index)];
}


// Carries both spellings of the system, so that one RecordedCall can write the C++ and the VB
// line.
Enumerator SystemName(const ColourSystemInfo& s) { return Enumerator{s.cppName, s.vbName}; }

// Parses a float as "%f" does; false for a text that is not a number.
bool ReadFloat(const std::string& text, float& out) { return std::sscanf(text.c_str(), "%f", &out) == 1; }

// The result is cut at 63 characters. That is ample for the fixed-point formats used here: the
// largest float has 39 digits before the point.
std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// The group style on "4 Bits" opens the set of three radios, and on "Interpolation" it starts the
// next group, so the check box stays out of the set. The two system fields are read-only because
// UpdateColorSystems fills them from the lookup.
ui::DialogTemplate LookupPageTemplate() {
  ui::DialogTemplate t{258, "Color Lookup", {0, 0, 200, 100}, {}};
  auto& c = t.controls;
  c.push_back({0, Kind::Group, "", {4, 2, 80, 70}});
  c.push_back({0, Kind::Static, "Index Bits", {10, 10, 60, 8}});
  c.push_back({lutctl::kBits4, Kind::Radio, "4 Bits", {10, 22, 60, 10}, ui::kStyleGroup});
  c.push_back({lutctl::kBits5, Kind::Radio, "5 Bits", {10, 34, 60, 10}});
  c.push_back({lutctl::kBits6, Kind::Radio, "6 Bits", {10, 46, 60, 10}});
  c.push_back({lutctl::kInterpolation, Kind::Check, "Interpolation", {10, 58, 70, 10}, ui::kStyleGroup});
  c.push_back({0, Kind::Group, "", {88, 2, 108, 70}});
  c.push_back({0, Kind::Static, "Color System In", {94, 10, 96, 8}});
  c.push_back({lutctl::kSystemIn, Kind::Edit, "", {94, 20, 96, 12}, ui::kStyleReadOnly});
  c.push_back({0, Kind::Static, "Color System Out", {94, 38, 96, 8}});
  c.push_back({lutctl::kSystemOut, Kind::Edit, "", {94, 48, 96, 12}, ui::kStyleReadOnly});
  c.push_back({lutctl::kClose, Kind::Button, "Close", {146, 80, 50, 14}, ui::kStyleDefault});
  return t;
}

}  // namespace

// Accepts codes 0 to 13. Any other value gives the text of code 0, so the result is never null.
const char* ColourSystemText(int system) {
  return system >= 0 && system <= 13 ? kSystemTexts[system] : kSystemTexts[0];
}

// Searches by code, where SystemAt goes by list position. A code that is not in the table gives
// RGB, and the reference returned is to the table entry itself.
const ColourSystemInfo& ColourSystemOf(int code) {
  for (const ColourSystemInfo& s : ColourSystems()) {
    if (s.code == code) return s;
  }
  return Rgb();
}

// ---------------------------------------------------------------- lookup tool

YAccYColorLookUpPage::YAccYColorLookUpPage(YAccApp& app, YAccYColorLookUpFrame& frame)
    : ui::Form(LookupPageTemplate()), m_App(app), m_Frame(frame) {
  // The capture n = n copies the structured binding, so each handler keeps its own bit count (4, 5
  // or 6) once the loop is over.
  const std::pair<ui::CtrlId, int> bits[] = {{lutctl::kBits4, 4}, {lutctl::kBits5, 5}, {lutctl::kBits6, 6}};
  for (auto [id, n] : bits) {
    On(id, ui::Notice::Clicked, [this, n = n](ui::Event& e) {
      // Reacts to user clicks alone: a check set by code must neither change the lookup nor add a
      // line to the script.
      if (e.origin == ui::Origin::User) OnIndexBits(n);
    });
  }
  On(lutctl::kInterpolation, ui::Notice::Clicked, [this](ui::Event& e) {
    if (e.origin == ui::Origin::User) OnInterpolation();
  });
}

// The checks set here go with the YColorLookup(5, 0) the frame builds, so the two places have to
// change together. Contents start as none, which makes the first dialog that needs a particular
// filling carry it out.
void YAccYColorLookUpPage::OnInitDialog() {
  Ctrl(lutctl::kBits5).SetCheck(1);
  Ctrl(lutctl::kInterpolation).SetCheck(0);
  UpdateColorSystems();
  m_bIndexBitsChanged = 0;
  m_nContents = kContentsNone;
}

// OK and Cancel both end the tool through the frame, because closing must also empty the tool slot
// and refresh the dialogs' lookup lists, not just hide the page.
void YAccYColorLookUpPage::OnOK() { m_Frame.Close(); }
void YAccYColorLookUpPage::OnCancel() { m_Frame.Close(); }

// The page does not watch the lookup. Code that refills it for another colour system has to call
// this afterwards, as the component, conversion and gain/offset dialogs do, or the two fields keep
// showing the former systems.
void YAccYColorLookUpPage::UpdateColorSystems() {
  YColorLookup* lookup = m_Frame.GetLookup();
  Ctrl(lutctl::kSystemIn).SetText(ColourSystemText(lookup->GetColorSystemIn()));
  Ctrl(lutctl::kSystemOut).SetText(ColourSystemText(lookup->GetColorSystemOut()));
}

// Besides setting the lookup, this raises m_bIndexBitsChanged. The flag tells the dialogs that the
// table must be filled again for the new index size, and it stays up until one of them does so
// with ConvertFromRGB, ConvertToRGB or AdjustGainOffset.
void YAccYColorLookUpPage::OnIndexBits(int bits) {
  m_Frame.GetLookup()->SetIndexBits(static_cast<unsigned>(bits));
  m_bIndexBitsChanged = 1;
  m_App.Record(RecordedCall<"%s.SetIndexBits(%d)", "%s.IndexBits = %d">(Code{m_Frame.variableName}, bits));
}

void YAccYColorLookUpPage::OnInterpolation() {
  YColorLookup* lookup = m_Frame.GetLookup();
  lookup->SetInterpolation(Ctrl(lutctl::kInterpolation).Check());
  // The state is read back from the lookup, so the script records what the lookup holds and not
  // what the check box shows. m_bIndexBitsChanged is left alone, so switching interpolation causes
  // no refill.
  const bool on = lookup->GetInterpolation() == 1;
  m_App.Record(RecordedCall<"%s.SetInterpolation(%s)", "%s.Interpolation = %s">(
      Code{m_Frame.variableName}, Enumerator{on ? "TRUE" : "FALSE", on ? "TRUE" : "FALSE"}));
}

YAccYColorLookUpFrame::YAccYColorLookUpFrame(YAccApp& app, int slot, std::string name)
    : m_App(app), m_Slot(slot), m_Lookup(std::make_unique<YColorLookup>(5, 0)) {
  // The lookup is already built by the initialiser list when the page is constructed, and the page
  // reaches it through the frame it is given here. The page's window itself is made later, in
  // CreateToolWindow.
  variableName = std::move(name);
  m_Page = std::make_unique<YAccYColorLookUpPage>(app, *this);
}

YAccYColorLookUpFrame::~YAccYColorLookUpFrame() = default;

bool YAccYColorLookUpFrame::CreateToolWindow(const std::string& caption) {
  YAccToolWindow::CreateToolWindow(caption);
  // A page window that already exists is kept and only gets the new caption. False means that the
  // page could not be created.
  if (!m_Page->IsCreated() && !m_Page->Create()) return false;
  m_Page->SetCaption(caption);
  return true;
}

void YAccYColorLookUpFrame::Show() { m_Page->ShowWindow(true); }
void YAccYColorLookUpFrame::Hide() { m_Page->ShowWindow(false); }
bool YAccYColorLookUpFrame::IsVisible() const { return m_Page->IsShown(); }

void YAccYColorLookUpFrame::RecordDeclaration() {
  // The C++ script gets a real declaration, the VB script a remark, since a leading apostrophe
  // starts a comment there. The other recorded calls on this lookup refer to it by the same
  // variableName.
  m_App.Declare(CppInclude::Color,
                RecordedText<"YColorLookup %s;  // YColorLookup class instance",
                             "'%s (YColorLookup)   YColorLookup object instance">(Code{variableName}));
}

void YAccYColorLookUpFrame::Close() {
  auto& held = m_App.tools.colorLookup[static_cast<std::size_t>(m_Slot)];
  // Does nothing unless the slot still holds this very frame, so a second close, or a slot given
  // to another tool meanwhile, is left untouched. As held is a reference to the slot, moving from
  // it below empties the slot itself.
  if (held.get() != this) return;
  m_App.MainFrame().RemoveFromWindowList(windowKey);
  Hide();
  // Closing runs inside the frame's own handler: the frame is kept until the
  // next tool is made, the slot is emptied now.
  m_App.RetireTool(std::move(held));
  // Must follow the emptying of the slot: refreshed earlier, the dialogs would still find this
  // lookup among the open tools and keep offering it.
  m_App.UpdateColorLookupList();
}

// Gives null when the lookup is not among the open tools. The dialogs use this, through
// ColourLookupPageOf, as their test that a lookup is really chosen, which also covers one closed
// since it was picked.
YAccYColorLookUpFrame* ColourLookupFrameOf(YAccApp& app, const YColorLookup* lookup) {
  const int slot = FindColorLookupIndex(app, lookup);
  if (slot < 0) return nullptr;
  return dynamic_cast<YAccYColorLookUpFrame*>(app.tools.colorLookup[static_cast<std::size_t>(slot)].get());
}

YAccYColorLookUpPage* ColourLookupPageOf(YAccApp& app, const YColorLookup* lookup) {
  YAccYColorLookUpFrame* frame = ColourLookupFrameOf(app, lookup);
  return frame ? &frame->Page() : nullptr;
}

// Gives an empty name for a lookup that is not among the open tools. The operations check for the
// page or the index first, so that no call is recorded on a nameless object.
std::string ColourLookupName(YAccApp& app, const YColorLookup* lookup) {
  const int slot = FindColorLookupIndex(app, lookup);
  return slot < 0 ? std::string() : app.tools.colorLookup[static_cast<std::size_t>(slot)]->variableName;
}

// ---------------------------------------------------------------- lookup dialogs

ColourLookupDialog::ColourLookupDialog(YAccApp& app, ui::DialogTemplate t, std::string windowName, int sourceFilter,
                                       int destinationFilter)
    : YAccOperationDialog(app, std::move(t), std::move(windowName), sourceFilter, destinationFilter) {
  On(clrdlg::kLookupList, ui::Notice::SelChanged, [this](ui::Event& e) {
    if (e.origin != ui::Origin::User) return;
    ui::Control& list = Ctrl(clrdlg::kLookupList);
    // The item data is a pointer kept as an integer and may be out of date. It is looked for among
    // the open tools before it is kept, and becomes null when it is not found there.
    auto* chosen = reinterpret_cast<YColorLookup*>(list.ItemData(list.Sel()));
    m_Lookup = FindColorLookupIndex(m_App, chosen) >= 0 ? chosen : nullptr;
    OnLookupChosen();
  });
  // Filled again each time it drops down, so the list shows the lookups open at that moment.
  On(clrdlg::kLookupList, ui::Notice::DropDown, [this](ui::Event&) { FillLookupList(); });
  On(clrdlg::kNewLookup, ui::Notice::Clicked, [this](ui::Event&) {
    YColorLookup* made = nullptr;
    // When no lookup is made, the dialog keeps its former choice. Otherwise the order matters:
    // m_Lookup is set first because OnLookupCreated works on it, the list is filled next with the
    // new lookup as its selection, and OnLookupChosen comes last, when both are in place.
    if (!NewColorLookup(m_App, made)) return;
    m_Lookup = made;
    OnLookupCreated();
    FillLookupList();
    OnLookupChosen();
  });
}

void ColourLookupDialog::OnInitDialog() {
  // The derived dialogs call this before they set up their own lists, so the lookup list is
  // already filled when their code runs.
  YAccOperationDialog::OnInitDialog();
  Ctrl(clrdlg::kNewLookup).SetImages(161, 166, 170);
  AddToolTip(clrdlg::kLookupList, "List of opened Color Lookups");
  AddToolTip(clrdlg::kNewLookup, "Create a new Color Lookup");
  FillLookupList();
}

void ColourLookupDialog::FillLookupList() { FillColorLookupCombo(m_App, Ctrl(clrdlg::kLookupList), m_Lookup); }

void ColourLookupDialog::UpdateColorLookupList() {
  // Comes before the filling, which takes m_Lookup as the entry to select; a lookup that has just
  // been closed must not be offered as the selection.
  ValidateColorLookup(m_App, m_Lookup);
  FillLookupList();
}

namespace {

// Adds one row with its top left corner at x, y. The row is 164 units wide (the button starts at
// 146 and is 18 wide), so from x = 166 it ends at 330, inside a page of 340.
void AddLookupControls(std::vector<ui::ControlTemplate>& c, int x, int y) {
  c.push_back({0, Kind::Static, "Color Lookup", {x, y + 2, 50, 8}});
  c.push_back({clrdlg::kLookupList, Kind::Combo, "", {x + 52, y, 90, 100}, ui::kStyleDropDownList});
  c.push_back({clrdlg::kNewLookup, Kind::Button, "", {x + 146, y, 18, 14}, ui::kStyleBitmap});
}

// Uses the same label and list columns as AddLookupControls, so the two rows line up when given
// the same x. The id is a parameter because the conversion dialog has two such lists.
void AddSystemList(std::vector<ui::ControlTemplate>& c, ui::CtrlId id, int x, int y,
                   const char* label = "Color System") {
  c.push_back({0, Kind::Static, label, {x, y + 2, 50, 8}});
  c.push_back({id, Kind::Combo, "", {x + 52, y, 90, 120}, ui::kStyleDropDownList});
}

ui::DialogTemplate GetPageTemplate() {
  ui::DialogTemplate t{260, "Get Component", {0, 0, 340, 170}, {}};
  t.controls = StandardOperationControls(kStandardSet, 6, 6, 150, 164);
  t.controls[0].text = "Source image (Color)";
  AddLookupControls(t.controls, 166, 10);
  AddSystemList(t.controls, clrdlg::kSystemList, 166, 30);
  // The radios stand at y = 54, 68 and 82, and the first opens their group. The texts are
  // placeholders: OnSystemChosen replaces them with the component labels of the chosen system.
  for (int k = 0; k < 3; ++k) {
    t.controls.push_back({clrdlg::kComponent[k],
                          Kind::Radio,
                          "Component " + std::to_string(k),
                          {170, 54 + 14 * k, 100, 10},
                          k == 0 ? ui::kStyleGroup : 0u});
  }
  return t;
}

ui::DialogTemplate SetPageTemplate() {
  ui::DialogTemplate t{261, "Set Component", {0, 0, 340, 170}, {}};
  t.controls = StandardOperationControls(kStandardSet, 6, 6, 150, 164);
  const char* names[3] = {"Red", "Green", "Blue"};
  // The names are fixed, unlike on the get page, because this operation offers no other colour
  // system and uses no lookup.
  for (int k = 0; k < 3; ++k) {
    t.controls.push_back(
        {clrdlg::kSetComponent[k], Kind::Radio, names[k], {170, 14 + 14 * k, 80, 10}, k == 0 ? ui::kStyleGroup : 0u});
  }
  return t;
}

// Names the first two labels of the standard blocks.
void NameBlocks(ui::DialogTemplate& t, const char* source, const char* destination) {
  // Depends on StandardOperationControls putting the source label before the destination label,
  // both as statics with id 0. The loop returns at the second match, so statics added after the
  // standard ones keep their texts.
  int seen = 0;
  for (auto& c : t.controls) {
    if (c.id == 0 && c.kind == Kind::Static) {
      c.text = seen == 0 ? source : destination;
      if (++seen == 2) return;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- get / set component

YAccYColorGetComponentPage::YAccYColorGetComponentPage(YAccApp& app)
    : ColourLookupDialog(
          app,
          [] {
            auto t = GetPageTemplate();
            NameBlocks(t, "Source image (Color)", "Destination image (Gray Scale)");
            return t;
          }(),
          "Get/Set Component", kColourImages, kGreyImages),
      m_System(&Rgb()) {
  // This page belongs to YAccYColorGetSetComponentFrame, which passes image list, thumbnail and
  // lookup updates on to it. The set page does the same.
  notifiedByOwner = true;
  On(clrdlg::kSystemList, ui::Notice::SelChanged, [this](ui::Event& e) {
    if (e.origin == ui::Origin::User) OnSystemChosen(Ctrl(clrdlg::kSystemList).Sel());
  });
  for (int k = 0; k < 3; ++k) ops::OnUserClick(*this, clrdlg::kComponent[k], [this, k] { m_Component = k; });
}

void YAccYColorGetComponentPage::OnInitDialog() {
  ColourLookupDialog::OnInitDialog();
  FillSystemList(Ctrl(clrdlg::kSystemList));
  Ctrl(clrdlg::kSystemList).SetSel(0);
  Ctrl(clrdlg::kComponent[0]).SetCheck(1);
  // Setting the selection by code does not count as a user choice, so the handler above would
  // ignore it. The direct call is what puts the RGB labels on the radios.
  OnSystemChosen(0);
}

void YAccYColorGetComponentPage::AddToolTips() {
  AddToolTip(clrdlg::kSystemList, "List of Color Systems");
  for (int k = 0; k < 3; ++k) {
    AddToolTip(clrdlg::kComponent[k], "Component " + std::to_string(k) + " of current Color System");
  }
}

// A system other than RGB needs a lookup. Without one the user is warned, the list goes back to
// its first entry and the method calls itself with 0; that entry is RGB, so the second call cannot
// warn again and the recursion stops there. The component number chosen before is kept and now
// means the same position in the new system.
void YAccYColorGetComponentPage::OnSystemChosen(int index) {
  m_System = &SystemAt(index);
  for (int k = 0; k < 3; ++k) Ctrl(clrdlg::kComponent[k]).SetText(m_System->labels[k]);
  if (m_System->code != Y_COLOR_SYSTEM_RGB && m_Lookup == nullptr) {
    m_App.GetPrompts().Ask("Warning !", "With this color system, you must select a color lookup !",
                           platform::kMbOk | platform::kMbIconInformation);
    Ctrl(clrdlg::kSystemList).SetSel(0);
    OnSystemChosen(0);
  }
}

void YAccYColorGetComponentPage::Execute() {
  if (!CheckSource() || !CheckDestination()) return;
  auto* src = dynamic_cast<YROIC24*>(m_Source.image);
  auto* dst = dynamic_cast<YROIBW8*>(m_Destination.image);
  // The casts fail when an image is not of the expected pixel type; the run then ends without a
  // message and before the destination is resized.
  if (src == nullptr || dst == nullptr) return;
  MatchDestinationSize();
  const int component = m_Component;
  // RGB components are read straight from the pixels, so this branch needs no lookup and works
  // with none open.
  if (m_System->code == Y_COLOR_SYSTEM_RGB) {
    StartTiming();
    ClrGetComponent(src, dst, static_cast<unsigned>(m_Component), nullptr);
    StopTiming("ClrGetComponent");
    if (LibraryFailed("Error while performing GetComponent !")) return;
    Record(RecordedCall<"ClrGetComponent(&%s,&%s, %d)", "OrvaMain1.GetComponent %s.Object, %s.Object, %d">(
        Code{SourceName()}, Code{DestinationName()}, component));
  } else {
    // A null page stands for no lookup, or one closed since the system was chosen. Nothing below
    // may use m_Lookup before this test.
    YAccYColorLookUpPage* page = ColourLookupPageOf(m_App, m_Lookup);
    if (page == nullptr) {
      ErrorBox("Error while initializing operation !", "You must select a ColorLookup !");
      return;
    }
    const Code lookupName{ColourLookupName(m_App, m_Lookup)};
    // The table is reused only if its index size is unchanged, it already leads to the wanted
    // system and it was filled from RGB. For example, a second run in LAB skips the conversion,
    // but after a white balance through the same lookup m_nContents differs and the table is
    // filled again. The conversion is recorded only when it happens, so the script repeats the
    // same steps.
    if (page->m_bIndexBitsChanged == 1 || m_Lookup->GetColorSystemOut() != m_System->code ||
        page->m_nContents != kContentsFromRGB) {
      m_Lookup->ConvertFromRGB(static_cast<Y_COLOR_SYSTEM>(m_System->code));
      page->m_bIndexBitsChanged = 0;
      page->m_nContents = kContentsFromRGB;
      page->UpdateColorSystems();
      Record(RecordedCall<"%s.ConvertFromRGB(%s)", "%s.ConvertFromRGB %s">(lookupName, SystemName(*m_System)));
    }
    // Timing starts after the table is filled, so the time shown is that of the extraction alone.
    StartTiming();
    ClrGetComponent(src, dst, static_cast<unsigned>(m_Component), m_Lookup);
    StopTiming("ClrGetComponent");
    if (LibraryFailed("Error while performing GetComponent !")) return;
    Record(RecordedCall<"ClrGetComponent(&%s,&%s, %d,&%s)",
                        "OrvaMain1.GetComponentLookup %s.Object, %s.Object, %d, %s.Object">(
        Code{SourceName()}, Code{DestinationName()}, component, lookupName));
  }
  RefreshDestination();
}

YAccYColorSetComponentPage::YAccYColorSetComponentPage(YAccApp& app)
    : YAccOperationDialog(
          app,
          [] {
            auto t = SetPageTemplate();
            NameBlocks(t, "Source image (Gray Scale)", "Destination image (Color)");
            return t;
          }(),
          "Get/Set Component", kGreyImages, kColourImages) {
  notifiedByOwner = true;
  // Each handler captures its own k, which is passed to ClrSetComponent as the component index: 0
  // red, 1 green, 2 blue.
  for (int k = 0; k < 3; ++k) ops::OnUserClick(*this, clrdlg::kSetComponent[k], [this, k] { m_Component = k; });
}

void YAccYColorSetComponentPage::AddToolTips() {
  AddToolTip(clrdlg::kSetComponent[0], "Red Component");
  AddToolTip(clrdlg::kSetComponent[1], "Green Component");
  AddToolTip(clrdlg::kSetComponent[2], "Blue Component");
}

// Mirrors the get page with the image types exchanged: a grey source goes into one component of a
// colour destination. There is no lookup to prepare, so the library call follows directly on the
// size match.
void YAccYColorSetComponentPage::Execute() {
  if (!CheckSource() || !CheckDestination()) return;
  auto* src = dynamic_cast<YROIBW8*>(m_Source.image);
  auto* dst = dynamic_cast<YROIC24*>(m_Destination.image);
  if (src == nullptr || dst == nullptr) return;
  MatchDestinationSize();
  StartTiming();
  ClrSetComponent(src, dst, static_cast<unsigned>(m_Component));
  StopTiming("ClrSetComponent");
  if (LibraryFailed("Error while performing SetComponent !")) return;
  Record(RecordedCall<"ClrSetComponent(&%s,&%s, %d)", "OrvaMain1.SetComponent %s.Object, %s.Object, %d">(
      Code{SourceName()}, Code{DestinationName()}, m_Component));
  RefreshDestination();
}

YAccYColorGetSetComponentFrame::YAccYColorGetSetComponentFrame(YAccApp& app)
    : m_App(app),
      m_Get(std::make_unique<YAccYColorGetComponentPage>(app)),
      m_Set(std::make_unique<YAccYColorSetComponentPage>(app)) {
  // Closing either page closes the whole frame, and so both pages. The handlers may hold this
  // because the frame owns the pages.
  m_Get->SetCloseHandler([this] { Close(); });
  m_Set->SetCloseHandler([this] { Close(); });
  m_App.Include(CppInclude::Color);
}

YAccYColorGetSetComponentFrame::~YAccYColorGetSetComponentFrame() = default;

bool YAccYColorGetSetComponentFrame::CreateToolWindow(const std::string& caption) {
  YAccToolWindow::CreateToolWindow(caption);
  // If the get page fails, the set page is not attempted. False leaves the image lists unfilled.
  if (!m_Get->CreateToolWindow(caption) || !m_Set->CreateToolWindow(caption)) return false;
  m_Get->UpdateImageLists();
  m_Set->UpdateImageLists();
  return true;
}

void YAccYColorGetSetComponentFrame::Show() {
  m_Get->Show();
  m_Set->Show();
}
void YAccYColorGetSetComponentFrame::Hide() {
  m_Get->Hide();
  m_Set->Hide();
}
// Asking one page is enough, because Show and Hide act on both together.
bool YAccYColorGetSetComponentFrame::IsVisible() const { return m_Get->IsVisible(); }
void YAccYColorGetSetComponentFrame::Activate() {
  m_App.Include(CppInclude::Color);
  Show();
}
void YAccYColorGetSetComponentFrame::UpdateImageLists() {
  m_Get->UpdateImageLists();
  m_Set->UpdateImageLists();
}
void YAccYColorGetSetComponentFrame::RedrawThumbnails(const YAccImgDoc* modified) {
  m_Get->RedrawThumbnails(modified);
  m_Set->RedrawThumbnails(modified);
}
// Goes to the get page alone; the set page has no lookup list.
void YAccYColorGetSetComponentFrame::UpdateColorLookupList() { m_Get->UpdateColorLookupList(); }

void YAccYColorGetSetComponentFrame::Close() {
  auto& held = m_App.tools.At(ToolSlot::GetSetComponent);
  // The same guard as in the lookup frame: a frame that no longer sits in its slot does nothing.
  // The frame is hidden and taken off the window list while the slot still owns it; RetireTool
  // then takes it over, which keeps it alive while its own handler finishes.
  if (held.get() != this) return;
  Hide();
  m_App.MainFrame().RemoveFromWindowList(windowKey);
  m_App.RetireTool(std::move(held));
  m_App.DestroyGetSetComponentFrame();
}

// ---------------------------------------------------------------- white balance

namespace {

// The predefined gammas and whites, the one table of their values and
// names: the colour library's constants (ClrConstants.h) and the automation
// module's constants of the same names hold these values, so that both
// scripts name them and balance as the dialog did.
struct Gamma {
  const char* entry;
  float value;
  // The constant names written into the C++ and the VB script. They are null for "None", whose
  // gamma is recorded as a number.
  const char* cpp;
  const char* vb;
};
// The list is filled in this order, so its index selects the entry. "None" must stay first:
// OnPredefinedGamma takes index 0 to mean that nothing is predefined, and editing the gamma
// selects it.
constexpr Gamma kGammas[] = {
    {"None", 1.0f, nullptr, nullptr},
    {"PAL", CLR_PAL_GAMMA, "CLR_PAL_GAMMA", "sngPALGamma"},
    {"NTSC", CLR_NTSC_GAMMA, "CLR_NTSC_GAMMA", "sngNTSCGamma"},
    {"SMPTE", CLR_SMPTE_GAMMA, "CLR_SMPTE_GAMMA", "sngSMPTEGamma"},
    {"Compensate PAL", CLR_COMPENSATE_PAL_GAMMA, "CLR_COMPENSATE_PAL_GAMMA", "sngCompensatePALGamma"},
    {"Compensate NTSC", CLR_COMPENSATE_NTSC_GAMMA, "CLR_COMPENSATE_NTSC_GAMMA", "sngCompensateNTSCGamma"},
    {"Compensate SMPTE", CLR_COMPENSATE_SMPTE_GAMMA, "CLR_COMPENSATE_SMPTE_GAMMA", "sngCompensateSMPTEGamma"},
};

struct White {
  const char* entry;
  // The values and both sets of names run in the order red, green, blue; OnPredefinedWhite copies
  // them by position.
  float rgb[3];
  const char* cpp[3];
  const char* vb[3];
};
// Indexed by list position like the gammas, with "None" first. Its 255, 255, 255 is also the
// default white that Execute leaves out of the C++ call.
constexpr White kWhites[] = {
    {"None", {255.0f, 255.0f, 255.0f}, {}, {}},
    {"A (Incandescent)",
     {CLR_CIE_A_R, CLR_CIE_A_G, CLR_CIE_A_B},
     {"CLR_CIE_A_R", "CLR_CIE_A_G", "CLR_CIE_A_B"},
     {"sngClrCieARed", "sngClrCieAGreen", "sngClrCieABlue"}},
    {"D50 (Print)",
     {CLR_CIE_D50_R, CLR_CIE_D50_G, CLR_CIE_D50_B},
     {"CLR_CIE_D50_R", "CLR_CIE_D50_G", "CLR_CIE_D50_B"},
     {"sngClrCieD50Red", "sngClrCieD50Green", "sngClrCieD50Blue"}},
    {"D55 (Photo)",
     {CLR_CIE_D55_R, CLR_CIE_D55_G, CLR_CIE_D55_B},
     {"CLR_CIE_D55_R", "CLR_CIE_D55_G", "CLR_CIE_D55_B"},
     {"sngClrCieD55Red", "sngClrCieD55Green", "sngClrCieD55Blue"}},
    {"D65 (DayLight)",
     {CLR_CIE_D65_R, CLR_CIE_D65_G, CLR_CIE_D65_B},
     {"CLR_CIE_D65_R", "CLR_CIE_D65_G", "CLR_CIE_D65_B"},
     {"sngClrCieD65Red", "sngClrCieD65Green", "sngClrCieD65Blue"}},
    {"F (Fluorescent)",
     {CLR_CIE_F_R, CLR_CIE_F_G, CLR_CIE_F_B},
     {"CLR_CIE_F_R", "CLR_CIE_F_G", "CLR_CIE_F_B"},
     {"sngClrCieFRed", "sngClrCieFGreen", "sngClrCieFBlue"}},
};

ui::DialogTemplate WhiteBalanceTemplate() {
  ui::DialogTemplate t{448, "White Balance", {0, 0, 340, 176}, {}};
  auto& c = t.controls;
  // The texts given to the edits below last only until OnInitDialog, which writes the member
  // values over them in their proper formats.
  c = StandardOperationControls(kStandardSet | kWithSameAsSource, 6, 6, 150, 170);
  AddLookupControls(c, 166, 8);
  c.push_back({0, Kind::Group, "White Reference", {164, 26, 170, 62}});
  const std::pair<ui::CtrlId, const char*> rgb[] = {
      {clrdlg::kRed, "Red"}, {clrdlg::kGreen, "Green"}, {clrdlg::kBlue, "Blue"}};
  for (int k = 0; k < 3; ++k) {
    c.push_back({0, Kind::Static, rgb[k].second, {170, 38 + 14 * k, 30, 8}});
    c.push_back({rgb[k].first, Kind::Edit, "255", {202, 36 + 14 * k, 40, 12}, ui::kStyleRight});
  }
  c.push_back({0, Kind::Static, "Predefined", {248, 36, 50, 8}});
  c.push_back({clrdlg::kWhiteList, Kind::Combo, "", {248, 46, 82, 100}, ui::kStyleDropDownList});
  c.push_back({clrdlg::kFromSource, Kind::Button, "From Source", {248, 64, 60, 14}});
  c.push_back({0, Kind::Group, "", {164, 90, 170, 44}});
  c.push_back({0, Kind::Static, "Gain", {170, 100, 30, 8}});
  c.push_back({clrdlg::kGain, Kind::Edit, "1.0", {202, 98, 32, 12}, ui::kStyleRight});
  c.push_back({clrdlg::kGainSpin, Kind::Spin, "", {234, 98, 10, 12}});
  c.push_back({0, Kind::Static, "Gamma", {170, 116, 30, 8}});
  c.push_back({clrdlg::kGamma, Kind::Edit, "1.000", {202, 114, 40, 12}, ui::kStyleRight});
  c.push_back({0, Kind::Static, "Predefined", {248, 100, 50, 8}});
  c.push_back({clrdlg::kGammaList, Kind::Combo, "", {248, 110, 82, 100}, ui::kStyleDropDownList});
  return t;
}

// The gain as the spin writes it back: two decimals, trailing zeros removed
// down to one.
std::string GainText(float value) {
  // The format gives at least four characters, and one zero at most is taken off: 1.00 becomes
  // "1.0", 1.50 becomes "1.5" and 1.25 stays "1.25".
  std::string s = Format("%.2f", value);
  if (s.size() > 3 && s.back() == '0') s.pop_back();
  return s;
}

}  // namespace

YAccWhiteBalanceDlg::YAccWhiteBalanceDlg(YAccApp& app)
    : ColourLookupDialog(app, WhiteBalanceTemplate(), "White Balance", kColourImages, kColourImages) {
  // The edits are read when they lose the focus and not on each keystroke, so a half-typed number
  // is neither stored nor taken for a change of the predefined choice.
  On(clrdlg::kGain, ui::Notice::KillFocus, [this](ui::Event&) { ReadGain(); });
  On(clrdlg::kGamma, ui::Notice::KillFocus, [this](ui::Event&) { OnGammaEdited(); });
  On(clrdlg::kRed, ui::Notice::KillFocus, [this](ui::Event&) { OnWhiteEdited(clrdlg::kRed, red); });
  On(clrdlg::kGreen, ui::Notice::KillFocus, [this](ui::Event&) { OnWhiteEdited(clrdlg::kGreen, green); });
  On(clrdlg::kBlue, ui::Notice::KillFocus, [this](ui::Event&) { OnWhiteEdited(clrdlg::kBlue, blue); });
  On(clrdlg::kGainSpin, ui::Notice::DeltaPos, [this](ui::Event& e) {
    float v = 0;
    // Steps from the text shown, which may be newer than gain, and from gain when the text is no
    // number. One step is 0.01: 1.0 becomes "1.01", and a step down from 0 stays at 0. Only the
    // edit is written; ReadGain brings the value into gain later.
    if (!ReadFloat(Ctrl(clrdlg::kGain).Text(), v)) v = gain;
    v = std::clamp(v + 0.01f * static_cast<float>(e.delta), 0.0f, 4000.0f);
    Ctrl(clrdlg::kGain).SetText(GainText(v));
  });
  On(clrdlg::kGammaList, ui::Notice::SelChanged, [this](ui::Event& e) {
    if (e.origin == ui::Origin::User) OnPredefinedGamma(Ctrl(clrdlg::kGammaList).Sel());
  });
  On(clrdlg::kWhiteList, ui::Notice::SelChanged, [this](ui::Event& e) {
    if (e.origin == ui::Origin::User) OnPredefinedWhite(Ctrl(clrdlg::kWhiteList).Sel());
  });
  ops::OnUserClick(*this, clrdlg::kFromSource, [this] { OnFromSource(); });
  for (ui::CtrlId id : {clrdlg::kRed, clrdlg::kGreen, clrdlg::kBlue, clrdlg::kGain, clrdlg::kGamma}) {
    // Lets through digits and a first '-' and '.'. A second one of either is refused, because the
    // text already contains it. The position is not checked here; ReadFloat decides what the text
    // means.
    Ctrl(id).SetCharFilter([](ui::Control& c, char32_t ch) {
      if (ch >= '0' && ch <= '9') return true;
      if (ch == '-' || ch == '.') return c.Text().find(static_cast<char>(ch)) == std::string::npos;
      return false;
    });
  }
}

void YAccWhiteBalanceDlg::OnInitDialog() {
  ColourLookupDialog::OnInitDialog();
  // Both lists are filled in table order, since the selection handlers use the list index as the
  // table index.
  for (const Gamma& g : kGammas) Ctrl(clrdlg::kGammaList).AddItem(g.entry);
  for (const White& w : kWhites) Ctrl(clrdlg::kWhiteList).AddItem(w.entry);
  Ctrl(clrdlg::kGammaList).SetSel(0);
  Ctrl(clrdlg::kWhiteList).SetSel(0);
  Ctrl(clrdlg::kGain).SetText(GainText(gain));
  Ctrl(clrdlg::kGamma).SetText(Format("%.3f", gamma));
  Ctrl(clrdlg::kRed).SetText(Format("%.1f", red));
  Ctrl(clrdlg::kGreen).SetText(Format("%.1f", green));
  Ctrl(clrdlg::kBlue).SetText(Format("%.1f", blue));
}

void YAccWhiteBalanceDlg::AddToolTips() {
  AddToolTip(clrdlg::kRed, "Red Reference");
  AddToolTip(clrdlg::kGreen, "Green Reference");
  AddToolTip(clrdlg::kBlue, "Blue Reference");
  AddToolTip(clrdlg::kWhiteList, "Predefined White Reference");
  AddToolTip(clrdlg::kFromSource, "Get White Reference from Src Image");
  AddToolTip(clrdlg::kGammaList, "Predefined Gamma");
}

// The gain is forced into 0 to 4000 and the edit rewritten to match: 5000 becomes "4000.0". An
// empty or unreadable text counts as 0, whereas the gamma and white edits ignore such a text and
// keep their former value.
void YAccWhiteBalanceDlg::ReadGain() {
  float v = 0;
  if (!ReadFloat(Ctrl(clrdlg::kGain).Text(), v)) v = 0;
  const float clamped = std::clamp(v, 0.0f, 4000.0f);
  Ctrl(clrdlg::kGain).SetText(GainText(clamped));
  gain = clamped;
}

void YAccWhiteBalanceDlg::OnGammaEdited() {
  float v = 0;
  if (!ReadFloat(Ctrl(clrdlg::kGamma).Text(), v)) return;
  // Leaving the edit with its value unchanged keeps the predefined name. A different number drops
  // it, so the script then gets the number and the list shows "None".
  if (v != gamma) {
    m_GammaPredefined = 0;
    Ctrl(clrdlg::kGammaList).SetSel(0);
  }
  gamma = v;
}

// The reference is bound to red, green or blue by the handler that calls this. A change to one
// component drops the predefined white as a whole, since the single flag and the list entry stand
// for all three.
void YAccWhiteBalanceDlg::OnWhiteEdited(ui::CtrlId id, float& value) {
  float v = 0;
  if (!ReadFloat(Ctrl(id).Text(), v)) return;
  if (v != value) {
    m_WhitePredefined = 0;
    Ctrl(clrdlg::kWhiteList).SetSel(0);
  }
  value = v;
}

void YAccWhiteBalanceDlg::OnPredefinedGamma(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kGammas))) return;
  const Gamma& g = kGammas[index];
  gamma = g.value;
  // For "None" the flag is cleared and the names of an earlier choice stay behind; Execute writes
  // numbers over them before they are used.
  m_GammaPredefined = index == 0 ? 0 : 1;
  if (g.cpp != nullptr) {
    m_GammaCpp = g.cpp;
    m_GammaVb = g.vb;
  }
  Ctrl(clrdlg::kGamma).SetText(Format("%.3f", gamma));
}

void YAccWhiteBalanceDlg::OnPredefinedWhite(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kWhites))) return;
  const White& w = kWhites[index];
  red = w.rgb[0];
  green = w.rgb[1];
  blue = w.rgb[2];
  // Works as for the gamma: with index 0 the former names may remain, because a cleared flag makes
  // Execute replace them. The three edits are rewritten so that they agree with the members.
  m_WhitePredefined = index == 0 ? 0 : 1;
  if (index != 0) {
    for (int k = 0; k < 3; ++k) {
      m_WhiteCpp[static_cast<std::size_t>(k)] = w.cpp[k];
      m_WhiteVb[static_cast<std::size_t>(k)] = w.vb[k];
    }
  }
  Ctrl(clrdlg::kRed).SetText(Format("%.1f", red));
  Ctrl(clrdlg::kGreen).SetText(Format("%.1f", green));
  Ctrl(clrdlg::kBlue).SetText(Format("%.1f", blue));
}

void YAccWhiteBalanceDlg::OnFromSource() {
  auto* src = dynamic_cast<YROIC24*>(m_Source.image);
  // Needs a colour source. Without one the reference white and its edits stay as they were.
  if (!m_Source.Chosen() || src == nullptr) return;
  float r = 0, g = 0, b = 0;
  ImgPixelAverage(src, r, g, b);
  red = r;
  green = g;
  blue = b;
  Ctrl(clrdlg::kRed).SetText(Format("%.1f", red));
  Ctrl(clrdlg::kGreen).SetText(Format("%.1f", green));
  Ctrl(clrdlg::kBlue).SetText(Format("%.1f", blue));
  // The averages match no list entry, so the list is left without a selection and the flag
  // cleared; a later run records them as numbers.
  m_WhitePredefined = 0;
  Ctrl(clrdlg::kWhiteList).SetSel(-1);
  // The three averages are variables of the script: declared once there.
  m_App.Declare(CppDecl::WhiteAverages, VbDecl::WhiteAverages);
  m_App.Record(RecordedCall<"ImgPixelAverage(&%s,f32Red,f32Green,f32Blue)",
                            "OrvaMain1.PixelAverageC24 %s.Object,f32Red,f32Green,f32Blue">(Code{SourceName()}));
}

void YAccWhiteBalanceDlg::Execute() {
  // The lookup is tested before the images here. The test goes through the open tools and not just
  // for null, so a lookup that is no longer open is refused as well.
  if (FindColorLookupIndex(m_App, m_Lookup) < 0) {
    ErrorBox("Error while initializing operation !", "You must select a ColorLookup !");
    return;
  }
  if (!CheckSource(false) || !CheckDestination()) return;
  auto* src = dynamic_cast<YROIC24*>(m_Source.image);
  auto* dst = dynamic_cast<YROIC24*>(m_Destination.image);
  if (src == nullptr || dst == nullptr) return;
  // The gain shown is the gain used, also when its edit still has the focus.
  ReadGain();
  MatchDestinationSize();
  YOk();
  m_Lookup->WhiteBalance(gain, gamma, red, green, blue);
  if (LibraryFailed("Error while performing WhiteBalance !")) return;
  // Noted before the transform because the table is overwritten by now, whether or not the
  // transform succeeds. The component and conversion dialogs see the mark and fill the lookup
  // again before they use it for a system other than RGB.
  if (YAccYColorLookUpPage* page = ColourLookupPageOf(m_App, m_Lookup)) page->m_nContents = kContentsWhiteBalance;
  StartTiming();
  m_Lookup->Transform(src, dst);
  StopTiming("Transform");
  if (LibraryFailed("Error while performing Transform !")) return;
  if (InsertIntoScript()) {
    // Without a predefined choice both languages get the number itself, with three decimals for
    // the gamma and one for each white component.
    if (!m_GammaPredefined) m_GammaCpp = m_GammaVb = RecordedReal(gamma, 3);
    if (!m_WhitePredefined) {
      const float rgb[3] = {red, green, blue};
      for (int k = 0; k < 3; ++k) {
        m_WhiteCpp[static_cast<std::size_t>(k)] = m_WhiteVb[static_cast<std::size_t>(k)] = RecordedReal(rgb[k], 1);
      }
    }
    const Code name{ColourLookupName(m_App, m_Lookup)};
    // The C++ call leaves out the trailing arguments that are at their
    // defaults (gain 1.0, gamma 1.0, white 255, 255, 255); the module's
    // member takes all five. Each argument is given as each language writes
    // it: the C++ text carries its separator, empty when left out.
    const bool white = red == 255.0f && green == 255.0f && blue == 255.0f;
    // Arguments go by position, so each one that is written needs those before it. With gamma 2
    // and the default gain and white, the C++ call has gain and gamma but no white; with
    // everything at its default it has no arguments. A white other than the default brings in all
    // five.
    const bool withGamma = !white || gamma != 1.0f, withGain = withGamma || gain != 1.0f;
    const std::string gainText = Format("%.2f", gain);
    auto arg = [](bool shown, const std::string& separator, const std::string& cpp, const std::string& vb) {
      return Enumerator{shown ? separator + cpp : std::string(), vb};
    };
    Record(RecordedCall<"%s.WhiteBalance(%s%s%s%s%s)", "%s.WhiteBalance %s, %s, %s, %s, %s", "YColorLookup">(
        name, arg(withGain, "", gainText, gainText), arg(withGamma, ", ", m_GammaCpp, m_GammaVb),
        arg(!white, ", ", m_WhiteCpp[0], m_WhiteVb[0]), arg(!white, ", ", m_WhiteCpp[1], m_WhiteVb[1]),
        arg(!white, ", ", m_WhiteCpp[2], m_WhiteVb[2])));
    Record(RecordedCall<"%s.Transform(&%s,&%s)", "%s.TransformImage %s.Object, %s.Object">(name, Code{SourceName()},
                                                                                           Code{DestinationName()}));
  }
  // Takes away a preview attached to the destination document before the refresh, so that the
  // views show the new result.
  if (m_Destination.doc != nullptr) m_Destination.doc->SetPreviewC24(0, nullptr);
  RefreshDestination();
}

// ---------------------------------------------------------------- colour conversion

namespace {

ui::DialogTemplate ConversionTemplate() {
  ui::DialogTemplate t{450, "Color Conversion", {0, 0, 340, 190}, {}};
  auto& c = t.controls;
  c = StandardOperationControls(kStandardSet | kWithSameAsSource, 6, 6, 150, 184);
  // Since c refers to t.controls, the standard controls are already in the template here. Their
  // two labels are renamed before the other statics are added.
  NameBlocks(t, "Source Image", "Destination Image");
  // One list for each side: their labels say which.
  AddSystemList(c, clrdlg::kSystemList, 166, 8, "Source Color System");
  AddSystemList(c, clrdlg::kDestSystemList, 166, 26, "Destination Color System");
  c.push_back({0, Kind::Group, "Color Lookup", {164, 44, 170, 24}});
  AddLookupControls(c, 168, 52);
  c.push_back({0, Kind::Group, "Image Format", {164, 72, 170, 70}});
  c.push_back({clrdlg::kGrayLevel, Kind::Radio, "Gray Level", {170, 82, 70, 10}, ui::kStyleGroup});
  c.push_back({clrdlg::kBayer, Kind::Radio, "Bayer Encoded", {170, 96, 70, 10}});
  c.push_back({clrdlg::kInterpolate, Kind::Check, "Interpolate", {250, 82, 70, 10}, ui::kStyleGroup});
  c.push_back({clrdlg::kImproved, Kind::Check, "Improved", {250, 96, 70, 10}});
  c.push_back({clrdlg::kEvenRow, Kind::Check, "Even Row", {250, 110, 70, 10}});
  c.push_back({clrdlg::kEvenColumn, Kind::Check, "Even Column", {250, 124, 70, 10}});
  return t;
}

// False for a null image too, so a missing image would look like a colour one; UpdateMode tests
// that both are chosen before it relies on this.
bool IsGreyChoice(const ImageChoice& c) { return dynamic_cast<YROIBW8*>(c.image) != nullptr; }

}  // namespace

YAccColorConversionDlg::YAccColorConversionDlg(YAccApp& app)
    : ColourLookupDialog(app, ConversionTemplate(), "Color Conversion", kAnyImage, kAnyImage),
      m_SourceSystem(&Rgb()),
      m_DestSystem(&Rgb()) {
  On(clrdlg::kSystemList, ui::Notice::SelChanged, [this](ui::Event& e) {
    if (e.origin == ui::Origin::User) OnSystemChosen(false, Ctrl(clrdlg::kSystemList).Sel());
  });
  On(clrdlg::kDestSystemList, ui::Notice::SelChanged, [this](ui::Event& e) {
    if (e.origin == ui::Origin::User) OnSystemChosen(true, Ctrl(clrdlg::kDestSystemList).Sel());
  });
  ops::OnUserClick(*this, clrdlg::kGrayLevel, [this] { UpdateMode(); });
  ops::OnUserClick(*this, clrdlg::kBayer, [this] { UpdateMode(); });
  // The members are toggled along with the check boxes, which OnInitDialog sets from them. Any
  // other code that changes one has to change the other. "Improved" is a refinement of the
  // interpolation, so it is open only while that is on.
  ops::OnUserClick(*this, clrdlg::kInterpolate, [this] {
    m_Interpolate = !m_Interpolate;
    Ctrl(clrdlg::kImproved).Enable(m_Interpolate != 0);
  });
  ops::OnUserClick(*this, clrdlg::kImproved, [this] { m_Improved = !m_Improved; });
  ops::OnUserClick(*this, clrdlg::kEvenRow, [this] { m_EvenRow = !m_EvenRow; });
  ops::OnUserClick(*this, clrdlg::kEvenColumn, [this] { m_EvenColumn = !m_EvenColumn; });
}

void YAccColorConversionDlg::OnInitDialog() {
  ColourLookupDialog::OnInitDialog();
  FillSystemList(Ctrl(clrdlg::kSystemList));
  FillSystemList(Ctrl(clrdlg::kDestSystemList));
  Ctrl(clrdlg::kSystemList).SetSel(0);
  Ctrl(clrdlg::kDestSystemList).SetSel(0);
  Ctrl(clrdlg::kGrayLevel).SetCheck(1);
  Ctrl(clrdlg::kInterpolate).SetCheck(m_Interpolate);
  Ctrl(clrdlg::kImproved).SetCheck(m_Improved);
  Ctrl(clrdlg::kEvenRow).SetCheck(m_EvenRow);
  Ctrl(clrdlg::kEvenColumn).SetCheck(m_EvenColumn);
  // Runs last because it reads the Bayer radio and decides from the images which of the controls
  // set up above are enabled.
  UpdateMode();
}

void YAccColorConversionDlg::AddToolTips() {
  AddToolTip(clrdlg::kSystemList, "List of Color Systems for Source Image");
  AddToolTip(clrdlg::kDestSystemList, "List of Color Systems for Destination Image");
  AddToolTip(clrdlg::kGrayLevel, "Interpret the Src Image or Dst Image as a standard BW8");
  AddToolTip(clrdlg::kBayer, "Interpret the Src Image or Dst Image as a standard Bayer Pattern");
}

// The mode depends on the types of both images, so a change on either side works it out anew.
void YAccColorConversionDlg::OnSourceChanged(YAccImgDoc*) { UpdateMode(); }
void YAccColorConversionDlg::OnDestinationChanged(YAccImgDoc*) { UpdateMode(); }

// Picks the operation from the image types and enables the controls it uses. Mode 1 is colour to
// colour through a lookup, mode 2 is grey to grey as a Bayer transform through a lookup, and mode
// 3 is a mixed pair, converted directly or by way of a Bayer pattern.
void YAccColorConversionDlg::UpdateMode() {
  // The image notifications can come before the window exists, when there are no controls to work
  // on; OnInitDialog calls again once there are.
  if (!IsCreated()) return;
  auto enable = [this](std::initializer_list<ui::CtrlId> ids, bool on) {
    for (ui::CtrlId id : ids) Ctrl(id).Enable(on);
  };
  const bool bayer = Ctrl(clrdlg::kBayer).Check() != 0;
  // With an image missing no mode is chosen and m_Mode keeps its last value. Execute checks both
  // images before it calls this, so it does not run on that value.
  if (!m_Source.Chosen() || !m_Destination.Chosen()) {
    enable({clrdlg::kGrayLevel, clrdlg::kBayer, clrdlg::kSystemList, clrdlg::kDestSystemList, clrdlg::kInterpolate,
            clrdlg::kImproved, clrdlg::kEvenRow, clrdlg::kEvenColumn},
           false);
    return;
  }
  const bool greySrc = IsGreyChoice(m_Source), greyDst = IsGreyChoice(m_Destination);
  if (!greySrc && !greyDst) {
    m_Mode = 1;
    enable({clrdlg::kGrayLevel, clrdlg::kBayer, clrdlg::kInterpolate, clrdlg::kImproved, clrdlg::kEvenRow,
            clrdlg::kEvenColumn},
           false);
    enable({clrdlg::kSystemList, clrdlg::kDestSystemList, clrdlg::kLookupList, clrdlg::kNewLookup}, true);
  } else if (greySrc && greyDst) {
    // Grey to grey exists here only as a Bayer transform, so the Bayer radio is forced and "Gray
    // Level" closed. The value of bayer read above may be out of date after this, but only the
    // mixed case uses it.
    m_Mode = 2;
    Ctrl(clrdlg::kGrayLevel).SetCheck(0);
    Ctrl(clrdlg::kBayer).SetCheck(1);
    Ctrl(clrdlg::kGrayLevel).Enable(false);
    enable({clrdlg::kBayer, clrdlg::kEvenRow, clrdlg::kEvenColumn, clrdlg::kLookupList, clrdlg::kNewLookup}, true);
    enable({clrdlg::kSystemList, clrdlg::kDestSystemList, clrdlg::kInterpolate, clrdlg::kImproved}, false);
  } else {
    // Mixed pairs use neither a lookup nor a colour system. For a grey source the Bayer options
    // follow the radio, and "Improved" needs both Bayer and interpolation.
    m_Mode = 3;
    enable({clrdlg::kGrayLevel, clrdlg::kBayer}, true);
    enable({clrdlg::kSystemList, clrdlg::kDestSystemList, clrdlg::kLookupList, clrdlg::kNewLookup}, false);
    if (greySrc) {
      enable({clrdlg::kInterpolate, clrdlg::kEvenRow, clrdlg::kEvenColumn}, bayer);
      Ctrl(clrdlg::kImproved).Enable(bayer && m_Interpolate);
    } else {
      // Interpolation belongs to reading a Bayer pattern. Writing one from a colour image takes
      // just the row and column parity, as the arguments of ClrC24ToBayer show.
      enable({clrdlg::kInterpolate, clrdlg::kImproved}, false);
      enable({clrdlg::kEvenRow, clrdlg::kEvenColumn}, true);
    }
  }
}

void YAccColorConversionDlg::OnSystemChosen(bool destination, int index) {
  // These are references to the pointer members, so assigning to side or other changes the
  // dialog's state and not a local copy.
  const ColourSystemInfo*& side = destination ? m_DestSystem : m_SourceSystem;
  const ColourSystemInfo*& other = destination ? m_SourceSystem : m_DestSystem;
  side = &SystemAt(index);
  // Without a lookup this side goes back to RGB and the other side is left as it was.
  if (side->code != Y_COLOR_SYSTEM_RGB && m_Lookup == nullptr) {
    m_App.GetPrompts().Ask("Warning !", "With this color system, you must select a color lookup !",
                           platform::kMbOk | platform::kMbIconInformation);
    side = &Rgb();
    Ctrl(destination ? clrdlg::kDestSystemList : clrdlg::kSystemList).SetSel(0);
    return;
  }
  // At most one side may differ from RGB, as the lookup is filled either from RGB or to RGB. With
  // LAB as the source, choosing LUV as the destination puts the source back to RGB.
  if (side->code != Y_COLOR_SYSTEM_RGB) {
    other = &Rgb();
    Ctrl(destination ? clrdlg::kSystemList : clrdlg::kDestSystemList).SetSel(0);
  }
}

void YAccColorConversionDlg::OnLookupCreated() {
  // A new lookup maps RGB onto RGB; the script's lookup is filled alike.
  m_Lookup->ConvertToRGB(Y_COLOR_SYSTEM_RGB);
  m_Lookup->ConvertFromRGB(Y_COLOR_SYSTEM_RGB);
  if (YAccYColorLookUpPage* page = ColourLookupPageOf(m_App, m_Lookup)) page->UpdateColorSystems();
  const Code name{ColourLookupName(m_App, m_Lookup)};
  m_App.Record(RecordedCall<"%s.ConvertToRGB(%s)", "%s.ConvertToRGB %s">(name, SystemName(Rgb())));
  m_App.Record(RecordedCall<"%s.ConvertFromRGB(%s)", "%s.ConvertFromRGB %s">(name, SystemName(Rgb())));
}

// Brings the lookup into the state the transform needs; false means that no lookup is open. With
// RGB on both sides neither filling below runs, and the transform applies the lookup just as it
// stands.
bool YAccColorConversionDlg::PrepareLookup(bool bayer) {
  YAccYColorLookUpPage* page = ColourLookupPageOf(m_App, m_Lookup);
  if (page == nullptr) {
    ErrorBox("Error while initializing operation !", "You must select a ColorLookup !");
    return false;
  }
  // A Bayer transform uses the lookup's per-component tables as they stand.
  if (bayer) return true;
  const Code lookupName{ColourLookupName(m_App, m_Lookup)}, sourceName{SourceName()};
  const ColourSystemInfo& s = *m_SourceSystem;
  const ColourSystemInfo& d = *m_DestSystem;
  // The source is read in its own system (RGB included) before each
  // filling and on every run, recorded once per run.
  bool sourceSystemSet = false;
  // Several places below may ask for the source's colour system; the flag lets the first call
  // through and turns the others into no-ops, so the script gets a single line.
  auto setSourceSystem = [&] {
    if (sourceSystemSet) return;
    sourceSystemSet = true;
    m_Source.image->SetColorSystem(static_cast<Y_COLOR_SYSTEM>(s.code));
    Record(RecordedCall<"%s.SetColorSystem(%s)", "%s.ColorSystem = %s">(sourceName, SystemName(s)));
  };
  // Fills the table from RGB for the destination system, unless it already holds exactly that. A
  // lookup last filled to RGB is filled again even if its index bits are unchanged, because
  // m_nContents tells the two directions apart.
  if (d.code != Y_COLOR_SYSTEM_RGB &&
      (page->m_bIndexBitsChanged || m_Lookup->GetColorSystemOut() != d.code || page->m_nContents != kContentsFromRGB)) {
    setSourceSystem();
    m_Lookup->ConvertFromRGB(static_cast<Y_COLOR_SYSTEM>(d.code));
    page->m_bIndexBitsChanged = 0;
    page->m_nContents = kContentsFromRGB;
    page->UpdateColorSystems();
    Record(RecordedCall<"%s.ConvertFromRGB(%s)", "%s.ConvertFromRGB %s">(lookupName, SystemName(d)));
  }
  // The same check for the other direction, comparing the lookup's input system. OnSystemChosen
  // keeps one side at RGB, so a run goes through one of these two blocks at most.
  if (s.code != Y_COLOR_SYSTEM_RGB &&
      (page->m_bIndexBitsChanged || m_Lookup->GetColorSystemIn() != s.code || page->m_nContents != kContentsToRGB)) {
    setSourceSystem();
    m_Lookup->ConvertToRGB(static_cast<Y_COLOR_SYSTEM>(s.code));
    page->m_bIndexBitsChanged = 0;
    page->m_nContents = kContentsToRGB;
    page->UpdateColorSystems();
    Record(RecordedCall<"%s.ConvertToRGB(%s)", "%s.ConvertToRGB %s">(lookupName, SystemName(s)));
  }
  // The source is read in its system on every run (a source chosen after
  // the lookup was filled would otherwise be refused).
  if (s.code != Y_COLOR_SYSTEM_RGB) setSourceSystem();
  return true;
}

void YAccColorConversionDlg::Execute() {
  if (!CheckSource(false) || !CheckDestination()) return;
  // The mode is worked out again from the images about to be used, because the branches below
  // choose the library call by it.
  UpdateMode();
  const bool bayer = Ctrl(clrdlg::kBayer).Check() != 0;
  YGenericROI* srcImage = m_Source.image;
  YGenericROI* dstImage = m_Destination.image;
  MatchDestinationSize();
  const Code s{SourceName()}, d{DestinationName()};
  const char* cppColumn = BoolToCppText(m_EvenColumn);
  const char* cppRow = BoolToCppText(m_EvenRow);
  const char* vbColumn = BoolToVbText(m_EvenColumn);
  const char* vbRow = BoolToVbText(m_EvenRow);
  auto bools = [](const char* cpp, const char* vb) { return Enumerator{cpp, vb}; };
  if (m_Mode == 1 || m_Mode == 2) {
    // The argument is true for grey to grey alone, where the lookup is merely checked and not
    // filled. The name is fetched afterwards, when the lookup is known to be open.
    if (!PrepareLookup(m_Mode == 2)) return;
    const Code name{ColourLookupName(m_App, m_Lookup)};
    if (m_Mode == 1) {
      StartTiming();
      m_Lookup->Transform(dynamic_cast<YROIC24*>(srcImage), dynamic_cast<YROIC24*>(dstImage));
      StopTiming("Transform");
      if (LibraryFailed("Error while performing Transform !")) return;
      Record(RecordedCall<"%s.Transform(&%s,&%s)", "%s.TransformImage %s.Object, %s.Object">(name, s, d));
    } else {
      StartTiming();
      ClrTransformBayer(dynamic_cast<YROIBW8*>(srcImage), dynamic_cast<YROIBW8*>(dstImage), m_Lookup, m_EvenColumn,
                        m_EvenRow);
      StopTiming("TransformBayer");
      if (LibraryFailed("Error while performing Transform !")) return;
      Record(RecordedCall<"ClrTransformBayer(&%s,&%s,&%s, %s, %s)",
                          "OrvaMain1.TransformBayer %s.Object, %s.Object, %s.Object, %s, %s">(
          s, d, name, bools(cppColumn, vbColumn), bools(cppRow, vbRow)));
    }
  } else if (m_Mode == 3 && !bayer) {
    StartTiming();
    // The type of the source gives the direction: grey to colour if the cast succeeds, else colour
    // to grey.
    if (auto* g = dynamic_cast<YROIBW8*>(srcImage)) {
      ImgConvert(g, dynamic_cast<YROIC24*>(dstImage));
    } else {
      ImgConvert(dynamic_cast<YROIC24*>(srcImage), dynamic_cast<YROIBW8*>(dstImage));
    }
    StopTiming("ImgConvert");
    if (LibraryFailed("Error while performing ImgConvert !")) return;
    Record(RecordedCall<"ImgConvert(&%s,&%s)", "OrvaMain1.Convert %s.Object, %s.Object">(s, d));
  } else if (m_Mode == 3) {
    // A grey source is read as a Bayer pattern and turned into colour, with the interpolation
    // options; a colour source is written out as a pattern, where only the parity options count.
    if (auto* g = dynamic_cast<YROIBW8*>(srcImage)) {
      StartTiming();
      ClrBayerToC24(g, dynamic_cast<YROIC24*>(dstImage), m_EvenColumn, m_EvenRow, m_Interpolate, m_Improved);
      StopTiming("ClrBayerToC24");
      if (LibraryFailed("Error while performing ClrBayerToC24 !")) return;
      Record(RecordedCall<"ClrBayerToC24(&%s,&%s,%s,%s, %s, %s)",
                          "OrvaMain1.BayerToC24 %s.Object, %s.Object, %s, %s, %s, %s">(
          s, d, bools(cppColumn, vbColumn), bools(cppRow, vbRow),
          bools(BoolToCppText(m_Interpolate), BoolToVbText(m_Interpolate)),
          bools(BoolToCppText(m_Improved), BoolToVbText(m_Improved))));
    } else {
      StartTiming();
      ClrC24ToBayer(dynamic_cast<YROIC24*>(srcImage), dynamic_cast<YROIBW8*>(dstImage), m_EvenColumn, m_EvenRow);
      StopTiming("ClrC24ToBayer");
      if (LibraryFailed("Error while performing ClrC24ToBayer !")) return;
      Record(RecordedCall<"ClrC24ToBayer(&%s, &%s, %s, %s)", "OrvaMain1.C24ToBayer %s.Object, %s.Object, %s, %s">(
          s, d, bools(cppColumn, vbColumn), bools(cppRow, vbRow)));
    }
  } else {
    // Reached if m_Mode is none of the three; the destination has not been written, so it is not
    // refreshed either.
    return;
  }
  RefreshDestination();
}

// ---------------------------------------------------------------- adjust gain / offset

namespace {

ui::DialogTemplate GainOffsetTemplate() {
  ui::DialogTemplate t{262, "Adjust Gain / Offset", {0, 0, 420, 200}, {}};
  auto& c = t.controls;
  c = StandardOperationControls(kStandardSet | kWithSameAsSource, 6, 6, 150, 194);
  AddSystemList(c, clrdlg::kSystemList, 166, 6);
  AddLookupControls(c, 166, 24);
  c.push_back({0, Kind::Group, "Gain", {164, 42, 252, 70}});
  c.push_back({0, Kind::Group, "Offset", {164, 116, 252, 70}});
  for (int k = 0; k < 3; ++k) {
    // The gain rows stand at y = 52, 72 and 92, the offset rows at 126, 146 and 166. The gain
    // limits 0 and 2 are fixed texts, while the offset limits stay empty until SetRanges writes
    // them for the chosen system.
    const int y = 52 + 20 * k, oy = 126 + 20 * k;
    c.push_back({clrdlg::kLabel[k], Kind::Static, "", {168, y + 2, 40, 8}});
    c.push_back({clrdlg::kGainMin[k], Kind::Static, "0", {210, y + 2, 8, 8}});
    c.push_back({clrdlg::kGainSlider[k], Kind::Slider, "", {220, y, 120, 14}});
    c.push_back({clrdlg::kGainMax[k], Kind::Static, "2", {342, y + 2, 8, 8}});
    c.push_back({clrdlg::kGainEdit[k], Kind::Edit, "", {354, y, 50, 12}, ui::kStyleRight});
    c.push_back({clrdlg::kBar[k], Kind::Static, "", {168, oy, 30, 12}, ui::kStyleIcon});
    c.push_back({clrdlg::kOffsetMin[k], Kind::Static, "", {200, oy + 2, 18, 8}, ui::kStyleRight});
    c.push_back({clrdlg::kOffsetSlider[k], Kind::Slider, "", {220, oy, 120, 14}});
    c.push_back({clrdlg::kOffsetMax[k], Kind::Static, "", {342, oy + 2, 12, 8}});
    c.push_back({clrdlg::kOffsetEdit[k], Kind::Edit, "", {354, oy, 50, 12}, ui::kStyleRight});
  }
  c.push_back({clrdlg::kReset, Kind::Button, "Reset", {360, 186, 50, 12}});
  return t;
}

struct Ranges {
  // The length of each offset slider in thousandths, and the amount by which components 1 and 2
  // are moved down so that their range lies around zero.
  int offset[3];
  float shift;
};
// For LAB, component 0 runs from 0 to 100 and the others from -128 to 128 (256000 thousandths less
// 128). YUV and YIQ give 0 to 1 and then -0.5 to 0.5; LCH has no shift and a last component of 0
// to 1. The remaining systems use 0 to 1 throughout.
Ranges RangesOf(int system) {
  switch (system) {
    case Y_COLOR_SYSTEM_LAB:
    case Y_COLOR_SYSTEM_LUV: return {{100000, 256000, 256000}, 128.0f};
    case Y_COLOR_SYSTEM_LCH: return {{100000, 256000, 1000}, 0.0f};
    case Y_COLOR_SYSTEM_YUV:
    case Y_COLOR_SYSTEM_YIQ: return {{1000, 1000, 1000}, 0.5f};
    default: return {{1000, 1000, 1000}, 0.0f};
  }
}

}  // namespace

YAccAdjustGainOffsetDlg::YAccAdjustGainOffsetDlg(YAccApp& app)
    : ColourLookupDialog(app, GainOffsetTemplate(), "Adjust Gain/Offset", kColourImages, kColourImages),
      m_System(&Rgb()),
      m_Preview(std::make_unique<YImageC24>(512, 512)) {
  // The working image starts out black; UpdatePreview gives it the size of the source before it is
  // first shown.
  ImgOper(IMG_COPY, YBlack24, m_Preview.get());
  On(clrdlg::kSystemList, ui::Notice::SelChanged, [this](ui::Event& e) {
    if (e.origin == ui::Origin::User) OnSystemChosen(Ctrl(clrdlg::kSystemList).Sel());
  });
  for (int k = 0; k < 3; ++k) {
    for (ui::CtrlId id : {clrdlg::kGainSlider[k], clrdlg::kOffsetSlider[k]}) {
      On(id, ui::Notice::Changed, [this](ui::Event& e) {
        // Only moves by the user count. The edit handlers, SetRanges and Reset also place the
        // sliders, and then do the reading or filling themselves.
        if (e.origin != ui::Origin::User) return;
        ReadSliders();
        Fill(false);
        UpdatePreview();
      });
    }
    // The edits are handled whatever the origin of the change; it is m_Writing that holds back the
    // texts written by ReadSliders.
    On(clrdlg::kGainEdit[k], ui::Notice::Changed, [this, k](ui::Event&) { OnGainEdit(k); });
    On(clrdlg::kOffsetEdit[k], ui::Notice::Changed, [this, k](ui::Event&) { OnOffsetEdit(k); });
  }
  ops::OnUserClick(*this, clrdlg::kReset, [this] { Reset(); });
}

// The document has been given a bare pointer to m_Preview, which goes away with this dialog, so
// the preview has to be detached first. The document may itself have been closed, so it is tested
// before it is touched.
YAccAdjustGainOffsetDlg::~YAccAdjustGainOffsetDlg() {
  if (m_PreviewDoc != nullptr && opchoice::IsImageDocOpen(m_App, m_PreviewDoc)) m_PreviewDoc->SetPreviewC24(0, nullptr);
}

void YAccAdjustGainOffsetDlg::OnInitDialog() {
  ColourLookupDialog::OnInitDialog();
  FillSystemList(Ctrl(clrdlg::kSystemList));
  Ctrl(clrdlg::kSystemList).SetSel(0);
  OnSystemChosen(0);
  // Set after the first OnSystemChosen, which therefore skips the scale icons; the loop below puts
  // them in. Until then, image changes start no preview.
  m_Initialised = true;
  for (int k = 0; k < 3; ++k) Ctrl(clrdlg::kBar[k]).SetIconId(m_System->scales[k]);
}

void YAccAdjustGainOffsetDlg::AddToolTips() {
  AddToolTip(clrdlg::kSystemList, "List of Color Systems");
  AddToolTip(clrdlg::kReset, "Restore initial values");
  for (int k = 0; k < 3; ++k) {
    const std::string n = std::to_string(k);
    AddToolTip(clrdlg::kGainSlider[k], "Gain for Component " + n);
    AddToolTip(clrdlg::kGainEdit[k], "Current Gain Value for Component " + n);
    AddToolTip(clrdlg::kOffsetSlider[k], "Offset for Component " + n);
    AddToolTip(clrdlg::kOffsetEdit[k], "Current Offset Value for Component " + n);
    AddToolTip(clrdlg::kGainMin[k], "Minimum Gain Value for Component " + n);
    AddToolTip(clrdlg::kGainMax[k], "Maximum Gain Value for Component " + n);
    AddToolTip(clrdlg::kOffsetMin[k], "Minimum Offset Value for Component " + n);
    AddToolTip(clrdlg::kOffsetMax[k], "Maximum Offset Value for Component " + n);
  }
}

// Asks for no lookup, unlike the other dialogs: without one the controls still follow the system,
// and the filling and the preview do nothing. A new system puts gains and offsets back to neutral,
// since the old values need not fit the new ranges.
void YAccAdjustGainOffsetDlg::OnSystemChosen(int index) {
  m_System = &SystemAt(index);
  for (int k = 0; k < 3; ++k) {
    Ctrl(clrdlg::kLabel[k]).SetText(m_System->labels[k]);
    if (m_Initialised) Ctrl(clrdlg::kBar[k]).SetIconId(m_System->scales[k]);
  }
  SetRanges();
}

void YAccAdjustGainOffsetDlg::SetRanges() {
  const Ranges r = RangesOf(m_System->code);
  m_Shift = r.shift;
  for (int k = 0; k < 3; ++k) {
    Ctrl(clrdlg::kOffsetSlider[k]).SetRange(0, r.offset[k]);
    Ctrl(clrdlg::kGainSlider[k]).SetRange(0, 2000);
    // Component 0 is never shifted. For component 1 of LAB the limits come out as -128 and 128,
    // and the slider stands at 128000, which means an offset of 0. The gain position 1000 means
    // 1.0.
    const float shift = k == 0 ? 0.0f : m_Shift;
    m_OffsetMin[static_cast<std::size_t>(k)] = 0.0f - shift;
    m_OffsetMax[static_cast<std::size_t>(k)] = static_cast<float>(r.offset[k]) * 0.001f - shift;
    Ctrl(clrdlg::kOffsetSlider[k]).SetPos(static_cast<int>(shift * 1000.0f));
    Ctrl(clrdlg::kGainSlider[k]).SetPos(1000);
    offsets[static_cast<std::size_t>(k)] = 0.0f;
    gains[static_cast<std::size_t>(k)] = 1.0f;
  }
  Ctrl(clrdlg::kOffsetMin[0]).SetInt(0);
  Ctrl(clrdlg::kOffsetMax[0]).SetInt(r.offset[0] / 1000);
  // The limits of these systems are -0.5 and 0.5, which a conversion to an integer would turn into
  // 0, so they are written with a decimal. The others are whole numbers, such as 256000 / 1000 -
  // 128 = 128 for LAB.
  const bool fractional = m_System->code == Y_COLOR_SYSTEM_YUV || m_System->code == Y_COLOR_SYSTEM_YIQ;
  for (int k = 1; k < 3; ++k) {
    if (fractional) {
      Ctrl(clrdlg::kOffsetMin[k]).SetText(Format("%1.1f", m_OffsetMin[static_cast<std::size_t>(k)]));
      Ctrl(clrdlg::kOffsetMax[k]).SetText(Format("%1.1f", m_OffsetMax[static_cast<std::size_t>(k)]));
    } else {
      Ctrl(clrdlg::kOffsetMin[k]).SetInt(static_cast<long long>(0 - m_Shift));
      Ctrl(clrdlg::kOffsetMax[k]).SetInt(static_cast<long long>(static_cast<float>(r.offset[k] / 1000) - m_Shift));
    }
  }
  ReadSliders();
  Fill(false);
  UpdatePreview();
}

// Takes all six values from the sliders and writes them into the edits. A gain position of 1500
// gives 1.5; for component 1 of LAB an offset position of 130500 gives 130.5 - 128 = 2.5.
// m_Writing is up meanwhile, so that the edit handlers do not answer these texts by moving the
// sliders again.
void YAccAdjustGainOffsetDlg::ReadSliders() {
  m_Writing = true;
  for (int k = 0; k < 3; ++k) {
    const auto i = static_cast<std::size_t>(k);
    gains[i] = static_cast<float>(Ctrl(clrdlg::kGainSlider[k]).Pos()) * 0.001f;
    offsets[i] = static_cast<float>(Ctrl(clrdlg::kOffsetSlider[k]).Pos()) * 0.001f - (k == 0 ? 0.0f : m_Shift);
    Ctrl(clrdlg::kGainEdit[k]).SetText(Format("%3.3f", gains[i]));
    Ctrl(clrdlg::kOffsetEdit[k]).SetText(Format("%3.3f", offsets[i]));
  }
  m_Writing = false;
}

void YAccAdjustGainOffsetDlg::OnGainEdit(int k) {
  if (m_Writing) return;
  const std::string text = Ctrl(clrdlg::kGainEdit[k]).Text();
  // An edit emptied while typing is left alone, and the former gain stays in force.
  if (text.empty()) return;
  float v = 0;
  const bool number = ReadFloat(text, v);
  // For a text that is no number or lies outside 0 to 2, this call rewrites the edit with the
  // nearer limit (0 for no number) and returns before it touches the gain, the slider or the
  // lookup.
  if (!number || v < 0) {
    Ctrl(clrdlg::kGainEdit[k]).SetText("0.000");
    return;
  }
  if (v > 2) {
    Ctrl(clrdlg::kGainEdit[k]).SetText("2.000");
    return;
  }
  gains[static_cast<std::size_t>(k)] = v;
  Ctrl(clrdlg::kGainSlider[k]).SetPos(static_cast<int>(v * 1000.0f));
  Fill(false);
  UpdatePreview();
}

void YAccAdjustGainOffsetDlg::OnOffsetEdit(int k) {
  if (m_Writing) return;
  const auto i = static_cast<std::size_t>(k);
  const std::string text = Ctrl(clrdlg::kOffsetEdit[k]).Text();
  if (text.empty()) return;
  float v = 0;
  // A text that is not yet a number, such as a lone '-', counts as the minimum, and the text
  // itself is left so that typing can go on. A number out of range has its edit set to the nearer
  // limit, and this call goes no further.
  if (!ReadFloat(text, v)) v = m_OffsetMin[i];
  if (v < m_OffsetMin[i] || v > m_OffsetMax[i]) {
    Ctrl(clrdlg::kOffsetEdit[k]).SetText(Format("%3.3f", v < m_OffsetMin[i] ? m_OffsetMin[i] : m_OffsetMax[i]));
    return;
  }
  offsets[i] = v;
  const float shift = k == 0 ? 0.0f : m_Shift;
  // The reverse of the sum in ReadSliders: for component 1 of LAB an offset of 2.5 gives position
  // 130500.
  Ctrl(clrdlg::kOffsetSlider[k]).SetPos(static_cast<int>((v + shift) * 1000.0f));
  Fill(false);
  UpdatePreview();
}

void YAccAdjustGainOffsetDlg::Reset() {
  for (int k = 0; k < 3; ++k) {
    // The neutral offset is 0, which on a shifted component lies at the shift and not at the
    // slider's start: 128000 for LAB, 500 for YUV. The colour system and the ranges stay as they
    // are.
    Ctrl(clrdlg::kOffsetSlider[k]).SetPos(k == 0 ? 0 : static_cast<int>(m_Shift * 1000.0f));
    Ctrl(clrdlg::kGainSlider[k]).SetPos(1000);
  }
  ReadSliders();
  Fill(false);
  UpdatePreview();
}

// Writes the current gains and offsets into the lookup. With record false it serves live changes:
// a missing lookup is passed over silently and nothing goes to the script. With record true a
// missing lookup or a library error is reported, and false tells Execute to stop.
bool YAccAdjustGainOffsetDlg::Fill(bool record) {
  YOk();
  YAccYColorLookUpPage* page = ColourLookupPageOf(m_App, m_Lookup);
  if (page == nullptr) {
    if (record) ErrorBox("Error while initializing operation !", "You must select a ColorLookup !");
    return false;
  }
  m_Lookup->AdjustGainOffset(static_cast<Y_COLOR_SYSTEM>(m_System->code), gains[0], offsets[0], gains[1], offsets[1],
                             gains[2], offsets[2]);
  // Marked even if the library call failed, because the former contents can no longer be counted
  // on. The other dialogs then fill the lookup again before they use it for a system other than
  // RGB.
  page->m_bIndexBitsChanged = 0;
  page->m_nContents = kContentsGainOffset;
  page->UpdateColorSystems();
  if (!record) return true;
  if (LibraryFailed("Error while performing YColorLookup::AdjustGainOffset !")) return false;
  const auto d = [](float v) { return static_cast<double>(v); };
  Record(RecordedCall<"%s.AdjustGainOffset(%s, %3.3ff, %3.3ff, %3.3ff, %3.3ff, %3.3ff, %3.3ff)",
                      "%s.AdjustGainOffset %s, %3.3f#, %3.3f#, %3.3f#, %3.3f#, %3.3f#, %3.3f#">(
      Code{ColourLookupName(m_App, m_Lookup)}, SystemName(*m_System), d(gains[0]), d(offsets[0]), d(gains[1]),
      d(offsets[1]), d(gains[2]), d(offsets[2])));
  return true;
}

// Shows the result on the destination's views through an image of the dialog's own, so the
// destination's pixels stay untouched until Execute. If an image, the lookup or a colour source is
// missing, it returns and leaves a preview already shown in place.
void YAccAdjustGainOffsetDlg::UpdatePreview() {
  if (!m_Source.Chosen() || !m_Destination.Chosen()) return;
  YAccYColorLookUpPage* page = ColourLookupPageOf(m_App, m_Lookup);
  auto* src = dynamic_cast<YROIC24*>(m_Source.image);
  if (page == nullptr || src == nullptr) return;
  // The preview leaves the library's error code as the last operation left it.
  const Y_ERRORS kept = YGetError();
  YOk();
  // Another dialog, or a change of index bits, may have altered the shared lookup since the last
  // slider move; the current gains are then put back before the transform.
  if (page->m_bIndexBitsChanged || page->m_nContents != kContentsGainOffset) Fill(false);
  // When the destination has moved to another document, the former one gets its own image back,
  // provided that it is still open.
  if (m_PreviewDoc != nullptr && m_PreviewDoc != m_Destination.doc && opchoice::IsImageDocOpen(m_App, m_PreviewDoc)) {
    m_PreviewDoc->SetPreviewC24(0, nullptr);
    m_PreviewDoc->RefreshViews();
  }
  m_PreviewDoc = m_Destination.doc;
  // The preview image is resized only on a change of size, which spares the work on each slider
  // step.
  if (m_Preview->GetWidth() != src->GetWidth() || m_Preview->GetHeight() != src->GetHeight()) {
    m_Preview->SetSize(src->GetWidth(), src->GetHeight());
  }
  m_Lookup->Transform(src, m_Preview.get());
  m_PreviewDoc->SetPreviewC24(1, m_Preview.get());
  m_PreviewDoc->RefreshViews();
  YSetError(kept);
}

void YAccAdjustGainOffsetDlg::OnLookupChosen() {
  Fill(false);
  UpdatePreview();
}

void YAccAdjustGainOffsetDlg::OnSourceChanged(YAccImgDoc*) {
  if (m_Initialised) UpdatePreview();
}

void YAccAdjustGainOffsetDlg::OnDestinationChanged(YAccImgDoc*) {
  if (m_Initialised) UpdatePreview();
}

void YAccAdjustGainOffsetDlg::UpdateImageLists() {
  // A closed document is forgotten before anything else, so that the code below does not call into
  // it. The base class then updates the choices, and only after that can the preview document be
  // compared with the current destination.
  if (m_PreviewDoc != nullptr && !opchoice::IsImageDocOpen(m_App, m_PreviewDoc)) m_PreviewDoc = nullptr;
  ColourLookupDialog::UpdateImageLists();
  if (m_PreviewDoc != nullptr && m_PreviewDoc != m_Destination.doc) {
    m_PreviewDoc->SetPreviewC24(0, nullptr);
    m_PreviewDoc = nullptr;
  }
  if (IsActive()) UpdatePreview();
}

void YAccAdjustGainOffsetDlg::RedrawThumbnails(const YAccImgDoc* modified) {
  ColourLookupDialog::RedrawThumbnails(modified);
  // The source's pixels may have changed, so the preview is computed anew, but only while the
  // dialog is active.
  if (IsActive()) UpdatePreview();
}

void YAccAdjustGainOffsetDlg::OnCloseDialog() {
  if (m_PreviewDoc != nullptr && opchoice::IsImageDocOpen(m_App, m_PreviewDoc)) {
    // Gives the destination its own image back and redraws it. Clearing the pointer afterwards
    // leaves the destructor nothing to detach.
    m_PreviewDoc->SetPreviewC24(0, nullptr);
    m_PreviewDoc->RefreshViews();
  }
  m_PreviewDoc = nullptr;
}

void YAccAdjustGainOffsetDlg::Execute() {
  if (!CheckSource() || !CheckDestination()) return;
  auto* src = dynamic_cast<YROIC24*>(m_Source.image);
  auto* dst = dynamic_cast<YROIC24*>(m_Destination.image);
  if (src == nullptr || dst == nullptr) return;
  MatchDestinationSize();
  if (FindColorLookupIndex(m_App, m_Lookup) < 0) {
    ErrorBox("Error while initializing operation !", "You must select a ColorLookup !");
    return;
  }
  // Fills the lookup again even if the preview has just done so, because this is the call that
  // gets recorded: the script then contains the adjustment that belongs to the transform below.
  if (!Fill(true)) return;
  StartTiming();
  m_Lookup->Transform(src, dst);
  StopTiming("Transform");
  if (LibraryFailed("Error while performing Transform !")) return;
  Record(RecordedCall<"%s.Transform(&%s,&%s)", "%s.TransformImage %s.Object, %s.Object">(
      Code{ColourLookupName(m_App, m_Lookup)}, Code{SourceName()}, Code{DestinationName()}));
  RefreshDestination();
}

// ---------------------------------------------------------------- registration

void RegisterColourTools(YAccApp& app) {
  // Several lookups can be open at once, so this factory also takes the slot index, which the
  // frame needs to find itself again on closing, and the name of its script variable.
  app.toolFactories.colorLookup = [](YAccApp& a, int index, const std::string& name) {
    return std::unique_ptr<YAccToolWindow>(std::make_unique<YAccYColorLookUpFrame>(a, index, name));
  };
  // Holds app by reference, which is fine because it is used only during this call. The factories
  // stored through it capture nothing and get the application as an argument; they ignore the
  // name, having no script variable of their own.
  auto single = [&app](ToolSlot s) -> ToolFactories::Single& {
    return app.toolFactories.single[static_cast<std::size_t>(s)];
  };
  single(ToolSlot::GetSetComponent) = [](YAccApp& a, const std::string&) {
    return std::unique_ptr<YAccToolWindow>(std::make_unique<YAccYColorGetSetComponentFrame>(a));
  };
  single(ToolSlot::WhiteBalance) = [](YAccApp& a, const std::string&) {
    return std::unique_ptr<YAccToolWindow>(std::make_unique<YAccWhiteBalanceDlg>(a));
  };
  single(ToolSlot::ColorConversion) = [](YAccApp& a, const std::string&) {
    return std::unique_ptr<YAccToolWindow>(std::make_unique<YAccColorConversionDlg>(a));
  };
  single(ToolSlot::AdjustGainOffset) = [](YAccApp& a, const std::string&) {
    return std::unique_ptr<YAccToolWindow>(std::make_unique<YAccAdjustGainOffsetDlg>(a));
  };
}

}  // namespace lumarix::frontend
