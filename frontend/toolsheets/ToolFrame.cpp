// The tool-window pattern shared by the matching, finding and measuring tools.
#include "toolsheets/ToolFrame.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "MessageBox.h"
#include "YUnits.h"
#include "docs/YAccImgDoc.h"
#include "shell/MainFrame.h"
#include "shell/SmallControls.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

std::string AngleUnitTitle() {
  switch (YGetAngleUnit()) {
    case Y_ANGLE_UNIT_REVOLUTIONS: return "Angle (Rev)";
    case Y_ANGLE_UNIT_RADIANS: return "Angle (Rad)";
    case Y_ANGLE_UNIT_GRADES: return "Angle (Grad)";
    default: return "Angle (Deg)";
  }
}

std::string RoundTripText(float value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, r.ptr);
  if (text == "-0") text = "0";
  return text;
}

std::string FolderOfPath(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

void SetUIntFilter(ui::Control& edit) {
  edit.SetCharFilter([](ui::Control&, char32_t c) {
    return c < 128 && UIntEditKey(static_cast<char>(c)) == KeyVerdict::Pass;
  });
}

void SetResultColumns(ui::Control& grid, const std::vector<std::string>& titles) {
  ui::GridModel& g = grid.Grid();
  g.columns.clear();
  for (const std::string& t : titles) {
    // The dialog font's average character is about 6 pixels wide.
    g.columns.push_back(ui::GridColumn{t, static_cast<int>(t.size()) * 6 + 15, false});
  }
  for (auto& row : g.cells) row.resize(titles.size());
  grid.GridChanged();
}

void FillResultRows(ui::Control& grid, std::vector<std::vector<std::string>> rows) {
  ui::GridModel& g = grid.Grid();
  for (auto& row : rows) row.resize(g.columns.size());
  g.rowData.assign(rows.size(), 0);
  g.cells = std::move(rows);
  grid.GridChanged();
}

namespace {
template <class Image, class Value>
void PaintAreas(Image& image, const std::vector<DontCareArea>& areas, Value value) {
  const int w = image.GetWidth(), h = image.GetHeight();
  for (const DontCareArea& a : areas) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (DontCareCovers(a, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f)) {
          *image.GetImagePtr(x, y) = value;
        }
      }
    }
  }
}
}  // namespace

void PaintDontCareAreas(YImageBW8& image, const std::vector<DontCareArea>& areas, YBW8 value) {
  PaintAreas(image, areas, value);
}
void PaintDontCareAreas(YImageC24& image, const std::vector<DontCareArea>& areas, YC24 value) {
  PaintAreas(image, areas, value);
}

// ---- pages ------------------------------------------------------------------

YAccToolPage::YAccToolPage(YAccApp& app, ui::DialogTemplate t, std::string windowName, int sourceFilter)
    : YAccOperationDialog(app, std::move(t), std::move(windowName), sourceFilter, sourceFilter) {
  notifiedByOwner = true;
}

void YAccToolPage::OnInitDialog() {
  YAccOperationDialog::OnInitDialog();
  InitPage();
  m_Initialised = true;
}

// ---- frame ------------------------------------------------------------------

YAccToolFrame::YAccToolFrame(YAccApp& app, int sheetTemplate, int pageWidth, int pageHeight)
    : m_App(app), m_SheetTemplate(sheetTemplate), m_PageWidth(pageWidth), m_PageHeight(pageHeight) {}

YAccToolFrame::~YAccToolFrame() {
  if (m_App.activeToolFrame == this) m_App.activeToolFrame = nullptr;
}

bool YAccToolFrame::CreateToolWindow(const std::string& caption) {
  m_Caption = caption;
  ui::DialogTemplate t{m_SheetTemplate, caption, {0, 0, m_PageWidth + 8, m_PageHeight + 20}, {}};
  t.controls.push_back({toolctl::kSheetTabs, ui::Kind::Tab, "", {0, 0, m_PageWidth + 8, m_PageHeight + 20}});
  auto sheet = std::make_unique<ui::Form>(std::move(t));
  ui::Control& tabs = sheet->Ctrl(toolctl::kSheetTabs);
  for (PageSpec& spec : MakePages()) {
    tabs.AddPage(spec.title, [this, make = std::move(spec.make)]() -> std::unique_ptr<ui::Form> {
      std::unique_ptr<YAccToolPage> page = make();
      page->SetCloseHandler([this] { Close(); });
      return page;
    });
  }
  if (!sheet->Create()) return false;
  m_Sheet = std::move(sheet);
  if (tabs.PageCount() > 1) tabs.SetActivePage(1);
  tabs.SetActivePage(0);
  return true;
}

void YAccToolFrame::Show() {
  if (m_Sheet && !m_Sheet->IsShown()) m_Sheet->ShowWindow(true);
  m_Visible = true;
  Activate();
}

void YAccToolFrame::Hide() {
  if (m_Sheet) m_Sheet->ShowWindow(false);
  m_Visible = false;
}

bool YAccToolFrame::IsVisible() const { return m_Sheet && m_Sheet->IsShown() && m_Visible; }

void YAccToolFrame::Activate() {
  if (m_Sheet && !m_Sheet->IsShown()) m_Sheet->ShowWindow(true);
  m_Visible = true;
  m_App.activeToolFrame = this;
  OnActivated();
  if (YAccImgDoc* doc = AreaDocument()) doc->RefreshViews();
}

YAccToolPage* YAccToolFrame::Page(int index) const {
  if (!m_Sheet) return nullptr;
  return dynamic_cast<YAccToolPage*>(m_Sheet->Ctrl(toolctl::kSheetTabs).PageIfMade(index));
}

bool YAccToolFrame::ShowPage(int index) {
  return m_Sheet && m_Sheet->Ctrl(toolctl::kSheetTabs).SetActivePage(index);
}

int YAccToolFrame::ActivePage() const { return m_Sheet ? m_Sheet->Ctrl(toolctl::kSheetTabs).ActivePage() : -1; }

void YAccToolFrame::SetModified() {
  modified = 1;
  m_App.SetWorkspaceModified(1);
}

bool YAccToolFrame::Close() {
  m_App.MainFrame().RemoveFromWindowList(windowKey);
  if (m_App.closing && m_App.doNotSave) return true;
  if (modified && IsVisible()) {
    const std::string question = SaveQuestion();
    if (!question.empty()) {
      const int answer = m_App.GetPrompts().Ask(
          "Deleting YMatch Tool", question, platform::kMbYesNoCancel | platform::kMbIconQuestion);
      if (answer == platform::kIdCancel) return false;
      if (answer == platform::kIdYes) SaveModel();
    }
  }
  Hide();
  OnClosed();
  dontCareAreas.clear();
  if (m_App.activeToolFrame == this) m_App.activeToolFrame = nullptr;
  return true;
}

void YAccToolFrame::RemoveDontCareAreas(bool all) {
  if (dontCareAreas.empty()) {
    if (!all) {
      m_App.GetPrompts().Ask("OrvaAccess", "No more don't care area on image",
                             platform::kMbOk | platform::kMbIconWarning);
    }
    return;
  }
  if (all) {
    dontCareAreas.clear();
  } else {
    dontCareAreas.pop_back();
  }
  if (YAccImgDoc* doc = AreaDocument()) doc->RefreshViews();
}

void YAccToolFrame::UpdateImageLists() {
  for (int i = 0; m_Sheet && i < m_Sheet->Ctrl(toolctl::kSheetTabs).PageCount(); ++i) {
    if (YAccToolPage* p = Page(i)) p->UpdateImageLists();
  }
}

void YAccToolFrame::RedrawThumbnails() {
  for (int i = 0; m_Sheet && i < m_Sheet->Ctrl(toolctl::kSheetTabs).PageCount(); ++i) {
    if (YAccToolPage* p = Page(i)) p->RedrawThumbnails();
  }
}

void YAccToolFrame::UpdateAngleUnitLabels() {
  for (int i = 0; m_Sheet && i < m_Sheet->Ctrl(toolctl::kSheetTabs).PageCount(); ++i) {
    if (YAccToolPage* p = Page(i)) p->UpdateAngleUnitLabels();
  }
}

}  // namespace lumarix::frontend
