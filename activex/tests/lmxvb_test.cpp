// Recorded Visual Basic run by lmxvb against the module, every call through
// the dispatch layer.
#include <gtest/gtest.h>

#include "AxTestSupport.h"
#include "VbRunner.h"

namespace {

using namespace axtest;
using lumarix::vb::RunError;
using lumarix::vb::Runner;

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
  // ySilent is not a name of the dialect without the type library's
  // constants: the script declares it as the recorder does.
  ASSERT_FALSE(Run("Public Const ySilent = 0\n" + script));
  EXPECT_EQ(error.line, 9);
  EXPECT_EQ(static_cast<std::uint32_t>(error.code), 0x800A0000u | 1011u);
  EXPECT_EQ(error.message, YGetErrorText(1011));
  EXPECT_NEAR(ToR4(runner.Value("sngAngle")), 180.0f, 1e-3f);
  EXPECT_EQ(runner.Value("sngAngle").vt, VT_R4);
}

TEST_F(Lmxvb, DisabledExceptionsLetTheScriptReadTheError) {
  ASSERT_TRUE(Run("Dim intErr As Integer\n"
                  "OrvaMain1.EnableExceptions = False\n"
                  "OrvaMain1.AngleUnit = 9\n"
                  "intErr = OrvaMain1.Error\n"
                  "OrvaMain1.EnableExceptions = True\n"))
      << error.message;
  EXPECT_EQ(ToI2(runner.Value("intErr")), 0);
}

TEST_F(Lmxvb, ImagesLoopsConditionsAndByReferenceOutputs) {
  ASSERT_TRUE(Run("'YImageBW81 (YImageBW8) input image\n"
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
  ASSERT_TRUE(Run("Dim same As Boolean\n"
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
  ASSERT_TRUE(Run("Option Explicit\n"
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

}  // namespace
