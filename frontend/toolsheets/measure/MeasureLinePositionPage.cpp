// The line tool's Position page: the nominal line, its base and the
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

// Edits a line probe's nominal position, slope, base and tolerance, and keeps the drawn segment in
// step with them. The probe holds the nominal values, while the frame holds the segment's two end
// points as whole pixels, placed evenly about the nominal point. A typed value goes through its
// handler into the probe and, where it moves the line, into the end points, and then the source
// page measures again. In the other direction UpdatePositionControls writes the probe's values
// into the fields with their handlers muted. A new source image centres the line; without one the
// fields are locked. Controls are touched only once the page is opened.
class LinePositionPage : public YAccMeasurePage {
 public:
  explicit LinePositionPage(YAccYMeasuFrame& frame) : YAccMeasurePage(frame, Template()) {
    OnText(kLnX, [this](const std::string& t) { OnNominal(t, true); });
    OnText(kLnY, [this](const std::string& t) { OnNominal(t, false); });
    OnText(kLnOutline, [this](const std::string& t) {
      float v = 0;
      // Text that does not start with a number, such as a lone minus sign while typing, leaves the
      // probe as it was.
      if (!Attached() || !ParseF(t, v)) return;
      Probe().SetOutlineTolerance(v);
      Remeasure();
    });
    On(kLnFixedSlope, ui::Notice::Clicked, [this](ui::Event& e) {
      // Only the user's click counts, so setting the check from the probe's value starts no
      // measurement.
      if (e.origin != ui::Origin::User) return;
      Probe().SetFixedSlope(Ctrl(kLnFixedSlope).Check());
      Remeasure();
    });
    On(kLnBaseVert, ui::Notice::SelChanged, [this](ui::Event& e) {
      if (e.origin != ui::Origin::User || !Attached()) return;
      const int v = Ctrl(kLnBaseVert).Sel();
      // Choosing the direction already in force must not lay the segment out again.
      if (v == Probe().GetBaseVertically()) return;
      YAccYMeasuFrame& f = m_Frame;
      const int X = static_cast<int>(Probe().GetNominalX()), Y = static_cast<int>(Probe().GetNominalY());
      // Lays the segment straight along the new direction with the same half length. With the
      // nominal point (100, 50) and lineX1 = 80, h is 20 and the segment becomes (100, 30) to
      // (100, 70).
      if (v == 1) {
        const int h = X - f.lineX1;
        f.lineX1 = X, f.lineY1 = Y - h, f.lineX2 = X, f.lineY2 = Y + h;
      } else {
        const int h = Y - f.lineY1;
        f.lineX1 = X - h, f.lineY1 = Y, f.lineX2 = X + h, f.lineY2 = Y;
      }
      Probe().SetBaseVertically(v);
      Remeasure();
      WriteF(kLnSlope, "%3.2f", Probe().GetNominalSlope());
    });
    OnText(kLnBaseSize, [this](const std::string& t) {
      float v = 0;
      if (!Attached() || !ParseF(t, v)) return;
      OnBaseSize(v);
    });
    OnText(kLnBaseAngle, [this](const std::string& t) {
      float v = 0;
      if (!Attached() || !ParseF(t, v)) return;
      Probe().SetBaseAngle(v);
      // A plain SetText, unlike WriteF, does not mute the size field. Its change handler therefore
      // runs OnBaseSize, which lays out the end points and measures again, so this handler does
      // neither itself.
      Ctrl(kLnBaseSize).SetText(Fmt("%3.2f", Probe().GetBaseSize()));
    });
    OnText(kLnSlope, [this](const std::string& t) {
      float v = 0;
      if (!Attached() || !ParseF(t, v)) return;
      OnSlope(v);
    });
  }

  static ui::DialogTemplate Template() {
    ui::DialogTemplate t{232, "Position", {0, 0, kPageWidth, kPageHeight}, {}};
    t.child = true;
    Row(t, "Nominal X", kLnX, Kind::Edit, 6, 6);
    Row(t, "Nominal Y", kLnY, Kind::Edit, 6, 22);
    Row(t, "Nominal Slope ", kLnSlope, Kind::Edit, 6, 38);
    t.controls.push_back({kLnFixedSlope, Kind::Check, "Fixed Slope", {150, 38, 60, 10}});
    Row(t, "Base Size", kLnBaseSize, Kind::Edit, 6, 54);
    Row(t, "Outline Tolerance", kLnOutline, Kind::Edit, 6, 70);
    // Built by hand instead of with Row, since Row gives its label the id 0 and this label must be
    // found again when the angle unit changes. The coordinates match Row's layout: 6 + 72 = 78.
    t.controls.push_back({kLnBaseAngleLabel, Kind::Static, "Skew", {6, 88, 70, 8}});
    t.controls.push_back({kLnBaseAngle, Kind::Edit, "", {78, 86, 50, 12}, ui::kStyleBorder});
    Row(t, "Base vertically", kLnBaseVert, Kind::Combo, 6, 102, 60, 0);
    CloseButton(t);
    return t;
  }

  void AddToolTips() override {
    AddToolTip({kLnX}, "Nominal X");
    AddToolTip({kLnY}, "Nominal Y");
    AddToolTip({kLnSlope}, "Nominal Slope");
    AddToolTip({kLnFixedSlope}, "Fixed Slope");
    AddToolTip({kLnBaseSize}, "Base Size");
    AddToolTip({kLnOutline}, "Outline Tolerance");
    AddToolTip({kLnBaseAngle}, "Base Angle");
    AddToolTip({kLnBaseVert}, "Base Vertically / Horizontally");
    AddToolTip({opctl::kClose}, "Close Window");
  }

  void OnInitDialog() override {
    // The base call must come first: it sets m_Opened, without which the two updates below return
    // at once. The list is filled before an item can be selected in it.
    YAccMeasurePage::OnInitDialog();
    FillList(Ctrl(kLnBaseVert), kDirectionNames, 2);
    UpdateAngleUnitLabel();
    UpdatePositionControls();
    if (!Attached()) Detached();
  }

  void UpdateAngleUnitLabel() override {
    if (m_Opened) Ctrl(kLnBaseAngleLabel).SetText(std::string("Skew ") + AngleUnitSuffix());
  }

  // WriteF mutes the field it writes, so showing the probe's values does not count as typing and
  // starts no new measurement.
  void UpdatePositionControls() override {
    if (!m_Opened) return;
    YMeasure& p = Probe();
    WriteF(kLnOutline, "%5.3f", p.GetOutlineTolerance());
    WriteF(kLnBaseSize, "%3.2f", p.GetBaseSize());
    WriteF(kLnBaseAngle, "%3.2f", p.GetBaseAngle());
    WriteF(kLnSlope, "%3.2f", p.GetNominalSlope());
    SetCheckIfChanged(kLnFixedSlope, p.GetFixedSlope());
    SetSelIfChanged(kLnBaseVert, p.GetBaseVertically());
    WriteF(kLnX, "%5.3f", p.GetNominalX());
    WriteF(kLnY, "%5.3f", p.GetNominalY());
  }

  void UpdateForSource() override {
    YMeasure& p = Probe();
    if (!Attached()) {
      // With no image to centre on, the nominal point takes a fixed place.
      p.SetNominalX(256);
      p.SetNominalY(256);
      if (m_Opened) {
        UpdatePositionControls();
        Detached();
      }
      return;
    }
    // Whole-number halves: an image of 641 by 480 gives (320, 240). With a base size of 100 the
    // segment then runs from (270, 240) to (370, 240).
    p.SetNominalX(static_cast<float>(ImageWidth() / 2));
    p.SetNominalY(static_cast<float>(ImageHeight() / 2));
    const float X = p.GetNominalX(), Y = p.GetNominalY(), s = p.GetBaseSize();
    YAccYMeasuFrame& f = m_Frame;
    f.lineX1 = static_cast<int>(X - s * 0.5f), f.lineY1 = static_cast<int>(Y);
    f.lineX2 = static_cast<int>(X + s * 0.5f), f.lineY2 = static_cast<int>(Y);
    // The segment was just laid horizontally, and SlopeFromEndPoints reads the base direction to
    // choose its divisor, so the direction is set before that call.
    p.SetBaseVertically(0);
    SlopeFromEndPoints();
    // A page not opened yet has its probe and end points set all the same; OnInitDialog shows them
    // later.
    if (m_Opened) {
      UpdatePositionControls();
      for (ui::CtrlId id : {kLnX, kLnY, kLnSlope, kLnBaseSize, kLnOutline, kLnBaseAngle}) SetEditable(id, true);
      SetEnabled(kLnBaseVert, true);
      SetEnabled(kLnFixedSlope, true);
    }
  }

 private:
  void Detached() {
    for (ui::CtrlId id : {kLnX, kLnY, kLnSlope, kLnBaseSize, kLnOutline, kLnBaseAngle}) SetEditable(id, false);
    SetEnabled(kLnBaseVert, false);
    SetEnabled(kLnFixedSlope, false);
  }
  // The slope of the drawn segment; coinciding end points keep the slope.
  void SlopeFromEndPoints() {
    YMeasure& p = Probe();
    const int dx = static_cast<int>(p.GetNominalX()) - m_Frame.lineX1;
    const int dy = static_cast<int>(p.GetNominalY()) - m_Frame.lineY1;
    // The slope is taken against the base direction: dy / dx on a horizontal base, dx / dy on a
    // vertical one. From the nominal point (320, 240) and first end (270, 230), dx = 50 and dy =
    // 10 give 0.2.
    const int den = p.GetBaseVertically() ? dy : dx;
    if (den == 0) return;
    p.SetNominalSlope(static_cast<float>(p.GetBaseVertically() ? dx : dy) / static_cast<float>(den));
    if (m_Opened) WriteF(kLnSlope, "%3.2f", p.GetNominalSlope());
  }
  // hx and hy are signed offsets from the first end to the nominal point, so their signs keep
  // which end is the first. The casts drop fractions: X = 100.5 with hx = 20 gives 80 and 120.
  void EndPoints(int hx, int hy) {
    const float X = Probe().GetNominalX(), Y = Probe().GetNominalY();
    m_Frame.lineX1 = static_cast<int>(X - hx), m_Frame.lineY1 = static_cast<int>(Y - hy);
    m_Frame.lineX2 = static_cast<int>(X + hx), m_Frame.lineY2 = static_cast<int>(Y + hy);
  }
  void OnNominal(const std::string& t, bool isX) {
    float v = 0;
    if (!Attached() || !ParseF(t, v)) return;
    const int limit = isX ? ImageWidth() : ImageHeight();
    // On an image 640 wide, a typed X of 700 becomes 640; the field is rewritten quietly, so this
    // handler is not entered again.
    if (v > static_cast<float>(limit)) {
      v = static_cast<float>(limit);
      WriteF(isX ? kLnX : kLnY, "%.2f", v);
      ErrorBeep();
    }
    YMeasure& p = Probe();
    // The offsets must be taken before the probe moves, as they describe the old placement. With X
    // = 100 and lineX1 = 80, hx is 20, and typing 150 shifts the segment to 130 to 170 at an
    // unchanged length.
    const int hx = static_cast<int>(p.GetNominalX() - static_cast<float>(m_Frame.lineX1));
    const int hy = static_cast<int>(p.GetNominalY() - static_cast<float>(m_Frame.lineY1));
    if (isX) {
      p.SetNominalX(v);
    } else {
      p.SetNominalY(v);
    }
    EndPoints(hx, hy);
    Remeasure();
  }
  void OnBaseSize(float s) {
    YMeasure& p = Probe();
    const bool vertical = p.GetBaseVertically() != 0;
    // The base is measured along its own direction, so the limit is the image's extent there less
    // one: 639 for a horizontal base on a width of 640.
    const int limit = (vertical ? ImageHeight() : ImageWidth()) - 1;
    if (s > static_cast<float>(limit)) {
      s = static_cast<float>(limit);
      WriteF(kLnBaseSize, "%3.2f", s);
      ErrorBeep();
    } else if (s < 1) {
      // A base of at least one pixel keeps the segment's slope defined.
      s = 1;
      WriteF(kLnBaseSize, "%3.2f", s);
    }
    const float m = p.GetNominalSlope();
    const int X = static_cast<int>(p.GetNominalX()), Y = static_cast<int>(p.GetNominalY());
    if (!vertical) {
      // The sign keeps the first end on the side where it was. A size of 41 with slope 0.5 gives
      // hx = 20 after truncation and hy = 10.
      const int sign = (X - m_Frame.lineX1) > 0 ? 1 : -1;
      const int hx = static_cast<int>(sign * s * 0.5f);
      EndPoints(hx, static_cast<int>(m * static_cast<float>(hx)));
    } else {
      const int sign = (Y - m_Frame.lineY1) > 0 ? 1 : -1;
      const int hy = static_cast<int>(sign * s * 0.5f);
      EndPoints(static_cast<int>(m * static_cast<float>(hy)), hy);
    }
    p.SetBaseSize(s);
    Remeasure();
    // The angle is read back from the probe, so that its field agrees with the new size.
    WriteF(kLnBaseAngle, "%3.2f", p.GetBaseAngle());
  }
  void OnSlope(float v) {
    YMeasure& p = Probe();
    const float mOld = p.GetNominalSlope();
    // Half the segment's length along the line itself, which needs the old slope and so comes
    // before SetNominalSlope. A base of 40 at slope 0.75 gives 20 * 1.25 = 25; changing to slope 0
    // then makes hx = 25, so the drawn length stays the same.
    const float e = p.GetBaseSize() * 0.5f * std::sqrt(mOld * mOld + 1);
    // Slopes are held within -1 to 1 of the base direction. Steeper lines belong to the other
    // direction: a slope of 2 on a horizontal base is 0.5 on a vertical one.
    if (v >= 1 || v < -1) {
      v = std::clamp(v, -1.0f, 1.0f);
      WriteF(kLnSlope, "%3.2f", v);
    }
    p.SetNominalSlope(v);
    const float k = std::sqrt(v * v + 1);
    const float X = p.GetNominalX(), Y = p.GetNominalY();
    if (p.GetBaseVertically()) {
      const int sign = static_cast<int>(Y - static_cast<float>(m_Frame.lineY1)) > 0 ? 1 : -1;
      const int hy = static_cast<int>(sign * e / k);
      EndPoints(static_cast<int>(static_cast<float>(hy) * v), hy);
    } else {
      const int sign = static_cast<int>(X - static_cast<float>(m_Frame.lineX1)) > 0 ? 1 : -1;
      const int hx = static_cast<int>(sign * e / k);
      EndPoints(hx, static_cast<int>(static_cast<float>(hx) * v));
    }
    Remeasure();
    WriteF(kLnBaseAngle, "%3.2f", p.GetBaseAngle());
  }
};

}  // namespace

// The class is local to its file, so the frame can make the page only through this function and
// knows it by its base type.
std::unique_ptr<YAccMeasurePage> msrpage::MakeLinePositionPage(YAccYMeasuFrame& frame) {
  return std::make_unique<LinePositionPage>(frame);
}

}  // namespace lumarix::frontend
