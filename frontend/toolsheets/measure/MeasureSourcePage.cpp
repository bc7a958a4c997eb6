// The measurement tool's Source Image page: the grey source, the pixel
// dimensions, Execute, and the recording of the probe's settings by
// difference with those last recorded.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "YImage.h"
#include "YMeasure.h"
#include "YUnits.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/OperationChoices.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "toolsheets/measure/MeasurePages.h"
#include "toolsheets/measure/MeasureTool.h"

namespace lumarix::frontend {

using namespace msrctl;
using namespace msrpage;
using ui::Kind;
using namespace opchoice;

namespace {

constexpr const char* kKindTitles[] = {"Point Measurement", "Line Measurement", "Circle Measurement"};

const Enumerator kTypeEnums[] = {{"MEASURE_BW", "yMsrBW"},
                                 {"MEASURE_WB", "yMsrWB"},
                                 {"MEASURE_WB_OR_BW", "yMsrWB_OR_BW"},
                                 {"MEASURE_BWB", "yMsrBWB"},
                                 {"MEASURE_WBW", "yMsrWBW"}};
const Enumerator kSmoothEnums[] = {{"MEASURE_NO_SMOOTHING", "yMsrNoSmoothing"},
                                   {"MEASURE_INTEGRATION_ACROSS_3_PIXELS", "yMsrIntegrationAcross3Pixels"},
                                   {"MEASURE_INTEGRATION_ACROSS_5_PIXELS", "yMsrIntegrationAcross5Pixels"},
                                   {"MEASURE_INTEGRATION_ACROSS_9_PIXELS", "yMsrIntegrationAcross9Pixels"},
                                   {"MEASURE_INTEGRATION_ACROSS_7_PIXELS", "yMsrIntegrationAcross7Pixels"}};
const Enumerator kChoiceEnums[] = {{"MEASURE_BEST_SHARPNESS", "yMsrBestSharpness"},
                                   {"MEASURE_CENTER", "yMsrCenter"},
                                   {"MEASURE_FROM_BEGIN", "yMsrFromBegin"},
                                   {"MEASURE_FROM_END", "yMsrFromEnd"}};
const Enumerator& Pick(const Enumerator* table, int count, int v) { return table[std::clamp(v, 0, count - 1)]; }

}  // namespace

namespace {
ui::DialogTemplate SourceTemplate(MeasureKind kind) {
  constexpr int kIds[] = {197, 231, 269};
  ui::DialogTemplate t{kIds[KindIndex(kind)], "Source Image", {0, 0, kPageWidth, kPageHeight}, {}};
  t.child = true;
  t.controls = StandardOperationControls(kWithSource | kWithExecute, 8, 6, 140, kPageHeight - 4);
  t.controls.push_back({0, Kind::Group, "Pixel dimensions", {160, 6, 130, 62}});
  Row(t, "Pixel width", kPixelWidth, Kind::Edit, 166, 18, 46);
  Row(t, "Pixel height", kPixelHeight, Kind::Edit, 166, 34, 46);
  Row(t, "Unit", kUnit, Kind::Combo, 166, 50, 46, 0);
  if (kind == MeasureKind::Point) {
    t.controls.push_back({0, Kind::Group, "Points", {160, 74, 130, 46}});
    Row(t, "Number", kNumber, Kind::Edit, 166, 86, 40, ui::kStyleBorder | ui::kStyleReadOnly);
    Row(t, "Valid", kValid, Kind::Edit, 166, 102, 40, ui::kStyleBorder | ui::kStyleReadOnly);
    t.controls.push_back({kViewPlot, Kind::Check, "View Plot", {166, 126, 60, 14}});
  }
  return t;
}
}  // namespace

YAccMeasureSourcePage::YAccMeasureSourcePage(YAccApp& app, YAccYMeasuFrame& frame)
    : YAccOperationDialog(app, SourceTemplate(frame.Kind()), kKindTitles[KindIndex(frame.Kind())], kGreyImages,
                          kGreyImages),
      m_Frame(frame),
      m_Recorded(std::make_unique<YMeasure>()) {
  CopyMeasureParameters(*m_Recorded, frame.Live());
  // C++ declares the library's probe; the Visual Basic declaration names the
  // control of the kind that embeds it (the automation module's YMeasure
  // class holds no probe and has no measuring member), so a host that makes
  // controls from these declarations makes one that runs the recorded fit.
  const Code name{frame.Name()};
  switch (frame.Kind()) {
    case MeasureKind::Point:
      app.RecordDeclaration(CppInclude::Measure,
                            RecordedText<"YMeasure %s;  // YMeasure class instance",
                                         "'%s (YPointMeasure) YPointMeasure object instance">(name));
      break;
    case MeasureKind::Line:
      app.RecordDeclaration(CppInclude::Measure, RecordedText<"YMeasure %s;  // YMeasure class instance",
                                                              "'%s (YLineMeasure) YLineMeasure object instance">(name));
      break;
    case MeasureKind::Circle:
      app.RecordDeclaration(CppInclude::Measure,
                            RecordedText<"YMeasure %s;  // YMeasure class instance",
                                         "'%s (YCircleMeasure) YCircleMeasure object instance">(name));
      break;
  }
  frame.attachedDoc = nullptr;
  On(kPixelWidth, ui::Notice::Changed, [this](ui::Event&) {
    if (ApplyPixelSize()) Measure();
  });
  On(kPixelHeight, ui::Notice::Changed, [this](ui::Event&) {
    if (ApplyPixelSize()) Measure();
  });
  On(kUnit, ui::Notice::SelChanged, [this](ui::Event&) {
    if (ApplyPixelUnit()) Measure();
  });
  if (frame.Kind() == MeasureKind::Point) {
    On(kViewPlot, ui::Notice::Clicked, [this](ui::Event& e) {
      if (e.origin == ui::Origin::User) m_Frame.ShowPlot(Ctrl(kViewPlot).Check());
    });
  }
}

YAccMeasureSourcePage::~YAccMeasureSourcePage() = default;

void YAccMeasureSourcePage::OnInitDialog() {
  YAccOperationDialog::OnInitDialog();
  FillImageLists();
  ShowPixelDimensions();
  choiceChanged = 0;
  if (Has(kViewPlot)) Ctrl(kViewPlot).SetCheck(m_Frame.viewPlot);
}

void YAccMeasureSourcePage::AddToolTips() {
  AddToolTip(kPixelWidth, "Pixel Width");
  AddToolTip(kPixelHeight, m_Frame.Kind() == MeasureKind::Point ? "Pixel Dimensions" : "Pixel Height");
  AddToolTip(kUnit, "Current Unit");
}

void YAccMeasureSourcePage::ShowPixelDimensions() {
  m_Filling = true;
  float w = 1, h = 1;
  YMeasurementUnit* unit = nullptr;
  m_Frame.Live().GetPixelDimensions(w, h, unit);
  Ctrl(kPixelWidth).SetText(Fmt("%5.3f", w));
  Ctrl(kPixelHeight).SetText(Fmt("%5.3f", h));
  FillUnitCombo(Ctrl(kUnit), unit);
  m_Filling = false;
}

bool YAccMeasureSourcePage::ApplyPixelUnit() {
  if (m_Filling) return false;
  const int sel = Ctrl(kUnit).Sel();
  if (sel < 0) return false;
  float w = 1, h = 1;
  YMeasurementUnit* unit = nullptr;
  m_Frame.Live().GetPixelDimensions(w, h, unit);
  m_Frame.Live().SetPixelDimensions(w, h, reinterpret_cast<YMeasurementUnit*>(Ctrl(kUnit).ItemData(sel)));
  return true;
}

bool YAccMeasureSourcePage::ApplyPixelSize() {
  if (m_Filling || Ctrl(kPixelWidth).Text().empty()) return false;
  float w = 1, h = 1;
  YMeasurementUnit* unit = nullptr;
  m_Frame.Live().GetPixelDimensions(w, h, unit);
  ParseF(Ctrl(kPixelWidth).Text(), w);
  ParseF(Ctrl(kPixelHeight).Text(), h);
  m_Frame.Live().SetPixelDimensions(w, h, unit);
  YOk();  // a refused size leaves the probe's dimensions unchanged
  return true;
}

void YAccMeasureSourcePage::UpdateImageLists() {
  ValidateImageSelection(m_App, m_Source, Find(opctl::kSourceThumb));
  if (m_Source.doc != nullptr) m_Source.image = m_Source.doc->GetImage();
  m_Frame.attachedDoc = m_Source.doc;
  if (m_Source.doc != nullptr) m_Source.doc->SetMeasureDisplay(1);
  FillImageLists();
  OnSourceChanged(m_Frame.attachedDoc);
}

void YAccMeasureSourcePage::RedrawThumbnails() {
  if (m_Source.doc == nullptr || m_Source.doc != m_App.currentImageDoc) return;
  DrawThumbnail(false);
  Measure();
}

void YAccMeasureSourcePage::OnSourceChanged(YAccImgDoc* /*former*/) {
  // A region chosen in the list measures on its parent image.
  if (m_Source.doc != nullptr) m_Source.image = m_Source.doc->GetImage();
  const MeasureKind kind = m_Frame.Kind();
  if (YAccImgDoc* old = m_Frame.attachedDoc; old != nullptr && IsImageDocOpen(m_App, old)) {
    m_Frame.DetachFrom(*old);
    YAccImgDoc::MeasureDrag& drag = old->GetMeasureDrag();
    const std::int16_t dragged = kind == MeasureKind::Point  ? drag.point
                                 : kind == MeasureKind::Line ? drag.line
                                                             : drag.circle;
    if (drag.inProgress && drag.kind == YAccImgViewTools::kDragKinds[KindIndex(kind)] && dragged == m_Frame.Slot()) {
      drag = YAccImgDoc::MeasureDrag{};
    }
  }
  m_Frame.attachedDoc = m_Source.doc;
  m_Frame.Page(1)->UpdateForSource();
  m_Frame.Page(2)->UpdateForSource();
  if (m_Source.doc == nullptr) return;
  m_Source.doc->SetMeasureDisplay(1);
  m_Frame.AttachTo(*m_Source.doc);
  if (kind != MeasureKind::Circle) ActivateDocFrame(*m_Source.doc);
  Measure();
}

bool YAccMeasureSourcePage::Measure() {
  YAccImgDoc* doc = m_Source.doc;
  if (doc == nullptr || !IsImageDocOpen(m_App, doc) || doc->GetImageBW8() == nullptr) return false;
  const short status = m_Frame.MeasureOn(doc->GetImageBW8());
  YOk();
  if (status != 0) return false;
  ShowResults();
  return true;
}

void YAccMeasureSourcePage::ShowResults() {
  YMeasure& p = m_Frame.Live();
  YAccImgDoc* doc = m_Source.doc;
  if (m_Frame.Kind() == MeasureKind::Point) {
    auto show = [this](ui::CtrlId id, int v) {
      m_Shown.Show(*this, id, "%d", v, true, [](ui::Control& c, const std::string& text) { c.SetText(text); });
    };
    show(kNumber, p.GetPointCount());
    show(kValid, p.GetPointValidCount());
    m_Frame.Page(2)->ShowResults();
    m_Frame.UpdateOn(*doc);
    m_Frame.InvalidatePlot();
    return;
  }
  m_Frame.UpdateOn(*doc);
  m_Frame.Page(4)->ShowResults();
}

// The measuring call: C++ names the image first, Visual Basic the probe.
void YAccMeasureSourcePage::RecordCall(const char* cpp, const char* vb, const std::string& image) {
  const std::string& name = m_Frame.Name();
  m_App.CppScript().AddOperation(FormatRecorded(cpp, {Code{image}, Code{name}}, ScriptLanguage::Cpp));
  m_App.VbScript().AddOperation(FormatRecorded(vb, {Code{name}, Code{image}}, ScriptLanguage::VisualBasic));
}

void YAccMeasureSourcePage::Execute() {
  if (!CheckSource()) return;
  if (m_Frame.Kind() == MeasureKind::Point) {
    RecordPointChanges();
  } else {
    RecordChanges();
  }
  const std::string& name = m_Frame.Name();
  YImageBW8* image = m_Source.doc->GetImageBW8();
  YOk();
  StartTiming();
  constexpr const char* kCalls[] = {"MsrFindPointAlongLine", "MsrFitLine", "MsrFitCircle"};
  constexpr const char* kCaptions[] = {"Error while performing MeasuFindPointAlongLine !",
                                       "Error while performing MsrFitLine", "Error while performing MsrFitCircle"};
  const MeasureKind kind = m_Frame.Kind();
  const short status = m_Frame.MeasureOn(image);
  if (status != 0) {
    YOk();
    ErrorBox(kCaptions[KindIndex(kind)], YGetErrorText(static_cast<Y_ERRORS>(status)));
    return;
  }
  StopTiming(kCalls[KindIndex(kind)]);
  CopyMeasureParameters(*m_Recorded, m_Frame.Live());
  YAccScriptDoc& cpp = m_App.CppScript();
  YAccScriptDocVB& vb = m_App.VbScript();
  const std::string imageName = SourceName();
  if (kind == MeasureKind::Point) {
    RecordCall("MsrFindPointAlongLine(&%s,&%s)", "%s.FindPointAlongLine %s.Object", imageName);
    cpp.AddComment("f32MeasuredX = " + name + ".GetMeasuredX();");
    cpp.AddComment("f32MeasuredY = " + name + ".GetMeasuredY();");
    vb.AddComment("sngMeasuredX = " + name + ".MeasuredX");
    vb.AddComment("sngMeasuredY = " + name + ".MeasuredY");
    ClearPointEdits();
    return;
  }
  // The fit's result variables, declared once per script, and the read-outs
  // as comments ("#" stands for the probe's name).
  struct Fit {
    const char *cpp, *vb;
    std::vector<CppDecl> cppDecls;
    std::vector<VbDecl> vbDecls;
    std::vector<const char*> cppComments, vbComments;
  };
  const Fit fits[2] = {
      {"MsrFitLine(&%s,&%s)", "%s.FitLine %s.Object",
       {CppDecl::MeasuredX, CppDecl::MeasuredY, CppDecl::MeasuredSlope, CppDecl::MeasuredAngle,
        CppDecl::MeasuredDeviation},
       {VbDecl::MeasuredX, VbDecl::MeasuredY, VbDecl::MeasuredSlope, VbDecl::MeasuredAngle,
        VbDecl::MeasuredDeviation},
       {"f32MeasuredX= #.GetMeasuredX();", "f32MeasuredY= #.GetMeasuredY();",
        "f32MeasuredSlope = #.GetMeasuredSlope();", "f32MeasuredAngle = #.GetMeasuredAngle();",
        "f32MeasuredDeviation = #.GetMeasuredStdDeviation();"},
       {"sngMeasuredX= #.MeasuredX", "sngMeasuredY= #.MeasuredY", "sngMeasuredSlope = #.MeasuredSlope",
        "sngMeasuredAngle= #.MeasuredAngle", "sngMeasuredDeviation = #.MeasuredDeviation"}},
      {"MsrFitCircle(&%s,&%s)", "%s.FitCircle %s.Object",
       {CppDecl::MeasuredX, CppDecl::MeasuredY, CppDecl::MeasuredRadius, CppDecl::MeasuredDeviation},
       {VbDecl::MeasuredX, VbDecl::MeasuredY, VbDecl::MeasuredRadius, VbDecl::MeasuredDeviation},
       {"f32MeasuredX      = #.GetMeasuredX();", "f32MeasuredY      = #.GetMeasuredY();",
        "f32MeasuredRadius = #.GetMeasuredRadius();", "f32MeasuredDeviation = #.GetMeasuredStdDeviation();"},
       {"sngMeasuredX      = #.MeasuredX", "sngMeasuredY      = #.MeasuredY", "sngMeasuredRadius = #.MeasuredRadius",
        "sngMeasuredDeviation = #.MeasuredDeviation"}}};
  const Fit& fit = fits[kind == MeasureKind::Line ? 0 : 1];
  auto named = [&name](const char* text) {
    std::string line = text;
    line.replace(line.find('#'), 1, name);
    return line;
  };
  RecordCall(fit.cpp, fit.vb, imageName);
  for (CppDecl d : fit.cppDecls) cpp.Declare(d);
  for (VbDecl d : fit.vbDecls) vb.Declare(d);
  for (const char* c : fit.cppComments) cpp.AddComment(named(c));
  for (const char* c : fit.vbComments) vb.AddComment(named(c));
  m_Source.doc->RefreshViews();
}

namespace {
// One recorded setting in both scripts.
struct Recorder {
  YAccApp& app;
  const std::string& name;
  void Float(const char* cpp, const char* vb, float v) const {
    app.RecordOperation(cpp, vb, {Code{name}, static_cast<double>(v)});
  }
  void Named(const char* cpp, const char* vb, const Enumerator& e) const {
    app.RecordOperation(cpp, vb, {Code{name}, e});
  }
  void Pixels(const YMeasure& live, const YMeasure& rec) const {
    float w = 1, h = 1, rw = 1, rh = 1;
    YMeasurementUnit *u = nullptr, *ru = nullptr;
    live.GetPixelDimensions(w, h, u);
    rec.GetPixelDimensions(rw, rh, ru);
    if (w == rw && h == rh && u == ru) return;
    app.CppScript().AddOperation(FormatRecorded("%s.SetPixelDimensions(%f, %f, %s)",
                                                {Code{name}, static_cast<double>(w), static_cast<double>(h),
                                                 Code{CppUnitName(u)}},
                                                ScriptLanguage::Cpp));
    YAccScriptDocVB& vb = app.VbScript();
    vb.AddOperation(FormatRecorded("%s.PixelWidth = %f", {Code{name}, static_cast<double>(w)},
                                   ScriptLanguage::VisualBasic));
    vb.AddOperation(FormatRecorded("%s.PixelHeight = %f", {Code{name}, static_cast<double>(h)},
                                   ScriptLanguage::VisualBasic));
    vb.AddOperation(FormatRecorded("%s.PixelUnit = %s", {Code{name}, Code{VbUnitName(u)}},
                                   ScriptLanguage::VisualBasic));
  }
};
}  // namespace

void YAccMeasureSourcePage::RecordChanges() {
  const YMeasure& p = m_Frame.Live();
  const YMeasure& r = *m_Recorded;
  const Recorder rec{m_App, m_Frame.Name()};
  const bool line = m_Frame.Kind() == MeasureKind::Line;
  auto f = [&](float a, float b, const char* cpp, const char* vb) {
    if (a != b) rec.Float(cpp, vb, a);
  };
  auto n = [&](int a, int b, const char* cpp, const char* vb) {
    if (a != b) m_App.RecordOperation(cpp, vb, {Code{m_Frame.Name()}, static_cast<long long>(a)});
  };
  rec.Pixels(p, r);
  f(p.GetNominalX(), r.GetNominalX(), "%s.SetNominalX(%3.2f)", "%s.NominalX = %3.2f");
  f(p.GetNominalY(), r.GetNominalY(), "%s.SetNominalY(%3.2f)", "%s.NominalY = %3.2f");
  if (line) {
    f(p.GetNominalSlope(), r.GetNominalSlope(), "%s.SetNominalSlope(%3.4f)", "%s.NominalSlope = %3.4f");
    if (p.GetFixedSlope() != r.GetFixedSlope()) {
      rec.Named("%s.SetFixedSlope(%s)", "%s.FixedSlope = %s",
                p.GetFixedSlope() ? Enumerator{"MEASURE_FIXED_SLOPE", "yMsrFixedSlope"}
                                  : Enumerator{"MEASURE_VARYING_SLOPE", "yMsrVaryingSlope"});
    }
  } else {
    f(p.GetNominalRadius(), r.GetNominalRadius(), "%s.SetNominalRadius(%3.2f)", "%s.NominalRadius = %3.2f");
    f(p.GetSectorAxe(), r.GetSectorAxe(), "%s.SetSectorAxe(%3.4f)", "%s.SectorAxe = %3.4f");
    f(p.GetSectorExcursion(), r.GetSectorExcursion(), "%s.SetSectorExcursion(%3.4f)", "%s.SectorExcursion = %3.4f");
  }
  f(p.GetOutlineTolerance(), r.GetOutlineTolerance(), "%s.SetOutlineTolerance(%3.2f)", "%s.OutlineTolerance = %3.2f");
  if (line) {
    f(p.GetBaseSize(), r.GetBaseSize(), "%s.SetBaseSize(%3.2f)", "%s.BaseSize = %3.2f");
    f(p.GetBaseAngle(), r.GetBaseAngle(), "%s.SetBaseAngle(%3.4f)", "%s.BaseAngle = %3.4f");
    if (p.GetBaseVertically() != r.GetBaseVertically()) {
      rec.Named("%s.SetBaseVertically(%s)", "%s.BaseVertically = %s",
                p.GetBaseVertically() ? Enumerator{"MEASURE_VERTICAL", "yMsrMoreVerticalLine"}
                                      : Enumerator{"MEASURE_HORIZONTAL", "yMsrMoreHorizontalLine"});
    }
  }
  if (p.GetTransitionType() != r.GetTransitionType()) {
    rec.Named("%s.SetTransitionType(%s)", "%s.TransitionType = %s", Pick(kTypeEnums, 5, p.GetTransitionType()));
  }
  n(p.GetProjectionThickness(), r.GetProjectionThickness(), "%s.SetProjectionThickness(%d)",
    "%s.ProjectionThickness = %d");
  if (p.GetTransitionSmoothing() != r.GetTransitionSmoothing()) {
    rec.Named("%s.SetTransitionSmoothing(%s)", "%s.TransitionSmoothing = %s",
              Pick(kSmoothEnums, 5, p.GetTransitionSmoothing()));
  }
  if (p.GetTransitionChoice() != r.GetTransitionChoice()) {
    rec.Named("%s.SetTransitionChoice(%s)", "%s.TransitionChoice = %s",
              Pick(kChoiceEnums, 4, p.GetTransitionChoice()));
  }
  n(p.GetTransitionNumber(), r.GetTransitionNumber(), "%s.SetTransitionNumber(%d)", "%s.TransitionNumber = %d");
  n(p.GetTransitionHysteresis(), r.GetTransitionHysteresis(), "%s.SetTransitionHysteresis(%d)",
    "%s.TransitionHysteresis = %d");
  n(p.GetTransitionMinGrayStep(), r.GetTransitionMinGrayStep(), "%s.SetTransitionMinGrayStep(%d)",
    "%s.TransitionMinGreyStep = %d");
  n(p.GetDerivativeThreshold(), r.GetDerivativeThreshold(), "%s.SetDerivativeThreshold(%d)",
    "%s.DerivativeThreshold = %d");
  n(p.GetFilteringCount(), r.GetFilteringCount(), "%s.SetFilteringCount(%d)", "%s.FilteringCount = %d");
  f(p.GetSamplingStep(), r.GetSamplingStep(), "%s.SetSamplingStep(%3.2f)", "%s.SamplingStep = %3.2f");
  f(p.GetFilteringThreshold(), r.GetFilteringThreshold(), "%s.SetFilteringThreshold(%3.2f)",
    "%s.FilteringThreshold = %3.2f");
  if (!line) {
    // The automation module names this member IterationCount.
    n(p.GetCircleIterationCount(), r.GetCircleIterationCount(), "%s.SetCircleIterationCount(%d)",
      "%s.IterationCount = %d");
    f(p.GetCircleMaxDisplacement(), r.GetCircleMaxDisplacement(), "%s.SetCircleMaxDisplacement(%3.2f)",
      "%s.MaxDisplacement = %3.2f");
    if (p.GetCircleNormalPoint() != r.GetCircleNormalPoint()) {
      rec.Named("%s.SetCircleNormalPoint(%s)", "%s.CircleNormalPoint = %s",
                p.GetCircleNormalPoint() ? Enumerator{"TRUE", "TRUE"} : Enumerator{"FALSE", "FALSE"});
    }
    if (p.GetCircleAutomaticStop() != r.GetCircleAutomaticStop()) {
      rec.Named("%s.SetCircleAutomaticStop(%s)", "%s.AutomaticStop = %s",
                p.GetCircleAutomaticStop() ? Enumerator{"MEASURE_ITERATE_UNTIL_COUNT", "yMsrIterateUntilCount"}
                                           : Enumerator{"MEASURE_ITERATE_UNTIL_DISPLACEMENT",
                                                        "yMsrIterateUntilThreshold"});
    }
  }
}

void YAccMeasureSourcePage::RecordPointChanges() {
  const YMeasure& p = m_Frame.Live();
  const YMeasure& r = *m_Recorded;
  const Recorder rec{m_App, m_Frame.Name()};
  const bool all = m_Frame.allTransitions != 0;
  auto n = [&](int a, int b, const char* cpp, const char* vb) {
    if (a != b) m_App.RecordOperation(cpp, vb, {Code{m_Frame.Name()}, static_cast<long long>(a)});
  };
  auto f = [&](float a, float b, bool edited, const char* cpp, const char* vb) {
    if (a != b || edited) rec.Float(cpp, vb, a);
  };
  const std::array<bool, 5>& edited = m_Frame.pointEdited;
  rec.Pixels(p, r);
  if (p.GetTransitionType() != r.GetTransitionType()) {
    rec.Named("%s.SetTransitionType(%s)", "%s.TransitionType = %s", Pick(kTypeEnums, 5, p.GetTransitionType()));
  }
  n(p.GetProjectionThickness(), r.GetProjectionThickness(), "%s.SetProjectionThickness(%d)",
    "%s.ProjectionThickness = %d");
  if (p.GetTransitionSmoothing() != r.GetTransitionSmoothing()) {
    rec.Named("%s.SetTransitionSmoothing(%s)", "%s.TransitionSmoothing = %s",
              Pick(kSmoothEnums, 5, p.GetTransitionSmoothing()));
  }
  n(p.GetDerivativeThreshold(), r.GetDerivativeThreshold(), "%s.SetDerivativeThreshold(%d)",
    "%s.DerivativeThreshold = %d");
  if (choiceChanged) {
    if (all) {
      m_App.RecordOperation("%s.SetTransitionNumber()", "%s.TransitionNumber = LongUndefined", {Code{m_Frame.Name()}});
    } else {
      rec.Named("%s.SetTransitionChoice(%s)", "%s.TransitionChoice = %s",
                Pick(kChoiceEnums, 4, p.GetTransitionChoice()));
    }
    choiceChanged = 0;
  }
  if (!all) {
    n(p.GetTransitionNumber(), r.GetTransitionNumber(), "%s.SetTransitionNumber(%d)", "%s.TransitionNumber = %d");
  }
  n(p.GetTransitionHysteresis(), r.GetTransitionHysteresis(), "%s.SetTransitionHysteresis(%d)",
    "%s.TransitionHysteresis = %d");
  n(p.GetTransitionMinGrayStep(), r.GetTransitionMinGrayStep(), "%s.SetTransitionMinGrayStep(%d)",
    "%s.TransitionMinGreyStep = %d");
  f(p.GetPointPositionX(), r.GetPointPositionX(), edited[0], "%s.SetPointPositionX(%3.3f)", "%s.PositionX = %3.3f");
  f(p.GetPointPositionY(), r.GetPointPositionY(), edited[1], "%s.SetPointPositionY(%3.3f)", "%s.PositionY = %3.3f");
  f(p.GetPointAngle(), r.GetPointAngle(), edited[2], "%s.SetPointAngle(%3.4f)", "%s.Angle = %3.4f");
  f(p.GetPointHVTolerance(), r.GetPointHVTolerance(), edited[3], "%s.SetPointHVTolerance(%3.3f)",
    "%s.HVTolerance = %3.3f");
  if (p.GetPointToleranceVertically() != r.GetPointToleranceVertically()) {
    rec.Named("%s.SetPointToleranceVertically(%s)", "%s.ToleranceVertically = %s",
              p.GetPointToleranceVertically() ? Enumerator{"MEASURE_VERTICAL", "yMsrVertical"}
                                              : Enumerator{"MEASURE_HORIZONTAL", "yMsrHorizontal"});
  }
  f(p.GetPointSlope(), r.GetPointSlope(), edited[4], "%s.SetPointSlope(%.4f)", "%s.Slope = %.4f");
}

void YAccMeasureSourcePage::ClearPointEdits() {
  m_Frame.pointEdited = {};
}

}  // namespace lumarix::frontend
