// Every tool window and operation dialog of the front-end, put into the
// application's registry of tool factories (YAccApp::toolFactories). YACCESS
// and the forms tour register the same set.
#pragma once
#include "dialogs/ColourTools.h"
#include "dialogs/GreyThresholdTool.h"
#include "dialogs/ImageWarpDialogs.h"
#include "dialogs/OperationDialogRegistry.h"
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

inline void RegisterAllTools(YAccApp& app) {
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
