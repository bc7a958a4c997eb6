// The line and circle tools' Results pages and their drawing options.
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

// Shows what the last line or circle fit measured and lets the user choose what is drawn over the
// image. One class serves both kinds: the frame's kind selects the template, the control ids and
// the set of drawing flags. ShowResults reads the values from the probe, both when the page opens
// and when the source page has measured. A click on a drawing box flips its flag in the frame and
// redraws the attached image's views.
class ResultsPage : public YAccMeasurePage {
 public:
  explicit ResultsPage(YAccYMeasuFrame& frame) : YAccMeasurePage(frame, Template(frame.Kind())) {
    const bool circle = frame.Kind() == MeasureKind::Circle;
    // The order matters, because the position in this array is also the index into lineDraw or
    // circleDraw: 0 for points, 1 for tolerances, 2 for the fitted shape. The ids must match those
    // Template gives the boxes.
    const ui::CtrlId boxes[3] = {circle ? kCiDrawPoints : kLnDrawPoints, kLnDrawTolerances,
                                 circle ? kCiDrawFitted : kLnDrawFitted};
    for (int i = 0; i < 3; ++i) {
      // The index and kind are captured by value, as the handler runs long after the constructor's
      // locals are gone.
      On(boxes[i], ui::Notice::Clicked, [this, i, circle](ui::Event& e) {
        // A check set from code, as in OnInitDialog, must not flip the flag.
        if (e.origin != ui::Origin::User) return;
        int& flag =
            circle ? m_Frame.circleDraw[static_cast<std::size_t>(i)] : m_Frame.lineDraw[static_cast<std::size_t>(i)];
        // The flag is flipped, not read from the box, so the two agree only while they start out
        // equal. It changes even when no image is attached.
        flag = !flag;
        if (m_Frame.attachedDoc != nullptr) m_Frame.attachedDoc->RefreshViews();
      });
    }
  }

  // Static because the constructor calls it while building the base class, before this object's
  // own part exists.
  static ui::DialogTemplate Template(MeasureKind kind) {
    const bool circle = kind == MeasureKind::Circle;
    ui::DialogTemplate t{circle ? 270 : 234, "Results", {0, 0, kPageWidth, kPageHeight}, {}};
    t.child = true;
    const unsigned ro = ui::kStyleBorder | ui::kStyleReadOnly;
    Row(t, "X", kResX, Kind::Edit, 6, 6, 60, ro);
    Row(t, " Y", kResY, Kind::Edit, 6, 22, 60, ro);
    if (circle) {
      Row(t, "Radius", kResRadius, Kind::Edit, 6, 38, 60, ro);
    } else {
      Row(t, "Slope", kResSlope, Kind::Edit, 6, 38, 60, ro);
      // This label has its own id so that UpdateAngleUnitLabel can append the current unit. The
      // circle's template lacks it, hence the test of the kind there.
      t.controls.push_back({kResAngleLabel, Kind::Static, "Skew", {140, 56, 50, 8}});
      Row(t, "Angle", kResAngle, Kind::Edit, 6, 54, 60, ro);
    }
    Row(t, "Standard Deviation", kResDeviation, Kind::Edit, 6, 70, 60, ro);
    Row(t, "Point Count", kResCount, Kind::Edit, 6, 86, 60, ro);
    Row(t, circle ? "Point Valid Count" : "Valid Point Count", kResValid, Kind::Edit, 6, 102, 60, ro);
    t.controls.push_back({0, Kind::Group, "Draw", {200, 6, 90, 60}});
    t.controls.push_back({circle ? kCiDrawPoints : kLnDrawPoints, Kind::Check, "Points", {206, 18, 70, 10}});
    t.controls.push_back({kLnDrawTolerances, Kind::Check, "Tolerances", {206, 32, 70, 10}});
    t.controls.push_back({circle ? kCiDrawFitted : kLnDrawFitted,
                          Kind::Check,
                          circle ? "Fitted Circle" : "Fitted Line",
                          {206, 46, 70, 10}});
    CloseButton(t);
    return t;
  }

  void AddToolTips() override {
    const bool line = m_Frame.Kind() == MeasureKind::Line;
    AddToolTip({kResX}, "Measured X");
    AddToolTip({kResY}, "Measured Y");
    if (line) {
      AddToolTip({kResSlope}, "Measured Slope");
      AddToolTip({kResAngle}, "Measured Angle");
    } else {
      AddToolTip({kResRadius}, "Measured Radius");
    }
    AddToolTip({kResDeviation}, "Measured Standard Deviation");
    AddToolTip({kResCount}, "Point Count");
    AddToolTip({kResValid}, "Point Valid Count");
    AddToolTip({line ? kLnDrawPoints : kCiDrawPoints}, "Draw measured points along the model");
    AddToolTip({line ? kLnDrawTolerances : kCiDrawTolerances}, "Draw sampled segments along the model");
    AddToolTip({line ? kLnDrawFitted : kCiDrawFitted}, line ? "Draw Fitted Line" : "Draw Fitted Circle");
    AddToolTip({opctl::kClose}, "Close Window");
  }

  void OnInitDialog() override {
    YAccMeasurePage::OnInitDialog();
    UpdateAngleUnitLabel();
    // Fits made before the page was opened are shown now, since ShowResults does nothing on a
    // closed page.
    ShowResults();
    Ctrl(m_Frame.Kind() == MeasureKind::Circle ? kCiDrawFitted : kLnDrawFitted).SetCheck(1);
  }

  void UpdateAngleUnitLabel() override {
    if (m_Opened && m_Frame.Kind() == MeasureKind::Line) {
      Ctrl(kResAngleLabel).SetText(std::string("Skew ") + AngleUnitSuffix());
    }
  }

  void ShowResults() override {
    // The source page calls this after each successful fit, whether or not the page is open.
    if (!m_Opened) return;
    YMeasure& p = Probe();
    WriteF(kResX, "%3.2f", p.GetMeasuredX(0));
    WriteF(kResY, "%3.2f", p.GetMeasuredY(0));
    // Each kind writes just the fields its template holds: a radius for the circle, slope and
    // angle for the line.
    if (m_Frame.Kind() == MeasureKind::Circle) {
      WriteF(kResRadius, "%3.2f", p.GetMeasuredRadius());
    } else {
      WriteF(kResSlope, "%3.4f", p.GetMeasuredSlope());
      WriteF(kResAngle, " %3.4f", p.GetMeasuredAngle());
    }
    WriteF(kResDeviation, " %3.2f", p.GetMeasuredStdDeviation());
    WriteI(kResCount, "%d", p.GetPointCount());
    WriteI(kResValid, "%d", p.GetPointValidCount());
  }
};

}  // namespace

// The frame's kind must already be set, because the constructor picks the template and handlers
// from it.
std::unique_ptr<YAccMeasurePage> msrpage::MakeResultsPage(YAccYMeasuFrame& frame) {
  return std::make_unique<ResultsPage>(frame);
}

}  // namespace lumarix::frontend
