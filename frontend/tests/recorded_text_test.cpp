// What the recorder writes: checked names, escaped literals, formatted lines.
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

#include "shell/RecordedText.h"

namespace lumarix::frontend {
namespace {

// The comparison ignores letter case for used names and for keywords: "ybw8image1" collides with
// "YBW8Image1", and "Dim" and "END" are refused although C++ would take them, because one name has
// to serve both scripts.
TEST(RecordedTextTest, VariableNames) {
  const std::vector<std::string> used = {"YBW8Image1"};
  const struct {
    const char* name;
    NameCheck expected;
  } cases[] = {{"Image_2", NameCheck::Ok},
               {"_x", NameCheck::Ok},
               {"", NameCheck::Empty},
               {"2image", NameCheck::NotIdentifier},
               {"a-b", NameCheck::NotIdentifier},
               {"a b", NameCheck::NotIdentifier},
               {"im\"g", NameCheck::NotIdentifier},
               {"int", NameCheck::Keyword},
               {"Dim", NameCheck::Keyword},
               {"END", NameCheck::Keyword},
               {"ybw8image1", NameCheck::InUse}};
  for (const auto& c : cases) EXPECT_EQ(CheckVariableName(c.name, used), c.expected) << c.name;
}

TEST(RecordedTextTest, LiteralsAreEscapedPerLanguage) {
  const std::string path = "C:\\a \"b\"\n\x01.tif";
  // The control byte becomes a three-digit octal escape, \001, which cannot swallow a following
  // digit.
  EXPECT_EQ(EscapeLiteral(path, ScriptLanguage::Cpp), "C:\\\\a \\\"b\\\"\\n\\001.tif");
  // Visual Basic literals have no escapes, so a quote is doubled and a control character leaves
  // the literal through Chr. The result starts and ends inside quotes that the format supplies,
  // which leaves an empty literal between two adjacent control characters.
  EXPECT_EQ(EscapeLiteral(path, ScriptLanguage::VisualBasic), "C:\\a \"\"b\"\"\" & Chr(10) & \"\" & Chr(1) & \".tif");
}

TEST(RecordedTextTest, FormatsEachLanguage) {
  // Code goes in untouched, a Literal is escaped for the language, and an Enumerator carries both
  // spellings, of which the C++ line takes the first and the Visual Basic line the second.
  const auto cpp =
      FormatRecorded("ImgLoad(&%s, \"%s\", %d, %.2f, %s) 100%%",
                     {Code{"A"}, Literal{"x\"y"}, 42LL, 0.5, Enumerator{"IMG_X", "yImgX"}}, ScriptLanguage::Cpp);
  EXPECT_EQ(cpp, "ImgLoad(&A, \"x\\\"y\", 42, 0.50, IMG_X) 100%");
  const auto vb =
      FormatRecorded("OrvaMain1.Load %s.Object, \"%s\", %s", {Code{"A"}, Literal{"x\"y"}, Enumerator{"IMG_X", "yImgX"}},
                     ScriptLanguage::VisualBasic);
  EXPECT_EQ(vb, "OrvaMain1.Load A.Object, \"x\"\"y\", yImgX");
}

// The requested decimals are a minimum. 0.5 with two gives "0.50", but 96.673 with one would give
// 96.7, another float, so its digits are kept. Negative zero loses its sign and still compares
// equal.
TEST(RecordedText, RealsKeepTheirFormatsDecimalsUnlessTheValueWouldChange) {
  const struct {
    float value;
    int decimals;
    const char* text;
  } cases[] = {{0.5f, 2, "0.50"}, {-10.0f, 1, "-10.0"},    {96.673f, 1, "96.673"}, {0.45454544f, 3, "0.45454544"},
               {-0.0f, 1, "0.0"}, {1.40625f, 3, "1.40625"}};
  for (const auto& c : cases) {
    EXPECT_EQ(RecordedReal(c.value, c.decimals), c.text) << c.value;
    EXPECT_EQ(std::strtof(RecordedReal(c.value, c.decimals).c_str(), nullptr), c.value);
  }
}

TEST(RecordedTextDeathTest, AnArgumentTheFormatCannotTakeStopsTheRecorder) {
#ifdef NDEBUG
  // The skip returns from the test, so the death checks below do not run under NDEBUG.
  GTEST_SKIP() << "a release build records on past a format fault";
#endif
  // Here 1.5 meets %d and %s has no argument; in the next line the kind is right and only the
  // count is short.
  EXPECT_DEATH(FormatRecorded("f(%d, %s)", {1.5}, ScriptLanguage::Cpp), "does not take its arguments");
  EXPECT_DEATH(FormatRecorded("f(%d, %s)", {1LL}, ScriptLanguage::Cpp), "does not take its arguments");
}

// A recorded call's formats are checked against its arguments when it is
// compiled, and the call is in the registry the type-library test reads.
static_assert(recorded_detail::Takes<int, float, Code>("f(%d, %.2f, %s)", true));
static_assert(!recorded_detail::Takes<double>("f(%d)", true));
static_assert(!recorded_detail::Takes<Code>("f(%d)", true));
static_assert(!recorded_detail::Takes<int, int>("f(%d)", true));
// With the flag false an argument may be left over; with true, each one must be taken.
static_assert(recorded_detail::Takes<int, int>("f %d", false));
static_assert(!recorded_detail::Takes<bool>("f(%d)", true));
// A line may name its arguments by position; every argument is taken by
// one of the two lines.
static_assert(recorded_detail::TakeTogether<Code, int, Code>("%s.F(%d)", "%1$s.F %3$s.Object, %2$d"));
// Neither line takes the third argument, so the pair is refused.
static_assert(!recorded_detail::TakeTogether<Code, int, Code>("%s.F(%d)", "%s.F %d"));
// Position 3 lies beyond two arguments; the next pair fails because position 2 is an int under %s.
static_assert(!recorded_detail::TakeTogether<Code, int>("%s.F(%d)", "%1$s.F %3$d"));
static_assert(!recorded_detail::TakeTogether<Code, int>("%s.F(%d)", "%2$s.F"));

TEST(RecordedText, RecordedCallFormatsBothLanguagesAndIsRegistered) {
  // 2.25 lies exactly between 2.2 and 2.3, and both lines must round it alike, to 2.2.
  const RecordedLines lines =
      RecordedCall<"ImgF(&%s, %d, %.1f)", "OrvaMain1.F %s.Object, %d, %.1f">(Code{"A"}, 3, 2.25f);
  EXPECT_EQ(lines.cpp, "ImgF(&A, 3, 2.2)");
  EXPECT_EQ(lines.vb, "OrvaMain1.F A.Object, 3, 2.2");
  const auto& calls = RecordedCallRegistry();
  // The registry keeps the raw formats, not the formatted lines.
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const RegisteredCall& c) {
    return c.cpp == "ImgF(&%s, %d, %.1f)" && c.vb == "OrvaMain1.F %s.Object, %d, %.1f";
  }));
}

TEST(RecordedText, PositionalArgumentsTakeTheirOrder) {
  // The C++ line leaves the fourth argument unused, which is allowed because the Visual Basic line
  // names it as %4$s.
  const RecordedLines lines =
      RecordedCall<"%s.Drag(X, %d, %d, 1)", "%1$s.Drag %4$s.Object, yX, %2$d, %3$d">(Code{"M"}, 20, 30, Code{"Img"});
  EXPECT_EQ(lines.cpp, "M.Drag(X, 20, 30, 1)");
  EXPECT_EQ(lines.vb, "M.Drag Img.Object, yX, 20, 30");
}

// Formats made at run time keep the kinds of their arguments: a pair that
// cannot take them is found by the registry check, and formatting with an
// argument of another kind stops the recorder.
TEST(RecordedText, FormatsMadeAtRunTimeAreRegisteredWithTheirKinds) {
  const std::string member = "Erode";
  const RecordedFormats<Code, int> good("Img" + member + "(&%s, %d)", "OrvaMain1." + member + " %s.Object, %d, -1");
  // One letter for each argument type: Code gives s, int gives d.
  EXPECT_EQ(good.Registered().kinds, "sd");
  EXPECT_TRUE(good.Registered().madeAtRunTime);
  EXPECT_TRUE(RegisteredFormatsFit(good.Registered()));
  const RecordedLines lines = good(Code{"A"}, 3);
  EXPECT_EQ(lines.cpp, "ImgErode(&A, 3)");
  EXPECT_EQ(lines.vb, "OrvaMain1.Erode A.Object, 3, -1");
  // Building an unfit pair does not stop the program; it is registered, and only the fit check
  // reports it.
  const RecordedFormats<Code, int> wrongKind("Img" + member + "(&%s, %.1f)", "OrvaMain1." + member + " %s.Object, %d");
  EXPECT_FALSE(RegisteredFormatsFit(wrongKind.Registered()));
  const RecordedFormats<Code, int> unused("Img" + member + "(&%s)", "OrvaMain1." + member + " %s.Object");
  EXPECT_FALSE(RegisteredFormatsFit(unused.Registered()));
  const auto& calls = RecordedCallRegistry();
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                          [](const RegisteredCall& c) { return c.madeAtRunTime && c.cpp == "ImgErode(&%s, %.1f)"; }));
}

TEST(RecordedTextDeathTest, ARunTimeFormatThatDoesNotTakeItsArgumentsStopsTheRecorder) {
#ifdef NDEBUG
  GTEST_SKIP() << "a release build records on past a format fault";
#endif
  // The pair is built outside the death check, since it is the call, not the constructor, that
  // must stop.
  const RecordedFormats<Code, int> wrongKind("ImgF(&%s, %.1f)", "OrvaMain1.F %s.Object, %d");
  EXPECT_DEATH(wrongKind(Code{"A"}, 3), "does not take its arguments");
}

}  // namespace
}  // namespace lumarix::frontend
