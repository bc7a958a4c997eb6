// The circle tool's Position page: the nominal circle, its sector and the
// outline tolerance.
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

// Passes a circle's typed centre, radius, sector and outline tolerance to the measuring probe and
// measures again after each accepted entry. The probe holds the values; the page itself keeps just
// the full-circle choice and the excursion to return to, and refreshes its fields by reading the
// probe back. Typed entries are ignored while no image is attached. The frame's circleSector
// mirrors the full-circle choice, so the two must change together.
class CirclePositionPage : public YAccMeasurePage {
 public:
  // Template() is static because it runs as a base-class argument, before the members of this page
  // exist. circleSector starts at 0 to agree with fullCircle, which starts true.
  explicit CirclePositionPage(YAccYMeasuFrame& frame) : YAccMeasurePage(frame, Template()) {
    frame.circleSector = 0;
    OnText(kCiX, [this](const std::string& t) { Set(t, ImageWidth(), kCiX, &YMeasure::SetNominalX, 0); });
    OnText(kCiY, [this](const std::string& t) { Set(t, ImageHeight(), kCiY, &YMeasure::SetNominalY, 0); });
    OnText(kCiRadius, [this](const std::string& t) { Set(t, 32767, kCiRadius, &YMeasure::SetNominalRadius, 1); });
    OnText(kCiOutline, [this](const std::string& t) { Set(t, 32767, kCiOutline, &YMeasure::SetOutlineTolerance, 0); });
    OnText(kCiAxe, [this](const std::string& t) {
      float v = 0;
      if (!Attached() || !ParseF(t, v)) return;
      Probe().SetSectorAxe(v);
      Remeasure();
    });
    OnText(kCiExcursion, [this](const std::string& t) {
      float v = 0;
      // A lone minus sign is the start of a negative excursion, so it is left until more is typed.
      // During a full circle the field's text is not applied.
      if (!Attached() || fullCircle || t == "-" || !ParseF(t, v)) return;
      const float limit = YFromRadians(6.2831853f);
      // One whole turn in the current angle unit, in either direction. In degrees, -400 becomes
      // -360 and the field is rewritten as -360.00, while a value within the limit leaves the text
      // as typed.
      if (std::fabs(v) > limit) {
        v = std::clamp(v, -limit, limit);
        WriteF(kCiExcursion, "%3.2f", v);
      }
      Probe().SetSectorExcursion(v);
      Remeasure();
    });
    On(kCiFullCircle, ui::Notice::Clicked, [this](ui::Event& e) {
      if (e.origin != ui::Origin::User) return;
      fullCircle = Ctrl(kCiFullCircle).Check() != 0;
      if (fullCircle) {
        // Saved before the whole turn overwrites it, and in radians, so that a change of angle
        // unit in between does not alter the sector that comes back.
        m_Saved = YToRadians(Probe().GetSectorExcursion());
        Probe().SetSectorExcursion(YFromRadians(6.2831853f));
      } else {
        Probe().SetSectorExcursion(YFromRadians(m_Saved));
      }
      m_Frame.circleSector = fullCircle ? 0 : 1;
      UpdatePositionControls();
      Remeasure();
    });
  }

  static ui::DialogTemplate Template() {
    ui::DialogTemplate t{271, "Position", {0, 0, kPageWidth, kPageHeight}, {}};
    t.child = true;
    Row(t, "Nominal X", kCiX, Kind::Edit, 6, 6);
    Row(t, "Nominal Y", kCiY, Kind::Edit, 6, 22);
    Row(t, "Nominal Radius", kCiRadius, Kind::Edit, 6, 38);
    Row(t, "Sector Axe", kCiAxe, Kind::Edit, 6, 54);
    t.controls.push_back({kCiExcursionLabel, Kind::Static, "Sector Excursion", {6, 72, 70, 8}});
    t.controls.push_back({kCiExcursion, Kind::Edit, "", {78, 70, 50, 12}, ui::kStyleBorder});
    Row(t, "Outline Tolerance", kCiOutline, Kind::Edit, 6, 86);
    t.controls.push_back({kCiFullCircle, Kind::Check, "Full Circle", {150, 70, 60, 10}});
    CloseButton(t);
    return t;
  }

  void AddToolTips() override {
    AddToolTip({kCiX}, "Nominal X");
    AddToolTip({kCiY}, "Nominal Y");
    AddToolTip({kCiRadius}, "Nominal Radius");
    AddToolTip({kCiAxe}, "Sector Axe");
    AddToolTip({kCiExcursion}, "Sector Excursion");
    AddToolTip({kCiOutline}, "Outline Tolerance");
    AddToolTip({kCiFullCircle}, "Full Circle");
    AddToolTip({opctl::kClose}, "Close Window");
  }

  void OnInitDialog() override {
    YAccMeasurePage::OnInitDialog();
    Ctrl(kCiFullCircle).SetCheck(fullCircle ? 1 : 0);
    UpdateAngleUnitLabel();
    if (!Attached()) {
      Probe().SetNominalX(256);
      Probe().SetNominalY(256);
    }
    UpdatePositionControls();
    SetReadOnlyState(!Attached());
  }

  void UpdateAngleUnitLabel() override {
    if (!m_Opened) return;
    Ctrl(kCiExcursionLabel).SetText(std::string("Sector Excursion ") + AngleUnitSuffix());
    UpdatePositionControls();
  }

  void UpdatePositionControls() override {
    if (!m_Opened) return;
    YMeasure& p = Probe();
    // A full circle is imposed again at each refresh, before the fields are read, so the excursion
    // shown is a whole turn in the unit now in use.
    if (fullCircle) p.SetSectorExcursion(YFromRadians(6.2831853f));
    WriteF(kCiRadius, "%3.2f", p.GetNominalRadius());
    WriteF(kCiX, "%5.3f", p.GetNominalX());
    WriteF(kCiY, "%5.3f", p.GetNominalY());
    WriteF(kCiOutline, "%5.3f", p.GetOutlineTolerance());
    WriteF(kCiExcursion, "%3.2f", p.GetSectorExcursion());
    SetEditable(kCiExcursion, !fullCircle && Attached());
    WriteF(kCiAxe, "%3.2f", p.GetSectorAxe());
  }

  // Puts the nominal centre in the middle of the new image, replacing a typed one; the halves are
  // whole pixels, so a width of 641 gives 320. The probe is updated even before the dialog is
  // opened, and the fields only afterwards.
  void UpdateForSource() override {
    m_Frame.circleSector = fullCircle ? 0 : 1;
    YMeasure& p = Probe();
    p.SetNominalX(Attached() ? static_cast<float>(ImageWidth() / 2) : 256.0f);
    p.SetNominalY(Attached() ? static_cast<float>(ImageHeight() / 2) : 256.0f);
    if (m_Opened) {
      UpdatePositionControls();
      SetReadOnlyState(!Attached());
    }
  }

  bool fullCircle = true;

 private:
  void SetReadOnlyState(bool on) {
    for (ui::CtrlId id : {kCiX, kCiY, kCiRadius, kCiAxe, kCiOutline}) SetEditable(id, !on);
    // The excursion needs both an image and a sector, so it cannot join the loop above.
    SetEditable(kCiExcursion, !on && !fullCircle);
    SetEnabled(kCiFullCircle, !on);
  }
  // A value above `limit` becomes the limit; the radius stays positive.
  void Set(const std::string& t, int limit, ui::CtrlId id, void (YMeasure::*setter)(float), int minimum) {
    // Text that does not parse leaves the probe unchanged. In an image 640 wide, an X of 700
    // becomes 640 and is rewritten as 640.00; a radius of 0.5 becomes 1.
    float v = 0;
    if (!Attached() || !ParseF(t, v)) return;
    if (v > static_cast<float>(limit) || v < static_cast<float>(minimum)) {
      v = std::clamp(v, static_cast<float>(minimum), static_cast<float>(limit));
      WriteF(id, "%.2f", v);
    }
    (Probe().*setter)(v);
    Remeasure();
  }
  // In radians; the first switch from full circle to sector uses this value, as nothing has been
  // saved by then.
  float m_Saved = 4.18879f;  // 240 degrees
};

}  // namespace

std::unique_ptr<YAccMeasurePage> msrpage::MakeCirclePositionPage(YAccYMeasuFrame& frame) {
  return std::make_unique<CirclePositionPage>(frame);
}

}  // namespace lumarix::frontend
