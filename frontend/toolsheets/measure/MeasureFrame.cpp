// The measurement tool's frame: the tabbed sheet of one probe's pages, its
// window, its place in the image view's probes and its closing.
#include <algorithm>
#include <memory>
#include <string>

#include "YMeasure.h"
#include "dialogs/OperationChoices.h"
#include "docs/YAccImgDoc.h"
#include "shell/MainFrame.h"
#include "shell/YAccApp.h"
#include "toolsheets/measure/MeasurePages.h"
#include "toolsheets/measure/MeasureTool.h"

namespace lumarix::frontend {

using namespace msrctl;
using namespace msrpage;
using ui::Kind;
using namespace opchoice;

// Builds and runs the window of one measuring probe, of the point, line or circle kind, and owns
// that probe. The registered factory only constructs the frame; CreateToolWindow builds its sheet
// as a separate step. The kind, clamped into range here, picks the tabs, the measuring call and
// the document calls that attach, detach or update the slot. The page accessors give null until
// the sheet and the page exist, so refreshes that come earlier do nothing. Closing leaves the
// document first and then hands the frame's ownership to the application.
YAccYMeasuFrame::YAccYMeasuFrame(YAccApp& app, int kind, short slot, std::string name)
    : m_App(app),
      m_Kind(static_cast<MeasureKind>(std::clamp(kind, 0, kMeasureKindCount - 1))),
      m_Slot(slot),
      m_Probe(std::make_unique<YMeasure>()) {
  variableName = std::move(name);
}

// The panel must let go of the plot view, which the frame owns, before either is destroyed.
// Resetting the sheet in the body destroys the pages while the frame members they refer to still
// exist.
YAccYMeasuFrame::~YAccYMeasuFrame() {
  if (m_Sheet) {
    if (ui::Control* panel = m_Sheet->Find(kPlotPanel)) panel->SetView(nullptr);
  }
  m_Sheet.reset();
}

bool YAccYMeasuFrame::CreateToolWindow(const std::string& caption) {
  // The point kind's plot panel lies under the pages, 6 pixels in from each
  // side and 150 pixels high.
  constexpr int kPlotUnitsHigh = kPlotHeight * 8 / 13, kPlotGapUnits = 4;
  // In dialog units: 150 * 8 / 13 gives 92, so a point sheet is 200 + 20 + 92 + 4 = 316 high and
  // the other kinds are 220.
  const int sheetHigh = kPageHeight + 20 + (m_Kind == MeasureKind::Point ? kPlotUnitsHigh + kPlotGapUnits : 0);
  ui::DialogTemplate t{117, caption, {0, 0, kPageWidth + 8, sheetHigh}, {}};
  t.controls.push_back({kSheetTabs, Kind::Tab, "", {0, 0, kPageWidth + 8, kPageHeight + 20}});
  if (m_Kind == MeasureKind::Point) {
    t.controls.push_back(
        {kPlotPanel, Kind::Raster, "", {4, kPageHeight + 20, kPageWidth, kPlotUnitsHigh}, ui::kStyleBorder});
  }
  ui::Control& tabs = BeginSheet(std::move(t)).Ctrl(kSheetTabs);
  tabs.AddPage("Source Image", [this]() -> std::unique_ptr<ui::Form> {
    auto page = std::make_unique<YAccMeasureSourcePage>(m_App, *this);
    page->SetCloseHandler([this] { OnClose(); });
    page->notifiedByOwner = true;
    return page;
  });
  using Maker = std::unique_ptr<YAccMeasurePage> (*)(YAccYMeasuFrame&);
  // The stored maker captures the frame and the function pointer by value. The tabs reference
  // belongs to the outer lambda alone, so nothing local outlives this call.
  auto add = [this, &tabs](const char* title, Maker make) {
    tabs.AddPage(title, [this, make]() -> std::unique_ptr<ui::Form> { return make(*this); });
  };
  // Tab order is relied on elsewhere: index 0 must be the source page, index 1 the position page,
  // and index 4 of the line kind the results page, as UpdateAngleUnitLabels addresses them by
  // number.
  if (m_Kind == MeasureKind::Point) {
    add("Position", MakePointPositionPage);
    add("Parameters", MakeTransitionPage);
  } else {
    add("Position", m_Kind == MeasureKind::Line ? MakeLinePositionPage : MakeCirclePositionPage);
    add("Transition Parameters", MakeTransitionPage);
    add("Fitting Parameters", MakeFittingPage);
    add("Results", MakeResultsPage);
  }
  // The source page first: it declares the probe; then every page is made
  // from the last to the first, so that the source page is shown.
  tabs.PageForm(0);
  // For a line or circle this runs 4, 3, 2, 1, 0; for a point 2, 1, 0.
  for (int i = tabs.PageCount() - 1; i >= 0; --i) tabs.SetActivePage(i);
  if (!FinishSheet()) return false;
  if (m_Kind == MeasureKind::Point) {
    ui::Control& panel = m_Sheet->Ctrl(kPlotPanel);
    // The panel's rectangle is in dialog units while the view is sized in pixels, hence the
    // conversion first.
    const RECT r = ui::DialogToPixels(panel.Rect());
    m_PlotView = std::make_unique<PlotView>(*this);
    m_PlotView->Resize(r.right - r.left, r.bottom - r.top);
    panel.SetView(m_PlotView.get());
    panel.Show(viewPlot != 0);
    // Adds 150 + 7 = 157 pixels, whether or not the plot is shown at the moment.
    m_Rect.bottom += kPlotHeight + 7;
  }
  return true;
}

// A sheet's pages live as long as the sheet: once found, a page is kept.
YAccMeasureSourcePage* YAccYMeasuFrame::SourcePage() {
  // A page that is not made yet gives null, which is not kept as an answer: the next call looks
  // again.
  if (!m_Sheet) return nullptr;
  if (m_SourcePage == nullptr) {
    m_SourcePage = dynamic_cast<YAccMeasureSourcePage*>(m_Sheet->Ctrl(kSheetTabs).PageIfMade(0));
  }
  return m_SourcePage;
}

// Index 0 is refused because the source page has another type and its own accessor. The reference
// into m_Pages lets the first successful lookup fill the slot.
YAccMeasurePage* YAccYMeasuFrame::Page(int index) {
  if (!m_Sheet || index < 1 || index >= static_cast<int>(m_Pages.size())) return nullptr;
  YAccMeasurePage*& page = m_Pages[static_cast<std::size_t>(index)];
  if (page == nullptr) page = dynamic_cast<YAccMeasurePage*>(m_Sheet->Ctrl(kSheetTabs).PageIfMade(index));
  return page;
}

void YAccYMeasuFrame::Activate() {
  Show();
  // The pointer alone does not prove that the document is still open, so it is checked with the
  // application before it is used.
  if (attachedDoc != nullptr && IsImageDocOpen(m_App, attachedDoc)) attachedDoc->SetMeasureDisplay(1);
}

void YAccYMeasuFrame::UpdateImageLists() {
  if (auto* s = SourcePage()) s->UpdateImageLists();
}
void YAccYMeasuFrame::RedrawThumbnails(const YAccImgDoc* modified) {
  if (auto* s = SourcePage()) s->RedrawThumbnails(modified);
}
void YAccYMeasuFrame::UpdateAngleUnitLabels() {
  if (auto* p = Page(1)) p->UpdateAngleUnitLabel();
  if (m_Kind == MeasureKind::Line) {
    if (auto* p = Page(4)) p->UpdateAngleUnitLabel();
  }
}

// The probe exists from construction on, but callers here get null while no document is attached.
// The pages use Live() instead and can set it up without one.
YMeasure* YAccYMeasuFrame::Probe() { return attachedDoc != nullptr ? m_Probe.get() : nullptr; }

// Measures first, so that the position fields are written from the probe as it stands after the
// measurement.
void YAccYMeasuFrame::ProbeDragged() {
  if (auto* s = SourcePage()) s->Measure();
  if (auto* p = Page(1)) p->UpdatePositionControls();
}

// The line and circle kinds' drawing options (points, tolerances, fitted
// shape); the point kind draws its measured points only.
int YAccYMeasuFrame::DrawOption(std::size_t option, int pointKind) const {
  // Options are 0 for sample points, 1 for tolerances and 2 for the fitted shape; pointKind is the
  // fixed answer for the point kind. ShowsMeasured passes 1 and is thus true for a point, while
  // the other two pass 0.
  switch (m_Kind) {
    case MeasureKind::Line: return lineDraw[option];
    case MeasureKind::Circle: return circleDraw[option];
    case MeasureKind::Point: break;
  }
  return pointKind;
}
bool YAccYMeasuFrame::ShowsSampledTolerances() { return DrawOption(1, 0) != 0; }
bool YAccYMeasuFrame::ShowsSamplePoints() { return DrawOption(0, 0) != 0; }
bool YAccYMeasuFrame::ShowsMeasured() { return DrawOption(2, 1) != 0; }

// The circle case leaves the switch and shares the final return, so that a value is returned on
// each path.
short YAccYMeasuFrame::MeasureOn(YImageBW8* image) {
  switch (m_Kind) {
    case MeasureKind::Point: return MsrFindPointAlongLine(image, m_Probe.get());
    case MeasureKind::Line: return MsrFitLine(image, m_Probe.get());
    case MeasureKind::Circle: break;
  }
  return MsrFitCircle(image, m_Probe.get());
}

// The slot number means something only together with the kind, so the attach, detach and update
// calls must all choose by m_Kind in the same way.
void YAccYMeasuFrame::AttachTo(YAccImgDoc& doc) const {
  switch (m_Kind) {
    case MeasureKind::Point: doc.AttachPointMeasure(m_Slot); break;
    case MeasureKind::Line: doc.AttachLineMeasure(m_Slot); break;
    case MeasureKind::Circle: doc.AttachCircleMeasure(m_Slot); break;
  }
}
void YAccYMeasuFrame::DetachFrom(YAccImgDoc& doc) const {
  switch (m_Kind) {
    case MeasureKind::Point: doc.DetachPointMeasure(m_Slot); break;
    case MeasureKind::Line: doc.DetachLineMeasure(m_Slot); break;
    case MeasureKind::Circle: doc.DetachCircleMeasure(m_Slot); break;
  }
}
void YAccYMeasuFrame::UpdateOn(YAccImgDoc& doc) const {
  switch (m_Kind) {
    case MeasureKind::Point: doc.UpdatePointMeasure(m_Slot); break;
    case MeasureKind::Line: doc.UpdateLineMeasure(m_Slot); break;
    case MeasureKind::Circle: doc.UpdateCircleMeasure(m_Slot); break;
  }
}


void YAccYMeasuFrame::OnClose() {
  // A second close request finds the flag set and does nothing, so the probe is detached and the
  // frame retired once.
  if (m_Closed) return;
  m_Closed = true;
  if (attachedDoc != nullptr && IsImageDocOpen(m_App, attachedDoc)) {
    DetachFrom(*attachedDoc);
  }
  Hide();
  // The frame is deleted once control has left its handlers (at the next
  // tool's creation): the close may come from one of its own buttons.
  auto& held = m_App.tools.measure[KindIndex(m_Kind)][static_cast<std::size_t>(m_Slot)];
  // Ownership moves only if the slot still holds this very frame; a different tool in the slot
  // stays untouched.
  if (held.get() == this) m_App.RetireTool(std::move(held));
  m_App.DestroyMeasureFrame(static_cast<int>(m_Kind), m_Slot);
}

// Installs the maker the application calls for a measurement tool. The index is narrowed to short
// for the slot, and an out-of-range kind is clamped by the constructor.
void RegisterMeasureTools(YAccApp& app) {
  app.toolFactories.measure = [](YAccApp& a, int kind, int index,
                                 const std::string& name) -> std::unique_ptr<YAccToolWindow> {
    return std::make_unique<YAccYMeasuFrame>(a, kind, static_cast<short>(index), name);
  };
}

}  // namespace lumarix::frontend
