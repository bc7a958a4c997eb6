// The character-verification tool's Execute (the parameter recorder, the
// library call, the results page, both result grids and the four selection
// dialogs refreshed) against the direct library call with the same template
// on the same image: the tool's overhead over YOCV::Inspect. The text is
// "LOT 42" rendered with DejaVu, learnt through the tool's four steps.
#include <filesystem>
#include <string>

#include "Orva.h"
#include "RenderText.h"
#include "Settings.h"
#include "YImage.h"
#include "app/Registration.h"
#include "bench_common.h"
#include "docs/YAccImgDoc.h"
#include "shell/AppCommands.h"
#include "shell/YAccApp.h"
#include "toolsheets/ocv/OcvTool.h"

using namespace lumarix::frontend;
namespace ui = lumarix::ui;

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  const std::string dir = std::filesystem::temp_directory_path().string() + "/lumarix-bench-ocv";
  std::filesystem::create_directories(dir);
  lumarix::settings::SetStoreFiles(dir + "/user.settings", dir + "/machine.settings");
  YAccApp app;
  RegisterFrontend(app);
  app.InitInstance();
  RegisterOcvTool(app);
  NewDocumentSpec spec;
  spec.name = "Lot";
  spec.imageType = 1;
  spec.width = 240;
  spec.height = 90;
  YAccImgDoc& doc = NewImageDocument(app, spec);
  YImageBW8 rendered;
  if (!ocrtest::Render(rendered, 240, 90, {{"LOT 42", 20, 60}}, 40, ocrtest::kDejaVu)) return 1;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 240; ++x) *doc.GetImageBW8()->GetImagePtr(x, y) = *rendered.GetImagePtr(x, y);

  ui::QueueModalScript(0, [](ui::Form& f) { f.UserPressEnter(); });
  app.OnCommand(kCmdNewOcvTool);
  auto& tool = *dynamic_cast<YAccOCVFrame*>(app.tools.Get(ToolSlot::Ocv));
  YAccOCVLearnPage& learn = *tool.LearnPage();
  learn.ChooseSource(&doc);
  for (int i = 0; i < 4; ++i) learn.Ctrl(ocvctl::kNext).UserClick();
  if (tool.learnStep != 6) return 2;
  // The same template in a second object for the direct call.
  const std::string model = dir + "/lot.ocv";
  tool.Tool().Save(model.c_str());
  YOCV direct;
  direct.Load(model.c_str());
  if (direct.GetNumTexts() != tool.Tool().GetNumTexts()) return 3;
  YAccOCVGlobalParametersPage& inspect = *tool.InspectPage();
  tool.ShowPage(ocvctl::kInspectPage);
  // Recording off: the scripts would otherwise grow by a line per call.
  inspect.Ctrl(opctl::kInsertIntoScript).UserClick();
  auto figures = [](YOCV& o) {
    std::string s = std::to_string(o.GetDiagnostics());
    for (unsigned i = 0; i < o.GetNumTexts(); ++i) {
      YOCVText t;
      o.GetTextParameters(t, i);
      s += " " + std::to_string(t.m_f32ShiftX) + " " + std::to_string(t.m_f32ShiftY) + " " +
           std::to_string(t.m_f32SampleLocationScore);
    }
    return s;
  };
  suite.Row("OCV tool Execute (Inspect)", "BW8 240x90 \"LOT 42\"")
      .Ours([&] { inspect.Ctrl(opctl::kExecute).UserClick(); })
      .Peer("YOCV::Inspect", [&] { direct.Inspect(doc.GetImageBW8(), static_cast<unsigned>(-4)); })
      .Check([&] {
        const std::string ours = figures(tool.Tool()), theirs = figures(direct);
        if (ours != theirs) return bench::Verdict::Different(ours + " / " + theirs);
        return bench::Verdict::Identical("the same figures");
      });
  return suite.Run();
}
