// The BGA tool: one YBGA model edited on three model pages (Package, Arrays,
// Components) and shown in its model document's view, a field of view
// calibrated on the Calibrate page, images inspected on the Inspect page and
// the ball statistics shown on the Statistics page. Every page records into
// the C++ script only (there is no Visual Basic BGA object).
//
// Pages are made when first shown (the Package page at once); the model
// document opens with the tool and closes with it.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "YBGA.h"
#include "docs/YAccImgViewTools.h"
#include "toolsheets/ToolFrame.h"

namespace lumarix::frontend {

class YAccYBgaFrame;
class YAccYBgaModelDoc;

namespace bgactl {
// Shared by the model pages.
constexpr ui::CtrlId kLoad = 1896, kSaveAs = 1897, kApply = 1049;
// Package.
constexpr ui::CtrlId kWidth = 1001, kHeight = 1002, kDiameter = 1003, kCount = 1021, kDiameterTol = 1079,
                     kCircularity = 1007, kPitchTolX = 1026, kPitchTolY = 1027, kPosTolX = 1004, kPosTolY = 1028,
                     kDoughnutness = 1008, kPackagePath = 1594;
// Arrays.
constexpr ui::CtrlId kPrevArray = 2081, kNextArray = 2082, kArrayIndex = 2080, kArrayLast = 1594, kAdd = 2078,
                     kRemove = 2083, kSymNone = 2087, kSymH = 1486, kSymV = 2084, kSym4 = 2085, kSym8 = 2086,
                     kNumCols = 1013, kNumColsSpin = 1014, kNumRows = 1015, kNumRowsSpin = 1016, kPitchX = 1011,
                     kPitchY = 1012, kArrWidth = 1081, kArrHeight = 1082, kCenterX = 1073, kCenterY = 1074,
                     kStaggered = 1080, kBallCount = 1005, kArraysPath = 1595;
// Components.
constexpr ui::CtrlId kRegular = 2070, kIrregular = 2071, kCompPitchX = 1031, kCompPitchY = 1032, kCompCols = 1033,
                     kCompRows = 1034, kCompColsSpin = 1035, kCompRowsSpin = 1036, kCompCenterX = 1039,
                     kCompCenterY = 1040, kNumComponents = 1041, kPrevComp = 1046, kCompIndex = 1045, kNextComp = 1002,
                     kComponentsPath = 2116;
// Calibrate.
constexpr ui::CtrlId kFieldWidth = 2094, kFieldHeight = 2095, kSensorWidth = 1594, kSensorHeight = 1017,
                     kCalCenterX = 1018, kCalCenterY = 1019, kAngle = 1016, kDotPitchX = 1020, kDotPitchY = 1021,
                     kMinArea = 1022, kMaxArea = 2089, kWhiteOnBlack = 2092, kBlackOnWhite = 2093,
                     kCalibrationPath = 1595, kUsingDotGrid = 1010, kUsingComponent = 1011, kAutoField = 2146,
                     kAutoBalls = 2147;
// Inspect (and the Statistics page's navigator, same ids).
constexpr ui::CtrlId kCompLeft = 2097, kCompRight = 2098, kCompTop = 2099, kCompBottom = 2100, kCompCol = 1594,
                     kCompRow = 1017, kArrLeft = 2105, kArrRight = 2106, kArrCurrent = 2111, kArrLastIndex = 1596,
                     kBallLeft = 2101, kBallRight = 2102, kBallTop = 2103, kBallBottom = 2104, kBallCol = 1595,
                     kBallRow = 1018, kResDiameter = 1016, kResCircularity = 1019, kResPitchX = 2125, kResPitchY = 1022,
                     kResOffsetX = 2126, kResOffsetY = 2120, kResDoughnutness = 1024, kQualDiameter = 2107,
                     kQualCircularity = 2109, kQualPitch = 2110, kQualOffset = 1486, kQualDoughnutness = 2112,
                     kMissing = 1020, kExtra = 1023, kClutter = 1021, kDrawBlobs = 2148, kModelPath = 2116,
                     kLoadPrevious = 2161, kLoadNext = 2162;
// Statistics.
constexpr ui::CtrlId kStatBallRow = 1034, kStatDiameter = 2108, kStatCircularity = 1014, kStatPitch = 1015,
                     kStatOffset = 1487, kStatDoughnutness = 1032, kPerField = 2135, kPerComponent = 2136,
                     kFineBall = 2178, kFineCircularity = 2184, kOuterRoi = 1018, kInnerRoi = 2181;
// The statistics table: rows minimum, average, maximum, deviation of each
// column (diameter, circularity, pitch, offset, doughnutness).
constexpr ui::CtrlId kStatCells[5][4] = {{1016, 1020, 1019, 1021},
                                         {1024, 1026, 1025, 1027},
                                         {1023, 1030, 1029, 1031},
                                         {1022, 1028, 2129, 2130},
                                         {1033, 1036, 1035, 1037}};
}  // namespace bgactl

// The five quality flags in the order of the recorded text (diameter,
// circularity, doughnutness, pitch, offset): "A | B | ..." of the ticked
// ones, "0" for none.
std::string QualityFlagText(unsigned flags);

// A handler of what the user did to a control (the notices the pages' own
// writes raise are left alone).
void OnUser(ui::Form& form, ui::CtrlId id, ui::Notice notice, std::function<void()> handler);
inline void OnUserClick(ui::Form& form, ui::CtrlId id, std::function<void()> handler) {
  OnUser(form, id, ui::Notice::Clicked, std::move(handler));
}

// A float as a C++ literal that reads back as the same float ("0.25f",
// "1.0f").
std::string FloatLiteral(float value);

// ---- model pages -------------------------------------------------------------

class YAccYBgaModelPage : public YAccToolPage {
 public:
  YAccYBgaModelPage(YAccApp& app, ui::DialogTemplate t, YAccYBgaFrame& frame);
  void OnSetActive() override;
  bool OnKillActive() override;
  // Refills the page from the model (after a load, a toggle, ...).
  virtual void Refill() {}

 protected:
  void InitPage() override;
  YBGA& Model() const;
  YAccYBgaFrame& m_Frame;
};

class YAccYBgaPackagePage : public YAccYBgaModelPage {
 public:
  YAccYBgaPackagePage(YAccApp& app, YAccYBgaFrame& frame);
  void Refill() override { Fill(); }
  void Fill();
  void Apply();

 private:
  void InitPage() override;
  void OnBox(ui::CtrlId id, bool picked);
  struct Values {
    float width = 0, height = 0, diameter = 0, diameterTol = 0, circularity = 0, doughnutness = 0, pitchX = 0,
          pitchY = 0, posX = 0, posY = 0;
  } m_V;
};

class YAccYBgaArraysPage : public YAccYBgaModelPage {
 public:
  YAccYBgaArraysPage(YAccApp& app, YAccYBgaFrame& frame);
  void Refill() override;
  void Sync(const std::string& except);
  void Apply();
  void Add();
  void Remove();
  void Step(int delta);
  void OnSetActive() override;

 private:
  void InitPage() override;
  bool UndoPlacement();
  void AddDefaultArray();
  void SelectCurrent();
  void ReloadValues();
  void OnBox(ui::CtrlId id, bool picked);
  float m_CenterX = 0, m_CenterY = 0, m_Width = 0, m_Height = 0, m_PitchX = 0, m_PitchY = 0;
  int m_Cols = 0, m_Rows = 0;
  bool m_Staggered = false, m_Ready = false, m_Syncing = false;
};

class YAccYBgaComponentsPage : public YAccYBgaModelPage {
 public:
  YAccYBgaComponentsPage(YAccApp& app, YAccYBgaFrame& frame);
  void OnSetActive() override;
  bool OnKillActive() override;
  void Refill() override;
  void UpdateEnableStates();
  void Apply();
  void Step(int delta);

 private:
  void InitPage() override;
  void FillFromModel();
  void UpdateCurrentControls();
  bool m_Ready = false, m_CenterChanged = false, m_CountChanged = false, m_Writing = false;
  int m_LeftCount = -1;
};

// ---- run pages ---------------------------------------------------------------

class YAccYBgaCalibratePage : public YAccToolPage {
 public:
  YAccYBgaCalibratePage(YAccApp& app, YAccYBgaFrame& frame);
  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;
  void OnSetActive() override;
  bool OnKillActive() override;
  void RefreshFromWorld();
  void SetCalibrationDisplay(bool world, bool dots);
  bool CalibrationDisplayed() const { return m_Displayed; }
  void ApplySensor();
  void Apply();
  void LoadCalibration();
  void SaveCalibration();

 protected:
  void InitPage() override;
  void Execute() override;
  void OnSourceChanged(YAccImgDoc* former) override;

 private:
  bool CalibrateDotGrid();  // false: no dot found (nothing recorded)
  void CalibrateUsingComponent();
  void SetCalibrationModified(bool on);
  void ModeFromBoxes();
  YAccYBgaFrame& m_Frame;
  float m_FieldW = 0, m_FieldH = 0, m_Angle = 0, m_CenterX = 0, m_CenterY = 0, m_PitchX = 5, m_PitchY = 5;
  int m_SensorW = 0, m_SensorH = 0, m_MinArea = 10, m_MaxArea = 1500;
  bool m_Displayed = false;
};

class YAccYBgaInspectPage : public YAccToolPage {
 public:
  YAccYBgaInspectPage(YAccApp& app, YAccYBgaFrame& frame);
  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;
  void OnSetActive() override;
  bool OnKillActive() override;
  void SetInspectDisplay(bool inspect, bool option1, bool option2);
  void Reinspect(bool record);
  void ResetSelection();
  void SyncQualityBoxes(bool on);
  void ShowResults();
  void RefreshNavigator();
  void PushComponent();
  // The arrows: component (dx, dy), array (delta), ball (dx, dy).
  void StepComponent(int dx, int dy);
  void StepArray(int delta);
  void StepBall(int dx, int dy);
  void LoadModel();
  void SaveModelAs();
  bool Inspected() const { return m_Inspected; }
  unsigned compCol = 0, compRow = 0, ballCol = 0, ballRow = 0;

 protected:
  void InitPage() override;
  void Execute() override;
  void OnSourceChanged(YAccImgDoc* former) override;

 private:
  unsigned QualityFlags() const;
  void UpdateFileButtons();
  YAccYBgaFrame& m_Frame;
  bool m_Recording = true, m_Inspected = false;
};

class YAccYBgaStatisticsPage : public YAccToolPage {
 public:
  YAccYBgaStatisticsPage(YAccApp& app, YAccYBgaFrame& frame);
  void OnSetActive() override;
  bool OnKillActive() override;
  void RefreshNavigator();
  void ShowStatistics();
  void SyncStatisticsBoxes(bool on);
  void StepComponent(int dx, int dy);
  void ApplyRings();

 protected:
  void InitPage() override;
  void Execute() override;

 private:
  unsigned StatisticsFlags() const;
  void OnColumnBox();
  void OnRing(ui::CtrlId id, float& typed);
  YAccYBgaFrame& m_Frame;
  unsigned m_CompCol = 0, m_CompRow = 0;
  float m_Inner = 0, m_Outer = 0;
  bool m_Updating = false;
};

// ---- frame -------------------------------------------------------------------

class YAccYBgaFrame : public YAccToolFrame, public BgaToolWindow {
 public:
  explicit YAccYBgaFrame(YAccApp& app);
  ~YAccYBgaFrame() override;

  void RecordDeclaration() override;
  bool CreateToolWindow(const std::string& caption) override;
  void Activate() override;
  // The close box, every page's "Close" and the application's exit: the
  // save questions; kIdCancel keeps everything open.
  int OnClose();
  void OnSheetClose() override { OnClose(); }
  bool QueryExit() override { return OnClose() != platform::kIdCancel; }

  void SetBgaModelModified(int flag);
  int modelModified = 0, calibrationModified = 0;

  YBGA& Model() { return m_Model; }
  // The Arrays page's first display makes the default array (set again by
  // a load of a model without arrays).
  bool arraysNeedDefault = true;
  YAccYBgaModelDoc* ModelDoc() const { return m_Doc; }
  std::string modelFile;
  // The model view's rubber band: the symmetry recorded with the toggle.
  void ToggleBalls(const RECT& band);
  BGA_SYMMETRY lastRecordedSymmetry = BGA_SYMMETRY_8;

  // Model files (the model pages' and the Inspect page's Load and Save As).
  void LoadModel();
  void SaveModelAs();
  // The model pages refilled (after a load or a toggle).
  void RefillModelPages();

  YAccYBgaPackagePage* PackagePage() { return PageAs<YAccYBgaPackagePage>(0); }
  YAccYBgaArraysPage* ArraysPage() { return PageAs<YAccYBgaArraysPage>(1); }
  YAccYBgaComponentsPage* ComponentsPage() { return PageAs<YAccYBgaComponentsPage>(2); }
  YAccYBgaInspectPage* InspectPage() { return PageAs<YAccYBgaInspectPage>(3); }
  YAccYBgaCalibratePage* CalibratePage() { return PageAs<YAccYBgaCalibratePage>(4); }
  YAccYBgaStatisticsPage* StatisticsPage() { return PageAs<YAccYBgaStatisticsPage>(5); }

  // One C++ operation line (RecordedCpp).
  void Record(std::string_view line);

  // The image views' BGA overlays.
  YShape* PackageModel() override { return &m_Model; }
  bool Inspected() override;
  POINT SourceOrigin() override;
  YCodedImage* Blobs() override { return &m_Model.GetCodedImage(); }

 protected:
  std::vector<PageSpec> MakePages() override;
  bool PreparesSecondPage() const override { return false; }

 private:
  // After a model file's load or save: a failure reported (false), else the
  // file name, title and flag updated and `line` recorded.
  bool ModelFileDone(const char* caption, bool save, const std::string& path);

  YBGA m_Model;
  YAccYBgaModelDoc* m_Doc = nullptr;
};

void RegisterBgaTool(YAccApp& app);

}  // namespace lumarix::frontend
