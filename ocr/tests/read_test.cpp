/*
 * Checks the path from pixels to text: resampling a rectangle into a pattern grid, the distance
 * between grids, the choice of the best two patterns, and learning and reading whole lines. The
 * lower steps use small hand-made grids with exact expected values. The upper ones render text
 * with a real font, segment it, learn a pattern per box and read it back, also shifted, noisy or
 * with failing input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "YOCR.h"
#include "support/RenderText.h"

namespace {

// A pattern with a given grid, made through a one-to-one rectangle.
void Learn(YOCR& ocr, const std::vector<int>& cells, int code, unsigned cls = OCR_ALL_CLASSES) {
  // The cells are given row by row. They arrive unchanged only if the caller has set
  // OCR_LIGHT_ON_DARK, which keeps grey values; the black and white colours would reduce them to 0
  // and 255.
  const int w = static_cast<int>(ocr.GetPatternWidth()), h = static_cast<int>(ocr.GetPatternHeight());
  YImageBW8 img(w, h);
  for (int i = 0; i < w * h; ++i) *img.GetImagePtr(i % w, i / w) = static_cast<unsigned char>(cells[i]);
  ocr.AddPatternFromImage(&img, 0, 0, w, h, code, cls);
  ASSERT_EQ(YGetError(), 0);
}

std::string ReadAscii(YOCR& ocr, YROIBW8* roi, int max = 64) {
  // The buffer is filled with x and has one byte more than max, so the string ends properly only
  // if Recognize terminates it.
  std::vector<char> text(static_cast<std::size_t>(max) + 1, 'x');
  ocr.Recognize(roi, max, OCR_ALL_CLASSES, text.data());
  EXPECT_EQ(YGetError(), 0);
  return text.data();
}

}  // namespace

TEST(OcrResample, CellsFromRectangles) {
  YOCRPattern p(5, 9);
  YImageBW8 img(40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) *img.GetImagePtr(x, y) = 0;
  // A rectangle narrower than the grid, 4 pixels for 5 cells, is refused with 7004.
  EXPECT_EQ(p.Resample(&img, 0, 0, 4, 20, OCR_WHITE_ON_BLACK, 128), 7004);
  // Columns 36 to 40 reach one past the last column, 39.
  EXPECT_EQ(p.Resample(&img, 36, 0, 5, 9, OCR_WHITE_ON_BLACK, 128), 1007);
  EXPECT_EQ(YGetError(), 1007);
  YImageBW8 none;
  EXPECT_EQ(p.Resample(&none, 0, 0, 5, 9, OCR_WHITE_ON_BLACK, 128), 1400);

  // One ink pixel of the four of a cell: 255 / 4.
  *img.GetImagePtr(1, 1) = 200;
  ASSERT_EQ(p.Resample(&img, 0, 0, 10, 18, OCR_WHITE_ON_BLACK, 128), 0);
  // The pixel of 200 passes the threshold and counts as 255; the mean 63.75 is truncated.
  EXPECT_EQ(p.GetBitmap()[0], 63);
  EXPECT_EQ(p.GetBitmap()[1], 0);
  EXPECT_EQ(p.GetActualWidth(), 10);
  EXPECT_EQ(p.GetActualHeight(), 18);
  // Exact size copies 0 / 255 per pixel; dark ink with the other colour.
  ASSERT_EQ(p.Resample(&img, 1, 1, 5, 9, OCR_BLACK_ON_WHITE, 128), 0);
  // For dark ink the pixel of 200 is background, and its black neighbour is ink.
  EXPECT_EQ(p.GetBitmap()[0], 0);
  EXPECT_EQ(p.GetBitmap()[1], 255);
  // Seven columns fold onto five cells as 0 0 1 2 2 3 4.
  for (int x = 0; x < 7; ++x) *img.GetImagePtr(20 + x, 20) = static_cast<unsigned char>(10 * (x + 1));
  ASSERT_EQ(p.Resample(&img, 20, 20, 7, 9, OCR_LIGHT_ON_DARK, 0), 0);
  // Cells average the columns that fall on them: (10 + 20) / 2 = 15, then 30, (40 + 50) / 2 = 45,
  // 60 and 70.
  EXPECT_EQ((std::vector<int>(p.GetBitmap(), p.GetBitmap() + 5)), (std::vector<int>{15, 30, 45, 60, 70}));
}

TEST(OcrDistance, ModesAndAspect) {
  YOCR ocr;
  ocr.SetCompareAspectRatio(0);
  ocr.SetTextColor(OCR_LIGHT_ON_DARK);
  std::vector<int> zero(45, 0), full(45, 255), ramp(45);
  for (int i = 0; i < 45; ++i) ramp[i] = i * 5;
  // Indices follow the order of learning: 0 and 1 are the ramp, 2 is all zero, 3 all 255, 4
  // constant.
  Learn(ocr, ramp, 1);
  Learn(ocr, ramp, 2);
  Learn(ocr, zero, 3);
  Learn(ocr, full, 4);
  Learn(ocr, std::vector<int>(45, 77), 5);
  for (OCR_MATCHING_MODES m : {OCR_MATCH_STANDARD, OCR_MATCH_NORMALIZED, OCR_MATCH_RMS}) {
    ocr.SetMatchingMode(m);
    EXPECT_FLOAT_EQ(ocr.PatternDistance(0, 1), 0.0f) << m;
  }
  ocr.SetMatchingMode(OCR_MATCH_STANDARD);
  // All 45 cells differ by the full range, and the expected value is 1 / sqrt(45), about 0.149,
  // not 1.
  EXPECT_NEAR(ocr.PatternDistance(2, 3), 1.0 / std::sqrt(45.0), 1e-6);
  ocr.SetMatchingMode(OCR_MATCH_NORMALIZED);
  // In this mode an all-zero grid is at distance 1 even from itself.
  EXPECT_FLOAT_EQ(ocr.PatternDistance(2, 2), 1.0f);
  EXPECT_FLOAT_EQ(ocr.PatternDistance(2, 3), 1.0f);
  ocr.SetMatchingMode(OCR_MATCH_RMS);
  // A constant grid gets the full distance 1 against the ramp, in either order.
  EXPECT_FLOAT_EQ(ocr.PatternDistance(4, 0), 1.0f);
  EXPECT_FLOAT_EQ(ocr.PatternDistance(0, 4), 1.0f);

  YOk();
  // A bad index returns 0, the same value as a perfect match, so only the error status tells them
  // apart: 1011 for the first index, 1012 for the second.
  EXPECT_FLOAT_EQ(ocr.PatternDistance(5, 0), 0.0f);
  EXPECT_EQ(YGetError(), 1011);
  EXPECT_FLOAT_EQ(ocr.PatternDistance(0, -1), 0.0f);
  EXPECT_EQ(YGetError(), 1012);

  // Aspect: a pattern of a 10 x 20 box against a sample of a 20 x 20 box.
  YImageBW8 img(40, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) *img.GetImagePtr(x, y) = static_cast<unsigned char>((x * 7 + y * 13) & 255);
  YOCRPattern tall(5, 9), square(5, 9);
  ASSERT_EQ(tall.Resample(&img, 0, 0, 10, 20, OCR_DARK_ON_LIGHT, 0), 0);
  ASSERT_EQ(square.Resample(&img, 0, 0, 20, 20, OCR_DARK_ON_LIGHT, 0), 0);
  const float plain = tall.Distance(&square, 0, OCR_MATCH_STANDARD);
  // Without this check a distance of 0 would satisfy the doubled values below for no reason.
  ASSERT_GT(plain, 0.0f);
  // The aspect ratios are 10 / 20 = 0.5 and 20 / 20 = 1; the distance is multiplied by the larger
  // over the smaller, 2, in either order.
  EXPECT_FLOAT_EQ(tall.Distance(&square, 1, OCR_MATCH_STANDARD), 2 * plain);
  EXPECT_FLOAT_EQ(square.Distance(&tall, 1, OCR_MATCH_STANDARD), 2 * plain);
}

TEST(OcrMatch, BestAndSecondAndClasses) {
  YOCR ocr;
  ocr.SetCompareAspectRatio(0);
  ocr.SetTextColor(OCR_LIGHT_ON_DARK);
  std::vector<int> a(45, 0), b(45, 0), c(45, 0);
  for (int i = 0; i < 45; ++i) {
    a[i] = i % 2 ? 255 : 0;
    b[i] = i < 20 ? 255 : 0;
    c[i] = i % 3 ? 255 : 0;
  }
  Learn(ocr, a, 'A', OCR_UPPERCASE);
  Learn(ocr, a, 'a', OCR_LOWERCASE);  // same grid: the earlier wins
  Learn(ocr, b, '1', OCR_DIGIT);
  YOCRPattern sample(5, 9);
  YImageBW8 img(5, 9);
  for (int i = 0; i < 45; ++i) *img.GetImagePtr(i % 5, i / 5) = static_cast<unsigned char>(a[i]);
  ASSERT_EQ(sample.Resample(&img, 0, 0, 5, 9, OCR_LIGHT_ON_DARK, 0), 0);
  int f, s;
  float fd, sd;
  ASSERT_EQ(ocr.FindBestPatterns(&sample, OCR_ALL_CLASSES, &f, &fd, &s, &sd), 0);
  EXPECT_EQ(f, 0);
  EXPECT_EQ(fd, 0.0f);
  // The runner-up needs a different code, not a different grid, so the identical pattern 1
  // qualifies.
  EXPECT_EQ(s, 1);
  ASSERT_EQ(ocr.FindBestPatterns(&sample, OCR_DIGIT | OCR_LOWERCASE, &f, &fd, &s, &sd), 0);
  // The mask leaves out pattern 0, so its twin wins and the digit comes second.
  EXPECT_EQ(f, 1);
  EXPECT_EQ(s, 2);
  // One code only: the second is the first at distance 1.
  ASSERT_EQ(ocr.FindBestPatterns(&sample, OCR_DIGIT, &f, &fd, &s, &sd), 0);
  EXPECT_EQ(s, 2);
  EXPECT_EQ(sd, 1.0f);
  // No pattern belongs to the requested class, which is an error and not an empty result.
  EXPECT_EQ(ocr.FindBestPatterns(&sample, OCR_SPECIAL, &f, &fd, &s, &sd), 7001);
}

class OcrRendered : public testing::Test {
 protected:
  YImageBW8 img;
  YOCR ocr;
  void SetUp() override {
    ASSERT_TRUE(ocrtest::Render(img, 240, 90, {{"AB12", 20, 60}}, 40)) << "fonts-ocr-b is needed";
    ASSERT_EQ(ocr.NewFont(10, 14), 0);
    ocr.SetMinCharWidth(4);
  }
  // LearnPatterns pairs the codes with the boxes in order, so the count is checked first. The
  // boxes stay in ocr, and later ReadText calls use them without segmenting again.
  void LearnAll() {
    ASSERT_EQ(ocr.BuildObjects(&img), 0);
    ASSERT_EQ(ocr.FindAllChars(&img), 0);
    ASSERT_EQ(ocr.GetNumChars(), 4);
    ocr.LearnPatterns(&img, "AB12", OCR_ALL_CLASSES);
    ASSERT_EQ(YGetError(), 0);
    ASSERT_EQ(ocr.GetNumPatterns(), 4);
  }
};

TEST_F(OcrRendered, LearntTextReadsBackAtDistanceZero) {
  LearnAll();
  for (OCR_MATCHING_MODES m : {OCR_MATCH_STANDARD, OCR_MATCH_NORMALIZED, OCR_MATCH_RMS}) {
    ocr.SetMatchingMode(m);
    EXPECT_EQ(ReadAscii(ocr, &img), "AB12");
    // The text is read from the same pixels it was learnt from, so the best match is exact in
    // every mode.
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(ocr.GetFirstCharDistance(i), 0.0f) << i;
    EXPECT_GT(ocr.GetSecondCharDistance(0), 0.0f);
  }
  // The filler is not zero, so the fifth element proves that the 16-bit overload writes a
  // terminator.
  std::vector<unsigned short> wide(8, 0xFFFF);
  ocr.Recognize(&img, 8, OCR_ALL_CLASSES, wide.data());
  EXPECT_EQ((std::vector<unsigned short>(wide.begin(), wide.begin() + 5)),
            (std::vector<unsigned short>{'A', 'B', '1', '2', 0}));
  // One class mask per character.
  unsigned masks[4] = {OCR_ALL_CLASSES, OCR_ALL_CLASSES, OCR_ALL_CLASSES, OCR_ALL_CLASSES};
  char text[5];
  EXPECT_EQ(ocr.ReadText(&img, 4, masks, text), 0);
  EXPECT_STREQ(text, "AB12");
}

TEST_F(OcrRendered, ShiftedTextReadsWithATolerance) {
  LearnAll();
  YImageBW8 moved;
  ASSERT_TRUE(ocrtest::Render(moved, 240, 90, {{"AB12", 21, 61}}, 40));
  // Keep the learnt boxes, read the text that moved by one pixel.
  for (OCR_SHIFTING_MODES mode : {OCR_SHIFT_CHARS, OCR_SHIFT_TEXT}) {
    ocr.SetShiftingMode(mode);
    ocr.SetShiftXTolerance(1);
    ocr.SetShiftYTolerance(1);
    char text[8];
    ASSERT_EQ(ocr.ReadText(&moved, 7, OCR_ALL_CLASSES, text), 0);
    EXPECT_STREQ(text, "AB12") << mode;
    // The best shift matches exactly.
    ocr.SetShiftXTolerance(0);
    ocr.SetShiftYTolerance(0);
    // Boxes are relative to the region, so a view that starts at (1,1) cancels the movement and no
    // tolerance is needed.
    YROIBW8 view(&moved, 1, 1, 239, 89);
    ASSERT_EQ(ocr.ReadText(&view, 7, OCR_ALL_CLASSES, text), 0);
    EXPECT_STREQ(text, "AB12");
    EXPECT_FLOAT_EQ(ocr.GetAverageFirstCharDistance(), 0.0f);
  }
}

TEST_F(OcrRendered, ReadingErrorsTerminateTheText) {
  char text[8] = "xxxxxxx";
  // No pattern has been learnt yet, which gives 7000 and an empty text.
  EXPECT_EQ(ocr.ReadText(&img, 7, OCR_ALL_CLASSES, text), 7000);
  EXPECT_STREQ(text, "");
  LearnAll();
  EXPECT_EQ(ocr.ReadText(&img, -1, OCR_ALL_CLASSES, text), 1012);
  // Three of four characters.
  ASSERT_EQ(ocr.ReadText(&img, 3, OCR_ALL_CLASSES, text), 0);
  EXPECT_STREQ(text, "AB1");
  // In text mode all characters are matched; masks exist only for the three.
  unsigned masks[3] = {OCR_ALL_CLASSES, OCR_ALL_CLASSES, OCR_ALL_CLASSES};
  ASSERT_EQ(ocr.ReadText(&img, 3, masks, text), 0);
  // The fourth box has a code although the text was limited to three characters.
  EXPECT_EQ(ocr.GetFirstCharCode(3), '2');
  // A shift leaving the region ends the reading with a terminated text.
  YROIBW8 tight(&img, ocr.CharGetOrgX(0), 0, 200, 90);
  ocr.SetShiftingMode(OCR_SHIFT_CHARS);
  ocr.SetShiftXTolerance(1);
  std::memset(text, 'x', 7);
  ASSERT_EQ(ocr.BuildObjects(&tight), 0);
  // The first character now touches the border and would otherwise be removed as a border object.
  ocr.SetRemoveBorder(0);
  ASSERT_EQ(ocr.FindAllChars(&tight), 0);
  EXPECT_EQ(ocr.ReadText(&tight, 7, OCR_ALL_CLASSES, text), 1007);
  EXPECT_STREQ(text, "");
  ocr.SetShiftXTolerance(0);
  // An empty class mask admits no pattern, and the text is still terminated.
  EXPECT_EQ(ocr.ReadText(&tight, 7, 0u, text), 7001);
  EXPECT_STREQ(text, "");
}

TEST_F(OcrRendered, LearningFailures) {
  ASSERT_EQ(ocr.BuildObjects(&img), 0);
  ASSERT_EQ(ocr.FindAllChars(&img), 0);
  // Two codes for four boxes are refused as a whole, and none of them is learnt.
  ocr.LearnPatterns(&img, "AB", OCR_ALL_CLASSES);
  EXPECT_EQ(YGetError(), 1012);
  EXPECT_EQ(ocr.GetNumPatterns(), 0);
  ocr.LearnPattern(&img, 4, 'x', 1);
  EXPECT_EQ(YGetError(), 1012);
  // Four pixels are too few for the ten columns of this font.
  ocr.AddPatternFromImage(&img, 0, 0, 4, 20, 'x', 1);
  EXPECT_EQ(YGetError(), 7004);
  EXPECT_EQ(ocr.GetNumPatterns(), 0);
  // A rectangle outside the image adds no pattern.
  ocr.AddPatternFromImage(&img, 230, 0, 20, 20, 'x', 1);
  EXPECT_EQ(YGetError(), 1007);
  EXPECT_EQ(ocr.GetNumPatterns(), 0);
  // 8-bit codes are sign-extended and read back as the same byte.
  ocr.LearnPatterns(&img,
                    "\xE9"
                    "B12",
                    OCR_ALL_CLASSES);
  // 0xE9 is 233, and as a signed byte 233 - 256 = -23.
  EXPECT_EQ(ocr.GetPatternCode(0), -23);
  char text[8];
  ASSERT_EQ(ocr.ReadText(&img, 7, OCR_ALL_CLASSES, text), 0);
  // The literal is split because a hex escape takes in all hex digits that follow, and B12 would
  // become part of it.
  EXPECT_STREQ(text,
               "\xE9"
               "B12");
}

TEST(OcrReadLine, TwentyCharactersCleanAndNoisy) {
  const std::string alphabet = "0123456789ABCDEFGHJKLMNPRSTUVXYZ";
  YImageBW8 train;
  ASSERT_TRUE(ocrtest::Render(train, 1300, 90, {{alphabet, 20, 60}}, 40));
  YOCR ocr;
  ASSERT_EQ(ocr.NewFont(12, 16), 0);
  ocr.SetMinCharWidth(4);
  ocr.SetMatchingMode(OCR_MATCH_RMS);
  ASSERT_EQ(ocr.BuildObjects(&train), 0);
  ASSERT_EQ(ocr.FindAllChars(&train), 0);
  // One box per character is needed before learning; a split or merged glyph would shift all codes
  // after it.
  ASSERT_EQ(ocr.GetNumChars(), static_cast<int>(alphabet.size()));
  ocr.LearnPatterns(&train, alphabet.c_str(), OCR_ALL_CLASSES);
  ASSERT_EQ(YGetError(), 0);

  const std::string line = "7Z3KA9M0PX2LTB8HCU5N";
  YImageBW8 img;
  ASSERT_TRUE(ocrtest::Render(img, 900, 90, {{line, 20, 60}}, 40));
  EXPECT_EQ(ReadAscii(ocr, &img), line);
  // The fixed seed makes the noise repeat from run to run, though the standard leaves the exact
  // values of normal_distribution to the library.
  std::mt19937 rng(7);
  std::normal_distribution<float> noise(0.0f, 12.0f);
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x) {
      // The sum is clamped to 0 to 255 before it is stored, since converting an out-of-range float
      // to unsigned char is undefined.
      const float v = *img.GetImagePtr(x, y) + noise(rng);
      *img.GetImagePtr(x, y) = static_cast<unsigned char>(std::fmin(255.0f, std::fmax(0.0f, v)));
    }
  // Noise can move the edges of a blob, so the noisy line is read with one pixel of tolerance.
  ocr.SetShiftXTolerance(1);
  ocr.SetShiftYTolerance(1);
  EXPECT_EQ(ReadAscii(ocr, &img), line);
}

TEST(OcrReadLine, EmptyImageReadsAnEmptyText) {
  YOCR ocr;
  // A pattern has to exist, since reading without any gives 7000.
  ASSERT_EQ(ocr.AddPattern(), 0);
  YImageBW8 img(50, 50);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) *img.GetImagePtr(x, y) = 0;
  char text[4] = "xyz";
  // A black image has no light ink and so no blobs, which counts as an empty text and not as an
  // error.
  ocr.Recognize(&img, 3, OCR_ALL_CLASSES, text);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_STREQ(text, "");
}
