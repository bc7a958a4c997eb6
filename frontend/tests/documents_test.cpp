// Kernel, vector, coded-image and 3D documents and views: what they show,
// how they react to the user and what they record in both scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "docs/YAccCImgDoc.h"
#include "docs/YAccCImgView.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgRender3DView.h"
#include "docs/YAccImgView.h"
#include "docs/YAccImgViewTools.h"
#include "docs/YAccKrnlDoc.h"
#include "docs/YAccKrnlView.h"
#include "docs/YAccVectorDoc.h"
#include "docs/YAccVectorView.h"
#include "ClrConvert.h"
#include "YDraw.h"
#include "YUnits.h"
#include "YMatch.h"
#include "YMatrixCode.h"
#include "YMeasure.h"
#include "YShape.h"
#include "shell/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "support/ShellFixture.h"

namespace lumarix::frontend {
namespace {

using Lines = std::vector<std::string>;

// Base fixture of the document tests. It starts the application, then remembers how long both
// scripts' operation panes are, so that a test compares the lines its own actions recorded.
// Derived fixtures with their own SetUp() call this one first, because they need `app` and the
// marks.
class DocumentsTest : public testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(app->InitInstance());
    app->options.traceOption = 4;
    // Marked after InitInstance(), so whatever the start itself puts into the panes does not count
    // as recorded by the test.
    Mark();
  }
  // Remembers where both operation panes end; Added* return what came after.
  void Mark() {
    // The count takes in the pane's empty last line. Tail() relies on that and steps back by one.
    m_Cpp = app->CppScript().Operations().Lines().size();
    m_Vb = app->VbScript().Operations().Lines().size();
  }
  // Reads the pane without moving the mark, so a second call returns the earlier lines again
  // together with the new ones. Call Mark() to begin a new stretch.
  Lines AddedCpp() const { return Tail(app->CppScript().Operations().Lines(), m_Cpp); }
  Lines AddedVb() const { return Tail(app->VbScript().Operations().Lines(), m_Vb); }

  // `w` and `h` are the size of the new kernel; `fromW` and `fromH` are the size of the
  // coefficients to copy in, from a predefined table chosen by `code` or from the kernel `from`.
  // The two sizes are separate, so a test can pass a source size that does not fit.
  YAccKrnlDoc& NewKernel(const std::string& name, int code, int w, int h, YAccKrnlDoc* from = nullptr, int fromW = 0,
                         int fromH = 0) {
    NewDocumentSpec spec;
    spec.name = name;
    spec.kernelCode = code;
    spec.kernelWidth = w;
    spec.kernelHeight = h;
    spec.copyFrom = from;
    spec.copiedWidth = fromW;
    spec.copiedHeight = fromH;
    return NewKernelDocument(*app, spec);
  }

 private:
  // Example: a pane holding "a" and the empty last line gives the mark 2. After "b" is recorded it
  // holds "a", "b" and the empty line; the copy starts at index 1 and, without its trailing blank,
  // is just "b".
  static Lines Tail(Lines all, std::size_t from) {
    // The pane ends with an empty last line; the mark counted it.
    const std::size_t start = from == 0 ? 0 : from - 1;
    // The clamp covers a pane that has become shorter than the mark: the result is then empty,
    // where an unclamped start would lie past the end iterator.
    Lines out(all.begin() + static_cast<long>(std::min(start, all.size())), all.end());
    while (!out.empty() && out.back().empty()) out.pop_back();
    // Blank lines at the end are gone by now, so a recorded blank last line cannot be seen by an
    // expectation; blank lines between others are kept.
    return out;
  }
  std::size_t m_Cpp = 0, m_Vb = 0;
};

// ---- Kernel document and view ----

class KernelDocTest : public DocumentsTest {};

// Follows a new 3 by 3 kernel through the form, the open-document lists and both scripts.
// KernelCellId() takes the column first and the row second, each from 0.
TEST_F(KernelDocTest, NewKernelShowsOnesAndDefaults) {
  YAccKrnlDoc& doc = NewKernel("Kernel1", 18, 3, 3);
  YAccKrnlView& v = *doc.View();
  ui::Form& f = v.Form();
  EXPECT_EQ(doc.Title(), "Kernel1");
  EXPECT_EQ(app->openDocs.lastKernelView, &v);
  EXPECT_EQ(app->openDocs.kernels, std::vector<YAccKrnlDoc*>{&doc});
  EXPECT_EQ(app->names.counters[kCountKernels], 1);
  EXPECT_EQ(f[KernelCellId(0, 0)].Text(), "1.00");
  EXPECT_EQ(f[KernelCellId(2, 2)].Text(), "1.00");
  // Column 3 is the first one outside a kernel three cells wide. Such cells stay on the form but
  // are blank and read-only.
  EXPECT_EQ(f[KernelCellId(3, 0)].Text(), "");
  EXPECT_TRUE(f[KernelCellId(3, 0)].IsReadOnly());
  EXPECT_EQ(f[kKrnlGain].Text(), "1.000");
  EXPECT_EQ(f[kKrnlOffset].Text(), "0");
  EXPECT_EQ(f[kKrnlOutside].Text(), "0");
  EXPECT_EQ(f[kKrnlRectifier].ItemText(f[kKrnlRectifier].Sel()), "Rectify keep positive");
  // Apply waits for an edit by the user; filling the form from the kernel must not enable it.
  EXPECT_FALSE(f[kKrnlApply].IsEnabled());
  EXPECT_FALSE(v.IsChanged());
  // The expected width goes through the same dialog-unit conversion as the view, so no pixel
  // number is fixed here.
  EXPECT_EQ(v.FrameClientSize().cx, ui::DialogToPixels({0, 0, 227, 215}).right);

  // Creation lines: declaration, initialisation loop that runs as recorded.
  EXPECT_NE(app->CppScript().Declarations().Text().find("YKernel Kernel1;  // YKernel class instance"),
            std::string::npos);
  EXPECT_NE(app->VbScript().Declarations().Text().find("'Kernel1 (YKernel) YKernel Object instance"),
            std::string::npos);
  // The whole list is compared, so a default gain, offset or rectifier written to the script would
  // fail the test. The extra parentheses are needed because the commas inside the braces would
  // otherwise split the macro's arguments.
  EXPECT_EQ(AddedCpp(), (Lines{"// Initialize Kernel1", "Kernel1.SetSizeX(3);", "Kernel1.SetSizeY(3);",
                               "for( un32LoopI=0; un32LoopI<Kernel1.GetSizeX(); un32LoopI++)",
                               "  for( un32LoopJ=0; un32LoopJ<Kernel1.GetSizeY(); un32LoopJ++)",
                               "    Kernel1.SetKernelData(un32LoopI,un32LoopJ,1.f) ;"}));
  // A Basic loop includes its upper bound, hence the "- 1" that the C++ loop does not have. The
  // space after "1#" is part of the recorded line and of the comparison.
  EXPECT_EQ(AddedVb(), (Lines{"' Initialize Kernel1", "Kernel1.SizeX = 3", "Kernel1.SizeY = 3",
                              "For lngLoopI=0 To Kernel1.SizeX - 1", "  For lngLoopJ=0 To Kernel1.SizeY - 1",
                              "    Kernel1.SetKernelData lngLoopI,lngLoopJ,1# ", "  Next lngLoopJ", "Next lngLoopI"}));
  // The loop indexes are declared once per script.
  NewKernel("Kernel2", 18, 3, 3);
  const std::string decl = app->CppScript().Declarations().Text();
  // The first and the last occurrence at the same place means that the second kernel did not
  // declare the index again.
  EXPECT_EQ(decl.find("un32LoopI;"), decl.rfind("un32LoopI;"));
}

// The coefficients are products of the row 1 4 6 4 1 with itself: the corner is 1 * 1, its
// neighbour 4 * 1 and the centre 6 * 6 = 36.
TEST_F(KernelDocTest, PredefinedGaussianFiveByFive) {
  YAccKrnlDoc& doc = NewKernel("Gauss", 21, 5, 5, nullptr, 5, 5);
  ui::Form& f = doc.View()->Form();
  EXPECT_EQ(f[KernelCellId(2, 2)].Text(), "36.00");
  EXPECT_EQ(f[KernelCellId(0, 0)].Text(), "1.00");
  EXPECT_EQ(f[KernelCellId(1, 0)].Text(), "4.00");
  // The form has a grid of 7 by 7 cells, so a 5 by 5 kernel leaves columns and rows 5 and 6
  // unused. Swapping the indexes covers both strips in one pass.
  for (int i = 0; i < 7; ++i)
    for (int j = 5; j < 7; ++j) {
      EXPECT_TRUE(f[KernelCellId(i, j)].IsReadOnly());
      EXPECT_EQ(f[KernelCellId(i, j)].Text(), "");
      EXPECT_TRUE(f[KernelCellId(j, i)].IsReadOnly());
    }
  EXPECT_TRUE(f[kKrnlSymmetric].IsEnabled());
  // The script builds the same kernel: the loop's ones, then every cell that differs.
  const Lines cpp = AddedCpp();
  // The four corners are 1 and already set by the loop, which leaves 21 lines of their own. The
  // loop's own SetKernelData line is indented, so starts_with() does not count it.
  EXPECT_EQ(
      std::count_if(cpp.begin(), cpp.end(), [](const std::string& l) { return l.starts_with("Gauss.SetKernelData("); }),
      25 - 4);
  EXPECT_NE(std::find(cpp.begin(), cpp.end(), "Gauss.SetKernelData(2, 2, 36.000f);"), cpp.end());
}

TEST_F(KernelDocTest, TablesAreNotReadBeyondTheirSize) {
  // A stale source size larger than the table: cells beyond the table are 0.
  YAccKrnlDoc& doc = NewKernel("K", 4, 5, 5, nullptr, 5, 5);
  float v = -1;
  doc.Kernel().GetKernelData(0, 0, v);
  EXPECT_EQ(v, -1.0f);
  // `v` still holds -1 from the read before, so the 0 must have been stored by this call.
  doc.Kernel().GetKernelData(4, 4, v);
  EXPECT_EQ(v, 0.0f);
  // Asks the table lookup directly, without a document. Indexes count from 0, so column 7 lies
  // past seven columns, and code 29 yields 0 even for the first cell: outside a table the answer
  // is a zero coefficient, not a failure.
  EXPECT_EQ(PredefinedKernelCoefficient(22, 3, 3, nullptr), 400.0f);
  EXPECT_EQ(PredefinedKernelCoefficient(22, 7, 0, nullptr), 0.0f);
  EXPECT_EQ(PredefinedKernelCoefficient(29, 0, 0, nullptr), 0.0f);
}

// Code 0 together with `copyFrom` takes the coefficients, the gain and the rectifier from another
// open kernel. The source is changed through its Kernel(), not its form, so the copy has to read
// the kernel itself.
TEST_F(KernelDocTest, CopyOfKernelAndClosedSource) {
  YAccKrnlDoc& src = NewKernel("Src", 18, 3, 3);
  src.Kernel().SetKernelData(1, 1, 7.5f);
  src.Kernel().SetGain(0.25f);
  src.Kernel().SetRectifier(RECTIFY_ABSOLUTE);
  Mark();
  YAccKrnlDoc& copy = NewKernel("Copy", 0, 3, 3, &src, 3, 3);
  float v = 0;
  copy.Kernel().GetKernelData(1, 1, v);
  EXPECT_EQ(v, 7.5f);
  EXPECT_EQ(copy.Kernel().GetGain(), 0.25f);
  EXPECT_EQ(copy.View()->Form()[kKrnlRectifier].Sel(), RECTIFY_ABSOLUTE);
  const Lines cpp = AddedCpp();
  EXPECT_NE(std::find(cpp.begin(), cpp.end(), "Copy.SetKernelData(1, 1, 7.500f);"), cpp.end());
  EXPECT_NE(std::find(cpp.begin(), cpp.end(), "Copy.SetRectifier(RECTIFY_ABSOLUTE);"), cpp.end());

  // A source closed since it was chosen is no source (all coefficients 0).
  int notified = 0;
  // The hook refers to the local counter, which is why the test clears it at the end: a kernel
  // closed later, when the fixture goes down, would otherwise write to a variable that no longer
  // exists.
  app->hooks.onKernelListChanged = [&] { ++notified; };
  app->CloseDocument(src, false);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(app->openDocs.kernels, std::vector<YAccKrnlDoc*>{&copy});
  // The source is passed as a stale address. It has to be looked up among the open kernels before
  // anything is read through it; as it is not there, the new kernel gets zeros and the default
  // gain of 1.
  YAccKrnlDoc& orphan = NewKernel("Orphan", 0, 3, 3, &src, 3, 3);
  orphan.Kernel().GetKernelData(1, 1, v);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(orphan.Kernel().GetGain(), 1.0f);
  app->hooks.onKernelListChanged = nullptr;
}

// Mirroring swaps column and row. In a kernel of 3 by 5 the cell (0, 4) would have its mirror at
// (4, 0), outside the kernel, so the box is offered for square kernels.
TEST_F(KernelDocTest, NonSquareKernelDisablesSymmetric) {
  YAccKrnlDoc& doc = NewKernel("K", 18, 3, 5);
  EXPECT_FALSE(doc.View()->Form()[kKrnlSymmetric].IsEnabled());
  EXPECT_EQ(doc.View()->Form()[kKrnlWidthLabel].Text(), "3");
  EXPECT_EQ(doc.View()->Form()[kKrnlHeightLabel].Text(), "5");
}

// With the box ticked, an edit at (i, j) is copied to (j, i) as the text that was typed: "2"
// arrives as "2", not as "2.00". The two decimals come back with Apply.
TEST_F(KernelDocTest, SymmetricMirrorsOffDiagonalCells) {
  YAccKrnlDoc& doc = NewKernel("K", 18, 3, 3);
  ui::Form& f = doc.View()->Form();
  ASSERT_TRUE(f[kKrnlSymmetric].UserClick());
  EXPECT_TRUE(f[kKrnlApply].IsEnabled());
  ASSERT_TRUE(f[KernelCellId(2, 0)].UserSetText("2"));
  EXPECT_EQ(f[KernelCellId(0, 2)].Text(), "2");
  ASSERT_TRUE(f[KernelCellId(1, 1)].UserSetText("5"));  // diagonal: nothing copied
  EXPECT_EQ(f[KernelCellId(1, 0)].Text(), "1.00");
  ASSERT_TRUE(f[KernelCellId(1, 0)].UserSetText("3"));  // the guard is ready again
  EXPECT_EQ(f[KernelCellId(0, 1)].Text(), "3");
  // Ticking the box mirrors the part above the diagonal below it.
  f[kKrnlSymmetric].UserClick();
  // The click before this line unticked the box, so the 9 stays in its own cell (column 2, row 1)
  // until the box is ticked again and its mirror takes it over.
  f[KernelCellId(2, 1)].UserSetText("9");
  EXPECT_EQ(f[KernelCellId(1, 2)].Text(), "1.00");
  f[kKrnlSymmetric].UserClick();
  EXPECT_EQ(f[KernelCellId(1, 2)].Text(), "9");
  // The document learns the state of the box at Apply, not at the click.
  f[kKrnlApply].UserClick();
  EXPECT_EQ(doc.symmetric, 1);
  // Typed characters: digits, one point, one minus.
  ui::Control& cell = f[KernelCellId(0, 0)];
  cell.UserSetText("");
  // UserType() sends one character at a time through the cell's filter. Of "-1.5x.2" the "x" is
  // dropped, and so is the second point; the "2" after it still counts, which gives "-1.52".
  cell.UserType("-1.5x.2");
  EXPECT_EQ(cell.Text(), "-1.52");
}

// Apply compares the values in the fields with those of the kernel, not whether a field was
// touched. Typing the value that is already there therefore enables the button but records
// nothing.
TEST_F(KernelDocTest, ApplyRecordsOnlyWhatChanged) {
  YAccKrnlDoc& doc = NewKernel("K", 18, 3, 3);
  ui::Form& f = doc.View()->Form();
  Mark();
  // Nothing changed: nothing recorded, Apply disabled.
  f[kKrnlOffset].UserSetText("0");
  EXPECT_TRUE(f[kKrnlApply].IsEnabled());
  f[kKrnlApply].UserClick();
  EXPECT_TRUE(AddedCpp().empty());
  EXPECT_TRUE(AddedVb().empty());
  EXPECT_FALSE(f[kKrnlApply].IsEnabled());

  f[KernelCellId(1, 2)].UserSetText("2");
  // UserSetText() puts the text in as a whole, past the filter for typed characters, which is how
  // something that is no number gets into a cell.
  f[KernelCellId(0, 0)].UserSetText("abc");  // not a number: unchanged, not recorded
  f[kKrnlApply].UserClick();
  EXPECT_EQ(AddedCpp(), Lines{"K.SetKernelData(1, 2, 2.000f);"});
  EXPECT_EQ(AddedVb(), Lines{"K.SetKernelData 1, 2, 2.000#"});
  // Apply writes the fields anew from the kernel: cells show two decimals, while the scripts get
  // three.
  EXPECT_EQ(f[KernelCellId(1, 2)].Text(), "2.00");
  float v = 0;
  doc.Kernel().GetKernelData(1, 2, v);
  EXPECT_EQ(v, 2.0f);
  doc.Kernel().GetKernelData(0, 0, v);
  EXPECT_EQ(v, 1.0f);

  Mark();
  f[kKrnlGain].UserSetText("0.5");
  f[kKrnlOffset].UserSetText("128");
  f[kKrnlOutside].UserSetText("7");
  // The position in the list doubles as the rectifier's enum value; the copy test above compares
  // Sel() with RECTIFY_ABSOLUTE in the same way. Reordering the list's items would change what a
  // kernel does.
  f[kKrnlRectifier].UserSelect(3);
  f[kKrnlApply].UserClick();
  // The lines come in a fixed order, gain, offset, outside value, rectifier, whatever field was
  // edited first.
  EXPECT_EQ(AddedCpp(), (Lines{"K.SetGain(0.500f);", "K.SetOffset(128);", "K.SetOutsideValue(7);",
                               "K.SetRectifier(RECTIFY_ABSOLUTE);"}));
  EXPECT_EQ(AddedVb(),
            (Lines{"K.Gain = 0.500#", "K.Offset = 128#", "K.OutsideValue = 7#", "K.Rectifier = yImgRectifyAbsolute"}));
  EXPECT_EQ(f[kKrnlGain].Text(), "0.500");
  EXPECT_EQ(doc.Kernel().GetRectifier(), RECTIFY_ABSOLUTE);
}

}  // namespace
}  // namespace lumarix::frontend

// ---- Vector document and view ----
namespace lumarix::frontend {
namespace {

// Fixture for vector documents. Tests put elements straight into the library vector that belongs
// to the document's type (`bw8`, `c24`, `peaks` and so on) and then call UpdateTitle(), which
// brings the title and the list up to date.
class VectorTest : public DocumentsTest {
 protected:
  YAccVectorDoc& NewVector(const std::string& name, int type) {
    NewDocumentSpec spec;
    spec.name = name;
    spec.vectorType = type;
    return NewVectorDocument(*app, spec);
  }
  // A view whose list shows exactly `rows` whole rows.
  static void SizeForRows(YAccVectorView& v, int rows) {
    // Turns the list's page count round: 13 fixed pixels, the header and the wanted rows. The
    // assertion below reports a changed layout here instead of as puzzling scroll positions later;
    // on failure it leaves this helper, not the calling test.
    const int h = 10 + 2 + YAccVectorDataList::HeaderHeight() + rows * YAccVectorDataList::RowHeight() + 1;
    v.Geometry().SetClientSize(v, 500, h);
    ASSERT_EQ(v.List().CountPerPage(), rows);
  }
  // One column of the rows the list holds at the moment, which is about a page and not the whole
  // vector. at() throws if a row has fewer cells than asked for.
  static std::vector<std::string> Column(const YAccVectorDataList& l, std::size_t c) {
    std::vector<std::string> out;
    for (const auto& r : l.Rows()) out.push_back(r.at(c));
    return out;
  }
  static COLORREF Pixel(HDC dc, int x, int y) { return GetPixel(dc, x, y); }
};

// Titles, counters, declarations and the list of open vectors through creation and closing. The
// declaration comments differ in wording and spacing between the types, so each is compared as its
// script has it.
TEST_F(VectorTest, TitleAndDeclarations) {
  int changed = 0;
  app->hooks.onVectorListChanged = [&] { ++changed; };
  YAccVectorDoc& doc = NewVector("Hist1", kVectorHistogram);
  EXPECT_EQ(doc.Title(), "Hist1 (0 elements)");
  EXPECT_EQ(app->openDocs.vectors, std::vector<YAccVectorDoc*>{&doc});
  EXPECT_EQ(app->names.counters[kCountVectors], 1);
  EXPECT_EQ(app->openDocs.lastVectorView, doc.View());
  EXPECT_NE(
      app->CppScript().Declarations().Text().find("YBW8HistogramVector Hist1;  // YBW8HistogramVector class instance"),
      std::string::npos);
  EXPECT_NE(
      app->VbScript().Declarations().Text().find("'Hist1 (YBW8HistogramVector) YBW8HistogramVector object instance"),
      std::string::npos);
  doc.histogram.SetMaxElements(256);
  doc.histogram.SetNumElements(256);
  doc.UpdateTitle();
  EXPECT_EQ(doc.Title(), "Hist1 (256 elements)");
  YAccVectorDoc& p = NewVector("P", kVectorPath);
  EXPECT_NE(app->VbScript().Declarations().Text().find("'P (YPathVector) YPathVector  instance"), std::string::npos);
  app->CloseDocument(doc, false);
  // The hook was set before both documents were made and still counted one call: making a vector
  // this way does not report a changed list, closing one does.
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(app->openDocs.vectors, std::vector<YAccVectorDoc*>{&p});
  // `p` was made last, so its view was the last one already; closing the older document must leave
  // it alone. Closing `p` as well leaves no vector view to point to.
  EXPECT_EQ(app->openDocs.lastVectorView, p.View());
  app->CloseDocument(p, false);
  EXPECT_EQ(app->openDocs.lastVectorView, nullptr);
  app->hooks.onVectorListChanged = nullptr;
}

// The rule under test: the first index stays between 0 and the element count less one page, here
// 1000 - 20 = 980, whichever key or scroll code asks for more.
TEST_F(VectorTest, ScrollingStaysInsideTheVector) {
  YAccVectorDoc& doc = NewVector("V", kVectorBW16);
  YAccVectorView& v = *doc.View();
  SizeForRows(v, 20);
  for (unsigned i = 0; i < 1000; ++i) doc.bw16.AddElement(static_cast<unsigned short>(i * 3));
  doc.UpdateTitle();
  YAccVectorDataList& l = v.List();
  EXPECT_EQ(l.Rows().size(), 22u);  // a page, the partly shown row and one more
  v.OnKey({ui::KeyEvent::Down, kVkEnd});
  EXPECT_EQ(l.FirstIndex(), 980u);
  EXPECT_EQ(Column(l, 0).front(), "980");
  EXPECT_EQ(Column(l, 0).back(), "999");
  EXPECT_EQ(Column(l, 1).back(), "2997");
  // The bar's maximum is the last element's index, 999, while the greatest position is 980: the
  // page of 20 that begins there ends on element 999.
  EXPECT_EQ(l.Scroll().max, 999);
  EXPECT_EQ(l.Scroll().pos, 980);
  // Each row starts at `start`, sends one code and expects `first`. A page down from 975 would
  // give 995 and is held at 980; a page up from 15 would give -5, which must become 0 and not a
  // huge unsigned index. `pos` matters for the two thumb codes.
  const struct {
    int start, code, pos;
    unsigned first;
  } cases[] = {
      {975, kSbPageDown, 0, 980},   {980, kSbPageDown, 0, 980},      {980, kSbLineDown, 0, 980},
      {15, kSbPageUp, 0, 0},        {25, kSbPageUp, 0, 5},           {0, kSbLineUp, 0, 0},
      {0, kSbThumbTrack, 990, 980}, {0, kSbThumbPosition, 500, 500}, {10, 8 /* end scroll */, 0, 10},
  };
  for (const auto& c : cases) {
    // The start is set on the list itself, but the step under test goes through the view, so the
    // view's forwarding to its list is checked too.
    l.OnVScroll(kSbThumbPosition, c.start);
    v.OnScroll(ui::kSbVert, c.code, c.pos);
    EXPECT_EQ(l.FirstIndex(), c.first) << c.start << " " << c.code;
  }
  v.OnKey({ui::KeyEvent::Down, kVkHome});
  EXPECT_EQ(l.FirstIndex(), 0u);
  v.OnKey({ui::KeyEvent::Down, kVkDown});
  v.OnKey({ui::KeyEvent::Down, kVkNext});
  // One line down from 0 gives 1, and a page of 20 more gives 21.
  EXPECT_EQ(l.FirstIndex(), 21u);

  // Fewer elements than a page: everything shows and nothing moves.
  YAccVectorDoc& small = NewVector("S", kVectorBW8);
  SizeForRows(*small.View(), 20);
  for (int i = 0; i < 5; ++i) small.bw8.AddElement(static_cast<unsigned char>(i));
  small.UpdateTitle();
  // Five elements less a page of 20 is negative, so the greatest first index has to be 0 and not
  // the difference.
  for (int key : {kVkEnd, kVkNext, kVkDown, kVkPrior}) small.View()->OnKey({ui::KeyEvent::Down, key});
  small.View()->OnScroll(ui::kSbVert, kSbThumbTrack, 4);
  EXPECT_EQ(small.View()->List().FirstIndex(), 0u);
  EXPECT_EQ(Column(small.View()->List(), 0), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
}

// What a row holds for each kind of element. The first column is the element's index; the others
// follow the columns' order, which need not be the order of the fields in the library's struct.
TEST_F(VectorTest, ElementColumns) {
  YAccVectorDoc& colour = NewVector("C", kVectorC24);
  YC24 c;
  // The bytes are shown from the last to the first: b[2] = 30 comes right after the index and b[0]
  // = 10 at the end.
  c.b[0] = 10, c.b[1] = 20, c.b[2] = 30;
  colour.c24.AddElement(c);
  colour.UpdateTitle();
  const YAccVectorDataList& cl = colour.View()->List();
  EXPECT_EQ(cl.Rows().at(0), (std::vector<std::string>{"0", "30", "20", "10"}));
  EXPECT_EQ(cl.TotalWidth(), 250 + kVScrollWidth);

  YAccVectorDoc& peaks = NewVector("Pk", kVectorPeaks);
  // The centre is the third field of the peak but the last column. The float nearest to 12.345
  // lies slightly above it, so two decimals give 12.35.
  peaks.peaks.AddElement(YPeak{3, 7, 12.345f, -4, 20});
  peaks.UpdateTitle();
  EXPECT_EQ(peaks.View()->List().Rows().at(0), (std::vector<std::string>{"0", "3", "7", "-4", "20", "12.35"}));
  EXPECT_EQ(peaks.View()->List().Columns().back().title, "Center");
  EXPECT_EQ(peaks.View()->List().TotalWidth(), 390 + kVScrollWidth);

  YAccVectorDoc& grey = NewVector("G", kVectorBW8Path);
  grey.bw8Path.AddElement(YBW8Path{-2, 5, 200, 0});
  grey.bw8Path.AddElement(YBW8Path{4, 1, 6, 0});
  grey.UpdateTitle();
  grey.SetFreemanCodes(1);
  // Held by reference, so the same list is seen before and after the switch. SetFreemanCodes()
  // changes the heading of column 3 at once, without another UpdateTitle().
  const YAccVectorDataList& gl = grey.View()->List();
  EXPECT_EQ(gl.Columns().at(3).title, "Freeman");
  EXPECT_EQ(gl.Rows().at(0), (std::vector<std::string>{"0", "-2", "5", "200"}));
  EXPECT_EQ(gl.Rows().at(1), (std::vector<std::string>{"1", "4", "1", "6"}));
  grey.SetFreemanCodes(0);
  EXPECT_EQ(gl.Columns().at(3).title, "Gray Level");
  EXPECT_EQ(gl.Columns().size(), 4u);
}

// A path has nothing to plot, so its view is the list alone. A value vector has a graph and a list
// that can each be hidden, with one rule: at least one of them stays.
TEST_F(VectorTest, PanelsOfPathAndValueVectors) {
  YAccVectorDoc& path = NewVector("P", kVectorPath);
  YAccVectorView& pv = *path.View();
  EXPECT_FALSE(pv.GraphShown());
  EXPECT_TRUE(pv.DataShown());
  const ui::CmdUI graph = ui::UpdateCommand({&pv.commands}, kCmdViewGraph);
  EXPECT_FALSE(graph.enabled);
  EXPECT_EQ(graph.checked, 0);
  // A frame with just the list is as wide as the list, one more scroll bar and 10 pixels, the same
  // sum as for the value vector below. The path's columns take 180, and the list's own width
  // includes the other scroll bar.
  EXPECT_EQ(pv.Geometry().Frame().right - pv.Geometry().Frame().left, 180 + 2 * kVScrollWidth + 10);
  EXPECT_EQ(pv.Geometry().Frame().bottom - pv.Geometry().Frame().top, 200);
  ui::RouteCommand({&pv.commands}, kCmdViewData);  // the list cannot be hidden
  EXPECT_TRUE(pv.DataShown());
  ui::RouteCommand({&pv.commands}, kCmdViewGraph);
  EXPECT_FALSE(pv.GraphShown());

  YAccVectorDoc& values = NewVector("V", kVectorBW8);
  YAccVectorView& v = *values.View();
  v.Geometry().SetFrame(v, {40, 30, 540, 330});
  ASSERT_TRUE(v.GraphShown());
  EXPECT_EQ(ui::UpdateCommand({&v.commands}, kCmdViewGraph).checked, 1);
  // Hiding the graph keeps the right edge at 540 and moves the left edge in, so the list stays
  // where it was on the screen.
  ui::RouteCommand({&v.commands}, kCmdViewGraph);
  EXPECT_FALSE(v.GraphShown());
  const RECT narrow = v.Geometry().Frame();
  EXPECT_EQ(narrow.right, 540);
  EXPECT_EQ(narrow.left, 540 - kVScrollWidth - v.List().TotalWidth() - 10);
  // The narrow frame is moved before the graph comes back. Width and height return to 500 and 300,
  // but the top stays at the new 50: the size is remembered, not the old place.
  v.Geometry().SetFrame(v, {100, 50, 100 + narrow.right - narrow.left, 50 + narrow.bottom - narrow.top});
  ui::RouteCommand({&v.commands}, kCmdViewGraph);
  const RECT back = v.Geometry().Frame();
  EXPECT_EQ(back.right - back.left, 500);
  EXPECT_EQ(back.bottom - back.top, 300);
  EXPECT_EQ(back.top, 50);
  // Graph only, then both again.
  ui::RouteCommand({&v.commands}, kCmdViewData);
  EXPECT_FALSE(v.DataShown());
  // Without the list the frame loses exactly the part that a frame with just the list would take.
  EXPECT_EQ(v.Geometry().Frame().right - v.Geometry().Frame().left, 500 - kVScrollWidth - v.List().TotalWidth() - 10);
  ui::RouteCommand({&v.commands}, kCmdViewGraph);  // never neither panel
  EXPECT_TRUE(v.GraphShown());
  ui::RouteCommand({&v.commands}, kCmdViewData);
  EXPECT_TRUE(v.DataShown());
  EXPECT_EQ(v.Geometry().Frame().right - v.Geometry().Frame().left, 500);

  // (-1, -1) is how Windows reports a context menu asked for by the keyboard. There is no mouse
  // position then, so the menu opens at a fixed place near the corner.
  v.OnContextMenu({-1, -1});
  EXPECT_EQ(v.ContextMenuAt()->x, 5);
  v.OnMouse({ui::MouseEvent::RightUp, {30, 40}});
  EXPECT_EQ(v.ContextMenuAt()->y, 40);
  EXPECT_EQ(v.ContextMenu().At(0).popup->At(1).text, "View &Data");
}

// Renders the view into memory, looks for colours where the graph, the data panel and the list
// should be, and then prints at the same size and expects the same bytes.
TEST_F(VectorTest, DrawsGraphAndListAndPrintsTheSame) {
  YAccVectorDoc& doc = NewVector("V", kVectorBW8);
  YAccVectorView& v = *doc.View();
  for (int i = 0; i < 100; ++i) doc.bw8.AddElement(static_cast<unsigned char>(i * 2));
  doc.UpdateTitle();
  HDC dc = v.Render(true);
  ASSERT_NE(dc, nullptr);
  const int w = v.Width(), h = v.Height(), lw = v.List().TotalWidth();
  // The graph's width is what the list and the 10 pixels beside it leave over.
  const int gw = w - lw - 10;
  int red = 0, white = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < gw; ++x) {
      const COLORREF c = Pixel(dc, x, y);
      red += c == RGB(255, 0, 0);
      white += c == RGB(255, 255, 255);
    }
  // Loose bounds on purpose of scale: a curve must be there and the background must cover more
  // than half, but the exact pixels of the curve are not fixed.
  EXPECT_GT(red, 50);                                // the curve
  EXPECT_GT(white, gw * h / 2);                      // the background
  EXPECT_EQ(Pixel(dc, gw + 2, h / 2), kButtonFace);  // the data panel
  EXPECT_EQ(Pixel(dc, w - 3, 2), kButtonFace);
  const RECT lr = v.List().Rect();
  EXPECT_EQ(Pixel(dc, lr.left + 3, lr.top + 2), kButtonFace);  // header
  int dark = 0;
  // Starts below the header and leaves out one pixel on each side, so neither the header's text
  // nor the list's edge counts as a value.
  for (int y = lr.top + YAccVectorDataList::HeaderHeight() + 1; y < lr.bottom - 1; ++y)
    for (int x = lr.left + 1; x < lr.right - 1; ++x) dark += Pixel(dc, x, y) == RGB(0, 0, 0);
  EXPECT_GT(dark, 20);  // the values' text

  // As large as the view, so that printing has no reason to scale and the two rasters can be
  // compared byte by byte.
  HDC printer = platform::CreateRasterDC(w, h);
  v.Print(printer, w, h);
  int bw = 0, bh = 0, stride = 0, bpp = 0, pw = 0, ph = 0, ps = 0, pb = 0;
  const unsigned char* screen = platform::RasterBits(dc, &bw, &bh, &stride, &bpp);
  const unsigned char* paper = platform::RasterBits(printer, &pw, &ph, &ps, &pb);
  ASSERT_EQ(bw, pw);
  ASSERT_EQ(bh, ph);
  EXPECT_EQ(std::vector<unsigned char>(screen, screen + stride * bh),
            std::vector<unsigned char>(paper, paper + ps * ph));
  // The test made this device context and frees it; the one from Render() is left to the view.
  DeleteDC(printer);
  int printed = 0;
  // The view hands printing to whoever set this callback and passes the command's id along, so the
  // receiver can tell which of its printing commands was chosen.
  v.onPrint = [&](YAccVectorView&, int id) { printed = id; };
  ui::RouteCommand({&v.commands}, kCmdPrintPreview);
  EXPECT_EQ(printed, kCmdPrintPreview);
}

}  // namespace
}  // namespace lumarix::frontend

// ---- Coded-image document and view ----
namespace lumarix::frontend {
namespace {

// The image documents and blob tools as a log of what was asked.
class FakeLinks : public CodedImageLinks {
 public:
  // A made-up address that serves as the document's identity. It may be compared and passed around
  // but not followed, as no image document lies behind it. Just the address of `m_Token` is used,
  // so its later initialisation does not matter.
  YAccImgDoc* const doc = reinterpret_cast<YAccImgDoc*>(&m_Token);
  // Setting this to null plays the closing of the source document: from then on no image finds a
  // document.
  const YGenericROI* openImage = nullptr;  // the image the document holds
  BlobToolStatistics stats;
  std::vector<std::string> log;

  // A null image has no document, even when `openImage` is null too; without the first test the
  // two nulls would match and return `doc`.
  YAccImgDoc* FindImageDocOfImage(const YGenericROI* image) override {
    return image && image == openImage ? doc : nullptr;
  }
  std::string FileName(YAccImgDoc&) override { return "parts.bmp"; }
  std::string ImageName(YAccImgDoc&) override { return "Image1"; }
  void AttachCodedImage(YAccImgDoc&, YCodedImage*, YAccCImgView*) override { log.push_back("attach"); }
  void DetachCodedImage(YAccImgDoc&) override { log.push_back("detach"); }
  void SetDrawObjects(YAccImgDoc&) override { log.push_back("draw objects"); }
  void SetObjectsDisplay(YAccImgDoc&, int on) override { log.push_back("display " + std::to_string(on)); }
  void RefreshViews(YAccImgDoc&) override { log.push_back("refresh"); }
  BlobToolStatistics ToolStatistics(int) override { return stats; }
  YAccImgDoc* ToolSourceDocument(int) override { return openImage ? doc : nullptr; }
  bool HoldsImage(YAccImgDoc&, const YGenericROI* image) override { return image == openImage; }

 private:
  int m_Token = 0;
};

// Fixture for coded-image documents over a small picture with three known blobs and the logging
// links above. Columns and rows appear once a test calls SetObjectTool().
class CodedImageTest : public DocumentsTest {
 protected:
  void SetUp() override {
    DocumentsTest::SetUp();
    app->links.codedImages = &links;
    const char* rows[] = {"..........", ".##...#..#", ".##...#...", ".##.......", ".........."};
    image.SetSize(10, 5);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 10; ++x) image.SetPixel(rows[y][x] == '#' ? 255 : 0, x, y);
    links.openImage = &image;
  }
  // The documents go before the base fixture and before the members `links` and `image`, because
  // closing one still detaches through the links. The loop ends because CloseDocument() takes each
  // document off the list.
  void TearDown() override {
    while (!app->openDocs.codedImages.empty()) app->CloseDocument(*app->openDocs.codedImages.back(), false);
    DocumentsTest::TearDown();
  }
  // A document over the image's three objects (blobs of 6, 2 and 1 pixels)
  // analysed for the given features.
  YAccCImgDoc& Analysed(std::initializer_list<short> features) {
    auto coded = std::make_unique<YCodedImage>();
    coded->SetThreshold(100);
    // EXPECT and not ASSERT, because ASSERT macros return without a value and this function has to
    // return a reference.
    EXPECT_EQ(ObjBuildObjects(&image, coded.get()), 0);
    // The library call takes ten features one by one. Slots not given stay 0, and the list passed
    // in may hold at most ten.
    short f[10] = {};
    std::copy(features.begin(), features.end(), f);
    EXPECT_EQ(ObjAnalyseObjects(coded.get(), f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]), 0);
    NewDocumentSpec spec;
    spec.name = "Blobs1";
    YAccCImgDoc& doc = NewCodedImageDocument(*app, spec.name);
    // The document owns the coded image from here on; tests reach it through CodedImage(). Its
    // feature columns are not built yet, which is left to SetObjectTool().
    doc.SetCodedImage(std::move(coded));
    return doc;
  }
  static std::vector<std::string> Headers(YAccCImgView& v) {
    std::vector<std::string> out;
    for (const auto& c : v.List().Grid().columns) out.push_back(c.title);
    return out;
  }
  static std::vector<std::string> ColumnOf(YAccCImgView& v, std::size_t c) {
    std::vector<std::string> out;
    for (const auto& r : v.List().Grid().cells) out.push_back(r.at(c));
    return out;
  }

  FakeLinks links;
  YImageBW8 image;
};

TEST_F(CodedImageTest, ColumnsRowsAndTitle) {
  YAccCImgDoc& doc = Analysed({OBJ_AREA, OBJ_GRAVITY_CENTER_X});
  YAccCImgView& v = *doc.View();
  // Before a tool is set, the view shows its three fixed columns and the title is still the plain
  // name.
  EXPECT_EQ(Headers(v), (std::vector<std::string>{"Num", "Class", "Nb Runs"}));
  EXPECT_EQ(doc.Title(), "Blobs1");
  EXPECT_EQ(app->openDocs.lastCodedImageView, &v);
  EXPECT_EQ(app->openDocs.codedImages, std::vector<YAccCImgDoc*>{&doc});
  EXPECT_EQ(app->names.counters[kCountCodedImages], 1);
  // The smallest blob is not selected.
  YCodedImage& c = *doc.CodedImage();
  ASSERT_EQ(c.GetNumObjects(), 3);
  // The start value is larger than any blob of this 10 by 5 picture, so the first object replaces
  // it. The blob is searched by area because the test does not rely on the order of the library's
  // numbering.
  int smallest = -1, area = 1 << 30;
  for (YListItem* it = c.GetFirstObjPtr(); it; it = c.GetNextObjPtr(it)) {
    int a = 0;
    c.GetObjectFeature(OBJ_AREA, it, a);
    if (a < area) area = a, smallest = c.GetObjDataPtr(it)->m_n32ObjNum;
  }
  c.UnselectObject(smallest);
  doc.SetObjectTool(4);
  EXPECT_EQ(doc.ToolIndex(), 4);
  EXPECT_EQ(Headers(v), (std::vector<std::string>{"Num", "Class", "Nb Runs", "  Area  ", "Gravity Center X"}));
  // One entry per column: the three fixed columns hold 0, since no feature stands behind them, and
  // the two others a number of their own.
  EXPECT_EQ(v.ColumnMap(), (std::vector<int>{0, 0, 0, 3, 5}));
  // The list shows selected objects only: two of three after the smallest was unselected, which
  // the title gives as "2/3 objects".
  EXPECT_EQ(v.List().Grid().RowCount(), 2);
  EXPECT_EQ(doc.Title(), "2/3 objects");
  const std::vector<std::string> areas = ColumnOf(v, 3);
  EXPECT_NE(std::find(areas.begin(), areas.end(), "6"), areas.end());
  const std::vector<std::string> centres = ColumnOf(v, 4);
  for (const std::string& g : centres) EXPECT_EQ(g.size(), 6u) << g;  // "%6.2f"
  // The blob of 6 pixels covers columns 1 and 2, so its centre is (1 + 2) / 2 = 1.50, padded to
  // six characters.
  EXPECT_NE(std::find(centres.begin(), centres.end(), "  1.50"), centres.end());
  // The source image's document draws the objects.
  EXPECT_EQ(doc.SourceDocument(), links.doc);
  // The entire log is compared: setting the tool attached the coded image once and asked for no
  // redraw.
  EXPECT_EQ(links.log, std::vector<std::string>{"attach"});
  // Clicks and keys in the list redraw the source image.
  v.List().UserGridClick(0, 1, false);
  v.List().UserKey(kVkDown);
  EXPECT_EQ(std::count(links.log.begin(), links.log.end(), "refresh"), 2);
  app->CloseDocument(doc);  // never asks to save
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(links.log.back(), "detach");
  EXPECT_EQ(app->openDocs.lastCodedImageView, nullptr);
}

// Being computed is not enough to get a column. The number of runs is there already as the fixed
// "Nb Runs", and the two limit-angle features have no column in this list, so the area alone is
// added.
TEST_F(CodedImageTest, FeaturesWithoutColumns) {
  YAccCImgDoc& doc = Analysed({OBJ_RUNS_NUMBER, OBJ_AREA, OBJ_LIMIT_ANGLED_CENTER_X, OBJ_LIMIT_ANGLED_WIDTH});
  doc.SetObjectTool(0);
  EXPECT_EQ(Headers(*doc.View()), (std::vector<std::string>{"Num", "Class", "Nb Runs", "  Area  "}));
}

TEST_F(CodedImageTest, ColumnClicksToggleTheSort) {
  YAccCImgDoc& doc = Analysed({OBJ_AREA});
  doc.SetObjectTool(0);
  YAccCImgView& v = *doc.View();
  auto areas = [&] {
    std::vector<int> out;
    for (const std::string& s : ColumnOf(v, 3)) out.push_back(std::stoi(s));
    return out;
  };
  v.List().UserColumnClick(3);
  EXPECT_EQ(v.SortDescending(), 1);
  std::vector<int> a = areas();
  // Sorted when read from the back means descending, which is what the first click gives; the
  // second click turns it round.
  EXPECT_TRUE(std::is_sorted(a.rbegin(), a.rend()));
  v.List().UserColumnClick(3);
  EXPECT_EQ(v.SortDescending(), 0);
  a = areas();
  EXPECT_TRUE(std::is_sorted(a.begin(), a.end()));
  // The view keeps one direction flag for all its columns. It is 0 after these two clicks, and the
  // click on column 1 below sets it to 1 although that sort is refused.
  v.List().UserColumnClick(0);
  v.List().UserColumnClick(2);
  EXPECT_EQ(v.SortDescending(), 0);
  EXPECT_TRUE(asked.empty());
  // Column 1 sorts by the class feature, which was not computed: the
  // library's refusal is shown.
  v.List().UserColumnClick(1);
  EXPECT_EQ(v.SortDescending(), 1);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "Error while performing ObjSortObjectsUsingFeature operation !");
  EXPECT_EQ(asked[0].style, platform::kMbOk | platform::kMbIconError);
  EXPECT_FALSE(asked[0].text.empty());
  // A refused sort must leave the rows in place.
  EXPECT_EQ(v.List().Grid().RowCount(), 3);
}

// The statistics are filled in before the document gets its tool, because SetObjectTool() is what
// reads them and builds the rows.
TEST_F(CodedImageTest, StatisticsRows) {
  links.stats.exist = true;
  links.stats.average = links.stats.range = true;
  links.stats.features[OBJ_AREA].averageValid = true;
  links.stats.features[OBJ_AREA].average = 12345.678f;
  links.stats.features[OBJ_AREA].minimumValid = true;
  links.stats.features[OBJ_AREA].minimum = 2;
  YAccCImgDoc& doc = Analysed({OBJ_AREA});
  doc.SetObjectTool(0);
  YAccCImgView& v = *doc.View();
  const auto& g = v.List().Grid();
  // The average takes one row and the range two, minimum and maximum, all above the three objects.
  ASSERT_EQ(g.RowCount(), 3 + 3);
  EXPECT_EQ(g.cells[0], (std::vector<std::string>{"Average", "", "", "12345.68"}));
  EXPECT_EQ(g.cells[1], (std::vector<std::string>{"Min", "", "", "2.00"}));
  // The row is there because the range is switched on; its cell is empty because no valid maximum
  // was given. An invalid value must not show up as a number.
  EXPECT_EQ(g.cells[2], (std::vector<std::string>{"Max", "", "", ""}));
  // A column is as wide as its widest text plus 15. The first one is measured with "RangeMin", a
  // longer text than the "Min" it shows.
  EXPECT_EQ(g.columns[0].width, TextWidth("RangeMin") + 15);
  EXPECT_EQ(g.columns[3].width, TextWidth("12345.68") + 15);
}

// The coded image refers to pixels that belong to another document. DropLostSource() asks the
// links whether that document is still open and, if not, empties the coded image and clears its
// source pointer, so that nothing reads the pixels any more.
TEST_F(CodedImageTest, ClosedSourceEmptiesTheList) {
  YAccCImgDoc& doc = Analysed({OBJ_AREA});
  doc.SetObjectTool(0);
  YAccCImgView& v = *doc.View();
  v.DropLostSource();  // still open: nothing happens
  EXPECT_EQ(v.List().Grid().RowCount(), 3);
  links.openImage = nullptr;  // its document was closed
  v.DropLostSource();
  EXPECT_EQ(Headers(v), (std::vector<std::string>{"Num", "Class", "Nb Runs"}));
  EXPECT_EQ(v.List().Grid().RowCount(), 0);
  EXPECT_EQ(doc.CodedImage()->GetNumObjects(), 0);
  EXPECT_EQ(doc.CodedImage()->GetSourceImage(), nullptr);
  EXPECT_EQ(doc.SourceDocument(), nullptr);
  EXPECT_EQ(doc.Title(), "0/0 objects");
  // A click on the emptied list has no document to redraw and must ask for nothing.
  v.List().UserGridClick(0, 0, true);
  EXPECT_EQ(std::count(links.log.begin(), links.log.end(), "refresh"), 0);
}

TEST_F(CodedImageTest, ActivationAttachesAndFitsTheFrame) {
  // Set before the document is made, because its frame is fitted when it is created: a height of
  // 200 less 40 for the bars leaves 160.
  app->layout.clientSize = {300, 200};
  app->layout.barsHeight = 40;
  YAccCImgDoc& doc = Analysed({OBJ_AREA});
  YAccCImgView& v = *doc.View();
  EXPECT_EQ(v.Geometry().Frame().bottom - v.Geometry().Frame().top, 160);  // fitted into the free area
  doc.SetObjectTool(0);
  links.log.clear();
  v.OnActivate();  // the rebuild flag was cleared by the rebuild: only set again
  EXPECT_TRUE(links.log.empty());
  v.OnActivate();
  EXPECT_EQ(links.log, (std::vector<std::string>{"attach", "draw objects", "display 1"}));
}

}  // namespace
}  // namespace lumarix::frontend

// ---- 3D rendering view ----
namespace lumarix::frontend {
namespace {

// Fixture for the 3D view. The tests open it over a grey image (type 1, a relief) or a colour
// image (type 2, a colour histogram), drive it with mouse events and compare angles and pixels.
class Render3DTest : public DocumentsTest {
 protected:
  YAccImgDoc& NewImage(const std::string& name, int type, int w, int h) {
    NewDocumentSpec spec;
    spec.name = name;
    spec.imageType = type;
    spec.width = w;
    spec.height = h;
    YAccImgDoc& doc = NewImageDocument(*app, spec);
    // A ramp with a bright square: a relief with some shape.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // In a 200 by 200 image the pixel (80, 80) gets 160 * 255 / 400 = 102 from the ramp and
        // 100 from the square, so 202. Grey values are cut off at 255, while the colour image's
        // third component wraps round.
        const int v = (x + y) * 255 / (w + h) + ((x > w / 3 && x < w / 2 && y > h / 3 && y < h / 2) ? 100 : 0);
        if (type == 1) doc.GetImageBW8()->SetPixel(static_cast<unsigned char>(std::min(v, 255)), x, y);
        else
          doc.GetImageC24()->SetPixel(
              YC24(static_cast<unsigned char>(x), static_cast<unsigned char>(y), static_cast<unsigned char>(v & 255)),
              x, y);
      }
    return doc;
  }
  // Returns a copy of the pixels, so a picture taken before a turn can be compared with one
  // rendered later.
  static std::vector<unsigned char> Pixels(ui::View& v) {
    HDC dc = v.Render(true);
    int w = 0, h = 0, stride = 0, bpp = 0;
    const unsigned char* bits = platform::RasterBits(dc, &w, &h, &stride, &bpp);
    return {bits, bits + stride * h};
  }
  // A whole drag with a single move, so the angle comes from one step of `to` less `from`.
  static void Drag(YAccImgRender3DView& v, POINT from, POINT to) {
    v.OnMouse({ui::MouseEvent::LeftDown, from, ui::kMkLButton});
    v.OnMouse({ui::MouseEvent::Move, to, ui::kMkLButton});
    v.OnMouse({ui::MouseEvent::LeftUp, to, 0});
  }
};

// Moving by half the image's width turns by pi, and by half its height tilts by pi / 2. Here 100
// of 200 pixels give exactly these angles, and each direction leaves the other angle alone.
TEST_F(Render3DTest, DraggingTurnsAndTilts) {
  YAccImgDoc& doc = NewImage("Img", 1, 200, 200);
  // The caller owns the view. The document just knows that one is open, and the view's destruction
  // at the end of the test has to tell it.
  auto view = Open3DView(doc);
  EXPECT_EQ(doc.Get3DViewOpen(), 1);
  EXPECT_EQ(doc.GetWorkImageBW8()->GetWidth(), 200);
  EXPECT_EQ(view->Width(), 205);  // the picture and 5 pixels
  EXPECT_EQ(view->Height(), 205);
  EXPECT_EQ(view->Renderings(), 1);
  const std::vector<unsigned char> start = Pixels(*view);
  EXPECT_EQ(view->Caption(), doc.Title() + " Render 3D");
  EXPECT_EQ(view->ScrollSize().cx, 200);
  // The canvas shows the relief: not one flat colour.
  EXPECT_NE(std::count(start.begin(), start.end(), start[0]), static_cast<long>(start.size()));

  Drag(*view, {20, 50}, {120, 50});
  EXPECT_FLOAT_EQ(view->Turn(), 3.1415927f);
  EXPECT_FLOAT_EQ(view->Tilt(), 0.0f);
  Drag(*view, {20, 50}, {20, 150});
  EXPECT_FLOAT_EQ(view->Tilt(), 3.1415927f / 2);
  EXPECT_NE(Pixels(*view), start);
  // The right button alone renders without turning; no button does nothing.
  const int n = view->Renderings();
  view->OnMouse({ui::MouseEvent::Move, {90, 90}, ui::kMkRButton});
  view->OnMouse({ui::MouseEvent::Move, {10, 10}, 0});
  // One more rendering for the two moves together: the move with the right button rendered, the
  // one without a button did not.
  EXPECT_EQ(view->Renderings(), n + 1);
  EXPECT_FLOAT_EQ(view->Turn(), 3.1415927f);
  // The library gets the angles in its current unit.
  YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS);
  view->Render();
  EXPECT_NEAR(view->LastTurnSent(), 0.5f, 1e-6);
  YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
  view->Render();
  EXPECT_NEAR(view->LastTurnSent(), 180.0f, 1e-3);
  EXPECT_NEAR(view->LastTiltSent(), 90.0f, 1e-3);
  // The unit is a setting of the library, not of this view, so it is put back before anything else
  // is rendered.
  YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS);
  // Reset returns to the starting picture.
  ui::RouteCommand({&view->commands}, kCmd3DReset);
  EXPECT_EQ(view->Turn(), 0.0f);
  EXPECT_EQ(Pixels(*view), start);
  // A refresh of the document's views renders again.
  const int before = view->Renderings();
  doc.RefreshViews();
  EXPECT_EQ(view->Renderings(), before + 1);
  ASSERT_NE(doc.FirstView(), nullptr);
  // Set by hand so that its clearing can be seen: when the view goes, the document's open flag and
  // the image view's histogram flag must both fall back to 0.
  doc.FirstView()->Set3DHistogram(1);
  view.reset();
  EXPECT_EQ(doc.Get3DViewOpen(), 0);
  EXPECT_EQ(doc.FirstView()->Get3DHistogram(), 0);
}

TEST_F(Render3DTest, SamplingMenuAndContextMenu) {
  YAccImgDoc& doc = NewImage("Img", 1, 64, 48);
  auto view = Open3DView(doc);
  auto check = [&](int id) { return ui::UpdateCommand({&view->commands}, id).checked; };
  EXPECT_EQ(check(kCmd3DSampling4), 1);
  EXPECT_EQ(check(kCmd3DSampling9), 0);
  EXPECT_EQ(view->Sampling(), 4);
  const std::vector<unsigned char> four = Pixels(*view);
  ui::RouteCommand({&view->commands}, kCmd3DSampling9);
  EXPECT_EQ(check(kCmd3DSampling9), 1);
  EXPECT_EQ(check(kCmd3DSampling4), 0);
  EXPECT_EQ(view->Sampling(), 9);
  // Sampling() gives the number of pixels, SamplingChoice() the choice: 9 is the fourth of the
  // menu's 1, 4, 5 and 9, so the 4 here does not mean four pixels.
  EXPECT_EQ(view->SamplingChoice(), 4);
  ui::RouteCommand({&view->commands}, kCmd3DSampling1);
  EXPECT_EQ(view->Sampling(), 1);
  EXPECT_EQ(view->ContextMenu().At(0).popup->At(4).separator, true);
  view->OnMouse({ui::MouseEvent::RightUp, {30, 20}, 0});
  EXPECT_EQ(view->ContextMenuAt()->x, 30);
  EXPECT_TRUE(view->OnKey({ui::KeyEvent::Down, 0x79, ui::kModShift}));
  // The menu was opened from the keyboard, without a mouse position, so it goes to a fixed place
  // instead of the 30 of the click before.
  EXPECT_EQ(view->ContextMenuAt()->x, 5);

  // A one-pixel-wide image turns without dividing by zero.
  YAccImgDoc& thin = NewImage("Thin", 1, 1, 1);
  auto thinView = Open3DView(thin);
  Drag(*thinView, {0, 0}, {3, 0});
  EXPECT_TRUE(std::isfinite(thinView->Turn()));
  // Half of a width of 1 is 0 in whole numbers. The expected angle is pi for each of the three
  // pixels, as if that half were 1.
  EXPECT_FLOAT_EQ(thinView->Turn(), 3 * 3.1415927f);
}

// The window shows the library's relief of the image, not the flat image:
// at the opening angles the relief is the image itself; tilted, a plane of
// one height closes up to cos(tilt) of its rows with the grey background
// around it, and the raised block leaves the plane's place.
TEST_F(Render3DTest, DrawsTheReliefOfTheImage) {
  YAccImgDoc& doc = NewImage("Relief", 1, 200, 200);
  YImageBW8& image = *doc.GetImageBW8();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) image.SetPixel(x >= 80 && x < 120 && y >= 80 && y < 120 ? 250 : 100, x, y);
  auto view = Open3DView(doc);
  auto shown = [&view](int x, int y) {
    HDC dc = view->Render(false);
    int w = 0, h = 0, stride = 0, bpp = 0;
    const unsigned char* bits = platform::RasterBits(dc, &w, &h, &stride, &bpp);
    // The first byte of a pixel is enough, as the image is grey.
    return static_cast<int>(bits[y * stride + x * (bpp / 8)]);
  };
  // Checked first because shown() indexes the raster directly for coordinates up to 199.
  ASSERT_GE(view->Width(), 200);
  ASSERT_GE(view->Height(), 200);
  EXPECT_EQ(shown(10, 10), 100);
  EXPECT_EQ(shown(100, 100), 250);

  Drag(*view, {20, 0}, {20, 50});  // 50 pixels down a 200-pixel image: a quarter turn's half
  ASSERT_FLOAT_EQ(view->Tilt(), 3.1415927f / 4);
  // Exactly the library's rendering of the image under the view's angles.
  YImageBW8 expected(200, 200);
  // The reference picture takes the view's tilt in the library's current unit, no turn, and 4 as
  // the last argument, which is the view's sampling when it opens. A different default there would
  // make every comparison below differ.
  YRender3D(&image, &expected, YFromRadians(view->Tilt()), 0.0f, 1.0f, 1.0f, 1.0f, 4);
  int differing = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) differing += shown(x, y) != *expected.GetImagePtr(x, y);
  EXPECT_EQ(differing, 0);
  // The plane's 200 rows (column 10) show on about 200 / sqrt(2) screen
  // rows, the background above them.
  int planeRows = 0, firstPlaneRow = -1;
  // Column 10 lies left of the block, so it meets plane and background alone. The 200 rows close
  // up to 200 * cos(45 degrees) = 141.4.
  for (int y = 0; y < 200; ++y) {
    if (shown(10, y) != 100) continue;
    ++planeRows;
    if (firstPlaneRow < 0) firstPlaneRow = y;
  }
  EXPECT_NEAR(planeRows, 142, 2);
  // Also makes sure that there is a row above the plane for the next check to read.
  ASSERT_GT(firstPlaneRow, 0);
  EXPECT_EQ(shown(10, firstPlaneRow - 1), 128);
  // The block is no longer where the flat image has it; it shows elsewhere.
  EXPECT_NE(shown(100, 100), 250);
  int blockRows = 0;
  for (int y = 0; y < 200; ++y) blockRows += shown(100, y) == 250;
  EXPECT_GT(blockRows, 10);
}

// A canvas larger than the window scrolls with the bars and the wheel; the
// client area beyond the canvas is blank.
TEST_F(Render3DTest, ScrollsALargeCanvas) {
  // The canvas is 600 by 400 in a window of 300 by 200, so both bars are needed; their maximum is
  // the last pixel's index, 599 and 399.
  YAccImgDoc& doc = NewImage("Big", 1, 600, 400);
  auto view = Open3DView(doc);
  view->Resize(300, 200);
  ASSERT_TRUE(view->GetScrollInfo(ui::kSbHorz).visible);
  EXPECT_EQ(view->GetScrollInfo(ui::kSbHorz).max, 599);
  EXPECT_EQ(view->GetScrollInfo(ui::kSbVert).max, 399);
  auto shown = [&view](int x, int y) {
    HDC dc = view->Render(false);
    int w = 0, h = 0, stride = 0, bpp = 0;
    const unsigned char* bits = platform::RasterBits(dc, &w, &h, &stride, &bpp);
    return static_cast<int>(bits[y * stride + x * (bpp / 8)]);
  };
  YImageBW8& canvas = *doc.GetWorkImageBW8();
  EXPECT_EQ(shown(7, 9), *canvas.GetImagePtr(7, 9));
  view->OnScroll(ui::kSbHorz, 4, 250);
  EXPECT_EQ(view->ScrollPosition().x, 250);
  // Window pixel 7 at scroll position 250 shows canvas column 7 + 250 = 257.
  EXPECT_EQ(shown(7, 9), *canvas.GetImagePtr(257, 9));
  view->OnMouse({ui::MouseEvent::Wheel, {50, 50}, 0, -120});  // one notch towards the user: down
  // How far one notch goes is left open; the next check takes the position actually reached.
  EXPECT_GT(view->ScrollPosition().y, 0);
  EXPECT_EQ(shown(7, 9), *canvas.GetImagePtr(257, 9 + view->ScrollPosition().y));
  // Scrolled to the far end; a window wider than the canvas shows white beyond it.
  view->OnScroll(ui::kSbHorz, 7, 10000);
  // The position stops at the canvas width less the window width, 600 - 300, whatever was asked
  // for.
  EXPECT_EQ(view->ScrollPosition().x, 300);
  view->Resize(700, 450);
  EXPECT_FALSE(view->GetScrollInfo(ui::kSbHorz).visible);
  // Once the canvas fits, the old position must go back to 0; otherwise its left part would be out
  // of sight with no bar to bring it back.
  EXPECT_EQ(view->ScrollPosition().x, 0);
  EXPECT_EQ(shown(650, 10), 255);
  EXPECT_EQ(shown(10, 420), 255);
}

// The right button (and Shift+F10) opens the sampling menu with the current
// choice checked; the chosen item takes effect.
TEST_F(Render3DTest, ContextMenuChoosesTheSampling) {
  YAccImgDoc& doc = NewImage("Img", 1, 64, 48);
  auto view = Open3DView(doc);
  ui::PopupLog().clear();
  // Queued before the click, because the menu opens and takes its answer while OnMouse() is still
  // running.
  ui::QueuePopupAnswer(kCmd3DSampling9);
  view->OnMouse({ui::MouseEvent::RightUp, {30, 20}, 0});
  ASSERT_EQ(ui::PopupLog().size(), 1u);
  EXPECT_EQ(ui::PopupLog()[0].items,
            (std::vector<std::string>{"&1 Pixel", "&4 Pixels", "&5 Pixels", "&9 Pixels", "-", "&Reset"}));
  EXPECT_EQ(view->Sampling(), 9);
  ui::QueuePopupAnswer(0);  // dismissed
  EXPECT_TRUE(view->OnKey({ui::KeyEvent::Down, 0x79, ui::kModShift}));
  ASSERT_EQ(ui::PopupLog().size(), 2u);
  EXPECT_TRUE(view->ContextMenu().At(0).popup->IsChecked(kCmd3DSampling9));
  EXPECT_FALSE(view->ContextMenu().At(0).popup->IsChecked(kCmd3DSampling4));
  // A dismissed menu answers 0, which must leave the sampling as it was.
  EXPECT_EQ(view->Sampling(), 9);
  // The log is shared between tests; emptied at both ends, it gives this test true counts and
  // leaves nothing for the next.
  ui::PopupLog().clear();
}

TEST_F(Render3DTest, ColourHistogram) {
  YAccImgDoc& doc = NewImage("Col", 2, 64, 64);
  auto view = Open3DView(doc);
  // The canvas is 444 by 444 although the image is 64 by 64: for a colour image the picture is a
  // histogram, whose size is not the image's.
  EXPECT_EQ(doc.GetWorkImageC24()->GetWidth(), 444);
  EXPECT_EQ(doc.GetWorkImageC24()->GetHeight(), 444);
  const std::vector<unsigned char> start = Pixels(*view);
  EXPECT_EQ(view->Caption(), doc.Title() + " Color Histogram 3D");
  EXPECT_NE(std::count(start.begin(), start.end(), start[0]), static_cast<long>(start.size()));
  YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS);
  // 32 pixels are half of the image's 64, so the drag turns by pi. The image's width counts here,
  // not that of the larger canvas.
  Drag(*view, {10, 10}, {42, 10});
  EXPECT_FLOAT_EQ(view->Turn(), 3.1415927f);
  EXPECT_NEAR(view->LastTurnSent(), 0.5f, 1e-6);  // in revolutions; the library gets it negated
  EXPECT_NE(Pixels(*view), start);
  view->OnMouse({ui::MouseEvent::RightUp, {30, 20}, 0});
  EXPECT_FALSE(view->ContextMenuAt().has_value());  // no menu for colour
}

}  // namespace
}  // namespace lumarix::frontend

// ---- Tool overlays on the image view ----
namespace lumarix::frontend {
namespace {

// Stands in for a measuring tool's window. It holds a real library probe, so hits, moves and
// drawing are the library's, and counts how often the view reports a drag.
struct FakeMeasureWindow : MeasureToolWindow {
  YMeasure probe;
  int dragged = 0;
  YMeasure* Probe() override { return &probe; }
  void ProbeDragged() override { ++dragged; }
};

// Logs where a picked pixel value went. The two flags say which receiver is open, and it is the
// view that has to choose between the calls.
struct FakePick : ThresholdPickTargets {
  std::vector<std::string> log;
  bool colourPickerOpen = false, greyFrameOpen = false;
  bool ColourPickerOpen() override { return colourPickerOpen; }
  void PickColourToPicker(YC24 c) override { log.push_back("colour picker " + std::to_string(c.C0())); }
  void PickColourToDialog(YC24 c) override { log.push_back("colour dialog " + std::to_string(c.C0())); }
  bool GreyToolFrameOpen() override { return greyFrameOpen; }
  void PickGreyToToolFrame(int v) override { log.push_back("grey frame " + std::to_string(v)); }
  void PickGreyToPicker(int v) override { log.push_back("grey picker " + std::to_string(v)); }
};

// Logs the calls of a band selection with their rectangles as "left,top,right,bottom", so a test
// can compare both the order and the corners.
struct FakeOcv : OcvToolFrame {
  int state = 3;
  std::vector<std::string> log;
  static std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  }
  int SelectionState() override { return state; }
  void Deselect(const RECT& r) override { log.push_back("deselect " + Text(r)); }
  void SelectInside(int s, const RECT& r) override { log.push_back("select " + std::to_string(s) + " " + Text(r)); }
  void RefreshResults() override { log.push_back("refresh"); }
};

// Puts the view into the state where presses place corners: nothing found yet and learning
// switched on. CornerCount() returns a reference, so the view's tool changes the count in this
// object.
struct FakeMatrix : MatrixCodeToolFrame {
  YMatrixCode code;
  int corners = 0, detections = 0;
  YMatrixCode* Code() override { return &code; }
  bool Found() override { return false; }
  bool LearningCorners() override { return true; }
  int& CornerCount() override { return corners; }
  bool RecordsScripts() override { return true; }
  std::string CodeName() override { return "MatrixCode1"; }
  std::string ImageName() override { return "Img"; }
  void DetectAgain() override { ++detections; }
};

struct FakeBga : BgaToolWindow {
  YShape* model = nullptr;
  YShape* PackageModel() override { return model; }
  bool Inspected() override { return true; }
};

class ToolOverlayTest : public DocumentsTest {
 protected:
  void SetUp() override {
    DocumentsTest::SetUp();
    app->links.viewTools = &tools;
    NewDocumentSpec spec;
    spec.name = "Img";
    spec.imageType = 1;
    spec.width = 200;
    spec.height = 120;
    doc = &NewImageDocument(*app, spec);
    view = doc->FirstView();
    // The view is as large as the image, so at 1:1 a mouse position is also the image pixel's
    // position, which the tests below rely on.
    view->Resize(200, 120);
    Mark();  // after the image's own lines
  }
  void TearDown() override {
    app->links.viewTools = nullptr;
    DocumentsTest::TearDown();
  }
  void Mouse(ui::MouseEvent::Type t, POINT pt, unsigned keys = 0) { view->OnMouse({t, pt, keys}); }
  // Pixels of one colour within a rectangle of the rendered view.
  int Count(COLORREF colour, RECT r) {
    HDC dc = view->Render(true);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += GetPixel(dc, x, y) == colour;
    return n;
  }

  ImageViewToolWindows tools;
  YAccImgDoc* doc = nullptr;
  YAccImgView* view = nullptr;
};

TEST_F(ToolOverlayTest, OverlappingProbesDragTheHigherIndex) {
  FakeMeasureWindow low, high;
  // Both probes lie on the same point, so a press there hits both and the index has to decide.
  for (FakeMeasureWindow* w : {&low, &high}) w->probe.SetPointPositionX(10), w->probe.SetPointPositionY(20);
  tools.measure[KindIndex(MeasureKind::Point)] = {&low, &high};
  doc->SetMeasureDisplay(1);
  doc->AttachPointMeasure(0);
  doc->AttachPointMeasure(1);
  YAccImgViewTools& t = view->Tools();
  Mouse(ui::MouseEvent::Move, {11, 21});
  EXPECT_EQ(view->GetCursorMode(), 3);  // hovering a probe
  Mouse(ui::MouseEvent::LeftDown, {11, 21}, ui::kMkLButton);
  EXPECT_EQ(t.MeasureDragKind(), 6);
  EXPECT_EQ(t.DraggedProbe(MeasureKind::Point), 1);
  Mouse(ui::MouseEvent::Move, {51, 61}, ui::kMkLButton);
  EXPECT_EQ(high.dragged, 1);
  EXPECT_EQ(low.dragged, 0);
  // The press was one pixel off the probe's point, so the test asks that the point moved and does
  // not fix where to.
  EXPECT_NE(high.probe.GetPointPositionX(), 10.0f);
  EXPECT_EQ(low.probe.GetPointPositionX(), 10.0f);
  EXPECT_EQ(view->GetCursorMode(), 3);
  Mouse(ui::MouseEvent::LeftUp, {51, 61});
  EXPECT_EQ(t.MeasureDragKind(), 0);
  EXPECT_EQ(t.DraggedProbe(MeasureKind::Point), -1);
  // A probe whose tool is not attached to the image is neither hit nor drawn.
  doc->DetachPointMeasure(1);
  // The higher probe was dragged to this place. With its tool detached, a press there must find
  // nothing, although the probe itself is unchanged.
  Mouse(ui::MouseEvent::LeftDown, {51, 61}, ui::kMkLButton);
  EXPECT_EQ(t.MeasureDragKind(), 0);
  Mouse(ui::MouseEvent::LeftDown, {11, 21}, ui::kMkLButton);
  EXPECT_EQ(t.DraggedProbe(MeasureKind::Point), 0);
  Mouse(ui::MouseEvent::LeftUp, {11, 21});
  doc->AttachPointMeasure(1);
  // With the display off a press drags nothing.
  doc->SetMeasureDisplay(0);
  Mouse(ui::MouseEvent::LeftDown, {11, 21}, ui::kMkLButton);
  EXPECT_EQ(t.MeasureDragKind(), 0);
  // Drawn over the image: the tolerance in blue, the nominal in red.
  doc->SetMeasureDisplay(1);
  doc->AttachPointMeasure(0);
  EXPECT_GT(Count(RGB(0, 0, 255), {0, 0, 200, 120}), 0);
  // The second area is around (10, 20), where the lower probe still is.
  EXPECT_GT(Count(RGB(255, 0, 0), {0, 0, 30, 40}), 0);
  doc->SetMeasureDisplay(0);
  EXPECT_EQ(Count(RGB(0, 0, 255), {0, 0, 200, 120}), 0);
}

// A pick needs a pixel under the mouse that is shown at its own size. The log's length tells
// whether a press picked anything.
TEST_F(ToolOverlayTest, PixelPickOnlyAtOneToOne) {
  FakePick pick;
  tools.pick = &pick;
  doc->GetImageBW8()->SetPixel(77, 5, 6);
  doc->SetThresholdDisplay(1, 0, 3);
  Mouse(ui::MouseEvent::Move, {5, 6});
  EXPECT_EQ(app->MainFrame().ColorBar().Value(), "77");
  EXPECT_EQ(app->MainFrame().ColorBar().Label(), "Gray");
  EXPECT_EQ(view->GetCursorMode(), 8);
  Mouse(ui::MouseEvent::LeftDown, {5, 6}, ui::kMkLButton);
  EXPECT_EQ(pick.log, std::vector<std::string>{"grey picker 77"});
  pick.greyFrameOpen = true;
  Mouse(ui::MouseEvent::LeftDown, {5, 6}, ui::kMkLButton);
  EXPECT_EQ(pick.log.back(), "grey frame 77");
  view->SetZoomIndex(1);  // 2:1
  // At 2:1 the position (10, 12) is the image pixel (5, 6) again, so it is the zoom alone that
  // prevents the pick.
  Mouse(ui::MouseEvent::LeftDown, {10, 12}, ui::kMkLButton);
  Mouse(ui::MouseEvent::Move, {10, 12});
  EXPECT_EQ(pick.log.size(), 2u);
  EXPECT_NE(view->GetCursorMode(), 8);
  view->SetZoomIndex(0);
  Mouse(ui::MouseEvent::LeftDown, {500, 6}, ui::kMkLButton);  // outside the image
  EXPECT_EQ(pick.log.size(), 2u);
}

// Without Shift a press first deselects everything, through a rectangle far larger than the image,
// and the release selects inside the band. With Shift the deselect is left out, so earlier
// selections stay.
TEST_F(ToolOverlayTest, ShiftKeepsTheVerificationSelection) {
  FakeOcv ocv;
  tools.ocv = &ocv;
  doc->SetOcvDisplay(1);
  Mouse(ui::MouseEvent::LeftDown, {10, 10}, ui::kMkLButton);
  EXPECT_TRUE(view->Tools().OcvBandActive());
  Mouse(ui::MouseEvent::Move, {30, 20}, ui::kMkLButton);
  Mouse(ui::MouseEvent::LeftUp, {30, 20});
  // The order counts: a deselect after the select would undo it, and a refresh before it would
  // show the old results.
  EXPECT_EQ(ocv.log, (std::vector<std::string>{"deselect 0,0,10000,10000", "select 3 10,10,30,20", "refresh"}));
  ocv.log.clear();
  ocv.state = 5;
  Mouse(ui::MouseEvent::LeftDown, {40, 40}, ui::kMkLButton | ui::kMkShift);
  Mouse(ui::MouseEvent::Move, {20, 30}, ui::kMkLButton | ui::kMkShift);
  Mouse(ui::MouseEvent::LeftUp, {20, 30}, ui::kMkShift);
  // The band was drawn from the lower right to the upper left. The rectangle arrives with its
  // edges in order, 20,30,40,40.
  EXPECT_EQ(ocv.log, (std::vector<std::string>{"select 5 20,30,40,40", "refresh"}));
  // State 2 draws lines, not bands.
  ocv.log.clear();
  ocv.state = 2;
  Mouse(ui::MouseEvent::LeftDown, {10, 10}, ui::kMkLButton);
  EXPECT_FALSE(view->Tools().OcvBandActive());
}

TEST_F(ToolOverlayTest, CornerCountNeverAboveFive) {
  FakeMatrix matrix;
  tools.matrix = &matrix;
  doc->SetMatrixCodeDisplay(1);
  Mouse(ui::MouseEvent::Move, {150, 100});
  EXPECT_EQ(view->GetCursorMode(), 16);  // no corner placed yet
  const POINT presses[] = {{20, 20}, {150, 20}, {150, 100}, {20, 100}, {80, 60}, {100, 60}, {60, 40}};
  for (POINT p : presses) {
    Mouse(ui::MouseEvent::LeftDown, p, ui::kMkLButton);
    Mouse(ui::MouseEvent::LeftUp, p);
  }
  EXPECT_EQ(matrix.corners, 5);
  // The count stops at five, but each of the seven presses still runs a detection and records its
  // line in both scripts.
  EXPECT_EQ(matrix.detections, 7);
  const Lines cpp = AddedCpp(), vb = AddedVb();
  // An ASSERT, because the next lines index the list.
  ASSERT_EQ(cpp.size(), 7u);
  EXPECT_EQ(cpp[0], "MatrixCode1.Drag(MXC_ADD_CORNER, 20, 20, 1);");
  EXPECT_EQ(vb[1], "MatrixCode1.Drag Img.Object,yMxcAddCorner, 150, 20");
}

TEST_F(ToolOverlayTest, PassedBallsBlueFailedRed) {
  YCircleShape package(0, 0, 4);
  YCircleShape passed(40, 40, 20), failed(100, 40, 20);
  // The balls hang on the package, which is the one shape the tool hands to the view; they are
  // drawn through it.
  passed.Attach(&package);
  failed.Attach(&package);
  package.SetVisible(1, 1);
  passed.SetPassed(1, 0);
  failed.SetPassed(0, 0);
  FakeBga bga;
  bga.model = &package;
  tools.bga = &bga;
  doc->SetBgaInspectDisplay(1);
  doc->SetBgaInspectOption1(1);
  // Each rectangle surrounds one ball and does not reach the other, so a ball drawn in the wrong
  // colour is noticed in both counts.
  EXPECT_GT(Count(RGB(0, 0, 255), {25, 25, 56, 56}), 10);
  EXPECT_EQ(Count(RGB(255, 0, 0), {25, 25, 56, 56}), 0);
  EXPECT_GT(Count(RGB(255, 0, 0), {85, 25, 116, 56}), 10);
  EXPECT_EQ(Count(RGB(0, 0, 255), {85, 25, 116, 56}), 0);
  // The filter is off again for every other drawing of shapes.
  EXPECT_EQ(passed.FilteredIn(), 1);
  EXPECT_EQ(failed.FilteredIn(), 1);
  // The balls leave the package before these local shapes are destroyed, so none keeps a link to
  // one that is gone.
  failed.Detach();
  passed.Detach();
}

}  // namespace
}  // namespace lumarix::frontend

// ---- Coded images over real image documents ----
namespace lumarix::frontend {
namespace {

class CodedImageOnImageDocTest : public DocumentsTest {};

TEST_F(CodedImageOnImageDocTest, AttachesToTheImageDocumentAndForgetsItWhenClosed) {
  // The application's real links, local to this test; the pointer in `app` is cleared on the last
  // line, before they go out of scope.
  ImageDocumentLinks links(*app);
  app->links.codedImages = &links;
  NewDocumentSpec spec;
  spec.name = "Parts";
  spec.imageType = 1;
  spec.width = 8;
  spec.height = 4;
  YAccImgDoc& image = NewImageDocument(*app, spec);
  // A single bright pixel over the threshold of 100 makes a single object, hence "1/1 objects".
  image.GetImageBW8()->SetPixel(255, 2, 1);
  auto coded = std::make_unique<YCodedImage>();
  coded->SetThreshold(100);
  ASSERT_EQ(ObjBuildObjects(image.GetImageBW8(), coded.get()), 0);
  ASSERT_EQ(ObjAnalyseObjects(coded.get(), OBJ_AREA), 0);
  spec.name = "Blobs";
  YAccCImgDoc& doc = NewCodedImageDocument(*app, spec.name);
  doc.SetCodedImage(std::move(coded));
  doc.SetObjectTool(0);
  EXPECT_EQ(doc.SourceDocument(), &image);
  EXPECT_EQ(image.GetCodedImage(), doc.CodedImage());
  EXPECT_EQ(image.GetObjectsDisplay(), 1);
  EXPECT_EQ(doc.Title(), "1/1 objects");
  // The image document closes; the next refresh of the lists empties the coded image.
  app->CloseDocument(image, false);
  doc.View()->DropLostSource();
  EXPECT_EQ(doc.CodedImage()->GetNumObjects(), 0);
  EXPECT_EQ(doc.View()->List().Grid().RowCount(), 0);
  app->CloseDocument(doc, false);
  // Closed before that refresh, a coded image never reaches back into its
  // closed source document.
  YAccImgDoc& again = NewImageDocument(*app, spec);
  auto second = std::make_unique<YCodedImage>();
  second->SetThreshold(100);
  // The source is set without building objects: the link to the image document is what matters
  // here, not the list's rows.
  second->SetSourceImage(again.GetImageBW8());
  YAccCImgDoc& other = NewCodedImageDocument(*app, spec.name);
  other.SetCodedImage(std::move(second));
  other.SetObjectTool(0);
  ASSERT_EQ(other.SourceDocument(), &again);
  app->CloseDocument(again, false);
  // No DropLostSource() in between, so the coded image still holds its source pointer while
  // closing; the detach has to find out that the document is gone.
  app->CloseDocument(other, false);
  app->links.codedImages = nullptr;
}

}  // namespace
}  // namespace lumarix::frontend

// ---- Profile ends and don't-care areas on the image view ----
namespace lumarix::frontend {
namespace {

// A horizontal profile line whose ends the view may read and move. The end's coordinates are kept
// here, so a test sees at once where a drag put them.
struct FakeProfile : ProfileToolDialog {
  POINT start{10, 10}, end{50, 10};
  POINT StartPoint() override { return start; }
  POINT EndPoint() override { return end; }
  void SetStartPoint(POINT p) override { start = p; }
  void SetEndPoint(POINT p) override { end = p; }
};

// `state` chooses the way of drawing and is changed within the test. Areas() returns the list
// itself, to which the view's tool adds each finished area.
struct FakeDontCare : DontCareToolFrame {
  int state = 11;
  std::vector<DontCareArea> areas;
  int DrawingState() override { return state; }
  std::vector<DontCareArea>& Areas() override { return areas; }
};

TEST_F(ToolOverlayTest, ProfileEndsAreDragged) {
  FakeProfile profile;
  tools.profile = &profile;
  doc->SetProfileDisplay(1);
  // Between the two squares at the ends, so only the line can give red here.
  EXPECT_GT(Count(RGB(255, 0, 0), {15, 9, 45, 12}), 20);  // the line
  // All 49 pixels of a 7 by 7 square centred on the start point (10, 10), which reaches from 7 to
  // 13.
  EXPECT_EQ(Count(RGB(0, 0, 0), {7, 7, 14, 14}), 49);     // an end's square
  // A press on the line away from both ends: dragging, nothing moves.
  Mouse(ui::MouseEvent::LeftDown, {30, 10}, ui::kMkLButton);
  EXPECT_EQ(view->Tools().ProfileDrag(), 1);
  EXPECT_EQ(view->Tools().ProfileEnd(), 0);
  Mouse(ui::MouseEvent::Move, {35, 30}, ui::kMkLButton);
  EXPECT_EQ(profile.start.x, 10);
  EXPECT_EQ(profile.end.x, 50);
  Mouse(ui::MouseEvent::LeftUp, {35, 30});
  EXPECT_EQ(view->Tools().ProfileDrag(), 0);
  // Near the end point: it follows the mouse.
  Mouse(ui::MouseEvent::Move, {52, 11});
  EXPECT_EQ(view->GetCursorMode(), 3);
  Mouse(ui::MouseEvent::LeftDown, {52, 11}, ui::kMkLButton);
  EXPECT_EQ(view->Tools().ProfileEnd(), 5);
  Mouse(ui::MouseEvent::Move, {80, 40}, ui::kMkLButton);
  // The press was at (52, 11), two pixels off the end, yet the end lands exactly under the mouse:
  // the distance at the press is not kept.
  EXPECT_EQ(profile.end.x, 80);
  EXPECT_EQ(profile.end.y, 40);
  EXPECT_EQ(profile.start.x, 10);
}

TEST_F(ToolOverlayTest, DontCareAreas) {
  FakeDontCare frame;
  tools.matchDontCare = &frame;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x) doc->GetImageBW8()->SetPixel(128, x, y);  // not black
  doc->SetMatchDontCareDisplay(1);
  // State 11: one vertex per left press, closed by the right press.
  for (POINT p : {POINT{20, 20}, POINT{80, 20}, POINT{50, 80}}) {
    Mouse(ui::MouseEvent::LeftDown, p, ui::kMkLButton);
    Mouse(ui::MouseEvent::LeftUp, p);
  }
  EXPECT_EQ(view->Tools().PolygonPoints().size(), 3u);
  EXPECT_TRUE(frame.areas.empty());
  Mouse(ui::MouseEvent::RightDown, {0, 0}, ui::kMkRButton);
  ASSERT_EQ(frame.areas.size(), 1u);
  EXPECT_EQ(frame.areas[0].kind, 11);
  // The right press at (0, 0) closes the polygon and adds no vertex of its own.
  EXPECT_EQ(frame.areas[0].points.size(), 3u);
  EXPECT_TRUE(view->Tools().PolygonPoints().empty());
  // A block of 10 by 10 pixels well inside the triangle, so all 100 must be black.
  EXPECT_EQ(Count(RGB(0, 0, 0), {45, 30, 55, 40}), 100);   // inside: black
  EXPECT_EQ(Count(RGB(0, 0, 0), {150, 90, 160, 100}), 0);  // elsewhere: the image
  // State 5: a band gives the outside of a rectangle.
  frame.areas.clear();
  frame.state = 5;
  Mouse(ui::MouseEvent::LeftDown, {100, 30}, ui::kMkLButton);
  Mouse(ui::MouseEvent::Move, {140, 60}, ui::kMkLButton);
  Mouse(ui::MouseEvent::LeftUp, {140, 60});
  ASSERT_EQ(frame.areas.size(), 1u);
  EXPECT_EQ(frame.areas[0].rect.left, 100);
  EXPECT_EQ(frame.areas[0].rect.bottom, 60);
  // Here the inside of the rectangle keeps the image and the rest turns black, the reverse of the
  // polygon above.
  EXPECT_EQ(Count(RGB(0, 0, 0), {110, 40, 130, 50}), 0);
  EXPECT_EQ(Count(RGB(0, 0, 0), {10, 90, 20, 100}), 100);
  // State 9: a freehand polygon closed by the release.
  frame.areas.clear();
  frame.state = 9;
  Mouse(ui::MouseEvent::LeftDown, {10, 10}, ui::kMkLButton);
  for (POINT p : {POINT{60, 10}, POINT{60, 60}, POINT{10, 60}}) Mouse(ui::MouseEvent::Move, p, ui::kMkLButton);
  Mouse(ui::MouseEvent::LeftUp, {10, 60});
  ASSERT_EQ(frame.areas.size(), 1u);
  // A press, three moves and a release give three points, as many as there were moves.
  EXPECT_EQ(frame.areas[0].points.size(), 3u);
  EXPECT_EQ(frame.areas[0].rect.right, 60);
}

}  // namespace
}  // namespace lumarix::frontend

// ---- Blob objects and contours on the image view ----
namespace lumarix::frontend {
namespace {

// The `destination` flag stands for a chosen vector: without it there is no path to draw and the
// view must refuse to extract.
struct FakeContour : ContourToolDialog {
  bool destination = false;
  POINT start{-1, -1};
  int extractions = 0;
  YBW8PathVector path;
  bool HasDestination() override { return destination; }
  void SetStartPoint(POINT p) override { start = p; }
  void ExtractContour() override { ++extractions; }
  YBW8PathVector* DestinationPath() override { return destination ? &path : nullptr; }
};

TEST_F(ToolOverlayTest, ContourStartPoint) {
  FakeContour contour;
  tools.contour = &contour;
  doc->SetContourMode(1);
  Mouse(ui::MouseEvent::Move, {30, 40});
  EXPECT_EQ(view->GetCursorMode(), 15);
  Mouse(ui::MouseEvent::LeftDown, {30, 40}, ui::kMkLButton);
  // The start point is stored even though the missing vector stops the operation; the message
  // comes instead of the extraction.
  EXPECT_EQ(contour.start.x, 30);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "Error while initializing operation !");
  EXPECT_EQ(asked[0].text, "You must select a destination vector !!!");
  EXPECT_EQ(contour.extractions, 0);
  contour.destination = true;
  for (short x = 40; x < 90; ++x) contour.path.AddElement(YBW8Path{x, 60, 0, 0});
  Mouse(ui::MouseEvent::LeftDown, {40, 60}, ui::kMkLButton);
  EXPECT_EQ(contour.extractions, 1);
  EXPECT_GT(Count(RGB(255, 255, 0), {40, 58, 90, 63}), 40);  // the path in yellow
}

TEST_F(ToolOverlayTest, BlobObjectsOfTheAttachedCodedImage) {
  ImageDocumentLinks links(*app);
  app->links.codedImages = &links;
  for (int y = 10; y < 30; ++y)
    for (int x = 0; x < 20; ++x) {
      // Two squares of 20 by 20 pixels, at (10, 10) and at (100, 60), far enough apart to be two
      // objects.
      doc->GetImageBW8()->SetPixel(255, 10 + x, y);
      doc->GetImageBW8()->SetPixel(255, 100 + x, y + 50);
    }
  auto coded = std::make_unique<YCodedImage>();
  coded->SetThreshold(100);
  ASSERT_EQ(ObjBuildObjects(doc->GetImageBW8(), coded.get()), 0);
  ASSERT_EQ(ObjAnalyseObjects(coded.get(), OBJ_AREA), 0);
  NewDocumentSpec spec;
  spec.name = "Blobs";
  YAccCImgDoc& blobs = NewCodedImageDocument(*app, spec.name);
  blobs.SetCodedImage(std::move(coded));
  blobs.SetObjectTool(0);
  ASSERT_EQ(doc->GetObjectsDisplay(), 1);
  doc->SetDrawObjects(1);
  // Each object takes the next colour of a cycle. Which square the library lists first is left
  // open, so a colour is counted in both places and the counts are added.
  const COLORREF first = YAccImgView::CyclePenColour(0), second = YAccImgView::CyclePenColour(1);
  const RECT top{5, 5, 35, 35}, bottom{95, 55, 125, 85};
  EXPECT_GT(Count(first, top) + Count(first, bottom), 20);
  EXPECT_GT(Count(second, top) + Count(second, bottom), 20);
  // A row chosen in the list: only that object, in cyan.
  ui::Control& list = blobs.View()->List();
  ASSERT_EQ(list.Grid().RowCount(), 2);
  list.UserGridClick(1, 0, false);
  const int chosenTop = Count(RGB(0, 255, 255), top), chosenBottom = Count(RGB(0, 255, 255), bottom);
  EXPECT_GT(chosenTop + chosenBottom, 20);
  // Which square belongs to row 1 is open as well; one of the counts being 0 shows that a single
  // object is drawn.
  EXPECT_TRUE(chosenTop == 0 || chosenBottom == 0);
  EXPECT_EQ(Count(first, top) + Count(first, bottom), 0);
  app->CloseDocument(blobs, false);
  // Closing the coded image's document must take it off the image document, which would otherwise
  // draw objects that no longer exist.
  EXPECT_EQ(doc->GetCodedImage(), nullptr);
  app->links.codedImages = nullptr;
}

}  // namespace
}  // namespace lumarix::frontend

// ---- Pixel readout of a colour image ----
namespace lumarix::frontend {
namespace {

class ColourReadoutTest : public DocumentsTest {};

TEST_F(ColourReadoutTest, RawAndConvertedComponents) {
  NewDocumentSpec spec;
  spec.name = "Col";
  spec.imageType = 2;
  spec.width = 16;
  spec.height = 16;
  YAccImgDoc& doc = NewImageDocument(*app, spec);
  YAccImgView& view = *doc.FirstView();
  view.Resize(16, 16);
  const YC24 colour(200, 100, 50);
  doc.GetImageC24()->SetPixel(colour, 3, 4);
  YAccColorBar& bar = app->MainFrame().ColorBar();
  // Filled before the mouse moves, so that the bar has a colour system to convert to; the expected
  // values below are those of ISH.
  bar.FillColorSystems();
  view.OnMouse({ui::MouseEvent::Move, {3, 4}, 0});
  EXPECT_EQ(bar.X(), "3");
  EXPECT_EQ(bar.Y(), "4");
  EXPECT_EQ(bar.Value(), "200, 100, 50");
  EXPECT_EQ(bar.Label(), "RGB");
  YC24 expected(0, 0, 0);
  ClrRGBToISH(colour, expected);
  // The text begins with a space, which is part of the comparison.
  EXPECT_EQ(bar.Converted(), " " + std::to_string(expected.C0()) + ", " + std::to_string(expected.C1()) + ", " +
                                 std::to_string(expected.C2()));
  // Outside the image nothing is shown.
  view.OnMouse({ui::MouseEvent::Move, {40, 4}, 0});
  // The bar keeps the readout of the last pixel inside the image; the position outside does not
  // replace it.
  EXPECT_EQ(bar.X(), "3");
}

}  // namespace
}  // namespace lumarix::frontend

// ---- Matching results on the image view ----
namespace lumarix::frontend {
namespace {

// Holds a real library matcher, so the positions drawn are real results. `chosen` at -1 means that
// no position is selected in the results.
struct FakeMatchFrame : MatchToolFrame {
  YMatch matcher;
  int chosen = -1;
  YMatch* Matcher() override { return &matcher; }
  int SelectedPosition() override { return chosen; }
};

TEST_F(ToolOverlayTest, MatchedPositions) {
  // A gradient with one bright square: a single match.
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 200; ++x)
      doc->GetImageBW8()->SetPixel(
          static_cast<unsigned char>(x / 2 + y + ((x >= 72 && x < 80 && y >= 46 && y < 54) ? 90 : 0)), x, y);
  YImageBW8 cut(20, 10);
  // The pattern is cut from columns 70 to 89 and rows 45 to 54, so it holds the whole bright
  // square. A match in the same place has its centre at 70 + 20 / 2 = 80.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) cut.SetPixel(doc->GetImageBW8()->GetPixel(70 + x, 45 + y), x, y);
  FakeMatchFrame frame;
  frame.matcher.SetMinReducedArea(50);
  frame.matcher.LearnPattern(&cut);
  frame.matcher.Match(doc->GetImageBW8());
  // An ASSERT, because the next line reads position 0 and needs it to exist.
  ASSERT_GE(frame.matcher.GetNumPositions(), 1u);
  EXPECT_EQ(frame.matcher.GetPosition(0)->m_f32CenterX, 80.0f);
  tools.match = &frame;
  doc->SetMatchDisplay(1);
  const RECT around{60, 35, 100, 65};
  EXPECT_GT(Count(RGB(255, 0, 0), around), 10);
  EXPECT_EQ(Count(RGB(0, 0, 255), around), 0);
  frame.chosen = 0;  // chosen in the results page: blue
  EXPECT_GT(Count(RGB(0, 0, 255), around), 10);
  doc->SetMatchDisplay(0);
  EXPECT_EQ(Count(RGB(0, 0, 255), around) + Count(RGB(255, 0, 0), around), 0);
}

}  // namespace
}  // namespace lumarix::frontend
