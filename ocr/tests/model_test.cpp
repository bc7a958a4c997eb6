/*
 * Checks the state YOCR keeps without any image: defaults, the list of character boxes and the
 * list of patterns. The cases add entries past the point where storage has to grow, use bad
 * indices, and resize the font. Both the return value and the error status are checked, because
 * the accessors differ in which of the two reports a failure.
 */
#include <gtest/gtest.h>

#include "YOCR.h"

TEST(OcrModel, NewObjectDefaults) {
  YOCR ocr;
  EXPECT_EQ(ocr.GetPatternWidth(), 5u);
  EXPECT_EQ(ocr.GetPatternHeight(), 9u);
  EXPECT_EQ(ocr.GetNumPatterns(), 0);
  EXPECT_EQ(ocr.GetNumChars(), 0);
  EXPECT_EQ(ocr.GetThreshold(), 128u);
  EXPECT_EQ(ocr.GetTextColor(), OCR_WHITE_ON_BLACK);
  EXPECT_EQ(ocr.GetShiftingMode(), OCR_SHIFT_TEXT);
  EXPECT_EQ(ocr.GetMatchingMode(), OCR_MATCH_STANDARD);
  EXPECT_EQ(ocr.GetRemoveBorder(), 1);
  EXPECT_EQ(ocr.GetCompareAspectRatio(), 1);
  // An average over no characters is -1, which no real distance can be.
  EXPECT_FLOAT_EQ(ocr.GetAverageFirstCharDistance(), -1.0f);
}

TEST(OcrModel, BoxesGrowByBlocksAndKeepTheirEdges) {
  YOCR ocr;
  // Each box has its own position, and indices 63 and 64 are read back to cover both sides of a
  // step in storage size.
  for (int i = 0; i < 65; ++i) ASSERT_EQ(ocr.AddChar(i, 2 * i, i + 10, 2 * i + 20), 0);
  ASSERT_EQ(ocr.GetNumChars(), 65);
  for (int i : {0, 63, 64}) {
    EXPECT_EQ(ocr.CharGetOrgX(i), i);
    EXPECT_EQ(ocr.CharGetOrgY(i), 2 * i);
    EXPECT_EQ(ocr.CharGetWidth(i), 10);
    EXPECT_EQ(ocr.CharGetHeight(i), 20);
  }
  ocr.EmptyChars();
  EXPECT_EQ(ocr.GetNumChars(), 0);
}

TEST(OcrModel, BadCharacterIndices) {
  YOCR ocr;
  ocr.AddChar(1, 2, 3, 4);
  YOk();
  EXPECT_EQ(ocr.CharGetOrgX(-1), -1);
  EXPECT_EQ(ocr.CharGetOrgX(1), -1);
  EXPECT_EQ(ocr.CharGetTotalDstY(1), -1);
  EXPECT_EQ(ocr.GetFirstCharCode(5), 0);
  EXPECT_FLOAT_EQ(ocr.GetSecondCharDistance(5), -1.0f);
  // The getters above signal a bad index by their value alone and leave the status clear, while
  // CharGetWidth returns 0 and sets 1007.
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(ocr.CharGetWidth(1), 0);
  EXPECT_EQ(YGetError(), 1007);
  YOk();
  EXPECT_EQ(ocr.SetFirstCharCode(1, 65), 1007);
  // The setter reports through its return value only.
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(ocr.SetFirstCharDistance(0, 0.5f), 0);
  EXPECT_FLOAT_EQ(ocr.GetAverageFirstCharDistance(), 0.5f);
}

TEST(OcrModel, FontSizeAndPatternAccess) {
  YOCR ocr;
  ASSERT_EQ(ocr.AddPattern(), 0);
  ocr.SetPatternCode(0, 'Q');
  ocr.SetPatternClass(0, OCR_UPPERCASE);
  EXPECT_EQ(ocr.GetPatternCode(0), 'Q');
  EXPECT_EQ(ocr.GetPatternClass(0), unsigned{OCR_UPPERCASE});
  // A fresh pattern holds no stale bytes.
  const unsigned char* bits = ocr.GetPatternBitmap(0);
  ASSERT_NE(bits, nullptr);
  for (int i = 0; i < 45; ++i) EXPECT_EQ(bits[i], 0);

  // Changing the size drops the patterns, whose grids would no longer fit.
  EXPECT_EQ(ocr.NewFont(7, 11), 0);
  EXPECT_EQ(ocr.GetNumPatterns(), 0);
  EXPECT_EQ(ocr.GetPatternWidth(), 7u);
  EXPECT_EQ(ocr.GetPatternBitmap(0), nullptr);
  EXPECT_EQ(YGetError(), 1011);
  EXPECT_EQ(ocr.GetPatternCode(0), 0);
  EXPECT_EQ(YGetError(), 1007);

  // Sizes that cannot hold a pattern are refused and change nothing.
  for (auto [w, h] : {std::pair{0u, 9u}, {5u, 0u}, {70000u, 70000u}, {0x10000u, 0x10001u}}) {
    // 0x10000 * 0x10001 is 2^32 + 65536, which 32 bits would cut down to an ordinary 65536.
    EXPECT_EQ(ocr.NewFont(w, h), 1007) << w << "x" << h;
    EXPECT_EQ(ocr.GetPatternWidth(), 7u);
  }

  for (int i = 0; i < 130; ++i) ASSERT_EQ(ocr.AddPattern(), 0);
  ocr.SetPatternCode(5, 42);
  ocr.GetPatternBitmap(5)[3] = 9;
  // Adding one more pattern must keep both the code and the cells of those already present.
  ASSERT_EQ(ocr.AddPattern(), 0);
  EXPECT_EQ(ocr.GetPatternCode(5), 42);
  EXPECT_EQ(ocr.GetPatternBitmap(5)[3], 9);
}
