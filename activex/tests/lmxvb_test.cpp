// Recorded Visual Basic run by lmxvb against the module, every call through
// the dispatch layer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "AxTestSupport.h"
#include "TypeLibData.h"
#include "VbRunner.h"

namespace {

using namespace axtest;
using lumarix::vb::RunError;
using lumarix::vb::Runner;
namespace tlb = lumarix::activex::tlb;

class Lmxvb : public Registered {
 protected:
  bool Run(const std::string& script) { return runner.Run(script, &error); }
  Runner runner;
  RunError error;
};

TEST_F(Lmxvb, SettingsRaiseTheModulesExceptionsWithTheLibraryText) {
  const std::string script =
      "' OrvaMain1 (OrvaMain) the main control\n"
      "Dim sngAngle As Single\n"
      "OrvaMain1.EnableExceptions = True\n"
      "OrvaMain1.TraceMode = ySilent\n"
      "OrvaMain1.AngleUnit = 2\n"
      "sngAngle = 3.14159265\n"
      "OrvaMain1.FromRadians sngAngle\n"
      "OrvaMain1.AngleUnit = 9\n"
      "sngAngle = 0\n";
  ASSERT_FALSE(Run(script));
  EXPECT_EQ(error.line, 8);
  EXPECT_EQ(static_cast<std::uint32_t>(error.code), 0x800A0000u | 1011u);
  EXPECT_EQ(error.message, YGetErrorText(1011));
  EXPECT_NEAR(ToR4(runner.Value("sngAngle")), 180.0f, 1e-3f);
  EXPECT_EQ(runner.Value("sngAngle").vt, VT_R4);
}

TEST_F(Lmxvb, DisabledExceptionsLetTheScriptReadTheError) {
  ASSERT_TRUE(
      Run("Dim intErr As Integer\n"
          "OrvaMain1.EnableExceptions = False\n"
          "OrvaMain1.AngleUnit = 9\n"
          "intErr = OrvaMain1.Error\n"
          "OrvaMain1.EnableExceptions = True\n"))
      << error.message;
  EXPECT_EQ(ToI2(runner.Value("intErr")), 0);
}

TEST_F(Lmxvb, ImagesLoopsConditionsAndByReferenceOutputs) {
  ASSERT_TRUE(
      Run("'YImageBW81 (YImageBW8) input image\n"
          "Dim i As Long, v As Integer, total As Long\n"
          "Dim values(4) As Integer\n"
          "Call YImageBW81.SetSize(5, 1)\n"
          "For i = 0 To 4\n"
          "  YImageBW81.SetPixel i, 0, i * 10 + 1  ' ramp\n"
          "Next i\n"
          "For i = 4 To 0 Step -2\n"
          "  YImageBW81.GetPixel i, 0, values(i)\n"
          "Next\n"
          "YImageBW81.GetPixel 3, 0, v\n"
          "If v = 31 Then\n"
          "  total = values(4) + values(2)\n"
          "ElseIf v > 0 Then\n"
          "  total = -1\n"
          "Else\n"
          "  total = -2\n"
          "End If\n"
          "If YImageBW81.ImageWidth <> 5 Then total = 0\n"
          "Debug.Print \"w=\" & YImageBW81.ImageWidth & \" \"\"q\"\"\", Asc(\"A\")\n"))
      << error.line << ": " << error.message;
  EXPECT_EQ(ToI4(runner.Value("total")), 41 + 21);
  EXPECT_EQ(runner.Output(), "w=5 \"q\" 65\n");
  ASSERT_EQ(runner.Controls().size(), 1u);
  EXPECT_EQ(runner.Controls()[0].first, "YImageBW81");
}

TEST_F(Lmxvb, ObjectsPassByTheirObjAndTheObjectAlias) {
  ASSERT_TRUE(
      Run("Dim same As Boolean\n"
          "Dim img As Object\n"
          "YBW8Image1.SetSize 4, 4\n"
          "YBW8Image2.SetSize 4, 4\n"
          "same = YBW8Image1.SameSize(YBW8Image2.Object)\n"
          "Set img = YBW8Image2.Obj\n"
          "img.ImageWidth = 6\n"))
      << error.message;
  EXPECT_EQ(runner.Value("same").boolVal, VARIANT_TRUE);
  EXPECT_EQ(ToI4(Get(runner.Controls()[1].second.get(), "ImageWidth").value), 6);
}

TEST_F(Lmxvb, FailuresNameTheirLine) {
  struct Case {
    const char* label;
    std::string script;
    int line;
    std::string message;
  };
  const Case cases[] = {
      {"member the module lacks", "YBW8Image1.SetSize 2, 2\n\nYBW8Image1.Threshold 3\n", 3,
       "Object doesn't support this property or method: Threshold"},
      {"wrong arity", "YBW8Image1.SetSize 2\n", 1, "Wrong number of arguments: SetSize (0x8002000E)"},
      {"undeclared name", "x = y + 1\n", 1, "Variable not defined: y"},
      {"class not available", "YMatch1.Learn\n", 1, ""},
      {"syntax", "Dim x As Long\nx = (1 + \n", 2, "Syntax error: expected an expression"},
      {"missing End If", "If 1 = 1 Then\nx = 1\n", 2, "Syntax error: missing end if"},
      {"Next of another loop", "For i = 1 To 2\nNext j\n", 2, "Syntax error: Next without matching For"},
      {"type mismatch", "Dim n As Integer\nn = \"abc\"\n", 2, "Type mismatch"},
      {"array bound", "Dim a(2) As Integer\na(3) = 1\n", 2, "Subscript out of range"},
      {"read-only", "YBW8Image1.RowPitch = 3\n", 1, "Set not supported (read-only property)"},
      {"script callbacks", "OrvaMain1.Error = AddressOf Foo\n", 1, ""},
      {"negative Left", "s = Left(\"ab\", -1)\n", 1, "Invalid procedure call: Left"},
      {"InStr from 0", "n = InStr(0, \"ab\", \"b\")\n", 1, "Invalid procedure call: InStr"},
  };
  for (const auto& c : cases) {
    Runner r;
    RunError e;
    EXPECT_FALSE(r.Run(c.script, &e)) << c.label;
    EXPECT_EQ(e.line, c.line) << c.label;
    if (!c.message.empty()) {
      EXPECT_EQ(e.message, c.message) << c.label;
    }
  }
}

TEST_F(Lmxvb, ContinuationsCommentsAndIgnoredLines) {
  ASSERT_TRUE(
      Run("Option Explicit\n"
          "Private Sub Form_Load()\n"
          "  Dim s As String ' a comment\n"
          "  Rem another\n"
          "  s = \"a\" & _\n"
          "      \"b'c\"\n"
          "  Const k As Long = &H10\n"
          "  s = s & k\n"
          "End Sub\n"))
      << error.line << ": " << error.message;
  EXPECT_EQ(ToText(runner.Value("s")), "ab'c16");
}


// The data file's value of an enumerator or module constant, as text.
std::string DataValue(const char* name) {
  for (const auto& e : tlb::kEnumerations)
    for (int i = 0; i < e.count; ++i)
      if (std::strcmp(e.items[i].name, name) == 0) return std::to_string(e.items[i].value);
  for (const auto& c : tlb::kConstants)
    if (std::strcmp(c.name, name) == 0) return c.value;
  return "?";
}

TEST_F(Lmxvb, TypeLibraryNamesResolveThroughTypeInformation) {
  ASSERT_TRUE(
      Run("' OrvaMain1 (OrvaMain) main control\n"
          "Dim unit As Long\n"
          "OrvaMain1.AngleUnit = yDegrees\n"
          "unit = OrvaMain1.AngleUnit\n"
          "g = yGrades\nuk = yUKMiles\n"
          "w = YWHITENESS\n"
          "feret = yObjFeret\n"
          "mxc = yMxcSizeECC200Unknown\n"
          "ocr = yOcrClass31\n"
          "undef = IntegerUndefined\n"
          "pal = sngPALGamma\n"
          "tiny = SingleUndefined\n"
          "fmt = yAuto\n"
          "lab = yLabelized\n"
          "Const yC24 = 99\n"
          "mine = yC24\n"
          "YBW8Image1.SetSize 2, 2\n"
          "YBW8Image1.PixelUnit = yInches\n"
          "inches = YBW8Image1.PixelUnit\n"))
      << error.line << ": " << error.message;
  EXPECT_EQ(ToI4(runner.Value("unit")), Y_ANGLE_UNIT_DEGREES);
  EXPECT_EQ(YGetAngleUnit(), Y_ANGLE_UNIT_DEGREES);
  const struct {
    const char* variable;
    const char* name;
    std::uint16_t vt;
  } names[] = {
      {"g", "yGrades", VT_I4},
      {"uk", "yUKMiles", VT_I4},
      {"w", "yWhiteness", VT_I4},
      {"feret", "yObjFeret", VT_I4},
      {"mxc", "yMxcSizeECC200Unknown", VT_I4},
      {"ocr", "yOcrClass31", VT_I4},
      {"undef", "IntegerUndefined", VT_I2},
      {"fmt", "yAuto", VT_I4},
      {"lab", "yLabelized", VT_I4},
      {"inches", "yInches", VT_I2},
  };
  for (const auto& n : names) {
    const Variant v = runner.Value(n.variable);
    EXPECT_EQ(v.vt, n.vt) << n.name;
    EXPECT_EQ(std::to_string(ToI4(v)), DataValue(n.name)) << n.name;
  }
  EXPECT_EQ(ToI4(runner.Value("g")), Y_ANGLE_UNIT_GRADES);
  EXPECT_EQ(ToI4(runner.Value("fmt")), Y_FILE_FORMAT_COLOR_JPEG + 1);
  EXPECT_EQ(ToI4(runner.Value("lab")), Y_COLOR_SYSTEM_LABELIZED);
  EXPECT_EQ(ToI4(runner.Value("ocr")), INT32_MIN);
  EXPECT_EQ(runner.Value("pal").vt, VT_R4);
  EXPECT_EQ(runner.Value("pal").fltVal, 2.8f);
  EXPECT_EQ(runner.Value("tiny").fltVal, std::numeric_limits<float>::min());
  // A script's own name wins over the library's.
  EXPECT_EQ(ToI4(runner.Value("mine")), 99);
}

TEST_F(Lmxvb, TypeLibraryNamesComeFromAControlsTypeInformationToo) {
  // No class registration to follow: the library comes from the control.
  Runner r;
  r.SetFactory([](const std::string&, IDispatch** out) {
    lumarix::activex::Control* c = lumarix::activex::CreateControl(43);
    c->AddRef();
    *out = c;
    return S_OK;
  });
  ASSERT_TRUE(lumarix::settings::DeleteTree(lumarix::settings::Hive::ClassesRoot, "ORVAX.OrvaMainCtrl.1"));
  RunError e;
  EXPECT_FALSE(r.Run("x = yDegrees\n", &e));
  EXPECT_EQ(e.message, "Variable not defined: yDegrees");
  ASSERT_TRUE(r.Run("OrvaMain1.AngleUnit = 3\nx = yDegrees\n", &e)) << e.message;
  EXPECT_EQ(ToI4(r.Value("x")), 2);
}

// ---------------------------------------------------------------- hostile scripts
std::string Repeat(const std::string& s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

struct Hostile {
  const char* label;
  std::string script;
  int line;
  const char* message;         // the error's start
  const char* timeout = "60";  // lmxvb --timeout, for the program's runs
};

// Scripts that crashed or exhausted memory: run by the program itself
// below. A null message: the script runs to its end.
std::vector<Hostile> HostileScripts() {
  std::vector<Hostile> h;
  h.push_back({"10,000 nested parentheses", "x = " + Repeat("(", 10000) + "1" + Repeat(")", 10000) + "\n", 1,
               "Expression too complex"});
  h.push_back({"100,000 nested parentheses", "\nx = " + Repeat("(", 100000) + "1" + Repeat(")", 100000) + "\n", 2,
               "Expression too complex"});
  h.push_back({"100,000 unary minus", "x = " + Repeat("-", 100000) + "1\n", 1, "Expression too complex"});
  h.push_back(
      {"50,000-deep member chain", "x = OrvaMain1" + Repeat(".Obj", 50000) + "\n", 1, "Expression too complex"});
  h.push_back({"20,000 nested If", Repeat("If 1 = 1 Then\n", 20000) + "x = 1\n", 257, "Out of stack space"});
  h.push_back({"20,000 nested For", Repeat("For i = 1 To 2\n", 20000), 257, "Out of stack space"});
  h.push_back({"chained one-line Ifs", Repeat("If 1 Then ", 30000) + "x = 1\n", 1, "Out of stack space"});
  h.push_back({"30,000-term flat sum", "x = 1" + Repeat(" + 1", 29999) + "\n", 0, nullptr});
  h.push_back({"unclosed If", "Dim x\nIf x = 0 Then\nx = 1\n", 3, "Syntax error: missing end if"});
  h.push_back({"unclosed For", "For i = 1 To 3\nx = i\n", 2, "Syntax error: missing next"});
  h.push_back({"unterminated string", "x = 1\ny = \"abc\n", 2, "Syntax error: unterminated string"});
  h.push_back({"10 MB line", "x = 1\nx = \"" + Repeat("a", 10u << 20) + "\"\n", 2, "Syntax error: a line longer"});
  h.push_back({"string doubling", "s = \"ab\"\nFor i = 1 To 40\n  s = s & s\nNext\n", 3, "Out of memory"});
  h.push_back({"Dim a(2000000000)", "Dim a(2000000000)\n", 1, "Out of memory"});
  h.push_back({"arrays beyond the budget", "Dim a(2500000), b(2500000)\n", 1, "Out of memory"});
  h.push_back({"Dim a(4294967295)", "\nDim a(4294967295)\n", 2, "Overflow"});
  h.push_back({"Dim a(1E300)", "Dim a(1E300) As Long\n", 1, "Overflow"});
  h.push_back({"Step 1E-300", "For i = 1 To 2 Step 1E-300\nx = i\nNext\n", 1, "Invalid procedure call"});
  return h;
}

TEST_F(Lmxvb, MalformedScriptsAndBoundsNameTheirLine) {
  const Hostile cases[] = {
      {"100,000 Not", "x = " + Repeat("Not ", 100000) + "1\n", 1, "Expression too complex"},
      {"unclosed parenthesis", "x = (1 + (2\n", 1, "Syntax error: expected ')'"},
      {"continuation at the end", "x = 1 + _\n", 1, "Syntax error: expected an expression"},
      {"Step that rounds away", "Dim i As Integer\nFor i = 1 To 5 Step 0.4\nNext\n", 2, "Invalid procedure call"},
      {"Step of no number", "For i = 1 To 2 Step Sqr(-1)\nNext\n", 1, "Invalid procedure call"},
      {"hexadecimal of 20 digits", "x = &H00000000000000000001 + &H123456789\n", 1, "Overflow"},
      {"text past its bound", "s = \"a\"\nFor i = 1 To 22\n  s = s & s\nNext\ns = s & s & \"x\"\n", 5,
       "Out of memory: a text longer than 4194304 characters"},
  };
  for (const auto& c : cases) {
    Runner r;
    RunError e;
    EXPECT_FALSE(r.Run(c.script, &e)) << c.label;
    EXPECT_EQ(e.line, c.line) << c.label;
    EXPECT_EQ(e.message.rfind(c.message, 0), 0u) << c.label << ": " << e.message;
  }
}

TEST_F(Lmxvb, LongFlatExpressionsAndArgumentListsStayFlat) {
  // A 30,000-term sum is one level of the tree, not 30,000.
  std::string sum = "x = 1" + Repeat(" + 1", 29999) + "\n";
  ASSERT_TRUE(Run(sum)) << error.message;
  EXPECT_EQ(ToI4(runner.Value("x")), 30000);
  ASSERT_TRUE(Run("s = \"a\"" + Repeat(" & \"b\"", 20000) + "\n")) << error.message;
  EXPECT_EQ(ToText(runner.Value("s")).size(), 20001u);
  // Chained one-line Ifs within the limit, and nesting up to it.
  ASSERT_TRUE(Run(Repeat("If 1 = 1 Then ", 200) + "y = 7\n")) << error.message;
  EXPECT_EQ(ToI4(runner.Value("y")), 7);
  ASSERT_TRUE(Run("z = " + Repeat("(", 200) + "2" + Repeat(")", 200) + " * " + Repeat("-", 200) + "3\n"))
      << error.message;
  EXPECT_EQ(ToI4(runner.Value("z")), 6);
  ASSERT_TRUE(
      Run(Repeat("For i1 = 1 To 1\n", 1) + Repeat("If 1 Then\n", 255) + "w = 1\n" + Repeat("End If\n", 255) + "Next\n"))
      << error.message;
}

TEST_F(Lmxvb, ATimeLimitStopsAnEndlessLoopAtItsLine) {
  runner.SetTimeLimit(0.2);
  ASSERT_FALSE(Run("Dim i As Long\nFor i = 1 To 2147483646\n  x = i\nNext\n"));
  EXPECT_EQ(error.line, 3);
  EXPECT_EQ(static_cast<std::uint32_t>(error.code), 0x800A0012u);
  EXPECT_EQ(error.message.rfind("Interrupted", 0), 0u) << error.message;
  ASSERT_FALSE(Run("For j = 1 To 2147483646\nNext\n"));
  EXPECT_EQ(error.line, 1);
  EXPECT_EQ(static_cast<std::uint32_t>(error.code), 0x800A0012u);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAsan = true;
#else
constexpr bool kAsan = false;
#endif
#else
constexpr bool kAsan = false;
#endif

// lmxvb itself on each hostile script, within 1 GiB: exit status 1 and the
// error with its line on standard error, never a signal.
//
// A plain build runs it under an address-space limit (RLIMIT_AS), so every
// allocation beyond the limit fails and must come back as "Out of memory"
// (or the library's own refusal). Under AddressSanitizer an address-space
// limit cannot be set (the runtime reserves terabytes of shadow space at
// start, and its operator new aborts instead of throwing): there the
// program's own 1 GiB bound on its resident memory ends the run, and ASan's
// resident-memory watchdog, further up, stops a child that would pass it
// (reported as a signal).
//
// A single call into the module that would run for minutes, or fill gigabytes,
// is ended by the program from outside the call: at its time limit, or
// at its memory bound.
// A module's text may hold NUL characters (a read text padded after its
// NUL): the script keeps them, cuts the text at one, and prints them.
TEST_F(Lmxvb, TextsHoldNulCharactersAndThePrintedOutputKeepsThem) {
  ASSERT_TRUE(
      Run("Dim s As String\n"
          "s = \"A1\" & Chr(0) & \"  \"\n"
          "Debug.Print Len(s), Left(s, InStr(s, Chr(0)) - 1), InStr(3, s, \" \"), InStr(s, \"x\"), "
          "Left(s, 9) = s\n"
          "Debug.Print s\n"))
      << error.line << ": " << error.message;
  EXPECT_EQ(runner.Output(), std::string("5 A1 4 0 True\nA1\0  \n", 20));

  testsupport::TempFile script(".bas"), out(".out");
  std::ofstream(script.path, std::ios::binary) << "Debug.Print \"a\" & Chr(0) & \"b\"\n";
  ASSERT_EQ(std::system(("'" + std::string(LMXVB_PATH) + "' '" + script.path + "' > '" + out.path + "'").c_str()), 0);
  std::ifstream in(out.path, std::ios::binary);
  std::stringstream printed;
  printed << in.rdbuf();
  EXPECT_EQ(printed.str(), std::string("a\0b\n", 4));
}

TEST_F(Lmxvb, TheRunnerProgramEndsHostileScriptsWithinItsMemory) {
  testsupport::TempFile script(".bas"), out(".out");
  std::vector<Hostile> cases = HostileScripts();
  // Past 1 GiB without reaching a bound of the runner: texts of 4 Mi
  // characters kept in an array. Only where the limit is an address-space
  // limit (the allocation that fails is "Out of memory"); under the
  // sanitizer the copies take longer than the run's minute on a loaded
  // machine, and the program's bound is the vector's case below.
  if (!kAsan)
    cases.push_back({"a failed allocation",
                     "Dim a(200)\ns = \"ab\"\nFor i = 1 To 21\ns = s & s\nNext\n"
                     "For i = 0 To 200\n  a(i) = s\nNext\n",
                     7, "Out of memory"});
  // 2 GiB of vector elements, each set to zero by the module.
  cases.push_back({"a vector of 2 GiB", "\nYBW8Vector1.NumElements = 2147483647\n", 2,
                   kAsan ? "Out of memory" : "Unable to allocate memory"});
  // Thousands of passes over 4 million pixels in one call. The limit leaves
  // the two sizing lines time to finish on a loaded machine, so that the
  // interruption lands in the long call.
  cases.push_back({"one long call",
                   "YBW8Image1.SetSize 2048, 2048\nYBW8Image2.SetSize 2048, 2048\n"
                   "OrvaMain1.Dilate YBW8Image1.Object, YBW8Image2.Object, 2147483647\n",
                   3, "Interrupted", "4"});
  // The program's store, with the module registered in it.
  const std::string user = out.path + ".user", machine = out.path + ".machine";
  ASSERT_EQ(std::system(("LUMARIX_SETTINGS_USER='" + user + "' LUMARIX_SETTINGS_MACHINE='" + machine + "' '" +
                         REGSVR_PATH + "' '" + MODULE_PATH + "' > /dev/null")
                            .c_str()),
            0);
  for (const auto& c : cases) {
    {
      std::ofstream f(script.path, std::ios::binary);
      f << c.script;
    }
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int fd = ::open(out.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      ::setenv("LUMARIX_SETTINGS_USER", user.c_str(), 1);
      ::setenv("LUMARIX_SETTINGS_MACHINE", machine.c_str(), 1);
      if (kAsan) {
        ::setenv("ASAN_OPTIONS", "hard_rss_limit_mb=2048:detect_leaks=0:abort_on_error=1", 1);
      } else {
        const rlimit limit{1u << 30, 1u << 30};
        ::setrlimit(RLIMIT_AS, &limit);
      }
      ::execl(LMXVB_PATH, LMXVB_PATH, "--timeout", c.timeout, script.path.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    std::ifstream in(out.path);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_TRUE(WIFEXITED(status)) << c.label << ": signal " << WTERMSIG(status) << "\n" << text.str();
    if (!c.message) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << c.label << "\n" << text.str();
      continue;
    }
    EXPECT_EQ(WEXITSTATUS(status), 1) << c.label << "\n" << text.str();
    const std::string where = script.path + ":" + std::to_string(c.line) + ": " + c.message;
    EXPECT_NE(text.str().find(where), std::string::npos) << c.label << "\n" << text.str();
  }
}

}  // namespace
