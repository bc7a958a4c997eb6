// The colour tools driven by control id: the colour-lookup tool, Get/Set
// Component, White Balance, Colour Conversion and Adjust Gain/Offset, with
// their results compared with the direct library calls and the lines each
// script gains.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "ClrComponents.h"
#include "ClrFormats.h"
#include "ClrLookup.h"
#include "Orva.h"
#include "YImage.h"
#include "dialogs/ColourTools.h"
#include "dialogs/DialogHelpers.h"
#include "shell/NewObjectDlgs.h"
#include "docs/YAccImgDoc.h"
#include "shell/MainFrame.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "support/ShellFixture.h"

namespace lumarix::frontend {
namespace {

using testing::ShellTest;

// Fixture for driving the dialogs by control id. The helpers stand in for a user's steps and build
// the test images, so a test can run a dialog, make the same library call directly, and compare
// pixels and script text.
class ColourToolsTest : public ShellTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, because the next line dereferences app, which this class does
    // not create itself.
    ShellTest::SetUp();
    RegisterColourTools(*app);
  }
  // (x * 7, y * 11, x + y) modulo 256.
  YAccImgDoc& NewColour(const std::string& name, int w, int h) {
    // A last argument of 2 gives a document read through GetImageC24; NewGrey passes 1 and is read
    // through GetImageBW8.
    YAccImgDoc& doc = NewImage(name, w, h, 2);
    for (int y = 0; y < h; ++y) {
      // The three components follow different formulas, so a mixed-up component or axis shows in a
      // comparison. Pixel (3, 2), for example, is (21, 22, 5).
      for (int x = 0; x < w; ++x) {
        *doc.GetImageC24()->GetImagePtr(x, y) =
            YC24(static_cast<unsigned char>(x * 7 % 256), static_cast<unsigned char>(y * 11 % 256),
                 static_cast<unsigned char>((x + y) % 256));
      }
    }
    return doc;
  }
  YAccImgDoc& NewGrey(const std::string& name, int w, int h) { return NewImage(name, w, h, 1); }

  // A new lookup through its menu command, named as proposed.
  YColorLookup* NewLookup() {
    // The answer to the naming dialog must be queued before the command starts, since the modal
    // dialog runs inside that call and the test gets no control until it ends.
    ui::QueueModalScript(kNewClassTemplate, [](ui::Form& f) { f.UserPressEnter(); });
    YColorLookup* made = nullptr;
    // A refused or failed command gives nullptr, which is what the callers assert on.
    return NewColorLookup(*app, made) ? made : nullptr;
  }
  // The dialog's "New" lookup button, the name taken as proposed.
  static bool ClickNewLookup(ui::Form& dialog) {
    // Queued before the click for the same reason as in NewLookup: the click does not return until
    // the naming dialog has been answered.
    ui::QueueModalScript(kNewClassTemplate, [](ui::Form& f) { f.UserPressEnter(); });
    return dialog.Ctrl(clrdlg::kNewLookup).UserClick();
  }
  template <class T>
  T* Open(int command, ToolSlot slot) {
    app->OnCommand(command);
    // The cast gives nullptr both for an empty slot and for a tool of another type, so one null
    // check in a test covers both cases.
    return dynamic_cast<T*>(app->tools.Get(slot));
  }

  // The white balance dialog from its command, over `src` and `dst`.
  YAccWhiteBalanceDlg* OpenWhiteBalance(YAccImgDoc& src, YAccImgDoc& dst) {
    auto* dlg = Open<YAccWhiteBalanceDlg>(32983, ToolSlot::WhiteBalance);
    // Without a dialog the images are left alone and nullptr is passed on, so the test fails at
    // its own assertion rather than crashing here.
    if (dlg) {
      dlg->ChooseSource(&src);
      dlg->ChooseDestination(&dst);
    }
    return dlg;
  }
  // The loop runs over the size of `from`, so `to` must be at least as wide and as high.
  static void CopyPixels(YROIC24* from, YROIC24* to) {
    for (int y = 0; y < from->GetHeight(); ++y) {
      for (int x = 0; x < from->GetWidth(); ++x) *to->GetImagePtr(x, y) = *from->GetImagePtr(x, y);
    }
  }
  // Callers name Roi explicitly: one argument is the document's image and the other a pointer to a
  // local YImage type, so deduction would find two different types.
  template <class Roi>
  static bool SamePixels(Roi* a, Roi* b) {
    // Sizes are compared first. A destination that was not resized then counts as different, and
    // the loops never read outside the smaller image.
    if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight()) return false;
    for (int y = 0; y < a->GetHeight(); ++y) {
      for (int x = 0; x < a->GetWidth(); ++x) {
        if (!(*a->GetImagePtr(x, y) == *b->GetImagePtr(x, y))) return false;
      }
    }
    return true;
  }
};

TEST_F(ColourToolsTest, LookupToolsTakeTheFirstFreeSlotAndRecordTheirSettings) {
  YColorLookup* first = NewLookup();
  YColorLookup* second = NewLookup();
  ASSERT_NE(NewLookup(), nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(app->CppScript().Declarations().Text().find("YColorLookup YColorLookup1;"), std::string::npos);
  EXPECT_NE(app->CppScript().Declarations().Text().find("#include \"YColor.h\""), std::string::npos);
  EXPECT_NE(app->VbScript().Declarations().Text().find("'YColorLookup2 (YColorLookup)   YColorLookup object instance"),
            std::string::npos);
  YAccYColorLookUpPage& page = ColourLookupFrameOf(*app, second)->Page();
  EXPECT_EQ(page.Ctrl(lutctl::kSystemIn).Text(), "COLOR_SYSTEM_NONE");
  EXPECT_EQ(page.Ctrl(lutctl::kBits5).Check(), 1);
  // Closing the page gives up the second lookup's place. Afterwards `second` serves just as a
  // search key, and -1 means it is no longer listed.
  ASSERT_TRUE(page.Ctrl(lutctl::kClose).UserClick());
  EXPECT_EQ(FindColorLookupIndex(*app, second), -1);

  YColorLookup* fourth = NewLookup();
  // Indices count from zero, so the freed second place is index 1. The name does not follow the
  // place: the fourth lookup made is YColorLookup4 although it sits where YColorLookup2 was.
  EXPECT_EQ(FindColorLookupIndex(*app, fourth), 1);
  YAccYColorLookUpFrame* frame = ColourLookupFrameOf(*app, fourth);
  EXPECT_EQ(frame->variableName, "YColorLookup4");
  EXPECT_EQ(frame->Caption(), "YColorLookup (YColorLookup4)");

  // Index bits and interpolation are recorded always, even when unchanged.
  const std::size_t cpp0 = CppOps().size(), vb0 = VbOps().size();
  ASSERT_TRUE(frame->Page().Ctrl(lutctl::kBits5).UserClick());
  // Choosing the bits raises this flag even when the value stays at 5. Get Component relies on it
  // to know that the table must be filled again.
  EXPECT_EQ(frame->Page().m_bIndexBitsChanged, 1);
  ASSERT_TRUE(frame->Page().Ctrl(lutctl::kBits6).UserClick());
  EXPECT_EQ(fourth->GetIndexBits(), 6u);
  ASSERT_TRUE(frame->Page().Ctrl(lutctl::kInterpolation).UserClick());
  EXPECT_EQ(fourth->GetInterpolation(), 1);
  // The script text accumulates, so cutting it at the length noted before the clicks leaves just
  // the lines that these three clicks added.
  EXPECT_EQ(CppOps().substr(cpp0),
            "YColorLookup4.SetIndexBits(5);\nYColorLookup4.SetIndexBits(6);\nYColorLookup4.SetInterpolation(TRUE);\n");
  EXPECT_EQ(VbOps().substr(vb0),
            "YColorLookup4.IndexBits = 5\nYColorLookup4.IndexBits = 6\nYColorLookup4.Interpolation = TRUE\n");
  (void)first;
}

TEST_F(ColourToolsTest, FiftyLookupsAreTheLimit) {
  for (int i = 0; i < kMaxColorLookups; ++i) ASSERT_NE(NewLookup(), nullptr);
  // Earlier messages are dropped, so the count below covers the refused request alone.
  asked.clear();
  YColorLookup* none = nullptr;
  // No answer is queued this time: the refusal has to come before a naming dialog is opened, with
  // 0 as the result and one message box.
  EXPECT_EQ(NewColorLookup(*app, none), 0);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "Maximum number of Color Lookups reatched !!!");
  EXPECT_EQ(asked[0].caption, "Error !");
}

TEST_F(ColourToolsTest, GetComponentConvertsTheLookupOnlyWhenItsTableIsStale) {
  YAccImgDoc& src = NewColour("C", 24, 16);
  // The destination is deliberately smaller than the source, so the first run has to resize it.
  // Later runs find 24 x 16 already in place and record no SetSize.
  YAccImgDoc& dst = NewGrey("G", 8, 8);
  auto* frame = Open<YAccYColorGetSetComponentFrame>(32934, ToolSlot::GetSetComponent);
  ASSERT_NE(frame, nullptr);
  YAccYColorGetComponentPage& get = frame->GetPage();
  get.ChooseSource(&src);
  get.ChooseDestination(&dst);

  // No lookup: LAB falls back to RGB with a warning.
  ASSERT_TRUE(get.Ctrl(clrdlg::kSystemList).UserSelect(5));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "With this color system, you must select a color lookup !");
  // The refused choice must leave the page consistent: both the system and the component labels
  // are those of RGB again.
  EXPECT_EQ(get.System(), Y_COLOR_SYSTEM_RGB);
  EXPECT_EQ(get.Ctrl(clrdlg::kComponent[0]).Text(), "Red");

  // RGB: the size follows the source first, then the plain component.
  ASSERT_TRUE(get.Ctrl(clrdlg::kComponent[1]).UserClick());
  std::size_t cpp0 = CppOps().size();
  ASSERT_TRUE(get.Ctrl(opctl::kExecute).UserClick());
  EXPECT_EQ(CppOps().substr(cpp0), "G.SetSize(24, 16);\nClrGetComponent(&C,&G, 1);\n");
  // The reference image comes from the library call itself, with no lookup, and is reused further
  // down for the LAB result.
  YImageBW8 expected(24, 16);
  ClrGetComponent(src.GetImageC24(), &expected, 1, nullptr);
  EXPECT_TRUE(SamePixels<YROIBW8>(dst.GetImageBW8(), &expected));

  ASSERT_TRUE(ClickNewLookup(get));
  ASSERT_NE(get.Lookup(), nullptr);
  ASSERT_TRUE(get.Ctrl(clrdlg::kSystemList).UserSelect(5));
  // The component buttons are relabelled with the system: index 1 was green in RGB and is a* in
  // LAB.
  EXPECT_EQ(get.Ctrl(clrdlg::kComponent[1]).Text(), "a*");
  cpp0 = CppOps().size();
  std::size_t vb0 = VbOps().size();
  ASSERT_TRUE(get.Ctrl(opctl::kExecute).UserClick());
  // The second run finds the table already holding LAB, so two clicks give one conversion and two
  // component calls.
  ASSERT_TRUE(get.Ctrl(opctl::kExecute).UserClick());
  EXPECT_EQ(CppOps().substr(cpp0),
            "YColorLookup1.ConvertFromRGB(Y_COLOR_SYSTEM_LAB);\n"
            "ClrGetComponent(&C,&G, 1,&YColorLookup1);\n"
            "ClrGetComponent(&C,&G, 1,&YColorLookup1);\n");
  EXPECT_EQ(VbOps().substr(vb0),
            "YColorLookup1.ConvertFromRGB yLAB\n"
            "OrvaMain1.GetComponentLookup C.Object, G.Object, 1, YColorLookup1.Object\n"
            "OrvaMain1.GetComponentLookup C.Object, G.Object, 1, YColorLookup1.Object\n");
  // A fresh lookup is a fair reference here because the index bits of YColorLookup1 have not been
  // touched yet in this test; a different table size could give other pixels.
  YColorLookup direct;
  direct.ConvertFromRGB(Y_COLOR_SYSTEM_LAB);
  ClrGetComponent(src.GetImageC24(), &expected, 1, &direct);
  EXPECT_TRUE(SamePixels<YROIBW8>(dst.GetImageBW8(), &expected));
  YAccYColorLookUpPage& page = *ColourLookupPageOf(*app, get.Lookup());
  EXPECT_EQ(page.Ctrl(lutctl::kSystemOut).Text(), "COLOR_SYSTEM_LAB");

  // "5 Bits" again: the table is filled anew.
  ASSERT_TRUE(page.Ctrl(lutctl::kBits5).UserClick());
  cpp0 = CppOps().size();
  // The output system is still LAB, so the flag raised by the click on the bits is the one reason
  // to convert again.
  ASSERT_TRUE(get.Ctrl(opctl::kExecute).UserClick());
  EXPECT_EQ(CppOps().substr(cpp0),
            "YColorLookup1.ConvertFromRGB(Y_COLOR_SYSTEM_LAB);\nClrGetComponent(&C,&G, 1,&YColorLookup1);\n");

  // Unticked: nothing recorded, the lookup still converted.
  ASSERT_TRUE(page.Ctrl(lutctl::kBits4).UserClick());
  ASSERT_TRUE(get.Ctrl(opctl::kInsertIntoScript).UserClick());
  cpp0 = CppOps().size();
  ASSERT_TRUE(get.Ctrl(opctl::kExecute).UserClick());
  EXPECT_EQ(CppOps().size(), cpp0);
  // With nothing in the script to look at, the cleared flag is the evidence that the table was
  // refilled.
  EXPECT_EQ(page.m_bIndexBitsChanged, 0);
}

TEST_F(ColourToolsTest, SetComponentWritesOneRgbComponentAndCloseReleasesTheTool) {
  YAccImgDoc& grey = NewGrey("G", 16, 8);
  for (int y = 0; y < 8; ++y) {
    // The largest value is 15 * 9 + 7 = 142, so the pattern fits a grey pixel without wrapping.
    for (int x = 0; x < 16; ++x) *grey.GetImageBW8()->GetImagePtr(x, y) = static_cast<YBW8>(x * 9 + y);
  }
  YAccImgDoc& colour = NewColour("C", 16, 8);
  YImageC24 expected(16, 8);
  // The copy is taken before Execute because the call replaces one component and keeps the other
  // two, so the reference must start from the same colours.
  CopyPixels(colour.GetImageC24(), &expected);
  ClrSetComponent(grey.GetImageBW8(), &expected, 2);
  auto* frame = Open<YAccYColorGetSetComponentFrame>(32934, ToolSlot::GetSetComponent);
  YAccYColorSetComponentPage& set = frame->SetPage();
  set.ChooseSource(&grey);
  set.ChooseDestination(&colour);
  ASSERT_TRUE(set.Ctrl(clrdlg::kSetComponent[2]).UserClick());
  const std::size_t vb0 = VbOps().size();
  ASSERT_TRUE(set.Ctrl(opctl::kExecute).UserClick());
  EXPECT_EQ(VbOps().substr(vb0), "OrvaMain1.SetComponent G.Object, C.Object, 2\n");
  EXPECT_TRUE(SamePixels<YROIC24>(colour.GetImageC24(), &expected));

  ASSERT_TRUE(set.UserPressEscape());
  // Escape empties the slot and removes the window. The old `frame` and `set` are not used after
  // this point; `frame` is assigned anew below.
  EXPECT_EQ(app->tools.Get(ToolSlot::GetSetComponent), nullptr);
  EXPECT_EQ(app->MainFrame().WindowCount(), 0);
  // The next command makes a fresh tool.
  frame = Open<YAccYColorGetSetComponentFrame>(32934, ToolSlot::GetSetComponent);
  ASSERT_NE(frame, nullptr);
  // Component 2 was selected in the closed tool, so 0 shows that the choice is not carried over.
  EXPECT_EQ(frame->SetPage().ComponentIndex(), 0);
}

TEST_F(ColourToolsTest, WhiteBalanceRecordsTheShortestCallAndNamedConstants) {
  YAccImgDoc& src = NewColour("C", 16, 8);
  YAccImgDoc& dst = NewColour("D", 16, 8);
  auto* dlg = OpenWhiteBalance(src, dst);
  ASSERT_NE(dlg, nullptr);
  // Both images are chosen but no lookup is, so Execute stops with a message instead of running.
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "You must select a ColorLookup !");

  ASSERT_TRUE(ClickNewLookup(*dlg));
  std::size_t cpp0 = CppOps().size(), vb0 = VbOps().size();
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  // Gain 1, gamma 1 and white 255 are left out of the C++ call, while the VB line writes out the
  // five values.
  EXPECT_EQ(CppOps().substr(cpp0), "YColorLookup1.WhiteBalance();\nYColorLookup1.Transform(&C,&D);\n");
  EXPECT_EQ(VbOps().substr(vb0),
            "YColorLookup1.WhiteBalance 1.00, 1.000, 255.0, 255.0, 255.0\n"
            "YColorLookup1.TransformImage C.Object, D.Object\n");
  // With these neutral settings the transform must give back the source colours unchanged.
  EXPECT_TRUE(SamePixels<YROIC24>(dst.GetImageC24(), src.GetImageC24()));
  // The table holds a white balance: a gain/offset preview fills it anew.
  EXPECT_EQ(ColourLookupPageOf(*app, dlg->Lookup())->m_nContents, kContentsWhiteBalance);

  // D65, then another green: the combo goes back to "None" and the values are numbers.
  ASSERT_TRUE(dlg->Ctrl(clrdlg::kWhiteList).UserSelect(4));
  // The field shows one decimal, but the balance is computed with 96.673, as the direct call below
  // confirms.
  EXPECT_EQ(dlg->Ctrl(clrdlg::kRed).Text(), "96.7");
  ASSERT_TRUE(dlg->Ctrl(clrdlg::kGammaList).UserSelect(2));  // NTSC
  cpp0 = CppOps().size();
  vb0 = VbOps().size();
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  EXPECT_EQ(CppOps().substr(cpp0),
            "YColorLookup1.WhiteBalance(1.00, CLR_NTSC_GAMMA, CLR_CIE_D65_R, CLR_CIE_D65_G, CLR_CIE_D65_B);\n"
            "YColorLookup1.Transform(&C,&D);\n");
  // The text is cut at the first newline, so just the WhiteBalance line is compared and not the
  // transform after it.
  EXPECT_EQ(VbOps().substr(vb0, VbOps().find('\n', vb0) - vb0),
            "YColorLookup1.WhiteBalance 1.00, sngNTSCGamma, sngClrCieD65Red, sngClrCieD65Green, sngClrCieD65Blue");
  YColorLookup direct;
  direct.WhiteBalance(1.0f, 2.2f, 96.673f, 103.334f, 91.381f);
  YImageC24 expected(16, 8);
  direct.Transform(src.GetImageC24(), &expected);
  EXPECT_TRUE(SamePixels<YROIC24>(dst.GetImageC24(), &expected));

  ASSERT_TRUE(dlg->Ctrl(clrdlg::kGreen).UserFocus());
  ASSERT_TRUE(dlg->Ctrl(clrdlg::kGreen).UserSetText("100"));
  // Moving the focus makes the dialog take over the typed green. As 100 is not the D65 value, the
  // white list falls back to its first entry.
  ASSERT_TRUE(dlg->Ctrl(clrdlg::kGain).UserFocus());  // Green loses the focus
  EXPECT_EQ(dlg->Ctrl(clrdlg::kWhiteList).Sel(), 0);
  ASSERT_TRUE(dlg->Ctrl(clrdlg::kGain).UserSetText("1.5"));  // still focused at Execute
  cpp0 = CppOps().size();
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  // The gain typed last counts although its field never lost the focus. Red and blue keep their
  // full 96.673 and 91.381 rather than the rounded text, and the gamma keeps its name because it
  // was not edited.
  EXPECT_EQ(CppOps().substr(cpp0, CppOps().find('\n', cpp0) - cpp0),
            "YColorLookup1.WhiteBalance(1.50, CLR_NTSC_GAMMA, 96.673, 100.0, 91.381);");
}

// The automation module's constants, by name, from its type library's data.
std::map<std::string, float> ModuleConstants() {
  std::ifstream in(std::string(LUMARIX_TESTS_DIR) + "/../../activex/typelib/Lumarix.idl.txt");
  std::map<std::string, float> values;
  std::string line;
  // Lines have the form "const name float value". Those with fewer than four words, another
  // keyword or another type are skipped, and a file that cannot be opened leaves the map empty.
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string keyword, name, type, value;
    if (words >> keyword >> name >> type >> value && keyword == "const" && type == "float")
      values[name] = std::strtof(value.c_str(), nullptr);
  }
  return values;
}

// Every predefined gamma and white is recorded by name in both scripts, and
// the module's constants of those names give the dialog's balance.
TEST_F(ColourToolsTest, WhiteBalancePredefinedValuesAreTheModulesConstantsToo) {
  const std::map<std::string, float> constants = ModuleConstants();
  // An empty map means the data file was not read, so the test stops here instead of failing on
  // each name.
  ASSERT_FALSE(constants.empty());
  YAccImgDoc& src = NewColour("C", 16, 8);
  YAccImgDoc& dst = NewColour("D", 16, 8);
  auto* dlg = OpenWhiteBalance(src, dst);
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(ClickNewLookup(*dlg));
  for (int gamma = 1; gamma <= 6; ++gamma) {
    // The whites run from 1 to 5 and then start again: gamma 5 goes with white 5, and gamma 6 with
    // white 1. Entry 0 is skipped, as it stands for no predefined white.
    const int white = (gamma - 1) % 5 + 1;
    SCOPED_TRACE("gamma " + std::to_string(gamma) + ", white " + std::to_string(white));
    ASSERT_TRUE(dlg->Ctrl(clrdlg::kWhiteList).UserSelect(white));
    ASSERT_TRUE(dlg->Ctrl(clrdlg::kGammaList).UserSelect(gamma));
    const std::size_t cpp0 = CppOps().size(), vb0 = VbOps().size();
    ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
    const std::string cpp = CppOps().substr(cpp0, CppOps().find('\n', cpp0) - cpp0);
    const std::string vb = VbOps().substr(vb0, VbOps().find('\n', vb0) - vb0);
    // A gamma written as a number would not match, so this checks that the C++ line uses a named
    // constant right after the gain.
    EXPECT_NE(cpp.find("(1.00, CLR_"), std::string::npos) << cpp;
    const std::string head = "YColorLookup1.WhiteBalance 1.00, ";
    // rfind with position 0 can match only at the start, so this tests the prefix before it is cut
    // off.
    ASSERT_EQ(vb.rfind(head, 0), 0u) << vb;
    std::istringstream args(vb.substr(head.size()));
    float v[4] = {};
    std::string name;
    for (float& value : v) {
      // std::ws skips the blank after each comma. The fourth name has no comma behind it and is
      // read up to the end of the string.
      ASSERT_TRUE(std::getline(args >> std::ws, name, ','));
      // The check comes before at(), which would throw for an unknown name.
      ASSERT_TRUE(constants.count(name)) << name;
      value = constants.at(name);
    }
    YColorLookup fromModule;
    fromModule.WhiteBalance(1.0f, v[0], v[1], v[2], v[3]);
    YImageC24 expected(16, 8);
    fromModule.Transform(src.GetImageC24(), &expected);
    // The pixels agree only if the module's numbers give the same balance as the values used by
    // the dialog.
    EXPECT_TRUE(SamePixels<YROIC24>(dst.GetImageC24(), &expected)) << vb;
  }
}

TEST_F(ColourToolsTest, ConversionRoundTripsAFlatColourThroughBayer) {
  YAccImgDoc& src = NewImage("C", 16, 12, 2);
  // The image has one colour throughout because a Bayer image keeps a single component per pixel.
  // Rebuilding the other two from neighbours is exact here, whereas a varying image would not come
  // back unchanged.
  ImgOper(IMG_COPY, YC24(40, 120, 200), src.GetImageC24());
  YAccImgDoc& bayer = NewGrey("B", 16, 12);
  YAccImgDoc& back = NewImage("R", 16, 12, 2);
  auto* dlg = Open<YAccColorConversionDlg>(32984, ToolSlot::ColorConversion);
  ASSERT_NE(dlg, nullptr);
  dlg->ChooseSource(&src);
  dlg->ChooseDestination(&bayer);
  // In these tests the mode follows the pair of images: 1 for two colour images, 2 for two grey
  // ones, 3 for one of each.
  EXPECT_EQ(dlg->Mode(), 3);
  ASSERT_TRUE(dlg->Ctrl(clrdlg::kBayer).UserClick());
  EXPECT_TRUE(dlg->Ctrl(clrdlg::kEvenRow).IsEnabled());
  // Interpolation matters when colour is rebuilt from Bayer, so it is disabled in this direction
  // and enabled once the images are swapped.
  EXPECT_FALSE(dlg->Ctrl(clrdlg::kInterpolate).IsEnabled());
  std::size_t cpp0 = CppOps().size(), vb0 = VbOps().size();
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  EXPECT_EQ(CppOps().substr(cpp0), "ClrC24ToBayer(&C, &B, TRUE, TRUE);\n");
  EXPECT_EQ(VbOps().substr(vb0), "OrvaMain1.C24ToBayer C.Object, B.Object, True, True\n");
  YImageBW8 expectedBayer(16, 12);
  ClrC24ToBayer(src.GetImageC24(), &expectedBayer, 1, 1);
  EXPECT_TRUE(SamePixels<YROIBW8>(bayer.GetImageBW8(), &expectedBayer));

  dlg->ChooseSource(&bayer);
  // After the previous line the Bayer image is source and destination at once; the pair is settled
  // only with this call.
  dlg->ChooseDestination(&back);
  EXPECT_EQ(dlg->Mode(), 3);
  EXPECT_TRUE(dlg->Ctrl(clrdlg::kInterpolate).IsEnabled());
  cpp0 = CppOps().size();
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  EXPECT_EQ(CppOps().substr(cpp0), "ClrBayerToC24(&B,&R,TRUE,TRUE, TRUE, FALSE);\n");
  EXPECT_TRUE(SamePixels<YROIC24>(back.GetImageC24(), src.GetImageC24()));

  // Two grey images: mode 2, Bayer checked by itself, a lookup needed.
  dlg->ChooseDestination(&NewGrey("G", 16, 12));
  EXPECT_EQ(dlg->Mode(), 2);
  EXPECT_FALSE(dlg->Ctrl(clrdlg::kGrayLevel).IsEnabled());
  EXPECT_EQ(dlg->Ctrl(clrdlg::kBayer).Check(), 1);
  asked.clear();
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "You must select a ColorLookup !");
}

TEST_F(ColourToolsTest, ConversionTransformsThroughAColourSystem) {
  YAccImgDoc& src = NewColour("C", 16, 8);
  YAccImgDoc& dst = NewColour("D", 16, 8);
  auto* dlg = Open<YAccColorConversionDlg>(32984, ToolSlot::ColorConversion);
  dlg->ChooseSource(&src);
  dlg->ChooseDestination(&dst);
  EXPECT_EQ(dlg->Mode(), 1);
  ASSERT_TRUE(dlg->Ctrl(clrdlg::kDestSystemList).UserSelect(5));  // LAB without a lookup
  // Without a lookup the LAB choice is not kept, and the destination stays RGB.
  EXPECT_EQ(dlg->DestinationSystem(), Y_COLOR_SYSTEM_RGB);
  std::size_t cpp0 = CppOps().size();
  ASSERT_TRUE(ClickNewLookup(*dlg));
  // The new lookup maps RGB onto RGB, in the script too.
  EXPECT_EQ(CppOps().substr(cpp0),
            "YColorLookup1.ConvertToRGB(Y_COLOR_SYSTEM_RGB);\nYColorLookup1.ConvertFromRGB(Y_COLOR_SYSTEM_RGB);\n");
  EXPECT_EQ(ColourLookupPageOf(*app, dlg->Lookup())->Ctrl(lutctl::kSystemIn).Text(), "COLOR_SYSTEM_RGB");
  ASSERT_TRUE(dlg->Ctrl(clrdlg::kDestSystemList).UserSelect(5));
  ASSERT_TRUE(dlg->Ctrl(clrdlg::kSystemList).UserSelect(8));  // YUV: the destination back to RGB
  // One side has to be RGB, because the lookup is filled either from RGB or to RGB. Choosing YUV
  // as the source therefore resets the LAB destination.
  EXPECT_EQ(dlg->DestinationSystem(), Y_COLOR_SYSTEM_RGB);
  EXPECT_EQ(dlg->Ctrl(clrdlg::kDestSystemList).Sel(), 0);
  ASSERT_TRUE(dlg->Ctrl(clrdlg::kSystemList).UserSelect(0));
  ASSERT_TRUE(dlg->Ctrl(clrdlg::kDestSystemList).UserSelect(5));
  cpp0 = CppOps().size();
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  // Two runs give four lines: the source's system and the table are set once, and only the
  // transform is repeated.
  EXPECT_EQ(CppOps().substr(cpp0),
            "C.SetColorSystem(Y_COLOR_SYSTEM_RGB);\nYColorLookup1.ConvertFromRGB(Y_COLOR_SYSTEM_LAB);\n"
            "YColorLookup1.Transform(&C,&D);\nYColorLookup1.Transform(&C,&D);\n");
  YColorLookup direct;
  direct.ConvertFromRGB(Y_COLOR_SYSTEM_LAB);
  YImageC24 expected(16, 8);
  direct.Transform(src.GetImageC24(), &expected);
  EXPECT_TRUE(SamePixels<YROIC24>(dst.GetImageC24(), &expected));

  // From YUV: the source is read in YUV on every run, also a source chosen
  // after the lookup was filled.
  ASSERT_TRUE(dlg->Ctrl(clrdlg::kSystemList).UserSelect(8));
  EXPECT_EQ(dlg->DestinationSystem(), Y_COLOR_SYSTEM_RGB);
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  YAccImgDoc& other = NewColour("E", 16, 8);
  dlg->ChooseSource(&other);
  asked.clear();
  cpp0 = CppOps().size();
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  EXPECT_TRUE(asked.empty());
  // The table already maps YUV to RGB from the run on C, so the new source needs its colour system
  // set but no second conversion.
  EXPECT_EQ(CppOps().substr(cpp0), "E.SetColorSystem(Y_COLOR_SYSTEM_YUV);\nYColorLookup1.Transform(&E,&D);\n");
  YColorLookup toRgb;
  toRgb.ConvertToRGB(Y_COLOR_SYSTEM_YUV);
  // The direct transform needs its source marked as YUV as well, to match the SetColorSystem line
  // in the script.
  other.GetImageC24()->SetColorSystem(Y_COLOR_SYSTEM_YUV);
  toRgb.Transform(other.GetImageC24(), &expected);
  EXPECT_TRUE(SamePixels<YROIC24>(dst.GetImageC24(), &expected));
}

TEST_F(ColourToolsTest, GainSliderChangesThePreviewNotThePixelsUntilExecute) {
  YAccImgDoc& src = NewColour("C", 16, 8);
  YAccImgDoc& dst = NewColour("D", 16, 8);
  YImageC24 before(16, 8);
  // A snapshot of the destination, to prove later that moving the slider left its pixels alone.
  CopyPixels(dst.GetImageC24(), &before);
  auto* dlg = Open<YAccAdjustGainOffsetDlg>(32935, ToolSlot::AdjustGainOffset);
  ASSERT_NE(dlg, nullptr);
  dlg->ChooseSource(&src);
  dlg->ChooseDestination(&dst);
  ASSERT_TRUE(ClickNewLookup(*dlg));
  // Activating the dialog switches the destination to its preview, and closing it with Escape at
  // the end switches it back.
  dlg->Activate(true);
  EXPECT_EQ(dst.GetPreviewC24(), 1);

  ASSERT_TRUE(dlg->Ctrl(clrdlg::kGainSlider[0]).UserSetPos(500));
  // Slider positions are thousandths of the gain, so 500 stands for 0.5.
  EXPECT_FLOAT_EQ(dlg->gains[0], 0.5f);
  EXPECT_EQ(dlg->Ctrl(clrdlg::kGainEdit[0]).Text(), "0.500");
  YColorLookup direct;
  // The arguments are pairs of gain and offset, one pair per component: the first gets 0.5 and 0,
  // the others 1 and 0.
  direct.AdjustGainOffset(Y_COLOR_SYSTEM_RGB, 0.5f, 0, 1, 0, 1, 0);
  YImageC24 expected(16, 8);
  direct.Transform(src.GetImageC24(), &expected);
  EXPECT_TRUE(SamePixels<YROIC24>(dlg->PreviewImage(), &expected));
  // The preview above already shows the new gain while the document still equals the snapshot.
  EXPECT_TRUE(SamePixels<YROIC24>(dst.GetImageC24(), &before));

  const std::size_t cpp0 = CppOps().size(), vb0 = VbOps().size();
  ASSERT_TRUE(dlg->Ctrl(opctl::kExecute).UserClick());
  EXPECT_EQ(CppOps().substr(cpp0),
            "YColorLookup1.AdjustGainOffset(Y_COLOR_SYSTEM_RGB, 0.500f, 0.000f, 1.000f, 0.000f, 1.000f, 0.000f);\n"
            "YColorLookup1.Transform(&C,&D);\n");
  EXPECT_EQ(VbOps().substr(vb0),
            "YColorLookup1.AdjustGainOffset yRGB, 0.500#, 0.000#, 1.000#, 0.000#, 1.000#, 0.000#\n"
            "YColorLookup1.TransformImage C.Object, D.Object\n");
  // Execute must write the very pixels that the preview showed, so the same reference image serves
  // for both.
  EXPECT_TRUE(SamePixels<YROIC24>(dst.GetImageC24(), &expected));

  ASSERT_TRUE(dlg->UserPressEscape());
  EXPECT_EQ(dst.GetPreviewC24(), 0);
}

TEST_F(ColourToolsTest, GainOffsetRangesFollowTheColourSystem) {
  YAccImgDoc& src = NewColour("C", 8, 8);
  auto* dlg = Open<YAccAdjustGainOffsetDlg>(32935, ToolSlot::AdjustGainOffset);
  dlg->ChooseSource(&src);
  // Source and destination are the same document; this test looks at the controls and never
  // presses Execute.
  dlg->ChooseDestination(&src);
  ASSERT_TRUE(ClickNewLookup(*dlg));
  ASSERT_TRUE(dlg->Ctrl(clrdlg::kSystemList).UserSelect(5));  // LAB
  EXPECT_EQ(dlg->Ctrl(clrdlg::kOffsetMin[1]).Text(), "-128");
  EXPECT_EQ(dlg->Ctrl(clrdlg::kOffsetMax[1]).Text(), "128");
  // The slider counts thousandths from the lower limit: offset 0 in a range from -128 to 128 is (0
  // + 128) * 1000 = 128000.
  EXPECT_EQ(dlg->Ctrl(clrdlg::kOffsetSlider[1]).Pos(), 128000);
  // The outer parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(dlg->offsets, (std::array<float, 3>{0, 0, 0}));
  ASSERT_TRUE(dlg->Ctrl(clrdlg::kSystemList).UserSelect(8));  // YUV
  EXPECT_EQ(dlg->Ctrl(clrdlg::kOffsetMin[1]).Text(), "-0.5");
  ASSERT_TRUE(dlg->Ctrl(clrdlg::kOffsetEdit[1]).UserSetText("0.3"));
  EXPECT_FLOAT_EQ(dlg->offsets[1], 0.3f);
  // With the lower limit at -0.5, an offset of 0.3 lies at (0.3 + 0.5) * 1000 = 800.
  EXPECT_EQ(dlg->Ctrl(clrdlg::kOffsetSlider[1]).Pos(), 800);
  ASSERT_TRUE(dlg->Ctrl(clrdlg::kGainEdit[2]).UserSetText("5"));
  // A gain above the range is cut to the upper limit of 2, and the field is rewritten to show the
  // value in use.
  EXPECT_EQ(dlg->Ctrl(clrdlg::kGainEdit[2]).Text(), "2.000");
  EXPECT_FLOAT_EQ(dlg->gains[2], 2.0f);
  ASSERT_TRUE(dlg->Ctrl(clrdlg::kReset).UserClick());
  EXPECT_FLOAT_EQ(dlg->gains[2], 1.0f);
  // Reset brings the offset back to 0 but keeps the YUV range, so the slider stands at (0 + 0.5) *
  // 1000 = 500.
  EXPECT_EQ(dlg->Ctrl(clrdlg::kOffsetSlider[1]).Pos(), 500);
}

}  // namespace
}  // namespace lumarix::frontend
