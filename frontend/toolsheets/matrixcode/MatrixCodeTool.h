// The matrix-code tool: one YMatrixCode reader configured and run by five
// pages — AutoRead (locate and read a symbol of unknown size, contrast and
// flipping), Learn (learn a symbol from four corners clicked in a view),
// Read (read with the learnt model; skew and scale search; reader files),
// Print Quality (grades of the last reading) and Advanced (thresholds, cell
// filling, connexity). The three image pages hand their chosen image to one
// another; the image views draw what the reader found and send corner
// clicks to the Learn page.
#pragma once
#include <cstdint>
#include <string>

#include "YMatrixCode.h"
#include "docs/YAccImgViewTools.h"
#include "toolsheets/ToolFrame.h"

namespace lumarix::frontend {

class YAccMatrixAdvancedPage;
class YAccMatrixFrame;

namespace mxcctl {
// The file buttons of the source group.
constexpr ui::CtrlId kLoadPrevious = 2161, kLoadNext = 2162;
// AutoRead and Learn.
constexpr ui::CtrlId kSizeList = 1964, kBlackOnWhite = 1000, kWhiteOnBlack = 1001, kFamilyFirst = 1955, kText = 1972,
                     kErrorsCorrected = 1966;
constexpr ui::CtrlId kKeepSize = 2180, kKeepContrast = 2181, kKeepFlipping = 2182, kFlipOn = 1010, kFlipOff = 1011;
constexpr ui::CtrlId kCellWidth = 1594, kCellHeight = 1961, kInstructions = 1968, kReset = 1962, kDetect = 1963;
// Hidden radio buttons that hold a group's check while none of its values
// is known (a shown group always has one button on in some toolkits).
constexpr ui::CtrlId kNoContrast = 2990, kNoFlipping = 2991, kNoFamily = 2992;
// Read.
constexpr ui::CtrlId kSkewGroup = 1970, kSkewBias = 1018, kSkewTolerance = 1019, kSkewCount = 1020, kSkewStep = 1021,
                     kScaleBias = 1023, kScaleTolerance = 1024, kScaleCount = 1025, kScaleStep = 1026,
                     kModelPath = 1594, kLoad = 1896, kSaveAs = 1897, kReadText = 1965;
// Print Quality.
constexpr ui::CtrlId kEnableCheck = 2170, kContrastValue = 1594, kContrastGrade = 1595, kGrowthValue = 1596,
                     kGrowthGrade = 1597, kAxialValue = 1598, kAxialGrade = 1599, kUecValue = 1600, kUecGrade = 1601,
                     kOverallGrade = 1602, kGrowthMinimum = 1603, kGrowthNominal = 1604, kGrowthMaximum = 1605,
                     kGrowthMeasured = 1606, kApply = 1433;
// Advanced.
constexpr ui::CtrlId kLocAbsolute = 1010, kLocMinResidue = 1011, kLocReadTime = 1012, kLocThreshold = 1016,
                     kReadAbsolute = 1013, kReadMinResidue = 1486, kReadReadTime = 1015, kReadThreshold = 1017,
                     kImproveConnexity = 1996, kCellFilling = 1022;
}  // namespace mxcctl

// The symbol sizes the size lists offer, in their order, with the names the
// recorded lines use.
struct MatrixSymbolSize {
  const char* label;
  MXC_SYMBOL_SIZE value;
  const char* cppName;
  const char* vbName;
};
extern const MatrixSymbolSize kMatrixSymbolSizes[51];
void FillSymbolSizeList(ui::Control& list);
// Selects the entry holding `size` (none for a size the list lacks).
void ShowSymbolSize(ui::Control& list, MXC_SYMBOL_SIZE size);

// What the overlay shows, shared by the tool and the views: 1 nothing
// located, 4 located but not read, 8 read.
int& MatrixCodeStatus();

// The letter of a grade (4 "A" .. 0 "F"); "" after the "Unexpected Value"
// box for any other value.
std::string ConvertGrade2AlphaNumeric(YAccApp& app, unsigned grade);

// What the three image pages share: the source group with its file
// buttons, the hand-over of the chosen image, the shell's notices.
class YAccMatrixImagePage : public YAccToolPage {
 public:
  YAccMatrixImagePage(YAccApp& app, YAccMatrixFrame& frame, ui::DialogTemplate t);
  // Another page's choice taken over.
  virtual void SetSourceImage(YAccImgDoc* doc, int entry, YGenericROI* image) = 0;
  void UpdateFileButtons();
  YROIBW8* Image() const;
  std::string ImageName() const { return SourceName(); }
  // The shell's notices for the page's document: the image modified, a
  // region moved (the page's action runs again when the page is shown).
  void RedrawThumbnails(const YAccImgDoc* modified) override;
  void OnRoiPlacementChanged(const YAccImgDoc* moved) override;
  // Activation: the page mode set, the page's image shown with the overlay
  // and its action run (reading or detecting).
  void OnSetActive() override;

 protected:
  void InitPage() override;
  void OnNotice(ui::Event& e) override;
  void OnSourceChanged(YAccImgDoc* former) override;
  // The page's own part of a new choice (`trigger`: the source button, or
  // the list); `changed`: another document than before.
  virtual void SelectionChanged(ui::CtrlId trigger, bool changed) = 0;
  // The page's action on a change of its image, and what a region move
  // does first.
  virtual void PageAction() = 0;
  virtual void RegionMoved();
  virtual int PageMode() const = 0;
  virtual void ActivationAction() = 0;
  void Take(YAccImgDoc* doc, int entry, YGenericROI* image);
  // The text colour of the result text (red after a failure): a change
  // empties the text first.
  void SetResultColour(ui::CtrlId text, COLORREF colour);
  // The outcome of a detection or reading into the tool's status and the
  // result text: 8 and black text after a success; after a failure its
  // status (0 for one no status stands for, reported as an internal error,
  // with the advice to contact support when `support`) and the error's text
  // in red. Returns the status.
  int ShowDetectionOutcome(Y_ERRORS error, bool support);
  bool IsActivePage() const;
  // The family found by the last reading in the family buttons.
  void ShowFamily();
  void HandTo(YAccMatrixImagePage* page);
  bool Usable(YAccImgDoc* doc) const;

  YAccMatrixFrame& m_Frame;
  ui::CtrlId m_Trigger = 0;
  COLORREF m_TextColour = RGB(0, 0, 0);
};

class YAccMatrixAutoReadPage : public YAccMatrixImagePage {
 public:
  YAccMatrixAutoReadPage(YAccApp& app, YAccMatrixFrame& frame);
  void SetSourceImage(YAccImgDoc* doc, int entry, YGenericROI* image) override;
  void AutoReadSymbol();
  void UpdateControls();
  void UpdateImageLists() override;

 protected:
  void InitPage() override;
  void Execute() override;
  void SelectionChanged(ui::CtrlId trigger, bool changed) override;
  void PageAction() override { AutoReadSymbol(); }
  int PageMode() const override { return 1; }
  void ActivationAction() override { AutoReadSymbol(); }

 private:
  bool m_SizeCleared = false, m_ContrastCleared = false, m_FlippingCleared = false;
  // Values chosen on the page since the last Execute (recorded with it).
  bool m_SizeChosen = false, m_ContrastChosen = false, m_FlippingChosen = false;
};

class YAccMatrixLearnPage : public YAccMatrixImagePage {
 public:
  YAccMatrixLearnPage(YAccApp& app, YAccMatrixFrame& frame);
  void SetSourceImage(YAccImgDoc* doc, int entry, YGenericROI* image) override;
  void DetectSymbol();
  void ResetLearning();
  void UpdateControls();
  bool Records() const;
  void UpdateImageLists() override;

 protected:
  void InitPage() override;
  void SelectionChanged(ui::CtrlId trigger, bool changed) override;
  void PageAction() override { ResetLearning(); }
  int PageMode() const override { return 2; }
  void ActivationAction() override { DetectSymbol(); }

 private:
  void OnDetectButton();
  MXC_SYMBOL_SIZE SizeArgument();
  MXC_SYMBOL_CONTRAST ContrastArgument() const;
  // The text of a detection (failure or success) shown.
  void ShowDetection(bool executed);

  bool m_ContrastChosen = false, m_SizeChosen = false, m_PitchChanged = false;
  int m_Contrast = -1;
  bool m_Updating = false;
};

class YAccMatrixReadPage : public YAccMatrixImagePage {
 public:
  YAccMatrixReadPage(YAccApp& app, YAccMatrixFrame& frame);
  void SetSourceImage(YAccImgDoc* doc, int entry, YGenericROI* image) override;
  void OnExecute();
  void ReadSymbol();
  void UpdateControls();
  void ResetChangeFlags();
  void LoadModel();
  // false when the file could not be written (the model stays modified).
  bool SaveModelAs();
  void UpdateAngleUnitLabel() override;
  void UpdateImageLists() override;

 protected:
  void InitPage() override;
  void Execute() override { OnExecute(); }
  void SelectionChanged(ui::CtrlId trigger, bool changed) override;
  void PageAction() override { ReadSymbol(); }
  int PageMode() const override { return 4; }
  void ActivationAction() override { ReadSymbol(); }
  void RegionMoved() override;

 private:
  void LoadMembers();
  void ShowMembers();
  void OnField(ui::CtrlId id);
  bool TakeMembers();
  void ShowFailure(const char* caption, bool executed);
  // Execute's steps: the changed settings applied to the tool (false: one
  // was refused, with a message), and the reading's recorded lines.
  bool ApplyChangedSettings();
  bool ApplyAdvancedSettings(YAccMatrixAdvancedPage& adv);
  void RecordRead();
  void RecordThresholds(const YAccMatrixAdvancedPage& adv);

  float m_SkewBias = 0, m_SkewTolerance = 0, m_SkewStep = 0, m_ScaleBias = 0, m_ScaleTolerance = 0, m_ScaleStep = 0;
  unsigned m_SkewCount = 0, m_ScaleCount = 0;
  bool m_Changed[8] = {};
  bool m_Updating = false;
};

class YAccMatrixQualityPage : public YAccToolPage {
 public:
  YAccMatrixQualityPage(YAccApp& app, YAccMatrixFrame& frame);
  void UpdateControls();
  void OnApply();
  void OnSetActive() override;

 protected:
  void InitPage() override;

 private:
  YAccMatrixFrame& m_Frame;
  bool m_CheckChanged = false, m_RangeChanged = false, m_Updating = false;
};

class YAccMatrixAdvancedPage : public YAccToolPage {
 public:
  YAccMatrixAdvancedPage(YAccApp& app, YAccMatrixFrame& frame);
  void UpdateControls();
  void ResetChangeFlags();
  void OnSetActive() override;

  // What the Read page's Execute checks, applies and records.
  bool cellFillingChanged = false, readingThresholdChanged = false, locationThresholdChanged = false,
       connexityChanged = false;
  MXC_THRESHOLD_MODES rememberedLocationMode = MXC_ABSOLUTE, rememberedReadingMode = MXC_ABSOLUTE;
  unsigned rememberedLocationThreshold = 0, rememberedReadingThreshold = 0;
  float cellFilling = 0;  // percent
  // The typed thresholds (false: not a number).
  bool TypedThreshold(bool location, long long& value) const;

 protected:
  void InitPage() override;
  void Execute() override;

 private:
  void SetMode(bool location, MXC_THRESHOLD_MODES mode);
  YAccMatrixFrame& m_Frame;
  bool m_Updating = false;
};

class YAccMatrixFrame : public YAccToolFrame, public MatrixCodeToolFrame {
 public:
  explicit YAccMatrixFrame(YAccApp& app);

  bool CreateToolWindow(const std::string& caption) override;
  void RecordDeclaration() override;
  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;
  void OnRoiPlacementChanged(const YAccImgDoc* moved) override;
  void UpdateAngleUnitLabels() override;
  // Activation of the Print Quality and Advanced pages: page mode 4 and
  // the Read page's image read again.
  void ReadOnModelPage();

  YAccMatrixAutoReadPage* AutoReadPage() { return PageAs<YAccMatrixAutoReadPage>(0); }
  YAccMatrixLearnPage* LearnPage() { return PageAs<YAccMatrixLearnPage>(1); }
  YAccMatrixReadPage* ReadPage() { return PageAs<YAccMatrixReadPage>(2); }
  YAccMatrixQualityPage* QualityPage() { return PageAs<YAccMatrixQualityPage>(3); }
  YAccMatrixAdvancedPage* AdvancedPage() { return PageAs<YAccMatrixAdvancedPage>(4); }

  YMatrixCode& Tool() { return m_Code; }
  // 1 AutoRead, 2 Learn, 4 Read, Print Quality or Advanced.
  int pageMode = 1;
  // Corners of the symbol known, 0 to 4.
  int cornerCount = 0;

  // For the image views.
  YMatrixCode* Code() override { return &m_Code; }
  bool Found() override { return MatrixCodeStatus() == 8; }
  bool LearningCorners() override { return pageMode == 2; }
  int& CornerCount() override { return cornerCount; }
  bool RecordsScripts() override;
  std::string CodeName() override { return variableName; }
  std::string ImageName() override;
  void DetectAgain() override;

 protected:
  std::vector<PageSpec> MakePages() override;
  std::string SaveQuestion() const override { return "Save the YMatrixCode model ?"; }
  std::string SaveCaption() const override { return "Deleting YMatrixCode Tool"; }
  void SaveModel() override;
  void OnClosed() override;
  void OnActivated() override;

 private:
  YMatrixCode m_Code{MXC_SIZE_UNKNOWN};
  bool m_Created = false;
};

// Registers the matrix-code tool's frame in the application's slot.
void RegisterMatrixCodeTool(YAccApp& app);

}  // namespace lumarix::frontend
