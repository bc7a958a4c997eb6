// The character-verification tool: one YOCV object under a script variable
// name, driven from a frame whose sheet holds four pages — "Learn" (a
// template built in four steps from a nominal grey image), "Inspect"
// (inspection, template files, quality indicators, statistics and the
// recorder of parameter edits), "Parameters and results" (result overviews,
// diagnostics, contrast and tolerance adjustment) and "Advanced" (location
// and resampling options). Beside the sheet the frame owns six modeless
// dialogs: the results of texts and of characters, and the position and
// quality parameters of the selected texts and characters.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "YImage.h"
#include "YOCV.h"
#include "YObject.h"
#include "toolsheets/ToolFrame.h"

namespace lumarix::frontend {

class YAccOCVFrame;
class YAccGetThresholdDlg;

namespace ocvctl {
// Templates (and form ids).
constexpr int kSheetTemplate = 32947, kLearnTemplate = 284, kInspectTemplate = 285, kResultsPageTemplate = 286,
              kAdvancedTemplate = 302, kResultsDlgTemplate = 287, kTextPositionTemplate = 130,
              kTextQualityTemplate = 283, kCharPositionTemplate = 288, kCharQualityTemplate = 133,
              kSecurityFactorTemplate = 306, kWarningTemplate = 435;
enum Page : int { kLearnPage, kInspectPage, kResultsPage, kAdvancedPage };
// Learn page.
constexpr ui::CtrlId kStepTitle = 1884, kStepHelp = 1933, kBack = 1871, kNext = 1870, kThreshold = 1930,
                     kSelectThreshold = 1887, kCut = 1875, kRepair = 1876, kUndo = 1890, kMinArea = 1594,
                     kMinAreaSpin = 1877, kMaxArea = 1595, kMaxAreaSpin = 1878, kUndoChars = 1891, kFormSingle = 1892,
                     kFormMultiple = 1894, kFormAuto = 2000, kEditionCaption = 1874;
// Inspect page.
constexpr ui::CtrlId kLoadNextFile = 2162, kLoadPrevFile = 2161, kQualityLocation = 1085, kQualityArea = 1083,
                     kQualitySum = 1084, kQualityCorrelation = 1086, kModelPath = 1594, kLoad = 1896, kSaveAs = 1897,
                     kAddStatistics = 1895, kClearStatistics = 2024;
// Parameters and results page.
constexpr ui::CtrlId kTextPosition = 1989, kTextQuality = 1990, kTextOverview = 1993, kCharPosition = 1991,
                     kCharQuality = 1992, kCharOverview = 1994, kAdjustShift = 2021, kAdjustPosition = 2022,
                     kAdjustQuality = 2023, kTemplateContrast = 1594, kSampleContrast = 1017, kContrastTolerance = 1016,
                     kContrastAverage = 1018, kContrastDeviation = 1019, kExecuteInspection = 2034;
// The diagnostic boxes of the results page and the quality dialogs: texts
// (not found, overprinted, underprinted, mismatching), then characters.
constexpr ui::CtrlId kTextDiagBoxes[4] = {1940, 1941, 1943, 1944};
constexpr ui::CtrlId kCharDiagBoxes[4] = {1945, 1946, 1947, 1948};
// Advanced page.
constexpr ui::CtrlId kTemplateForeground = 1077, kSampleForeground = 1078, kTemplateThreshold = 1079,
                     kSampleThreshold = 1080, kTemplateBackground = 1081, kSampleBackground = 1082, kRaw = 1106,
                     kBinarized = 1107, kGradient = 1108, kLaplacian = 1109, kNormalize = 1979, kReduce = 1980,
                     kAccurate = 2020, kResample = 1105;
// Results dialog: the grid and the four "View" options.
constexpr ui::CtrlId kResultsGrid = 1900;
constexpr ui::CtrlId kViewOptions[4] = {32958, 32959, 32960, 32961};
// Text position dialog.
constexpr ui::CtrlId kMore = 2001, kLess = 2010, kIsotropic = 2015, kSkewCaption = 1923;
// Character position dialog.
constexpr ui::CtrlId kCharMore = 2016;
// Security Factor and Warning dialogs.
constexpr ui::CtrlId kFactorEdit = 1594, kWarningText = 1017;
// The pickers' caption (both pages).
inline constexpr const char* kPickerCaption = "OCV learning threshold detection";
}  // namespace ocvctl

// The verification library's "undefined" parameter values.
inline bool OcvUndefined(float v) { return v == OCV_UNDEFINED_FLOAT; }
inline bool OcvUndefined(std::uint32_t v) { return v == OCV_UNDEFINED_UINT; }

// "Security Factor": the factor text, exchanged with its edit; true on OK.
class YAccSecurityFactorDlg : public ui::Form {
 public:
  YAccSecurityFactorDlg();
  std::string factor;
  int Run();

 protected:
  void OnInitDialog() override;
  void OnOK() override;
};

// "Warning !": a caution text, "Ignore" (IDOK) or "Cancel".
class YAccWarningDlg : public ui::Form {
 public:
  YAccWarningDlg();
  std::string message;
  int Run();

 protected:
  void OnInitDialog() override;
};

// One field of a selection dialog: a float or an unsigned member of the
// record, its format, whether the user edits it, and (for editable fields)
// the parameter's name in recorded lines and whether it is a template value.
template <class R>
struct OcvField {
  ui::CtrlId id = 0;
  float R::*f = nullptr;
  std::uint32_t R::*u = nullptr;
  const char* name = nullptr;  // editable: recorded name ("ShiftXBias"); null: read-only
  int decimals = 2;
  bool templateValue = false;
  const char* tip = nullptr;
};

// What the four selection dialogs share: the fields filled from the
// selection's common values and the write-back of an edited field into every
// selected item, with one changed flag per editable field (read and cleared
// by the inspection page's recorder).
template <class R>
class YAccOCVSelectionDlg : public ui::Form {
 public:
  YAccOCVSelectionDlg(YAccOCVFrame& frame, ui::DialogTemplate t, std::vector<OcvField<R>> fields, ui::CtrlId toggle);

  // Refills every field from the current selection.
  virtual void UpdateFromSelection();
  // The editable fields in the recorder's order, with their flags.
  const std::vector<OcvField<R>>& Editable() const { return m_Editable; }
  std::vector<int>& ChangedFlags() { return m_Changed; }
  void ClearChangedFlags() { std::fill(m_Changed.begin(), m_Changed.end(), 0); }
  // Closing (the "Close" button and the close box): the page toggle
  // released and the dialog hidden.
  void CloseSelectionDialog();

 protected:
  void OnInitDialog() override;
  void OnOK() override { CloseSelectionDialog(); }
  void OnCancel() override { CloseSelectionDialog(); }
  void Gather(R& record);
  void Scatter(R& record);
  void WriteField(const OcvField<R>& f, const R& record);
  void WriteBack(std::size_t editable);
  // After a template value's write-back: the matching results dialog.
  virtual void TemplateValueEdited() {}

  YAccOCVFrame& m_Frame;
  std::vector<OcvField<R>> m_Fields;
  std::vector<OcvField<R>> m_Editable;
  std::vector<int> m_Changed;
  std::vector<std::string> m_FocusText;
  bool m_Updating = false;
  ui::CtrlId m_Toggle;
};

class YAccOCVTextPositionDlg : public YAccOCVSelectionDlg<YOCVText> {
 public:
  explicit YAccOCVTextPositionDlg(YAccOCVFrame& frame);
  void UpdateFromSelection() override;
  void UpdateAngleUnitLabel();
  bool Expanded() const { return m_Expanded; }
  int isotropic = 0;

 protected:
  void OnInitDialog() override;

 private:
  void ShowScaleY(bool show);
  void Expand(bool more);
  bool m_Expanded = false;
};

class YAccOCVCharPositionDlg : public YAccOCVSelectionDlg<YOCVChar> {
 public:
  explicit YAccOCVCharPositionDlg(YAccOCVFrame& frame);
  bool LocationShown() const { return m_Location; }

 protected:
  void OnInitDialog() override;

 private:
  bool m_Location = false;
};

// The quality dialogs add the sample colours (red outside the tolerance)
// and the four diagnostic marks.
template <class R>
class YAccOCVQualityDlg : public YAccOCVSelectionDlg<R> {
 public:
  YAccOCVQualityDlg(YAccOCVFrame& frame, ui::DialogTemplate t, std::vector<OcvField<R>> fields, ui::CtrlId toggle,
                    const ui::CtrlId (&diagBoxes)[4], const std::uint32_t (&diagBits)[4]);
  void UpdateFromSelection() override;
  const std::array<bool, 4>& Marks() const { return m_Marks; }

 protected:
  void TemplateValueEdited() override;

 private:
  std::array<ui::CtrlId, 4> m_DiagBoxes;
  std::array<std::uint32_t, 4> m_DiagBits;
  std::array<bool, 4> m_Marks{};
};

class YAccOCVTextQualityDlg : public YAccOCVQualityDlg<YOCVText> {
 public:
  explicit YAccOCVTextQualityDlg(YAccOCVFrame& frame);
};
class YAccOCVCharQualityDlg : public YAccOCVQualityDlg<YOCVChar> {
 public:
  explicit YAccOCVCharQualityDlg(YAccOCVFrame& frame);
};

// The results of texts (mode 1) or characters (mode 0) in a grid; clicking
// a row selects its item in the model.
class YAccOCVResultsDlg : public ui::Form {
 public:
  explicit YAccOCVResultsDlg(YAccOCVFrame& frame);
  void SetMode(int mode) { m_Mode = mode; }
  int Mode() const { return m_Mode; }
  void Refresh();
  void UpdateResults();
  // "View" options: 0 template parameters, 1 quality statistics, 2 position
  // statistics, 3 advanced position statistics.
  void ToggleView(int option);
  bool ViewOption(int option) const { return m_View[static_cast<std::size_t>(option)]; }
  // Rows selected in the grid (several may be).
  std::vector<bool> selectedRows;
  // A click or key on the grid with `rows` selected.
  void RowsChosen(const std::vector<int>& rows);

 protected:
  void OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;

 private:
  void BuildColumns();
  void FillRows();
  YAccOCVFrame& m_Frame;
  int m_Mode = 1;
  bool m_Created = false;
  std::array<bool, 4> m_View{};
};

class YAccOCVLearnPage : public YAccToolPage {
 public:
  YAccOCVLearnPage(YAccApp& app, YAccOCVFrame& frame);
  ~YAccOCVLearnPage() override;

  void SetSource(YAccImgDoc* doc, YGenericROI* image);
  void ToggleThresholdedView();
  // "Select": the Get Threshold picker, made on first use.
  void OnSelectThreshold();
  YAccGetThresholdDlg* Picker() const { return m_Picker.get(); }
  // The source went away: an open picker is cancelled.
  void CancelPicker();
  void SaveUndoImage();
  void BuildObjects();
  void OnThresholdPicked(int result);
  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;
  void OnImageModified(const YAccImgDoc* modified);
  void OnSetActive() override;
  bool OnKillActive() override;
  // Step two: a line drawn from `a` to `b` (image coordinates) in the
  // working image, black when cutting and white when repairing.
  void DrawEditLine(POINT a, POINT b);
  void Next();
  void Back();
  void GoToStepOne();
  void ResetLearning();

  YImageBW8& WorkingImage() { return m_Working; }
  YROIBW8* WorkingTarget();
  YCodedImage& Coded() { return m_Coded; }
  unsigned threshold = 500;
  unsigned minArea = 20, maxArea = 20000;
  int editionMode = 0;
  int undoAvailable = 0;
  int learnt = 0;
  int savedStep = 0;

 protected:
  void InitPage() override;
  void OnSourceChanged(YAccImgDoc* former) override;

 private:
  void PrepareWorkingImage(bool recomputeThreshold);
  void ShowStep(int step);
  void SetStepTexts(int step);
  void ApplyAreaFilter();
  void Finish();
  void ShowPreview();
  YAccOCVFrame& m_Frame;
  YImageBW8 m_Working;
  YROIBW8 m_WorkingRoi;
  YCodedImage m_Coded;
  std::unique_ptr<YAccGetThresholdDlg> m_Picker;
};

class YAccOCVGlobalParametersPage : public YAccToolPage {
 public:
  YAccOCVGlobalParametersPage(YAccApp& app, YAccOCVFrame& frame);
  ~YAccOCVGlobalParametersPage() override;

  void SetSource(YAccImgDoc* doc, YGenericROI* image);
  void Execute() override;
  void ToggleThresholdedView();
  // "Select": the Get Threshold picker, made on first use; OK binarises
  // both pages' images again.
  void OnSelectThreshold();
  YAccGetThresholdDlg* Picker() const { return m_Picker.get(); }
  void CancelPicker();
  void LoadModel();
  // False when the save failed (reported; the modified flag stays set).
  bool SaveModelAs();
  void RecordSelectionParameters();
  void SetQualityBoxes();
  void AddStatistics();
  void ClearStatistics();
  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;
  void OnRoiPlacementChanged(const YAccImgDoc* moved) override;
  void OnSetActive() override;
  // The refreshes after an inspection or a statistics change.
  void RefreshAfterInspection(bool views);
  YImageBW8& ThresholdedImage() { return m_Thresholded; }
  bool Recording() const { return InsertIntoScript(); }

  unsigned thresholdValue = 0;
  // The picked method (IMG_..._THRESHOLD); with the absolute or relative one
  // the inspection takes thresholdValue.
  int thresholdMode = IMG_MIN_RESIDUE_THRESHOLD;

 protected:
  void InitPage() override;
  void OnSourceChanged(YAccImgDoc* former) override;

 private:
  void PrepareThresholded();
  // After the picker: the tool's display back, with the thresholded image
  // while that view is on.
  void RestoreDisplay();
  void UpdateFileButtons();
  void QualityBox(ui::CtrlId id, std::uint32_t bit, const char* vbName, const char* cppName);
  YAccOCVFrame& m_Frame;
  YImageBW8 m_Thresholded;
  YROIBW8 m_ThresholdedRoi;
  std::unique_ptr<YAccGetThresholdDlg> m_Picker;
};

class YAccOCVResultsPage : public YAccToolPage {
 public:
  YAccOCVResultsPage(YAccApp& app, YAccOCVFrame& frame);
  void Refresh();
  void OnSetActive() override;
  // The tolerance adjustments ("Position" and "Quality").
  void Adjust(bool position);
  void AdjustShift();

 protected:
  void InitPage() override;

 private:
  void FillContrast();
  void DrawDiagnostics();
  YAccOCVFrame& m_Frame;
};

class YAccOCVAdvancedParametersPage : public YAccToolPage {
 public:
  YAccOCVAdvancedParametersPage(YAccApp& app, YAccOCVFrame& frame);
  void OnSetActive() override;

 protected:
  void InitPage() override;

 private:
  void SetLocationMode(int mode);
  void FillFromTool();
  YAccOCVFrame& m_Frame;
};

class YAccOCVFrame : public YAccToolFrame, public OcvToolFrame {
 public:
  YAccOCVFrame(YAccApp& app, const std::string& name);
  ~YAccOCVFrame() override;

  bool CreateToolWindow(const std::string& caption) override;
  void Hide() override;
  void RecordDeclaration() override;
  void OnRoiPlacementChanged(const YAccImgDoc* moved) override;
  void UpdateAngleUnitLabels() override;

  YOCV& Tool() { return m_Ocv; }
  YAccOCVLearnPage* LearnPage() { return PageAs<YAccOCVLearnPage>(ocvctl::kLearnPage); }
  YAccOCVGlobalParametersPage* InspectPage() { return PageAs<YAccOCVGlobalParametersPage>(ocvctl::kInspectPage); }
  YAccOCVResultsPage* ResultsPage() { return PageAs<YAccOCVResultsPage>(ocvctl::kResultsPage); }
  YAccOCVAdvancedParametersPage* AdvancedPage() { return PageAs<YAccOCVAdvancedParametersPage>(ocvctl::kAdvancedPage); }

  // 0, 2, 4, 5, 6: the learning steps; 7 the other pages.
  int learnStep = 0;
  YImageBW8 undoImage;
  int showObjects = 1, showChars = 1, showTexts = 1;
  int thresholdedView = 0;

  YAccOCVResultsDlg textResults, charResults;
  YAccOCVTextPositionDlg textPosition;
  YAccOCVTextQualityDlg textQuality;
  YAccOCVCharPositionDlg charPosition;
  YAccOCVCharQualityDlg charQuality;
  // The dialog a toggle of the results page shows (null for another id).
  ui::Form* DialogOfToggle(ui::CtrlId toggle);
  // A toggle of the results page pressed (`show`) or released.
  void ShowDialog(ui::CtrlId toggle, bool show);
  void RefreshSelectionDialogs(bool texts, bool chars);

  // OcvToolFrame (the image view's side).
  int SelectionState() override { return learnStep; }
  void Deselect(const RECT& image) override;
  void SelectInside(int state, const RECT& image) override;
  void RefreshResults() override;
  void DrawModel(HDC dc, float zoom, float panX, float panY, const OcvPens& pens) override;
  void DrawEditLine(POINT a, POINT b) override;
  void ViewCommand(int id) override;
  void UpdateViewCommand(ui::CmdUI& u) override;

 protected:
  std::vector<PageSpec> MakePages() override;
  std::string SaveQuestion() const override { return "Save the OCV model ?"; }
  std::string SaveCaption() const override { return "Deleting OCV Tool"; }
  void SaveModel() override {}
  bool SaveModelOk() override;
  void OnClosed() override;
  void OnActivated() override;

 private:
  void Select(int state, const RECT& image, bool deselect);
  YOCV m_Ocv;
};

// Registers the verification tool's frame in the application's slot.
void RegisterOcvTool(YAccApp& app);

}  // namespace lumarix::frontend
