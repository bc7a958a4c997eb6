// Every Visual Basic line the recorder can write through a recorded call
// (its registry) names a member the automation module has: on the control
// the line names, with as many arguments as the member takes, each of a
// type the module can take. The module's members are read from its type
// library's data file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shell/RecordedText.h"
#include "support/ShellFixture.h"

namespace lumarix::frontend {
namespace {

struct Member {
  bool method = false;
  std::string type;                 // a property's type, a method's result
  std::string access;               // a property's get|put|getput
  std::vector<std::string> params;  // a method's parameter types
};
struct TypeLibrary {
  std::map<std::string, std::multimap<std::string, Member>> classes;  // coclass -> members by name
  std::set<std::string> enumerators, enums, constants;
};

std::vector<std::string> SplitTopLevel(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::string cur;
  int depth = 0;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (!quoted && c == '(') ++depth;
    if (!quoted && c == ')') --depth;
    if (!quoted && depth == 0 && c == sep) {
      out.push_back(cur);
      cur.clear();
      continue;
    }
    cur += c;
  }
  if (!cur.empty() || !out.empty()) out.push_back(cur);
  for (std::string& s : out) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
  }
  return out;
}

TypeLibrary ReadTypeLibrary() {
  TypeLibrary lib;
  std::ifstream in(std::string(LUMARIX_TESTS_DIR) + "/../../activex/typelib/Lumarix.idl.txt");
  EXPECT_TRUE(in.good());
  std::string line, coclass;
  bool inEnum = false, inModule = false;
  const std::regex method(R"(^  method (\w+) -?\d+ ([\w*]+) \(([^)]*)\))");
  const std::regex prop(R"(^  prop (\w+) -?\d+ ([\w*]+) (?:\([^)]*\) )?(get|put|getput) )");
  while (std::getline(in, line)) {
    std::smatch m;
    if (line.rfind("enum ", 0) == 0) {
      inEnum = true;
      lib.enums.insert(line.substr(5, line.find(' ', 5) - 5));
    } else if (line.rfind("module ", 0) == 0) {
      inModule = true;
    } else if (line.rfind("coclass ", 0) == 0) {
      coclass = line.substr(8, line.find(' ', 8) - 8);
    } else if (line == "end") {
      inEnum = inModule = false;
      coclass.clear();
    } else if (inEnum && line.size() > 2) {
      lib.enumerators.insert(line.substr(2, line.find(' ', 2) - 2));
    } else if (inModule && line.rfind("  const ", 0) == 0) {
      lib.constants.insert(line.substr(8, line.find(' ', 8) - 8));
    } else if (!coclass.empty() && std::regex_search(line, m, method)) {
      Member mem;
      mem.method = true;
      mem.type = m[2];
      for (const std::string& p : SplitTopLevel(m[3], ',')) {
        if (!p.empty()) mem.params.push_back(p.substr(0, p.rfind(' ')));
      }
      lib.classes[coclass].emplace(m[1], mem);
    } else if (!coclass.empty() && std::regex_search(line, m, prop)) {
      Member mem;
      mem.type = m[2];
      mem.access = m[3];
      lib.classes[coclass].emplace(m[1], mem);
    }
  }
  return lib;
}

// Whether a recorded argument text fits a parameter of the given type.
bool Fits(const TypeLibrary& lib, const std::string& arg, const std::string& type, std::string* why) {
  static const std::regex integer(R"(^%[-+ #0-9]*l*[diu]$|^-?\d+$)");
  static const std::regex real(R"(^%[-+ #0-9.]*f$|^-?\d+\.\d+$)");
  const bool byRef = !type.empty() && type.back() == '*' && type != "IDispatch*";
  const std::string base = byRef ? type.substr(0, type.size() - 1) : type;
  const bool enumType = lib.enums.count(base) != 0;
  const bool number = base == "short" || base == "long" || base == "float" || base == "double" || base == "BOOL" ||
                      base == "VARIANT_BOOL" || base == "OLE_COLOR" || base == "OLE_XPOS_PIXELS" ||
                      base == "OLE_YPOS_PIXELS" || enumType;
  auto fail = [&](const char* text) {
    *why = std::string(text) + " (" + arg + " for " + type + ")";
    return false;
  };
  if (arg == "%s" || arg.find_first_of("/*+") != std::string::npos) return true;  // an expression or a name
  // A number's type suffix (# Double, ! Single, & Long) is converted by the call.
  if (arg.size() > 1 && (arg.back() == '#' || arg.back() == '!' || arg.back() == '&'))
    return Fits(lib, arg.substr(0, arg.size() - 1), type, why);
  if (std::regex_match(arg, std::regex(R"(^(%s|\w+)\.Object$)")))
    return type == "IDispatch*" ? true : fail("an object where the member takes no object");
  if (type == "IDispatch*") return fail("no object where the member takes one");
  if (byRef) {
    // A variable the member writes: its prefix says the type it is declared with.
    static const std::map<std::string, std::vector<std::string>> kPrefixes = {{"sng", {"float"}}, {"lng", {"long"}},
                                                                              {"int", {"short"}}, {"str", {"BSTR"}},
                                                                              {"sz", {"BSTR"}},   {"f32", {"float"}}};
    for (const auto& [prefix, types] : kPrefixes) {
      if (arg.rfind(prefix, 0) == 0 && arg.size() > prefix.size() &&
          std::isupper(static_cast<unsigned char>(arg[prefix.size()])))
        return std::find(types.begin(), types.end(), base) != types.end() || (prefix == "lng" && enumType)
                   ? true
                   : fail("a variable of another type");
    }
    return fail("no variable where the member returns a value");
  }
  if (std::regex_match(arg, integer)) return number ? true : fail("a number");
  if (std::regex_match(arg, real)) return base == "float" || base == "double" ? true : fail("a real");
  if (arg.size() >= 2 && arg.front() == '"') return base == "BSTR" ? true : fail("a text");
  if (arg == "True" || arg == "False") return number ? true : fail("a Boolean");
  // A character's code.
  if (std::regex_match(arg, std::regex(R"(^Asc\(".*"\)$)"))) return number ? true : fail("a character code");
  if (lib.enumerators.count(arg)) return number ? true : fail("an enumerator");
  if (lib.constants.count(arg)) return number ? true : fail("a constant");
  // A variable read by value.
  if (std::regex_match(arg, std::regex(R"(^(sng|lng|int|dbl)[A-Z]\w*$)"))) return number ? true : fail("a variable");
  return fail("an argument the recorder does not know");
}

// Checks one Visual Basic format against the members of the candidate
// classes; empty when one of them takes it.
std::string Check(const TypeLibrary& lib, const RegisteredCall& call) {
  // An argument named by its position ("%2$d") is checked as any other.
  std::string vb = std::regex_replace(std::string(call.vb), std::regex(R"(%[0-9]+\$)"), "%");
  std::smatch m;
  std::string object, member, args, value;
  bool put = false;
  static const std::regex putForm(R"(^(?:Set )?([%\w]+)\.(\w+) ?= ?(.*)$)");
  static const std::regex callForm(R"(^([%\w]+)\.(\w+)(?: (.*))?$)");
  static const std::regex functionForm(R"(^\w+ = ([%\w]+)\.(\w+)\((.*)\)$)");
  if (std::regex_match(vb, m, functionForm)) {
    object = m[1];
    member = m[2];
    args = m[3];
  } else if (std::regex_match(vb, m, putForm)) {
    object = m[1];
    member = m[2];
    value = m[3];
    value.erase(0, value.find_first_not_of(' '));
    put = true;
  } else if (std::regex_match(vb, m, callForm)) {
    object = m[1];
    member = m[2];
    args = m[3];
  } else {
    return "not a statement the checker reads";
  }
  std::vector<std::string> classes;
  if (object == "OrvaMain1") {
    classes = {"OrvaMain"};
  } else if (!call.vbObject.empty()) {
    classes = {std::string(call.vbObject)};
  } else {
    for (const auto& [name, members] : lib.classes) classes.push_back(name);
  }
  std::string why = "no member " + member + " on " + (classes.size() == 1 ? classes[0] : object);
  for (const std::string& cls : classes) {
    auto found = lib.classes.find(cls);
    if (found == lib.classes.end()) continue;
    auto [from, to] = found->second.equal_range(member);
    for (auto it = from; it != to; ++it) {
      const Member& mem = it->second;
      if (put) {
        if (mem.method || mem.access == "get") {
          why = member + " cannot be set";
          continue;
        }
        if (Fits(lib, value, mem.type, &why)) return {};
        continue;
      }
      if (!mem.method) {
        why = member + " is a property";
        continue;
      }
      const std::vector<std::string> given = args.empty() ? std::vector<std::string>{} : SplitTopLevel(args, ',');
      if (given.size() != mem.params.size()) {
        why = member + " takes " + std::to_string(mem.params.size()) + " arguments, " + std::to_string(given.size()) +
              " are recorded";
        continue;
      }
      bool all = true;
      for (std::size_t i = 0; i < given.size() && all; ++i) all = Fits(lib, given[i], mem.params[i], &why);
      if (all) return {};
    }
  }
  return why;
}

using RecordedCallsTypeLibraryTest = testing::ShellTest;

TEST_F(RecordedCallsTypeLibraryTest, EveryRecordedVisualBasicCallIsAMemberOfTheModule) {
  const TypeLibrary lib = ReadTypeLibrary();
  ASSERT_TRUE(lib.classes.count("OrvaMain"));
  const auto& calls = RecordedCallRegistry();
  // The registry holds the calls of every part of the front-end linked here.
  for (const char* known : {"OrvaMain1.PixelStat %s.Object,intMinPixVal,intMaxPixVal,sngAverage",
                            "OrvaMain1.SetOverlayColor %i, %i, %i", "%s.Connexity = yObjConnexity4"}) {
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const RegisteredCall& c) { return c.vb == known; }))
        << known;
  }
  int checked = 0;
  for (const RegisteredCall& call : calls) {
    if (call.vb.empty() || call.vb.front() == '\'') continue;  // no line, or a comment
    ++checked;
    EXPECT_EQ(Check(lib, call), "") << call.vb;
  }
  EXPECT_GT(checked, 20);
}

// The calls whose formats a dialog makes from its table (morphology,
// convolution) are registered with the kinds of their arguments: each pair
// must take them, every argument used by one of its two lines.
TEST_F(RecordedCallsTypeLibraryTest, FormatsMadeFromTablesTakeTheirArguments) {
  int checked = 0;
  for (const RegisteredCall& call : RecordedCallRegistry()) {
    if (!call.madeAtRunTime) continue;
    ++checked;
    EXPECT_TRUE(RegisteredFormatsFit(call)) << call.cpp << " / " << call.vb << " (" << call.kinds << ")";
  }
  EXPECT_GT(checked, 40);
}

}  // namespace
}  // namespace lumarix::frontend
