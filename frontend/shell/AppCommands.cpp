// The application's own commands: the image file choosers, new vectors and
// kernels, the operation dialogs and tool windows, Options, Assistant, help,
// support mail and About, and the creation operations the dialogs call when
// they need a new object. The commands that make image documents (New, Open,
// Load) are the image documents' own (docs/ImageCommands.cpp).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "Orva.h"
#include "Settings.h"
#include "shell/NewObjectDlgs.h"
#include "shell/AppCommands.h"
#include "shell/MainFrame.h"
#include "shell/YAccApp.h"

// Turns the application's command ids into actions: an id leads to a tool slot or to a fixed
// handler, and the handlers run choosers, creation dialogs, the options hook, help and support
// mail. BindApplicationCommands ties menu ids to OnCommand, which searches the tool slots before
// its own switch. The recent files live in m_RecentFiles, are kept in the settings, and reach the
// menu through ShowRecentFiles, which rewrites the run of items that BuildApplicationMenu starts
// with a placeholder. Position in the list, menu id and stored value name all follow one order, so
// a change to one needs the others.
extern char** environ;

namespace lumarix::frontend {
namespace {

// Labels and patterns alternate between the bars, and semicolons part the patterns of one entry,
// so a new file type needs both halves.
constexpr const char* kImageFilter =
    "Image Files (*.tif, *.bmp, *.jpg)|*.tif; *.bmp; *.jpg|TIFF Files (*.tif)|*.tif|BITMAP Files (*.bmp)|*.bmp|"
    "JPEG Files (*.jpg)|*.jpg|All Files (*.*)|*.*";
// Folder and names of a multiple selection; no fixed limit here.
constexpr std::size_t kMaxChosenChars = std::size_t{1} << 20;

// The folder of a path, with its final separator.
std::string FolderOf(const std::string& path) {
  // The separator stays on: "/a/b.tif" gives "/a/", and a bare file name gives an empty string.
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Runs the desktop's opener on one argument (never through a shell).
int DesktopOpen(const std::string& target) {
  const bool link = target.rfind("mailto:", 0) == 0;
  std::error_code ec;
  // A mail link is no file, so the existence test is left out for it. The 2 is the result that
  // OnHelp answers with its message.
  if (!link && !std::filesystem::exists(target, ec)) return 2;
  // posix_spawnp takes its arguments as pointers to non-const characters, hence the local copies;
  // they need to last only until the call returns.
  std::string program = "xdg-open";
  std::string argument = target;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // The opener is looked up along PATH and gets this process's environment, which it needs to find
  // the user's desktop session.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return 0;
  return 33;  // started; the opener runs on its own
}


}  // namespace

// Finds the type by loading the file into a colour image: 2 when the load leaves no error, 1 after
// any error. The whole file is read for this and the pixels are dropped, so the call costs as much
// as a load.
int ImageTypeOfFile(const std::string& path) {
  YImageC24 probe;
  short format = 0;
  YLoadImage(&probe, path.c_str(), format);
  if (YGetError() == 0) return 2;
  YOk();
  return 1;
}

void StartTiming() { YStartTiming(); }
int StopTiming() { return YStopTiming(1000000); }
// Zero counts as negative here: ApplySign(0, 5) gives -5, and ApplySign(1, 5) gives 5.
double ApplySign(int sign, double value) { return sign > 0 ? value : -value; }

// ---- image files ----------------------------------------------------------------

namespace {
// The Open chooser of image files, one file or several.
bool ChooseImageFiles(YAccApp& app, bool several, std::vector<std::string>& paths) {
  // Runs before the chooser opens, so the mark is set even when the user cancels.
  app.MarkImageListChanged();
  ui::FileRequest request;
  request.title = "Open";
  request.filter = kImageFilter;
  request.defaultExt = "TIF";
  request.mustExist = true;
  request.multiSelect = several;
  if (several) request.maxChars = kMaxChosenChars;
  if (app.TakeFirstImageChooser()) request.filterIndex = 1;
  std::string folder;
  // The fallback gets a separator added because the remembered folder is stored with one, as
  // FolderOf returns it.
  request.initialDir = app.GetLastOpenPath(folder) ? folder : DefaultImagesFolder() + "/";
  ui::FileAnswer answer;
  // On a cancel or an empty answer neither the caller's paths nor the remembered folder changes.
  // Past this test there is at least one path, which makes the front() calls here and in
  // SelectImageFile valid.
  if (!ui::ChooseFile(request, &answer) || !answer.ok || answer.paths.empty()) return false;
  paths = answer.paths;
  if (!several) paths.resize(1);
  // The chosen files' folder, with its final separator.
  app.SetLastOpenPath(FolderOf(paths.front()));
  return true;
}
}  // namespace

bool YAccApp::SelectImageFile(std::string& path) {
  std::vector<std::string> paths;
  if (!ChooseImageFiles(*this, false, paths)) return false;
  path = paths.front();
  return true;
}

bool YAccApp::SelectImageFiles(std::vector<std::string>& paths) { return ChooseImageFiles(*this, true, paths); }

// ---- the recent-file list ---------------------------------------------------------------

namespace {
constexpr const char* kRecentFileKey = "Software\\Korvana\\OrvaAccess\\Recent File List";
// Stored names count from 1 while the list counts from 0: index 0 is "File1".
std::string RecentFileValue(std::size_t i) { return "File" + std::to_string(i + 1); }
}  // namespace

void YAccApp::LoadRecentFileList() {
  namespace st = lumarix::settings;
  m_RecentFiles.clear();
  for (std::size_t i = 0; i < static_cast<std::size_t>(kMaxRecentFiles); ++i) {
    auto value = st::QueryValue(st::Hive::CurrentUser, kRecentFileKey, RecentFileValue(i));
    // Reading ends at the first gap or value of another type: with File1, File2 and File4 stored,
    // two entries are loaded.
    if (!value || value->type != st::Value::Type::Sz || value->text.empty()) break;
    m_RecentFiles.push_back(value->text);
  }
}

void YAccApp::SaveRecentFileList() {
  namespace st = lumarix::settings;
  // Goes through all the slots, not just the filled ones. With three files it writes File1 to
  // File3 and deletes the rest; otherwise entries of a longer, earlier list would come back at the
  // next load.
  for (std::size_t i = 0; i < static_cast<std::size_t>(kMaxRecentFiles); ++i) {
    if (i < m_RecentFiles.size()) {
      st::SetValue(st::Hive::CurrentUser, kRecentFileKey, RecentFileValue(i), st::Value::Sz(m_RecentFiles[i]));
    } else {
      st::DeleteValue(st::Hive::CurrentUser, kRecentFileKey, RecentFileValue(i));
    }
  }
}

void YAccApp::AddToRecentFileList(const std::string& path) {
  std::error_code ec;
  // One spelling per file keeps duplicates out: "/a/../b.tif" becomes "/b.tif". The path is tidied
  // as text, so a symbolic link and its target remain two entries.
  std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
  if (ec) full = path;
  // Erasing before inserting moves a known file to the front instead of doubling it: A, B, C with
  // C added becomes C, A, B. The cut to the maximum then drops the entry that has gone longest
  // without use.
  std::erase(m_RecentFiles, full);
  m_RecentFiles.insert(m_RecentFiles.begin(), full);
  if (m_RecentFiles.size() > static_cast<std::size_t>(kMaxRecentFiles)) m_RecentFiles.resize(kMaxRecentFiles);
  SaveRecentFileList();
}

YAccImgDoc* YAccApp::OpenRecentFile(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= m_RecentFiles.size()) return nullptr;
  // A copy, not a reference: the erase below shifts the list's elements while it compares them
  // with this string.
  const std::string path = m_RecentFiles[static_cast<std::size_t>(index)];
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    // A file that is gone leaves the list.
    GetPrompts().Ask("OrvaAccess", "Cannot open file " + path + ".", platform::kMbOk | platform::kMbIconWarning);
    std::erase(m_RecentFiles, path);
    SaveRecentFileList();
    return nullptr;
  }
  return OpenDocumentFile(path);
}

// ---- vectors and kernels ------------------------------------------------------------

YAccDocument* YAccApp::OnNewVector(int requiredType) {
  // Cancelling the dialog and having no hook for the document both return null, so a caller that
  // needs the new vector has to test the result.
  YAccNewVectorDlg dlg(*this, requiredType);
  if (dlg.DoModal() != ui::kIdOk) return nullptr;
  NewDocumentSpec spec;
  spec.name = dlg.name;
  spec.vectorType = dlg.typeCode;
  return hooks.newVectorDocument ? hooks.newVectorDocument(*this, spec) : nullptr;
}

YAccDocument* YAccApp::OnNewKernel() {
  YAccNewKernelDlg dlg(*this);
  if (dlg.DoModal() != ui::kIdOk) return nullptr;
  NewDocumentSpec spec;
  spec.name = dlg.name;
  spec.kernelWidth = static_cast<int>(dlg.width);
  spec.kernelHeight = static_cast<int>(dlg.height);
  return hooks.newKernelDocument ? hooks.newKernelDocument(*this, spec) : nullptr;
}

// Makes a kernel document without asking the user; the name and the code come from the caller, and
// the code decides the size.
YAccDocument* YAccApp::NewKernelDoc(const std::string& name, int kernelCode) {
  NewDocumentSpec spec;
  spec.name = name;
  spec.predefinedKernel = 1;
  spec.kernelCode = kernelCode;
  // The side follows from the code: 1 to 19 give 3 x 3, 20 and 21 give 5 x 5, 22 and 23 give 7 x
  // 7. Any other code leaves the spec's default width and height as they are.
  int side = 0;
  if (kernelCode >= 1 && kernelCode <= 19) side = 3;
  if (kernelCode == 20 || kernelCode == 21) side = 5;
  if (kernelCode == 22 || kernelCode == 23) side = 7;
  if (side) spec.kernelWidth = spec.kernelHeight = side;
  return hooks.newKernelDocument ? hooks.newKernelDocument(*this, spec) : nullptr;
}

// ---- Options, Assistant, help, About --------------------------------------------------

void YAccApp::OnOptions() {
  // The documents hear of the options only when the dialog hook returns true; a false result or no
  // hook ends here.
  if (!hooks.runOptionsDialog || !hooks.runOptionsDialog(*this)) return;
  for (const auto& doc : m_Documents) doc->OnOptionsChanged();
}

void YAccApp::OnAssistant() {
  YAccToolWindow* assistant = tools.Get(ToolSlot::Assistant);
  if (!assistant) return;
  if (assistant->IsVisible()) {
    // The window and its stored setting change together, so the setting holds the state the user
    // last chose.
    assistant->Hide();
    SetSetting("ShowAssistant", "NO");
  } else {
    assistant->Show();
    SetSetting("ShowAssistant", "YES");
  }
}

std::string YAccApp::GetHelpFilePath() {
  constexpr const char* kGuide = "Lumarix - User's Guide.hlp";
  const std::string images = DefaultImagesFolder();
  int major = 0, minor = 0;
  // Only the first two numbers of the version go into the key: "2.5.1" would give a key ending in
  // 2.5. Text that does not parse leaves both at 0.
  std::sscanf(YGetVersion(), "%d.%d", &major, &minor);
  char key[64];
  std::snprintf(key, sizeof key, "SOFTWARE\\Korvana\\Lumarix\\%d.%d", major, minor);
  namespace st = lumarix::settings;
  // The registered folder counts only as a non-empty string of at most 256 characters; anything
  // else falls through to the program's own location. The test for empty text also makes the
  // back() call below valid.
  if (auto root = st::QueryValue(st::Hive::LocalMachine, key, "InstallRoot");
      root && root->type == st::Value::Type::Sz && !root->text.empty() && root->text.size() <= 256) {
    std::string folder = root->text;
    if (folder.back() == '/') folder.pop_back();
    return folder + "/Help Files/" + kGuide;
  }
  // Beside the program's own folder (the current directory is left alone).
  std::error_code ec;
  // On Linux this link names the running executable. If it cannot be read, the current directory
  // stands in for the program's folder.
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  const auto folder = ec ? std::filesystem::current_path(ec) : program.parent_path();
  // One level up from the program's folder: /opt/app/bin/prog leads to /opt/app/Help Files.
  return (folder.parent_path() / "Help Files" / kGuide).lexically_normal().string();
}

void YAccApp::OnHelp() {
  const std::string path = GetHelpFilePath();
  // A hook that replaces the opener has to return 2 for a missing file as well, since that value
  // brings up the message.
  const int result = hooks.shellOpen ? hooks.shellOpen(path) : DesktopOpen(path);
  if (result == 2) GetPrompts().Ask("OrvaAccess", "Help File Not Found", platform::kMbOk);
}

void YAccApp::OnMailSupport() {
  const std::string link = std::string("mailto:") + kSupportAddress;
  if (hooks.shellOpen) {
    hooks.shellOpen(link);
  } else {
    DesktopOpen(link);
  }
}

void YAccApp::OnAppAbout() {
  YAccAboutDlg about;
  about.DoModal();
}

void YAccApp::ShowExecutionTime(std::string_view name, int microseconds) {
  MainFrame().ShowExecutionTime(name, microseconds);
}

// ---- command routing ----------------------------------------------------------------

bool YAccApp::OnCommand(int id) {
  // The slots come first, so an id that belongs to a slot never reaches the switch below. The
  // result tells the caller whether the id was handled.
  for (int i = 0; i < kToolSlotCount; ++i) {
    const ToolSlotInfo& info = SlotInfo(static_cast<ToolSlot>(i));
    if (info.command != id) continue;
    switch (info.pattern) {
      case ToolPattern::Dialog: ShowOperationDialog(info.slot); return true;
      case ToolPattern::Frame:
        // Gray threshold is a frame tool with an opening routine of its own, so it must not go
        // through the general one.
        if (info.slot == ToolSlot::GrayThreshold) {
          OnGrayThreshold();
        } else {
          ShowToolFrame(info.slot);
        }
        return true;
      case ToolPattern::NamedFrame: NewNamedTool(info.slot); return true;
      case ToolPattern::Assistant: return false;
    }
  }
  switch (id) {
    case kCmdNewImage: OnNewImage(); return true;
    case kCmdOpenImages: OnOpenImages(); return true;
    case kCmdLoadImages: OnLoadImages(); return true;
    case kCmdNewVector: OnNewVector(); return true;
    case kCmdNewKernel: OnNewKernel(); return true;
    case kCmdNewColorLookup: OnNewColorLookup(); return true;
    case kCmdNewObjectTool: OnNewObjectTool(); return true;
    case kCmdNewPointMeasure: OnNewPointMeasure(); return true;
    case kCmdNewLineMeasure: OnNewLineMeasure(); return true;
    case kCmdNewCircleMeasure: OnNewCircleMeasure(); return true;
    case kCmdNewOcrTool: OnNewOcrTool(); return true;
    case kCmdOptions: OnOptions(); return true;
    case kCmdAssistant: OnAssistant(); return true;
    case kCmdMailSupport: OnMailSupport(); return true;
    case kCmdAppAbout: OnAppAbout(); return true;
    case kCmdHelp: OnHelp(); return true;
    default: return false;
  }
}

void BindApplicationCommands(YAccApp& app, ui::CommandTable& table) {
  // The range includes both ends, hence the - 1. The offset from the first id is the index in the
  // list: first id + 2 opens the third file.
  table.OnRange(kCmdRecentFileFirst, kCmdRecentFileFirst + kMaxRecentFiles - 1,
                [&app](int id) { app.OpenRecentFile(id - kCmdRecentFileFirst); });
  table.OnUpdateRange(kCmdRecentFileFirst, kCmdRecentFileFirst + kMaxRecentFiles - 1, [&app](ui::CmdUI& c) {
    // With an empty list the test is 0 < 0 for the first id, so the placeholder item is greyed.
    c.Enable(c.id - kCmdRecentFileFirst < static_cast<int>(app.RecentFiles().size()));
  });
  for (int i = 0; i < kToolSlotCount; ++i) {
    const int id = SlotInfo(static_cast<ToolSlot>(i)).command;
    // Slots with command 0 have nothing to bind. The handlers copy the id but hold the application
    // by reference, so it must outlive the table.
    if (id) table.On(id, [&app, id] { app.OnCommand(id); });
  }
  // The same ids as the switch in OnCommand. A command added here alone would do nothing when
  // chosen, and one added there alone would not be reached through this table.
  for (int id : {kCmdNewImage, kCmdOpenImages, kCmdLoadImages, kCmdNewVector, kCmdNewKernel, kCmdNewColorLookup,
                 kCmdNewObjectTool, kCmdNewPointMeasure, kCmdNewLineMeasure, kCmdNewCircleMeasure, kCmdNewOcrTool,
                 kCmdOptions, kCmdAssistant, kCmdMailSupport, kCmdAppAbout, kCmdHelp}) {
    table.On(id, [&app, id] { app.OnCommand(id); });
  }
}

// ---- menus ----------------------------------------------------------------------------

void BuildApplicationMenu(ui::Menu& bar, bool imageWindow) {
  ui::Menu& file = bar.AppendPopup("&File");
  file.Append(kCmdSaveScript, "&Save Script");
  file.Append(kCmdSaveScriptAs, "Save Script &As...");
  file.AppendSeparator();
  file.Append(kCmdExit, "E&xit");

  ui::Menu& images = bar.AppendPopup("Ima&ges");
  images.Append(kCmdNewImage, "&New...");
  images.Append(kCmdOpenImages, "&Open...");
  images.AppendSeparator();
  images.Append(kCmdCopy, "Copy");
  // With imageWindow false the menu leaves out the items that need an image in front, such as
  // Paste here and the block from Load to 3D Rendering.
  if (imageWindow) images.Append(kCmdPaste, "Paste");
  images.Append(kCmdPasteAsNewImage, "Paste As New Image...");
  images.AppendSeparator();
  // Holds the place for the recent files: ShowRecentFiles finds the spot by this id and does
  // nothing if no such item exists.
  images.Append(kCmdRecentFileFirst, "Recent File");
  images.AppendSeparator();
  images.Append(kCmdGrab, "Grab with OrvaGrab");
  if (imageWindow) {
    images.AppendSeparator();
    images.Append(kCmdLoadImages, "&Load...");
    images.Append(kCmdSaveImage, "&Save");
    images.Append(kCmdSaveImageAs, "Save &As...");
    images.AppendSeparator();
    images.Append(kCmdPrint, "&Print");
    images.AppendSeparator();
    images.Append(kCmdImageInfo, "&Information...");
    images.AppendSeparator();
    images.Append(kCmdResize, "&Resize...");
    images.Append(kCmdNewRoi, "Ne&w ROI...");
    images.Append(kCmdRoiManagement, "R&oi Management...");
    images.AppendSeparator();
    images.Append(kCmd3DHistogram, "3D &Histogram");
    images.AppendSeparator();
    images.Append(kCmd3DRendering, "&3D Rendering");
  }

  ui::Menu& image = bar.AppendPopup("Orva&Image");
  image.Append(kCmdNewVector, "New &Vector");
  image.Append(kCmdNewKernel, "New &Kernel");
  image.AppendSeparator();
  image.Append(kCmdGainOffset, "Gain / Offset");
  // A doubled ampersand shows as one in the menu text; a single one marks the next letter as the
  // access key.
  image.Append(kCmdArithmeticLogic, "&Arithmetic && logic");
  image.Append(kCmdConvolution, "&Convolution");
  ui::Menu& threshold = image.AppendPopup("&Threshold");
  threshold.Append(kCmdGrayThreshold, "&Gray Scale");
  threshold.Append(kCmdColorThreshold, "&Color");
  ui::Menu& statistics = image.AppendPopup("Image &Statistics");
  statistics.Append(kCmdGrayStatistics, "&Gray Scale");
  statistics.Append(kCmdColorStatistics, "&Color");
  image.Append(kCmdMorphology, "&Morphology");
  ui::Menu& histogram = image.AppendPopup("&Histogram");
  histogram.Append(kCmdHistogram, "&Compute");
  histogram.Append(kCmdEqualize, "&Equalize");
  image.Append(kCmdContour, "Co&ntour");
  image.Append(kCmdProfile, "&Profile");
  image.Append(kCmdProjection, "Pro&jection");
  image.Append(kCmdUniformize, "Uniformize");
  image.Append(kCmdScaleRotate, "&Scale and Rotate");
  image.Append(kCmdRegister, "Register");
  image.Append(kCmdRingWarp, "Ring Warp");

  ui::Menu& colour = bar.AppendPopup("Orva&Color");
  colour.Append(kCmdNewColorLookup, "&New Color Lookup Table");
  colour.AppendSeparator();
  colour.Append(kCmdGetSetComponent, "&Get/Set Color Component");
  colour.Append(kCmdAdjustGainOffset, "&Adjust Gain/Offset");
  colour.Append(kCmdWhiteBalance, "White Balance");
  colour.Append(kCmdColorConversion, "Color Conversion");

  ui::Menu& object = bar.AppendPopup("Orva&Object");
  object.Append(kCmdNewObjectTool, "&New OrvaObject Tool");
  object.Append(kCmdMakeMinMax, "&Make Min Max");
  ui::Menu& measure = bar.AppendPopup("Orva&Measure");
  measure.Append(kCmdNewPointMeasure, "New &Point Measurement Tool");
  measure.Append(kCmdNewLineMeasure, "New &Line Measurement Tool");
  measure.Append(kCmdNewCircleMeasure, "New &Circle Measurement Tool");
  bar.AppendPopup("Orva&Match").Append(kCmdNewMatchTool, "New &Match Tool");
  bar.AppendPopup("OrvaFind").Append(kCmdNewFindTool, "New Orva&Find Tool");
  bar.AppendPopup("Orva&OCR").Append(kCmdNewOcrTool, "New &OCR Tool");
  bar.AppendPopup("Orv&aOCV").Append(kCmdNewOcvTool, "New &OCV Tool");
  bar.AppendPopup("OrvaMatri&xCode").Append(kCmdNewMatrixCodeTool, "New &MatrixCode Tool");
  bar.AppendPopup("Orva&BGA").Append(kCmdNewBgaTool, "New &BGA Tool");

  ui::Menu& view = bar.AppendPopup("&View");
  view.Append(kCmdMainToolbar, "&Main Toolbar");
  view.Append(kCmdGrabToolbar, "Skar&nel Toolbar");
  view.Append(kCmdStatusBar, "&Status Bar");
  view.Append(kCmdExecTimeBar, "&ExecutionTime Bar");
  view.Append(kCmdColorBar, "Color ToolBar");
  view.AppendSeparator();
  view.Append(kCmdVbScript, "Visual Basic Script");
  view.Append(kCmdCppScript, "C++ Script");
  view.AppendSeparator();
  view.Append(kCmdOptions, "Options...");

  ui::Menu& window = bar.AppendPopup("&Window");
  window.Append(kCmdWindowCascade, "&Cascade");
  window.Append(kCmdWindowTile, "&Tile");

  ui::Menu& help = bar.AppendPopup("&Help");
  help.Append(kCmdAssistant, "A&ssistant");
  help.AppendSeparator();
  help.AppendPopup("Technical Support").Append(kCmdMailSupport, std::string("Mail To (") + kSupportAddress + ")");
  help.AppendSeparator();
  help.Append(kCmdAppAbout, "&About OrvaAccess...");
}

namespace {
// The pop-up holding the recent-file items and the position of the first.
ui::Menu* FindRecentFileItems(ui::Menu& menu, std::size_t& first) {
  // Searches depth first, going into each pop-up as it is met. The position is written only on
  // success and counts within the returned menu, not within the bar.
  for (std::size_t i = 0; i < menu.Count(); ++i) {
    ui::MenuItem& item = menu.At(i);
    if (item.popup) {
      if (ui::Menu* found = FindRecentFileItems(*item.popup, first)) return found;
    } else if (!item.separator && item.id >= kCmdRecentFileFirst && item.id < kCmdRecentFileFirst + kMaxRecentFiles) {
      first = i;
      return &menu;
    }
  }
  return nullptr;
}
}  // namespace

void ShowRecentFiles(ui::Menu& bar, const std::vector<std::string>& files) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < files.size() && i < static_cast<std::size_t>(kMaxRecentFiles); ++i) {
    // The ampersand makes the number the access key: the first file shows as "1 /a/b.tif" and
    // opens with the key 1.
    texts.push_back("&" + std::to_string(i + 1) + " " + files[i]);
  }
  // An empty list still leaves one item in the menu; without it a later call would find no place
  // to put the files.
  if (texts.empty()) texts.push_back("Recent File");
  std::size_t first = 0;
  ui::Menu* menu = FindRecentFileItems(bar, first);
  if (!menu) return;
  std::vector<std::string> shown;
  // Collects the run of neighbouring recent-file items; a separator or an id outside the range
  // ends it, so the items after it are left alone.
  for (std::size_t i = first; i < menu->Count(); ++i) {
    const ui::MenuItem& item = menu->At(i);
    if (item.separator || item.id < kCmdRecentFileFirst || item.id >= kCmdRecentFileFirst + kMaxRecentFiles) break;
    shown.push_back(item.text);
  }
  // When the menu already shows these texts it is not touched, which makes repeated calls cheap.
  if (shown == texts) return;
  // The position stays at first because each deletion moves the following items up by one.
  for (std::size_t i = 0; i < shown.size(); ++i) menu->DeleteAt(first);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Ids are given out again in list order, so that the id chosen later points at the same entry
    // in OpenRecentFile.
    menu->Insert(first + i, kCmdRecentFileFirst + static_cast<int>(i), texts[i]);
  }
}

std::vector<ui::Accelerator> ApplicationAccelerators() {
  // Copy, paste, cut and undo each have two key combinations below, so a change to one of these
  // commands concerns two entries.
  constexpr int kF6 = 0x75;
  return {
      {'C', ui::kModCtrl, kCmdCopy},      {ui::kVkInsert, ui::kModCtrl, kCmdCopy},
      {'N', ui::kModCtrl, kCmdFileNew},   {'O', ui::kModCtrl, kCmdFileOpen},
      {'P', ui::kModCtrl, kCmdPrint},     {'S', ui::kModCtrl, kCmdSaveImage},
      {'V', ui::kModCtrl, kCmdPaste},     {ui::kVkInsert, ui::kModShift, kCmdPaste},
      {'X', ui::kModCtrl, kCmdCut},       {ui::kVkDelete, ui::kModShift, kCmdCut},
      {'Z', ui::kModCtrl, kCmdUndo},      {ui::kVkBack, ui::kModAlt, kCmdUndo},
      {ui::kVkF1, 0, kCmdHelp},           {kF6, 0, kCmdNextPane},
      {kF6, ui::kModShift, kCmdPrevPane},
  };
}

// ---- About ------------------------------------------------------------------------------

YAccAboutDlg::YAccAboutDlg()
    : ui::Form(ui::DialogTemplate{
          kAboutTemplate,
          "About OrvaAccess",
          {0, 0, 235, 150},
          {
              {kAboutIcon, ui::Kind::Static, "", {11, 17, 21, 20}, ui::kStyleIcon},
              {kAboutTitle, ui::Kind::Edit, "", {40, 10, 150, 14}, ui::kStyleReadOnly},
              {0, ui::Kind::Static, "Windows User Interface for Lumarix.", {40, 28, 180, 8}},
              {0, ui::Kind::Static, "", {11, 39, 213, 2}, ui::kStyleRule},
              {kAboutNotice, ui::Kind::Edit, "", {11, 44, 213, 76}, ui::kStyleReadOnly | ui::kStyleMultiLine},
              {ui::kIdOk, ui::Kind::Button, "OK", {178, 128, 50, 14}, ui::kStyleDefault},
          }}) {}

// The timer's callback holds this object, so it must not outlive it. OK and Cancel stop it
// already; this covers an end by another way.
YAccAboutDlg::~YAccAboutDlg() { ui::KillTimers(this); }

void YAccAboutDlg::OnInitDialog() {
  // The title in the edit's own font, two units larger and bold; the notice
  // in the small font.
  Ctrl(kAboutTitle).SetFont(ui::ControlFont{"", 0, 2, 700});
  Ctrl(kAboutNotice).SetFont(ui::ControlFont{"Small Fonts", 9, 0, 400});
  Ctrl(kAboutTitle).SetText("OrvaAccess 6.0");
  Ctrl(kAboutNotice).SetText(kLegalNotice);
  Ctrl(kAboutIcon).SetIconId(kFirstAboutIcon);
  m_Frame = 0;
  // Each tick calls Tick, which steps the icon, until the timers are killed.
  ui::SetTimer(this, 1, 100, [this](std::uintptr_t) { Tick(); });
}

void YAccAboutDlg::Tick() {
  Ctrl(kAboutIcon).SetIconId(kFirstAboutIcon + m_Frame);
  // Frame 0 belongs to the start only: the icons run from 0 to 17 and then go on from 1, a loop of
  // 17 pictures.
  if (++m_Frame == 18) m_Frame = 1;
}

void YAccAboutDlg::OnOK() {
  // Stopped before the dialog ends, so that no tick changes the icon of a closing dialog; OnCancel
  // keeps the same order.
  ui::KillTimers(this);
  EndDialog(ui::kIdOk);
}

void YAccAboutDlg::OnCancel() {
  ui::KillTimers(this);
  EndDialog(ui::kIdCancel);
}

}  // namespace lumarix::frontend
