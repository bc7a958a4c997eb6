/*
 * Looks up the declaration lines that a recorded script needs for one variable, in C++ or Visual
 * Basic. A constant table holds the text for both languages, and DeclarationOf picks the matching
 * row, chooses the list for the language and the character width, and copies it into the result.
 * For the two verification objects it also adds a reset operation with a flag of its own. Nothing
 * here remembers what a script has already declared: the same arguments give the same answer each
 * time, and the once-only rule is left to the caller.
 */
#include "shell/ScriptVariables.h"

#include <initializer_list>

namespace lumarix::frontend {
namespace {

// Each entry's declarations: C++, Visual Basic, and the C++ text when the
// script's text buffers hold wide characters (empty: the same).
struct VariableRow {
  // The search key. Rows are found by comparing this value and not by their place in the table, so
  // their order need not follow the enum's.
  ScriptVariable variable;
  // These lists do not own their strings: each refers to an array created by the braces that
  // initialise it. Those arrays live as long as the table because the rows are initialised in
  // place, so a row should not be assembled from temporary lists elsewhere. The default lets a row
  // leave out its third list.
  std::initializer_list<const char*> cpp, vb, cppUnicode = {};
};

// Every enum value except the two reset flags and Count has one row. An empty Visual Basic list,
// as for ImageFileType and OcrRecoClassArray, means that language gets no declaration. Objects
// such as OcvText or WarpImages appear in Visual Basic as comment lines, starting with an
// apostrophe. Only OcrRecoText and MatrixCodeText have wide character forms. The size
// NB_MAX_RECO_CHARS used by OcrRecoClassArray is defined in the lines of OcrRecoText, so a script
// with the first needs the second ahead of it.
const VariableRow kVariables[] = {
    {ScriptVariable::ImageFileType,
     {"enum IMAGE_FILE_TYPES yFileFormat;   // File type for load and save of images"},
     {}},
    {ScriptVariable::MinPixVal,
     {"UINT8 un8MinPixVal;   // Minimum Pixel of image"},
     {"Dim intMinPixVal As Integer   ' Minimum Pixel of image"}},
    {ScriptVariable::MaxPixVal,
     {"UINT8 un8MaxPixVal;   // Maximum Pixel of image"},
     {"Dim intMaxPixVal As Integer   ' Maximum Pixel of image"}},
    {ScriptVariable::Average, {"FLOAT32 f32Average;   // Average"}, {"Dim sngAverage As Single   ' Average"}},
    {ScriptVariable::OcvText,
     {"YOCVText OCVText;   // YOCVText class instance"},
     {"'YOCVText1 (YOCVText) YOCVText Instance"}},
    {ScriptVariable::OcvChar,
     {"YOCVChar OCVChar;   // YOCVChar class instance"},
     {"'YOCVChar1 (YOCVChar) YOCVChar Instance"}},
    {ScriptVariable::ColorAverages,
     {"FLOAT32 f32Average0;   // Average Pixel of color image",
      "FLOAT32 f32Average1;   // Average Pixel of color image",
      "FLOAT32 f32Average2;   // Average Pixel of color image"},
     {"Dim sngAverage0 As Single  ' Average Pixel of color image",
      "Dim sngAverage1 As Single   ' Average Pixel of color image",
      "Dim sngAverage2 As Single  ' Average Pixel of color image"}},
    {ScriptVariable::StdDev,
     {"FLOAT32 f32StdDev;   // Image standard deviation"},
     {"Dim sngStdDev As Single   ' Image standard deviation"}},
    {ScriptVariable::PixelsBelow,
     {"INT32 n32PixelsBelow;   // Image partial area "},
     {"Dim lngPixelsBelow As Long   ' Image partial area "}},
    {ScriptVariable::PixelsBetween,
     {"INT32 n32PixelsBetween;   // Image partial area "},
     {"Dim lngPixelsBetween As Long   ' Image partial area "}},
    {ScriptVariable::PixelsAbove,
     {"INT32 n32PixelsAbove;   // Image partial area "},
     {"Dim lngPixelsAbove As Long   ' Image partial area "}},
    {ScriptVariable::OcrRecoClasses,
     {"UINT32 un32OCRRecoClasses;   // OCR Character Recognition Classes "},
     {"Dim lngOCRRecoClasses As Long  ' OCR Character Recognition Classes "}},
    {ScriptVariable::Threshold,
     {"UINT32 un32Threshold;   // Threshold Level "},
     {"Dim intThreshold As Integer   ' Threshold Level "}},
    {ScriptVariable::OcrRecoClassArray,
     {"UINT32 pun32OCRRecoClasses[NB_MAX_RECO_CHARS];   // OCR Character Recognition Classes "},
     {}},
    {ScriptVariable::GravityCenterX,
     {"FLOAT32 f32GravityCenterX;   // Image Gravity Center Point X "},
     {"Dim sngGravityCenterX As Single   ' Image Gravity Center Point X "}},
    {ScriptVariable::GravityCenterY,
     {"FLOAT32 f32GravityCenterY;   // Image Gravity Center Point Y "},
     {"Dim sngGravityCenterY As Single   ' Image Gravity Center Point Y "}},
    {ScriptVariable::OcrRecoText,
     {"#define NB_MAX_RECO_CHARS  256    // OCR Max Nb of Characters that can be recognised",
      "CHAR szOCRRecoText[NB_MAX_RECO_CHARS];   // OCR String for Recognition Results "},
     {"Public Const NB_MAX_RECO_CHARS = 256    ' OCR Max Nb of Characters that can be recognised",
      "Dim strOCRRecoText As String   ' OCR String for Recognition Results "},
     {"#define NB_MAX_RECO_CHARS  256    // OCR Max Nb of Characters that can be recognised",
      "UNICHAR szOCRRecoText[NB_MAX_RECO_CHARS*2];   // OCR String for Recognition Results "}},
    {ScriptVariable::MeasuredX,
     {"FLOAT32 f32MeasuredX;   // YMeasure Measured X "},
     {"Dim sngMeasuredX As Single   ' YMeasure Measured X "}},
    {ScriptVariable::MeasuredY,
     {"FLOAT32 f32MeasuredY;   // YMeasure Measured Y "},
     {"Dim sngMeasuredY As Single   ' YMeasure Measured Y "}},
    {ScriptVariable::MeasuredAngle,
     {"FLOAT32 f32MeasuredAngle;   // YMeasure Measured Angle "},
     {"Dim sngMeasuredAngle As Single   ' YMeasure Measured Angle "}},
    {ScriptVariable::MeasuredSlope,
     {"FLOAT32 f32MeasuredSlope;   // YMeasure Measured Slope "},
     {"Dim sngMeasuredSlope As Single    ' YMeasure Measured Slope "}},
    {ScriptVariable::MeasuredDeviation,
     {"FLOAT32 f32MeasuredDeviation;   // YMeasure Measured Standard Deviation"},
     {"Dim sngMeasuredDeviation As Single   ' YMeasure Measured Standard Deviation"}},
    {ScriptVariable::MeasuredRadius,
     {"FLOAT32 f32MeasuredRadius;   // YMeasure Measured Radius "},
     {"Dim sngMeasuredRadius As Single   ' YMeasure Measured Radius "}},
    {ScriptVariable::Variance, {"FLOAT32 f32Variance;   // Variance"}, {"Dim sngVariance As Single   ' Variance"}},
    {ScriptVariable::ColorVariances,
     {"FLOAT32 f32Variance0;   // Color image Variance", "FLOAT32 f32Variance1;   // Color image Variance",
      "FLOAT32 f32Variance2;   // Color image Variance"},
     {"Dim sngVariance0 As Single   ' Color image Variance", "Dim sngVariance1 As Single   ' Color image Variance",
      "Dim sngVariance2 As Single   ' Color image Variance"}},
    {ScriptVariable::ColorCovariances,
     {"FLOAT32 f32Covariance01;   // Color image Covariance", "FLOAT32 f32Covariance12;   // Color image Covariance",
      "FLOAT32 f32Covariance20;   // Color image Covariance"},
     {"Dim sngCovariance01 As Single   ' Color image Covariance",
      "Dim sngCovariance12 As Single   ' Color image Covariance",
      "Dim sngCovariance20 As Single   ' Color image Covariance"}},
    {ScriptVariable::ColorStdDevs,
     {"FLOAT32 f32StdDev0;   // Color image Standard Deviation",
      "FLOAT32 f32StdDev1;   // Color image Standard Deviation",
      "FLOAT32 f32StdDev2;   // Color image Standard Deviation"},
     {"Dim sngStdDev0 As Single   ' Color image standard deviation",
      "Dim sngStdDev1 As Single   ' Color image standard deviation",
      "Dim sngStdDev2 As Single   ' Color image standard deviation"}},
    {ScriptVariable::ColorCorrCoefs,
     {"FLOAT32 f32CorrCoef01;   // Color image Correlation coefficient",
      "FLOAT32 f32CorrCoef12;   // Color image Correlation coefficient",
      "FLOAT32 f32CorrCoef20;   // Color image Correlation coefficient"},
     {"Dim sngCorrCoef01 As Single   ' Color image correlation coefficient",
      "Dim sngCorrCoef12 As Single   ' Color image correlation coefficient",
      "Dim sngCorrCoef20 As Single   ' Color image correlation coefficient"}},
    {ScriptVariable::HistogramVector,
     {"YBW8HistogramVector BW8HistogramVector;   // Histogram vector"},
     {"Dim  bw8HistogramVector As YBW8HistogramVector   ' Histogram vector"}},
    {ScriptVariable::MatrixCodeText,
     {"char szMatrixCodeText[1024];   // YMatrixCode read text"},
     {"Dim szMatrixCodeText(1024) As String   ' YMatrixCode read text"},
     {"UNICHAR szMatrixCodeText[2048];   // YMatrixCode read text"}},
    {ScriptVariable::LoopIndexI, {"UINT32 un32LoopI;   // Loop index"}, {"Dim lngLoopI As Long   ' Loop index"}},
    {ScriptVariable::LoopIndexJ, {"UINT32 un32LoopJ;   // Loop index"}, {"Dim lngLoopJ As Long   ' Loop index"}},
    {ScriptVariable::OcrIndex,
     {"UINT32 un32Index;   // OCR Index for learning "},
     {"Dim lngIndex As Long   ' OCR Index for learning "}},
    {ScriptVariable::WarpImages,
     {"YImageBW16 WarpX, WarpY;  // YImageBW16 Image"},
     {"'WarpX (YImageBW16) YImageBW16 object instance", "'WarpY (YImageBW16) YImageBW16 object instance"}},
    {ScriptVariable::DontCareImage,
     {"YImageBW8 YBW8DontCare;  // YImageBW8 Image"},
     {"'YBW8DontCare (YImageBW8) YImageBW8 object instance"}},
    {ScriptVariable::ResizeWorkBW8,
     {"YImageBW8 YBW8ResizeWork;  // YImageBW8 Image (Image Resize)"},
     {"'YBW8ResizeWork (YImageBW8) YImageBW8 object instance (Image Resize)"}},
    {ScriptVariable::ResizeWorkC24,
     {"YImageC24 YC24ResizeWork;  // YImageC24 Image (Image Resize)"},
     {"'YC24ResizeWork (YImageC24) YImageC24 object instance (Image Resize)"}},
    {ScriptVariable::WhiteAverages,
     {"FLOAT32 f32Red, f32Green, f32Blue;   // Average colour of the white reference"},
     {"Dim f32Red As Single, f32Green As Single, f32Blue As Single"}},
    {ScriptVariable::FeatureMaximum, {"FLOAT32 f32Maximum;   // Maximum"}, {"Dim sngMaximum As Single   ' Maximum"}},
    {ScriptVariable::FeatureMinimum, {"FLOAT32 f32Minimum;   // Minimum"}, {"Dim sngMinimum As Single   ' Minimum"}},
};

}  // namespace

// Builds a fresh result on each call, with its own copies of the strings, so the caller may change
// or keep it. A value without a row, such as OcvTextReset or Count, gives no lines, no operation
// and a onceFlag of Count; it is not reported as an error.
VariableDeclaration DeclarationOf(ScriptVariable variable, ScriptLanguage language, bool unicode) {
  VariableDeclaration d;
  for (const VariableRow& row : kVariables) {
    // The search runs on after a match, so a second row for the same variable would add its lines
    // to the first one's; keep one row for each.
    if (row.variable != variable) continue;
    const bool cpp = language == ScriptLanguage::Cpp;
    // The language is decided first, so unicode has no effect on Visual Basic. For C++ the wide
    // list is used only when it is asked for and not empty: OcrRecoText then declares a UNICHAR
    // buffer instead of a CHAR one, while Average, which has no wide list, gives its ordinary line
    // either way. All the choices are members of the row, so the reference binds to the table and
    // copies no list.
    const auto& lines = !cpp ? row.vb : unicode && row.cppUnicode.size() != 0 ? row.cppUnicode : row.cpp;
    for (const char* line : lines) d.lines.emplace_back(line);
  }
  // The verification objects start from the module's default parameters.
  if (variable == ScriptVariable::OcvText) {
    // The operation names the object as this language's lines do: OCVText is the C++ instance,
    // YOCVText1 the name in the Visual Basic comment. Renaming one in the table means renaming it
    // here as well.
    d.operation = language == ScriptLanguage::Cpp ? "OCVText.ResetParameters()" : "YOCVText1.ResetParameters";
    // The reset has a flag apart from the variable's own, so a caller can clear this one to have
    // the operation recorded again while the declaration stays recorded.
    d.onceFlag = ScriptVariable::OcvTextReset;
  } else if (variable == ScriptVariable::OcvChar) {
    d.operation = language == ScriptLanguage::Cpp ? "OCVChar.ResetParameters()" : "YOCVChar1.ResetParameters";
    // As for the text object, but with a separate flag, so resetting one object leaves the other's
    // state alone.
    d.onceFlag = ScriptVariable::OcvCharReset;
  }
  // For every other variable the operation is empty and onceFlag is still Count, which is no
  // variable; check for that before using it as an index.
  return d;
}

}  // namespace lumarix::frontend
