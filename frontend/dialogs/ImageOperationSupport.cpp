#include "dialogs/ImageOperationSupport.h"

#include "MessageBox.h"
#include "shell/Document.h"
#include "shell/MainFrame.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend::ops {

arith::ImageType TypeOf(const YGenericROI* image) {
  auto* roi = const_cast<YGenericROI*>(image);
  if (dynamic_cast<YROIBW8*>(roi)) return arith::ImageType::Gray;
  if (dynamic_cast<YROIC24*>(roi)) return arith::ImageType::Color;
  return arith::ImageType::None;
}

std::string TitleOf(const YGenericROI* image) {
  const char* title = image ? image->GetTitle() : nullptr;
  return title ? title : "";
}

void ShowError(YAccApp& app, std::string_view caption, std::string_view text) {
  app.GetPrompts().Ask(std::string(caption), std::string(text), platform::kMbOk | platform::kMbIconError);
}

bool CheckSelected(YAccApp& app, const ImageChoice& choice, const char* message) {
  if (choice.Chosen()) return true;
  ShowError(app, kInitCaption, message);
  return false;
}

int ResizeLikeSource(YAccApp& app, ImageChoice& destination, const YGenericROI* source) {
  if (!destination.Chosen() || !source) return 0;
  const int w = source->GetWidth(), h = source->GetHeight();
  if (destination.image->GetWidth() == w && destination.image->GetHeight() == h) return 0;
  const std::string name = TitleOf(destination.image);
  if (!name.empty())
    app.RecordOperation("%s.SetSize(%d, %d)", "%s.SetSize %d, %d",
                        {Code{name}, static_cast<long long>(w), static_cast<long long>(h)});
  YOk();
  destination.image->SetSize(w, h);
  return static_cast<short>(YGetError());
}

void TimedCall(YAccApp& app, std::string_view name, const std::function<void()>& call) {
  YOk();
  YStartTiming();
  call();
  const int microseconds = YStopTiming(1000000);
  app.MainFrame().ShowExecutionTime(name, microseconds);
}

void MarkChanged(YAccApp& app, const ImageChoice& choice) {
  if (choice.doc) choice.doc->SetModifiedFlag(true);
  app.SetWorkspaceModified(1);
}

void RecordLines(YAccApp& app, const std::string& cpp, const std::string& vb) {
  app.CppScript().AddOperation(cpp);
  app.VbScript().AddOperation(vb);
}

bool ReportLibraryError(YAccApp& app, std::string_view caption) {
  const int error = YGetError();
  if (error == 0) return false;
  const char* text = YGetErrorText();
  ShowError(app, caption, text ? text : "");
  return true;
}

void AddSourceControls(std::vector<ui::ControlTemplate>& rows, int x, int y) {
  rows.push_back({1286, ui::Kind::Raster, "", {x, y, 68, 51}, ui::kStyleNotify | ui::kStyleBorder});
  rows.push_back({1437, ui::Kind::Combo, "", {x + 72, y, 110, 100}, ui::kStyleDropDownList});
  rows.push_back({1282, ui::Kind::Button, "Open", {x + 72, y + 18, 26, 14}, ui::kStyleBitmap});
  rows.push_back({1283, ui::Kind::Button, "New", {x + 100, y + 18, 26, 14}, ui::kStyleBitmap});
  rows.push_back({1284, ui::Kind::Button, "Next", {x + 128, y + 18, 26, 14}, ui::kStyleBitmap});
  rows.push_back({1285, ui::Kind::Button, "Previous", {x + 156, y + 18, 26, 14}, ui::kStyleBitmap});
}

void AddDestinationControls(std::vector<ui::ControlTemplate>& rows, int x, int y) {
  rows.push_back({1292, ui::Kind::Raster, "", {x, y, 68, 51}, ui::kStyleNotify | ui::kStyleBorder});
  rows.push_back({1440, ui::Kind::Combo, "", {x + 72, y, 110, 100}, ui::kStyleDropDownList});
  rows.push_back({1296, ui::Kind::Button, "Open", {x + 72, y + 18, 26, 14}, ui::kStyleBitmap});
  rows.push_back({1295, ui::Kind::Button, "New", {x + 100, y + 18, 26, 14}, ui::kStyleBitmap});
  rows.push_back({1294, ui::Kind::Button, "Next", {x + 128, y + 18, 26, 14}, ui::kStyleBitmap});
  rows.push_back({1293, ui::Kind::Button, "Previous", {x + 156, y + 18, 26, 14}, ui::kStyleBitmap});
}

void AddCommandControls(std::vector<ui::ControlTemplate>& rows, int x, int y, bool insertBox,
                        bool executeIsDefault) {
  if (insertBox) rows.push_back({1337, ui::Kind::Check, "Insert operation into Script", {x, y, 110, 10}});
  rows.push_back({1432, ui::Kind::Button, "Execute", {x + 115, y - 2, 50, 14},
                  executeIsDefault ? ui::kStyleDefault : 0u});
  rows.push_back({ui::kIdOk, ui::Kind::Button, "Close", {x + 170, y - 2, 50, 14},
                  executeIsDefault ? 0u : ui::kStyleDefault});
}

OperationDialog::OperationDialog(YAccApp& app, ui::DialogTemplate t, std::string windowName)
    : ui::Form(std::move(t)), m_App(app), m_WindowName(std::move(windowName)) {}

void OperationDialog::OnClick(ui::CtrlId id, std::function<void()> fn) {
  On(id, ui::Notice::Clicked, [fn = std::move(fn)](ui::Event& e) {
    if (e.origin == ui::Origin::User) fn();
  });
}

void OperationDialog::Open() {
  if (!IsCreated()) Create();
  ShowWindow(true);
  m_App.MainFrame().AddToWindowList(m_WindowName, reinterpret_cast<std::intptr_t>(this));
}

void OperationDialog::CloseDialog() {
  OnCloseDialog();
  m_App.MainFrame().RemoveFromWindowList(reinterpret_cast<std::intptr_t>(this));
  ShowWindow(false);
}

}  // namespace lumarix::frontend::ops
