// What the recorder writes: checked names, escaped literals, formatted lines.
#include <gtest/gtest.h>

#include "shell/RecordedText.h"

namespace lumarix::frontend {
namespace {

TEST(RecordedTextTest, VariableNames) {
  const std::vector<std::string> used = {"YBW8Image1"};
  const struct {
    const char* name;
    NameCheck expected;
  } cases[] = {{"Image_2", NameCheck::Ok},     {"_x", NameCheck::Ok},           {"", NameCheck::Empty},
               {"2image", NameCheck::NotIdentifier}, {"a-b", NameCheck::NotIdentifier},
               {"a b", NameCheck::NotIdentifier},    {"im\"g", NameCheck::NotIdentifier},
               {"int", NameCheck::Keyword},          {"Dim", NameCheck::Keyword},
               {"END", NameCheck::Keyword},          {"ybw8image1", NameCheck::InUse}};
  for (const auto& c : cases) EXPECT_EQ(CheckVariableName(c.name, used), c.expected) << c.name;
}

TEST(RecordedTextTest, LiteralsAreEscapedPerLanguage) {
  const std::string path = "C:\\a \"b\"\n\x01.tif";
  EXPECT_EQ(EscapeLiteral(path, ScriptLanguage::Cpp), "C:\\\\a \\\"b\\\"\\n\\001.tif");
  EXPECT_EQ(EscapeLiteral(path, ScriptLanguage::VisualBasic),
            "C:\\a \"\"b\"\"\" & Chr(10) & \"\" & Chr(1) & \".tif");
}

TEST(RecordedTextTest, FormatsEachLanguage) {
  const auto cpp = FormatRecorded("ImgLoad(&%s, \"%s\", %d, %.2f, %s) 100%%",
                                  {Code{"A"}, Literal{"x\"y"}, 42LL, 0.5, Enumerator{"IMG_X", "yImgX"}},
                                  ScriptLanguage::Cpp);
  EXPECT_EQ(cpp, "ImgLoad(&A, \"x\\\"y\", 42, 0.50, IMG_X) 100%");
  const auto vb = FormatRecorded("OrvaMain1.Load %s.Object, \"%s\", %s", {Code{"A"}, Literal{"x\"y"}, Enumerator{"IMG_X", "yImgX"}},
                                 ScriptLanguage::VisualBasic);
  EXPECT_EQ(vb, "OrvaMain1.Load A.Object, \"x\"\"y\", yImgX");
  EXPECT_EQ(FormatRecorded("f(%d, %s)", {1.5}, ScriptLanguage::Cpp), "f(, )");
}

}  // namespace
}  // namespace lumarix::frontend
