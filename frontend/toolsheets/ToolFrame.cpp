// The tool-window pattern shared by the matching, finding and measuring tools.
#include "toolsheets/ToolFrame.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>

#include "MessageBox.h"
#include "YUnits.h"
#include "docs/YAccImgDoc.h"
#include "shell/MainFrame.h"
#include "shell/SmallControls.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

// Supplies what the tabbed tool windows have in common: text and field helpers, control layouts,
// result grids, don't-care painting, and the bodies of the window, frame and page base classes. A
// derived frame hands over page factories, and CreateToolWindow wraps each one so that a page's
// close request reaches Close. BeginSheet has to come before the pages are added and FinishSheet
// after it. Close asks about saving before it hides the window, because a cancelled question must
// leave the frame as it was. Updates passed on to the pages skip those not made yet.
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
  // The 64 characters hold any float in its shortest form, so the error code in r is not checked.
  std::string text(buf, r.ptr);
  // Negative zero comes out as "-0" and is recorded as plain "0".
  if (text == "-0") text = "0";
  return text;
}

std::string FolderOfPath(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  // "models/a.bga" gives "models/"; a bare file name has no separator and gives an empty string.
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string FixedText(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

bool ReadFloatField(const ui::Control& field, float& out) {
  const std::string text = field.Text();
  float v = 0;
  // Reading stops at the first character that does not fit, so "1.27 (50mil)" reads as 1.27. The
  // value goes through v, which keeps out untouched on failure.
  if (std::sscanf(text.c_str(), "%f", &v) != 1) return false;
  out = v;
  return true;
}

std::vector<ui::ControlTemplate> ToolPageControls(unsigned parts, const char* button, int pageHeight) {
  std::vector<ui::ControlTemplate> c = StandardOperationControls(parts, 8, 6, 140, pageHeight - 4);
  for (auto& t : c) {
    // Only the operation button takes the caller's caption; the other standard controls keep their
    // texts.
    if (t.id == opctl::kExecute) t.text = button;
  }
  return c;
}

void AddAreaModeControls(std::vector<ui::ControlTemplate>& c) {
  using ui::Kind;
  const char* names[] = {"Rectangle", "Square", "Ellipse", "Circle"};
  c.push_back({0, Kind::Group, "Blacken Inside", {8, 6, 140, 96}});
  c.push_back({0, Kind::Group, "Blacken Outside", {156, 6, 140, 96}});
  for (int i = 0; i < 4; ++i) {
    // Modes 1 to 4 sit in the left column at y = 18, 30, 42 and 54. Only the first radio carries
    // kStyleGroup, so both columns belong to one choice.
    c.push_back({toolctl::kAreaModeRadios[1 + i],
                 Kind::Radio,
                 names[i],
                 {16, 18 + 12 * i, 100, 10},
                 i == 0 ? ui::kStyleGroup : 0u});
    c.push_back({toolctl::kAreaModeRadios[5 + i], Kind::Radio, names[i], {164, 18 + 12 * i, 100, 10}});
  }
  // From here the modes alternate between the columns: 9 and 11 blacken inside, 10 and 12 outside.
  // The ids in kAreaModeRadios must keep that order.
  c.push_back({toolctl::kAreaModeRadios[9], Kind::Radio, "Freehand", {16, 66, 100, 10}});
  c.push_back({toolctl::kAreaModeRadios[10], Kind::Radio, "Freehand", {164, 66, 100, 10}});
  c.push_back({toolctl::kAreaModeRadios[11], Kind::Radio, "Polygon", {16, 78, 100, 10}});
  c.push_back({toolctl::kAreaModeRadios[12], Kind::Radio, "Polygon", {164, 78, 100, 10}});
}

ui::DialogTemplate ResultPageTemplate(int templateId, ui::CtrlId grid, int w, int h) {
  ui::DialogTemplate t{templateId, "Results", {0, 0, w, h}, {}};
  // For a 300 by 290 page the grid is 288 by 260 and ends at y = 266, just above the Close button
  // at y = 270.
  t.controls = {{grid, ui::Kind::Grid, "", {6, 6, w - 12, h - 30}},
                {opctl::kClose, ui::Kind::Button, "Close", {w - 58, h - 20, 50, 14}, ui::kStyleDefault}};
  return t;
}

bool ChooseModelFile(YAccApp& app, bool save, const char* filter, const char* extension, const char* folderSetting,
                     std::string& path) {
  ui::FileRequest r;
  r.save = save;
  r.filter = filter;
  r.defaultExt = extension;
  // Saving asks before replacing a file, while loading accepts only a file that exists.
  r.overwritePrompt = save;
  r.mustExist = !save;
  std::string folder;
  r.initialDir = app.GetSetting(folderSetting, folder) ? folder : DefaultImagesFolder() + "/";
  ui::FileAnswer answer;
  // An answer without a path counts as cancelled, and the caller's path keeps its old value.
  if (!ui::ChooseFile(r, &answer) || !answer.ok || answer.paths.empty()) return false;
  path = answer.paths.front();
  return true;
}

void SetUIntFilter(ui::Control& edit) {
  // The test for c below 128 comes first, so that narrowing to char cannot turn another character
  // into a digit.
  edit.SetCharFilter(
      [](ui::Control&, char32_t c) { return c < 128 && UIntEditKey(static_cast<char>(c)) == KeyVerdict::Pass; });
}

void SetResultColumns(ui::Control& grid, const std::vector<std::string>& titles) {
  ui::GridModel& g = grid.Grid();
  g.columns.clear();
  // "Angle (Deg)" has 11 characters and gets 11 * 7 + 15 = 92 pixels.
  for (const std::string& t : titles) {
    // The list font's characters are about 7 pixels wide.
    g.columns.push_back(ui::GridColumn{t, static_cast<int>(t.size()) * 7 + 15, false});
  }
  // Rows already in the grid are cut or padded to the new column count, so that each row has a
  // cell for each column.
  for (auto& row : g.cells) row.resize(titles.size());
  grid.GridChanged();
}

void FillResultRows(ui::Control& grid, std::vector<std::vector<std::string>> rows) {
  ui::GridModel& g = grid.Grid();
  // Rows are fitted to the present columns, so SetResultColumns has to run before this; with no
  // columns set, the cells would be dropped.
  for (auto& row : rows) row.resize(g.columns.size());
  // One zero per row keeps rowData as long as cells; it is sized before rows is moved away.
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
        // The centre of the pixel is tested: pixel (0, 0) is checked at (0.5, 0.5). The whole
        // image is scanned once per area.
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
  // Set last, so that code asking Initialised() during InitPage still sees an unfinished page.
  m_Initialised = true;
}

// ---- sheet window -------------------------------------------------------------

namespace {
// The sheet's window: its close box (and Escape) reach the tool's close
// instead of only hiding the window.
class SheetWindowForm : public ui::Form {
 public:
  SheetWindowForm(ui::DialogTemplate t, std::function<void()> close)
      : ui::Form(std::move(t)), m_CloseTool(std::move(close)) {}

 protected:
  void OnCancel() override { m_CloseTool(); }

 private:
  std::function<void()> m_CloseTool;
};
}  // namespace

ui::Form& YAccSheetWindow::BeginSheet(ui::DialogTemplate t) {
  // The caption is copied before t is moved into the form.
  m_Caption = t.caption;
  // The callback goes through the virtual OnSheetClose, so a derived tool's own close runs. It
  // holds this, which is sound because the window owns the sheet.
  m_Sheet = std::make_unique<SheetWindowForm>(std::move(t), [this] { OnSheetClose(); });
  return *m_Sheet;
}

bool YAccSheetWindow::FinishSheet() {
  if (!m_Sheet || !m_Sheet->Create()) {
    // A sheet that failed to create is dropped, so later null checks on m_Sheet treat the tool as
    // having no window.
    m_Sheet.reset();
    return false;
  }
  // Attached after Create, so an activation during creation does not reach the tool. Deactivation
  // is ignored.
  m_Sheet->onActivate = [this](bool active, bool byMouse) {
    if (active) OnSheetActivated(byMouse);
  };
  return true;
}

void YAccSheetWindow::Show() {
  // A sheet already on screen is not shown again, which lets YAccToolFrame::Show reach this twice
  // without harm.
  if (m_Sheet && !m_Sheet->IsShown()) m_Sheet->ShowWindow(true);
  m_Visible = true;
  ReenterWindowList();
}

void YAccSheetWindow::Hide() {
  if (m_Sheet) m_Sheet->ShowWindow(false);
  m_Visible = false;
  LeaveWindowList();
}

bool YAccSheetWindow::IsVisible() const { return m_Sheet && m_Sheet->IsShown() && m_Visible && !m_Closed; }

// ---- frame ------------------------------------------------------------------

YAccToolFrame::YAccToolFrame(YAccApp& app, int sheetTemplate, int pageWidth, int pageHeight)
    : m_App(app), m_SheetTemplate(sheetTemplate), m_PageWidth(pageWidth), m_PageHeight(pageHeight) {}

YAccToolFrame::~YAccToolFrame() {
  m_Sheet.reset();  // the pages go before the frame's state
}

bool YAccToolFrame::CreateToolWindow(const std::string& caption) {
  ui::DialogTemplate t{m_SheetTemplate, caption, {0, 0, m_PageWidth + 8, m_PageHeight + 20}, {}};
  t.controls.push_back({toolctl::kSheetTabs, ui::Kind::Tab, "", {0, 0, m_PageWidth + 8, m_PageHeight + 20}});
  ui::Control& tabs = BeginSheet(std::move(t)).Ctrl(toolctl::kSheetTabs);
  for (PageSpec& spec : MakePages()) {
    // The factory moves into the callback and runs when the tab control makes the page. Both
    // lambdas hold the frame, which therefore has to outlive its sheet.
    tabs.AddPage(spec.title, [this, make = std::move(spec.make)]() -> std::unique_ptr<ui::Form> {
      std::unique_ptr<YAccToolPage> page = make();
      page->SetCloseHandler([this] { Close(); });
      return page;
    });
  }
  // On failure the sheet is gone and the tabs reference with it, so nothing may use tabs after
  // this return.
  if (!FinishSheet()) return false;
  if (tabs.PageCount() > 1 && PreparesSecondPage()) tabs.SetActivePage(1);
  tabs.SetActivePage(0);
  return true;
}

void YAccToolFrame::Show() {
  YAccSheetWindow::Show();
  Activate();
}

void YAccToolFrame::Activate() {
  YAccSheetWindow::Show();
  OnActivated();
  if (YAccImgDoc* doc = AreaDocument()) doc->RefreshViews();
}

YAccToolPage* YAccToolFrame::Page(int index) const {
  if (!m_Sheet) return nullptr;
  // PageIfMade does not create the page, so asking for one here has no side effect; ShowPage is
  // the call that makes it.
  return dynamic_cast<YAccToolPage*>(m_Sheet->Ctrl(toolctl::kSheetTabs).PageIfMade(index));
}

bool YAccToolFrame::ShowPage(int index) { return m_Sheet && m_Sheet->Ctrl(toolctl::kSheetTabs).SetActivePage(index); }

int YAccToolFrame::ActivePage() const { return m_Sheet ? m_Sheet->Ctrl(toolctl::kSheetTabs).ActivePage() : -1; }

void YAccToolFrame::SetModified() {
  modified = 1;
  m_App.SetWorkspaceModified(1);
}

bool YAccToolFrame::Close() {
  // When the application ends without saving, only the window-list entry goes; there is no
  // question, no hiding and no OnClosed.
  if (m_App.Closing() && m_App.DoNotSave()) {
    LeaveWindowList();
    return true;
  }
  if (modified && IsVisible()) {
    const std::string question = SaveQuestion();
    if (!question.empty()) {
      const int answer =
          m_App.GetPrompts().Ask(SaveCaption(), question, platform::kMbYesNoCancel | platform::kMbIconQuestion);
      if (answer == platform::kIdCancel) return false;
      // A failed save stops the close here, before anything is hidden or cleared.
      if (answer == platform::kIdYes && !SaveModelOk()) return false;
    }
  }
  // A cancelled question leaves the frame, its window-list entry included.
  Hide();
  OnClosed();
  dontCareAreas.clear();
  return true;
}

void YAccToolFrame::RemoveDontCareAreas(bool all) {
  if (dontCareAreas.empty()) {
    // Clearing an empty list is silent; only removing a single area warns.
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
  // The sheet is checked in the loop condition, so a frame without a window does nothing.
  for (int i = 0; m_Sheet && i < m_Sheet->Ctrl(toolctl::kSheetTabs).PageCount(); ++i) {
    if (YAccToolPage* p = Page(i)) p->UpdateImageLists();
  }
}

void YAccToolFrame::RedrawThumbnails(const YAccImgDoc* modified) {
  for (int i = 0; m_Sheet && i < m_Sheet->Ctrl(toolctl::kSheetTabs).PageCount(); ++i) {
    if (YAccToolPage* p = Page(i)) p->RedrawThumbnails(modified);
  }
}

void YAccToolFrame::UpdateAngleUnitLabels() {
  for (int i = 0; m_Sheet && i < m_Sheet->Ctrl(toolctl::kSheetTabs).PageCount(); ++i) {
    if (YAccToolPage* p = Page(i)) p->UpdateAngleUnitLabels();
  }
}

}  // namespace lumarix::frontend
