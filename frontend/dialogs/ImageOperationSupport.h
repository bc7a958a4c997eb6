// What the filter, morphology, arithmetic, equalize and gain/offset dialogs
// share: an image choice (document and image or ROI), the checks and
// messages before an operation, the recorded resize of a destination, the
// timed library call and what is told to a destination after it changed,
// the shared controls of an operation dialog and its Close.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Orva.h"
#include "Ui.h"
#include "dialogs/ArithmeticLogicTables.h"

namespace lumarix::frontend {

class YAccApp;
class YAccDocument;

namespace ops {

// One image choice of a dialog.
struct ImageChoice {
  YAccDocument* doc = nullptr;  // the image document, null for none
  YGenericROI* image = nullptr;  // the document's image or one of its ROIs
  bool Chosen() const { return image != nullptr; }
};

arith::ImageType TypeOf(const YGenericROI* image);
std::string TitleOf(const YGenericROI* image);

// Caption of the checks before an operation.
inline constexpr const char* kInitCaption = "Error while initializing operation !";
inline constexpr const char* kSource1Missing = "You must select a source 1 image !!!";
inline constexpr const char* kSource2Missing = "You must select a source 2 image !!!";
inline constexpr const char* kDestinationMissing = "You must select a destination image !!!";

// An error box owned by the main window.
void ShowError(YAccApp& app, std::string_view caption, std::string_view text);
// True when the choice holds an image; else the error box with `message`.
bool CheckSelected(YAccApp& app, const ImageChoice& choice, const char* message);

// Gives the destination the source's size when they differ, recording the
// resize in both scripts when the image has a name (even when the dialog
// records nothing else). Returns the library's error code.
int ResizeLikeSource(YAccApp& app, ImageChoice& destination, const YGenericROI* source);

// YOk, the stopwatch around `call`, and the time shown under `name`.
void TimedCall(YAccApp& app, std::string_view name, const std::function<void()>& call);

// After an operation wrote into the choice's image: its document is marked
// modified and the workspace as changed.
void MarkChanged(YAccApp& app, const ImageChoice& choice);

// Lines already formatted for each language, to both scripts.
void RecordLines(YAccApp& app, const std::string& cpp, const std::string& vb);

// The library's error after a call; when set, the error box with its text.
bool ReportLibraryError(YAccApp& app, std::string_view caption);

// Rows of the shared controls: source (1286 thumbnail, 1437 list, 1282-1285
// Open/New/Next/Previous) and destination (1292, 1440, 1296-1293).
void AddSourceControls(std::vector<ui::ControlTemplate>& rows, int x, int y);
void AddDestinationControls(std::vector<ui::ControlTemplate>& rows, int x, int y);
// "Insert operation into Script" 1337, "Execute" 1432 and "Close" 1.
void AddCommandControls(std::vector<ui::ControlTemplate>& rows, int x, int y, bool insertBox,
                        bool executeIsDefault);

// The base of these dialogs: a modeless form, listed in the main frame's
// window list while shown; Close, the close box and Escape all hide it
// through OnCloseDialog.
class OperationDialog : public ui::Form {
 public:
  OperationDialog(YAccApp& app, ui::DialogTemplate t, std::string windowName);
  // Shows the dialog (creating it the first time) and lists it.
  void Open();
  // Close: what the dialog undoes, then hidden and unlisted.
  void CloseDialog();
  YAccApp& App() { return m_App; }

 protected:
  // A click by the user (ticking a box or radio button in code is no click).
  void OnClick(ui::CtrlId id, std::function<void()> fn);
  virtual void OnCloseDialog() {}
  void OnOK() override { CloseDialog(); }
  void OnCancel() override { CloseDialog(); }

 private:
  YAccApp& m_App;
  std::string m_WindowName;
};

}  // namespace ops
}  // namespace lumarix::frontend
