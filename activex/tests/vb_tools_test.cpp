// A hand-written Visual Basic module runs the tool controls through lmxvb;
// the blobs and the match position it leaves equal the libraries' own.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "AxTestSupport.h"
#include "VbRunner.h"
#include "YMatch.h"
#include "YObject.h"
#include "blobs/CodedImageControl.h"
#include "image/ImageControl.h"
#include "match/MatchControl.h"

namespace {

using namespace axtest;
using namespace lumarix::activex;

class VbTools : public Registered {};

TEST_F(VbTools, BlobCountAndMatchPositionEqualTheLibraries) {
  std::ifstream in(std::string(LUMARIX_TESTS_DIR) + "/scripts/tools.bas");
  std::stringstream text;
  text << in.rdbuf();
  lumarix::vb::Runner runner;
  lumarix::vb::RunError error;
  ASSERT_TRUE(runner.Run(text.str(), &error)) << error.line << ": " << error.message;
  std::map<std::string, IDispatch*> byName;
  for (const auto& [name, control] : runner.Controls()) byName[name] = control.get();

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

}  // namespace
