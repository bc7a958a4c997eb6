/*
 * Turns recorded library calls into the text of a C++ program. Declare and Include write what a
 * statement relies on into the declarations pane, and AddOperation writes the statement itself
 * into the operations pane. Both guard their lines with flags through Once, so callers can ask for
 * the same variable or header before every statement. The panes, flags and colouring come from
 * ScriptDocument.
 */
#include "shell/YAccScriptDoc.h"

#include <initializer_list>

#include "shell/YAccApp.h"

namespace lumarix::frontend {
namespace {

// Header flags follow the variable flags in one range: header i uses Count + i. The constructor
// passes the sum of both counts to the base class.
constexpr std::size_t kIncludeFlag0 = static_cast<std::size_t>(ScriptVariable::Count);

const ScriptKind kCppKind = {
    "Script C++",
    "ORVAACCESS C++",
    "cpp",
    "Save the Cpp Script File ?",
    "Font",
    "FontSize",
    "FontScript",
    "FontItalic",
    "FontBold",
    "// This cpp script file was created by OrvaAccess.\n",
    "// OrvaAccess is the interactive front-end of the Lumarix machine-vision libraries, by Korvana.\n",
    "// Date : %d/%d/%d at %d:%d.\n\n"};

struct IncludeLine {
  const char* header;
  const char* comment;
};
// Indexed by CppInclude, so the order here must follow the enumeration; a new header goes at the
// same place in both.
const IncludeLine kIncludes[] = {
    {"YImage.h", "//OrvaImage Header"},   {"YColor.h", "//OrvaColor Header"},
    {"YObject.h", "//OrvaObject Header"}, {"YMeasure.h", "//OrvaMeasure Header"},
    {"YMatch.h", "//OrvaMatch Header"},   {"YOCR.h", "//OrvaOCR Header"},
    {"YOCV.h", "//OrvaOCV Header"},       {"YMatrixCode.h", "//OrvaMatrixCode Header"},
    {"YFind.h", "//OrvaFind Header"},     {"YBGA.h", "//OrvaBGA Header"},
};


std::size_t CppFlag(ScriptVariable d) { return static_cast<std::size_t>(d); }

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

// With traceOption 2, the statement f(x) is recorded as YTraceR(f(x)); and with an option outside
// 1 to 3 as plain f(x); instead. The wrapper's name is inserted at the caret in its own colour, so
// the caret has to be at the end of the pane first.
void YAccScriptDoc::AddOperation(std::string_view statement) {
  static const char* const kWrappers[] = {"YTrace", "YTraceR", "YTraceRS"};
  App().BeforeOperationLine();
  const int option = App().options.traceOption;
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

void YAccScriptDoc::AddComment(std::string_view text) { AppendLine({}, Pane::Operations, "// " + std::string(text)); }

// Uses neither the trace wrappers nor AppendLine, so it adds its own newline and calls
// MarkRecorded itself.
void YAccScriptDoc::AddAssignment(std::string_view variable, std::string_view expression) {
  MoveCaretToEnd(Pane::Operations);
  InsertAtCaret(Pane::Operations, std::string(variable) + " = " + std::string(expression) + ";\n", kBlack);
  MarkRecorded();
}

void YAccScriptDoc::AddEmptyLine() { AppendLine({}, Pane::Operations, {}); }

// The declaration lines are guarded by the variable's own flag, the operation by the flag its
// table entry names. Entries that name the same flag therefore share one guard for their
// operation.
void YAccScriptDoc::Declare(ScriptVariable what) {
  if (what >= ScriptVariable::Count) return;
  const VariableDeclaration d = DeclarationOf(what, ScriptLanguage::Cpp, App().options.unicodeScript != 0);
  if (!d.lines.empty()) {
    Once(CppFlag(what), [&] {
      for (const std::string& line : d.lines) AddDeclaration(line);
    });
  }
  if (!d.operation.empty()) Once(CppFlag(d.onceFlag), [&] { AddOperation(d.operation); });
}

void YAccScriptDoc::Include(CppInclude header) {
  const auto i = static_cast<std::size_t>(header);
  if (i >= static_cast<std::size_t>(CppInclude::Count)) return;
  Once(kIncludeFlag0 + i,
       [&] { AddDeclaration("#include \"" + std::string(kIncludes[i].header) + "\"  " + kIncludes[i].comment); });
}

void YAccScriptDoc::InitializeText() {
  AddDeclarationComment(" This section contains the variable declarations\n");
  AddComment(" This section contains the operations code");
  // Takes the same flag as later requests, so asking for the Image header again adds no second
  // line.
  Include(CppInclude::Image);
}

}  // namespace lumarix::frontend
