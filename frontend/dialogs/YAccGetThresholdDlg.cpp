/*
 * Lets a tool page pick a grey threshold while a document shows the effect, and hands the value
 * back through a target pointer and callbacks. OpenToolPicker fills the picker, creates its window
 * if needed and calls Activate, which turns on the display flags shared through the application
 * and registers the picker as the active one. Clicked grey values then reach it through
 * RoutePickedGrayValue. OK and Cancel both switch the display off and release that registration,
 * and the picker object can be opened again.
 */
#include "dialogs/YAccGetThresholdDlg.h"

#include "dialogs/GreyThresholdTool.h"
#include "dialogs/OperationChoices.h"
#include "docs/YAccImgDoc.h"
#include "shell/SmallControls.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

namespace {

ui::DialogTemplate PickerTemplate() {
  ui::DialogTemplate t{264, "Get Threshold", {0, 0, 200, 186}, ThresholdGroupControls(10, 8)};
  t.controls.push_back({0, ui::Kind::Static, "", {130, 8, 12, 84}, ui::kStyleIcon});  // the scale beside the slider
  t.controls.push_back({ui::kIdOk, ui::Kind::Button, "OK", {140, 160, 50, 14}, ui::kStyleDefault});
  t.controls.push_back({ui::kIdCancel, ui::Kind::Button, "Cancel", {84, 160, 50, 14}});
  return t;
}

}  // namespace

// The controls are bound to m_Threshold and ask for the document and image through callbacks, so
// an image set later by SetPreviewImage reaches them without rewiring.
YAccGetThresholdDlg::YAccGetThresholdDlg(YAccApp& app, ui::Form* owner)
    : ui::Form(PickerTemplate()),
      m_App(app),
      m_Owner(owner),
      m_Controls(
          app, *this, m_Threshold, [this] { return PreviewDoc(); }, [this] { return m_PreviewImage; }) {
  m_Controls.Wire();
  m_Controls.onPreviewChanged = [this] {
    if (YAccImgDoc* doc = PreviewDoc()) doc->RefreshViews();
  };
  m_Controls.onColoursChanged = [this](int above, int below) {
    if (YAccImgDoc* doc = PreviewDoc()) doc->SetThresholdValues(above, below);
  };
}

YAccGetThresholdDlg::~YAccGetThresholdDlg() {
  // Another picker may have registered itself since, and its entry must stay.
  if (m_App.activePicker == this) m_App.activePicker = nullptr;
}

// The other methods reach the document through this check. Once it is no longer open, both
// pointers are dropped together, since the image is not to be used without its document.
YAccImgDoc* YAccGetThresholdDlg::PreviewDoc() {
  if (m_PreviewDoc != nullptr && !opchoice::IsImageDocOpen(m_App, m_PreviewDoc)) {
    m_PreviewDoc = nullptr;
    m_PreviewImage = nullptr;
  }
  return m_PreviewDoc;
}

void YAccGetThresholdDlg::SetPreviewImage(YAccImgDoc* doc, YGenericROI* image) {
  // The thresholded display is taken off the former document before the pointer to it is
  // overwritten.
  if (YAccImgDoc* former = PreviewDoc()) former->SetThresholdDisplay(0, 0, 3);
  m_PreviewDoc = doc;
  m_PreviewImage = image;
  if (YAccImgDoc* now = PreviewDoc()) now->SetThresholdDisplay(1, m_Controls.ColourAbove(), m_Controls.ColourBelow());
}

// May be called before the window exists: the value is then only stored and shared, and the
// controls are left alone until OnInitDialog has run.
void YAccGetThresholdDlg::SetThreshold(int value) {
  m_Threshold = value;
  m_App.thresholdPreview.previewThreshold = value;
  if (m_Initialised) m_Controls.ShowValue(value);
  if (YAccImgDoc* doc = PreviewDoc()) doc->SetThresholdDisplay(1, m_Controls.ColourAbove(), m_Controls.ColourBelow());
}

void YAccGetThresholdDlg::SetCaption(const std::string& caption) {
  m_Caption = caption;
  if (m_Initialised) ui::Form::SetCaption(caption);
}

void YAccGetThresholdDlg::SelectThresholdMode(int mode) {
  if (mode < IMG_ISODATA_THRESHOLD || mode > IMG_ABSOLUTE_THRESHOLD) {
    m_App.GetPrompts().Ask("Warning !", "Invalid threshold mode", platform::kMbOk);
    return;
  }
  m_Controls.SelectMode(mode);
}

void YAccGetThresholdDlg::SetPickedGrayValue(int value) {
  // Values outside the grey range are clamped, so -4 gives 0 and 300 gives 255.
  m_Controls.TakePickedValue(value < 0 ? 0 : (value > 255 ? 255 : value));
}

void YAccGetThresholdDlg::OnInitDialog() {
  m_Initialised = true;
  m_App.thresholdPreview.pickerPreviewOn = 1;
  m_App.thresholdPreview.simplePreviewOn = 0;
  m_Controls.Init();
  if (!m_Caption.empty()) ui::Form::SetCaption(m_Caption);
}

void YAccGetThresholdDlg::Activate() {
  // PreviewDoc has to run before m_PreviewImage is tested, because it clears the image of a closed
  // document. With no document or image, the picker still becomes active but is not registered for
  // clicked values.
  if (YAccImgDoc* doc = PreviewDoc(); doc != nullptr && m_PreviewImage != nullptr) {
    m_App.thresholdPreview.pickerPreviewOn = 1;
    m_App.thresholdPreview.simplePreviewOn = 1;
    m_App.thresholdPreview.previewThreshold = m_Threshold;
    m_App.activePicker = this;
    doc->SetThresholdDisplay(1, m_Controls.ColourAbove(), m_Controls.ColourBelow());
    doc->RefreshViews();
  }
  active = 1;
}

void YAccGetThresholdDlg::DisplayOff() {
  m_App.thresholdPreview.pickerPreviewOn = 0;
  if (YAccImgDoc* doc = PreviewDoc()) {
    doc->SetThresholdDisplay(0, 0, 3);
    doc->RefreshViews();
  }
}

void YAccGetThresholdDlg::OnOK() {
  DisplayOff();
  // The target is written and the picker released before onPicked runs, so the callback finds the
  // new value in place and the picker no longer in use.
  if (m_Result != nullptr) *m_Result = m_Threshold;
  active = 0;
  if (m_App.activePicker == this) m_App.activePicker = nullptr;
  if (onPicked) onPicked(m_Threshold, m_Controls.Mode(), GetEditInt(Ctrl(thrctl::kRelativeEdit).Text()));
  if (m_Owner != nullptr) m_Owner->SetDefaultId(0);
  EndDialog(ui::kIdOk);
}

// Neither the result target nor onPicked is touched, so the owner keeps its former threshold.
// Unlike OK, this also clears simplePreviewOn.
void YAccGetThresholdDlg::OnCancel() {
  DisplayOff();
  m_App.thresholdPreview.simplePreviewOn = 0;
  active = 0;
  if (m_App.activePicker == this) m_App.activePicker = nullptr;
  if (onCancelled) onCancelled();
  EndDialog(ui::kIdCancel);
}

bool OpenToolPicker(YAccApp& app, std::unique_ptr<YAccGetThresholdDlg>& picker, const ToolPickerStart& start,
                    const std::function<void(YAccGetThresholdDlg&)>& hook) {
  if (picker && picker->active) return false;
  if (!picker) {
    picker = std::make_unique<YAccGetThresholdDlg>(app, start.owner);
    // The hook runs once per picker object; later openings reuse the callbacks it set, and the
    // owner given at creation.
    if (hook) hook(*picker);
  }
  // Image, threshold and caption are set before Create so that OnInitDialog finds them. Activate
  // comes last because OnInitDialog clears simplePreviewOn, which Activate sets again.
  picker->SetPreviewImage(start.doc, start.image);
  picker->SetThreshold(start.threshold);
  picker->SetCaption(start.caption);
  if (!picker->IsCreated()) picker->Create();
  picker->ShowWindow(true);
  picker->Activate();
  return true;
}

void CancelToolPicker(const std::unique_ptr<YAccGetThresholdDlg>& picker) {
  if (picker && picker->active) picker->UserPressEscape();
}

void RoutePickedGrayValue(YAccApp& app, int value) {
  if (YAccYImgThrFrame* frame = GreyThresholdTool(app)) {
    frame->SetPickedGrayValue(value);
  } else if (app.activePicker != nullptr) {
    app.activePicker->SetPickedGrayValue(value);
  }
}

}  // namespace lumarix::frontend
