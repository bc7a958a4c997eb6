// The operation session's steps: the convolution, arithmetic and logic,
// morphology, equalize and gain/offset dialogs, Uniformize, Register and
// Ring Warp, then the measuring dialogs (statistics, histogram, profile,
// projection, contour) and scale and rotate. The input images are written
// to DIR/input-<name>.bmp and loaded as image documents do; at the end the
// front-end's images are saved as DIR/front-<name>.bmp and the scripts are
// given the lines that save theirs as DIR/script-<name>.bmp (C++) and
// DIR/vb-<name>.bmp (Visual Basic).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ImgContour.h"
#include "SessionSteps.h"
#include "YImage.h"
#include "Ui.h"
#include "shell/NewObjectDlgs.h"
#include "dialogs/OperationDialog.h"
#include "dialogs/YAccArithmeticLogicDlg.h"
#include "dialogs/YAccConvolutionDlg.h"
#include "dialogs/YAccEqualizeDlg.h"
#include "dialogs/YAccGainOffsetDlg.h"
#include "dialogs/YAccMorphologyDlg.h"
#include "dialogs/YAccRegisterDlg.h"
#include "dialogs/YAccRingWarpDlg.h"
#include "dialogs/YAccUniformizeDlg.h"
#include "dialogs/YAccScaleRotateDlg.h"
#include "dialogs/YAccStatisticsDlgs.h"
#include "dialogs/YAccVectorDlgs.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccVectorDoc.h"
#include "docs/YAccKrnlDoc.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend::sessions {

namespace {

struct Session {
  SessionSteps& steps;
  YAccApp& app;
  std::string dir;
  std::vector<YAccImgDoc*> docs;
  // Images made by a call the automation module has no member for (the
  // three-pivot registration: the Visual Basic script records a comment):
  // only the C++ script's copy is compared.
  std::vector<YAccImgDoc*> noVisualBasicForm;

  // An image document: an input is loaded from a file written now, a
  // destination is made empty and given its size.
  YAccImgDoc* Add(const char* given, bool grey, int w, int h, int seed, bool input) {
    const std::string name = steps.Name(given);
    NewDocumentSpec spec{};
    spec.name = name;
    spec.width = w;
    spec.height = h;
    spec.imageType = grey ? 1 : 2;
    YAccImgDoc& doc = NewImageDocument(app, spec);
    docs.push_back(&doc);
    if (!input) return &doc;  // declared with its size by the recorder
    const std::string path = dir + "/input-" + name + ".bmp";
    auto value = [seed](int x, int y) { return (x * 7 + y * 13 + seed * 31 + ((x ^ y) & 15) * 9) & 0xFF; };
    if (grey) {
      YImageBW8 img(w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.SetPixel(static_cast<YBW8>(value(x, y)), x, y);
      img.Save(path.c_str(), Y_FILE_FORMAT_BMP);
    } else {
      YImageC24 img(w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const int v = value(x, y);
          img.SetPixel(YC24(static_cast<unsigned char>(v), static_cast<unsigned char>(255 - v),
                            static_cast<unsigned char>((v * 3) & 0xFF)),
                       x, y);
        }
      img.Save(path.c_str(), Y_FILE_FORMAT_COLOR_BMP);
    }
    doc.LoadFile(path);
    return &doc;
  }
  YAccImgDoc* Grey(const char* name, int w, int h, int seed, bool input = true) {
    return Add(name, true, w, h, seed, input);
  }
  YAccImgDoc* Colour(const char* name, int w, int h, int seed, bool input = true) {
    return Add(name, false, w, h, seed, input);
  }

  // Every image: the front-end's pixels now, the scripts' at their end.
  void SaveResults() {
    for (YAccImgDoc* doc : docs) {
      const std::string name = doc->GetName();
      const bool bmp = doc->IsGrey();
      const IMAGE_FILE_TYPES type = bmp ? Y_FILE_FORMAT_BMP : Y_FILE_FORMAT_COLOR_BMP;
      if (bmp) doc->GetImageBW8()->Save((dir + "/front-" + name + ".bmp").c_str(), type);
      else doc->GetImageC24()->Save((dir + "/front-" + name + ".bmp").c_str(), type);
      steps.Compare(dir + "/front-" + name + ".bmp", dir + "/script-" + name + ".bmp");
      const bool vb = std::find(noVisualBasicForm.begin(), noVisualBasicForm.end(), doc) == noVisualBasicForm.end();
      if (vb)
        steps.Compare(dir + "/front-" + name + ".bmp", dir + "/vb-" + name + ".bmp",
                      bmp ? ComparedFile::How::GreyPixels : ComparedFile::How::ColourPixels, true);
      app.CppScript().AddOperation(FormatRecorded("%s.Save(\"%s\", %s)",
                                                  {Code{name}, Literal{dir + "/script-" + name + ".bmp"},
                                                   Code{bmp ? "Y_FILE_FORMAT_BMP" : "Y_FILE_FORMAT_COLOR_BMP"}},
                                                  ScriptLanguage::Cpp));
      if (vb)
        app.VbScript().AddOperation(FormatRecorded(
            "%s.Save \"%s\", %d", {Code{name}, Literal{dir + "/vb-" + name + ".bmp"}, static_cast<long long>(type)},
            ScriptLanguage::VisualBasic));
    }
  }
};

void Select(lumarix::ui::Control& list, const char* text) { list.UserSelect(list.FindStringExact(-1, text)); }

}  // namespace

int RunOperationSessionSteps(SessionSteps& steps) {
  YAccApp& app = steps.app;
  Session s{steps, app, steps.dir, {}, {}};

  YAccImgDoc* g1 = s.Grey("YBW8Image1", 64, 48, 1);
  YAccImgDoc* g2 = s.Grey("YBW8Image2", 64, 48, 2);
  YAccImgDoc* c1 = s.Colour("YC24Image1", 40, 30, 3);
  YAccImgDoc* c2 = s.Colour("YC24Image2", 40, 30, 4);
  YAccImgDoc* d1 = s.Grey("YBW8Image3", 32, 24, 0, false);
  YAccImgDoc* d2 = s.Grey("YBW8Image4", 64, 48, 0, false);
  YAccImgDoc* d3 = s.Grey("YBW8Image5", 64, 48, 0, false);
  YAccImgDoc* e1 = s.Colour("YC24Image3", 40, 30, 0, false);
  YAccImgDoc* e2 = s.Colour("YC24Image4", 40, 30, 0, false);

  {  // Convolution: a fresh Uniform3x3, a rectangular Gaussian on colour, Sobel X.
    YAccConvolutionDlg dlg(app);
    dlg.Open();
    dlg.ChooseSource(g1);
    dlg.ChooseDestination(d1);
    dlg.RunExecute();
    dlg.ChooseSource(c1);
    dlg.ChooseDestination(e1);
    Select(dlg.Ctrl(YAccConvolutionDlg::kIdPredefinedList), "Gaussian");
    dlg.Ctrl(YAccConvolutionDlg::kIdHalfWidth).UserSetText("2");
    dlg.Ctrl(YAccConvolutionDlg::kIdRectangle).UserClick();
    dlg.Ctrl(YAccConvolutionDlg::kIdHalfHeight).UserSetText("4");
    dlg.RunExecute();
    dlg.Ctrl(YAccConvolutionDlg::kIdSquare).UserClick();
    dlg.RunExecute();
    Select(dlg.Ctrl(YAccConvolutionDlg::kIdPredefinedList), "SobelX");
    dlg.ChooseSource(g2);
    dlg.ChooseDestination(d2);
    dlg.RunExecute();
    // A user kernel: a Sobel X table copied into a kernel document.
    NewDocumentSpec spec{};
    spec.name = steps.Name("YKernel1");
    spec.kernelCode = 4;
    spec.kernelWidth = spec.kernelHeight = 3;
    NewKernelDocument(app, spec);
    lumarix::ui::Control& kernels = dlg.Ctrl(YAccConvolutionDlg::kIdUserList);
    kernels.UserDropDown();
    kernels.UserSelect(0);
    dlg.ChooseSource(g1);
    dlg.RunExecute();
  }
  {  // Arithmetic and logic: two images, an image and a constant, constants, overlay.
    YAccArithmeticLogicDlg dlg(app);
    dlg.Open();
    using D = YAccArithmeticLogicDlg;
    dlg.ChooseSource(g1);
    dlg.ChooseSource1(g2);
    dlg.ChooseDestination(d3);
    dlg.SelectOperation("Add");
    dlg.RunExecute();
    dlg.SelectOperation("Shift Left");
    dlg.Ctrl(D::kIdGrayEdit1).UserSetText("2");
    dlg.ChooseSource(d3);
    dlg.RunExecute();
    dlg.SelectOperation("Minimum");
    dlg.ChooseSource(c1);
    dlg.ChooseDestination(e2);
    dlg.Ctrl(D::kIdRed1).UserFocus();
    for (int id : {D::kIdRed1, D::kIdGreen1, D::kIdBlue1}) dlg.Ctrl(id).UserSetText(id == D::kIdRed1 ? "100" : "300");
    dlg.RunExecute();
    dlg.SelectOperation("Copy");
    dlg.ChooseDestination(d2);
    dlg.Ctrl(D::kIdGrayEdit0).UserFocus();
    dlg.Ctrl(D::kIdGrayEdit0).UserSetText("77");
    dlg.RunExecute();
    dlg.SelectOperation("Overlay");
    dlg.Ctrl(D::kIdImage0).UserClick();
    dlg.Ctrl(D::kIdImage1).UserClick();
    dlg.ChooseSource(c2);
    dlg.ChooseSource1(c1);
    dlg.Ctrl(D::kIdSame0).UserClick();
    dlg.RunExecute();
  }
  {  // Morphology: square, rectangle, disk and the median, grey and colour.
    YAccMorphologyDlg dlg(app);
    dlg.Open();
    using D = YAccMorphologyDlg;
    dlg.ChooseSource(g2);
    dlg.ChooseDestination(d1);
    dlg.RunExecute();
    dlg.Ctrl(D::kIdRectangle).UserClick();
    dlg.Ctrl(D::kIdHalfWidth).UserSetText("2");
    dlg.Ctrl(D::kIdHalfHeight).UserSetText("3");
    dlg.Ctrl(D::kIdWhiteTopHat).UserClick();
    dlg.ChooseDestination(d2);
    dlg.RunExecute();
    dlg.Ctrl(D::kIdCircle).UserClick();
    dlg.Ctrl(D::kIdGradient).UserClick();
    dlg.ChooseSource(c2);
    dlg.ChooseDestination(e1);
    dlg.RunExecute();
    dlg.Ctrl(D::kIdMedian).UserClick();
    dlg.ChooseSource(c1);
    dlg.ChooseDestination(e2);
    dlg.RunExecute();
    dlg.Ctrl(D::kIdOpen).UserClick();
    dlg.ChooseSource(c1);
    dlg.ChooseDestination(e2);
    dlg.RunExecute();
  }
  {  // Equalize in place.
    YAccEqualizeDlg dlg(app);
    dlg.Open();
    dlg.ChooseSource(d3);
    dlg.ChooseDestination(d3);
    dlg.RunExecute();
  }
  {  // Gain and offset from typed values and the gain slider.
    YAccGainOffsetDlg dlg(app);
    dlg.Open();
    dlg.ChooseSource(g1);
    dlg.ChooseDestination(d1);
    dlg.Ctrl(YAccGainOffsetDlg::kIdGainSlider).UserSetPos(1370);
    dlg.Ctrl(YAccGainOffsetDlg::kIdOffset).UserSetText("-20.5");
    dlg.RunExecute();
  }
  // ---- Uniformize, Register and Ring Warp.
  {  // Uniformize: one reference into a destination it resizes, then two.
    YAccImgDoc* scene = s.Grey("YBW8Image6", 64, 48, 5);
    YAccImgDoc* light = s.Grey("YBW8Image7", 64, 48, 6);
    YAccImgDoc* dark = s.Grey("YBW8Image8", 64, 48, 7);
    YAccImgDoc* u1 = s.Grey("YBW8Image9", 32, 32, 0, false);
    YAccImgDoc* u2 = s.Grey("YBW8Image10", 64, 48, 0, false);
    YAccUniformizeDlg dlg(app);
    dlg.Open();
    using D = YAccUniformizeDlg;
    dlg.ChooseSource(scene);
    dlg.ChooseLight(light);
    dlg.ChooseDest(u1);
    dlg.Ctrl(D::kLightLevel).UserSetText("200");
    dlg.RunExecute();
    dlg.Ctrl(D::kTwoReferences).UserClick();
    dlg.ChooseDark(dark);
    dlg.ChooseDest(u2);
    dlg.Ctrl(D::kDarkLevel).UserSetText("10");
    dlg.RunExecute();
  }
  {  // Register: three pivots with one moved, then two pivots with scaling.
    YAccImgDoc* r1 = s.Grey("YBW8Image11", 64, 48, 0, false);
    s.noVisualBasicForm.push_back(r1);
    YAccImgDoc* r2 = s.Colour("YC24Image5", 40, 30, 0, false);
    YAccRegisterDlg dlg(app);
    dlg.Open();
    using D = YAccRegisterDlg;
    dlg.ChooseSource(g1);
    dlg.ChooseDest(r1);
    dlg.Ctrl(D::kDstX1).UserSetText("50");
    dlg.Ctrl(D::kDstY2).UserSetText("9.5");
    dlg.Ctrl(D::kInterpolation).UserSelect(1);
    dlg.RunExecute();
    dlg.ChooseDest(nullptr);
    dlg.ChooseSource(c2);
    dlg.ChooseDest(r2);
    dlg.Ctrl(D::kTwoPivots).UserClick();
    dlg.Ctrl(D::kAllowScaling).UserClick();
    dlg.Ctrl(D::kDstX1).UserSetText("33");
    dlg.RunExecute();
  }
  {  // Ring Warp: a half ring unrolled twice, then a whole ring of a colour image.
    YAccImgDoc* ring = s.Grey("YBW8Image12", 64, 64, 8);
    YAccImgDoc* w1 = s.Grey("YBW8Image13", 8, 8, 0, false);
    YAccImgDoc* w2 = s.Colour("YC24Image6", 8, 8, 0, false);
    YAccRingWarpDlg dlg(app);
    dlg.Open();
    using D = YAccRingWarpDlg;
    dlg.ChooseSource(ring);
    dlg.ChooseDestination(w1);
    dlg.Ctrl(D::kResize).UserClick();
    dlg.RunExecute();
    dlg.RunExecute();
    dlg.ChooseDestination(nullptr);
    dlg.ChooseSource(c1);
    dlg.ChooseDestination(w2);
    dlg.Ctrl(D::kFullCircle).UserClick();
    dlg.Ctrl(D::kReset).UserClick();
    dlg.Ctrl(D::kResize).UserClick();
    dlg.RunExecute();
  }
  // The measuring dialogs and scale and rotate.
  auto vector = [&app, &steps](const char* name, int kind) -> YAccVectorDoc* {
    NewDocumentSpec spec{};
    spec.name = steps.Name(name);
    spec.vectorType = kind;
    return &NewVectorDocument(app, spec);
  };
  {
    YAccGrayPixelStatisticsDlg dlg(app);
    dlg.Open();
    using D = YAccGrayPixelStatisticsDlg;
    dlg.ChooseSource(g2);
    for (lumarix::ui::CtrlId box :
         {D::kIdMinimum, D::kIdMaximum, D::kIdAverage, D::kIdVariance, D::kIdStdDev, D::kIdPixelCount, D::kIdGravity})
      dlg.Ctrl(box).UserClick();
    dlg.RunExecute();
    dlg.Ctrl(D::kIdMaximum).UserClick();
    dlg.RunExecute();
  }
  {
    YAccColorPixelStatisticsDlg dlg(app);
    dlg.Open();
    using D = YAccColorPixelStatisticsDlg;
    dlg.ChooseSource(c2);
    dlg.Ctrl(D::kIdVariance).UserClick();
    dlg.RunExecute();
    dlg.Ctrl(D::kIdShowStdDev).UserClick();
    dlg.RunExecute();
  }
  {
    YAccHistogramDlg dlg(app);
    dlg.Open();
    dlg.ChooseSource(g1);
    dlg.ChooseVector(vector("YHistogram1", kVectorHistogram));
    dlg.RunExecute();
  }
  {
    YAccProjectionDlg dlg(app);
    dlg.Open();
    dlg.ChooseSource(g1);
    dlg.ChooseVector(vector("YBW32Vector1", kVectorBW32));
    dlg.RunExecute();
    dlg.Ctrl(YAccProjectionDlg::kIdColumn).UserClick();
    dlg.RunExecute();
  }
  {
    YAccProfileDlg dlg(app);
    dlg.Open();
    dlg.ChooseSource(g2);
    dlg.ChooseVector(vector("YBW8Vector1", kVectorBW8));
    dlg.SetEndPoint({60, 5});
    dlg.RunExecute();
    dlg.ChooseSource(c1);
    dlg.ChooseVector(vector("YC24Vector1", kVectorC24));
    dlg.RunExecute();
  }
  {
    YAccContourDlg dlg(app);
    dlg.Open();
    dlg.ChooseSource(g1);
    dlg.ChooseVector(vector("YBW8PathVector1", kVectorBW8Path));
    // The first pixel from which the trace closes without a warning.
    POINT start{0, 0};
    for (int i = 0; i < 64 * 48; ++i) {
      YBW8PathVector probe;
      const int x = i % 64, y = i / 64;
      YOk();
      ImgContour(g1->GetImageBW8(), IMG_CONTOUR_CLOCKWISE_CONTINUE_IF_BORDER, x, y, IMG_CONTOUR_ABOVE_THRESHOLD,
                 g1->GetImageBW8()->GetPixel(x, y), IMG_CONTOUR_CONNEXITY_4, &probe, 0);
      if (YGetError() == 0 && probe.GetNumElements() > 8) {
        start = {x, y};
        break;
      }
    }
    YOk();
    dlg.SetStartPoint(start);
    dlg.ExtractContour();
    dlg.RunExecute();
  }
  {  // Scale and rotate: typed values (a dragged transform is recorded to
     // three decimals, so its replay would sample elsewhere).
    YAccImgDoc* d6 = s.Grey("YBW8Image14", 48, 40, 0, false);
    YAccScaleRotateDlg dlg(app);
    dlg.Open();
    using D = YAccScaleRotateDlg;
    dlg.ChooseSource(g2);
    dlg.ChooseDestination(d6);
    dlg.Ctrl(D::kIdScaleX).UserSetText("0.6");
    dlg.Ctrl(D::kIdAngle).UserSetText("0.3");
    dlg.Ctrl(D::kIdBits).UserSelect(2);
    dlg.RunExecute();
    dlg.Ctrl(D::kIdMoveDestination).UserClick();
    dlg.SaveDragOrigin();
    dlg.DragTo(24, 20, 20, 18);
    dlg.RunExecute();
    // Into an image the dialog's New button makes (the size proposed).
    const std::string made = s.steps.Name("YBW8Image15");
    ui::QueueModalScript(kNewYImageTemplate, [&made](ui::Form& f) {
      f.Ctrl(kNewYImageWidth).UserSetText("40");
      f.Ctrl(kNewYImageHeight).UserSetText("36");
      f.Ctrl(kNewImageName).UserSetText(made);
      f.Ctrl(ui::kIdOk).UserClick();
    });
    const std::size_t before = app.openDocs.images.size();
    dlg.Ctrl(opctl::kDestNew).UserClick();
    if (app.openDocs.images.size() != before + 1 || app.openDocs.images.back()->GetName() != made) return 40;
    s.docs.push_back(app.openDocs.images.back());
    dlg.RunExecute();
  }
  s.SaveResults();
  return 0;
}

}  // namespace lumarix::frontend::sessions
