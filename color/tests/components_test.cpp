// Component extraction and composition, with and without lookups, and the
// vector rows against the plain rows.
#include <gtest/gtest.h>

#include <cstring>

#include "CheckOrder.h"
#include "ImageBuilders.h"
#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YBaseImage.h"
#include "YColor.h"
#include "core/Simd.h"

namespace {

using testsupport::FillNoise;
using testsupport::ForEachSimdLevel;
using testsupport::SimdLevel;
using testsupport::SimdLevelScope;

struct ComponentsTest : ::testing::Test {
  TraceCapture trace{Y_TRACE_SILENT};
};

// Component k is stored in byte 2 - k, so component 0 is the last of the three bytes. Setting
// component 1 to 99 must leave the 30 and the 10 beside it alone.
TEST_F(ComponentsTest, GetAndSetComponentBytes) {
  YImageC24 src(1, 1);
  src.SetPixel(YC24(30, 20, 10), 0, 0);  // bytes (b0, b1, b2) = (10, 20, 30)
  YImageBW8 grey(1, 1);
  const int expected[3] = {30, 20, 10};
  for (unsigned k = 0; k < 3; ++k) {
    ClrGetComponent(&src, &grey, k);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_EQ(grey.GetPixel(0, 0), expected[k]) << k;
  }
  grey.SetPixel(99, 0, 0);
  ClrSetComponent(&grey, &src, 1);
  EXPECT_EQ(src.GetPixel(0, 0), YC24(30, 99, 10));
}

// Checks the error code and traced name of each failing call, and that neither the colour pixel
// nor the grey marker 7 changes. The colour system of the source is part of the setup: it is none
// for the table of cases and RGB for the two calls at the end.
TEST_F(ComponentsTest, FailuresWriteNothing) {
  YImageC24 colour(10, 5);
  FillNoise(colour, 1);
  // Kept for comparison, since the noise has no value known in advance.
  const YC24 before = colour.GetPixel(3, 3);
  YImageBW8 tall(10, 6), ok(10, 5), none;
  testsupport::Fill(ok, [](int, int) { return 7; });
  YColorLookup lab;
  lab.ConvertToRGB(Y_COLOR_SYSTEM_LAB);  // input LAB, the source is RGB
  YColorLookup empty;
  colour.SetColorSystem(Y_COLOR_SYSTEM_NONE);
  YColorLookup unfilled;  // input system none matches, but there is no table
  // The fixture's own trace is silent, so a second one in display mode supplies the messages for
  // the table. In the row "set size first" both the size and the component are wrong, and 1403
  // shows that the size is checked before the component.
  TraceCapture boxes(Y_TRACE_DISPLAY_MESSAGE);
  testsupport::ExpectFailures(
      boxes,
      {
          {"get size", [&] { ClrGetComponent(&colour, &tall, 0); }, 1403, "ClrGetComponent"},
          {"get memory", [&] { ClrGetComponent(&colour, &none, 0); }, 1400, "ClrGetComponent"},
          {"get component 3", [&] { ClrGetComponent(&colour, &ok, 3); }, 1013, "ClrGetComponent"},
          {"set component 3", [&] { ClrSetComponent(&ok, &colour, 3); }, 1013, "ClrSetComponent"},
          {"set size first", [&] { ClrSetComponent(&tall, &colour, 3); }, 1403, "ClrSetComponent"},
          {"decompose size", [&] { ClrDecompose(&colour, &ok, &tall, &ok, nullptr); }, 1403, "ClrDecompose"},
          {"compose memory", [&] { ClrCompose(&ok, &none, &ok, &colour, nullptr); }, 1400, "ClrCompose"},
          {"get unfilled lookup", [&] { ClrGetComponent(&colour, &ok, 0, &unfilled); }, 9001, "ClrGetComponent"},
          {"compose unfilled lookup", [&] { ClrCompose(&ok, &ok, &ok, &colour, &empty); }, 9001, "ClrCompose"},
      },
      true, [&] {
        EXPECT_EQ(colour.GetPixel(3, 3), before);
        EXPECT_EQ(ok.GetPixel(3, 3), 7);
      });
  // A successful compose would have labelled the image RGB, so the old label shows that the failed
  // calls stopped before that step.
  EXPECT_EQ(colour.GetColorSystem(), Y_COLOR_SYSTEM_NONE);
  // With the source now RGB and the lookup expecting LAB, the systems differ, which gives 9000
  // rather than the 9001 of a lookup without a table.
  colour.SetColorSystem(Y_COLOR_SYSTEM_RGB);
  ClrGetComponent(&colour, &ok, 0, &lab);
  EXPECT_EQ(YGetError(), 9000);
  ClrDecompose(&colour, &ok, &ok, &ok, &lab);
  EXPECT_EQ(YGetError(), 9000);
  EXPECT_EQ(ok.GetPixel(3, 3), 7);
}

// The only mismatch is the height, 4 against 5, and the single failure must raise exactly one
// message.
TEST_F(ComponentsTest, TracesNameTheOperation) {
  TraceCapture boxes(Y_TRACE_DISPLAY_MESSAGE);
  YImageC24 colour(4, 4);
  YImageBW8 grey(4, 5);
  ClrGetComponent(&colour, &grey, 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0], "Function: ClrGetComponent\nImages not of the same size - Adjust image size(s)");
}

// Decompose then compose is exact, over odd widths and offset regions, at
// every vector level.
TEST_F(ComponentsTest, DecomposeComposeRoundTrip) {
  ForEachSimdLevel([](SimdLevel) {
    for (int w : {1, 15, 16, 17, 33, 70}) {
      // The image is larger than the region: the region starts at column 3, row 1, so its rows
      // begin inside the image's rows. Width w + 5 leaves two columns to its right, and the 4 rows
      // just hold row 1 plus 3.
      YImageC24 big(w + 5, 4);
      FillNoise(big, static_cast<unsigned>(w));
      YROIC24 src(&big, 3, 1, w, 3);
      // Without a lookup the source may be in any system, because its bytes are only split and not
      // converted.
      src.SetColorSystem(Y_COLOR_SYSTEM_YUV);
      YImageBW8 p0b(w + 2, 3), p1(w, 3), p2(w, 3);
      // Starts one column in, so the first plane has a different offset from the other two.
      YROIBW8 p0(&p0b, 1, 0, w, 3);
      ClrDecompose(&src, &p0, &p1, &p2, nullptr);
      ASSERT_EQ(YGetError(), 0);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < w; ++x) {
          const YC24 c = src.GetPixel(x, y);
          ASSERT_EQ(p0.GetPixel(x, y), c.C0());
          ASSERT_EQ(p1.GetPixel(x, y), c.C1());
          ASSERT_EQ(p2.GetPixel(x, y), c.C2());
        }
      YImageC24 back(w, 3);
      // A label other than RGB is set first, so that the check below proves compose replaced it.
      back.SetColorSystem(Y_COLOR_SYSTEM_LAB);
      ClrCompose(&p0, &p1, &p2, &back, nullptr);
      EXPECT_EQ(back.GetColorSystem(), Y_COLOR_SYSTEM_RGB);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(back.GetPixel(x, y), src.GetPixel(x, y)) << w;
    }
  });
}

// Get, set back for k = 0..1 rebuilds those components and keeps the third;
// every level gives the plain bytes.
TEST_F(ComponentsTest, GetSetPerPlaneMatchesPlain) {
  // 53 is 32 + 16 + 5, so a row leaves pixels over after whole blocks of 16 or 32.
  YImageC24 src(53, 4);
  FillNoise(src, 7);
  // Refills the destination with the same noise on each call, so the component that is never set
  // has known bytes at every level.
  auto getSet = [&](YImageC24& dst) {
    FillNoise(dst, 99);
    YImageBW8 plane(53, 4);
    for (unsigned k = 0; k < 2; ++k) {  // component 2 never set keeps its bytes
      ClrGetComponent(&src, &plane, k);
      ClrSetComponent(&plane, &dst, k);
    }
  };
  YImageC24 plain(53, 4), old(53, 4);
  {
    SimdLevelScope level(SimdLevel::kPlain);
    getSet(plain);
  }
  // Repeats the noise that getSet starts from, which gives the expected bytes of component 2.
  FillNoise(old, 99);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 53; ++x) {
      EXPECT_EQ(plain.GetPixel(x, y).C0(), src.GetPixel(x, y).C0());
      EXPECT_EQ(plain.GetPixel(x, y).C1(), src.GetPixel(x, y).C1());
      EXPECT_EQ(plain.GetPixel(x, y).C2(), old.GetPixel(x, y).C2());
    }
  // Compares whole images, so a vector row that disturbs component 2 fails here as well.
  ForEachSimdLevel([&](SimdLevel) {
    YImageC24 dst(53, 4);
    getSet(dst);
    EXPECT_EQ(testsupport::Pixels(dst), testsupport::Pixels(plain));
  });
}

// Regions large enough for the vector rows to stream their results past the
// caches give the same bytes as the plain rows at every level.
TEST_F(ComponentsTest, LargeRegionsMatchPlain) {
  // Odd row lengths, so that some rows start 32-byte aligned and stream and
  // others do not.
  const int w = 2050, h = 2060;
  const std::size_t pixels = static_cast<std::size_t>(w) * h;
  // Each pixel has 3 bytes read and 1 written, so the total is 4 x 2050 x 2060 = 16,892,000 bytes.
  // The assertion stops the test if this size no longer reaches streaming, since the comparison
  // would then not cover that path.
  ASSERT_TRUE(lumarix::core::simd::UseStreaming(4 * pixels));  // one plane out of a colour image
  YImageC24 src(w, h);
  FillNoise(src, 21);
  YImageBW8 plain[3] = {YImageBW8(w, h), YImageBW8(w, h), YImageBW8(w, h)};
  YImageBW8 onePlain(w, h);
  {
    SimdLevelScope level(SimdLevel::kPlain);
    // The reference planes are made once at the plain level, before the loop over levels.
    ClrDecompose(&src, &plain[0], &plain[1], &plain[2], nullptr);
    ClrGetComponent(&src, &onePlain, 2);
  }
  ForEachSimdLevel([&](SimdLevel) {
    YImageBW8 vec[3] = {YImageBW8(w, h), YImageBW8(w, h), YImageBW8(w, h)};
    YImageBW8 one(w, h);
    ClrDecompose(&src, &vec[0], &vec[1], &vec[2], nullptr);
    ClrGetComponent(&src, &one, 2);
    YImageC24 back(w, h);
    // Splitting and joining loses nothing, so the source itself serves as the reference for the
    // composed image.
    ClrCompose(&vec[0], &vec[1], &vec[2], &back, nullptr);
    for (int y = 0; y < h; ++y) {
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(std::memcmp(plain[k].GetImagePtr(0, y), vec[k].GetImagePtr(0, y), w), 0)
            << "plane " << k << " row " << y;
      ASSERT_EQ(std::memcmp(one.GetImagePtr(0, y), onePlain.GetImagePtr(0, y), w), 0) << y;
      // Compares the 3 bytes of each pixel and stops at the row's width, leaving any padding out.
      ASSERT_EQ(std::memcmp(back.GetImagePtr(0, y), src.GetImagePtr(0, y), 3 * static_cast<std::size_t>(w)), 0) << y;
    }
  });
}

// Expected values come from applying the same lookup to single pixels, so the test checks that the
// region operations agree with it and not how exact the LAB conversion is.
TEST_F(ComponentsTest, ThroughALookup) {
  YImageC24 src(5, 2);
  FillNoise(src, 3);
  YColorLookup lab;
  lab.ConvertFromRGB(Y_COLOR_SYSTEM_LAB);
  YImageBW8 l(5, 2), a(5, 2), b(5, 2), one(5, 2);
  ClrDecompose(&src, &l, &a, &b, &lab);
  // Asks for component 1 alone, which must equal the second plane of the full decomposition.
  ClrGetComponent(&src, &one, 1, &lab);
  for (int x = 0; x < 5; ++x) {
    YC24 t;
    lab.Transform(src.GetPixel(x, 1), t);
    EXPECT_EQ(l.GetPixel(x, 1), t.C0());
    EXPECT_EQ(a.GetPixel(x, 1), t.C1());
    EXPECT_EQ(b.GetPixel(x, 1), t.C2());
    EXPECT_EQ(one.GetPixel(x, 1), t.C1());
  }
  YColorLookup back;
  back.ConvertToRGB(Y_COLOR_SYSTEM_LAB);
  YImageC24 rebuilt(5, 2);
  ClrCompose(&l, &a, &b, &rebuilt, &back);
  EXPECT_EQ(rebuilt.GetColorSystem(), Y_COLOR_SYSTEM_RGB);
  YC24 expected;
  // The three planes are joined into one pixel and sent through the lookup by hand. The result is
  // not compared with src, because the way to LAB and back goes through bytes twice.
  back.Transform(YC24(l.GetPixel(2, 0), a.GetPixel(2, 0), b.GetPixel(2, 0)), expected);
  EXPECT_EQ(rebuilt.GetPixel(2, 0), expected);
  // Composing through a lookup that outputs LAB labels the destination LAB.
  ClrCompose(&l, &a, &b, &rebuilt, &lab);
  // The label follows the lookup's output system, even though the planes fed in were LAB and this
  // lookup converts from RGB.
  EXPECT_EQ(rebuilt.GetColorSystem(), Y_COLOR_SYSTEM_LAB);
}

}  // namespace
