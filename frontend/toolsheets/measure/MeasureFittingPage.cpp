// The line and circle tools' Fitting Parameters pages.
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

// Edits how measured points are sampled, filtered and fitted, for the line tool or the circle tool
// according to the frame's kind. The constructor picks the matching control ids once, and the
// shared handlers work through them. An accepted entry goes to the probe and is followed by a new
// measurement; opening the dialog runs the other way and fills the controls from the probe. The
// circle adds iteration, displacement, normal-point and stop settings, so code touching those
// controls must first check the kind.
class FittingPage : public YAccMeasurePage {
 public:
  explicit FittingPage(YAccYMeasuFrame& frame) : YAccMeasurePage(frame, Template(frame.Kind())) {
    const bool circle = frame.Kind() == MeasureKind::Circle;
    m_Step = circle ? kCiStep : kLnStep;
    m_Passes = circle ? kCiPasses : kLnPasses;
    m_Thr = circle ? kCiFilterThr : kLnFilterThr;
    OnText(m_Step, [this](const std::string& t) {
      float v = 0;
      if (!ParseF(t, v)) return;
      // The step must stay above zero: an entry of 0 or -2 is replaced by 0.1, shown as 0.10, with
      // a beep.
      if (v <= 0) {
        v = 0.1f;
        WriteF(m_Step, "%3.2f", v);
        ErrorBeep();
      }
      Probe().SetSamplingStep(v);
      Remeasure();
    });
    OnText(m_Passes, [this, circle](const std::string& t) {
      // Negative counts become 0 without rewriting the field. Just the circle has an upper bound
      // here, where 40000 becomes 32767 and the text is corrected.
      int v = std::max(ParseI(t), 0);
      if (circle && v > 32767) {
        v = 32767;
        WriteI(m_Passes, "%d", v);
        ErrorBeep();
      }
      Probe().SetFilteringCount(v);
      // With zero passes there is no filtering for the threshold to act on, so its field is locked
      // until the count is non-zero again. OnInitDialog applies the same rule.
      SetEditable(m_Thr, v != 0);
      Remeasure();
    });
    OnText(m_Thr, [this](const std::string& t) {
      float v = 0;
      if (!ParseF(t, v)) return;
      Probe().SetFilteringThreshold(v);
      Remeasure();
    });
    // The controls below exist in the circle's template alone, so the line tool stops here.
    if (!circle) return;
    OnText(kCiIterations, [this](const std::string& t) {
      Probe().SetCircleIterationCount(std::max(ParseI(t), 0));
      Remeasure();
    });
    OnText(kCiMaxDisp, [this](const std::string& t) {
      float v = 0;
      if (!ParseF(t, v)) return;
      // Unlike the sampling step, zero is accepted here; only negative entries are corrected.
      if (v < 0) {
        v = 0;
        WriteF(kCiMaxDisp, "%3.2f", v);
        ErrorBeep();
      }
      Probe().SetCircleMaxDisplacement(v);
      Remeasure();
    });
    On(kCiNormalPoint, ui::Notice::Clicked, [this](ui::Event& e) {
      if (e.origin != ui::Origin::User) return;
      const int on = Ctrl(kCiNormalPoint).Check();
      Probe().SetCircleNormalPoint(on);
      // Thickness on the frame's page 2 can be edited only while Normal Point is off. The page is
      // tested first because the lookup may yield none.
      if (auto* t = m_Frame.Page(2)) t->EnableThickness(on == 0);
      Remeasure();
    });
    On(kCiAutoStop, ui::Notice::SelChanged, [this](ui::Event& e) {
      if (e.origin != ui::Origin::User) return;
      // The list index itself is the probe's stop mode, so the order in which OnInitDialog adds
      // the entries must not change.
      Probe().SetCircleAutomaticStop(Ctrl(kCiAutoStop).Sel());
      Remeasure();
    });
  }

  // The kind comes in as a parameter because this runs while the base class is being built, before
  // m_Step, m_Passes and m_Thr are set.
  static ui::DialogTemplate Template(MeasureKind kind) {
    const bool circle = kind == MeasureKind::Circle;
    ui::DialogTemplate t{circle ? 272 : 235, "Fitting Parameters", {0, 0, kPageWidth, kPageHeight}, {}};
    t.child = true;
    Row(t, "Sampling Step", circle ? kCiStep : kLnStep, Kind::Edit, 6, 6);
    SpinRow(t, circle ? "Filtering Passes" : "Passes", circle ? kCiPasses : kLnPasses,
            circle ? kCiPassesSpin : kLnPassesSpin, 6, 22);
    Row(t, "Threshold (Sigma)", circle ? kCiFilterThr : kLnFilterThr, Kind::Edit, 6, 38);
    if (circle) {
      SpinRow(t, "Iteration Count", kCiIterations, kCiIterationsSpin, 6, 54);
      Row(t, "Max Displacement", kCiMaxDisp, Kind::Edit, 6, 70);
      t.controls.push_back({kCiNormalPoint, Kind::Check, "Normal Point", {6, 88, 70, 10}});
      Row(t, "Automatic Stop", kCiAutoStop, Kind::Combo, 6, 102, 100, 0);
    }
    CloseButton(t);
    return t;
  }

  void AddToolTips() override {
    const bool line = m_Frame.Kind() == MeasureKind::Line;
    AddToolTip({line ? kLnStep : kCiStep}, "Sampling Step");
    AddToolTip({line ? kLnPasses : kCiPasses, line ? kLnPassesSpin : kCiPassesSpin}, "Filtering Count");
    AddToolTip({line ? kLnFilterThr : kCiFilterThr}, "Filtering Threshold");
    if (!line) {
      AddToolTip({kCiIterations, kCiIterationsSpin}, "Iteration Count");
      AddToolTip({kCiMaxDisp}, "Max Displacement");
      AddToolTip({kCiNormalPoint}, "Normal Point");
      AddToolTip({kCiAutoStop}, "Automatic Stop");
    }
    AddToolTip({opctl::kClose}, "Close Window");
  }

  void OnInitDialog() override {
    YAccMeasurePage::OnInitDialog();
    YMeasure& p = Probe();
    const bool circle = m_Frame.Kind() == MeasureKind::Circle;
    // Setting up the spin control and the text touches the passes field, whose handler would
    // otherwise write the count back and measure again while the page is still being filled.
    Quietly(m_Passes, [&] {
      InitSpinControl(Ctrl(circle ? kCiPassesSpin : kLnPassesSpin), Ctrl(m_Passes), 0, circle ? 32767 : 9999,
                      p.GetFilteringCount());
      Ctrl(m_Passes).SetText(FmtI("%d", p.GetFilteringCount()));
    });
    WriteF(m_Step, "%3.2f", p.GetSamplingStep());
    WriteF(m_Thr, "%3.2f", p.GetFilteringThreshold());
    SetEditable(m_Thr, p.GetFilteringCount() != 0);
    if (!circle) return;
    Quietly(kCiIterations, [&] {
      InitSpinControl(Ctrl(kCiIterationsSpin), Ctrl(kCiIterations), 0, 32767, p.GetCircleIterationCount());
      Ctrl(kCiIterations).SetText(FmtI("%d", p.GetCircleIterationCount()));
    });
    WriteF(kCiMaxDisp, "%3.2f", p.GetCircleMaxDisplacement());
    Ctrl(kCiNormalPoint).SetCheck(p.GetCircleNormalPoint());
    // Emptied first so that filling the list again cannot duplicate its entries. Index 0 is the
    // threshold mode and index 1 the count mode, matching what the selection handler sends.
    Ctrl(kCiAutoStop).ClearItems();
    Ctrl(kCiAutoStop).AddItem("Iterate until threshold");
    Ctrl(kCiAutoStop).AddItem("Iterate until count");
    Ctrl(kCiAutoStop).SetSel(p.GetCircleAutomaticStop());
  }

 private:
  ui::CtrlId m_Step = 0, m_Passes = 0, m_Thr = 0;
};

}  // namespace

std::unique_ptr<YAccMeasurePage> msrpage::MakeFittingPage(YAccYMeasuFrame& frame) {
  return std::make_unique<FittingPage>(frame);
}

}  // namespace lumarix::frontend
