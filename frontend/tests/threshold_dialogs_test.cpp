// The operation-dialog pattern through the threshold dialogs: the grey
// threshold tool (Simple and Double pages), the threshold picker, the colour
// threshold dialog and picker, driven by control id with scripted answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ClrLookup.h"
#include "Orva.h"
#include "YImage.h"
#include "dialogs/ColourThreshold.h"
#include "dialogs/ColourTools.h"
#include "dialogs/DialogHelpers.h"
#include "shell/NewObjectDlgs.h"
#include "dialogs/GreyThresholdTool.h"
#include "dialogs/OperationChoices.h"
#include "dialogs/YAccGetThresholdDlg.h"
#include "docs/YAccImgDoc.h"
#include "shell/MainFrame.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "support/ShellFixture.h"

namespace lumarix::frontend {
namespace {

using testing::ShellTest;

// Fills documents with patterns whose pixels can be computed from their coordinates, and opens the
// dialogs on them. The tests press controls by id, then compare the destination with a direct
// library call or a formula, and the script text gained since a noted length with the exact lines
// expected.
class ThresholdDialogsTest : public ShellTest {
 protected:
  // A ramp: pixel (x, y) = (x + 3 y) mod 256, so every level occurs.
  YAccImgDoc& NewGrey(const std::string& name, int w, int h) {
    YAccImgDoc& doc = NewImage(name, w, h, 1);
    for (int y = 0; y < h; ++y) {
      // At 64 by 48 the brightest pixel is 63 + 3 * 47 = 204, so the modulo does not wrap at that
      // size; the bounds chosen in the tests have to lie below it to split the image.
      for (int x = 0; x < w; ++x) *doc.GetImageBW8()->GetImagePtr(x, y) = static_cast<YBW8>((x + 3 * y) % 256);
    }
    return doc;
  }
  // (x, y, x + y) modulo 256.
  YAccImgDoc& NewColour(const std::string& name, int w, int h) {
    YAccImgDoc& doc = NewImage(name, w, h, 2);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        *doc.GetImageC24()->GetImagePtr(x, y) =
            YC24(static_cast<unsigned char>(x % 256), static_cast<unsigned char>(y % 256),
                 static_cast<unsigned char>((x + y) % 256));
      }
    }
    return doc;
  }
  // The lines the operations panes gained since `cpp0`/`vb0` characters.
  std::string NewCpp(std::size_t from) { return CppOps().substr(from); }
  // Like NewCpp, this cuts at the length the whole text had earlier. It holds as long as the pane
  // just grows: with a shorter text substr would throw or return the wrong part.
  std::string NewVb(std::size_t from) { return VbOps().substr(from); }

  static bool SamePixels(YROIBW8* a, YROIBW8* b) {
    // The loops run over the size of a for both images, so a smaller b would be read outside its
    // pixels without this test.
    if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight()) return false;
    for (int y = 0; y < a->GetHeight(); ++y) {
      for (int x = 0; x < a->GetWidth(); ++x) {
        if (*a->GetImagePtr(x, y) != *b->GetImagePtr(x, y)) return false;
      }
    }
    return true;
  }

  // Opens the tool or finds the one already open. The reference ends with the tool, so a test that
  // closes it must fetch the page again.
  YAccYImgSimpleThrPage& Simple() { return *OpenGreyThresholdTool(*app)->SimplePage(); }
  YAccYImgDoubleThrPage& Double() {
    YAccYImgThrFrame& f = *OpenGreyThresholdTool(*app);
    // Page 0 is the Simple page and page 1 the Double page; the tool is switched before its page
    // is handed out, so the test works on the page in front.
    f.ShowPage(1);
    return *f.DoublePage();
  }
  void Choose(YAccOperationDialog& d, YAccImgDoc& src, YAccImgDoc& dst) {
    d.ChooseSource(&src);
    d.ChooseDestination(&dst);
  }
};

// ---------------------------------------------------------------- Simple page

struct SimpleCase {
  const char* what;
  ui::CtrlId modeButton;
  const char* absolute;  // typed into 1351 (absolute mode)
  const char* relative;  // typed into 1352 (relative mode)
  // Passed to the reference call. In the modes other than absolute the library takes the mode
  // constant in place of a grey level.
  unsigned libraryThreshold;
  // The typed percentage divided by 100, so "37" becomes 0.37f. The cases without a percentage
  // carry 0.5f.
  float fraction;
  const char* cpp;
  const char* vb;
};

TEST_F(ThresholdDialogsTest, SimplePageCallsTheLibraryAndRecordsEachMode) {
  // The recorded forms differ by mode. Absolute leaves the output levels 0 and 255 out of the C++
  // line but writes them in the Visual Basic one; relative writes the fraction with two decimals
  // in both; the remaining modes end the Visual Basic line with a plain 0.
  const SimpleCase cases[] = {
      {"absolute", thrctl::kAbsolute, "128", nullptr, 128, 0.5f, "ImgThreshold(&A, &B, 128);\n",
       "OrvaMain1.ThresholdBW8 A.Object, B.Object, 128, 0, 255\n"},
      {"relative", thrctl::kRelative, nullptr, "50", static_cast<unsigned>(IMG_RELATIVE_THRESHOLD), 0.5f,
       "ImgThreshold(&A, &B, IMG_RELATIVE_THRESHOLD, 0, 255, 0.50);\n",
       "OrvaMain1.AutoThreshold A.Object, B.Object, yImgRelativeThreshold, 0.50\n"},
      {"relative 37", thrctl::kRelative, nullptr, "37", static_cast<unsigned>(IMG_RELATIVE_THRESHOLD), 0.37f,
       "ImgThreshold(&A, &B, IMG_RELATIVE_THRESHOLD, 0, 255, 0.37);\n",
       "OrvaMain1.AutoThreshold A.Object, B.Object, yImgRelativeThreshold, 0.37\n"},
      {"minimum residue", thrctl::kMinResidue, nullptr, nullptr, static_cast<unsigned>(IMG_MIN_RESIDUE_THRESHOLD), 0.5f,
       "ImgThreshold(&A, &B, IMG_MIN_RESIDUE_THRESHOLD);\n",
       "OrvaMain1.AutoThreshold A.Object, B.Object, yImgMinResidueThreshold, 0\n"},
      {"maximum entropy", thrctl::kMaxEntropy, nullptr, nullptr, static_cast<unsigned>(IMG_MAX_ENTROPY_THRESHOLD), 0.5f,
       "ImgThreshold(&A, &B, IMG_MAX_ENTROPY_THRESHOLD);\n",
       "OrvaMain1.AutoThreshold A.Object, B.Object, yImgMaxEntropyThreshold, 0\n"},
      {"isodata", thrctl::kIsodata, nullptr, nullptr, static_cast<unsigned>(IMG_ISODATA_THRESHOLD), 0.5f,
       "ImgThreshold(&A, &B, IMG_ISODATA_THRESHOLD);\n",
       "OrvaMain1.AutoThreshold A.Object, B.Object, yImgIsodataThreshold, 0\n"},
  };
  YAccImgDoc& a = NewGrey("A", 64, 48);
  // B has the size of A, so Execute records no SetSize line ahead of the threshold line. It starts
  // as a ramp, not as a two-level image, so an Execute that wrote nothing would fail the pixel
  // comparison.
  YAccImgDoc& b = NewGrey("B", 64, 48);
  YImageBW8 expected(64, 48);
  YAccYImgSimpleThrPage& page = Simple();
  Choose(page, a, b);
  for (const SimpleCase& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one page, so each must choose its own mode first; the text typed by an
    // earlier case is still around.
    ASSERT_TRUE(page.Ctrl(c.modeButton).UserClick());
    if (c.absolute) {
      ASSERT_TRUE(page.Ctrl(thrctl::kAbsoluteEdit).UserSetText(c.absolute));
    }
    if (c.relative) {
      ASSERT_TRUE(page.Ctrl(thrctl::kRelativeEdit).UserSetText(c.relative));
    }
    // The lengths are taken after the mode and value are set, so the comparison covers what
    // Execute alone adds.
    const std::size_t cpp0 = CppOps().size(), vb0 = VbOps().size();
    ASSERT_TRUE(page.Ctrl(opctl::kExecute).UserClick());
    EXPECT_EQ(NewCpp(cpp0), c.cpp);
    EXPECT_EQ(NewVb(vb0), c.vb);
    ImgThreshold(a.GetImageBW8(), &expected, c.libraryThreshold, 0, 255, c.fraction);
    EXPECT_TRUE(SamePixels(b.GetImageBW8(), &expected));
  }
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(app->openDocs.currentImage, &b);
  EXPECT_TRUE(b.IsModified());
}

TEST_F(ThresholdDialogsTest, RefusedExecuteChangesAndRecordsNothing) {
  YAccImgDoc& a = NewGrey("A", 32, 32);
  YAccYImgSimpleThrPage& page = Simple();
  page.ChooseSource(&a);
  const std::size_t cpp0 = CppOps().size(), vb0 = VbOps().size();
  ASSERT_TRUE(page.Ctrl(opctl::kExecute).UserClick());
  // ASSERT rather than EXPECT, since asked[0] below must exist.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "You must select a destination image !!!");
  EXPECT_EQ(asked[0].caption, "Error while initializing operation !");
  EXPECT_EQ(CppOps().size(), cpp0);
  EXPECT_EQ(VbOps().size(), vb0);

  // A chosen document that closed falls back to the first grey one; with
  // none left it counts as no choice.
  YAccImgDoc& b = NewGrey("B", 32, 32);
  // B is the destination here and becomes the source as well once A closes, being the one grey
  // document left. The reference a must not be used after the close.
  page.ChooseDestination(&b);
  app->CloseDocument(a, false);
  opchoice::NotifyImageListsChanged(*app);
  EXPECT_EQ(page.Source().doc, &b);
  // No notification follows this time, so Execute has to find out that its document has gone.
  // Source and destination are both missing now, and the message shows that the source is checked
  // first.
  app->CloseDocument(b, false);
  asked.clear();
  ASSERT_TRUE(page.Ctrl(opctl::kExecute).UserClick());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "You must select a source 1 image !!!");
  EXPECT_EQ(CppOps().size(), cpp0);
}

TEST_F(ThresholdDialogsTest, DestinationOfAnotherSizeIsResizedAndRecordedEvenWithTheBoxCleared) {
  YAccImgDoc& a = NewGrey("A", 64, 48);
  YAccImgDoc& b = NewGrey("B", 20, 10);
  YAccYImgSimpleThrPage& page = Simple();
  Choose(page, a, b);
  // One click clears the box, as it starts ticked. It keeps the threshold line out of the scripts,
  // yet the resize is still recorded: 20 by 10 becomes 64 by 48, and the SetSize line is all that
  // both panes gain.
  ASSERT_TRUE(page.Ctrl(opctl::kInsertIntoScript).UserClick());  // cleared
  const std::size_t cpp0 = CppOps().size(), vb0 = VbOps().size();
  ASSERT_TRUE(page.Ctrl(opctl::kExecute).UserClick());
  EXPECT_EQ(NewCpp(cpp0), "B.SetSize(64, 48);\n");
  EXPECT_EQ(NewVb(vb0), "B.SetSize 64, 48\n");
  EXPECT_EQ(b.GetImageBW8()->GetWidth(), 64);
  EXPECT_EQ(b.GetImageBW8()->GetHeight(), 48);
}

TEST_F(ThresholdDialogsTest, SameAsSourceThresholdsInPlaceAndLocksTheDestination) {
  YAccImgDoc& a = NewGrey("A", 16, 16);
  YAccYImgSimpleThrPage& page = Simple();
  page.ChooseSource(&a);
  ASSERT_TRUE(page.Ctrl(opctl::kSameAsSource).UserClick());
  // With the box ticked the destination follows the source, so the list and its next button must
  // not offer another choice.
  EXPECT_FALSE(page.Ctrl(opctl::kDestList).IsEnabled());
  EXPECT_FALSE(page.Ctrl(opctl::kDestNext).IsEnabled());
  ASSERT_TRUE(page.Ctrl(thrctl::kAbsolute).UserClick());
  ASSERT_TRUE(page.Ctrl(thrctl::kAbsoluteEdit).UserSetText("100"));
  const std::size_t cpp0 = CppOps().size();
  ASSERT_TRUE(page.Ctrl(opctl::kExecute).UserClick());
  EXPECT_EQ(NewCpp(cpp0), "ImgThreshold(&A, &A, 100);\n");
  // The brightest pixel of a 16 by 16 ramp is 60, so a threshold of 100 turns the whole image to
  // 0. This pixel was 0 before; the one at (15, 15) is the one that proves the image was written
  // in place.
  EXPECT_EQ(*a.GetImageBW8()->GetImagePtr(0, 0), 0);
  EXPECT_EQ(*a.GetImageBW8()->GetImagePtr(15, 15), 0);  // 15 + 45 = 60 < 100
  page.ChooseSource(&a);
  // The second click unticks the box and frees the destination list again.
  ASSERT_TRUE(page.Ctrl(opctl::kSameAsSource).UserClick());
  EXPECT_TRUE(page.Ctrl(opctl::kDestList).IsEnabled());
}

TEST_F(ThresholdDialogsTest, ThresholdControlsClampFollowTheSliderAndTakePickedValues) {
  YAccImgDoc& a = NewGrey("A", 64, 48);
  YAccYImgThrFrame& frame = *OpenGreyThresholdTool(*app);
  YAccYImgSimpleThrPage& page = *frame.SimplePage();
  page.ChooseSource(&a);
  // A new source returns the page to minimum residue with the image's threshold.
  EXPECT_EQ(page.Threshold().Mode(), IMG_MIN_RESIDUE_THRESHOLD);
  EXPECT_EQ(page.Ctrl(thrctl::kMinResidue).Check(), 1);
  // The expected level comes from the library, so the test does not depend on a number worked out
  // by hand.
  const int minResidue = ComputeAutoThreshold(a.GetImageBW8(), IMG_MIN_RESIDUE_THRESHOLD);
  EXPECT_EQ(frame.absoluteThreshold, minResidue);
  EXPECT_EQ(a.GetThresholdDisplay(), 1);

  // Typing into the absolute edit selects Absolute; 300 becomes 255.
  ASSERT_TRUE(page.Ctrl(thrctl::kAbsoluteEdit).UserSetText("300"));
  EXPECT_EQ(page.Threshold().Mode(), IMG_ABSOLUTE_THRESHOLD);
  EXPECT_EQ(page.Ctrl(thrctl::kAbsoluteEdit).Text(), "255");
  EXPECT_EQ(frame.absoluteThreshold, 255);
  EXPECT_EQ(app->thresholdPreview.previewThreshold, 255);
  // The slider position is 255 minus the level, so the highest level stands at 0.
  EXPECT_EQ(page.Ctrl(thrctl::kSlider).Pos(), 0);

  // The slider: top is highest; an automatic mode turns into Absolute.
  ASSERT_TRUE(page.Ctrl(thrctl::kIsodata).UserClick());
  // Position 155 means level 255 - 155 = 100. Isodata was chosen just before so that the move has
  // an automatic mode to leave.
  ASSERT_TRUE(page.Ctrl(thrctl::kSlider).UserSetPos(155));
  EXPECT_EQ(page.Threshold().Mode(), IMG_ABSOLUTE_THRESHOLD);
  EXPECT_EQ(page.Ctrl(thrctl::kAbsolute).Check(), 1);
  EXPECT_EQ(page.Ctrl(thrctl::kIsodata).Check(), 0);
  EXPECT_EQ(page.Ctrl(thrctl::kAbsoluteEdit).Text(), "100");
  EXPECT_EQ(frame.absoluteThreshold, 100);

  // Relative: the slider runs 0..100 with 100 % at the top; above 100 typed becomes 100.
  ASSERT_TRUE(page.Ctrl(thrctl::kRelative).UserClick());
  // Relative mode changes the slider's scale from 255 to 100, and the position is now 100 minus
  // the percentage: position 0 reads 100 and position 100 reads 0.
  EXPECT_EQ(page.Ctrl(thrctl::kSlider).RangeMax(), 100);
  // The absolute controls are locked in this mode, so the absolute edit cannot be typed into until
  // another mode is chosen.
  EXPECT_FALSE(page.Ctrl(thrctl::kAbsoluteSpin).IsEnabled());
  EXPECT_TRUE(page.Ctrl(thrctl::kAbsoluteEdit).IsReadOnly());
  ASSERT_TRUE(page.Ctrl(thrctl::kSlider).UserSetPos(0));
  EXPECT_EQ(page.Ctrl(thrctl::kRelativeEdit).Text(), "100");
  ASSERT_TRUE(page.Ctrl(thrctl::kSlider).UserSetPos(100));
  EXPECT_EQ(page.Ctrl(thrctl::kRelativeEdit).Text(), "0");
  ASSERT_TRUE(page.Ctrl(thrctl::kRelativeEdit).UserSetText("150"));
  EXPECT_EQ(page.Ctrl(thrctl::kRelativeEdit).Text(), "100");
  EXPECT_EQ(page.Threshold().RelativePercent(), 100);

  // A grey value clicked in the previewed view: Absolute at that value.
  RoutePickedGrayValue(*app, 87);
  EXPECT_EQ(page.Threshold().Mode(), IMG_ABSOLUTE_THRESHOLD);
  EXPECT_EQ(page.Ctrl(thrctl::kAbsolute).Check(), 1);
  EXPECT_EQ(page.Ctrl(thrctl::kRelative).Check(), 0);
  EXPECT_EQ(page.Ctrl(thrctl::kAbsoluteEdit).Text(), "87");
  // Leaving relative mode must restore the range of 255 before the position is set: level 87
  // stands at 168, which the range of 100 could not hold.
  EXPECT_EQ(page.Ctrl(thrctl::kSlider).RangeMax(), 255);
  EXPECT_EQ(page.Ctrl(thrctl::kSlider).Pos(), 255 - 87);
  EXPECT_EQ(app->thresholdPreview.previewThreshold, 87);

  // Colour buttons pass both codes to the previewed document.
  ASSERT_TRUE(page.Ctrl(thrctl::kReddish).UserClick());
  ASSERT_TRUE(page.Ctrl(thrctl::kBluish).UserClick());
  EXPECT_EQ(a.GetAboveThresholdStyle(), 1);
  EXPECT_EQ(a.GetBelowThresholdStyle(), 4);
}

TEST_F(ThresholdDialogsTest, SliderStepsRunOnePreviewEach) {
  YAccImgDoc& a = NewGrey("A", 64, 48);
  YAccYImgSimpleThrPage& page = Simple();
  page.ChooseSource(&a);
  ASSERT_TRUE(page.Ctrl(thrctl::kAbsolute).UserClick());
  // Choosing the source and the mode may refresh the view too, so the count starts after them. The
  // ten positions 10 to 19 all differ, and each has to cost exactly one refresh.
  const int before = a.RefreshCount();
  for (int s = 10; s < 20; ++s) ASSERT_TRUE(page.Ctrl(thrctl::kSlider).UserSetPos(s));
  EXPECT_EQ(a.RefreshCount() - before, 10);
}

// ---------------------------------------------------------------- the tool frame

TEST_F(ThresholdDialogsTest, FrameOpensOnceClosesWithItsPreviewAndReopensFresh) {
  YAccImgDoc& a = NewGrey("A", 64, 48);
  YAccYImgThrFrame& frame = *OpenGreyThresholdTool(*app);
  // A second open must return the same frame and add no window to the list.
  EXPECT_EQ(OpenGreyThresholdTool(*app), &frame);
  EXPECT_EQ(app->MainFrame().WindowCount(), 1);
  EXPECT_EQ(app->MainFrame().WindowName(0), "Threshold");
  YAccYImgSimpleThrPage& page = *frame.SimplePage();
  page.ChooseSource(&a);
  ASSERT_TRUE(page.Ctrl(thrctl::kAbsoluteEdit).UserSetText("40"));
  EXPECT_EQ(a.GetThresholdDisplay(), 1);

  // The Double page takes the drawing away; the Simple page brings it back.
  ASSERT_TRUE(frame.ShowPage(1));
  // The preview belongs to the Simple page, so the document's threshold drawing goes off while the
  // other page is in front.
  EXPECT_EQ(a.GetThresholdDisplay(), 0);
  ASSERT_TRUE(frame.ShowPage(0));
  EXPECT_EQ(a.GetThresholdDisplay(), 1);
  // The typed 40 survives the page change, as the preview returns with it and not with the
  // automatic level.
  EXPECT_EQ(app->thresholdPreview.previewThreshold, 40);

  // Escape on a page closes the whole tool and its preview.
  ASSERT_TRUE(page.UserPressEscape());
  EXPECT_EQ(a.GetThresholdDisplay(), 0);
  EXPECT_EQ(app->thresholdPreview.simplePreviewOn, 0);
  EXPECT_EQ(app->MainFrame().WindowCount(), 0);
  // The application has let go of the tool, so frame and page must not be used from here on.
  EXPECT_EQ(GreyThresholdTool(*app), nullptr);

  YAccYImgThrFrame& again = *OpenGreyThresholdTool(*app);
  // The new tool takes nothing over from the closed one: neither the typed 40 nor the source A.
  EXPECT_EQ(again.SimplePage()->Threshold().Mode(), IMG_MIN_RESIDUE_THRESHOLD);
  EXPECT_EQ(again.SimplePage()->Source().doc, nullptr);
}

TEST_F(ThresholdDialogsTest, PreviewModeAndImageListNotifications) {
  YAccImgDoc& a = NewGrey("A", 32, 32);
  YAccImgDoc& b = NewGrey("B", 32, 32);
  YAccYImgSimpleThrPage& page = Simple();
  // Without a source there is nothing to preview, so the button stays disabled until one is
  // chosen.
  EXPECT_FALSE(page.Ctrl(thrpage::kPreviewMode).IsEnabled());
  page.ChooseSource(&a);
  EXPECT_TRUE(page.Ctrl(thrpage::kPreviewMode).IsEnabled());
  // The preview is on from the moment a source is chosen, so the first click turns it off and the
  // second on again.
  ASSERT_TRUE(page.Ctrl(thrpage::kPreviewMode).UserClick());
  EXPECT_EQ(a.GetThresholdDisplay(), 0);
  ASSERT_TRUE(page.Ctrl(thrpage::kPreviewMode).UserClick());
  EXPECT_EQ(a.GetThresholdDisplay(), 1);

  // The list shows grey documents with their file names; a choice by list.
  page.Ctrl(opctl::kSourceList).UserDropDown();
  ASSERT_EQ(page.Ctrl(opctl::kSourceList).ItemCount(), 2);
  EXPECT_EQ(page.Ctrl(opctl::kSourceList).ItemText(1), "B (B)");
  // Items count from 0, so 1 is B. The preview has to move with the choice: the drawing leaves A
  // and appears on B.
  ASSERT_TRUE(page.Ctrl(opctl::kSourceList).UserSelect(1));
  EXPECT_EQ(page.Source().doc, &b);
  EXPECT_EQ(a.GetThresholdDisplay(), 0);
  EXPECT_EQ(b.GetThresholdDisplay(), 1);

  // The source closes: the choice falls back to the first grey document.
  app->CloseDocument(b, false);
  opchoice::NotifyImageListsChanged(*app);
  EXPECT_EQ(page.Source().doc, &a);
  app->CloseDocument(a, false);
  opchoice::NotifyImageListsChanged(*app);
  // With no grey document left the fallback finds nothing, and the page returns to its state
  // without a source.
  EXPECT_EQ(page.Source().doc, nullptr);
  EXPECT_FALSE(page.Ctrl(thrpage::kPreviewMode).IsEnabled());
}

// ---------------------------------------------------------------- Double page

TEST_F(ThresholdDialogsTest, DoublePageSplitsThreeLevelsAndRecords) {
  YAccImgDoc& a = NewGrey("A", 64, 48);
  YAccImgDoc& b = NewGrey("B", 64, 48);
  YAccYImgDoubleThrPage& page = Double();
  Choose(page, a, b);
  // The start state: all five values 0, the whole destination 0.
  ASSERT_TRUE(page.Ctrl(opctl::kExecute).UserClick());
  // A new image's contents are not relied on: the constant 0 is copied over it explicitly. B was a
  // ramp before, so equality shows that Execute wrote the whole destination.
  YImageBW8 zero(64, 48);
  ImgOper(IMG_COPY, YBW8{0}, &zero);
  EXPECT_TRUE(SamePixels(b.GetImageBW8(), &zero));

  ASSERT_TRUE(page.Ctrl(thrpage::kLowThreshold).UserSetText("100"));
  ASSERT_TRUE(page.Ctrl(thrpage::kHighThreshold).UserSetText("200"));
  ASSERT_TRUE(page.Ctrl(thrpage::kLowValue).UserSetText("0"));
  ASSERT_TRUE(page.Ctrl(thrpage::kMidValue).UserSetText("128"));
  // The field is emptied first so that typing starts from nothing; 300 then has to be cut to 255,
  // here through typed keys rather than a text set at once.
  ASSERT_TRUE(page.Ctrl(thrpage::kHighValue).UserSetText(""));
  ASSERT_TRUE(page.Ctrl(thrpage::kHighValue).UserType("300"));
  EXPECT_EQ(page.Ctrl(thrpage::kHighValue).Text(), "255");
  const std::size_t cpp0 = CppOps().size(), vb0 = VbOps().size();
  ASSERT_TRUE(page.Ctrl(opctl::kExecute).UserClick());
  EXPECT_EQ(NewCpp(cpp0), "ImgDoubleThreshold(&A,&B, 100, 200, 0, 128, 255);\n");
  EXPECT_EQ(NewVb(vb0), "OrvaMain1.DoubleThreshold A.Object, B.Object, 100, 200, 0, 128, 255\n");
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      const int v = (x + 3 * y) % 256;
      // Both bounds belong to the middle band: 100 and 200 give 128, 99 gives 0 and 201 gives 255.
      // The ramp ends at 204, so the top band holds just levels 201 to 204.
      const int want = v < 100 ? 0 : (v > 200 ? 255 : 128);
      // ASSERT stops at the first wrong pixel instead of reporting up to 3072 of them.
      ASSERT_EQ(*b.GetImageBW8()->GetImagePtr(x, y), want) << x << "," << y;
    }
  }
}

// ---------------------------------------------------------------- picker

TEST_F(ThresholdDialogsTest, PickerOpensInMinimumResidueClampsAndHandsBackItsValue) {
  YAccImgDoc& a = NewGrey("A", 64, 48);
  // No grey level is negative, so -7 still standing after Cancel shows that nothing was written.
  int result = -7;
  ui::Form owner(ui::DialogTemplate{500, "Owner", {0, 0, 10, 10}, {}});
  owner.SetDefaultId(1);
  YAccGetThresholdDlg picker(*app, &owner);
  picker.SetPreviewImage(&a, a.GetImageBW8());
  // The 12 does not survive the opening: the picker starts in minimum residue and shows the level
  // computed from the image.
  picker.SetThreshold(12);
  picker.SetResultTarget(&result);
  int picked = -1;
  picker.onPicked = [&](int t, int, int) { picked = t; };
  ASSERT_TRUE(picker.Create());
  picker.Activate();
  EXPECT_EQ(picker.Mode(), IMG_MIN_RESIDUE_THRESHOLD);
  EXPECT_EQ(picker.Threshold(), ComputeAutoThreshold(a.GetImageBW8(), IMG_MIN_RESIDUE_THRESHOLD));
  EXPECT_EQ(app->activePicker, &picker);
  EXPECT_EQ(a.GetThresholdDisplay(), 1);

  ASSERT_TRUE(picker.Ctrl(thrctl::kAbsoluteEdit).UserSetText("300"));
  EXPECT_EQ(picker.Ctrl(thrctl::kAbsoluteEdit).Text(), "255");
  EXPECT_EQ(picker.Threshold(), 255);

  // No grey threshold tool: the click goes to the active picker.
  RoutePickedGrayValue(*app, 87);
  EXPECT_EQ(picker.Mode(), IMG_ABSOLUTE_THRESHOLD);
  EXPECT_EQ(picker.Threshold(), 87);

  // An unknown mode draws a warning and leaves the mode as it was, here Absolute from the picked
  // value.
  picker.SelectThresholdMode(-9);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "Warning !");
  EXPECT_EQ(asked[0].text, "Invalid threshold mode");
  EXPECT_EQ(picker.Mode(), IMG_ABSOLUTE_THRESHOLD);

  // Cancel leaves the result; OK writes the shown value even in an automatic mode.
  ASSERT_TRUE(picker.UserPressEscape());
  EXPECT_EQ(result, -7);
  EXPECT_EQ(a.GetThresholdDisplay(), 0);
  EXPECT_EQ(app->activePicker, nullptr);
  // The same picker object is shown again after Cancel, without a second Create.
  picker.ShowWindow(true);
  picker.SelectThresholdMode(IMG_ISODATA_THRESHOLD);
  ASSERT_TRUE(picker.Ctrl(ui::kIdOk).UserClick());
  // The result is the computed grey level, not the code of the isodata mode, and the callback
  // receives the same number.
  EXPECT_EQ(result, ComputeAutoThreshold(a.GetImageBW8(), IMG_ISODATA_THRESHOLD));
  EXPECT_EQ(picked, result);
  // The owner began with default id 1; the picker's use has reset it to 0.
  EXPECT_EQ(owner.DefaultId(), 0);
}

// ---------------------------------------------------------------- colour

TEST_F(ThresholdDialogsTest, ColourRangesAndBounds) {
  const ColourRange defaults;
  for (int k = 0; k < 3; ++k) {
    // The bounds are the value minus and plus the tolerance: 118 and 138 stand for 128 with a
    // tolerance of 10.
    EXPECT_EQ(defaults.LowOf(k), 118);
    EXPECT_EQ(defaults.HighOf(k), 138);
  }
  const ColourRange r = ColourRange::FromColours(YC24(10, 20, 30), YC24(50, 20, 31));
  // Value and tolerance are half the sum and half the difference in whole numbers. Component 0
  // gives (10 + 50) / 2 = 30 and (50 - 10) / 2 = 20. Component 2 gives 61 / 2 = 30 and 1 / 2 = 0,
  // so its upper end 31 is lost to rounding.
  EXPECT_EQ(r.value, (std::array<int, 3>{30, 20, 30}));
  EXPECT_EQ(r.tolerance, (std::array<int, 3>{20, 0, 0}));
  ColourRange edge;
  edge.value = {250, 5, 128};
  edge.tolerance = {10, 10, 0};
  // 250 + 10 = 260 is held at 255, and 5 - 10 = -5 on the next line at 0.
  EXPECT_EQ(edge.HighOf(0), 255);
  EXPECT_EQ(edge.LowOf(1), 0);
  EXPECT_EQ(edge.Low().b[2], 240);  // component 0 is byte 2
}

TEST_F(ThresholdDialogsTest, ColourDialogPreviewsExecutesAndRecords) {
  YAccImgDoc& src = NewColour("C", 64, 48);
  YAccImgDoc& dst = NewGrey("G", 20, 10);
  YAccColorThresholdDlg& dlg = *OpenColourThresholdDialog(*app);
  EXPECT_EQ(OpenColourThresholdDialog(*app), &dlg);
  EXPECT_EQ(app->MainFrame().WindowCount(), 1);
  // Taken before the images are chosen, because the choice itself runs a preview and records the
  // resize of G.
  const std::size_t cpp0 = CppOps().size(), vb0 = VbOps().size();
  dlg.ChooseSource(&src);
  dlg.ChooseDestination(&dst);
  // The first preview sizes the preview image and the destination like the source.
  EXPECT_EQ(NewCpp(cpp0), "G.SetSize(64, 48);\n");
  EXPECT_EQ(NewVb(vb0), "G.SetSize 64, 48\n");
  EXPECT_EQ(src.GetPreviewC24(), 1);
  EXPECT_EQ(src.GetColorThresholdDisplay(), 1);
  EXPECT_EQ(dst.GetPreviewBW8(), 1);

  // One preview per slider move.
  const int before = dlg.previewCount;
  ASSERT_TRUE(dlg.Ctrl(clrctl::kValueSlider[0]).UserSetPos(40));
  ASSERT_TRUE(dlg.Ctrl(clrctl::kTolSlider[0]).UserSetPos(40));
  EXPECT_EQ(dlg.previewCount - before, 2);
  EXPECT_EQ(dlg.Ctrl(clrctl::kValueEdit[0]).Text(), "40");
  EXPECT_EQ(dlg.Ctrl(clrctl::kValueSpin[0]).Pos(), 40);
  // A spin step moves the slider.
  ASSERT_TRUE(dlg.Ctrl(clrctl::kTolSpin[1]).UserSpin(1));
  EXPECT_EQ(dlg.Ctrl(clrctl::kTolSlider[1]).Pos(), 11);
  // The tolerance started at 10; the spin step makes it 11, moves the slider along and costs one
  // more preview.
  EXPECT_EQ(dlg.Range().tolerance[1], 11);
  EXPECT_EQ(dlg.previewCount - before, 3);

  const std::size_t cpp1 = CppOps().size(), vb1 = VbOps().size();
  ASSERT_TRUE(dlg.Ctrl(opctl::kExecute).UserClick());
  // Component 0 is 40 with tolerance 40, giving 0 and 80. Component 1 is 128 with tolerance 11,
  // giving 117 and 139. Component 2 was not touched and gives 118 and 138.
  EXPECT_EQ(NewCpp(cpp1), "ImgThreshold(&C,&G,YC24(0, 117, 118),YC24(80, 139, 138));\n");
  // Visual Basic takes the three lower bounds, then the three upper ones, then the output levels.
  EXPECT_EQ(NewVb(vb1), "OrvaMain1.ThresholdC24 C.Object, G.Object, 0, 117, 118, 80, 139, 138, 0, 255\n");
  YImageBW8 expected(64, 48);
  ImgThreshold(src.GetImageC24(), &expected, YC24(0, 117, 118), YC24(80, 139, 138));
  EXPECT_TRUE(SamePixels(dst.GetImageBW8(), &expected));

  // Picked colour: the values take it, the tolerances stay.
  RoutePickedColor(*app, YC24(255, 0, 0));
  // The click replaces all three values at once, including the 40 set by slider, while the
  // tolerance of 40 remains.
  EXPECT_EQ(dlg.Range().value, (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(dlg.Range().tolerance[0], 40);

  // Close (and Escape) shows the images again and leaves the window list.
  ASSERT_TRUE(dlg.UserPressEscape());
  EXPECT_EQ(src.GetPreviewC24(), 0);
  EXPECT_EQ(src.GetColorThresholdDisplay(), 0);
  EXPECT_EQ(dst.GetPreviewBW8(), 0);
  EXPECT_EQ(app->MainFrame().WindowCount(), 0);
  // The dialog is hidden but its object still exists, unlike the grey tool, which the application
  // no longer has after Escape.
  EXPECT_FALSE(dlg.IsShown());
}

TEST_F(ThresholdDialogsTest, ColourSystemsNeedALookupAndRecordItsConversion) {
  YAccImgDoc& src = NewColour("C", 32, 16);
  YAccImgDoc& dst = NewGrey("G", 32, 16);
  YAccColorThresholdDlg& dlg = *OpenColourThresholdDialog(*app);
  dlg.ChooseSource(&src);
  dlg.ChooseDestination(&dst);
  ASSERT_TRUE(dlg.Ctrl(clrctl::kSystemList).UserSelect(5));  // LAB
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "With this color system, you must select a color lookup !");
  EXPECT_EQ(asked[0].caption, "Warning !");
  // The refused choice is undone in full: the system, the list's selection and the labels are back
  // at RGB.
  EXPECT_EQ(dlg.System(), Y_COLOR_SYSTEM_RGB);
  EXPECT_EQ(dlg.Ctrl(clrctl::kSystemList).Sel(), 0);
  EXPECT_EQ(dlg.Ctrl(clrctl::kLabel[0]).Text(), "Red");

  // "New" asks the lookup's name, then opens its tool.
  ui::QueueModalScript(kNewClassTemplate, [](ui::Form& f) { f.UserPressEnter(); });
  // The name dialog runs inside this click, so its script has to be queued beforehand. Enter
  // accepts the proposed name, which the recorded lines below show as YColorLookup1.
  ASSERT_TRUE(dlg.Ctrl(clrctl::kNewLookup).UserClick());
  ASSERT_NE(dlg.Lookup(), nullptr);
  EXPECT_EQ(FindColorLookupIndex(*app, dlg.Lookup()), 0);
  ASSERT_TRUE(dlg.Ctrl(clrctl::kSystemList).UserSelect(5));
  EXPECT_EQ(dlg.System(), Y_COLOR_SYSTEM_LAB);
  EXPECT_EQ(dlg.Ctrl(clrctl::kLabel[0]).Text(), "Luminance");
  // The choice in the dialog also reaches the lookup, and the lookup's own page shows the new
  // system.
  EXPECT_EQ(dlg.Lookup()->GetColorSystemOut(), Y_COLOR_SYSTEM_LAB);
  EXPECT_EQ(ColourLookupPageOf(*app, dlg.Lookup())->Ctrl(lutctl::kSystemOut).Text(), "COLOR_SYSTEM_LAB");

  ASSERT_TRUE(dlg.Ctrl(opctl::kInsertIntoScript).UserClick());  // cleared
  const std::size_t cpp0 = CppOps().size(), vb0 = VbOps().size();
  ASSERT_TRUE(dlg.Ctrl(opctl::kExecute).UserClick());
  // As with SetSize, the cleared box holds back the threshold line but not the conversion, since
  // the lookup has been changed either way.
  EXPECT_EQ(NewCpp(cpp0), "YColorLookup1.ConvertFromRGB(Y_COLOR_SYSTEM_LAB);\n");
  EXPECT_EQ(NewVb(vb0), "YColorLookup1.ConvertFromRGB yLAB\n");
  ASSERT_TRUE(dlg.Ctrl(opctl::kInsertIntoScript).UserClick());  // ticked
  const std::size_t cpp1 = CppOps().size();
  ASSERT_TRUE(dlg.Ctrl(opctl::kExecute).UserClick());
  // The conversion is recorded again at this second Execute and stands before the threshold line
  // that uses the lookup.
  EXPECT_EQ(NewCpp(cpp1),
            "YColorLookup1.ConvertFromRGB(Y_COLOR_SYSTEM_LAB);\n"
            "ImgThreshold(&C,&G,YC24(118, 118, 118),YC24(138, 138, 138),&YColorLookup1, 0, 255);\n");
  YImageBW8 expected(32, 16);
  // The reference call gets the dialog's own lookup, already converted to LAB, so both calls
  // compare colours in the same system.
  ImgThreshold(src.GetImageC24(), &expected, YC24(118, 118, 118), YC24(138, 138, 138), dlg.Lookup(), 0, 255);
  EXPECT_TRUE(SamePixels(dst.GetImageBW8(), &expected));

  // The lookup closes: the system needs one again and Execute refuses.
  ColourLookupFrameOf(*app, dlg.Lookup())->Page().UserPressEscape();
  // Closing the lookup's page must clear the dialog's pointer to it, or the next Execute would use
  // a lookup that is gone.
  EXPECT_EQ(dlg.Lookup(), nullptr);
  asked.clear();
  const std::size_t cpp2 = CppOps().size();
  ASSERT_TRUE(dlg.Ctrl(opctl::kExecute).UserClick());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "You must select a ColorLookup !");
  // The refusal comes before anything is recorded, the conversion line included.
  EXPECT_EQ(CppOps().size(), cpp2);
}

TEST_F(ThresholdDialogsTest, ColourPickerPreviewsAndWritesTheRangeOnOk) {
  YAccImgDoc& src = NewColour("C", 32, 16);
  // The two colours serve both ways: the picker takes its first range from them and writes the
  // chosen range back on OK, so they must outlive it.
  YC24 low(10, 20, 30), high(50, 20, 31);
  YAccGetColorThresholdDlg picker(*app, nullptr, &low, &high);
  picker.SetSourceImage(&src, src.GetImageC24());
  ASSERT_TRUE(picker.Create());
  EXPECT_EQ(picker.Range().value, (std::array<int, 3>{30, 20, 30}));
  EXPECT_EQ(picker.Ctrl(clrctl::kValueEdit[0]).Text(), "30");
  EXPECT_FALSE(picker.Ctrl(clrctl::kSystemList).IsVisible());
  EXPECT_EQ(src.GetPreviewC24(), 1);
  EXPECT_EQ(app->activeColorPicker, &picker);

  RoutePickedColor(*app, YC24(255, 0, 0));
  EXPECT_EQ(picker.Range().value, (std::array<int, 3>{255, 0, 0}));
  // The tolerances still come from the colours passed in: (50 - 10) / 2 = 20 for component 0.
  EXPECT_EQ(picker.Range().tolerance, (std::array<int, 3>{20, 0, 0}));

  ASSERT_TRUE(picker.UserPressEscape());
  // Byte 2 is component 0, so the caller's 10 still stands although the picker's own value is 255
  // by now.
  EXPECT_EQ(low.b[2], 10);  // unchanged
  EXPECT_EQ(src.GetPreviewC24(), 0);
  EXPECT_EQ(app->activeColorPicker, nullptr);
  // The picked range survives Cancel inside the picker, so OK after showing it again writes the
  // range built around 255.
  picker.ShowWindow(true);
  picker.Activate();
  ASSERT_TRUE(picker.Ctrl(ui::kIdOk).UserClick());
  // 255 - 20 = 235; the upper bound 275 is held at 255. Component 2 has value 0 and tolerance 0,
  // so its upper bound is 0.
  EXPECT_EQ(Component(low, 0), 235);
  EXPECT_EQ(Component(high, 0), 255);
  EXPECT_EQ(Component(high, 2), 0);

  // A source closed meanwhile is dropped: the preview does nothing (and
  // leaves nothing allocated behind).
  app->CloseDocument(src, false);
  // Called directly on a closed source, to show that the picker no longer reaches for the document
  // or its image.
  picker.UpdatePreview();
  EXPECT_EQ(app->activeColorPicker, nullptr);
}

// A chosen source's thumbnail is drawn and its window told to show it:
// drawn alone, the dialog's preview box stayed empty on the screen.
TEST_F(ThresholdDialogsTest, ChosenSourceThumbnailIsDrawnAndShown) {
  struct Painted : ui::ViewListener {
    // Counts the requests to redraw. Inside this struct the name hides the fixture's log of
    // questions.
    int asked = 0;
    void Invalidated(const RECT&) override { ++asked; }
  } window;
  YAccImgDoc& src = NewColour("C", 64, 48);
  // One colour over the whole image keeps the centre pixel exact, however the thumbnail is scaled
  // down.
  ImgOper(IMG_COPY, YC24{200, 30, 30}, src.GetImageC24());
  YAccColorThresholdDlg& dlg = *OpenColourThresholdDialog(*app);
  auto* thumb = dynamic_cast<YAccThumbnail*>(dlg.Ctrl(opctl::kSourceThumb).GetView());
  ASSERT_NE(thumb, nullptr);
  // Attached before the source is chosen, as the request to redraw comes during that call.
  thumb->SetListener(&window);
  dlg.ChooseSource(&src);
  EXPECT_GT(window.asked, 0);
  EXPECT_EQ(thumb->Image(), src.GetImageC24());
  EXPECT_EQ(GetPixel(thumb->Raster(), thumb->Width() / 2, thumb->Height() / 2), RGB(200, 30, 30));
  // The listener is local to this test while the thumbnail lives on with the dialog, so it must be
  // detached before it goes out of scope.
  thumb->SetListener(nullptr);
}

}  // namespace
}  // namespace lumarix::frontend
