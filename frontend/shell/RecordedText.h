// What the recorder writes into scripts the user compiles or runs: variable
// names are checked before they are used, and text that goes inside a
// string literal is escaped for the script's language. Every recorded line
// is formatted here, from its format string and typed arguments.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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

// A recorded real: "%.<decimals>f" as the recorded formats give it, with
// more decimals only where those would not give the float back (so that a
// script's value is the one the front-end used).
std::string RecordedReal(float value, int decimals);

// printf-like: %d %i %u %ld take an integer, %f and %.Nf a floating value,
// %s a Literal (escaped for the language), Code or Enumerator; %% is a percent sign.
// A missing or mistyped argument is a fault of the caller: it stops a
// debug build (tests fail), and a release build writes "?" in its place.
std::string FormatRecorded(std::string_view format, std::initializer_list<RecordArg> args,
                           ScriptLanguage language);

// ---- Recorded calls: one user action's call in both languages.

// The lines of one call, formatted.
struct RecordedLines {
  std::string cpp, vb;
};

// Every call the front-end records through RecordedCall, registered when the
// program starts: its C++ format, its Visual Basic format and the control
// class of the object a "%s." Visual Basic line begins with (empty when the
// line names its object itself, as "OrvaMain1." does).
struct RegisteredCall {
  std::string_view cpp, vb, vbObject;
};
const std::vector<RegisteredCall>& RecordedCallRegistry();
bool RegisterRecordedCall(std::string_view cpp, std::string_view vb, std::string_view vbObject);
// For formats made from a dialog's own table (a member name per entry): the
// registry keeps copies of the texts.
bool RegisterRecordedFormats(std::string cpp, std::string vb, std::string vbObject = {});

namespace recorded_detail {

template <std::size_t N>
struct FixedString {
  char text[N]{};
  consteval FixedString(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  constexpr std::string_view View() const { return {text, N - 1}; }
};

enum class Kind { Integer, Real, Text };

// The kinds of the conversions of a format, in order; -1 for a conversion
// the recorder does not know.
struct Kinds {
  Kind kind[24]{};
  int count = 0;
  bool bad = false;
};
consteval Kinds KindsOf(std::string_view f) {
  Kinds k;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    std::size_t j = i + 1;
    while (j < f.size() && std::string_view("-+ #0123456789.").find(f[j]) != std::string_view::npos) ++j;
    while (j < f.size() && f[j] == 'l') ++j;
    if (j >= f.size()) {
      k.bad = true;
      break;
    }
    const char c = f[j];
    i = j;
    if (c == '%') continue;
    if (k.count == 24) {
      k.bad = true;
      break;
    }
    if (c == 'd' || c == 'i' || c == 'u') k.kind[k.count++] = Kind::Integer;
    else if (c == 'f' || c == 'g' || c == 'e') k.kind[k.count++] = Kind::Real;
    else if (c == 's') k.kind[k.count++] = Kind::Text;
    else k.bad = true;
  }
  return k;
}

template <class T>
consteval bool IsKind(Kind k) {
  using U = std::remove_cvref_t<T>;
  switch (k) {
    case Kind::Integer: return std::is_integral_v<U> && !std::is_same_v<U, bool>;
    case Kind::Real: return std::is_floating_point_v<U>;
    case Kind::Text: return std::is_same_v<U, Literal> || std::is_same_v<U, Code> || std::is_same_v<U, Enumerator>;
  }
  return false;
}

// True when the format's conversions take the arguments: all of them for
// C++ (`all`), the first ones for Visual Basic (whose member may take fewer).
template <class... A>
consteval bool Takes(std::string_view format, bool all) {
  const Kinds k = KindsOf(format);
  if (k.bad || k.count > static_cast<int>(sizeof...(A)) || (all && k.count != static_cast<int>(sizeof...(A))))
    return false;
  constexpr std::size_t n = sizeof...(A);
  const bool fits[n + 1] = {IsKind<A>(Kind::Integer)..., true};
  const bool reals[n + 1] = {IsKind<A>(Kind::Real)..., true};
  const bool texts[n + 1] = {IsKind<A>(Kind::Text)..., true};
  for (int i = 0; i < k.count; ++i) {
    const bool ok = k.kind[i] == Kind::Integer ? fits[i] : k.kind[i] == Kind::Real ? reals[i] : texts[i];
    if (!ok) return false;
  }
  return true;
}

template <class T>
RecordArg ToArg(T&& v) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_integral_v<U>) return static_cast<long long>(v);
  else if constexpr (std::is_floating_point_v<U>) return static_cast<double>(v);
  else return U(std::forward<T>(v));
}

template <FixedString Cpp, FixedString Vb, FixedString VbObject>
struct Registration {
  static inline const bool done = RegisterRecordedCall(Cpp.View(), Vb.View(), VbObject.View());
};

}  // namespace recorded_detail

// One call in both languages, from formats fixed at compile time: a format
// whose conversions do not take the arguments (their number and kinds: an
// integer for %d, a float for %f, Literal/Code/Enumerator for %s) does not
// compile. The Visual Basic line may use the first arguments only. Every
// such call is in RecordedCallRegistry (the type-library test reads it).
template <recorded_detail::FixedString Cpp, recorded_detail::FixedString Vb,
          recorded_detail::FixedString VbObject = "", class... A>
RecordedLines RecordedCall(A&&... args) {
  static_assert(recorded_detail::Takes<A...>(Cpp.View(), true), "the C++ format does not take these arguments");
  static_assert(recorded_detail::Takes<A...>(Vb.View(), false),
                "the Visual Basic format does not take these arguments");
  (void)recorded_detail::Registration<Cpp, Vb, VbObject>::done;
  const std::initializer_list<RecordArg> list = {recorded_detail::ToArg(args)...};
  return {FormatRecorded(Cpp.View(), list, ScriptLanguage::Cpp),
          FormatRecorded(Vb.View(), list, ScriptLanguage::VisualBasic)};
}


// A line of the C++ script only (the tools the automation module has no
// control for), checked like RecordedCall.
template <recorded_detail::FixedString Cpp, class... A>
std::string RecordedCpp(A&&... args) {
  static_assert(recorded_detail::Takes<A...>(Cpp.View(), true), "the C++ format does not take these arguments");
  return FormatRecorded(Cpp.View(), {recorded_detail::ToArg(args)...}, ScriptLanguage::Cpp);
}

// A declaration or comment in both languages, checked like RecordedCall but
// not a call of the module (it is not in the registry).
template <recorded_detail::FixedString Cpp, recorded_detail::FixedString Vb, class... A>
RecordedLines RecordedText(A&&... args) {
  static_assert(recorded_detail::Takes<A...>(Cpp.View(), true), "the C++ format does not take these arguments");
  static_assert(recorded_detail::Takes<A...>(Vb.View(), false),
                "the Visual Basic format does not take these arguments");
  const std::initializer_list<RecordArg> list = {recorded_detail::ToArg(args)...};
  return {FormatRecorded(Cpp.View(), list, ScriptLanguage::Cpp),
          FormatRecorded(Vb.View(), list, ScriptLanguage::VisualBasic)};
}

}  // namespace lumarix::frontend
