// The application object: the front-end's settings, the shared state every
// part of the shell reads, the two script documents and the main frame, and
// the start-up sequence that ties them together.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Gdi.h"
#include "shell/Document.h"
#include "shell/Prompts.h"
#include "shell/RecordedText.h"
#include "shell/ScriptVariables.h"
#include "shell/ToolWindows.h"

class YShape;
class YGenericROI;

namespace lumarix::ui {
class CommandTable;
class MainFrame;
}  // namespace lumarix::ui

namespace lumarix::frontend {

class CMainFrame;
class ScriptDocument;
class YAccScriptDoc;
enum class CppInclude : std::size_t;
class YAccScriptDocVB;
class YAccDocument;
class YAccImgDoc;
class YAccVectorDoc;
class YAccKrnlDoc;
class YAccCImgDoc;
class YAccImgView;
class YAccKrnlView;
class YAccVectorView;
class YAccCImgView;
class YAccGrabberLink;
class YAccAssistFrame;
class YAccGetThresholdDlg;
class YAccGetColorThresholdDlg;
class CodedImageLinks;
struct ImageViewToolWindows;

// The per-kind counters behind default variable names ("YBW8Image" + n + 1).
enum NameCounter : int {
  kCountImages,
  kCountVectors,
  kCountKernels,
  kCountCodedImages,
  kCountMeasurements,
  kCountOcrTools,
  kCountMatchers,
  kCountOcvTools,
  kCountMatrixCodes,
  kCountColorLookups,
  kCountBgaTools,
  kCountFinders,
  kNameCounterCount
};

// The variable names given to objects so far (the New dialogs refuse one
// already used; closing an object does not free its name) and the per-kind
// counters behind the default names, each raised by whatever makes an
// object of its kind.
struct VariableNames {
  std::vector<std::string> used;
  std::array<int, kNameCounterCount> counters{};
  bool IsUsed(const std::string& name) const { return std::find(used.begin(), used.end(), name) != used.end(); }
};

// Shared by the threshold picker, the grey threshold tool and the image view.
struct ThresholdPreviewState {
  int simplePreviewOn = 0;
  int pickerPreviewOn = 0;
  int previewThreshold = -1;
  int grayDisplayOn = 0;
  int reserved = 0;
};

// The user's options: read from the settings at start-up, shown and changed
// by the Options dialog (the image views, the recorders and the tools read
// them). The aspect-ratio option and the OCV security factors are kept for
// the run only.
struct AppOptions {
  int overlayColour = 255;  // C0 * 65536 + C1 * 256 + C2
  int unicodeScript = 0;
  int showImagePath = 1;    // image titles show the full path
  int keepAspectRatio = 1;  // the Image Resizing dialog's "Maintain Aspect Ratio"
  int mmx = 0;
  int traceOption = 0;  // 1 YTrace, 2 YTraceR, 3 YTraceRS, 4 none
  float ocvQualityFactor = 3.3f;
  float ocvPositionFactor = 1.2f;
};

// The open documents of each kind, in creation order (a document joins its
// list when constructed and leaves it when destroyed; the application owns
// them), the current image document and the views activated last.
struct OpenDocuments {
  std::vector<YAccImgDoc*> images;
  std::vector<YAccVectorDoc*> vectors;
  std::vector<YAccKrnlDoc*> kernels;
  std::vector<YAccCImgDoc*> codedImages;
  // The image document last reported modified or whose region moved (set by
  // SetCurrentImageDoc and OnRoiPlacementChanged, and by a view activated).
  YAccImgDoc* currentImage = nullptr;
  // The views activated last, one per kind (each view records itself when
  // activated and is cleared when its document goes).
  YAccImgView* lastImageView = nullptr;
  YAccKrnlView* lastKernelView = nullptr;
  YAccVectorView* lastVectorView = nullptr;
  YAccCImgView* lastCodedImageView = nullptr;

  // Whether a document is still open (null is not), and an image document's
  // position in `images` (-1: not open).
  bool IsOpen(const YAccImgDoc* doc) const { return Holds(images, doc); }
  bool IsOpen(const YAccKrnlDoc* doc) const { return Holds(kernels, doc); }
  int IndexOf(const YAccImgDoc* doc) const {
    const auto at = std::find(images.begin(), images.end(), doc);
    return doc && at != images.end() ? static_cast<int>(at - images.begin()) : -1;
  }

 private:
  template <class Doc>
  static bool Holds(const std::vector<Doc*>& list, const Doc* doc) {
    return doc && std::find(list.begin(), list.end(), doc) != list.end();
  }
};

// The main window's sizes that tool frames and child windows are placed by.
struct MainWindowLayout {
  // The client area and the heights of the two tool bars: tool frames are
  // placed inside it (PlaceToolFrame).
  RECT clientRect{0, 0, 1280, 900};
  int mainToolbarHeight = 0, grabToolbarHeight = 0;
  // The client area's size and the height of its bars (status bar, tool
  // bars, Execution Time bar): child frames are fitted into the rest.
  SIZE clientSize{1024, 668};
  int barsHeight = 0;
};

// What the layers above the shell install in it (the documents, the
// dialogs, the main window; a test may put its own). Unset: not offered.
struct AppHooks {
  // The creation of a new vector, kernel or coded-image document; return
  // the new one.
  using NewDocument = std::function<YAccDocument*(YAccApp&, const NewDocumentSpec&)>;
  NewDocument newVectorDocument, newKernelDocument, newCodedImageDocument;
  // Told of a document about to be destroyed by CloseDocument (its window
  // lets go of its views).
  std::function<void(YAccDocument&)> onDocumentClosing;
  // Who hears that the list of vector or kernel documents changed (the
  // dialogs that offer them as choices).
  std::function<void()> onVectorListChanged;
  std::function<void()> onKernelListChanged;
  // Told after a tool window was made or released (the documents rebuild
  // the image views' tool windows from the slots).
  std::function<void(YAccApp&)> onToolSlotsChanged;
  // Paste As New Image wherever it is offered (`owner` opens the
  // clipboard), and whether the clipboard holds a bitmap for it.
  std::function<void(YAccApp&, const void* owner)> pasteAsNewImage;
  std::function<bool()> clipboardHasBitmap;
  // The Options dialog, modal; true on OK.
  std::function<bool(YAccApp&)> runOptionsDialog;
  // Opens a file or link with the desktop's handler; the shell's result
  // (2: file not found). Unset: the desktop opener, one argument, no shell.
  std::function<int(const std::string& target)> shellOpen;
};

// The interfaces through which the documents reach each other and the tool
// windows: installed by the documents (InstallDocumentLinks,
// RefreshImageViewTools, which keep them in the owned pointers), or a
// test's stand-ins.
struct DocumentLinks {
  // The image documents and blob tools as the coded-image documents see
  // them (null: no image document and no blob tool answers).
  CodedImageLinks* codedImages = nullptr;
  // The tool windows whose overlays the image views draw and whose tools
  // they drive with the mouse (null: none open).
  ImageViewToolWindows* viewTools = nullptr;
  std::shared_ptr<CodedImageLinks> ownedCodedImages;
  std::shared_ptr<ImageViewToolWindows> ownedViewTools;
};

// What the command line asked for.
struct StartOptions {
  std::string file;  // an image file to open; empty for none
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
  bool InitInstance(const StartOptions& start = {});

  YAccScriptDoc& CppScript() { return *m_Cpp; }
  YAccScriptDocVB& VbScript() { return *m_Vb; }
  CMainFrame& MainFrame() { return *m_Frame; }
  const Prompts& GetPrompts() const { return m_Prompts; }
  Prompts& MutablePrompts() { return m_Prompts; }
  bool IsScriptWindowVisible(const ScriptDocument& doc) const;

  // ---- Recording: the one way the front-end writes its scripts. A
  // presenter hands over one user action's lines (RecordedCall, RecordedText,
  // RecordedFormats, RecordedCpp), already checked against their arguments;
  // the recorder applies the presenter's "Insert operation into Script"
  // (`insert`), the order of the lines (a changed region's placement first,
  // then C++, then Visual Basic), the declared-once entries and the modified
  // flags. A line left empty is not written (a C++-only or Visual Basic-only
  // line).
  //
  // Operation lines: the C++ statement (wrapped by the trace option and
  // ended with ";"), the Visual Basic one as given.
  void Record(const RecordedLines& lines, bool insert = true);
  // Comment lines on the operations pane ("// text", "' text"), when
  // `insert`.
  void Comment(const RecordedLines& lines, bool insert = true);
  // Comment lines on the declarations pane.
  void DeclarationComment(const RecordedLines& lines);
  // Declarations (split at their comment), after the C++ include they need.
  void Declare(const RecordedLines& lines);
  void Declare(CppInclude header, const RecordedLines& lines);
  // The declared-once entries (ScriptVariables.h) a line uses: in both
  // scripts (each that has a declaration for it), in one of them, or one
  // entry for each.
  void Declare(ScriptVariable variable);
  void Declare(ScriptVariable variable, ScriptLanguage only);
  void Declare(ScriptVariable cpp, ScriptVariable vb);
  // Operation lines with the entries they use, declared first.
  void Record(std::initializer_list<ScriptVariable> variables, const RecordedLines& lines, bool insert = true);
  void Include(CppInclude header);
  // Lets a declared-once entry be added again in both scripts.
  void ForgetDeclared(CppDecl cpp, VbDecl vb);
  // A C++ statement as given (with its ";", not enclosed by the trace
  // option: a member set directly, a loop head) and its Visual Basic line.
  void RecordStatement(const RecordedLines& lines, bool insert = true);
  // An empty line in the C++ operations.
  void CppEmptyLine();

  // The scripts as documents (saving, clearing, the Options dialog's
  // settings): not for recording.
  ScriptDocument& Script(ScriptLanguage language);

  // Called before each recorded operation line: a region whose placement
  // changed since it was last recorded gets its SetPlacement line first,
  // so that each recorded operation sees the regions the front-end used.
  void BeforeOperationLine();
  // The placement each region's script holds (recorded when a region is
  // made and when it changes). KeepPlacement stores `placement` for `roi`
  // and is true when the scripts did not hold it yet (a new region or a
  // changed one); ForgetPlacement drops a removed region.
  bool KeepPlacement(const YGenericROI& roi, const std::array<int, 4>& placement);
  bool HasRecordedPlacement(const YGenericROI& roi) const { return m_RecordedPlacements.count(&roi) != 0; }
  void ForgetPlacement(const YGenericROI& roi) { m_RecordedPlacements.erase(&roi); }

  // Set whenever something is recorded or changed; the main window's close
  // and the scripts' save questions read it.
  void SetWorkspaceModified(int flag) { m_WorkspaceModified = flag; }
  int WorkspaceModified() const { return m_WorkspaceModified; }
  // Leaving the program: Closing is 1 once the user confirmed it (the lists
  // stop refreshing), DoNotSave once the exit question was answered No (the
  // save questions stay silent). A save question cancelled on the way
  // cancels both (CancelClosing).
  int Closing() const { return m_Closing; }
  void SetClosing(int flag) { m_Closing = flag; }
  int DoNotSave() const { return m_DoNotSave; }
  void SetDoNotSave(int flag) { m_DoNotSave = flag; }
  void CancelClosing() { m_Closing = m_DoNotSave = 0; }
  void SetStatusText(const std::string& text);
  // The wait cursor while an operation runs, the arrow once it is over.
  void SetWaitCursor();
  void SetArrowCursor();

  AppOptions options;

  VariableNames names;

  // Open documents. The application owns them; each kind's list holds the
  // documents of that kind in creation order (a document adds itself when
  // constructed and removes itself when destroyed).
  YAccDocument& AdoptDocument(std::unique_ptr<YAccDocument> doc);
  // Asks the document's save question unless `ask` is false; true when the
  // document was closed and destroyed.
  bool CloseDocument(YAccDocument& doc, bool ask = true);
  const std::vector<std::unique_ptr<YAccDocument>>& Documents() const { return m_Documents; }
  OpenDocuments openDocs;

  ThresholdPreviewState thresholdPreview;
  int colorThresholdDisplay = 0;
  int grayThresholdDisplay = 0;

  // The slots of every modeless dialog and tool window, and their factories.
  ToolSlots tools;
  ToolFactories toolFactories;
  // A tool window that closes itself, usually from one of its own handlers,
  // hands itself over here once it left its slot: it is kept until control
  // has left its handlers, and deleted when the next tool window is made.
  void RetireTool(std::unique_ptr<YAccToolWindow> window);
  // The main window's frame model that the BGA model document shows its
  // view in (set by the shell windows while they live; null headless, where
  // the view is drawn without a window).
  ui::MainFrame* documentFrame = nullptr;
  // Set and cleared by the threshold pickers while one is active.
  YAccGetThresholdDlg* activePicker = nullptr;
  YAccGetColorThresholdDlg* activeColorPicker = nullptr;
  AppHooks hooks;
  DocumentLinks links;
  MainWindowLayout layout;

  // Creation by the menu commands, one pattern per kind of slot.
  // The commands that ask for a new tool's name return the tool window they
  // made (a single named tool whose window is still shown: that window);
  // null when the name was cancelled, its array is full or the window could
  // not be made.
  void ShowOperationDialog(ToolSlot slot);
  void ShowToolFrame(ToolSlot slot);
  YAccToolWindow* NewNamedTool(ToolSlot slot);
  void OnGrayThreshold();
  void OnGetSetComponent() { ShowToolFrame(ToolSlot::GetSetComponent); }
  YAccToolWindow* OnNewMatchTool() { return NewNamedTool(ToolSlot::Match); }
  YAccToolWindow* OnNewFindTool() { return NewNamedTool(ToolSlot::Find); }
  YAccToolWindow* OnNewOcvTool() { return NewNamedTool(ToolSlot::Ocv); }
  YAccToolWindow* OnNewMatrixCodeTool() { return NewNamedTool(ToolSlot::MatrixCode); }
  YAccToolWindow* OnNewBgaTool() { return NewNamedTool(ToolSlot::Bga); }
  YAccToolWindow* OnNewOcrTool();
  YAccToolWindow* OnNewColorLookup();
  YAccToolWindow* OnNewObjectTool();
  YAccToolWindow* OnNewPointMeasure() { return NewMeasureTool(0); }
  YAccToolWindow* OnNewLineMeasure() { return NewMeasureTool(1); }
  YAccToolWindow* OnNewCircleMeasure() { return NewMeasureTool(2); }
  YAccToolWindow* NewMeasureTool(int kind);
  void PlaceToolFrame(YAccToolWindow& frame, int& lastX, int& lastY, int margin);
  // Release by the tools' own close handlers.
  void DestroyPointMeasureFrame(int index) { DestroyMeasureFrame(0, index); }
  void DestroyLineMeasureFrame(int index) { DestroyMeasureFrame(1, index); }
  void DestroyCircleMeasureFrame(int index) { DestroyMeasureFrame(2, index); }
  void DestroyMeasureFrame(int kind, int index);
  void DestroyOcrFrame(int index);
  void DestroyColorLookupFrame(int index);
  void DestroyObjectFrame(int index);
  void DestroyThresholdFrame();
  void DestroyGetSetComponentFrame();
  void ActivateToolWindow(std::intptr_t key);
  // Change notifications.
  void UpdateImageLists();
  // The set of image documents may have changed (or the grab bar's list was
  // dropped down): the grab bar refills its image list the next time it is
  // brought up to date. TakeImageListChange answers whether that is due and
  // clears it.
  void MarkImageListChanged() { m_ImageListChanged = true; }
  bool TakeImageListChange() { return std::exchange(m_ImageListChanged, false); }
  void SetCurrentImageDoc(YAccImgDoc* doc);
  void OnRoiPlacementChanged(YAccImgDoc* doc);
  void UpdateKernelList();
  void UpdateVectorList();
  void UpdateColorLookupList();
  void UpdateAngleUnitLabels();

  // Object creation offered to the dialogs and the menu. The commands that
  // run a New dialog return the document they made; null when the dialog
  // was cancelled (or nothing could be made).
  YAccImgDoc* NewImageDoc(const std::string& name, int width, int height, int type);
  YAccImgDoc* NewImageWithDialog(int type, int width, int height);
  YAccDocument* NewKernelDoc(const std::string& name, int kernelCode);
  // The file the user chooses, opened as a new image document (null: the
  // chooser or the name cancelled, or the file not read).
  YAccImgDoc* OpenImageFile();
  bool OpenImageFiles();
  YAccImgDoc* OpenDocumentFile(const std::string& path);
  // The recent-file list (at most 4 full paths, newest first), kept in the
  // settings under "Recent File List" as "File1" to "File4"; a document
  // opened from a file joins it.
  const std::vector<std::string>& RecentFiles() const { return m_RecentFiles; }
  void LoadRecentFileList();
  void AddToRecentFileList(const std::string& path);
  // Opens entry `index` through OpenDocumentFile; a file that no longer
  // exists is reported and leaves the list.
  YAccImgDoc* OpenRecentFile(int index);
  bool SelectImageFile(std::string& path);
  // True for the run's first image-file chooser only (it preselects the
  // image filter).
  bool TakeFirstImageChooser() { return std::exchange(m_FirstOpen, false); }
  bool SelectImageFiles(std::vector<std::string>& paths);
  YAccImgDoc* OnNewImage() { return NewImageWithDialog(3, 512, 512); }
  void OnOpenImages() { OpenImageFiles(); }
  void OnLoadImages();
  // New Vector; a dialog that needs one type of vector passes it
  // (`requiredType`, 0: any), the only type the New dialog then offers.
  YAccDocument* OnNewVector(int requiredType = 0);
  YAccDocument* OnNewKernel();
  void OnOptions();
  void OnAssistant();
  void OnHelp();
  void OnMailSupport();
  void OnAppAbout();
  std::string GetHelpFilePath();
  void ShowExecutionTime(std::string_view name, int microseconds);
  // The application's commands (menus, tool bars, accelerators); false for
  // a command the application does not handle.
  bool OnCommand(int id);

  // The grab link and the training assistant.
  YAccGrabberLink& GrabLink() { return *m_GrabLink; }
  // The training assistant's menu window, in its tool slot; null without
  // an assistant.
  YAccAssistFrame* Assistant() const;

  // The image-warp dialogs' ring world that holds the Ring Warp dialog's ring and that the image views
  // draw (made by the dialog).
  std::shared_ptr<YShape> ringWorld;

 private:
  void ReadScriptViewSettings();
  void SaveRecentFileList();
  void ReadFontSettings();
  void ReadRecorderSettings();
  void ApplyAngleUnit();
  void ApplyJpegQuality();

  // Deletes the retired tool windows (before a tool window is made: no
  // handler of theirs is running then).
  void DeleteRetiredTools();

  Prompts m_Prompts;
  bool m_RecordingPlacements = false;
  std::map<const YGenericROI*, std::array<int, 4>> m_RecordedPlacements;
  bool m_FirstOpen = true;
  int m_WorkspaceModified = 0;
  int m_Closing = 0;
  int m_DoNotSave = 0;
  bool m_ImageListChanged = true;
  std::vector<std::unique_ptr<YAccToolWindow>> m_RetiredTools;
  // Last placement of each kind of measurement tool (-1: none yet).
  std::array<POINT, 3> m_LastMeasurePlace{{{-1, -1}, {-1, -1}, {-1, -1}}};
  std::unique_ptr<YAccScriptDoc> m_Cpp;
  std::unique_ptr<YAccScriptDocVB> m_Vb;
  std::unique_ptr<CMainFrame> m_Frame;
  std::unique_ptr<YAccGrabberLink> m_GrabLink;
  std::vector<std::string> m_RecentFiles;
  // Last, so documents go before the scripts and the frame they write to.
  std::vector<std::unique_ptr<YAccDocument>> m_Documents;
};

// The suite's images folder when no setting names one: the installation's
// (from the machine settings) or the one under the user's data directory.
std::string DefaultImagesFolder();


// Every command of the application (menus, tool bars, accelerators), routed
// to YAccApp::OnCommand.
void BindApplicationCommands(YAccApp& app, ui::CommandTable& table);

}  // namespace lumarix::frontend
