// What the recorder writes into scripts the user compiles or runs: variable
// names are checked before they are used, and text that goes inside a
// string literal is escaped for the script's language. Every recorded line
// is formatted here, from its format string and typed arguments.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumarix::frontend {

enum class ScriptLanguage { Cpp, VisualBasic };

enum class NameCheck { Ok, Empty, NotIdentifier, Keyword, InUse };
// A variable name for both scripts: [A-Za-z_][A-Za-z0-9_]*, no C++ or Visual
// Basic keyword, and not in `inUse` ignoring case (Visual Basic ignores it).
NameCheck CheckVariableName(std::string_view name, const std::vector<std::string>& inUse);
bool IsScriptKeyword(std::string_view name);

// The body of a string literal: C escapes \, " and control characters;
// Visual Basic doubles ".
std::string EscapeLiteral(std::string_view text, ScriptLanguage language);

// One argument of a recorded line.
struct Literal {  // text shown inside quotes the format supplies
  std::string text;
};
struct Code {  // recorded as given: names already checked, enumerator names, expressions
  std::string text;
};
struct Enumerator {  // an enumerator, named as each language names it
  std::string cpp, vb;
};
using RecordArg = std::variant<long long, double, Literal, Code, Enumerator>;

// printf-like: %d %i %u %ld take an integer, %f and %.Nf a floating value,
// %s a Literal (escaped for the language), Code or Enumerator; %% is a percent sign.
// A missing or mistyped argument formats as nothing.
std::string FormatRecorded(std::string_view format, std::initializer_list<RecordArg> args,
                           ScriptLanguage language);

}  // namespace lumarix::frontend
