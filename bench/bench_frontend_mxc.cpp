// The matrix-code tool's reading (Read page Execute: the pending settings
// checked, the library call, the text, errors and grades shown, the views
// refreshed) against the direct library call with the same reader on the
// same image: the tool's overhead over YMatrixCode::ReadSymbol. The symbol
// is the replay session's (14 x 14 modules, "MXC-2026"), found by the tool's
// automatic reading first.
#include <filesystem>
#include <string>

#include "MatrixCodeSessionSteps.h"
#include "Settings.h"
#include "app/Registration.h"
#include "bench_common.h"
#include "shell/AppCommands.h"

using namespace lumarix::frontend;
namespace ui = lumarix::ui;

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  const std::string dir = std::filesystem::temp_directory_path().string() + "/lumarix-bench-mxc";
  std::filesystem::create_directories(dir);
  lumarix::settings::SetStoreFiles(dir + "/user.settings", dir + "/machine.settings");
  YAccApp app;
  RegisterFrontend(app);
  app.InitInstance();
  RegisterMatrixCodeTool(app);
  YAccImgDoc* doc = session::LoadMatrixSessionImage(app, dir, "Sym", 160, 130, 30, 20, 6);
  ui::QueueModalScript(0, [](ui::Form& f) { f.UserPressEnter(); });
  app.OnCommand(kCmdNewMatrixCodeTool);
  auto* tool = dynamic_cast<YAccMatrixFrame*>(app.tools.Get(ToolSlot::MatrixCode));
  if (tool == nullptr) return 1;
  tool->AutoReadPage()->ChooseSource(doc);
  tool->AutoReadPage()->Ctrl(opctl::kExecute).UserClick();
  if (MatrixCodeStatus() != 8) return 2;
  tool->ShowPage(2);
  YAccMatrixReadPage& read = *tool->ReadPage();
  // Recording off: the scripts would otherwise grow by a line per call.
  read.Ctrl(opctl::kInsertIntoScript).UserClick();
  // The same reader in a second object for the direct call.
  const std::string file = dir + "/reader.MXC";
  tool->Tool().Save(file.c_str());
  YMatrixCode direct;
  YOk();
  direct.Load(file.c_str());
  if (YGetError() != 0) return 2;
  char text[1024] = {};
  suite.Row("Matrix-code tool Execute (ReadSymbol)", "BW8 160x130 14x14")
      .Ours([&] { read.Ctrl(opctl::kExecute).UserClick(); })
      .Peer("YMatrixCode::ReadSymbol", [&] { direct.ReadSymbol(doc->GetImageBW8(), text, 1023); })
      .Check([&] {
        const std::string ours = read.Ctrl(mxcctl::kReadText).Text();
        if (ours != "MXC-2026" || ours != text)
          return bench::Verdict::Different("read \"" + ours + "\" / \"" + text + "\"");
        return bench::Verdict::Identical("the same text");
      });
  return suite.Run();
}
