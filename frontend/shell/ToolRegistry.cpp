// The application's tool-window slots: creation on first use of a menu
// command, release by the tools' own close handlers, activation from the
// window list, and the change notifications fanned out to every open one.
#include <algorithm>
#include <utility>

#include "shell/NewObjectDlgs.h"
#include "Ui.h"
#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/ToolWindows.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {
namespace {

using P = ToolPattern;
using S = ToolSlot;

// SlotInfo indexes this table by the slot's value, so each row must stand at the position of its
// enumerator. The last two columns serve NewNamedTool: the caption of its name dialog and the
// index of its name counter. Rows with -1 there must not be passed to that method, which uses the
// counter as an array index.
constexpr ToolSlotInfo kSlots[kToolSlotCount] = {
    {S::ArithmeticLogic, P::Dialog, "Arithmetic and logic operations", kCmdArithmeticLogic, nullptr, -1},
    {S::Convolution, P::Dialog, "Convolution", kCmdConvolution, nullptr, -1},
    {S::ScaleRotate, P::Dialog, "Scale and Rotate", kCmdScaleRotate, nullptr, -1},
    {S::GrayStatistics, P::Dialog, "Gray Scale Image Pixels Statistics", kCmdGrayStatistics, nullptr, -1},
    {S::ColorStatistics, P::Dialog, "Color Image Pixels Statistics", kCmdColorStatistics, nullptr, -1},
    {S::Morphology, P::Dialog, "Morphology", kCmdMorphology, nullptr, -1},
    {S::Equalize, P::Dialog, "Equalize", kCmdEqualize, nullptr, -1},
    {S::Histogram, P::Dialog, "Image Histogram", kCmdHistogram, nullptr, -1},
    {S::Contour, P::Dialog, "Contour Extraction", kCmdContour, nullptr, -1},
    {S::GrayThreshold, P::Frame, "Threshold", kCmdGrayThreshold, nullptr, -1},
    {S::ColorThreshold, P::Dialog, "Color Threshold", kCmdColorThreshold, nullptr, -1},
    {S::Profile, P::Dialog, "Image Profile", kCmdProfile, nullptr, -1},
    {S::Projection, P::Dialog, "Image Projection", kCmdProjection, nullptr, -1},
    {S::GainOffset, P::Dialog, "Gain / Offset", kCmdGainOffset, nullptr, -1},
    {S::Uniformize, P::Dialog, "Uniformize", kCmdUniformize, nullptr, -1},
    {S::Register, P::Dialog, "Register", kCmdRegister, nullptr, -1},
    {S::RingWarp, P::Dialog, "Ring Warp", kCmdRingWarp, nullptr, -1},
    {S::MakeMinMax, P::Dialog, "Make Min Max", kCmdMakeMinMax, nullptr, -1},
    {S::Match, P::NamedFrame, "YMatch", kCmdNewMatchTool, "New YMatch", kCountMatchers},
    {S::GetSetComponent, P::Frame, "Get/Set Component", kCmdGetSetComponent, nullptr, -1},
    {S::AdjustGainOffset, P::Dialog, "Adjust Gain/Offset", kCmdAdjustGainOffset, nullptr, -1},
    {S::WhiteBalance, P::Dialog, "White Balance", kCmdWhiteBalance, nullptr, -1},
    {S::ColorConversion, P::Dialog, "Color Conversion", kCmdColorConversion, nullptr, -1},
    {S::Ocv, P::NamedFrame, "YOCV", kCmdNewOcvTool, "New YOCV", kCountOcvTools},
    {S::MatrixCode, P::NamedFrame, "YMatrixCode", kCmdNewMatrixCodeTool, "New YMatrixCode", kCountMatrixCodes},
    {S::Bga, P::NamedFrame, "YBGA", kCmdNewBgaTool, "New YBGA", kCountBgaTools},
    {S::Find, P::NamedFrame, "YFind", kCmdNewFindTool, "New YFind", kCountFinders},
    {S::Assistant, P::Assistant, "", 0, nullptr, -1},
};

// The receivers of the image-list and thumbnail notifications, in order.
constexpr ToolSlot kImageListOrder[] = {
    S::ArithmeticLogic,
    S::Convolution,
    S::ScaleRotate,
    S::GrayStatistics,
    S::ColorStatistics,
    S::Morphology,
    S::Equalize,
    S::Histogram,
    S::Contour,
    S::GrayThreshold,
    S::ColorThreshold,
    S::Profile,
    S::Projection,
    S::MakeMinMax,
    S::GetSetComponent,
    S::AdjustGainOffset,
    S::Match,
    S::Find,
    S::Ocv,
    S::MatrixCode,
    S::WhiteBalance,
    S::ColorConversion,
    S::Bga,
    S::GainOffset,
    S::Uniformize,
    S::Register,
    S::RingWarp,
};

// The search order of ActivateToolWindow's single slots.
constexpr ToolSlot kActivateOrder[] = {
    S::ArithmeticLogic,
    S::Convolution,
    S::ScaleRotate,
    S::GrayThreshold,
    S::Match,
    S::Ocv,
    S::MatrixCode,
    S::GetSetComponent,
    S::GrayStatistics,
    S::ColorStatistics,
    S::Morphology,
    S::Equalize,
    S::Histogram,
    S::Contour,
    S::Profile,
    S::Projection,
    S::MakeMinMax,
    S::AdjustGainOffset,
    S::ColorThreshold,
    S::GainOffset,
    S::Uniformize,
    S::Register,
    S::RingWarp,
    S::WhiteBalance,
    S::ColorConversion,
    S::Bga,
    S::Find,
};

// A tool that offers the colour lookups must stand here, or UpdateColorLookupList will not reach
// it.
constexpr ToolSlot kColorLookupListOrder[] = {S::GetSetComponent, S::AdjustGainOffset, S::ColorThreshold,
                                              S::WhiteBalance, S::ColorConversion};
constexpr ToolSlot kVectorListOrder[] = {S::Histogram, S::Contour, S::Profile, S::Projection};

// Indexed by the measure kind: 0 point, 1 line, 2 circle.
constexpr const char* kMeasureCaptions[] = {"Point Measurement", "Line Measurement", "Circle Measurement"};

std::string Caption(const std::string& base, const std::string& name) { return base + " (" + name + ")"; }

// First empty slot of an array; -1 when all are taken.
template <class Array>
int FirstFree(const Array& slots) {
  // The lowest free index wins, so a slot emptied by a closed tool is used again before higher
  // ones.
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i]) return static_cast<int>(i);
  }
  return -1;
}

// Calls `fn` on every open window of the arrays: the blob tools, then for i
// from 0 to 99 the point, line and circle tools of index i, then the OCR tools.
template <class Fn>
void ForArrayTools(ToolSlots& t, Fn fn) {
  // The colour lookup windows are not visited here, so notifications sent through this function do
  // not reach them.
  for (auto& w : t.blob) {
    if (w) fn(*w);
  }
  for (int i = 0; i < kMaxMeasureTools; ++i) {
    for (auto& kind : t.measure) {
      if (kind[static_cast<std::size_t>(i)]) fn(*kind[static_cast<std::size_t>(i)]);
    }
  }
  for (auto& w : t.ocr) {
    if (w) fn(*w);
  }
}

// Keeps the image views' tool windows in step with the slots.
struct ViewToolsRefresh {
  // Works as a scope guard: a method declares it first, so its destructor runs after the method's
  // later locals are gone and the slots have their final state. That holds for every return path,
  // so the hook also runs after a cancelled dialog or a failed creation.
  explicit ViewToolsRefresh(YAccApp& app) : app(app) {}
  ~ViewToolsRefresh() {
    if (app.hooks.onToolSlotsChanged) app.hooks.onToolSlotsChanged(app);
  }
  ViewToolsRefresh(const ViewToolsRefresh&) = delete;
  ViewToolsRefresh& operator=(const ViewToolsRefresh&) = delete;
  YAccApp& app;
};

}  // namespace

// There is no range check; the slot must have a row in kSlots.
const ToolSlotInfo& SlotInfo(ToolSlot slot) { return kSlots[static_cast<int>(slot)]; }

// Keeps the list, the name and the key the list gave out. ActivateToolWindow finds the window by
// this key, and ReenterWindowList needs all three to put the same entry back.
void YAccToolWindow::EnterWindowList(CMainFrame& list, std::string_view name) {
  m_WindowList = &list;
  m_WindowListName = std::string(name);
  windowKey = list.AddToWindowListNumbered(name);
}

void YAccToolWindow::ReenterWindowList() {
  if (m_WindowList) m_WindowList->AddToWindowList(m_WindowListName, windowKey);
}

// The list, name and key are kept after removal, so a window that is merely hidden can return
// under the same key through ReenterWindowList.
void YAccToolWindow::LeaveWindowList() {
  if (m_WindowList) m_WindowList->RemoveFromWindowList(windowKey);
}

// ---- creation ---------------------------------------------------------------

void YAccApp::RetireTool(std::unique_ptr<YAccToolWindow> window) {
  // Takes ownership without deleting, so a window can be given up while one of its own handlers is
  // still running. The object lives until the next DeleteRetiredTools.
  if (window) m_RetiredTools.push_back(std::move(window));
}

// Destroys the retired windows, so it must not run while a handler of one of them is still on the
// call stack. The methods that create tools call it as they start or once the user has confirmed
// the name.
void YAccApp::DeleteRetiredTools() { m_RetiredTools.clear(); }

// The dialog is created on first use and then kept in its slot; later calls put it back in the
// window list and show the same object with its state.
void YAccApp::ShowOperationDialog(ToolSlot slot) {
  ViewToolsRefresh refresh(*this);  // a new dialog may draw on the image views
  DeleteRetiredTools();
  const ToolSlotInfo& info = SlotInfo(slot);
  auto& held = tools.At(slot);
  if (held) {
    held->ReenterWindowList();
  } else {
    const auto& make = toolFactories.single[static_cast<std::size_t>(slot)];
    std::unique_ptr<YAccToolWindow> dlg = make ? make(*this, {}) : nullptr;
    // The slot is filled after the window exists, so a missing factory or a failed creation leaves
    // it empty and the next command tries again.
    if (!dlg || !dlg->CreateToolWindow(info.windowName)) return;
    held = std::move(dlg);
    held->EnterWindowList(MainFrame(), info.windowName);
  }
  held->Show();
}

// Differs from ShowOperationDialog in that a held frame is not entered in the window list again, a
// new one is centred, and the image views are not told. A frame that is already visible is left as
// it is.
void YAccApp::ShowToolFrame(ToolSlot slot) {
  DeleteRetiredTools();
  const ToolSlotInfo& info = SlotInfo(slot);
  auto& held = tools.At(slot);
  if (!held) {
    const auto& make = toolFactories.single[static_cast<std::size_t>(slot)];
    std::unique_ptr<YAccToolWindow> frame = make ? make(*this, {}) : nullptr;
    if (!frame || !frame->CreateToolWindow(info.windowName)) return;
    held = std::move(frame);
    held->EnterWindowList(MainFrame(), info.windowName);
    held->CenterOverMain();
  }
  if (!held->IsVisible()) held->Show();
}

void YAccApp::OnGrayThreshold() {
  ShowToolFrame(ToolSlot::GrayThreshold);
  // Set on each call, also when the frame was already open.
  thresholdPreview.simplePreviewOn = 1;
}

// Holds at most one window per slot. A visible one is shown and returned without asking for a
// name; otherwise the user names a new one. Returns null when the dialog is cancelled or the
// window can't be created.
YAccToolWindow* YAccApp::NewNamedTool(ToolSlot slot) {
  const ViewToolsRefresh refresh(*this);
  const ToolSlotInfo& info = SlotInfo(slot);
  auto& held = tools.At(slot);
  if (held && held->IsVisible()) {
    held->Show();
    return held.get();
  }
  // The counter is read here but raised after the window has been created, so cancelling or
  // failing uses up no number.
  YAccNewClassDlg dlg(*this, info.newCaption, info.windowName,
                      names.counters[static_cast<std::size_t>(info.counter)] + 1);
  if (dlg.DoModal() != ui::kIdOk) return nullptr;
  // This comes after the dialog so that cancelling keeps the hidden frame. If creation fails
  // further down, the old frame is already gone and the slot stays empty.
  held.reset();  // a hidden frame of this kind is replaced
  DeleteRetiredTools();
  const std::string caption = Caption(info.windowName, dlg.name);
  const auto& make = toolFactories.single[static_cast<std::size_t>(slot)];
  std::unique_ptr<YAccToolWindow> frame = make ? make(*this, dlg.name) : nullptr;
  if (!frame || !frame->CreateToolWindow(caption)) return nullptr;
  held = std::move(frame);
  ++names.counters[static_cast<std::size_t>(info.counter)];
  held->SetCaption(caption);
  held->variableName = dlg.name;
  held->EnterWindowList(MainFrame(), caption);
  held->CenterOverMain();
  // The declaration is recorded together with the first showing; a frame that creation already
  // made visible skips both.
  if (!held->IsVisible()) {
    held->Show();
    held->RecordDeclaration();
  }
  return held.get();
}

namespace {
// Pattern of the OCR tools and the colour lookups: the slot is taken first.
template <class Array>
YAccToolWindow* NewArrayTool(YAccApp& app, Array& slots, const ToolFactories::Indexed& make, const char* base,
                             const char* newCaption, NameCounter counter, const char* fullText) {
  // The search runs before the name dialog, so a full array is reported without asking for a name
  // first.
  const int index = FirstFree(slots);
  if (index < 0) {
    app.GetPrompts().Ask("Error !", fullText, platform::kMbOk | platform::kMbIconError);
    return nullptr;
  }
  YAccNewClassDlg dlg(app, newCaption, base, app.names.counters[counter] + 1);
  if (dlg.DoModal() != ui::kIdOk) return nullptr;
  const std::string caption = Caption(base, dlg.name);
  // The frame is given its slot index, the same number that DestroyOcrFrame and
  // DestroyColorLookupFrame take to release it.
  std::unique_ptr<YAccToolWindow> frame = make ? make(app, index, dlg.name) : nullptr;
  if (!frame || !frame->CreateToolWindow(caption)) return nullptr;
  auto& held = slots[static_cast<std::size_t>(index)];
  held = std::move(frame);
  // Raised after the window is in its slot, so a cancelled or failed attempt leaves the next
  // number unchanged.
  ++app.names.counters[counter];
  held->SetCaption(caption);
  held->variableName = dlg.name;
  held->EnterWindowList(app.MainFrame(), caption);
  held->CenterOverMain();
  if (!held->IsVisible()) {
    held->Show();
    held->RecordDeclaration();
  }
  return held.get();
}
}  // namespace

YAccToolWindow* YAccApp::OnNewOcrTool() {
  const ViewToolsRefresh refresh(*this);
  DeleteRetiredTools();
  return NewArrayTool(*this, tools.ocr, toolFactories.ocr, "YOCR", "New YOCR", kCountOcrTools,
                      "Maximum number of OCRs reatched !!!");
}

// Unlike OnNewOcrTool this does not notify the image views about the changed slots.
YAccToolWindow* YAccApp::OnNewColorLookup() {
  DeleteRetiredTools();
  return NewArrayTool(*this, tools.colorLookup, toolFactories.colorLookup, "YColorLookup", "New YColorLookup",
                      kCountColorLookups, "Maximum number of Color Lookups reatched !!!");
}

YAccToolWindow* YAccApp::NewMeasureTool(int kind) {
  const ViewToolsRefresh refresh(*this);
  // The kind indexes the slots, the captions and the last places, so it is checked before any of
  // them is touched.
  if (kind < 0 || kind >= kMeasureKindCount) return nullptr;
  auto& slots = tools.measure[static_cast<std::size_t>(kind)];
  const int index = FirstFree(slots);
  if (index < 0) {
    GetPrompts().Ask("Error !", "Maximum number of measures reatched !!!", platform::kMbOk | platform::kMbIconError);
    return nullptr;
  }
  YAccNewMeasureDlg dlg(*this, kind);
  if (dlg.DoModal() != ui::kIdOk) return nullptr;
  const std::string caption = Caption(kMeasureCaptions[kind], dlg.name);
  DeleteRetiredTools();
  std::unique_ptr<YAccToolWindow> frame =
      toolFactories.measure ? toolFactories.measure(*this, kind, index, dlg.name) : nullptr;
  if (!frame || !frame->CreateToolWindow(caption)) return nullptr;
  auto& held = slots[static_cast<std::size_t>(index)];
  held = std::move(frame);
  // One counter serves all three kinds: a line made after a point continues the same count.
  ++names.counters[kCountMeasurements];
  held->variableName = dlg.name;
  // Each kind remembers its own last place. PlaceToolFrame gets the coordinates by reference and
  // updates them, which makes the next frame of that kind step on from this one.
  POINT& last = m_LastMeasurePlace[static_cast<std::size_t>(kind)];
  PlaceToolFrame(*held, last.x, last.y, 250);
  held->Show();
  held->EnterWindowList(MainFrame(), caption);
  return held.get();
}

// Here the name is asked for first and the free slot is looked up afterwards, so a full array is
// reported after the dialog was confirmed.
YAccToolWindow* YAccApp::OnNewObjectTool() {
  YAccNewClassDlg dlg(*this, "New YCodedImage", "YCodedImage", names.counters[kCountCodedImages] + 1);
  if (dlg.DoModal() != ui::kIdOk) return nullptr;
  const std::string name = dlg.name;
  const int index = FirstFree(tools.blob);
  if (index < 0) {
    GetPrompts().Ask("Error !", "Maximum number of Coded Images reatched !!!",
                     platform::kMbOk | platform::kMbIconError);
    return nullptr;
  }
  DeleteRetiredTools();
  std::unique_ptr<YAccToolWindow> frame = toolFactories.blob ? toolFactories.blob(*this, index, name) : nullptr;
  if (!frame || !frame->CreateToolWindow(name)) return nullptr;
  auto& held = tools.blob[static_cast<std::size_t>(index)];
  held = std::move(frame);
  held->variableName = name;
  // The tool's coded image is shown in a document of its own.
  NewDocumentSpec spec;
  spec.name = name;
  // The tool keeps a plain pointer to the document, null when no hook is set; DestroyObjectFrame
  // uses it to close the document along with the tool.
  held->codedImageDoc = hooks.newCodedImageDocument ? hooks.newCodedImageDocument(*this, spec) : nullptr;
  held->CenterOverMain();
  held->Show();
  held->EnterWindowList(MainFrame(), name);
  return held.get();
}

// Places a frame and stores the place in lastX and lastY for the next call. A value of -1 in
// either one means there is no earlier place, and the frame goes near the top right of the client
// area.
void YAccApp::PlaceToolFrame(YAccToolWindow& frame, int& lastX, int& lastY, int margin) {
  const RECT r = frame.GetWindowRect();
  const int w = r.right - r.left, h = r.bottom - r.top;
  const RECT& client = layout.clientRect;
  int left = 0, top = 0;
  if (lastX != -1 && lastY != -1) {
    // Each coordinate steps 20 pixels while that keeps the frame's corner
    // inside the client area; a coordinate that would pass stays, and the
    // frame is kept inside the main window.
    if (lastY + 20 <= client.bottom) lastY += 20;
    if (lastX + 20 <= client.right) lastX += 20;
    // The inner min keeps the right edge inside and the outer max then wins, so a frame wider than
    // the client area starts at its left edge. With client.right 1000, width 300 and lastX 710,
    // left becomes 700 while lastX stays 710.
    left = std::max<int>(client.left, std::min<int>(lastX, client.right - w));
    top = std::max<int>(client.top, std::min<int>(lastY, client.bottom - h));
  } else {
    // With client.right 1000, width 300 and margin 250 the first frame starts at 450 and the next
    // one at 470. When the client's right edge is less than the margin, 10 is used instead.
    left = client.right - w - margin;
    if (client.right - margin < 0) left = 10;
    top = client.top + 30 + layout.mainToolbarHeight + layout.grabToolbarHeight;
    lastX = left;
    lastY = top;
  }
  frame.MoveWindow(left, top, w, h);
}

// ---- release ----------------------------------------------------------------

namespace {
// Hides and deletes the window of an array slot; false when there was none.
template <class Array>
bool ReleaseSlot(Array& slots, int index) {
  // A bad index or an empty slot is not an error: the caller gets false and nothing changes.
  if (index < 0 || index >= static_cast<int>(slots.size())) return false;
  auto& held = slots[static_cast<std::size_t>(index)];
  if (!held) return false;
  held->Hide();
  // Deletes the window at once, so the caller must not be running inside one of that window's
  // handlers; DestroyOcrFrame retires its frame for this reason.
  held.reset();
  return true;
}
}  // namespace

void YAccApp::DestroyMeasureFrame(int kind, int index) {
  const ViewToolsRefresh refresh(*this);
  if (kind >= 0 && kind < kMeasureKindCount) ReleaseSlot(tools.measure[static_cast<std::size_t>(kind)], index);
}

// The slot is emptied at once and can be reused, while the frame object stays alive in the retired
// list. The image views are told on return, when the slot no longer holds the frame.
void YAccApp::DestroyOcrFrame(int index) {
  const ViewToolsRefresh refresh(*this);
  if (index < 0 || index >= kMaxOcrTools) return;
  auto& held = tools.ocr[static_cast<std::size_t>(index)];
  if (!held) return;
  held->Hide();
  // The frame may be closing itself from one of its pages' handlers.
  RetireTool(std::move(held));
}

void YAccApp::DestroyColorLookupFrame(int index) {
  // The tools that offer colour lookups are told after the slot is empty, and not at all if
  // nothing was released.
  if (ReleaseSlot(tools.colorLookup, index)) UpdateColorLookupList();
}

// The document pointer is taken out of the tool before CloseDocument runs, so code called during
// the close finds no document there and can't close it twice.
void YAccApp::DestroyObjectFrame(int index) {
  if (index < 0 || index >= kMaxBlobTools) return;
  auto& held = tools.blob[static_cast<std::size_t>(index)];
  if (!held) return;
  // The tool's coded-image window closes with it.
  if (YAccDocument* doc = std::exchange(held->codedImageDoc, nullptr)) CloseDocument(*doc, false);
  // ReleaseSlot looks at the slot again, so one emptied while the document was closing is simply
  // passed over.
  ReleaseSlot(tools.blob, index);
}

// Deletes the frame instead of keeping it hidden, so the next ShowToolFrame builds a new one.
void YAccApp::DestroyThresholdFrame() { tools.At(ToolSlot::GrayThreshold).reset(); }

void YAccApp::DestroyGetSetComponentFrame() { tools.At(ToolSlot::GetSetComponent).reset(); }

// Searches the single slots first, then the array tools, for the key that EnterWindowList stored.
// A key that matches no window does nothing.
void YAccApp::ActivateToolWindow(std::intptr_t key) {
  YAccToolWindow* found = nullptr;
  auto check = [&](YAccToolWindow* w) {
    // The first match is kept and later ones are ignored, so the order of the loops below decides
    // if two windows had the same key.
    if (!found && w && w->windowKey == key) found = w;
  };
  for (ToolSlot s : kActivateOrder) check(tools.Get(s));
  for (auto& w : tools.blob) check(w.get());
  for (int i = 0; i < kMaxMeasureTools; ++i) {
    for (auto& kind : tools.measure) check(kind[static_cast<std::size_t>(i)].get());
  }
  for (auto& w : tools.ocr) check(w.get());
  for (auto& w : tools.colorLookup) check(w.get());
  if (found) found->Activate();
}

// ---- notifications ----------------------------------------------------------

void YAccApp::UpdateImageLists() {
  MarkImageListChanged();
  // Works on a copy of the pointers because a document's handler may close documents and change
  // m_Documents during the loop. Documents opened meanwhile are not in the copy and are not told
  // in this pass.
  std::vector<YAccDocument*> docs;
  for (const auto& d : m_Documents) docs.push_back(d.get());
  for (YAccDocument* doc : docs) {
    // One that an earlier one closed is skipped.
    const bool open =
        std::any_of(m_Documents.begin(), m_Documents.end(), [doc](const auto& d) { return d.get() == doc; });
    // The pointer is compared with the open documents before it is used, since it may belong to
    // one that has been deleted.
    if (open) doc->OnImageListChanged();
  }
  for (ToolSlot s : kImageListOrder) {
    YAccToolWindow* w = tools.Get(s);
    if (!w) continue;
    // A closed YFind frame can stay hidden in its slot until NewNamedTool replaces it, so it is
    // left out here.
    if (s == ToolSlot::Find && !w->IsVisible()) continue;
    w->UpdateImageLists();
  }
  ForArrayTools(tools, [](YAccToolWindow& w) { w.UpdateImageLists(); });
}

// The current image is stored before the tools are told, so a tool that reads it while redrawing
// sees the new one. A hidden YFind frame is told too, unlike in UpdateImageLists.
void YAccApp::SetCurrentImageDoc(YAccImgDoc* doc) {
  openDocs.currentImage = doc;
  for (ToolSlot s : kImageListOrder) {
    if (YAccToolWindow* w = tools.Get(s)) w->RedrawThumbnails(doc);
  }
  ForArrayTools(tools, [doc](YAccToolWindow& w) { w.RedrawThumbnails(doc); });
}

// Also makes the document the current image, but without the thumbnail redraw of
// SetCurrentImageDoc. The OCR tools are told first, then the YOCV and YMatrixCode frames.
void YAccApp::OnRoiPlacementChanged(YAccImgDoc* doc) {
  openDocs.currentImage = doc;
  for (auto& w : tools.ocr) {
    if (w) w->OnRoiPlacementChanged(doc);
  }
  for (ToolSlot s : {ToolSlot::Ocv, ToolSlot::MatrixCode}) {
    if (YAccToolWindow* w = tools.Get(s)) w->OnRoiPlacementChanged(doc);
  }
}

void YAccApp::UpdateKernelList() {
  if (YAccToolWindow* w = tools.Get(ToolSlot::Convolution)) w->UpdateKernelList();
}

void YAccApp::UpdateVectorList() {
  for (ToolSlot s : kVectorListOrder) {
    if (YAccToolWindow* w = tools.Get(s)) w->UpdateVectorList();
  }
}

// DestroyColorLookupFrame calls this after a lookup window is gone, so the receivers build their
// lists from the remaining slots.
void YAccApp::UpdateColorLookupList() {
  for (ToolSlot s : kColorLookupListOrder) {
    if (YAccToolWindow* w = tools.Get(s)) w->UpdateColorLookupList();
  }
}

// Reaches five single tools and the measure tools of every kind; the blob and OCR windows are not
// told about a change of unit.
void YAccApp::UpdateAngleUnitLabels() {
  for (ToolSlot s : {ToolSlot::ScaleRotate, ToolSlot::Match, ToolSlot::Find, ToolSlot::Ocv, ToolSlot::MatrixCode}) {
    if (YAccToolWindow* w = tools.Get(s)) w->UpdateAngleUnitLabels();
  }
  for (int i = 0; i < kMaxMeasureTools; ++i) {
    for (auto& kind : tools.measure) {
      if (auto& w = kind[static_cast<std::size_t>(i)]) w->UpdateAngleUnitLabels();
    }
  }
}

}  // namespace lumarix::frontend
