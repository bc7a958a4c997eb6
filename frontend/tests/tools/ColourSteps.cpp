// The colour session's steps: DIR/col.bmp written and opened, then Get/Set
// Component, White Balance, Colour Conversion and Adjust Gain/Offset run
// through colour lookups made by the dialogs' New buttons; the front-end's
// results are saved as DIR/gui/<name>.bmp (G* grey, K* colour), the C++
// script's as DIR/cpp/<name>.bmp.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Orva.h"
#include "SessionSteps.h"
#include "YImage.h"
#include "dialogs/ColourTools.h"
#include "shell/NewObjectDlgs.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"

namespace lumarix::frontend::sessions {

namespace {

constexpr int kColourW = 64, kColourH = 48;
const std::vector<std::string> kResults = {"G1", "G2", "G3", "G4", "K1", "K2", "K3", "K4", "K5"};

YAccImgDoc* Open(YAccApp& app, const std::string& name, const std::string& path) {
  NewDocumentSpec spec{};
  spec.name = name;
  spec.imageType = 2;
  YAccImgDoc* doc = OpenImageDocument(app, path, spec);
  return doc;
}

YAccImgDoc& New(YAccApp& app, const std::string& name, int type) {
  NewDocumentSpec spec{};
  spec.name = name;
  spec.imageType = type;
  spec.width = kColourW;
  spec.height = kColourH;
  YAccImgDoc& doc = NewImageDocument(app, spec);
  return doc;
}

bool Click(ui::Form& f, ui::CtrlId id) { return f.Ctrl(id).UserClick(); }

// The dialog's "New" lookup button, the proposed name taken.
void NewLookup(ui::Form& f) {
  // The answer is queued before the click, because the click opens the modal dialog and the dialog
  // needs its answer waiting.
  ui::QueueModalScript(kNewClassTemplate, [](ui::Form& d) { d.UserPressEnter(); });
  Click(f, clrdlg::kNewLookup);
}

}  // namespace

// Returns 0 on success, 3 if the input cannot be saved, 4 if it cannot be opened and 6 if a result
// cannot be saved. The order of the tools' runs matters, since some take an earlier result as
// their source.
int RunColourSessionSteps(SessionSteps& s) {
  YAccApp& app = s.app;
  const std::string& dir = s.dir;
  namespace fs = std::filesystem;
  // Folders that already exist are no error. The first call also makes DIR itself, which the save
  // of col.bmp needs.
  fs::create_directories(dir + "/gui");
  fs::create_directories(dir + "/cpp");
  {
    YImageC24 colour(kColourW, kColourH);
    for (int y = 0; y < kColourH; ++y) {
      // No channel wraps at this size: x * 4 ends at 252, y * 5 at 235, and 255 - (63 + 47) * 2 at
      // 35. From a width of 65 the first cast would wrap to 0.
      for (int x = 0; x < kColourW; ++x) {
        *colour.GetImagePtr(x, y) = YC24(static_cast<unsigned char>(x * 4), static_cast<unsigned char>(y * 5),
                                         static_cast<unsigned char>(255 - (x + y) * 2));
      }
    }
    if (YSaveImage(&colour, (dir + "/col.bmp").c_str(), Y_FILE_FORMAT_COLOR_BMP) != 0) return 3;
  }
  RegisterColourTools(app);
  YAccImgDoc* col = Open(app, s.Name("Col"), dir + "/col.bmp");
  // K1 starts as a second copy of the colour file and not as a blank image, because Set Component
  // replaces one component and the other two must already hold a picture.
  YAccImgDoc* k1 = Open(app, s.Name("K1"), dir + "/col.bmp");
  if (col == nullptr || k1 == nullptr) return 4;
  YAccImgDoc* g[4];
  for (int i = 0; i < 4; ++i) g[i] = &New(app, s.Name("G" + std::to_string(i + 1)), 1);
  YAccImgDoc* k[5] = {k1};
  for (int i = 1; i < 5; ++i) k[i] = &New(app, s.Name("K" + std::to_string(i + 1)), 2);

  // Get / Set Component: green in RGB, luminance in LAB, then G1 into K1's blue.
  app.OnCommand(32934);
  auto& tool = *dynamic_cast<YAccYColorGetSetComponentFrame*>(app.tools.Get(ToolSlot::GetSetComponent));
  YAccYColorGetComponentPage& get = tool.GetPage();
  get.ChooseSource(col);
  get.ChooseDestination(g[0]);
  Click(get, clrdlg::kComponent[1]);
  Click(get, 1432);
  NewLookup(get);
  get.Ctrl(clrdlg::kSystemList).UserSelect(5);
  // The source is still Col, now read through the new lookup into G2.
  get.ChooseDestination(g[1]);
  Click(get, clrdlg::kComponent[0]);
  Click(get, 1432);
  YAccYColorSetComponentPage& set = tool.SetPage();
  // G1 was filled by the first Get run, so that run must come earlier. Col's green ends up in K1's
  // blue.
  set.ChooseSource(g[0]);
  set.ChooseDestination(k[0]);
  Click(set, clrdlg::kSetComponent[2]);
  Click(set, 1432);

  // White balance: the start values, then D65 with the NTSC gamma.
  app.OnCommand(32983);
  auto& wb = *dynamic_cast<YAccWhiteBalanceDlg*>(app.tools.Get(ToolSlot::WhiteBalance));
  wb.ChooseSource(col);
  wb.ChooseDestination(k[1]);
  NewLookup(wb);
  Click(wb, 1432);
  // The second run keeps the source and the lookup and changes only the destination and the two
  // lists, so K2 and K3 show one input under different settings.
  wb.ChooseDestination(k[2]);
  wb.Ctrl(clrdlg::kWhiteList).UserSelect(4);
  wb.Ctrl(clrdlg::kGammaList).UserSelect(2);
  Click(wb, 1432);

  // Conversion: colour into Bayer and back, colour into grey.
  app.OnCommand(32984);
  auto& conv = *dynamic_cast<YAccColorConversionDlg*>(app.tools.Get(ToolSlot::ColorConversion));
  conv.ChooseSource(col);
  conv.ChooseDestination(g[2]);
  Click(conv, clrdlg::kBayer);
  Click(conv, 1432);
  // G3 now holds the Bayer image and becomes the source for K4, so these two runs cannot be
  // swapped. Col has to be chosen again afterwards for the grey conversion.
  conv.ChooseSource(g[2]);
  conv.ChooseDestination(k[3]);
  Click(conv, 1432);
  conv.ChooseSource(col);
  conv.ChooseDestination(g[3]);
  Click(conv, clrdlg::kGrayLevel);
  Click(conv, 1432);

  // Gain and offset in YUV.
  app.OnCommand(32935);
  auto& go = *dynamic_cast<YAccAdjustGainOffsetDlg*>(app.tools.Get(ToolSlot::AdjustGainOffset));
  go.ChooseSource(col);
  go.ChooseDestination(k[4]);
  NewLookup(go);
  go.Ctrl(clrdlg::kSystemList).UserSelect(8);
  go.Ctrl(clrdlg::kGainSlider[0]).UserSetPos(800);
  go.Ctrl(clrdlg::kOffsetEdit[1]).UserSetText("0.1");
  Click(go, 1432);
  go.UserPressEscape();

  for (const std::string& name : kResults) {
    // The letter picks the array and the digit, less one, the entry: G3 gives g[2] and K5 gives
    // k[4]. A name added to kResults therefore needs a document at that place.
    YAccImgDoc* doc = name[0] == 'G' ? g[name[1] - '1'] : k[name[1] - '1'];
    const bool grey = name[0] == 'G';
    const short format = grey ? Y_FILE_FORMAT_BMP : Y_FILE_FORMAT_COLOR_BMP;
    const std::string front = dir + "/gui/" + name + ".bmp";
    const short rc = grey ? YSaveImage(doc->GetImageBW8(), front.c_str(), format)
                          : YSaveImage(doc->GetImageC24(), front.c_str(), format);
    if (rc != 0) return 6;
    // The script line uses the document's name, which came from s.Name, while the file keeps the
    // plain result name.
    app.CppScript().AddOperationComment("YSaveImage(&" + doc->GetName() + ", \"" + dir + "/cpp/" + name + ".bmp\", " +
                                        (grey ? "Y_FILE_FORMAT_BMP" : "Y_FILE_FORMAT_COLOR_BMP") + ");");
    s.Compare(front, dir + "/cpp/" + name + ".bmp");
    // Visual Basic images are found by document name, and are compared only when a folder for them
    // is set.
    if (!s.vbImages.empty())
      s.Compare(front, s.vbImages + "/" + doc->GetName() + ".bmp",
                grey ? ComparedFile::How::GreyPixels : ComparedFile::How::ColourPixels, true);
  }
  return 0;
}

}  // namespace lumarix::frontend::sessions
