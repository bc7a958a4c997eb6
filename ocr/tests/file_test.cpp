/*
 * Checks how YOCR saves and loads its font files. Files are either saved by the class or built
 * byte by byte, then loaded into a fresh object whose getters are compared. The layout is a run of
 * little-endian 32-bit words, a marker and the settings, followed by the patterns. Two older
 * layouts, damaged files and out-of-range tolerances are covered as well, and a failed load has to
 * leave the object unchanged.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "TempFiles.h"
#include "YOCR.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Appends the lowest byte first, so the built files are the same on hosts of either byte order.
void Put(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
// Reads back the word with the given index, not byte offset; word 0 is the marker.
std::uint32_t At(const Bytes& b, std::size_t word) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | b[word * 4 + static_cast<std::size_t>(i)];
  return v;
}

}  // namespace

TEST(OcrFontFile, NewObjectSavesEightyEightBytes) {
  testsupport::TempFile file(".ocr");
  YOCR ocr;
  ASSERT_EQ(ocr.Save(file.path.c_str()), 0);
  const Bytes b = testsupport::ReadAll(file.path);
  // 88 bytes are 22 words: the marker and 21 settings, the last of which is the pattern count.
  ASSERT_EQ(b.size(), 88u);
  EXPECT_EQ((Bytes(b.begin(), b.begin() + 4)), (Bytes{0x12, 0x52, 0x43, 0x4F}));
  const std::uint32_t want[] = {5, 9, 1, 0, 1, 16, 48, 16, 72, 8, 20, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0};
  // want leaves out the marker, so entry i belongs to word i + 1.
  for (std::size_t i = 0; i < 21; ++i) EXPECT_EQ(At(b, i + 1), want[i]) << "field " << i + 1;
}

TEST(OcrFontFile, SaveLoadRoundTrip) {
  testsupport::TempFile file(".ocr");
  YOCR a;
  ASSERT_EQ(a.NewFont(3, 2), 0);
  YImageBW8 img(6, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) *img.GetImagePtr(x, y) = static_cast<unsigned char>(x * 40 + y);
  a.SetTextColor(OCR_DARK_ON_LIGHT);
  // Folding 6 x 4 pixels into 3 x 2 cells averages four pixels per cell; the next rectangle
  // already has the grid's size.
  a.AddPatternFromImage(&img, 0, 0, 6, 4, 'K', 6);
  a.AddPatternFromImage(&img, 2, 1, 3, 2, 1000, 1);
  a.SetMatchingMode(OCR_MATCH_RMS);
  // This value and the two below differ from a new object's, so the checks after loading cannot
  // pass on defaults.
  a.SetShiftXTolerance(2);
  a.SetRelativeSpacing(0.5f);
  a.SetRemoveBorder(0);
  ASSERT_EQ(a.Save(file.path.c_str()), 0);
  // Each pattern takes 16 bytes besides its 3 * 2 cells, which makes 88 + 2 * 22 = 132 bytes.
  EXPECT_EQ(testsupport::ReadAll(file.path).size(), 88u + 2 * (16 + 6));

  YOCR b;
  ASSERT_EQ(b.Load(file.path.c_str()), 0);
  EXPECT_EQ(b.GetPatternWidth(), 3u);
  EXPECT_EQ(b.GetNumPatterns(), 2);
  EXPECT_EQ(b.GetTextColor(), OCR_DARK_ON_LIGHT);
  EXPECT_EQ(b.GetMatchingMode(), OCR_MATCH_RMS);
  EXPECT_EQ(b.GetShiftXTolerance(), 2u);
  EXPECT_EQ(b.GetRemoveBorder(), 0);
  EXPECT_FLOAT_EQ(b.GetRelativeSpacing(), 0.5f);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(b.GetPatternCode(i), a.GetPatternCode(i));
    EXPECT_EQ(b.GetPatternClass(i), a.GetPatternClass(i));
    EXPECT_EQ(0, std::memcmp(b.GetPatternBitmap(i), a.GetPatternBitmap(i), 6));
    EXPECT_EQ(b.GetPattern(i)->GetActualWidth(), a.GetPattern(i)->GetActualWidth());
  }
}

TEST(OcrFontFile, OlderVersionsLoadColumnMajor) {
  testsupport::TempFile file(".ocr");
  // Version 3: no pattern size (5 x 9), no actual sizes.
  Bytes v3;
  Put(v3, 0xABCDEF03u);
  // Minimum and maximum width, minimum and maximum height, spacing, noise area: 10 and 30 are
  // checked below.
  for (std::uint32_t v : {10u, 40u, 12u, 60u, 5u, 30u}) Put(v3, v);
  Put(v3, 0);  // colour
  Put(v3, 1);  // one pattern
  Put(v3, 'Z');
  Put(v3, 2);
  // Each of the 5 * 9 cells holds its own file position, so the loaded grid shows where every cell
  // came from.
  for (int i = 0; i < 45; ++i) v3.push_back(static_cast<unsigned char>(i));
  testsupport::WriteAll(file.path, v3);
  YOCR a;
  // A tolerance set beforehand must not survive the load: this layout has none, and 0 is expected
  // below.
  a.SetShiftXTolerance(4);
  ASSERT_EQ(a.Load(file.path.c_str()), 0);
  EXPECT_EQ(a.GetPatternWidth(), 5u);
  EXPECT_EQ(a.GetPatternHeight(), 9u);
  EXPECT_EQ(a.GetSegmentationMode(), OCR_REPASTE_OBJECTS);
  EXPECT_EQ(a.GetCompareAspectRatio(), 0);
  EXPECT_EQ(a.GetRemoveBorder(), 0);
  EXPECT_EQ(a.GetShiftingMode(), OCR_SHIFT_TEXT);
  EXPECT_EQ(a.GetShiftXTolerance(), 0u);
  EXPECT_EQ(a.GetMinCharWidth(), 10);
  EXPECT_EQ(a.GetNoiseArea(), 30);
  EXPECT_EQ(a.GetTextColor(), OCR_BLACK_ON_WHITE);
  ASSERT_EQ(a.GetNumPatterns(), 1);
  // Cell (c, r) was stored at r + 9 c.
  EXPECT_EQ(a.GetPatternBitmap(0)[1], 9);
  // Index 5 is the first cell of the second row, column 0 and row 1, stored at 1 + 9 * 0 = 1.
  EXPECT_EQ(a.GetPatternBitmap(0)[5], 1);
  EXPECT_EQ(a.GetPattern(0)->GetActualWidth(), 0);

  // Version 6 with a 3 x 2 pattern a b c d e f: rows (a c e) and (b d f).
  Bytes v6;
  Put(v6, 0x4F435294u);
  for (std::uint32_t v : {3u, 2u, 0u, 1u, 1u, 1u, 40u, 2u, 60u, 5u, 30u, 1u, 1u, 0u}) Put(v6, v);
  Put(v6, 0x3F800000u);  // relative spacing 1.0
  Put(v6, 3);
  Put(v6, 1);
  Put(v6, 'a');
  Put(v6, 1);
  for (unsigned char c : {'a', 'b', 'c', 'd', 'e', 'f'}) v6.push_back(c);
  // In this layout the actual width and height come after the cells.
  Put(v6, 30);
  Put(v6, 20);
  testsupport::WriteAll(file.path, v6);
  YOCR b;
  ASSERT_EQ(b.Load(file.path.c_str()), 0);
  EXPECT_EQ(b.GetSegmentationMode(), OCR_KEEP_OBJECTS);
  EXPECT_FLOAT_EQ(b.GetRelativeSpacing(), 1.0f);
  EXPECT_EQ(b.GetTextColor(), OCR_LIGHT_ON_DARK);
  EXPECT_EQ(b.GetMatchingMode(), OCR_MATCH_STANDARD);
  EXPECT_EQ((Bytes(b.GetPatternBitmap(0), b.GetPatternBitmap(0) + 6)), (Bytes{'a', 'c', 'e', 'b', 'd', 'f'}));
  EXPECT_EQ(b.GetPattern(0)->GetActualWidth(), 30);
}

TEST(OcrFontFile, HostileFilesFailCleanly) {
  testsupport::TempFile file(".ocr");
  YOCR good;
  ASSERT_EQ(good.NewFont(4, 4), 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(good.AddPattern(), 0);
  ASSERT_EQ(good.Save(file.path.c_str()), 0);
  const Bytes saved = testsupport::ReadAll(file.path);

  // Returns a copy of the valid file with one word replaced, so the cases stay independent of each
  // other.
  auto patched = [&](std::size_t word, std::uint32_t v) {
    Bytes b = saved;
    for (int i = 0; i < 4; ++i) b[word * 4 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
    return b;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    short code;
  };
  // Data that ends too early gives 1103, a value that cannot be valid gives 1105. The wrapping
  // height makes 4 * 0x40000001 = 2^32 + 4, which would pass as 4 in 32 bits. The huge count is a
  // valid positive number, so it fails only when the patterns run out. A pattern here takes 16 +
  // 16 = 32 bytes, hence the cut 5 bytes into the second.
  const std::vector<Case> cases{
      {"empty", {}, 1103},
      {"unknown magic", Bytes{0x4F, 0x43, 0x52, 0x07}, 1105},
      {"settings cut", Bytes(saved.begin(), saved.begin() + 40), 1103},
      {"inside the second pattern", Bytes(saved.begin(), saved.begin() + 88 + 32 + 5), 1103},
      {"zero width", patched(1, 0), 1105},
      {"huge size", patched(1, 0x40000000u), 1105},
      {"wrapping size", patched(2, 0x40000001u), 1105},
      {"negative count", patched(21, 0x80000000u), 1105},
      {"huge count", patched(21, 0x7FFFFFFFu), 1103},
  };
  for (const Case& c : cases) {
    testsupport::WriteAll(file.path, c.bytes);
    YOCR ocr;
    // Size, pattern count and noise area all differ from both the defaults and the file, so a
    // partly applied load would show.
    ASSERT_EQ(ocr.NewFont(6, 7), 0);
    ocr.AddPattern();
    ocr.SetNoiseArea(3);
    EXPECT_EQ(ocr.Load(file.path.c_str()), c.code) << c.name;
    EXPECT_EQ(YGetError(), c.code) << c.name;
    // The object is as it was.
    EXPECT_EQ(ocr.GetPatternWidth(), 6u) << c.name;
    EXPECT_EQ(ocr.GetNumPatterns(), 1) << c.name;
    EXPECT_EQ(ocr.GetNoiseArea(), 3) << c.name;
  }
  YOCR ocr;
  // A path that cannot be opened gives 1102 for reading and writing alike.
  EXPECT_EQ(ocr.Load("/nonexistent/dir/font.ocr"), 1102);
  EXPECT_EQ(ocr.Save("/nonexistent/dir/font.ocr"), 1102);
}

// Shift tolerances are stored as signed values: one at or beyond 2^31 (a
// damaged file) loads held at 2^31 - 1, and a read with it reports the
// shifted box outside the image instead of negating the tolerance.
TEST(OcrFontFile, ShiftTolerancesBeyondTheSignedRangeAreHeld) {
  testsupport::TempFile file(".ocr");
  YOCR good;
  ASSERT_EQ(good.NewFont(4, 4), 0);
  ASSERT_EQ(good.AddPattern(), 0);
  ASSERT_EQ(good.Save(file.path.c_str()), 0);
  Bytes b = testsupport::ReadAll(file.path);
  // The first value is the smallest beyond the signed range, the second the largest a word can
  // hold.
  for (std::uint32_t tol : {0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(tol);
    // Words 18 and 19 hold the horizontal and vertical tolerance.
    for (std::size_t word : {18u, 19u})
      for (int i = 0; i < 4; ++i)
        b[word * 4 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(tol >> (8 * i));
    testsupport::WriteAll(file.path, b);
    YOCR ocr;
    ASSERT_EQ(ocr.Load(file.path.c_str()), 0);
    EXPECT_EQ(ocr.GetShiftXTolerance(), 0x7FFFFFFFu);
    EXPECT_EQ(ocr.GetShiftYTolerance(), 0x7FFFFFFFu);
    YImageBW8 img(32, 24);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x) *img.GetImagePtr(x, y) = static_cast<unsigned char>(x * 7 ^ y * 3);
    // The box is added by hand and lies well inside the image, so only the tolerance can push it
    // out.
    ocr.AddChar(2, 2, 12, 12);
    for (OCR_SHIFTING_MODES mode : {OCR_SHIFT_CHARS, OCR_SHIFT_TEXT}) {
      ocr.SetShiftingMode(mode);
      // The text starts out non-empty, so a zero in front proves that the failing call terminated
      // it.
      char text[4] = "xyz";
      EXPECT_EQ(ocr.ReadText(&img, 3, OCR_ALL_CLASSES, text), 1007);
      EXPECT_EQ(text[0], 0);
    }
    // Set through the interface, the same tolerances read the same way.
    ocr.SetShiftXTolerance(0x80000000u);
    char text[4] = "xyz";
    // The mode is still OCR_SHIFT_TEXT from the last round of the loop, and the vertical tolerance
    // still the loaded one.
    EXPECT_EQ(ocr.ReadText(&img, 3, OCR_ALL_CLASSES, text), 1007);
  }
}
