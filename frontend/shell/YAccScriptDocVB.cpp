/*
 * Writes the user's work as Visual Basic source into two panes, declarations and operations,
 * handing code and comment text to the base class as separate parts. Declare gets the text for a
 * variable from DeclarationOf and passes it on through AddDeclaration and AddOperation, guarded by
 * Once. The flag index for Once is the ScriptVariable value itself, so the base is built with
 * Count flags.
 */
#include "shell/YAccScriptDocVB.h"

#include <initializer_list>

#include "shell/YAccApp.h"

namespace lumarix::frontend {
namespace {

const ScriptKind kVbKind = {
    "Script VB",
    "ORVAACCESSVB",
    "bas",
    "Save the VB Script File ?",
    "FontVB",
    "FontSizeVB",
    "FontScriptVB",
    "FontItalicVB",
    "FontBoldVB",
    "' This Visual Basic script file was created by OrvaAccess.\n",
    "' OrvaAccess is the interactive front-end of the Lumarix machine-vision libraries, by Korvana.\n",
    "' Date : %d/%d/%d at %d:%d.\n\n"};


std::size_t VbFlag(ScriptVariable d) { return static_cast<std::size_t>(d); }

}  // namespace

YAccScriptDocVB::YAccScriptDocVB(YAccApp& app) : ScriptDocument(app, kVbKind, VbFlag(ScriptVariable::Count)) {}

void YAccScriptDocVB::AddDeclaration(std::string_view text) {
  // The comment part keeps its apostrophe: for "Dim a ' b" the split is at 6, giving "Dim a " and
  // "' b".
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

void YAccScriptDocVB::Declare(ScriptVariable what) {
  // Count and anything above it has no flag in the base, so it is ignored.
  if (what >= ScriptVariable::Count) return;
  const VariableDeclaration d = DeclarationOf(what, ScriptLanguage::VisualBasic, false);
  if (!d.lines.empty()) {
    Once(VbFlag(what), [&] {
      for (const std::string& line : d.lines) AddDeclaration(line);
    });
  }
  // The operation is guarded by d.onceFlag, not by what, so variables that name the same flag
  // share one operation.
  if (!d.operation.empty()) Once(VbFlag(d.onceFlag), [&] { AddOperation(d.operation); });
}

void YAccScriptDocVB::InitializeText() {
  AddDeclarationComment(" The following ActiveX Control(s) must be dropped on the application form\n");
  AddDeclarationComment("OrvaMain1 (OrvaMain) OrvaMain object instance");
  AddComment(" This section contains the operations code");
}

}  // namespace lumarix::frontend
