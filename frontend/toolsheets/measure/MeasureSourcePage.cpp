// The measurement tool's Source Image page: the grey source, the pixel
// dimensions, Execute, and the recording of the probe's settings by
// difference with those last recorded.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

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

// Runs the measurement on the chosen grey image and writes the equivalent C++ and Visual Basic
// script lines. Choosing a source detaches the probe from the former image, updates the pages,
// attaches it to the new one and measures. Edits measure without recording; Execute first records
// the settings that differ from m_Recorded, then measures, and on success copies the probe into
// m_Recorded and records the call. That order is needed, because copying earlier would hide the
// differences. The recording templates take their script texts as template arguments, so each kind
// of tool has its own instantiation.
constexpr const char* kKindTitles[] = {"Point Measurement", "Line Measurement", "Circle Measurement"};

// Each entry pairs the C++ name with the Visual Basic one. Pick uses the probe's numeric value as
// the index, so the order must follow those values.
const Enumerator kTypeEnums[] = {{"MEASURE_BW", "yMsrBW"},
                                 {"MEASURE_WB", "yMsrWB"},
                                 {"MEASURE_WB_OR_BW", "yMsrWB_OR_BW"},
                                 {"MEASURE_BWB", "yMsrBWB"},
                                 {"MEASURE_WBW", "yMsrWBW"}};
// The 9 pixel entry stands before the 7 pixel one because the position is the value. Sorting the
// table by size would record the wrong name.
const Enumerator kSmoothEnums[] = {{"MEASURE_NO_SMOOTHING", "yMsrNoSmoothing"},
                                   {"MEASURE_INTEGRATION_ACROSS_3_PIXELS", "yMsrIntegrationAcross3Pixels"},
                                   {"MEASURE_INTEGRATION_ACROSS_5_PIXELS", "yMsrIntegrationAcross5Pixels"},
                                   {"MEASURE_INTEGRATION_ACROSS_9_PIXELS", "yMsrIntegrationAcross9Pixels"},
                                   {"MEASURE_INTEGRATION_ACROSS_7_PIXELS", "yMsrIntegrationAcross7Pixels"}};
const Enumerator kChoiceEnums[] = {{"MEASURE_BEST_SHARPNESS", "yMsrBestSharpness"},
                                   {"MEASURE_CENTER", "yMsrCenter"},
                                   {"MEASURE_FROM_BEGIN", "yMsrFromBegin"},
                                   {"MEASURE_FROM_END", "yMsrFromEnd"}};
// An index out of range takes the nearest end: with 5 entries, 7 gives the last and -1 the first.
// The reference stays valid, as the tables it is used with are static.
const Enumerator& Pick(const Enumerator* table, int count, int v) { return table[std::clamp(v, 0, count - 1)]; }

}  // namespace

namespace {
ui::DialogTemplate SourceTemplate(MeasureKind kind) {
  constexpr int kIds[] = {197, 231, 269};
  ui::DialogTemplate t{kIds[KindIndex(kind)], "Source Image", {0, 0, kPageWidth, kPageHeight}, {}};
  t.child = true;
  // This assigns the whole list, so it must come before the push_back calls; anything added
  // earlier would be lost.
  t.controls = StandardOperationControls(kWithSource | kWithExecute, 8, 6, 140, kPageHeight - 4);
  t.controls.push_back({0, Kind::Group, "Pixel dimensions", {160, 6, 130, 62}});
  Row(t, "Pixel width", kPixelWidth, Kind::Edit, 166, 18, 46);
  Row(t, "Pixel height", kPixelHeight, Kind::Edit, 166, 34, 46);
  Row(t, "Unit", kUnit, Kind::Combo, 166, 50, 46, 0);
  // Only the point tool has these read-outs and the plot box here. Code that touches them tests
  // the kind or calls Has first.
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
  // Starting from a copy of the live probe means the first Execute records just what has changed
  // since this page was built, not every default.
  CopyMeasureParameters(*m_Recorded, frame.Live());
  // C++ declares the library's probe; the Visual Basic declaration names the
  // control of the kind that embeds it (the automation module's YMeasure
  // class holds no probe and has no measuring member), so a host that makes
  // controls from these declarations makes one that runs the recorded fit.
  const Code name{frame.Name()};
  // The texts are template arguments, so they can't be chosen at run time and each kind needs its
  // own case. The C++ declaration is the same for all three; the Visual Basic one names the kind's
  // control.
  switch (frame.Kind()) {
    case MeasureKind::Point:
      app.Declare(
          CppInclude::Measure,
          RecordedText<"YMeasure %s;  // YMeasure class instance", "'%s (YPointMeasure) YPointMeasure object instance">(
              name));
      break;
    case MeasureKind::Line:
      app.Declare(
          CppInclude::Measure,
          RecordedText<"YMeasure %s;  // YMeasure class instance", "'%s (YLineMeasure) YLineMeasure object instance">(
              name));
      break;
    case MeasureKind::Circle:
      app.Declare(CppInclude::Measure, RecordedText<"YMeasure %s;  // YMeasure class instance",
                                                    "'%s (YCircleMeasure) YCircleMeasure object instance">(name));
      break;
  }
  frame.attachedDoc = nullptr;
  // These handlers don't test where the change came from. ApplyPixelSize returns false while
  // m_Filling is set, and that stops the page's own filling from starting a measurement.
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
      // ShowPlot sets the check on the boxes itself, so only a user's click may call it; otherwise
      // the handler could be entered again from its own effect.
      if (e.origin == ui::Origin::User) m_Frame.ShowPlot(Ctrl(kViewPlot).Check());
    });
  }
}

YAccMeasureSourcePage::~YAccMeasureSourcePage() = default;

void YAccMeasureSourcePage::OnInitDialog() {
  YAccOperationDialog::OnInitDialog();
  FillImageLists();
  ShowPixelDimensions();
  // No transition choice has been picked yet, so RecordPointSettings writes none until the user
  // makes one.
  choiceChanged = 0;
  if (Has(kViewPlot)) Ctrl(kViewPlot).SetCheck(m_Frame.viewPlot);
}

void YAccMeasureSourcePage::AddToolTips() {
  AddToolTip(kPixelWidth, "Pixel Width");
  AddToolTip(kPixelHeight, m_Frame.Kind() == MeasureKind::Point ? "Pixel Dimensions" : "Pixel Height");
  AddToolTip(kUnit, "Current Unit");
}

void YAccMeasureSourcePage::ShowPixelDimensions() {
  // While this flag is set, ApplyPixelSize and ApplyPixelUnit return at once. Without it, writing
  // the width could send a half-filled set of fields back to the probe.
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
  // A negative index means that nothing is selected, so there is no unit to read.
  if (sel < 0) return false;
  float w = 1, h = 1;
  YMeasurementUnit* unit = nullptr;
  // The probe takes size and unit in one call, so the present size is read first and passed back
  // unchanged with the new unit.
  m_Frame.Live().GetPixelDimensions(w, h, unit);
  // The item's data is taken as a pointer to the unit, so the combo must be filled with such
  // pointers.
  m_Frame.Live().SetPixelDimensions(w, h, reinterpret_cast<YMeasurementUnit*>(Ctrl(kUnit).ItemData(sel)));
  return true;
}

bool YAccMeasureSourcePage::ApplyPixelSize() {
  // An empty width, as when the user clears the field to type a new one, is not applied.
  if (m_Filling || Ctrl(kPixelWidth).Text().empty()) return false;
  float w = 1, h = 1;
  YMeasurementUnit* unit = nullptr;
  // Read first to obtain the unit, which the call below has to pass back along with the new size.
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
  // Set before OnSourceChanged, which therefore finds this same document as the attached one,
  // detaches from it and attaches again. If the selection is no longer valid and the document is
  // null, that call only brings the pages to their detached state.
  m_Frame.attachedDoc = m_Source.doc;
  if (m_Source.doc != nullptr) m_Source.doc->SetMeasureDisplay(1);
  FillImageLists();
  OnSourceChanged(m_Frame.attachedDoc);
}

void YAccMeasureSourcePage::RedrawThumbnails(const YAccImgDoc* modified) {
  // Changes to other images are ignored; a change to the source redraws its thumbnail and measures
  // again.
  if (m_Source.doc == nullptr || m_Source.doc != modified) return;
  DrawThumbnail(false);
  Measure();
}

void YAccMeasureSourcePage::OnSourceChanged(YAccImgDoc* /*former*/) {
  // A region chosen in the list measures on its parent image.
  if (m_Source.doc != nullptr) m_Source.image = m_Source.doc->GetImage();
  const MeasureKind kind = m_Frame.Kind();
  // The former document may have been closed meanwhile, so its pointer is looked up among the open
  // ones before anything is called on it.
  if (YAccImgDoc* old = m_Frame.attachedDoc; old != nullptr && IsImageDocOpen(m_App, old)) {
    m_Frame.DetachFrom(*old);
    YAccImgDoc::MeasureDrag& drag = old->GetMeasureDrag();
    const std::int16_t dragged = kind == MeasureKind::Point  ? drag.point
                                 : kind == MeasureKind::Line ? drag.line
                                                             : drag.circle;
    // A drag is dropped only if both its kind and its slot are this tool's. Another probe being
    // dragged on the same image keeps its drag.
    if (drag.inProgress && drag.kind == YAccImgViewTools::kDragKinds[KindIndex(kind)] && dragged == m_Frame.Slot()) {
      drag = YAccImgDoc::MeasureDrag{};
    }
  }
  m_Frame.attachedDoc = m_Source.doc;
  // Both pages are updated before the null test below, so they also learn that the source is gone.
  // They set the probe's position and size, which must be done before Measure at the end.
  m_Frame.Page(1)->UpdateForSource();
  m_Frame.Page(2)->UpdateForSource();
  if (m_Source.doc == nullptr) return;
  m_Source.doc->SetMeasureDisplay(1);
  m_Frame.AttachTo(*m_Source.doc);
  if (kind != MeasureKind::Circle) ActivateDocFrame(*m_Source.doc);
  Measure();
}

// Returns true only when the measurement succeeded and its results were shown. It runs after every
// edit, so a failure brings up no message, unlike Execute, and the results already displayed stay.
bool YAccMeasureSourcePage::Measure() {
  YAccImgDoc* doc = m_Source.doc;
  if (doc == nullptr || !IsImageDocOpen(m_App, doc) || doc->GetImageBW8() == nullptr) return false;
  const short status = m_Frame.MeasureOn(doc->GetImageBW8());
  YOk();
  if (status != 0) return false;
  ShowResults();
  return true;
}

// The source document must not be null, as it is dereferenced below; Measure has checked that
// before calling.
void YAccMeasureSourcePage::ShowResults() {
  YMeasure& p = m_Frame.Live();
  YAccImgDoc* doc = m_Source.doc;
  if (m_Frame.Kind() == MeasureKind::Point) {
    // Both counts go through m_Shown with the same format, and the lambda passed to it does the
    // actual writing to the control.
    auto show = [this](ui::CtrlId id, int v) {
      m_Shown.Show(*this, id, "%d", v, true, [](ui::Control& c, const std::string& text) { c.SetText(text); });
    };
    show(kNumber, p.GetPointCount());
    show(kValid, p.GetPointValidCount());
    // The point tool shows its results on page 2 and refreshes its plot; the line and circle tools
    // have a separate results page, number 4.
    m_Frame.Page(2)->ShowResults();
    m_Frame.UpdateOn(*doc);
    m_Frame.InvalidatePlot();
    return;
  }
  m_Frame.UpdateOn(*doc);
  m_Frame.Page(4)->ShowResults();
}

void YAccMeasureSourcePage::Execute() {
  if (!CheckSource()) return;
  // Settings are recorded before measuring so that the script sets up the probe ahead of the
  // measuring call.
  RecordSettings();
  YImageBW8* image = m_Source.doc->GetImageBW8();
  YOk();
  StartTiming();
  constexpr const char* kCalls[] = {"MsrFindPointAlongLine", "MsrFitLine", "MsrFitCircle"};
  constexpr const char* kCaptions[] = {"Error while performing MeasuFindPointAlongLine !",
                                       "Error while performing MsrFitLine", "Error while performing MsrFitCircle"};
  const MeasureKind kind = m_Frame.Kind();
  const short status = m_Frame.MeasureOn(image);
  // A failure leaves m_Recorded and pointEdited as they were and records no measuring call. The
  // next Execute again compares the probe with the older settings.
  if (status != 0) {
    YOk();
    ErrorBox(kCaptions[KindIndex(kind)], YGetErrorText(static_cast<Y_ERRORS>(status)));
    return;
  }
  StopTiming(kCalls[KindIndex(kind)]);
  // From here on the recorded state equals the live one, so a second Execute without edits adds
  // the measuring lines but no settings found by difference.
  CopyMeasureParameters(*m_Recorded, m_Frame.Live());
  RecordMeasuring();
  if (kind == MeasureKind::Point) {
    // The typed marks are cleared only after success, so a value typed before a failed attempt is
    // still recorded by the next one.
    m_Frame.pointEdited = {};
    return;
  }
  m_Source.doc->RefreshViews();
}

namespace {

using recorded_detail::FixedString;

// One setting of the probe `name`, recorded when it differs from the value
// last recorded (or, `typed`, when the user typed it since). `Object` is the
// Visual Basic control class of the tool's kind.
template <FixedString Cpp, FixedString Vb, FixedString Object, class T>
void RecordSetting(YAccApp& app, const Code& name, T now, T was, bool typed = false) {
  // The comparison is exact: 10.0001 and 10.0002 differ and are recorded, though %3.3f prints
  // 10.000 for both. The typed flag covers the opposite case: X recorded as 100, typed as 120 and
  // then as 100 again equals the old value but is still written.
  if (now != was || typed) app.Record(RecordedCall<Cpp, Vb, Object>(name, now));
}
// A setting recorded by its enumerator.
template <FixedString Cpp, FixedString Vb, FixedString Object, class T>
void RecordNamedSetting(YAccApp& app, const Code& name, T now, T was, const Enumerator& value) {
  // The numeric values decide whether a line is written; the enumerator only supplies its text. It
  // must therefore be picked from the current value, not the recorded one.
  if (now != was) app.Record(RecordedCall<Cpp, Vb, Object>(name, value));
}

// A Visual Basic line whose C++ counterpart is part of another recorded line.
template <FixedString Vb, class... A>
void RecordVbOnly(YAccApp& app, A&&... args) {
  // The C++ side is left empty. RecordedText needs a text for each language, so the Visual Basic
  // one is given twice and only its vb half is used.
  app.Record(RecordedLines{{}, RecordedText<Vb, Vb>(std::forward<A>(args)...).vb});
}

// The pixel dimensions: one call in C++, a property each in Visual Basic.
template <FixedString Object>
void RecordPixelDimensions(YAccApp& app, const Code& name, const YMeasure& live, const YMeasure& recorded) {
  float w = 1, h = 1, rw = 1, rh = 1;
  YMeasurementUnit *u = nullptr, *ru = nullptr;
  live.GetPixelDimensions(w, h, u);
  recorded.GetPixelDimensions(rw, rh, ru);
  // One difference is enough to write all three values, because the C++ call sets them together.
  // Changing just the width from 1 to 0.5 gives one C++ line and three Visual Basic lines: width,
  // height and unit.
  if (w == rw && h == rh && u == ru) return;
  // Both formats draw on the same arguments: C++ uses all of them, Visual Basic stops after the
  // width. The two calls that follow supply its height and unit.
  app.Record(RecordedCall<"%s.SetPixelDimensions(%f, %f, %s)", "%s.PixelWidth = %f", Object>(name, w, h,
                                                                                             Code{CppUnitName(u)}));
  RecordVbOnly<"%s.PixelHeight = %f">(app, name, h);
  RecordVbOnly<"%s.PixelUnit = %s">(app, name, Code{VbUnitName(u)});
}

// The transition's type, projection thickness and smoothing, every kind's
// first transition settings.
template <FixedString Object>
void RecordProfileSettings(YAccApp& app, const Code& name, const YMeasure& p, const YMeasure& r) {
  // The type and the smoothing are written by name through Pick, while the thickness between them
  // is a plain number.
  RecordNamedSetting<"%s.SetTransitionType(%s)", "%s.TransitionType = %s", Object>(
      app, name, p.GetTransitionType(), r.GetTransitionType(), Pick(kTypeEnums, 5, p.GetTransitionType()));
  RecordSetting<"%s.SetProjectionThickness(%d)", "%s.ProjectionThickness = %d", Object>(
      app, name, p.GetProjectionThickness(), r.GetProjectionThickness());
  RecordNamedSetting<"%s.SetTransitionSmoothing(%s)", "%s.TransitionSmoothing = %s", Object>(
      app, name, p.GetTransitionSmoothing(), r.GetTransitionSmoothing(),
      Pick(kSmoothEnums, 5, p.GetTransitionSmoothing()));
}

// The transition's hysteresis and minimum grey step.
template <FixedString Object>
void RecordTransitionLimits(YAccApp& app, const Code& name, const YMeasure& p, const YMeasure& r) {
  RecordSetting<"%s.SetTransitionHysteresis(%d)", "%s.TransitionHysteresis = %d", Object>(
      app, name, p.GetTransitionHysteresis(), r.GetTransitionHysteresis());
  // The script names differ between the languages, Gray in C++ and Grey in Visual Basic. They are
  // output text, so neither should be changed to match the other.
  RecordSetting<"%s.SetTransitionMinGrayStep(%d)", "%s.TransitionMinGreyStep = %d", Object>(
      app, name, p.GetTransitionMinGrayStep(), r.GetTransitionMinGrayStep());
}

// The line and circle probes' settings, in the order the scripts set them.
template <FixedString Object>
void RecordFitSettings(YAccApp& app, const Code& name, const YMeasure& p, const YMeasure& r) {
  // Known at compile time, so the branches below drop the other kind's settings from each
  // instantiation. The test is on the exact text: an Object other than YLineMeasure is treated as
  // a circle.
  constexpr bool line = Object.View() == "YLineMeasure";
  RecordPixelDimensions<Object>(app, name, p, r);
  RecordSetting<"%s.SetNominalX(%3.2f)", "%s.NominalX = %3.2f", Object>(app, name, p.GetNominalX(), r.GetNominalX());
  RecordSetting<"%s.SetNominalY(%3.2f)", "%s.NominalY = %3.2f", Object>(app, name, p.GetNominalY(), r.GetNominalY());
  if constexpr (line) {
    RecordSetting<"%s.SetNominalSlope(%3.4f)", "%s.NominalSlope = %3.4f", Object>(app, name, p.GetNominalSlope(),
                                                                                  r.GetNominalSlope());
    // A nonzero value is written as the fixed enumerator and zero as the varying one, in place of
    // a bare number.
    RecordNamedSetting<"%s.SetFixedSlope(%s)", "%s.FixedSlope = %s", Object>(
        app, name, p.GetFixedSlope(), r.GetFixedSlope(),
        p.GetFixedSlope() ? Enumerator{"MEASURE_FIXED_SLOPE", "yMsrFixedSlope"}
                          : Enumerator{"MEASURE_VARYING_SLOPE", "yMsrVaryingSlope"});
  } else {
    RecordSetting<"%s.SetNominalRadius(%3.2f)", "%s.NominalRadius = %3.2f", Object>(app, name, p.GetNominalRadius(),
                                                                                    r.GetNominalRadius());
    RecordSetting<"%s.SetSectorAxe(%3.4f)", "%s.SectorAxe = %3.4f", Object>(app, name, p.GetSectorAxe(),
                                                                            r.GetSectorAxe());
    RecordSetting<"%s.SetSectorExcursion(%3.4f)", "%s.SectorExcursion = %3.4f", Object>(
        app, name, p.GetSectorExcursion(), r.GetSectorExcursion());
  }
  RecordSetting<"%s.SetOutlineTolerance(%3.2f)", "%s.OutlineTolerance = %3.2f", Object>(
      app, name, p.GetOutlineTolerance(), r.GetOutlineTolerance());
  if constexpr (line) {
    RecordSetting<"%s.SetBaseSize(%3.2f)", "%s.BaseSize = %3.2f", Object>(app, name, p.GetBaseSize(), r.GetBaseSize());
    RecordSetting<"%s.SetBaseAngle(%3.4f)", "%s.BaseAngle = %3.4f", Object>(app, name, p.GetBaseAngle(),
                                                                            r.GetBaseAngle());
    // Visual Basic uses different names here than for the point's tolerance direction,
    // yMsrMoreVerticalLine against yMsrVertical, although the C++ names are the same. The two
    // pairs can't be shared.
    RecordNamedSetting<"%s.SetBaseVertically(%s)", "%s.BaseVertically = %s", Object>(
        app, name, p.GetBaseVertically(), r.GetBaseVertically(),
        p.GetBaseVertically() ? Enumerator{"MEASURE_VERTICAL", "yMsrMoreVerticalLine"}
                              : Enumerator{"MEASURE_HORIZONTAL", "yMsrMoreHorizontalLine"});
  }
  RecordProfileSettings<Object>(app, name, p, r);
  // Here the choice is recorded by difference. The point tool instead uses the choiceChanged flag
  // and records a pick even when it equals the last one.
  RecordNamedSetting<"%s.SetTransitionChoice(%s)", "%s.TransitionChoice = %s", Object>(
      app, name, p.GetTransitionChoice(), r.GetTransitionChoice(), Pick(kChoiceEnums, 4, p.GetTransitionChoice()));
  RecordSetting<"%s.SetTransitionNumber(%d)", "%s.TransitionNumber = %d", Object>(app, name, p.GetTransitionNumber(),
                                                                                  r.GetTransitionNumber());
  RecordTransitionLimits<Object>(app, name, p, r);
  RecordSetting<"%s.SetDerivativeThreshold(%d)", "%s.DerivativeThreshold = %d", Object>(
      app, name, p.GetDerivativeThreshold(), r.GetDerivativeThreshold());
  RecordSetting<"%s.SetFilteringCount(%d)", "%s.FilteringCount = %d", Object>(app, name, p.GetFilteringCount(),
                                                                              r.GetFilteringCount());
  RecordSetting<"%s.SetSamplingStep(%3.2f)", "%s.SamplingStep = %3.2f", Object>(app, name, p.GetSamplingStep(),
                                                                                r.GetSamplingStep());
  RecordSetting<"%s.SetFilteringThreshold(%3.2f)", "%s.FilteringThreshold = %3.2f", Object>(
      app, name, p.GetFilteringThreshold(), r.GetFilteringThreshold());
  if constexpr (!line) {
    // The automation module names this member IterationCount.
    RecordSetting<"%s.SetCircleIterationCount(%d)", "%s.IterationCount = %d", Object>(
        app, name, p.GetCircleIterationCount(), r.GetCircleIterationCount());
    RecordSetting<"%s.SetCircleMaxDisplacement(%3.2f)", "%s.MaxDisplacement = %3.2f", Object>(
        app, name, p.GetCircleMaxDisplacement(), r.GetCircleMaxDisplacement());
    // The flag is written as TRUE or FALSE for C++ and as True or False for Visual Basic, so it
    // goes through a pair of names like the enumerators.
    RecordNamedSetting<"%s.SetCircleNormalPoint(%s)", "%s.NormalPoint = %s", Object>(
        app, name, p.GetCircleNormalPoint(), r.GetCircleNormalPoint(),
        p.GetCircleNormalPoint() ? Enumerator{"TRUE", "True"} : Enumerator{"FALSE", "False"});
    RecordNamedSetting<"%s.SetCircleAutomaticStop(%s)", "%s.AutomaticStop = %s", Object>(
        app, name, p.GetCircleAutomaticStop(), r.GetCircleAutomaticStop(),
        p.GetCircleAutomaticStop() ? Enumerator{"MEASURE_ITERATE_UNTIL_COUNT", "yMsrIterateUntilCount"}
                                   : Enumerator{"MEASURE_ITERATE_UNTIL_DISPLACEMENT", "yMsrIterateUntilThreshold"});
  }
}

// The measuring call: C++ passes the image first, Visual Basic calls the
// probe's control with the image (one registered call, its arguments in
// each language's order).
template <FixedString Cpp, FixedString Vb, FixedString Object>
void RecordMeasuringCall(YAccApp& app, const Code& image, const Code& probe) {
  // The call is built twice with its arguments swapped, and one half is taken from each. With an
  // image Img1 and a probe Msr1, the line fit gives MsrFitLine(&Img1,&Msr1) in C++ and
  // Msr1.FitLine Img1.Object in Visual Basic.
  app.Record(
      RecordedLines{RecordedCall<Cpp, Vb, Object>(image, probe).cpp, RecordedCall<Cpp, Vb, Object>(probe, image).vb});
}

}  // namespace

// Compares but doesn't update m_Recorded; Execute does that after a successful measurement. The
// line and circle tools share one template, told apart by the control class name.
void YAccMeasureSourcePage::RecordSettings() {
  const Code name{m_Frame.Name()};
  const YMeasure& p = m_Frame.Live();
  const YMeasure& r = *m_Recorded;
  switch (m_Frame.Kind()) {
    case MeasureKind::Point: RecordPointSettings(); break;
    case MeasureKind::Line: RecordFitSettings<"YLineMeasure">(m_App, name, p, r); break;
    case MeasureKind::Circle: RecordFitSettings<"YCircleMeasure">(m_App, name, p, r); break;
  }
}

// The point probe's settings: its position ones also when typed back to the
// value last recorded, its transition choice when the user picked one.
void YAccMeasureSourcePage::RecordPointSettings() {
  const YMeasure& p = m_Frame.Live();
  const YMeasure& r = *m_Recorded;
  const Code name{m_Frame.Name()};
  // With all transitions wanted, no single number applies, and the number comparison further down
  // is skipped.
  const bool all = m_Frame.allTransitions != 0;
  const std::array<bool, 5>& typed = m_Frame.pointEdited;
  RecordPixelDimensions<"YPointMeasure">(m_App, name, p, r);
  RecordProfileSettings<"YPointMeasure">(m_App, name, p, r);
  RecordSetting<"%s.SetDerivativeThreshold(%d)", "%s.DerivativeThreshold = %d", "YPointMeasure">(
      m_App, name, p.GetDerivativeThreshold(), r.GetDerivativeThreshold());
  // Depends on the user having picked an entry, not on a changed value, so picking the same choice
  // again is recorded too.
  if (choiceChanged) {
    if (all) {
      // All transitions are expressed by calling SetTransitionNumber without an argument in C++
      // and by assigning LongUndefined in Visual Basic.
      m_App.Record(
          RecordedCall<"%s.SetTransitionNumber()", "%s.TransitionNumber = LongUndefined", "YPointMeasure">(name));
    } else {
      m_App.Record(RecordedCall<"%s.SetTransitionChoice(%s)", "%s.TransitionChoice = %s", "YPointMeasure">(
          name, Pick(kChoiceEnums, 4, p.GetTransitionChoice())));
    }
    // Cleared as soon as the line is written, so one pick gives one line. The typed marks last
    // longer, until Execute has measured successfully.
    choiceChanged = 0;
  }
  // Without this test a plain number could be recorded after the line that asks for all
  // transitions and would replace it when the script runs.
  if (!all) {
    RecordSetting<"%s.SetTransitionNumber(%d)", "%s.TransitionNumber = %d", "YPointMeasure">(
        m_App, name, p.GetTransitionNumber(), r.GetTransitionNumber());
  }
  RecordTransitionLimits<"YPointMeasure">(m_App, name, p, r);
  // The typed indices here must match those the Position page sets: 0 for X, 1 for Y, 2 for the
  // angle, 3 for the half-length and 4 for the slope.
  RecordSetting<"%s.SetPointPositionX(%3.3f)", "%s.PositionX = %3.3f", "YPointMeasure">(
      m_App, name, p.GetPointPositionX(), r.GetPointPositionX(), typed[0]);
  RecordSetting<"%s.SetPointPositionY(%3.3f)", "%s.PositionY = %3.3f", "YPointMeasure">(
      m_App, name, p.GetPointPositionY(), r.GetPointPositionY(), typed[1]);
  RecordSetting<"%s.SetPointAngle(%3.4f)", "%s.Angle = %3.4f", "YPointMeasure">(m_App, name, p.GetPointAngle(),
                                                                                r.GetPointAngle(), typed[2]);
  RecordSetting<"%s.SetPointHVTolerance(%3.3f)", "%s.HVTolerance = %3.3f", "YPointMeasure">(
      m_App, name, p.GetPointHVTolerance(), r.GetPointHVTolerance(), typed[3]);
  // The direction comes from a list and has no typed mark, so it is recorded by difference alone.
  RecordNamedSetting<"%s.SetPointToleranceVertically(%s)", "%s.ToleranceVertically = %s", "YPointMeasure">(
      m_App, name, p.GetPointToleranceVertically(), r.GetPointToleranceVertically(),
      p.GetPointToleranceVertically() ? Enumerator{"MEASURE_VERTICAL", "yMsrVertical"}
                                      : Enumerator{"MEASURE_HORIZONTAL", "yMsrHorizontal"});
  // Slope and angle describe the same direction, and the Position page rereads one after setting
  // the other, so one edit can record both lines. The slope comes last and has the final say when
  // the script runs.
  RecordSetting<"%s.SetPointSlope(%.4f)", "%s.Slope = %.4f", "YPointMeasure">(m_App, name, p.GetPointSlope(),
                                                                              r.GetPointSlope(), typed[4]);
}

// The measuring call and the script lines that read its results: the fits'
// result variables, declared once per script, and the read-outs as comments.
void YAccMeasureSourcePage::RecordMeasuring() {
  const Code name{m_Frame.Name()}, image{SourceName()};
  YAccApp& app = m_App;
  switch (m_Frame.Kind()) {
    case MeasureKind::Point:
      // The point tool records its call and two read-outs but declares no result variables, unlike
      // the two fits.
      RecordMeasuringCall<"MsrFindPointAlongLine(&%s,&%s)", "%s.FindPointAlongLine %s.Object", "YPointMeasure">(
          app, image, name);
      app.Comment(RecordedText<"f32MeasuredX = %s.GetMeasuredX();", "sngMeasuredX = %s.MeasuredX">(name));
      app.Comment(RecordedText<"f32MeasuredY = %s.GetMeasuredY();", "sngMeasuredY = %s.MeasuredY">(name));
      return;
    case MeasureKind::Line:
      RecordMeasuringCall<"MsrFitLine(&%s,&%s)", "%s.FitLine %s.Object", "YLineMeasure">(app, image, name);
      // The declarations come before the read-outs that name these variables. The line declares a
      // slope and an angle where the circle declares a radius.
      app.Declare(CppDecl::MeasuredX, VbDecl::MeasuredX);
      app.Declare(CppDecl::MeasuredY, VbDecl::MeasuredY);
      app.Declare(CppDecl::MeasuredSlope, VbDecl::MeasuredSlope);
      app.Declare(CppDecl::MeasuredAngle, VbDecl::MeasuredAngle);
      app.Declare(CppDecl::MeasuredDeviation, VbDecl::MeasuredDeviation);
      app.Comment(RecordedText<"f32MeasuredX= %s.GetMeasuredX();", "sngMeasuredX= %s.MeasuredX">(name));
      app.Comment(RecordedText<"f32MeasuredY= %s.GetMeasuredY();", "sngMeasuredY= %s.MeasuredY">(name));
      app.Comment(
          RecordedText<"f32MeasuredSlope = %s.GetMeasuredSlope();", "sngMeasuredSlope = %s.MeasuredSlope">(name));
      app.Comment(
          RecordedText<"f32MeasuredAngle = %s.GetMeasuredAngle();", "sngMeasuredAngle= %s.MeasuredAngle">(name));
      app.Comment(RecordedText<"f32MeasuredDeviation = %s.GetMeasuredStdDeviation();",
                               "sngMeasuredDeviation = %s.MeasuredDeviation">(name));
      return;
    case MeasureKind::Circle:
      RecordMeasuringCall<"MsrFitCircle(&%s,&%s)", "%s.FitCircle %s.Object", "YCircleMeasure">(app, image, name);
      app.Declare(CppDecl::MeasuredX, VbDecl::MeasuredX);
      app.Declare(CppDecl::MeasuredY, VbDecl::MeasuredY);
      app.Declare(CppDecl::MeasuredRadius, VbDecl::MeasuredRadius);
      app.Declare(CppDecl::MeasuredDeviation, VbDecl::MeasuredDeviation);
      // The runs of spaces are literal script text, so changing them changes the recorded output.
      app.Comment(RecordedText<"f32MeasuredX      = %s.GetMeasuredX();", "sngMeasuredX      = %s.MeasuredX">(name));
      app.Comment(RecordedText<"f32MeasuredY      = %s.GetMeasuredY();", "sngMeasuredY      = %s.MeasuredY">(name));
      app.Comment(
          RecordedText<"f32MeasuredRadius = %s.GetMeasuredRadius();", "sngMeasuredRadius = %s.MeasuredRadius">(name));
      app.Comment(RecordedText<"f32MeasuredDeviation = %s.GetMeasuredStdDeviation();",
                               "sngMeasuredDeviation = %s.MeasuredDeviation">(name));
      return;
  }
}

}  // namespace lumarix::frontend
