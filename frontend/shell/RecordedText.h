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
std::string FormatRecorded(std::string_view format, std::initializer_list<RecordArg> args, ScriptLanguage language);

// ---- Recorded calls: one user action's call in both languages.

// The lines of one call, formatted.
struct RecordedLines {
  std::string cpp, vb;
};

// Every call the front-end records through RecordedCall, registered when the
// program starts: its C++ format, its Visual Basic format and the control
// class of the object a "%s." Visual Basic line begins with (empty when the
// line names its object itself, as "OrvaMain1." does).
// `kinds` holds the kinds of the arguments of a pair made at run time
// (RecordedFormats): 'd' an integer, 'f' a real, 's' a text; empty for
// a pair checked when it is compiled.
struct RegisteredCall {
  std::string_view cpp, vb, vbObject, kinds;
  bool madeAtRunTime = false;
};
const std::vector<RegisteredCall>& RecordedCallRegistry();
bool RegisterRecordedCall(std::string_view cpp, std::string_view vb, std::string_view vbObject);
// A pair made from a dialog's own table (RecordedFormats): the registry
// keeps copies of the texts; returns the registered entry.
RegisteredCall RegisterRecordedFormats(std::string cpp, std::string vb, std::string vbObject, std::string_view kinds);
// True when a registered pair's formats take arguments of its `kinds`, each
// used by one of the two lines.
bool RegisteredFormatsFit(const RegisteredCall& call);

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

// The conversions of a format, in order: each one's kind and the argument it
// takes (the next one, or the one a "%N$" prefix names, counting from 1, so
// that one language's line may take the arguments in another order).
struct Kinds {
  Kind kind[24]{};
  int arg[24]{};
  int count = 0;
  bool bad = false;
};
constexpr Kinds KindsOf(std::string_view f) {
  Kinds k;
  int next = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    std::size_t j = i + 1;
    int position = 0;
    std::size_t d = j;
    while (d < f.size() && f[d] >= '0' && f[d] <= '9') position = position * 10 + (f[d++] - '0');
    if (d > j && d < f.size() && f[d] == '$' && position > 0) {
      j = d + 1;
    } else {
      position = 0;
    }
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
    k.arg[k.count] = position > 0 ? position - 1 : next++;
    if (c == 'd' || c == 'i' || c == 'u') k.kind[k.count++] = Kind::Integer;
    else if (c == 'f' || c == 'g' || c == 'e') k.kind[k.count++] = Kind::Real;
    else if (c == 's') k.kind[k.count++] = Kind::Text;
    else k.bad = true;
  }
  return k;
}

template <class T>
constexpr Kind KindOfArg() {
  using U = std::remove_cvref_t<T>;
  static_assert((std::is_integral_v<U> && !std::is_same_v<U, bool>) || std::is_floating_point_v<U> ||
                    std::is_same_v<U, Literal> || std::is_same_v<U, Code> || std::is_same_v<U, Enumerator>,
                "a recorded argument is an integer, a real, a Literal, a Code or an Enumerator");
  if constexpr (std::is_integral_v<U>) return Kind::Integer;
  else if constexpr (std::is_floating_point_v<U>) return Kind::Real;
  else return Kind::Text;
}

template <class T>
constexpr char KindLetter() {
  const Kind k = KindOfArg<T>();
  return k == Kind::Integer ? 'd' : k == Kind::Real ? 'f' : 's';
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

// True when the format's conversions take arguments of the kinds `kinds`
// (each conversion's argument exists and is of its kind); `used` marks the
// arguments taken. A format that takes fewer arguments than it is given
// leaves the others to the other language's line.
constexpr bool FitsKinds(std::string_view format, const Kind* kinds, int n, bool* used) {
  const Kinds k = KindsOf(format);
  if (k.bad) return false;
  for (int i = 0; i < k.count; ++i) {
    if (k.arg[i] >= n || kinds[k.arg[i]] != k.kind[i]) return false;
    used[k.arg[i]] = true;
  }
  return true;
}

// The formats of one recorded line against its arguments: each format fits
// them, and every argument is taken by one of the formats.
constexpr bool FormatsTake(std::string_view first, std::string_view second, const Kind* kinds, int n) {
  bool used[25]{};
  if (n > 24 || !FitsKinds(first, kinds, n, used) || !FitsKinds(second, kinds, n, used)) return false;
  for (int i = 0; i < n; ++i)
    if (!used[i]) return false;
  return true;
}

// `all`: the format alone takes every argument (a C++ line); otherwise it
// takes some of them (a Visual Basic line whose member takes fewer).
template <class... A>
consteval bool Takes(std::string_view format, bool all) {
  if constexpr (((!IsKind<A>(Kind::Integer) && !IsKind<A>(Kind::Real) && !IsKind<A>(Kind::Text)) || ...)) {
    return false;
  } else {
    constexpr int n = static_cast<int>(sizeof...(A));
    const Kind kinds[n + 1] = {KindOfArg<A>()..., Kind::Integer};
    if (all) return FormatsTake(format, {}, kinds, n);
    bool used[n + 1]{};
    return FitsKinds(format, kinds, n, used);
  }
}

template <class... A>
consteval bool TakeTogether(std::string_view cpp, std::string_view vb) {
  constexpr int n = static_cast<int>(sizeof...(A));
  const Kind kinds[n + 1] = {KindOfArg<A>()..., Kind::Integer};
  return FormatsTake(cpp, vb, kinds, n);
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

// One call in both languages, from formats fixed at compile time: formats
// whose conversions do not take the arguments (an integer for %d, a real for
// %f, Literal/Code/Enumerator for %s, "%N$" for the N-th argument) or that
// leave an argument unused do not compile. The Visual Basic line may use
// fewer arguments (a member that takes fewer) or take them in another order.
// Every such call is in RecordedCallRegistry (the type-library test reads it).
template <recorded_detail::FixedString Cpp, recorded_detail::FixedString Vb, recorded_detail::FixedString VbObject = "",
          class... A>
RecordedLines RecordedCall(A&&... args) {
  static_assert(recorded_detail::Takes<A...>(Cpp.View(), false), "the C++ format does not take these arguments");
  static_assert(recorded_detail::Takes<A...>(Vb.View(), false),
                "the Visual Basic format does not take these arguments");
  static_assert(recorded_detail::TakeTogether<A...>(Cpp.View(), Vb.View()), "an argument is used by neither line");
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
  static_assert(recorded_detail::Takes<A...>(Cpp.View(), false), "the C++ format does not take these arguments");
  static_assert(recorded_detail::Takes<A...>(Vb.View(), false),
                "the Visual Basic format does not take these arguments");
  static_assert(recorded_detail::TakeTogether<A...>(Cpp.View(), Vb.View()), "an argument is used by neither line");
  const std::initializer_list<RecordArg> list = {recorded_detail::ToArg(args)...};
  return {FormatRecorded(Cpp.View(), list, ScriptLanguage::Cpp),
          FormatRecorded(Vb.View(), list, ScriptLanguage::VisualBasic)};
}

// A call whose formats are made from a dialog's own table (a member name per
// entry), with the kinds of its arguments fixed by A: each pair of formats
// is registered (made once, when the program starts) with those kinds, and
// RegisteredFormatsTakeTheirArguments checks every registered pair against
// them (RecordedCallRegistry's `kinds`). Formatting arguments that do not
// fit the formats stops a debug build (FormatRecorded).
template <class... A>
class RecordedFormats {
 public:
  RecordedFormats(std::string cpp, std::string vb, std::string vbObject = {})
      : m_Call(RegisterRecordedFormats(std::move(cpp), std::move(vb), std::move(vbObject),
                                       std::string_view(kKinds, sizeof...(A)))) {}
  RecordedLines operator()(const A&... args) const {
    const std::initializer_list<RecordArg> list = {recorded_detail::ToArg(args)...};
    return {FormatRecorded(m_Call.cpp, list, ScriptLanguage::Cpp),
            FormatRecorded(m_Call.vb, list, ScriptLanguage::VisualBasic)};
  }
  const RegisteredCall& Registered() const { return m_Call; }

 private:
  static constexpr char kKinds[sizeof...(A) + 1] = {recorded_detail::KindLetter<A>()..., '\0'};
  RegisteredCall m_Call;
};

}  // namespace lumarix::frontend
