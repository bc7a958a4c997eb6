// What every image-operation dialog and tool page of the front-end shares:
// the standard controls (source and destination lists, thumbnails, the
// Open / New / Next / Previous buttons, "Same as source image", "Insert
// operation into Script", "Execute" and "Close"), the image choices kept
// valid as documents close, the steps of Execute (checks, size match,
// timing, the library's error box, the recorded lines, the refresh) and the
// dialog's life (opened once, shown again, hidden by Close and by Escape).
//
// A dialog derives from YAccOperationDialog, adds its own controls to the
// template (StandardOperationControls gives the shared ones), and
// overrides Execute and the hooks it needs. A page of a tool frame derives
// the same way and sets a close handler that closes its frame.
//
// The rules every dialog keeps:
//   - Escape and the close box do what "Close" does (previews undone, the
//     window-list entry removed, the dialog hidden).
//   - A refused Execute (a missing choice, a failed check, a library error)
//     changes no image, records no operation line and refreshes nothing.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Ui.h"
#include "YTypes.h"
#include "shell/RecordedText.h"
#include "shell/ScriptVariables.h"
#include "shell/ToolWindows.h"

class YGenericROI;

namespace lumarix::frontend {

class YAccApp;
class YAccImgDoc;
class YAccThumbnail;

// Control ids shared by the operation templates.
namespace opctl {
constexpr ui::CtrlId kSourceThumb = 1286, kSourceList = 1437, kSourceOpen = 1282, kSourceNew = 1283, kSourceNext = 1284,
                     kSourcePrev = 1285;
constexpr ui::CtrlId kDestThumb = 1292, kDestList = 1440, kDestOpen = 1296, kDestNew = 1295, kDestNext = 1294,
                     kDestPrev = 1293;
constexpr ui::CtrlId kSameAsSource = 1345, kInsertIntoScript = 1337, kExecute = 1432, kClose = 1;
}  // namespace opctl

// Which documents an image choice accepts.
enum ImageFilter : int { kAnyImage = 0, kGreyImages = 1, kColourImages = 2 };

// One image the dialog works on: the document, its position in the
// application's image-document list, and the image or ROI chosen in it.
struct ImageChoice {
  YAccImgDoc* doc = nullptr;
  int entry = -1;
  YGenericROI* image = nullptr;
  int filter = kAnyImage;
  bool Chosen() const { return doc != nullptr && image != nullptr; }
};

// Which parts of the standard set a template has.
enum : unsigned {
  kWithSource = 1u << 0,
  kWithDestination = 1u << 1,
  kWithSameAsSource = 1u << 2,
  kWithInsertIntoScript = 1u << 3,
  kWithExecute = 1u << 4,
  kWithoutLabels = 1u << 5,  // the template frames the blocks with group boxes of its own
  kStandardSet = kWithSource | kWithDestination | kWithInsertIntoScript | kWithExecute,
};
// The shared controls, laid out in a column `x` dialog units from the left
// starting at `y` (source block, destination block, then the check boxes
// and the two buttons along the bottom edge `bottom`).
std::vector<ui::ControlTemplate> StandardOperationControls(unsigned parts, int x, int y, int width, int bottom);

// The tool-tip texts of the standard controls (by id).
const char* StandardToolTip(ui::CtrlId id);

// A dialog is also a tool window of the application: held in its slot, it
// hears the application's notifications through the same methods.
class YAccOperationDialog : public ui::Form, public YAccToolWindow {
 public:
  // `windowName` is how the main frame's window list names the dialog.
  YAccOperationDialog(YAccApp& app, ui::DialogTemplate t, std::string windowName, int sourceFilter,
                      int destinationFilter);
  ~YAccOperationDialog() override;

  YAccApp& App() const { return m_App; }

  // The menu command: created modeless the first time (registered in the
  // window list under a new number), registered again under its number
  // later, then shown.
  void Open();
  // "Close", Escape and the close box: the dialog's previews undone
  // (OnCloseDialog), the window-list entry removed, the dialog hidden. A
  // page's close handler replaces the last two steps.
  void CloseDialog();
  void SetCloseHandler(std::function<void()> handler) { m_CloseHandler = std::move(handler); }
  int WindowNumber() const { return m_WindowNumber; }

  // As a tool window held in an application slot: the application creates
  // it (and keeps its window-list key), shows, hides and activates it.
  bool CreateToolWindow(const std::string& caption) override;
  void Show() override { ShowWindow(true); }
  void Hide() override { ShowWindow(false); }
  bool IsVisible() const override { return IsShown(); }
  void Activate() override { Activate(true); }
  void SetCaption(const std::string& caption) override { ui::Form::SetCaption(caption); }
  // The application's notifications reach this dialog through its owner (a
  // slot of the application, or the tool frame holding a page) rather than
  // through the list of open operation dialogs.
  bool notifiedByOwner = false;

  // Notifications from the application (each dialog overrides those that
  // concern it; the defaults revalidate and refill the image choices).
  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;
  void UpdateVectorList() override {}
  void UpdateKernelList() override {}
  void UpdateColorLookupList() override {}
  virtual void UpdateAngleUnitLabel() {}
  void UpdateAngleUnitLabels() override { UpdateAngleUnitLabel(); }
  // Values clicked in an image view.
  virtual void SetPickedGrayValue(int value) { (void)value; }
  virtual void SetPickedColor(YC24 colour) { (void)colour; }

  // Activation by mouse or keyboard (the active flag drives live previews).
  void Activate(bool on);
  int IsActive() const { return m_Active; }

  ImageChoice& Source() { return m_Source; }
  ImageChoice& Destination() { return m_Destination; }
  // Chooses a document's own image (or one of its ROIs) for an image choice,
  // as the lists and buttons do.
  void ChooseSource(YAccImgDoc* doc, YGenericROI* image = nullptr);
  void ChooseDestination(YAccImgDoc* doc, YGenericROI* image = nullptr);

  // Whether "Insert operation into Script" is ticked.
  bool InsertIntoScript() const;

  // Runs Execute as the button does.
  void RunExecute() { Execute(); }

  // The operation's last library time (microseconds) and name.
  int lastTimeUs = 0;

 protected:
  void OnInitDialog() override;
  void OnOK() override { CloseDialog(); }
  void OnCancel() override { CloseDialog(); }

  // The dialog's own parts.
  virtual void Execute() = 0;
  virtual void OnCloseDialog() {}
  // A new source or destination was chosen (old document given).
  virtual void OnSourceChanged(YAccImgDoc* former) { (void)former; }
  // Which source button's choice OnSourceChanged reports (kSourceNext, ...);
  // 0 for the list and direct choices.
  ui::CtrlId ChoosingSourceButton() const { return m_ChoosingSourceButton; }
  virtual void OnDestinationChanged(YAccImgDoc* former) { (void)former; }
  // The document Next and Previous of the source (destination) skip.
  virtual const YAccImgDoc* ExcludedDocument(bool destination) const {
    (void)destination;
    return nullptr;
  }
  // Recomputes the dialog's preview, when it has one.
  virtual void RecomputePreview() {}
  // The dialog became the active window (before its preview is recomputed).
  virtual void OnActivated() {}
  // The window's activation by the user reaches Activate.
  void OnActivate(bool active, bool byMouse) override {
    (void)byMouse;
    Activate(active);
  }
  // Registers the dialog's own tool-tips besides the standard ones.
  virtual void AddToolTips() {}

  // Execute's steps. Each check shows its own message and returns false.
  bool CheckSource(bool numbered = true);
  bool CheckDestination();
  // Any other image choice: revalidated, then `missing` shown when none.
  bool CheckChoice(ImageChoice& choice, const char* missing);
  // A message box owned by the main window with the error icon.
  void ErrorBox(const std::string& caption, const std::string& text) const;
  // Resizes the destination to the source's size (and records the SetSize
  // lines whatever the check box says) when their sizes differ.
  void MatchDestinationSize();
  // Clears the error code and starts the stopwatch; StopTiming shows the time.
  void StartTiming();
  void StopTiming(const char* operation);
  // True when the library failed; the error box is shown with `caption`.
  bool LibraryFailed(const std::string& caption);
  // One user action's lines (RecordedCall), recorded when "Insert
  // operation into Script" is ticked.
  void Record(const RecordedLines& lines);
  // The same, with the declared-once variables the lines use.
  void Record(std::initializer_list<ScriptVariable> variables, const RecordedLines& lines);
  // The destination's views, the application's current image, its modified
  // mark and its thumbnail.
  void RefreshDestination();
  void RefreshDocument(YAccImgDoc* doc);
  // After a thresholding: the source's views and thumbnail, the
  // destination's contour and blob displays off, then RefreshDestination.
  void RefreshAfterThreshold();

  // Refills both image lists with the current choices.
  void FillImageLists();
  // Redraws a thumbnail (source or destination).
  void DrawThumbnail(bool destination);
  // Titles of the chosen images for the recorded lines.
  std::string SourceName() const;
  std::string DestinationName() const;

  void AddToolTip(ui::CtrlId id, std::string text);
  const std::vector<std::pair<ui::CtrlId, std::string>>& ToolTips() const { return m_ToolTips; }

  YAccApp& m_App;
  ImageChoice m_Source, m_Destination;
  int m_SameAsSource = 0;

 private:
  void WireStandardControls();
  void OnImageListChosen(bool destination);
  void OnImageButton(bool destination, int which);
  void SetSameAsSource(bool on);
  void SetChoice(ImageChoice& choice, YAccImgDoc* doc, YGenericROI* image);
  void DestinationFollowsSource();
  bool ValidateChoice(ImageChoice& choice);

  std::string m_WindowName;
  std::unique_ptr<YAccThumbnail> m_Thumbnails[2];  // source, destination
  int m_WindowNumber = -1;
  int m_Active = 0;
  std::uint64_t m_Started = 0;
  std::function<void()> m_CloseHandler;
  std::vector<std::pair<ui::CtrlId, std::string>> m_ToolTips;
  ui::CtrlId m_ChoosingSourceButton = 0;
};

}  // namespace lumarix::frontend
