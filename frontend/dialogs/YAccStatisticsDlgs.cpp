/*
 * Computes pixel statistics of a chosen grey or colour source and shows them in two dialogs, each
 * laid out by a template built in code. Execute checks the source, clears the old results and runs
 * the ticked computations in a fixed order. Each computation times one library call, stops on a
 * library error, fills its result fields and records the call as script lines. A failure therefore
 * leaves the results of earlier steps on screen and in the script. The grey dialog always runs its
 * combined minimum, maximum and average call; the colour dialog runs only what is ticked.
 */
#include "dialogs/YAccStatisticsDlgs.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ImgStatistics.h"
#include "YImage.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/ImageOperationSupport.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend {

namespace {

using ui::Kind;

// The callers pass floats with two or three decimals. The largest finite float has 39 digits
// before the point, so it fits in the 64 bytes; snprintf would cut a longer text short but still
// end it with a zero.
std::string StatsFormat(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}
std::string FormatInt(long long value) { return std::to_string(value); }

// A threshold edit: digits and backspace only, 256 and above become "255".
void MakeThresholdEdit(ui::Form& form, ui::CtrlId edit) {
  ops::DigitsOnly(form.Ctrl(edit));
  form.On(edit, ui::Notice::Changed, [&form, edit](ui::Event&) {
    ui::Control& e = form.Ctrl(edit);
    const std::string text = e.Text();
    // An empty edit is left alone so that the user can clear it and type a new number;
    // ReadThreshold takes it as 0.
    if (text.empty()) return;
    // Typing 300 turns into 255 at once. If SetText raises Changed again, the second pass finds
    // 255, which is below 256, and stops there.
    if (std::strtoll(text.c_str(), nullptr, 10) >= 256) e.SetText("255");
  });
}

// Clamps to 0..255, so callers can narrow the result to unsigned char without loss. An empty text
// reads as 0, and a number too long for strtoll saturates and ends up as 255.
int ReadThreshold(ui::Control& edit) {
  const long long v = std::strtoll(edit.Text().c_str(), nullptr, 10);
  return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v);
}

// Rectangles are x, y, width, height in dialog units. The boxes stand at x and the first results
// at v. The groups run from 162 to 384, which fits the width of 390 and clears the standard
// controls that end at 156. Controls with id 0 are fixed texts and frames that no code looks up.
ui::DialogTemplate GreyTemplate() {
  using D = YAccGrayPixelStatisticsDlg;
  ui::DialogTemplate t{182, "Gray Scale Image Pixels Statistics", {0, 0, 390, 200}, {}};
  t.fontFace = "MS Sans Serif";
  auto& r = t.controls;
  // This assignment replaces the whole vector, so it has to come before the first push_back.
  r = StandardOperationControls(kWithSource | kWithInsertIntoScript | kWithExecute, 6, 6, 150, 194);
  // Each spin names its edit as the last field of its row and writes whole numbers into it without
  // a thousands separator.
  const unsigned spin = ui::kStyleSetBuddyInt | ui::kStyleNoThousands;
  const int x = 166, v = 250;
  r.push_back({0, Kind::Group, "", {x - 4, 2, 222, 72}});
  r.push_back({D::kIdMinimum, Kind::Check, "Minimum", {x, 8, 80, 10}});
  r.push_back({D::kIdMinText, Kind::Static, "", {v, 8, 60, 10}, ui::kStyleBorder});
  r.push_back({D::kIdMaximum, Kind::Check, "Maximum", {x, 22, 80, 10}});
  r.push_back({D::kIdMaxText, Kind::Static, "", {v, 22, 60, 10}, ui::kStyleBorder});
  r.push_back({D::kIdAverage, Kind::Check, "Average", {x, 36, 80, 10}});
  r.push_back({D::kIdAverageText, Kind::Static, "", {v, 36, 60, 10}, ui::kStyleBorder});
  r.push_back({D::kIdVariance, Kind::Check, "Variance", {x, 50, 80, 10}});
  r.push_back({D::kIdVarianceText, Kind::Static, "", {v, 50, 60, 10}, ui::kStyleBorder});
  r.push_back({D::kIdStdDev, Kind::Check, "Standard Deviation", {x, 62, 80, 10}});
  r.push_back({D::kIdStdDevText, Kind::Static, "", {v, 62, 60, 10}, ui::kStyleBorder});
  r.push_back({0, Kind::Group, "", {x - 4, 76, 222, 64}});
  r.push_back({D::kIdPixelCount, Kind::Check, "Pixel Count", {x, 82, 80, 10}});
  r.push_back({0, Kind::Static, "Min Threshold", {x, 96, 50, 10}});
  r.push_back({D::kIdLow, Kind::Edit, "", {x + 52, 94, 26, 12}});
  r.push_back({D::kIdLowSpin, Kind::Spin, "", {x + 78, 94, 10, 12}, spin, D::kIdLow});
  r.push_back({0, Kind::Static, "Max Threshold", {x, 110, 50, 10}});
  r.push_back({D::kIdHigh, Kind::Edit, "", {x + 52, 108, 26, 12}});
  r.push_back({D::kIdHighSpin, Kind::Spin, "", {x + 78, 108, 10, 12}, spin, D::kIdHigh});
  r.push_back({0, Kind::Static, "Pixels < Min", {x + 96, 82, 70, 10}});
  r.push_back({D::kIdBelow, Kind::Static, "", {x + 168, 82, 48, 10}, ui::kStyleBorder});
  r.push_back({0, Kind::Static, "Min <= Pixels <= Max", {x + 96, 96, 70, 10}});
  r.push_back({D::kIdBetween, Kind::Static, "", {x + 168, 96, 48, 10}, ui::kStyleBorder});
  r.push_back({0, Kind::Static, "Pixels > Max", {x + 96, 110, 70, 10}});
  r.push_back({D::kIdAbove, Kind::Static, "", {x + 168, 110, 48, 10}, ui::kStyleBorder});
  r.push_back({0, Kind::Group, "", {x - 4, 142, 222, 32}});
  r.push_back({D::kIdGravity, Kind::Check, "Gravity Center", {x, 148, 70, 10}});
  r.push_back({0, Kind::Static, "Threshold", {x, 160, 40, 10}});
  r.push_back({D::kIdGravityThr, Kind::Edit, "", {x + 40, 158, 26, 12}});
  r.push_back({D::kIdGravityThrSpin, Kind::Spin, "", {x + 66, 158, 10, 12}, spin, D::kIdGravityThr});
  r.push_back({0, Kind::Static, "X", {x + 96, 148, 10, 10}});
  r.push_back({D::kIdGravityX, Kind::Static, "", {x + 108, 148, 50, 10}, ui::kStyleBorder});
  r.push_back({0, Kind::Static, "Y", {x + 96, 160, 10, 10}});
  r.push_back({D::kIdGravityY, Kind::Static, "", {x + 108, 160, 50, 10}, ui::kStyleBorder});
  return t;
}

}  // namespace

// ---- grey statistics ------------------------------------------------------------

YAccGrayPixelStatisticsDlg::YAccGrayPixelStatisticsDlg(YAccApp& app)
    : YAccOperationDialog(app, GreyTemplate(), "Gray Scale Image Pixels Statistics", kGreyImages, kGreyImages) {
  // Ticking the variance ticks the average it comes with.
  ops::OnUserClick(*this, kIdVariance, [this] {
    // Only ticking is linked. Unticking the variance leaves the average ticked, and the user may
    // still untick the average afterwards, which is why Variance checks that box again.
    if (Ctrl(kIdVariance).Check()) Ctrl(kIdAverage).SetCheck(1);
  });
  for (ui::CtrlId e : {kIdLow, kIdHigh, kIdGravityThr}) MakeThresholdEdit(*this, e);
}

void YAccGrayPixelStatisticsDlg::OnInitDialog() {
  YAccOperationDialog::OnInitDialog();
  // The thresholds start at 0 and 127 for the count and at 127 for the gravity center, each within
  // 0..255, the range of a grey pixel. With a lower threshold of 0 no pixel can fall below it.
  InitSpinControl(Ctrl(kIdLowSpin), Ctrl(kIdLow), 0, 255, 0);
  InitSpinControl(Ctrl(kIdHighSpin), Ctrl(kIdHigh), 0, 255, 127);
  InitSpinControl(Ctrl(kIdGravityThrSpin), Ctrl(kIdGravityThr), 0, 255, 127);
  // With no box ticked, Execute still makes the combined call of MinMaxAverage but shows and
  // records nothing.
  for (ui::CtrlId box : {kIdMinimum, kIdMaximum, kIdAverage, kIdVariance, kIdStdDev, kIdPixelCount, kIdGravity})
    Ctrl(box).SetCheck(0);
}

void YAccGrayPixelStatisticsDlg::AddToolTips() {
  AddToolTip(kIdMinimum, "Get Minimum Pixel Value of Image");
  AddToolTip(kIdMaximum, "Get Maximum Pixel Value of Image");
  AddToolTip(kIdAverage, "Compute the average value in an image");
  AddToolTip(kIdVariance, "Compute the variance of the value in an image");
  AddToolTip(kIdStdDev, "Get Standard Deviation of Image");
  AddToolTip(kIdPixelCount, "Get number of Pixels of Image");
  AddToolTip(kIdGravity, "Get Gravity Center of Image");
  AddToolTip(kIdMinText, "Image Minimum Pixel Value");
  AddToolTip(kIdMaxText, "Image Maximum Pixel Value");
  AddToolTip(kIdAverageText, "Image Average Pixel Value");
  AddToolTip(kIdVarianceText, "Image Variance");
  AddToolTip(kIdStdDevText, "Image Standard Deviation");
  AddToolTip(kIdLow, "Minimum Threshold for Pixel Count");
  AddToolTip(kIdLowSpin, "Minimum Threshold for Pixel Count");
  AddToolTip(kIdHigh, "Maximum Threshold for Pixel Count");
  AddToolTip(kIdHighSpin, "Maximum Threshold for Pixel Count");
  AddToolTip(kIdBelow, "Number of Pixels Below Min Thr");
  AddToolTip(kIdBetween, "Number of Pixels Between Min and Max Thr");
  AddToolTip(kIdAbove, "Number of Pixels Above Max Thr");
  AddToolTip(kIdGravityThr, "Threshold Level for Gravity Center");
  AddToolTip(kIdGravityThrSpin, "Threshold Level for Gravity Center");
  AddToolTip(kIdGravityX, "Image Gravity Center Point X");
  AddToolTip(kIdGravityY, "Image Gravity Center Point Y");
}

void YAccGrayPixelStatisticsDlg::Execute() {
  if (!CheckSource()) return;
  // The cast gives null when there is no image or when it is not an 8-bit grey one, and Execute
  // then ends before the old results are cleared.
  auto* src = dynamic_cast<YROIBW8*>(m_Source.image);
  if (src == nullptr) return;
  // Cleared before the first computation, so after a failure or for an unticked box no figure of
  // an earlier run stays beside the new ones.
  for (ui::CtrlId f : {kIdMinText, kIdMaxText, kIdAverageText, kIdVarianceText, kIdStdDevText, kIdBelow, kIdBetween,
                       kIdAbove, kIdGravityX, kIdGravityY})
    Ctrl(f).SetText("");
  // Runs whatever is ticked, since it decides by itself what to show. It comes before Variance,
  // which writes the average field again with the value from its own call.
  if (!MinMaxAverage(src)) return;
  const auto ticked = [this](ui::CtrlId id) { return Ctrl(id).Check() != 0; };
  // The box is tested first, so an unticked computation is skipped without counting as a failure,
  // while a ticked one that fails ends Execute.
  if (ticked(kIdVariance) && !Variance(src)) return;
  if (ticked(kIdStdDev) && !StdDev(src)) return;
  if (ticked(kIdPixelCount) && !PixelCount(src)) return;
  if (ticked(kIdGravity) && !GravityCenter(src)) return;
  DrawThumbnail(false);
}

// The three first statistics come from one call: recorded as that call when
// all three are ticked, else each ticked one by itself.
bool YAccGrayPixelStatisticsDlg::MinMaxAverage(YROIBW8* src) {
  unsigned char minimum = 0, maximum = 0;
  float average = 0;
  StartTiming();
  // One pass delivers all three values even if only one is wanted, so the timing is reported under
  // ImgPixelStat although the script may name the single calls.
  ImgPixelStat(src, minimum, maximum, average);
  StopTiming("ImgPixelStat");
  if (LibraryFailed("Error while performing PixelStat (Min & Max & Average) !")) return false;
  const Code name{SourceName()};
  const bool all = Ctrl(kIdMinimum).Check() && Ctrl(kIdMaximum).Check() && Ctrl(kIdAverage).Check();
  struct One {
    ui::CtrlId box, field;
    std::string text;
    ScriptVariable variable;
    RecordedLines lines;
  };
  // Each row ties a box to its result field, its text, its script variable and its recorded call.
  // The rows are built for unticked boxes too, and the loop below picks from them. FormatInt takes
  // a long long, so a byte of 65 is shown as "65" and not as a letter.
  const One ones[] = {
      {kIdMinimum, kIdMinText, FormatInt(minimum), ScriptVariable::MinPixVal,
       RecordedCall<"ImgPixelMin(&%s,un8MinPixVal)", "OrvaMain1.PixelMin %s.Object,intMinPixVal">(name)},
      {kIdMaximum, kIdMaxText, FormatInt(maximum), ScriptVariable::MaxPixVal,
       RecordedCall<"ImgPixelMax(&%s,un8MaxPixVal)", "OrvaMain1.PixelMax %s.Object,intMaxPixVal">(name)},
      {kIdAverage, kIdAverageText, StatsFormat("%.2f", average), ScriptVariable::Average,
       RecordedCall<"ImgPixelAverage(&%s,f32Average)", "OrvaMain1.PixelAverageBW8 %s.Object,sngAverage">(name)},
  };
  for (const One& o : ones) {
    if (!Ctrl(o.box).Check()) continue;
    Ctrl(o.field).SetText(o.text);
    // With minimum and average ticked, the script gets ImgPixelMin and ImgPixelAverage as two
    // records. With all three ticked, nothing is recorded here and the single ImgPixelStat call
    // follows after the loop.
    if (!all) Record({o.variable}, o.lines);
  }
  if (all) {
    Record({ScriptVariable::MinPixVal, ScriptVariable::MaxPixVal, ScriptVariable::Average},
           RecordedCall<"ImgPixelStat(&%s,un8MinPixVal,un8MaxPixVal,f32Average)",
                        "OrvaMain1.PixelStat %s.Object,intMinPixVal,intMaxPixVal,sngAverage">(name));
  }
  return true;
}

bool YAccGrayPixelStatisticsDlg::Variance(YROIBW8* src) {
  float variance = 0, withAverage = 0;
  StartTiming();
  ImgPixelVariance(src, variance, withAverage);
  StopTiming("ImgPixelVariance");
  if (LibraryFailed("Error while performing ImgPixelVariance !")) return false;
  Ctrl(kIdVarianceText).SetText(StatsFormat("%.2f", variance));
  // The call returns the average in any case, but it is shown only if its box is ticked.
  if (Ctrl(kIdAverage).Check()) Ctrl(kIdAverageText).SetText(StatsFormat("%.2f", withAverage));
  // Both variables are listed whatever the Average box says, because the recorded call writes to
  // both. The two texts are the same call for the C++ and the Visual Basic script, and their
  // placeholders take the same arguments in the same order.
  Record({ScriptVariable::Average, ScriptVariable::Variance},
         RecordedCall<"ImgPixelVariance(&%s,f32Variance,f32Average)",
                      "OrvaMain1.PixelVarianceBW8 %s.Object,sngVariance,sngAverage">(Code{SourceName()}));
  return true;
}

bool YAccGrayPixelStatisticsDlg::StdDev(YROIBW8* src) {
  // The call needs somewhere to put the average. It is not shown here, so the average field keeps
  // what MinMaxAverage or Variance wrote, but the recorded call still needs its variable.
  float deviation = 0, withAverage = 0;
  StartTiming();
  ImgPixelStdDev(src, deviation, withAverage);
  StopTiming("ImgPixelStdDev");
  if (LibraryFailed("Error while performing PixelStdDev !")) return false;
  Ctrl(kIdStdDevText).SetText(StatsFormat("%.2f", deviation));
  Record({ScriptVariable::StdDev, ScriptVariable::Average},
         RecordedCall<"ImgPixelStdDev(&%s,f32StdDev,f32Average)",
                      "OrvaMain1.PixelStdDevBW8 %s.Object,sngStdDev,sngAverage">(Code{SourceName()}));
  return true;
}

bool YAccGrayPixelStatisticsDlg::PixelCount(YROIBW8* src) {
  // ReadThreshold has already limited both values to 0..255, so the casts to unsigned char below
  // change nothing.
  const int low = ReadThreshold(Ctrl(kIdLow)), high = ReadThreshold(Ctrl(kIdHigh));
  int below = 0, between = 0, above = 0;
  StartTiming();
  ImgPixelCount(src, static_cast<unsigned char>(low), static_cast<unsigned char>(high), below, between, above);
  StopTiming("ImgPixelCount");
  if (LibraryFailed("Error while performing ImgPixelCount !")) return false;
  Ctrl(kIdBelow).SetText(FormatInt(below));
  Ctrl(kIdBetween).SetText(FormatInt(between));
  Ctrl(kIdAbove).SetText(FormatInt(above));
  // The thresholds are recorded as the numbers used and not as variables: with 0 and 127 the C++
  // line reads "0, 127" after the image name. A replayed script thus keeps them even if the edits
  // change later.
  Record({ScriptVariable::PixelsBelow, ScriptVariable::PixelsBetween, ScriptVariable::PixelsAbove},
         RecordedCall<"ImgPixelCount(&%s, %d, %d,n32PixelsBelow,n32PixelsBetween,n32PixelsAbove)",
                      "OrvaMain1.PixelCount %s.Object, %d, %d,lngPixelsBelow,lngPixelsBetween,lngPixelsAbove">(
             Code{SourceName()}, low, high));
  return true;
}

bool YAccGrayPixelStatisticsDlg::GravityCenter(YROIBW8* src) {
  // The threshold goes to the library as an unsigned number. ReadThreshold never returns a
  // negative one, which the cast would turn into a huge value.
  const int threshold = ReadThreshold(Ctrl(kIdGravityThr));
  float gx = 0, gy = 0;
  StartTiming();
  ImgGravityCenter(src, static_cast<unsigned>(threshold), gx, gy);
  StopTiming("ImgGravityCenter");
  if (LibraryFailed("Error while performing ImgGravityCenter !")) return false;
  Ctrl(kIdGravityX).SetText(StatsFormat("%.2f", gx));
  Ctrl(kIdGravityY).SetText(StatsFormat("%.2f", gy));
  // Recorded only after the library call succeeded, as in the other computations, so the script
  // holds no call that failed here.
  Record({ScriptVariable::GravityCenterX, ScriptVariable::GravityCenterY},
         RecordedCall<"ImgGravityCenter(&%s, %d, f32GravityCenterX, f32GravityCenterY)",
                      "OrvaMain1.GravityCenter %s.Object, %d, sngGravityCenterX, sngGravityCenterY">(Code{SourceName()},
                                                                                                     threshold));
  return true;
}

// ---- colour statistics ----------------------------------------------------------

namespace {
// The results stand in three columns 40 wide that start 44 apart, at x + 80, x + 124 and x + 168.
// The rows for the averages, the second figures and the pairs share these columns, so moving one
// means moving its headings as well.
ui::DialogTemplate ColourTemplate() {
  using D = YAccColorPixelStatisticsDlg;
  ui::DialogTemplate t{267, "Color Image Pixels Statistics", {0, 0, 390, 150}, {}};
  t.fontFace = "MS Sans Serif";
  auto& r = t.controls;
  r = StandardOperationControls(kWithSource | kWithInsertIntoScript | kWithExecute, 6, 6, 150, 144);
  const int x = 166;
  r.push_back({D::kIdAverage, Kind::Check, "Average", {x, 6, 60, 10}});
  r.push_back({D::kIdVariance, Kind::Check, "Variance", {x, 18, 60, 10}});
  r.push_back({0, Kind::Static, "Show", {x + 70, 6, 20, 10}});
  // The group style on the first button starts the group and the second one joins it, so the two
  // must stay next to each other in this order.
  r.push_back({D::kIdShowVariance, Kind::Radio, "Variance  Covariance", {x + 92, 6, 120, 10}, ui::kStyleGroup});
  r.push_back({D::kIdShowStdDev, Kind::Radio, "Standard Deviation  Correlation Coefficient", {x + 92, 18, 124, 10}});
  r.push_back({0, Kind::Static, "R", {x + 80, 34, 40, 8}, ui::kStyleCenter});
  r.push_back({0, Kind::Static, "G", {x + 124, 34, 40, 8}, ui::kStyleCenter});
  r.push_back({0, Kind::Static, "B", {x + 168, 34, 40, 8}, ui::kStyleCenter});
  r.push_back({0, Kind::Static, "Average", {x, 46, 76, 10}});
  r.push_back({D::kIdAverage0, Kind::Static, "", {x + 80, 46, 40, 10}, ui::kStyleBorder});
  r.push_back({D::kIdAverage1, Kind::Static, "", {x + 124, 46, 40, 10}, ui::kStyleBorder});
  r.push_back({D::kIdAverage2, Kind::Static, "", {x + 168, 46, 40, 10}, ui::kStyleBorder});
  r.push_back({D::kIdSecondLabel, Kind::Static, "Variance", {x, 60, 76, 10}});
  r.push_back({D::kIdSecond0, Kind::Static, "", {x + 80, 60, 40, 10}, ui::kStyleBorder});
  r.push_back({D::kIdSecond1, Kind::Static, "", {x + 124, 60, 40, 10}, ui::kStyleBorder});
  r.push_back({D::kIdSecond2, Kind::Static, "", {x + 168, 60, 40, 10}, ui::kStyleBorder});
  // The pairs run RG, GB, BR, the order 01, 12, 20 in which SecondOrder receives and shows them.
  r.push_back({0, Kind::Static, "RG", {x + 80, 74, 40, 8}, ui::kStyleCenter});
  r.push_back({0, Kind::Static, "GB", {x + 124, 74, 40, 8}, ui::kStyleCenter});
  r.push_back({0, Kind::Static, "BR", {x + 168, 74, 40, 8}, ui::kStyleCenter});
  r.push_back({D::kIdThirdLabel, Kind::Static, "Covariance", {x, 86, 76, 10}});
  r.push_back({D::kIdThird01, Kind::Static, "", {x + 80, 86, 40, 10}, ui::kStyleBorder});
  r.push_back({D::kIdThird12, Kind::Static, "", {x + 124, 86, 40, 10}, ui::kStyleBorder});
  r.push_back({D::kIdThird20, Kind::Static, "", {x + 168, 86, 40, 10}, ui::kStyleBorder});
  // The swatch spans the three columns with their gaps: 3 x 40 + 2 x 4 = 128.
  r.push_back({D::kIdSwatch, Kind::Static, "", {x + 80, 104, 128, 20}, ui::kStyleBorder});
  return t;
}
}  // namespace

YAccColorPixelStatisticsDlg::YAccColorPixelStatisticsDlg(YAccApp& app)
    : YAccOperationDialog(app, ColourTemplate(), "Color Image Pixels Statistics", kColourImages, kColourImages) {
  // Ticking the variance brings the average along, but unticking it does not take the average
  // away.
  ops::OnUserClick(*this, kIdVariance, [this] {
    if (Ctrl(kIdVariance).Check()) Ctrl(kIdAverage).SetCheck(1);
  });
  // The Show buttons change the row labels at once; the choice between the two library calls is
  // made in SecondOrder when Execute runs.
  ops::OnUserClick(*this, kIdShowVariance, [this] { ShowSecondOrderLabels(); });
  ops::OnUserClick(*this, kIdShowStdDev, [this] { ShowSecondOrderLabels(); });
}

void YAccColorPixelStatisticsDlg::OnInitDialog() {
  // DrawAverageColor does nothing while this is 0, so it has to be set before the call at the end
  // of this method.
  m_Initialised = 1;
  YAccOperationDialog::OnInitDialog();
  // Both buttons are set explicitly so that exactly one is on, and the labels are written only
  // then because they read this choice.
  Ctrl(kIdShowVariance).SetCheck(1);
  Ctrl(kIdShowStdDev).SetCheck(0);
  ShowSecondOrderLabels();
  DrawAverageColor();
}

void YAccColorPixelStatisticsDlg::AddToolTips() {
  AddToolTip(kIdAverage, "Compute the average value in an image");
  AddToolTip(kIdVariance, "Compute the variance of the value in an image");
  AddToolTip(kIdShowVariance,
             "Compute the means of the three pixel color components, the variances of the components and the "
             "covariances between pairs of components");
  AddToolTip(kIdShowStdDev,
             "Compute the reference to the correlation coefficients (covariance over the product of the standard "
             "deviations) of the pairs of pixel component");
}

void YAccColorPixelStatisticsDlg::ShowSecondOrderLabels() {
  const bool variance = Ctrl(kIdShowVariance).Check() != 0;
  Ctrl(kIdSecondLabel).SetText(variance ? "Variance" : "Standard Deviation");
  Ctrl(kIdThirdLabel).SetText(variance ? "Covariance" : "Correlation Coefficient");
}

void YAccColorPixelStatisticsDlg::DrawAverageColor() {
  // Paints the last colour stored by Averages. Until the dialog is initialised the call is
  // ignored, so the swatch control is not looked up too early.
  if (m_Initialised) Ctrl(kIdSwatch).SetBackColour(m_Swatch);
}

void YAccColorPixelStatisticsDlg::Execute() {
  if (!CheckSource()) return;
  // Null when there is no image or when it is not a 24-bit colour one; the former results then
  // stay.
  auto* src = dynamic_cast<YROIC24*>(m_Source.image);
  if (src == nullptr) return;
  for (ui::CtrlId f :
       {kIdAverage0, kIdAverage1, kIdAverage2, kIdSecond0, kIdSecond1, kIdSecond2, kIdThird01, kIdThird12, kIdThird20})
    Ctrl(f).SetText("");
  // With both boxes ticked, two calls are made and recorded, and the averages are written twice,
  // the second time by SecondOrder. If Averages fails, the second call is not made.
  if (Ctrl(kIdAverage).Check() && !Averages(src)) return;
  // The result can be ignored because nothing follows this step.
  if (Ctrl(kIdVariance).Check()) SecondOrder(src);
}

bool YAccColorPixelStatisticsDlg::Averages(YROIC24* src) {
  float a[3] = {0, 0, 0};
  StartTiming();
  ImgPixelAverage(src, a[0], a[1], a[2]);
  StopTiming("ImgPixelAverage");
  if (LibraryFailed("Error while performing ImgPixelAverage !")) return false;
  const ui::CtrlId averages[3] = {kIdAverage0, kIdAverage1, kIdAverage2};
  // The width of 6 pads short numbers on the left: 5.25 becomes " 5.250" and 127.5 becomes
  // "127.500".
  for (int i = 0; i < 3; ++i) Ctrl(averages[i]).SetText(StatsFormat("%6.3f", a[i]));
  auto byte = [](float v) { return static_cast<COLORREF>(static_cast<int>(v) & 0xFF); };
  // A COLORREF keeps red in its lowest byte, then green, then blue. The fractions are cut off, not
  // rounded: averages of 200.7, 100.2 and 50.0 give 200, 100 and 50, which is 0x3264C8.
  m_Swatch = byte(a[0]) | (byte(a[1]) << 8) | (byte(a[2]) << 16);
  DrawAverageColor();
  Record({ScriptVariable::ColorAverages},
         RecordedCall<"ImgPixelAverage(&%s,f32Average0,f32Average1,f32Average2)",
                      "OrvaMain1.PixelAverageC24 %s.Object,sngAverage0,sngAverage1,sngAverage2">(Code{SourceName()}));
  return true;
}

// Variances and covariances, or standard deviations and correlation
// coefficients, as the Show buttons choose; the averages come with them.
bool YAccColorPixelStatisticsDlg::SecondOrder(YROIC24* src) {
  // s holds one figure for each component, t one for each pair in the order 01, 12, 20, and a
  // holds the averages. Both branches fill them in the same layout, so the loop at the end serves
  // either case.
  float s[3] = {0, 0, 0}, t[3] = {0, 0, 0}, a[3] = {0, 0, 0};
  const Code name{SourceName()};
  // Only this button is read; when it is off, the standard deviations are computed.
  if (Ctrl(kIdShowVariance).Check()) {
    StartTiming();
    ImgPixelVariance(src, s[0], s[1], s[2], t[0], t[1], t[2], a[0], a[1], a[2]);
    StopTiming("ImgPixelVariance");
    if (LibraryFailed("Error while performing ImgPixelVariance !")) return false;
    // Each branch lists the variables that its own call writes, so the script gets variances and
    // covariances here and standard deviations and coefficients in the other branch.
    Record({ScriptVariable::ColorAverages, ScriptVariable::ColorVariances, ScriptVariable::ColorCovariances},
           RecordedCall<"ImgPixelVariance(&%s,f32Variance0,f32Variance1,f32Variance2,f32Covariance01,"
                        "f32Covariance12,f32Covariance20,f32Average0,f32Average1,f32Average2)",
                        "OrvaMain1.PixelVarianceC24 %s.Object,sngVariance0,sngVariance1,sngVariance2,"
                        "sngCovariance01,sngCovariance12,sngCovariance20,sngAverage0,sngAverage1,sngAverage2">(name));
  } else {
    StartTiming();
    ImgPixelStdDev(src, s[0], s[1], s[2], t[0], t[1], t[2], a[0], a[1], a[2]);
    StopTiming("ImgPixelStdDev");
    if (LibraryFailed("Error while performing PixelStdDev !")) return false;
    Record({ScriptVariable::ColorAverages, ScriptVariable::ColorStdDevs, ScriptVariable::ColorCorrCoefs},
           RecordedCall<"ImgPixelStdDev(&%s,f32StdDev0,f32StdDev1,f32StdDev2,f32CorrCoef01,f32CorrCoef12,"
                        "f32CorrCoef20,f32Average0,f32Average1,f32Average2)",
                        "OrvaMain1.PixelStdDevC24 %s.Object,sngStdDev0,sngStdDev1,sngStdDev2,sngCorrCoef01,"
                        "sngCorrCoef12,sngCorrCoef20,sngAverage0,sngAverage1,sngAverage2">(name));
  }
  const ui::CtrlId averages[3] = {kIdAverage0, kIdAverage1, kIdAverage2};
  const ui::CtrlId second[3] = {kIdSecond0, kIdSecond1, kIdSecond2};
  const ui::CtrlId third[3] = {kIdThird01, kIdThird12, kIdThird20};
  // Unlike the grey dialog, this shows the averages even when the Average box is unticked. The
  // swatch is left alone, as only Averages changes its colour. At i = 2 the loop writes the blue
  // average, the blue second figure and the BR pair.
  for (int i = 0; i < 3; ++i) {
    Ctrl(averages[i]).SetText(StatsFormat("%6.3f", a[i]));
    Ctrl(second[i]).SetText(StatsFormat("%6.3f", s[i]));
    Ctrl(third[i]).SetText(StatsFormat("%6.3f", t[i]));
  }
  return true;
}

}  // namespace lumarix::frontend
