/*
 * Keeps a group of threshold controls in step with one grey value that belongs to the owner. A
 * value that is computed, typed, dragged or picked goes through SetThresholdValue, which updates
 * the owner's variable and the application's preview copy, and then onPreviewChanged is called.
 * While code writes into an edit, m_EditsLive is 0, so the edit's own change is not taken for
 * typing. The slider runs from 0 to 255, or from 0 to 100 in relative mode, and its position is
 * the maximum minus the value.
 */
#include "dialogs/ThresholdControls.h"

#include "YImage.h"
#include "dialogs/DialogHelpers.h"
#include "docs/YAccImgDoc.h"
#include "shell/SmallControls.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

using namespace thrctl;
using ui::Kind;

namespace {

// Ordered by descending mode constant from IMG_ABSOLUTE_THRESHOLD, so that the distance from it is
// the index: absolute gives 0, isodata 4. The five mode constants have to stay consecutive for
// this.
constexpr ui::CtrlId kModeButtons[] = {kAbsolute, kRelative, kMinResidue, kMaxEntropy, kIsodata};

// There is no range check here; SelectMode tests its argument before it gets this far.
ui::CtrlId ModeButton(int mode) { return kModeButtons[IMG_ABSOLUTE_THRESHOLD - mode]; }

// The range test comes before the narrowing cast: U+0131, for example, would shrink to 0x31, the
// digit 1, and pass as one.
bool DigitFilter(ui::Control&, char32_t c) { return c < 128 && UIntEditKey(static_cast<char>(c)) == KeyVerdict::Pass; }

}  // namespace

// The group frame starts at x - 4 and ends at x + 118, and the lowest edge is y + 144, so the
// caller has to leave that room. Each spin names its edit as its buddy. Labels and the frame have
// id 0, as no code addresses them.
std::vector<ui::ControlTemplate> ThresholdGroupControls(int x, int y) {
  return {
      {kAbsolute, Kind::Radio, "Absolute", {x, y, 60, 10}, ui::kStyleGroup},
      {kRelative, Kind::Radio, "Relative", {x, y + 24, 60, 10}},
      {kMinResidue, Kind::Radio, "Minimum residue", {x, y + 48, 80, 10}},
      {kMaxEntropy, Kind::Radio, "Maximum entropy", {x, y + 60, 80, 10}},
      {kIsodata, Kind::Radio, "Iso-data", {x, y + 72, 80, 10}},
      {kAbsoluteEdit, Kind::Edit, "", {x + 10, y + 11, 30, 12}, ui::kStyleBorder},
      {kAbsoluteSpin, Kind::Spin, "", {x + 41, y + 11, 36, 12}, ui::kStyleSetBuddyInt, kAbsoluteEdit},
      {kRelativeEdit, Kind::Edit, "", {x + 10, y + 35, 30, 12}, ui::kStyleBorder},
      {kRelativeSpin, Kind::Spin, "", {x + 41, y + 35, 36, 12}, ui::kStyleSetBuddyInt, kRelativeEdit},
      {0, Kind::Static, "%", {x + 80, y + 37, 8, 8}},
      {kSlider, Kind::Slider, "", {x + 96, y, 20, 84}, ui::kStyleVertical},
      {0, Kind::Group, "Preview Mode", {x - 4, y + 88, 122, 56}},
      {0, Kind::Static, "Above or on threshold", {x, y + 98, 56, 8}},
      {kWhite, Kind::Radio, "White", {x, y + 108, 50, 10}, ui::kStyleGroup},
      {kReddish, Kind::Radio, "Reddish", {x, y + 119, 50, 10}},
      {kGreyAbove, Kind::Radio, "Gray", {x, y + 130, 50, 10}},
      {0, Kind::Static, "Below threshold", {x + 60, y + 98, 56, 8}},
      {kBlack, Kind::Radio, "Black", {x + 60, y + 108, 50, 10}, ui::kStyleGroup},
      {kBluish, Kind::Radio, "Bluish", {x + 60, y + 119, 50, 10}},
      {kGreyBelow, Kind::Radio, "Gray", {x + 60, y + 130, 50, 10}},
  };
}

// Covers each control of the group that has an id; the texts are string literals, so nobody has to
// free them.
std::vector<std::pair<ui::CtrlId, const char*>> ThresholdGroupToolTips() {
  return {{kAbsolute, "Absolute threshold"},
          {kRelative, "Relative threshold"},
          {kMinResidue, "Use Minimum Residue method to calculate threshold"},
          {kMaxEntropy, "Use Maximum Entropy method to calculate threshold"},
          {kIsodata, "Use Iso-data method to calculate threshold"},
          {kAbsoluteEdit, "Absolute threshold value"},
          {kAbsoluteSpin, "Absolute threshold value"},
          {kRelativeEdit, "Relative threshold value"},
          {kRelativeSpin, "Relative threshold value"},
          {kSlider, "Set absolute/relative threshold"},
          {kWhite, "Pixels above or on threshold are white"},
          {kReddish, "Pixels above or on threshold are reddish"},
          {kGreyAbove, "Pixels above or on threshold are unchanged"},
          {kBlack, "Pixels below threshold are black"},
          {kBluish, "Pixels below threshold are bluish"},
          {kGreyBelow, "Pixels below threshold are unchanged"}};
}

// The form and the threshold are kept as references and must outlive this object.
ThresholdControls::ThresholdControls(YAccApp& app, ui::Form& form, int& threshold,
                                     std::function<YAccImgDoc*()> previewDoc,
                                     std::function<YGenericROI*()> previewImage)
    : m_App(app),
      m_Form(form),
      m_Threshold(threshold),
      m_PreviewDoc(std::move(previewDoc)),
      m_PreviewImage(std::move(previewImage)) {}

// The handlers capture this, so the object must stay at its address for as long as the form can
// raise events.
void ThresholdControls::Wire() {
  ui::Form& f = m_Form;
  for (int mode = IMG_ABSOLUTE_THRESHOLD; mode >= IMG_ISODATA_THRESHOLD; --mode) {
    f.On(ModeButton(mode), ui::Notice::Clicked, [this, mode](ui::Event& e) {
      if (e.origin == ui::Origin::User) OnModeButton(mode);
    });
  }
  // Answers each step of a spin with result 1, in both modes.
  for (ui::CtrlId spin : {kAbsoluteSpin, kRelativeSpin}) {
    f.On(spin, ui::Notice::DeltaPos, [](ui::Event& e) { e.result = 1; });
  }
  f[kAbsoluteEdit].SetCharFilter(DigitFilter);
  f[kRelativeEdit].SetCharFilter(DigitFilter);
  // Entering the absolute edit is enough to leave the relative or an automatic mode. The threshold
  // itself stays as it is; the slider is put back on the 0 to 255 scale to show it.
  f.On(kAbsoluteEdit, ui::Notice::SetFocus, [this](ui::Event&) {
    if (m_Mode == IMG_ABSOLUTE_THRESHOLD || !m_EditsLive) return;
    CheckOnly(kAbsolute);
    UpdateEditStates();
    SliderAbsoluteAfterRelative();
    m_Mode = IMG_ABSOLUTE_THRESHOLD;
  });
  // The slider gets its percentage scale before RelativeThreshold(-1) reads the edit and computes
  // a grey value from it.
  f.On(kRelativeEdit, ui::Notice::SetFocus, [this](ui::Event&) {
    if (m_Mode == IMG_RELATIVE_THRESHOLD || !m_EditsLive) return;
    CheckOnly(kRelative);
    m_Mode = IMG_RELATIVE_THRESHOLD;
    m_Form[kSlider].SetRange(0, 100);
    m_Form[kSlider].SetPos(100 - m_RelativePercent);
    UpdateEditStates();
    RelativeThreshold(-1);
  });
  f.On(kAbsoluteEdit, ui::Notice::Changed, [this](ui::Event&) { OnAbsoluteEdited(); });
  f.On(kRelativeEdit, ui::Notice::Changed, [this](ui::Event&) {
    if (m_EditsLive) RelativeThreshold(-1);
  });
  // Code moves the slider too, so only moves by the user count as input; otherwise each SetPos
  // would start another update.
  f.On(kSlider, ui::Notice::Changed, [this](ui::Event& e) {
    if (e.origin == ui::Origin::User) OnSliderMoved();
  });
  struct ColourButton {
    ui::CtrlId id;
    bool above;
    int code;
  };
  // Both gray buttons use code 2, so the above flag is what tells which of the two colours a
  // button sets.
  static constexpr ColourButton kColours[] = {{kWhite, true, 0},  {kReddish, true, 1}, {kGreyAbove, true, 2},
                                              {kBlack, false, 3}, {kBluish, false, 4}, {kGreyBelow, false, 2}};
  for (const ColourButton& c : kColours) {
    f.On(c.id, ui::Notice::Clicked, [this, c](ui::Event& e) {
      if (e.origin != ui::Origin::User) return;
      (c.above ? m_ColourAbove : m_ColourBelow) = c.code;
      if (onColoursChanged) onColoursChanged(m_ColourAbove, m_ColourBelow);
    });
  }
}

// Starts from the owner's value, then replaces it with the minimum residue result if there is a
// preview image. Without one, the controls keep showing the starting value and the owner's
// variable is untouched.
void ThresholdControls::Init() {
  m_EditsLive = 0;
  m_RelativePercent = 50;
  // A negative threshold is shown as 0, which puts the slider at 255; a threshold of 100 puts it
  // at 155.
  const int t = m_Threshold < 0 ? 0 : m_Threshold;
  m_Form[kAbsoluteSpin].SetRange(0, 255);
  m_Form[kAbsoluteSpin].SetPos(t);
  m_Form[kAbsoluteEdit].SetInt(t);
  m_Form[kRelativeSpin].SetRange(0, 100);
  m_Form[kRelativeSpin].SetPos(50);
  m_Form[kRelativeEdit].SetInt(50);
  m_Form[kSlider].SetRange(0, 255);
  m_Form[kSlider].SetPos(255 - t);
  CheckOnly(kMinResidue);
  UpdateEditStates();
  m_Mode = IMG_MIN_RESIDUE_THRESHOLD;
  AutomaticThreshold(IMG_MIN_RESIDUE_THRESHOLD);
  // Set after the last write above, so that none of the starting texts is handled as typing.
  m_EditsLive = 1;
  m_Form[kWhite].SetCheck(1);
  m_Form[kBlack].SetCheck(1);
  m_ColourAbove = 0;
  m_ColourBelow = 3;
}

// Reads the Relative radio button, not m_Mode, so the buttons must be right before this is called;
// m_Mode may still hold the former mode.
void ThresholdControls::UpdateEditStates() {
  const bool relative = m_Form[kRelative].Check() != 0;
  m_Form[kRelativeEdit].SetReadOnly(!relative);
  m_Form[kRelativeSpin].Enable(relative);
  m_Form[kAbsoluteSpin].Enable(!relative);
  m_Form[kAbsoluteEdit].SetReadOnly(relative);
}

// Writes just the buttons whose state differs, which leaves an already correct button alone.
void ThresholdControls::CheckOnly(ui::CtrlId id) {
  for (ui::CtrlId b : kModeButtons) {
    if (m_Form[b].Check() != (b == id ? 1 : 0)) m_Form[b].SetCheck(b == id ? 1 : 0);
  }
}

// A mode outside the range is ignored, which also keeps ModeButton within its table.
void ThresholdControls::SelectMode(int mode) {
  if (mode > IMG_ABSOLUTE_THRESHOLD || mode < IMG_ISODATA_THRESHOLD) return;
  CheckOnly(ModeButton(mode));
  OnModeButton(mode);
}

void ThresholdControls::SelectMinimumResidue() {
  const bool wasRelative = m_Mode == IMG_RELATIVE_THRESHOLD;
  CheckOnly(kMinResidue);
  m_Mode = IMG_MIN_RESIDUE_THRESHOLD;
  UpdateEditStates();
  // Coming from percentages, the scale is restored before AutomaticThreshold sets a position: a
  // value such as 55 needs position 200, beyond a 0 to 100 range. The present threshold is shown
  // in case there is no image to compute from.
  if (wasRelative) {
    m_Form[kSlider].SetRange(0, 255);
    m_Form[kSlider].SetPos(255 - (m_Threshold < 0 ? 0 : m_Threshold));
  }
  AutomaticThreshold(IMG_MIN_RESIDUE_THRESHOLD);
}

// Expects the radio buttons to show the new mode already, while m_Mode still holds the former one;
// the former mode tells whether the slider has to change its scale.
void ThresholdControls::OnModeButton(int mode) {
  const int former = m_Mode;
  switch (mode) {
    case IMG_ABSOLUTE_THRESHOLD:
      UpdateEditStates();
      if (former == IMG_RELATIVE_THRESHOLD) SliderAbsoluteAfterRelative();
      m_Mode = IMG_ABSOLUTE_THRESHOLD;
      break;
    case IMG_RELATIVE_THRESHOLD:
      UpdateEditStates();
      m_Mode = IMG_RELATIVE_THRESHOLD;
      m_Form[kSlider].SetRange(0, 100);
      m_Form[kSlider].SetPos(100 - m_RelativePercent);
      RelativeThreshold(-1);
      break;
    default:
      AutomaticThreshold(mode);
      UpdateEditStates();
      // AutomaticThreshold has already placed the slider, but on the percentage scale if the
      // former mode was relative, so range and position are set again from the new threshold.
      if (former == IMG_RELATIVE_THRESHOLD) SliderAbsoluteAfterRelative();
      m_Mode = mode;
      break;
  }
}

void ThresholdControls::SliderAbsoluteAfterRelative() {
  m_Form[kSlider].SetRange(0, 255);
  m_Form[kSlider].SetPos(255 - (m_Threshold < 0 ? 0 : m_Threshold));
}

// Restores the former flag instead of setting it to 1, so a call made during Init does not switch
// the edit handlers on too early.
void ThresholdControls::WriteQuietly(ui::CtrlId id, int value) {
  const int live = m_EditsLive;
  m_EditsLive = 0;
  m_Form[id].SetInt(value);
  m_EditsLive = live;
}

void ThresholdControls::SetThresholdValue(int value) {
  m_Threshold = value;
  m_App.thresholdPreview.previewThreshold = value;
}

void ThresholdControls::PreviewChanged() {
  if (onPreviewChanged) onPreviewChanged();
}

// Does nothing without a preview document and image. It leaves m_Mode and the slider range to the
// callers.
void ThresholdControls::AutomaticThreshold(int mode) {
  YGenericROI* image = m_PreviewImage ? m_PreviewImage() : nullptr;
  if (m_PreviewDoc == nullptr || m_PreviewDoc() == nullptr || image == nullptr) return;
  const int value = ComputeAutoThreshold(dynamic_cast<YROIBW8*>(image), mode);
  WriteQuietly(kAbsoluteEdit, value);
  SetThresholdValue(value);
  m_Form[kSlider].SetPos(255 - value);
  PreviewChanged();
}

// With -1 the percentage comes from the edit and the slider follows it; any other value is taken
// as it is and the slider is left alone, which suits a call made while it is being dragged.
void ThresholdControls::RelativeThreshold(int percent) {
  int p = percent;
  if (p == -1) {
    const std::string text = m_Form[kRelativeEdit].Text();
    // An edit emptied while typing keeps the last percentage and threshold.
    if (text.empty()) return;
    p = GetEditInt(text);
    if (p > 100) {
      WriteQuietly(kRelativeEdit, 100);
      p = 100;
    }
    if (p < 0) p = 0;
    m_Form[kSlider].SetPos(100 - p);
  }
  // Stored before the image is looked for, so the percentage survives even when no threshold can
  // be computed.
  m_RelativePercent = p;
  auto* roi = dynamic_cast<YROIBW8*>(m_PreviewImage ? m_PreviewImage() : nullptr);
  if (m_PreviewDoc == nullptr || m_PreviewDoc() == nullptr || roi == nullptr) return;
  YBW8HistogramVector histogram;
  ImgHistogram(roi, &histogram);
  // On entry t names the method and on return it holds the threshold. The percentage goes in as a
  // fraction, 70 as 0.7, over the grey values 0 to 255.
  unsigned int t = static_cast<unsigned int>(IMG_RELATIVE_THRESHOLD);
  float below = 0, above = 0;
  ImgHistogramThreshold(&histogram, t, below, above, static_cast<float>(p) * 0.01f, 0, 255);
  const int value = t > 255 ? 255 : static_cast<int>(t);
  SetThresholdValue(value);
  WriteQuietly(kAbsoluteEdit, value);
  PreviewChanged();
}

// In relative mode this edit shows a result and is not input, so its changes are skipped. A typed
// 300 is rewritten as 255, quietly, so the correction does not come back here.
void ThresholdControls::OnAbsoluteEdited() {
  if (m_Mode == IMG_RELATIVE_THRESHOLD || !m_EditsLive) return;
  const std::string text = m_Form[kAbsoluteEdit].Text();
  if (text.empty()) return;
  int value = GetEditInt(text);
  if (value >= 256) {
    value = 255;
    WriteQuietly(kAbsoluteEdit, 255);
  } else if (value < 0) {
    value = 0;
    WriteQuietly(kAbsoluteEdit, 0);
  }
  SetThresholdValue(value);
  m_Form[kSlider].SetPos(255 - value);
  PreviewChanged();
}

void ThresholdControls::OnSliderMoved() {
  // The automatic modes have constants at or below IMG_MIN_RESIDUE_THRESHOLD. Dragging overrides
  // their result, so the mode becomes absolute; the slider is on the 0 to 255 scale already.
  if (m_Mode <= IMG_MIN_RESIDUE_THRESHOLD) {
    CheckOnly(kAbsolute);
    m_Mode = IMG_ABSOLUTE_THRESHOLD;
    UpdateEditStates();
  }
  const int s = m_Form[kSlider].Pos();
  if (m_Mode == IMG_ABSOLUTE_THRESHOLD) {
    WriteQuietly(kAbsoluteEdit, 255 - s);
    SetThresholdValue(255 - s);
  } else if (m_Mode == IMG_RELATIVE_THRESHOLD) {
    WriteQuietly(kRelativeEdit, 100 - s);
    // At position 30 the percentage is 70. RelativeThreshold announces the change itself, hence
    // the return that avoids a second notice.
    RelativeThreshold(100 - s);
    return;
  }
  PreviewChanged();
}

void ThresholdControls::TakePickedValue(int value) {
  const bool wasRelative = m_Mode == IMG_RELATIVE_THRESHOLD;
  CheckOnly(kAbsolute);
  UpdateEditStates();
  // The range must grow before ShowValue sets the position: a picked 100 needs position 155.
  if (wasRelative) m_Form[kSlider].SetRange(0, 255);
  m_Mode = IMG_ABSOLUTE_THRESHOLD;
  ShowValue(value);
}

void ThresholdControls::ShowValue(int value) {
  SetThresholdValue(value);
  WriteQuietly(kAbsoluteEdit, value);
  m_Form[kSlider].SetPos(255 - value);
  PreviewChanged();
}

}  // namespace lumarix::frontend
