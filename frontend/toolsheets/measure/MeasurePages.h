// What the measurement tool's pages share inside the tool: the page layout,
// number formatting and reading, the lists' names, the edit pages' makers
// and the point tool's plot panel.
#pragma once
#include <memory>
#include <string>

#include "toolsheets/measure/MeasureTool.h"

namespace lumarix::frontend {

namespace msrpage {

constexpr int kPageWidth = 300, kPageHeight = 200;
constexpr int kPlotHeight = 150;

std::string Fmt(const char* format, double v);
std::string FmtI(const char* format, int v);
// "%f" and "%d" reading as the pages do: false when nothing parses.
bool ParseF(const std::string& text, float& out);
int ParseI(const std::string& text);

// "(Deg)", "(Rad)", ... for the application's angle unit.
const char* AngleUnitSuffix();

// A control row: label at (x, y), control of `width` after it.
void Row(ui::DialogTemplate& t, const char* label, ui::CtrlId id, ui::Kind kind, int x, int y, int width = 50,
         unsigned style = ui::kStyleBorder);
// An edit row with its spin button.
void SpinRow(ui::DialogTemplate& t, const char* label, ui::CtrlId id, ui::CtrlId spin, int x, int y);
void CloseButton(ui::DialogTemplate& t);
// The list holds `names`, each item's data its index.
void FillList(ui::Control& c, const char* const* names, int count);

inline constexpr const char* kDirectionNames[] = {"Horizontal", "Vertical"};

// The edit pages, each in its own file.
std::unique_ptr<YAccMeasurePage> MakePointPositionPage(YAccYMeasuFrame& frame);
std::unique_ptr<YAccMeasurePage> MakeTransitionPage(YAccYMeasuFrame& frame);
std::unique_ptr<YAccMeasurePage> MakeLinePositionPage(YAccYMeasuFrame& frame);
std::unique_ptr<YAccMeasurePage> MakeCirclePositionPage(YAccYMeasuFrame& frame);
std::unique_ptr<YAccMeasurePage> MakeFittingPage(YAccYMeasuFrame& frame);
std::unique_ptr<YAccMeasurePage> MakeResultsPage(YAccYMeasuFrame& frame);

}  // namespace msrpage

// The point tool's plot panel.
class YAccYMeasuFrame::PlotView : public ui::View {
 public:
  explicit PlotView(YAccYMeasuFrame& frame) : m_Frame(frame) {}
  void OnDraw(HDC dc) override;

 private:
  YAccYMeasuFrame& m_Frame;
};

}  // namespace lumarix::frontend
