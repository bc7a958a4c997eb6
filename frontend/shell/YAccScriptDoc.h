// The C++ script: every executed library call, recorded as a C++ program
// (declarations pane, operations pane), saved as a .cpp file on request.
#pragma once
#include "shell/ScriptDocument.h"

namespace lumarix::frontend {

// The declared-once entries; each is added to the declarations pane once
// until the script is cleared.
enum class CppDecl : std::size_t {
  ImageFileType, MinPixVal, MaxPixVal, Average, OcvText, OcvTextReset, OcvChar, OcvCharReset, ColorAverages,
  StdDev, PixelsBelow, PixelsBetween, PixelsAbove, OcrRecoClasses, Threshold, OcrRecoClassArray,
  GravityCenterX, GravityCenterY, OcrRecoText, MeasuredX, MeasuredY, MeasuredAngle, MeasuredSlope,
  MeasuredDeviation, MeasuredRadius, Variance, ColorVariances, ColorCovariances, ColorStdDevs, ColorCorrCoefs,
  HistogramVector, MatrixCodeText, LoopIndexI, LoopIndexJ, OcrIndex, WarpImages, DontCareImage,
  ResizeWorkBW8, ResizeWorkC24, WhiteAverages,
  Count
};

// The library headers a script includes, each once.
enum class CppInclude : std::size_t {
  Image, Color, Object, Measure, Match, Ocr, Ocv, MatrixCode, Find, Bga, Count
};

class YAccScriptDoc : public ScriptDocument {
 public:
  explicit YAccScriptDoc(YAccApp& app);

  // The declarations pane: the text split at its first "//" into code and comment.
  void AddDeclaration(std::string_view text);
  void AddDeclarationComment(std::string_view text);  // "// text", all comment
  // One statement, wrapped by the trace option and ended with ";".
  void AddOperation(std::string_view statement);
  void AddOperationComment(std::string_view text);  // as given: loop heads, braces
  void AddComment(std::string_view text);           // "// text" on the operations pane
  void AddAssignment(std::string_view variable, std::string_view expression);
  void AddEmptyLine();

  void Declare(CppDecl what);
  void Include(CppInclude header);

 private:
  void InitializeText() override;
  void AppendLine(std::string_view code, Pane pane, std::string_view comment);
};

}  // namespace lumarix::frontend
