// The blob tool: one coded image under a script variable name, driven from
// a small frame whose sheet holds five pages (object building, grey
// threshold images, analysing and sorting, selection, drawing options).
// Each tool owns a coded-image document listing its objects; up to
// kMaxBlobTools tools live at once in the application's blob slots, and
// every page reaches its frame and the other pages through its slot index.
//
// Also here: the Make Min Max dialog, which makes the minimum and maximum
// reference images that the threshold image page hands to the coded image.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ImgThreshold.h"
#include "dialogs/OperationChoices.h"
#include "dialogs/OperationDialog.h"
#include "docs/YAccCImgDoc.h"
#include "shell/ToolWindows.h"
#include "toolsheets/ToolFrame.h"

class YCodedImage;

namespace lumarix::frontend {

class YAccGetColorThresholdDlg;
class YAccGetThresholdDlg;
class YAccObjectFrame;

namespace blobctl {
// Object building page.
constexpr ui::CtrlId kSimple = 1010, kDouble = 1011, kHighButton = 1795, kHighEdit = 1594, kLowButton = 1794,
                     kLowEdit = 1595, kWhiteClass = 1500, kNeutralClass = 1499, kBlackClass = 1501, kWhiteLabel = 1017,
                     kNeutralLabel = 1016, kBlackLabel = 1018, kConnexity4 = 1952, kConnexity8 = 1953,
                     kObjectsFound = 1626, kViewList = 1645;
// Threshold image selection page (low group, high group).
constexpr ui::CtrlId kLowThumb = 1627, kLowList = 1632, kLowOpen = 1629, kLowNew = 1628, kLowNext = 1631,
                     kLowPrev = 1630, kUseLow = 1797;
constexpr ui::CtrlId kHighThumb = 1633, kHighList = 1634, kHighOpen = 1638, kHighNew = 1637, kHighNext = 1636,
                     kHighPrev = 1635, kUseHigh = 1798;
// Analysing / sorting page.
constexpr ui::CtrlId kCalculation = 1643, kFeatureList = 1553, kRange = 2065, kAverage = 1976, kDeviation = 1977,
                     kSorting = 1644, kSortFeature = 1561, kAscending = 1482, kDescending = 1483;
// Selection page.
constexpr ui::CtrlId kByFeature = 1482, kSelFeature = 1561, kMinimum = 1542, kMaximum = 1540, kFeatureType = 1564,
                     kByPosition = 1483, kWidth = 1562, kWidthSpin = 1508, kHeight = 1500, kHeightSpin = 1502,
                     kOrgX = 1499, kOrgXSpin = 1558, kOrgY = 1559, kOrgYSpin = 1560, kPositionType = 1563,
                     kNbSelected = 1594;
// Drawing options page: check boxes and their sample boxes.
constexpr ui::CtrlId kDrawObjects = 1501, kDrawLimit = 1499, kDrawLimit45 = 1500, kDrawLimit22 = 1505,
                     kDrawLimit68 = 1506, kDrawGravity = 1502, kDrawEllipse = 1503, kDrawCentroid = 1504,
                     kDrawFeret = 1507;
// Make Min Max.
constexpr ui::CtrlId kGeoMargin = 1713, kGeoSpin = 1714, kGreyMargin = 1462, kGreySpin = 1463;
// The sheet's tab control (its own id, not the other sheets' kSheetTabs).
constexpr ui::CtrlId kBlobSheetTabs = 12321;
}  // namespace blobctl

// One row of the blob feature table: what the feature lists show.
struct BlobFeature {
  const char* label;
  short id;
  const char* cpp;
  const char* vb;
  bool integer;  // limits passed as 32-bit integers (else floats)
};
inline constexpr int kBlobFeatureCount = 42;
const std::array<BlobFeature, kBlobFeatureCount>& BlobFeatures();
// The row of a feature id; null when it is not in the table.
const BlobFeature* FindBlobFeature(short id);

// One record per feature id (0..47) of the analysis page.
struct YAccObjStatistics {
  std::int32_t averageComputed = 0, deviationComputed = 0, minimumComputed = 0, maximumComputed = 0;
  float minimum = 0, maximum = 0, average = 0, deviation = 0;
};

// A page of the tool: an operation-dialog form that knows its frame.
class BlobPage : public YAccOperationDialog {
 public:
  BlobPage(YAccObjectFrame& frame, ui::DialogTemplate t, unsigned parts, int sourceFilter);
  YAccObjectFrame& Frame() const { return m_Frame; }

 protected:
  void Execute() override {}
  // The variable name of the tool (its coded-image document's name).
  const std::string& Name() const;
  YCodedImage* Coded() const;
  // A library result: false after showing its error text under `caption`.
  bool Succeeded(short result, const std::string& caption);
  YAccObjectFrame& m_Frame;
};

class YAccObjBuildPage : public BlobPage {
 public:
  explicit YAccObjBuildPage(YAccObjectFrame& frame);
  ~YAccObjBuildPage() override;

  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;
  // The grey picker confirmed a threshold for this page.
  void OnThresholdPicked(int threshold, int method, int percent);
  void ClearObjects();
  void UpdateControls();
  YAccImgDoc* SourceDocument() const { return m_Source.doc; }
  bool DoubleMode();
  YAccGetThresholdDlg* GreyPicker() const { return m_Picker.get(); }
  YAccGetColorThresholdDlg* ColourPicker() const { return m_ColourPicker.get(); }

  // Threshold state (values; method codes IMG_ABSOLUTE_THRESHOLD fixed ..
  // IMG_ISODATA_THRESHOLD).
  int lowValue = 0, highValue = 0;
  int lowMethod = IMG_ABSOLUTE_THRESHOLD, highMethod = IMG_MIN_RESIDUE_THRESHOLD;
  int lowPercent = 50, highPercent = 50;
  int connexity = 0;
  // The colour range for a colour source (component 0 first).
  YC24 lowColour{0, 0, 0}, highColour{255, 255, 255};
  bool settingsChanged = false;

 protected:
  void OnInitDialog() override;
  void Execute() override;
  void OnSourceChanged(YAccImgDoc* former) override;
  void AddToolTips() override;

 private:
  void OnClassClicked(ui::CtrlId id, const char* key);
  void ShowLabels();
  int LabelOf(const char* key) const;
  void OpenGreyPicker(bool low);
  void OpenColourPicker();
  void RecordThresholdLines(bool low, int method, int percent, int value);
  void RecordHistogramThreshold(std::string_view which, int method, int percent, bool insert);
  // Execute's steps.
  void ApplyClasses(bool twoLevels, bool colour);
  void ApplyGreyThresholds(bool twoLevels);
  void ApplyColourThresholds();
  void ApplyConnexity();
  bool BuildObjects(bool colour);
  void RecordSingleThreshold();
  void ShowThresholdEdits();

  std::array<std::string, 3> m_Labels;  // key of label 1, 2, 3 ("" empty)
  bool m_PendingLow = false, m_PendingHigh = false;
  std::unique_ptr<YAccGetThresholdDlg> m_Picker;
  std::unique_ptr<YAccGetColorThresholdDlg> m_ColourPicker;
};

class YAccObjMinMaxSelPage : public BlobPage {
 public:
  explicit YAccObjMinMaxSelPage(YAccObjectFrame& frame);
  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;
  void ChooseLow(YAccImgDoc* doc) { Choose(false, doc); }
  void ChooseHigh(YAccImgDoc* doc) { Choose(true, doc); }
  ImageChoice& Low() { return m_Groups[0]; }
  ImageChoice& High() { return m_Groups[1]; }

 protected:
  void OnInitDialog() override;
  void OnPaintPage();

 private:
  void Choose(bool high, YAccImgDoc* doc, YGenericROI* image = nullptr);
  void Button(bool high, int which);
  void FillGroup(bool high);
  ImageChoice m_Groups[2];
  std::unique_ptr<YAccThumbnail> m_Thumbs[2];
};

class YAccObjAnalyseSortPage : public BlobPage {
 public:
  explicit YAccObjAnalyseSortPage(YAccObjectFrame& frame);
  void ResetStatistics();
  const std::array<YAccObjStatistics, 48>& Statistics() const { return m_Stats; }
  bool Initialised() const { return m_Initialised; }
  // The rows of the feature list that are selected (the list allows an
  // extended selection; a click on one row selects that row alone).
  void SelectFeatures(std::vector<int> rows) { m_Selected = std::move(rows); }
  const std::vector<int>& SelectedFeatures() const { return m_Selected; }

  short sortFeature = 3;
  std::string sortCpp = "OBJ_AREA", sortVb = "yObjArea";
  short sortOrder = 0;

 protected:
  void OnInitDialog() override;
  void Execute() override;

 private:
  void AnalyseGroup(const short* ids, int n);
  void EnableGraphics();
  void CommonEnding();
  std::array<YAccObjStatistics, 48> m_Stats{};
  std::vector<int> m_Selected{0};
  bool m_Initialised = false;
};

class YAccObjSelectFeatPage : public BlobPage {
 public:
  explicit YAccObjSelectFeatPage(YAccObjectFrame& frame);
  int orgX = 0, orgY = 0, width = 0, height = 0;

 protected:
  void OnInitDialog() override;
  void Execute() override;

 private:
  void FeatureMode(bool byFeature);
  void ReadSourceSize(int& w, int& h) const;
  void SetupSpins();
  void OnPositionEdit(ui::CtrlId id);
  void ExecuteByFeature();
  void ExecuteByPosition();
  void CommonEnding();
  void Warn(const std::string& caption, const std::string& text);

  bool m_LimitsPending = false;
  bool m_Clamping = false;
};

class YAccObjDrawingOptionsPage : public BlobPage {
 public:
  explicit YAccObjDrawingOptionsPage(YAccObjectFrame& frame);
  enum Graphic { kEllipse, kFeret, kCentroid, kLimit, kLimit45, kLimit22, kLimit68, kGravity, kGraphicCount };
  // Makes a graphic available (its box enabled, not ticked).
  void Enable(Graphic g);
  bool Available(Graphic g) const;
  // Objects drawn: true until the page was shown, then its box.
  bool GetDrawObjects();
  bool GetDraw(Graphic g);
  void ApplyDrawingOptions();

 protected:
  void OnInitDialog() override;

 private:
  bool m_Initialised = false;
};

class YAccObjectFrame : public YAccSheetWindow {
 public:
  YAccObjectFrame(YAccApp& app, const std::string& name, int slot);
  ~YAccObjectFrame() override;
  YAccObjectFrame(const YAccObjectFrame&) = delete;
  YAccObjectFrame& operator=(const YAccObjectFrame&) = delete;

  bool CreateToolWindow(const std::string& caption) override;
  // Showing hands the coded image to its document.
  void Show() override;
  // Activation: the tool's drawing options go to its source image.
  void Activate() override;
  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;
  bool GetBlobStatistics(BlobToolStatistics& out) override;
  YAccImgDoc* BlobSourceDocument() override;
  // The close box and the pages' "Close".
  void Close();
  void OnSheetClose() override { Close(); }

  YAccApp& App() const { return m_App; }
  const std::string& Name() const { return m_Name; }
  int Slot() const { return m_Slot; }
  YCodedImage* Coded() const { return m_CodedRaw; }
  YAccCImgDoc* CodedDoc() const;
  // False once the coded-image document (and with it the coded image) is
  // gone: while the application closes, its documents go before its tools.
  bool CodedAlive() const;
  ui::Form& Sheet() { return *m_Sheet; }
  bool ShowPage(int index);

  // The pages once made (null before the sheet first showed them).
  YAccObjBuildPage* BuildPage() const;
  YAccObjMinMaxSelPage* MinMaxPage() const;
  YAccObjAnalyseSortPage* AnalysePage() const;
  YAccObjSelectFeatPage* SelectPage() const;
  YAccObjDrawingOptionsPage* DrawingPage() const;
  // The page made now if it was not yet.
  YAccObjAnalyseSortPage& Analyse();
  YAccObjDrawingOptionsPage& Drawing();
  // The drawing options page's availability flags, which live as long as
  // the tool (the page may be shown long after the analysis made them).
  void EnableGraphic(YAccObjDrawingOptionsPage::Graphic g);
  bool GraphicAvailable(YAccObjDrawingOptionsPage::Graphic g) const { return m_Available[g] != 0; }
  // The options to the source image (objects only while the page was never shown).
  void ApplyDrawingOptions();

 private:
  template <class P>
  P* Page(int index) const;
  void HandCodedImage();

  YAccApp& m_App;
  std::string m_Name;
  int m_Slot;
  std::unique_ptr<YCodedImage> m_Coded;  // until the coded-image document takes it
  YCodedImage* m_CodedRaw = nullptr;
  std::array<int, YAccObjDrawingOptionsPage::kGraphicCount> m_Available{};
};

class YAccMakeMinMaxDlg : public YAccOperationDialog {
 public:
  explicit YAccMakeMinMaxDlg(YAccApp& app);
  void RedrawThumbnails(const YAccImgDoc* modified) override;

 protected:
  void OnInitDialog() override;
  void Execute() override;
  void AddToolTips() override;

 private:
  void ClampEdit(ui::CtrlId id, int limit);
};

// Registers the blob tools and the Make Min Max dialog with the application.
void RegisterBlobTools(YAccApp& app);
// The blob tool of a slot (null when empty).
YAccObjectFrame* BlobTool(YAccApp& app, int slot);

}  // namespace lumarix::frontend
