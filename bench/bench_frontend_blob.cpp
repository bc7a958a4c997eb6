// The blob tool's object building: "Execute" on the building page (clear,
// settings, BuildObjects, the coded-image document's list and the source's
// blob display) against the direct library call on the same image with the
// same settings. Both must find the same objects.
#include <filesystem>
#include <string>

#include "Settings.h"
#include "Ui.h"
#include "YImage.h"
#include "YObject.h"
#include "app/Registration.h"
#include "bench_common.h"
#include "shell/NewObjectDlgs.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"
#include "toolsheets/blob/BlobTool.h"

using namespace lumarix::frontend;

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  const std::string dir = std::filesystem::temp_directory_path().string() + "/lumarix-bench-blob";
  std::filesystem::create_directories(dir);
  lumarix::settings::SetStoreFiles(dir + "/user.settings", dir + "/machine.settings");
  constexpr int kSide = 2048;
  YAccApp app;
  RegisterFrontend(app);
  app.InitInstance();
  RegisterBlobTools(app);
  NewDocumentSpec spec;
  spec.name = "Src";
  spec.imageType = 1;
  spec.width = spec.height = kSide;
  YAccImgDoc& doc = NewImageDocument(app, spec);
  // A grid of 32 x 32 discs of varied radius, white on black.
  YROIBW8* img = doc.GetImageBW8();
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const int cx = (x / 64) * 64 + 32, cy = (y / 64) * 64 + 32, r = 8 + ((x / 64) * 7 + (y / 64) * 3) % 20;
      *img->GetImagePtr(x, y) = (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r ? 255 : 0;
    }
  }
  lumarix::ui::QueueModalScript(kNewClassTemplate, [](lumarix::ui::Form& f) { f.UserPressEnter(); });
  app.OnCommand(32853);
  YAccObjectFrame& tool = *BlobTool(app, 0);
  YAccObjBuildPage& page = *tool.BuildPage();
  page.ChooseSource(&doc);
  page.Ctrl(1432).UserClick();  // settles the settings once
  YCodedImage direct;
  direct.SetThreshold(tool.Coded()->GetThreshold());
  direct.SetConnexity(tool.Coded()->GetConnexity());
  direct.SetWhiteClass(tool.Coded()->GetWhiteClass());
  direct.SetBlackClass(tool.Coded()->GetBlackClass());

  suite.Row("BuildObjects through the blob tool", "BW8 2048x2048, 1024 discs")
      .Ours([&] { page.RunExecute(); })
      .Peer("ObjBuildObjects",
            [&] {
              direct.RemoveAllObjects();
              direct.RemoveAllFeats();
              ObjBuildObjects(img, &direct);
            })
      .Check([&] {
        const int ours = tool.Coded()->GetNumObjects(), theirs = direct.GetNumObjects();
        if (ours != 1024 || ours != theirs) {
          return bench::Verdict::Different(std::to_string(ours) + " objects against " + std::to_string(theirs));
        }
        return bench::Verdict::Identical("the same 1024 objects");
      });
  return suite.Run();
}
