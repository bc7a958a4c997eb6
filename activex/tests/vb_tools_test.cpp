// A hand-written Visual Basic module runs the tool controls through lmxvb;
// the blobs and the match position it leaves equal the libraries' own.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "AxTestSupport.h"
#include "ToolTestSupport.h"
#include "VbRunner.h"
#include "YMatch.h"
#include "YOCR.h"
#include "YObject.h"
#include "blobs/CodedImageControl.h"
#include "image/ImageControl.h"
#include "match/MatchControl.h"

namespace {

using namespace axtest;
using namespace lumarix::activex;

class VbTools : public Registered {
 protected:
  // Runs a script of tests/scripts; its controls by name.
  std::map<std::string, IDispatch*> Run(const char* file) {
    std::ifstream in(std::string(LUMARIX_TESTS_DIR) + "/scripts/" + file);
    std::stringstream text;
    text << in.rdbuf();
    lumarix::vb::RunError error;
    EXPECT_TRUE(runner.Run(text.str(), &error)) << error.line << ": " << error.message;
    std::map<std::string, IDispatch*> byName;
    for (const auto& [name, control] : runner.Controls()) byName[name] = control.get();
    return byName;
  }
  lumarix::vb::Runner runner;
};

TEST_F(VbTools, BlobCountAndMatchPositionEqualTheLibraries) {
  auto byName = Run("tools.bas");
  ASSERT_TRUE(byName.count("YMatch1"));

  YImageBW8 scene(48, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x) *scene.GetImagePtr(x, y) = static_cast<YBW8>((x * x + 3 * y * y + 5 * x * y) % 220 + 20);
  YCodedImage blobs;
  blobs.SetThreshold(128);
  blobs.BuildObjects(&scene);
  YCodedImage& fromScript = ControlOf<CodedImageControl>(byName.at("YCodedImage1"))->Embedded();
  EXPECT_EQ(fromScript.GetNumObjects(), blobs.GetNumObjects());
  EXPECT_GT(blobs.GetNumObjects(), 1);

  YROIBW8 place(&scene, 12, 8, 16, 12);
  YMatch match;
  match.LearnPattern(&place);
  match.Match(&scene);
  YMatch& matched = ControlOf<MatchControl>(byName.at("YMatch1"))->Embedded();
  ASSERT_EQ(matched.GetNumPositions(), match.GetNumPositions());
  EXPECT_EQ(matched.GetPosition(0)->m_f32CenterX, match.GetPosition(0)->m_f32CenterX);
  EXPECT_EQ(matched.GetPosition(0)->m_f32CenterY, match.GetPosition(0)->m_f32CenterY);
  EXPECT_EQ(matched.GetPosition(0)->m_f32Score, match.GetPosition(0)->m_f32Score);
}

TEST_F(VbTools, OcrTextEqualsTheLibrarys) {
  auto byName = Run("ocr.bas");
  ASSERT_TRUE(byName.count("YBW8Image1"));
  IDispatch* image = byName.at("YBW8Image1");
  YROIBW8* src = &ControlOf<BW8ImageControl>(image)->Embedded();
  YOCR direct;
  SegmentAsTheTestsDo(direct, src);
  const int codes[] = {'A', 'B', '1', '2'};
  const unsigned classes[] = {2, 2, 1, 1};
  for (unsigned i = 0; i < 4; ++i) direct.LearnPattern(src, i, codes[i], classes[i]);
  std::string want(11, ' ');
  direct.Recognize(src, 10, 0xFFFFFFFFu, want.data());
  EXPECT_EQ(want, std::string("AB12\0      ", 11));
  // The script sees the whole buffer (its length, then the text up to the
  // NUL, where the title ends).
  const std::string title = ToNarrow(Ok(Get(image, "Title")).bstrVal);
  EXPECT_EQ(title.substr(0, 7), "11," + want.substr(0, 4)) << title;
}

}  // namespace
