// The Properties verb on real widgets: runs ax_pages_demo on an Xvfb server
// of its own and checks the screenshots of the General and Font pages
// (label "xvfb"; skipped, return code 77, when Xvfb is not installed, but in
// CI; a failure when it does not start).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "XvfbRun.h"

namespace {

TEST(PagesOnScreen, GeneralAndFontPagesAreShown) {
  const std::string dir = testsupport::ArtifactsFolder();
  std::filesystem::create_directories(dir);
  const std::string commands = dir + "/ax_pages.commands";
  std::ofstream(commands) << "waitfor main\n"
                             "command 4101\n"
                             "waitfor 150\n"
                             "screenshot 150 ax_pages_general.png\n"
                             "select 150 100 1\n"
                             "screenshot 150 ax_pages_font.png\n"
                             "escape 150\n"
                             "waitgone 150\n"
                             "command 57665\n";
  const char* display = std::getenv("DISPLAY");
  ASSERT_NE(display, nullptr);
  const testsupport::ProgramRun run = testsupport::RunOnDisplay(
      {AX_PAGES_DEMO}, display, {"LUMARIX_UI_COMMANDS=" + commands, "LUMARIX_ARTIFACTS=" + dir}, 60);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Real pictures of the frame: a size and more than a flat colour (the
  // font page shows more widgets than the empty General page).
  for (const char* name : {"ax_pages_general.png", "ax_pages_font.png"}) {
    const auto size = testsupport::PngSize(dir + "/" + name);
    EXPECT_GT(size.first, 100) << name;
    EXPECT_GT(size.second, 100) << name;
    EXPECT_GT(testsupport::ImageColourCount(dir + "/" + name), 2) << name;
  }
  EXPECT_GT(testsupport::ImageColourCount(dir + "/ax_pages_font.png"),
            testsupport::ImageColourCount(dir + "/ax_pages_general.png"));
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testsupport::XvfbServer xvfb(1024, 768);
  if (!xvfb.ok()) return testsupport::XvfbServer::NotAvailable("the page screenshots");
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  return RUN_ALL_TESTS();
}
