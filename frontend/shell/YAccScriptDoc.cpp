#include "shell/YAccScriptDoc.h"

#include <initializer_list>

#include "shell/YAccApp.h"

namespace lumarix::frontend {
namespace {

constexpr std::size_t kIncludeFlag0 = static_cast<std::size_t>(CppDecl::Count);

const ScriptKind kCppKind = {
    "Script C++", "ORVAACCESS C++", "cpp", "Save the Cpp Script File ?",
    "Font", "FontSize", "FontScript", "FontItalic", "FontBold",
    "// This cpp script file was created by OrvaAccess.\n",
    "// OrvaAccess is the interactive front-end of the Lumarix machine-vision libraries, by Korvana.\n",
    "// Date : %d/%d/%d at %d:%d.\n\n"};

struct DeclLines {
  CppDecl what;
  std::initializer_list<const char*> lines;
};

// OcvText/OcvChar and the two buffers that depend on the Unicode option are
// handled in Declare itself.
const DeclLines kDecls[] = {
    {CppDecl::ImageFileType, {"enum IMAGE_FILE_TYPES yFileFormat;   // File type for load and save of images"}},
    {CppDecl::MinPixVal, {"UINT8 un8MinPixVal;   // Minimum Pixel of image"}},
    {CppDecl::MaxPixVal, {"UINT8 un8MaxPixVal;   // Maximum Pixel of image"}},
    {CppDecl::Average, {"FLOAT32 f32Average;   // Average"}},
    {CppDecl::ColorAverages,
     {"FLOAT32 f32Average0;   // Average Pixel of color image", "FLOAT32 f32Average1;   // Average Pixel of color image",
      "FLOAT32 f32Average2;   // Average Pixel of color image"}},
    {CppDecl::StdDev, {"FLOAT32 f32StdDev;   // Image standard deviation"}},
    {CppDecl::PixelsBelow, {"INT32 n32PixelsBelow;   // Image partial area "}},
    {CppDecl::PixelsBetween, {"INT32 n32PixelsBetween;   // Image partial area "}},
    {CppDecl::PixelsAbove, {"INT32 n32PixelsAbove;   // Image partial area "}},
    {CppDecl::OcrRecoClasses, {"UINT32 un32OCRRecoClasses;   // OCR Character Recognition Classes "}},
    {CppDecl::Threshold, {"UINT32 un32Threshold;   // Threshold Level "}},
    {CppDecl::OcrRecoClassArray,
     {"UINT32 pun32OCRRecoClasses[NB_MAX_RECO_CHARS];   // OCR Character Recognition Classes "}},
    {CppDecl::GravityCenterX, {"FLOAT32 f32GravityCenterX;   // Image Gravity Center Point X "}},
    {CppDecl::GravityCenterY, {"FLOAT32 f32GravityCenterY;   // Image Gravity Center Point Y "}},
    {CppDecl::MeasuredX, {"FLOAT32 f32MeasuredX;   // YMeasure Measured X "}},
    {CppDecl::MeasuredY, {"FLOAT32 f32MeasuredY;   // YMeasure Measured Y "}},
    {CppDecl::MeasuredAngle, {"FLOAT32 f32MeasuredAngle;   // YMeasure Measured Angle "}},
    {CppDecl::MeasuredSlope, {"FLOAT32 f32MeasuredSlope;   // YMeasure Measured Slope "}},
    {CppDecl::MeasuredDeviation, {"FLOAT32 f32MeasuredDeviation;   // YMeasure Measured Standard Deviation"}},
    {CppDecl::MeasuredRadius, {"FLOAT32 f32MeasuredRadius;   // YMeasure Measured Radius "}},
    {CppDecl::Variance, {"FLOAT32 f32Variance;   // Variance"}},
    {CppDecl::ColorVariances,
     {"FLOAT32 f32Variance0;   // Color image Variance", "FLOAT32 f32Variance1;   // Color image Variance",
      "FLOAT32 f32Variance2;   // Color image Variance"}},
    {CppDecl::ColorCovariances,
     {"FLOAT32 f32Covariance01;   // Color image Covariance", "FLOAT32 f32Covariance12;   // Color image Covariance",
      "FLOAT32 f32Covariance20;   // Color image Covariance"}},
    {CppDecl::ColorStdDevs,
     {"FLOAT32 f32StdDev0;   // Color image Standard Deviation", "FLOAT32 f32StdDev1;   // Color image Standard Deviation",
      "FLOAT32 f32StdDev2;   // Color image Standard Deviation"}},
    {CppDecl::ColorCorrCoefs,
     {"FLOAT32 f32CorrCoef01;   // Color image Correlation coefficient",
      "FLOAT32 f32CorrCoef12;   // Color image Correlation coefficient",
      "FLOAT32 f32CorrCoef20;   // Color image Correlation coefficient"}},
    {CppDecl::HistogramVector, {"YBW8HistogramVector BW8HistogramVector;   // Histogram vector"}},
    {CppDecl::LoopIndexI, {"UINT32 un32LoopI;   // Loop index"}},
    {CppDecl::LoopIndexJ, {"UINT32 un32LoopJ;   // Loop index"}},
    {CppDecl::OcrIndex, {"UINT32 un32Index;   // OCR Index for learning "}},
    {CppDecl::WarpImages, {"YImageBW16 WarpX, WarpY;  // YImageBW16 Image"}},
    {CppDecl::DontCareImage, {"YImageBW8 YBW8DontCare;  // YImageBW8 Image"}},
    {CppDecl::ResizeWorkBW8, {"YImageBW8 YBW8ResizeWork;  // YImageBW8 Image (Image Resize)"}},
    {CppDecl::ResizeWorkC24, {"YImageC24 YC24ResizeWork;  // YImageC24 Image (Image Resize)"}},
    {CppDecl::WhiteAverages, {"FLOAT32 f32Red, f32Green, f32Blue;   // Average colour of the white reference"}},
};

struct IncludeLine {
  const char* header;
  const char* comment;
};
const IncludeLine kIncludes[] = {
    {"YImage.h", "//OrvaImage Header"},       {"YColor.h", "//OrvaColor Header"},
    {"YObject.h", "//OrvaObject Header"},     {"YMeasure.h", "//OrvaMeasure Header"},
    {"YMatch.h", "//OrvaMatch Header"},       {"YOCR.h", "//OrvaOCR Header"},
    {"YOCV.h", "//OrvaOCV Header"},           {"YMatrixCode.h", "//OrvaMatrixCode Header"},
    {"YFind.h", "//OrvaFind Header"},         {"YBGA.h", "//OrvaBGA Header"},
};

std::size_t Flag(CppDecl d) { return static_cast<std::size_t>(d); }

}  // namespace

YAccScriptDoc::YAccScriptDoc(YAccApp& app)
    : ScriptDocument(app, kCppKind, kIncludeFlag0 + static_cast<std::size_t>(CppInclude::Count)) {}

void YAccScriptDoc::AppendLine(std::string_view code, Pane pane, std::string_view comment) {
  AppendColouredLine(code, pane, comment, true);
}

void YAccScriptDoc::AddDeclaration(std::string_view text) {
  const std::size_t at = text.find("//");
  if (at == std::string_view::npos) {
    AppendLine(text, Pane::Declarations, {});
  } else {
    AppendLine(text.substr(0, at), Pane::Declarations, text.substr(at));
  }
}

void YAccScriptDoc::AddDeclarationComment(std::string_view text) {
  AppendLine({}, Pane::Declarations, "// " + std::string(text));
}

void YAccScriptDoc::AddOperation(std::string_view statement) {
  static const char* const kWrappers[] = {"YTrace", "YTraceR", "YTraceRS"};
  App().BeforeOperationLine();
  const int option = App().traceOption;
  MoveCaretToEnd(Pane::Operations);
  std::string text;
  if (option >= 1 && option <= 3) {
    InsertAtCaret(Pane::Operations, kWrappers[option - 1], kPurple);
    text = "(" + std::string(statement) + ");";
  } else {
    text = std::string(statement) + ";";
  }
  AppendColouredLine(text, Pane::Operations, {}, true);
}

void YAccScriptDoc::AddOperationComment(std::string_view text) { AppendLine(text, Pane::Operations, {}); }

void YAccScriptDoc::AddComment(std::string_view text) {
  AppendLine({}, Pane::Operations, "// " + std::string(text));
}

void YAccScriptDoc::AddAssignment(std::string_view variable, std::string_view expression) {
  MoveCaretToEnd(Pane::Operations);
  InsertAtCaret(Pane::Operations, std::string(variable) + " = " + std::string(expression) + ";\n", kBlack);
  MarkRecorded();
}

void YAccScriptDoc::AddEmptyLine() { AppendLine({}, Pane::Operations, {}); }

void YAccScriptDoc::Declare(CppDecl what) {
  const bool unicode = App().unicodeScript != 0;
  switch (what) {
    case CppDecl::OcvText:
    case CppDecl::OcvChar: {
      const bool text = what == CppDecl::OcvText;
      Once(Flag(what), [&] {
        AddDeclaration(text ? "YOCVText OCVText;   // YOCVText class instance"
                            : "YOCVChar OCVChar;   // YOCVChar class instance");
      });
      Once(Flag(text ? CppDecl::OcvTextReset : CppDecl::OcvCharReset),
           [&] { AddOperation(text ? "OCVText.ResetParameters()" : "OCVChar.ResetParameters()"); });
      return;
    }
    case CppDecl::OcvTextReset:
    case CppDecl::OcvCharReset:
    case CppDecl::Count:
      return;
    case CppDecl::OcrRecoText:
      Once(Flag(what), [&] {
        AddDeclaration("#define NB_MAX_RECO_CHARS  256    // OCR Max Nb of Characters that can be recognised");
        AddDeclaration(unicode ? "UNICHAR szOCRRecoText[NB_MAX_RECO_CHARS*2];   // OCR String for Recognition Results "
                               : "CHAR szOCRRecoText[NB_MAX_RECO_CHARS];   // OCR String for Recognition Results ");
      });
      return;
    case CppDecl::MatrixCodeText:
      Once(Flag(what), [&] {
        AddDeclaration(unicode ? "UNICHAR szMatrixCodeText[2048];   // YMatrixCode read text"
                               : "char szMatrixCodeText[1024];   // YMatrixCode read text");
      });
      return;
    default:
      break;
  }
  for (const DeclLines& d : kDecls) {
    if (d.what != what) continue;
    Once(Flag(what), [&] {
      for (const char* line : d.lines) AddDeclaration(line);
    });
    return;
  }
}

void YAccScriptDoc::Include(CppInclude header) {
  const auto i = static_cast<std::size_t>(header);
  if (i >= static_cast<std::size_t>(CppInclude::Count)) return;
  Once(kIncludeFlag0 + i, [&] {
    AddDeclaration("#include \"" + std::string(kIncludes[i].header) + "\"  " + kIncludes[i].comment);
  });
}

void YAccScriptDoc::InitializeText() {
  AddDeclarationComment(" This section contains the variable declarations\n");
  AddComment(" This section contains the operations code");
  Include(CppInclude::Image);
}

}  // namespace lumarix::frontend
