/*
 * Checks drawing, hit testing and the settings dump of YOCR. A recording device context turns each
 * drawing call into a string, and the fixture segments a synthetic image with two bright bars, so
 * expected coordinates can be worked out by hand. Screen positions combine the box, the region's
 * origin, pan and zoom.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Gdi.h"
#include "YOCR.h"

namespace {

// Calls hands over the recorded strings and clears them, so each check sees only what was drawn
// since the one before.
struct Recorder {
  HDC dc = lumarix::platform::CreateRasterDC(4, 4);
  Recorder() { lumarix::platform::SetRecording(dc, true); }
  ~Recorder() { DeleteDC(dc); }
  std::vector<std::string> Calls() {
    auto calls = lumarix::platform::RecordedCalls(dc);
    lumarix::platform::ClearRecordedCalls(dc);
    return calls;
  }
};

// One segmented box (10, 20)-(18, 40) in a region at (100, 50).
class OcrDraw : public testing::Test {
 protected:
  // The region points at the image, so img has to be declared, and thereby constructed, before
  // roi.
  YImageBW8 img{300, 200};
  YROIBW8 roi{&img, 100, 50, 60, 60};
  YOCR ocr;
  void SetUp() override {
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x) *img.GetImagePtr(x, y) = 0;
    for (int y = 20; y < 40; ++y)
      for (int x = 10; x < 18; ++x) *roi.GetImagePtr(x, y) = 255;
    // The second bar starts 12 pixels after the first ends, beyond the default spacing of 8, so
    // the two are not merged.
    for (int y = 20; y < 40; ++y)
      for (int x = 30; x < 38; ++x) *roi.GetImagePtr(x, y) = 255;
    ocr.SetMinCharWidth(1);
    ASSERT_EQ(ocr.BuildObjects(&roi), 0);
    ASSERT_EQ(ocr.FindAllChars(&roi), 0);
    ASSERT_EQ(ocr.GetNumChars(), 2);
    ASSERT_EQ(ocr.CharGetOrgX(0), 10);
    ASSERT_EQ(ocr.CharGetDstY(0), 40);
  }
};

}  // namespace

TEST_F(OcrDraw, OutlineWithZoomAndPan) {
  Recorder r;
  // The box lies at (110,70)-(118,90) in the image. Zoom 2 puts the left at 220 and the last
  // column at 2 * 118 - 1 = 235.
  ocr.DrawChar(r.dc, 0, 2.0f, 2.0f, 0.0f, 0.0f);
  EXPECT_EQ(r.Calls(), (std::vector<std::string>{"MoveToEx(220,140)", "LineTo(235,140)", "LineTo(235,179)",
                                                 "LineTo(220,179)", "LineTo(220,140)"}));
  // A vertical zoom of 0 takes over the horizontal one: the top is 70 * 0.5 = 35.
  ocr.DrawChar(r.dc, 0, 0.5f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(r.Calls(), (std::vector<std::string>{"MoveToEx(55,35)", "LineTo(58,35)", "LineTo(58,44)", "LineTo(55,44)",
                                                 "LineTo(55,35)"}));
  ocr.DrawChar(r.dc, 2, 1.0f);
  EXPECT_EQ(YGetError(), 1012);
  EXPECT_TRUE(r.Calls().empty());
  ocr.DrawChars(r.dc, 1.0f, 1.0f, 5.0f, 0.0f);
  const auto calls = r.Calls();
  ASSERT_EQ(calls.size(), 10u);
  // Each outline takes five calls, so entry 5 opens the second box: 100 + 30 + pan 5 = 135.
  EXPECT_EQ(calls[5], "MoveToEx(135,70)");
}

TEST_F(OcrDraw, HitTesting) {
  EXPECT_EQ(ocr.HitChar(110, 70, 0), 1);
  EXPECT_EQ(ocr.HitChar(117, 89, 0), 1);
  // Right edges are exclusive: 117 is the last column inside.
  EXPECT_EQ(ocr.HitChar(118, 89, 0), 0);
  EXPECT_EQ(ocr.HitChar(110, 70, 7), 0);
  EXPECT_EQ(YGetError(), 1012);
  unsigned index = 0;
  EXPECT_EQ(ocr.HitChars(132, 75, index), 1);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(ocr.HitChars(124, 75, index), 0);
  // A miss sets the index to all ones, so it cannot be taken for box 0.
  EXPECT_EQ(index, 0xFFFFFFFFu);
  EXPECT_EQ(ocr.HitChars(441, 300, index, 2.0f, 0.0f, 100.0f, 0.0f), 0);
  // Pan is added before zooming: (110 + 100) * 2 = 420 is the left edge of box 0.
  EXPECT_EQ(ocr.HitChars(420, 141, index, 2.0f, 0.0f, 100.0f, 0.0f), 1);
  EXPECT_EQ(index, 0u);
}

TEST(OcrDump, SettingsAndFont) {
  YOCR ocr;
  ASSERT_EQ(ocr.AddPattern(), 0);
  ASSERT_EQ(ocr.AddPattern(), 0);
  // Code 65 is dumped with its character, code 1000 as a number only.
  ocr.SetPatternCode(0, 65);
  ocr.SetPatternCode(1, 1000);
  ocr.SetPatternClass(1, 3);
  testing::internal::CaptureStdout();
  ocr.Dump();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "Character size: 48 x 72 (max), 16 x 16 (min), spacing: 8, noise area: 20\n"
            "Pattern size: 5 x 9, compare aspect ratio\n"
            "Text color: white on black\n"
            "Remove narrow of flat: FALSE\n"
            "Remove border: TRUE\n"
            "Compare aspect ratio: TRUE\n"
            "Deskew: FALSE\n"
            "Segmentation mode: repaste objects, ignore large characters\n"
            "Matching mode: RMS\n"
            "Shifting mode: text, tolerances (0, 0)\n"
            "2 patterns:\n"
            "   0: code 65 (\"A\"), class: 0, actual size: 0 x 0\n"
            "   1: code 1000, class: 3, actual size: 0 x 0\n");
}
