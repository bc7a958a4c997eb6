// Colour thresholding: the Colour Threshold dialog (a C24 source into a BW8
// destination, each component of a chosen colour system within value ±
// tolerance, through a colour lookup for systems other than RGB) and the
// colour threshold picker the blob tool uses to choose a colour range. Both
// preview the range on the source: colours inside keep their value, all
// others are black.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Ui.h"
#include "YBaseImage.h"
#include "YROI.h"
#include "YTypes.h"
#include "dialogs/OperationDialog.h"

class YColorLookup;

namespace lumarix::frontend {

namespace clrctl {
constexpr ui::CtrlId kValueSlider[3] = {1780, 1781, 1788}, kValueEdit[3] = {1774, 1775, 1776},
                     kValueSpin[3] = {1789, 1790, 1791};
constexpr ui::CtrlId kTolSlider[3] = {1785, 1786, 1787}, kTolEdit[3] = {1771, 1772, 1773},
                     kTolSpin[3] = {1792, 1793, 1794};
constexpr ui::CtrlId kLabel[3] = {1746, 1747, 1748}, kScale[3] = {2219, 2220, 2221};
constexpr ui::CtrlId kLookupList = 1727, kNewLookup = 1287, kSystemList = 1729, kPreviewMode = 1778;
}  // namespace clrctl

// A colour system of the list: its code, names in both scripts, the labels
// of its components and its scale bitmaps.
struct ColourSystemInfo {
  const char* entry;
  int code;
  const char* cppName;
  const char* vbName;
  const char* labels[3];
  int scales[3];
};
const std::array<ColourSystemInfo, 11>& ColourSystems();

// Values and tolerances per component (component 0 is byte 2 of a YC24).
struct ColourRange {
  std::array<int, 3> value{128, 128, 128};
  std::array<int, 3> tolerance{10, 10, 10};
  // value - tolerance, or 0 below; value + tolerance, or 255 above.
  YC24 Low() const;
  YC24 High() const;
  int LowOf(int k) const;
  int HighOf(int k) const;
  // From a low and a high colour: tolerance = (high - low) / 2 (towards
  // zero), value = low + tolerance.
  static ColourRange FromColours(YC24 low, YC24 high);
};
int Component(YC24 c, int k);

class YAccColorThresholdDlg : public YAccOperationDialog {
 public:
  explicit YAccColorThresholdDlg(YAccApp& app);
  ~YAccColorThresholdDlg() override;

  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;
  void UpdateColorLookupList() override;
  void SetPickedColor(YC24 colour) override;

  const ColourRange& Range() const { return m_Range; }
  int System() const { return m_System->code; }
  YColorLookup* Lookup() const { return m_Lookup; }
  YImage<YBW8>* PreviewBW8() const { return m_PreviewBW8.get(); }
  // How many previews ran (one per user change).
  int previewCount = 0;

  void UpdatePreview();

 protected:
  void OnInitDialog() override;
  void Execute() override;
  void OnCloseDialog() override;
  void OnSourceChanged(YAccImgDoc* former) override;
  void OnDestinationChanged(YAccImgDoc* former) override;
  void RecomputePreview() override { UpdatePreview(); }
  void AddToolTips() override;

 private:
  void OnSystemChosen(int index);
  void MoveControls();
  void FillLookupList();
  // Converts the lookup when needed; records the conversion when asked.
  // False when the system needs a lookup and none is chosen.
  bool PrepareLookup(bool record);
  void Threshold(YROIC24* src, YROIBW8* dst);
  void ShowOwnImage(YAccImgDoc* doc, bool leavePick);

  ColourRange m_Range;
  const ColourSystemInfo* m_System;
  YColorLookup* m_Lookup = nullptr;
  std::unique_ptr<YImage<YBW8>> m_PreviewBW8;
  std::unique_ptr<YImage<YC24>> m_PreviewC24;
  YAccImgDoc* m_PreviewedSource = nullptr;
  YAccImgDoc* m_PreviewedDest = nullptr;
  bool m_Initialised = false;
  bool m_Syncing = false;
};

class YAccGetColorThresholdDlg : public ui::Form {
 public:
  // The owner page (may be null) and its two colours, read now and written on OK.
  YAccGetColorThresholdDlg(YAccApp& app, ui::Form* owner, YC24* low, YC24* high);
  ~YAccGetColorThresholdDlg() override;

  void SetSourceImage(YAccImgDoc* doc, YGenericROI* image);
  void SetColorRange(YC24 low, YC24 high);
  void SetCaption(const std::string& caption) { ui::Form::SetCaption(caption); }
  void UpdatePreview();
  void SetPickedColor(YC24 colour);
  void Activate();

  const ColourRange& Range() const { return m_Range; }
  int active = 0;

 protected:
  void OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void MoveControls();
  void EndPreview();
  YAccImgDoc* SourceDoc();

  YAccApp& m_App;
  ui::Form* m_Owner;
  YC24* m_Low;
  YC24* m_High;
  ColourRange m_Range;
  YAccImgDoc* m_SourceDoc = nullptr;
  YGenericROI* m_SourceImage = nullptr;
  std::unique_ptr<YImage<YBW8>> m_WorkBW8;
  std::unique_ptr<YImage<YC24>> m_WorkC24;
  bool m_Syncing = false;
};

// The "Color" threshold command: the dialog made on first use, then shown
// (null when it could not be created); the dialog while it exists.
YAccColorThresholdDlg* OpenColourThresholdDialog(YAccApp& app);
YAccColorThresholdDlg* ColourThresholdDialog(YAccApp& app);
// Where the image view sends a colour clicked in colour-pick mode: the
// Colour Threshold dialog when it exists, else the active colour picker.
void RoutePickedColor(YAccApp& app, YC24 colour);

}  // namespace lumarix::frontend
