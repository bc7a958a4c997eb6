// The Options dialog driven by control id: what OK applies, records and
// stores, what Cancel puts back, and the edits' own rules.
#include <functional>
#include <string>
#include <vector>

#include "ImgArith.h"
#include "Orva.h"
#include "Ui.h"
#include "dialogs/YAccOptionsDlg.h"
#include "docs/YAccImgDoc.h"
#include "shell/AppCommands.h"
#include "shell/ToolWindows.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "support/ShellFixture.h"

namespace lumarix::frontend::testing {
namespace {

using Lines = std::vector<std::string>;

// Holds the app started by ShellTest and a baseline count of lines for each script. A test acts
// through Run, then NewOps returns just the lines recorded since the baseline, so a test that runs
// the dialog twice either moves the baseline or expects the first run to record nothing.
class OptionsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(app->InitInstance());
    // The baselines are counted after InitInstance, so lines already in the scripts at that point
    // never show up as recorded by a test.
    cpp0 = Ops(false).size();
    vb0 = Ops(true).size();
  }
  void TearDown() override {
    // Queued scripts, chooser answers and the MMX switch are set through free functions rather
    // than on the app, so they are reset here to keep one test from steering the next.
    ui::ClearModalScripts();
    ui::ClearChooserAnswers();
    YSetMMX(0);
    ShellTest::TearDown();
  }
  // Runs the dialog with `user` acting on it; the dialog's result.
  int Run(std::function<void(ui::Form&)> user) {
    // The script has to be queued before DoModal, which does not return until the dialog has
    // ended; user therefore runs inside that call, while the dialog is still open.
    ui::QueueModalScript(kOptionsTemplate, std::move(user));
    YAccOptionsDlg dlg(*app);
    return dlg.DoModal();
  }
  Lines Ops(bool vb) {
    Lines lines = vb ? app->VbScript().Operations().Lines() : app->CppScript().Operations().Lines();
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    // Empty lines at the end are dropped, so both the baseline and the later reading count up to
    // the last line with text.
    return lines;
  }
  Lines NewOps(bool vb) {
    Lines all = Ops(vb);
    // Relies on the script having only grown since the baseline; with fewer lines than cpp0 or vb0
    // the range would be invalid.
    return Lines(all.begin() + static_cast<long>(vb ? vb0 : cpp0), all.end());
  }
  std::size_t cpp0 = 0, vb0 = 0;
};

TEST_F(OptionsTest, UnchangedOkRecordsNothingAndStoresTheScriptOptionsAgain) {
  // Red is the low byte: 0x30 is 48, 0x20 is 32 for green and 0x10 is 16 for blue, which the three
  // edits show in decimal.
  app->options.overlayColour = 0x102030;
  EXPECT_EQ(Run([](ui::Form& f) {
              EXPECT_EQ(f.Ctrl(kOptAngleUnit).Sel(), static_cast<int>(YGetAngleUnit()));
              EXPECT_EQ(f.Ctrl(kOptJpegEdit).Text(), "90");
              EXPECT_EQ(f.Ctrl(kOptRed).Text(), "48");
              EXPECT_EQ(f.Ctrl(kOptGreen).Text(), "32");
              EXPECT_EQ(f.Ctrl(kOptBlue).Text(), "16");
              EXPECT_EQ(f.Ctrl(kOptWrapNone).Check(), 1);
              EXPECT_EQ(f.Ctrl(kOptCppFontText).Text(), "Courier New 8 ppt");
              f.UserPressEnter();
            }),
            ui::kIdOk);
  EXPECT_EQ(NewOps(false), Lines{});
  EXPECT_EQ(NewOps(true), Lines{});
  EXPECT_EQ(Stored("AskForSaveScript"), "YES");
  EXPECT_EQ(Stored("YTraceRSEnclosure"), "NONE");
  EXPECT_EQ(Stored("YUnicodeScript"), "NO");
  EXPECT_EQ(Stored("Overlay"), std::to_string(0x102030));
}

TEST_F(OptionsTest, AngleUnitChangeRecordsBothLinesWrappedByTheOptionInForce) {
  YSetAngleUnit(Y_ANGLE_UNIT_RADIANS);
  app->options.traceOption = 2;  // YTraceR until this OK
  // A tool window that shows angles hears of the change.
  struct AngleWindow : YAccToolWindow {
    int* count;
    explicit AngleWindow(int* c) : count(c) {}
    void UpdateAngleUnitLabels() override { ++*count; }
  };
  int notified = 0;
  app->tools.single[static_cast<std::size_t>(ToolSlot::ScaleRotate)] = std::make_unique<AngleWindow>(&notified);
  Run([](ui::Form& f) {
    // The list index equals the unit's value, as the first test checks, so index 2 picks degrees.
    f.Ctrl(kOptAngleUnit).UserSelect(2);
    f.Ctrl(kOptWrapYTrace).UserClick();
    f.Ctrl(ui::kIdOk).UserClick();
  });
  EXPECT_EQ(YGetAngleUnit(), Y_ANGLE_UNIT_DEGREES);
  // The same OK also switches the enclosure to YTRACE, yet the line still has YTraceR: the angle
  // line is written with the old option. The Visual Basic line has no enclosure.
  EXPECT_EQ(NewOps(false), Lines{"YTraceR(YSetAngleUnit(Y_ANGLE_UNIT_DEGREES));"});
  EXPECT_EQ(NewOps(true), Lines{"OrvaMain1.AngleUnit = yDegrees"});
  EXPECT_EQ(Stored("AngleUnit"), "Y_ANGLE_UNIT_DEGREES");
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(app->options.traceOption, 1);
  EXPECT_EQ(Stored("YTraceRSEnclosure"), "YTRACE");
}

TEST_F(OptionsTest, JpegQualityIsClampedAndRecordedWheneverTheEditWasTouched) {
  Run([](ui::Form& f) {
    // The clamp acts as the text changes, before OK: 150 becomes 100 in the edit and the spin
    // control follows.
    f.Ctrl(kOptJpegEdit).UserSetText("150");
    EXPECT_EQ(f.Ctrl(kOptJpegEdit).Text(), "100");
    EXPECT_EQ(f.Ctrl(kOptJpegSpin).Pos(), 100);
    f.UserPressEnter();
  });
  EXPECT_EQ(NewOps(false), Lines{"YSetJpegQuality(100);"});
  EXPECT_EQ(NewOps(true), Lines{"OrvaMain1.JpegQuality= 100"});
  EXPECT_EQ(Stored("JPGRatio"), "100");

  // The same value typed again still counts as a change.
  cpp0 = Ops(false).size();
  vb0 = Ops(true).size();
  Run([](ui::Form& f) {
    f.Ctrl(kOptJpegEdit).UserSetText("100");
    f.UserPressEnter();
  });
  // With the baselines moved past the first run, exactly one new line is expected, although the
  // quality was already 100.
  EXPECT_EQ(NewOps(false), Lines{"YSetJpegQuality(100);"});
  EXPECT_EQ(NewOps(true), Lines{"OrvaMain1.JpegQuality= 100"});
}

TEST_F(OptionsTest, OverlayColourOkRecordsAndAppliesCancelRestores) {
  app->options.overlayColour = 0x00FF00;
  Run([this](ui::Form& f) {
    // From 0x00FF00, red 255 and green 0 with blue left at 0 give 0x0000FF, which is 255.
    f.Ctrl(kOptRed).UserSetText("255");
    f.Ctrl(kOptGreen).UserSetText("0");
    EXPECT_EQ(app->options.overlayColour, 255);  // live while the dialog is open
    EXPECT_EQ(f.Ctrl(kOptSample).BackColour(), 255u);
    f.Ctrl(ui::kIdCancel).UserClick();
  });
  // Cancel has to undo the live preview, not merely skip the recording.
  EXPECT_EQ(app->options.overlayColour, 0x00FF00);
  EXPECT_EQ(NewOps(false), Lines{});

  Run([](ui::Form& f) {
    f.Ctrl(kOptRed).UserSetText("255");
    f.Ctrl(kOptGreen).UserSetText("0");
    f.UserPressEnter();
  });
  EXPECT_EQ(NewOps(false), Lines{"ImgSetOverlayColor(YC24(255,0,0));"});
  EXPECT_EQ(NewOps(true), Lines{"OrvaMain1.SetOverlayColor 255, 0, 0"});
  EXPECT_EQ(Stored("Overlay"), "255");
  const YC24 c = ImgGetOverlayColor();
  EXPECT_EQ(c.b[2], 255);  // red is the third byte of a YC24
  EXPECT_EQ(c.b[1], 0);
  EXPECT_EQ(c.b[0], 0);

  // The colour chooser fills the three edits.
  ui::QueueColourAnswer(RGB(1, 2, 3));
  Run([](ui::Form& f) {
    f.Ctrl(kOptChoose).UserClick();
    EXPECT_EQ(f.Ctrl(kOptRed).Text(), "1");
    EXPECT_EQ(f.Ctrl(kOptGreen).Text(), "2");
    EXPECT_EQ(f.Ctrl(kOptBlue).Text(), "3");
    f.UserPressEnter();
  });
  // The components pack as 1 + 2 * 256 + 3 * 65536 = 197121.
  EXPECT_EQ(app->options.overlayColour, static_cast<int>(RGB(1, 2, 3)));
}

TEST_F(OptionsTest, BadColourTextAppliesNothingAndNegativeComponentsClamp) {
  YSetAngleUnit(Y_ANGLE_UNIT_RADIANS);
  Run([this](ui::Form& f) {
    f.Ctrl(kOptAngleUnit).UserSelect(2);
    f.Ctrl(kOptJpegEdit).UserSetText("50");
    f.Ctrl(kOptGreen).UserSetText("abc");
    // The angle and quality entries are valid, but the bad green text stops the whole OK: nothing
    // is applied, recorded or stored, and the dialog stays open.
    f.UserPressEnter();
    EXPECT_FALSE(f.Ended());
    // Guards the asked[0] access below; a failed ASSERT leaves just this lambda, not the test.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Please enter an integer.");
    EXPECT_EQ(YGetAngleUnit(), Y_ANGLE_UNIT_RADIANS);
    EXPECT_EQ(NewOps(false), Lines{});
    EXPECT_EQ(Stored("JPGRatio"), "90");
    // The dialog kept its other entries, so this second Enter applies the angle and quality chosen
    // before the error.
    f.Ctrl(kOptGreen).UserSetText("-5");
    f.UserPressEnter();
    EXPECT_TRUE(f.Ended());
  });
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(NewOps(false), (Lines{"YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);", "YSetJpegQuality(50);"}));
  // Shifting by 8 and masking isolates green; masking an unclamped -5 would give 251.
  EXPECT_EQ((app->options.overlayColour >> 8) & 255, 0);  // -5 is 0, not 251
}

TEST_F(OptionsTest, MmxBoxFollowsTheProcessorAndRecordsTheNewState) {
  app->options.mmx = 0;
  Run([](ui::Form& f) {
    EXPECT_FALSE(f.Ctrl(kOptMmx).IsEnabled());
    f.UserPressEnter();
  });
  EXPECT_EQ(NewOps(false), Lines{});

  app->options.mmx = 1;
  YSetMMX(1);
  Run([](ui::Form& f) {
    EXPECT_EQ(f.Ctrl(kOptMmx).Check(), 1);
    f.Ctrl(kOptMmx).UserClick();
    f.UserPressEnter();
  });
  EXPECT_EQ(YGetMMX(), 0);
  // The line carries the state after the click, spelled FALSE for C++ and False for Visual Basic.
  EXPECT_EQ(NewOps(false), Lines{"YSetMMX(FALSE);"});
  EXPECT_EQ(NewOps(true), Lines{"OrvaMain1.MMX = False"});
}

TEST_F(OptionsTest, ScriptFontIsAppliedAndStoredAtOnce) {
  ui::FontChoice font;
  font.face = "DejaVu Sans Mono";
  // The size is in tenths of a point, so 120 shows and is stored as 12.
  font.pointTenths = 120;
  font.weight = 700;
  font.italic = true;
  ui::QueueFontAnswer(font);
  Run([](ui::Form& f) {
    f.Ctrl(kOptVbFontButton).UserClick();
    EXPECT_EQ(f.Ctrl(kOptVbFontText).Text(), "DejaVu Sans Mono 12 ppt");
    // Cancel comes after the font was chosen, so the checks below prove that it does not take the
    // font back.
    f.Ctrl(ui::kIdCancel).UserClick();
  });
  EXPECT_EQ(app->VbScript().Font().face, "DejaVu Sans Mono");
  EXPECT_EQ(app->VbScript().Font().points, 12);
  EXPECT_EQ(Stored("FontVB"), "DejaVu Sans Mono");
  EXPECT_EQ(Stored("FontSizeVB"), "12");
  EXPECT_EQ(Stored("FontItalicVB"), "1");
  EXPECT_EQ(Stored("FontBoldVB"), "700");
  // The Visual Basic button must leave the C++ script's font alone.
  EXPECT_EQ(app->CppScript().Font().face, "Courier New");
}

TEST_F(OptionsTest, ViewOptionsRunsTheDialogAndAppliesTheTitleChoice) {
  YAccImgDoc* doc = app->NewImageDoc("YBW8Image1", 8, 8, 1);
  ASSERT_NE(doc, nullptr);
  app->options.showImagePath = 1;
  ui::QueueModalScript(kOptionsTemplate, [](ui::Form& f) {
    f.Ctrl(kOptShowPath).UserClick();
    f.UserPressEnter();
  });
  // Goes through the menu command instead of Run, so the command's own wiring to the dialog is
  // tested too.
  app->OnCommand(kCmdOptions);
  EXPECT_EQ(app->options.showImagePath, 0);
  EXPECT_EQ(NewOps(false), Lines{});
  // The box is not touched here, and leaving with Escape must keep the 0 set by the first run.
  ui::QueueModalScript(kOptionsTemplate, [](ui::Form& f) { f.UserPressEscape(); });
  app->OnCommand(kCmdOptions);
  EXPECT_EQ(app->options.showImagePath, 0);
}

}  // namespace
}  // namespace lumarix::frontend::testing
