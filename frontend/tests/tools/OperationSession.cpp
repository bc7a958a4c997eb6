// A headless session through the convolution, arithmetic and logic,
// morphology, equalize and gain/offset dialogs. It writes its input images,
// records their declarations and loads as image documents do, runs the
// dialogs by control id, saves both scripts and the images the front-end
// made; the C++ script saves its own results beside them for comparison.
//   yaccess_operation_session OUT_DIR
// Writes OUT_DIR/session.cpp, OUT_DIR/session.bas, OUT_DIR/front-<name>.bmp;
// the built script writes OUT_DIR/script-<name>.bmp, the Visual Basic one
// OUT_DIR/vb-<name>.bmp.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Settings.h"
#include "YImage.h"
#include "dialogs/YAccArithmeticLogicDlg.h"
#include "dialogs/YAccConvolutionDlg.h"
#include "dialogs/YAccEqualizeDlg.h"
#include "dialogs/YAccGainOffsetDlg.h"
#include "dialogs/YAccMorphologyDlg.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

using namespace lumarix::frontend;

namespace {

struct Session {
  YAccApp& app;
  std::string dir;
  std::vector<std::unique_ptr<YImageBW8>> grey;
  std::vector<std::unique_ptr<YImageC24>> colour;

  // An image as a document would have it: declared, and loaded from a file
  // written now (inputs), or declared with a size (destinations).
  template <class Img>
  Img* Add(std::vector<std::unique_ptr<Img>>& list, const char* name, int w, int h, int seed, bool input) {
    auto img = std::make_unique<Img>(w, h);
    img->SetTitle(name);
    const bool isGrey = std::is_same_v<Img, YImageBW8>;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int v = (x * 7 + y * 13 + seed * 31 + ((x ^ y) & 15) * 9) & 0xFF;
        if constexpr (std::is_same_v<Img, YImageBW8>)
          img->SetPixel(static_cast<YBW8>(input ? v : 0), x, y);
        else
          img->SetPixel(input ? YC24(static_cast<unsigned char>(v), static_cast<unsigned char>(255 - v),
                                     static_cast<unsigned char>((v * 3) & 0xFF))
                              : YC24(0, 0, 0),
                        x, y);
      }
    const auto args = std::initializer_list<RecordArg>{Code{name}, static_cast<long long>(w), static_cast<long long>(h)};
    app.CppScript().AddDeclaration(FormatRecorded(
        isGrey ? "YImageBW8 %s(%d, %d);  // YImageBW8 class instance" : "YImageC24 %s(%d, %d);  // YImageC24 class instance",
        args, ScriptLanguage::Cpp));
    app.VbScript().AddDeclaration(FormatRecorded(
        isGrey ? "'%s (YImageBW8) YImageBW8 object instance" : "'%s (YImageC24)  YImageC24 object instance", args,
        ScriptLanguage::VisualBasic));
    if (input) {
      const std::string path = dir + "/input-" + name + ".bmp";
      img->Save(path.c_str(), isGrey ? Y_FILE_FORMAT_BMP : Y_FILE_FORMAT_COLOR_BMP);
      app.CppScript().Declare(CppDecl::ImageFileType);
      app.RecordOperation("yFileFormat = %s.Load(\"%s\")", "yFileFormat = %s.Load(\"%s\")",
                          {Code{name}, Literal{path}});
    } else {
      app.RecordOperation("%s.SetSize(%d, %d)", "%s.SetSize %d, %d", args);
    }
    list.push_back(std::move(img));
    return list.back().get();
  }
  YImageBW8* Grey(const char* name, int w, int h, int seed, bool input = true) { return Add(grey, name, w, h, seed, input); }
  YImageC24* Colour(const char* name, int w, int h, int seed, bool input = true) {
    return Add(colour, name, w, h, seed, input);
  }

  // Every image: the front-end's pixels now, the script's at its end.
  void SaveResults() {
    auto save = [this](auto& img, IMAGE_FILE_TYPES type) {
      const std::string name = img->GetTitle();
      img->Save((dir + "/front-" + name + ".bmp").c_str(), type);
      const bool bmp = type == Y_FILE_FORMAT_BMP;
      app.CppScript().AddOperation(FormatRecorded("%s.Save(\"%s\", %s)",
                                                  {Code{name}, Literal{dir + "/script-" + name + ".bmp"},
                                                   Code{bmp ? "Y_FILE_FORMAT_BMP" : "Y_FILE_FORMAT_COLOR_BMP"}},
                                                  ScriptLanguage::Cpp));
      app.VbScript().AddOperation(FormatRecorded("%s.Save \"%s\", %d",
                                                 {Code{name}, Literal{dir + "/vb-" + name + ".bmp"},
                                                  static_cast<long long>(type)},
                                                 ScriptLanguage::VisualBasic));
    };
    for (auto& g : grey) save(g, Y_FILE_FORMAT_BMP);
    for (auto& c : colour) save(c, Y_FILE_FORMAT_COLOR_BMP);
  }
};

void Select(lumarix::ui::Control& list, const char* text) { list.UserSelect(list.FindStringExact(-1, text)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  lumarix::settings::SetStoreFiles(dir + "/user.settings", dir + "/machine.settings");
  std::remove((dir + "/user.settings").c_str());
  int errors = 0;
  Prompts prompts;
  prompts.messageBox = [&errors](const std::string& caption, const std::string& text, unsigned) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    ++errors;
    return lumarix::platform::kIdOk;
  };
  YAccApp app(prompts);
  if (!app.InitInstance()) return 1;
  Session s{app, dir, {}, {}};
  using ops::ImageChoice;

  YImageBW8* g1 = s.Grey("YBW8Image1", 64, 48, 1);
  YImageBW8* g2 = s.Grey("YBW8Image2", 64, 48, 2);
  YImageC24* c1 = s.Colour("YC24Image1", 40, 30, 3);
  YImageC24* c2 = s.Colour("YC24Image2", 40, 30, 4);
  YImageBW8* d1 = s.Grey("YBW8Image3", 32, 24, 0, false);
  YImageBW8* d2 = s.Grey("YBW8Image4", 64, 48, 0, false);
  YImageBW8* d3 = s.Grey("YBW8Image5", 64, 48, 0, false);
  YImageC24* e1 = s.Colour("YC24Image3", 40, 30, 0, false);
  YImageC24* e2 = s.Colour("YC24Image4", 40, 30, 0, false);

  {  // Convolution: a fresh Uniform3x3, a rectangular Gaussian on colour, Sobel X.
    YAccConvolutionDlg dlg(app);
    dlg.Open();
    dlg.SetSource({nullptr, g1});
    dlg.SetDestination({nullptr, d1});
    dlg.Ctrl(1432).UserClick();
    dlg.SetSource({nullptr, c1});
    dlg.SetDestination({nullptr, e1});
    Select(dlg.Ctrl(YAccConvolutionDlg::kIdPredefinedList), "Gaussian");
    dlg.Ctrl(YAccConvolutionDlg::kIdHalfWidth).UserSetText("2");
    dlg.Ctrl(YAccConvolutionDlg::kIdRectangle).UserClick();
    dlg.Ctrl(YAccConvolutionDlg::kIdHalfHeight).UserSetText("4");
    dlg.Ctrl(1432).UserClick();
    dlg.Ctrl(YAccConvolutionDlg::kIdSquare).UserClick();
    dlg.Ctrl(1432).UserClick();
    Select(dlg.Ctrl(YAccConvolutionDlg::kIdPredefinedList), "SobelX");
    dlg.SetSource({nullptr, g2});
    dlg.SetDestination({nullptr, d2});
    dlg.Ctrl(1432).UserClick();
  }
  {  // Arithmetic and logic: two images, an image and a constant, constants, overlay.
    YAccArithmeticLogicDlg dlg(app);
    dlg.Open();
    using D = YAccArithmeticLogicDlg;
    dlg.SetSource0({nullptr, g1});
    dlg.SetSource1({nullptr, g2});
    dlg.SetDestination({nullptr, d3});
    dlg.SelectOperation("Add");
    dlg.Ctrl(1432).UserClick();
    dlg.SelectOperation("Shift Left");
    dlg.Ctrl(D::kIdGrayEdit1).UserSetText("2");
    dlg.SetSource0({nullptr, d3});
    dlg.Ctrl(1432).UserClick();
    dlg.SelectOperation("Minimum");
    dlg.SetSource0({nullptr, c1});
    dlg.SetDestination({nullptr, e2});
    dlg.Ctrl(D::kIdRed1).UserFocus();
    for (int id : {D::kIdRed1, D::kIdGreen1, D::kIdBlue1}) dlg.Ctrl(id).UserSetText(id == D::kIdRed1 ? "100" : "300");
    dlg.Ctrl(1432).UserClick();
    dlg.SelectOperation("Copy");
    dlg.SetDestination({nullptr, d2});
    dlg.Ctrl(D::kIdGrayEdit0).UserFocus();
    dlg.Ctrl(D::kIdGrayEdit0).UserSetText("77");
    dlg.Ctrl(1432).UserClick();
    dlg.SelectOperation("Overlay");
    dlg.Ctrl(D::kIdImage0).UserClick();
    dlg.Ctrl(D::kIdImage1).UserClick();
    dlg.SetSource0({nullptr, c2});
    dlg.SetSource1({nullptr, c1});
    dlg.Ctrl(D::kIdSame0).UserClick();
    dlg.Ctrl(1432).UserClick();
  }
  {  // Morphology: square, rectangle, disk and the median, grey and colour.
    YAccMorphologyDlg dlg(app);
    dlg.Open();
    using D = YAccMorphologyDlg;
    dlg.SetSource({nullptr, g2});
    dlg.SetDestination({nullptr, d1});
    dlg.Ctrl(1432).UserClick();
    dlg.Ctrl(D::kIdRectangle).UserClick();
    dlg.Ctrl(D::kIdHalfWidth).UserSetText("2");
    dlg.Ctrl(D::kIdHalfHeight).UserSetText("3");
    dlg.Ctrl(D::kIdWhiteTopHat).UserClick();
    dlg.SetDestination({nullptr, d2});
    dlg.Ctrl(1432).UserClick();
    dlg.Ctrl(D::kIdCircle).UserClick();
    dlg.Ctrl(D::kIdGradient).UserClick();
    dlg.SetSource({nullptr, c2});
    dlg.SetDestination({nullptr, e1});
    dlg.Ctrl(1432).UserClick();
    dlg.Ctrl(D::kIdMedian).UserClick();
    dlg.SetSource({nullptr, c1});
    dlg.SetDestination({nullptr, e2});
    dlg.Ctrl(1432).UserClick();
    dlg.Ctrl(D::kIdOpen).UserClick();
    dlg.SetSource({nullptr, c1});
    dlg.SetDestination({nullptr, e2});
    dlg.Ctrl(1432).UserClick();
  }
  {  // Equalize in place.
    YAccEqualizeDlg dlg(app);
    dlg.Open();
    dlg.SetSource({nullptr, d3});
    dlg.SetDestination({nullptr, d3});
    dlg.Ctrl(1432).UserClick();
  }
  {  // Gain and offset from typed values and the gain slider.
    YAccGainOffsetDlg dlg(app);
    dlg.Open();
    dlg.SetSource({nullptr, g1});
    dlg.SetDestination({nullptr, d1});
    dlg.Ctrl(YAccGainOffsetDlg::kIdGainSlider).UserSetPos(1370);
    dlg.Ctrl(YAccGainOffsetDlg::kIdOffset).UserSetText("-20.5");
    dlg.Ctrl(1432).UserClick();
  }
  s.SaveResults();
  if (!app.CppScript().OnSaveDocument(dir + "/session.cpp")) return 1;
  if (!app.VbScript().OnSaveDocument(dir + "/session.bas")) return 1;
  if (errors) std::fprintf(stderr, "%d messages during the session\n", errors);
  return errors ? 1 : 0;
}
