// The blob tool's analysing / sorting page and its object selection page.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "YError.h"
#include "YImage.h"
#include "YObject.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/OperationChoices.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "toolsheets/blob/BlobTool.h"

namespace lumarix::frontend {

using namespace blobctl;
using opchoice::IsImageDocOpen;
using ui::Kind;

namespace {

// Works on objects already held in the coded image: computes their features and statistics, sorts
// them by a feature, and selects them by feature or by position. Each page builds its controls
// from a template, lets notice handlers keep the controls and stored choices in step, and acts in
// Execute. There the main library call is timed and checked, and its C++ and Visual Basic lines
// are recorded only once it has succeeded. CommonEnding then marks the document and workspace
// modified. A selection also clears the analysis page's computed flags. Combo rows index the
// feature and option tables directly, so their orders must agree.
constexpr int kAnalysePageW = 330, kAnalysePageH = 230;

ui::DialogTemplate AnalyseTemplate() {
  ui::DialogTemplate t{216, "Objects Analysing / Sorting", {0, 0, kAnalysePageW, kAnalysePageH}, {}};
  t.controls = StandardOperationControls(kWithInsertIntoScript | kWithExecute, 8, 6, 140, kAnalysePageH - 4);
  // The two mode buttons follow each other so that they form one group.
  t.controls.push_back({kCalculation, Kind::Radio, "Feature Calculation", {8, 6, 140, 10}, ui::kStyleGroup});
  t.controls.push_back({kSorting, Kind::Radio, "Objects Sorting", {170, 6, 140, 10}});
  t.controls.push_back({0, Kind::Group, "Features to be Calculated", {8, 18, 150, 130}});
  t.controls.push_back({kFeatureList, Kind::List, "", {14, 30, 138, 112}, ui::kStyleBorder});
  t.controls.push_back({kRange, Kind::Check, "Calculate feature(s) range", {8, 152, 150, 10}});
  t.controls.push_back({kAverage, Kind::Check, "Calculate feature(s) average", {8, 164, 150, 10}});
  t.controls.push_back({kDeviation, Kind::Check, "Calculate feature(s) deviation", {8, 176, 150, 10}});
  t.controls.push_back({0, Kind::Group, "Feature", {170, 18, 150, 34}});
  t.controls.push_back({kSortFeature, Kind::Combo, "", {176, 32, 138, 100}});
  t.controls.push_back({0, Kind::Group, "Sort Order", {170, 58, 150, 40}});
  t.controls.push_back({kAscending, Kind::Radio, "Sort Ascending", {176, 70, 120, 10}, ui::kStyleGroup});
  t.controls.push_back({kDescending, Kind::Radio, "Sort Descending", {176, 84, 120, 10}});
  return t;
}

// A drawing option with the feature ids it depends on. Lists shorter than five are filled up with
// 0, which EnableGraphics skips, so 0 cannot stand here for a required feature.
struct GraphicNeed {
  YAccObjDrawingOptionsPage::Graphic graphic;
  short ids[5];
};
// The centroid graphic needs features 27 and 28, leaving three filler zeros, while the Feret
// graphic uses all five places. A graphic that depends on a sixth feature would need a wider ids
// array.
constexpr GraphicNeed kGraphicNeeds[] = {
    {YAccObjDrawingOptionsPage::kLimit, {7, 8, 9, 10, 0}},
    {YAccObjDrawingOptionsPage::kLimit45, {11, 12, 13, 14, 0}},
    {YAccObjDrawingOptionsPage::kLimit22, {31, 32, 33, 34, 0}},
    {YAccObjDrawingOptionsPage::kLimit68, {35, 36, 37, 38, 0}},
    {YAccObjDrawingOptionsPage::kEllipse, {24, 25, 26, 0, 0}},
    {YAccObjDrawingOptionsPage::kCentroid, {27, 28, 0, 0, 0}},
    {YAccObjDrawingOptionsPage::kGravity, {5, 6, 0, 0, 0}},
    {YAccObjDrawingOptionsPage::kFeret, {43, 44, 45, 46, 47}},
};

}  // namespace

// ---------------------------------------------------------------- analysis

YAccObjAnalyseSortPage::YAccObjAnalyseSortPage(YAccObjectFrame& frame)
    : BlobPage(frame, AnalyseTemplate(), 0, kAnyImage) {
  // No figure in m_Stats may count as computed before AnalyseGroup has filled it.
  ResetStatistics();
  // Enables the controls of one mode and disables those of the other. The handlers below capture
  // this lambda by value, because the local variable is gone once the constructor returns.
  auto mode = [this](bool calculation) {
    Ctrl(kAscending).Enable(!calculation);
    Ctrl(kDescending).Enable(!calculation);
    Ctrl(kSortFeature).Enable(!calculation);
    Ctrl(kFeatureList).Enable(calculation);
  };
  // The two modes' radio buttons stand apart in the template: each clears the other.
  On(kCalculation, ui::Notice::Clicked, [this, mode](ui::Event&) {
    // A notice that finds the button unchecked changes nothing, so only the button that has just
    // been chosen clears its partner and switches the mode.
    if (Ctrl(kCalculation).Check() == 0) return;
    Ctrl(kSorting).SetCheck(0);
    mode(true);
  });
  On(kSorting, ui::Notice::Clicked, [this, mode](ui::Event&) {
    if (Ctrl(kSorting).Check() == 0) return;
    Ctrl(kCalculation).SetCheck(0);
    mode(false);
  });
  On(kDeviation, ui::Notice::Clicked, [this](ui::Event&) {
    // The deviation call delivers the average along with the deviation, so checking one checks the
    // other. This works one way only: clearing the deviation leaves the average box as it is.
    if (Ctrl(kDeviation).Check() != 0) Ctrl(kAverage).SetCheck(1);
  });
  On(kFeatureList, ui::Notice::SelChanged, [this](ui::Event& e) {
    // Only a row picked by the user counts as a choice; selections made by code leave m_Selected
    // alone. The list is rebuilt from the current row, so this handler leaves at most one entry in
    // it.
    if (e.origin != ui::Origin::User) return;
    const int sel = Ctrl(kFeatureList).Sel();
    m_Selected.clear();
    if (sel >= 0) m_Selected.push_back(sel);
  });
  On(kSortFeature, ui::Notice::SelChanged, [this](ui::Event&) {
    const int sel = Ctrl(kSortFeature).Sel();
    // The combo row is used as an index into BlobFeatures(), so "no selection" (negative) and rows
    // past the table must be turned away before the lookup.
    if (sel < 0 || sel >= kBlobFeatureCount) return;
    const BlobFeature& f = BlobFeatures()[static_cast<std::size_t>(sel)];
    // The id serves the library call, and the two spellings serve the recorded C++ and Visual
    // Basic lines. Execute also takes an empty sortCpp to mean that no feature has been chosen.
    sortFeature = f.id;
    sortCpp = f.cpp;
    sortVb = f.vb;
  });
  On(kAscending, ui::Notice::Clicked, [this](ui::Event&) { sortOrder = 0; });
  On(kDescending, ui::Notice::Clicked, [this](ui::Event&) { sortOrder = 1; });
}

void YAccObjAnalyseSortPage::OnInitDialog() {
  YAccOperationDialog::OnInitDialog();
  // Both lists are filled from the same table in table order. Row numbers are later used as
  // indexes into BlobFeatures(), so sorting or filtering either list would make Execute work on
  // the wrong feature.
  for (const BlobFeature& f : BlobFeatures()) {
    Ctrl(kFeatureList).AddItem(f.label, static_cast<std::uintptr_t>(f.id));
    Ctrl(kSortFeature).AddItem(f.label, static_cast<std::uintptr_t>(f.id));
  }
  Ctrl(kFeatureList).SetSel(0);
  Ctrl(kSortFeature).SetSel(0);
  Ctrl(kCalculation).SetCheck(1);
  Ctrl(kAscending).SetCheck(1);
  // The page opens in calculation mode, so the sorting controls are put by hand into the state
  // that the mode handler would give them.
  Ctrl(kAscending).Enable(false);
  Ctrl(kDescending).Enable(false);
  Ctrl(kSortFeature).Enable(false);
  AddToolTip(kCalculation, "Perform Objects Analysis");
  AddToolTip(kSorting, "Perform Objects Sorting");
  AddToolTip(kFeatureList, "Feature(s) to be Calculated");
  AddToolTip(kSortFeature, "Feature to Sort On");
  AddToolTip(kAscending, "Perform Ascending Sort");
  AddToolTip(kDescending, "Perform Descending Sort");
  m_Initialised = true;
}

void YAccObjAnalyseSortPage::ResetStatistics() {
  for (YAccObjStatistics& s : m_Stats) {
    // Only the flags are cleared. The old figures stay in the entry and mean nothing until the
    // matching flag is set again.
    s.averageComputed = s.deviationComputed = s.minimumComputed = s.maximumComputed = 0;
  }
}

void YAccObjAnalyseSortPage::Execute() {
  // The sorting button alone decides the branch; anything else is treated as a calculation. Both
  // branches check their input before calling the library, so a missing choice leaves the objects
  // and the script as they were.
  if (Ctrl(kSorting).Check() != 0) {
    if (sortCpp.empty()) {
      ErrorBox("Error while initializing operation !", "You must select a Feature !!!");
      return;
    }
    StartTiming();
    const short r = ObjSortObjectsUsingFeature(Coded(), static_cast<OBJECT_FEATURES>(sortFeature),
                                               static_cast<SORT_OPTIONS>(sortOrder));
    // A failed sort leaves here, before the script line is recorded and before the document is
    // marked modified.
    if (!Succeeded(r, "Error while performing ObjSortObjectsUsingFeature operation !")) return;
    StopTiming("ObjSortObjectsUsingFeature");
    // sortOrder is 0 for ascending and 1 for descending. The same number goes to the library as a
    // SORT_OPTIONS value, so these names must stay in line with that enumeration.
    const char* cppOrder = sortOrder == 0 ? "OBJ_SORT_ASCENDING" : "OBJ_SORT_DESCENDING";
    const char* vbOrder = sortOrder == 0 ? "yObjSortAscending" : "yObjSortDescending";
    Record(RecordedCall<"%s.SortObjectsUsingFeature(%s, %s)", "%s.SortObjectsUsingFeature %s, %s">(
        Code{Name()}, Enumerator{sortCpp, sortVb}, Enumerator{cppOrder, vbOrder}));
    CommonEnding();
    return;
  }
  if (m_Selected.empty()) {
    ErrorBox("Error while initializing operation !", "You must select at least one Feature to be Calculated!!!");
    return;
  }
  // Works on a copy, so the stored selection keeps its order. Duplicates are removed after sorting
  // because std::unique drops only neighbouring equal entries: 4, 2, 4 becomes 2, 4.
  std::vector<int> rows = m_Selected;
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // At most 48 features are handled in one run. As the rows are sorted by now, the ones dropped
  // are those furthest down the list.
  if (rows.size() > 48) rows.resize(48);
  // The library call takes ten features at a time. With 23 rows the loop starts at 0, 10 and 20
  // and handles groups of 10, 10 and 3.
  for (std::size_t first = 0; first < rows.size(); first += 10) {
    // Every group starts from zeros, so a short group passes 0 in its unused places instead of ids
    // left over from the group before.
    short ids[10] = {};
    const int n = static_cast<int>(std::min<std::size_t>(10, rows.size() - first));
    for (int i = 0; i < n; ++i) ids[i] = BlobFeatures()[static_cast<std::size_t>(rows[first + i])].id;
    AnalyseGroup(ids, n);
    // Runs after each group, since a graphic may need features that were computed in different
    // groups.
    EnableGraphics();
  }
  CommonEnding();
}

// Analyses one group of n features, records it, then computes the statistics asked for on each of
// them. The array must hold ten entries even when n is smaller, because all ten are passed on. The
// first n ids must come from the feature table, as the lookups below are dereferenced without a
// test.
void YAccObjAnalyseSortPage::AnalyseGroup(const short* ids, int n) {
  YCodedImage* c = Coded();
  StartTiming();
  const short r = ObjAnalyseObjects(c, ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6], ids[7], ids[8], ids[9]);
  // On failure nothing is recorded and no statistic is computed or flagged for this group.
  if (!Succeeded(r, "Error while performing ObjAnalyseObjects operation !")) return;
  StopTiming("ObjAnalyseObjects");
  const std::string& name = Name();
  // One C++ call with every feature of the group, one Visual Basic call per feature.
  std::string features;
  // The separator goes before every name but the first, so three features give "A, B, C" with no
  // comma left at the end.
  for (int i = 0; i < n; ++i) features += std::string(i ? ", " : "") + FindBlobFeature(ids[i])->cpp;
  // The empty second half keeps this line out of the Visual Basic script, which gets its own lines
  // from the loop that follows.
  Record({RecordedCpp<"%s.AnalyseObjects(%s)">(Code{name}, Code{features}), {}});
  for (int i = 0; i < n; ++i) {
    const BlobFeature& f = *FindBlobFeature(ids[i]);
    Record(RecordedCall<"", "%s.AnalyseObjects %s", "YCodedImage">(Code{name}, Enumerator{f.cpp, f.vb}));
  }
  // The boxes are read once, so every feature of the group gets the same set of statistics.
  const bool average = Ctrl(kAverage).Check() != 0;
  const bool deviation = Ctrl(kDeviation).Check() != 0;
  const bool range = Ctrl(kRange).Check() != 0;
  for (int i = 0; i < n; ++i) {
    const BlobFeature& f = *FindBlobFeature(ids[i]);
    // Statistics are filed under the feature's id, not its row in the list, so each id in the
    // feature table must be a valid index into m_Stats.
    YAccObjStatistics& s = m_Stats[static_cast<std::size_t>(f.id)];
    const auto feature = static_cast<OBJECT_FEATURES>(f.id);
    const Enumerator fe{f.cpp, f.vb};
    // One call fills both the average and the deviation, which is why the average has no call of
    // its own in this branch.
    if (deviation) {
      ObjFeatureDeviation(c, feature, s.average, s.deviation);
      s.deviationComputed = 1;
      // The average is written in any case here, but it is marked as computed only when the user
      // asked for it too.
      if (average) s.averageComputed = 1;
      Record({ScriptVariable::Variance, ScriptVariable::Average},
             RecordedCall<"%s.FeatureVariance(%s, f32Average, f32Variance)",
                          "%s.FeatureVariance %s, sngAverage, sngVariance">(Code{Name()}, fe));
    } else if (average) {
      c->FeatureAverage(feature, s.average);
      s.averageComputed = 1;
      Record({ScriptVariable::Average},
             RecordedCall<"%s.FeatureAverage(%s, f32Average)", "%s.FeatureAverage %s, sngAverage">(Code{Name()}, fe));
    }
    // The range does not depend on the choice above: it can be computed alone or along with the
    // average or the deviation.
    if (range) {
      c->FeatureMaximum(feature, s.maximum);
      c->FeatureMinimum(feature, s.minimum);
      s.minimumComputed = s.maximumComputed = 1;
      // The range's two variables are declared with the average's.
      Record({ScriptVariable::Average, ScriptVariable::FeatureMaximum, ScriptVariable::FeatureMinimum},
             RecordedCall<"%s.FeatureMaximum(%s, f32Maximum)", "%s.FeatureMaximum %s, sngMaximum">(Code{Name()}, fe));
      Record(RecordedCall<"%s.FeatureMinimum(%s, f32Minimum)", "%s.FeatureMinimum %s, sngMinimum">(Code{Name()}, fe));
    }
  }
}

// Looks at the features the coded image now holds, not at those just requested, so results of
// earlier runs count as well. It only enables graphics and never disables one.
void YAccObjAnalyseSortPage::EnableGraphics() {
  YCodedImage* c = Coded();
  for (const GraphicNeed& need : kGraphicNeeds) {
    bool all = true;
    for (short id : need.ids) {
      // One missing feature is enough to leave the graphic alone: with 27 present but 28 absent,
      // the centroid is not enabled.
      if (id != 0 && c->GetFeatPtrByNum(id) == nullptr) all = false;
    }
    if (all) m_Frame.EnableGraphic(need.graphic);
  }
}

void YAccObjAnalyseSortPage::CommonEnding() {
  // The coded document can be absent. In that case only the drawing options and the workspace flag
  // are updated.
  if (YAccCImgDoc* doc = m_Frame.CodedDoc()) {
    doc->SetModifiedFlag(true);
    doc->SetObjectTool(static_cast<short>(m_Frame.Slot()));
  }
  // Comes after EnableGraphics in the calculation path, so graphics that have just become
  // available are covered when the options are applied.
  m_Frame.ApplyDrawingOptions();
  SetWorkspaceModified(m_App, 1);
}

// ---------------------------------------------------------------- selection

namespace {

// One row of the feature selection combo. The three flags say which inputs the operation uses: the
// handler locks the others, and ExecuteByFeature neither requires nor reads an unused limit.
struct SelType {
  const char* label;
  int code;
  const char* cpp;
  const char* vb;
  bool minimum, maximum, feature;
};
// The row number and the code are different things: the last row has index 8 but code 9. Use the
// combo's row to index this table, and pass only the code to the library.
constexpr SelType kSelTypes[] = {
    {"Insert All", 0, "OBJ_INSERT_ALL", "yObjInsertAll", false, false, false},
    {"Insert Greater or Equal", 1, "OBJ_INSERT_GREATER_OR_EQUAL", "yObjInsertGreaterOrEqual", true, false, true},
    {"Insert Lesser or Equal", 2, "OBJ_INSERT_LESSER_OR_EQUAL", "yObjInsertLesserOrEqual", false, true, true},
    {"Insert Range", 3, "OBJ_INSERT_RANGE", "yObjInsertRange", true, true, true},
    {"Remove All", 4, "OBJ_REMOVE_ALL", "yObjRemoveAll", false, false, false},
    {"Remove Greater or Equal", 5, "OBJ_REMOVE_GREATER_OR_EQUAL", "yObjRemoveGreaterOrEqual", true, false, true},
    {"Remove Lesser or Equal", 6, "OBJ_REMOVE_LESSER_OR_EQUAL", "yObjRemoveLesserOrEqual", false, true, true},
    {"Remove Range", 7, "OBJ_REMOVE_RANGE", "yObjRemoveRange", true, true, true},
    {"Remove Out Of Range", 9, "OBJ_REMOVE_OUT_OF_RANGE", "yObjRemoveOutOfRange", true, true, true},
};

// One row of the position selection combo. The code belongs to one of two library enumerations, so
// it does not identify the operation by itself.
struct PosOp {
  const char* label;
  int code;
  const char* cpp;
  const char* vb;
};
// Codes repeat: "Insert All" and "Insert In" are both 0, "Remove All" and "Remove Touch" both 4.
// ExecuteByPosition therefore tells the two All rows apart by their C++ names. Those rows need no
// Visual Basic name, as their recorded calls take no argument.
constexpr PosOp kPosOps[] = {
    {"Insert All", 0, "OBJ_INSERT_ALL", ""},
    {"Insert In", 0, "OBJ_INSERT_IN", "yObjInsertIn"},
    {"Insert Touch", 1, "OBJ_INSERT_TOUCH", "yObjInsertTouch"},
    {"Insert Out", 2, "OBJ_INSERT_OUT", "yObjInsertOut"},
    {"Remove All", 4, "OBJ_REMOVE_ALL", ""},
    {"Remove In", 3, "OBJ_REMOVE_IN", "yObjRemoveIn"},
    {"Remove Touch", 4, "OBJ_REMOVE_TOUCH", "yObjRemoveTouch"},
    {"Remove Out", 5, "OBJ_REMOVE_OUT", "yObjRemoveOut"},
    {"Remove Border", 6, "OBJ_REMOVE_BORDER", "yObjRemoveBorder"},
};

ui::DialogTemplate SelectTemplate() {
  ui::DialogTemplate t{213, "Objects Selection", {0, 0, kAnalysePageW, kAnalysePageH}, {}};
  t.controls = StandardOperationControls(kWithInsertIntoScript | kWithExecute, 8, 6, 140, kAnalysePageH - 4);
  t.controls.push_back({kByFeature, Kind::Radio, "Select Using Feature", {8, 6, 140, 10}, ui::kStyleGroup});
  t.controls.push_back({kByPosition, Kind::Radio, "Select Using Position", {170, 6, 140, 10}});
  t.controls.push_back({0, Kind::Static, "Feature", {8, 20, 60, 8}});
  t.controls.push_back({kSelFeature, Kind::Combo, "", {8, 30, 150, 100}});
  t.controls.push_back({0, Kind::Group, "Levels for Selection", {8, 48, 150, 44}});
  t.controls.push_back({0, Kind::Static, "Minimum", {14, 60, 40, 8}});
  t.controls.push_back({kMinimum, Kind::Edit, "0", {60, 58, 80, 12}, ui::kStyleBorder});
  t.controls.push_back({0, Kind::Static, "Maximum", {14, 76, 40, 8}});
  t.controls.push_back({kMaximum, Kind::Edit, "10000", {60, 74, 80, 12}, ui::kStyleBorder});
  t.controls.push_back({0, Kind::Static, "Selection Type", {8, 98, 80, 8}});
  t.controls.push_back({kFeatureType, Kind::Combo, "", {8, 108, 150, 100}});
  const struct {
    const char* label;
    ui::CtrlId edit, spin;
  } rows[] = {{"Origin X", kOrgX, kOrgXSpin},
              {"Origin Y", kOrgY, kOrgYSpin},
              {"Width", kWidth, kWidthSpin},
              {"Height", kHeight, kHeightSpin}};
  // Each row moves down by 16, giving tops of 22, 38, 54 and 70. The selection type label at 90 is
  // placed by hand, so a further row would run into it.
  int y = 22;
  for (const auto& r : rows) {
    t.controls.push_back({0, Kind::Static, r.label, {170, y + 2, 50, 8}});
    t.controls.push_back({r.edit, Kind::Edit, "0", {226, y, 50, 12}, ui::kStyleBorder});
    // The spin names its edit as its buddy, which must therefore belong to the same row.
    t.controls.push_back({r.spin, Kind::Spin, "", {277, y, 10, 12}, ui::kStyleSetBuddyInt, r.edit});
    y += 16;
  }
  t.controls.push_back({0, Kind::Static, "Selection Type", {170, 90, 80, 8}});
  t.controls.push_back({kPositionType, Kind::Combo, "", {170, 100, 150, 100}});
  t.controls.push_back({0, Kind::Static, "Nb selected objects", {170, 150, 80, 8}});
  t.controls.push_back({kNbSelected, Kind::Edit, "0", {250, 148, 60, 12}, ui::kStyleBorder | ui::kStyleReadOnly});
  return t;
}

// The decimal value of a text as the edits hold it (0 when empty).
long ParseLong(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

}  // namespace

YAccObjSelectFeatPage::YAccObjSelectFeatPage(YAccObjectFrame& frame) : BlobPage(frame, SelectTemplate(), 0, kAnyImage) {
  On(kByFeature, ui::Notice::Clicked, [this](ui::Event&) {
    if (Ctrl(kByFeature).Check() == 0) return;
    Ctrl(kByPosition).SetCheck(0);
    FeatureMode(true);
  });
  On(kByPosition, ui::Notice::Clicked, [this](ui::Event&) {
    if (Ctrl(kByPosition).Check() == 0) return;
    Ctrl(kByFeature).SetCheck(0);
    FeatureMode(false);
  });
  On(kFeatureType, ui::Notice::SelChanged, [this](ui::Event&) {
    const int sel = Ctrl(kFeatureType).Sel();
    // A negative row means no selection and must not reach the table lookup.
    if (sel < 0) return;
    const SelType& t = kSelTypes[sel];
    Ctrl(kMinimum).SetReadOnly(!t.minimum);
    Ctrl(kMaximum).SetReadOnly(!t.maximum);
    Ctrl(kSelFeature).Enable(t.feature);
  });
  // The four edits share one handler and tell it which of them changed. The id is captured by
  // value because the loop variable does not outlive the loop.
  for (ui::CtrlId id : {kOrgX, kOrgY, kWidth, kHeight}) {
    On(id, ui::Notice::Changed, [this, id](ui::Event&) { OnPositionEdit(id); });
  }
}

void YAccObjSelectFeatPage::OnInitDialog() {
  YAccOperationDialog::OnInitDialog();
  Ctrl(kByFeature).SetCheck(1);
  FeatureMode(true);
  // The source may not be known when the page opens. This flag makes the first switch to position
  // mode read the image size again.
  m_LimitsPending = true;
  for (const BlobFeature& f : BlobFeatures()) Ctrl(kSelFeature).AddItem(f.label, static_cast<std::uintptr_t>(f.id));
  Ctrl(kSelFeature).SetSel(0);
  for (const SelType& t : kSelTypes) Ctrl(kFeatureType).AddItem(t.label, static_cast<std::uintptr_t>(t.code));
  // Row 3 is "Insert Range", the first type that uses both limits, which fits the two default
  // values set below.
  Ctrl(kFeatureType).SetSel(3);
  Ctrl(kMinimum).SetText("0");
  Ctrl(kMaximum).SetText("10000");
  Ctrl(kNbSelected).SetText(std::to_string(Coded()->GetNumSelectedObjects()));
  for (const PosOp& p : kPosOps) Ctrl(kPositionType).AddItem(p.label, static_cast<std::uintptr_t>(p.code));
  Ctrl(kPositionType).SetSel(0);
  SetupSpins();
  AddToolTip(kByFeature, "Select Using Feature");
  AddToolTip(kSelFeature, "Feature for Selecction");
  AddToolTip(kMinimum, "Minimum Level for Selection");
  AddToolTip(kMaximum, "Maximum Level for Selection");
  AddToolTip(kFeatureType, "Selection Type");
  AddToolTip(kPositionType, "Selection Type");
  AddToolTip(kNbSelected, "Number of Selected Objects");
  AddToolTip(kByPosition, "Select Using Position");
}

void YAccObjSelectFeatPage::ReadSourceSize(int& w, int& h) const {
  // Without a source both sizes become 0, so callers need no null test but must treat 0 as "not
  // known yet".
  YGenericROI* src = Coded()->GetSourceImage();
  w = src != nullptr ? src->GetWidth() : 0;
  h = src != nullptr ? src->GetHeight() : 0;
}

void YAccObjSelectFeatPage::SetupSpins() {
  int w = 0, h = 0;
  ReadSourceSize(w, h);
  // Setting the edits' texts would run OnPositionEdit while only some of the controls match the
  // new image. The flag keeps it out until all four are set, and the members are therefore stored
  // directly.
  m_Clamping = true;
  orgX = orgY = 0;
  width = w;
  height = h;
  InitSpinControl(Ctrl(kOrgXSpin), Ctrl(kOrgX), 0, w, 0);
  InitSpinControl(Ctrl(kOrgYSpin), Ctrl(kOrgY), 0, h, 0);
  InitSpinControl(Ctrl(kWidthSpin), Ctrl(kWidth), 0, w, w);
  InitSpinControl(Ctrl(kHeightSpin), Ctrl(kHeight), 0, h, h);
  // The rectangle starts as the whole image: a 640 by 480 source gives origin 0, 0 and size 640,
  // 480.
  Ctrl(kOrgX).SetText("0");
  Ctrl(kOrgY).SetText("0");
  Ctrl(kWidth).SetText(std::to_string(w));
  Ctrl(kHeight).SetText(std::to_string(h));
  m_Clamping = false;
}

void YAccObjSelectFeatPage::FeatureMode(bool byFeature) {
  if (!byFeature && m_LimitsPending) {
    int w = 0, h = 0;
    ReadSourceSize(w, h);
    // The flag is dropped only once a real size was read. Without a source the next switch to
    // position mode tries again, while later switches keep the rectangle the user has typed.
    if (w > 0 && h > 0) m_LimitsPending = false;
    SetupSpins();
  }
  Ctrl(kSelFeature).Enable(byFeature);
  Ctrl(kFeatureType).Enable(byFeature);
  Ctrl(kMinimum).SetReadOnly(!byFeature);
  Ctrl(kMaximum).SetReadOnly(!byFeature);
  Ctrl(kPositionType).Enable(!byFeature);
  for (ui::CtrlId id : {kOrgX, kOrgY, kWidth, kHeight}) Ctrl(id).SetReadOnly(byFeature);
  for (ui::CtrlId id : {kOrgXSpin, kOrgYSpin, kWidthSpin, kHeightSpin}) Ctrl(id).Enable(!byFeature);
}

void YAccObjSelectFeatPage::Warn(const std::string& caption, const std::string& text) {
  m_App.GetPrompts().Ask(caption, text, platform::kMbOk | platform::kMbIconWarning);
}

void YAccObjSelectFeatPage::OnPositionEdit(ui::CtrlId id) {
  // Ignores the texts that SetupSpins writes itself.
  if (m_Clamping) return;
  int w = 0, h = 0;
  ReadSourceSize(w, h);
  std::string text = Ctrl(id).Text();
  // Nine digits give at most 999999999, which fits in an int and leaves room for the additions
  // below.
  if (text.size() > 9) text.resize(9);
  long v = ParseLong(text);
  auto set = [this, id](long value) {
    Ctrl(id).SetText(std::to_string(value));  // re-enters this handler, which stores it
  };
  if (id == kWidth || id == kHeight) {
    const int org = id == kWidth ? orgX : orgY;
    const int limit = id == kWidth ? w : h;
    // A size that is too large is cut without a warning: in a 640 wide image with origin 440,
    // typing 300 gives 740, so the width becomes 200.
    if (org + v > limit) return set(limit - org);
    if (v < 0) return set(0);
    (id == kWidth ? width : height) = static_cast<int>(v);
    return;
  }
  const int size = id == kOrgX ? width : height;
  const int limit = id == kOrgX ? w : h;
  // An origin that is too large is reported before it is moved back: with width 200 in a 640 wide
  // image, 500 gives 700, so the origin becomes 440. With the full width selected, only 0 fits.
  if (v + size > limit) {
    Warn("", "Limits out of image.\n\nAdjust width/height");
    return set(limit - size);
  }
  if (v < 0) return set(0);
  (id == kOrgX ? orgX : orgY) = static_cast<int>(v);
}

void YAccObjSelectFeatPage::Execute() {
  if (Ctrl(kByPosition).Check() != 0) {
    ExecuteByPosition();
  } else {
    ExecuteByFeature();
  }
}

void YAccObjSelectFeatPage::ExecuteByFeature() {
  const char* caption = "Error while initializing operation !";
  const int fsel = Ctrl(kSelFeature).Sel();
  const int tsel = Ctrl(kFeatureType).Sel();
  if (fsel < 0) return ErrorBox(caption, "You must select a Feature !!!");
  if (tsel < 0) return ErrorBox(caption, "You must select an Operation !!!");
  const BlobFeature& f = BlobFeatures()[static_cast<std::size_t>(fsel)];
  const SelType& t = kSelTypes[tsel];
  std::string minText = Ctrl(kMinimum).Text(), maxText = Ctrl(kMaximum).Text();
  // Operations without limits get "0" for both, so whatever is left in the edits is neither
  // checked nor parsed.
  if (!t.minimum && !t.maximum) minText = maxText = "0";
  if (t.minimum && minText.empty()) return ErrorBox(caption, "You must enter a Minimum Value !!!");
  if (t.maximum && maxText.empty()) return ErrorBox(caption, "You must enter a Maximum Value !!!");
  // An unused limit is replaced after the checks, so that stale text in a locked edit cannot reach
  // the library call or stop the number parsing below.
  if (!t.minimum) minText = "0";
  if (!t.maximum) maxText = "0";
  YCodedImage* c = Coded();
  const auto feature = static_cast<OBJECT_FEATURES>(f.id);
  const auto option = static_cast<SELECT_OPTIONS>(t.code);
  const Enumerator fe{f.cpp, f.vb};
  const Enumerator te{t.cpp, t.vb};
  // Integer features go through the int form of the library call and the others through the float
  // form. The recorded lines differ in the same way, with INT32 or FLOAT32 casts in C++ and the
  // Long or Single method in Visual Basic.
  if (f.integer) {
    const long long lo = ParseLong(minText), hi = ParseLong(maxText);
    StartTiming();
    const short r = ObjSelectObjectsUsingFeature(c, feature, static_cast<int>(lo), static_cast<int>(hi), option);
    if (!Succeeded(r, "Error while performing ObjSelectObjectsUsingFeature operation !")) return;
    StopTiming("ObjSelectObjectsUsingFeature");
    const Code n{Name()};
    // The recorded line follows the operation: a limit it does not use is written as a literal 0.
    // The default case covers the range operations, codes 3, 7 and 9, which need both limits.
    switch (t.code) {
      case 0: Record(RecordedCall<"%s.SelectAllObjects()", "%s.SelectAllObjects">(n)); break;
      case 4: Record(RecordedCall<"%s.UnselectAllObjects()", "%s.UnselectAllObjects">(n)); break;
      case 1:
      case 5:
        Record(RecordedCall<"%s.SelectObjectsUsingFeature(%s,(INT32)%ld,(INT32)0, %s)",
                            "%s.SelectObjectsUsingLongFeature %s, %ld,0, %s">(n, fe, lo, te));
        break;
      case 2:
      case 6:
        Record(RecordedCall<"%s.SelectObjectsUsingFeature(%s,(INT32)0,(INT32)%ld, %s)",
                            "%s.SelectObjectsUsingLongFeature %s,0, %ld, %s">(n, fe, hi, te));
        break;
      default:
        Record(RecordedCall<"%s.SelectObjectsUsingFeature(%s,(INT32)%ld,(INT32)%ld, %s)",
                            "%s.SelectObjectsUsingLongFeature %s, %ld, %ld, %s">(n, fe, lo, hi, te));
        break;
    }
  } else {
    // A limit that does not read as a number ("-", ".") is refused as an
    // empty one would be.
    float lo = 0, hi = 0;
    // Both texts are parsed whatever the operation. An unused one is "0" by now, so it passes.
    if (std::sscanf(minText.c_str(), "%f", &lo) != 1) return ErrorBox(caption, "You must enter a Minimum Value !!!");
    if (std::sscanf(maxText.c_str(), "%f", &hi) != 1) return ErrorBox(caption, "You must enter a Maximum Value !!!");
    StartTiming();
    const short r = ObjSelectObjectsUsingFeature(c, feature, lo, hi, option);
    if (!Succeeded(r, "Error while performing ObjSelectObjectsUsingFeature operation !")) return;
    StopTiming("ObjSelectObjectsUsingFeature");
    const Code n{Name()};
    const double dlo = lo, dhi = hi;
    switch (t.code) {
      case 0:
      case 4:
        Record(RecordedCall<"%s.SelectObjectsUsingFeature(%s,(FLOAT32)0.,(FLOAT32)0., %s)",
                            "%s.SelectObjectsUsingSingleFeature %s,0,0, %s">(n, fe, te));
        break;
      case 1:
      case 5:
        Record(RecordedCall<"%s.SelectObjectsUsingFeature(%s,(FLOAT32)%f,(FLOAT32)0., %s)",
                            "%s.SelectObjectsUsingSingleFeature %s, %f,0, %s">(n, fe, dlo, te));
        break;
      case 2:
      case 6:
        Record(RecordedCall<"%s.SelectObjectsUsingFeature(%s,(FLOAT32)0.,(FLOAT32)%f, %s)",
                            "%s.SelectObjectsUsingSingleFeature %s,0, %f, %s">(n, fe, dhi, te));
        break;
      default:
        Record(RecordedCall<"%s.SelectObjectsUsingFeature(%s,(FLOAT32)%f,(FLOAT32)%f, %s)",
                            "%s.SelectObjectsUsingSingleFeature %s, %f, %f, %s">(n, fe, dlo, dhi, te));
        break;
    }
  }
  CommonEnding();
}

void YAccObjSelectFeatPage::ExecuteByPosition() {
  const int sel = Ctrl(kPositionType).Sel();
  if (sel < 0) return ErrorBox("Error while initializing operation !", "You must select an Operation !!!");
  const struct {
    ui::CtrlId id;
    const char* text;
  } needs[] = {{kOrgX, "You must enter an Org X  Value !!!"},
               {kOrgY, "You must enter an Org Y  Value !!!"},
               {kWidth, "You must enter a Width  Value !!!"},
               {kHeight, "You must enter a Height Value !!!"}};
  // An empty edit has to be caught here, since parsing it would give 0 and pass for a real
  // coordinate.
  for (const auto& n : needs) {
    if (Ctrl(n.id).Text().empty()) return ErrorBox("Error while initializing operation !", n.text);
  }
  const long x = ParseLong(Ctrl(kOrgX).Text()), y = ParseLong(Ctrl(kOrgY).Text());
  const long w = ParseLong(Ctrl(kWidth).Text()), h = ParseLong(Ctrl(kHeight).Text());
  const PosOp& op = kPosOps[sel];
  const std::string cpp = op.cpp;
  const Code n{Name()};
  // Selecting or removing everything needs no rectangle, so these two rows use the feature call
  // with feature 0 and zero limits. Their codes 0 and 4 are the ones kSelTypes gives for the same
  // operations.
  if (cpp == "OBJ_INSERT_ALL" || cpp == "OBJ_REMOVE_ALL") {
    StartTiming();
    const short r = ObjSelectObjectsUsingFeature(Coded(), static_cast<OBJECT_FEATURES>(0), 0, 0,
                                                 static_cast<SELECT_OPTIONS>(op.code));
    if (!Succeeded(r, "Error while performing ObjSelectObjectUsingPosition operation !")) return;
    StopTiming("ObjSelectObjectsUsingFeature");
    if (cpp == "OBJ_INSERT_ALL") {
      Record(RecordedCall<"%s.SelectAllObjects()", "%s.SelectAllObjects">(n));
    } else {
      Record(RecordedCall<"%s.UnselectAllObjects()", "%s.UnselectAllObjects">(n));
    }
  } else {
    StartTiming();
    const short r =
        ObjSelectObjectsUsingPosition(Coded(), static_cast<int>(x), static_cast<int>(y), static_cast<int>(w),
                                      static_cast<int>(h), static_cast<SELECT_BY_POSITION>(op.code));
    if (!Succeeded(r, "Error while performing ObjSelectObjectUsingPosition operation !")) return;
    StopTiming("SelectObjectUsingPosition");
    Record(
        RecordedCall<"%s.SelectObjectsUsingPosition(%ld, %ld, %ld, %ld, %s)",
                     "%s.SelectObjectsUsingPosition %ld, %ld, %ld, %ld, %s">(n, x, y, w, h, Enumerator{op.cpp, op.vb}));
  }
  CommonEnding();
}

void YAccObjSelectFeatPage::CommonEnding() {
  // Statistics computed before the selection changed no longer count, so their flags are cleared
  // when the analysis page exists.
  if (YAccObjAnalyseSortPage* a = m_Frame.AnalysePage()) a->ResetStatistics();
  if (YAccCImgDoc* doc = m_Frame.CodedDoc()) {
    doc->SetModifiedFlag(true);
    doc->SetObjectTool(static_cast<short>(m_Frame.Slot()));
  }
  SetWorkspaceModified(m_App, 1);
  // The count is read back from the coded image, because one operation may add objects to an
  // existing selection or take some away.
  Ctrl(kNbSelected).SetText(std::to_string(Coded()->GetNumSelectedObjects()));
  // The source is redrawn only while its document is still in the list of open ones; the frame's
  // pointer alone does not prove that.
  if (YAccImgDoc* src = m_Frame.BlobSourceDocument(); src != nullptr && IsImageDocOpen(m_App, src)) {
    src->RefreshViews();
  }
}

}  // namespace lumarix::frontend
