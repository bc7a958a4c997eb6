// The measurement tools: a frame per tool holding one measurement probe of
// one kind (point, line or circle) on a tabbed sheet. The first page picks
// the grey source image and records the probe's settings by difference; the
// other pages edit the probe and re-measure silently after each change. The
// point tool also plots the grey-level profile and its derivative under the
// sheet; the image view draws and drags the probes through MeasureToolWindow.
// The source page (with the recording), each edit page, the frame and the
// plot view have a file each; MeasurePages.h holds what the pages share.
#pragma once
#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Gdi.h"
#include "Ui.h"
#include "dialogs/OperationDialog.h"
#include "docs/YAccImgViewTools.h"
#include "shell/ToolWindows.h"
#include "toolsheets/ToolFrame.h"

class YMeasure;
class YMeasurementUnit;

namespace lumarix::frontend {

class YAccApp;
class YAccYMeasuFrame;

namespace msrctl {
using toolctl::kSheetTabs;
// The point tool's plot panel on the frame, under the sheet.
constexpr ui::CtrlId kPlotPanel = 0xFFFF;
constexpr ui::CtrlId kPixelWidth = 1720, kPixelHeight = 1722, kUnit = 1951, kNumber = 2235, kValid = 2236,
                     kViewPlot = 2218;
// Point position page.
constexpr ui::CtrlId kPtX = 1578, kPtY = 1580, kOblique = 1010, kHorzVert = 1011, kAlongLength = 1594, kSlope = 1514,
                     kAngle = 1515, kHalfLength = 1582, kDirection = 1590, kAngleLabel = 1924;
// Transition parameters (point parameters page and line/circle transition pages).
constexpr ui::CtrlId kThreshold = 1574, kThresholdSpin = 1575, kHysteresis = 1580, kHysteresisSpin = 1581, kType = 1569,
                     kChoice = 1570, kTransNumber = 1576, kTransNumberSpin = 1577, kSmoothing = 1571, kThickness = 1516,
                     kThicknessSpin = 1518, kMeasuredX = 1594, kMeasuredY = 1595, kGreyStep = 1017, kMinGreyStep = 1517,
                     kMinGreyStepSpin = 1519;
// Line position page.
constexpr ui::CtrlId kLnX = 1683, kLnY = 1684, kLnSlope = 1685, kLnFixedSlope = 1499, kLnBaseSize = 1686,
                     kLnOutline = 1691, kLnBaseAngle = 1926, kLnBaseAngleLabel = 1927, kLnBaseVert = 1690;
// Circle position page.
constexpr ui::CtrlId kCiX = 1820, kCiY = 1821, kCiRadius = 1818, kCiAxe = 1819, kCiExcursion = 1824,
                     kCiExcursionLabel = 1941, kCiOutline = 1822, kCiFullCircle = 1840;
// Fitting pages (line ids, then circle ids).
constexpr ui::CtrlId kLnStep = 1694, kLnPasses = 1696, kLnPassesSpin = 1697, kLnFilterThr = 1698;
constexpr ui::CtrlId kCiStep = 1829, kCiPasses = 1827, kCiPassesSpin = 1828, kCiFilterThr = 1826, kCiIterations = 1833,
                     kCiIterationsSpin = 1835, kCiMaxDisp = 1834, kCiNormalPoint = 1832, kCiAutoStop = 1836;
// Results pages.
constexpr ui::CtrlId kResX = 1594, kResY = 1595, kResSlope = 1596, kResAngle = 1597, kResDeviation = 1599,
                     kResCount = 1598, kResValid = 1600, kResRadius = 1601, kResAngleLabel = 1926;
constexpr ui::CtrlId kLnDrawPoints = 1499, kLnDrawTolerances = 1954, kLnDrawFitted = 1500;
constexpr ui::CtrlId kCiDrawPoints = 1834, kCiDrawTolerances = 1954, kCiDrawFitted = 1833;
}  // namespace msrctl

// The recorded form of the probe's settings.
void CopyMeasureParameters(YMeasure& to, const YMeasure& from);
// The fourteen units by name in the unit list, `unit` selected.
void FillUnitCombo(ui::Control& list, YMeasurementUnit* unit);
// How the scripts name a unit (C++ "&YUnit_um", Visual Basic "yMicrons").
const char* CppUnitName(const YMeasurementUnit* unit);
const char* VbUnitName(const YMeasurementUnit* unit);

// The numbers a page's fields show. A drag step refreshes a dozen fields of
// which one or two change: a field is rewritten only when its number or
// format differs from what was last written there, or when anyone (the
// user, another write) changed the field since.
class ShownNumbers {
 public:
  // Writes `value` in the printf `format` ("%d" formats take an int) into
  // the field `id` of `form` through `write(field, text)` unless the field
  // already shows it. A form's controls live as long as the form.
  template <class Write>
  void Show(ui::Form& form, ui::CtrlId id, const char* format, double value, bool integer, Write&& write) {
    Entry& e = Find(form, id);
    if (e.format == format && e.value == value && e.version == e.field->Version()) return;
    write(*e.field, Format(format, value, integer));
    e.format = format;
    e.value = value;
    e.version = e.field->Version();
  }

 private:
  struct Entry {
    ui::CtrlId id;
    ui::Control* field;
    const char* format;
    double value;
    std::uint64_t version;
  };
  Entry& Find(ui::Form& form, ui::CtrlId id);
  static std::string Format(const char* format, double value, bool integer);
  std::vector<Entry> m_Entries;  // a page has a dozen fields at most
};

// The first page of every kind: source image, pixel dimensions, Execute.
class YAccMeasureSourcePage : public YAccOperationDialog {
 public:
  YAccMeasureSourcePage(YAccApp& app, YAccYMeasuFrame& frame);
  ~YAccMeasureSourcePage() override;

  // Silent measurement of the live probe on the source (nothing without one;
  // a failure leaves every display as it was). True when it measured.
  bool Measure();
  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;
  YMeasure& Recorded() { return *m_Recorded; }
  // Set by the point parameters page when the user picks a transition choice.
  int choiceChanged = 0;

 protected:
  void OnInitDialog() override;
  void Execute() override;
  void OnSourceChanged(YAccImgDoc* former) override;
  void AddToolTips() override;

 private:
  void ShowPixelDimensions();
  bool ApplyPixelUnit();
  bool ApplyPixelSize();
  // The probe's settings that differ from those last recorded.
  void RecordSettings();
  void RecordPointSettings();
  // The measuring call and the lines that read its results.
  void RecordMeasuring();
  void ShowResults();

  YAccYMeasuFrame& m_Frame;
  std::unique_ptr<YMeasure> m_Recorded;
  bool m_Filling = false;
  ShownNumbers m_Shown;
};

// What the edit pages share: the frame, the live probe, writing a field
// without running its handler, and the re-measure.
class YAccMeasurePage : public ui::Form {
 public:
  YAccMeasurePage(YAccYMeasuFrame& frame, ui::DialogTemplate t);
  YMeasure& Probe();
  bool Opened() const { return m_Opened; }
  // The pages' reactions to the tool's events (each page overrides those it has).
  virtual void UpdateForSource() {}
  virtual void UpdatePositionControls() {}
  virtual void ShowResults() {}
  virtual void UpdateAngleUnitLabel() {}
  // The projection thickness editable or not (the transition page; the
  // circle's normal-point mode decides it).
  virtual void EnableThickness(bool /*on*/) {}
  // The tip a control of the page shows under the mouse (null: none).
  const std::string* ToolTip(ui::CtrlId id) const;

 protected:
  void OnInitDialog() override;
  // Registers the page's tips (on opening).
  virtual void AddToolTips() {}
  // One tip for each of the controls `ids`.
  void AddToolTip(std::initializer_list<ui::CtrlId> ids, const std::string& text);
  // Writes a field; its change handler does not run for this write.
  void Write(ui::CtrlId id, const std::string& text);
  void Quietly(ui::CtrlId id, const std::function<void()>& fn);
  // A number written as Write does, unless the field already shows it.
  void WriteF(ui::CtrlId id, const char* format, double value);
  void WriteI(ui::CtrlId id, const char* format, int value);
  // A check box or list selection set unless it already holds that state
  // (an unchanged state notifies nobody).
  void SetCheckIfChanged(ui::CtrlId id, int state);
  void SetSelIfChanged(ui::CtrlId id, int index);
  // Registers a text handler that skips the page's own writes and empty texts.
  void OnText(ui::CtrlId id, std::function<void(const std::string&)> fn);
  bool Attached() const;
  void Remeasure();
  void WriteQuietly(ui::Control& field, const std::string& text);
  int ImageWidth() const;
  int ImageHeight() const;
  void SetEditable(ui::CtrlId id, bool on);
  void SetEnabled(ui::CtrlId id, bool on);

  YAccYMeasuFrame& m_Frame;
  bool m_Opened = false;

 private:
  ui::CtrlId m_Writing = 0;
  ShownNumbers m_Shown;
  std::map<ui::CtrlId, std::string> m_ToolTips;
};

class YAccMeasureFrameSheet;

// The tool's frame.
class YAccYMeasuFrame : public YAccSheetWindow, public MeasureToolWindow {
 public:
  YAccYMeasuFrame(YAccApp& app, int kind, short slot, std::string name);
  ~YAccYMeasuFrame() override;
  YAccYMeasuFrame(const YAccYMeasuFrame&) = delete;
  YAccYMeasuFrame& operator=(const YAccYMeasuFrame&) = delete;

  bool CreateToolWindow(const std::string& caption) override;
  void Activate() override;
  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;
  void UpdateAngleUnitLabels() override;

  // MeasureToolWindow: the image view's probe and its drag.
  YMeasure* Probe() override;
  void ProbeDragged() override;
  bool ShowsSampledTolerances() override;
  bool ShowsSamplePoints() override;
  bool ShowsMeasured() override;

  // The point kind's plots: derivative then profile into the plot panel.
  // DrawPlots draws them now; InvalidatePlot leaves them to the panel's next
  // paint (a drag step only marks them); PlotPanel returns the panel's
  // raster as a paint shows it (drawn first when marked), null for the line
  // and circle kinds.
  void DrawPlots();
  void DrawPlots(HDC dc, int width, int height);
  void InvalidatePlot();
  void ShowPlot(int on);
  HDC PlotPanel();
  int PlotDrawn() const { return m_PlotDrawn; }
  // Close box and every page's Close button.
  void OnClose();
  // The kind's measurement of the live probe on `image`: the library's status.
  short MeasureOn(YImageBW8* image);
  // The document's overlay of this probe: shown, hidden, redrawn.
  void AttachTo(YAccImgDoc& doc) const;
  void DetachFrom(YAccImgDoc& doc) const;
  void UpdateOn(YAccImgDoc& doc) const;
  void OnSheetClose() override { OnClose(); }

  YAccApp& App() const { return m_App; }
  MeasureKind Kind() const { return m_Kind; }
  short Slot() const { return m_Slot; }
  YMeasure& Live() { return *m_Probe; }
  ui::Form& Sheet() { return *m_Sheet; }
  // The pages (made when the sheet is created); null for another kind's page.
  YAccMeasureSourcePage* SourcePage();
  YAccMeasurePage* Page(int index);
  const std::string& Name() const { return variableName; }

  YAccImgDoc* attachedDoc = nullptr;
  int lineX1 = 0, lineY1 = 0, lineX2 = 0, lineY2 = 0;
  std::array<int, 3> lineDraw{0, 0, 1};    // points, tolerances, fitted line
  std::array<int, 3> circleDraw{0, 0, 1};  // points, tolerances, fitted circle
  int circleSector = 1;
  int viewPlot = 1;
  // The point position page's direction mode (1: horizontal / vertical).
  int horzVertMode = 0;
  // The point position page's X, Y, angle, half-length and slope typed since
  // the last successful Execute (recorded even when typed back unchanged).
  std::array<bool, 5> pointEdited{};
  // The point parameters page's "All" transition choice.
  int allTransitions = 0;

 private:
  YAccApp& m_App;
  MeasureKind m_Kind;
  short m_Slot;
  std::unique_ptr<YMeasure> m_Probe;
  YAccMeasureSourcePage* m_SourcePage = nullptr;
  std::array<YAccMeasurePage*, 5> m_Pages{};  // pages 1 to 4 once made
  class PlotView;
  std::unique_ptr<PlotView> m_PlotView;
  int m_PlotDrawn = 0;
  int DrawOption(std::size_t option, int pointKind) const;
};

// Registers the three measurement tools with the application's registry.
void RegisterMeasureTools(YAccApp& app);

}  // namespace lumarix::frontend
