// Kernel, vector, coded-image and 3D documents and views: what they show,
// how they react to the user and what they record in both scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "docs/YAccKrnlDoc.h"
#include "docs/YAccKrnlView.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "support/ShellFixture.h"

namespace lumarix::frontend {
namespace {

using Lines = std::vector<std::string>;

class DocumentsTest : public testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(app->InitInstance());
    app->traceOption = 4;
    Mark();
  }
  // Remembers where both operation panes end; Added* return what came after.
  void Mark() {
    m_Cpp = app->CppScript().Operations().Lines().size();
    m_Vb = app->VbScript().Operations().Lines().size();
  }
  Lines AddedCpp() const { return Tail(app->CppScript().Operations().Lines(), m_Cpp); }
  Lines AddedVb() const { return Tail(app->VbScript().Operations().Lines(), m_Vb); }

  YAccKrnlDoc& NewKernel(const std::string& name, int code, int w, int h, YAccKrnlDoc* from = nullptr,
                         int fromW = 0, int fromH = 0) {
    app->pendingNew.name = name;
    app->pendingNew.kernelCode = code;
    app->pendingNew.kernelWidth = w;
    app->pendingNew.kernelHeight = h;
    app->pendingNew.copyFrom = from;
    app->pendingNew.copiedWidth = fromW;
    app->pendingNew.copiedHeight = fromH;
    return NewKernelDocument(*app);
  }

 private:
  static Lines Tail(Lines all, std::size_t from) {
    // The pane ends with an empty last line; the mark counted it.
    const std::size_t start = from == 0 ? 0 : from - 1;
    Lines out(all.begin() + static_cast<long>(std::min(start, all.size())), all.end());
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
  }
  std::size_t m_Cpp = 0, m_Vb = 0;
};

// ---- Kernel document and view ----

TEST_F(DocumentsTest, NewKernelShowsOnesAndDefaults) {
  YAccKrnlDoc& doc = NewKernel("Kernel1", 18, 3, 3);
  YAccKrnlView& v = *doc.View();
  ui::Form& f = v.Form();
  EXPECT_EQ(doc.Title(), "Kernel1");
  EXPECT_EQ(app->lastKernelView, &v);
  EXPECT_EQ(app->kernelDocs, std::vector<YAccKrnlDoc*>{&doc});
  EXPECT_EQ(app->nameCounters[kCountKernels], 1);
  EXPECT_EQ(app->nextChildWidth, 265);
  EXPECT_EQ(app->nextChildHeight, 335);
  EXPECT_EQ(f[KernelCellId(0, 0)].Text(), "1.00");
  EXPECT_EQ(f[KernelCellId(2, 2)].Text(), "1.00");
  EXPECT_EQ(f[KernelCellId(3, 0)].Text(), "");
  EXPECT_TRUE(f[KernelCellId(3, 0)].IsReadOnly());
  EXPECT_EQ(f[kKrnlGain].Text(), "1.000");
  EXPECT_EQ(f[kKrnlOffset].Text(), "0");
  EXPECT_EQ(f[kKrnlOutside].Text(), "0");
  EXPECT_EQ(f[kKrnlRectifier].ItemText(f[kKrnlRectifier].Sel()), "Rectify keep positive");
  EXPECT_FALSE(f[kKrnlApply].IsEnabled());
  EXPECT_FALSE(v.IsChanged());
  EXPECT_EQ(v.FrameClientSize().cx, ui::DialogToPixels({0, 0, 227, 215}).right);

  // Creation lines: declaration, initialisation loop that runs as recorded.
  EXPECT_NE(app->CppScript().Declarations().Text().find("YKernel Kernel1;  // YKernel class instance"),
            std::string::npos);
  EXPECT_NE(app->VbScript().Declarations().Text().find("'Kernel1 (YKernel) YKernel Object instance"),
            std::string::npos);
  EXPECT_EQ(AddedCpp(), (Lines{"// Initialize Kernel1", "Kernel1.SetSizeX(3);", "Kernel1.SetSizeY(3);",
                               "for( un32LoopI=0; un32LoopI<Kernel1.GetSizeX(); un32LoopI++)",
                               "  for( un32LoopJ=0; un32LoopJ<Kernel1.GetSizeY(); un32LoopJ++)",
                               "    Kernel1.SetKernelData(un32LoopI,un32LoopJ,1.f) ;"}));
  EXPECT_EQ(AddedVb(), (Lines{"' Initialize Kernel1", "Kernel1.SizeX = 3", "Kernel1.SizeY = 3",
                              "For lngLoopI=0 To Kernel1.SizeX - 1", "  For lngLoopJ=0 To Kernel1.SizeY - 1",
                              "    Kernel1.SetKernelData lngLoopI,lngLoopJ,1# ", "  Next lngLoopJ",
                              "Next lngLoopI"}));
  // The loop indexes are declared once per script.
  NewKernel("Kernel2", 18, 3, 3);
  const std::string decl = app->CppScript().Declarations().Text();
  EXPECT_EQ(decl.find("un32LoopI;"), decl.rfind("un32LoopI;"));
}

TEST_F(DocumentsTest, PredefinedGaussianFiveByFive) {
  YAccKrnlDoc& doc = NewKernel("Gauss", 21, 5, 5, nullptr, 5, 5);
  ui::Form& f = doc.View()->Form();
  EXPECT_EQ(f[KernelCellId(2, 2)].Text(), "36.00");
  EXPECT_EQ(f[KernelCellId(0, 0)].Text(), "1.00");
  EXPECT_EQ(f[KernelCellId(1, 0)].Text(), "4.00");
  for (int i = 0; i < 7; ++i)
    for (int j = 5; j < 7; ++j) {
      EXPECT_TRUE(f[KernelCellId(i, j)].IsReadOnly());
      EXPECT_EQ(f[KernelCellId(i, j)].Text(), "");
      EXPECT_TRUE(f[KernelCellId(j, i)].IsReadOnly());
    }
  EXPECT_TRUE(f[kKrnlSymmetric].IsEnabled());
  // The script builds the same kernel: the loop's ones, then every cell that differs.
  const Lines cpp = AddedCpp();
  EXPECT_EQ(std::count_if(cpp.begin(), cpp.end(),
                          [](const std::string& l) { return l.starts_with("Gauss.SetKernelData("); }),
            25 - 4);
  EXPECT_NE(std::find(cpp.begin(), cpp.end(), "Gauss.SetKernelData(2, 2, 36.000f);"), cpp.end());
}

TEST_F(DocumentsTest, TablesAreNotReadBeyondTheirSize) {
  // A stale source size larger than the table: cells beyond the table are 0.
  YAccKrnlDoc& doc = NewKernel("K", 4, 5, 5, nullptr, 5, 5);
  float v = -1;
  doc.Kernel().GetKernelData(0, 0, v);
  EXPECT_EQ(v, -1.0f);
  doc.Kernel().GetKernelData(4, 4, v);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(PredefinedKernelCoefficient(22, 3, 3, nullptr), 400.0f);
  EXPECT_EQ(PredefinedKernelCoefficient(22, 7, 0, nullptr), 0.0f);
  EXPECT_EQ(PredefinedKernelCoefficient(29, 0, 0, nullptr), 0.0f);
}

TEST_F(DocumentsTest, CopyOfKernelAndClosedSource) {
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
  app->onKernelListChanged = [&] { ++notified; };
  app->CloseDocument(src, false);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(app->kernelDocs, std::vector<YAccKrnlDoc*>{&copy});
  app->pendingNew.copyFrom = &src;  // stale, as a cancelled dialog may leave it
  YAccKrnlDoc& orphan = NewKernel("Orphan", 0, 3, 3, &src, 3, 3);
  orphan.Kernel().GetKernelData(1, 1, v);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(orphan.Kernel().GetGain(), 1.0f);
  app->onKernelListChanged = nullptr;
}

TEST_F(DocumentsTest, NonSquareKernelDisablesSymmetric) {
  YAccKrnlDoc& doc = NewKernel("K", 18, 3, 5);
  EXPECT_FALSE(doc.View()->Form()[kKrnlSymmetric].IsEnabled());
  EXPECT_EQ(doc.View()->Form()[kKrnlWidthLabel].Text(), "3");
  EXPECT_EQ(doc.View()->Form()[kKrnlHeightLabel].Text(), "5");
}

TEST_F(DocumentsTest, SymmetricMirrorsOffDiagonalCells) {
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
  f[KernelCellId(2, 1)].UserSetText("9");
  EXPECT_EQ(f[KernelCellId(1, 2)].Text(), "1.00");
  f[kKrnlSymmetric].UserClick();
  EXPECT_EQ(f[KernelCellId(1, 2)].Text(), "9");
  f[kKrnlApply].UserClick();
  EXPECT_EQ(doc.symmetric, 1);
  // Typed characters: digits, one point, one minus.
  ui::Control& cell = f[KernelCellId(0, 0)];
  cell.UserSetText("");
  cell.UserType("-1.5x.2");
  EXPECT_EQ(cell.Text(), "-1.52");
}

TEST_F(DocumentsTest, ApplyRecordsOnlyWhatChanged) {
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
  f[KernelCellId(0, 0)].UserSetText("abc");  // not a number: unchanged, not recorded
  f[kKrnlApply].UserClick();
  EXPECT_EQ(AddedCpp(), Lines{"K.SetKernelData(1, 2, 2.000f);"});
  EXPECT_EQ(AddedVb(), Lines{"K.SetKernelData 1, 2, 2.000#"});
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
  f[kKrnlRectifier].UserSelect(3);
  f[kKrnlApply].UserClick();
  EXPECT_EQ(AddedCpp(), (Lines{"K.SetGain(0.500f);", "K.SetOffset(128);", "K.SetOutsideValue(7);",
                               "K.SetRectifier(RECTIFY_ABSOLUTE);"}));
  EXPECT_EQ(AddedVb(), (Lines{"K.Gain = 0.500#", "K.Offset = 128#", "K.OutsideValue = 7#",
                              "K.Rectifier = RECTIFY_ABSOLUTE"}));
  EXPECT_EQ(f[kKrnlGain].Text(), "0.500");
  EXPECT_EQ(doc.Kernel().GetRectifier(), RECTIFY_ABSOLUTE);
}

}  // namespace
}  // namespace lumarix::frontend
