// The Get Threshold picker: a small dialog in which a tool page chooses a
// grey threshold while the image it works on is drawn thresholded in its
// views. Clicking a pixel in that view takes its grey value. OK hands the
// value to the owner; the picker records nothing.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "Ui.h"
#include "dialogs/ThresholdControls.h"

class YGenericROI;

namespace lumarix::frontend {

class YAccApp;
class YAccImgDoc;

class YAccGetThresholdDlg : public ui::Form {
 public:
  YAccGetThresholdDlg(YAccApp& app, ui::Form* owner = nullptr);
  ~YAccGetThresholdDlg() override;

  void SetPreviewImage(YAccImgDoc* doc, YGenericROI* image);
  void SetThreshold(int value);
  void SetResultTarget(int* target) { m_Result = target; }
  void SetCaption(const std::string& caption);
  // -2 .. -6; any other value is refused with "Invalid threshold mode".
  void SelectThresholdMode(int mode);
  void SetPickedGrayValue(int value);
  // Activation by mouse or keyboard.
  void Activate();

  int Threshold() const { return m_Threshold; }
  int Mode() const { return m_Controls.Mode(); }
  int RelativePercent() const { return m_Controls.RelativePercent(); }
  int active = 0;

  // The owning tool's part of OK: the threshold, the mode and the
  // percentage in edit 1352 (the blob, recognition and verification tools).
  std::function<void(int threshold, int mode, int percent)> onPicked;
  // The owning tool's part of Cancel.
  std::function<void()> onCancelled;

 protected:
  void OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  YAccImgDoc* PreviewDoc();
  void DisplayOff();

  YAccApp& m_App;
  ui::Form* m_Owner;
  YAccImgDoc* m_PreviewDoc = nullptr;
  YGenericROI* m_PreviewImage = nullptr;
  int m_Threshold = -1;
  int* m_Result = nullptr;
  std::string m_Caption;
  bool m_Initialised = false;
  ThresholdControls m_Controls;
};

// What a tool page hands its picker each time "Select" opens it.
struct ToolPickerStart {
  YAccImgDoc* doc = nullptr;
  YGenericROI* image = nullptr;
  int threshold = 0;
  std::string caption;
  ui::Form* owner = nullptr;
};

// A tool page's "Select": the picker is made on first use (`hook` then
// sets its callbacks), previews the start's image from its threshold and
// is shown. False, with nothing done, while the picker is in use.
bool OpenToolPicker(YAccApp& app, std::unique_ptr<YAccGetThresholdDlg>& picker, const ToolPickerStart& start,
                    const std::function<void(YAccGetThresholdDlg&)>& hook);
// The page's source went away: an open picker is cancelled.
void CancelToolPicker(const std::unique_ptr<YAccGetThresholdDlg>& picker);

// Where the image view sends a grey value clicked in a thresholded view:
// the grey threshold tool when it exists, else the active picker.
void RoutePickedGrayValue(YAccApp& app, int value);

}  // namespace lumarix::frontend
