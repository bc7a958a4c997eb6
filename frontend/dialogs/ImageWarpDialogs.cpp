/*
 * Fills three entries of the application's factory table, indexed by ToolSlot value, so that a
 * dialog is built only when its factory is called. The factories capture nothing, work on the
 * application passed to them and ignore the string argument.
 */
#include "dialogs/ImageWarpDialogs.h"

#include <memory>

#include "dialogs/YAccRegisterDlg.h"
#include "dialogs/YAccRingWarpDlg.h"
#include "dialogs/YAccUniformizeDlg.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

void RegisterImageWarpDialogs(YAccApp& app) {
  auto& f = app.toolFactories.single;
  f[static_cast<std::size_t>(ToolSlot::Uniformize)] = [](YAccApp& a, const std::string&) {
    return std::unique_ptr<YAccToolWindow>(std::make_unique<YAccUniformizeDlg>(a));
  };
  f[static_cast<std::size_t>(ToolSlot::Register)] = [](YAccApp& a, const std::string&) {
    return std::unique_ptr<YAccToolWindow>(std::make_unique<YAccRegisterDlg>(a));
  };
  f[static_cast<std::size_t>(ToolSlot::RingWarp)] = [](YAccApp& a, const std::string&) {
    return std::unique_ptr<YAccToolWindow>(std::make_unique<YAccRingWarpDlg>(a));
  };
}

}  // namespace lumarix::frontend
