// The C++ script: every executed library call, recorded as a C++ program
// (declarations pane, operations pane), saved as a .cpp file on request.
#pragma once
#include "shell/ScriptDocument.h"
#include "shell/ScriptVariables.h"

namespace lumarix::frontend {

// The library headers a script includes, each once.
enum class CppInclude : std::size_t { Image, Color, Object, Measure, Match, Ocr, Ocv, MatrixCode, Find, Bga, Count };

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

  // The entry of the one table of variables (nothing for an entry this
  // script has no declaration for).
  void Declare(ScriptVariable what);
  void Include(CppInclude header);

 private:
  void InitializeText() override;
  void AppendLine(std::string_view code, Pane pane, std::string_view comment);
};

}  // namespace lumarix::frontend
