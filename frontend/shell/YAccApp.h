// The application object: the front-end's settings, the shared state every
// part of the shell reads, the two script documents and the main frame, and
// the start-up sequence that ties them together.
#pragma once
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/Prompts.h"
#include "shell/RecordedText.h"

namespace lumarix::frontend {

class CMainFrame;
class ScriptDocument;
class YAccScriptDoc;
class YAccScriptDocVB;

// What the command line asked for.
struct StartOptions {
  std::string file;   // an image file to open; empty for none
  bool splash = true;
};

class YAccApp {
 public:
  explicit YAccApp(Prompts prompts = {});
  ~YAccApp();
  YAccApp(const YAccApp&) = delete;
  YAccApp& operator=(const YAccApp&) = delete;

  // Settings: text values under the user's "Software\Korvana\OrvaAccess".
  // A missing value, or one holding "default", reads as missing: false and
  // `value` = "default", except for the two image folders, which fall back
  // to the suite's images folder.
  bool GetSetting(const std::string& name, std::string& value) const;
  bool SetSetting(const std::string& name, const std::string& value);
  // Reads a setting; a missing one is written with `fallback`, which is returned.
  std::string SettingOr(const std::string& name, const std::string& fallback);
  bool GetLastOpenPath(std::string& value) const { return GetSetting("LastOpenPath", value); }
  bool SetLastOpenPath(const std::string& value) { return SetSetting("LastOpenPath", value); }
  bool GetLastSavePath(std::string& value) const { return GetSetting("LastSavePath", value); }
  bool SetLastSavePath(const std::string& value) { return SetSetting("LastSavePath", value); }

  // Start-up after the windows exist: scripts, settings, the start-up lines.
  // False ends the program.
  bool InitInstance(const StartOptions& options = {});

  YAccScriptDoc& CppScript() { return *m_Cpp; }
  YAccScriptDocVB& VbScript() { return *m_Vb; }
  CMainFrame& MainFrame() { return *m_Frame; }
  const Prompts& GetPrompts() const { return m_Prompts; }
  Prompts& MutablePrompts() { return m_Prompts; }
  bool IsScriptWindowVisible(const ScriptDocument& doc) const;

  // One recorded operation in both scripts, formatted in one place: the C++
  // statement (wrapped by the trace option) and the Visual Basic one.
  void RecordOperation(std::string_view cppFormat, std::string_view vbFormat,
                       std::initializer_list<RecordArg> args);

  void SetWorkspaceModified(int flag) { workspaceModified = flag; }
  void SetStatusText(const std::string& text);

  // Shared state (the Parts' members).
  int overlayColour = 255;
  int unicodeScript = 0;
  int showImagePath = 1;
  int keepAspectRatio = 1;
  int workspaceModified = 0;
  int doNotSave = 0;
  int closing = 0;
  int lastNewCancelled = 0;
  int firstOpen = 1;
  int mmx = 0;
  int traceOption = 0;  // 1 YTrace, 2 YTraceR, 3 YTraceRS, 4 none
  int imageListChanged = 1;
  int showAssistant = 1;
  std::vector<std::string> namesInUse;

 private:
  void ReadScriptViewSettings();
  void ReadFontSettings();
  void ReadRecorderSettings();
  void ApplyAngleUnit();
  void ApplyJpegQuality();

  Prompts m_Prompts;
  std::unique_ptr<YAccScriptDoc> m_Cpp;
  std::unique_ptr<YAccScriptDocVB> m_Vb;
  std::unique_ptr<CMainFrame> m_Frame;
};

// The suite's images folder when no setting names one: the installation's
// (from the machine settings) or the one under the user's data directory.
std::string DefaultImagesFolder();

}  // namespace lumarix::frontend
