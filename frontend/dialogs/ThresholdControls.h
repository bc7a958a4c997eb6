// The grey-threshold group shared by the threshold picker and the Simple
// Threshold page: five mode buttons (absolute, relative, minimum residue,
// maximum entropy, isodata), the absolute and relative edits with their
// spins, the vertical slider (top = highest) and the display colours of the
// pixels above and below the threshold. The group keeps the mode, the
// percentage and the colours; the threshold value itself lives with the
// owner (the picker, or the threshold tool's frame) and is mirrored into the
// application's ThresholdPreviewState, which the image view draws with.
#pragma once
#include <functional>
#include <vector>

#include "ImgThreshold.h"
#include "Ui.h"

class YGenericROI;

namespace lumarix::frontend {

class YAccApp;
class YAccImgDoc;

namespace thrctl {
constexpr ui::CtrlId kAbsolute = 1862, kRelative = 1863, kMinResidue = 1864, kMaxEntropy = 1865, kIsodata = 1866;
constexpr ui::CtrlId kAbsoluteEdit = 1351, kAbsoluteSpin = 1350, kRelativeEdit = 1352, kRelativeSpin = 1353;
constexpr ui::CtrlId kSlider = 1239;
constexpr ui::CtrlId kWhite = 1867, kReddish = 1868, kGreyAbove = 1869, kBlack = 1872, kBluish = 1871,
                     kGreyBelow = 1870;
}  // namespace thrctl

// The group's controls and labels, placed at (x, y) in dialog units.
std::vector<ui::ControlTemplate> ThresholdGroupControls(int x, int y);
// The group's tool-tips (id, text).
std::vector<std::pair<ui::CtrlId, const char*>> ThresholdGroupToolTips();

class ThresholdControls {
 public:
  // `threshold` is the owner's value; `previewDoc` and `previewImage` give
  // the document drawn thresholded and its grey image or region (null when
  // none or closed).
  ThresholdControls(YAccApp& app, ui::Form& form, int& threshold, std::function<YAccImgDoc*()> previewDoc,
                    std::function<YGenericROI*()> previewImage);

  // Wires the handlers; once, after the form's controls exist.
  void Wire();
  // Initialisation: spins and slider ranges at the owner's value, 50 %,
  // minimum residue selected, white above and black below.
  void Init();

  void UpdateEditStates();
  // Checks one mode button and runs its handler (IMG_ABSOLUTE_THRESHOLD ..
  // IMG_ISODATA_THRESHOLD).
  void SelectMode(int mode);
  void SelectMinimumResidue();
  // A grey value clicked in the previewed view: absolute, at that value.
  void TakePickedValue(int value);
  // Writes a value into the absolute edit and the slider (as SetThreshold).
  void ShowValue(int value);

  int Mode() const { return m_Mode; }
  int RelativePercent() const { return m_RelativePercent; }
  int ColourAbove() const { return m_ColourAbove; }
  int ColourBelow() const { return m_ColourBelow; }
  void SetRelativePercent(int p) { m_RelativePercent = p; }

  // Called after every change of the previewed threshold (the owner
  // refreshes the preview document's views).
  std::function<void()> onPreviewChanged;
  // Called when a colour button changed the display colours.
  std::function<void(int above, int below)> onColoursChanged;

 private:
  void OnModeButton(int mode);
  void AutomaticThreshold(int mode);
  void RelativeThreshold(int percent);
  void SliderAbsoluteAfterRelative();
  void OnAbsoluteEdited();
  void OnSliderMoved();
  void SetThresholdValue(int value);
  void WriteQuietly(ui::CtrlId id, int value);
  void CheckOnly(ui::CtrlId id);
  void PreviewChanged();

  YAccApp& m_App;
  ui::Form& m_Form;
  int& m_Threshold;
  std::function<YAccImgDoc*()> m_PreviewDoc;
  std::function<YGenericROI*()> m_PreviewImage;
  int m_Mode = IMG_MIN_RESIDUE_THRESHOLD;
  int m_RelativePercent = 50;
  int m_ColourAbove = 0, m_ColourBelow = 3;
  int m_EditsLive = 0;
};

}  // namespace lumarix::frontend
