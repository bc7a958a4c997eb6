// The transition parameters: the point tool's Parameters page and the line
// and circle tools' Transition Parameters pages.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "YImage.h"
#include "YMeasure.h"
#include "YUnits.h"
#include "dialogs/DialogHelpers.h"
#include "docs/YAccImgDoc.h"
#include "toolsheets/measure/MeasurePages.h"
#include "toolsheets/measure/MeasureTool.h"

namespace lumarix::frontend {

using namespace msrctl;
using namespace msrpage;
using ui::Kind;

namespace {

// The three name tables feed the lists in item order, and for the type and the choice the item
// index itself is the value given to the probe. Reordering a name here would change what a
// selection sets.
const char* const kTypeNames[] = {"Black To White", "White To Black", "White To Black Or Black To White",
                                  "Black To White To Black", "White To Black To White"};
const char* const kChoiceNames[] = {"Best Sharpness", "Center", "Nth From Begin", "Nth From End", "All"};
// These names pair by position with kSmoothValues. The values are not in item order (the 7-pixel
// item carries 4 and the 9-pixel item 3), so they travel as item data and a selection index must
// not be used as the smoothing value.
const char* const kSmoothNames[] = {"None", "Integration Across 3 pixels", "Integration Across 5 pixels",
                                    "Integration Across 7 pixels", "Integration Across 9 pixels"};
constexpr int kSmoothValues[] = {0, 1, 2, 4, 3};

// The largest odd projection thickness an image of this size takes: 9 or 10
// below half its smaller side, and never less than 1 (small images keep the
// largest odd value within the half side).
int ThicknessCap(int m) {
  // An even m less 9 and an odd m less 10 are both odd: m = 120 and m = 121 both give 111.
  int cap = (m % 2 == 0) ? m - 9 : m - 10;
  // Below 1 the margin is dropped: m = 8 gives 7 and m = 9 gives 9. The last line lifts m = 0,
  // which arrives here as -1, to 1.
  if (cap < 1) cap = (m % 2 == 0) ? m - 1 : m;
  return std::max(cap, 1);
}

// The point tool's "Parameters" page and the line and circle tools'
// "Transition Parameters" pages.
class TransitionPage : public YAccMeasurePage {
 public:
  // Each handler that edits the probe does nothing without an attached image; otherwise it sets
  // one parameter and re-measures. Text handlers go through OnText, so values the page writes
  // itself do not come back as edits.
  explicit TransitionPage(YAccYMeasuFrame& frame) : YAccMeasurePage(frame, Template(frame.Kind())) {
    const bool point = frame.Kind() == MeasureKind::Point;
    OnText(kThreshold, [this](const std::string& t) {
      if (!Attached()) return;
      int v = ParseI(t);
      // A value above 255 is replaced in the field as well as in the probe, with a beep for lines
      // and circles but not for points. A negative value becomes 0 in the probe while the field
      // keeps what was typed.
      if (v >= 256) {
        v = 255;
        WriteI(kThreshold, "%d", v);
        if (m_Frame.Kind() != MeasureKind::Point) ErrorBeep();
      }
      Probe().SetDerivativeThreshold(std::max(v, 0));
      Remeasure();
    });
    OnText(kHysteresis, [this](const std::string& t) {
      if (!Attached()) return;
      Probe().SetTransitionHysteresis(Bounded(kHysteresis, ParseI(t), 0, 255));
      Remeasure();
    });
    OnText(kMinGreyStep, [this](const std::string& t) {
      if (!Attached()) return;
      Probe().SetTransitionMinGrayStep(Bounded(kMinGreyStep, ParseI(t), 0, 255));
      Remeasure();
    });
    OnText(kTransNumber, [this](const std::string& t) {
      if (!Attached()) return;
      Probe().SetTransitionNumber(Bounded(kTransNumber, ParseI(t), 0, 100));
      Remeasure();
    });
    OnText(kThickness, [this](const std::string& t) { OnThickness(ParseI(t)); });
    // Remembers the direction of the step, which OnThickness needs to choose the odd neighbour of
    // an even value.
    On(kThicknessSpin, ui::Notice::DeltaPos, [this](ui::Event& e) {
      m_SpinUp = e.delta > 0;
      e.result = 1;
    });
    On(kType, ui::Notice::SelChanged, [this](ui::Event& e) {
      // ShowProbe and Refresh also select items in these lists; the origin test keeps such
      // selections from being written to the probe and re-measured.
      if (e.origin != ui::Origin::User || !Attached()) return;
      Probe().SetTransitionType(Ctrl(kType).Sel());
      Remeasure();
    });
    On(kSmoothing, ui::Notice::SelChanged, [this](ui::Event& e) {
      if (e.origin != ui::Origin::User || !Attached()) return;
      const int sel = Ctrl(kSmoothing).Sel();
      Probe().SetTransitionSmoothing(static_cast<int>(Ctrl(kSmoothing).ItemData(sel)));
      Remeasure();
    });
    On(kChoice, ui::Notice::SelChanged, [this, point](ui::Event& e) {
      if (e.origin != ui::Origin::User || !Attached()) return;
      const int sel = Ctrl(kChoice).Sel();
      // Item 4, "All", exists in the point tool's list alone and is not a choice value of the
      // probe: it is expressed as transition number -1 plus the frame's flag, and the probe keeps
      // its former choice.
      if (point && sel == 4) {
        Probe().SetTransitionNumber(-1);
        m_Frame.allTransitions = 1;
      } else {
        m_Frame.allTransitions = 0;
        Probe().SetTransitionChoice(sel);
        if (sel == 2 || sel == 3) SpinTo(kTransNumberSpin, kTransNumber, Probe().GetTransitionNumber());
      }
      // Must follow the updates above, since the rules read both the frame's flag and the probe's
      // choice.
      ChoiceRules();
      Remeasure();
      if (point) m_Frame.SourcePage()->choiceChanged = 1;
    });
  }

  static ui::DialogTemplate Template(MeasureKind kind) {
    constexpr int kIds[] = {200, 233, 268};
    ui::DialogTemplate t{kIds[KindIndex(kind)],
                         kind == MeasureKind::Point ? "Parameters" : "Transition Parameters",
                         {0, 0, kPageWidth, kPageHeight},
                         {}};
    t.child = true;
    SpinRow(t, kind == MeasureKind::Circle ? "Derivative Threshod" : "Derivative Threshold", kThreshold, kThresholdSpin,
            6, 6);
    SpinRow(t, "Hysteresis", kHysteresis, kHysteresisSpin, 6, 22);
    Row(t, kind == MeasureKind::Point ? "Type" : "Trans. Type", kType, Kind::Combo, 6, 38, 140, 0);
    Row(t, kind == MeasureKind::Point ? "Choice" : "Trans. Choice", kChoice, Kind::Combo, 6, 54, 100, 0);
    SpinRow(t, kind == MeasureKind::Point ? "Number" : "Nth Trans.", kTransNumber, kTransNumberSpin, 6, 70);
    Row(t, "Smoothing Filter", kSmoothing, Kind::Combo, 6, 86, 140, 0);
    SpinRow(t, "Projection Thickness", kThickness, kThicknessSpin, 6, 102);
    SpinRow(t, kind == MeasureKind::Point ? "Minimum" : "Min Gray Step", kMinGreyStep, kMinGreyStepSpin, 6, 118);
    if (kind == MeasureKind::Point) {
      Row(t, "X", kMeasuredX, Kind::Edit, 150, 134, 50, ui::kStyleBorder | ui::kStyleReadOnly);
      Row(t, "Y", kMeasuredY, Kind::Edit, 150, 150, 50, ui::kStyleBorder | ui::kStyleReadOnly);
      Row(t, "Measured", kGreyStep, Kind::Edit, 6, 134, 40, ui::kStyleBorder | ui::kStyleReadOnly);
      t.controls.push_back({kViewPlot, Kind::Check, "View Plot", {10, kPageHeight - 18, 60, 14}});
      t.controls.push_back({opctl::kExecute, Kind::Button, "Execute", {kPageWidth - 120, kPageHeight - 18, 50, 14}});
    }
    CloseButton(t);
    return t;
  }

  void AddToolTips() override {
    const bool point = m_Frame.Kind() == MeasureKind::Point;
    AddToolTip({kThreshold, kThresholdSpin}, point ? "Derivative Threshold for Measurement" : "Derivative Threshold");
    if (!point) AddToolTip({kHysteresis, kHysteresisSpin}, "Hysteresis for Measurement");
    AddToolTip({kType}, "Transition Type for Measurement");
    AddToolTip({kChoice}, "Transition Choice for Measurement");
    AddToolTip({kTransNumber, kTransNumberSpin}, "Nth Transition to Choose");
    AddToolTip({kSmoothing}, "Smoothing Filter for Measurement");
    AddToolTip({kThickness, kThicknessSpin}, point ? "Image Segment Projection Thickness for Measurement (Must be odd)"
                                                   : "Image Segment Projection Thickness for Measurement");
    AddToolTip({kMinGreyStep, kMinGreyStepSpin},
               point ? "Min Grey Step for Measurement" : "Min grey step for Measurement");
    if (point) {
      AddToolTip({kMeasuredX}, "Last Measured X");
      AddToolTip({kMeasuredY}, "Last Measured Y");
    }
  }

  // The lists must be filled, with their item data, before Refresh or ShowOnOpening selects
  // entries in them. Line and circle pages start from transition number 0 and get four choices,
  // without "All".
  void OnInitDialog() override {
    YAccMeasurePage::OnInitDialog();
    const bool point = m_Frame.Kind() == MeasureKind::Point;
    YMeasure& p = Probe();
    m_SpinUp = true;
    if (!point) p.SetTransitionNumber(0);
    FillList(Ctrl(kType), kTypeNames, 5);
    FillList(Ctrl(kChoice), kChoiceNames, point ? 5 : 4);
    Ctrl(kSmoothing).ClearItems();
    for (int i = 0; i < 5; ++i)
      Ctrl(kSmoothing).AddItem(kSmoothNames[i], static_cast<std::uintptr_t>(kSmoothValues[i]));
    if (point) {
      Ctrl(kViewPlot).SetCheck(m_Frame.viewPlot);
      Refresh();
    } else {
      ShowOnOpening();
    }
  }

  void UpdateForSource() override {
    if (m_Opened) Refresh();
    // The plot is marked for its next paint here and not drawn at once.
    if (Attached() && m_Frame.Kind() == MeasureKind::Point) m_Frame.InvalidatePlot();
  }

  // The point position page's direction mode changed.
  void UpdatePositionControls() override {
    // For a point the projection thickness can be edited in horizontal / vertical mode alone, and
    // then with an image attached.
    if (m_Opened && m_Frame.Kind() == MeasureKind::Point) EnableThickness(Attached() && m_Frame.horzVertMode != 0);
  }

  void ShowResults() override {
    if (!m_Opened || !Attached()) return;
    WriteF(kMeasuredX, " %4.2f", Probe().GetMeasuredX(0));
    WriteF(kMeasuredY, " %4.2f", Probe().GetMeasuredY(0));
    WriteI(kGreyStep, " %d", Probe().GetMeasuredGrayStep());
  }

  void EnableThickness(bool on) override {
    if (!m_Opened) return;
    SetEditable(kThickness, on);
    SetEnabled(kThicknessSpin, on);
  }


 private:
  // Moves a spin button and its field together under Quietly, so that loading a value into the
  // page neither sets the probe nor starts a measurement.
  void SpinTo(ui::CtrlId spin, ui::CtrlId buddy, int pos) {
    Quietly(buddy, [&] {
      Ctrl(spin).SetPos(pos);
      Ctrl(buddy).SetText(FmtI("%d", pos));
    });
  }
  // Returns v held within lo and hi. An outside value is also corrected in the field, with a beep:
  // for 0 to 255, a typed 300 returns 255 and shows 255.
  int Bounded(ui::CtrlId id, int v, int lo, int hi) {
    if (v > hi || v < lo) {
      v = std::clamp(v, lo, hi);
      WriteI(id, "%d", v);
      ErrorBeep();
    }
    return v;
  }
  // The thickness given to the probe is odd, at least 1 and no more than half the image's smaller
  // side. Zero and negative input become 1 first, so stepping an even value down cannot go below
  // 1.
  void OnThickness(int v) {
    if (!Attached()) return;
    if (v <= 0) v = 1;
    bool rewrite = false;
    if (v % 2 == 0) {
      // With the last spin step upwards a 6 becomes 7, after a downward step it becomes 5.
      v += m_SpinUp ? 1 : -1;
      rewrite = true;
    }
    const int m = std::min(ImageWidth() / 2, ImageHeight() / 2);
    // Tested after the odd step, which may itself cross the limit. For a 400 x 300 image m is 150:
    // a value of 150 stepped up to 151 is replaced by ThicknessCap's 141, while stepped down to
    // 149 it stays.
    if (v > m) {
      v = ThicknessCap(m);
      rewrite = true;
    }
    if (rewrite) WriteI(kThickness, "%d", v);
    Probe().SetProjectionThickness(v);
    Remeasure();
  }
  // Number is editable for choices 2 and 3 (counted from the begin or the end) unless "All" is on,
  // and hysteresis for any choice but 0, "Best Sharpness". Both also need an attached image.
  void ChoiceRules() {
    const int choice = Probe().GetTransitionChoice();
    const bool nth = m_Frame.allTransitions == 0 && (choice == 2 || choice == 3);
    SetEditable(kTransNumber, nth && Attached());
    SetEnabled(kTransNumberSpin, nth && Attached());
    const bool hyst = choice != 0 && Attached();
    SetEditable(kHysteresis, hyst);
    SetEnabled(kHysteresisSpin, hyst);
  }
  // The fields and lists that follow an attached image: editable and
  // enabled with one, read-only and disabled without.
  void EnableForImage(bool on) {
    for (ui::CtrlId id : {kThreshold, kMinGreyStep}) SetEditable(id, on);
    // The hysteresis, transition number and thickness controls are left out: ChoiceRules and
    // EnableThickness decide those.
    for (ui::CtrlId id : {kType, kChoice, kSmoothing, kThresholdSpin, kMinGreyStepSpin}) SetEnabled(id, on);
  }
  // The probe's values in the four spin fields and the three lists.
  void ShowProbe() {
    YMeasure& p = Probe();
    SpinTo(kThresholdSpin, kThreshold, p.GetDerivativeThreshold());
    SpinTo(kHysteresisSpin, kHysteresis, p.GetTransitionHysteresis());
    SpinTo(kMinGreyStepSpin, kMinGreyStep, p.GetTransitionMinGrayStep());
    // The -1 that stands for "All" is shown as 0; the flag, not the number, selects item 4 in the
    // choice list below.
    SpinTo(kTransNumberSpin, kTransNumber, std::max(p.GetTransitionNumber(), 0));
    Ctrl(kType).SetSel(p.GetTransitionType());
    Ctrl(kChoice).SetSel(m_Frame.allTransitions ? 4 : p.GetTransitionChoice());
    for (int i = 0; i < 5; ++i) {
      // The item is found by its data because the smoothing values do not follow the item order.
      if (static_cast<int>(Ctrl(kSmoothing).ItemData(i)) == p.GetTransitionSmoothing()) Ctrl(kSmoothing).SetSel(i);
    }
  }
  int HalfSide() const { return std::min(ImageWidth() / 2, ImageHeight() / 2); }
  // A line or circle page opening: the probe's values whether or not an
  // image is attached; the thickness bounded by the image (1 to half its
  // smaller side), or 0 of 0 to 255 without one. The circle's thickness
  // follows its normal-point mode here (after a source change it is free).
  void ShowOnOpening() {
    YMeasure& p = Probe();
    const bool on = Attached();
    Ctrl(kTransNumberSpin).SetRange(0, 100);
    Ctrl(kHysteresisSpin).SetRange(0, 32767);
    Ctrl(kThresholdSpin).SetRange(0, 255);
    Ctrl(kMinGreyStepSpin).SetRange(0, 32767);
    ShowProbe();
    EnableForImage(on);
    if (on) {
      Ctrl(kThicknessSpin).SetRange(1, HalfSide());
      SpinTo(kThicknessSpin, kThickness, p.GetProjectionThickness());
      // A line needs a nominal slope of 0 for an editable thickness, a circle needs its
      // normal-point mode off.
      EnableThickness(m_Frame.Kind() == MeasureKind::Line ? p.GetNominalSlope() == 0 : p.GetCircleNormalPoint() == 0);
    } else {
      Ctrl(kThicknessSpin).SetRange(0, 255);
      SpinTo(kThicknessSpin, kThickness, 0);
      EnableThickness(false);
    }
    ChoiceRules();
  }
  // Brings the page in line with the attached image, on a source change and when the point page
  // opens. ChoiceRules comes last because it overrides nothing set here but depends on the probe
  // and the flag.
  void Refresh() {
    YMeasure& p = Probe();
    const bool on = Attached();
    EnableForImage(on);
    if (on) {
      Ctrl(kThicknessSpin).SetRange(0, HalfSide());
      SpinTo(kThicknessSpin, kThickness, p.GetProjectionThickness());
      ShowProbe();
      if (m_Frame.Kind() == MeasureKind::Point) {
        EnableThickness(m_Frame.horzVertMode != 0);
      } else if (m_Frame.Kind() == MeasureKind::Line) {
        EnableThickness(p.GetNominalSlope() == 0);
      } else {
        EnableThickness(true);
      }
    } else {
      Ctrl(kThicknessSpin).SetRange(0, 511);
      // Without an image the page shows fixed values (thickness 1, number 0, hysteresis 5, minimum
      // step 20, first list items). They are display only: SpinTo is silent and the list handlers
      // ignore selections not made by the user, so the probe keeps its settings.
      SpinTo(kThicknessSpin, kThickness, 1);
      SpinTo(kTransNumberSpin, kTransNumber, 0);
      SpinTo(kHysteresisSpin, kHysteresis, 5);
      // The line and circle pages leave the derivative threshold as it is.
      if (m_Frame.Kind() == MeasureKind::Point) SpinTo(kThresholdSpin, kThreshold, 5);
      SpinTo(kMinGreyStepSpin, kMinGreyStep, 20);
      for (ui::CtrlId id : {kType, kChoice, kSmoothing}) Ctrl(id).SetSel(0);
      EnableThickness(false);
    }
    ChoiceRules();
  }

  // True at the start, so an even thickness typed before any spin step is rounded up.
  bool m_SpinUp = true;
};

}  // namespace

std::unique_ptr<YAccMeasurePage> msrpage::MakeTransitionPage(YAccYMeasuFrame& frame) {
  return std::make_unique<TransitionPage>(frame);
}

}  // namespace lumarix::frontend
