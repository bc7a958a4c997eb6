// The documents session's steps: a kernel made from a predefined table and
// then edited in its form, and one vector of each type. The Visual Basic
// script is given checks at its end that the recorded lines rebuilt the
// kernel the session has (a failed check calls a procedure that does not
// exist, which names the check).
#include <string>

#include "SessionSteps.h"
#include "docs/YAccKrnlDoc.h"
#include "docs/YAccKrnlView.h"
#include "docs/YAccVectorDoc.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend::sessions {

int RunDocumentsSessionSteps(SessionSteps& s) {
  YAccApp& app = s.app;
  NewDocumentSpec spec{};
  spec.name = s.Name("Gauss5");
  spec.kernelCode = 21;
  spec.kernelWidth = spec.kernelHeight = 5;
  spec.copiedWidth = spec.copiedHeight = 5;
  YAccKrnlDoc& kernel = NewKernelDocument(app, spec);
  lumarix::ui::Form& f = kernel.View()->Form();
  f[KernelCellId(4, 0)].UserSetText("-2.5");
  f[kKrnlGain].UserSetText("0.25");
  f[kKrnlOffset].UserSetText("128");
  f[kKrnlOutside].UserSetText("7");
  f[kKrnlRectifier].UserSelect(3);
  f[kKrnlApply].UserClick();
  for (int type = 1; type <= 9; ++type) {
    spec.name = s.Name("Vector" + std::to_string(type));
    spec.vectorType = type;
    NewVectorDocument(app, spec);
  }
  YAccScriptDocVB& vb = app.VbScript();
  const std::string k = s.Name("Gauss5");
  vb.AddOperation("Dim v As Single");
  vb.AddOperation(k + ".GetKernelData 2, 2, v");
  vb.AddOperation("If v <> 36 Then CentreCoefficientDiffers");
  vb.AddOperation(k + ".GetKernelData 4, 0, v");
  vb.AddOperation("If v <> -2.5 Then EditedCoefficientDiffers");
  vb.AddOperation(k + ".GetKernelData 4, 4, v");
  vb.AddOperation("If v <> 1 Then CornerCoefficientDiffers");
  vb.AddOperation("If " + k + ".SizeX <> 5 Or " + k + ".SizeY <> 5 Then SizeDiffers");
  vb.AddOperation("If " + k + ".Gain <> 0.25 Or " + k + ".Offset <> 128 Or " + k +
                  ".OutsideValue <> 7 Then ParametersDiffer");
  vb.AddOperation("If " + k + ".Rectifier <> 3 Then RectifierDiffers");
  return 0;
}

}  // namespace lumarix::frontend::sessions
