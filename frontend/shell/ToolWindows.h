// The modeless operation dialogs and tool windows the application owns, one
// slot each (fixed arrays for the tools of which several may be open), and
// what the application asks of them: to be created, shown, hidden and
// activated, and to hear of every change of the lists they show.
//
// A tool window plugs in by deriving from YAccToolWindow (overriding the
// notifications it cares for) and registering its factory in
// YAccApp::toolFactories; the menu command then creates it on first use.
// A slot whose factory is not registered cannot be created: its command
// behaves as for a window that failed to be created (nothing opens).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Gdi.h"

class YColorLookup;

namespace lumarix::ui {
class Form;
class MainFrame;
}  // namespace lumarix::ui

namespace lumarix::frontend {

class CMainFrame;
class DocumentWindowSet;
class YAccApp;
class YAccDocument;
class YAccImgDoc;
struct BlobToolStatistics;

class YAccToolWindow;

// The three kinds of measurement tool, numbered as the application's
// measurement slots, menus and image overlays number them.
enum class MeasureKind : int { Point = 0, Line = 1, Circle = 2 };
inline constexpr int kMeasureKindCount = 3;
inline constexpr MeasureKind kMeasureKinds[kMeasureKindCount] = {MeasureKind::Point, MeasureKind::Line,
                                                                 MeasureKind::Circle};
// The kind's index into tables by kind.
constexpr std::size_t KindIndex(MeasureKind kind) { return static_cast<std::size_t>(kind); }

class YAccToolWindow {
 public:
  virtual ~YAccToolWindow() = default;

  // The window. CreateToolWindow makes the popup (caption, system menu,
  // minimise box, owned by the main frame); false when it could not be made.
  virtual bool CreateToolWindow(const std::string& caption) {
    m_Caption = caption;
    return true;
  }
  virtual void Show() { m_Visible = true; }
  virtual void Hide() { m_Visible = false; }
  virtual bool IsVisible() const { return m_Visible; }
  // Makes it the active window, restored when minimised.
  virtual void Activate() { Show(); }
  virtual void SetCaption(const std::string& caption) { m_Caption = caption; }
  const std::string& Caption() const { return m_Caption; }
  // Centred over the main window.
  virtual void CenterOverMain() {}
  virtual RECT GetWindowRect() const { return m_Rect; }
  virtual void MoveWindow(int x, int y, int width, int height) { m_Rect = {x, y, x + width, y + height}; }

  // Change notifications (the application sends each to every open window,
  // in a fixed order). RedrawThumbnails: `modified` changed its image, the
  // thumbnails that show it are drawn again; OnRoiPlacementChanged: a region
  // of `moved` was placed anew.
  virtual void UpdateImageLists() {}
  virtual void RedrawThumbnails(const YAccImgDoc* /*modified*/) {}
  virtual void OnRoiPlacementChanged(const YAccImgDoc* /*moved*/) {}
  virtual void UpdateKernelList() {}
  virtual void UpdateVectorList() {}
  virtual void UpdateColorLookupList() {}
  virtual void UpdateAngleUnitLabels() {}

  // A named tool records its declaration in both scripts once it is shown
  // for the first time.
  virtual void RecordDeclaration() {}
  // BGA tool: asked when the application exits (its save questions);
  // false (Cancel) keeps the application running.
  virtual bool QueryExit() { return true; }
  // A colour-lookup tool's table (null for other windows).
  virtual YColorLookup* GetLookup() { return nullptr; }
  // A blob tool: its statistics (false when it has none) and the image
  // document it analyses, for its coded-image list.
  virtual bool GetBlobStatistics(BlobToolStatistics& out) { return (void)out, false; }
  virtual YAccImgDoc* BlobSourceDocument() { return nullptr; }
  // A blob tool's coded-image document (shown in its own child window,
  // which the user cannot close alone).
  YAccDocument* codedImageDoc = nullptr;

  // The main frame's window list (the Window menu's entries): the window
  // enters it under a new key when it opens (the key kept in windowKey),
  // enters it again under that key (nothing while it is listed) and leaves
  // it when it closes. Re-entering and leaving do nothing before the first
  // entry.
  void EnterWindowList(CMainFrame& list, std::string_view name);
  void ReenterWindowList();
  void LeaveWindowList();

  // The key the main frame's window list gave the window.
  std::intptr_t windowKey = 0;
  // The variable name chosen in the New dialog (named tools).
  std::string variableName;

 protected:
  std::string m_Caption;
  bool m_Visible = false;
  RECT m_Rect{0, 0, 300, 200};

 private:
  CMainFrame* m_WindowList = nullptr;
  std::string m_WindowListName;
};

// Single slots, in the order in which the application declares them.
enum class ToolSlot : int {
  ArithmeticLogic,
  Convolution,
  ScaleRotate,
  GrayStatistics,
  ColorStatistics,
  Morphology,
  Equalize,
  Histogram,
  Contour,
  GrayThreshold,
  ColorThreshold,
  Profile,
  Projection,
  GainOffset,
  Uniformize,
  Register,
  RingWarp,
  MakeMinMax,
  Match,
  GetSetComponent,
  AdjustGainOffset,
  WhiteBalance,
  ColorConversion,
  Ocv,
  MatrixCode,
  Bga,
  Find,
  Assistant,
  Count
};
inline constexpr int kToolSlotCount = static_cast<int>(ToolSlot::Count);

// How a single slot's command creates its window.
enum class ToolPattern : std::uint8_t {
  Dialog,      // modeless operation dialog: created once, re-shown
  Frame,       // unnamed tool frame: created once, released by its close
  NamedFrame,  // named tool: asks a name, replaces a hidden frame
  Assistant,   // created at start-up
};

struct ToolSlotInfo {
  ToolSlot slot;
  ToolPattern pattern;
  const char* windowName;  // window-list name; for a named tool, its base name
  int command;             // menu command (0: none)
  const char* newCaption;  // the New Class dialog's caption (named tools)
  int counter;             // NameCounter of a named tool (-1: none)
};
const ToolSlotInfo& SlotInfo(ToolSlot slot);

inline constexpr int kMaxBlobTools = 50;
inline constexpr int kMaxMeasureTools = 100;
inline constexpr int kMaxOcrTools = 50;
inline constexpr int kMaxColorLookups = 50;

// The constructors of the windows later parts build; null: not available.
struct ToolFactories {
  using Single = std::function<std::unique_ptr<YAccToolWindow>(YAccApp&, const std::string& name)>;
  using Indexed = std::function<std::unique_ptr<YAccToolWindow>(YAccApp&, int index, const std::string& name)>;
  using Measure =
      std::function<std::unique_ptr<YAccToolWindow>(YAccApp&, int kind, int index, const std::string& name)>;
  std::array<Single, kToolSlotCount> single;  // by ToolSlot; name empty for unnamed ones
  Indexed blob, ocr, colorLookup;
  Measure measure;  // kind 0 point, 1 line, 2 circle
  // The main frame's children for the open documents (ShellWindows::Start
  // makes them once its frame exists).
  std::function<std::unique_ptr<DocumentWindowSet>(YAccApp&, ui::MainFrame&)> documentWindows;
};

// All the slots; every slot starts empty.
struct ToolSlots {
  std::array<std::unique_ptr<YAccToolWindow>, kToolSlotCount> single;
  std::array<std::unique_ptr<YAccToolWindow>, kMaxBlobTools> blob;
  std::array<std::array<std::unique_ptr<YAccToolWindow>, kMaxMeasureTools>, kMeasureKindCount> measure;  // by KindIndex
  std::array<std::unique_ptr<YAccToolWindow>, kMaxOcrTools> ocr;
  std::array<std::unique_ptr<YAccToolWindow>, kMaxColorLookups> colorLookup;

  YAccToolWindow* Get(ToolSlot s) const { return single[static_cast<std::size_t>(s)].get(); }
  std::unique_ptr<YAccToolWindow>& At(ToolSlot s) { return single[static_cast<std::size_t>(s)]; }
};

}  // namespace lumarix::frontend
