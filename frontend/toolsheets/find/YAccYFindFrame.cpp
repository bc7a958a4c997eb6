// The geometric-finder tool's frame and its four pages.
#include "toolsheets/find/YAccYFindFrame.h"

#include <cstdio>
#include <utility>

#include "MessageBox.h"
#include "YError.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/OperationChoices.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend {
using opchoice::IsImageDocOpen;
namespace {

using ui::Kind;
using namespace findctl;

// Shared by the four page templates and the frame's constructor, so pages and frame keep one size.
constexpr int kFindPageWidth = 312, kPageHeight = 230;
// Pairs of label and pattern separated by bars, used for both loading and saving a model.
constexpr const char* kFindFilter = "OrvaFind Template Files (*.FND)|*.FND|All Files (*.*)|*.*";

// Previous and next file of the folder: under the source's buttons, clear of its thumbnail.
void AddFileButtons(ui::DialogTemplate& t) {
  t.controls.push_back({kLoadPrevious, Kind::Button, "<<", {8, 48, 20, 14}, ui::kStyleBitmap});
  t.controls.push_back({kLoadNext, Kind::Button, ">>", {29, 48, 20, 14}, ui::kStyleBitmap});
}

void ShowFileButtonPictures(ui::Form& page) {
  page.Ctrl(kLoadPrevious).SetImages(442, 446, 443);
  page.Ctrl(kLoadNext).SetImages(438, 445, 444);
}

// The file name field holds the path of the last model loaded or saved; InitPage makes it
// read-only.
ui::DialogTemplate FindLearnTemplate() {
  ui::DialogTemplate t{559, "Learning", {0, 0, kFindPageWidth, kPageHeight}, {}};
  t.controls = ToolPageControls(kWithSource | kWithInsertIntoScript | kWithExecute, "Learn", kPageHeight);
  AddFileButtons(t);
  t.controls.insert(t.controls.end(), {
                                          {kLoad, Kind::Button, "Load...", {160, 8, 60, 14}},
                                          {kSaveAs, Kind::Button, "Save As...", {230, 8, 60, 14}},
                                          {kFileName, Kind::Edit, "", {160, 28, 140, 40}, ui::kStyleMultiLine},
                                      });
  return t;
}

ui::DialogTemplate FindTemplate() {
  ui::DialogTemplate t{558, "Finding", {0, 0, kFindPageWidth, kPageHeight}, {}};
  t.controls = ToolPageControls(kWithSource | kWithInsertIntoScript | kWithExecute, "Execute", kPageHeight);
  AddFileButtons(t);
  // Left edge of the parameter column. Bias fields start at 210 and tolerance fields at 260, each
  // 45 wide, so the last one ends at 305, inside the page width of 312.
  const int x = 160;
  t.controls.insert(t.controls.end(), {
                                          {0, Kind::Static, "Max Instances", {x, 8, 70, 8}},
                                          {kMaxInstances, Kind::Edit, "", {x + 80, 6, 50, 12}},
                                          {0, Kind::Static, "Min Score", {x, 22, 70, 8}},
                                          {kMinScore, Kind::Edit, "", {x + 80, 20, 50, 12}},
                                          {0, Kind::Static, "Bias", {x + 50, 38, 40, 8}},
                                          {0, Kind::Static, "Tolerance", {x + 100, 38, 40, 8}},
                                          {kAngleLabel, Kind::Static, "Angle (Deg)", {x, 50, 50, 8}},
                                          {kAngleBias, Kind::Edit, "", {x + 50, 48, 45, 12}},
                                          {kAngleTolerance, Kind::Edit, "", {x + 100, 48, 45, 12}},
                                          {0, Kind::Static, "Scale (%)", {x, 66, 50, 8}},
                                          {kScaleBias, Kind::Edit, "", {x + 50, 64, 45, 12}},
                                          {kScaleTolerance, Kind::Edit, "", {x + 100, 64, 45, 12}},
                                          {0, Kind::Static, "Contrast", {x, 84, 50, 8}},
                                          {kContrast, Kind::Combo, "", {x + 50, 82, 95, 60}, ui::kStyleDropDownList},
                                          {kInterpolate, Kind::Check, "Sub-Pixel Interpolate", {x, 102, 140, 10}},
                                          {kDrawEdges, Kind::Check, "Draw Edges", {x, 116, 140, 10}},
                                      });
  return t;
}

ui::DialogTemplate ResultTemplate() { return ResultPageTemplate(556, kResults, kFindPageWidth, kPageHeight); }

// Unlike the learning and finding pages, this one asks for no source controls: its areas lie on
// the learning page's source, and its Learn button hands over to that page.
ui::DialogTemplate FindDontCareTemplate() {
  ui::DialogTemplate t{555, "Don't Care Areas", {0, 0, kFindPageWidth, kPageHeight}, {}};
  t.controls = ToolPageControls(kWithExecute, "Learn", kPageHeight);
  AddAreaModeControls(t.controls);
  t.controls.push_back({kUndo, Kind::Button, "Undo", {8, 110, 50, 14}, ui::kStyleGroup});
  return t;
}

void LoadFileStep(YAccApp& app, YAccImgDoc* doc, bool next) {
  if (doc == nullptr || !IsImageDocOpen(app, doc)) return;
  const int code = next ? doc->LoadNextFile() : doc->LoadPreviousFile();
  // A non-zero code means that no file was loaded, so the notice below is skipped and no tool
  // redraws or searches again.
  if (code != 0) return;
  // The document's modification notice: every tool redraws (and a learnt
  // finder searches the new file).
  app.SetCurrentImageDoc(doc);
}

// The handlers read the page's source at the time of the click, not when they are wired, so they
// follow later source changes. They hold references, so the application and the page must outlive
// them.
void WireFileButtons(YAccApp& app, YAccToolPage& page) {
  page.On(kLoadPrevious, ui::Notice::Clicked,
          [&app, &page](ui::Event&) { LoadFileStep(app, page.Source().doc, false); });
  page.On(kLoadNext, ui::Notice::Clicked, [&app, &page](ui::Event&) { LoadFileStep(app, page.Source().doc, true); });
}

}  // namespace

// An empty neighbour name disables that button, so at the first file of a folder just the next
// button can be used. A null document disables both.
void UpdateFileButtons(ui::Form& page, YAccImgDoc* doc) {
  if (doc == nullptr) {
    page.Ctrl(kLoadPrevious).Enable(false);
    page.Ctrl(kLoadNext).Enable(false);
    return;
  }
  const std::string prev = doc->GetPreviousFileName(), next = doc->GetNextFileName();
  page.Ctrl(kLoadPrevious).Enable(!prev.empty());
  page.Ctrl(kLoadNext).Enable(!next.empty());
}

// ---- Learning page -------------------------------------------------------------

YAccYFindLearnPage::YAccYFindLearnPage(YAccApp& app, YAccYFindFrame& frame)
    : YAccToolPage(app, FindLearnTemplate(), frame.Caption(), kGreyImages), m_Frame(frame) {}

// The source may already be chosen when the page is made, so the file buttons are brought up to
// date last, after their pictures and handlers are in place.
void YAccYFindLearnPage::InitPage() {
  Ctrl(kFileName).SetReadOnly(true);
  AddToolTip(opctl::kExecute, "Execute Operation");
  AddToolTip(kLoadPrevious, "Load Previous File");
  AddToolTip(kLoadNext, "Load Next File");
  ShowFileButtonPictures(*this);
  WireFileButtons(m_App, *this);
  On(kLoad, ui::Notice::Clicked, [this](ui::Event&) { LoadModel(); });
  On(kSaveAs, ui::Notice::Clicked, [this](ui::Event&) { SaveModelAs(); });
  UpdateFileButtons(*this, m_Source.doc);
}

void YAccYFindLearnPage::UpdateImageLists() {
  YAccOperationDialog::UpdateImageLists();
  UpdateFileButtons(*this, m_Source.doc);
  // Passes true here, where the Undo button passes false. A changed image list therefore does not
  // go through the same path as one undo step.
  m_Frame.RemoveDontCareAreas(true);
}

void YAccYFindLearnPage::RedrawThumbnails(const YAccImgDoc* modified) {
  if (m_Source.doc != nullptr && m_Source.doc == modified) {
    DrawThumbnail(false);
    UpdateFileButtons(*this, m_Source.doc);
  }
  // Outside the test on purpose of scope: it runs whichever document was modified, while the
  // thumbnail and buttons react to the source alone.
  m_Frame.RemoveDontCareAreas(true);
}

// Pairs with OnKillActive: the source shows its don't care areas while this page is in front, and
// the flag is taken back when the page is left.
void YAccYFindLearnPage::OnSetActive() {
  if (m_Source.doc) m_Source.doc->SetFindDontCareDisplay(1);
}

bool YAccYFindLearnPage::OnKillActive() {
  // The document may have been closed while the page was showing, so it is checked against the
  // open documents before it is touched.
  if (m_Source.doc && IsImageDocOpen(m_App, m_Source.doc)) m_Source.doc->SetFindDontCareDisplay(0);
  return true;
}

void YAccYFindLearnPage::OnSourceChanged(YAccImgDoc* former) {
  // The former source loses its area display first, unless it is the same document or has been
  // closed; otherwise it would go on showing areas that belong to another image.
  if (former && former != m_Source.doc && IsImageDocOpen(m_App, former)) former->SetFindDontCareDisplay(0);
  // Pages 0 and 3 are Learning and Don't Care Areas in the order given by MakePages. Reordering
  // that list means changing these numbers too.
  const int page = m_Frame.ActivePage();
  if (m_Source.doc && (page == 0 || page == 3)) m_Source.doc->SetFindDontCareDisplay(1);
  UpdateFileButtons(*this, m_Source.doc);
}

// Trains the finder on the source, with a mask when areas exist. It serves the Don't Care Areas
// page as well as this one. A failed library call returns before anything is recorded, before the
// finding page is unlocked and before the tool is marked modified.
void YAccYFindLearnPage::Learn() {
  if (!CheckSource()) return;
  YFind& f = m_Frame.Tool();
  const Code name{m_Frame.variableName};
  YAccImgDoc* doc = m_Source.doc;
  // The cast relies on the page being built with the grey image filter.
  auto* roi = static_cast<YROIBW8*>(m_Source.image);
  if (m_Frame.dontCareAreas.empty()) {
    StartTiming();
    f.Learn(roi);
    // Timing stops before the error check, so the measured time covers the library call and not a
    // message box.
    StopTiming("Learn");
    if (LibraryFailed("Error while performing Learn !")) return;
    Record(RecordedCall<"%s.Learn(&%s)", "%s.Learn %s.Object">(name, Code{SourceName()}));
  } else {
    // The mask: 255 where the pattern counts, 0 under the areas.
    YImageBW8 mask(doc->GetImageWidth(), doc->GetImageHeight());
    // Painting writes 0 under the areas and nothing elsewhere, so the whole mask must be set to
    // 255 first. Filling it afterwards would wipe out the areas.
    for (int y = 0; y < mask.GetHeight(); ++y)
      for (int x = 0; x < mask.GetWidth(); ++x) *mask.GetImagePtr(x, y) = 255;
    PaintDontCareAreas(mask, m_Frame.dontCareAreas, YBW8{0});
    StartTiming();
    f.Learn(roi, &mask);
    StopTiming("Learn");
    if (LibraryFailed("Error while performing Learn !")) return;
    // The recorded call refers to the mask variable by name, so that variable is passed along with
    // it as one the script needs.
    Record({ScriptVariable::DontCareImage},
           RecordedCall<"%s.Learn(&%s, &YBW8DontCare)", "%s.LearnWithMask %s.Object, YBW8DontCare.Object">(
               name, Code{SourceName()}));
  }
  // The finding page exists only once it has been shown, hence the null test.
  if (YAccYFindFindPage* p = m_Frame.FindPage()) p->EnableSelector();
  m_Frame.SetModified();
}

void YAccYFindLearnPage::LoadModel() {
  std::string path;
  // A cancelled file dialog leaves the finder, the settings and the script as they were.
  if (!ChooseModelFile(m_App, false, kFindFilter, "FND", "LastFindOpenPath", path)) return;
  // The library stays in the front-end's trace mode; a failure is reported
  // here and records nothing.
  YOk();
  m_Frame.Tool().Load(path.c_str(), 0);
  // Stored before the error check, so the folder is remembered even when the chosen file fails to
  // load.
  m_App.SetSetting("LastFindOpenPath", FolderOfPath(path));
  if (LibraryFailed("Error while loading the YFind model !")) return;
  Ctrl(kFileName).SetText(path);
  Record(RecordedCall<"%s.Load(\"%s\")", "%s.Load \"%s\"">(Code{m_Frame.variableName}, Literal{path}));
  if (YAccYFindFindPage* p = m_Frame.FindPage()) {
    // The finder's parameters may differ after the load, so the finding page rereads them; its
    // fields would otherwise show the former values.
    p->ReloadFromFinder();
    if (p->Source().doc) p->Source().doc->RefreshViews();
  }
}

// Writes the finder to a chosen file; the frame's SaveModel ends up here too. The modified mark is
// cleared after a successful save, so a cancelled or failed one still counts as unsaved.
void YAccYFindLearnPage::SaveModelAs() {
  std::string path;
  if (!ChooseModelFile(m_App, true, kFindFilter, "FND", "LastFindOpenPath", path)) return;
  YOk();
  m_Frame.Tool().Save(path.c_str(), 0);
  if (LibraryFailed("Error while saving the YFind model !")) return;
  Record(RecordedCall<"%s.Save(\"%s\")", "%s.Save \"%s\"">(Code{m_Frame.variableName}, Literal{path}));
  m_Frame.modified = 0;
  Ctrl(kFileName).SetText(path);
}

// ---- Finding page --------------------------------------------------------------

YAccYFindFindPage::YAccYFindFindPage(YAccApp& app, YAccYFindFrame& frame)
    : YAccToolPage(app, FindTemplate(), frame.Caption(), kGreyImages), m_Frame(frame) {}

void YAccYFindFindPage::InitPage() {
  // The list order must match the numbers of the contrast modes: Normal is 0, Inverse 1 and Any 2.
  // The selection is cast directly to the mode, and Execute's name table uses the same order.
  for (const char* s : {"Normal", "Inverse", "Any"}) Ctrl(kContrast).AddItem(s);
  SetUIntFilter(Ctrl(kMaxInstances));
  AddToolTip(kLoadPrevious, "Load Previous File");
  AddToolTip(kLoadNext, "Load Next File");
  ShowFileButtonPictures(*this);
  WireFileButtons(m_App, *this);
  // The fields are filled before their handlers are attached, so the first values cause no writes
  // to the finder.
  ReloadFromFinder();
  OnField(kMaxInstances, kMax);
  OnField(kMinScore, kScore);
  OnField(kAngleBias, kAngBias);
  OnField(kAngleTolerance, kAngTol);
  OnField(kScaleBias, kScBias);
  OnField(kScaleTolerance, kScTol);
  On(kContrast, ui::Notice::SelChanged, [this](ui::Event&) {
    if (m_Reloading) return;
    const int s = Ctrl(kContrast).Sel();
    // Only selections 1 and 2 are passed on as they are; anything else, including no selection at
    // -1, becomes 0, the normal mode.
    m_Frame.Tool().SetContrastMode(static_cast<FND_CONTRAST_MODE>(s == 1 || s == 2 ? s : 0));
    m_Changed[kContrastP] = true;
  });
  On(kInterpolate, ui::Notice::Clicked, [this](ui::Event&) {
    if (m_Reloading) return;
    m_Frame.Tool().SetInterpolate(Ctrl(kInterpolate).Check() ? 1 : 0);
    m_Changed[kInterp] = true;
  });
  // Edges are a matter of display, so no parameter is marked as changed and no search is run; the
  // views are just redrawn, and the frame's DrawBox reports the state of this box.
  On(kDrawEdges, ui::Notice::Clicked, [this](ui::Event&) {
    if (m_Source.doc) m_Source.doc->RefreshViews();
  });
  UpdateAngleUnitLabel();
  UpdateFileButtons(*this, m_Source.doc);
}

// Ties one edit field to one finder parameter. Text that cannot be read returns early, so the
// finder keeps its last valid value while the user is typing and the parameter is not marked as
// changed.
void YAccYFindFindPage::OnField(ui::CtrlId id, Param p) {
  On(id, ui::Notice::Changed, [this, id, p](ui::Event&) {
    if (m_Reloading) return;
    YFind& f = m_Frame.Tool();
    if (p == kMax) {
      bool ok = false;
      const long long v = Ctrl(id).GetInt(&ok);
      // The upper bound is the largest 32-bit signed integer, so the cast to unsigned loses
      // nothing.
      if (!ok || v < 0 || v > 0x7fffffff) return;
      f.SetMaxInstances(static_cast<unsigned>(v));
    } else {
      float v = 0;
      if (!ReadFloatField(Ctrl(id), v)) return;
      switch (p) {
        case kScore: f.SetMinScore(v); break;
        case kAngBias: f.SetAngleBias(v); break;
        case kAngTol: f.SetAngleTolerance(v); break;
        // The field shows percent and the finder holds a factor: 150 is stored as 1.5.
        // ReloadFromFinder multiplies by 100 to come back.
        case kScBias: f.SetScaleBias(v / 100); break;
        default: f.SetScaleTolerance(v / 100); break;
      }
    }
    // Marks the parameter for the script; Execute records its setter before the next recorded
    // search.
    m_Changed[p] = true;
  });
}

void YAccYFindFindPage::ReloadFromFinder() {
  YFind& f = m_Frame.Tool();
  // Blocks the field handlers while the texts are set. Without it, the rounded text would be
  // written back to the finder (a score of 0.87654 shown with four decimals would lose its last
  // digit) and untouched parameters would be marked as changed.
  m_Reloading = true;
  Ctrl(kMaxInstances).SetInt(f.GetMaxInstances());
  Ctrl(kMinScore).SetText(FixedText(f.GetMinScore(), 4));
  Ctrl(kAngleBias).SetText(FixedText(f.GetAngleBias(), 2));
  Ctrl(kAngleTolerance).SetText(FixedText(f.GetAngleTolerance(), 2));
  Ctrl(kScaleBias).SetText(FixedText(static_cast<double>(f.GetScaleBias()) * 100, 2));
  Ctrl(kScaleTolerance).SetText(FixedText(static_cast<double>(f.GetScaleTolerance()) * 100, 2));
  Ctrl(kContrast).SetSel(static_cast<int>(f.GetContrastMode()));
  Ctrl(kInterpolate).SetCheck(f.GetInterpolate() ? 1 : 0);
  m_Reloading = false;
}

// Called after a successful Learn to make the source controls usable. Before the page is
// initialised it does nothing.
void YAccYFindFindPage::EnableSelector() {
  if (!Initialised()) return;
  for (ui::CtrlId id :
       {opctl::kSourceList, opctl::kSourceOpen, opctl::kSourceNew, opctl::kSourceNext, opctl::kSourcePrev}) {
    Ctrl(id).Enable(true);
  }
}

bool YAccYFindFindPage::DrawEdges() { return Initialised() && Ctrl(kDrawEdges).Check() != 0; }

void YAccYFindFindPage::UpdateAngleUnitLabel() {
  if (Has(kAngleLabel)) Ctrl(kAngleLabel).SetText(AngleUnitTitle());
}

// A changed list can change the source, so a finder that has learnt searches again at once. The
// search is skipped without a source, and also while the application closes, when documents are
// going away.
void YAccYFindFindPage::UpdateImageLists() {
  YAccOperationDialog::UpdateImageLists();
  if (m_Source.doc == nullptr) {
    UpdateFileButtons(*this, nullptr);
    return;
  }
  if (m_App.Closing()) return;
  UpdateFileButtons(*this, m_Source.doc);
  if (m_Frame.Tool().GetLearnt()) Execute();
}

void YAccYFindFindPage::RedrawThumbnails(const YAccImgDoc* modified) {
  if (m_Source.doc == nullptr || m_Source.doc != modified) return;
  // The result display goes off before the redraw, so matches of the old picture are not drawn on
  // the new one. Execute turns it on again after a successful search; if the search fails, it
  // stays off.
  m_Source.doc->SetFindDisplay(0);
  DrawThumbnail(false);
  UpdateFileButtons(*this, m_Source.doc);
  if (m_Frame.Tool().GetLearnt()) Execute();
}

void YAccYFindFindPage::OnSourceChanged(YAccImgDoc* former) {
  // Takes the result display away from the document just left, if it is still open, before the new
  // source gets it.
  if (former && former != m_Source.doc && IsImageDocOpen(m_App, former)) former->SetFindDisplay(0);
  if (m_Source.doc) m_Source.doc->SetFindDisplay(1);
  UpdateFileButtons(*this, m_Source.doc);
  if (m_Source.doc && m_Frame.Tool().GetLearnt()) Execute();
}

// Runs the search, then records it, refills the results and redraws the source. Besides the
// button, source changes, list updates and redraws come through here, so each can add lines to the
// script while insertion is on.
void YAccYFindFindPage::Execute() {
  if (!CheckSource()) return;
  YFind& f = m_Frame.Tool();
  StartTiming();
  f.Find(static_cast<YROIBW8*>(m_Source.image));
  StopTiming("Find");
  if (LibraryFailed("Error while performing Find !")) return;
  // The changed marks are cleared inside this block alone. Parameters edited while insertion is
  // off stay marked and are recorded at the first search after it is turned on.
  if (InsertIntoScript()) {
    const Code name{m_Frame.variableName};
    auto real = [](float v) { return Code{RoundTripText(v)}; };
    // Reads and clears a mark in one step, so a change is recorded once. If the maximum goes from
    // 1 to 3 and then 5 between two searches, the script gets one line with 5, since the value is
    // read from the finder.
    auto done = [this](Param p) {
      const bool was = m_Changed[p];
      m_Changed[p] = false;
      return was;
    };
    // The setters are recorded ahead of the Find line, so that the script searches with the same
    // parameters as this run.
    if (done(kMax)) {
      Record(RecordedCall<"%s.SetMaxInstances(%d)", "%s.MaxInstances= %d">(name, f.GetMaxInstances()));
    }
    if (done(kScore)) Record(RecordedCall<"%s.SetMinScore(%s)", "%s.MinScore= %s">(name, real(f.GetMinScore())));
    if (done(kAngBias)) Record(RecordedCall<"%s.SetAngleBias(%s)", "%s.AngleBias= %s">(name, real(f.GetAngleBias())));
    if (done(kAngTol))
      Record(RecordedCall<"%s.SetAngleTolerance(%s)", "%s.AngleTolerance= %s">(name, real(f.GetAngleTolerance())));
    // Recorded as the finder's factor, not the field's percentage: 150 in the field gives 1.5 in
    // the script.
    if (done(kScBias)) Record(RecordedCall<"%s.SetScaleBias(%s)", "%s.ScaleBias= %s">(name, real(f.GetScaleBias())));
    if (done(kScTol))
      Record(RecordedCall<"%s.SetScaleTolerance(%s)", "%s.ScaleTolerance= %s">(name, real(f.GetScaleTolerance())));
    if (done(kContrastP)) {
      static const Enumerator kModes[] = {{"FND_CONTRAST_NORMAL", "yFndContrastNormal"},
                                          {"FND_CONTRAST_INVERSE", "yFndContrastInverse"},
                                          {"FND_CONTRAST_ANY", "yFndContrastAny"}};
      const int c = static_cast<int>(f.GetContrastMode());
      // A mode outside 0 to 2 falls back to the first name, which keeps the index inside the
      // table.
      Record(RecordedCall<"%s.SetContrastMode(%s)", "%s.ContrastMode = %s">(name, kModes[c >= 0 && c <= 2 ? c : 0]));
    }
    if (done(kInterp)) {
      const bool on = Initialised() && Ctrl(kInterpolate).Check() != 0;
      Record(RecordedCall<"%s.SetInterpolate(%s)", "%s.Interpolate= %s">(
          name, Enumerator{on ? "TRUE" : "FALSE", on ? "True" : "False"}));
    }
    // Recorded for each successful search with insertion on, even if no parameter has changed.
    Record(RecordedCall<"%s.Find(&%s)", "%s.Find %s.Object">(name, Code{SourceName()}));
  }
  // The list is refilled before the views are redrawn, so a row read through SelectedInstance
  // during the redraw belongs to this search and not the former one.
  if (YAccYFindResultPage* r = m_Frame.ResultPage()) r->Refill();
  m_Source.doc->SetFindDisplay(1);
  m_Source.doc->RefreshViews();
  m_Frame.SetModified();
}

// ---- Results page --------------------------------------------------------------

YAccYFindResultPage::YAccYFindResultPage(YAccApp& app, YAccYFindFrame& frame)
    : YAccToolPage(app, ResultTemplate(), frame.Caption(), kGreyImages), m_Frame(frame) {}

void YAccYFindResultPage::InitPage() {
  AddToolTip(kResults, "Matching Results");
  // Selecting a row changes no result; it redraws the finding page's source so that the views can
  // take account of the new selection.
  On(kResults, ui::Notice::SelChanged, [this](ui::Event&) {
    if (YAccYFindFindPage* p = m_Frame.FindPage()) {
      if (p->Source().doc) p->Source().doc->RefreshViews();
    }
  });
  BuildColumns();
  // Must come before Refill, which returns at once on a page that is not initialised. The call
  // then shows matches found before this page was first opened.
  m_Initialised = true;
  Refill();
}

void YAccYFindResultPage::BuildColumns() {
  // The headings stand in the same order as the five texts built for each row in Refill.
  SetResultColumns(Ctrl(kResults), {"Score", "Pivot X", "Pivot Y", AngleUnitTitle(), "Scale (%)"});
}

void YAccYFindResultPage::Refill() {
  if (!Initialised()) return;
  YFind& f = m_Frame.Tool();
  std::vector<std::vector<std::string>> rows;
  char buf[5][32];
  for (unsigned i = 0; i < f.GetNumInstances(); ++i) {
    // The getters below read the selected instance, so it must be chosen first. After the loop the
    // last instance stays selected in the finder. With no instances, an empty set of rows clears
    // the list.
    f.SelectInstance(i);
    std::snprintf(buf[0], sizeof buf[0], "%1.4f", static_cast<double>(f.GetScore()));
    std::snprintf(buf[1], sizeof buf[1], "%1.2f", static_cast<double>(f.GetCenterX()));
    std::snprintf(buf[2], sizeof buf[2], "%1.2f", static_cast<double>(f.GetCenterY()));
    std::snprintf(buf[3], sizeof buf[3], "%3.3f", static_cast<double>(f.GetAngle()));
    // The factor is shown in percent, as on the finding page: 1.05 appears as 105.00.
    std::snprintf(buf[4], sizeof buf[4], "%3.2f", static_cast<double>(f.GetScale()) * 100);
    rows.push_back({buf[0], buf[1], buf[2], buf[3], buf[4]});
  }
  FillResultRows(Ctrl(kResults), std::move(rows));
}

// The angle unit stands in a column heading, so the columns are rebuilt first and the rows are
// then read from the finder again, with the angles it now returns.
void YAccYFindResultPage::UpdateAngleUnitLabel() {
  if (!Initialised()) return;
  BuildColumns();
  Refill();
}

// Gives -1 while the page is not initialised, the same answer the frame gives when the page does
// not exist.
int YAccYFindResultPage::SelectedRow() { return Initialised() ? Ctrl(kResults).Sel() : -1; }

// ---- Don't Care Areas page -----------------------------------------------------

YAccYFindDontCare::YAccYFindDontCare(YAccApp& app, YAccYFindFrame& frame)
    : YAccToolPage(app, FindDontCareTemplate(), frame.Caption(), kGreyImages), m_Frame(frame) {}

void YAccYFindDontCare::InitPage() {
  // Mode 1 is set both in the frame and on its radio button, so that the two agree before the
  // first click.
  m_Frame.areaMode = 1;
  Ctrl(toolctl::kAreaModeRadios[1]).SetCheck(1);
  // The radio table is indexed by mode, from 1 to 12; entry 0 is not used here. The mode is
  // captured by value, so each handler keeps its own number.
  for (int mode = 1; mode <= 12; ++mode) {
    On(toolctl::kAreaModeRadios[mode], ui::Notice::Clicked, [this, mode](ui::Event&) { m_Frame.areaMode = mode; });
  }
  Ctrl(kUndo).Enable(false);
  AddToolTip(opctl::kExecute, "Execute Operation");
  On(kUndo, ui::Notice::Clicked, [this](ui::Event&) { m_Frame.RemoveDontCareAreas(false); });
  // The areas are held by the frame and can change without this page being told, so any event on
  // the page rechecks whether Undo has something to remove.
  OnAny([this](ui::Event&) { CheckAreas(); });
}

void YAccYFindDontCare::CheckAreas() {
  YAccYFindLearnPage* learn = m_Frame.LearnPage();
  // Leaves the button alone when there is no learning source, during closing, or after OnClosed
  // has marked the page as not initialised.
  if (!Initialised() || learn == nullptr || learn->Source().doc == nullptr || m_App.Closing()) return;
  Ctrl(kUndo).Enable(!m_Frame.dontCareAreas.empty());
}

void YAccYFindDontCare::OnSetActive() {
  YAccYFindLearnPage* learn = m_Frame.LearnPage();
  // The areas are shown on the learning page's source, because this page has none of its own.
  if (learn && learn->Source().doc) learn->Source().doc->SetFindDontCareDisplay(1);
  Ctrl(kUndo).Enable(!m_Frame.dontCareAreas.empty());
}

bool YAccYFindDontCare::OnKillActive() {
  YAccYFindLearnPage* learn = m_Frame.LearnPage();
  if (learn && learn->Source().doc && IsImageDocOpen(m_App, learn->Source().doc)) {
    learn->Source().doc->SetFindDontCareDisplay(0);
  }
  return true;
}

// Training stays in one place: the learning page builds the mask from the frame's areas. If that
// page was never made, nothing happens.
void YAccYFindDontCare::Execute() {
  if (YAccYFindLearnPage* learn = m_Frame.LearnPage()) learn->Learn();
}

// ---- frame ---------------------------------------------------------------------

YAccYFindFrame::YAccYFindFrame(YAccApp& app) : YAccToolFrame(app, 33031, kFindPageWidth, kPageHeight) {}

// The order fixes the page numbers, on which the learning page's OnSourceChanged depends. Each
// entry is a function that makes its page on demand, so other code must expect a page to be null
// until then.
std::vector<YAccToolFrame::PageSpec> YAccYFindFrame::MakePages() {
  return {
      {"Learning", [this] { return std::make_unique<YAccYFindLearnPage>(m_App, *this); }},
      {"Finding", [this] { return std::make_unique<YAccYFindFindPage>(m_App, *this); }},
      {"Results", [this] { return std::make_unique<YAccYFindResultPage>(m_App, *this); }},
      {"Don't Care Areas", [this] { return std::make_unique<YAccYFindDontCare>(m_App, *this); }},
  };
}

void YAccYFindFrame::RecordDeclaration() {
  m_App.Declare(
      CppInclude::Find,
      RecordedText<"YFind %s;  // YFind class instance", "'%s (YFind) YFind object instance">(Code{variableName}));
}

// The pages react first, then the areas are dropped, whichever document was modified. Areas drawn
// before the change are thus not used in a later Learn.
void YAccYFindFrame::RedrawThumbnails(const YAccImgDoc* modified) {
  YAccToolFrame::RedrawThumbnails(modified);
  dontCareAreas.clear();
}

// Answers 0 until the finding page exists and is initialised, then follows its edge box.
int YAccYFindFrame::DrawBox() {
  YAccYFindFindPage* p = FindPage();
  return p && p->DrawEdges() ? 1 : 0;
}

int YAccYFindFrame::SelectedInstance() {
  YAccYFindResultPage* r = ResultPage();
  return r ? r->SelectedRow() : -1;
}

void YAccYFindFrame::SaveModel() {
  if (YAccYFindLearnPage* p = LearnPage()) p->SaveModelAs();
}

void YAccYFindFrame::OnClosed() {
  // Done first, so that events arriving during the close no longer reach the Undo button through
  // CheckAreas.
  if (YAccYFindDontCare* p = DontCarePage()) p->MarkNotInitialised();
  if (YAccYFindFindPage* p = FindPage()) {
    if (p->Source().doc && IsImageDocOpen(m_App, p->Source().doc)) p->Source().doc->SetFindDisplay(0);
  }
  // The learning source can be a different document from the finding source, so its display flags
  // are cleared separately. Both are checked to be open first.
  if (YAccYFindLearnPage* p = LearnPage()) {
    YAccImgDoc* doc = p->Source().doc;
    if (doc && IsImageDocOpen(m_App, doc)) {
      doc->SetFindDisplay(0);
      doc->SetFindDontCareDisplay(0);
    }
  }
  dontCareAreas.clear();
}

// Turns the result display back on for the finding page's source, which OnClosed turns off. A
// source that has been closed is left alone.
void YAccYFindFrame::OnActivated() {
  YAccYFindFindPage* p = FindPage();
  if (p && p->Source().doc && IsImageDocOpen(m_App, p->Source().doc)) p->Source().doc->SetFindDisplay(1);
}

// The document that don't care areas belong to: the learning page's source, not the finding
// page's. Null when there is no such page, no source, or the source has been closed.
YAccImgDoc* YAccYFindFrame::AreaDocument() {
  YAccYFindLearnPage* p = LearnPage();
  YAccImgDoc* doc = p ? p->Source().doc : nullptr;
  return doc && IsImageDocOpen(m_App, doc) ? doc : nullptr;
}

void RegisterFindTool(YAccApp& app) {
  // The factory ignores the name argument, and the tool goes into the table of single tools under
  // its own slot.
  app.toolFactories.single[static_cast<std::size_t>(ToolSlot::Find)] =
      [](YAccApp& a, const std::string&) -> std::unique_ptr<YAccToolWindow> {
    return std::make_unique<YAccYFindFrame>(a);
  };
}

}  // namespace lumarix::frontend
