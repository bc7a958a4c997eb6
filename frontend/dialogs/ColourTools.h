// The colour tools: the colour-lookup tool (a named lookup in its own small
// window, where the user sets its table resolution and interpolation and
// sees its colour systems), the Get/Set Component tool, and the White
// Balance, Colour Conversion and Adjust Gain/Offset dialogs, which fill a
// chosen lookup and transform images through it.
//
// A lookup's page keeps two marks the dialogs read before using the table:
// whether its index bits changed since the last fill, and what the table was
// last filled with (kContents*); a dialog fills the table again only when
// these say the table is not what it needs.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "Ui.h"
#include "YTypes.h"
#include "dialogs/ColourThreshold.h"
#include "dialogs/OperationDialog.h"
#include "shell/ToolWindows.h"

class YColorLookup;
template <class T>
class YImage;

namespace lumarix::frontend {

class YAccYColorLookUpFrame;

// What a lookup's table was last filled with.
enum : int {
  kContentsNone = 0,
  kContentsFromRGB = 1,
  kContentsGainOffset = 2,
  kContentsToRGB = 4,
  kContentsWhiteBalance = 8,  // a white balance: none of the above
};

// The colour system's name as the lookup page shows it.
const char* ColourSystemText(int system);
// The colour system of the list's entry (RGB for an unknown entry).
const ColourSystemInfo& ColourSystemOf(int code);

namespace lutctl {
constexpr ui::CtrlId kBits4 = 1482, kBits5 = 1483, kBits6 = 1484, kInterpolation = 1725, kSystemIn = 1726,
                     kSystemOut = 1727, kClose = 1;
}  // namespace lutctl

class YAccYColorLookUpPage : public ui::Form {
 public:
  YAccYColorLookUpPage(YAccApp& app, YAccYColorLookUpFrame& frame);
  void UpdateColorSystems();

  int m_bIndexBitsChanged = 0;
  int m_nContents = kContentsNone;

 protected:
  void OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void OnIndexBits(int bits);
  void OnInterpolation();

  YAccApp& m_App;
  YAccYColorLookUpFrame& m_Frame;
};

class YAccYColorLookUpFrame : public YAccToolWindow {
 public:
  YAccYColorLookUpFrame(YAccApp& app, int slot, std::string name);
  ~YAccYColorLookUpFrame() override;

  bool CreateToolWindow(const std::string& caption) override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  void RecordDeclaration() override;
  YColorLookup* GetLookup() override { return m_Lookup.get(); }

  YAccYColorLookUpPage& Page() { return *m_Page; }
  int Slot() const { return m_Slot; }
  // The close box and "Close": the window-list entry removed, the frame
  // released from its slot, the dialogs told.
  void Close();

 private:
  YAccApp& m_App;
  int m_Slot;
  std::unique_ptr<YColorLookup> m_Lookup;
  std::unique_ptr<YAccYColorLookUpPage> m_Page;
};

// The frame and page of an open lookup (null when it is not open) and the
// variable name it has in the scripts.
YAccYColorLookUpFrame* ColourLookupFrameOf(YAccApp& app, const YColorLookup* lookup);
YAccYColorLookUpPage* ColourLookupPageOf(YAccApp& app, const YColorLookup* lookup);
std::string ColourLookupName(YAccApp& app, const YColorLookup* lookup);

// ---- the dialogs that pick a lookup

namespace clrdlg {
constexpr ui::CtrlId kLookupList = 1727, kNewLookup = 1287, kSystemList = 1729, kDestSystemList = 1730;
constexpr ui::CtrlId kComponent[3] = {1482, 1483, 1484};
constexpr ui::CtrlId kSetComponent[3] = {1731, 1732, 1733};
// White balance.
constexpr ui::CtrlId kRed = 1594, kGreen = 1017, kBlue = 1016, kWhiteList = 2049, kFromSource = 2050, kGain = 1018,
                     kGainSpin = 1595, kGamma = 1019, kGammaList = 2051;
// Colour conversion.
constexpr ui::CtrlId kGrayLevel = 1010, kBayer = 1011, kInterpolate = 2055, kImproved = 2172, kEvenRow = 2174,
                     kEvenColumn = 2173;
// Adjust gain / offset.
constexpr ui::CtrlId kLabel[3] = {1746, 1747, 1748}, kGainSlider[3] = {1734, 1735, 1736},
                     kGainEdit[3] = {1751, 1752, 1753}, kGainMin[3] = {1757, 1758, 1759},
                     kGainMax[3] = {1760, 1761, 1762}, kOffsetSlider[3] = {1737, 1738, 1739},
                     kOffsetEdit[3] = {1754, 1755, 1756}, kOffsetMin[3] = {1763, 1764, 1765},
                     kOffsetMax[3] = {1766, 1767, 1768}, kBar[3] = {2222, 2221, 2220}, kReset = 1769;
}  // namespace clrdlg

// An operation dialog with a lookup list and its "New" button.
class ColourLookupDialog : public YAccOperationDialog {
 public:
  ColourLookupDialog(YAccApp& app, ui::DialogTemplate t, std::string windowName, int sourceFilter,
                     int destinationFilter);
  void UpdateColorLookupList() override;
  YColorLookup* Lookup() const { return m_Lookup; }

 protected:
  void OnInitDialog() override;
  void FillLookupList();
  // After the user chose or created a lookup.
  virtual void OnLookupChosen() {}
  // A lookup the New button made (before the list is refilled).
  virtual void OnLookupCreated() {}
  YColorLookup* m_Lookup = nullptr;
};

class YAccYColorGetComponentPage : public ColourLookupDialog {
 public:
  explicit YAccYColorGetComponentPage(YAccApp& app);
  int System() const { return m_System->code; }
  int ComponentIndex() const { return m_Component; }

 protected:
  void OnInitDialog() override;
  void Execute() override;
  void AddToolTips() override;

 private:
  void OnSystemChosen(int index);
  const ColourSystemInfo* m_System;
  int m_Component = 0;
};

class YAccYColorSetComponentPage : public YAccOperationDialog {
 public:
  explicit YAccYColorSetComponentPage(YAccApp& app);
  int ComponentIndex() const { return m_Component; }

 protected:
  void Execute() override;
  void AddToolTips() override;

 private:
  int m_Component = 0;
};

// The Get/Set Component tool: its two pages in one window.
class YAccYColorGetSetComponentFrame : public YAccToolWindow {
 public:
  explicit YAccYColorGetSetComponentFrame(YAccApp& app);
  ~YAccYColorGetSetComponentFrame() override;

  bool CreateToolWindow(const std::string& caption) override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  void Activate() override;
  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;
  void UpdateColorLookupList() override;

  YAccYColorGetComponentPage& GetPage() { return *m_Get; }
  YAccYColorSetComponentPage& SetPage() { return *m_Set; }
  void Close();

 private:
  YAccApp& m_App;
  std::unique_ptr<YAccYColorGetComponentPage> m_Get;
  std::unique_ptr<YAccYColorSetComponentPage> m_Set;
};

class YAccWhiteBalanceDlg : public ColourLookupDialog {
 public:
  explicit YAccWhiteBalanceDlg(YAccApp& app);
  float gain = 1.0f, gamma = 1.0f, red = 255.0f, green = 255.0f, blue = 255.0f;

 protected:
  void OnInitDialog() override;
  void Execute() override;
  void AddToolTips() override;

 private:
  void ReadGain();
  void OnGammaEdited();
  void OnWhiteEdited(ui::CtrlId id, float& value);
  void OnPredefinedGamma(int index);
  void OnPredefinedWhite(int index);
  void OnFromSource();
  int m_GammaPredefined = 0, m_WhitePredefined = 0;
  std::string m_GammaCpp, m_GammaVb;
  std::array<std::string, 3> m_WhiteCpp, m_WhiteVb;
};

class YAccColorConversionDlg : public ColourLookupDialog {
 public:
  explicit YAccColorConversionDlg(YAccApp& app);
  int Mode() const { return m_Mode; }
  int SourceSystem() const { return m_SourceSystem->code; }
  int DestinationSystem() const { return m_DestSystem->code; }
  // Works the mode and the controls' states out from the chosen images.
  void UpdateMode();

 protected:
  void OnInitDialog() override;
  void Execute() override;
  void AddToolTips() override;
  void OnSourceChanged(YAccImgDoc* former) override;
  void OnDestinationChanged(YAccImgDoc* former) override;
  void OnLookupCreated() override;

 private:
  void OnSystemChosen(bool destination, int index);
  bool PrepareLookup(bool bayer);
  const ColourSystemInfo* m_SourceSystem;
  const ColourSystemInfo* m_DestSystem;
  int m_Mode = 0;
  int m_Interpolate = 1, m_Improved = 0, m_EvenRow = 1, m_EvenColumn = 1;
};

class YAccAdjustGainOffsetDlg : public ColourLookupDialog {
 public:
  explicit YAccAdjustGainOffsetDlg(YAccApp& app);
  ~YAccAdjustGainOffsetDlg() override;
  std::array<float, 3> gains{1, 1, 1}, offsets{0, 0, 0};
  int System() const { return m_System->code; }
  YImage<YC24>* PreviewImage() const { return m_Preview.get(); }
  void UpdatePreview();
  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;

 protected:
  void OnInitDialog() override;
  void Execute() override;
  void AddToolTips() override;
  void OnCloseDialog() override;
  void OnSourceChanged(YAccImgDoc* former) override;
  void OnDestinationChanged(YAccImgDoc* former) override;
  void OnLookupChosen() override;
  void RecomputePreview() override { UpdatePreview(); }

 private:
  void OnSystemChosen(int index);
  void SetRanges();
  void ReadSliders();
  void OnGainEdit(int k);
  void OnOffsetEdit(int k);
  void Reset();
  bool Fill(bool record);
  const ColourSystemInfo* m_System;
  float m_Shift = 0;
  std::array<float, 3> m_OffsetMin{}, m_OffsetMax{};
  std::unique_ptr<YImage<YC24>> m_Preview;
  YAccImgDoc* m_PreviewDoc = nullptr;
  bool m_Initialised = false, m_Writing = false;
};

// The factories of the colour tools (the lookup frames, Get/Set Component,
// White Balance, Colour Conversion, Adjust Gain/Offset).
void RegisterColourTools(YAccApp& app);

}  // namespace lumarix::frontend
