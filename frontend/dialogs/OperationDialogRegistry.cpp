/*
 * Fills the application's table of tool-window factories, one entry for each image-operation
 * dialog; no dialog is built here, because each is created when its factory is called.
 */
#include "dialogs/OperationDialogRegistry.h"

#include <memory>
#include <string>

#include "dialogs/YAccArithmeticLogicDlg.h"
#include "dialogs/YAccConvolutionDlg.h"
#include "dialogs/YAccEqualizeDlg.h"
#include "dialogs/YAccGainOffsetDlg.h"
#include "dialogs/YAccMorphologyDlg.h"
#include "dialogs/YAccScaleRotateDlg.h"
#include "dialogs/YAccStatisticsDlgs.h"
#include "dialogs/YAccVectorDlgs.h"
#include "shell/ToolWindows.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

namespace {
// The lambda captures nothing and receives the application when it is called, so the stored
// factory keeps no reference to app. Dialog must be constructible from a YAccApp& and convert to
// YAccToolWindow; the factory's string argument is ignored.
template <class Dialog>
void Register(YAccApp& app, ToolSlot slot) {
  // The slot's numeric value is the index, and the assignment replaces a factory that was there
  // before.
  app.toolFactories.single[static_cast<std::size_t>(slot)] =
      [](YAccApp& a, const std::string&) -> std::unique_ptr<YAccToolWindow> { return std::make_unique<Dialog>(a); };
}
}  // namespace

void RegisterOperationDialogs(YAccApp& app) {
  Register<YAccArithmeticLogicDlg>(app, ToolSlot::ArithmeticLogic);
  Register<YAccConvolutionDlg>(app, ToolSlot::Convolution);
  Register<YAccMorphologyDlg>(app, ToolSlot::Morphology);
  Register<YAccEqualizeDlg>(app, ToolSlot::Equalize);
  Register<YAccGainOffsetDlg>(app, ToolSlot::GainOffset);
  Register<YAccGrayPixelStatisticsDlg>(app, ToolSlot::GrayStatistics);
  Register<YAccColorPixelStatisticsDlg>(app, ToolSlot::ColorStatistics);
  Register<YAccHistogramDlg>(app, ToolSlot::Histogram);
  Register<YAccContourDlg>(app, ToolSlot::Contour);
  Register<YAccProfileDlg>(app, ToolSlot::Profile);
  Register<YAccProjectionDlg>(app, ToolSlot::Projection);
  Register<YAccScaleRotateDlg>(app, ToolSlot::ScaleRotate);
}

}  // namespace lumarix::frontend
