// Start-up: the settings it reads and writes back, the start-up lines of
// both scripts, the angle unit and JPEG quality it gives the library.
#include <gtest/gtest.h>

#include <fstream>

#include "ImgArith.h"
#include "Orva.h"
#include "Settings.h"
#include "support/ShellFixture.h"
#include "shell/MainFrame.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend {
namespace {

using Lines = std::vector<std::string>;
using testing::ShellTest;

// Runs the application's InitInstance against a prepared settings store and checks what reaches
// the options, the library, both scripts and the store itself. Settings have to be written before
// InitInstance, which reads them once per start; tests with several cases call Restart to get a
// fresh application for each. Stored looks at the store directly and gives "<missing>" for an
// absent value, while GetSetting applies the application's own reading rules.
class StartupTest : public ShellTest {};

TEST_F(StartupTest, EmptyStoreWritesEveryDefault) {
  ASSERT_TRUE(app->InitInstance());
  const std::pair<const char*, const char*> defaults[] = {
      {"ScriptViewCC", "YES"},
      {"ScriptViewVB", "YES"},
      {"Font", "Courier New"},
      {"FontSize", "8"},
      {"FontScript", "0"},
      {"FontItalic", "0"},
      {"FontBold", "400"},
      {"FontVB", "Courier New"},
      {"FontSizeVB", "8"},
      {"FontScriptVB", "0"},
      {"FontItalicVB", "0"},
      {"FontBoldVB", "400"},
      {"YUnicodeScript", "NO"},
      {"Overlay", "255"},
      {"YTraceRSEnclosure", "NONE"},
      {"AngleUnit", "Y_ANGLE_UNIT_DEGREES"},
      {"JPGRatio", "90"},
      {"ShowAssistant", "YES"},
  };
  for (const auto& [name, value] : defaults) EXPECT_EQ(Stored(name), value) << name;
  // Settings without a default stay absent; start-up does not write a placeholder for them.
  EXPECT_EQ(Stored("AskForSaveScript"), "<missing>");
  EXPECT_EQ(Stored("LastOCVOpenPath"), "<missing>");

  EXPECT_EQ(app->CppScript().Operations().Lines(),
            (Lines{"//  This section contains the operations code", "YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);",
                   "YSetJpegQuality(90);", ""}));
  EXPECT_EQ(app->VbScript().Operations().Lines(),
            (Lines{"'  This section contains the operations code", "OrvaMain1.AngleUnit = yDegrees",
                   "OrvaMain1.JpegQuality= 90", ""}));
  // The start-up lines are recorded without marking the scripts as modified, so an untouched
  // session has nothing to save.
  EXPECT_FALSE(app->CppScript().IsModified());
  EXPECT_FALSE(app->VbScript().IsModified());
  EXPECT_EQ(app->WorkspaceModified(), 0);
  EXPECT_EQ(app->options.traceOption, 4);
  EXPECT_EQ(YGetAngleUnit(), Y_ANGLE_UNIT_DEGREES);
  EXPECT_EQ(app->options.overlayColour, 255);
  // The lowest byte of the stored number is red, so 255 gives pure red.
  EXPECT_EQ(ImgGetOverlayColor(), YC24(255, 0, 0));
}

TEST_F(StartupTest, AngleUnitSetting) {
  const struct {
    const char* stored;
    Y_ANGLE_UNITS unit;
    const char* cpp;
    const char* vb;
  } cases[] = {
      {"Y_ANGLE_UNIT_GRADES", Y_ANGLE_UNIT_GRADES, "YSetAngleUnit(Y_ANGLE_UNIT_GRADES);",
       "OrvaMain1.AngleUnit = yGrades"},
      {"Y_ANGLE_UNIT_RADIANS", Y_ANGLE_UNIT_RADIANS, "YSetAngleUnit(Y_ANGLE_UNIT_RADIANS);",
       "OrvaMain1.AngleUnit = yRadians"},
      {"Y_ANGLE_UNIT_REVOLUTIONS", Y_ANGLE_UNIT_REVOLUTIONS, "YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS);",
       "OrvaMain1.AngleUnit = yRevolutions"},
      // Unknown text: the library keeps its unit (revolutions here) and the lines name it.
      {"gradians", Y_ANGLE_UNIT_REVOLUTIONS, "YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS);",
       "OrvaMain1.AngleUnit = yRevolutions"},
  };
  for (const auto& c : cases) {
    // The unit lives in the library and outlasts a Restart. Setting it to revolutions, which is
    // not the default, shows that unknown text leaves the unit alone instead of falling back to
    // degrees.
    YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS);
    Restart();
    app->SetSetting("AngleUnit", c.stored);
    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(YGetAngleUnit(), c.unit) << c.stored;
    EXPECT_EQ(app->CppScript().Operations().Lines()[1], c.cpp) << c.stored;
    EXPECT_EQ(app->VbScript().Operations().Lines()[1], c.vb) << c.stored;
    // Even unknown text stays in the store as it was; only a missing value is replaced by the
    // default.
    EXPECT_EQ(Stored("AngleUnit"), c.stored);
  }
}

TEST_F(StartupTest, StoredValuesAreUsed) {
  app->SetSetting("YTraceRSEnclosure", "YTRACER");
  app->SetSetting("ScriptViewCC", "NO");
  app->SetSetting("YUnicodeScript", "YES");
  // 65280 is 255 times 256, so only the second byte is set, which is green.
  app->SetSetting("Overlay", "65280");     // byte 1
  app->SetSetting("JPGRatio", "default");  // counts as missing
  ASSERT_TRUE(app->InitInstance());
  EXPECT_EQ(app->options.traceOption, 2);
  EXPECT_TRUE(app->MainFrame().cppScriptHidden);
  EXPECT_FALSE(app->MainFrame().vbScriptHidden);
  EXPECT_EQ(app->options.unicodeScript, 1);
  EXPECT_EQ(ImgGetOverlayColor(), YC24(0, 255, 0));
  EXPECT_EQ(Stored("JPGRatio"), "90");
  // This trace option wraps each recorded C++ call in YTraceR, with the semicolon outside the
  // wrapper.
  EXPECT_EQ(app->CppScript().Operations().Lines()[1], "YTraceR(YSetAngleUnit(Y_ANGLE_UNIT_DEGREES));");
  // The overlay colour belongs to the library and would outlive this test, so it is put back to
  // the default red.
  ImgSetOverlayColor(YC24(255, 0, 0));
}

TEST_F(StartupTest, JpegQualityIsClampedBeforeUse) {
  // Values are limited to 0 to 100. Text that is not a number reads as 0 and is used as such; the
  // default of 90 applies only when the setting counts as missing.
  const struct {
    const char* stored;
    const char* cpp;
  } cases[] = {{"75", "YSetJpegQuality(75);"},
               {"250", "YSetJpegQuality(100);"},
               {"-3", "YSetJpegQuality(0);"},
               {"abc", "YSetJpegQuality(0);"}};
  for (const auto& c : cases) {
    Restart();
    app->SetSetting("JPGRatio", c.stored);
    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(app->CppScript().Operations().Lines()[2], c.cpp) << c.stored;
  }
}

TEST_F(StartupTest, DamagedStoreStartsWithDefaults) {
  {
    // The inner scope closes the stream, so the bytes are in the file before InitInstance reads
    // it.
    std::ofstream out(UserFile(), std::ios::binary);
    out << "\x01\xff[[garbage\nAngleUnit=\"\x00\x02";
  }
  ASSERT_TRUE(app->InitInstance());
  EXPECT_EQ(app->CppScript().Operations().Lines()[1], "YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);");
  // The damaged content counts as no settings at all, and the defaults are written back as on a
  // first start.
  EXPECT_EQ(Stored("JPGRatio"), "90");
}

TEST_F(StartupTest, SettingsReadDefaultAsMissing) {
  std::string v;
  // A missing setting returns false and still fills the output with the word "default"; reading it
  // adds nothing to the store.
  EXPECT_FALSE(app->GetSetting("LastOCVOpenPath", v));
  EXPECT_EQ(v, "default");
  EXPECT_EQ(Stored("LastOCVOpenPath"), "<missing>");
  // The word itself is reserved: once stored, it reads back as missing, so it cannot serve as a
  // real value.
  app->SetSetting("Font", "default");
  EXPECT_FALSE(app->GetSetting("Font", v));
  app->SetSetting("Font", "Mono");
  EXPECT_TRUE(app->GetSetting("Font", v));
  EXPECT_EQ(v, "Mono");
}

TEST_F(StartupTest, ImageFolderFallbacks) {
  namespace st = lumarix::settings;
  const std::string data = TempPath("data");
  // Pointing the data directory into the test's temporary folder makes the expected path
  // independent of the user's own environment.
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  std::string v;
  // No machine key: the folder under the user's data directory.
  EXPECT_TRUE(app->GetLastOpenPath(v));
  EXPECT_EQ(v, data + "/lumarix/Images");
  // The machine key with an installation root.
  ASSERT_TRUE(st::SetValue(st::Hive::LocalMachine, "SOFTWARE\\Korvana\\Lumarix\\6.0", "InstallRoot",
                           st::Value::Sz("/opt/lumarix")));
  // The save folder shares the open folder's fallback, so either call can check it.
  EXPECT_TRUE(app->GetLastSavePath(v));
  EXPECT_EQ(v, "/opt/lumarix/Images");
  // The key without the root, or with one too long: no folder.
  ASSERT_TRUE(st::SetValue(st::Hive::LocalMachine, "SOFTWARE\\Korvana\\Lumarix\\6.0", "InstallRoot",
                           st::Value::Sz(std::string(300, 'r'))));
  // Once the machine key exists, a root of 300 characters is refused outright; the folder under
  // the user's data directory is not tried again.
  EXPECT_FALSE(app->GetLastOpenPath(v));
  EXPECT_EQ(v, "default");
  // Only the value is deleted and the key remains, so this differs from the first case, where no
  // key existed and the user's folder was used.
  ASSERT_TRUE(st::DeleteValue(st::Hive::LocalMachine, "SOFTWARE\\Korvana\\Lumarix\\6.0", "InstallRoot"));
  EXPECT_FALSE(app->GetLastOpenPath(v));
  // A stored folder wins.
  app->SetLastOpenPath("/srv/images/");
  EXPECT_TRUE(app->GetLastOpenPath(v));
  EXPECT_EQ(v, "/srv/images/");
  // The environment is shared by the whole test process, so the variable must not stay set for
  // later tests.
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace lumarix::frontend
