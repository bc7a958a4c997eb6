// The point tool's Position page: the probe's centre, its slope or angle,
// its half-length and the oblique or horizontal / vertical mode.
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

// Lets the user place the point probe, and measures again after each accepted edit. A text handler
// parses its field, limits the value, stores it in the probe and marks it in the frame's
// pointEdited, which the source page reads when it records the settings. The probe holds the
// values; the controls are refilled from it, and slope and angle are read back after one another
// changes. The frame's horzVertMode decides whether slope and angle or the tolerance direction can
// be edited. Without an attached image the fields are locked.
class PointPositionPage : public YAccMeasurePage {
 public:
  explicit PointPositionPage(YAccYMeasuFrame& frame) : YAccMeasurePage(frame, Template()) {
    OnText(kPtX, [this](const std::string& t) { OnCoordinate(t, true); });
    OnText(kPtY, [this](const std::string& t) { OnCoordinate(t, false); });
    OnText(kHalfLength, [this](const std::string& t) {
      float v = 0;
      // A value equal to the probe's is dropped here, so it neither marks the field as edited nor
      // measures again.
      if (!Attached() || !ParseF(t, v) || v == Probe().GetPointHVTolerance()) return;
      // The lower limit of 1 keeps at least one sample on each side, without which DrawPlots
      // returns with no curve.
      Probe().SetPointHVTolerance(std::max(v, 1.0f));
      ShowAlong();
      ShowAngle();
      // The indices of pointEdited are 0 for X, 1 for Y, 2 for the angle, 3 for the half-length
      // and 4 for the slope. RecordPointSettings relies on the same order.
      m_Frame.pointEdited[3] = true;
      Remeasure();
    });
    OnText(kSlope, [this](const std::string& t) {
      float v = 0;
      if (!Attached() || !ParseF(t, v)) return ShowAngle();
      // Slopes stay within 45 degrees either way. A typed 2.5 becomes 1 and the field is rewritten
      // as 1.000; a value in range leaves the text as typed.
      if (v < -1 || v > 1) {
        v = std::clamp(v, -1.0f, 1.0f);
        WriteF(kSlope, "%3.3f", v);
      }
      Probe().SetPointSlope(v);
      m_Frame.pointEdited[4] = true;
      ShowAlong();
      Remeasure();
      ShowAngle();
    });
    OnText(kAngle, [this](const std::string& t) {
      float v = 0;
      if (!ParseF(t, v)) return;
      // The slope field is filled from the probe after the angle is set, so no conversion is made
      // here. An equal angle skips the update but still measures.
      if (v != Probe().GetPointAngle()) {
        Probe().SetPointAngle(v);
        m_Frame.pointEdited[2] = true;
        WriteF(kSlope, "%3.3f", Probe().GetPointSlope());
      }
      Remeasure();
    });
    // Clicks that don't come from the user are ignored, so setting the radio buttons from code
    // doesn't switch the mode.
    On(kOblique, ui::Notice::Clicked, [this](ui::Event& e) {
      if (e.origin == ui::Origin::User) Oblique();
    });
    On(kHorzVert, ui::Notice::Clicked, [this](ui::Event& e) {
      if (e.origin == ui::Origin::User) HorzVert();
    });
    On(kDirection, ui::Notice::SelChanged, [this](ui::Event& e) {
      if (e.origin != ui::Origin::User || !Attached()) return;
      Probe().SetPointToleranceVertically(Ctrl(kDirection).Sel() == 1 ? 1 : 0);
      Probe().SetPointSlope(0);
      Ctrl(kSlope).SetText(Fmt("%3.3f", 0));
      ShowAngle();
      Remeasure();
    });
  }

  static ui::DialogTemplate Template() {
    ui::DialogTemplate t{198, "Position", {0, 0, kPageWidth, kPageHeight}, {}};
    t.child = true;
    t.controls.push_back({0, Kind::Group, "Point Position", {6, 4, 140, 48}});
    Row(t, "X", kPtX, Kind::Edit, 10, 16);
    Row(t, "Y", kPtY, Kind::Edit, 10, 32);
    t.controls.push_back({kOblique, Kind::Radio, "Oblique", {10, 58, 60, 10}});
    t.controls.push_back({kHorzVert, Kind::Radio, "Horz / Vert", {80, 58, 60, 10}});
    Row(t, "Length", kAlongLength, Kind::Edit, 10, 74, 50, ui::kStyleBorder | ui::kStyleReadOnly);
    Row(t, "Slope ", kSlope, Kind::Edit, 10, 90);
    t.controls.push_back({kAngleLabel, Kind::Static, "Angle", {160, 92, 60, 8}});
    t.controls.push_back({kAngle, Kind::Edit, "", {222, 90, 50, 12}, ui::kStyleBorder});
    Row(t, "Length", kHalfLength, Kind::Edit, 10, 106);
    Row(t, "Tolerance vertically", kDirection, Kind::Combo, 10, 122, 60, 0);
    t.controls.push_back({kViewPlot, Kind::Check, "View Plot", {10, kPageHeight - 18, 60, 14}});
    t.controls.push_back({opctl::kExecute, Kind::Button, "Execute", {kPageWidth - 120, kPageHeight - 18, 50, 14}});
    CloseButton(t);
    return t;
  }

  void AddToolTips() override {
    AddToolTip({kPtX}, "Point position X for Measurement");
    AddToolTip({kPtY}, "Point position Y for Measurement");
    AddToolTip({kAlongLength}, "Tolerance");
    AddToolTip({kSlope}, "Slope for Measurement");
    AddToolTip({kAngle}, "Point Angle");
    AddToolTip({kHalfLength}, "Horizontal/Vertival Tolerance for Measurement");
    AddToolTip({kDirection}, "Tolerance Type");
    AddToolTip({opctl::kClose}, "Close Window");
  }

  void OnInitDialog() override {
    YAccMeasurePage::OnInitDialog();
    FillList(Ctrl(kDirection), kDirectionNames, 2);
    UpdateAngleUnitLabel();
    Ctrl(kOblique).SetCheck(1);
    Ctrl(kHorzVert).SetCheck(0);
    SetEditable(kSlope, true);
    SetEditable(kAngle, true);
    SetEnabled(kDirection, false);
    // The mode is stored directly, since the click handler won't act on the checks set just above.
    m_Frame.horzVertMode = 0;
    Ctrl(kViewPlot).SetCheck(m_Frame.viewPlot);
    if (Attached()) {
      UpdatePositionControls();
    } else {
      ShowDetached();
    }
  }

  void UpdateAngleUnitLabel() override {
    if (m_Opened) Ctrl(kAngleLabel).SetText(std::string("Angle ") + AngleUnitSuffix());
  }

  void UpdatePositionControls() override {
    if (!m_Opened) return;
    YMeasure& p = Probe();
    WriteF(kPtX, "%5.3f", p.GetPointPositionX());
    WriteF(kPtY, "%5.3f", p.GetPointPositionY());
    WriteF(kHalfLength, "%5.3f", p.GetPointHVTolerance());
    SetSelIfChanged(kDirection, p.GetPointToleranceVertically());
    WriteF(kSlope, "%3.3f", p.GetPointSlope());
    ShowAngle();
    ShowAlong();
  }

  void UpdateForSource() override {
    YMeasure& p = Probe();
    if (!Attached()) {
      if (m_Opened) ShowDetached();
      return;
    }
    const int w = ImageWidth(), h = ImageHeight();
    // Integer division puts the centre on a whole pixel: a width of 641 gives 320.
    const float cx = static_cast<float>(w / 2), cy = static_cast<float>(h / 2);
    // At least one pixel on each side, so that the plots have a scale.
    const float len = static_cast<float>(std::max(1, std::min({w - 1, h - 1, 32})));
    if (m_Opened) {
      Ctrl(kPtX).SetText(Fmt("%5.3f", cx));
      Ctrl(kPtY).SetText(Fmt("%5.3f", cy));
      Ctrl(kHalfLength).SetText(Fmt("%5.3f", len));
      Ctrl(kDirection).SetSel(0);
      for (ui::CtrlId id : {kPtX, kPtY, kHalfLength}) SetEditable(id, true);
      SetEnabled(kOblique, true);
      SetEnabled(kHorzVert, true);
      // The radio buttons keep their state from one source to the next, so the chosen mode, not a
      // default, decides which fields are unlocked after ShowDetached has locked them.
      const bool hv = Ctrl(kHorzVert).Check() != 0;
      SetEditable(kSlope, !hv);
      SetEditable(kAngle, !hv);
      SetEnabled(kDirection, hv);
      m_Frame.horzVertMode = hv ? 1 : 0;
    }
    // The probe is placed even if the page was never opened, so measuring doesn't depend on its
    // controls. The slope is kept from the former source.
    p.SetPointPositionX(cx);
    p.SetPointPositionY(cy);
    // The length is 32 for a 640 x 480 image, 9 for a 20 x 10 one and 1 for a single pixel.
    p.SetPointHVTolerance(len);
    p.SetPointToleranceVertically(0);
    if (m_Opened) {
      WriteF(kSlope, "%3.3f", p.GetPointSlope());
      ShowAngle();
      ShowAlong();
    }
  }

 private:
  // The position and the length along the slope show as 0, while the half-length, slope, angle and
  // direction still show what the probe holds.
  void ShowDetached() {
    WriteF(kPtX, "%5.3f", 0);
    WriteF(kPtY, "%5.3f", 0);
    WriteF(kHalfLength, "%5.3f", Probe().GetPointHVTolerance());
    WriteF(kSlope, "%3.3f", Probe().GetPointSlope());
    ShowAngle();
    Ctrl(kDirection).SetSel(Probe().GetPointToleranceVertically());
    Write(kAlongLength, Fmt("%3.2f", 0));
    for (ui::CtrlId id : {kPtX, kPtY, kSlope, kAngle, kHalfLength}) SetEditable(id, false);
    for (ui::CtrlId id : {kDirection, kOblique, kHorzVert}) SetEnabled(id, false);
  }
  void ShowAngle() {
    if (m_Opened) WriteF(kAngle, "%3.3f", Probe().GetPointAngle());
  }
  void ShowAlong() {
    const float s = Probe().GetPointSlope();
    // The half-length is measured along an axis, so the length along the probe grows with the
    // slope: 32 at a slope of 0.75 gives 32 * 1.25 = 40. The field is updated even when the page
    // is closed.
    along = Probe().GetPointHVTolerance() * std::sqrt(1 + s * s);
    if (m_Opened) WriteF(kAlongLength, "%3.2f", along);
  }
  void OnCoordinate(const std::string& text, bool isX) {
    float v = 0;
    if (!Attached() || !ParseF(text, v)) return;
    // The probe's centre stays on a pixel of the image.
    const int limit = (isX ? ImageWidth() : ImageHeight()) - 1;
    // For a width of 640 the limit is 639, so a typed 700 becomes 639.00 with a beep. Raising the
    // upper bound to 0 matters for an empty image, whose limit is -1, because std::clamp needs its
    // bounds in order.
    if (v > static_cast<float>(limit) || v < 0) {
      v = std::clamp(v, 0.0f, static_cast<float>(std::max(limit, 0)));
      WriteF(isX ? kPtX : kPtY, "%.2f", v);
      ErrorBeep();
    }
    if (isX) {
      Probe().SetPointPositionX(v);
      m_Frame.pointEdited[0] = true;
    } else {
      Probe().SetPointPositionY(v);
      m_Frame.pointEdited[1] = true;
    }
    Remeasure();
  }
  // Unlocks slope and angle without changing their values. The mode is stored before page 2
  // refreshes its controls.
  void Oblique() {
    SetEditable(kSlope, true);
    SetEditable(kAngle, true);
    SetEnabled(kDirection, false);
    m_Frame.horzVertMode = 0;
    if (auto* params = m_Frame.Page(2)) params->UpdatePositionControls();
  }
  // An axis-aligned probe has no slope, so it is zeroed and measured again when an image is
  // attached. The controls and the mode switch in either case.
  void HorzVert() {
    if (Attached()) {
      Probe().SetPointSlope(0);
      Ctrl(kSlope).SetText(Fmt("%3.3f", 0));
      ShowAngle();
      Remeasure();
    }
    SetEditable(kSlope, false);
    SetEditable(kAngle, false);
    SetEnabled(kDirection, true);
    m_Frame.horzVertMode = 1;
    if (auto* params = m_Frame.Page(2)) params->UpdatePositionControls();
  }

  float along = 0;
};

}  // namespace

// The page class is local to this source, so other code can create it only through this function
// and handles it as a YAccMeasurePage.
std::unique_ptr<YAccMeasurePage> msrpage::MakePointPositionPage(YAccYMeasuFrame& frame) {
  return std::make_unique<PointPositionPage>(frame);
}

}  // namespace lumarix::frontend
