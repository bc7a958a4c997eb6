/*
 * Builds the main window and keeps its controls in step with the application's model. The
 * constructor creates the four script views and fills in missing prompts; Start then builds menus,
 * bars, timers, script windows and command bindings, in an order where later steps find what
 * earlier ones made, and lets the application initialise itself last. Commands mostly change the
 * model or a document, and Refresh carries the result to the windows, menus and bars. The handlers
 * hold references to the application, the frame and the bars, so those must live as long as the
 * handlers can run.
 */
#include "shell/ShellWindows.h"

#include <cstring>
#include <ctime>

#include "shell/AppCommands.h"
#include "shell/CommandIds.h"
#include "shell/Icons.h"
#include "shell/MainFrame.h"
#include "shell/YAccApp.h"
#include "shell/ToolWindows.h"
#include "shell/YAccGrabberLink.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend {
namespace {


// The main tool bar after its first three positions: command and prompt.
struct ToolEntry {
  int command;  // 0: a separator of `width`
  int width;
  const char* prompt;
  // Marks a command that is switched on and off, so that its button can stay pressed.
  bool check;
  const char* label = "";  // the button's picture: up to two letters
  COLORREF colour = 0;     // on this ground
};
// Colours are 0x00BBGGRR: 0x8a4a1f is red 1f, green 4a and blue 8a, a dark blue.
constexpr COLORREF kFileInk = 0x8a4a1f, kViewInk = 0x2e7d32, kToolInk = 0x7b1fa2;
// The buttons are in two tables because BuildToolBars puts the zoom edit and spin controls between
// them.
constexpr ToolEntry kMainTools[] = {
    {kCmdSaveImage, 0, "Save the active image", false, "Sv", kFileInk},
    {0, 12, nullptr, false},
    {kCmdOpenImages, 0, "Open an Image", false, "Op", kFileInk},
    {kCmdNewImage, 0, "Create a new Image", false, "Im", kFileInk},
    {kCmdNewVector, 0, "Create a New Vector", false, "Ve", kFileInk},
    {kCmdNewKernel, 0, "Create a new Kernel", false, "Kn", kFileInk},
    {0, 12, nullptr, false},
    {kCmdZoom, 0, "Zoom in Image", true, "Zm", kViewInk},
    {0, 5, nullptr, false},
};
constexpr ToolEntry kMainToolsAfterZoom[] = {
    {0, 5, nullptr, false},
    {kCmdGrid, 0, "Show a Grid", true, "Gr", kViewInk},
    {0, 0, nullptr, false},
    {kCmdImageInfo, 0, "Get Information about Current Image", false, "i", kViewInk},
    {0, 12, nullptr, false},
    {kCmdNewObjectTool, 0, "Create a new Blob tool", false, "Bl", kToolInk},
    {kCmdNewPointMeasure, 0, "Create a new Point measurement tool", false, "Pt", kToolInk},
    {kCmdNewLineMeasure, 0, "Create a new Line measurement tool", false, "Ln", kToolInk},
    {kCmdNewCircleMeasure, 0, "Create a new Circle measurement tool", false, "Ci", kToolInk},
    {kCmdNewOcrTool, 0, "Create a new OCR tool", false, "OR", kToolInk},
    {kCmdNewMatchTool, 0, "Create a new Match tool", false, "Ma", kToolInk},
    {kCmdNewFindTool, 0, "Create a new Find tool", false, "Fi", kToolInk},
    {kCmdNewColorLookup, 0, "Create a new Color Lookup Table", false, "LU", kToolInk},
    {kCmdNewOcvTool, 0, "Create a new OCV tool", false, "OV", kToolInk},
    {kCmdNewMatrixCodeTool, 0, "Create a new Matrix Code tool", false, "MC", kToolInk},
    {kCmdNewBgaTool, 0, "Create a new BGA tool", false, "BG", kToolInk},
};

// A button's picture: its letters in white on a rounded ground, RGB top-down.
std::vector<std::uint8_t> ToolImage(int size, const char* label, COLORREF ground) {
  // Starts as a plain light grey picture, which is also the answer when no raster can be made or
  // read.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size) * size * 3, 0xF0);
  HDC dc = platform::CreateRasterDC(size, size, 24);
  if (!dc) return rgb;
  HBRUSH fill = CreateSolidBrush(0xF0F0F0);
  HGDIOBJ oldBrush = SelectObject(dc, fill);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  // With the null pen GDI fills one pixel less to the right and below, so size + 1 covers the
  // whole square. The coloured rectangle that follows, from 1 to size, leaves a one pixel margin
  // all round.
  Rectangle(dc, 0, 0, size + 1, size + 1);
  HBRUSH ink = CreateSolidBrush(ground);
  SelectObject(dc, ink);
  Rectangle(dc, 1, 1, size, size);
  // The old pen and brush go back first, since GDI objects should not be deleted while a device
  // context has them selected.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(fill);
  DeleteObject(ink);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0xFFFFFF);
  const int n = static_cast<int>(std::strlen(label));
  // Centres the label: two letters 6 pixels wide in a 16 pixel button start at (16 - 12) / 2 = 2.
  TextOutA(dc, (size - n * platform::FontCharWidth()) / 2, (size - platform::FontHeight()) / 2, label, n);
  int w = 0, h = 0, stride = 0, bpp = 0;
  if (const unsigned char* bits = platform::RasterBits(dc, &w, &h, &stride, &bpp); bits && bpp == 24) {
    for (int y = 0; y < size && y < h; ++y) {
      for (int x = 0; x < size && x < w; ++x) {
        const unsigned char* px = bits + static_cast<std::ptrdiff_t>(y) * stride + x * 3;
        std::uint8_t* out = &rgb[(static_cast<std::size_t>(y) * size + x) * 3];
        // The raster holds blue, green, red and the tool bar picture red, green, blue, so the
        // outer two bytes change places.
        out[0] = px[2], out[1] = px[1], out[2] = px[0];
      }
    }
  }
  DeleteDC(dc);
  return rgb;
}

void AddTools(ui::ToolBar& bar, const ToolEntry* first, const ToolEntry* last) {
  for (const ToolEntry* t = first; t != last; ++t) {
    if (t->command == 0) {
      bar.AddSeparator(t->width);
      continue;
    }
    // The command's picture; its letters where it has none.
    int image = -1;
    // Ready-made icons are asked for only when the bar's pictures are 16 pixels; at other sizes
    // the letters are drawn.
    std::vector<std::uint8_t> icon = bar.imageSize == 16 ? ToolBarIcon(t->command) : std::vector<std::uint8_t>{};
    if (!icon.empty() || *t->label) {
      bar.images.push_back(!icon.empty() ? std::move(icon) : ToolImage(bar.imageSize, t->label, t->colour));
      // A button refers to its picture by position in the bar's list, so the picture is added
      // first; -1 stands for no picture.
      image = static_cast<int>(bar.images.size()) - 1;
    }
    bar.AddButton(t->command, t->prompt, t->prompt, image, t->check);
  }
}

std::string FormatNow(const char* format) {
  const platform::LocalTime t = platform::GetLocalTime();
  std::tm tm{};
  // A tm counts years from 1900 and months from 0, so the year 2000 is stored as 100 and March as
  // 2.
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  std::mktime(&tm);  // fills the weekday
  char buf[96];
  // strftime returns 0 when the text does not fit, and the result is then an empty string.
  const std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

// A status pane wide enough for `chars` characters of the desktop's font
// (wider than the built-in one).
int PaneWidth(std::size_t chars) { return static_cast<int>(chars) * 8 + 24; }

// Binds a status pane to the local time in `format`, sized to its text.
void BindTimePane(ui::MainFrame& frame, ui::CommandTable& table, int id, const char* format) {
  // The handler keeps the format pointer and not a copy of the text, so pass a string literal or
  // something that lives as long.
  table.OnUpdate(id, [&frame, id, format](ui::CmdUI& cmd) {
    const std::string text = FormatNow(format);
    cmd.SetText(text);
    // The index is looked up on each update and is negative when the status bar has no such pane.
    const int index = frame.Status().CommandToIndex(id);
    if (index >= 0) frame.Status().SetPaneWidth(index, PaneWidth(text.size()));
  });
}

}  // namespace

ShellWindows::ShellWindows(YAccApp& app) : m_App(app) {
  // The BGA model document's window goes into this frame.
  app.documentFrame = &m_Frame;
  for (int i = 0; i < 4; ++i) {
    // The views come in the order C++ declarations, C++ operations, Visual Basic declarations,
    // Visual Basic operations.
    ScriptDocument& doc = i < 2 ? static_cast<ScriptDocument&>(app.CppScript()) : app.VbScript();
    m_Views[i] = std::make_unique<YAccScriptView>(i % 2 == 0 ? doc.Declarations() : doc.Operations());
  }
  Prompts& prompts = app.MutablePrompts();
  // Only prompts that are still empty are filled in, so a caller that set its own before this
  // constructor keeps them.
  if (!prompts.messageBox) {
    prompts.messageBox = [](const std::string& caption, const std::string& text, unsigned style) {
      return platform::ShowMessage(caption.c_str(), text.c_str(), style);
    };
  }
  if (!prompts.saveFile) {
    prompts.saveFile = [](const SaveFileRequest& r) -> std::optional<std::string> {
      ui::FileRequest req;
      req.save = true;
      req.title = "Save As";
      // The one filter string serves as both halves of the pair: "*.txt" becomes "*.txt|*.txt".
      req.filter = r.filter + "|" + r.filter;
      req.defaultExt = r.defaultExtension;
      req.fileName = r.initialName;
      req.overwritePrompt = r.askOverwrite;
      req.maxChars = 4096;
      ui::FileAnswer answer;
      // A dialog that fails, is cancelled or names no file gives no value, so the caller has a
      // single case to check.
      if (!ui::ChooseFile(req, &answer) || !answer.ok || answer.paths.empty()) return std::nullopt;
      return answer.paths.front();
    };
  }
}

ShellWindows::~ShellWindows() {
  // The document windows were created with a reference to the frame, so they go while it still
  // exists.
  m_Documents.reset();
  // Cleared only while it still points here, so that a frame set later by someone else is left in
  // place.
  if (m_App.documentFrame == &m_Frame) m_App.documentFrame = nullptr;
  // The timer callbacks capture this object and must not fire once it is gone.
  ui::KillTimers(&m_Frame);
}

bool ShellWindows::Start(const StartOptions& options) {
  m_Frame.SetTitle("OrvaAccess");
  m_Frame.maximized = true;
  BuildMenus();
  RegisterButtonPictures();
  BuildToolBars();
  BuildDialogBars();
  BuildStatusBar();
  CMainFrame& model = m_App.MainFrame();
  // The model is handed two functions to start and stop timers, so it needs no knowledge of the
  // frame. Its timer id is used unchanged as the key for both.
  model.OnCreate(
      [this](int id, int ms, std::function<void()> tick) {
        ui::SetTimer(&m_Frame, static_cast<std::uintptr_t>(id), static_cast<std::uint32_t>(ms),
                     [this, tick](std::uintptr_t) {
                       // The tick runs first, then the status panes are updated, which also moves
                       // the clock on while no command is given.
                       tick();
                       m_Frame.UpdateStatusPanes();
                     });
      },
      [this](int id) { ui::KillTimer(&m_Frame, static_cast<std::uintptr_t>(id)); });
  BuildScriptWindows();
  // The factory is optional. Without it m_Documents stays null, and the places that use it test
  // for that.
  if (m_App.toolFactories.documentWindows) m_Documents = m_App.toolFactories.documentWindows(m_App, m_Frame);
  BindCommands();
  // This comes after the windows and command tables are ready. When it fails, Start returns
  // without a first Refresh.
  if (!m_App.InitInstance(options)) return false;
  Refresh();
  return true;
}

void ShellWindows::BuildMenus() {
  BuildApplicationMenu(m_Frame.MenuBar(), false);
  m_Frame.accelerators.entries = ApplicationAccelerators();
}

void ShellWindows::BuildToolBars() {
  ui::ToolBar& main = m_Frame.AddToolBar(kCmdMainToolbar, "OrvaAcess Main ToolBar");
  AddTools(main, std::begin(kMainTools), std::end(kMainTools));
  ui::Control& zoom =
      main.AddControl({kZoomEdit, ui::Kind::Edit, "1:1", {0, 0, 30, 12}, ui::kStyleCenter | ui::kStyleBorder}, 45);
  zoom.SetCharFilter([](ui::Control&, char32_t) { return false; });  // display only
  ui::Control& spin = main.AddControl({kZoomSpin, ui::Kind::Spin, "", {0, 0, 12, 12}, ui::kStyleNoThousands}, 20);
  spin.SetRange(-5, 5);
  // The spin starts at 0, the middle of its range, to go with the edit's initial 1:1.
  spin.SetPos(0);
  AddTools(main, std::begin(kMainToolsAfterZoom), std::end(kMainToolsAfterZoom));

  ui::ToolBar& grab = m_Frame.AddToolBar(kCmdGrabToolbar, "Skarnel ToolBar");
  grab.AddControl({kBoardList, ui::Kind::Combo, "", {0, 0, 100, 70}, ui::kStyleDropDownList}, 160);
  grab.AddSeparator(12);
  grab.AddControl({kImageList, ui::Kind::Combo, "", {0, 0, 100, 70}, ui::kStyleDropDownList}, 160);
  grab.AddSeparator(12);
  const ToolEntry grabTools[] = {{kCmdGrabTransfer, 0, "Transfer the grabbed image", false, "Tr", kViewInk},
                                 {kCmdGrab, 0, "Grab an image", false, "Gb", kViewInk}};
  AddTools(grab, std::begin(grabTools), std::end(grabTools));
  grab.Show(false);  // shown while the grab program answers
}

void ShellWindows::BuildDialogBars() {
  // Captions have id 0 because nothing looks them up; the controls with ids are the ones Refresh
  // fills in from the model.
  m_ExecBar = std::make_unique<ui::Form>(
      ui::DialogTemplate{kExecTimeBarTemplate,
                         "Execution Time ToolBar",
                         {0, 0, 330, 14},
                         {{0, ui::Kind::Static, "Oper.", {4, 3, 22, 8}},
                          {kExecName, ui::Kind::Static, "", {28, 3, 150, 8}, ui::kStyleBorder},
                          {0, ui::Kind::Static, "Execution time", {184, 3, 52, 8}},
                          {kExecTime, ui::Kind::Static, "", {238, 3, 40, 8}, ui::kStyleBorder | ui::kStyleRight},
                          {kExecUnit, ui::Kind::Static, "microsec.", {282, 3, 40, 8}}},
                         "Sans",
                         8,
                         true});
  m_ColorBar = std::make_unique<ui::Form>(
      ui::DialogTemplate{kColorBarTemplate,
                         "Color ToolBar",
                         {0, 0, 300, 14},
                         {{0, ui::Kind::Static, "X", {4, 3, 8, 8}},
                          {kColorX, ui::Kind::Edit, "", {14, 1, 26, 12}, ui::kStyleReadOnly},
                          {0, ui::Kind::Static, "Y", {44, 3, 8, 8}},
                          {kColorY, ui::Kind::Edit, "", {54, 1, 26, 12}, ui::kStyleReadOnly},
                          {kColorLabel, ui::Kind::Static, "RGB", {84, 3, 18, 8}},
                          {kColorValue, ui::Kind::Edit, "", {104, 1, 70, 12}, ui::kStyleReadOnly},
                          {kColorSystem, ui::Kind::Combo, "", {178, 1, 40, 80}, ui::kStyleDropDownList},
                          {kColorConverted, ui::Kind::Edit, "", {222, 1, 74, 12}, ui::kStyleReadOnly}},
                         "Sans",
                         8,
                         true});
  m_ExecBar->Create();
  m_ColorBar->Create();
  m_ExecBar->ShowWindow(true);
  m_ColorBar->ShowWindow(true);
  // The frame gets plain pointers while the unique_ptr members stay the owners.
  m_Frame.AddDialogBar(m_ExecBar.get());
  m_Frame.AddDialogBar(m_ColorBar.get());
}

void ShellWindows::BuildStatusBar() {
  // Widths come from a character count: 28 characters give 28 * 8 + 24 = 248 pixels. The date and
  // time panes have command ids, by which BindTimePane finds them and fits them to their text.
  m_Frame.Status().SetPanes({{0, "Ready", -1},
                             {0, "CAP", PaneWidth(4)},
                             {0, "NUM", PaneWidth(4)},
                             {0, "SCRL", PaneWidth(4)},
                             {kCmdDatePane, "Date", PaneWidth(28)},
                             {kCmdTimePane, "Time", PaneWidth(5)}});
}

void ShellWindows::BuildScriptWindows() {
  const SIZE client = m_Frame.ClientSize();
  // The two script windows stand side by side in the upper two thirds: a client area of 1000 by
  // 600 gives each 498 by 400, with the Visual Basic one starting at x = 498.
  const int width = client.cx / 2 - 2;
  const int height = client.cy / 3 * 2;
  struct {
    ScriptDocument* doc;
    // Points at the member that receives the new child frame, so one loop body can serve both
    // languages.
    ui::ChildFrame** window;
    bool vb;
  } windows[] = {{&m_App.CppScript(), &m_CppWindow, false}, {&m_App.VbScript(), &m_VbWindow, true}};
  for (auto& w : windows) {
    ui::ChildFrame& child = m_Frame.AddChild(w.vb ? "Script VB" : "Script C++", w.doc);
    const int x = w.vb ? client.cx / 2 - 2 : 0;
    child.SetRect(RECT{x, 0, x + width, height});
    // Declarations go in the upper pane and operations in the lower; the row height set below
    // gives the upper one half of the window.
    child.SetPanes(2, 1, {&View(w.vb, false), &View(w.vb, true)});
    BindScriptPanes(child, *w.doc, w.vb);
    child.SetRowHeight(0, height / 2);
    // Copied because the handler outlives the local table that w refers to.
    const bool vb = w.vb;
    // Closing a script window only hides it.
    child.onClose = [this, vb](ui::ChildFrame& c) {
      // The model has to know as well, since Refresh shows any script window that the model does
      // not mark as hidden.
      m_App.MainFrame().HideScriptWindow(vb);
      c.Show(false);
      return false;
    };
    BindScriptCommands(child, *w.doc);
    *w.window = &child;
  }
  m_Frame.Activate(m_CppWindow);  // the C++ script comes first, as its template does
}

void ShellWindows::BindScriptPanes(ui::ChildFrame& window, ScriptDocument& doc, bool vb) {
  for (bool operations : {false, true}) {
    YAccScriptView& view = View(vb, operations);
    // Remembers for each window which pane last had the focus, 0 for declarations and 1 for
    // operations. Copy and paste use it through FocusedPane to find the pane to act on.
    view.onFocus = [this, vb, operations] { m_FocusedPane[vb ? 1 : 0] = operations ? 1 : 0; };
    // The pane's menu acts on this window and this pane.
    view.onCommand = [this, &window, vb, operations](int command) {
      // The pane is recorded and its window activated before the command is sent, because the
      // command handlers depend on both.
      m_FocusedPane[vb ? 1 : 0] = operations ? 1 : 0;
      if (m_Frame.Active() != &window) m_Frame.Activate(&window);
      m_Frame.Command(command);
      Refresh();
    };
    // Each dropped file opens as an image document, after its name is asked.
    view.onDropFiles = [this](const std::vector<std::string>& paths) {
      for (const std::string& path : paths) m_App.OpenDocumentFile(path);
      Refresh();
    };
  }
  // Both panes of a script share the document's font, so one listener passes a change to the two
  // views. The calls after it apply the current font without waiting for a change.
  doc.SetFontListener([this, vb](const PaneFont& font) {
    View(vb, false).SetFont(font);
    View(vb, true).SetFont(font);
  });
  View(vb, false).SetFont(doc.Font());
  View(vb, true).SetFont(doc.Font());
}

YAccScriptView& ShellWindows::FocusedPane(bool vb) { return View(vb, m_FocusedPane[vb ? 1 : 0] != 0); }

void ShellWindows::BindScriptCommands(ui::ChildFrame& window, ScriptDocument& doc) {
  window.commands.On(kCmdChangeFont, [&doc] {
    ui::FontChoice font;
    font.face = doc.Font().face;
    // The chooser works in tenths of a point: 10 points go in as 100. On the way back the division
    // drops any fraction, so 105 becomes 10.
    font.pointTenths = doc.Font().points * 10;
    font.weight = doc.Font().weight;
    font.italic = doc.Font().italic != 0;
    font.charSet = doc.Font().charset;
    // A cancelled dialog leaves the document's font as it was.
    if (!ui::ChooseFont(&font)) return;
    doc.ChangeFont({font.face, font.pointTenths / 10, font.charSet, font.italic ? 1 : 0, font.weight});
  });
  window.commands.On(kCmdClearScript, [&doc] { doc.OnClear(); });
  window.commands.On(kCmdSaveScript, [&doc] { doc.OnSaveScript(); });
  window.commands.On(kCmdSaveImage, [&doc] { doc.OnSaveScript(); });  // Ctrl+S in a script window
  window.commands.On(kCmdSaveScriptAs, [&doc] { doc.SaveScriptAs(); });
  // Cut leaves the script text unchanged and only answers with a beep.
  window.commands.On(kCmdCut, [] { ui::MessageBeep(platform::kMbIconExclamation); });
  // The handlers need to know which window they serve, and the document's address tells the two
  // scripts apart.
  const bool vb = &doc == static_cast<ScriptDocument*>(&m_App.VbScript());
  window.commands.On(kCmdCopy, [this, vb] { FocusedPane(vb).Copy(); });
  window.commands.OnUpdate(kCmdCopy, [this, vb](ui::CmdUI& c) {
    // Equal start and end mean an empty selection, with nothing to copy.
    c.Enable(FocusedPane(vb).SelectionStart() != FocusedPane(vb).SelectionEnd());
  });
  window.commands.On(kCmdPasteAsNewImage, [this, vb] {
    // The hook may be unset, in which case the command only refreshes. It is given the pane here,
    // while the frame's own handler gives it the frame.
    if (m_App.hooks.pasteAsNewImage) m_App.hooks.pasteAsNewImage(m_App, &FocusedPane(vb));
    Refresh();
  });
  window.commands.OnUpdate(kCmdPasteAsNewImage, [this](ui::CmdUI& c) { c.Enable(CanPasteAsNewImage()); });
}

bool ShellWindows::CanPasteAsNewImage() const {
  // Without the hook there is no way to ask about the clipboard, and the command stays disabled.
  return m_App.hooks.clipboardHasBitmap && m_App.hooks.clipboardHasBitmap();
}

void ShellWindows::BindCommands() {
  BindApplicationCommands(m_App, m_AppCommands);
  m_Frame.appCommands = &m_AppCommands;
  CMainFrame& model = m_App.MainFrame();
  ui::CommandTable& t = m_Frame.commands;
  auto toggleBar = [this](int id) {
    if (ui::ToolBar* bar = m_Frame.FindToolBar(id)) bar->Show(!bar->IsVisible());
  };
  t.On(kCmdMainToolbar, [this, toggleBar, &model] {
    toggleBar(kCmdMainToolbar);
    // The toggle comes first, so the model records the bar's new state and not the old one.
    model.mainToolbarShown = m_Frame.FindToolBar(kCmdMainToolbar)->IsVisible() ? 1 : 0;
  });
  t.OnUpdate(kCmdMainToolbar, [this](ui::CmdUI& c) { c.SetCheck(m_Frame.FindToolBar(kCmdMainToolbar)->IsVisible()); });
  t.On(kCmdGrabToolbar, [this, &model] {
    if (!model.grabAvailable) {
      // With no grab program available the command explains itself and leaves the user's wish
      // unchanged.
      m_App.GetPrompts().Ask("Unable to show Skarnel Toolbar", "Please start a Skarnel OrvaGrab !",
                             platform::kMbOk | platform::kMbIconInformation);
      return;
    }
    // Only the wish is changed here. Refresh shows the bar when it is wanted and the grab program
    // is available, so the wish survives while the program is away.
    model.grabToolbarWanted = !model.grabToolbarWanted;
  });
  t.OnUpdate(kCmdGrabToolbar, [this](ui::CmdUI& c) {
    const ui::ToolBar* bar = m_Frame.FindToolBar(kCmdGrabToolbar);
    c.SetCheck(bar && bar->IsVisible());
  });
  t.On(kCmdStatusBar, [this] { m_Frame.Status().Show(!m_Frame.Status().IsVisible()); });
  t.OnUpdate(kCmdStatusBar, [this](ui::CmdUI& c) { c.SetCheck(m_Frame.Status().IsVisible()); });
  for (auto [id, form] : {std::pair{kCmdExecTimeBar, m_ExecBar.get()}, std::pair{kCmdColorBar, m_ColorBar.get()}}) {
    // The pointer is read now and copied into both handlers, so BuildDialogBars must already have
    // created the forms.
    ui::Form* f = form;
    t.On(id, [f] { f->ShowWindow(!f->IsShown()); });
    t.OnUpdate(id, [f](ui::CmdUI& c) { c.SetCheck(f->IsShown()); });
  }
  for (int id : {kCmdCppScript, kCmdVbScript}) {
    t.On(id, [this, id, &model] {
      // The model switches its hidden flag, then Refresh makes the window follow it.
      model.ToggleScriptWindow(id);
      Refresh();
    });
    t.OnUpdate(id, [id, &model](ui::CmdUI& c) {
      c.SetCheck(id == kCmdCppScript ? !model.cppScriptHidden : !model.vbScriptHidden);
    });
  }
  // Tabbed windows cannot be cascaded or tiled: the commands are there and do nothing.
  t.On(kCmdWindowCascade, [this] { m_Frame.Cascade(); });
  t.On(kCmdWindowTile, [this] { m_Frame.Tile(); });
  // Paste As New Image with no image window active (the script windows
  // handle it themselves while one of them is active).
  t.On(kCmdPasteAsNewImage, [this] {
    if (m_App.hooks.pasteAsNewImage) m_App.hooks.pasteAsNewImage(m_App, &m_Frame);
    Refresh();
  });
  t.OnUpdate(kCmdPasteAsNewImage, [this](ui::CmdUI& c) { c.Enable(CanPasteAsNewImage()); });
  // The Window menu's tool entries bring their tool window forward.
  t.OnRange(kCmdWindowListFirst, kCmdWindowListFirst + CMainFrame::kMaxWindows - 1, [this](int id) {
    // A key of 0 means that the entry has no tool window, and the command is ignored.
    if (const std::intptr_t key = m_App.MainFrame().KeyOfCommand(id)) m_App.ActivateToolWindow(key);
  });
  t.On(kCmdExit, [this] { m_Frame.Close(); });
  // The assistant's check mark and the grab toolbar's commands.
  t.OnUpdate(kCmdAssistant, [this](ui::CmdUI& c) {
    const YAccToolWindow* assistant = m_App.tools.Get(ToolSlot::Assistant);
    c.SetCheck(assistant && assistant->IsVisible());
  });
  BindGrabCommands();
  BindTimePane(m_Frame, t, kCmdDatePane, "%a, %d %B %Y");
  BindTimePane(m_Frame, t, kCmdTimePane, "%H:%M");
  // The model decides whether the frame may close.
  m_Frame.onClose = [this, &model] { return model.OnClose(); };
  // Lists the command tables of the active window: those of its document view first, then its own.
  // The list is made anew on each call because the active window changes.
  m_Frame.childChain = [this](ui::ChildFrame* active) {
    std::vector<const ui::CommandTable*> chain;
    if (m_Documents) chain = m_Documents->ViewCommands(active);
    if (active) chain.push_back(&active->commands);
    return chain;
  };
}

void ShellWindows::BindGrabCommands() {
  ui::ToolBar* bar = m_Frame.FindToolBar(kCmdGrabToolbar);
  if (!bar) return;
  YAccGrabberLink& link = m_App.GrabLink();
  ui::Form& strip = bar->Strip();
  // The link works on the bar's own controls, so the bar must have been built, with both its
  // lists, before this runs.
  link.AttachToolbar(&strip);
  strip.On(kBoardList, ui::Notice::SelChanged, [&link](ui::Event&) { link.OnBoardSelected(); });
  strip.On(kImageList, ui::Notice::SelChanged, [&link](ui::Event&) { link.OnImageSelected(); });
  strip.On(kImageList, ui::Notice::DropDown, [&link](ui::Event&) { link.OnImageListDropDown(); });
  ui::CommandTable& t = m_Frame.commands;
  t.On(kCmdGrabTransfer, [&link] { link.Transfer(); });
  t.OnUpdate(kCmdGrabTransfer, [&link, &strip](ui::CmdUI& c) {
    const bool on = link.Available();
    c.Enable(on);
    // The update handler of the transfer button also keeps the lists in step with the link. The
    // board list follows it both ways, while the image list is only switched off here and never
    // on.
    strip.Ctrl(kBoardList).Enable(on);
    if (!on) strip.Ctrl(kImageList).Enable(false);
  });
  t.On(kCmdGrab, [&link] { link.GrabCommand(); });
  // Grab stays enabled whether or not the link is available, unlike Transfer.
  t.OnUpdate(kCmdGrab, [](ui::CmdUI& c) { c.Enable(true); });
}

void ShellWindows::RefreshWindowMenu() {
  ui::Menu* window = m_Frame.MenuBar().FindPopupStartingWith(kCmdWindowCascade);
  if (!window) return;
  for (int id = kCmdWindowListSeparator; id < kCmdWindowListFirst + CMainFrame::kMaxWindows; ++id) {
    // Each id is deleted until none is left, so entries from earlier calls cannot pile up. The
    // loop begins at the separator's id and runs up to the last window's.
    while (window->DeleteById(id)) {
    }
  }
  // New entries go in after the menu's first two items, and counting up keeps the model's order:
  // the first lands at 2, the next at 3.
  std::size_t at = 2;
  for (const auto& [id, name] : m_App.MainFrame().WindowMenuEntries()) {
    if (id == kCmdWindowListSeparator) {
      window->InsertSeparator(at++, id);
    } else {
      window->Insert(at++, id, name);
    }
  }
}

// Copies the model's state to the frame. It can be called after any command, because most controls
// are touched only when they differ from the model.
void ShellWindows::Refresh() {
  // The document windows are synchronised first, since the choice of menu below asks which image
  // view is active.
  if (m_Documents) m_Documents->Sync();
  CMainFrame& model = m_App.MainFrame();
  const YAccExecTimeBar& exec = model.ExecTimeBar();
  auto set = [](ui::Form& f, int id, const std::string& text) {
    // Text is set only when it differs, so a refresh without news leaves the control alone.
    if (f.Ctrl(id).Text() != text) f.Ctrl(id).SetText(text);
  };
  set(*m_ExecBar, kExecName, exec.Name());
  set(*m_ExecBar, kExecTime, exec.Time());
  set(*m_ExecBar, kExecUnit, exec.Unit());
  const YAccColorBar& colour = model.ColorBar();
  ui::Control& systems = m_ColorBar->Ctrl(kColorSystem);
  // The list is filled only while it is empty, and the selection is set only then, so later
  // refreshes do not disturb what the user has chosen.
  if (systems.ItemCount() == 0) {
    for (const std::string& s : colour.Systems()) systems.AddItem(s);
    systems.SetSel(colour.GetColorSystem());
  }
  set(*m_ColorBar, kColorX, colour.X());
  set(*m_ColorBar, kColorY, colour.Y());
  set(*m_ColorBar, kColorLabel, colour.Label());
  set(*m_ColorBar, kColorValue, colour.Value());
  set(*m_ColorBar, kColorConverted, colour.Converted());
  // An empty model text is not copied, so the pane keeps what it shows, such as the initial Ready.
  if (m_Frame.Status().PaneText(0) != model.StatusText() && !model.StatusText().empty()) {
    m_Frame.Status().SetText(model.StatusText());
  }
  // Visible equal to hidden means that window and model disagree: a visible window marked hidden
  // is hidden, and an invisible one not marked is shown.
  if (m_CppWindow && m_CppWindow->IsVisible() == model.cppScriptHidden) m_CppWindow->Show(!model.cppScriptHidden);
  if (m_VbWindow && m_VbWindow->IsVisible() == model.vbScriptHidden) m_VbWindow->Show(!model.vbScriptHidden);
  if (ui::ToolBar* grab = m_Frame.FindToolBar(kCmdGrabToolbar)) {
    const bool shown = model.grabAvailable && model.grabToolbarWanted;
    if (grab->IsVisible() != shown) grab->Show(shown);
  }
  // The menu bar is the active window's: an image window's carries the
  // image commands (Load, Save, 3D Rendering, ...), any other the default.
  const bool imageMenu = m_Documents && m_Documents->ActiveImageView();
  // The menu bar is rebuilt only when the kind of active window changes, and not on every refresh.
  if (imageMenu != m_ImageMenu) {
    m_ImageMenu = imageMenu;
    m_Frame.MenuBar().Clear();
    BuildApplicationMenu(m_Frame.MenuBar(), imageMenu);
  }
  // These steps come after a possible rebuild, which starts from an empty bar and would lose the
  // window list and the recent files.
  RefreshWindowMenu();
  ShowRecentFiles(m_Frame.MenuBar(), m_App.RecentFiles());
  m_Frame.UpdateMenus();
  m_Frame.UpdateStatusPanes();
}

}  // namespace lumarix::frontend
