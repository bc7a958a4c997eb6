// A headless session with the documents that record set-up lines: a kernel
// made from a predefined table and then edited in its form, and one vector
// of each type. Saves the Visual Basic script, which checks at its end that
// the recorded lines rebuilt the kernel the session has (a failed check
// calls a procedure that does not exist, which names the check):
//   yaccess_documents_session OUT.bas
#include <cstdio>
#include <string>

#include "Settings.h"
#include "docs/YAccKrnlDoc.h"
#include "docs/YAccKrnlView.h"
#include "docs/YAccVectorDoc.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDocVB.h"

int main(int argc, char** argv) {
  using namespace lumarix::frontend;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.bas\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  lumarix::settings::SetStoreFiles(out + ".user-settings", out + ".machine-settings");
  std::remove((out + ".user-settings").c_str());
  YAccApp app;
  if (!app.InitInstance()) return 1;
  app.pendingNew.name = "Gauss5";
  app.pendingNew.kernelCode = 21;
  app.pendingNew.kernelWidth = app.pendingNew.kernelHeight = 5;
  app.pendingNew.copiedWidth = app.pendingNew.copiedHeight = 5;
  YAccKrnlDoc& kernel = NewKernelDocument(app);
  lumarix::ui::Form& f = kernel.View()->Form();
  f[KernelCellId(4, 0)].UserSetText("-2.5");
  f[kKrnlGain].UserSetText("0.25");
  f[kKrnlOffset].UserSetText("128");
  f[kKrnlOutside].UserSetText("7");
  f[kKrnlRectifier].UserSelect(3);
  f[kKrnlApply].UserClick();
  for (int type = 1; type <= 9; ++type) {
    app.pendingNew.name = "Vector" + std::to_string(type);
    app.pendingNew.vectorType = type;
    NewVectorDocument(app);
  }
  YAccScriptDocVB& vb = app.VbScript();
  vb.AddOperation("Dim v As Single");
  vb.AddOperation("Gauss5.GetKernelData 2, 2, v");
  vb.AddOperation("If v <> 36 Then CentreCoefficientDiffers");
  vb.AddOperation("Gauss5.GetKernelData 4, 0, v");
  vb.AddOperation("If v <> -2.5 Then EditedCoefficientDiffers");
  vb.AddOperation("Gauss5.GetKernelData 4, 4, v");
  vb.AddOperation("If v <> 1 Then CornerCoefficientDiffers");
  vb.AddOperation("If Gauss5.SizeX <> 5 Or Gauss5.SizeY <> 5 Then SizeDiffers");
  vb.AddOperation("If Gauss5.Gain <> 0.25 Or Gauss5.Offset <> 128 Or Gauss5.OutsideValue <> 7 Then ParametersDiffer");
  vb.AddOperation("If Gauss5.Rectifier <> 3 Then RectifierDiffers");
  return vb.OnSaveDocument(out) ? 0 : 1;
}
