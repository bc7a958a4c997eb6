// The pattern-matching tool: one YMatch learnt from an image or a region
// (with don't-care areas masked in a copy of the source), saved and loaded
// as a model file, and searched for in other images of the learnt kind.
// Pages: Learning, Matching, Results, Don't Care Areas.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "YMatch.h"
#include "shell/SmallControls.h"
#include "toolsheets/ToolFrame.h"

namespace lumarix::frontend {

class YAccYMatchFrame;

namespace matchctl {
// Learning page.
constexpr ui::CtrlId kMinReducedArea = 1716, kMinReducedAreaSpin = 1717, kPixelWidth = 1720, kPixelHeight = 1722,
                     kLoad = 2032, kSaveAs = 2033, kFileName = 1594;
// Matching page.
constexpr ui::CtrlId kCorrelation = 1718, kContrast = 2058, kIsotropic = 1841, kAnisotropic = 1842, kInterpolate = 1843,
                     kFinalReduction = 1737, kFinalReductionSpin = 1738, kMaxPositions = 1719, kMaxPositionsSpin = 1720,
                     kMaxInitial = 1735, kMaxInitialSpin = 1736, kMinScore = 1721, kMinAngle = 1723, kMaxAngle = 1725,
                     kMinScaleX = 1727, kMaxScaleX = 1729, kMinScaleY = 1731, kMaxScaleY = 1732, kAngleLabel = 1922,
                     kScaleXLabel = 1930, kScaleYLabel = 1931, kScaleYMinLabel = 1932, kScaleYMaxLabel = 1933;
// The real-number spins of the matching page, each beside its edit: angle
// min and max, scale X min and max, scale Y min and max.
constexpr ui::CtrlId kMinAngleSpin = 1724, kMaxAngleSpin = 1726, kMinScaleXSpin = 1728, kMaxScaleXSpin = 1730,
                     kMinScaleYSpin = 1733, kMaxScaleYSpin = 1734;
// Results page.
constexpr ui::CtrlId kResults = 1721;
// Don't Care Areas page.
constexpr ui::CtrlId kThreshold = 1718, kThresholdSpin = 1719, kUndo = 2142;
}  // namespace matchctl

class YAccYMatchLearnPage : public YAccToolPage {
 public:
  YAccYMatchLearnPage(YAccApp& app, YAccYMatchFrame& frame);

  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;
  void OnSetActive() override;
  bool OnKillActive() override;

  // The Learn button (also run by the Don't Care Areas page).
  void Learn();
  void LoadModel();
  void SaveModelAs();
  // 3: nothing learnt; 1 grey; 2 colour.
  int learntType = 3;

 protected:
  void InitPage() override;
  void Execute() override { Learn(); }
  void OnSourceChanged(YAccImgDoc* former) override;

 private:
  void ReadMinReducedArea(bool clamp);

  YAccYMatchFrame& m_Frame;
  unsigned m_MinArea = 64, m_MinAreaApplied = 64;
  unsigned m_ThresholdApplied = 0;
  float m_Width = 1, m_Height = 1, m_WidthApplied = 1, m_HeightApplied = 1;
};

class YAccYMatchMatchPage : public YAccToolPage {
 public:
  YAccYMatchMatchPage(YAccApp& app, YAccYMatchFrame& frame);

  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;
  void UpdateAngleUnitLabel() override;

  // Enables the image selector (on) for the learnt type, or disables it.
  void Enable(bool on);
  // Every parameter read from the matcher (entered and last applied).
  void ReloadFromMatcher();
  // Passes the changed parameters (the maximum scale always, so that the
  // matcher's isotropic mode follows the page), recording the changed ones
  // when `record`; false when a range check refused them.
  bool ApplyParameters(bool record);
  void SetFinalReductionRange();

 protected:
  void InitPage() override;
  void Execute() override;
  void OnSourceChanged(YAccImgDoc* former) override;

 private:
  struct Params {
    int correlation = 3, contrast = 0, isotropic = 1, interpolate = 0;
    unsigned finalReduction = 0, maxPositions = 1, maxInitial = 0;
    float minScore = -1, minAngle = 0, maxAngle = 0, minScaleX = 100, maxScaleX = 100, minScaleY = 100, maxScaleY = 100;
  };
  void ReadRealFields();
  void WriteFields();
  void ApplyIsotropic();
  void ClampUnsigned(ui::CtrlId id, unsigned& value, unsigned low, unsigned high);
  void SetSelectorEnabled(bool on);

  YAccYMatchFrame& m_Frame;
  Params m_Entered, m_Applied;
  // Angle min, max, scale X min, max, scale Y min, max.
  std::array<YAccFloatSpin, 6> m_RealSpins;
};

class YAccYMatchResultsPage : public YAccToolPage {
 public:
  YAccYMatchResultsPage(YAccApp& app, YAccYMatchFrame& frame);
  void Refill();
  void Clear();
  void UpdateAngleUnitLabel() override;
  // The row chosen, -1 for none.
  int SelectedRow();

 protected:
  void InitPage() override;

 private:
  void BuildColumns();
  YAccYMatchFrame& m_Frame;
};

class YAccYMatchDontCarePage : public YAccToolPage {
 public:
  YAccYMatchDontCarePage(YAccApp& app, YAccYMatchFrame& frame);
  void OnSetActive() override;
  bool OnKillActive() override;
  // What the page does on every message it receives: Undo enabled while
  // there are areas, and a threshold of 0 raised to 1 once there are some.
  void CheckAreas();

 protected:
  void InitPage() override;
  void Execute() override;

 private:
  YAccYMatchFrame& m_Frame;
};

class YAccYMatchFrame : public YAccToolFrame, public DontCareToolFrame, public MatchToolFrame {
 public:
  explicit YAccYMatchFrame(YAccApp& app);

  void RecordDeclaration() override;

  YAccYMatchLearnPage* LearnPage() { return PageAs<YAccYMatchLearnPage>(0); }
  YAccYMatchMatchPage* MatchPage() { return PageAs<YAccYMatchMatchPage>(1); }
  YAccYMatchResultsPage* ResultsPage() { return PageAs<YAccYMatchResultsPage>(2); }
  YAccYMatchDontCarePage* DontCarePage() { return PageAs<YAccYMatchDontCarePage>(3); }

  YMatch& Tool() { return m_Match; }
  // 1 while the found positions are to be shown on the search image.
  int displayFlag = 0;
  // The Don't Care Areas page's threshold (0 to 255).
  unsigned dontCareThreshold = 0;

  // For the image views.
  int DrawingState() override { return areaMode; }
  std::vector<DontCareArea>& Areas() override { return dontCareAreas; }
  YMatch* Matcher() override { return &m_Match; }
  int SelectedPosition() override;

 protected:
  std::vector<PageSpec> MakePages() override;
  std::string SaveQuestion() const override { return "Save the YMatch model ?"; }
  void SaveModel() override;
  void OnClosed() override;
  void OnActivated() override;
  YAccImgDoc* AreaDocument() override;

 private:
  YMatch m_Match;
};

// Registers the matching tool's frame in the application's slot.
void RegisterMatchTool(YAccApp& app);

}  // namespace lumarix::frontend
