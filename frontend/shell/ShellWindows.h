// The shell's windows in the user-interface model: the main frame with its
// menu, tool bars, dialog bars and status bar, the two script windows (each
// a declarations pane over an operations pane), their commands and the
// frame's timers. The wx adapter shows this model; tests drive it headless.
#pragma once
#include <memory>
#include <vector>

#include "Ui.h"
#include "shell/YAccScriptView.h"

namespace lumarix::frontend {

class YAccApp;
class ScriptDocument;
class YAccDocument;
class YAccImgView;

// The child windows of the open documents as the shell drives them; the
// documents make them (ToolFactories::documentWindows, docs/DocumentWindows.h).
class DocumentWindowSet {
 public:
  virtual ~DocumentWindowSet() = default;
  // Brings the children in line with the open documents; run after every
  // command and on idle.
  virtual void Sync() = 0;
  // The command tables of a document window's view (searched before the
  // window's own).
  virtual std::vector<const ui::CommandTable*> ViewCommands(ui::ChildFrame* child) const = 0;
  // The window showing a document (null: none).
  virtual ui::ChildFrame* WindowOf(const YAccDocument& doc) const = 0;
  // The image view of the active window (null when the active window is
  // not an image's).
  virtual YAccImgView* ActiveImageView() const = 0;
};

// Control ids of the two dialog bars.
enum : int {
  kExecTimeBarTemplate = 136,
  kExecName = 2223,
  kExecTime = 2224,
  kExecUnit = 2225,
  kColorBarTemplate = 511,
  kColorX = 2189,
  kColorY = 2190,
  kColorValue = 2191,
  kColorLabel = 2192,
  kColorSystem = 2193,
  kColorConverted = 2194,
  kZoomEdit = 149,
  kZoomSpin = 150,
  kBoardList = 241,
  kImageList = 242,
};

class ShellWindows {
 public:
  explicit ShellWindows(YAccApp& app);
  ~ShellWindows();
  ShellWindows(const ShellWindows&) = delete;
  ShellWindows& operator=(const ShellWindows&) = delete;

  // The frame's creation: bars, menus, timers, the two script windows; then
  // the application's start-up. False ends the program.
  bool Start(const struct StartOptions& options);

  ui::MainFrame& Frame() { return m_Frame; }
  ui::Form& ExecTimeBar() { return *m_ExecBar; }
  ui::Form& ColorBar() { return *m_ColorBar; }
  ui::ChildFrame* CppWindow() { return m_CppWindow; }
  ui::ChildFrame* VbWindow() { return m_VbWindow; }
  // The documents' windows (made by Start through the documents' factory).
  DocumentWindowSet& Documents() { return *m_Documents; }
  YAccScriptView& View(bool vb, bool operations) { return *m_Views[(vb ? 2 : 0) + (operations ? 1 : 0)]; }
  // The pane of a script window that had the focus last (the declarations
  // pane until another was clicked): the one Copy and Paste act on.
  YAccScriptView& FocusedPane(bool vb);

  // Copies the models' state into the windows (bar texts, check marks, the
  // Window menu's list, script window visibility); run after every command
  // and on idle.
  void Refresh();

 private:
  bool CanPasteAsNewImage() const;
  void BuildMenus();
  void BuildToolBars();
  void BuildDialogBars();
  void BuildStatusBar();
  void BuildScriptWindows();
  void BindCommands();
  void BindScriptCommands(ui::ChildFrame& window, ScriptDocument& doc);
  void BindScriptPanes(ui::ChildFrame& window, ScriptDocument& doc, bool vb);
  void RefreshWindowMenu();
  void BindGrabCommands();

  YAccApp& m_App;
  ui::MainFrame m_Frame;
  std::unique_ptr<ui::Form> m_ExecBar, m_ColorBar;
  std::unique_ptr<YAccScriptView> m_Views[4];
  ui::ChildFrame* m_CppWindow = nullptr;
  ui::ChildFrame* m_VbWindow = nullptr;
  bool m_ImageMenu = false;       // the menu bar is an image window's
  int m_FocusedPane[2] = {0, 0};  // C++, Visual Basic: 0 declarations, 1 operations
  ui::CommandTable m_AppCommands;
  std::unique_ptr<DocumentWindowSet> m_Documents;
};

}  // namespace lumarix::frontend
