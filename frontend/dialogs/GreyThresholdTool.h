// The grey threshold tool: a small frame titled "Threshold" holding a sheet
// with two pages. "Simple Threshold" binarises a grey source with an
// absolute, relative or automatic threshold and previews it in the
// source's views; "Double Threshold" maps a grey source to three levels.
#pragma once
#include <memory>
#include <string>

#include "dialogs/OperationDialog.h"
#include "dialogs/ThresholdControls.h"
#include "toolsheets/ToolFrame.h"

namespace lumarix::frontend {

class YAccYImgThrFrame;

namespace thrpage {
constexpr ui::CtrlId kPreviewMode = 2069;
// Double threshold edits and spins.
constexpr ui::CtrlId kHighValue = 1331, kHighValueSpin = 1332, kHighThreshold = 1336, kHighThresholdSpin = 1343,
                     kMidValue = 1341, kMidValueSpin = 1329, kLowThreshold = 1335, kLowThresholdSpin = 1330,
                     kLowValue = 1339, kLowValueSpin = 1328;
using toolctl::kSheetTabs;
// The sheet's form, named after the command that opens the tool.
constexpr int kSheetTemplate = 32848;
}  // namespace thrpage


class YAccYImgSimpleThrPage : public YAccOperationDialog {
 public:
  YAccYImgSimpleThrPage(YAccApp& app, YAccYImgThrFrame& frame);

  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;
  void SetPickedGrayValue(int value) override;
  void OnSetActive() override;
  bool OnKillActive() override;

  ThresholdControls& Threshold() { return m_Controls; }
  int PreviewOn() const { return m_PreviewOn; }
  void SelectMinimumResidue();
  // The source's threshold display on or off with the page's colours.
  void ShowThresholdDisplay(bool on);

 protected:
  void OnInitDialog() override;
  void Execute() override;
  void OnSourceChanged(YAccImgDoc* former) override;
  void AddToolTips() override;

 private:
  void OnPreviewModeClicked();
  void EnablePreviewMode();

  YAccYImgThrFrame& m_Frame;
  ThresholdControls m_Controls;
  int m_PreviewOn = 1;
  bool m_Initialised = false;
};

class YAccYImgDoubleThrPage : public YAccOperationDialog {
 public:
  YAccYImgDoubleThrPage(YAccApp& app, YAccYImgThrFrame& frame);

  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;
  void OnSetActive() override;

 protected:
  void OnInitDialog() override;
  void Execute() override;
  void AddToolTips() override;

 private:
  YAccYImgThrFrame& m_Frame;
  bool m_Initialised = false;
};

class YAccYImgThrFrame : public YAccSheetWindow {
 public:
  explicit YAccYImgThrFrame(YAccApp& app);
  ~YAccYImgThrFrame() override;
  YAccYImgThrFrame(const YAccYImgThrFrame&) = delete;
  YAccYImgThrFrame& operator=(const YAccYImgThrFrame&) = delete;

  // Creates the sheet and its first page (the application registers the
  // frame in the window list under `windowKey`).
  bool CreateToolWindow(const std::string& caption) override;

  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;
  void SetPickedGrayValue(int value);
  // Activation by mouse or keyboard (not while minimised).
  void Activate() override;
  // The frame's close box, or "Close" / Escape on either page.
  void Close();
  void OnSheetClose() override { Close(); }

  ui::Form& Sheet() { return *m_Sheet; }
  // The pages (made when first shown; the Simple page is made by creation).
  YAccYImgSimpleThrPage* SimplePage();
  YAccYImgDoubleThrPage* DoublePage();
  // Shows page 0 (Simple) or 1 (Double).
  bool ShowPage(int index);
  // The Simple page's source document, which the image view draws thresholded.
  YAccImgDoc* PreviewDocument();

  int absoluteThreshold = -1;

 private:
  YAccApp& m_App;
};

// Registers the grey threshold tool and the colour threshold dialog with the
// application, whose "&Gray Scale" and "&Color" commands then create them.
void RegisterThresholdTools(YAccApp& app);
// The "Gray Scale" threshold command: the tool is created on first use and
// shown; later uses show the same frame. Null when it could not be created.
YAccYImgThrFrame* OpenGreyThresholdTool(YAccApp& app);
YAccYImgThrFrame* GreyThresholdTool(YAccApp& app);
// Takes the closed frame out of its slot; it is deleted once control has
// left its handlers (at the tool's next opening).
void DestroyThresholdFrame(YAccApp& app);

}  // namespace lumarix::frontend
