/*
 * Runs the application's start-up, owns its open documents and feeds the C++ and Visual Basic
 * scripts that record what is done. InitInstance reads the per-user settings, storing a default
 * for missing ones, and applies them to the library; the angle unit and JPEG quality are also
 * recorded as the first script lines. Later recording goes through the Record, Declare and Comment
 * families, which pass each language's text to its own script document. Documents enter through
 * AdoptDocument and leave through CloseDocument or the destructor. The scripts must have been
 * through OnNewDocument before start-up lines are added.
 */
#include "shell/YAccApp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ImgArith.h"
#include "Orva.h"
#include "Settings.h"
#include "UiFrame.h"
#include "shell/Document.h"
#include "shell/MainFrame.h"
#include "shell/YAccAssistant.h"
#include "shell/YAccGrabberLink.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend {
namespace {

namespace st = lumarix::settings;

constexpr const char* kUserKey = "Software\\Korvana\\OrvaAccess";
// The suite's installer writes its installation root under this name.
constexpr const char* kInstallRootValue = "InstallRoot";
constexpr std::size_t kMaxInstallRoot = 256;

// The start-up lines for each angle unit, C++ and Visual Basic.
struct AngleUnitText {
  // The text stored under AngleUnit; it is compared exactly, including case.
  const char* setting;
  Y_ANGLE_UNITS unit;
  // The enumerator as written into the C++ script; vb holds the Visual Basic spelling of the same
  // unit.
  const char* cpp;
  const char* vb;
};
constexpr AngleUnitText kAngleUnits[] = {
    {"Y_ANGLE_UNIT_REVOLUTIONS", Y_ANGLE_UNIT_REVOLUTIONS, "Y_ANGLE_UNIT_REVOLUTIONS", "yRevolutions"},
    {"Y_ANGLE_UNIT_RADIANS", Y_ANGLE_UNIT_RADIANS, "Y_ANGLE_UNIT_RADIANS", "yRadians"},
    {"Y_ANGLE_UNIT_DEGREES", Y_ANGLE_UNIT_DEGREES, "Y_ANGLE_UNIT_DEGREES", "yDegrees"},
    {"Y_ANGLE_UNIT_GRADES", Y_ANGLE_UNIT_GRADES, "Y_ANGLE_UNIT_GRADES", "yGrades"},
};

// Puts b[0] in the highest of three bytes, so components 1, 2, 3 give 65536 + 512 + 3 = 66051. The
// result is the number kept as decimal text in the Overlay setting.
int PackOverlay(YC24 c) { return c.b[0] * 65536 + c.b[1] * 256 + c.b[2]; }
YC24 UnpackOverlay(int v) {
  return YC24(static_cast<unsigned char>(v & 255), static_cast<unsigned char>((v >> 8) & 255),
              static_cast<unsigned char>((v >> 16) & 255));
}

}  // namespace

// Looks for a machine-wide installation of the running library version first, and falls back to
// the user's data folder only when that version's key does not exist. An empty result means the
// key exists but its root is unusable; callers must check for it.
std::string DefaultImagesFolder() {
  int major = 0, minor = 0;
  // Only the first two numbers matter: "4.2.1" leads to a key ending in 4.2. A number that cannot
  // be read stays 0.
  std::sscanf(YGetVersion(), "%d.%d", &major, &minor);
  char key[64];
  std::snprintf(key, sizeof key, "SOFTWARE\\Korvana\\Lumarix\\%d.%d", major, minor);
  if (st::KeyExists(st::Hive::LocalMachine, key)) {
    auto root = st::QueryValue(st::Hive::LocalMachine, key, kInstallRootValue);
    if (!root || root->type != st::Value::Type::Sz || root->text.empty() || root->text.size() > kMaxInstallRoot) {
      return {};
    }
    std::string folder = root->text;
    // Adds the separator only when it is missing, so "/opt/x" and "/opt/x/" both give
    // "/opt/x/Images".
    if (folder.back() != '/') folder += '/';
    return folder + "Images";
  }
  // Only an absolute XDG_DATA_HOME counts; a relative or empty one is ignored in favour of HOME,
  // and without HOME the current directory is used.
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (data && *data == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : ".") + "/.local/share";
  }
  return base + "/lumarix/Images";
}

// Each part receives a reference to an application still under construction, so the parts'
// constructors must not rely on members that are built after them.
YAccApp::YAccApp(Prompts prompts)
    : m_Prompts(std::move(prompts)),
      m_Cpp(std::make_unique<YAccScriptDoc>(*this)),
      m_Vb(std::make_unique<YAccScriptDocVB>(*this)),
      m_Frame(std::make_unique<CMainFrame>(*this)),
      m_GrabLink(std::make_unique<YAccGrabberLink>(*this)) {}

YAccApp::~YAccApp() {
  // Newest first, as windows close.
  while (!m_Documents.empty()) m_Documents.pop_back();
  // The tool windows outlive the views' tool table.
  links.viewTools = nullptr;
}

// Takes ownership and appends, which keeps the list in opening order for the destructor. The
// returned reference holds until the document is closed.
YAccDocument& YAccApp::AdoptDocument(std::unique_ptr<YAccDocument> doc) {
  m_Documents.push_back(std::move(doc));
  return *m_Documents.back();
}

// Returns true only when this call itself removed the document. False means it was not in the
// list, the user kept it open at the save question, or it was gone once the closing hook had run.
bool YAccApp::CloseDocument(YAccDocument& doc, bool ask) {
  auto it = std::find_if(m_Documents.begin(), m_Documents.end(), [&](const auto& d) { return d.get() == &doc; });
  if (it == m_Documents.end()) return false;
  if (ask && !doc.SaveModified()) return false;
  if (hooks.onDocumentClosing) hooks.onDocumentClosing(doc);
  // The hook may have changed the list, which would leave the earlier iterator invalid, so the
  // document is looked up again by address.
  it = std::find_if(m_Documents.begin(), m_Documents.end(), [&](const auto& d) { return d.get() == &doc; });
  if (it == m_Documents.end()) return false;
  // Ownership leaves the list before the document is destroyed, so code run by its destructor no
  // longer finds it among the open documents.
  auto owned = std::move(*it);
  m_Documents.erase(it);
  owned.reset();
  return true;
}

// The text "default" stands for "not set", so a stored "default" counts as missing. For the two
// path settings the images folder then stands in, without being stored. When the result is false,
// value holds "default", not an empty string.
bool YAccApp::GetSetting(const std::string& name, std::string& value) const {
  auto stored = st::QueryValue(st::Hive::CurrentUser, kUserKey, name);
  value = stored && stored->type == st::Value::Type::Sz ? stored->text : "default";
  if (value != "default") return true;
  if (name != "LastOpenPath" && name != "LastSavePath") return false;
  std::string folder = DefaultImagesFolder();
  if (folder.empty()) return false;
  value = folder;
  return true;
}

bool YAccApp::SetSetting(const std::string& name, const std::string& value) {
  st::SetValue(st::Hive::CurrentUser, kUserKey, name, st::Value::Sz(value));
  return true;  // a failed write is not reported: the value is simply missing next time
}

// Writes the fallback on a miss, so reading a setting also creates it; some callers use it for
// that effect alone.
std::string YAccApp::SettingOr(const std::string& name, const std::string& fallback) {
  std::string value;
  if (GetSetting(name, value)) return value;
  SetSetting(name, fallback);
  return fallback;
}

bool YAccApp::IsScriptWindowVisible(const ScriptDocument& doc) const {
  if (&doc == m_Cpp.get()) return !m_Frame->cppScriptHidden;
  if (&doc == m_Vb.get()) return !m_Frame->vbScriptHidden;
  return false;
}

void YAccApp::SetStatusText(const std::string& text) { m_Frame->SetStatusText(text); }
void YAccApp::SetWaitCursor() { ui::SetCursor(ui::kCursorWait); }
void YAccApp::SetArrowCursor() { ui::SetCursor(ui::kCursorArrow); }

// Returns true when the placement is new or differs from the last one kept for this region, and
// remembers it. A first {0, 0, 10, 10} gives true, the same again false, then {5, 0, 10, 10} true.
// Regions are told apart by address.
bool YAccApp::KeepPlacement(const YGenericROI& roi, const std::array<int, 4>& placement) {
  auto [at, added] = m_RecordedPlacements.try_emplace(&roi, placement);
  if (!added && at->second == placement) return false;
  at->second = placement;
  return true;
}

// Lets every open document record regions that moved, so their placement lines precede the
// operation that depends on them. The flag makes a nested call, arriving while those lines are
// being recorded, return at once instead of recursing.
void YAccApp::BeforeOperationLine() {
  if (m_RecordingPlacements) return;
  m_RecordingPlacements = true;
  for (const auto& doc : m_Documents) doc->RecordChangedPlacements();
  m_RecordingPlacements = false;
}

// An empty text skips that language, so a line can be recorded in one script only.
void YAccApp::Record(const RecordedLines& lines, bool insert) {
  if (!insert) return;
  if (!lines.cpp.empty()) m_Cpp->AddOperation(lines.cpp);
  if (!lines.vb.empty()) m_Vb->AddOperation(lines.vb);
}

void YAccApp::DeclarationComment(const RecordedLines& lines) {
  if (!lines.cpp.empty()) m_Cpp->AddDeclarationComment(lines.cpp);
  if (!lines.vb.empty()) m_Vb->AddDeclarationComment(lines.vb);
}

void YAccApp::Comment(const RecordedLines& lines, bool insert) {
  if (!insert) return;
  if (!lines.cpp.empty()) m_Cpp->AddComment(lines.cpp);
  if (!lines.vb.empty()) m_Vb->AddComment(lines.vb);
}

void YAccApp::Declare(const RecordedLines& lines) {
  if (!lines.cpp.empty()) m_Cpp->AddDeclaration(lines.cpp);
  if (!lines.vb.empty()) m_Vb->AddDeclaration(lines.vb);
}

void YAccApp::Declare(CppInclude header, const RecordedLines& lines) {
  Include(header);
  Declare(lines);
}

void YAccApp::Include(CppInclude header) { m_Cpp->Include(header); }

void YAccApp::Declare(ScriptVariable cpp, ScriptVariable vb) {
  m_Cpp->Declare(cpp);
  m_Vb->Declare(vb);
}

void YAccApp::Declare(ScriptVariable variable) { Declare(variable, variable); }

void YAccApp::Declare(ScriptVariable variable, ScriptLanguage only) {
  if (only == ScriptLanguage::Cpp) m_Cpp->Declare(variable);
  else m_Vb->Declare(variable);
}

// Declares the variables before the line that uses them. With insert false nothing is declared
// either.
void YAccApp::Record(std::initializer_list<ScriptVariable> variables, const RecordedLines& lines, bool insert) {
  if (!insert) return;
  for (ScriptVariable v : variables) Declare(v);
  Record(lines);
}

void YAccApp::ForgetDeclared(ScriptVariable cpp, ScriptVariable vb) {
  m_Cpp->ForgetDeclared(static_cast<std::size_t>(cpp));
  m_Vb->ForgetDeclared(static_cast<std::size_t>(vb));
}

// Changed placements are brought up to date first. The C++ text goes in through
// AddOperationComment, the Visual Basic text as an ordinary operation.
void YAccApp::RecordStatement(const RecordedLines& lines, bool insert) {
  if (!insert) return;
  BeforeOperationLine();
  if (!lines.cpp.empty()) m_Cpp->AddOperationComment(lines.cpp);
  if (!lines.vb.empty()) m_Vb->AddOperation(lines.vb);
}

void YAccApp::CppEmptyLine() { m_Cpp->AddEmptyLine(); }

ScriptDocument& YAccApp::Script(ScriptLanguage language) {
  if (language == ScriptLanguage::Cpp) return *m_Cpp;
  return *m_Vb;
}

// Any stored value other than exactly "YES" hides the script window.
void YAccApp::ReadScriptViewSettings() {
  m_Frame->cppScriptHidden = SettingOr("ScriptViewCC", "YES") != "YES";
  m_Frame->vbScriptHidden = SettingOr("ScriptViewVB", "YES") != "YES";
}

void YAccApp::ReadFontSettings() {
  static const char* const kFonts[][2] = {{"Font", "Courier New"}, {"FontSize", "8"},     {"FontScript", "0"},
                                          {"FontItalic", "0"},     {"FontBold", "400"},   {"FontVB", "Courier New"},
                                          {"FontSizeVB", "8"},     {"FontScriptVB", "0"}, {"FontItalicVB", "0"},
                                          {"FontBoldVB", "400"}};
  // The values are not used here; the call only makes sure that each setting exists.
  for (const auto& f : kFonts) SettingOr(f[0], f[1]);
}

void YAccApp::ReadRecorderSettings() {
  options.unicodeScript = SettingOr("YUnicodeScript", "NO") == "YES" ? 1 : 0;

  std::string overlay;
  if (GetSetting("Overlay", overlay)) {
    // Text that does not start with a number yields 0.
    options.overlayColour = std::atoi(overlay.c_str());
  } else {
    options.overlayColour = PackOverlay(ImgGetOverlayColor());
    SetSetting("Overlay", std::to_string(options.overlayColour));
  }
  // The stored colour is the library's from the start, not only once the
  // Options dialog changes it.
  ImgSetOverlayColor(UnpackOverlay(options.overlayColour));

  YSetTraceMode(Y_TRACE_SILENT);  // the front-end shows library errors itself

  // An unrecognised value matches none of the tests and leaves traceOption as it was.
  const std::string trace = SettingOr("YTraceRSEnclosure", "NONE");
  if (trace == "YTRACE") options.traceOption = 1;
  if (trace == "YTRACER") options.traceOption = 2;
  if (trace == "YTRACERS") options.traceOption = 3;
  if (trace == "NONE") options.traceOption = 4;
}

// An unknown setting matches no table entry and leaves the library's unit unchanged; reading the
// unit back keeps the recorded line true to what the library really uses.
void YAccApp::ApplyAngleUnit() {
  const std::string unit = SettingOr("AngleUnit", "Y_ANGLE_UNIT_DEGREES");
  for (const AngleUnitText& a : kAngleUnits) {
    if (unit == a.setting) YSetAngleUnit(a.unit);
  }
  // Recorded for the unit the library now has, whatever the setting said.
  const Y_ANGLE_UNITS now = YGetAngleUnit();
  for (const AngleUnitText& a : kAngleUnits) {
    if (a.unit == now) {
      Record(RecordedCall<"YSetAngleUnit(%s)", "OrvaMain1.AngleUnit = %s">(Enumerator{a.cpp, a.vb}));
    }
  }
}

void YAccApp::ApplyJpegQuality() {
  // A stored quality outside 0..100 (or not a number) is clamped before it
  // is used or recorded, so the recorded line always compiles.
  const std::string stored = SettingOr("JPGRatio", "90");
  // "150" becomes 100, while "-5" and "abc" become 0. The stored text itself is not corrected.
  const long quality = std::clamp(std::strtol(stored.c_str(), nullptr, 10), 0L, 100L);
  Record(RecordedCall<"YSetJpegQuality(%d)", "OrvaMain1.JpegQuality= %d">(quality));
  YSetJpegQuality(static_cast<unsigned>(quality));
}

bool YAccApp::InitInstance(const StartOptions& start) {
  m_Cpp->OnNewDocument();
  m_Vb->OnNewDocument();
  ReadScriptViewSettings();
  LoadRecentFileList();
  ReadFontSettings();
  ReadRecorderSettings();
  ApplyAngleUnit();
  ApplyJpegQuality();
  options.mmx = YGetMMX();
  // Every start-up setting is stored with its default when missing.
  SettingOr("ShowAssistant", "YES");
  // An assistant already in the slot is kept.
  if (!tools.Get(ToolSlot::Assistant)) InstallTrainingAssistant(*this);
  (void)start;
  // The start-up lines alone do not make the scripts ask to be saved.
  m_Cpp->SetModifiedFlag(false);
  // Must follow the last start-up line, since lines recorded after this point count as the user's
  // changes.
  m_Vb->SetModifiedFlag(false);
  SetWorkspaceModified(0);
  return true;
}

}  // namespace lumarix::frontend
