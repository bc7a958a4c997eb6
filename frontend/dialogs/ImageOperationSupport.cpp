#include "dialogs/ImageOperationSupport.h"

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

void OnUserClick(ui::Form& form, ui::CtrlId id, std::function<void()> fn) {
  form.On(id, ui::Notice::Clicked, [fn = std::move(fn)](ui::Event& e) {
    if (e.origin == ui::Origin::User) fn();
  });
}

void RecordLines(YAccApp& app, const std::string& cpp, const std::string& vb) {
  app.CppScript().AddOperation(cpp);
  app.VbScript().AddOperation(vb);
  app.SetWorkspaceModified(1);
}

}  // namespace lumarix::frontend::ops
