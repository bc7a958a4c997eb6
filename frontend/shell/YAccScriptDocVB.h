// The Visual Basic script: the same work recorded as calls of the main
// control's instance OrvaMain1, saved as a .bas module on request.
#pragma once
#include "shell/ScriptDocument.h"
#include "shell/ScriptVariables.h"

namespace lumarix::frontend {

class YAccScriptDocVB : public ScriptDocument {
 public:
  explicit YAccScriptDocVB(YAccApp& app);

  // Split at the first apostrophe into code and comment.
  void AddDeclaration(std::string_view text);
  void AddDeclarationComment(std::string_view text);  // "'text"
  // Recorded exactly as given: no wrapping, no terminator.
  void AddOperation(std::string_view statement);
  void AddComment(std::string_view text);  // "' text"

  void Declare(ScriptVariable what);

 private:
  void InitializeText() override;
};

}  // namespace lumarix::frontend
