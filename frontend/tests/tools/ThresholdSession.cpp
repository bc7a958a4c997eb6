// A headless session through the threshold dialogs, for the replay test:
//   yaccess_threshold_session record DIR
//     writes DIR/src.bmp and DIR/col.bmp, opens them, thresholds them through
//     the Simple and Double pages and the colour dialog into D1..D7, saves the
//     front-end's results as DIR/gui/Dn.bmp and both scripts as DIR/session.cpp
//     and DIR/session.bas (the C++ one saves its results into DIR/cpp/).
//   yaccess_threshold_session compare DIR_A DIR_B
//     compares the pixels of Dn.bmp in the two folders.
#include <cstdio>
#include <filesystem>
#include <string>

#include "Orva.h"
#include "Settings.h"
#include "YImage.h"
#include "dialogs/ColourThreshold.h"
#include "dialogs/GreyThresholdTool.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

using namespace lumarix::frontend;

namespace {

constexpr int kW = 96, kH = 64, kDestinations = 7;

YAccImgDoc* Open(YAccApp& app, const std::string& name, int type, const std::string& path) {
  app.pendingNew = PendingNewObject{};
  app.pendingNew.name = name;
  app.pendingNew.imageType = type;
  YAccImgDoc* doc = OpenImageDocument(app, path);
  app.pendingNew = PendingNewObject{};
  return doc;
}

YAccImgDoc& New(YAccApp& app, const std::string& name, int w, int h) {
  app.pendingNew = PendingNewObject{};
  app.pendingNew.name = name;
  app.pendingNew.imageType = 1;
  app.pendingNew.width = w;
  app.pendingNew.height = h;
  YAccImgDoc& doc = NewImageDocument(app);
  app.pendingNew = PendingNewObject{};
  return doc;
}

bool Click(YAccOperationDialog& d, lumarix::ui::CtrlId id) { return d.Ctrl(id).UserClick(); }

int Record(const std::string& dir) {
  namespace fs = std::filesystem;
  fs::create_directories(dir + "/gui");
  fs::create_directories(dir + "/cpp");
  {
    // Two populations of grey and a colour gradient.
    YImageBW8 grey(kW, kH);
    YImageC24 colour(kW, kH);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        *grey.GetImagePtr(x, y) = static_cast<YBW8>(x < kW / 2 ? 40 + (x * 7 + y * 3) % 50 : 150 + (x * 5 + y) % 80);
        *colour.GetImagePtr(x, y) = YC24(static_cast<unsigned char>(x * 2), static_cast<unsigned char>(y * 3),
                                         static_cast<unsigned char>((x + y) * 2));
      }
    }
    if (YSaveImage(&grey, (dir + "/src.bmp").c_str(), Y_FILE_FORMAT_BMP) != 0) return 3;
    if (YSaveImage(&colour, (dir + "/col.bmp").c_str(), Y_FILE_FORMAT_COLOR_BMP) != 0) return 3;
  }
  lumarix::settings::SetStoreFiles(dir + "/session.user-settings", dir + "/session.machine-settings");
  Prompts prompts;
  int problems = 0;
  prompts.messageBox = [&problems](const std::string& caption, const std::string& text, unsigned) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    ++problems;
    return lumarix::platform::kIdOk;
  };
  YAccApp app(prompts);
  if (!app.InitInstance()) return 1;
  YAccImgDoc* src = Open(app, "Src", 1, dir + "/src.bmp");
  YAccImgDoc* col = Open(app, "Col", 2, dir + "/col.bmp");
  if (src == nullptr || col == nullptr) return 4;
  YAccImgDoc* d[kDestinations];
  for (int i = 0; i < kDestinations; ++i) {
    // D1 is of another size: the first Execute resizes it.
    d[i] = &New(app, "D" + std::to_string(i + 1), i == 0 ? 40 : kW, i == 0 ? 30 : kH);
  }

  YAccYImgThrFrame& tool = *OpenGreyThresholdTool(app);
  YAccYImgSimpleThrPage& simple = *tool.SimplePage();
  simple.ChooseSource(src);
  struct Step {
    lumarix::ui::CtrlId mode, edit;
    const char* text;
  } steps[] = {{1862, 1351, "128"}, {1863, 1352, "50"}, {1864, 0, nullptr}, {1865, 0, nullptr}, {1866, 0, nullptr}};
  for (int i = 0; i < 5; ++i) {
    simple.ChooseDestination(d[i]);
    Click(simple, steps[i].mode);
    if (steps[i].text != nullptr) simple.Ctrl(steps[i].edit).UserSetText(steps[i].text);
    Click(simple, 1432);
  }
  tool.ShowPage(1);
  YAccYImgDoubleThrPage& dbl = *tool.DoublePage();
  dbl.ChooseSource(src);
  dbl.ChooseDestination(d[5]);
  const std::pair<lumarix::ui::CtrlId, const char*> values[] = {
      {1335, "100"}, {1336, "200"}, {1339, "0"}, {1341, "128"}, {1331, "255"}};
  for (const auto& [id, text] : values) dbl.Ctrl(id).UserSetText(text);
  Click(dbl, 1432);

  YAccColorThresholdDlg& colourDlg = *OpenColourThresholdDialog(app);
  colourDlg.ChooseSource(col);
  colourDlg.ChooseDestination(d[6]);
  colourDlg.Ctrl(1785).UserSetPos(60);  // tolerance of red
  colourDlg.Ctrl(1787).UserSetPos(90);  // tolerance of blue
  Click(colourDlg, 1432);
  colourDlg.UserPressEscape();
  tool.Close();

  if (problems != 0) return 5;
  for (int i = 0; i < kDestinations; ++i) {
    const std::string name = "D" + std::to_string(i + 1);
    if (YSaveImage(d[i]->GetImageBW8(), (dir + "/gui/" + name + ".bmp").c_str(), Y_FILE_FORMAT_BMP) != 0) return 6;
    app.CppScript().AddOperationComment("YSaveImage(&" + name + ", \"" + dir + "/cpp/" + name +
                                        ".bmp\", Y_FILE_FORMAT_BMP);");
  }
  if (!app.CppScript().OnSaveDocument(dir + "/session.cpp")) return 7;
  if (!app.VbScript().OnSaveDocument(dir + "/session.bas")) return 7;
  return 0;
}

int Compare(const std::string& a, const std::string& b) {
  int different = 0;
  for (int i = 1; i <= kDestinations; ++i) {
    const std::string name = "D" + std::to_string(i) + ".bmp";
    YImageBW8 x, y;
    short type = 0;
    if (YLoadImage(&x, (a + "/" + name).c_str(), type) != 0 || YLoadImage(&y, (b + "/" + name).c_str(), type) != 0) {
      std::fprintf(stderr, "%s: missing\n", name.c_str());
      ++different;
      continue;
    }
    bool same = x.GetWidth() == y.GetWidth() && x.GetHeight() == y.GetHeight();
    for (int r = 0; same && r < x.GetHeight(); ++r) {
      for (int c = 0; same && c < x.GetWidth(); ++c) same = *x.GetImagePtr(c, r) == *y.GetImagePtr(c, r);
    }
    if (!same) {
      std::fprintf(stderr, "%s: pixels differ between %s and %s\n", name.c_str(), a.c_str(), b.c_str());
      ++different;
    }
  }
  return different == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "record" && argc == 3) return Record(argv[2]);
  if (mode == "compare" && argc == 4) return Compare(argv[2], argv[3]);
  std::fprintf(stderr, "usage: %s record DIR | compare DIR_A DIR_B\n", argv[0]);
  return 2;
}
