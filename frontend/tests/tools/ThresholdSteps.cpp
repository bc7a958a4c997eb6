// The threshold session's steps: DIR/src.bmp and DIR/col.bmp written and
// opened, thresholded through the Simple and Double pages and the colour
// dialog into D1..D7; the front-end's results are saved as DIR/gui/Dn.bmp,
// the C++ script's as DIR/cpp/Dn.bmp.
#include <cstdio>
#include <filesystem>
#include <string>

#include "Orva.h"
#include "SessionSteps.h"
#include "YImage.h"
#include "dialogs/ColourThreshold.h"
#include "dialogs/GreyThresholdTool.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"

namespace lumarix::frontend::sessions {

namespace {

// The five Simple steps, the Double page and the colour dialog fill 5 + 1 + 1 destinations. The
// compare mode of ThresholdSession.cpp counts to 7 on its own, so a new destination needs a change
// there too.
constexpr int kW = 96, kH = 64, kDestinations = 7;

YAccImgDoc* Open(YAccApp& app, const std::string& name, int type, const std::string& path) {
  NewDocumentSpec spec{};
  spec.name = name;
  spec.imageType = type;
  YAccImgDoc* doc = OpenImageDocument(app, path, spec);
  return doc;
}

// Image type 1 is the grey type Src is opened with; the results are later fetched through
// GetImageBW8.
YAccImgDoc& New(YAccApp& app, const std::string& name, int w, int h) {
  NewDocumentSpec spec{};
  spec.name = name;
  spec.imageType = 1;
  spec.width = w;
  spec.height = h;
  YAccImgDoc& doc = NewImageDocument(app, spec);
  return doc;
}

bool Click(YAccOperationDialog& d, ui::CtrlId id) { return d.Ctrl(id).UserClick(); }

}  // namespace

// Returns 3 if an input picture can't be saved, 4 if one can't be opened and 6 if a result can't
// be saved.
int RunThresholdSessionSteps(SessionSteps& s) {
  namespace fs = std::filesystem;
  YAccApp& app = s.app;
  const std::string& dir = s.dir;
  fs::create_directories(dir + "/gui");
  fs::create_directories(dir + "/cpp");
  {
    // Two populations of grey and a colour gradient.
    YImageBW8 grey(kW, kH);
    YImageC24 colour(kW, kH);
    // Grey stays within 40..89 left of x = 48 and within 150..229 from there on, so a threshold of
    // 128 parts the halves. The third colour component wraps past 255: at the last pixel (95 + 63)
    // * 2 = 316 is stored as 60.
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
  YAccImgDoc* src = Open(app, s.Name("Src"), 1, dir + "/src.bmp");
  YAccImgDoc* col = Open(app, s.Name("Col"), 2, dir + "/col.bmp");
  if (src == nullptr || col == nullptr) return 4;
  YAccImgDoc* d[kDestinations];
  for (int i = 0; i < kDestinations; ++i) {
    // D1 is of another size: the first Execute resizes it.
    d[i] = &New(app, s.Name("D" + std::to_string(i + 1)), i == 0 ? 40 : kW, i == 0 ? 30 : kH);
  }

  YAccYImgThrFrame& tool = *OpenGreyThresholdTool(app);
  YAccYImgSimpleThrPage& simple = *tool.SimplePage();
  // Chosen once for all five runs below; only the destination, mode and value change between them.
  simple.ChooseSource(src);
  struct Step {
    // A row names the mode button, the edit that belongs to it and the text to type. A null text
    // marks a mode run without typing, whose edit id is never used.
    ui::CtrlId mode, edit;
    const char* text;
  } steps[] = {{1862, 1351, "128"}, {1863, 1352, "50"}, {1864, 0, nullptr}, {1865, 0, nullptr}, {1866, 0, nullptr}};
  // The bound equals the number of rows in steps, and row i writes D(i + 1).
  for (int i = 0; i < 5; ++i) {
    simple.ChooseDestination(d[i]);
    Click(simple, steps[i].mode);
    if (steps[i].text != nullptr) simple.Ctrl(steps[i].edit).UserSetText(steps[i].text);
    // This click comes last, here and in the other two dialogs, once the destination and values
    // are set.
    Click(simple, 1432);
  }
  tool.ShowPage(1);
  YAccYImgDoubleThrPage& dbl = *tool.DoublePage();
  // The Double page is given its own source and destination rather than relying on the choice made
  // on the Simple page.
  dbl.ChooseSource(src);
  dbl.ChooseDestination(d[5]);
  const std::pair<ui::CtrlId, const char*> values[] = {
      {1335, "100"}, {1336, "200"}, {1339, "0"}, {1341, "128"}, {1331, "255"}};
  for (const auto& [id, text] : values) dbl.Ctrl(id).UserSetText(text);
  Click(dbl, 1432);

  YAccColorThresholdDlg& colourDlg = *OpenColourThresholdDialog(app);
  colourDlg.ChooseSource(col);
  colourDlg.ChooseDestination(d[6]);
  // Just these two positions are moved; any other keeps what the dialog opened with.
  colourDlg.Ctrl(1785).UserSetPos(60);  // tolerance of red
  colourDlg.Ctrl(1787).UserSetPos(90);  // tolerance of blue
  Click(colourDlg, 1432);
  colourDlg.UserPressEscape();
  tool.Close();

  for (int i = 0; i < kDestinations; ++i) {
    const std::string file = "D" + std::to_string(i + 1) + ".bmp";
    // The files are numbered, but the script must call the variable by the document's name, which
    // can carry the session's prefix.
    const std::string name = d[i]->GetName();
    if (YSaveImage(d[i]->GetImageBW8(), (dir + "/gui/" + file).c_str(), Y_FILE_FORMAT_BMP) != 0) return 6;
    // Recorded as text for the built script to run: the front-end saves its own copy under gui/,
    // the script its result under cpp/.
    app.CppScript().AddOperationComment("YSaveImage(&" + name + ", \"" + dir + "/cpp/" + file +
                                        "\", Y_FILE_FORMAT_BMP);");
    s.Compare(dir + "/gui/" + file, dir + "/cpp/" + file);
    // The Visual Basic images are named after the document, not numbered, as the whole session
    // gives every family the same image folder.
    if (!s.vbImages.empty())
      s.Compare(dir + "/gui/" + file, s.vbImages + "/" + name + ".bmp", ComparedFile::How::GreyPixels, true);
  }
  return 0;
}

}  // namespace lumarix::frontend::sessions
