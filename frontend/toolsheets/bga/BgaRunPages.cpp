// The BGA tool's run pages: Calibrate, Inspect and Statistics.
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <utility>

#include "ImgThreshold.h"
#include "MessageBox.h"
#include "YError.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/OperationChoices.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccYBgaModelDoc.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "toolsheets/bga/BgaTool.h"

namespace lumarix::frontend {
namespace {

using ui::Kind;
using namespace bgactl;

// Builds three pages of a dialog that calibrates a camera field, inspects ball grid images and
// shows the measured statistics. The pages share the frame's YBGA model and the global OrvaWorld,
// so a change made on one page is seen by the others. For each page a template function lays out
// the controls, InitPage connects them to handlers, and Execute runs the library calls and records
// matching script lines. Statistics never inspects by itself: it goes through the Inspect page's
// Reinspect, then reads the figures from the model. Each navigator keeps its own component
// indices, which must be pushed to the model when its page becomes active.
constexpr int kBgaRunPageWidth = 300, kBgaRunPageHeight = 290;
// Descriptions and patterns alternate between the bars, so an added file type needs both halves.
constexpr const char* kCalibrationFilter = "OrvaBGA Calibration Files (*.CAL)|*.CAL|All Files (*.*)|*.*";

// Controls with id 0 are captions and group boxes that no handler looks up. The pitch and area
// boxes start with literal text that InitPage neither reads nor rewrites, so the starting values
// of m_PitchX, m_PitchY, m_MinArea and m_MaxArea have to agree with the text given here.
ui::DialogTemplate CalibrateTemplate() {
  ui::DialogTemplate t{459, "Calibrate", {0, 0, kBgaRunPageWidth, kBgaRunPageHeight}, {}};
  t.controls = ToolPageControls(kWithSource | kWithExecute, "Execute", kBgaRunPageHeight);
  // Left edge of the right-hand column. Its groups are 136 wide and so end at 156 + 136 = 292,
  // inside the page width of 300.
  const int x = 156;
  // "Using Component" is a check box while the dot grid choice is a radio button, so the two do
  // not exclude each other by themselves. ModeFromBoxes and the click handler of the dot grid
  // button keep them opposite.
  t.controls.insert(
      t.controls.end(),
      {
          {0, Kind::Group, "Field of View (mm)", {x, 6, 136, 28}},
          {0, Kind::Static, "Width", {x + 6, 18, 24, 8}},
          {kFieldWidth, Kind::Edit, "", {x + 30, 16, 38, 12}},
          {0, Kind::Static, "Height", {x + 70, 18, 24, 8}},
          {kFieldHeight, Kind::Edit, "", {x + 94, 16, 38, 12}},
          {0, Kind::Group, "Sensor (pixels)", {x, 36, 136, 28}},
          {0, Kind::Static, "Width", {x + 6, 48, 24, 8}},
          {kSensorWidth, Kind::Edit, "", {x + 30, 46, 38, 12}},
          {0, Kind::Static, "Height", {x + 70, 48, 24, 8}},
          {kSensorHeight, Kind::Edit, "", {x + 94, 46, 38, 12}},
          {0, Kind::Group, "Center (pixels)", {x, 66, 136, 28}},
          {0, Kind::Static, "X", {x + 6, 78, 24, 8}},
          {kCalCenterX, Kind::Edit, "", {x + 30, 76, 38, 12}},
          {0, Kind::Static, "Y", {x + 70, 78, 24, 8}},
          {kCalCenterY, Kind::Edit, "", {x + 94, 76, 38, 12}},
          {0, Kind::Group, "Skew", {x, 96, 136, 28}},
          {0, Kind::Static, "Angle", {x + 6, 108, 24, 8}},
          {kAngle, Kind::Edit, "", {x + 30, 106, 38, 12}},
          {0, Kind::Group, "Dot Grid", {x, 126, 136, 42}},
          {0, Kind::Static, "Pitch X", {x + 6, 138, 32, 8}},
          {kDotPitchX, Kind::Edit, "5", {x + 38, 136, 30, 12}},
          {0, Kind::Static, "Pitch Y", {x + 70, 138, 32, 8}},
          {kDotPitchY, Kind::Edit, "5", {x + 102, 136, 30, 12}},
          {0, Kind::Static, "Min Area", {x + 6, 152, 32, 8}},
          {kMinArea, Kind::Edit, "10", {x + 38, 150, 30, 12}},
          {0, Kind::Static, "Max Area", {x + 70, 152, 32, 8}},
          {kMaxArea, Kind::Edit, "1500", {x + 102, 150, 30, 12}},
          {0, Kind::Group, "Contrast", {x, 170, 136, 26}},
          {kWhiteOnBlack, Kind::Radio, "White On Black", {x + 3, 182, 66, 10}, ui::kStyleGroup},
          {kBlackOnWhite, Kind::Radio, "Black On White", {x + 69, 182, 66, 10}},
          {0, Kind::Group, "Calibrate", {8, 150, 140, 56}},
          {kUsingDotGrid, Kind::Radio, "Field of View Using Dot Grid", {14, 162, 130, 10}, ui::kStyleGroup},
          {kUsingComponent, Kind::Check, "Using Component", {14, 176, 130, 10}},
          {kAutoField, Kind::Check, "Field Of View", {26, 190, 58, 10}},
          {kAutoBalls, Kind::Check, "Balls", {88, 190, 50, 10}},
          {0, Kind::Group, "Calibration File", {x, 198, 136, 44}},
          {kLoad, Kind::Button, "Load", {x + 6, 210, 50, 14}},
          {kSaveAs, Kind::Button, "Save As...", {x + 62, 210, 50, 14}},
          {kCalibrationPath, Kind::Edit, "", {x + 6, 226, 124, 12}, ui::kStyleReadOnly},
          {kApply, Kind::Button, "Apply", {184, kBgaRunPageHeight - 20, 50, 14}},
      });
  return t;
}

// The component, array and ball navigator of the Inspect and Statistics
// pages, placed at `x`, `y`; the Statistics page hides the last two.
void AddNavigator(std::vector<ui::ControlTemplate>& c, int x, int y, unsigned arrayBallStyle, ui::CtrlId ballRow) {
  const unsigned ro = ui::kStyleReadOnly;
  // The style of the Component group is masked with 0, so that group stays visible whatever the
  // caller passes. The ball row's id is a parameter because the two pages use different ids for
  // it, and RefreshNavigatorOn has to write to the same one.
  c.insert(c.end(), {
                        {0, Kind::Group, "Component", {x, y, 136, 30}, arrayBallStyle & 0},
                        {kCompLeft, Kind::Button, "<", {x + 2, y + 11, 22, 14}},
                        {kCompCol, Kind::Edit, "", {x + 25, y + 12, 18, 12}, ro},
                        {kCompRight, Kind::Button, ">", {x + 44, y + 11, 22, 14}},
                        {kCompTop, Kind::Button, "^", {x + 70, y + 11, 22, 14}},
                        {kCompRow, Kind::Edit, "", {x + 93, y + 12, 18, 12}, ro},
                        {kCompBottom, Kind::Button, "v", {x + 112, y + 11, 22, 14}},
                        {0, Kind::Group, "Array", {x, y + 32, 136, 30}, arrayBallStyle},
                        {kArrLeft, Kind::Button, "<", {x + 2, y + 43, 22, 14}, arrayBallStyle},
                        {kArrCurrent, Kind::Edit, "", {x + 25, y + 44, 18, 12}, ro | arrayBallStyle},
                        {0, Kind::Static, "/", {x + 45, y + 46, 6, 8}, arrayBallStyle},
                        {kArrLastIndex, Kind::Edit, "", {x + 52, y + 44, 18, 12}, ro | arrayBallStyle},
                        {kArrRight, Kind::Button, ">", {x + 72, y + 43, 22, 14}, arrayBallStyle},
                        {0, Kind::Group, "Ball", {x, y + 64, 136, 30}, arrayBallStyle},
                        {kBallLeft, Kind::Button, "<", {x + 2, y + 75, 22, 14}, arrayBallStyle},
                        {kBallCol, Kind::Edit, "", {x + 25, y + 76, 18, 12}, arrayBallStyle},
                        {kBallRight, Kind::Button, ">", {x + 44, y + 75, 22, 14}, arrayBallStyle},
                        {kBallTop, Kind::Button, "^", {x + 70, y + 75, 22, 14}, arrayBallStyle},
                        {ballRow, Kind::Edit, "", {x + 93, y + 76, 18, 12}, arrayBallStyle},
                        {kBallBottom, Kind::Button, "v", {x + 112, y + 75, 22, 14}, arrayBallStyle},
                    });
}

// One check box serves both the X and the Y row of pitch and of offset, so it is centred between
// them. The pitch edits span 138 to 164, with their middle at 151, and the box at 146 with height
// 10 has the same middle.
ui::DialogTemplate BgaInspectTemplate() {
  ui::DialogTemplate t{460, "Inspect", {0, 0, kBgaRunPageWidth, kBgaRunPageHeight}, {}};
  t.controls = ToolPageControls(kWithSource | kWithExecute, "Execute", kBgaRunPageHeight);
  const int x = 156;
  AddNavigator(t.controls, x, 4, 0, kBallRow);
  const unsigned ro = ui::kStyleReadOnly;
  t.controls.insert(t.controls.end(), {
                                          {kLoadPrevious, Kind::Button, "<<", {8, 122, 30, 14}},
                                          {kLoadNext, Kind::Button, ">>", {42, 122, 30, 14}},
                                          {0, Kind::Group, "Results", {x, 100, 136, 114}},
                                          {0, Kind::Static, "Diameter (mm)", {x + 4, 112, 58, 8}},
                                          {kResDiameter, Kind::Edit, "", {x + 64, 110, 40, 12}, ro},
                                          {kQualDiameter, Kind::Check, "", {x + 110, 111, 10, 10}},
                                          {0, Kind::Static, "Circularity (%)", {x + 4, 126, 58, 8}},
                                          {kResCircularity, Kind::Edit, "", {x + 64, 124, 40, 12}, ro},
                                          {kQualCircularity, Kind::Check, "", {x + 110, 125, 10, 10}},
                                          {0, Kind::Static, "Pitch X (mm)", {x + 4, 140, 58, 8}},
                                          {kResPitchX, Kind::Edit, "", {x + 64, 138, 40, 12}, ro},
                                          {kQualPitch, Kind::Check, "", {x + 110, 146, 10, 10}},
                                          {0, Kind::Static, "Pitch Y (mm)", {x + 4, 154, 58, 8}},
                                          {kResPitchY, Kind::Edit, "", {x + 64, 152, 40, 12}, ro},
                                          {0, Kind::Static, "Offset X (mm)", {x + 4, 168, 58, 8}},
                                          {kResOffsetX, Kind::Edit, "", {x + 64, 166, 40, 12}, ro},
                                          {kQualOffset, Kind::Check, "", {x + 110, 174, 10, 10}},
                                          {0, Kind::Static, "Offset Y (mm)", {x + 4, 182, 58, 8}},
                                          {kResOffsetY, Kind::Edit, "", {x + 64, 180, 40, 12}, ro},
                                          {0, Kind::Static, "Doughnutness (%)", {x + 4, 196, 68, 8}},
                                          {kResDoughnutness, Kind::Edit, "", {x + 72, 194, 32, 12}, ro},
                                          {kQualDoughnutness, Kind::Check, "", {x + 110, 195, 10, 10}},
                                          {0, Kind::Static, "Missing Balls", {x + 4, 222, 58, 8}},
                                          {kMissing, Kind::Edit, "", {x + 64, 220, 40, 12}, ro},
                                          {0, Kind::Static, "Extra Balls", {x + 4, 236, 58, 8}},
                                          {kExtra, Kind::Edit, "", {x + 64, 234, 40, 12}, ro},
                                          {0, Kind::Static, "Clutter", {x + 4, 250, 58, 8}},
                                          {kClutter, Kind::Edit, "", {x + 64, 248, 40, 12}, ro},
                                          {kDrawBlobs, Kind::Check, "Draw Blobs", {8, 158, 60, 10}},
                                          {0, Kind::Group, "Model", {8, 200, 140, 46}},
                                          {kLoad, Kind::Button, "Load", {14, 212, 50, 14}},
                                          {kSaveAs, Kind::Button, "Save As...", {70, 212, 50, 14}},
                                          {kModelPath, Kind::Edit, "", {14, 230, 128, 12}, ro},
                                      });
  return t;
}

// The grid is computed from the column and row index. Columns start at 50 + 48 * c, so the last
// one starts at 242 and its cells end at 286. Rows start at 20 + 14 * r, so the fourth ends at 74,
// just above the check boxes at 78.
ui::DialogTemplate StatisticsTemplate() {
  ui::DialogTemplate t{461, "Statistics", {0, 0, kBgaRunPageWidth, kBgaRunPageHeight}, {}};
  t.controls = ToolPageControls(kWithExecute, "Execute", kBgaRunPageHeight);
  // The order of these columns and rows is shared with ShowStatistics, which fills the cells by
  // the same indices. Reordering one without the other would put figures under the wrong caption.
  const char* columns[] = {"Diameter (mm)", "Circularity (%)", "Pitch (mm)", "Offset (mm)", "Doughnutness (%)"};
  const char* rows[] = {"Minimum", "Average", "Maximum", "Deviation"};
  const ui::CtrlId boxes[] = {kStatDiameter, kStatCircularity, kStatPitch, kStatOffset, kStatDoughnutness};
  // The labels start 2 lower than the edits because they are 8 high and the edits 12, which puts
  // both on the same middle line: 22 + 4 and 20 + 6 are both 26.
  for (int r = 0; r < 4; ++r) t.controls.push_back({0, Kind::Static, rows[r], {8, 22 + 14 * r, 40, 8}});
  for (int c = 0; c < 5; ++c) {
    const int x = 50 + 48 * c;
    t.controls.push_back({0, Kind::Static, columns[c], {x, 6, 46, 14}, ui::kStyleCenter});
    // kStatCells is indexed by column first, then by row.
    for (int r = 0; r < 4; ++r)
      t.controls.push_back({kStatCells[c][r], Kind::Edit, "", {x, 20 + 14 * r, 44, 12}, ui::kStyleReadOnly});
    t.controls.push_back({boxes[c], Kind::Check, "", {x + 18, 78, 10, 10}});
  }
  t.controls.insert(t.controls.end(),
                    {
                        {kPerField, Kind::Radio, "Per field of view", {8, 96, 80, 10}, ui::kStyleGroup},
                        {kPerComponent, Kind::Radio, "Per component", {8, 110, 80, 10}},
                        {0, Kind::Group, "Advanced", {8, 180, 284, 60}},
                        {kFineBall, Kind::Check, "Fine Ball Measure", {16, 192, 90, 10}},
                        {kFineCircularity, Kind::Check, "Fine Circularity", {16, 206, 90, 10}},
                        {0, Kind::Static, "Outer ROI Diameter", {130, 193, 80, 8}},
                        {kOuterRoi, Kind::Edit, "", {214, 191, 50, 12}},
                        {0, Kind::Static, "Inner ROI Diameter", {130, 209, 80, 8}},
                        {kInnerRoi, Kind::Edit, "", {214, 207, 50, 12}},
                        {kApply, Kind::Button, "Apply", {184, kBgaRunPageHeight - 20, 50, 14}},
                    });
  // The array and ball parts are hidden rather than left out, because RefreshNavigatorOn looks up
  // their controls on both pages. They must stay hidden here: the Ball group would cover 160 to
  // 190 and run into the Advanced group, which starts at 180.
  AddNavigator(t.controls, 156, 96, ui::kStyleHidden | ui::kStyleDisabled, kStatBallRow);
  return t;
}

// Leaves `out` untouched and returns false when the text is not read as a number or does not fit.
// The range is symmetric, so -2147483647 is accepted and -2147483648 is refused. Callers that
// ignore the result therefore keep the last good value.
bool ReadIntBox(ui::Form& f, ui::CtrlId id, int& out) {
  bool ok = false;
  const long long v = f.Ctrl(id).GetInt(&ok);
  if (!ok || v < -0x7fffffffLL || v > 0x7fffffffLL) return false;
  out = static_cast<int>(v);
  return true;
}

// Gives the spelling used in recorded script lines, as in SetFineBallMeasure(TRUE).
const char* BoolText(bool on) { return on ? "TRUE" : "FALSE"; }

}  // namespace

// ---- Calibrate ---------------------------------------------------------------

YAccYBgaCalibratePage::YAccYBgaCalibratePage(YAccApp& app, YAccYBgaFrame& frame)
    : YAccToolPage(app, CalibrateTemplate(), frame.Caption(), kGreyImages), m_Frame(frame) {}

// The order matters here: RefreshFromWorld fills the members and boxes from OrvaWorld and the
// model, and the lines after it then replace the sensor size and the calibration mode. Moving that
// call further down would undo both.
void YAccYBgaCalibratePage::InitPage() {
  SetCloseHandler([this] { m_Frame.OnClose(); });
  Ctrl(opctl::kSourceNew).Enable(false);
  Ctrl(kBlackOnWhite).SetCheck(1);
  Ctrl(kUsingDotGrid).SetCheck(1);
  Ctrl(opctl::kExecute).Enable(m_Source.Chosen());
  Ctrl(kApply).Enable(false);
  RefreshFromWorld();
  // The sensor from the selected image; the boxes unticked.
  m_SensorW = m_Source.image ? m_Source.image->GetWidth() : 0;
  m_SensorH = m_Source.image ? m_Source.image->GetHeight() : 0;
  Ctrl(kSensorWidth).SetInt(m_SensorW);
  Ctrl(kSensorHeight).SetInt(m_SensorH);
  Ctrl(kAutoField).SetCheck(0);
  Ctrl(kAutoBalls).SetCheck(0);
  Ctrl(kUsingComponent).SetCheck(0);
  Ctrl(kUsingDotGrid).SetCheck(1);
  // The handler keeps a reference to `value`, so only members of the page may be passed. Changes
  // not made by the user are ignored because the boxes show rounded text: a width of 28.256603
  // appears as 28.26, and reading that back would lose digits from the member.
  auto floatBox = [this](ui::CtrlId id, float& value, bool enablesApply) {
    On(id, ui::Notice::Changed, [this, id, &value, enablesApply](ui::Event& e) {
      if (!m_Initialised || e.origin != ui::Origin::User) return;
      ReadFloatField(Ctrl(id), value);
      if (enablesApply) Ctrl(kApply).Enable(true);
    });
  };
  // Unlike the float boxes, the value is read whether or not the page is initialised; only
  // enabling Apply waits for that. Text that ReadIntBox refuses leaves the member at its last good
  // value.
  auto intBox = [this](ui::CtrlId id, int& value, bool enablesApply) {
    On(id, ui::Notice::Changed, [this, id, &value, enablesApply](ui::Event& e) {
      if (e.origin != ui::Origin::User) return;
      ReadIntBox(*this, id, value);
      if (m_Initialised && enablesApply) Ctrl(kApply).Enable(true);
    });
  };
  floatBox(kFieldWidth, m_FieldW, true);
  floatBox(kFieldHeight, m_FieldH, true);
  floatBox(kCalCenterX, m_CenterX, true);
  floatBox(kCalCenterY, m_CenterY, true);
  floatBox(kAngle, m_Angle, true);
  // The pitch and area boxes pass false because ApplySensor does not use them. They are read by
  // the next dot grid calibration, so there is nothing for Apply to send.
  floatBox(kDotPitchX, m_PitchX, false);
  floatBox(kDotPitchY, m_PitchY, false);
  intBox(kSensorWidth, m_SensorW, true);
  intBox(kSensorHeight, m_SensorH, true);
  intBox(kMinArea, m_MinArea, false);
  intBox(kMaxArea, m_MaxArea, false);
  OnUserClick(*this, kAutoField, [this] { ModeFromBoxes(); });
  OnUserClick(*this, kAutoBalls, [this] { ModeFromBoxes(); });
  OnUserClick(*this, kUsingDotGrid, [this] {
    Ctrl(kUsingComponent).SetCheck(0);
    Ctrl(kAutoField).SetCheck(0);
    Ctrl(kAutoBalls).SetCheck(0);
  });
  // "Using Component" follows the two boxes only.
  OnUserClick(*this, kUsingComponent, [this] { ModeFromBoxes(); });
  OnUserClick(*this, kApply, [this] { Apply(); });
  OnUserClick(*this, kLoad, [this] { LoadCalibration(); });
  OnUserClick(*this, kSaveAs, [this] { SaveCalibration(); });
}

// Derives the mode from the two sub-options: either one ticked means calibration by component,
// neither means the dot grid. Since a click on "Using Component" also ends here, ticking it while
// both sub-options are off is undone at once.
void YAccYBgaCalibratePage::ModeFromBoxes() {
  const bool any = Ctrl(kAutoField).Check() || Ctrl(kAutoBalls).Check();
  Ctrl(kUsingComponent).SetCheck(any ? 1 : 0);
  Ctrl(kUsingDotGrid).SetCheck(any ? 0 : 1);
}

// Copies the world's values into both the members and the boxes, so anything typed but not applied
// is replaced. The two automatic boxes come from the model's flags, which is why ModeFromBoxes has
// to follow them.
void YAccYBgaCalibratePage::RefreshFromWorld() {
  YWorldShape& w = OrvaWorld;
  YBGA& m = m_Frame.Model();
  m_SensorW = w.GetSensorWidth();
  m_SensorH = w.GetSensorHeight();
  m_FieldW = w.GetFieldWidth();
  m_FieldH = w.GetFieldHeight();
  m_Angle = w.GetAngle();
  // The cast makes the compiler look the name up in YWorld instead of starting at YWorldShape, so
  // the centre comes from the base class's GetCenterX and GetCenterY.
  m_CenterX = static_cast<YWorld&>(w).GetCenterX();
  m_CenterY = static_cast<YWorld&>(w).GetCenterY();
  Ctrl(kSensorWidth).SetInt(m_SensorW);
  Ctrl(kSensorHeight).SetInt(m_SensorH);
  Ctrl(kFieldWidth).SetText(FixedText(m_FieldW, 2));
  Ctrl(kFieldHeight).SetText(FixedText(m_FieldH, 2));
  Ctrl(kAngle).SetText(FixedText(m_Angle, 2));
  Ctrl(kCalCenterX).SetText(FixedText(m_CenterX, 2));
  Ctrl(kCalCenterY).SetText(FixedText(m_CenterY, 2));
  Ctrl(kAutoField).SetCheck(m.GetAutoCalibrateWorld() ? 1 : 0);
  Ctrl(kAutoBalls).SetCheck(m.GetAutoCalibrateBalls() ? 1 : 0);
  ModeFromBoxes();
}

// The flags are kept by the image document and not by the page. They therefore have to be cleared
// when the page is left, the source changes or the shown calibration is out of date.
void YAccYBgaCalibratePage::SetCalibrationDisplay(bool world, bool dots) {
  if (!m_Source.doc || !m_Initialised) return;
  m_Source.doc->SetBgaWorldDisplay(world ? 1 : 0);
  m_Source.doc->SetBgaCalibDotsDisplay(dots ? 1 : 0);
  m_Displayed = world || dots;
  m_Source.doc->RefreshViews();
}

// The base class runs first because the lines after it depend on m_Source. Typed values that were
// not applied are dropped here, so Apply is disabled along with them.
void YAccYBgaCalibratePage::UpdateImageLists() {
  if (!m_Initialised) return;
  YAccToolPage::UpdateImageLists();
  Ctrl(opctl::kExecute).Enable(m_Source.doc != nullptr);
  RefreshFromWorld();
  Ctrl(kApply).Enable(false);
  SetCalibrationDisplay(false, false);
}

// The thumbnail is redrawn only if the changed document is the source, but the boxes are refreshed
// for a change to any document.
void YAccYBgaCalibratePage::RedrawThumbnails(const YAccImgDoc* modified) {
  if (!m_Initialised) return;
  if (m_Source.doc && m_Source.doc == modified) DrawThumbnail(false);
  Ctrl(opctl::kExecute).Enable(m_Source.doc != nullptr);
  RefreshFromWorld();
  Ctrl(kApply).Enable(false);
  SetCalibrationDisplay(false, false);
}

void YAccYBgaCalibratePage::OnSetActive() {
  if (YAccYBgaModelDoc* d = m_Frame.ModelDoc()) d->ShowFrame(false);
  SetCalibrationDisplay(false, false);
}

// Clears the overlay before another page takes over, since the document would otherwise go on
// drawing it.
bool YAccYBgaCalibratePage::OnKillActive() {
  SetCalibrationDisplay(false, false);
  return true;
}

// By the time this runs m_Source already holds the new choice, so the former document is reachable
// only through the argument. Its flags must be cleared here or its views would keep the old
// overlay. `former` may be null or the same document, and then nothing is cleared.
void YAccYBgaCalibratePage::OnSourceChanged(YAccImgDoc* former) {
  if (former && former != m_Source.doc) {
    former->SetBgaWorldDisplay(0);
    former->SetBgaCalibDotsDisplay(0);
    former->RefreshViews();
  }
  Ctrl(opctl::kExecute).Enable(m_Source.doc != nullptr);
  if (m_Initialised) RefreshFromWorld();
  Ctrl(kApply).Enable(false);
}

// A dot grid run that finds no usable dot returns before the calibration is marked as modified.
// The component path reports no result, so it always goes on to the refresh and the mark.
void YAccYBgaCalibratePage::Execute() {
  if (!m_Initialised || !m_Source.Chosen()) return;
  if (Ctrl(kUsingComponent).Check()) {
    CalibrateUsingComponent();
  } else if (!CalibrateDotGrid()) {
    return;
  }
  RefreshFromWorld();
  m_Source.doc->RefreshViews();
  m_Frame.calibrationModified = 1;
  Ctrl(kApply).Enable(false);
}

// Finds the dots as blobs, filters them by area and position, and gives their gravity centres to
// OrvaWorld as landmarks of a grid with the typed pitch. Each exit for "no dots left" comes before
// EmptyLandmarks, so a run that returns false has not touched the world.
bool YAccYBgaCalibratePage::CalibrateDotGrid() {
  auto* image = static_cast<YROIBW8*>(m_Source.image);
  YCodedImage& blobs = m_Frame.Model().GetCodedImage();
  // Returns true when no object is left. It refreshes the views itself because Execute returns
  // without doing so when this calibration fails.
  auto none = [&] {
    if (blobs.GetNumSelectedObjects() != 0) return false;
    m_Source.doc->RefreshViews();
    return true;
  };
  YOk();
  blobs.SetThreshold(static_cast<unsigned>(IMG_MIN_RESIDUE_THRESHOLD));
  const bool blackOnWhite = Ctrl(kBlackOnWhite).Check() != 0;
  // Exactly one of the two classes is switched on, so that only the dots become objects and not
  // the background. With "Black On White" the black class is 1 and the white class 0.
  blobs.SetBlackClass(blackOnWhite ? 1 : 0);
  blobs.SetWhiteClass(blackOnWhite ? 0 : 1);
  blobs.BuildObjects(image);
  if (none()) return false;
  blobs.AnalyseObjects(OBJ_AREA);
  // Drops blobs outside the typed area range, for instance specks below 10 or large patches above
  // 1500 with the texts the page starts with.
  blobs.SelectObjectsUsingFeature(OBJ_AREA, m_MinArea, m_MaxArea, OBJ_REMOVE_OUT_OF_RANGE);
  if (none()) return false;
  // A dot cut by the image edge has its gravity centre shifted towards the visible part, which
  // would pull the grid out of place, so dots on the border are left out.
  blobs.SelectObjectsUsingPosition(image, OBJ_REMOVE_BORDER);
  if (none()) return false;
  blobs.AnalyseObjects(OBJ_GRAVITY_CENTER_X, OBJ_GRAVITY_CENTER_Y);
  YWorldShape& world = OrvaWorld;
  world.EmptyLandmarks();
  // The centres are kept in a list of their own as well, because the script lines are written only
  // after the calibration is done.
  std::vector<YPoint> dots;
  const int n = blobs.GetNumSelectedObjects();
  YListItem* item = blobs.GetFirstObjPtr();
  // The loop stops at the count or at a null item, whichever comes first.
  for (int i = 0; i < n && item; ++i, item = blobs.GetNextObjPtr(item)) {
    float x = 0, y = 0;
    blobs.GetObjectFeature(OBJ_GRAVITY_CENTER_X, item, x);
    blobs.GetObjectFeature(OBJ_GRAVITY_CENTER_Y, item, y);
    dots.emplace_back(x, y);
    world.AddPoint(YPoint(x, y));
  }
  // The grid must be built after the last landmark is added and before Calibrate uses it. The
  // recorded lines further down repeat these calls in the same order with the same arguments, so
  // the two have to be changed together.
  world.RebuildGrid(m_PitchX, m_PitchY, 0xFFFFFFFFu, YPoint(0, 0), 1);
  world.SetSensorSize(image->GetWidth(), image->GetHeight());
  world.Calibrate(INS_SCALED | INS_SKEWED);
  YOk();
  // The script gets the dots themselves, so that it calibrates as the tool
  // did; the loop a user would write is left as comments.
  auto op = [&](std::string_view line) { m_App.Record({std::string(line), {}}); };
  auto comment = [&](std::string_view text) { m_App.Comment({std::string(text), {}}); };
  m_App.CppEmptyLine();
  comment("Reset the list of grid dots");
  op(RecordedCpp<"OrvaWorld.EmptyLandmarks()">());
  m_App.CppEmptyLine();
  comment("Loop on the grid dots");
  comment("for (/* Provide code to loop on all dots */) {");
  comment("  Provide code to retrieve one dot");
  comment("  Add this dot");
  // Writes one AddPoint line for each dot, so a grid of 10 by 10 dots adds 100 lines to the
  // script.
  for (const YPoint& p : dots)
    op(RecordedCpp<"OrvaWorld.AddPoint(YPoint(%s, %s))">(Code{RoundTripText(p.x)}, Code{RoundTripText(p.y)}));
  comment("}");
  op(RecordedCpp<"OrvaWorld.RebuildGrid(%s, %s, 0xFFFFFFFF, YPoint(0, 0), TRUE)">(Code{RoundTripText(m_PitchX)},
                                                                                  Code{RoundTripText(m_PitchY)}));
  op(RecordedCpp<"OrvaWorld.SetSensorSize(%d, %d)">(image->GetWidth(), image->GetHeight()));
  comment("Calibrate, allowing scaling and rotation");
  op(RecordedCpp<"OrvaWorld.Calibrate(INS_SCALED | INS_SKEWED)">());
  SetCalibrationDisplay(true, true);
  return true;
}

// The two options run one after the other, each with an inspection of its own. When both are
// ticked the field comes first, so the ball calibration is measured in the world that the first
// inspection has already adjusted.
void YAccYBgaCalibratePage::CalibrateUsingComponent() {
  auto* image = static_cast<YROIBW8*>(m_Source.image);
  YBGA& m = m_Frame.Model();
  const bool field = Ctrl(kAutoField).Check() != 0, balls = Ctrl(kAutoBalls).Check() != 0;
  YOk();
  if (field) {
    // Starts from a fixed world, so that the result does not depend on an earlier calibration.
    // Both axes have the same scale: 28.256603 / 768 and 21.339622 / 580 are each about 0.0368 per
    // pixel. The recorded line below spells out the same numbers and must be kept equal to these.
    OrvaWorld.SetSensor(768, 580, 28.256603f, 21.339622f, FLT_MAX, FLT_MAX, 0, 0, 0, 0, 0, 0, FLT_MAX, FLT_MAX, 0);
    m.SetAutoCalibrateWorld(1);
    m.Inspect(image, nullptr);
  }
  if (balls) {
    m.SetAutoCalibrateBalls(1);
    m.Inspect(image, nullptr);
  }
  YOk();
  SetCalibrationDisplay(false, true);
  // Only what the tool did is recorded: an unticked box leaves its flag.
  const Code name{m_Frame.variableName};
  // The lines follow the order of the calls above, because the second inspection depends on what
  // the first one left in the world and the model.
  if (field) {
    m_Frame.Record(RecordedCpp<"OrvaWorld.SetSensor(768, 580, 28.256603f, 21.339622f, FLT_MAX, FLT_MAX, 0, 0, 0, 0, 0, "
                               "0, FLT_MAX, FLT_MAX, 0)">());
    m_Frame.Record(RecordedCpp<"%s.SetAutoCalibrateWorld(%s)">(name, Code{BoolText(true)}));
    m_Frame.Record(RecordedCpp<"%s.Inspect(&%s)">(name, Code{SourceName()}));
  }
  if (balls) {
    m_Frame.Record(RecordedCpp<"%s.SetAutoCalibrateBalls(%s)">(name, Code{BoolText(true)}));
    m_Frame.Record(RecordedCpp<"%s.Inspect(&%s)">(name, Code{SourceName()}));
  }
}

// SetSensor takes the whole set of parameters at once. Those with a box on this page come from the
// members; tilt, perspective, distortion, optical centre and modes are read from the world and
// handed back, so that applying a new width does not reset them.
void YAccYBgaCalibratePage::ApplySensor() {
  YWorldShape& w = OrvaWorld;
  w.SetSensor(m_SensorW, m_SensorH, m_FieldW, m_FieldH, m_CenterX, m_CenterY, m_Angle, w.GetTiltXAngle(),
              w.GetTiltYAngle(), w.GetPerspectiveStrength(), w.GetDistortionStrength(), 0, w.GetOpticalCenterX(),
              w.GetOpticalCenterY(), w.GetCalibrationModes());
}

// Reads the world again after setting it, so the boxes show what the library now holds and not
// merely what was typed.
void YAccYBgaCalibratePage::Apply() {
  Ctrl(kApply).Enable(false);
  ApplySensor();
  RefreshFromWorld();
  if (m_Source.doc) m_Source.doc->RefreshViews();
  SetCalibrationDisplay(false, false);
  SetCalibrationModified(true);
}

// Keeps the application's workspace flag and the frame's calibration flag in step. Apply sets
// both; a successful load or save clears both.
void YAccYBgaCalibratePage::SetCalibrationModified(bool on) {
  m_App.SetWorkspaceModified(on ? 1 : 0);
  m_Frame.calibrationModified = on ? 1 : 0;
}

// Returns without any change when the user cancels the file dialog. The boxes, the path and the
// script are updated only after the load has succeeded.
void YAccYBgaCalibratePage::LoadCalibration() {
  std::string path;
  if (!ChooseModelFile(m_App, false, kCalibrationFilter, "CAL", "LastOpenPath", path)) return;
  YOk();
  OrvaWorld.Load(path.c_str(), 0);
  // The folder is stored before the result is checked, so the next dialog opens there even if this
  // file could not be loaded.
  m_App.SetSetting("LastOpenPath", FolderOfPath(path));
  if (LibraryFailed("Error while loading the calibration !")) return;
  RefreshFromWorld();
  Ctrl(kCalibrationPath).SetText(path);
  SetCalibrationDisplay(false, false);
  Ctrl(kApply).Enable(false);
  SetCalibrationModified(false);
  m_Frame.Record(RecordedCpp<"OrvaWorld.Load(\"%s\", FALSE)">(Literal{path}));
}

// Sends the members to the world first, so values typed without pressing Apply are part of the
// saved file. If saving fails they stay in the world, but the path box, the flags and the script
// are left as they were.
void YAccYBgaCalibratePage::SaveCalibration() {
  std::string path;
  if (!ChooseModelFile(m_App, true, kCalibrationFilter, "CAL", "LastSavePath", path)) return;
  ApplySensor();
  YOk();
  OrvaWorld.Save(path.c_str(), 0);
  if (LibraryFailed("Error while saving the calibration !")) return;
  Ctrl(kCalibrationPath).SetText(path);
  SetCalibrationModified(false);
  m_Frame.Record(RecordedCpp<"OrvaWorld.Save(\"%s\", FALSE)">(Literal{path}));
}

// ---- Inspect -----------------------------------------------------------------

YAccYBgaInspectPage::YAccYBgaInspectPage(YAccApp& app, YAccYBgaFrame& frame)
    : YAccToolPage(app, BgaInspectTemplate(), frame.Caption(), kGreyImages), m_Frame(frame) {}

// Handlers are connected first, then m_Initialised is set, and only then is the navigator filled,
// because RefreshNavigator returns at once while the flag is false.
void YAccYBgaInspectPage::InitPage() {
  SetCloseHandler([this] { m_Frame.OnClose(); });
  for (ui::CtrlId id : {kQualDiameter, kQualCircularity, kQualPitch, kQualOffset, kQualDoughnutness}) {
    Ctrl(id).SetCheck(1);
    // A click only shows or hides figures that are already measured. The model receives the new
    // flags at the next Execute.
    OnUserClick(*this, id, [this] { ShowResults(); });
  }
  Ctrl(kDrawBlobs).SetCheck(0);
  OnUserClick(*this, kDrawBlobs, [this] {
    if (!m_Source.doc) return;
    m_Source.doc->SetBgaShowBlobs(Ctrl(kDrawBlobs).Check());
    m_Source.doc->RefreshViews();
  });
  AddToolTip(opctl::kSourceThumb, "Preview of Image");
  AddToolTip(opctl::kSourceList, "List of Opened Images");
  AddToolTip(kLoadPrevious, "Get Previous Opened Image");
  AddToolTip(kLoadNext, "Get Next Opened Image");
  OnUserClick(*this, kCompLeft, [this] { StepComponent(-1, 0); });
  OnUserClick(*this, kCompRight, [this] { StepComponent(+1, 0); });
  // Rows count upwards: the top button adds one to the row and the bottom button takes one away.
  // RefreshNavigatorOn enables the arrows by the same rule.
  OnUserClick(*this, kCompTop, [this] { StepComponent(0, +1); });
  OnUserClick(*this, kCompBottom, [this] { StepComponent(0, -1); });
  OnUserClick(*this, kArrLeft, [this] { StepArray(-1); });
  OnUserClick(*this, kArrRight, [this] { StepArray(+1); });
  OnUserClick(*this, kBallLeft, [this] { StepBall(-1, 0); });
  OnUserClick(*this, kBallRight, [this] { StepBall(+1, 0); });
  OnUserClick(*this, kBallTop, [this] { StepBall(0, +1); });
  OnUserClick(*this, kBallBottom, [this] { StepBall(0, -1); });
  OnUserClick(*this, kLoad, [this] { LoadModel(); });
  OnUserClick(*this, kSaveAs, [this] { SaveModelAs(); });
  // Both handlers capture this lambda by value, since it is local and they outlive InitPage. The
  // document is checked against the open ones before use, and a nonzero result from loading leaves
  // the current image as it is.
  auto fileStep = [this](bool next) {
    YAccImgDoc* doc = m_Source.doc;
    if (!doc || !opchoice::IsImageDocOpen(m_App, doc)) return;
    if ((next ? doc->LoadNextFile() : doc->LoadPreviousFile()) != 0) return;
    m_App.SetCurrentImageDoc(doc);
  };
  OnUserClick(*this, kLoadPrevious, [fileStep] { fileStep(false); });
  OnUserClick(*this, kLoadNext, [fileStep] { fileStep(true); });
  m_Initialised = true;
  RefreshNavigator();
  UpdateFileButtons();
  Ctrl(opctl::kExecute).Enable(m_Frame.Model().GetNumBalls() != 0);
}

// A button is enabled only if the document names a file in that direction, so both are off at the
// ends of the sequence or without a source.
void YAccYBgaInspectPage::UpdateFileButtons() {
  YAccImgDoc* doc = m_Source.doc;
  if (!doc) {
    Ctrl(kLoadPrevious).Enable(false);
    Ctrl(kLoadNext).Enable(false);
    return;
  }
  const std::string prev = doc->GetPreviousFileName(), next = doc->GetNextFileName();
  Ctrl(kLoadPrevious).Enable(!prev.empty());
  Ctrl(kLoadNext).Enable(!next.empty());
}

// Drops the results, because the source may be another image after the lists are rebuilt. The
// overlay is switched off first, and clearing m_Inspected then keeps it from being switched on
// again before the next inspection.
void YAccYBgaInspectPage::UpdateImageLists() {
  if (!m_Initialised) return;
  YAccToolPage::UpdateImageLists();
  SetInspectDisplay(false, false, false);
  m_Inspected = false;
  ResetSelection();
  UpdateFileButtons();
}

// The pixels of the source have changed, so the old measurements no longer apply and the image is
// inspected again. That run was not asked for by the user and is kept out of the script.
void YAccYBgaInspectPage::RedrawThumbnails(const YAccImgDoc* modified) {
  if (!m_Initialised || !m_Source.doc || m_Source.doc != modified) return;
  DrawThumbnail(false);
  m_Inspected = false;
  ResetSelection();
  Reinspect(false);
  UpdateFileButtons();
}

void YAccYBgaInspectPage::OnSetActive() {
  if (YAccYBgaModelDoc* d = m_Frame.ModelDoc()) d->ShowFrame(false);
  if (!m_Initialised) return;
  // The Statistics page moves the same model to its own component, so this page's selection has to
  // be set again before anything is read from the model.
  PushComponent();
  RefreshNavigator();
  SetInspectDisplay(false, false, false);
  Reinspect(false);
  SyncQualityBoxes(true);
  Ctrl(opctl::kExecute).Enable(m_Frame.Model().GetNumBalls() != 0);
}

bool YAccYBgaInspectPage::OnKillActive() {
  SetInspectDisplay(false, false, false);
  return true;
}

// The overlay flags belong to the former document and are cleared there. The new source is then
// inspected at once, and unlike the run in RedrawThumbnails this one is recorded.
void YAccYBgaInspectPage::OnSourceChanged(YAccImgDoc* former) {
  if (former && former != m_Source.doc) {
    former->SetBgaInspectDisplay(0);
    former->SetBgaInspectOption1(0);
    former->SetBgaInspectOption2(0);
    former->RefreshViews();
  }
  m_Inspected = false;
  ResetSelection();
  Execute();
  UpdateFileButtons();
}

// Switching the overlay on is refused until an inspection has succeeded, as there would be no
// results to draw. Switching it off needs only a source document.
void YAccYBgaInspectPage::SetInspectDisplay(bool inspect, bool option1, bool option2) {
  if (!m_Source.doc || !m_Initialised) return;
  if (inspect && !m_Inspected) return;
  m_Source.doc->SetBgaInspectDisplay(inspect ? 1 : 0);
  m_Source.doc->SetBgaInspectOption1(option1 ? 1 : 0);
  m_Source.doc->SetBgaInspectOption2(option2 ? 1 : 0);
  m_Source.doc->RefreshViews();
}

// Execute has several early returns, so the recording flag is cleared and set again around the
// call and not inside it. With `record` true the flag is not touched.
void YAccYBgaInspectPage::Reinspect(bool record) {
  if (record) {
    Execute();
    return;
  }
  m_Recording = false;
  Execute();
  m_Recording = true;
}

// Returns to the first component and ball. The quality boxes are set back to the model's flags
// too, so a box changed since the last Execute loses its change.
void YAccYBgaInspectPage::ResetSelection() {
  compCol = compRow = ballCol = ballRow = 0;
  SyncQualityBoxes(true);
  RefreshNavigator();
}

void YAccYBgaInspectPage::SyncQualityBoxes(bool on) {
  if (!on || !m_Initialised) return;
  const unsigned f = m_Frame.Model().GetEnabledQualityDiagnostics();
  Ctrl(kQualDiameter).SetCheck((f & BGA_DIAMETER_QUALITY) ? 1 : 0);
  Ctrl(kQualCircularity).SetCheck((f & BGA_CIRCULARITY_QUALITY) ? 1 : 0);
  Ctrl(kQualPitch).SetCheck((f & BGA_PITCH_QUALITY) ? 1 : 0);
  Ctrl(kQualOffset).SetCheck((f & BGA_OFFSET_QUALITY) ? 1 : 0);
  Ctrl(kQualDoughnutness).SetCheck((f & BGA_DOUGHNUTNESS_QUALITY) ? 1 : 0);
}

// Builds the mask from the boxes; SyncQualityBoxes is the reverse, from the model to the boxes. A
// new quality needs a line in both, or Execute would clear its bit. The const_cast is there
// because Ctrl cannot be called on a const page.
unsigned YAccYBgaInspectPage::QualityFlags() const {
  unsigned f = 0;
  auto* self = const_cast<YAccYBgaInspectPage*>(this);
  if (self->Ctrl(kQualDiameter).Check()) f |= BGA_DIAMETER_QUALITY;
  if (self->Ctrl(kQualCircularity).Check()) f |= BGA_CIRCULARITY_QUALITY;
  if (self->Ctrl(kQualPitch).Check()) f |= BGA_PITCH_QUALITY;
  if (self->Ctrl(kQualOffset).Check()) f |= BGA_OFFSET_QUALITY;
  if (self->Ctrl(kQualDoughnutness).Check()) f |= BGA_DOUGHNUTNESS_QUALITY;
  return f;
}

// With regular placement a component is addressed by column and row. Otherwise the components form
// a plain list and compCol alone is the index.
void YAccYBgaInspectPage::PushComponent() {
  YBGA& m = m_Frame.Model();
  if (m.GetRegularPlacement()) {
    m.SetCurrentComponent(compCol, compRow);
  } else {
    m.SetCurrentComponent(compCol);
  }
  YOk();
}

// Sends changed quality flags first, then inspects, then shows the results. A failed inspection
// returns before anything is shown or recorded as inspected.
void YAccYBgaInspectPage::Execute() {
  if (!m_Initialised || !m_Source.Chosen()) return;
  YBGA& m = m_Frame.Model();
  const Code name{m_Frame.variableName};
  const unsigned flags = QualityFlags();
  // Compared first, so that repeated runs with the same boxes do not fill the script with equal
  // lines.
  if (flags != m.GetEnabledQualityDiagnostics()) {
    m.SetEnabledQualityDiagnostics(flags);
    if (m_Recording)
      m_Frame.Record(RecordedCpp<"%s.SetEnabledQualityDiagnostics(%s)">(name, Code{QualityFlagText(flags)}));
  }
  // This comes after the flags, so a model without balls still takes over the boxes although it
  // cannot be inspected.
  if (m.GetNumBalls() == 0) return;
  auto* image = static_cast<YROIBW8*>(m_Source.image);
  StartTiming();
  m.Inspect(image, nullptr);
  StopTiming("YBGA Inspect");
  if (LibraryFailed("Error while performing Inspect !")) return;
  // Must be set before ShowResults and SetInspectDisplay, which both do nothing while it is false.
  m_Inspected = true;
  if (m_Recording) m_Frame.Record(RecordedCpp<"%s.Inspect(&%s)">(name, Code{SourceName()}));
  ShowResults();
  SetInspectDisplay(true, true, true);
  SyncQualityBoxes(true);
  // The ball arrows depend on the number of balls found, so the navigator is refreshed only after
  // the inspection.
  RefreshNavigator();
}

// Fills the three counters for the whole model, then the measurements of the one selected ball. It
// reads stored results and does not measure, so it can be called after every step of the
// navigator.
void YAccYBgaInspectPage::ShowResults() {
  if (!m_Initialised || !m_Inspected) return;
  YBGA& m = m_Frame.Model();
  // The count is shown in red only while its diagnostic is raised; otherwise the box reads 0 in
  // black.
  auto counter = [this](ui::CtrlId id, bool on, unsigned value) {
    Ctrl(id).SetTextColour(on ? RGB(255, 0, 0) : RGB(0, 0, 0));
    Ctrl(id).SetText(on ? std::to_string(value) : std::string("0"));
  };
  counter(kMissing, m.GetDiagnostic(BGA_MISSING_DIAGNOSTIC), m.GetNumMissingBalls());
  counter(kExtra, m.GetDiagnostic(BGA_EXTRA_DIAGNOSTIC), m.GetNumExtraBalls());
  counter(kClutter, m.GetDiagnostic(BGA_CLUTTER_DIAGNOSTIC), m.GetNumClutter());
  const ui::CtrlId measures[] = {kResDiameter, kResCircularity, kResPitchX,      kResPitchY,
                                 kResOffsetX,  kResOffsetY,     kResDoughnutness};
  m.SetVisible(0, 1);
  if (m.GetNumBallsFound() == 0) {
    for (ui::CtrlId id : measures) {
      Ctrl(id).SetText("");
      Ctrl(id).Enable(false);
    }
    return;
  }
  YBGABall* ball = m.GetNumArrays() ? m.GetBall(ballCol, ballRow) : nullptr;
  YOk();
  if (!ball) return;
  // The visible flag is taken from everything before the chosen ball gets it, so that the ball
  // selected earlier does not stay marked.
  m.SetVisible(0, 1);
  ball->SetVisible(1, 0);
  // A missing ball has no measurements, so the boxes are greyed and no values are read from it.
  if (ball->GetDiagnostic(BGA_MISSING_DIAGNOSTIC)) {
    for (ui::CtrlId id : measures) Ctrl(id).Enable(false);
    return;
  }
  // The colour follows the diagnostic, while the text depends on the check box, so an unticked
  // quality gives an empty box. Pitch and offset pass the same check box and diagnostic for X and
  // Y, which therefore turn red together.
  auto show = [this](ui::CtrlId id, ui::CtrlId box, const std::string& text, bool red) {
    ui::Control& c = Ctrl(id);
    c.Enable(true);
    c.SetTextColour(red ? RGB(255, 0, 0) : RGB(0, 0, 0));
    c.SetText(Ctrl(box).Check() ? text : std::string());
  };
  char buf[64];
  auto f3 = [&](float v) { return FixedText(v, 3); };
  // A precision of "." alone means no decimals, so a measured 0.954 is shown as 95. The buffer is
  // used again for circularity further down, after this text has been handed over.
  std::snprintf(buf, sizeof buf, "%.f", static_cast<double>(ball->GetMeasuredDoughnutness()) * 100);
  show(kResDiameter, kQualDiameter, f3(ball->GetMeasuredDiameter()), ball->GetDiagnostic(BGA_DIAMETER_DIAGNOSTIC));
  show(kResDoughnutness, kQualDoughnutness, buf, m.GetBallDoughnutnessTolerance() > ball->GetMeasuredDoughnutness());
  std::snprintf(buf, sizeof buf, "%.f", static_cast<double>(ball->GetMeasuredCircularity()) * 100);
  show(kResCircularity, kQualCircularity, buf, ball->GetDiagnostic(BGA_CIRCULARITY_DIAGNOSTIC));
  show(kResPitchX, kQualPitch, f3(ball->GetMeasuredPitchX()), ball->GetDiagnostic(BGA_PITCH_DIAGNOSTIC));
  show(kResPitchY, kQualPitch, f3(ball->GetMeasuredPitchY()), ball->GetDiagnostic(BGA_PITCH_DIAGNOSTIC));
  show(kResOffsetX, kQualOffset, f3(ball->GetMeasuredOffsetX()), ball->GetDiagnostic(BGA_OFFSET_DIAGNOSTIC));
  show(kResOffsetY, kQualOffset, f3(ball->GetMeasuredOffsetY()), ball->GetDiagnostic(BGA_OFFSET_DIAGNOSTIC));
}

namespace {
// The navigator's component, array and ball selectors on a page; `ball`
// runs when the selected ball exists (and ball-less updates clear nothing).
void RefreshNavigatorOn(ui::Form& p, YBGA& m, unsigned compCol, unsigned compRow, unsigned ballCol, unsigned ballRow,
                        bool show, bool& ballExists) {
  // Set to false first, so that every path which does not look up a ball reports none.
  ballExists = false;
  const ui::CtrlId all[] = {kCompLeft, kCompRight, kCompTop,   kCompBottom, kArrLeft,
                            kArrRight, kBallLeft,  kBallRight, kBallTop,    kBallBottom};
  if (!show || m.GetNumComponents() == 0) {
    for (ui::CtrlId id : all) p.Ctrl(id).Enable(false);
    for (ui::CtrlId id : {kCompCol, kCompRow, kArrCurrent, kArrLastIndex, kBallCol}) p.Ctrl(id).SetText("");
    return;
  }
  const bool regular = m.GetRegularPlacement() != 0;
  // Components without regular placement are treated as a single row, which disables the up and
  // down arrows and leaves the column as the index.
  const unsigned cols = regular ? m.GetNumCols() : m.GetNumComponents(), rows = regular ? m.GetNumRows() : 1;
  // Enables each arrow only if there is a neighbour on that side and returns whether any was
  // enabled. At column 2, row 0 of a grid with 3 columns and 2 rows, left is on (2 > 0), right is
  // off (3 < 3 fails), top is on (1 < 2) and bottom is off. The step methods rely on this for the
  // upper limit.
  auto arrows = [&](ui::CtrlId l, ui::CtrlId r, ui::CtrlId t, ui::CtrlId b, unsigned c, unsigned rw, unsigned nc,
                    unsigned nr) {
    p.Ctrl(l).Enable(c > 0);
    p.Ctrl(r).Enable(c + 1 < nc);
    p.Ctrl(t).Enable(rw + 1 < nr);
    p.Ctrl(b).Enable(rw > 0);
    return c > 0 || c + 1 < nc || rw + 1 < nr || rw > 0;
  };
  const bool compShown = arrows(kCompLeft, kCompRight, kCompTop, kCompBottom, compCol, compRow, cols, rows);
  // The indices are left blank when there is nowhere to go, as with a single component.
  p.Ctrl(kCompCol).SetText(compShown ? std::to_string(compCol) : std::string());
  p.Ctrl(kCompRow).SetText(compShown ? std::to_string(compRow) : std::string());
  const unsigned na = m.GetNumArrays();
  if (na) {
    const unsigned cur = m.GetCurrentArray();
    p.Ctrl(kArrCurrent).SetInt(cur);
    // Shows the last index and not the count, to match the current index that starts at 0: with
    // four arrays the pair runs from 0 / 3 to 3 / 3.
    p.Ctrl(kArrLastIndex).SetInt(na - 1);
    p.Ctrl(kArrCurrent).Enable(true);
    p.Ctrl(kArrLeft).Enable(cur > 0);
    p.Ctrl(kArrRight).Enable(cur + 1 < na);
  } else {
    p.Ctrl(kArrCurrent).SetText("");
    p.Ctrl(kArrLastIndex).SetText("");
    p.Ctrl(kArrCurrent).Enable(false);
    p.Ctrl(kArrLeft).Enable(false);
    p.Ctrl(kArrRight).Enable(false);
  }
  // The number must stay equal to the id given in StatisticsTemplate, since it decides which of
  // the two row edits is written.
  const ui::CtrlId rowEdit = p.Has(kStatBallRow) && p.TemplateId() == 461 ? kStatBallRow : kBallRow;
  YBGAArray* a = na ? m.GetArray() : nullptr;
  if (a && m.GetNumBallsFound() != 0) {
    const bool shown =
        arrows(kBallLeft, kBallRight, kBallTop, kBallBottom, ballCol, ballRow, a->GetNumCols(), a->GetNumRows());
    p.Ctrl(kBallCol).SetText(shown ? std::to_string(ballCol) : std::string());
    p.Ctrl(rowEdit).SetText(shown ? std::to_string(ballRow) : std::string());
    if (shown) {
      // An index inside the array need not have a ball, so the ball is looked up before the edits
      // and the Execute button are enabled for it.
      ballExists = m.GetBall(ballCol, ballRow) != nullptr;
      YOk();
      p.Ctrl(kBallCol).Enable(ballExists);
      p.Ctrl(rowEdit).Enable(ballExists);
      p.Ctrl(opctl::kExecute).Enable(ballExists);
    }
  } else {
    for (ui::CtrlId id : {kBallLeft, kBallRight, kBallTop, kBallBottom}) p.Ctrl(id).Enable(false);
    p.Ctrl(kBallCol).SetText("");
    p.Ctrl(rowEdit).SetText("");
  }
}
}  // namespace

void YAccYBgaInspectPage::RefreshNavigator() {
  if (!m_Initialised) return;
  Ctrl(kModelPath).SetText(m_Frame.modelFile);
  bool ball = false;
  RefreshNavigatorOn(*this, m_Frame.Model(), compCol, compRow, ballCol, ballRow, true, ball);
  // Moving the selection shows the new ball's figures through this call, so the step methods need
  // not call ShowResults themselves.
  if (ball) ShowResults();
}

// The sum is made in signed numbers, so 0 - 1 gives -1 and is held at 0 where unsigned arithmetic
// would wrap to a huge index. Only the lower end is checked here; at the upper end the arrow is
// disabled.
void YAccYBgaInspectPage::StepComponent(int dx, int dy) {
  compCol = static_cast<unsigned>(std::max(0, static_cast<int>(compCol) + dx));
  compRow = static_cast<unsigned>(std::max(0, static_cast<int>(compRow) + dy));
  PushComponent();
  RefreshNavigator();
  SetInspectDisplay(true, true, true);
}

// The current array is kept by the model and not by the page. The wider signed type lets a step
// below 0 be seen as negative, and both ends are refused here.
void YAccYBgaInspectPage::StepArray(int delta) {
  YBGA& m = m_Frame.Model();
  const long long next = static_cast<long long>(m.GetCurrentArray()) + delta;
  if (next < 0 || next >= static_cast<long long>(m.GetNumArrays())) return;
  m.SetCurrentArray(static_cast<unsigned>(next));
  RefreshNavigator();
  SetInspectDisplay(true, true, true);
}

// The ball indices live in the page only; nothing is pushed to the model, because GetBall is given
// the column and row each time.
void YAccYBgaInspectPage::StepBall(int dx, int dy) {
  ballCol = static_cast<unsigned>(std::max(0, static_cast<int>(ballCol) + dx));
  ballRow = static_cast<unsigned>(std::max(0, static_cast<int>(ballRow) + dy));
  RefreshNavigator();
  SetInspectDisplay(true, true, true);
}

void YAccYBgaInspectPage::LoadModel() { m_Frame.LoadModel(); }
void YAccYBgaInspectPage::SaveModelAs() { m_Frame.SaveModelAs(); }

// ---- Statistics --------------------------------------------------------------

YAccYBgaStatisticsPage::YAccYBgaStatisticsPage(YAccApp& app, YAccYBgaFrame& frame)
    : YAccToolPage(app, StatisticsTemplate(), frame.Caption(), kGreyImages), m_Frame(frame) {}

// Takes the ring diameters and the fine options from the model, then connects the handlers.
// Execute stays disabled until the model has balls to inspect.
void YAccYBgaStatisticsPage::InitPage() {
  SetCloseHandler([this] { m_Frame.OnClose(); });
  YBGA& m = m_Frame.Model();
  Ctrl(kPerField).SetCheck(1);
  for (ui::CtrlId id : {kStatDiameter, kStatCircularity, kStatPitch, kStatOffset, kStatDoughnutness}) {
    Ctrl(id).SetCheck(1);
    OnUserClick(*this, id, [this] { OnColumnBox(); });
  }
  Ctrl(kFineBall).SetCheck(m.GetFineBallMeasure() ? 1 : 0);
  Ctrl(kFineCircularity).SetCheck(m.GetFineCircularity() ? 1 : 0);
  m_Updating = true;
  Ctrl(kOuterRoi).SetText(FixedText(m.GetOuterRoiDiameter(), 2));
  Ctrl(kInnerRoi).SetText(FixedText(m.GetInnerRoiDiameter(), 2));
  m_Updating = false;
  // Taken from the model and not from the boxes, which show two decimals. ApplyRings sends both
  // rings, so editing one must not round the other.
  m_Outer = m.GetOuterRoiDiameter();
  m_Inner = m.GetInnerRoiDiameter();
  Ctrl(kApply).Enable(false);
  OnUserClick(*this, kFineBall, [this] {
    const bool on = Ctrl(kFineBall).Check() != 0;
    m_Frame.Model().SetFineBallMeasure(on ? 1 : 0);
    m_Frame.Record(RecordedCpp<"%s.SetFineBallMeasure(%s)">(Code{m_Frame.variableName}, Code{BoolText(on)}));
  });
  OnUserClick(*this, kFineCircularity, [this] {
    const bool on = Ctrl(kFineCircularity).Check() != 0;
    m_Frame.Model().SetFineCircularity(on ? 1 : 0);
    m_Frame.Record(RecordedCpp<"%s.SetFineCircularity(%s)">(Code{m_Frame.variableName}, Code{BoolText(on)}));
  });
  OnRing(kOuterRoi, m_Outer);
  OnRing(kInnerRoi, m_Inner);
  OnUserClick(*this, kApply, [this] { ApplyRings(); });
  OnUserClick(*this, kPerField, [this] { RefreshNavigator(); });
  OnUserClick(*this, kPerComponent, [this] { RefreshNavigator(); });
  OnUserClick(*this, kCompLeft, [this] { StepComponent(-1, 0); });
  OnUserClick(*this, kCompRight, [this] { StepComponent(+1, 0); });
  OnUserClick(*this, kCompTop, [this] { StepComponent(0, +1); });
  OnUserClick(*this, kCompBottom, [this] { StepComponent(0, -1); });
  m_Initialised = true;
  Ctrl(opctl::kExecute).Enable(m.GetNumBalls() != 0);
}

// Handles typing in a ring box. Negative values become 0 and values above 32767 are cut, so typing
// 40000 leaves 32767.000 in the box and 32767 in the member. An empty box is ignored and keeps the
// last value. `typed` is captured by reference and must be a member of the page.
void YAccYBgaStatisticsPage::OnRing(ui::CtrlId id, float& typed) {
  On(id, ui::Notice::Changed, [this, id, &typed](ui::Event&) {
    if (m_Updating) return;
    ui::Control& c = Ctrl(id);
    float v = 0;
    if (ReadFloatField(c, v) && (v < 0 || v > 32767)) {
      // Writing the text raises this same notice again; the flag makes that inner call return at
      // once.
      m_Updating = true;
      c.SetText(FixedText(std::clamp(v, 0.0f, 32767.0f), 3));
      m_Updating = false;
    }
    if (c.Text().empty()) return;
    if (ReadFloatField(c, v)) typed = v;
    Ctrl(kApply).Enable(true);
  });
}

void YAccYBgaStatisticsPage::ApplyRings() {
  YBGA& m = m_Frame.Model();
  m.SetInnerRoiDiameter(m_Inner);
  m.SetOuterRoiDiameter(m_Outer);
  // Recorded, so that a replayed script measures with the same rings.
  const Code name{m_Frame.variableName};
  m_Frame.Record(RecordedCpp<"%s.SetInnerRoiDiameter(%s)">(name, Code{FloatLiteral(m_Inner)}));
  m_Frame.Record(RecordedCpp<"%s.SetOuterRoiDiameter(%s)">(name, Code{FloatLiteral(m_Outer)}));
  Ctrl(kApply).Enable(false);
}

// Uses the same quality bits as the Inspect page but for a separate setting of the model: which
// statistics are gathered, not which diagnostics are raised.
unsigned YAccYBgaStatisticsPage::StatisticsFlags() const {
  auto* self = const_cast<YAccYBgaStatisticsPage*>(this);
  unsigned f = 0;
  if (self->Ctrl(kStatDiameter).Check()) f |= BGA_DIAMETER_QUALITY;
  if (self->Ctrl(kStatCircularity).Check()) f |= BGA_CIRCULARITY_QUALITY;
  if (self->Ctrl(kStatPitch).Check()) f |= BGA_PITCH_QUALITY;
  if (self->Ctrl(kStatOffset).Check()) f |= BGA_OFFSET_QUALITY;
  if (self->Ctrl(kStatDoughnutness).Check()) f |= BGA_DOUGHNUTNESS_QUALITY;
  return f;
}

// Reads the fine options back after the flags are set, so their boxes show what the model holds,
// then blanks or fills the columns to match the ticks.
void YAccYBgaStatisticsPage::OnColumnBox() {
  YBGA& m = m_Frame.Model();
  const unsigned f = StatisticsFlags();
  // Applied at once without a line: the statistics gathered change, not
  // the inspection's results.
  m.SetEnabledQualityStatistics(f);
  Ctrl(kFineBall).SetCheck(m.GetFineBallMeasure() ? 1 : 0);
  Ctrl(kFineCircularity).SetCheck(m.GetFineCircularity() ? 1 : 0);
  ShowStatistics();
}

// The reverse of StatisticsFlags, from the model to the boxes. With `on` false, or before InitPage
// has finished, it changes nothing.
void YAccYBgaStatisticsPage::SyncStatisticsBoxes(bool on) {
  if (!on || !m_Initialised) return;
  YBGA& m = m_Frame.Model();
  const unsigned f = m.GetEnabledQualityStatistics();
  Ctrl(kStatDiameter).SetCheck((f & BGA_DIAMETER_QUALITY) ? 1 : 0);
  Ctrl(kStatCircularity).SetCheck((f & BGA_CIRCULARITY_QUALITY) ? 1 : 0);
  Ctrl(kStatPitch).SetCheck((f & BGA_PITCH_QUALITY) ? 1 : 0);
  Ctrl(kStatOffset).SetCheck((f & BGA_OFFSET_QUALITY) ? 1 : 0);
  Ctrl(kStatDoughnutness).SetCheck((f & BGA_DOUGHNUTNESS_QUALITY) ? 1 : 0);
  Ctrl(kFineBall).SetCheck(m.GetFineBallMeasure() ? 1 : 0);
  Ctrl(kFineCircularity).SetCheck(m.GetFineCircularity() ? 1 : 0);
}

void YAccYBgaStatisticsPage::OnSetActive() {
  if (YAccYBgaModelDoc* d = m_Frame.ModelDoc()) d->ShowFrame(false);
  if (!m_Initialised) return;
  YBGA& m = m_Frame.Model();
  // This page's component is made current before the figures are shown, because ShowStatistics
  // asks the model for its current component without giving an index.
  if (m.GetRegularPlacement()) {
    m.SetCurrentComponent(m_CompCol, m_CompRow);
  } else {
    m.SetCurrentComponent(m_CompCol);
  }
  YOk();
  RefreshNavigator();
  // The inspection is run by the Inspect page without a script line. It switches on all three
  // overlay options, so the call after it sets the third one off again for this page.
  if (YAccYBgaInspectPage* i = m_Frame.InspectPage()) {
    i->Reinspect(false);
    i->SetInspectDisplay(true, true, false);
  }
  SyncStatisticsBoxes(true);
  ShowStatistics();
  Ctrl(opctl::kExecute).Enable(m.GetNumBalls() != 0);
}

// The overlay is handled by the Inspect page, so it is cleared there when this page is left.
bool YAccYBgaStatisticsPage::OnKillActive() {
  if (YAccYBgaInspectPage* i = m_Frame.InspectPage()) i->SetInspectDisplay(false, false, false);
  return true;
}

// The navigator is active only in the "Per component" mode. Otherwise its arrows are disabled and
// its texts cleared, and the figures shown are those of the whole field.
void YAccYBgaStatisticsPage::RefreshNavigator() {
  if (!m_Initialised) return;
  bool ball = false;
  RefreshNavigatorOn(*this, m_Frame.Model(), m_CompCol, m_CompRow, 0, 0, Ctrl(kPerComponent).Check() != 0, ball);
  ShowStatistics();
}

// Moves this page's own indices, which are separate from those of the Inspect page, and makes that
// component current. No inspection is needed, as the figures of the new component are read from
// the last one.
void YAccYBgaStatisticsPage::StepComponent(int dx, int dy) {
  m_CompCol = static_cast<unsigned>(std::max(0, static_cast<int>(m_CompCol) + dx));
  m_CompRow = static_cast<unsigned>(std::max(0, static_cast<int>(m_CompRow) + dy));
  YBGA& m = m_Frame.Model();
  if (m.GetRegularPlacement()) {
    m.SetCurrentComponent(m_CompCol, m_CompRow);
  } else {
    m.SetCurrentComponent(m_CompCol);
  }
  YOk();
  RefreshNavigator();
  if (YAccYBgaInspectPage* i = m_Frame.InspectPage()) i->SetInspectDisplay(true, true, false);
}

// Writes the grid from the results of the last inspection. Without one it returns and leaves the
// cells as they are, so the Inspected flag of the other page must be up to date before this is
// called.
void YAccYBgaStatisticsPage::ShowStatistics() {
  YAccYBgaInspectPage* inspect = m_Frame.InspectPage();
  if (!m_Initialised || !inspect || !inspect->Inspected()) return;
  YBGA& m = m_Frame.Model();
  // The ring boxes are rewritten at the end; without this flag OnRing would take the rounded text
  // for typing and enable Apply.
  m_Updating = true;
  const ui::CtrlId boxes[] = {kStatDiameter, kStatCircularity, kStatPitch, kStatOffset, kStatDoughnutness};
  YBGAComponent* comp = nullptr;
  const bool perComponent = Ctrl(kPerComponent).Check() != 0;
  if (perComponent) {
    comp = m.GetComponent();
    YOk();
  }
  for (int c = 0; c < 5; ++c) {
    float v[4] = {0, 0, 0, 0};
    // A column is blank when its box is unticked or when "Per component" is chosen and the model
    // returns no component. The second case must not fall through to the model's figures, which
    // cover the whole field.
    bool blank = !Ctrl(boxes[c]).Check() || (perComponent && !comp);
    if (!blank) {
      // A component is fetched only in the "Per component" mode, so a null pointer here means that
      // the figures of the whole field are wanted. In both branches the four values follow the
      // order of the grid rows: minimum, average, maximum, deviation.
      if (comp) {
        switch (c) {
          case 0:
            v[0] = comp->GetMinimumDiameter(), v[1] = comp->GetAverageDiameter(), v[2] = comp->GetMaximumDiameter(),
            v[3] = comp->GetDeviationDiameter();
            break;
          case 1:
            v[0] = comp->GetMinimumCircularity(), v[1] = comp->GetAverageCircularity(),
            v[2] = comp->GetMaximumCircularity(), v[3] = comp->GetDeviationCircularity();
            break;
          case 2:
            v[0] = comp->GetMinimumPitch(), v[1] = comp->GetAveragePitch(), v[2] = comp->GetMaximumPitch(),
            v[3] = comp->GetDeviationPitch();
            break;
          case 3:
            v[0] = comp->GetMinimumOffset(), v[1] = comp->GetAverageOffset(), v[2] = comp->GetMaximumOffset(),
            v[3] = comp->GetDeviationOffset();
            break;
          default:
            v[0] = comp->GetMinimumDoughnutness(), v[1] = comp->GetAverageDoughnutness(),
            v[2] = comp->GetMaximumDoughnutness(), v[3] = comp->GetDeviationDoughnutness();
            break;
        }
      } else {
        switch (c) {
          case 0:
            v[0] = m.GetMinimumDiameter(), v[1] = m.GetAverageDiameter(), v[2] = m.GetMaximumDiameter(),
            v[3] = m.GetDeviationDiameter();
            break;
          case 1:
            v[0] = m.GetMinimumCircularity(), v[1] = m.GetAverageCircularity(), v[2] = m.GetMaximumCircularity(),
            v[3] = m.GetDeviationCircularity();
            break;
          case 2:
            v[0] = m.GetMinimumPitch(), v[1] = m.GetAveragePitch(), v[2] = m.GetMaximumPitch(),
            v[3] = m.GetDeviationPitch();
            break;
          case 3:
            v[0] = m.GetMinimumOffset(), v[1] = m.GetAverageOffset(), v[2] = m.GetMaximumOffset(),
            v[3] = m.GetDeviationOffset();
            break;
          default:
            v[0] = m.GetMinimumDoughnutness(), v[1] = m.GetAverageDoughnutness(), v[2] = m.GetMaximumDoughnutness(),
            v[3] = m.GetDeviationDoughnutness();
            break;
        }
      }
    }
    // Circularity and doughnutness are stored as fractions and shown as whole percentages, so an
    // average of 0.87 appears as 87. The other columns are lengths with three decimals.
    const bool percent = c == 1 || c == 4;
    for (int r = 0; r < 4; ++r) {
      char buf[64];
      if (percent) std::snprintf(buf, sizeof buf, "%.f", static_cast<double>(v[r]) * 100);
      Ctrl(bgactl::kStatCells[c][r]).SetText(blank ? std::string() : percent ? std::string(buf) : FixedText(v[r], 3));
    }
  }
  // The ring boxes and members return to the model's values on each call, so a typed diameter
  // lasts only until the next refresh unless Apply has sent it.
  Ctrl(kOuterRoi).SetText(FixedText(m.GetOuterRoiDiameter(), 2));
  Ctrl(kInnerRoi).SetText(FixedText(m.GetInnerRoiDiameter(), 2));
  m_Outer = m.GetOuterRoiDiameter();
  m_Inner = m.GetInnerRoiDiameter();
  m_Updating = false;
}

// Sets the statistics flags before inspecting, because the figures are gathered during the
// inspection, then reads them back through RefreshNavigator.
void YAccYBgaStatisticsPage::Execute() {
  YBGA& m = m_Frame.Model();
  const unsigned f = StatisticsFlags();
  if (f != m.GetEnabledQualityStatistics()) {
    m_Frame.Record(
        RecordedCpp<"%s.SetEnabledQualityStatistics(%s)">(Code{m_Frame.variableName}, Code{QualityFlagText(f)}));
    m.SetEnabledQualityStatistics(f);
  }
  // Passes true so that this run, which the user asked for, is recorded in the script by the
  // Inspect page.
  if (YAccYBgaInspectPage* i = m_Frame.InspectPage()) i->Reinspect(true);
  RefreshNavigator();
  if (YAccYBgaInspectPage* i = m_Frame.InspectPage()) i->SetInspectDisplay(true, true, false);
  SyncStatisticsBoxes(true);
  // ShowStatistics may have put the model's ring values back in the boxes, so there is nothing
  // left to apply.
  Ctrl(kApply).Enable(false);
}

}  // namespace lumarix::frontend
