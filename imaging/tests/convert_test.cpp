// ImgConvert, ImgConvertTo422 and the 16-to-8-bit ImgLut on images and
// regions: the worked values, the check order with its traces, and the SIMD
// path against the plain one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "CheckOrder.h"
#include "ImageBuilders.h"
#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YImage.h"

namespace {

using testsupport::Framed;

TEST(Convert, PackedColourRoundTrips) {
  testsupport::ForEachSimdLevel([](testsupport::SimdLevel) {
    // 40 white pixels so the SIMD body runs too.
    YImageC24 white(40, 1), back(40, 1);
    YImageC15 c15(40, 1);
    YImageC16 c16(40, 1);
    for (int x = 0; x < 40; ++x) {
      white.SetPixel(YC24(255, 255, 255), x, 0);
      // Bit 15 is set on odd pixels only, so the check below shows that the old bit is kept pixel
      // by pixel and not for the row as a whole.
      c15.SetPixel(YC15{static_cast<std::uint16_t>(x % 2 ? 0x8000 : 0)}, x, 0);
    }
    ImgConvert(&white, &c15);
    EXPECT_EQ(YGetError(), 0);
    for (int x = 0; x < 40; ++x) EXPECT_EQ(c15.GetPixel(x, 0).value, x % 2 ? 0xFFFF : 0x7FFF) << x;
    ImgConvert(&c15, &back);
    // Both 0x7FFF and 0xFFFF come back as 31 << 3 = 248: bit 15 takes no part in the colour.
    for (int x = 0; x < 40; ++x) EXPECT_TRUE(back.GetPixel(x, 0) == YC24(248, 248, 248)) << x;
    ImgConvert(&white, &c16);
    EXPECT_EQ(c16.GetPixel(39, 0).value, 0xFFFF);
    ImgConvert(&c16, &back);
    EXPECT_TRUE(back.GetPixel(39, 0) == YC24(248, 252, 248));
    // Field placement: component 0 (byte 2) in the top field.
    YImageC24 one(1, 1);
    YImageC16 w16(1, 1);
    one.SetPixel(YC24(0x80, 0x04, 0x08), 0, 0);
    ImgConvert(&one, &w16);
    // 0x80 >> 3 = 0x10, 0x04 >> 2 = 0x01 and 0x08 >> 3 = 0x01, so the word is 0x8021. Swapping the
    // top and bottom fields would change it.
    EXPECT_EQ(w16.GetPixel(0, 0).value, (0x10 << 11) | (0x01 << 5) | 0x01);
  });
}

TEST(Convert, GreyAndColour) {
  testsupport::ForEachSimdLevel([](testsupport::SimdLevel) {
    YImageC24 c(3, 1);
    YImageBW8 g(3, 1);
    c.SetPixel(YC24(255, 255, 255), 0, 0);
    c.SetPixel(YC24(3, 0, 0), 1, 0);
    c.SetPixel(YC24(1, 1, 1), 2, 0);
    ImgConvert(&c, &g);
    EXPECT_EQ(g.GetPixel(0, 0), 254);
    EXPECT_EQ(g.GetPixel(1, 0), 0);
    EXPECT_EQ(g.GetPixel(2, 0), 0);
    g.SetPixel(77, 1, 0);
    ImgConvert(&g, &c);
    EXPECT_TRUE(c.GetPixel(1, 0) == YC24(77, 77, 77));
  });
}

TEST(Convert, SixteenAndEightBitGrey) {
  YImageBW16 w(3, 1), w2(3, 1);
  YImageBW8 g(3, 1);
  w.SetPixel(0x0FF0, 0, 0);
  w.SetPixel(0x1000, 1, 0);
  w.SetPixel(0xABCD, 2, 0);
  // The pixel is shifted right by 4 and cut to its low byte, without clamping: 0x0FF0 gives 0xFF,
  // 0x1000 gives 0x100 and so 0, and 0xABCD gives 0xABC and so 0xBC.
  ImgConvert(&w, &g, 4u);
  EXPECT_EQ(g.GetPixel(0, 0), 255);
  EXPECT_EQ(g.GetPixel(1, 0), 0);
  EXPECT_EQ(g.GetPixel(2, 0), 0xBC);
  ImgConvert(&g, &w2, 12u);
  EXPECT_EQ(w2.GetPixel(0, 0), 0xF000);  // kept to 16 bits
  // A shift beyond the pixel width must give 0. C++ leaves a shift by 40 on a 32-bit value
  // undefined, and x86 would shift by 40 mod 32 = 8, giving 0xFF00 here and 0xAB in the next call.
  ImgConvert(&g, &w2, 40u);
  EXPECT_EQ(w2.GetPixel(0, 0), 0);
  ImgConvert(&w, &g, 40u);
  EXPECT_EQ(g.GetPixel(2, 0), 0);
  g.SetPixel(77, 0, 0);
  // The grey value 77 = 0x4D goes to the low byte, and the high byte is 0x80, the neutral chroma
  // level.
  ImgConvertTo422(&g, &w2);
  EXPECT_EQ(w2.GetPixel(0, 0), 0x804D);
}

TEST(Convert, SixteenBitLookup) {
  TraceCapture capture(Y_TRACE_SILENT);
  YImageBW16 w(2, 1);
  YImageBW8 g(2, 1);
  w.SetPixel(0xAB5C, 0, 0);
  w.SetPixel(0x0123, 1, 0);
  YBW8Vector lut(256);
  lut.SetNumElements(256);
  // An inverting table, so an output tells which index was used: 255 minus the result.
  for (unsigned i = 0; i < 256; ++i) lut[i] = static_cast<unsigned char>(255 - i);
  // This special value takes the shift from the table size: 256 entries need 8 index bits, so the
  // pixel is shifted by 16 - 8 = 8 and 0xAB5C gives index 0xAB.
  ImgLut(&w, &g, &lut, 0xFFFFFFFFu);  // high byte
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(g.GetPixel(0, 0), 255 - 0xAB);
  // 0xAB5C >> 4 = 0xAB5, cut to 8 index bits: 0xB5.
  ImgLut(&w, &g, &lut, 4u);  // bits 4-11
  EXPECT_EQ(g.GetPixel(0, 0), 255 - 0xB5);
  EXPECT_EQ(g.GetPixel(1, 0), 255 - 0x12);
  ImgLut(&w, &g, &lut, 0u);
  EXPECT_EQ(g.GetPixel(0, 0), 255 - 0x5C);
  // Taken before four failing calls, so that the check after them proves none of them changed this
  // pixel.
  const auto before = g.GetPixel(0, 0);
  // Shift 9 plus 8 index bits is 17, one more than the pixel has.
  ImgLut(&w, &g, &lut, 9u);
  EXPECT_EQ(YGetError(), 1014);
  // 300 is not a power of two, so it matches no whole number of index bits. An empty and a null
  // table share its code 1613.
  YBW8Vector odd(300);
  odd.SetNumElements(300);
  ImgLut(&w, &g, &odd, 0u);
  EXPECT_EQ(YGetError(), 1613);
  YBW8Vector empty;
  ImgLut(&w, &g, &empty, 0u);
  EXPECT_EQ(YGetError(), 1613);
  ImgLut(&w, &g, nullptr, 0u);
  EXPECT_EQ(YGetError(), 1613);
  EXPECT_EQ(g.GetPixel(0, 0), before);
  YBW8Vector one(1);
  one.SetNumElements(1);
  one[0] = 9;
  ImgLut(&w, &g, &one, 0xFFFFFFFFu);  // k = 0: shift 16, every pixel indexes entry 0
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(g.GetPixel(0, 0), 9);
}

TEST(Convert, AlphaForms) {
  YImageC24 c(2, 1), back(2, 1);
  YImageC24A ca(2, 1);
  YImageBW8 alpha(2, 1), alphaBack(2, 1);
  c.SetPixel(YC24(1, 2, 3), 0, 0);
  c.SetPixel(YC24(4, 5, 6), 1, 0);
  ca.SetPixel(YC24A{{9, 9, 9, 77}}, 0, 0);
  ImgConvert(&c, &ca);
  EXPECT_TRUE(ca.GetPixel(0, 0) == (YC24A{{3, 2, 1, 77}}));  // alpha kept
  ImgConvert(&ca, &back);
  EXPECT_TRUE(back.GetPixel(0, 0) == YC24(1, 2, 3));
  alpha.SetPixel(11, 0, 0);
  alpha.SetPixel(22, 1, 0);
  // Here alpha is a source, and the call replaces the 77 set above with 11. In the split below,
  // the second and third images are both destinations.
  ImgConvert(&c, &alpha, &ca);
  EXPECT_TRUE(ca.GetPixel(1, 0) == (YC24A{{6, 5, 4, 22}}));
  ImgConvert(&ca, &back, &alphaBack);
  EXPECT_TRUE(back.GetPixel(1, 0) == YC24(4, 5, 6));
  EXPECT_EQ(alphaBack.GetPixel(0, 0), 11);
}

TEST(Convert, CheckOrderAndTraces) {
  TraceCapture capture;
  YImageC24 c24(4, 2), c24Small(3, 2);
  YImageC15 c15(4, 2);
  YImageC16 c16(4, 2);
  YImageC24A c24a(4, 2);
  YImageBW8 bw8(4, 2), bw8Small(3, 2);
  YImageBW16 bw16(4, 2);
  // A region with a size but no pixel memory. It passes the size check and fails the memory check,
  // which keeps 1400 and 1403 apart.
  YROIC24 voidC24;
  voidC24.SetSize(4, 2);
  // Wrong in size and memory at once, so the code returned tells which check comes first: 1400 for
  // C24 to C15, but 1403 for BW8 to C24 with voidBw8Small.
  YROIC24 voidC24Small;
  voidC24Small.SetSize(3, 2);
  YROIC15 voidC15;
  voidC15.SetSize(4, 2);
  YROIBW8 voidBw8;
  voidBw8.SetSize(4, 2);
  YROIBW8 voidBw8Small;
  voidBw8Small.SetSize(3, 2);
  // 16 entries take 4 index bits, so the shift 13 used below is too large: 13 + 4 = 17. The case
  // with a void destination passes the same shift, yet expects 1400, which puts the image check
  // first.
  YBW8Vector lut(16);
  lut.SetNumElements(16);
  const std::vector<testsupport::FailureCase> cases = {
      {"C24->C15: source memory before size", [&] { ImgConvert(&voidC24Small, &c15); }, 1400,
       "ImgConvert (C24 to C15)"},
      {"C24->C15: sizes", [&] { ImgConvert(&c24Small, &c15); }, 1403, "ImgConvert (C24 to C15)"},
      {"C24->C15: void destination", [&] { ImgConvert(&c24, &voidC15); }, 1400, "ImgConvert (C24 to C15)"},
      {"C15->C24 traces as the way there", [&] { ImgConvert(&voidC15, &c24); }, 1400, "ImgConvert (C24 to C15)"},
      {"C16->C24", [&] { ImgConvert(&c16, &c24Small); }, 1403, "ImgConvert (C24 to C16)"},
      {"C24->C24A", [&] { ImgConvert(&c24Small, &c24a); }, 1403, "ImgConvert (C24 to C24A)"},
      {"join: alpha size", [&] { ImgConvert(&c24, &bw8Small, &c24a); }, 1403, "ImgConvert (C24 to C24A)"},
      {"join: void alpha", [&] { ImgConvert(&c24, &voidBw8, &c24a); }, 1400, "ImgConvert (C24 to C24A)"},
      {"split: destination size", [&] { ImgConvert(&c24a, &c24Small, &bw8); }, 1403, "ImgConvert (C24 to C24A)"},
      {"BW8->C24: size before memory", [&] { ImgConvert(&voidBw8Small, &c24); }, 1403, "ImgConvert (BW8 to C24)"},
      {"BW8->C24: void", [&] { ImgConvert(&voidBw8, &c24); }, 1400, "ImgConvert (BW8 to C24)"},
      {"C24->BW8: void destination", [&] { ImgConvert(&c24, &voidBw8); }, 1400, "ImgConvert (C24 to BW8)"},
      {"BW16->BW8", [&] { ImgConvert(&bw16, &bw8Small, 2u); }, 1403, "ImgConvert (BW16 to BW8)"},
      {"BW8->BW16", [&] { ImgConvert(&voidBw8, &bw16, 2u); }, 1400, "ImgConvert (BW8 to BW16)"},
      {"422", [&] { ImgConvertTo422(&bw8Small, &bw16); }, 1403, "ImgConvertTo422 (BW8 to BW16)"},
      {"lut: images before the table", [&] { ImgLut(&bw16, &voidBw8, &lut, 13u); }, 1400, "ImgLut (BW16 to BW8)"},
      {"lut: shift", [&] { ImgLut(&bw16, &bw8, &lut, 13u); }, 1014, "ImgLut (BW16 to BW8)"},
  };
  // The callback is not told which case it follows, so this counter walks the list along with it.
  // It needs one callback for each case, in list order.
  std::size_t next = 0;
  testsupport::ExpectFailures(capture, cases, true, [&] {
    const testsupport::FailureCase& c = cases[next++];
    EXPECT_EQ(capture.boxes[0], testsupport::TraceText(c.traceName, c.code));
  });
}

TEST(Convert, FailedConversionLeavesDestinationUntouched) {
  TraceCapture capture(Y_TRACE_SILENT);
  Framed<YBW8> g(5, 2, 1, 1, 1);
  Framed<YC24> small(4, 2, 0, 0, 2);
  const auto before = g.Bytes();
  // The widths 4 and 5 differ, so the call has to stop before it writes a pixel.
  ImgConvert(&small.roi, &g.roi);
  EXPECT_EQ(YGetError(), 1403);
  EXPECT_EQ(g.Bytes(), before);
}

// SIMD and plain paths write the same bytes, and nothing outside the region.
TEST(Convert, SimdMatchesPlainForOddWidthsAndOffsets) {
  using Call = std::function<std::vector<std::uint8_t>(int width, int offset)>;
  // Each call builds a fresh source and destination, so no level sees what another has written.
  // That matters most for C24 to C15, where bit 15 of the old destination ends up in the result.
  const std::vector<std::pair<std::string, Call>> calls = {
      {"BW8->C24",
       [](int w, int o) {
         Framed<YBW8> s(w, 2, o, 1, 5);
         // 3 and 16 share no factor, so the destination runs through the 16 offsets in another
         // order than the source: 1 goes with 3, 6 with 2. The two agree only for 0 and 8.
         Framed<YC24> d(w, 2, (o * 3) % 16, 0, 6);
         ImgConvert(&s.roi, &d.roi);
         return d.Bytes();
       }},
      {"C24->BW8",
       [](int w, int o) {
         Framed<YC24> s(w, 2, o, 1, 5);
         Framed<YBW8> d(w, 2, (o * 3) % 16, 0, 6);
         ImgConvert(&s.roi, &d.roi);
         return d.Bytes();
       }},
      {"C24->C15",
       [](int w, int o) {
         Framed<YC24> s(w, 2, o, 1, 5);
         Framed<YC15> d(w, 2, (o * 3) % 16, 0, 6);
         ImgConvert(&s.roi, &d.roi);
         return d.Bytes();
       }},
      {"C15->C24",
       [](int w, int o) {
         Framed<YC15> s(w, 2, o, 1, 5);
         Framed<YC24> d(w, 2, (o * 3) % 16, 0, 6);
         ImgConvert(&s.roi, &d.roi);
         return d.Bytes();
       }},
      {"C24->C16",
       [](int w, int o) {
         Framed<YC24> s(w, 2, o, 1, 5);
         Framed<YC16> d(w, 2, (o * 3) % 16, 0, 6);
         ImgConvert(&s.roi, &d.roi);
         return d.Bytes();
       }},
      {"C16->C24",
       [](int w, int o) {
         Framed<YC16> s(w, 2, o, 1, 5);
         Framed<YC24> d(w, 2, (o * 3) % 16, 0, 6);
         ImgConvert(&s.roi, &d.roi);
         return d.Bytes();
       }},
  };
  for (const auto& [name, call] : calls) {
    for (int width = 1; width <= 40; ++width) {
      for (int offset = 0; offset < 16; ++offset) {
        std::vector<std::vector<std::uint8_t>> results;  // one per level, plain first
        testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) { results.push_back(call(width, offset)); });
        // Where plain is the only level, results has one entry and nothing is compared.
        for (std::size_t k = 1; k < results.size(); ++k)
          ASSERT_EQ(results[0], results[k]) << name << " width " << width << " offset " << offset << " level " << k;
      }
    }
  }
}

}  // namespace
