// Starts the front-end's core without windows on a fresh settings store,
// records what a session records, and saves both scripts:
//   yaccess_save_scripts OUT.cpp OUT.bas [ANGLE_UNIT_SETTING]
#include <cstdio>
#include <string>

#include "Orva.h"
#include "Settings.h"
#include "app/Registration.h"
#include "docs/YAccKrnlDoc.h"
#include "docs/YAccVectorDoc.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

int main(int argc, char** argv) {
  using namespace lumarix::frontend;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT.cpp OUT.bas [ANGLE_UNIT]\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  lumarix::settings::SetStoreFiles(out + ".user-settings", out + ".machine-settings");
  std::remove((out + ".user-settings").c_str());
  Prompts prompts;
  prompts.messageBox = [](const std::string& caption, const std::string& text, unsigned) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return lumarix::platform::kIdOk;
  };
  YAccApp app(prompts);
  RegisterFrontend(app);
  if (argc > 3) app.SetSetting("AngleUnit", argv[3]);
  app.SetSetting("YTraceRSEnclosure", "YTRACER");
  if (!app.InitInstance()) return 1;
  // A statement with a literal and each wrapper, so the build sees them all.
  app.CppScript().Declare(CppDecl::Threshold);
  app.CppScript().AddAssignment("un32Threshold", "128");
  app.CppScript().AddOperation("YSetError(0)");
  app.options.traceOption = 1;
  app.Record(RecordedCall<"YSetJpegQuality(%d)", "OrvaMain1.JpegQuality= %d">(75));
  app.options.traceOption = 3;
  app.CppScript().AddOperation("YSetTraceMode(Y_TRACE_SILENT)");
  app.options.traceOption = 4;
  // Literals with a backslash, quotes and a line break, escaped by the recorder.
  app.Record(RecordedCall<"YTraceFullError(\"%s\", 1, \"%s\")", "OrvaMain1.Trace \"%s\", 1, \"%s\"">(
      Literal{"C:\\dir\\f.cpp"}, Literal{"say \"hi\"\n"}));
  // Documents that record declarations and set-up: a kernel made from a
  // predefined table, whose recorded lines must rebuild the same kernel,
  // and one vector of each type.
  NewDocumentSpec spec;
  spec.name = "Gauss5";
  spec.kernelCode = 21;
  spec.kernelWidth = spec.kernelHeight = 5;
  spec.copiedWidth = spec.copiedHeight = 5;
  NewKernelDocument(app, spec);
  app.CppScript().AddOperationComment("{ float v = 0; Gauss5.GetKernelData(2, 2, v); if (v != 36.f) return 4; }");
  app.CppScript().AddOperationComment("{ float v = 0; Gauss5.GetKernelData(0, 1, v); if (v != 4.f) return 4; }");
  for (int type = 1; type <= 9; ++type) {
    spec.name = "Vector" + std::to_string(type);
    spec.vectorType = type;
    NewVectorDocument(app, spec);
  }
  app.CppScript().AddOperationComment("if (Vector1.GetNumElements() != 0 || Vector9.GetNumElements() != 0) return 5;");
  // The program checks that the recorded start-up reached the library.
  app.CppScript().AddOperationComment("if (YGetAngleUnit() != " + std::to_string(YGetAngleUnit()) + ") return 3;");
  if (!app.CppScript().OnSaveDocument(out)) return 1;
  if (!app.VbScript().OnSaveDocument(argv[2])) return 1;
  return 0;
}
