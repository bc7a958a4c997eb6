/*
 * Gives an application object its document windows, dialogs and tool sheets by calling one
 * registration function per group, each with the same object.
 */
#include "app/Registration.h"

#include "dialogs/ColourTools.h"
#include "dialogs/GreyThresholdTool.h"
#include "dialogs/ImageWarpDialogs.h"
#include "dialogs/OperationDialogRegistry.h"
#include "dialogs/YAccOptionsDlg.h"
#include "docs/DocumentLinks.h"
#include "docs/DocumentWindows.h"
#include "shell/YAccApp.h"
#include "toolsheets/bga/BgaTool.h"
#include "toolsheets/blob/BlobTool.h"
#include "toolsheets/find/YAccYFindFrame.h"
#include "toolsheets/match/YAccYMatchFrame.h"
#include "toolsheets/matrixcode/MatrixCodeTool.h"
#include "toolsheets/measure/MeasureTool.h"
#include "toolsheets/ocr/OcrTool.h"
#include "toolsheets/ocv/OcvTool.h"

namespace lumarix::frontend {

void RegisterFrontend(YAccApp& app) {
  InstallDocumentLinks(app);
  RegisterDocumentWindows(app);
  RegisterOptionsDialog(app);
  // OpenColourThresholdDialog calls this function and RegisterColourTools by itself when their
  // factory slots are still empty, so both have to work outside this sequence as well.
  RegisterThresholdTools(app);
  RegisterImageWarpDialogs(app);
  RegisterColourTools(app);
  RegisterMatchTool(app);
  RegisterFindTool(app);
  RegisterMatrixCodeTool(app);
  RegisterBgaTool(app);
  RegisterOperationDialogs(app);
  RegisterBlobTools(app);
  RegisterOcrTools(app);
  RegisterMeasureTools(app);
  RegisterOcvTool(app);
}

}  // namespace lumarix::frontend
