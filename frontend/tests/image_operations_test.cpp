// The filter, morphology, arithmetic and logic, equalize and gain/offset
// dialogs: what they call, what they refuse and the lines both scripts gain.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MessageBox.h"
#include "YImage.h"
#include "dialogs/ArithmeticLogicTables.h"
#include "dialogs/YAccArithmeticLogicDlg.h"
#include "dialogs/YAccConvolutionDlg.h"
#include "dialogs/YAccEqualizeDlg.h"
#include "dialogs/YAccGainOffsetDlg.h"
#include "dialogs/YAccMorphologyDlg.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccKrnlDoc.h"
#include "shell/MainFrame.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "support/ShellFixture.h"

namespace lumarix::frontend {
namespace {

using Lines = std::vector<std::string>;

using testing::SamePixels;

// An image document with its image, used like the image itself.
template <class Img>
struct DocImage {
  // Both pointers are borrowed: img is what doc handed out, and copying a DocImage copies neither
  // the document nor its pixels. Nothing here frees them, so a DocImage is of use only while its
  // document is open.
  YAccImgDoc* doc = nullptr;
  Img* img = nullptr;
  Img* get() const { return img; }
  Img& operator*() const { return *img; }
  Img* operator->() const { return img; }
};

// Builds on the shell fixture, which supplies the application, the recorded script lines through
// Cpp() and Vb(), and the message boxes shown through asked and LastText(). The two helpers add
// documents with reproducible pixels: the same size and seed give the same picture, so a second
// call can stand for the state before an operation.
class ImageOperationsTest : public testing::OperationLinesTest {
 protected:
  // A new image document holding a pattern every filter changes.
  DocImage<YImageBW8> Gray(const char* name, int w = 16, int h = 12, int seed = 1) {
    // The last argument picks the pixel type and has to agree with the getter below: 1 goes with
    // GetImageBW8, 2 in Colour with GetImageC24.
    YAccImgDoc& doc = NewDoc(name, w, h, 1);
    YImageBW8* img = doc.GetImageBW8();
    // The mask wraps the sum into a byte. With seed 1, pixel (0, 0) is 53, (1, 0) is 37 + 53 = 90,
    // and (2, 3) is 74 + 273 + 53 + 6 = 406, stored as 150. The x * y term keeps neighbouring rows
    // from being mere shifted copies of each other.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        img->SetPixel(static_cast<YBW8>((x * 37 + y * 91 + seed * 53 + (x * y) % 7) & 0xFF), x, y);
    return {&doc, img};
  }
  // Same idea as Gray with three independent channels; the casts wrap values above 255. With seed
  // 2, pixel (3, 4) is 3 * 13 + 2 = 41, 4 * 29 + 6 = 122 and 7 * 17 = 119.
  DocImage<YImageC24> Colour(const char* name, int w = 16, int h = 12, int seed = 2) {
    YAccImgDoc& doc = NewDoc(name, w, h, 2);
    YImageC24* img = doc.GetImageC24();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        img->SetPixel(YC24(static_cast<unsigned char>(x * 13 + seed), static_cast<unsigned char>(y * 29 + seed * 3),
                           static_cast<unsigned char>((x + y) * 17)),
                      x, y);
    return {&doc, img};
  }
};

// ---- Operation tables ---------------------------------------------------------

TEST(ArithmeticTables, EveryOperationPermitsExactlyItsRows) {
  // Permitted rows per operation, by the text the list shows.
  const std::string general = "5 6 7 8 9 10 11 12";
  // Only the operations that depart from the general set are listed. A new operation missing here
  // is expected to permit rows 5 to 12, so one with other rows needs an entry, and the total at
  // the end of the test has to change with it.
  std::map<std::string, std::string> rows = {
      {"Copy", "0 1 2 3 4"},        {"Invert", "2 3 4"},         {"Shift Left", "7 10"},       {"Shift Right", "7 10"},
      {"Logical AND", "8 9 11 12"}, {"Logical OR", "8 9 11 12"}, {"Logical XOR", "8 9 11 12"}, {"Set Zero", "7 8 9"},
      {"Set Non Zero", "7 8 9"},    {"Overlay", "9 11 12 13"}};
  arith::CombinationTable table;
  int permitted = 0;
  for (const arith::Operation& op : arith::Operations()) {
    // count() is asked first because operator[] on a missing key would insert an empty string, and
    // an operation with no entry would then be expected to permit nothing.
    const std::string expected = rows.count(op.text) ? rows[op.text] : general;
    std::set<int> want;
    std::istringstream in(expected);
    // Reads numbers until the text runs out, so "7 10" becomes the set {7, 10}.
    for (int r; in >> r;) want.insert(r);
    for (int row = 0; row < arith::kRowCount; ++row) {
      // Checks every row, not only the permitted ones, so a row allowed by mistake fails as well
      // as one that is missing. The column is looked up by text here, while the count below uses
      // the column stored in the operation.
      EXPECT_EQ(table.Permits(row, arith::GetOperationColumn(op.text)), want.count(row) == 1)
          << op.text << " row " << row;
      // Permits gives a bool, which adds 1 for each permitted cell.
      permitted += table.Permits(row, op.column);
    }
  }
  // 21 general operations with 8 rows each, plus the special ones.
  EXPECT_EQ(permitted, 21 * 8 + 5 + 3 + 2 * 2 + 3 * 4 + 2 * 3 + 4);
  // Indexes outside the table are answered with false. Column 31 is one past Overlay's column 30.
  EXPECT_FALSE(table.Permits(-1, 0));
  EXPECT_FALSE(table.Permits(0, 31));
}

TEST(ArithmeticTables, LookupsAndLibraryValues) {
  // A set drops duplicates, so its size of 31 below shows that the operations occupy 31 different
  // columns. Two operations sharing a column would share their permitted rows as well.
  std::set<int> columns;
  for (const arith::Operation& op : arith::Operations()) {
    columns.insert(op.column);
    EXPECT_EQ(arith::GetOperationCode(op.text), op.value);
  }
  EXPECT_EQ(columns.size(), 31u);
  EXPECT_EQ(arith::GetOperationCode("Compare"), IMG_COMPARE);
  EXPECT_EQ(arith::GetOperationColumn("Compare"), 29);
  EXPECT_EQ(arith::GetOperationCode("Overlay"), IMG_OVERLAY);
  EXPECT_EQ(arith::GetOperationColumn("Overlay"), 30);
  EXPECT_EQ(arith::GetOperationCode("Scaled Divide"), IMG_SCALED_DIVIDE);
  // The script names cannot be derived from the list text: C++ shortens Minimum to IMG_MIN, while
  // VB spells it out as yImgMinimum.
  EXPECT_EQ(arith::GetCppOperationName("Minimum"), "IMG_MIN");
  EXPECT_EQ(arith::GetVbOperationName("Minimum"), "yImgMinimum");
  EXPECT_EQ(arith::GetCppOperationName("Maximum"), "IMG_MAX");
  EXPECT_EQ(arith::GetVbOperationName("Maximum"), "yImgMaximum");
  // The lookup is case sensitive, so "copy" is as unknown as "Nothing". Unknown text yields the
  // name NO_OPERATION or the code 0 instead of an error.
  EXPECT_EQ(arith::GetCppOperationName("copy"), "NO_OPERATION");
  EXPECT_EQ(arith::GetVbOperationName("Nothing"), "NO_OPERATION");
  EXPECT_EQ(arith::GetOperationCode("Nothing"), 0);
}

TEST(ArithmeticTables, RowsOfOperandCombinations) {
  using O = arith::Operand;
  using T = arith::ImageType;
  // The arguments are source 0, source 1 and the destination's type; the result is a row of the
  // combination table, or -1 when the combination has none. The destination matters: the same lone
  // grey constant has row 0 into grey and no row into colour.
  EXPECT_EQ(arith::ClassifyRow(O::GrayConstant, O::None, T::Gray), 0);
  EXPECT_EQ(arith::ClassifyRow(O::GrayConstant, O::None, T::Color), -1);
  // Row 13 stands in Overlay's set alone, so two grey images into a colour destination are refused
  // for the other operations.
  EXPECT_EQ(arith::ClassifyRow(O::GrayImage, O::GrayImage, T::Color), 13);
  EXPECT_EQ(arith::ClassifyRow(O::ColorImage, O::ColorConstant, T::Color), 10);
  // Having a row is not yet permission: 16 is in none of the row sets of the first test.
  EXPECT_EQ(arith::ClassifyRow(O::GrayConstant, O::ColorImage, T::Color), 16);
  // Two constants give no row, since at least one operand has to be an image when there are two.
  EXPECT_EQ(arith::ClassifyRow(O::GrayConstant, O::GrayConstant, T::Gray), -1);
  EXPECT_EQ(arith::ClassifyRow(O::GrayImage, O::ColorConstant, T::Color), -1);
}

// ---- Arithmetic and logic dialog -------------------------------------------------

class ArithmeticDialogTest : public testing::DialogTest<ImageOperationsTest, YAccArithmeticLogicDlg> {
 protected:
  bool Enabled(int id) { return dlg->Ctrl(id).IsEnabled(); }
  bool Ticked(int id) { return dlg->Ctrl(id).Check() != 0; }
  // An ASSERT in a helper leaves only the helper, and the test goes on after it. UserClick reports
  // false on a disabled button, so this also checks that Execute could be pressed.
  void Execute() { ASSERT_TRUE(dlg->Ctrl(YAccArithmeticLogicDlg::kIdExecute).UserClick()); }
};

TEST_F(ArithmeticDialogTest, FreshDialogCopiesSourceZeroWithSourceOneDisabled) {
  EXPECT_EQ(dlg->Ctrl(D::kIdOperation).Text(), "Copy");
  EXPECT_TRUE(Ticked(D::kIdImage0));
  EXPECT_TRUE(Enabled(1437));
  // Copy takes a single operand, so everything that belongs to source 1 is off until an operation
  // with two operands is selected.
  for (int id : {D::kIdImage1, D::kIdList1, D::kIdOpen1, D::kIdConstant1, D::kIdGray1, D::kIdColor1, D::kIdSame1})
    EXPECT_FALSE(Enabled(id)) << id;
  // The constants start at "0" even for the source that is switched off, so enabling it later
  // never meets an empty edit by default.
  for (int id : {D::kIdGrayEdit0, D::kIdGrayEdit1, D::kIdRed1}) EXPECT_EQ(dlg->Ctrl(id).Text(), "0");
  EXPECT_TRUE(dlg->Ctrl(D::kIdGrayEdit1).IsReadOnly());

  // Invert leaves only the source-0 image choosers (and the destination).
  ASSERT_TRUE(dlg->SelectOperation("Invert"));
  EXPECT_TRUE(Enabled(1437));
  EXPECT_FALSE(Enabled(D::kIdConstant0));
  EXPECT_FALSE(Enabled(D::kIdGray0));
  EXPECT_FALSE(Enabled(D::kIdImage1));
  EXPECT_TRUE(Enabled(1440));
}

TEST_F(ArithmeticDialogTest, RefusedCombinationsCallAndRecordNothing) {
  auto a = Gray("YBW8Image1"), b = Gray("YBW8Image2", 16, 12, 5);
  // Another seed makes the two operands differ; with equal pictures, a call that mixed up its
  // sources could go unnoticed.
  auto c = Colour("YC24Image1");
  // A second document with the same name, size and seed, never given to the dialog. It keeps the
  // pixels that c has before any operation runs.
  auto before = Colour("YC24Image1");
  dlg->ChooseSource(a.doc);
  dlg->ChooseSource1(b.doc);
  dlg->ChooseDestination(c.doc);
  // BW8 + BW8 into C24: Add is refused ...
  ASSERT_TRUE(dlg->SelectOperation("Add"));
  Execute();
  // The operands are checked against the table before anything is called or recorded, which is why
  // the destination is untouched and the scripts are empty below.
  EXPECT_EQ(LastText(), "The color type of operands and/or result are not compatible.");
  EXPECT_EQ(asked.back().caption, "Error while preparing operation !");
  EXPECT_TRUE(SamePixels(*c, *before));
  EXPECT_TRUE(Cpp().empty());
  // ... Overlay runs (row 13).
  ASSERT_TRUE(dlg->SelectOperation("Overlay"));
  Execute();
  auto expected = std::make_unique<YImageC24>(16, 12);
  // The expected picture comes from calling the library directly. The test therefore pins which
  // function, operands and order the dialog uses, not the arithmetic of the library.
  ImgOper(IMG_OVERLAY, a.get(), b.get(), expected.get());
  EXPECT_TRUE(SamePixels(*c, *expected));
  EXPECT_EQ(Cpp(), (Lines{"ImgOper(IMG_OVERLAY,&YBW8Image1,&YBW8Image2,&YC24Image1);"}));
  // The VB member is chosen by the operand kinds: Op123 takes three images, and the later tests
  // meet Op12 for two images and names with BW8Cst or C24Cst where a constant takes an image's
  // place.
  EXPECT_EQ(Vb(), (Lines{"OrvaMain1.Op123 yImgOverlay, YBW8Image1.Object, YBW8Image2.Object, YC24Image1.Object"}));

  // A grey constant copied into a colour destination is refused; a colour
  // constant is recorded with its three components in typed order.
  asked.clear();
  ASSERT_TRUE(dlg->SelectOperation("Copy"));
  // Focus on the edit alone turns source 0 into its grey constant. Combined with the colour
  // destination, that is the combination ClassifyRow answers with -1.
  ASSERT_TRUE(dlg->Ctrl(D::kIdGrayEdit0).UserFocus());
  Execute();
  EXPECT_EQ(LastText(), "The color type of operands and/or result are not compatible.");
  // Focus on one component edit is enough to make the whole source a colour constant; the other
  // two need no focus of their own.
  ASSERT_TRUE(dlg->Ctrl(D::kIdRed0).UserFocus());
  dlg->Ctrl(D::kIdRed0).UserSetText("10");
  dlg->Ctrl(D::kIdGreen0).UserSetText("20");
  dlg->Ctrl(D::kIdBlue0).UserSetText("30");
  Execute();
  EXPECT_TRUE(c->GetPixel(3, 4) == YC24(10, 20, 30));
  // back() is used because the Overlay line is still in the list. The C++ line wraps the
  // components in one YC24, whereas the VB line passes them as three separate arguments.
  EXPECT_EQ(Cpp().back(), "ImgOper(IMG_COPY,YC24(10, 20, 30),&YC24Image1);");
  EXPECT_EQ(Vb().back(), "OrvaMain1.OpC24Cst2 yImgCopy, 10, 20, 30, YC24Image1.Object");

  // The source-0 "Constant" radio alone names no kind: refused.
  asked.clear();
  // This click leaves source 0 a constant without saying whether it is grey or colour, so no row
  // fits and Execute refuses.
  ASSERT_TRUE(dlg->Ctrl(D::kIdConstant0).UserClick());
  Execute();
  EXPECT_EQ(LastText(), "The color type of operands and/or result are not compatible.");
}

TEST_F(ArithmeticDialogTest, ShiftSwitchesSourceOneToItsGreyConstant) {
  auto a = Gray("YBW8Image1"), b = Gray("YBW8Image2");
  dlg->ChooseSource(a.doc);
  dlg->ChooseDestination(b.doc);
  // Add first brings source 1 to life as an image, so that the change to a constant under Shift
  // Left can be observed. The shifts permit only rows 7 and 10, and an image as source 1 would be
  // refused there.
  ASSERT_TRUE(dlg->SelectOperation("Add"));
  ASSERT_TRUE(Ticked(D::kIdImage1));
  ASSERT_TRUE(dlg->SelectOperation("Shift Left"));
  EXPECT_FALSE(Ticked(D::kIdImage1));
  EXPECT_TRUE(Ticked(D::kIdGray1));
  EXPECT_FALSE(Enabled(D::kIdList1));
  EXPECT_FALSE(dlg->Ctrl(D::kIdGrayEdit1).IsReadOnly());
  dlg->Ctrl(D::kIdGrayEdit1).UserSetText("2");
  Execute();
  auto expected = std::make_unique<YImageBW8>(16, 12);
  // The cast makes the shift count a YBW8 constant, the same form as the recorded C++ line.
  ImgOper(IMG_SHIFT_LEFT, a.get(), static_cast<YBW8>(2), expected.get());
  EXPECT_TRUE(SamePixels(*b, *expected));
  // Lines are compared as whole strings, spacing included. The blank before (YBW8) is part of what
  // the dialog writes.
  EXPECT_EQ(Cpp(), (Lines{"ImgOper(IMG_SHIFT_LEFT,&YBW8Image1, (YBW8)2,&YBW8Image2);"}));
  EXPECT_EQ(Vb(), (Lines{"OrvaMain1.Op1BW8Cst3 yImgShiftLeft, YBW8Image1.Object, 2, YBW8Image2.Object"}));
}

TEST_F(ArithmeticDialogTest, ConstantsAreKeptInByteRangeAndEmptyOnesAsked) {
  ui::Control& edit = dlg->Ctrl(D::kIdGrayEdit0);
  ASSERT_TRUE(edit.UserFocus());  // focus makes source 0 its grey constant
  EXPECT_TRUE(Ticked(D::kIdConstant0));
  EXPECT_FALSE(Ticked(D::kIdImage0));
  // The text is corrected as it is entered: values above 255 become 255, values below 0 become 0,
  // and 12 is left alone.
  edit.UserSetText("300");
  EXPECT_EQ(edit.Text(), "255");
  edit.UserSetText("-7");
  EXPECT_EQ(edit.Text(), "0");
  edit.UserSetText("12");
  EXPECT_EQ(edit.Text(), "12");
  // A grey constant into a grey destination, recorded with the module's
  // member for it; an empty edit is asked for.
  auto d = Gray("YBW8Image3");
  dlg->ChooseDestination(d.doc);
  // An empty edit is not turned into 0. It stays empty until Execute, which asks for the value and
  // neither calls nor records.
  edit.UserSetText("");
  Execute();
  // The message calls source 0 "Src1" and ends in a newline; both are part of the compared text.
  EXPECT_EQ(LastText(), "You must give a Src1 gray Const value!\n");
  EXPECT_TRUE(Cpp().empty());
  edit.UserSetText("77");
  Execute();
  // The pattern has 53 at (0, 0), so 77 can only come from the operation.
  EXPECT_EQ(d->GetPixel(0, 0), 77);
  EXPECT_EQ(Cpp(), (Lines{"ImgOper(IMG_COPY, (YBW8)77,&YBW8Image3);"}));
  EXPECT_EQ(Vb(), (Lines{"OrvaMain1.OpBW8Cst2 yImgCopy, 77, YBW8Image3.Object"}));
}

TEST_F(ArithmeticDialogTest, ColourImageWithColourConstantUsesTheModulesMember) {
  // Both images start with the same pixels, so the result differs from the old destination only
  // through the added constant.
  auto a = Colour("YC24Image1"), d = Colour("YC24Image2");
  dlg->ChooseSource(a.doc);
  dlg->ChooseDestination(d.doc);
  ASSERT_TRUE(dlg->SelectOperation("Add"));
  ASSERT_TRUE(dlg->Ctrl(D::kIdRed1).UserFocus());
  EXPECT_TRUE(Ticked(D::kIdColor1));
  EXPECT_FALSE(Ticked(D::kIdImage1));
  dlg->Ctrl(D::kIdRed1).UserSetText("1");
  dlg->Ctrl(D::kIdGreen1).UserSetText("2");
  dlg->Ctrl(D::kIdBlue1).UserSetText("3");
  Execute();
  auto expected = std::make_unique<YImageC24>(16, 12);
  ImgOper(IMG_ADD, a.get(), YC24(1, 2, 3), expected.get());
  EXPECT_TRUE(SamePixels(*d, *expected));
  EXPECT_EQ(Cpp(), (Lines{"ImgOper(IMG_ADD,&YC24Image1,YC24(1, 2, 3),&YC24Image2);"}));
  EXPECT_EQ(Vb(), (Lines{"OrvaMain1.Op1C24Cst3 yImgAdd, YC24Image1.Object, 1, 2, 3, YC24Image2.Object"}));
}

TEST_F(ArithmeticDialogTest, OverlayOntoSourceZeroUsesTheTwoImageForm) {
  // The overlay below works on its destination's existing pixels, so expected has to start as an
  // equal copy of base and not as an empty image.
  auto base = Colour("YC24Image1"), expected = Colour("YC24Image1");
  auto mark = Gray("YBW8Image1");
  dlg->ChooseSource(base.doc);
  dlg->ChooseSource1(mark.doc);
  ASSERT_TRUE(dlg->SelectOperation("Overlay"));
  // Ticking the box ties the destination to source 0, so base is both background and result and no
  // separate destination needs choosing.
  ASSERT_TRUE(dlg->Ctrl(D::kIdSame0).UserClick());
  EXPECT_EQ(dlg->Destination().image, base.get());
  EXPECT_FALSE(Enabled(1440));
  Execute();
  // The short form takes the overlaid image and then the image that is changed in place. Source 1
  // therefore comes first in the call and in both recorded lines, and base appears just once.
  ImgOper(IMG_OVERLAY, mark.get(), expected.get());
  EXPECT_TRUE(SamePixels(*base, *expected));
  EXPECT_EQ(Cpp(), (Lines{"ImgOper(IMG_OVERLAY,&YBW8Image1,&YC24Image1);"}));
  EXPECT_EQ(Vb(), (Lines{"OrvaMain1.Op12 yImgOverlay, YBW8Image1.Object, YC24Image1.Object"}));
}

TEST_F(ArithmeticDialogTest, LogicalTurnsAGreyConstantIntoColourAndDestinationFollowsSourceOne) {
  ASSERT_TRUE(dlg->Ctrl(D::kIdGrayEdit0).UserFocus());
  ASSERT_TRUE(Ticked(D::kIdGray0));
  // Selecting an operation can change the operand kinds already chosen: the grey constant becomes
  // a colour one, and source 1, unused under Copy, becomes an image.
  ASSERT_TRUE(dlg->SelectOperation("Logical AND"));
  EXPECT_FALSE(Ticked(D::kIdGray0));
  EXPECT_TRUE(Ticked(D::kIdColor0));
  EXPECT_TRUE(Ticked(D::kIdImage1));

  auto one = Gray("YBW8Image1"), two = Gray("YBW8Image2");
  ASSERT_TRUE(dlg->SelectOperation("Add"));
  // The box is ticked before source 1 has been chosen here. The link is kept afterwards, so each
  // later choice of source 1 moves the destination along, first to one and then to two.
  ASSERT_TRUE(dlg->Ctrl(D::kIdSame1).UserClick());
  dlg->ChooseSource1(one.doc);
  EXPECT_EQ(dlg->Destination().image, one.get());
  dlg->ChooseSource1(two.doc);
  EXPECT_EQ(dlg->Destination().image, two.get());
  // A constant source 0 keeps its box disabled; as an image it may be followed.
  EXPECT_FALSE(Enabled(D::kIdSame0));
  ASSERT_TRUE(dlg->Ctrl(D::kIdImage0).UserClick());
  // The destination can follow only one source, so ticking the box of source 0 clears that of
  // source 1.
  ASSERT_TRUE(dlg->Ctrl(D::kIdSame0).UserClick());
  EXPECT_FALSE(Ticked(D::kIdSame1));
}

TEST_F(ArithmeticDialogTest, ClickOnADisabledChooserMakesTheSourceAnImageAgain) {
  // With two documents open, picking the first can be told apart from picking the last.
  auto first = Gray("YBW8Image1"), second = Gray("YBW8Image2");
  ASSERT_TRUE(dlg->Ctrl(D::kIdGrayEdit0).UserFocus());
  ASSERT_FALSE(Enabled(1284));
  // The handler is called on the dialog because the chooser is disabled and UserClick on it would
  // do nothing. The dialog first turns the source back into an image and then carries out the
  // click, so a document is chosen as well.
  dlg->OnLButtonDown(1284);  // source 0's Next
  EXPECT_TRUE(Ticked(D::kIdImage0));
  EXPECT_FALSE(Ticked(D::kIdConstant0));
  EXPECT_TRUE(Enabled(1284));
  EXPECT_EQ(dlg->Source().doc, first.doc);
  // Source 1 takes no operand under Copy: a click changes nothing there.
  dlg->OnLButtonDown(D::kIdNext1);
  EXPECT_EQ(dlg->Source1().doc, nullptr);
  EXPECT_FALSE(Enabled(D::kIdList1));
  (void)second;
}

TEST_F(ArithmeticDialogTest, RefusedCallIsRecordedBeforeTheError) {
  // The types fit and only the size of b differs, so the combination passes the dialog's own check
  // and it is the ImgOper call that fails.
  auto a = Gray("YBW8Image1", 16, 12), b = Gray("YBW8Image2", 8, 6), d = Gray("YBW8Image3", 16, 12);
  dlg->ChooseSource(a.doc);
  dlg->ChooseSource1(b.doc);
  dlg->ChooseDestination(d.doc);
  ASSERT_TRUE(dlg->SelectOperation("Subtract"));
  Execute();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().caption, "Error while performing ImgOper operation !");
  // The lines are written before the call is made, so a failing call still leaves one line in each
  // script. A combination refused during preparation leaves none.
  EXPECT_EQ(Cpp(), (Lines{"ImgOper(IMG_SUBTRACT,&YBW8Image1,&YBW8Image2,&YBW8Image3);"}));
  EXPECT_EQ(Vb().size(), 1u);
}

// ---- Convolution -------------------------------------------------------------

class ConvolutionTest : public ImageOperationsTest {
 protected:
  // The base has to run first because it provides the application the dialog is built on. The view
  // callback is replaced before Open, so that a View click only notes the kernel's text and code
  // in viewed.
  void SetUp() override {
    ImageOperationsTest::SetUp();
    dlg = std::make_unique<YAccConvolutionDlg>(*app);
    dlg->kernels.viewPredefined = [this](const std::string& text, int code) { viewed.push_back({text, code}); };
    dlg->Open();
  }
  // The dialog goes before the base is torn down because it was built on the application that the
  // base owns or reaches.
  void TearDown() override {
    dlg.reset();
    ImageOperationsTest::TearDown();
  }
  void Select(const char* text) {
    ui::Control& list = dlg->Ctrl(D::kIdPredefinedList);
    // The search starts at the top (-1) and needs the whole text to match: "Uniform" and
    // "Uniform3x3" are both in the list, and a prefix search could stop at the wrong one.
    ASSERT_TRUE(list.UserSelect(list.FindStringExact(-1, text)));
  }
  void Execute() { ASSERT_TRUE(dlg->Ctrl(D::kIdExecute).UserClick()); }
  using D = YAccConvolutionDlg;
  std::unique_ptr<YAccConvolutionDlg> dlg;
  std::vector<std::pair<std::string, int>> viewed;
};

TEST_F(ConvolutionTest, FreshUniform3x3CallsTheSizedUniformAndRecordsBothLines) {
  // The destination is deliberately smaller than the source, so the run has to resize it to 16 by
  // 12 and record that before the convolution.
  auto s = Gray("YBW8Image1"), d = Gray("YBW8Image2", 4, 4);
  dlg->ChooseSource(s.doc);
  dlg->ChooseDestination(d.doc);
  EXPECT_EQ(dlg->Ctrl(D::kIdPredefinedList).Text(), "Uniform3x3");
  EXPECT_EQ(dlg->Ctrl(D::kIdPredefinedList).ItemCount(), 27);
  Execute();
  auto expected = std::make_unique<YImageBW8>(16, 12);
  // A square kernel passes -1, converted to unsigned, as its half height. The C++ line omits that
  // argument, while the VB line writes the -1 out.
  ImgConvolUniform(s.get(), expected.get(), 1, static_cast<unsigned>(-1));
  EXPECT_TRUE(SamePixels(*d, *expected));
  EXPECT_EQ(Cpp(), (Lines{"YBW8Image2.SetSize(16, 12);", "ImgConvolUniform(&YBW8Image1,&YBW8Image2, 1);"}));
  EXPECT_EQ(Vb(),
            (Lines{"YBW8Image2.SetSize 16, 12", "OrvaMain1.Uniform YBW8Image1.Object, YBW8Image2.Object, 1, -1"}));
  EXPECT_EQ(app->MainFrame().ExecTimeBar().Name(), "ImgConvolUniform");
}

TEST_F(ConvolutionTest, GaussianRectangleAndSquare) {
  auto s = Colour("YC24Image1"), d = Colour("YC24Image2");
  dlg->ChooseSource(s.doc);
  dlg->ChooseDestination(d.doc);
  Select("Gaussian");
  EXPECT_EQ(dlg->Ctrl(D::kIdHalfWidth).Text(), "1");
  EXPECT_FALSE(dlg->Ctrl(D::kIdView).IsEnabled());
  dlg->Ctrl(D::kIdHalfWidth).UserSetText("2");
  ASSERT_TRUE(dlg->Ctrl(D::kIdRectangle).UserClick());
  dlg->Ctrl(D::kIdHalfHeight).UserSetText("4");
  Execute();
  auto expected = std::make_unique<YImageC24>(16, 12);
  ImgConvolGaussian(s.get(), expected.get(), 2, 4);
  EXPECT_TRUE(SamePixels(*d, *expected));
  // Back on Square, the half height of 4 typed earlier plays no part: the call gets 2 and -1. Both
  // images already have the same size, so neither run adds a SetSize line.
  ASSERT_TRUE(dlg->Ctrl(D::kIdSquare).UserClick());
  Execute();
  ImgConvolGaussian(s.get(), expected.get(), 2, static_cast<unsigned>(-1));
  EXPECT_TRUE(SamePixels(*d, *expected));
  EXPECT_EQ(Cpp(), (Lines{"ImgConvolGaussian(&YC24Image1,&YC24Image2, 2, 4);",
                          "ImgConvolGaussian(&YC24Image1,&YC24Image2, 2);"}));
  EXPECT_EQ(Vb(), (Lines{"OrvaMain1.Gaussian YC24Image1.Object, YC24Image2.Object, 2, 4",
                         "OrvaMain1.Gaussian YC24Image1.Object, YC24Image2.Object, 2, -1"}));
  // An emptied edit keeps the half width; it survives another kernel.
  dlg->Ctrl(D::kIdHalfWidth).UserSetText("");
  Select("SobelX");
  Select("Gaussian");
  EXPECT_EQ(dlg->Ctrl(D::kIdHalfWidth).Text(), "2");
}

TEST_F(ConvolutionTest, ViewIsOfferedPerKernelAndLocksTheControlsWhileShown) {
  // The six kernels that have no View; for all the others in the predefined list the button has to
  // be enabled.
  const std::set<std::string> noView = {"Uniform", "Gaussian", "Gradient", "Sobel", "Prewitt", "Roberts"};
  for (const PredefinedKernel& k : PredefinedKernels()) {
    Select(k.text);
    EXPECT_EQ(dlg->Ctrl(D::kIdView).IsEnabled(), noView.count(k.text) == 0) << k.text;
  }
  Select("SobelX");
  ASSERT_TRUE(dlg->Ctrl(D::kIdView).UserClick());
  // The callback gets the text and the kernel's code, which is 4 for SobelX.
  EXPECT_EQ(viewed, (std::vector<std::pair<std::string, int>>{{"SobelX", 4}}));
  for (int id : {D::kIdView, D::kIdPredefinedList, D::kIdUserList, D::kIdPredefinedRadio, D::kIdUserRadio,
                 D::kIdExecute, D::kIdNewKernel})
    EXPECT_FALSE(dlg->Ctrl(id).IsEnabled()) << id;
  // While the kernel is shown, the click is refused outright and no convolution can start. Only
  // EnableUserKernelControls(true) gives the controls back.
  EXPECT_FALSE(dlg->Ctrl(D::kIdExecute).UserClick());
  // The viewing document closes.
  dlg->EnableUserKernelControls(true);
  EXPECT_TRUE(dlg->Ctrl(D::kIdExecute).IsEnabled());
}

TEST_F(ConvolutionTest, RefusalsComeInOrder) {
  // Each step supplies just what the previous message asked for, which fixes the order of the
  // checks: source, destination, matching types, resize, and the kernel last.
  Execute();
  EXPECT_EQ(LastText(), "You must select a source 1 image !!!");
  auto s = Gray("YBW8Image1");
  auto d = Colour("YC24Image1", 4, 4);
  dlg->ChooseSource(s.doc);
  Execute();
  EXPECT_EQ(LastText(), "You must select a destination image !!!");
  dlg->ChooseDestination(d.doc);
  Execute();
  EXPECT_EQ(LastText(), "Source and destination image must be of same type !");
  EXPECT_EQ(asked.back().caption, "Error while initializing operation !");
  // The type check comes before the resize, so a destination of the wrong type keeps its 4 pixels
  // of width.
  EXPECT_EQ(d->GetWidth(), 4);
  // No user kernel chosen: refused after the resize.
  auto g = Gray("YBW8Image2", 4, 4);
  dlg->ChooseDestination(g.doc);
  ASSERT_TRUE(dlg->Ctrl(D::kIdUserRadio).UserClick());
  Execute();
  EXPECT_EQ(LastText(), "You must select a kernel for convolution !!!");
  // The kernel is checked only after the destination has been adjusted. The refused run therefore
  // leaves g resized and its SetSize line recorded.
  EXPECT_EQ(g->GetWidth(), 16);
  EXPECT_EQ(Cpp(), (Lines{"YBW8Image2.SetSize(16, 12);"}));
}

TEST_F(ConvolutionTest, SymmetricUserKernelAndItsClosedDocument) {
  auto s = Gray("YBW8Image1"), d = Gray("YBW8Image2");
  dlg->ChooseSource(s.doc);
  dlg->ChooseDestination(d.doc);
  // Makes a 3x3 kernel document from a predefined code; the braces zero the fields of the
  // specification that are not set here. The reference is good only until that document is closed.
  auto newKernel = [this](const char* name, int code) -> YAccKrnlDoc& {
    NewDocumentSpec spec{};
    spec.name = name;
    spec.kernelCode = code;
    spec.kernelWidth = spec.kernelHeight = 3;
    return NewKernelDocument(*app, spec);
  };
  YAccKrnlDoc& first = newKernel("YKernel1", 4);
  YAccKrnlDoc& second = newKernel("YKernel2", 18);
  // This flag makes the dialog call ImgConvolSymmetricKernel for the second kernel; the first
  // document is left as created.
  second.symmetric = 1;
  ui::Control& list = dlg->Ctrl(D::kIdUserList);
  // Dropping the list down fills it with the open kernel documents. Selecting an entry then also
  // ticks the user kernel radio, so no separate click is needed.
  ASSERT_TRUE(list.UserDropDown());
  ASSERT_EQ(list.ItemCount(), 2);
  ASSERT_TRUE(list.UserSelect(1));
  EXPECT_TRUE(dlg->Ctrl(D::kIdUserRadio).Check());
  EXPECT_EQ(dlg->UserKernelDoc(), &second);
  Execute();
  auto expected = std::make_unique<YImageBW8>(16, 12);
  ImgConvolSymmetricKernel(s.get(), expected.get(), &second.Kernel());
  EXPECT_TRUE(SamePixels(*d, *expected));
  // (The kernel documents recorded their own lines before.)
  EXPECT_EQ(Cpp().back(), "ImgConvolSymmetricKernel(&YBW8Image1,&YBW8Image2,&YKernel2);");
  EXPECT_EQ(Vb().back(), "OrvaMain1.ConvolSymmetric YBW8Image1.Object, YBW8Image2.Object, YKernel2.Object");
  // The chosen kernel's document closes: the last remaining one is chosen.
  ASSERT_TRUE(app->CloseDocument(second, false));
  // The list is refreshed by hand after each close. With the chosen kernel gone the dialog moves
  // to the one still open, and with none left its pointer becomes null instead of dangling.
  dlg->UpdateKernelList();
  EXPECT_EQ(dlg->UserKernelDoc(), &first);
  ASSERT_TRUE(app->CloseDocument(first, false));
  dlg->UpdateKernelList();
  EXPECT_EQ(dlg->UserKernelDoc(), nullptr);
}

// ---- Morphology -------------------------------------------------------------

class MorphologyTest : public testing::DialogTest<ImageOperationsTest, YAccMorphologyDlg> {
 protected:
  void Execute() { ASSERT_TRUE(dlg->Ctrl(D::kIdExecute).UserClick()); }
};

TEST_F(MorphologyTest, BoxDiskAndMedianCallsAndLines) {
  EXPECT_TRUE(dlg->Ctrl(D::kIdDilate).Check());
  EXPECT_TRUE(dlg->Ctrl(D::kIdSquare).Check());
  EXPECT_EQ(dlg->Ctrl(D::kIdHalfWidth).Text(), "1");
  EXPECT_EQ(dlg->Ctrl(D::kIdHalfHeight).Text(), "");
  EXPECT_TRUE(dlg->Ctrl(D::kIdHalfHeight).IsReadOnly());

  auto s = Gray("YBW8Image1"), d = Gray("YBW8Image2");
  auto expected = std::make_unique<YImageBW8>(16, 12);
  dlg->ChooseSource(s.doc);
  dlg->ChooseDestination(d.doc);
  Execute();
  // With Square the library call takes the half width alone, and the VB line adds -1 for the
  // height. The same expected image is reused below because each call writes its result over it.
  ImgDilateBox(s.get(), expected.get(), 1);
  EXPECT_TRUE(SamePixels(*d, *expected));

  ASSERT_TRUE(dlg->Ctrl(D::kIdRectangle).UserClick());
  dlg->Ctrl(D::kIdHalfWidth).UserSetText("2");
  dlg->Ctrl(D::kIdHalfHeight).UserSetText("3");
  ASSERT_TRUE(dlg->Ctrl(D::kIdErode).UserClick());
  Execute();
  ImgErodeBox(s.get(), expected.get(), 2, 3);
  EXPECT_TRUE(SamePixels(*d, *expected));

  // A disk has one size, so only the half width of 2 goes into the call and the 3 typed for the
  // rectangle is left out.
  ASSERT_TRUE(dlg->Ctrl(D::kIdCircle).UserClick());
  Execute();
  ImgErodeDisk(s.get(), expected.get(), 2);
  EXPECT_TRUE(SamePixels(*d, *expected));

  ASSERT_TRUE(dlg->Ctrl(D::kIdMedian).UserClick());
  Execute();
  ImgMedian(s.get(), expected.get());
  EXPECT_TRUE(SamePixels(*d, *expected));

  auto cs = Colour("YC24Image1"), cd = Colour("YC24Image2");
  dlg->ChooseSource(cs.doc);
  dlg->ChooseDestination(cd.doc);
  ASSERT_TRUE(dlg->Ctrl(D::kIdOpen).UserClick());
  // Median had switched the shapes off; Open makes them available again and brings back the half
  // width of 2, which is why the call below uses 2.
  ASSERT_TRUE(dlg->Ctrl(D::kIdSquare).UserClick());
  Execute();
  auto cexpected = std::make_unique<YImageC24>(16, 12);
  ImgOpenBox(cs.get(), cexpected.get(), 2);
  EXPECT_TRUE(SamePixels(*cd, *cexpected));

  // The spacing is compared too: the grey lines have a blank between the images and the colour box
  // line has none. In VB the colour box call is preceded by a SetSize for both images, which has
  // no counterpart in C++.
  EXPECT_EQ(Cpp(), (Lines{"ImgDilateBox(&YBW8Image1, &YBW8Image2, 1);", "ImgErodeBox(&YBW8Image1, &YBW8Image2, 2, 3);",
                          "ImgErodeDisk(&YBW8Image1, &YBW8Image2, 2);", "ImgMedian(&YBW8Image1, &YBW8Image2);",
                          "ImgOpenBox(&YC24Image1,&YC24Image2, 2);"}));
  EXPECT_EQ(Vb(),
            (Lines{"OrvaMain1.DilateBox YBW8Image1.Object, YBW8Image2.Object, 1, -1",
                   "OrvaMain1.ErodeBox YBW8Image1.Object, YBW8Image2.Object, 2, 3",
                   "OrvaMain1.ErodeDisk YBW8Image1.Object, YBW8Image2.Object, 2",
                   "OrvaMain1.Median YBW8Image1.Object, YBW8Image2.Object", "YC24Image1.SetSize 16, 12",
                   "YC24Image2.SetSize 16, 12", "OrvaMain1.OpenBox YC24Image1.Object, YC24Image2.Object, 2, -1"}));
}

TEST_F(MorphologyTest, ColourMedianRecordsTheCallItMakes) {
  auto s = Colour("YC24Image1"), d = Colour("YC24Image2"), expected = Colour("YC24Image3");
  dlg->ChooseSource(s.doc);
  dlg->ChooseDestination(d.doc);
  ASSERT_TRUE(dlg->Ctrl(D::kIdMedian).UserClick());
  Execute();
  // The colour median takes a third argument, YGray24. It appears in the C++ line, while the VB
  // member is called with the two images only.
  ImgMedian(s.get(), expected.get(), YGray24);
  EXPECT_TRUE(SamePixels(*d, *expected));
  EXPECT_EQ(Cpp(), (Lines{"ImgMedian(&YC24Image1, &YC24Image2, YGray24);"}));
  EXPECT_EQ(Vb(), (Lines{"OrvaMain1.Median YC24Image1.Object, YC24Image2.Object"}));
}

TEST_F(MorphologyTest, MedianEmptiesAndLocksTheSizesUntilAnotherOperation) {
  dlg->Ctrl(D::kIdHalfWidth).UserSetText("4");
  ASSERT_TRUE(dlg->Ctrl(D::kIdCircle).UserClick());
  ASSERT_TRUE(dlg->Ctrl(D::kIdMedian).UserClick());
  // A median takes no size or shape here, so both edits are emptied and locked and the shape falls
  // back to Square. The 4 is remembered, and Erode restores it at the end.
  EXPECT_EQ(dlg->Ctrl(D::kIdHalfWidth).Text(), "");
  EXPECT_EQ(dlg->Ctrl(D::kIdHalfHeight).Text(), "");
  EXPECT_TRUE(dlg->Ctrl(D::kIdHalfWidth).IsReadOnly());
  EXPECT_FALSE(dlg->Ctrl(D::kIdHalfWidthSpin).IsEnabled());
  EXPECT_TRUE(dlg->Ctrl(D::kIdSquare).Check());
  EXPECT_FALSE(dlg->Ctrl(D::kIdCircle).Check());
  for (int id : {D::kIdSquare, D::kIdRectangle, D::kIdCircle}) EXPECT_FALSE(dlg->Ctrl(id).IsEnabled());
  // UserSetText reports false on a read-only edit, just as UserClick does on a disabled button.
  EXPECT_FALSE(dlg->Ctrl(D::kIdHalfWidth).UserSetText("3"));
  ASSERT_TRUE(dlg->Ctrl(D::kIdErode).UserClick());
  EXPECT_EQ(dlg->Ctrl(D::kIdHalfWidth).Text(), "4");
  EXPECT_FALSE(dlg->Ctrl(D::kIdHalfWidth).IsReadOnly());
}

TEST_F(MorphologyTest, HalfSizesStayInTheUpDownRangeAndTypesMustMatch) {
  auto s = Gray("YBW8Image1", 8, 6), d = Gray("YBW8Image2", 8, 6);
  dlg->ChooseSource(s.doc);
  dlg->ChooseDestination(d.doc);
  // The beep counter is shared, so it is reset to count only the refused key.
  ui::ResetBeepCount();
  dlg->Ctrl(D::kIdHalfWidth).UserType("x");  // refused key: a beep, nothing typed
  EXPECT_EQ(dlg->Ctrl(D::kIdHalfWidth).Text(), "1");
  EXPECT_EQ(ui::BeepCount(), 1);
  // The typed 999999 is cut to 32767, the largest signed 16-bit value, and the cut value is what
  // gets recorded.
  dlg->Ctrl(D::kIdHalfWidth).UserSetText("999999");
  Execute();
  EXPECT_EQ(Cpp(), (Lines{"ImgDilateBox(&YBW8Image1, &YBW8Image2, 32767);"}));
  auto c = Colour("YC24Image1", 8, 6);
  dlg->ChooseDestination(c.doc);
  Execute();
  EXPECT_EQ(LastText(), "Source and destination image must be of same type !");
  EXPECT_EQ(Cpp().size(), 1u);
}

TEST_F(MorphologyTest, TopHatLeavesSameAsSourceForAnotherGreyImage) {
  // The second grey image gives the destination somewhere to go once it may no longer be the
  // source.
  auto s = Gray("YBW8Image1"), other = Gray("YBW8Image2");
  // A source without a file list: nothing to load next or before.
  EXPECT_FALSE(dlg->Ctrl(D::kIdNextFile).IsEnabled());
  EXPECT_FALSE(dlg->Ctrl(D::kIdPreviousFile).IsEnabled());
  dlg->ChooseSource(s.doc);
  EXPECT_FALSE(dlg->Ctrl(D::kIdNextFile).IsEnabled());
  ASSERT_TRUE(dlg->Ctrl(D::kIdSameAsSource).UserClick());
  EXPECT_EQ(dlg->Destination().image, s.get());
  // A top hat is the difference between the source and a filtered copy, so the dialog does not let
  // it write over its source: the box is cleared and disabled, and the destination moves to the
  // other image.
  ASSERT_TRUE(dlg->Ctrl(D::kIdWhiteTopHat).UserClick());
  EXPECT_FALSE(dlg->Ctrl(D::kIdSameAsSource).Check());
  EXPECT_FALSE(dlg->Ctrl(D::kIdSameAsSource).IsEnabled());
  EXPECT_EQ(dlg->Destination().image, other.get());
}

// ---- Equalize ---------------------------------------------------------------

TEST_F(ImageOperationsTest, EqualizeResizesTheDestinationAndRecordsEvenInPlace) {
  YAccEqualizeDlg dlg(*app);
  dlg.Open();
  auto s = Gray("YBW8Image1", 64, 48), d = Gray("YBW8Image2", 32, 24);
  dlg.ChooseSource(s.doc);
  dlg.ChooseDestination(d.doc);
  ASSERT_TRUE(dlg.Ctrl(1337).UserClick());  // record nothing but the resize
  ASSERT_TRUE(dlg.Ctrl(1432).UserClick());
  auto expected = std::make_unique<YImageBW8>(64, 48);
  ImgEqualize(s.get(), expected.get());
  EXPECT_TRUE(SamePixels(*d, *expected));
  // With recording switched off the equalize line is missing, but the resize is recorded all the
  // same.
  EXPECT_EQ(Cpp(), (Lines{"YBW8Image2.SetSize(64, 48);"}));
  ASSERT_TRUE(dlg.Ctrl(1337).UserClick());
  // Source and destination are now one image, so no resize is needed, and with recording back on
  // the call is written with the same name twice.
  dlg.ChooseDestination(s.doc);
  ASSERT_TRUE(dlg.Ctrl(1432).UserClick());
  EXPECT_EQ(Cpp().back(), "ImgEqualize(&YBW8Image1,&YBW8Image1);");
  EXPECT_EQ(Vb().back(), "OrvaMain1.Equalize YBW8Image1.Object, YBW8Image1.Object");
  EXPECT_FALSE(dlg.Ctrl(1345).IsVisible());
}

// ---- Gain and offset ----------------------------------------------------------

class GainOffsetTest : public testing::DialogTest<ImageOperationsTest, YAccGainOffsetDlg> {};

TEST_F(GainOffsetTest, TypedValuesAreClampedAndSlidersFollow) {
  EXPECT_EQ(dlg->Ctrl(D::kIdGain).Text(), "1.000");
  // The sliders hold whole numbers, a thousand times the value: a gain of 1.000 is 1000, an offset
  // of -255 is -255000 and 12.25 is 12250.
  EXPECT_EQ(dlg->Ctrl(D::kIdGainSlider).Pos(), 1000);
  EXPECT_EQ(dlg->Ctrl(D::kIdOffset).Text(), "0.0");
  // The two texts are joined, so "03" means a minimum of 0 and a maximum of 3.
  EXPECT_EQ(dlg->Ctrl(D::kIdGainMin).Text() + dlg->Ctrl(D::kIdGainMax).Text(), "03");
  EXPECT_EQ(dlg->Ctrl(D::kIdOffsetMin).Text() + "/" + dlg->Ctrl(D::kIdOffsetMax).Text(), "-255/255");
  EXPECT_TRUE(dlg->Ctrl(D::kIdPreview).Check());
  dlg->Ctrl(D::kIdGain).UserSetText("5");
  // A clamped value is written back in the edit's own format, with three decimals for the gain and
  // one for the offset. A value in range is not reformatted.
  EXPECT_EQ(dlg->Ctrl(D::kIdGain).Text(), "3.000");
  EXPECT_EQ(dlg->Ctrl(D::kIdGainSlider).Pos(), 3000);
  dlg->Ctrl(D::kIdOffset).UserSetText("-300");
  EXPECT_EQ(dlg->Ctrl(D::kIdOffset).Text(), "-255.0");
  EXPECT_EQ(dlg->Ctrl(D::kIdOffsetSlider).Pos(), -255000);
  // In range: the text stays as typed.
  dlg->Ctrl(D::kIdOffset).UserSetText("12.25");
  EXPECT_EQ(dlg->Ctrl(D::kIdOffset).Text(), "12.25");
  EXPECT_EQ(dlg->Ctrl(D::kIdOffsetSlider).Pos(), 12250);
  // Not a number: the slider's value stands.
  dlg->Ctrl(D::kIdGain).UserSetText("abc");
  // The slider still stands at 3000 from the clamped entry above, which gives the 3.0.
  EXPECT_FLOAT_EQ(dlg->Gain(), 3.0f);
}

TEST_F(GainOffsetTest, SliderUpdatesThePreviewAndExecuteRecordsAlways) {
  auto s = Gray("YBW8Image1"), d = Gray("YBW8Image2", 4, 4);
  dlg->ChooseSource(s.doc);
  // Preview is ticked from the start, so choosing a source is enough to switch it on. The document
  // is given a pointer to the dialog's own image, not a copy, so it must be taken back before the
  // dialog goes away.
  EXPECT_EQ(s.doc->GetPreviewBW8(), 1);
  EXPECT_EQ(s.doc->GetPreviewImageBW8(), &dlg->PreviewImage());
  EXPECT_EQ(dlg->PreviewImage().GetWidth(), 16);
  ASSERT_TRUE(dlg->Ctrl(D::kIdGainSlider).UserSetPos(1500));
  EXPECT_EQ(dlg->Ctrl(D::kIdGain).Text(), "1.500");
  auto expected = std::make_unique<YImageBW8>(16, 12);
  ImgGainOffset(s.get(), expected.get(), 1.5f, 0.0f);
  EXPECT_TRUE(SamePixels(dlg->PreviewImage(), *expected));
  // Moving the slider recalculates the preview only; the source's pixels and the scripts wait for
  // Execute.
  EXPECT_TRUE(Cpp().empty());

  dlg->ChooseDestination(d.doc);
  dlg->Ctrl(D::kIdOffset).UserSetText("-20");
  ASSERT_TRUE(dlg->Ctrl(D::kIdExecute).UserClick());
  ImgGainOffset(s.get(), expected.get(), 1.5f, -20.0f);
  EXPECT_TRUE(SamePixels(*d, *expected));
  // The numbers are written in the edits' formats, not as typed: "-20" becomes -20.0 and the
  // slider's 1500 becomes 1.500.
  EXPECT_EQ(Cpp(), (Lines{"YBW8Image2.SetSize(16, 12);", "ImgGainOffset(&YBW8Image1, &YBW8Image2, 1.500, -20.0);"}));
  EXPECT_EQ(Vb(), (Lines{"YBW8Image2.SetSize 16, 12",
                         "OrvaMain1.GainOffset YBW8Image1.Object, YBW8Image2.Object, 1.500, -20.0"}));
}

TEST_F(GainOffsetTest, SameAsSourceExecuteEndsThePreviewAndCloseRemovesIt) {
  auto s = Gray("YBW8Image1");
  dlg->ChooseSource(s.doc);
  ASSERT_TRUE(dlg->Ctrl(D::kIdSameAsSource).UserClick());
  ASSERT_TRUE(dlg->Ctrl(D::kIdExecute).UserClick());
  // The source now holds the result, and a preview left on would apply the same gain and offset to
  // it a second time.
  EXPECT_FALSE(dlg->Ctrl(D::kIdPreview).Check());
  EXPECT_EQ(s.doc->GetPreviewBW8(), 0);
  ASSERT_TRUE(dlg->Ctrl(D::kIdPreview).UserClick());
  EXPECT_EQ(s.doc->GetPreviewImageBW8(), &dlg->PreviewImage());
  // Escape closes like Close: the preview goes and the dialog hides.
  EXPECT_TRUE(dlg->UserPressEscape());
  EXPECT_EQ(s.doc->GetPreviewBW8(), 0);
  EXPECT_FALSE(dlg->IsShown());
}

}  // namespace
}  // namespace lumarix::frontend
