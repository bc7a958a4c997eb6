// The variables and helper objects a recorded line may use, each declared
// once per script until the script is cleared: one table for both
// languages (ScriptVariables.cpp), each entry with its C++ declaration, its
// Visual Basic declaration (either may be missing: that script has no such
// variable) and the operation that goes with it the first time.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "shell/RecordedText.h"

namespace lumarix::frontend {

enum class ScriptVariable : std::size_t {
  ImageFileType,
  MinPixVal,
  MaxPixVal,
  Average,
  OcvText,
  OcvTextReset,
  OcvChar,
  OcvCharReset,
  ColorAverages,
  StdDev,
  PixelsBelow,
  PixelsBetween,
  PixelsAbove,
  OcrRecoClasses,
  Threshold,
  OcrRecoClassArray,
  GravityCenterX,
  GravityCenterY,
  OcrRecoText,
  MeasuredX,
  MeasuredY,
  MeasuredAngle,
  MeasuredSlope,
  MeasuredDeviation,
  MeasuredRadius,
  Variance,
  ColorVariances,
  ColorCovariances,
  ColorStdDevs,
  ColorCorrCoefs,
  HistogramVector,
  MatrixCodeText,
  LoopIndexI,
  LoopIndexJ,
  OcrIndex,
  WarpImages,
  DontCareImage,
  ResizeWorkBW8,
  ResizeWorkC24,
  WhiteAverages,
  FeatureMaximum,
  FeatureMinimum,
  Count
};
// The names each script's declarations were first known by.
using CppDecl = ScriptVariable;
using VbDecl = ScriptVariable;

// One entry's lines in one language: its declarations and the operation
// recorded once with it (`onceFlag` keeps that one apart, so that it can be
// recorded again without declaring the variable again).
struct VariableDeclaration {
  std::vector<std::string> lines;
  std::string operation;
  ScriptVariable onceFlag = ScriptVariable::Count;
};
// `unicode`: the script's text buffers hold wide characters.
VariableDeclaration DeclarationOf(ScriptVariable variable, ScriptLanguage language, bool unicode);

}  // namespace lumarix::frontend
