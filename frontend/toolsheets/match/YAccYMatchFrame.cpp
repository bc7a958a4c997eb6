// The pattern-matching tool's frame and its four pages.
#include "toolsheets/match/YAccYMatchFrame.h"

#include <cstdio>
#include <cstring>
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
using opchoice::PassesFilter;
namespace {

using ui::Kind;
using namespace matchctl;

// The four page templates and the frame's constructor share this size, so a control moved past it
// needs both constants changed together.
constexpr int kMatchPageWidth = 312, kPageHeight = 230;
// Label and pattern alternate between the bars: one pair for template files, one for all files.
// Loading and saving both use it.
constexpr const char* kMatchFilter = "OrvaMatch Template Files (*.MCH)|*.MCH|All Files (*.*)|*.*";

// The shared tool controls come from ToolPageControls, and this page adds its own in a right-hand
// column starting at x = 152. A spin entry ends with the id of the edit it belongs to. The "64" is
// only a starting text, since InitPage writes m_MinArea over it.
ui::DialogTemplate MatchLearnTemplate() {
  ui::DialogTemplate t{239, "Learning", {0, 0, kMatchPageWidth, kPageHeight}, {}};
  t.controls = ToolPageControls(kWithSource | kWithInsertIntoScript | kWithExecute, "Learn", kPageHeight);
  const int x = 152;
  t.controls.insert(t.controls.end(),
                    {
                        {0, Kind::Static, "Minimum Reduced Area", {x, 8, 80, 8}},
                        {kMinReducedArea, Kind::Edit, "64", {x + 82, 6, 34, 12}},
                        {kMinReducedAreaSpin, Kind::Spin, "", {x + 117, 6, 24, 12}, 0, kMinReducedArea},
                        {0, Kind::Group, "Pixel Dimensions", {x, 24, 144, 40}},
                        {0, Kind::Static, "Width", {x + 6, 36, 40, 8}},
                        {kPixelWidth, Kind::Edit, "", {x + 50, 34, 50, 12}},
                        {0, Kind::Static, "Height", {x + 6, 50, 40, 8}},
                        {kPixelHeight, Kind::Edit, "", {x + 50, 48, 50, 12}},
                        {kLoad, Kind::Button, "Load...", {x, 72, 60, 14}},
                        {kSaveAs, Kind::Button, "Save As...", {x + 70, 72, 60, 14}},
                        {kFileName, Kind::Edit, "", {x, 90, 144, 40}, ui::kStyleMultiLine},
                    });
  return t;
}

ui::DialogTemplate MatchTemplate() {
  ui::DialogTemplate t{240, "Matching", {0, 0, kMatchPageWidth, kPageHeight}, {}};
  t.controls = ToolPageControls(kWithSource | kWithInsertIntoScript | kWithExecute, "Execute", kPageHeight);
  const int x = 152;
  t.controls.insert(t.controls.end(),
                    {
                        {0, Kind::Static, "Correlation Mode", {8, 62, 70, 8}},
                        {kCorrelation, Kind::Combo, "", {8, 72, 140, 60}, ui::kStyleDropDownList},
                        {0, Kind::Static, "Contrast", {8, 90, 70, 8}},
                        {kContrast, Kind::Combo, "", {8, 100, 140, 60}, ui::kStyleDropDownList},
                        {kIsotropic, Kind::Radio, "Isotropic", {8, 120, 60, 10}, ui::kStyleGroup},
                        {kAnisotropic, Kind::Radio, "Anisotropic", {72, 120, 70, 10}},
                        {kInterpolate, Kind::Check, "Sub-Pixel Interpolate", {8, 134, 140, 10}, ui::kStyleGroup},
                        {0, Kind::Static, "Final Reduction", {x, 8, 80, 8}},
                        {kFinalReduction, Kind::Edit, "", {x + 82, 6, 34, 12}},
                        {kFinalReductionSpin, Kind::Spin, "", {x + 117, 6, 24, 12}, 0, kFinalReduction},
                        {0, Kind::Static, "Max Occurrences", {x, 22, 80, 8}},
                        {kMaxPositions, Kind::Edit, "", {x + 82, 20, 34, 12}},
                        {kMaxPositionsSpin, Kind::Spin, "", {x + 117, 20, 24, 12}, 0, kMaxPositions},
                        {0, Kind::Static, "Max Initial Occurrences", {x, 36, 80, 8}},
                        {kMaxInitial, Kind::Edit, "", {x + 82, 34, 34, 12}},
                        {kMaxInitialSpin, Kind::Spin, "", {x + 117, 34, 24, 12}, 0, kMaxInitial},
                        {0, Kind::Static, "Min Score", {x, 50, 80, 8}},
                        {kMinScore, Kind::Edit, "", {x + 82, 48, 59, 12}},
                        {0, Kind::Static, "Min", {x + 39, 66, 40, 8}},
                        {0, Kind::Static, "Max", {x + 100, 66, 40, 8}},
                    });
  // The real-number rows: an edit and its spin for each bound.
  const struct {
    // Column 0 holds the minimum and column 1 the maximum; `top` is the row. All six pairs are
    // placed from this table, so a new bound needs just one more entry here.
    ui::CtrlId edit, spin;
    int column, top;
  } reals[] = {{kMinAngle, kMinAngleSpin, 0, 76},    {kMaxAngle, kMaxAngleSpin, 1, 76},
               {kMinScaleX, kMinScaleXSpin, 0, 94},  {kMaxScaleX, kMaxScaleXSpin, 1, 94},
               {kMinScaleY, kMinScaleYSpin, 0, 112}, {kMaxScaleY, kMaxScaleYSpin, 1, 112}};
  t.controls.push_back({kAngleLabel, Kind::Static, "Angle (Deg)", {x - 3, 78, 42, 8}});
  t.controls.push_back({kScaleXLabel, Kind::Static, "Scale (%)", {x - 3, 96, 42, 8}});
  t.controls.push_back({kScaleYLabel, Kind::Static, "Scale Y (%)", {x - 3, 114, 42, 8}});
  // A spin button is drawn wider than the edit beside it: each takes 34 units.
  for (const auto& r : reals) {
    // The column step of 61 is the width of one pair, 27 for the edit plus 34 for the spin. With x
    // = 152 the minimum edit starts at 191 and the maximum edit at 252, exactly where the first
    // spin ends.
    const int left = x + 39 + r.column * 61;
    t.controls.push_back({r.edit, Kind::Edit, "", {left, r.top, 27, 12}});
    t.controls.push_back({r.spin, Kind::Spin, "", {left + 27, r.top, 34, 12}, 0, r.edit});
  }
  return t;
}

ui::DialogTemplate ResultsTemplate() { return ResultPageTemplate(241, kResults, kMatchPageWidth, kPageHeight); }

// There is no kWithSource here: the page has no image selector and works on the Learning page's
// source. Its "Learn" button runs that page's Learn.
ui::DialogTemplate MatchDontCareTemplate() {
  ui::DialogTemplate t{456, "Don't Care Areas", {0, 0, kMatchPageWidth, kPageHeight}, {}};
  t.controls = ToolPageControls(kWithExecute, "Learn", kPageHeight);
  AddAreaModeControls(t.controls);
  t.controls.push_back({0, Kind::Static, "Don't care Threshold", {8, 112, 90, 8}, ui::kStyleGroup});
  t.controls.push_back({kThreshold, Kind::Edit, "0", {100, 110, 40, 12}});
  t.controls.push_back({kThresholdSpin, Kind::Spin, "", {141, 110, 10, 12}, 0, kThreshold});
  t.controls.push_back({kUndo, Kind::Button, "Undo", {8, 130, 50, 14}});
  return t;
}

// Reads an unsigned field; false for empty or non-numeric text.
bool ReadUnsigned(ui::Control& c, long long& out) {
  // `out` is written even when the text is no number, so callers must test the result before they
  // use it.
  bool ok = false;
  out = c.GetInt(&ok);
  return ok;
}

// The by-value parameter doubles as the result: whatever ReadFloatField leaves in it is returned.
// Callers therefore pass the value they hold now as the one to keep.
float ReadReal(ui::Control& c, float fallback) {
  ReadFloatField(c, fallback);
  return fallback;
}

// The whole image of a grey or colour document copied, with the areas
// painted black; `region` placed on the copy as `roi` is on the document.
template <class T>
void CopyWithAreas(YImage<T>& source, YImage<T>& copy, const std::vector<DontCareArea>& areas, T black) {
  // Each row is copied through its own GetImagePtr(0, y), so the two images need not share the
  // same row padding. The copy must be sized first, because its row pointers are taken from the
  // new size.
  const int w = source.GetWidth(), h = source.GetHeight();
  copy.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    std::memcpy(copy.GetImagePtr(0, y), source.GetImagePtr(0, y), sizeof(T) * static_cast<std::size_t>(w));
  PaintDontCareAreas(copy, areas, black);
}

// When the chosen region is the document's whole image, the masked copy is learnt as it is.
// Otherwise a local region with the same origin and size is attached to the copy, because `roi`
// itself still points into the unmasked document. T must be the pixel type of that document.
template <class T>
void LearnFrom(YMatch& m, YImage<T>& image, YGenericROI* whole, YGenericROI* roi) {
  if (roi == whole) {
    m.LearnPattern(&image);
    return;
  }
  YROI<T> part;
  part.Attach(&image);
  part.SetPlacement(roi->GetOrgX(), roi->GetOrgY(), roi->GetWidth(), roi->GetHeight());
  m.LearnPattern(&part);
}

}  // namespace

// ---- Learning page ------------------------------------------------------------

YAccYMatchLearnPage::YAccYMatchLearnPage(YAccApp& app, YAccYMatchFrame& frame)
    : YAccToolPage(app, MatchLearnTemplate(), frame.Caption(), kAnyImage), m_Frame(frame) {
  // The page starts from the matcher's own dimensions and marks them as applied, so Learn sets and
  // records them only once a field differs.
  frame.Tool().GetPixelDimensions(m_Width, m_Height);
  m_WidthApplied = m_Width;
  m_HeightApplied = m_Height;
}

void YAccYMatchLearnPage::InitPage() {
  // The limits are the same 4 and 32000 that ReadMinReducedArea enforces; change them together.
  Ctrl(kMinReducedAreaSpin).SetRange(4, 32000);
  Ctrl(kMinReducedAreaSpin).SetPos(static_cast<int>(m_MinArea));
  Ctrl(kMinReducedArea).SetInt(m_MinArea);
  SetUIntFilter(Ctrl(kMinReducedArea));
  Ctrl(kPixelWidth).SetText(FixedText(m_Width, 2));
  Ctrl(kPixelHeight).SetText(FixedText(m_Height, 2));
  Ctrl(kFileName).SetReadOnly(true);
  AddToolTip(kMinReducedArea, "Minimum Reduced Area");
  AddToolTip(kPixelWidth, "Pixel Dimensions");
  AddToolTip(kPixelHeight, "Pixel Dimensions");
  AddToolTip(opctl::kExecute, "Execute Operation");
  // Typed values are kept as they are typed, so a repaint never loses them.
  On(kMinReducedArea, ui::Notice::Changed, [this](ui::Event&) { ReadMinReducedArea(false); });
  // Only leaving the field clamps low values. Clamping while typing would turn the first digit of
  // "16" into 4 before the 6 arrives.
  On(kMinReducedArea, ui::Notice::KillFocus, [this](ui::Event&) { ReadMinReducedArea(true); });
  On(kPixelWidth, ui::Notice::Changed, [this](ui::Event&) { m_Width = ReadReal(Ctrl(kPixelWidth), m_Width); });
  On(kPixelHeight, ui::Notice::Changed, [this](ui::Event&) { m_Height = ReadReal(Ctrl(kPixelHeight), m_Height); });
  On(kLoad, ui::Notice::Clicked, [this](ui::Event&) { LoadModel(); });
  On(kSaveAs, ui::Notice::Clicked, [this](ui::Event&) { SaveModelAs(); });
}

// Empty or non-numeric text leaves m_MinArea as it was. A value below 4 is ignored while typing,
// but becomes 4 in both field and member when `clamp` is set. Large values are cut only in the
// member: 40000 is stored as 32000 while the field keeps its text.
void YAccYMatchLearnPage::ReadMinReducedArea(bool clamp) {
  long long v = 0;
  if (!ReadUnsigned(Ctrl(kMinReducedArea), v)) return;
  if (v < 4) {
    if (!clamp) return;
    v = 4;
    Ctrl(kMinReducedArea).SetInt(v);
  }
  m_MinArea = static_cast<unsigned>(std::min(v, 32000LL));
}

// A change in the list of open documents can change the source, and the areas were drawn on the
// former one. Passing true drops them, where the Undo button passes false.
void YAccYMatchLearnPage::UpdateImageLists() {
  YAccOperationDialog::UpdateImageLists();
  m_Frame.RemoveDontCareAreas(true);
}

// Other documents' changes are ignored. For the source itself the areas go first, as they were
// drawn over the old picture, and then the thumbnail is redrawn.
void YAccYMatchLearnPage::RedrawThumbnails(const YAccImgDoc* modified) {
  if (m_Source.doc == nullptr || m_Source.doc != modified) return;
  m_Frame.RemoveDontCareAreas(true);
  DrawThumbnail(false);
}

// The areas are shown on the source document only while this page or the Don't Care Areas page is
// in front; OnKillActive switches them off again.
void YAccYMatchLearnPage::OnSetActive() {
  if (m_Source.doc) m_Source.doc->SetMatchDontCareDisplay(1);
}

bool YAccYMatchLearnPage::OnKillActive() {
  // The stored pointer may belong to a document that has since been closed, so it is checked
  // against the open ones before it is used.
  if (m_Source.doc && IsImageDocOpen(m_App, m_Source.doc)) m_Source.doc->SetMatchDontCareDisplay(0);
  return true;
}

// The former document stops showing areas, unless it is still the source or is already closed. The
// new source shows them only when page 0 (Learning) or 3 (Don't Care Areas) is active; these
// indexes follow the order in MakePages.
void YAccYMatchLearnPage::OnSourceChanged(YAccImgDoc* former) {
  if (former && former != m_Source.doc && IsImageDocOpen(m_App, former)) former->SetMatchDontCareDisplay(0);
  const int page = m_Frame.ActivePage();
  if (m_Source.doc && (page == 0 || page == 3)) m_Source.doc->SetMatchDontCareDisplay(1);
}

// Typed values are read, then the settings that changed are passed to the matcher and recorded,
// then the pattern is learnt from the source or from a masked copy, and last the Matching page is
// opened to images of the learnt kind. The fields are read before the source check, so a missing
// source does not lose what was typed.
void YAccYMatchLearnPage::Learn() {
  m_Width = ReadReal(Ctrl(kPixelWidth), m_Width);
  m_Height = ReadReal(Ctrl(kPixelHeight), m_Height);
  ReadMinReducedArea(true);
  if (!CheckSource()) return;
  YMatch& m = m_Frame.Tool();
  const Code name{m_Frame.variableName};
  YAccImgDoc* doc = m_Source.doc;

  // The areas mask a copy of the source: the user's image stays as it is.
  const std::vector<DontCareArea> areas = std::move(m_Frame.dontCareAreas);
  // One Learn uses up the areas: they are gone from the frame even if learning fails below. The
  // views are refreshed because they may still be showing them.
  m_Frame.dontCareAreas.clear();
  if (!areas.empty()) doc->RefreshViews();

  // The members ending in Applied hold what the matcher was last given. Going from 64 to 100 gives
  // one call and one script line; learning again with 100 gives neither.
  if (m_MinArea != m_MinAreaApplied) {
    m.SetMinReducedArea(m_MinArea);
    Record(RecordedCall<"%s.SetMinReducedArea(%d)", "%s.MinReducedArea = %d">(name, m_MinArea));
  }
  // The threshold is kept in the frame because it is edited on the Don't Care Areas page but
  // applied here.
  const unsigned threshold = m_Frame.dontCareThreshold;
  if (threshold != m_ThresholdApplied) {
    m.SetDontCareThreshold(threshold);
    Record(RecordedCall<"%s.SetDontCareThreshold(%d)", "%s.DontCareThreshold = %d">(name, threshold));
  }
  // One step per dimension changed, in both scripts: C++ sets both
  // dimensions (the other as it stands), Visual Basic the one property that
  // changes (the module's property keeps the other dimension).
  float curW = 1, curH = 1;
  // The current height comes from the matcher, not from m_Height, so the first call changes the
  // width alone.
  m.GetPixelDimensions(curW, curH);
  if (m_Width != m_WidthApplied) {
    m.SetPixelDimensions(m_Width, curH);
    Record(RecordedCall<"%s.SetPixelDimensions(%s, %s)", "%s.PixelWidth = %s", "YMatch">(
        name, Code{RoundTripText(m_Width)}, Code{RoundTripText(curH)}));
  }
  if (m_Height != m_HeightApplied) {
    // Read again so that a width set just above is kept. From 1 x 1 to 2 x 3, the first step sets
    // (2, 1) and this one sets (2, 3); the C++ script gets both calls, Visual Basic gets
    // PixelWidth and then PixelHeight.
    m.GetPixelDimensions(curW, curH);
    m.SetPixelDimensions(curW, m_Height);
    // The width stands only in the C++ line (the Visual Basic line keeps its
    // two blanks).
    Record(RecordedCall<"%s.SetPixelDimensions(%s, %s)", "%s.PixelHeight =  %s", "YMatch">(
        name, Enumerator{RoundTripText(curW), RoundTripText(m_Height)}, Code{RoundTripText(m_Height)}));
  }
  // Marked as applied before the learning is tried: the matcher already has these settings and the
  // script already has their lines, even if LearnPattern fails.
  m_MinAreaApplied = m_MinArea;
  m_WidthApplied = m_Width;
  m_HeightApplied = m_Height;
  m_ThresholdApplied = threshold;

  const bool grey = doc->IsGrey();
  // Only the copy that matches the document's kind is filled. Both stand at function level so that
  // the pixels outlive the branch that makes them and are still there for LearnFrom.
  YImageBW8 copyBW8;
  YImageC24 copyC24;
  // The masking is done before StartTiming, so the time reported for LearnPattern does not include
  // copying and painting.
  if (!areas.empty()) {
    if (grey) {
      CopyWithAreas(*doc->GetImageBW8(), copyBW8, areas, YBW8{0});
    } else {
      CopyWithAreas(*doc->GetImageC24(), copyC24, areas, YC24(0, 0, 0));
    }
  }
  StartTiming();
  if (areas.empty()) {
    if (grey) {
      // The source is held as a general region pointer, and IsGrey is what makes the cast to the
      // grey or colour type valid. The page accepts any image, so both kinds do occur.
      m.LearnPattern(static_cast<YROIBW8*>(m_Source.image));
    } else {
      m.LearnPattern(static_cast<YROIC24*>(m_Source.image));
    }
  } else if (grey) {
    LearnFrom(m, copyBW8, doc->GetImage(), m_Source.image);
  } else {
    LearnFrom(m, copyC24, doc->GetImage(), m_Source.image);
  }
  StopTiming("LearnPattern");
  // After a failure the learnt kind, the Matching page and the modified state stay as they were,
  // and no LearnPattern line is recorded.
  if (LibraryFailed("Error while performing LearnPattern !")) return;
  Record(RecordedCall<"%s.LearnPattern(&%s)", "%s.LearnPattern %s.Object">(name, Code{SourceName()}));
  // 1 stands for grey and 2 for colour, and the Matching page uses these numbers directly as its
  // image filter. 3 is the value it reads as nothing learnt yet.
  learntType = grey ? 1 : 2;
  if (YAccYMatchMatchPage* p = m_Frame.MatchPage()) {
    p->Enable(true);
    // The number of reductions can differ from one pattern to the next, so the spin's range is set
    // anew. This touches controls, hence the test that the page has been initialised.
    if (p->Initialised()) p->SetFinalReductionRange();
  }
  m_Frame.SetModified();
}

// The matcher is loaded first, then the pattern's kind is found, and only then are the Matching
// page's filter and fields brought into line with the model.
void YAccYMatchLearnPage::LoadModel() {
  std::string path;
  if (!ChooseModelFile(m_App, false, kMatchFilter, "MCH", "LastMatchOpenPath", path)) return;
  YMatch& m = m_Frame.Tool();
  YOk();
  m.Load(path.c_str());
  // The folder is remembered before the result is checked, so a file that fails to load still
  // moves the next dialog there. Saving uses the same setting key.
  m_App.SetSetting("LastMatchOpenPath", FolderOfPath(path));
  // A file that is not a model is reported; nothing is recorded for it.
  if (LibraryFailed("Error while loading the YMatch model !")) return;
  if (YAccYMatchMatchPage* p = m_Frame.MatchPage()) p->Enable(true);
  // Without a first pattern the method ends here: the Matching page has been enabled, but the
  // learnt kind, the file name and the script stay unchanged.
  YGenericROI* pattern = m.GetPattern(0);
  if (pattern == nullptr) return;
  // The pattern's run-time type tells its kind: a grey region gives 1, and anything else counts as
  // colour.
  learntType = dynamic_cast<YROIBW8*>(pattern) != nullptr ? 1 : 2;
  Ctrl(kFileName).SetText(path);
  Record(RecordedCall<"%s.Load(\"%s\")", "%s.Load \"%s\"">(Code{m_Frame.variableName}, Literal{path}));
  if (YAccYMatchMatchPage* p = m_Frame.MatchPage()) {
    // Enabled a second time because learntType has changed since the first call, and Enable takes
    // the image filter from it.
    p->Enable(true);
    p->ReloadFromMatcher();
  }
}

void YAccYMatchLearnPage::SaveModelAs() {
  std::string path;
  if (!ChooseModelFile(m_App, true, kMatchFilter, "MCH", "LastMatchOpenPath", path)) return;
  // The search settings go into the model; they are recorded like a search's.
  m_Frame.displayFlag = 0;
  // Brings the matcher up to what the Matching page shows before it is written out. Without this,
  // values typed since the last search would be missing from the file.
  if (YAccYMatchMatchPage* p = m_Frame.MatchPage()) p->ApplyParameters(true);
  YOk();
  m_Frame.Tool().Save(path.c_str());
  if (LibraryFailed("Error while saving the YMatch model !")) return;
  Record(RecordedCall<"%s.Save(\"%s\")", "%s.Save \"%s\"">(Code{m_Frame.variableName}, Literal{path}));
  // Cleared only after a successful save; a cancelled dialog or a failed write returns earlier and
  // leaves the frame marked as modified.
  m_Frame.modified = 0;
  Ctrl(kFileName).SetText(path);
}

// ---- Matching page -------------------------------------------------------------

YAccYMatchMatchPage::YAccYMatchMatchPage(YAccApp& app, YAccYMatchFrame& frame)
    : YAccToolPage(app, MatchTemplate(), frame.Caption(), kAnyImage), m_Frame(frame) {}

void YAccYMatchMatchPage::InitPage() {
  // An item's position is the mode's value: the handler stores the position, and ApplyParameters
  // casts it to the library's enumeration and uses it as an index into kModes. All these orders
  // must stay the same; this holds for the contrast list as well.
  for (const char* s : {"Standard", "Offset Normalized", "Gain Normalized", "Normalized"})
    Ctrl(kCorrelation).AddItem(s);
  for (const char* s : {"Normal", "Inverse", "Any"}) Ctrl(kContrast).AddItem(s);
  Ctrl(kMaxPositionsSpin).SetRange(1, 32000);
  Ctrl(kMaxInitialSpin).SetRange(0, 32000);
  for (ui::CtrlId id : {kFinalReduction, kMaxPositions, kMaxInitial}) SetUIntFilter(Ctrl(id));
  SetFinalReductionRange();
  const std::pair<ui::CtrlId, const char*> tips[] = {{kMaxPositions, "Maximum number of Matches"},
                                                     {kMaxInitial, "Maximum number of initial Matches"},
                                                     {kMinScore, "Minimum Score"},
                                                     {kMinAngle, "Minimum Angle"},
                                                     {kMaxAngle, "Maximum Angle"},
                                                     {kMinScaleX, "Minimum Scale / Scale X"},
                                                     {kMaxScaleX, "Maximum Scale / Scale X"},
                                                     {kMinScaleY, "Minimum Scale Y"},
                                                     {kMaxScaleY, "Maximum Scale Y"},
                                                     {kFinalReduction, "Final Reduction"},
                                                     {kCorrelation, "Correlation Mode"},
                                                     {kIsotropic, "Isotropic Scale"},
                                                     {kAnisotropic, "Anisotropic Scale"},
                                                     {kInterpolate, "Sub Pixel Interpolate"}};
  for (const auto& t : tips) AddToolTip(t.first, t.second);

  On(kCorrelation, ui::Notice::SelChanged, [this](ui::Event&) {
    const int s = Ctrl(kCorrelation).Sel();
    // Any position outside 0 to 2 is taken as 3, so an empty selection (-1) gives "Normalized".
    // The contrast handler falls back to 0, "Normal", instead.
    m_Entered.correlation = s < 0 || s > 2 ? 3 : s;
    m_Frame.SetModified();
  });
  On(kContrast, ui::Notice::SelChanged, [this](ui::Event&) {
    const int s = Ctrl(kContrast).Sel();
    m_Entered.contrast = s == 1 || s == 2 ? s : 0;
    m_Frame.SetModified();
  });
  On(kIsotropic, ui::Notice::Clicked, [this](ui::Event&) {
    m_Entered.isotropic = 1;
    // Called after the member is set, because ApplyIsotropic reads m_Entered.isotropic and not the
    // radio buttons.
    ApplyIsotropic();
    m_Frame.SetModified();
  });
  On(kAnisotropic, ui::Notice::Clicked, [this](ui::Event&) {
    m_Entered.isotropic = 0;
    ApplyIsotropic();
    m_Frame.SetModified();
  });
  On(kInterpolate, ui::Notice::Clicked, [this](ui::Event&) {
    m_Entered.interpolate = Ctrl(kInterpolate).Check() ? 1 : 0;
    m_Frame.SetModified();
  });
  for (ui::CtrlId id : {kMinScore, kMinAngle, kMaxAngle, kMinScaleX, kMaxScaleX, kMinScaleY, kMaxScaleY}) {
    On(id, ui::Notice::Changed, [this](ui::Event&) { ReadRealFields(); });
  }
  On(kMaxPositions, ui::Notice::Changed,
     [this](ui::Event&) { ClampUnsigned(kMaxPositions, m_Entered.maxPositions, 1, 32000); });
  On(kMaxInitial, ui::Notice::Changed,
     [this](ui::Event&) { ClampUnsigned(kMaxInitial, m_Entered.maxInitial, 0, 32000); });
  On(kFinalReduction, ui::Notice::Changed, [this](ui::Event&) {
    // Asked anew at each edit, since learning or loading can change the number. With 4 reductions
    // the highest value accepted is 3. With none it is 0, and the test keeps the unsigned
    // subtraction from wrapping round.
    const unsigned n = m_Frame.Tool().GetNumReductions();
    ClampUnsigned(kFinalReduction, m_Entered.finalReduction, 0, n > 0 ? n - 1 : 0);
  });
  ReloadFromMatcher();
  // ReloadFromMatcher writes the fields only on a page that is already initialised, so they are
  // filled here.
  WriteFields();
  // The real spins step their edits by 0.1: angles -400 to 400, scales 0 to
  // 999.9 (percent). A step writes the edit, whose handler reads it.
  const ui::CtrlId realEdits[6] = {kMinAngle, kMaxAngle, kMinScaleX, kMaxScaleX, kMinScaleY, kMaxScaleY};
  // The edits, spins and values are parallel arrays: index i must mean the same bound in all
  // three. The two angles come first because `i < 2` chooses the range.
  const ui::CtrlId realSpins[6] = {kMinAngleSpin,  kMaxAngleSpin,  kMinScaleXSpin,
                                   kMaxScaleXSpin, kMinScaleYSpin, kMaxScaleYSpin};
  const float values[6] = {m_Applied.minAngle,  m_Applied.maxAngle,  m_Applied.minScaleX,
                           m_Applied.maxScaleX, m_Applied.minScaleY, m_Applied.maxScaleY};
  for (std::size_t i = 0; i < 6; ++i) {
    const ui::CtrlId edit = realEdits[i];
    const bool angle = i < 2;
    // The id is captured by value, as `edit` ends with each pass of the loop while the two
    // functions are called later.
    m_RealSpins[i].Init({[this, edit] { return Ctrl(edit).Text(); },
                         [this, edit](const std::string& text) { Ctrl(edit).SetText(text); }},
                        angle ? -400.0f : 0.0f, angle ? 400.0f : 999.9f, 1, 1, values[i]);
    // Only the sign of the delta counts, so one notice moves the value by a single step however
    // large the delta is.
    On(realSpins[i], ui::Notice::DeltaPos,
       [this, i](ui::Event& e) { e.result = m_RealSpins[i].OnDeltaPos(e.delta > 0 ? 1 : -1); });
  }
  m_Entered = m_Applied;  // as the matcher has them, whatever the fields' rounding
  UpdateAngleUnitLabel();
  Enable(m_Frame.LearnPage() != nullptr && m_Frame.LearnPage()->learntType != 3);
}

// An out-of-range number is not stored directly: the limit is written into the field, and the
// handler that this fires stores it. For Max Occurrences, 40000 beeps, becomes 32000 in the field,
// and the nested call keeps 32000. Text that is no number leaves the value alone.
void YAccYMatchMatchPage::ClampUnsigned(ui::CtrlId id, unsigned& value, unsigned low, unsigned high) {
  long long v = 0;
  if (!ReadUnsigned(Ctrl(id), v)) return;
  if (v < low || v > high) {
    ErrorBeep();
    v = v < low ? low : high;
    Ctrl(id).SetInt(v);  // fires this handler again with the clamped value
    return;
  }
  value = static_cast<unsigned>(v);
}

void YAccYMatchMatchPage::SetFinalReductionRange() {
  Ctrl(kFinalReductionSpin).SetRange(0, static_cast<int>(m_Frame.Tool().GetNumReductions()));
}

// All seven fields are read whichever one changed. Each passes its own present value as the
// fallback, so a half-typed field does not disturb the others.
void YAccYMatchMatchPage::ReadRealFields() {
  m_Entered.minScore = ReadReal(Ctrl(kMinScore), m_Entered.minScore);
  m_Entered.minAngle = ReadReal(Ctrl(kMinAngle), m_Entered.minAngle);
  m_Entered.maxAngle = ReadReal(Ctrl(kMaxAngle), m_Entered.maxAngle);
  m_Entered.minScaleX = ReadReal(Ctrl(kMinScaleX), m_Entered.minScaleX);
  m_Entered.maxScaleX = ReadReal(Ctrl(kMaxScaleX), m_Entered.maxScaleX);
  m_Entered.minScaleY = ReadReal(Ctrl(kMinScaleY), m_Entered.minScaleY);
  m_Entered.maxScaleY = ReadReal(Ctrl(kMaxScaleY), m_Entered.maxScaleY);
}

// Takes every search setting from the matcher, for a new page and after a model is loaded. Entered
// and applied values end up equal, so nothing taken over here is recorded as a change.
void YAccYMatchMatchPage::ReloadFromMatcher() {
  YMatch& m = m_Frame.Tool();
  Params p;
  p.correlation = static_cast<int>(m.GetCorrelationMode());
  p.contrast = static_cast<int>(m.GetContrastMode());
  p.isotropic = m.GetIsotropicScale() ? 1 : 0;
  p.interpolate = m.GetInterpolate() ? 1 : 0;
  p.finalReduction = m.GetFinalReduction();
  p.maxPositions = m.GetMaxPositions();
  p.maxInitial = m.GetMaxInitialPositions();
  p.minScore = m.GetMinScore();
  p.minAngle = m.GetMinAngle();
  p.maxAngle = m.GetMaxAngle();
  // The matcher works with factors and the page with percentages: 0.95 is held and shown as 95.
  // ApplyParameters divides by 100 on the way back.
  p.minScaleX = m.GetMinScaleX() * 100;
  p.maxScaleX = m.GetMaxScaleX() * 100;
  p.minScaleY = m.GetMinScaleY() * 100;
  p.maxScaleY = m.GetMaxScaleY() * 100;
  m_Entered = m_Applied = p;
  Ctrl(kCorrelation).SetSel(p.correlation);
  Ctrl(kContrast).SetSel(p.contrast);
  if (Initialised()) {
    WriteFields();
    // Writing the fields fires their handlers, which read the rounded texts into m_Entered, so the
    // exact values are put back. A score of 0.123456 is shown as 0.12346; without this line the
    // next search would set and record a score nobody typed.
    m_Entered = m_Applied = p;
  }
}

// While this runs, m_Entered is unreliable: each text written makes ReadRealFields read all seven
// fields, some of them still holding old text. Values are therefore taken from m_Applied, and the
// callers reset m_Entered afterwards.
void YAccYMatchMatchPage::WriteFields() {
  const Params p = m_Applied;
  Ctrl(kFinalReduction).SetInt(p.finalReduction);
  Ctrl(kMaxPositions).SetInt(p.maxPositions);
  Ctrl(kMaxInitial).SetInt(p.maxInitial);
  Ctrl(kMinScore).SetText(FixedText(p.minScore, 5));
  Ctrl(kMinAngle).SetText(FixedText(p.minAngle, 6));
  Ctrl(kMaxAngle).SetText(FixedText(p.maxAngle, 6));
  Ctrl(kMinScaleX).SetText(FixedText(p.minScaleX, 6));
  Ctrl(kMaxScaleX).SetText(FixedText(p.maxScaleX, 6));
  Ctrl(kMinScaleY).SetText(FixedText(p.minScaleY, 6));
  Ctrl(kMaxScaleY).SetText(FixedText(p.maxScaleY, 6));
  Ctrl(kIsotropic).SetCheck(p.isotropic);
  Ctrl(kAnisotropic).SetCheck(!p.isotropic);
  Ctrl(kInterpolate).SetCheck(p.interpolate);
  m_Entered.isotropic = p.isotropic;
  ApplyIsotropic();
}

// With isotropic scaling the X row stands for both axes, so the Y row is hidden and the label
// loses its "X". Hidden Y values are kept and come back with the anisotropic choice.
void YAccYMatchMatchPage::ApplyIsotropic() {
  const bool y = m_Entered.isotropic == 0;
  for (ui::CtrlId id : {kMinScaleY, kMaxScaleY, kMinScaleYSpin, kMaxScaleYSpin, kScaleYLabel}) Ctrl(id).Show(y);
  Ctrl(kScaleXLabel).SetText(y ? "Scale X (%)" : "Scale (%)");
}

void YAccYMatchMatchPage::UpdateAngleUnitLabel() {
  if (Has(kAngleLabel)) Ctrl(kAngleLabel).SetText(AngleUnitTitle());
}

void YAccYMatchMatchPage::SetSelectorEnabled(bool on) {
  for (ui::CtrlId id :
       {opctl::kSourceList, opctl::kSourceOpen, opctl::kSourceNew, opctl::kSourceNext, opctl::kSourcePrev}) {
    Ctrl(id).Enable(on);
  }
}

// Ties the image selector to the learnt pattern: a grey one lets only grey documents through, a
// colour one only colour, and with nothing learnt any image passes. Switching off a page that is
// not initialised just disables the selector and leaves the source and lists alone.
void YAccYMatchMatchPage::Enable(bool on) {
  if (!Initialised() && !on) {
    SetSelectorEnabled(false);
    return;
  }
  const int learnt = m_Frame.LearnPage() ? m_Frame.LearnPage()->learntType : 3;
  const int filter = learnt == 3 ? kAnyImage : learnt;
  m_Source.filter = filter;
  if (m_Source.doc && !PassesFilter(*m_Source.doc, filter)) {
    m_Source = ImageChoice{};
    // The fresh ImageChoice has lost the filter set above, so it is set again before
    // FillImageLists runs.
    m_Source.filter = filter;
    DrawThumbnail(false);
  }
  FillImageLists();
  SetSelectorEnabled(on);
}

// The source is compared before and after the base class updates the lists. If it was replaced or
// dropped, the rows on the Results page belong to another image and are cleared.
void YAccYMatchMatchPage::UpdateImageLists() {
  YAccImgDoc* before = m_Source.doc;
  YAccOperationDialog::UpdateImageLists();
  if (m_Source.doc != before) {
    if (YAccYMatchResultsPage* r = m_Frame.ResultsPage()) r->Clear();
  }
}

void YAccYMatchMatchPage::RedrawThumbnails(const YAccImgDoc* modified) {
  if (m_Source.doc == nullptr || m_Source.doc != modified) return;
  // The positions found belong to the old pixels. The document stops drawing them, and the zero
  // flag keeps OnActivated from bringing them back.
  m_Source.doc->SetMatchDisplay(0);
  m_Frame.displayFlag = 0;
  DrawThumbnail(false);
}

// Choosing the same document again keeps the found positions on display: they are switched off
// with the former source and on again at once. For a different document the flag is cleared and
// the result rows are removed.
void YAccYMatchMatchPage::OnSourceChanged(YAccImgDoc* former) {
  if (former && IsImageDocOpen(m_App, former)) former->SetMatchDisplay(0);
  const bool same = former != nullptr && former == m_Source.doc;
  m_Frame.displayFlag = same ? 1 : 0;
  if (same) m_Source.doc->SetMatchDisplay(1);
  if (!same) {
    if (YAccYMatchResultsPage* r = m_Frame.ResultsPage()) r->Clear();
  }
}

// Brings the matcher from the applied to the entered values, one setter per difference, and with
// `record` set writes the matching script lines. Both a search and a save go through here. It does
// not check that minimums lie below maximums; Execute does that before calling it.
bool YAccYMatchMatchPage::ApplyParameters(bool record) {
  YMatch& m = m_Frame.Tool();
  const Code name{m_Frame.variableName};
  // Both names refer to the members themselves. m_Applied must not change before the end, or later
  // comparisons would miss their differences.
  const Params& e = m_Entered;
  const Params& a = m_Applied;
  auto rec = [&](const RecordedLines& lines) {
    if (record) Record(lines);
  };
  // Only the script text goes through RecordedReal with a number of decimals; the matcher receives
  // the float as entered.
  auto real = [](float v, int decimals) { return Code{RecordedReal(v, decimals)}; };
  if (e.correlation != a.correlation) {
    static const Enumerator kModes[] = {{"Y_MATCH_STANDARD", "yMchStandard"},
                                        {"Y_MATCH_OFFSET_NORMALIZED", "yMchOffsetNormalized"},
                                        {"Y_MATCH_GAIN_NORMALIZED", "yMchGainNormalized"},
                                        {"Y_MATCH_NORMALIZED", "yMchNormalized"}};
    m.SetCorrelationMode(static_cast<Y_CORRELATION_MODE>(e.correlation));
    rec(RecordedCall<"%s.SetCorrelationMode(%s)", "%s.CorrelationMode = %s">(name, kModes[e.correlation]));
  }
  if (e.contrast != a.contrast) {
    static const Enumerator kModes[] = {{"MCH_CONTRAST_NORMAL", "yMchContrastNormal"},
                                        {"MCH_CONTRAST_INVERSE", "yMchContrastInverse"},
                                        {"MCH_CONTRAST_ANY", "yMchContrastAny"}};
    m.SetContrastMode(static_cast<MCH_CONTRAST_MODE>(e.contrast));
    rec(RecordedCall<"%s.SetContrastMode(%s)", "%s.ContrastMode = %s">(name, kModes[e.contrast]));
  }
  if (e.interpolate != a.interpolate) {
    m.SetInterpolate(e.interpolate);
    rec(RecordedCall<"%s.SetInterpolate(%s)", "%s.Interpolate = %s">(
        name, Enumerator{e.interpolate ? "TRUE" : "FALSE", e.interpolate ? "True" : "False"}));
  }
  if (e.finalReduction != a.finalReduction) {
    m.SetFinalReduction(e.finalReduction);
    rec(RecordedCall<"%s.SetFinalReduction(%d)", "%s.FinalReduction = %d">(name, e.finalReduction));
  }
  if (e.maxPositions != a.maxPositions) {
    m.SetMaxPositions(e.maxPositions);
    rec(RecordedCall<"%s.SetMaxPositions(%d)", "%s.MaxPositions = %d">(name, e.maxPositions));
  }
  if (e.maxInitial != a.maxInitial) {
    m.SetMaxInitialPositions(e.maxInitial);
    rec(RecordedCall<"%s.SetMaxInitialPositions(%d)", "%s.MaxInitialPositions = %d">(name, e.maxInitial));
  }
  if (e.minScore != a.minScore) {
    m.SetMinScore(e.minScore);
    rec(RecordedCall<"%s.SetMinScore((FLOAT32)%s)", "%s.MinScore = %s">(name, real(e.minScore, 2)));
  }
  if (e.minAngle != a.minAngle) {
    m.SetMinAngle(e.minAngle);
    rec(RecordedCall<"%s.SetMinAngle((FLOAT32)(%s))", "%s.MinAngle = %s">(name, real(e.minAngle, 1)));
  }
  if (e.maxAngle != a.maxAngle) {
    m.SetMaxAngle(e.maxAngle);
    rec(RecordedCall<"%s.SetMaxAngle((FLOAT32)(%s))", "%s.MaxAngle = %s">(name, real(e.maxAngle, 1)));
  }
  // The isotropic choice is never compared or set by itself. It shows only in which setters are
  // called: one scale for both axes, or X and Y separately.
  const bool iso = e.isotropic != 0;
  if (e.minScaleX != a.minScaleX) {
    if (iso) {
      // An entry of 95 reaches the matcher as 0.95. The script line keeps the percentage and
      // writes the division out.
      m.SetMinScale(e.minScaleX / 100);
      rec(RecordedCall<"%s.SetMinScale((FLOAT32)(%s / 100))", "%s.MinScale = %s / 100">(name, real(e.minScaleX, 2)));
    } else {
      m.SetMinScaleX(e.minScaleX / 100);
      rec(RecordedCall<"%s.SetMinScaleX((FLOAT32)(%s / 100))", "%s.MinScaleX = %s / 100">(name, real(e.minScaleX, 2)));
    }
  }
  // Always passed, so that the matcher's isotropic mode follows the page.
  if (iso) {
    m.SetMaxScale(e.maxScaleX / 100);
  } else {
    m.SetMaxScaleX(e.maxScaleX / 100);
  }
  if (e.maxScaleX != a.maxScaleX) {
    if (iso) {
      rec(RecordedCall<"%s.SetMaxScale((FLOAT32)(%s / 100))", "%s.MaxScale = %s / 100">(name, real(e.maxScaleX, 2)));
    } else {
      rec(RecordedCall<"%s.SetMaxScaleX((FLOAT32)(%s / 100))", "%s.MaxScaleX = %s / 100">(name, real(e.maxScaleX, 2)));
    }
  }
  if (!iso && e.minScaleY != a.minScaleY) {
    m.SetMinScaleY(e.minScaleY / 100);
    rec(RecordedCall<"%s.SetMinScaleY((FLOAT32)(%s / 100))", "%s.MinScaleY = %s / 100">(name, real(e.minScaleY, 2)));
  }
  if (!iso && e.maxScaleY != a.maxScaleY) {
    m.SetMaxScaleY(e.maxScaleY / 100);
    rec(RecordedCall<"%s.SetMaxScaleY((FLOAT32)(%s / 100))", "%s.MaxScaleY = %s / 100">(name, real(e.maxScaleY, 2)));
  }
  // From here on entered and applied agree, so a second call without edits passes on the maximum
  // scale and records nothing.
  m_Applied = m_Entered;
  return true;
}

// The bounds are checked before anything is touched, so a refused search leaves the matcher, the
// display and the old results as they were. After that the old results are hidden, the settings
// applied, the search run, and the new positions shown.
void YAccYMatchMatchPage::Execute() {
  if (!CheckSource()) return;
  ReadRealFields();
  const Params& e = m_Entered;
  const char* refusal = nullptr;
  // Only a minimum above its maximum is refused; equal bounds, such as 0 and 0 for a fixed angle,
  // pass. The first failed test gives the message, and in isotropic mode the Y bounds are not
  // looked at.
  if (e.minAngle > e.maxAngle) {
    refusal = "Minimum Angle must be inferior to Maximum Angle !!!";
  } else if (e.isotropic && e.minScaleX > e.maxScaleX) {
    refusal = "Minimum Scale must be inferior to Maximum Scale !!!";
  } else if (!e.isotropic && e.minScaleX > e.maxScaleX) {
    refusal = "Minimum Scale X must be inferior to Maximum Scale X !!!";
  } else if (!e.isotropic && e.minScaleY > e.maxScaleY) {
    refusal = "Minimum Scale Y must be inferior to Maximum Scale Y!!!";
  }
  if (refusal) {
    ErrorBox("Error while initializing operation !", refusal);
    return;
  }
  YAccImgDoc* doc = m_Source.doc;
  // Switched off before the matcher changes, so the document does not draw positions that are
  // being replaced. If the search fails, the display stays off and the list stays empty.
  doc->SetMatchDisplay(0);
  m_Frame.displayFlag = 0;
  if (YAccYMatchResultsPage* r = m_Frame.ResultsPage()) r->Clear();
  ApplyParameters(true);
  YMatch& m = m_Frame.Tool();
  StartTiming();
  if (doc->IsGrey()) {
    m.Match(static_cast<YROIBW8*>(m_Source.image));
  } else {
    m.Match(static_cast<YROIC24*>(m_Source.image));
  }
  StopTiming("Match");
  if (LibraryFailed("Error while performing Match !")) return;
  Record(RecordedCall<"%s.Match(&%s)", "%s.Match %s.Object">(Code{m_Frame.variableName}, Code{SourceName()}));
  // The flag and the document's display are set before RefreshViews, so that the redraw already
  // includes the new positions.
  m_Frame.displayFlag = 1;
  doc->SetMatchDisplay(1);
  if (YAccYMatchResultsPage* r = m_Frame.ResultsPage()) r->Refill();
  doc->RefreshViews();
  SetFinalReductionRange();
  m_Frame.SetModified();
}

// ---- Results page --------------------------------------------------------------

YAccYMatchResultsPage::YAccYMatchResultsPage(YAccApp& app, YAccYMatchFrame& frame)
    : YAccToolPage(app, ResultsTemplate(), frame.Caption(), kAnyImage), m_Frame(frame) {}

void YAccYMatchResultsPage::InitPage() {
  AddToolTip(kResults, "Matching Results");
  On(kResults, ui::Notice::SelChanged, [this](ui::Event&) {
    if (YAccYMatchMatchPage* p = m_Frame.MatchPage()) {
      // The selected row is offered through the frame's SelectedPosition, so a new selection calls
      // for a redraw of the searched image.
      if (p->Source().doc) p->Source().doc->RefreshViews();
    }
  });
  BuildColumns();
  // Set here by hand because Refill returns at once on a page that is not initialised, and
  // positions may already exist when the page is first opened.
  m_Initialised = true;
  Refill();
}

// The seven headings must keep the order of the values that Refill puts in each row. The angle
// heading carries the unit, which is why a unit change rebuilds the columns.
void YAccYMatchResultsPage::BuildColumns() {
  SetResultColumns(Ctrl(kResults),
                   {"Score", "Center X", "Center Y", AngleUnitTitle(), "Scale X (%)", "Scale Y (%)", "Interpolate"});
}

// Rows are added in the matcher's own order of positions, one for each. Scales are turned into
// percentages, so a factor of 1.05 reads 105.00. The sizes given to snprintf cut overlong numbers
// instead of overrunning the buffers.
void YAccYMatchResultsPage::Refill() {
  if (!Initialised()) return;
  YMatch& m = m_Frame.Tool();
  std::vector<std::vector<std::string>> rows;
  char buf[7][32];
  for (unsigned i = 0; i < m.GetNumPositions(); ++i) {
    const YMatchPosition& p = *m.GetPosition(i);
    std::snprintf(buf[0], sizeof buf[0], "%1.4f", static_cast<double>(p.m_f32Score));
    std::snprintf(buf[1], sizeof buf[1], "%1.2f", static_cast<double>(p.m_f32CenterX));
    std::snprintf(buf[2], sizeof buf[2], "%1.2f", static_cast<double>(p.m_f32CenterY));
    std::snprintf(buf[3], sizeof buf[3], "%3.3f", static_cast<double>(p.m_f32Angle));
    std::snprintf(buf[4], sizeof buf[4], "%3.2f", static_cast<double>(p.m_f32ScaleX) * 100);
    std::snprintf(buf[5], sizeof buf[5], "%3.2f", static_cast<double>(p.m_f32ScaleY) * 100);
    rows.push_back({buf[0], buf[1], buf[2], buf[3], buf[4], buf[5], p.m_bInterpolated ? "TRUE" : "FALSE"});
  }
  FillResultRows(Ctrl(kResults), std::move(rows));
}

void YAccYMatchResultsPage::Clear() {
  if (Initialised()) FillResultRows(Ctrl(kResults), {});
}

void YAccYMatchResultsPage::UpdateAngleUnitLabel() {
  if (!Initialised()) return;
  BuildColumns();
  Refill();
}

// -1 means no row, and also that the page has not been initialised.
int YAccYMatchResultsPage::SelectedRow() { return Initialised() ? Ctrl(kResults).Sel() : -1; }

// ---- Don't Care Areas page -----------------------------------------------------

YAccYMatchDontCarePage::YAccYMatchDontCarePage(YAccApp& app, YAccYMatchFrame& frame)
    : YAccToolPage(app, MatchDontCareTemplate(), frame.Caption(), kAnyImage), m_Frame(frame) {}

void YAccYMatchDontCarePage::InitPage() {
  m_Frame.areaMode = 1;
  Ctrl(toolctl::kAreaModeRadios[1]).SetCheck(1);
  // The radio's index is the area mode itself, from 1 to 12, and entry 0 of the array is not used
  // here. The mode is captured by value, since the loop variable is gone when the click comes.
  for (int mode = 1; mode <= 12; ++mode) {
    On(toolctl::kAreaModeRadios[mode], ui::Notice::Clicked, [this, mode](ui::Event&) { m_Frame.areaMode = mode; });
  }
  Ctrl(kThresholdSpin).SetRange(0, 255);
  Ctrl(kThresholdSpin).SetPos(static_cast<int>(m_Frame.dontCareThreshold));
  SetUIntFilter(Ctrl(kThreshold));
  Ctrl(kThreshold).SetInt(m_Frame.dontCareThreshold);
  Ctrl(kUndo).Enable(false);
  AddToolTip(kThreshold, "Don't care Threshold");
  AddToolTip(opctl::kExecute, "Execute Operation");
  On(kThreshold, ui::Notice::Changed, [this](ui::Event&) {
    long long v = 0;
    if (!ReadUnsigned(Ctrl(kThreshold), v)) return;
    if (v > 255) {
      ErrorBeep();
      // Writing 255 fires this handler again, and that second run stores the value and moves the
      // spin. Typing 300 thus beeps once and ends as 255.
      Ctrl(kThreshold).SetInt(255);
      return;
    }
    m_Frame.dontCareThreshold = static_cast<unsigned>(v);
    // The spin has to follow the field, because CheckAreas reads the threshold from the spin's
    // position.
    Ctrl(kThresholdSpin).SetPos(static_cast<int>(v));
  });
  On(kUndo, ui::Notice::Clicked, [this](ui::Event&) { m_Frame.RemoveDontCareAreas(false); });
  // Areas are added outside this page's own handlers, so the Undo button and the threshold are
  // checked again on the page's events.
  OnAny([this](ui::Event&) { CheckAreas(); });
}

// Learn paints the areas with 0, so as soon as an area exists a threshold of 0 is raised to 1,
// just above that black. Writing the 1 fires the field's handler, which updates the frame and the
// spin, so the next check finds nothing to do. It does nothing without a source or while the
// application is closing.
void YAccYMatchDontCarePage::CheckAreas() {
  YAccYMatchLearnPage* learn = m_Frame.LearnPage();
  if (!Initialised() || learn == nullptr || learn->Source().doc == nullptr || m_App.Closing()) return;
  const bool any = !m_Frame.dontCareAreas.empty();
  Ctrl(kUndo).Enable(any);
  if (any && Ctrl(kThresholdSpin).Pos() == 0) Ctrl(kThreshold).SetInt(1);
}

// The areas are shown on the Learning page's source, as this page has none of its own.
void YAccYMatchDontCarePage::OnSetActive() {
  YAccYMatchLearnPage* learn = m_Frame.LearnPage();
  if (learn && learn->Source().doc) learn->Source().doc->SetMatchDontCareDisplay(1);
  Ctrl(kUndo).Enable(!m_Frame.dontCareAreas.empty());
}

bool YAccYMatchDontCarePage::OnKillActive() {
  YAccYMatchLearnPage* learn = m_Frame.LearnPage();
  if (learn && learn->Source().doc && IsImageDocOpen(m_App, learn->Source().doc)) {
    learn->Source().doc->SetMatchDontCareDisplay(0);
  }
  return true;
}

void YAccYMatchDontCarePage::Execute() {
  if (YAccYMatchLearnPage* learn = m_Frame.LearnPage()) learn->Learn();
}

// ---- frame ---------------------------------------------------------------------

YAccYMatchFrame::YAccYMatchFrame(YAccApp& app) : YAccToolFrame(app, 32923, kMatchPageWidth, kPageHeight) {
  // These agree with the starting texts "64" and "0" in the page templates. They are set straight
  // on the matcher, with no script lines.
  m_Match.SetMinReducedArea(64);
  m_Match.SetDontCareThreshold(0);
}

// The order is part of the contract: SelectedPosition tests for page 2, and the Learning page's
// OnSourceChanged tests for pages 0 and 3. Moving or inserting a page means changing those numbers
// too.
std::vector<YAccToolFrame::PageSpec> YAccYMatchFrame::MakePages() {
  return {
      {"Learning", [this] { return std::make_unique<YAccYMatchLearnPage>(m_App, *this); }},
      {"Matching", [this] { return std::make_unique<YAccYMatchMatchPage>(m_App, *this); }},
      {"Results", [this] { return std::make_unique<YAccYMatchResultsPage>(m_App, *this); }},
      {"Don't Care Areas", [this] { return std::make_unique<YAccYMatchDontCarePage>(m_App, *this); }},
  };
}

// Gives both scripts their declaration of the variable that the recorded calls later use by name,
// and asks for the matching include on the C++ side.
void YAccYMatchFrame::RecordDeclaration() {
  m_App.Declare(
      CppInclude::Match,
      RecordedText<"YMatch %s;  // YMatch class instance", "'%s (YMatch) YMatch object instance">(Code{variableName}));
}

// A position counts as selected only while the Results page is in front; on the other pages the
// answer is -1 even if a row is still marked.
int YAccYMatchFrame::SelectedPosition() {
  if (ActivePage() != 2) return -1;
  YAccYMatchResultsPage* r = ResultsPage();
  return r ? r->SelectedRow() : -1;
}

void YAccYMatchFrame::SaveModel() {
  if (YAccYMatchLearnPage* p = LearnPage()) p->SaveModelAs();
}

void YAccYMatchFrame::OnClosed() {
  // Done first, so that events arriving during the closing make CheckAreas return at once.
  if (YAccYMatchDontCarePage* p = DontCarePage()) p->MarkNotInitialised();
  if (YAccYMatchMatchPage* p = MatchPage()) {
    // The searched and the learnt image can be different documents, so each is cleaned up
    // separately, and only if it is still open.
    if (p->Source().doc && IsImageDocOpen(m_App, p->Source().doc)) p->Source().doc->SetMatchDisplay(0);
  }
  if (YAccYMatchLearnPage* p = LearnPage()) {
    YAccImgDoc* doc = p->Source().doc;
    if (doc && IsImageDocOpen(m_App, doc)) {
      doc->SetMatchDisplay(0);
      doc->SetMatchDontCareDisplay(0);
    }
  }
  dontCareAreas.clear();
}

// Puts the positions back on the searched image when the frame comes to the front. displayFlag is
// 1 after a successful search and 0 once the image has been modified or replaced, or the model
// saved.
void YAccYMatchFrame::OnActivated() {
  YAccYMatchMatchPage* p = MatchPage();
  if (p && p->Source().doc && IsImageDocOpen(m_App, p->Source().doc)) p->Source().doc->SetMatchDisplay(displayFlag);
}

// The areas belong to the Learning page's source. Callers must expect null: there may be no page,
// no source, or a source that has been closed.
YAccImgDoc* YAccYMatchFrame::AreaDocument() {
  YAccYMatchLearnPage* p = LearnPage();
  YAccImgDoc* doc = p ? p->Source().doc : nullptr;
  return doc && IsImageDocOpen(m_App, doc) ? doc : nullptr;
}

// Stores a function that builds a new frame for the Match slot. The string argument is unnamed
// because this tool makes no use of it.
void RegisterMatchTool(YAccApp& app) {
  app.toolFactories.single[static_cast<std::size_t>(ToolSlot::Match)] =
      [](YAccApp& a, const std::string&) -> std::unique_ptr<YAccToolWindow> {
    return std::make_unique<YAccYMatchFrame>(a);
  };
}

}  // namespace lumarix::frontend
