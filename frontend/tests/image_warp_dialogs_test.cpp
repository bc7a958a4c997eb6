// The Uniformize, Register and Ring Warp dialogs: their image slots, what
// they run (against the direct library calls), what they refuse, the lines
// both scripts gain, and the pivots and the ring in the image views.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "YImage.h"
#include "YUnits.h"
#include "dialogs/ImageWarpDialogs.h"
#include "dialogs/YAccRegisterDlg.h"
#include "dialogs/YAccRingWarpDlg.h"
#include "dialogs/YAccUniformizeDlg.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgView.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "support/ShellFixture.h"

namespace lumarix::frontend {
namespace {

using Lines = std::vector<std::string>;

using testing::SamePixels;

// Shared base of the three dialog fixtures and of the menu test. OperationLinesTest supplies the
// helpers used throughout: NewDoc, the asked list of message boxes, and Mark with Cpp and Vb,
// which return the script lines gained since the last Mark.
class ImageWarpTest : public testing::OperationLinesTest {
 protected:
  // The base set-up runs first. The ring test passes 0 and 180 straight to ImgSetCircleWarp and
  // compares the result with the dialog's, so the angle unit has to be degrees before a test body
  // starts.
  void SetUp() override {
    OperationLinesTest::SetUp();
    YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
  }
  // A grey document filled by f(x, y).
  template <class F>
  YAccImgDoc& Grey(const char* name, int w, int h, F f) {
    // The last argument picks the pixel type: 1 gives the grey documents and 2 the colour ones in
    // these tests. Documents keep their creation order, which the Next button follows, so the
    // order of these calls matters in some tests.
    YAccImgDoc& doc = NewDoc(name, w, h, 1);
    YImageBW8* img = doc.GetImageBW8();
    // The result of f is cast to YBW8, so a value outside 0 to 255 would wrap instead of clamping.
    // That is why the patterns mask with 255 or stay within range by construction.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) img->SetPixel(static_cast<YBW8>(f(x, y)), x, y);
    return doc;
  }
};

// ---- Uniformize ---------------------------------------------------------------

class UniformizeTest : public testing::DialogTest<ImageWarpTest, YAccUniformizeDlg> {};

TEST_F(UniformizeTest, OutputIsSourceTimesLightOverReferenceAndTheDestinationIsResizedFirst) {
  YAccImgDoc& src = Grey("Scene", 640, 480, [](int x, int y) { return (x * 7 + y * 3) & 255; });
  // The reference has zeros and values small enough to overflow.
  YAccImgDoc& ref = Grey("Light", 640, 480, [](int x, int y) { return (x + y) % 97 == 0 ? 0 : 20 + (x * y) % 230; });
  // The size differs from the source on purpose: the run has to bring the destination to 640 by
  // 480 and record that as a SetSize line before the operation itself.
  YAccImgDoc& dst = NewDoc("Out", 512, 512, 1);
  dlg->ChooseSource(&src);
  dlg->ChooseLight(&ref);
  dlg->ChooseDest(&dst);
  dlg->Ctrl(D::kLightLevel).UserSetText("200");
  // Marking just before the click keeps lines from the set-up out of the comparison below.
  Mark();
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  EXPECT_TRUE(asked.empty()) << LastText();
  YImageBW8& out = *dst.GetImageBW8();
  ASSERT_EQ(out.GetWidth(), 640);
  ASSERT_EQ(out.GetHeight(), 480);
  // Mismatches are counted rather than asserted per pixel, so a wrong formula gives one failure
  // instead of up to 307200.
  int mismatches = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const int s = src.GetImageBW8()->GetPixel(x, y), r = ref.GetImageBW8()->GetPixel(x, y);
      // The division truncates and the result saturates: s = 100 over r = 150 gives 20000 / 150 =
      // 133, while s = 255 over r = 20 gives 2550 and is cut to 255. A zero reference gives 255
      // whatever the source holds, even at (0, 0), where the source is 0 as well.
      const int want = r == 0 ? 255 : std::min(255, s * 200 / r);
      if (out.GetPixel(x, y) != want) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(Cpp(), (Lines{"Out.SetSize(640, 480);", "ImgUniformize(&Scene, 200, &Light, &Out);"}));
  EXPECT_EQ(Vb(), (Lines{"Out.SetSize 640, 480", "OrvaMain1.Uniformize1 Scene.Object, 200, Light.Object, Out.Object"}));
  EXPECT_TRUE(dst.IsModified());
}

TEST_F(UniformizeTest, TwoReferencesEqualTheLibraryCallAndAnUntickedDarkSlotIsIgnored) {
  // The light image stays within 180 to 239 and the dark one within 0 to 29, so the light
  // reference is brighter than the dark one at each pixel.
  auto f = [](int x, int y) { return (x * 11 + y * 5) & 255; };
  YAccImgDoc& src = Grey("S", 32, 24, f);
  YAccImgDoc& light = Grey("L", 32, 24, [](int x, int y) { return 180 + (x + y) % 60; });
  YAccImgDoc& dark = Grey("K", 32, 24, [](int x, int y) { return (x * y) % 30; });
  YAccImgDoc& dst = NewDoc("Out", 32, 24, 1);
  dlg->ChooseSource(&src);
  dlg->ChooseLight(&light);
  dlg->ChooseDark(&dark);
  dlg->ChooseDest(&dst);
  // The dark slot already holds K here, but its list stays disabled until the box is ticked. The
  // first run must therefore leave K out of the recorded call.
  EXPECT_FALSE(dlg->Ctrl(D::kDarkList).IsEnabled());
  // Unticked: the one-reference call.
  Mark();
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  // The destination already has the source's size, so no SetSize line comes first. The 255 is the
  // light level the dialog starts with, as the test has not typed one.
  EXPECT_EQ(Cpp(), (Lines{"ImgUniformize(&S, 255, &L, &Out);"}));
  ASSERT_TRUE(dlg->Ctrl(D::kTwoReferences).UserClick());
  EXPECT_TRUE(dlg->Ctrl(D::kDarkList).IsEnabled());
  dlg->Ctrl(D::kDarkLevel).UserSetText("12");
  Mark();
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  YImageBW8 expected(32, 24);
  // The expected image comes from the same library call with the same levels, so this checks that
  // the dialog passes its slots and levels in the right places, not the arithmetic.
  ImgUniformize(src.GetImageBW8(), 255, light.GetImageBW8(), 12, dark.GetImageBW8(), &expected);
  EXPECT_TRUE(SamePixels(*dst.GetImageBW8(), expected));
  EXPECT_EQ(Cpp(), (Lines{"ImgUniformize(&S, 255, &L, 12, &K, &Out);"}));
  EXPECT_EQ(Vb(), (Lines{"OrvaMain1.Uniformize2 S.Object, 255, L.Object, 12, K.Object, Out.Object"}));
}

TEST_F(UniformizeTest, ChecksRunInOrderAndLevelsAreClamped) {
  // Each row leaves exactly one slot empty and names the message that the gap must raise. One
  // document can fill all the other slots, because here only the presence of an image matters.
  struct Case {
    bool source, light, dark, dest;
    const char* message;
  };
  YAccImgDoc& a = Grey("A", 8, 8, [](int, int) { return 9; });
  const Case cases[] = {
      {false, true, true, true, "You must select a source 1 image !!!"},
      {true, false, true, true, "You must select a source 2 image !!!"},
      {true, true, false, true, "You must select a source 3 image !!!"},
      {true, true, true, false, "You must select a destination image !!!"},
  };
  // The dark reference is only required with two references, so without this tick the third row
  // would raise no message about source 3.
  ASSERT_TRUE(dlg->Ctrl(D::kTwoReferences).UserClick());
  for (const Case& c : cases) {
    dlg->ChooseSource(c.source ? &a : nullptr);
    dlg->ChooseLight(c.light ? &a : nullptr);
    dlg->ChooseDark(c.dark ? &a : nullptr);
    dlg->ChooseDest(c.dest ? &a : nullptr);
    // Cleared for each row so that the size check below proves a single message per click, with no
    // further checks running after the first failure.
    asked.clear();
    Mark();
    ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, c.message);
    EXPECT_EQ(asked[0].caption, "Error while initializing operation !");
    // A refused run must leave no trace in the script.
    EXPECT_TRUE(Cpp().empty());
  }
  // 300 lies above the grey range and is pulled back to 255 in the field itself. The dark level
  // was never typed, so it shows its starting value of 0.
  dlg->Ctrl(D::kLightLevel).UserSetText("300");
  EXPECT_EQ(dlg->Ctrl(D::kLightLevel).Text(), "255");
  EXPECT_EQ(dlg->Ctrl(D::kDarkLevel).Text(), "0");
}

TEST_F(UniformizeTest, SameAsSourceRunsInPlaceAndFollowsTheSourceButtonsOnly) {
  YAccImgDoc& a = Grey("A", 8, 8, [](int x, int) { return 10 * x; });
  YAccImgDoc& b = Grey("B", 8, 8, [](int, int y) { return 100 + y; });
  YAccImgDoc& ref = Grey("R", 8, 8, [](int, int) { return 128; });
  dlg->ChooseSource(&a);
  dlg->ChooseLight(&ref);
  // Ticking the box copies the source into the destination slot at once and locks the destination
  // list, so the user can't choose a different one there.
  ASSERT_TRUE(dlg->Ctrl(D::kSameAsSource).UserClick());
  EXPECT_TRUE(dlg->SameAsSource());
  EXPECT_EQ(dlg->Destination().doc, &a);
  EXPECT_FALSE(dlg->Ctrl(D::kDestList).IsEnabled());
  // The Next button: the destination follows.
  ASSERT_TRUE(dlg->Ctrl(opctl::kSourceNext).UserClick());
  EXPECT_EQ(dlg->Source().doc, &b);
  EXPECT_EQ(dlg->Destination().doc, &b);
  // A list choice: it does not.
  ui::Control& list = dlg->Ctrl(opctl::kSourceList);
  ASSERT_TRUE(dlg->Ctrl(opctl::kSourceList).UserDropDown());
  // Entries begin with the document name and a space, so rfind with position 0 serves as a prefix
  // test. The -1 makes a missing entry fail the assertion below instead of selecting something
  // else.
  int entryA = -1;
  for (int i = 0; i < list.ItemCount(); ++i)
    if (list.ItemText(i).rfind("A ", 0) == 0) entryA = i;
  ASSERT_GE(entryA, 0);
  ASSERT_TRUE(list.UserSelect(entryA));
  EXPECT_EQ(dlg->Source().doc, &a);
  EXPECT_EQ(dlg->Destination().doc, &b);
  // The list choice left A as source and B as destination. Making B the source again brings both
  // slots to the same document, which the in-place line below needs.
  dlg->ChooseSource(&b);
  Mark();
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  EXPECT_EQ(Cpp(), (Lines{"ImgUniformize(&B, 255, &R, &B);"}));
  // B holds 100 in its first row and the reference is 128, so the pixel becomes 25500 / 128 = 199
  // after truncation. Reading it from B shows that the source itself was overwritten.
  EXPECT_EQ(b.GetImageBW8()->GetPixel(0, 0), 255 * 100 / 128);
  ASSERT_TRUE(dlg->Ctrl(D::kSameAsSource).UserClick());
  EXPECT_TRUE(dlg->Ctrl(D::kDestList).IsEnabled());
}

TEST_F(UniformizeTest, AClosedDestinationFallsBackToTheFirstGreyDocument) {
  YAccImgDoc& a = Grey("A", 8, 8, [](int, int) { return 1; });
  YAccImgDoc& b = Grey("B", 8, 8, [](int, int) { return 2; });
  // B is chosen explicitly so that the slot refers to the document about to close. A was never
  // chosen, so finding it afterwards can only come from the fallback.
  dlg->ChooseDest(&b);
  app->CloseDocument(b, false);
  dlg->UpdateImageLists();  // as the shell tells the dialog in its slot
  EXPECT_EQ(dlg->Destination().doc, &a);
}

// ---- Register -----------------------------------------------------------------

class RegisterTest : public testing::DialogTest<ImageWarpTest, YAccRegisterDlg> {};

TEST_F(RegisterTest, ResetPlacesThePivotsFromTheHalvesOfTheSize) {
  // The odd size must give the same pivots as the even one, since the halves are integer
  // divisions: 641 / 2 = 320 and 481 / 2 = 240.
  for (auto [w, h] : {std::pair{640, 480}, std::pair{641, 481}}) {
    YAccImgDoc& s = Grey("S", w, h, [](int, int) { return 0; });
    dlg->ChooseSource(&s);
    // Pivots(false) holds the source points and Pivots(true) the destination points, each as x0,
    // y0, x1, y1, x2, y2. Pivot 0 is the centre. The others lie three quarters of a half size
    // away: 320 + 240 = 560 to the right and 240 - 180 = 60 upwards.
    const float* p = dlg->Pivots(false);
    EXPECT_EQ((std::vector<float>{p[0], p[1], p[2], p[3], p[4], p[5]}),
              (std::vector<float>{320, 240, 560, 240, 320, 60}))
        << w;
    EXPECT_EQ(dlg->Ctrl(D::kSrcX1).Text(), "560.0");
    EXPECT_EQ(dlg->Ctrl(D::kSrcY2).Text(), "60.0");
    EXPECT_EQ(s.GetRegisterDisplay(), 1);
    // The slot is emptied before its document closes, and the next pass starts with a fresh S.
    dlg->ChooseSource(nullptr);
    app->CloseDocument(s, false);
  }
}

TEST_F(RegisterTest, RegisteringAKnownAffineCopyRestoresTheOriginal) {
  // The values stay between about 18 and 238, so nothing wraps in the cast. The slow waves keep
  // interpolation errors small, which the tolerance at the end relies on.
  auto smooth = [](int x, int y) { return static_cast<int>(128 + 60 * std::sin(x * 0.07) + 50 * std::cos(y * 0.09)); };
  YAccImgDoc& original = Grey("Orig", 160, 120, smooth);
  YAccImgDoc& copy = NewDoc("Copy", 160, 120, 1);
  // The copy: the original turned and shifted through three pivot pairs.
  const float o[6] = {80, 60, 140, 60, 80, 15};
  // The angle between the arms from pivot 0 grows from 90 to about 115 degrees, so the map also
  // shears. That takes three pivot pairs. The dialog later gets c as source and o as destination,
  // which inverts the map.
  const float c[6] = {84, 57, 142.5f, 70.f, 74.f, 13.f};
  ImgRegister(original.GetImageBW8(), copy.GetImageBW8(), o[0], o[1], o[2], o[3], o[4], o[5], c[0], c[1], c[2], c[3],
              c[4], c[5], 8);
  YAccImgDoc& out = NewDoc("Back", 160, 120, 1);
  dlg->ChooseSource(&copy);
  dlg->ChooseDest(&out);
  EXPECT_EQ(out.GetRegisterPreview(), 1);
  const ui::CtrlId src[6] = {D::kSrcX0, D::kSrcY0, D::kSrcX1, D::kSrcY1, D::kSrcX2, D::kSrcY2};
  const ui::CtrlId dst[6] = {D::kDstX0, D::kDstY0, D::kDstX1, D::kDstY1, D::kDstX2, D::kDstY2};
  for (int i = 0; i < 6; ++i) {
    // The chosen coordinates have at most one decimal, a half, so they survive the trip through
    // text and the float comparisons below hold.
    dlg->Ctrl(src[i]).UserSetText(std::to_string(c[i]));
    dlg->Ctrl(dst[i]).UserSetText(std::to_string(o[i]));
  }
  ASSERT_TRUE(dlg->Ctrl(D::kInterpolation).UserSelect(2));
  EXPECT_EQ(dlg->InterpolationBits(), 8);
  EXPECT_FLOAT_EQ(dlg->Pivots(false)[2], c[2]);
  EXPECT_FLOAT_EQ(dlg->Pivots(true)[5], o[5]);
  // The preview already shows the result; the destination is unchanged.
  YImageBW8 direct(160, 120);
  ImgRegister(copy.GetImageBW8(), &direct, c[0], c[1], c[2], c[3], c[4], c[5], o[0], o[1], o[2], o[3], o[4], o[5], 8);
  EXPECT_TRUE(SamePixels(*static_cast<YImageBW8*>(dlg->PreviewImage(true)), direct));
  // The smooth pattern never goes below about 18, so a 0 here shows that the preview was drawn
  // into a separate image and not into the destination.
  EXPECT_EQ(out.GetImageBW8()->GetPixel(80, 60), 0);
  Mark();
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  EXPECT_TRUE(asked.empty()) << LastText();
  EXPECT_TRUE(SamePixels(*out.GetImageBW8(), direct));
  // Only the central 80 by 60 pixels are compared, because near the borders the turned copy may
  // have lost parts of the original. The allowance of 6 grey levels covers two rounds of
  // interpolation.
  int worst = 0;
  for (int y = 30; y < 90; ++y)
    for (int x = 40; x < 120; ++x)
      worst = std::max(worst, std::abs(out.GetImageBW8()->GetPixel(x, y) - original.GetImageBW8()->GetPixel(x, y)));
  EXPECT_LE(worst, 6);
  EXPECT_EQ(Cpp(), (Lines{"ImgRegister(&Copy, &Back, 84.0, 57.0, 142.5, 70.0, 74.0, 13.0, 80.0, 60.0, 140.0, 60.0, "
                          "80.0, 15.0, 8);"}));
  // With three pivots the Visual Basic script gains a single comment line, starting with an
  // apostrophe, where the two-pivot form below gains a real call.
  ASSERT_EQ(Vb().size(), 1u);
  EXPECT_EQ(Vb()[0].rfind("'", 0), 0u);
}

TEST_F(RegisterTest, TwoPivotLinesCarryTheScalingFlag) {
  YAccImgDoc& s = Grey("S", 40, 30, [](int x, int y) { return x + y; });
  YAccImgDoc& d = Grey("T", 40, 30, [](int, int) { return 0; });
  dlg->ChooseSource(&s);
  dlg->ChooseDest(&d);
  ASSERT_TRUE(dlg->Ctrl(D::kTwoPivots).UserClick());
  EXPECT_FALSE(dlg->Ctrl(D::kSrcX2).IsEnabled());
  EXPECT_TRUE(dlg->Ctrl(D::kAllowScaling).IsEnabled());
  // One Mark covers both runs, so the expected lists hold two lines that differ only in the
  // scaling flag. The pivots are the reset ones for 40 by 30: centre (20, 15) and 20 + 15 = 35 to
  // the right.
  Mark();
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  ASSERT_TRUE(dlg->Ctrl(D::kAllowScaling).UserClick());
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  EXPECT_EQ(Cpp(), (Lines{"ImgRegister(&S, &T, 20.0, 15.0, 35.0, 15.0, 20.0, 15.0, 35.0, 15.0, 0, FALSE);",
                          "ImgRegister(&S, &T, 20.0, 15.0, 35.0, 15.0, 20.0, 15.0, 35.0, 15.0, 0, TRUE);"}));
  EXPECT_EQ(Vb(),
            (Lines{"OrvaMain1.Register S.Object, T.Object, 20.0, 15.0, 35.0, 15.0, 20.0, 15.0, 35.0, 15.0, 0, False",
                   "OrvaMain1.Register S.Object, T.Object, 20.0, 15.0, 35.0, 15.0, 20.0, 15.0, 35.0, 15.0, 0, True"}));
}

TEST_F(RegisterTest, TypesMustMatchAndCollinearPivotsFail) {
  YAccImgDoc& grey = Grey("G", 20, 20, [](int, int) { return 5; });
  YAccImgDoc& grey2 = Grey("G2", 20, 20, [](int, int) { return 5; });
  YAccImgDoc& colour = NewDoc("C", 20, 20, 2);
  dlg->ChooseSource(&grey);
  dlg->ChooseDest(&colour);  // refused: another type
  EXPECT_EQ(dlg->Destination().doc, nullptr);
  dlg->ChooseDest(&grey2);
  // A colour source picked by a button empties the grey destination.
  ASSERT_TRUE(dlg->Ctrl(opctl::kSourceNext).UserClick());
  // Two steps are needed because Next follows creation order: from G to G2, then from G2 to C.
  ASSERT_TRUE(dlg->Ctrl(opctl::kSourceNext).UserClick());
  EXPECT_EQ(dlg->Source().doc, &colour);
  EXPECT_EQ(dlg->Destination().doc, nullptr);
  dlg->ChooseSource(&grey);
  dlg->ChooseDest(&grey2);
  // Together with the lines below this puts all three source pivots on (10, 10). Coinciding points
  // determine no affine map, so the library call has to fail and the run must record nothing.
  for (ui::CtrlId id : {D::kSrcX1, D::kSrcX2}) dlg->Ctrl(id).UserSetText("10");
  for (ui::CtrlId id : {D::kSrcY0, D::kSrcY1, D::kSrcY2}) dlg->Ctrl(id).UserSetText("10");
  dlg->Ctrl(D::kSrcX0).UserSetText("10");
  Mark();
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().caption, "Error while performing ScaleRotate !");
  EXPECT_TRUE(Cpp().empty());
}

TEST_F(RegisterTest, PivotsAreDrawnAndDraggedInTheViews) {
  YAccImgDoc& s = Grey("S", 64, 48, [](int, int) { return 0; });
  YAccImgDoc& d = Grey("T", 64, 48, [](int, int) { return 0; });
  dlg->ChooseSource(&s);
  dlg->ChooseDest(&d);
  dlg->Activate(true);
  YAccImgView* view = s.FirstView();
  ASSERT_NE(view, nullptr);
  // The view gets the size of the image, so mouse and pixel coordinates can be compared directly
  // with pivot coordinates.
  view->Resize(64, 48);
  HDC dc = view->Render(true);
  // Pivot 0 at (32, 24): the cross's arms.
  EXPECT_EQ(GetPixel(dc, 30, 22), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 34, 22), RGB(255, 0, 0));
  using M = ui::MouseEvent;
  // The press lands one pixel off the pivot and must still grab it. The pivot then jumps to the
  // pointer: keeping the grab offset would end at (39, 29), not at the expected (40, 30).
  view->OnMouse(M{M::LeftDown, {33, 25}, ui::kMkLButton, 0});
  view->OnMouse(M{M::Move, {40, 30}, ui::kMkLButton, 0});
  view->OnMouse(M{M::LeftUp, {40, 30}, 0, 0});
  EXPECT_EQ(dlg->Ctrl(D::kSrcX0).Text(), "40.0");
  EXPECT_EQ(dlg->Ctrl(D::kSrcY0).Text(), "30.0");
}

// ---- Ring Warp ----------------------------------------------------------------

class RingWarpTest : public testing::DialogTest<ImageWarpTest, YAccRingWarpDlg> {};

TEST_F(RingWarpTest, ResetPlacesAHalfRingOrAWholeOne) {
  YAccImgDoc& s = Grey("S", 640, 480, [](int, int) { return 0; });
  dlg->ChooseSource(&s);
  EXPECT_EQ(s.GetRingWarpDisplay(), 1);
  EXPECT_FLOAT_EQ(dlg->Value(D::kCx), 320);
  EXPECT_FLOAT_EQ(dlg->Value(D::kCy), 240);
  // The radii come out as an eighth and a quarter of the height: 480 / 8 = 60 and 480 / 4 = 120.
  EXPECT_FLOAT_EQ(dlg->Value(D::kMinR), 60);
  EXPECT_FLOAT_EQ(dlg->Value(D::kMaxR), 120);
  EXPECT_FLOAT_EQ(dlg->Value(D::kMinA), 0);
  EXPECT_FLOAT_EQ(dlg->Value(D::kMaxA), 180);
  EXPECT_EQ(dlg->Ctrl(D::kCenterX).Text(), "320.0");
  ASSERT_TRUE(dlg->Ctrl(D::kFullCircle).UserClick());
  // Reset is pressed after the tick because it sets the angles again: the end angle becomes 360
  // instead of 180. With a whole circle both angle fields are locked.
  ASSERT_TRUE(dlg->Ctrl(D::kReset).UserClick());
  EXPECT_FLOAT_EQ(dlg->Value(D::kMaxA), 360);
  EXPECT_FALSE(dlg->Ctrl(D::kMinAngle).IsEnabled());
  EXPECT_FALSE(dlg->Ctrl(D::kMaxAngle).IsEnabled());
  // A spin step drops the fraction.
  dlg->Ctrl(D::kMinRadius).UserSetText("12.75");
  // 12.75 is first cut to 12 and then raised by one. Keeping the fraction would give 13.75.
  ASSERT_TRUE(dlg->Ctrl(D::kSpinMinRadius).UserSpin(1));
  EXPECT_EQ(dlg->Ctrl(D::kMinRadius).Text(), "13.0");
}

TEST_F(RingWarpTest, ResizeUnrollsAndASecondExecuteRecordsOnlyTheWarp) {
  YAccImgDoc& s = Grey("S", 640, 480, [](int x, int y) { return (x * 3 + y * 5) & 255; });
  YAccImgDoc& d = Grey("U", 512, 512, [](int, int) { return 77; });
  dlg->ChooseSource(&s);
  dlg->ChooseDestination(&d);
  Mark();
  ASSERT_TRUE(dlg->Ctrl(D::kResize).UserClick());
  // The width is the arc at the mean radius: 90 times pi is 282.7, cut to 282. The height is the
  // difference of the radii, 120 - 60 = 60. Resizing also clears the old value 77 to 0.
  EXPECT_EQ(d.GetImageBW8()->GetWidth(), 282);
  EXPECT_EQ(d.GetImageBW8()->GetHeight(), 60);
  EXPECT_EQ(d.GetImageBW8()->GetPixel(5, 5), 0);
  EXPECT_EQ(Cpp(), (Lines{"U.SetSize(282, 60);"}));
  Mark();
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  EXPECT_TRUE(asked.empty()) << LastText();
  // The reference result builds its own maps with the ring's centre, radii and angles and the
  // destination's size, then warps the same source through them.
  YImageBW16 mx, my;
  YImageBW8 expected(282, 60);
  ImgSetCircleWarp(320, 240, 60, 60, 120, 282, 0, 180, &mx, &my);
  ImgWarp(s.GetImageBW8(), &expected, &mx, &my, 0, 0);
  EXPECT_TRUE(SamePixels(*d.GetImageBW8(), expected));
  EXPECT_EQ(Cpp(),
            (Lines{"WarpX.SetSize(282, 60);", "WarpY.SetSize(282, 60);",
                   "ImgSetCircleWarp(320.00f, 240.00f, 60, 60.00f, 120.00f, 282, 0.00f, 180.00f, &WarpX, &WarpY);",
                   "ImgWarp(&S, &U, &WarpX, &WarpY, 0, 0);"}));
  EXPECT_EQ(Vb(), (Lines{"WarpX.SetSize 282, 60", "WarpY.SetSize 282, 60",
                         "OrvaMain1.SetCircleWarp 320.00, 240.00, 60, 60.00, 120.00, 282, 0.00, 180.00, WarpX.Object, "
                         "WarpY.Object",
                         "OrvaMain1.Warp S.Object, U.Object, WarpX.Object, WarpY.Object, 0, 0"}));
  EXPECT_TRUE(d.IsModified());
  Mark();
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  // Nothing changed since the last run, so the maps are still valid and only the warp is recorded.
  // The following steps change one input each and expect all four lines again.
  EXPECT_EQ(Cpp(), (Lines{"ImgWarp(&S, &U, &WarpX, &WarpY, 0, 0);"}));
  // Moving the ring computes the maps again.
  dlg->Ctrl(D::kCenterX).UserSetText("300");
  Mark();
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  EXPECT_EQ(Cpp().size(), 4u);
  // So does another destination, even of the same size: the scripts' maps
  // were sized for the former one.
  YAccImgDoc& other = Grey("V", 282, 60, [](int, int) { return 0; });
  dlg->ChooseDestination(&other);
  Mark();
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  EXPECT_EQ(Cpp().front(), "WarpX.SetSize(282, 60);");
  EXPECT_EQ(Cpp().size(), 4u);
}

TEST_F(RingWarpTest, AColourSourceEmptiesAGreyDestinationAndCloseDetachesTheRing) {
  YAccImgDoc& g = Grey("G", 64, 64, [](int, int) { return 0; });
  YAccImgDoc& c = NewDoc("C", 64, 64, 2);
  dlg->ChooseSource(&g);
  // D is created after C so that one Next step leads from G to C.
  YAccImgDoc& d = Grey("D", 64, 64, [](int, int) { return 0; });
  dlg->ChooseDestination(&d);
  ASSERT_TRUE(dlg->Ctrl(opctl::kSourceNext).UserClick());
  ASSERT_EQ(dlg->Source().doc, &c);
  EXPECT_EQ(dlg->Destination().doc, nullptr);
  // The ring belongs to one source at a time: the former document must drop it when the new one
  // takes it over.
  EXPECT_EQ(g.GetRingWarpDisplay(), 0);
  EXPECT_EQ(c.GetRingWarpDisplay(), 1);
  ASSERT_NE(app->ringWorld, nullptr);
  EXPECT_EQ(app->ringWorld->GetNumDaughters(), 1u);
  ASSERT_TRUE(dlg->Ctrl(opctl::kClose).UserClick());
  EXPECT_EQ(c.GetRingWarpDisplay(), 0);
  // Closing removes the ring from the shared world but leaves the world itself in place. Showing
  // the dialog again has to attach the ring once more.
  EXPECT_EQ(app->ringWorld->GetNumDaughters(), 0u);
  dlg->Show();
  EXPECT_EQ(app->ringWorld->GetNumDaughters(), 1u);
}

// ---- Menu commands ------------------------------------------------------------

TEST_F(ImageWarpTest, MenuCommandsOpenEachDialogOnceAndShowItAgain) {
  // The commands below open their dialogs only once these have been registered with the
  // application.
  RegisterImageWarpDialogs(*app);
  const std::pair<int, ToolSlot> commands[] = {
      {33001, ToolSlot::Uniformize}, {33026, ToolSlot::Register}, {33030, ToolSlot::RingWarp}};
  for (const auto& [command, slot] : commands) {
    ASSERT_TRUE(app->OnCommand(command));
    YAccToolWindow* first = app->tools.Get(slot);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsVisible());
    // The slot hands out the general tool window type, while CloseDialog is called through the
    // operation dialog type.
    auto* form = dynamic_cast<YAccOperationDialog*>(first);
    ASSERT_NE(form, nullptr);
    form->CloseDialog();
    EXPECT_FALSE(first->IsVisible());
    ASSERT_TRUE(app->OnCommand(command));
    // The same pointer shows that closing only hid the dialog and that the second command reused
    // it instead of building another.
    EXPECT_EQ(app->tools.Get(slot), first);
    EXPECT_TRUE(first->IsVisible());
  }
  EXPECT_NE(dynamic_cast<YAccUniformizeDlg*>(app->tools.Get(ToolSlot::Uniformize)), nullptr);
  EXPECT_NE(dynamic_cast<YAccRingWarpDlg*>(app->tools.Get(ToolSlot::RingWarp)), nullptr);
}

}  // namespace
}  // namespace lumarix::frontend
