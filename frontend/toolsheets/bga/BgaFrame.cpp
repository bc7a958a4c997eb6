// The BGA tool's frame, its model file commands and the three model pages.
#include <algorithm>
#include <cstdio>
#include <utility>

#include "MessageBox.h"
#include "YError.h"
#include "dialogs/DialogHelpers.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccYBgaModelDoc.h"
#include "shell/MainFrame.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "toolsheets/bga/BgaTool.h"

namespace lumarix::frontend {
namespace {

using ui::Kind;
using namespace bgactl;

// Builds the BGA tool's frame, its model file commands and the Package, Arrays and Components
// pages, all working on the one YBGA model the frame holds. A page collects edits in its boxes or
// in pending members, and its Apply passes them to the model, records the accepted calls as script
// lines and refreshes the model view. Library errors are read from a global state, so YOk clears
// it before a call whose outcome matters. Filling boxes from code must not count as an edit, which
// is why handlers check the event's origin and the pages keep ready flags. The model document
// borrows the model and has to be detached before it closes.
constexpr int kBgaPageWidth = 300, kBgaPageHeight = 290;
constexpr const char* kModelFilter = "OrvaBGA Template Files (*.BGA)|*.BGA|All Files (*.*)|*.*";
constexpr float kNone = FLOAT32_UNDEFINED;

// Any unit other than millimetres is labelled "(mil)" by UnitLabel.
bool Millimetres(YBGA& m) { return m.GetUnit() == Y_UNIT_MM; }
// "Width (mm)" or "Width (mil)".
std::string UnitLabel(const char* text, bool mm) { return std::string(text) + (mm ? " (mm)" : " (mil)"); }

// The model file group and Apply at the bottom of a model page.
void AddModelFileControls(std::vector<ui::ControlTemplate>& c, ui::CtrlId path) {
  // The group lies at the same place on each model page; only the path box has an id of its own
  // per page, passed in by the caller.
  c.push_back({0, Kind::Group, "Model File", {8, 222, 284, 44}});
  c.push_back({kLoad, Kind::Button, "Load", {16, 234, 50, 14}});
  c.push_back({kSaveAs, Kind::Button, "Save As...", {72, 234, 50, 14}});
  c.push_back({path, Kind::Edit, "", {16, 250, 268, 12}, ui::kStyleReadOnly});
  c.push_back({kApply, Kind::Button, "Apply", {184, kBgaPageHeight - 20, 50, 14}, ui::kStyleDefault});
}

// Label ids of the unit labels (set from the model's unit).
constexpr ui::CtrlId kLabelBase = 3100;

ui::DialogTemplate PackageTemplate() {
  ui::DialogTemplate t{107, "Package", {0, 0, kBgaPageWidth, kBgaPageHeight}, {}};
  t.controls = ToolPageControls(0, "", kBgaPageHeight);
  const unsigned dd = ui::kStyleDropDown;
  // The offsets from kLabelBase are indexes into the labels array in YAccYBgaPackagePage::Fill:
  // offset 7 is "Width", offset 1 "Height". Changing one side without the other puts the wrong
  // text beside a box.
  t.controls.insert(t.controls.end(), {
                                          {0, Kind::Group, "Package", {8, 6, 284, 40}},
                                          {kLabelBase + 7, Kind::Static, "Width (mm)", {16, 18, 70, 8}},
                                          {kWidth, Kind::Combo, "", {90, 16, 60, 100}, dd},
                                          {kLabelBase + 1, Kind::Static, "Height (mm)", {16, 32, 70, 8}},
                                          {kHeight, Kind::Combo, "", {90, 30, 60, 100}, dd},
                                          {0, Kind::Group, "Ball", {8, 50, 284, 40}},
                                          {kLabelBase + 0, Kind::Static, "Diameter (mm)", {16, 62, 70, 8}},
                                          {kDiameter, Kind::Combo, "", {90, 60, 60, 100}, dd},
                                          {0, Kind::Static, "Count", {16, 76, 70, 8}},
                                          {kCount, Kind::Edit, "", {90, 74, 60, 12}, ui::kStyleReadOnly},
                                          {0, Kind::Group, "Tolerances", {8, 94, 284, 124}},
                                          {kLabelBase + 6, Kind::Static, "Diameter (mm)", {16, 106, 70, 8}},
                                          {kDiameterTol, Kind::Combo, "", {90, 104, 60, 100}, dd},
                                          {0, Kind::Static, "Circularity (%)", {16, 120, 70, 8}},
                                          {kCircularity, Kind::Edit, "", {90, 118, 60, 12}},
                                          {0, Kind::Static, "Pitch:", {16, 136, 40, 8}},
                                          {kLabelBase + 2, Kind::Static, "X (mm)", {60, 136, 40, 8}},
                                          {kPitchTolX, Kind::Combo, "", {100, 134, 50, 100}, dd},
                                          {kLabelBase + 3, Kind::Static, "Y (mm)", {160, 136, 40, 8}},
                                          {kPitchTolY, Kind::Combo, "", {200, 134, 50, 100}, dd},
                                          {0, Kind::Static, "Position:", {16, 154, 40, 8}},
                                          {kLabelBase + 4, Kind::Static, "X (mm)", {60, 154, 40, 8}},
                                          {kPosTolX, Kind::Combo, "", {100, 152, 50, 100}, dd},
                                          {kLabelBase + 5, Kind::Static, "Y (mm)", {160, 154, 40, 8}},
                                          {kPosTolY, Kind::Combo, "", {200, 152, 50, 100}, dd},
                                          {0, Kind::Static, "Doughnutness (%)", {16, 172, 70, 8}},
                                          {kDoughnutness, Kind::Edit, "", {90, 170, 60, 12}},
                                      });
  AddModelFileControls(t.controls, kPackagePath);
  return t;
}

ui::DialogTemplate ArraysTemplate() {
  ui::DialogTemplate t{457, "Arrays", {0, 0, kBgaPageWidth, kBgaPageHeight}, {}};
  t.controls = ToolPageControls(0, "", kBgaPageHeight);
  // The label offsets follow the labels array in YAccYBgaArraysPage::Refill, where 3 is "Pitch X"
  // and 1 is "Pitch Y". Each Spin entry ends with the id of the edit box it belongs to.
  t.controls.insert(t.controls.end(), {
                                          {0, Kind::Group, "Current Array", {8, 6, 284, 40}},
                                          {kPrevArray, Kind::Button, "<", {14, 18, 22, 14}},
                                          {kArrayIndex, Kind::Edit, "", {38, 19, 22, 12}, ui::kStyleReadOnly},
                                          {0, Kind::Static, "/", {62, 21, 6, 8}},
                                          {kArrayLast, Kind::Edit, "", {70, 19, 24, 12}, ui::kStyleReadOnly},
                                          {kNextArray, Kind::Button, ">", {96, 18, 22, 14}},
                                          {kAdd, Kind::Button, "Add", {160, 18, 50, 14}},
                                          {kRemove, Kind::Button, "Remove", {216, 18, 50, 14}},
                                          {0, Kind::Group, "Symmetry", {8, 50, 284, 26}},
                                          {kSymNone, Kind::Radio, "None", {14, 61, 40, 10}, ui::kStyleGroup},
                                          {kSymH, Kind::Radio, "Horizontal", {56, 61, 56, 10}},
                                          {kSymV, Kind::Radio, "Vertical", {114, 61, 50, 10}},
                                          {kSym4, Kind::Radio, "4 - Ways", {166, 61, 56, 10}},
                                          {kSym8, Kind::Radio, "8 - Ways", {226, 61, 56, 10}},
                                          {0, Kind::Static, "Num Cols", {16, 86, 60, 8}, ui::kStyleGroup},
                                          {kNumCols, Kind::Edit, "", {90, 84, 30, 12}},
                                          {kNumColsSpin, Kind::Spin, "", {121, 84, 10, 12}, 0, kNumCols},
                                          {0, Kind::Static, "Num Rows", {176, 86, 46, 8}},
                                          {kNumRows, Kind::Edit, "", {224, 84, 30, 12}},
                                          {kNumRowsSpin, Kind::Spin, "", {255, 84, 10, 12}, 0, kNumRows},
                                          {kLabelBase + 3, Kind::Static, "Pitch X (mm)", {16, 104, 70, 8}},
                                          {kPitchX, Kind::Combo, "", {90, 102, 60, 100}, ui::kStyleDropDown},
                                          {kLabelBase + 1, Kind::Static, "Pitch Y (mm)", {160, 104, 60, 8}},
                                          {kPitchY, Kind::Combo, "", {224, 102, 60, 100}, ui::kStyleDropDown},
                                          {kLabelBase + 0, Kind::Static, "Width (mm)", {16, 122, 70, 8}},
                                          {kArrWidth, Kind::Edit, "", {90, 120, 60, 12}},
                                          {kLabelBase + 2, Kind::Static, "Height (mm)", {160, 122, 60, 8}},
                                          {kArrHeight, Kind::Edit, "", {224, 120, 60, 12}},
                                          {kLabelBase + 4, Kind::Static, "Center X (mm)", {16, 140, 70, 8}},
                                          {kCenterX, Kind::Edit, "", {90, 138, 60, 12}},
                                          {kLabelBase + 5, Kind::Static, "Center Y (mm)", {160, 140, 60, 8}},
                                          {kCenterY, Kind::Edit, "", {224, 138, 60, 12}},
                                          {kStaggered, Kind::Check, "Staggered", {16, 158, 70, 10}},
                                          {0, Kind::Static, "Ball Count", {160, 158, 60, 8}},
                                          {kBallCount, Kind::Edit, "", {224, 156, 60, 12}, ui::kStyleReadOnly},
                                      });
  AddModelFileControls(t.controls, kArraysPath);
  return t;
}

ui::DialogTemplate ComponentsTemplate() {
  ui::DialogTemplate t{458, "Components", {0, 0, kBgaPageWidth, kBgaPageHeight}, {}};
  t.controls = ToolPageControls(0, "", kBgaPageHeight);
  // The placement boxes start disabled; UpdateEnableStates turns on the half that matches the
  // chosen radio once the model has an array.
  const unsigned off = ui::kStyleDisabled;
  // Labels with a unit use offsets 0 to 3. Those without one start at offset 10, outside the range
  // that YAccYBgaModelPage::InitPage rewrites.
  t.controls.insert(t.controls.end(), {
                                          {0, Kind::Group, "Placement", {8, 6, 284, 170}},
                                          {kRegular, Kind::Radio, "Regular", {16, 18, 60, 10}, ui::kStyleGroup},
                                          {kIrregular, Kind::Radio, "Irregular", {16, 74, 60, 10}},
                                          {kLabelBase + 0, Kind::Static, "Pitch X (mm)", {28, 34, 60, 8}, off},
                                          {kCompPitchX, Kind::Edit, "", {92, 32, 50, 12}, off},
                                          {kLabelBase + 1, Kind::Static, "Pitch Y (mm)", {160, 34, 60, 8}, off},
                                          {kCompPitchY, Kind::Edit, "", {224, 32, 50, 12}, off},
                                          {kLabelBase + 10, Kind::Static, "Num Cols", {28, 52, 60, 8}, off},
                                          {kCompCols, Kind::Edit, "", {92, 50, 30, 12}, off},
                                          {kCompColsSpin, Kind::Spin, "", {123, 50, 10, 12}, off, kCompCols},
                                          {kLabelBase + 11, Kind::Static, "Num Rows", {176, 52, 46, 8}, off},
                                          {kCompRows, Kind::Edit, "", {224, 50, 30, 12}, off},
                                          {kCompRowsSpin, Kind::Spin, "", {255, 50, 10, 12}, off, kCompRows},
                                          {kLabelBase + 2, Kind::Static, "Center X (mm)", {28, 90, 60, 8}, off},
                                          {kCompCenterX, Kind::Edit, "", {92, 88, 50, 12}, off},
                                          {kLabelBase + 3, Kind::Static, "Center Y (mm)", {160, 90, 60, 8}, off},
                                          {kCompCenterY, Kind::Edit, "", {224, 88, 50, 12}, off},
                                          {kLabelBase + 12, Kind::Static, "Num Component", {28, 108, 60, 8}, off},
                                          {kNumComponents, Kind::Edit, "", {92, 106, 40, 12}, off},
                                          {kLabelBase + 13, Kind::Static, "Current Component", {28, 128, 74, 8}, off},
                                          {kPrevComp, Kind::Button, "<", {104, 126, 22, 14}, off},
                                          {kCompIndex, Kind::Edit, "", {130, 127, 24, 12}, ui::kStyleReadOnly | off},
                                          {kNextComp, Kind::Button, ">", {158, 126, 22, 14}, off},
                                      });
  AddModelFileControls(t.controls, kComponentsPath);
  return t;
}

// A box read as "%f": false when empty or not a number.
bool ReadBox(ui::Form& f, ui::CtrlId id, float& out) { return ReadFloatField(f.Ctrl(id), out); }
// A tolerance box: "None" is no tolerance.
bool ReadTolerance(const std::string& text, float& out) {
  // The match is exact, so "none" in lower case goes on to the number test and is refused. An
  // unreadable text leaves out unchanged.
  if (text == "None") {
    out = kNone;
    return true;
  }
  float v = 0;
  if (std::sscanf(text.c_str(), "%f", &v) != 1) return false;
  out = v;
  return true;
}
// kNone is stored unchanged as the "no tolerance" value, so an exact comparison finds it. "None"
// written here is read back by ReadTolerance.
std::string ToleranceText(float v) { return v == kNone ? std::string("None") : FixedText(v, 2); }
// The text of a combo event: the picked item's, else the box's.
std::string EventText(ui::Control& c, bool picked) { return picked && c.Sel() >= 0 ? c.ItemText(c.Sel()) : c.Text(); }

bool ReadCount(ui::Form& f, ui::CtrlId id, int& out) {
  bool ok = false;
  const long long v = f.Ctrl(id).GetInt(&ok);
  // The bounds are checked on the wide value, before it is narrowed to int. On failure out keeps
  // its value, which callers rely on when they pass a member directly.
  if (!ok || v < -0x7fffffffLL || v > 0x7fffffffLL) return false;
  out = static_cast<int>(v);
  return true;
}

// Only the current array and its balls selected: the model view draws them
// red over the rest.
void SelectCurrentArray(YBGA& m) {
  // The whole model is deselected first; in the other order this call would undo the selection of
  // the current array.
  m.SetSelected(0, 1);
  if (m.GetNumArrays() > 0)
    if (YShape* a = m.GetArray()) a->SetSelected(1, 1);
}

}  // namespace

void OnUser(ui::Form& form, ui::CtrlId id, ui::Notice notice, std::function<void()> handler) {
  form.On(id, notice, [handler = std::move(handler)](ui::Event& e) {
    // Text set by the program raises the same notices. Without this test, filling a box would run
    // its handler as if the user had typed.
    if (e.origin == ui::Origin::User) handler();
  });
}

std::string FloatLiteral(float value) {
  std::string text = RoundTripText(value);
  // A C++ float literal needs a point or an exponent before the f: 15 becomes "15.0f", while
  // "0.15" and "1e+10" only get the suffix. The letters n and i keep ".0" off nan and inf.
  if (text.find_first_of(".eni") == std::string::npos) text += ".0";
  return text + "f";
}

std::string QualityFlagText(unsigned flags) {
  static const std::pair<unsigned, const char*> names[] = {{BGA_DIAMETER_QUALITY, "BGA_DIAMETER_QUALITY"},
                                                           {BGA_CIRCULARITY_QUALITY, "BGA_CIRCULARITY_QUALITY"},
                                                           {BGA_DOUGHNUTNESS_QUALITY, "BGA_DOUGHNUTNESS_QUALITY"},
                                                           {BGA_PITCH_QUALITY, "BGA_PITCH_QUALITY"},
                                                           {BGA_OFFSET_QUALITY, "BGA_OFFSET_QUALITY"}};
  std::string text;
  for (const auto& [bit, name] : names) {
    // Names follow the order of the table, not of the caller's flags. Diameter and pitch together
    // give "BGA_DIAMETER_QUALITY | BGA_PITCH_QUALITY".
    if (!(flags & bit)) continue;
    if (!text.empty()) text += " | ";
    text += name;
  }
  // With no known bit set the text is "0", so the recorded argument is still a valid expression.
  return text.empty() ? std::string("0") : text;
}

// ---- frame -------------------------------------------------------------------

YAccYBgaFrame::YAccYBgaFrame(YAccApp& app) : YAccToolFrame(app, 283, kBgaPageWidth, kBgaPageHeight) {
  // The model document opens with the tool.
  auto doc = std::make_unique<YAccYBgaModelDoc>(app, m_Model);
  // The raw pointer is taken before AdoptDocument receives the ownership. From then on the
  // application owns the document and m_Doc only refers to it.
  m_Doc = doc.get();
  m_Doc->onToggle = [this](const RECT& band) { ToggleBalls(band); };
  // If the document goes first, this clears the pointer; that is why the code below tests m_Doc or
  // ModelDoc() before each use.
  m_Doc->onDestroyed = [this] { m_Doc = nullptr; };
  app.AdoptDocument(std::move(doc));
}

YAccYBgaFrame::~YAccYBgaFrame() {
  if (m_Doc) {
    // m_Doc is cleared and the callback removed before the close, so closing the document cannot
    // call back into a frame being destroyed. DetachModel comes before CloseDocument because the
    // model belongs to the frame and is about to go.
    YAccYBgaModelDoc* doc = std::exchange(m_Doc, nullptr);
    doc->onDestroyed = nullptr;
    doc->DetachModel();
    m_App.CloseDocument(*doc, false);
  }
}

// The order here fixes the page indexes: Package is page 0 and Arrays page 1, the two that
// CreateToolWindow activates when PreparesSecondPage holds. The factories keep a pointer to the
// frame.
std::vector<YAccToolFrame::PageSpec> YAccYBgaFrame::MakePages() {
  YAccApp& app = m_App;
  return {
      {"Package", [&app, this] { return std::make_unique<YAccYBgaPackagePage>(app, *this); }},
      {"Arrays", [&app, this] { return std::make_unique<YAccYBgaArraysPage>(app, *this); }},
      {"Components", [&app, this] { return std::make_unique<YAccYBgaComponentsPage>(app, *this); }},
      {"Inspect", [&app, this] { return std::make_unique<YAccYBgaInspectPage>(app, *this); }},
      {"Calibrate", [&app, this] { return std::make_unique<YAccYBgaCalibratePage>(app, *this); }},
      {"Statistics", [&app, this] { return std::make_unique<YAccYBgaStatisticsPage>(app, *this); }},
  };
}

bool YAccYBgaFrame::CreateToolWindow(const std::string& caption) { return YAccToolFrame::CreateToolWindow(caption); }

void YAccYBgaFrame::Activate() {
  YAccToolFrame::Activate();
  // The current page's activation again (a model page shows the model view).
  const int active = ActivePage();
  // ActivePage is -1 when there is no sheet, and Page is null for a page not made yet; both cases
  // are skipped.
  if (YAccToolPage* p = active >= 0 ? Page(active) : nullptr) p->OnSetActive();
}

void YAccYBgaFrame::RecordDeclaration() {
  // The declared name is the same variableName that the recorded calls are made on, so the
  // script's lines refer to this object.
  m_App.Declare(CppInclude::Bga, {RecordedCpp<"YBGA %s;  // YBGA class instance">(Code{variableName}), {}});
}

void YAccYBgaFrame::Record(std::string_view line) { m_App.Record({std::string(line), {}}); }

// Two flags move together: the workspace's, and modelModified, which decides whether OnClose asks
// about the model. Passing 0 clears both.
void YAccYBgaFrame::SetBgaModelModified(int flag) {
  m_App.SetWorkspaceModified(flag);
  modelModified = flag;
}

// Asks about the model, then about the calibration, then closes the document, hides the frame and
// switches off the displays. The result is the last answer given, or a value outside the usual
// ones when nothing was asked; kIdCancel means that the window stays open.
int YAccYBgaFrame::OnClose() {
  int answer = platform::kIdNo + 1000;  // no question asked
  // When the application ends without saving, the questions, the closing of the document and the
  // hiding are all skipped. The destructor then closes the document.
  const bool ask = !(m_App.Closing() && m_App.DoNotSave());
  if (ask) {
    if (modelModified && IsVisible()) {
      answer = m_App.GetPrompts().Ask("Deleting YBga Tool", "Save the YBga model ?",
                                      platform::kMbYesNoCancel | platform::kMbIconQuestion);
      if (answer == platform::kIdCancel) return platform::kIdCancel;
      if (answer == platform::kIdYes) SaveModelAs();
    }
    if (calibrationModified && IsVisible()) {
      answer = m_App.GetPrompts().Ask("Deleting YBga Tool", "Save the YBga calibration ?",
                                      platform::kMbYesNoCancel | platform::kMbIconQuestion);
      // A cancel here keeps the tool open, but a model saved after the first question stays saved.
      if (answer == platform::kIdCancel) return platform::kIdCancel;
      if (answer == platform::kIdYes) {
        if (YAccYBgaCalibratePage* c = CalibratePage()) c->SaveCalibration();
      }
    }
    // The model document goes (no question); the frame is hidden, kept
    // until the next tool replaces it.
    if (m_Doc) {
      // Same order as in the destructor: forget the pointer, drop the callback, detach the model,
      // then close. The destructor finds m_Doc null afterwards and does not close the document
      // twice.
      YAccYBgaModelDoc* doc = std::exchange(m_Doc, nullptr);
      doc->onDestroyed = nullptr;
      doc->DetachModel();
      m_App.CloseDocument(*doc, false);
    }
    Hide();
  }
  // From here on the code also runs when no question was asked, so the image views lose the tool's
  // drawings either way.
  if (YAccYBgaInspectPage* i = InspectPage()) i->SetInspectDisplay(false, false, false);
  if (YAccYBgaInspectPage* i = InspectPage(); i && i->Source().doc) {
    // The source document outlives this close, so its inspection display and both options are
    // reset and its views redrawn.
    YAccImgDoc* d = i->Source().doc;
    d->SetBgaInspectDisplay(0);
    d->SetBgaInspectOption1(0);
    d->SetBgaInspectOption2(0);
    d->RefreshViews();
  }
  if (YAccYBgaCalibratePage* c = CalibratePage(); c && c->CalibrationDisplayed())
    c->SetCalibrationDisplay(false, false);
  return answer;
}

bool YAccYBgaFrame::Inspected() {
  YAccYBgaInspectPage* i = InspectPage();
  return i && i->Inspected();
}

POINT YAccYBgaFrame::SourceOrigin() {
  YAccYBgaInspectPage* i = InspectPage();
  // Without an Inspect page or a source image the origin is (0, 0), so callers need no check of
  // their own.
  if (!i || !i->Source().image) return {0, 0};
  return {i->Source().image->GetOrgX(), i->Source().image->GetOrgY()};
}

void YAccYBgaFrame::ToggleBalls(const RECT& band) {
  // An error left by an earlier call would otherwise look like a refused toggle below.
  YOk();
  m_Model.ToggleBalls(band.left, band.top, band.right, band.bottom);
  // The outcome is kept before YOk clears it again for whoever calls the library next.
  const bool failed = YGetError() != 0;
  YOk();
  // A refused toggle (no array, several components) records nothing.
  if (failed) return;
  const BGA_SYMMETRY s = m_Model.GetSymmetry();
  // The symmetry radios on the Arrays page change the model without recording a line. The script
  // needs the symmetry before a toggle that depends on it, so it is written here, and only when it
  // differs from the last one recorded.
  if (s != lastRecordedSymmetry) {
    static const char* const names[] = {"BGA_SYMMETRY_NONE", "BGA_SYMMETRY_2H", "BGA_SYMMETRY_2V", "BGA_SYMMETRY_4",
                                        "BGA_SYMMETRY_8"};
    lastRecordedSymmetry = s;
    // The value indexes names directly, so the table must follow the numbering of the enumeration;
    // the bounds test keeps other values out.
    if (s >= 0 && s <= 4) Record(RecordedCpp<"%s.SetSymmetry(%s)">(Code{variableName}, Code{names[s]}));
  }
  Record(
      RecordedCpp<"%s.ToggleBalls(%d, %d, %d, %d)">(Code{variableName}, band.left, band.top, band.right, band.bottom));
  SelectCurrentArray(m_Model);
  if (m_Doc) {
    m_Doc->SetModifiedFlag(true);
    m_Doc->UpdateAllViews();
  }
  // The two pages show the ball count, which a toggle changes.
  if (YAccYBgaArraysPage* a = ArraysPage()) a->Refill();
  if (YAccYBgaPackagePage* p = PackagePage()) p->Refill();
}

void YAccYBgaFrame::LoadModel() {
  std::string path;
  if (!ChooseModelFile(m_App, false, kModelFilter, "BGA", "LastOpenPath", path)) return;
  // Clears old errors, so that the one ModelFileDone examines can only come from the calls after
  // this line.
  YOk();
  m_Model.Load(path.c_str(), 1);
  // The folder is remembered even when the file is then refused, so the next dialog opens at the
  // same place.
  m_App.SetSetting("LastOpenPath", FolderOfPath(path));
  // A file the library refuses leaves the model as it was: reported, and
  // nothing recorded or retitled.
  if (!ModelFileDone("Error while loading the YBGA model !", false, path)) return;
  // A loaded model without arrays gets the default array when the Arrays page is first set up; one
  // that has arrays keeps them as they are.
  arraysNeedDefault = m_Model.GetNumArrays() == 0;
  RefillModelPages();
  // The Inspect page's selection belonged to the model that was just replaced.
  if (YAccYBgaInspectPage* i = InspectPage()) i->ResetSelection();
}

void YAccYBgaFrame::SaveModelAs() {
  std::string path;
  if (!ChooseModelFile(m_App, true, kModelFilter, "BGA", "LastSavePath", path)) return;
  YOk();
  m_Model.Save(path.c_str(), 1);
  if (!ModelFileDone("Error while saving the YBGA model !", true, path)) return;
  // Refilling puts the new file name into the path box of each page already made.
  RefillModelPages();
}

// Shared end of Load and Save. It judges the library's error state, so the caller must clear that
// before the file call and make no other library call in between. Returns false after reporting an
// error.
bool YAccYBgaFrame::ModelFileDone(const char* caption, bool save, const std::string& path) {
  if (YGetError() != 0) {
    // The text is fetched before YOk, which resets the error it is built from.
    const std::string text = YGetErrorText(YGetError());
    YOk();
    m_App.GetPrompts().Ask(caption, text, platform::kMbOk | platform::kMbIconError);
    return false;
  }
  modelFile = path;
  if (m_Doc) m_Doc->SetTitle(path);
  // After a load or a save the model matches its file, so closing has nothing to ask.
  SetBgaModelModified(0);
  if (save) {
    Record(RecordedCpp<"%s.Save(\"%s\")">(Code{variableName}, Literal{path}));
  } else {
    Record(RecordedCpp<"%s.Load(\"%s\")">(Code{variableName}, Literal{path}));
  }
  return true;
}

void YAccYBgaFrame::RefillModelPages() {
  // Pages not made yet are null and are skipped; they read the model when their own InitPage runs.
  if (YAccYBgaPackagePage* p = PackagePage()) p->Refill();
  if (YAccYBgaArraysPage* a = ArraysPage()) a->Refill();
  if (YAccYBgaComponentsPage* c = ComponentsPage()) c->Refill();
  if (m_Doc) m_Doc->UpdateAllViews();
}

void RegisterBgaTool(YAccApp& app) {
  // Stores a factory in the slot of this tool; the frame, and with it the model document, exists
  // only once the factory is called. The string argument is not used.
  app.toolFactories.single[static_cast<std::size_t>(ToolSlot::Bga)] =
      [](YAccApp& a, const std::string&) -> std::unique_ptr<YAccToolWindow> {
    return std::make_unique<YAccYBgaFrame>(a);
  };
}

// ---- model pages -------------------------------------------------------------

YAccYBgaModelPage::YAccYBgaModelPage(YAccApp& app, ui::DialogTemplate t, YAccYBgaFrame& frame)
    : YAccToolPage(app, std::move(t), frame.Caption(), kGreyImages), m_Frame(frame) {}

YBGA& YAccYBgaModelPage::Model() const { return m_Frame.Model(); }

void YAccYBgaModelPage::InitPage() {
  // Close on a model page goes to OnClose, which asks about both the model and the calibration.
  SetCloseHandler([this] { m_Frame.OnClose(); });
  OnUserClick(*this, kLoad, [this] { m_Frame.LoadModel(); });
  OnUserClick(*this, kSaveAs, [this] { m_Frame.SaveModelAs(); });
  const bool mm = Millimetres(Model());
  for (auto& c : Controls()) {
    // Only the ten ids from kLabelBase on carry a unit. Labels such as "Num Cols" on the
    // Components page start at kLabelBase + 10 and are left alone.
    if (c->Id() < kLabelBase || c->Id() >= kLabelBase + 10) continue;
    std::string text = c->Text();
    // The text up to " (" is kept and the unit added again: "Pitch X (mm)" becomes "Pitch X (mil)"
    // for a model that is not in millimetres.
    const std::size_t cut = text.find(" (");
    if (cut != std::string::npos) c->SetText(UnitLabel(text.substr(0, cut).c_str(), mm));
  }
}

// Prepares the shared model for the model view: it goes back to the origin, the current array is
// selected, all balls are made visible, and the document is shown with the model attached. Derived
// pages call this before their own refill.
void YAccYBgaModelPage::OnSetActive() {
  YAccYBgaModelDoc* doc = m_Frame.ModelDoc();
  Model().CastToFrame()->Set(YPoint(0, 0), 0, 1);
  // Called after the frame was changed, so that positions computed from the old frame are not used
  // again.
  Model().InvalidateWorld();
  // The current array red in the model view again (the first display of
  // the Arrays page selected it before this activation ran).
  SelectCurrentArray(Model());
  // The Inspect page shows one ball at a time; the model view shows all.
  Model().SetVisible(1, 1);
  // The document may already have been closed by the user or by OnClose; the model is prepared all
  // the same.
  if (doc) {
    doc->ShowFrame(true);
    doc->AttachModel();
  }
}

bool YAccYBgaModelPage::OnKillActive() {
  // Counterpart of AttachModel in OnSetActive: the view lets go of the model while another page is
  // in front. Returning true lets the page change go ahead.
  if (YAccYBgaModelDoc* doc = m_Frame.ModelDoc()) doc->DetachModel();
  return true;
}

// ---- Package -----------------------------------------------------------------

YAccYBgaPackagePage::YAccYBgaPackagePage(YAccApp& app, YAccYBgaFrame& frame)
    : YAccYBgaModelPage(app, PackageTemplate(), frame) {}

void YAccYBgaPackagePage::InitPage() {
  YAccYBgaModelPage::InitPage();
  for (const char* s :
       {"6.00",  "7.00",  "8.00",  "9.00",  "10.00", "11.00", "12.00", "13.00", "14.00", "15.00", "16.00",
        "17.00", "19.00", "21.00", "23.00", "29.00", "31.00", "33.00", "45.00", "47.50", "50.00"}) {
    // Width and height offer the same sizes. The lists are only suggestions, since OnBox also
    // accepts typed numbers.
    Ctrl(kWidth).AddItem(s);
    Ctrl(kHeight).AddItem(s);
  }
  for (const char* s :
       {"0.25", "0.35", "0.43", "0.45", "0.50", "0.55", "0.60", "0.65", "0.70", "0.75", "0.82", "0.89", "0.90", "0.93"})
    Ctrl(kDiameter).AddItem(s);
  for (const char* s : {"None", "0.05", "0.10", "0.15"}) Ctrl(kDiameterTol).AddItem(s);
  for (const char* s : {"None", "0.10", "0.15", "0.20", "0.25", "0.30"}) {
    Ctrl(kPitchTolX).AddItem(s);
    Ctrl(kPitchTolY).AddItem(s);
  }
  for (const char* s : {"None", "0.10", "0.15", "0.25", "0.30"}) {
    Ctrl(kPosTolX).AddItem(s);
    Ctrl(kPosTolY).AddItem(s);
  }
  for (ui::CtrlId id : {kWidth, kHeight, kDiameter, kDiameterTol, kPitchTolX, kPitchTolY, kPosTolX, kPosTolY}) {
    // Typing and picking arrive as different notices. The flag tells OnBox whether to take the
    // text from the list item or from the box.
    OnUser(*this, id, ui::Notice::Changed, [this, id] { OnBox(id, false); });
    OnUser(*this, id, ui::Notice::SelChanged, [this, id] { OnBox(id, true); });
  }
  for (ui::CtrlId id : {kCircularity, kDoughnutness}) {
    OnUser(*this, id, ui::Notice::Changed, [this, id] { OnBox(id, false); });
  }
  OnUserClick(*this, kApply, [this] { Apply(); });
  // Fill writes the boxes from the model. The flag is cleared afterwards because showing the page
  // is not a change.
  Fill();
  m_Frame.SetBgaModelModified(0);
}

void YAccYBgaPackagePage::Fill() {
  if (!IsCreated()) return;
  YBGA& m = Model();
  const bool mm = Millimetres(m);
  // Index i belongs to the label with id kLabelBase + i in PackageTemplate, so both orders have to
  // stay the same.
  const char* labels[] = {"Diameter", "Height", "X", "Y", "X", "Y", "Diameter", "Width"};
  for (int i = 0; i < 8; ++i) Ctrl(kLabelBase + static_cast<ui::CtrlId>(i)).SetText(UnitLabel(labels[i], mm));
  Ctrl(kWidth).SetText(FixedText(m.GetPackageWidth(), 2));
  Ctrl(kHeight).SetText(FixedText(m.GetPackageHeight(), 2));
  Ctrl(kDiameter).SetText(FixedText(m.GetBallDiameter(), 2));
  Ctrl(kDiameterTol).SetText(ToleranceText(m.GetBallDiameterTolerance()));
  // The model holds a fraction and the box shows a percentage: 0.15 appears as "15.00". OnBox
  // divides by 100 on the way back.
  Ctrl(kCircularity).SetText(FixedText(m.GetBallCircularityTolerance() * 100, 2));
  Ctrl(kDoughnutness).SetText(FixedText(m.GetBallDoughnutnessTolerance() * 100, 2));
  Ctrl(kCount).SetInt(m.GetNumBalls());
  Ctrl(kPitchTolX).SetText(ToleranceText(m.GetBallPitchXTolerance()));
  Ctrl(kPitchTolY).SetText(ToleranceText(m.GetBallPitchYTolerance()));
  Ctrl(kPosTolX).SetText(ToleranceText(m.GetBallOffsetXTolerance()));
  Ctrl(kPosTolY).SetText(ToleranceText(m.GetBallOffsetYTolerance()));
  Ctrl(kPackagePath).SetText(m_Frame.modelFile);
  // The pending values are taken from the model and not from the rounded boxes. A width of 15.004
  // shows as "15.00" but stays 15.004 here, so Apply does not see a change nobody made.
  m_V = {m.GetPackageWidth(),
         m.GetPackageHeight(),
         m.GetBallDiameter(),
         m.GetBallDiameterTolerance(),
         m.GetBallCircularityTolerance(),
         m.GetBallDoughnutnessTolerance(),
         m.GetBallPitchXTolerance(),
         m.GetBallPitchYTolerance(),
         m.GetBallOffsetXTolerance(),
         m.GetBallOffsetYTolerance()};
  // Boxes and model agree now, so Apply has nothing to do until the next edit.
  Ctrl(kApply).Enable(false);
  if (YAccYBgaModelDoc* d = m_Frame.ModelDoc()) d->UpdateAllViews();
}

// Moves one edited box into the pending values m_V and adjusts the boxes that depend on it; the
// model is untouched until Apply. Empty or unreadable text returns early, so half-typed input
// leaves m_V and the Apply button as they were.
void YAccYBgaPackagePage::OnBox(ui::CtrlId id, bool picked) {
  const std::string text = EventText(Ctrl(id), picked);
  if (text.empty()) return;
  float v = 0;
  const bool tolerance = id == kDiameterTol || id == kPitchTolX || id == kPitchTolY || id == kPosTolX || id == kPosTolY;
  // Only the five tolerance boxes accept "None"; for the others it is unreadable text and is
  // ignored.
  if (!(tolerance ? ReadTolerance(text, v) : std::sscanf(text.c_str(), "%f", &v) == 1)) return;
  float other = 0;
  switch (id) {
    case kWidth:
      // A new width makes the package square: typing 15 also puts "15.00" into the height. For
      // another shape the height has to be entered after the width.
      m_V.width = m_V.height = v;
      Ctrl(kHeight).SetText(FixedText(v, 2));
      break;
    case kHeight:
      // Editing the height takes the width from its box and does not change it, so the two can
      // differ from here on.
      if (ReadBox(*this, kWidth, other)) m_V.width = other;
      m_V.height = v;
      break;
    case kDiameter:
      m_V.diameter = v;
      // A typed diameter sets its tolerance to a tenth: 0.60 gives 0.06. A diameter picked from
      // the list leaves the tolerance alone.
      if (!picked) {
        m_V.diameterTol = 0.1f * v;
        Ctrl(kDiameterTol).SetText(FixedText(m_V.diameterTol, 2));
      }
      break;
    case kDiameterTol: m_V.diameterTol = v; break;
    // The box holds a percentage and the model a fraction: 15 becomes 0.15.
    case kCircularity: m_V.circularity = v * 0.01f; break;
    case kDoughnutness: m_V.doughnutness = v * 0.01f; break;
    case kPitchTolX:
      // The X tolerance is copied to Y, "None" included; an edit of Y afterwards changes Y alone.
      m_V.pitchX = m_V.pitchY = v;
      Ctrl(kPitchTolY).SetText(ToleranceText(v));
      break;
    case kPitchTolY:
      if (ReadTolerance(Ctrl(kPitchTolX).Text(), other)) m_V.pitchX = other;
      m_V.pitchY = v;
      break;
    case kPosTolX:
    case kPosTolY: {
      // Both positions start from the pending values, and a box that cannot be read keeps its own.
      // The edited box uses text, since a picked item may not be in the box yet.
      float x = m_V.posX, y = m_V.posY;
      const std::string xs = id == kPosTolX ? text : Ctrl(kPosTolX).Text();
      const std::string ys = id == kPosTolY ? text : Ctrl(kPosTolY).Text();
      ReadTolerance(xs, x);
      ReadTolerance(ys, y);
      m_V.posX = x, m_V.posY = y;
      break;
    }
    default: return;
  }
  Ctrl(kApply).Enable(true);
}

// Passes the pending values to the model in a fixed order and records a script line for each group
// that changed. It then reads the model back, so a value the library refused is replaced on the
// page by the one in force.
void YAccYBgaPackagePage::Apply() {
  YBGA& m = Model();
  const Code name{m_Frame.variableName};
  auto tolText = [](float v) { return v == kNone ? std::string("FLOAT32_UNDEFINED") : FixedText(v, 2); };
  // Each setter runs; its line is recorded only when it changed the value
  // and the library took it.
  auto step = [&](bool changed, auto&& call, auto&& record) {
    YOk();
    call();
    if (changed && YGetError() == 0) record();
    YOk();
  };
  step(
      m_V.diameter != m.GetBallDiameter(), [&] { m.SetBallDiameter(m_V.diameter); },
      [&] { m_Frame.Record(RecordedCpp<"%s.SetBallDiameter(%.2f)">(name, m_V.diameter)); });
  step(
      m_V.diameterTol != m.GetBallDiameterTolerance(), [&] { m.SetBallDiameterTolerance(m_V.diameterTol); },
      [&] { m_Frame.Record(RecordedCpp<"%s.SetBallDiameterTolerance(%.2f)">(name, m_V.diameterTol)); });
  step(
      m_V.pitchX != m.GetBallPitchXTolerance() || m_V.pitchY != m.GetBallPitchYTolerance(),
      [&] { m.SetBallPitchTolerance(m_V.pitchX, m_V.pitchY); },
      [&] { m_Frame.Record(RecordedCpp<"%s.SetBallPitchTolerance(%.2f, %.2f)">(name, m_V.pitchX, m_V.pitchY)); });
  // The tolerance is one setter for both axes, so a change in either one records the pair.
  step(
      m_V.posX != m.GetBallOffsetXTolerance() || m_V.posY != m.GetBallOffsetYTolerance(),
      [&] { m.SetBallOffsetTolerance(m_V.posX, m_V.posY); },
      [&] {
        m_Frame.Record(
            RecordedCpp<"%s.SetBallOffsetTolerance(%s, %s)">(name, Code{tolText(m_V.posX)}, Code{tolText(m_V.posY)}));
      });
  step(
      m_V.width != m.GetPackageWidth() || m_V.height != m.GetPackageHeight(),
      [&] { m.SetPackageSize(m_V.width, m_V.height); },
      [&] { m_Frame.Record(RecordedCpp<"%s.SetPackageSize(%.2f, %.2f)">(name, m_V.width, m_V.height)); });
  // The fractions are recorded as they read back (two decimals of a
  // percentage would lose what was typed).
  step(
      m_V.circularity != m.GetBallCircularityTolerance(), [&] { m.SetBallCircularityTolerance(m_V.circularity); },
      [&] {
        m_Frame.Record(RecordedCpp<"%s.SetBallCircularityTolerance(%s)">(name, Code{FloatLiteral(m_V.circularity)}));
      });
  step(
      m_V.doughnutness != m.GetBallDoughnutnessTolerance(), [&] { m.SetBallDoughnutnessTolerance(m_V.doughnutness); },
      [&] {
        m_Frame.Record(RecordedCpp<"%s.SetBallDoughnutnessTolerance(%s)">(name, Code{FloatLiteral(m_V.doughnutness)}));
      });
  // Also reloads m_V with the values the model really took, the starting point for the next
  // comparison.
  Fill();
  m_Frame.SetBgaModelModified(1);
  Ctrl(kApply).Enable(false);
}

// ---- Arrays ------------------------------------------------------------------

YAccYBgaArraysPage::YAccYBgaArraysPage(YAccApp& app, YAccYBgaFrame& frame)
    : YAccYBgaModelPage(app, ArraysTemplate(), frame) {}

void YAccYBgaArraysPage::InitPage() {
  YAccYBgaModelPage::InitPage();
  Ctrl(kPrevArray).SetImages(163, 169, 173);
  Ctrl(kNextArray).SetImages(164, 167, 171);
  YBGA& m = Model();
  // Adds the starting array once; the flag is cleared so that setting up the page again does not
  // add another.
  if (m_Frame.arraysNeedDefault) {
    AddDefaultArray();
    m_Frame.arraysNeedDefault = false;
  }
  m.SetSelected(0, 1);
  // The last array becomes the current one. The count is unsigned, so the test for more than zero
  // has to come before the subtraction.
  if (m.GetNumArrays() > 0) m.SetCurrentArray(m.GetNumArrays() - 1);
  SelectCurrent();
  // The pitches in hundredths, in the order of the list texts below. A picked item takes its value
  // from here: 127 becomes 1.27 whatever its text says.
  const int data[] = {50, 80, 100, 127, 150};
  for (const char* s : {"0.50", "0.80", "1.00", "1.27 (50mil)", "1.50"}) {
    Ctrl(kPitchX).AddItem(s);
    Ctrl(kPitchY).AddItem(s);
  }
  for (int i = 0; i < 5; ++i) {
    Ctrl(kPitchX).SetItemData(i, static_cast<std::uintptr_t>(data[i]));
    Ctrl(kPitchY).SetItemData(i, static_cast<std::uintptr_t>(data[i]));
  }
  Ctrl(kNumColsSpin).SetRange(0, 100);
  Ctrl(kNumRowsSpin).SetRange(0, 100);
  for (ui::CtrlId id : {kArrWidth, kArrHeight, kPitchX, kPitchY, kNumCols, kNumRows, kCenterX, kCenterY}) {
    // Typing in any of these boxes goes through OnBox, which also updates the boxes that follow
    // the edited one.
    OnUser(*this, id, ui::Notice::Changed, [this, id] { OnBox(id, false); });
  }
  for (ui::CtrlId id : {kPitchX, kPitchY}) {
    OnUser(*this, id, ui::Notice::SelChanged, [this, id] { OnBox(id, true); });
  }
  OnUserClick(*this, kStaggered, [this] { OnBox(kStaggered, false); });
  const std::pair<ui::CtrlId, BGA_SYMMETRY> radios[] = {{kSymNone, BGA_SYMMETRY_NONE},
                                                        {kSymH, BGA_SYMMETRY_2H},
                                                        {kSymV, BGA_SYMMETRY_2V},
                                                        {kSym4, BGA_SYMMETRY_4},
                                                        {kSym8, BGA_SYMMETRY_8}};
  for (const auto& [id, s] : radios) {
    // The symmetry goes into the model at once, without Apply. The check that the radio is on
    // ignores a click that left it off.
    On(id, ui::Notice::Clicked, [this, id = id, s = s](ui::Event& e) {
      if (e.origin == ui::Origin::User && Ctrl(id).Check()) Model().SetSymmetry(s);
    });
  }
  OnUserClick(*this, kApply, [this] { Apply(); });
  OnUserClick(*this, kAdd, [this] { Add(); });
  OnUserClick(*this, kRemove, [this] { Remove(); });
  OnUserClick(*this, kPrevArray, [this] { Step(-1); });
  OnUserClick(*this, kNextArray, [this] { Step(+1); });
  // Refill, Sync and OnBox return at once while this is false, so it has to be set before the
  // first Refill.
  m_Ready = true;
  Refill();
  // An empty name matches none of the boxes, so all six are written. Sync also enables Apply,
  // hence the line after it.
  Sync("");
  Ctrl(kApply).Enable(false);
  m_Frame.SetBgaModelModified(0);
}

void YAccYBgaArraysPage::OnSetActive() {
  YAccYBgaModelPage::OnSetActive();
  // Other pages or the model view may have changed the arrays while this page was hidden.
  Refill();
}

// Adds an 11 by 11 array centred on a package of the current size, with pitches that divide the
// package evenly. For a package 15 wide the pitch is 15 / 11, about 1.36. InitPage uses it for an
// empty model and Add for each new array.
void YAccYBgaArraysPage::AddDefaultArray() {
  YBGA& m = Model();
  const float w = m.GetPackageWidth(), h = m.GetPackageHeight();
  m.AddArray(w, h, 11, 11, 0, 0, 0);
  // The counts are read back from the model, so the pitch fits the array that was really made.
  const float px = w / static_cast<float>(m.GetArrayNumCols()), py = h / static_cast<float>(m.GetArrayNumRows());
  m.SetArrayPitches(px, py);
  // Recorded so that a replayed script starts from the same array.
  const Code name{m_Frame.variableName};
  m_Frame.Record(
      RecordedCpp<"%s.AddArray(%s, %s, 11, 11, 0, 0, FALSE)">(name, Code{RoundTripText(w)}, Code{RoundTripText(h)}));
  // RoundTripText keeps the full float: 15 / 11 is recorded as 1.3636364, where two decimals would
  // give a replay another pitch.
  m_Frame.Record(RecordedCpp<"%s.SetArrayPitches(%s, %s)">(name, Code{RoundTripText(px)}, Code{RoundTripText(py)}));
}

void YAccYBgaArraysPage::SelectCurrent() { SelectCurrentArray(Model()); }

void YAccYBgaArraysPage::ReloadValues() {
  YBGA& m = Model();
  // With no arrays GetArray is not called, and the null pointer turns the members below into
  // zeros.
  YBGAArray* a = m.GetNumArrays() > 0 ? m.GetArray() : nullptr;
  YOk();
  m_Width = a ? m.GetArraySizeX() : 0;
  m_Height = a ? m.GetArraySizeY() : 0;
  m_PitchX = a ? m.GetArrayPitchX() : 0;
  m_PitchY = a ? m.GetArrayPitchY() : 0;
  m_Cols = a ? static_cast<int>(m.GetArrayNumCols()) : 0;
  m_Rows = a ? static_cast<int>(m.GetArrayNumRows()) : 0;
  m_CenterX = a ? m.GetArrayCenterX() : 0;
  m_CenterY = a ? m.GetArrayCenterY() : 0;
  m_Staggered = a && a->GetStaggered();
  // An error raised by one of the getters is dropped here, so it is not blamed on the next setter.
  YOk();
}

void YAccYBgaArraysPage::Refill() {
  // The frame may ask for a refill before the page is ready or has a window; InitPage fills it
  // later in that case.
  if (!m_Ready || !IsCreated()) return;
  YBGA& m = Model();
  ReloadValues();
  const bool any = m.GetNumArrays() > 0;
  const bool mm = Millimetres(m);
  const char* labels[] = {"Width", "Pitch Y", "Height", "Pitch X", "Center X", "Center Y"};
  for (int i = 0; i < 6; ++i) Ctrl(kLabelBase + static_cast<ui::CtrlId>(i)).SetText(UnitLabel(labels[i], mm));
  // While this is set OnBox ignores notices, so the text written below does not come back as an
  // edit.
  m_Syncing = true;
  Ctrl(kArrWidth).SetText(FixedText(m_Width, 2));
  Ctrl(kArrHeight).SetText(FixedText(m_Height, 2));
  Ctrl(kPitchX).SetText(FixedText(m_PitchX, 2));
  Ctrl(kPitchY).SetText(FixedText(m_PitchY, 2));
  Ctrl(kNumCols).SetInt(m_Cols);
  Ctrl(kNumRows).SetInt(m_Rows);
  Ctrl(kBallCount).SetInt(m.GetNumBalls());
  Ctrl(kCenterX).SetText(FixedText(m_CenterX, 2));
  Ctrl(kCenterY).SetText(FixedText(m_CenterY, 2));
  Ctrl(kStaggered).SetCheck(m_Staggered ? 1 : 0);
  Ctrl(kArrayIndex).SetText(any ? std::to_string(m.GetCurrentArray()) : std::string());
  // Arrays are numbered from 0, so the last index is the count less one. The any test keeps an
  // unsigned zero from wrapping round.
  Ctrl(kArrayLast).SetText(any ? std::to_string(m.GetNumArrays() - 1) : std::string());
  m_Syncing = false;
  // Moving between arrays is offered only while there is a single component; once components are
  // placed, the index boxes and both arrows are off.
  const bool single = m.GetNumComponents() < 2;
  const unsigned cur = m.GetCurrentArray(), n = m.GetNumArrays();
  // Written as cur + 1 < n, not cur < n - 1, because n is unsigned and may be 0.
  Ctrl(kNextArray).Enable(single && any && cur + 1 < n);
  Ctrl(kPrevArray).Enable(single && any && cur > 0);
  Ctrl(kArrayIndex).Enable(single && any);
  Ctrl(kArrayLast).Enable(single && any);
  Ctrl(kRemove).Enable(any);
  const ui::CtrlId radios[] = {kSymNone, kSymH, kSymV, kSym4, kSym8};
  // The radios are listed in the order of the enumeration, so the position in the array is
  // compared with the symmetry's value.
  for (int i = 0; i < 5; ++i) Ctrl(radios[i]).SetCheck(static_cast<int>(m.GetSymmetry()) == i ? 1 : 0);
  // The Components page enables its controls only when there is an array, so it has to hear about
  // an added or removed one.
  if (YAccYBgaComponentsPage* c = m_Frame.ComponentsPage()) c->UpdateEnableStates();
  Ctrl(kArraysPath).SetText(m_Frame.modelFile);
  Ctrl(kApply).Enable(false);
  if (YAccYBgaModelDoc* d = m_Frame.ModelDoc()) d->UpdateAllViews();
}

// Writes the pending values into the six size, pitch and count boxes, leaving out the one being
// typed in, since rewriting it would disturb the user's text. A name that matches no box, such as
// "All" or "m_Center", writes all six. It ends by enabling Apply.
void YAccYBgaArraysPage::Sync(const std::string& except) {
  if (!m_Ready) return;
  m_Syncing = true;
  if (except != "m_EditWidth") Ctrl(kArrWidth).SetText(FixedText(m_Width, 2));
  if (except != "m_EditHeight") Ctrl(kArrHeight).SetText(FixedText(m_Height, 2));
  if (except != "m_ComboPitchX") Ctrl(kPitchX).SetText(FixedText(m_PitchX, 2));
  if (except != "m_ComboPitchY") Ctrl(kPitchY).SetText(FixedText(m_PitchY, 2));
  if (except != "m_EditNumColumns") Ctrl(kNumCols).SetInt(m_Cols);
  if (except != "m_EditNumRows") Ctrl(kNumRows).SetInt(m_Rows);
  m_Syncing = false;
  Ctrl(kApply).Enable(true);
}

// Takes one edited control into the pending members and lets Sync show the result; the model
// changes only in Apply. Input that cannot be read returns before Sync, so the members and the
// Apply button stay as they were.
void YAccYBgaArraysPage::OnBox(ui::CtrlId id, bool picked) {
  if (!m_Ready || m_Syncing) return;
  float v = 0, other = 0;
  int n = 0;
  auto readLength = [&](ui::CtrlId box) { return ReadBox(*this, box, v); };
  auto pickedPitch = [&](ui::CtrlId box) {
    ui::Control& c = Ctrl(box);
    if (c.Sel() < 0) return false;
    // The item data is in hundredths: 80 gives 0.80. This avoids reading the list text, which may
    // hold an extra note such as "(50mil)".
    v = static_cast<float>(c.ItemData(c.Sel())) * 0.01f;
    return true;
  };
  switch (id) {
    case kArrWidth:
      if (!readLength(id)) return;
      // A new width also sets the height, and Sync then shows it there. The height can be changed
      // on its own afterwards.
      m_Width = m_Height = v;
      Sync("m_EditWidth");
      break;
    case kArrHeight:
      if (!readLength(id)) return;
      if (ReadBox(*this, kArrWidth, other)) m_Width = other;
      // A height of 0 is replaced by 1. The box being edited is not rewritten, so the user still
      // sees the typed 0 until the next refill.
      m_Height = v == 0 ? 1.0f : v;
      Sync("m_EditHeight");
      break;
    case kPitchX:
      if (!(picked ? pickedPitch(id) : readLength(id))) return;
      // As with the size, X sets both pitches while Y sets only its own and takes X from its box.
      m_PitchX = m_PitchY = v;
      Sync("m_ComboPitchX");
      break;
    case kPitchY:
      if (!(picked ? pickedPitch(id) : readLength(id))) return;
      if (ReadBox(*this, kPitchX, other)) m_PitchX = other;
      m_PitchY = v;
      Sync("m_ComboPitchY");
      break;
    case kNumCols:
      if (!ReadCount(*this, id, n)) return;
      // A count of 0 is raised to 1, and the columns set the rows as well: typing 12 gives 12 by
      // 12.
      m_Cols = m_Rows = n == 0 ? 1 : n;
      Sync("m_EditNumColumns");
      break;
    case kNumRows:
      if (!ReadCount(*this, id, n)) return;
      // Called for its effect: on success m_Cols takes the number in the column box, on failure it
      // keeps its value. Nothing more is needed either way, hence the empty body.
      if (ReadCount(*this, kNumCols, m_Cols)) {
      }
      m_Rows = n == 0 ? 1 : n;
      Sync("m_EditNumRows");
      break;
    case kCenterX:
    case kCenterY:
      if (Ctrl(id).Text().empty()) return;
      // Both centres are read, whichever was edited; a box that cannot be read leaves its member
      // as it was.
      ReadBox(*this, kCenterX, m_CenterX);
      ReadBox(*this, kCenterY, m_CenterY);
      Sync("m_Center");
      break;
    case kStaggered:
      // The counts are taken again from their boxes because they go to the model together with the
      // staggered flag, in one SetArrayLogicalSize call.
      ReadCount(*this, kNumCols, m_Cols);
      ReadCount(*this, kNumRows, m_Rows);
      m_Staggered = Ctrl(kStaggered).Check() != 0;
      Sync("All");
      break;
    default: return;
  }
}

// Guards Apply, Add and Remove: the arrays may change only while there is no placement of several
// components. With at most one component it returns true without asking; otherwise Yes reduces the
// placement to one centred component, and any other answer returns false so that the caller stops.
bool YAccYBgaArraysPage::UndoPlacement() {
  YBGA& m = Model();
  if (m.GetNumComponents() <= 1) return true;
  // Notices that arrive while the question is open must not be taken as edits; with m_Ready false
  // OnBox, Sync and Refill do nothing.
  m_Ready = false;
  const int answer = m_App.GetPrompts().Ask("", "Undo placement ?", platform::kMbYesNo | platform::kMbIconQuestion);
  m_Ready = true;
  if (answer != platform::kIdYes) {
    // The refusal also drops the pending edits, since Refill loads the members and boxes from the
    // model again.
    Refill();
    return false;
  }
  m.SetNumComponents(1u);
  m.SetComponentCenter(0, 0);
  // Recorded, so that the script undoes the placement as the tool did.
  const Code name{m_Frame.variableName};
  m_Frame.Record(RecordedCpp<"%s.SetNumComponents(1)">(name));
  m_Frame.Record(RecordedCpp<"%s.SetComponentCenter(0, 0)">(name));
  return true;
}

void YAccYBgaArraysPage::Apply() {
  // Asked first, before anything is compared or set, because a refusal has to leave the model
  // unchanged.
  if (!UndoPlacement()) return;
  Sync("All");
  YBGA& m = Model();
  const Code name{m_Frame.variableName};
  YBGAArray* a = m.GetNumArrays() > 0 ? m.GetArray() : nullptr;
  YOk();
  // The three comparisons are made before any setter runs, since setting one group may move the
  // values of another. With no array each group counts as changed, and a line is still recorded
  // only if the library took the call.
  const bool centre = !a || m_CenterX != m.GetArrayCenterX() || m_CenterY != m.GetArrayCenterY();
  const bool size = !a || m_Width != m.GetArraySizeX() || m_Height != m.GetArraySizeY();
  const bool logical = !a || m_Cols != static_cast<int>(m.GetArrayNumCols()) ||
                       m_Rows != static_cast<int>(m.GetArrayNumRows()) || m_Staggered != (a->GetStaggered() != 0);
  YOk();
  // The setters run in order; a line is recorded for each group that changed
  // and that the library took.
  auto step = [&](bool changed, auto&& call, auto&& record) {
    YOk();
    call();
    if (changed && YGetError() == 0) record();
    YOk();
  };
  step(
      centre, [&] { m.SetArrayCenter(m_CenterX, m_CenterY); },
      [&] { m_Frame.Record(RecordedCpp<"%s.SetArrayCenter(%.2f, %.2f)">(name, m_CenterX, m_CenterY)); });
  step(
      size, [&] { m.SetArrayPhysicalSize(m_Width, m_Height); },
      [&] { m_Frame.Record(RecordedCpp<"%s.SetArrayPhysicalSize(%.2f, %.2f)">(name, m_Width, m_Height)); });
  step(
      logical,
      [&] {
        // Negative counts become 0 before the conversion, as a negative int would turn into a huge
        // unsigned number.
        m.SetArrayLogicalSize(static_cast<unsigned>(std::max(m_Cols, 0)), static_cast<unsigned>(std::max(m_Rows, 0)),
                              m_Staggered ? 1 : 0);
      },
      [&] {
        m_Frame.Record(RecordedCpp<"%s.SetArrayLogicalSize(%d, %d, %s)">(name, m_Cols, m_Rows,
                                                                         Code{m_Staggered ? "TRUE" : "FALSE"}));
      });
  // The pitches change when they or the counts did (the size follows both).
  const bool pitches = !a || logical || m_PitchX != m.GetArrayPitchX() || m_PitchY != m.GetArrayPitchY();
  YOk();
  // The pitches are set last, after the size and the counts, so the pitch the user entered is the
  // one that remains.
  step(
      pitches, [&] { m.SetArrayPitches(m_PitchX, m_PitchY); },
      [&] { m_Frame.Record(RecordedCpp<"%s.SetArrayPitches(%.2f, %.2f)">(name, m_PitchX, m_PitchY)); });
  // Reads the model back, so the page shows the size and pitches that resulted and not merely what
  // was typed.
  Refill();
  if (m.GetNumArrays() > 0) m.SetCurrentArray(m.GetCurrentArray());
  // The selection is renewed before the views are redrawn, so the array just changed is the red
  // one.
  SelectCurrent();
  if (YAccYBgaModelDoc* d = m_Frame.ModelDoc()) d->UpdateAllViews();
  m_Frame.SetBgaModelModified(1);
  Ctrl(kApply).Enable(false);
}

void YAccYBgaArraysPage::Add() {
  if (!UndoPlacement()) return;
  // The new array starts from the package's present size; its own values are then edited on this
  // page.
  AddDefaultArray();
  Refill();
  SelectCurrent();
  if (YAccYBgaModelDoc* d = m_Frame.ModelDoc()) d->UpdateAllViews();
}

void YAccYBgaArraysPage::Remove() {
  if (!UndoPlacement()) return;
  YOk();
  Model().RemoveArray();
  // A refused removal, for instance with no array left, leaves no line in the script.
  if (YGetError() == 0) m_Frame.Record(RecordedCpp<"%s.RemoveArray()">(Code{m_Frame.variableName}));
  YOk();
  // After a removal another array may be current, so the selection is moved before the page and
  // the views are refreshed.
  SelectCurrent();
  Refill();
  if (YAccYBgaModelDoc* d = m_Frame.ModelDoc()) d->UpdateAllViews();
}

void YAccYBgaArraysPage::Step(int delta) {
  YBGA& m = Model();
  // The index is unsigned; in a wider signed type, stepping back from 0 gives -1 and is caught by
  // the range test instead of wrapping to a large number.
  const long long next = static_cast<long long>(m.GetCurrentArray()) + delta;
  if (next < 0 || next >= static_cast<long long>(m.GetNumArrays())) return;
  m.SetCurrentArray(static_cast<unsigned>(next));
  // The step is recorded because the array calls that follow in the script act on the current
  // array.
  m_Frame.Record(RecordedCpp<"%s.SetCurrentArray(%d)">(Code{m_Frame.variableName}, next));
  SelectCurrent();
  // Loads the values of the array just chosen; edits of the previous one that were not applied are
  // lost.
  Refill();
  if (YAccYBgaModelDoc* d = m_Frame.ModelDoc()) d->UpdateAllViews();
}

// ---- Components --------------------------------------------------------------

YAccYBgaComponentsPage::YAccYBgaComponentsPage(YAccApp& app, YAccYBgaFrame& frame)
    : YAccYBgaModelPage(app, ComponentsTemplate(), frame) {}

void YAccYBgaComponentsPage::InitPage() {
  YAccYBgaModelPage::InitPage();
  Ctrl(kRegular).SetCheck(1);
  Ctrl(kIrregular).SetCheck(0);
  Ctrl(kCompColsSpin).SetRange(0, 100);
  Ctrl(kCompRowsSpin).SetRange(0, 100);
  Ctrl(kPrevComp).SetImages(163, 169, 173);
  Ctrl(kNextComp).SetImages(164, 167, 171);
  On(kCompPitchX, ui::Notice::Changed, [this](ui::Event& e) {
    if (e.origin != ui::Origin::User) return;
    // The Y pitch follows X as it is typed, as on the Arrays page. The copied text does not run a
    // handler, because it is not set by the user.
    Ctrl(kCompPitchY).SetText(Ctrl(kCompPitchX).Text());
    Ctrl(kApply).Enable(true);
  });
  for (ui::CtrlId id : {kCompPitchY, kCompCols, kCompRows}) {
    On(id, ui::Notice::Changed, [this](ui::Event& e) {
      if (e.origin == ui::Origin::User && m_Ready) Ctrl(kApply).Enable(true);
    });
  }
  for (ui::CtrlId id : {kCompCenterX, kCompCenterY}) {
    On(id, ui::Notice::Changed, [this](ui::Event& e) {
      if (e.origin != ui::Origin::User || !m_Ready) return;
      // Centre and count have their own flags, so that Apply sends only the one that was edited:
      // setting the centre moves the current component, while setting the count changes the
      // placement.
      m_CenterChanged = true;
      Ctrl(kApply).Enable(true);
    });
  }
  On(kNumComponents, ui::Notice::Changed, [this](ui::Event& e) {
    if (e.origin != ui::Origin::User || !m_Ready) return;
    m_CountChanged = true;
    Ctrl(kApply).Enable(true);
  });
  for (ui::CtrlId id : {kRegular, kIrregular}) {
    // Switching the placement only enables the matching boxes and Apply; the model's placement
    // changes when Apply runs.
    OnUserClick(*this, id, [this] {
      UpdateEnableStates();
      if (m_Ready) Ctrl(kApply).Enable(true);
    });
  }
  OnUserClick(*this, kPrevComp, [this] { Step(-1); });
  OnUserClick(*this, kNextComp, [this] { Step(+1); });
  OnUserClick(*this, kApply, [this] { Apply(); });
  UpdateCurrentControls();
  // FillFromModel and UpdateEnableStates do nothing before this is set, so it has to come first.
  m_Ready = true;
  // With regular placement Apply stays enabled from the start, so the proposed values can be
  // applied unedited. With irregular placement UpdateEnableStates turns it off again below.
  Ctrl(kApply).Enable(true);
  FillFromModel();
  UpdateEnableStates();
  m_Frame.SetBgaModelModified(0);
}

void YAccYBgaComponentsPage::OnSetActive() {
  YAccYBgaModelPage::OnSetActive();
  // The Arrays page can undo a placement while this page is hidden. If the count differs from the
  // one noted on leaving, Apply is enabled so that the placement still in the boxes can be made
  // again. A negative m_LeftCount means that there is nothing to compare.
  if (IsCreated() && m_LeftCount >= 0 && static_cast<int>(Model().GetNumComponents()) != m_LeftCount)
    Ctrl(kApply).Enable(true);
}

bool YAccYBgaComponentsPage::OnKillActive() {
  // Noted on leaving, for the comparison in OnSetActive.
  m_LeftCount = static_cast<int>(Model().GetNumComponents());
  return YAccYBgaModelPage::OnKillActive();
}

void YAccYBgaComponentsPage::Refill() {
  FillFromModel();
  UpdateEnableStates();
}

// Loads the boxes for the placement the model has and sets the radios to match. It returns early
// before the page is ready, when InitPage has still to do its own filling.
void YAccYBgaComponentsPage::FillFromModel() {
  if (!m_Ready || !IsCreated()) return;
  YBGA& m = Model();
  if (m.GetRegularPlacement()) {
    Ctrl(kRegular).SetCheck(1);
    Ctrl(kIrregular).SetCheck(0);
    Ctrl(kCompPitchX).SetText(FixedText(m.GetComponentPitchX(), 2));
    Ctrl(kCompPitchY).SetText(FixedText(m.GetComponentPitchY(), 2));
    Ctrl(kCompCols).SetInt(m.GetNumCols());
    Ctrl(kCompRows).SetInt(m.GetNumRows());
  } else {
    Ctrl(kRegular).SetCheck(0);
    Ctrl(kIrregular).SetCheck(1);
    // An irregular model has no grid to show, so the regular boxes get a proposal: 2 by 2 with the
    // package size as pitch, which sets the packages edge to edge.
    Ctrl(kCompCols).SetInt(2);
    Ctrl(kCompRows).SetInt(2);
    Ctrl(kCompPitchX).SetText(FixedText(m.GetPackageWidth(), 2));
    Ctrl(kCompPitchY).SetText(FixedText(m.GetPackageHeight(), 2));
    if (YBGAComponent* c = m.GetComponent()) {
      Ctrl(kCompCenterX).SetText(FixedText(c->GetRectangle().x, 2));
      Ctrl(kCompCenterY).SetText(FixedText(c->GetRectangle().y, 2));
    }
    Ctrl(kNumComponents).SetInt(m.GetNumComponents());
  }
}

// Enables the boxes of the chosen placement, and none while the model has no array. For irregular
// placement it also goes back to the first component and reloads its values, so a call from the
// Arrays page drops pending edits here.
void YAccYBgaComponentsPage::UpdateEnableStates() {
  if (!m_Ready || !IsCreated()) return;
  YBGA& m = Model();
  const bool r = Ctrl(kRegular).Check() != 0, i = Ctrl(kIrregular).Check() != 0, a = m.GetNumArrays() != 0;
  for (ui::CtrlId id : {kLabelBase + 0, kCompPitchX, kLabelBase + 1, kCompPitchY, kLabelBase + 10, kCompCols,
                        kCompColsSpin, kLabelBase + 11, kCompRows, kCompRowsSpin})
    Ctrl(id).Enable(r && a);
  for (ui::CtrlId id : {kLabelBase + 2, kCompCenterX, kLabelBase + 3, kCompCenterY, kLabelBase + 12, kNumComponents,
                        kLabelBase + 13, kPrevComp, kCompIndex, kNextComp})
    Ctrl(id).Enable(i && a);
  Ctrl(kRegular).Enable(a);
  Ctrl(kIrregular).Enable(a);
  if (i) {
    // The centre boxes and the index must show the same component, so the first one is made
    // current before both are filled.
    m.SetCurrentComponent(0u);
    if (YBGAComponent* c = m.GetComponent()) {
      Ctrl(kCompCenterX).SetText(FixedText(c->GetRectangle().x, 2));
      Ctrl(kCompCenterY).SetText(FixedText(c->GetRectangle().y, 2));
    }
    Ctrl(kNumComponents).SetInt(m.GetNumComponents());
    UpdateCurrentControls();
    // The boxes have just been loaded from the model, so no edit is pending any more.
    m_CenterChanged = m_CountChanged = false;
    Ctrl(kApply).Enable(false);
  }
  Ctrl(kComponentsPath).SetText(m_Frame.modelFile);
}

void YAccYBgaComponentsPage::UpdateCurrentControls() {
  YBGA& m = Model();
  const unsigned cur = m.GetCurrentComponent(), n = m.GetNumComponents();
  // The arrows stop at both ends and work only for irregular placement. With 4 components, index 3
  // disables the next arrow and index 0 the previous one.
  Ctrl(kNextComp).Enable(cur + 1 < n && Ctrl(kIrregular).Check());
  Ctrl(kPrevComp).Enable(cur != 0 && Ctrl(kIrregular).Check());
  Ctrl(kCompIndex).SetInt(cur);
}

// Applies the placement chosen by the radios. Irregular placement sends only the edited count and
// centre; regular placement sends columns, rows and pitches together. Unreadable irregular input
// returns early and keeps Apply enabled for another try.
void YAccYBgaComponentsPage::Apply() {
  if (!m_Ready) return;
  YBGA& m = Model();
  const Code name{m_Frame.variableName};
  // Placements are bounded: at most 100 components.
  auto inRange = [](int v) { return v >= 1 && v <= 100; };
  if (Ctrl(kIrregular).Check()) {
    // The count goes before the centre, because the centre is then set on the component that is
    // current after the count has changed.
    if (m_CountChanged) {
      int n = 0;
      if (!ReadCount(*this, kNumComponents, n)) return;
      if (!inRange(n)) {
        // A count outside 1 to 100 beeps and leaves the model, the flags and the Apply button as
        // they were.
        ErrorBeep();
        return;
      }
      YOk();
      m.SetNumComponents(static_cast<unsigned>(n));
      if (YGetError() == 0) m_Frame.Record(RecordedCpp<"%s.SetNumComponents(%d)">(name, n));
      YOk();
      // Shows the count the model really has, which is the old one if the library refused the new.
      Ctrl(kNumComponents).SetInt(m.GetNumComponents());
    }
    if (m_CenterChanged) {
      float x = 0, y = 0;
      // Both coordinates are needed, as one call sets the pair; if either cannot be read nothing
      // is set.
      if (!ReadBox(*this, kCompCenterX, x) || !ReadBox(*this, kCompCenterY, y)) return;
      m.SetComponentCenter(x, y);
      m_Frame.Record(RecordedCpp<"%s.SetComponentCenter(%.2f, %.2f)">(name, x, y));
    }
    UpdateCurrentControls();
    m_CenterChanged = m_CountChanged = false;
  } else {
    int cols = 0, rows = 0;
    float px = 0, py = 0;
    if (ReadCount(*this, kCompCols, cols) && ReadCount(*this, kCompRows, rows) && ReadBox(*this, kCompPitchX, px) &&
        ReadBox(*this, kCompPitchY, py)) {
      // Each count is checked before the product, which therefore stays at 10000 or less and
      // cannot overflow. 20 by 5 makes 100 and passes; 20 by 6 makes 120 and is refused.
      if (!inRange(cols) || !inRange(rows) || cols * rows > 100) {
        ErrorBeep();
        return;
      }
      YOk();
      m.SetNumComponents(static_cast<unsigned>(cols), static_cast<unsigned>(rows));
      m.SetComponentPitches(px, py);
      // Arranging comes last, since it places the components by the counts and pitches set just
      // before.
      m.ArrangeDaughters();
      const bool ok = YGetError() == 0;
      YOk();
      // The three lines are recorded together or not at all, so a replay does not get half a
      // placement.
      if (ok) {
        m_Frame.Record(RecordedCpp<"%s.SetNumComponents(%d, %d)">(name, cols, rows));
        m_Frame.Record(RecordedCpp<"%s.SetComponentPitches(%.2f, %.2f)">(name, px, py));
        m_Frame.Record(RecordedCpp<"%s.ArrangeDaughters()">(name));
      }
    }
  }
  // The views are redrawn after either branch, to show the new placement.
  if (YAccYBgaModelDoc* d = m_Frame.ModelDoc()) d->UpdateAllViews();
  m_Frame.SetBgaModelModified(1);
  Ctrl(kApply).Enable(false);
}

void YAccYBgaComponentsPage::Step(int delta) {
  YBGA& m = Model();
  // Signed and wider than the index, so stepping back from component 0 gives -1 and is refused
  // below.
  const long long next = static_cast<long long>(m.GetCurrentComponent()) + delta;
  if (next < 0 || next >= static_cast<long long>(m.GetNumComponents())) return;
  m.SetCurrentComponent(static_cast<unsigned>(next));
  if (YBGAComponent* c = m.GetComponent()) {
    Ctrl(kCompCenterX).SetText(FixedText(c->GetRectangle().x, 2));
    Ctrl(kCompCenterY).SetText(FixedText(c->GetRectangle().y, 2));
  }
  // The centre boxes now show the model's values for the new component, so there is nothing to
  // apply.
  Ctrl(kApply).Enable(false);
  UpdateCurrentControls();
  // Recorded because a SetComponentCenter line that follows applies to the current component.
  m_Frame.Record(RecordedCpp<"%s.SetCurrentComponent(%d)">(Code{m_Frame.variableName}, next));
}

}  // namespace lumarix::frontend
