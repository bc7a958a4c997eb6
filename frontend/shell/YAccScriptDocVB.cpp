#include "shell/YAccScriptDocVB.h"

#include <initializer_list>

#include "shell/YAccApp.h"

namespace lumarix::frontend {
namespace {

const ScriptKind kVbKind = {
    "Script VB", "ORVAACCESSVB", "bas", "Save the VB Script File ?",
    "FontVB", "FontSizeVB", "FontScriptVB", "FontItalicVB", "FontBoldVB",
    "' This Visual Basic script file was created by OrvaAccess.\n",
    "' OrvaAccess is the interactive front-end of the Lumarix machine-vision libraries, by Korvana.\n",
    "' Date : %d/%d/%d at %d:%d.\n\n"};

struct VbDeclLines {
  VbDecl what;
  std::initializer_list<const char*> lines;
};

const VbDeclLines kVbDecls[] = {
    {VbDecl::MinPixVal, {"Dim intMinPixVal As Integer   ' Minimum Pixel of image"}},
    {VbDecl::MaxPixVal, {"Dim intMaxPixVal As Integer   ' Maximum Pixel of image"}},
    {VbDecl::Average, {"Dim sngAverage As Single   ' Average"}},
    {VbDecl::OcvText, {"'YOCVText1 (YOCVText) YOCVText Instance"}},
    {VbDecl::OcvChar, {"'YOCVChar1 (YOCVChar) YOCVChar Instance"}},
    {VbDecl::ColorAverages,
     {"Dim sngAverage0 As Single  ' Average Pixel of color image",
      "Dim sngAverage1 As Single   ' Average Pixel of color image",
      "Dim sngAverage2 As Single  ' Average Pixel of color image"}},
    {VbDecl::StdDev, {"Dim sngStdDev As Single   ' Image standard deviation"}},
    {VbDecl::PixelsBelow, {"Dim lngPixelsBelow As Long   ' Image partial area "}},
    {VbDecl::PixelsBetween, {"Dim lngPixelsBetween As Long   ' Image partial area "}},
    {VbDecl::PixelsAbove, {"Dim lngPixelsAbove As Long   ' Image partial area "}},
    {VbDecl::OcrRecoClasses, {"Dim lngOCRRecoClasses As Long  ' OCR Character Recognition Classes "}},
    {VbDecl::Threshold, {"Dim intThreshold As Integer   ' Threshold Level "}},
    {VbDecl::GravityCenterX, {"Dim sngGravityCenterX As Single   ' Image Gravity Center Point X "}},
    {VbDecl::GravityCenterY, {"Dim sngGravityCenterY As Single   ' Image Gravity Center Point Y "}},
    {VbDecl::OcrRecoText,
     {"Public Const NB_MAX_RECO_CHARS = 256    ' OCR Max Nb of Characters that can be recognised",
      "Dim strOCRRecoText As String   ' OCR String for Recognition Results "}},
    {VbDecl::OcrIndex, {"Dim lngIndex As Long   ' OCR Index for learning "}},
    {VbDecl::MeasuredX, {"Dim sngMeasuredX As Single   ' YMeasure Measured X "}},
    {VbDecl::MeasuredY, {"Dim sngMeasuredY As Single   ' YMeasure Measured Y "}},
    {VbDecl::MeasuredAngle, {"Dim sngMeasuredAngle As Single   ' YMeasure Measured Angle "}},
    {VbDecl::MeasuredSlope, {"Dim sngMeasuredSlope As Single    ' YMeasure Measured Slope "}},
    {VbDecl::MeasuredDeviation, {"Dim sngMeasuredDeviation As Single   ' YMeasure Measured Standard Deviation"}},
    {VbDecl::MeasuredRadius, {"Dim sngMeasuredRadius As Single   ' YMeasure Measured Radius "}},
    {VbDecl::Variance, {"Dim sngVariance As Single   ' Variance"}},
    {VbDecl::ColorVariances,
     {"Dim sngVariance0 As Single   ' Color image Variance", "Dim sngVariance1 As Single   ' Color image Variance",
      "Dim sngVariance2 As Single   ' Color image Variance"}},
    {VbDecl::ColorCovariances,
     {"Dim sngCovariance01 As Single   ' Color image Covariance",
      "Dim sngCovariance12 As Single   ' Color image Covariance",
      "Dim sngCovariance20 As Single   ' Color image Covariance"}},
    {VbDecl::HistogramVector, {"Dim  bw8HistogramVector As YBW8HistogramVector   ' Histogram vector"}},
    {VbDecl::MatrixCodeText, {"Dim szMatrixCodeText(1024) As String   ' YMatrixCode read text"}},
    {VbDecl::LoopIndexI, {"Dim lngLoopI As Long   ' Loop index"}},
    {VbDecl::LoopIndexJ, {"Dim lngLoopJ As Long   ' Loop index"}},
    {VbDecl::WarpImages,
     {"'WarpX (YImageBW16) YImageBW16 object instance", "'WarpY (YImageBW16) YImageBW16 object instance"}},
    {VbDecl::DontCareImage, {"'YBW8DontCare (YImageBW8) YImageBW8 object instance"}},
    {VbDecl::ResizeWorkBW8, {"'YBW8ResizeWork (YImageBW8) YImageBW8 object instance (Image Resize)"}},
    {VbDecl::ResizeWorkC24, {"'YC24ResizeWork (YImageC24) YImageC24 object instance (Image Resize)"}},
    {VbDecl::WhiteAverages, {"Dim f32Red As Single, f32Green As Single, f32Blue As Single"}},
    {VbDecl::ColorStdDevs,
     {"Dim sngStdDev0 As Single   ' Color image standard deviation",
      "Dim sngStdDev1 As Single   ' Color image standard deviation",
      "Dim sngStdDev2 As Single   ' Color image standard deviation"}},
    {VbDecl::ColorCorrCoefs,
     {"Dim sngCorrCoef01 As Single   ' Color image correlation coefficient",
      "Dim sngCorrCoef12 As Single   ' Color image correlation coefficient",
      "Dim sngCorrCoef20 As Single   ' Color image correlation coefficient"}},
};

std::size_t Flag(VbDecl d) { return static_cast<std::size_t>(d); }

}  // namespace

YAccScriptDocVB::YAccScriptDocVB(YAccApp& app) : ScriptDocument(app, kVbKind, Flag(VbDecl::Count)) {}

void YAccScriptDocVB::AddDeclaration(std::string_view text) {
  const std::size_t at = text.find('\'');
  if (at == std::string_view::npos) {
    AppendColouredLine(text, Pane::Declarations, {}, false);
  } else {
    AppendColouredLine(text.substr(0, at), Pane::Declarations, text.substr(at), false);
  }
}

void YAccScriptDocVB::AddDeclarationComment(std::string_view text) {
  AppendColouredLine({}, Pane::Declarations, "'" + std::string(text), false);
}

void YAccScriptDocVB::AddOperation(std::string_view statement) {
  App().BeforeOperationLine();
  AppendColouredLine(statement, Pane::Operations, {}, false);
}

void YAccScriptDocVB::AddComment(std::string_view text) {
  AppendColouredLine({}, Pane::Operations, "' " + std::string(text), false);
}

void YAccScriptDocVB::Declare(VbDecl what) {
  if (what == VbDecl::OcvTextReset || what == VbDecl::OcvCharReset || what >= VbDecl::Count) return;
  for (const VbDeclLines& d : kVbDecls) {
    if (d.what != what) continue;
    Once(Flag(what), [&] {
      for (const char* line : d.lines) AddDeclaration(line);
    });
  }
  if (what == VbDecl::OcvText) Once(Flag(VbDecl::OcvTextReset), [&] { AddOperation("YOCVText1.ResetParameters"); });
  if (what == VbDecl::OcvChar) Once(Flag(VbDecl::OcvCharReset), [&] { AddOperation("YOCVChar1.ResetParameters"); });
}

void YAccScriptDocVB::InitializeText() {
  AddDeclarationComment(" The following ActiveX Control(s) must be dropped on the application form\n");
  AddDeclarationComment("OrvaMain1 (OrvaMain) OrvaMain object instance");
  AddComment(" This section contains the operations code");
}

}  // namespace lumarix::frontend
