/*
 * Turns user actions into C++ and Visual Basic script text: it checks names, escapes literals,
 * prints numbers and fills printf-like formats. FormatRecorded walks a format, picks the typed
 * argument for a conversion and sends Literal text through EscapeLiteral; Code goes in untouched,
 * so a name in it has to pass CheckVariableName beforehand. The format pairs collect in one
 * registry shared by the program, where RegisteredFormatsFit can test a pair made at run time
 * against its argument kinds.
 */
#include "shell/RecordedText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>

namespace lumarix::frontend {
namespace {

// C++ keywords and alternative tokens, then Visual Basic's reserved words, in
// lower case; Visual Basic compares without case, so the check does too.
constexpr std::array kKeywords = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch", "char",
    "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval", "constexpr", "constinit",
    "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype", "default", "delete", "do", "double",
    "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if",
    "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr", "operator", "or",
    "or_eq", "private", "protected", "public", "register", "reinterpret_cast", "requires", "return", "short", "signed",
    "sizeof", "static", "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local", "throw",
    "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void", "volatile",
    "wchar_t", "while", "xor", "xor_eq",
    // Visual Basic
    "addressof", "alias", "any", "as", "attribute", "boolean", "byref", "byte", "byval", "call", "close", "const",
    "currency", "date", "debug", "declare", "defbool", "defbyte", "defcur", "defdate", "defdbl", "defint", "deflng",
    "defobj", "defsng", "defstr", "defvar", "dim", "each", "elseif", "empty", "end", "endif", "eqv", "erase", "error",
    "event", "exit", "function", "get", "global", "gosub", "imp", "implements", "in", "input", "integer", "is", "let",
    "lib", "like", "line", "lock", "loop", "lset", "me", "mod", "next", "nothing", "null", "object", "on", "open",
    "option", "optional", "paramarray", "preserve", "print", "property", "put", "raiseevent", "redim", "rem", "resume",
    "rset", "seek", "select", "set", "single", "step", "stop", "string", "sub", "then", "to", "type", "typeof",
    "unlock", "until", "variant", "wend", "with", "withevents", "write", "xor",
    // names the recorded scripts themselves define
    "uint8", "int32", "uint32", "float32", "unichar", "main", "orvamain1"};

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A recorded line whose arguments do not fit its format would put a script
// out of step with what the user did: a debug build stops at once.
void RecordedFormatFault(std::string_view format) {
#ifndef NDEBUG
  std::fprintf(stderr, "recorded format does not take its arguments: %.*s\n", static_cast<int>(format.size()),
               format.data());
  std::abort();
#else
  (void)format;
#endif
}

}  // namespace

// The table is in lower case, so the name is lowered first; an entry added with a capital would
// never match.
bool IsScriptKeyword(std::string_view name) {
  const std::string low = Lower(name);
  return std::find(kKeywords.begin(), kKeywords.end(), low) != kKeywords.end();
}

// The first failing check decides, and name[0] is read only after the empty test. With "Image1" in
// inUse, "IMAGE1" gives InUse, "1mage" NotIdentifier and "Next" Keyword.
NameCheck CheckVariableName(std::string_view name, const std::vector<std::string>& inUse) {
  if (name.empty()) return NameCheck::Empty;
  if (!IdentStart(name[0]) || !std::all_of(name.begin(), name.end(), IdentChar)) return NameCheck::NotIdentifier;
  if (IsScriptKeyword(name)) return NameCheck::Keyword;
  const std::string low = Lower(name);
  for (const std::string& used : inUse) {
    if (Lower(used) == low) return NameCheck::InUse;
  }
  return NameCheck::Ok;
}

// Returns the inside of a literal without its quotes. The Visual Basic branch relies on the format
// supplying them, as it closes and reopens the literal: a, tab, b becomes a" & Chr(9) & "b.
std::string EscapeLiteral(std::string_view text, ScriptLanguage language) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (language == ScriptLanguage::VisualBasic) {
      // A Visual Basic literal cannot hold a line break or another control
      // character: the literal is closed around it and the character joined
      // in by its code.
      if (u < 0x20 || u == 0x7f) {
        out += "\" & Chr(" + std::to_string(u) + ") & \"";
        continue;
      }
      out += c;
      if (c == '"') out += '"';
      continue;
    }
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (u < 0x20 || u == 0x7f) {
          char oct[8];
          // Padded to three digits because a C octal escape takes at most three: byte 1 followed
          // by the character 2 gives \0012, still two characters, whereas \12 would be a line
          // feed.
          std::snprintf(oct, sizeof oct, "\\%03o", u);
          out += oct;
        } else {
          out += c;
        }
    }
  }
  return out;
}

// Adds decimals, up to 12, until strtof gives the same float back: 0.125 with 2 decimals does not
// survive the rounding, so it is printed again as 0.125. A value that needs more than 12 stays
// rounded.
std::string RecordedReal(float value, int decimals) {
  char buf[64];
  for (int d = std::max(decimals, 0); d <= 12; ++d) {
    std::snprintf(buf, sizeof buf, "%.*f", d, static_cast<double>(value));
    if (std::strtof(buf, nullptr) == value) break;
  }
  std::string text(buf);
  // No negative zero in a script.
  if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-') text.erase(0, 1);
  return text;
}

// The parsing mirrors KindsOf in the header; if the two came to differ, a format that passed the
// compile-time check could fail here.
std::string FormatRecorded(std::string_view format, std::initializer_list<RecordArg> args, ScriptLanguage language) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    // A conversion: an optional "N$" (the N-th argument), flags, width and
    // precision, an optional 'l', the letter.
    std::size_t j = i + 1;
    // Digits are an argument number only if a $ follows. "%2$d" gives position 2 and moves j past
    // the $; for "%12d" position goes back to 0 and j stays, so 12 is read again as the width.
    std::size_t position = 0, d = j;
    while (d < format.size() && std::isdigit(static_cast<unsigned char>(format[d])))
      position = position * 10 + static_cast<std::size_t>(format[d++] - '0');
    if (d > j && d < format.size() && format[d] == '$' && position > 0) {
      j = d + 1;
    } else {
      position = 0;
    }
    const std::size_t specFrom = j;
    while (j < format.size() && std::string_view("-+ #0123456789.").find(format[j]) != std::string_view::npos) ++j;
    while (j < format.size() && format[j] == 'l') ++j;
    if (j >= format.size()) {
      RecordedFormatFault(format);
      out += format.substr(i);
      break;
    }
    const char conv = format[j];
    // Rebuilt without the "N$" prefix, since snprintf below is given a single argument.
    const std::string spec = "%" + std::string(format.substr(specFrom, j - specFrom + 1));
    i = j;
    if (conv == '%') {
      out += '%';
      continue;
    }
    // A numbered conversion does not advance next, so "%2$s %s" takes the second argument, then
    // the first.
    const std::size_t index = position > 0 ? position - 1 : next++;
    if (index >= args.size()) {
      RecordedFormatFault(format);
      out += '?';
      continue;
    }
    const RecordArg& arg = *(args.begin() + index);
    char buf[64];
    if ((conv == 'd' || conv == 'i' || conv == 'u') && std::holds_alternative<long long>(arg)) {
      // The argument is held as a long long, so the length has to be ll whatever the format says:
      // "%ld" becomes "%lld" and "%05d" becomes "%05lld".
      std::string s = spec.substr(0, spec.size() - 1);
      s.erase(std::remove(s.begin(), s.end(), 'l'), s.end());
      s += "ll";
      s += conv;
      std::snprintf(buf, sizeof buf, s.c_str(), std::get<long long>(arg));
      out += buf;
    } else if ((conv == 'f' || conv == 'g' || conv == 'e') && std::holds_alternative<double>(arg)) {
      std::snprintf(buf, sizeof buf, spec.c_str(), std::get<double>(arg));
      out += buf;
    } else if (conv == 's' && std::get_if<Literal>(&arg)) {
      out += EscapeLiteral(std::get<Literal>(arg).text, language);
    } else if (conv == 's' && std::get_if<Code>(&arg)) {
      out += std::get<Code>(arg).text;
    } else if (conv == 's' && std::get_if<Enumerator>(&arg)) {
      const auto& e = std::get<Enumerator>(arg);
      out += language == ScriptLanguage::Cpp ? e.cpp : e.vb;
    } else {
      RecordedFormatFault(format);
      out += '?';
    }
  }
  return out;
}

namespace {
// A local static is built at first use, so registrations run by static initialisers in other
// source files find the vector ready, whatever their order.
std::vector<RegisteredCall>& MutableRegistry() {
  static std::vector<RegisteredCall> calls;
  return calls;
}
}  // namespace

const std::vector<RegisteredCall>& RecordedCallRegistry() { return MutableRegistry(); }

// Keeps views, not copies, so the texts have to outlive the registry. The result gives
// Registration::done something to be initialised with, which is what makes this call run.
bool RegisterRecordedCall(std::string_view cpp, std::string_view vb, std::string_view vbObject) {
  MutableRegistry().push_back({cpp, vb, vbObject, {}, false});
  return true;
}

// A deque's emplace_back leaves existing elements in place; a growing vector could move short
// strings and leave the views dangling. The entry is returned by value because a later push_back
// may reallocate the registry.
RegisteredCall RegisterRecordedFormats(std::string cpp, std::string vb, std::string vbObject, std::string_view kinds) {
  static std::deque<std::string> texts;  // stable addresses for the views
  const std::string& c = texts.emplace_back(std::move(cpp));
  const std::string& v = texts.emplace_back(std::move(vb));
  const std::string& o = texts.emplace_back(std::move(vbObject));
  const std::string& k = texts.emplace_back(kinds);
  MutableRegistry().push_back({c, v, o, k, true});
  return MutableRegistry().back();
}

// Letters other than d and f count as text, and more than 24 would overrun the array. Kinds "df"
// with the lines "%d %f" and "%d" fit, since the first line uses both arguments.
bool RegisteredFormatsFit(const RegisteredCall& call) {
  using recorded_detail::Kind;
  Kind kinds[24]{};
  const int n = static_cast<int>(call.kinds.size());
  if (n > 24) return false;
  for (int i = 0; i < n; ++i) {
    const char c = call.kinds[static_cast<std::size_t>(i)];
    kinds[i] = c == 'd' ? Kind::Integer : c == 'f' ? Kind::Real : Kind::Text;
  }
  return recorded_detail::FormatsTake(call.cpp, call.vb, kinds, n);
}

}  // namespace lumarix::frontend
