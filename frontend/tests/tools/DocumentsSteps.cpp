// The documents session's steps: a kernel made from a predefined table and
// then edited in its form, and one vector of each type. Both scripts are
// given the lines that print the kernel their recorded lines rebuilt, to be
// compared with the front-end's.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "SessionSteps.h"
#include "docs/YAccKrnlDoc.h"
#include "docs/YAccKrnlView.h"
#include "docs/YAccVectorDoc.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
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
  // Both scripts print the kernel they rebuilt: every coefficient, row by
  // row, then its gain, offset, outside value and rectifier; the front-end's
  // kernel gives the text each is to print.
  YKernel& kr = kernel.Kernel();
  const std::string k = s.Name("Gauss5");
  const int w = kr.GetSizeX(), h = kr.GetSizeY();
  std::string line;
  char buf[64];
  std::vector<std::pair<std::string, double>> coefficients;
  app.VbScript().AddDeclaration("Dim sngKernel(" + std::to_string(w * h - 1) + ") As Single   ' A kernel read back");
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float v = 0;
      kr.GetKernelData(x, y, v);
      std::snprintf(buf, sizeof buf, "%a ", static_cast<double>(v));
      line += buf;
      const std::string slot = "sngKernel(" + std::to_string(y * w + x) + ")";
      app.VbScript().AddOperation(k + ".GetKernelData " + std::to_string(x) + ", " + std::to_string(y) + ", " + slot);
      coefficients.push_back({slot, v});
    }
  }
  std::snprintf(buf, sizeof buf, "%a %u %u %d\n", static_cast<double>(kr.GetGain()), kr.GetOffset(),
                kr.GetOutsideValue(), static_cast<int>(kr.GetRectifier()));
  s.printed += "kernel " + line + buf;
  app.CppScript().AddOperation("__builtin_printf(\"kernel \"); for (int y = 0; y < " + k +
                               ".GetSizeY(); ++y) "
                               "for (int x = 0; x < " +
                               k + ".GetSizeX(); ++x) { float v = 0; " + k +
                               ".GetKernelData(x, y, v); __builtin_printf(\"%a \", (double)v); } "
                               "__builtin_printf(\"%a %u %u %d\\n\", (double)" +
                               k + ".GetGain(), " + k + ".GetOffset(), " + k + ".GetOutsideValue(), (int)" + k +
                               ".GetRectifier())");
  s.PrintInVb("kernel", coefficients);
  s.PrintInVb("kernel parameters", {{k + ".SizeX", w},
                                    {k + ".SizeY", h},
                                    {k + ".Gain", kr.GetGain()},
                                    {k + ".Offset", kr.GetOffset()},
                                    {k + ".OutsideValue", kr.GetOutsideValue()},
                                    {k + ".Rectifier", kr.GetRectifier()}});
  return 0;
}

}  // namespace lumarix::frontend::sessions
