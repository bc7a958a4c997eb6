// The character-recognition tool: one YOCR object under a script variable
// name, driven from a tool frame whose sheet holds six pages — the source
// image (segmentation and the recording switch), learning by clicking a
// character in the image, recognition with its result grid, recognition
// parameters (class masks and matching), font files, and segmentation
// parameters. Up to kMaxOcrTools tools live in the application's OCR slots.
//
// Pages other than the source page are made the first time they are shown;
// their state lives in the frame (OcrSegmentationState, OcrRecognitionState)
// so that a page never shown still answers with its defaults.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ImgThreshold.h"
#include "Ui.h"
#include "YOCR.h"
#include "dialogs/OperationDialog.h"
#include "docs/YAccImgViewTools.h"
#include "shell/ToolWindows.h"
#include "toolsheets/ToolFrame.h"

namespace lumarix::frontend {

class YAccApp;
class YAccGetThresholdDlg;
class YAccImgDoc;
class YAccYOCRFrame;

namespace ocrctl {
// Sheet and pages (template numbers double as form ids).
// The sheet's tab control (its own id, not the other sheets' kSheetTabs).
constexpr ui::CtrlId kOcrSheetTabs = 12420;
constexpr int kSourceTemplate = 223, kRecoTemplate = 224, kLearnTemplate = 225, kParamTemplate = 226,
              kFontTemplate = 227, kRecoParamTemplate = 228, kCharacterTemplate = 230, kNewFontTemplate = 295;
// Page order in the sheet.
enum Page : int { kSourcePage, kLearnPage, kRecoPage, kRecoParamPage, kFontPage, kParamPage };
// Source page (the rest of its controls are the standard operation ones).
constexpr ui::CtrlId kInsertOcr = 1337;
// Segmentation parameters.
constexpr ui::CtrlId kThreshold = 1351, kThresholdSpin = 1350, kSelect = 1793, kCharsColor = 1666, kMinWidth = 1352,
                     kMaxWidth = 1354, kMinHeight = 1356, kMaxHeight = 1358, kSpacing = 1360, kNoiseArea = 1362,
                     kRemoveNarrow = 2056, kRemoveBorder = 2060, kCutLarge = 1947, kRelSpacing = 1594,
                     kRelSpacingSpin = 1364, kSegMode = 1667;
// Character dialog.
constexpr ui::CtrlId kCharText = 1677, kCharClass = 1678, kCharWidth = 1681, kCharHeight = 1682;
// Recognition.
constexpr ui::CtrlId kRecoText = 1673, kRecoGrid = 1672, kExecute = 1432;
// Recognition parameters.
constexpr ui::CtrlId kCharList = 1674, kClassList = 1675, kAdd = 1676, kRemove = 1677, kSameClasses = 1499,
                     kMatchMode = 2066, kShiftMode = 2067, kShiftX = 1594, kShiftY = 1017, kAspect = 1948;
// Font page and New OCR Font dialog.
constexpr ui::CtrlId kFontFile = 1682, kLoad = 1669, kSaveAs = 1668, kNew = 1670, kPatternWidth = 1943,
                     kPatternHeight = 1942, kNewWidth = 1945, kNewHeight = 1946;
constexpr ui::CtrlId kClose = 1;
}  // namespace ocrctl

// Class names in recorded lines: all classes, 0 digit, 1 upper case, 2 lower
// case, 3 special, then OCR_CLASS_n / yOcrClassn.
std::string OcrClassName(int cls, ScriptLanguage language);  // cls -1: all classes
// "A | B" (C++) or "A Or B" (Visual Basic); empty for an empty mask.
std::string OcrMaskExpression(std::uint32_t mask, ScriptLanguage language);
// The class whose single-class mask is `mask`; -1 for any other mask.
int OcrSingleClass(std::uint32_t mask);

// Segmentation-page state that outlives (and precedes) the page's window.
struct OcrSegmentationState {
  int initialised = 0;
  int segmentationValid = 1;
  POINT charBox{-1, -1};
  int thresholdMode = IMG_MIN_RESIDUE_THRESHOLD;  // until a picker confirms another
  int relativeValue = 0;
  // The last recorded values (copied from the object at construction).
  int textColor = 0, minW = 0, maxW = 0, minH = 0, maxH = 0, spacing = 0, threshold = 0, noise = 0, segMode = 0,
      cutLarge = 0, removeNarrow = 0, removeBorder = 0;
  float relSpacing = 0.0f;
};

// Recognition-parameters state (also read before the page is shown).
struct OcrRecognitionState {
  static constexpr int kMaxEntries = 256;
  int initialised = 0;
  int sameClasses = 1;
  std::uint32_t allMask = OCR_ALL_CLASSES;
  int count = 0;
  std::array<std::uint32_t, kMaxEntries> masks{};
  int selected = -1;
  int allClassesState = 1;
  int allChanged = 1, perCharChanged = 1;
  int matchChanged = 1, shiftChanged = 1, shiftXChanged = 1, shiftYChanged = 1;
  int aspect = 0;  // last recorded
  OcrRecognitionState() { masks.fill(OCR_ALL_CLASSES); }
};

// A page or dialog of the tool with the tool-tips of its controls (the
// texts are fixed per template).
class OcrPage : public ui::Form {
 public:
  explicit OcrPage(ui::DialogTemplate t);
  // The control's tool-tip; empty when it has none.
  const std::string& ToolTip(ui::CtrlId id) const;
  const std::vector<std::pair<ui::CtrlId, std::string>>& ToolTips() const { return m_ToolTips; }

 private:
  std::vector<std::pair<ui::CtrlId, std::string>> m_ToolTips;
};

// The source image page: the standard source controls and the recording switch.
class YAccYOCRSrcImgPage : public YAccOperationDialog {
 public:
  YAccYOCRSrcImgPage(YAccApp& app, YAccYOCRFrame& frame);
  void Segment();
  void ApplySource();
  void RecordSegmentationParameters();
  bool Recording() const { return InsertIntoScript(); }
  YAccImgDoc* Doc() const { return m_Source.doc; }
  YROIBW8* SourceImage() const;
  std::string SourceScriptName() const { return SourceName(); }
  std::vector<std::int32_t>& CharacterMap() { return m_Map; }
  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;
  void OnRoiPlacementChanged(const YAccImgDoc* moved) override;
  void OnSetActive() override;
  // The character-box display on for this tool.
  void ShowCharsOn(YAccImgDoc* doc);

 protected:
  void OnInitDialog() override;
  void Execute() override {}
  void OnSourceChanged(YAccImgDoc* former) override;

 private:
  YAccYOCRFrame& m_Frame;
  std::vector<std::int32_t> m_Map;
};

class YAccYOCRFrame : public YAccSheetWindow, public OcrToolFrame {
 public:
  YAccYOCRFrame(YAccApp& app, int index, const std::string& name);
  ~YAccYOCRFrame() override;

  bool CreateToolWindow(const std::string& caption) override;
  void RecordDeclaration() override;
  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;
  void OnRoiPlacementChanged(const YAccImgDoc* moved) override;
  // Activation; `byMouse` for a click into the frame.
  void OnActivate(bool byMouse);
  void OnClose();

  // OcrToolFrame (the image view's side)
  YOCR* Ocr() override { return &m_Ocr; }
  void LearnCharAt(int x, int y, float zoom, float panX, float panY) override;
  POINT CharBox() override { return seg.charBox; }
  void SetCharBox(POINT image) override;

  YAccApp& App() { return m_App; }
  int Index() const { return m_Index; }
  const std::string& Name() const { return variableName; }
  ui::Form& Sheet() { return *m_Sheet; }
  void ShowPage(int page);
  ui::Form* Page(int page);  // made on demand
  ui::Form* PageIfMade(int page) const;
  YAccYOCRSrcImgPage& Source();

  // Page operations reached by other pages.
  void RecordSegmentation();       // the segmentation page's RecordParameters
  void RecordRecognitionParams();  // the recognition parameters page's RecordParameters
  void ReloadSegmentation();       // after New / Load
  void ReloadRecognitionParams();  // after Load
  void CenterCharBox();
  void AutoThreshold();
  // One action's lines (RecordedCall), while the recording switch is on.
  void Record(const RecordedLines& lines);

  OcrSegmentationState seg;
  OcrRecognitionState reco;
  int fontWarning = 0;
  // The current segmentation's BuildObjects and FindAllChars lines are in
  // the scripts (cleared by every segmentation).
  bool segmentationRecorded = false;
  YAccImgDoc* currentDoc = nullptr;

 private:
  // The segmentation parameters as the object holds them count as recorded
  // (the threshold excepted: it is recorded at the first recording).
  void TakeRecordedFromObject();
  YAccApp& m_App;
  int m_Index;
  YOCR m_Ocr;

  void OnSheetActivated(bool byMouse) override { OnActivate(byMouse); }
  void OnSheetClose() override { OnClose(); }
};

// The learning page.
class YAccYOCRLearnPage : public OcrPage {
 public:
  explicit YAccYOCRLearnPage(YAccYOCRFrame& frame);
  void LearnCharAt(int x, int y, float zoom, float panX, float panY);
  void OnSetActive() override;
  int lastClass = 0;

 private:
  YAccYOCRFrame& m_Frame;
};

// The recognition page.
class YAccYOCRRecoPage : public OcrPage {
 public:
  explicit YAccYOCRRecoPage(YAccYOCRFrame& frame);
  void Execute();
  void FillResults();
  void OnSetActive() override;
  const std::string& Text() const { return m_Text; }
  int lastTimeUs = 0;

 protected:
  void OnInitDialog() override;

 private:
  // The values a grid row shows; a row is formatted again only when they
  // change, and an unchanged grid is not redrawn.
  struct ShownRow {
    int code1 = 0, code2 = 0;
    float d1 = 0.0f, d2 = 0.0f;
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const ShownRow&) const = default;
  };
  YAccYOCRFrame& m_Frame;
  std::string m_Text;
  std::vector<ShownRow> m_Shown;
};

// The recognition parameters page.
class YAccYOCRRecoParamPage : public OcrPage {
 public:
  explicit YAccYOCRRecoParamPage(YAccYOCRFrame& frame);
  void ReadClassChecks();
  void ShowClassChecks();
  void FillCharacterList();
  void OnSetActive() override;

 protected:
  void OnInitDialog() override;

 private:
  void OnClassClicked(int item);
  YAccYOCRFrame& m_Frame;
  bool m_Filling = false;
};

// The font page.
class YAccYOCRLoadSaveFontPage : public OcrPage {
 public:
  explicit YAccYOCRLoadSaveFontPage(YAccYOCRFrame& frame);
  void OnNew();
  void OnLoad();
  void OnSaveAs();
  void OnSetActive() override;
  void ShowPatternSize();
  std::string currentFile = "font.ocr";

 protected:
  void OnInitDialog() override;

 private:
  std::string StartFolder() const;
  YAccYOCRFrame& m_Frame;
};

// The segmentation parameters page.
class YAccYOCRParamPage : public OcrPage {
 public:
  explicit YAccYOCRParamPage(YAccYOCRFrame& frame);
  ~YAccYOCRParamPage() override;
  void ShowFromObject();
  void OnThresholdPicked(int value, int mode, int relative);
  // "Select": the tool's Get Threshold picker, made on first use.
  void OnSelectThreshold();
  YAccGetThresholdDlg* Picker() const { return m_Picker.get(); }
  // The source document went away: an open picker is cancelled.
  void CancelPicker();
  void OnSetActive() override;
  void ShowThreshold(unsigned value);

 protected:
  void OnInitDialog() override;

 private:
  void OnSizeChanged(ui::CtrlId id);
  YAccYOCRFrame& m_Frame;
  bool m_Writing = false;
  std::unique_ptr<YAccGetThresholdDlg> m_Picker;
};

// Puts the OCR tools into the application's registry and the image views'
// tool list.
void RegisterOcrTools(YAccApp& app);
YAccYOCRFrame* OcrTool(YAccApp& app, int index);

}  // namespace lumarix::frontend
