// ImgOper, ImgCopy and the overlay colour on images and regions: every form
// and operator against the operator table, the check order, the worked
// values, in-place use, and the SIMD path against the plain one.
#include <gtest/gtest.h>

#include <array>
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
#include "arith_reference.h"

namespace {
using arith_test::Reference8;

// A region inside a larger image, so rows have a skip and the region an
// offset; its bytes redrawn so that zeros, 255 and small values (where the
// operators' special cases lie) are frequent.
template <class T>
struct OperFramed : testsupport::Framed<T> {
  // The whole image is refilled, not just the region, from a generator seeded by the argument. Two
  // objects built with the same arguments therefore hold the same bytes, which the tests use to
  // keep a copy of a destination's starting state.
  OperFramed(int w, int h, int ox, int oy, unsigned seed) : testsupport::Framed<T>(w, h, ox, oy, seed) {
    std::mt19937 rng(seed);
    for (int y = 0; y < this->image.GetHeight(); ++y) {
      std::uint8_t* row = testsupport::RowBytes(this->image, y);
      for (std::size_t i = 0; i < this->image.GetWidth() * sizeof(T); ++i) {
        // Of sixteen draws, four give 0, two give 255, two give a value from 1 to 3, and the other
        // eight take a fresh random byte.
        const unsigned r = rng() % 16;
        row[i] = static_cast<std::uint8_t>(r < 4 ? 0 : r < 6 ? 255 : r < 8 ? 1 + rng() % 3 : rng());
      }
    }
  }
  // Coordinates are relative to the region, not the image. For a colour pixel the pointer is to
  // the first of its three bytes.
  const std::uint8_t* At(int x, int y) { return reinterpret_cast<const std::uint8_t*>(this->roi.GetImagePtr(x, y)); }
};

// Bytes of a region, row by row.
template <class T>
std::vector<std::uint8_t> RegionBytes(YROI<T>& r) {
  // Only the pixels of each row are gathered, so row padding and anything outside the region
  // cannot affect a comparison.
  std::vector<std::uint8_t> out;
  for (int y = 0; y < r.GetHeight(); ++y) {
    auto* p = reinterpret_cast<const std::uint8_t*>(r.GetImagePtr(0, y));
    out.insert(out.end(), p, p + r.GetWidth() * sizeof(T));
  }
  return out;
}

// Expected outcome of an operator in a form, from the form table.
enum class OperKind { kConstFirst, kConstSecond, kGreyImages, kColourImages, kMixed };
// Gives 1003 for an operator the form refuses, 32767 for one that is accepted but has no rule, and
// 0 for one that must work. Refusal is tested first, so value 34 on two grey images gives 1003
// although it is also in the list of operators without a rule.
Y_ERRORS Expected(OperKind kind, int op) {
  auto in = [op](std::initializer_list<int> s) { return std::find(s.begin(), s.end(), op) != s.end(); };
  switch (kind) {
    case OperKind::kConstFirst:
      if (in({7, 8, 16, 17, 18, 21, 22})) return 1003;
      break;
    case OperKind::kConstSecond:
      if (in({16, 17, 18})) return 1003;
      break;
    case OperKind::kGreyImages:
      if (in({7, 8, 34})) return 1003;  // the three-byte overlay rule has no place in grey rows
      break;
    case OperKind::kColourImages:
    case OperKind::kMixed:
      if (in({7, 8})) return 1003;
      // This must return before the common test below, which counts 34 among the operators without
      // a rule. The constant forms do reach that test and get 32767 for it.
      if (op == 34) return 0;
      break;
  }
  // Numbers outside the table, such as -1, 35 and 100, end here in each form, because no refusal
  // list contains them.
  if (op < 0 || op > 34 || in({0, 1, 29, 30, 31, 32, 34})) return 32767;
  return 0;
}

// Puts three numbers outside the table ahead of the full range 0 to 34, so the tests cover unknown
// operators as well as known ones.
std::vector<int> AllOperatorValues() {
  std::vector<int> ops{-1, 35, 100};
  for (int op = 0; op <= 34; ++op) ops.push_back(op);
  return ops;
}

// Lets the loops walk operators as plain integers, including numbers that no operator has.
const auto kOp = [](int op) { return static_cast<ARITH_LOGIC_OPERATIONS>(op); };

class ArithOper : public testsupport::SimdLevelTest {
 protected:
  // As a fixture member it stays in place for the whole test body, where refused operators raise
  // errors on purpose.
  TraceCapture trace{Y_TRACE_SILENT};
};

// Runs each operator through the three grey forms. A refused or ruleless operator must set the
// predicted code and leave the destination alone; any other must match the scalar reference at
// each pixel.
TEST_P(ArithOper, GreyFormsFollowTheOperatorTable) {
  for (int op : AllOperatorValues()) {
    for (int c : {0, 1, 7, 200, 255}) {
      for (OperKind kind : {OperKind::kConstFirst, OperKind::kConstSecond, OperKind::kGreyImages}) {
        // The form with two images takes no constant, so one pass, at c equal to 0, is enough.
        if (kind == OperKind::kGreyImages && c != 0) continue;
        OperFramed<YBW8> a(37, 5, 3, 1, 1), b(37, 5, 1, 2, 2), d(37, 5, 2, 1, 3);
        // Same size, offset and seed as d, so it keeps what d held before the call. The reference
        // needs that old value for operators whose result depends on the destination.
        OperFramed<YBW8> before(37, 5, 2, 1, 3);
        const auto untouched = d.Bytes();
        if (kind == OperKind::kConstFirst) ImgOper(kOp(op), static_cast<YBW8>(c), &a.roi, &d.roi);
        if (kind == OperKind::kConstSecond) ImgOper(kOp(op), &a.roi, static_cast<YBW8>(c), &d.roi);
        if (kind == OperKind::kGreyImages) ImgOper(kOp(op), &a.roi, &b.roi, &d.roi);
        const Y_ERRORS want = Expected(kind, op);
        ASSERT_EQ(YGetError(), want) << "op " << op << " form " << int(kind);
        // After a predicted failure there is no result to compare, so the unchanged bytes are
        // checked and the pixel loop is skipped.
        if (want != 0) {
          ASSERT_EQ(d.Bytes(), untouched) << "op " << op;
          continue;
        }
        for (int y = 0; y < 5; ++y)
          for (int x = 0; x < 37; ++x) {
            // The constant takes the left operand in the first form and the right one in the
            // second, which matters for operators such as subtract and divide.
            const int va = *a.At(x, y), vb = *b.At(x, y), old = *before.At(x, y);
            const int expect = kind == OperKind::kConstFirst    ? Reference8(op, c, va, old)
                               : kind == OperKind::kConstSecond ? Reference8(op, va, c, old)
                                                                : Reference8(op, va, vb, old);
            ASSERT_EQ(*d.At(x, y), expect) << "op " << op << " c " << c << " form " << int(kind) << " at " << x;
          }
      }
    }
  }
}

// Checks that the colour forms apply the grey rule to each of the three bytes on its own, with
// overlay as the exception that looks at the whole pixel.
TEST_P(ArithOper, ColourFormsWorkByteByByte) {
  const YC24 c(200, 0, 7);  // bytes 0, 1, 2 = 7, 0, 200
  for (int op : AllOperatorValues()) {
    for (OperKind kind : {OperKind::kConstFirst, OperKind::kConstSecond, OperKind::kColourImages}) {
      // The last two share size, offset and seed, so before still shows the contents of d from
      // ahead of the call.
      OperFramed<YC24> a(19, 4, 2, 1, 4), b(19, 4, 1, 1, 5), d(19, 4, 3, 2, 6), before(19, 4, 3, 2, 6);
      const auto untouched = d.Bytes();
      if (kind == OperKind::kConstFirst) ImgOper(kOp(op), c, &a.roi, &d.roi);
      if (kind == OperKind::kConstSecond) ImgOper(kOp(op), &a.roi, c, &d.roi);
      if (kind == OperKind::kColourImages) ImgOper(kOp(op), &a.roi, &b.roi, &d.roi);
      const Y_ERRORS want = Expected(kind, op);
      ASSERT_EQ(YGetError(), want) << "op " << op << " form " << int(kind);
      if (want != 0) {
        ASSERT_EQ(d.Bytes(), untouched);
        continue;
      }
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 19; ++x) {
          const std::uint8_t *pa = a.At(x, y), *pb = b.At(x, y), *pd = d.At(x, y), *old = before.At(x, y);
          // Only the form with two images gets here with overlay, as the constant forms have
          // already left through their 32767 result. A pixel counts as black when all three bytes
          // are 0; otherwise it is copied whole, its zero bytes included.
          if (op == IMG_OVERLAY) {
            const bool black = (pb[0] | pb[1] | pb[2]) == 0;
            for (int k = 0; k < 3; ++k) ASSERT_EQ(pd[k], black ? pa[k] : pb[k]);
            continue;
          }
          for (int k = 0; k < 3; ++k) {
            const int expect = kind == OperKind::kConstFirst    ? Reference8(op, c.b[k], pa[k], old[k])
                               : kind == OperKind::kConstSecond ? Reference8(op, pa[k], c.b[k], old[k])
                                                                : Reference8(op, pa[k], pb[k], old[k]);
            ASSERT_EQ(pd[k], expect) << "op " << op << " form " << int(kind) << " x " << x << " byte " << k;
          }
        }
    }
  }
}

// Grey with colour: the grey value meets each byte; logical operators give
// their complement; IMG_OVERLAY paints.
TEST_P(ArithOper, MixedFormsCombineGreyWithEachByte) {
  // The overlay colour outlives the call that sets it. Three different components make a swapped
  // byte order show up in the comparison.
  ImgSetOverlayColor(YC24(10, 20, 30));
  for (int op : AllOperatorValues()) {
    for (bool greyFirst : {true, false}) {
      OperFramed<YBW8> g(21, 3, 1, 1, 7);
      // The destination and before use the same seed, 9, while the grey and colour sources have
      // their own, so no source equals the destination by construction.
      OperFramed<YC24> c(21, 3, 2, 1, 8), d(21, 3, 1, 2, 9), before(21, 3, 1, 2, 9);
      const auto untouched = d.Bytes();
      if (greyFirst) ImgOper(kOp(op), &g.roi, &c.roi, &d.roi);
      else ImgOper(kOp(op), &c.roi, &g.roi, &d.roi);
      const Y_ERRORS want = Expected(OperKind::kMixed, op);
      ASSERT_EQ(YGetError(), want) << "op " << op;
      if (want != 0) {
        ASSERT_EQ(d.Bytes(), untouched);
        continue;
      }
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 21; ++x) {
          const int gv = *g.At(x, y);
          const std::uint8_t *pc = c.At(x, y), *pd = d.At(x, y), *old = before.At(x, y);
          for (int k = 0; k < 3; ++k) {
            int expect;
            // With grey first, a non-black colour pixel wins and a black one gives way to the grey
            // value in all three bytes. With colour first, non-zero grey paints the overlay colour
            // and zero grey keeps the colour pixel.
            if (op == IMG_OVERLAY && greyFirst) expect = (pc[0] | pc[1] | pc[2]) ? pc[k] : gv;
            else if (op == IMG_OVERLAY) expect = gv ? YC24(10, 20, 30).b[k] : pc[k];
            else expect = greyFirst ? Reference8(op, gv, pc[k], old[k]) : Reference8(op, pc[k], gv, old[k]);
            // The reference gives the grey result for the logical operators, 16 to 18, and the
            // mixed forms return its complement, so an expected 255 becomes 0.
            if (op >= 16 && op <= 18) expect = 255 - expect;
            ASSERT_EQ(pd[k], expect) << "op " << op << " grey first " << greyFirst << " x " << x;
          }
        }
    }
  }
  // Puts the colour back for the tests that follow; the overlay test starts by expecting exactly
  // this value.
  ImgSetOverlayColor(YC24(255, 0, 0));
}

// Without this line the parameterised tests above would have no levels to run at.
LUMARIX_INSTANTIATE_SIMD_LEVELS(ArithOper);

// ---- Check order ---------------------------------------------------------

TEST(ArithOperChecks, OrderCodesTracesAndUntouchedDestination) {
  // Built without the silent mode that the value tests use, because the texts it collects are
  // compared below.
  TraceCapture capture;
  // The images 7 pixels wide exist only to disagree with the 8-pixel ones and so provoke size
  // errors.
  YImageBW8 grey(8, 4), grey2(8, 4), small(7, 4), dst(8, 4);
  YImageBW16 wide(8, 4), wideSmall(7, 4);
  YImageC24 colour(8, 4), colourDst(8, 4), colourSmall(7, 4);
  YROIBW8 voidGrey;  // detached: sized but without pixel memory
  voidGrey.SetSize(8, 4);
  YROIBW16 voidWide;
  voidWide.SetSize(8, 4);
  YROIC24 voidColour;
  voidColour.SetSize(8, 4);
  // This region has two faults at once, no pixel memory and the wrong width, so the code a call
  // reports shows which check comes first.
  YROIBW8 voidSmall;
  voidSmall.SetSize(7, 4);
  // The fill covers the full pitch of all four rows, padding included, so the destination starts
  // from a known pattern before its snapshot is taken.
  std::memset(dst.GetImagePtr(0, 0), 0x5A, static_cast<std::size_t>(dst.GetRowPitch()) * 4);
  std::memset(colourDst.GetImagePtr(0, 0), 0x5A, static_cast<std::size_t>(colourDst.GetRowPitch()) * 4);
  std::memset(wide.GetImagePtr(0, 0), 0x5A, static_cast<std::size_t>(wide.GetRowPitch()) * 4);
  const auto dstBefore = RegionBytes<YBW8>(dst);
  const auto colourBefore = RegionBytes<YC24>(colourDst);
  const auto wideBefore = RegionBytes<YBW16>(wide);

  // Several entries break two rules on purpose. Copying voidSmall to dst reports 1403, as that
  // form compares sizes first, while the same source copied to a colour image reports 1400, as
  // there memory comes first. The last field is the name the trace must carry, and an
  // image-to-image ImgCopy reports under the ImgOper name.
  const std::vector<testsupport::FailureCase> cases = {
      {"const fill: operator before memory", [&] { ImgOper(IMG_ADD, 5, &voidGrey); }, 1003,
       "ImgOper (BW8 Const to Image)"},
      {"const fill: refused operator", [&] { ImgOper(IMG_ADD, 5, &dst); }, 1003, "ImgOper (BW8 Const to Image)"},
      {"const fill: void", [&] { ImgOper(IMG_COPY, 5, &voidGrey); }, 1400, "ImgOper (BW8 Const to Image)"},
      {"ImgCopy const: void", [&] { ImgCopy(5, &voidGrey); }, 1400, "ImgCopy (BW8 Const to Image)"},
      {"copy: operator first", [&] { ImgOper(IMG_ADD, &grey, &voidSmall); }, 1003, "ImgOper (BW8 Image to Image)"},
      {"copy: size before memory", [&] { ImgOper(IMG_COPY, &voidSmall, &dst); }, 1403, "ImgOper (BW8 Image to Image)"},
      {"copy: void source", [&] { ImgOper(IMG_COPY, &voidGrey, &dst); }, 1400, "ImgOper (BW8 Image to Image)"},
      {"ImgCopy: void source", [&] { ImgCopy(&voidGrey, &dst); }, 1400, "ImgOper (BW8 Image to Image)"},
      {"ImgCopy: sizes", [&] { ImgCopy(&small, &dst); }, 1403, "ImgOper (BW8 Image to Image)"},
      {"grey to colour: void before size", [&] { ImgOper(IMG_COPY, &voidSmall, &colourDst); }, 1400,
       "ImgOper (BW8 Image to C24 Image)"},
      {"grey to colour: sizes", [&] { ImgOper(IMG_COPY, &small, &colourDst); }, 1403,
       "ImgOper (BW8 Image to C24 Image)"},
      {"grey to colour: refused", [&] { ImgOper(IMG_ADD, &grey, &colourDst); }, 1003,
       "ImgOper (BW8 Image to C24 Image)"},
      {"const first: shift refused first", [&] { ImgOper(IMG_SHIFT_LEFT, 3, &voidSmall, &dst); }, 1003,
       "ImgOper (BW8 Const, Image to Image)"},
      {"const first: memory before size", [&] { ImgOper(IMG_ADD, 3, &voidSmall, &dst); }, 1400,
       "ImgOper (BW8 Const, Image to Image)"},
      {"const first: sizes", [&] { ImgOper(IMG_ADD, 3, &small, &dst); }, 1403, "ImgOper (BW8 Const, Image to Image)"},
      {"const first: no rule after checks", [&] { ImgOper(IMG_COPY, 3, &grey, &dst); }, 32767,
       "ImgOper (BW8 Const, Image to Image)"},
      {"const first: no rule, void", [&] { ImgOper(IMG_COPY, 3, &voidGrey, &dst); }, 1400,
       "ImgOper (BW8 Const, Image to Image)"},
      {"const second: logical refused", [&] { ImgOper(IMG_LOGICAL_AND, &grey, 5, &dst); }, 1003,
       "ImgOper (BW8 Image, Const to Image)"},
      {"two images: shift refused", [&] { ImgOper(IMG_SHIFT_LEFT, &grey, &grey2, &dst); }, 1003,
       "ImgOper (BW8 Image, Image to Image)"},
      {"two images: overlay refused", [&] { ImgOper(IMG_OVERLAY, &grey, &grey2, &dst); }, 1003,
       "ImgOper (BW8 Image, Image to Image)"},
      {"two images: second void before sizes", [&] { ImgOper(IMG_ADD, &small, &voidGrey, &dst); }, 1400,
       "ImgOper (BW8 Image, Image to Image)"},
      {"two images: second size", [&] { ImgOper(IMG_ADD, &grey, &small, &dst); }, 1403,
       "ImgOper (BW8 Image, Image to Image)"},
      {"two images: wrapped add has no 8-bit rule", [&] { ImgOper(IMG_ADD_WRAPPED, &grey, &grey2, &dst); }, 32767,
       "ImgOper (BW8 Image, Image to Image)"},
      {"BW16 const: memory before operator", [&] { ImgOper(IMG_ADD, YBW16(1), &voidWide); }, 1400,
       "ImgOper (BW16 Const to BW16 Image)"},
      {"BW16 const: refused", [&] { ImgOper(IMG_ADD, YBW16(1), &wide); }, 1003, "ImgOper (BW16 Const to BW16 Image)"},
      {"8+8 to 16: size before memory", [&] { ImgOper(IMG_ADD, &voidSmall, &grey, &wide); }, 1403,
       "ImgOper (BW8 Image and BW8 Image to BW16 Image)"},
      {"8+8 to 16: memory before operator", [&] { ImgOper(IMG_MIN, &voidGrey, &grey, &wide); }, 1400,
       "ImgOper (BW8 Image and BW8 Image to BW16 Image)"},
      {"8+8 to 16: operator last", [&] { ImgOper(IMG_ADD_WRAPPED, &grey, &grey2, &wide); }, 1003,
       "ImgOper (BW8 Image and BW8 Image to BW16 Image)"},
      {"16+8 to 16: sizes", [&] { ImgOper(IMG_ADD, &wideSmall, &grey, &wide); }, 1403,
       "ImgOper (BW16 Image and BW8 Image to BW16 IMage)"},
      {"16+8 to 16: operator last", [&] { ImgOper(IMG_MIN, &wide, &grey, &wide); }, 1003,
       "ImgOper (BW16 Image and BW8 Image to BW16 IMage)"},
      {"C24 const: refused first", [&] { ImgOper(IMG_ADD, YC24(1, 2, 3), &voidColour); }, 1003,
       "ImgOper (C24 Const to Image)"},
      {"C24 const: memory", [&] { ImgOper(IMG_COPY, YC24(1, 2, 3), &voidColour); }, 1400,
       "ImgOper (C24 Const to Image)"},
      {"C24 copy: sizes", [&] { ImgOper(IMG_COPY, &colourSmall, &colourDst); }, 1403, "ImgOper (C24 Image to Image)"},
      {"C24 copy: void source", [&] { ImgOper(IMG_COPY, &voidColour, &colourDst); }, 1400,
       "ImgOper (C24 Image to Image)"},
      {"C24 const first: refused", [&] { ImgOper(IMG_SET_ZERO, YC24(1, 2, 3), &colour, &colourDst); }, 1003,
       "ImgOper (C24 Const, Image to Image)"},
      {"C24 const second: no rule", [&] { ImgOper(IMG_OVERLAY, &colour, YC24(1, 2, 3), &colourDst); }, 32767,
       "ImgOper (C24 Image, Const to Image)"},
      {"C24 images: sizes", [&] { ImgOper(IMG_ADD, &colour, &colourSmall, &colourDst); }, 1403,
       "ImgOper (C24 Image, Image to Image)"},
      {"grey, colour: void before sizes", [&] { ImgOper(IMG_ADD, &voidSmall, &colour, &colourDst); }, 1400,
       "ImgOper (BW8 Image, C24 Image to C24 Image)"},
      {"grey, colour: shift refused", [&] { ImgOper(IMG_SHIFT_RIGHT, &grey, &colour, &colourDst); }, 1003,
       "ImgOper (BW8 Image, C24 Image to C24 Image)"},
      {"grey, colour: no rule", [&] { ImgOper(IMG_INVERT, &grey, &colour, &colourDst); }, 32767,
       "ImgOper (BW8 Image, C24 Image to C24 Image)"},
      {"grey, grey to colour: overlay only", [&] { ImgOper(IMG_ADD, &grey, &grey2, &colourDst); }, 1003,
       "ImgOper (BW8 Image, BW8 Image to C24 Image)"},
      {"grey, grey to colour: sizes", [&] { ImgOper(IMG_OVERLAY, &grey, &small, &colourDst); }, 1403,
       "ImgOper (BW8 Image, BW8 Image to C24 Image)"},
      {"colour, grey: void destination", [&] { ImgOper(IMG_ADD, &colour, &grey, &voidColour); }, 1400,
       "ImgOper (C24 Image, BW8 Image to C24 Image)"},
      {"colour, grey: sizes", [&] { ImgOper(IMG_ADD, &colour, &small, &colourDst); }, 1403,
       "ImgOper (C24 Image, BW8 Image to C24 Image)"},
      {"null region", [&] { ImgOper(IMG_ADD, &grey, static_cast<YROIBW8*>(nullptr), &dst); }, 1400,
       "ImgOper (BW8 Image, Image to Image)"},
  };
  // The callback receives no case, so this index finds it by position. It must advance exactly
  // once per call, in the order of the table.
  std::size_t next = 0;
  testsupport::ExpectFailures(capture, cases, true, [&] {
    const testsupport::FailureCase& c = cases[next++];
    // The first captured text must carry both the name of the form and the error code.
    EXPECT_EQ(capture.boxes[0], testsupport::TraceText(c.traceName, c.code));
    // All three possible destinations are compared after each case, so a call that writes before
    // it has finished checking is caught.
    EXPECT_EQ(RegionBytes<YBW8>(dst), dstBefore);
    EXPECT_EQ(RegionBytes<YC24>(colourDst), colourBefore);
    EXPECT_EQ(RegionBytes<YBW16>(wide), wideBefore);
  });
}

// ---- Worked values ---------------------------------------------------------
// A one-row grey image holding the given values.
struct GreyRow : YImageBW8 {
  // The image is as wide as the list is long and one row high, so a value's position in the braces
  // is its x coordinate in the expectations.
  GreyRow(std::initializer_list<int> values) : YImageBW8(static_cast<int>(values.size()), 1) {
    int x = 0;
    for (int v : values) SetPixel(static_cast<YBW8>(v), x++, 0);
  }
};

TEST(ArithOperValues, WorkedExamples) {
  TraceCapture capture(Y_TRACE_SILENT);
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    // Columns 0 to 5 serve different rules: 0 as a zero divisor, 200 for shifts that overflow a
    // byte, 100 and 101 on either side of a threshold, and 250 for differences.
    GreyRow src{0, 10, 200, 100, 101, 250};
    YImageBW8 dst(6, 1);
    ImgOper(IMG_DIVIDE, 10, &src, &dst);
    EXPECT_EQ(dst.GetPixel(0, 0), 255);  // 10 / 0
    // The remainder of a division by zero is defined as 0, unlike the quotient above, which goes
    // to 255.
    ImgOper(IMG_MODULO, 10, &src, &dst);
    EXPECT_EQ(dst.GetPixel(0, 0), 0);
    // Here both operands are 0 in column 0, and the zero divisor still decides the result.
    ImgOper(IMG_SCALED_DIVIDE, 0, &src, &dst);
    EXPECT_EQ(dst.GetPixel(0, 0), 255);
    // The comparison is strict: 200 and 101 give 255, while 100 against 100 gives 0.
    ImgOper(IMG_GREATER, &src, 100, &dst);
    EXPECT_EQ(dst.GetPixel(2, 0), 255);
    EXPECT_EQ(dst.GetPixel(3, 0), 0);
    EXPECT_EQ(dst.GetPixel(4, 0), 255);
    // 200 shifted by one is 400, and its low byte is 400 - 256 = 144.
    ImgOper(IMG_SHIFT_LEFT, &src, 1, &dst);
    EXPECT_EQ(dst.GetPixel(2, 0), 144);
    // A count of 33 acts like 1, so counts wrap at 32.
    ImgOper(IMG_SHIFT_LEFT, &src, 33, &dst);
    EXPECT_EQ(dst.GetPixel(2, 0), 144);
    // A count of 8 does not wrap to 0: it moves all bits out of the byte and leaves 0.
    ImgOper(IMG_SHIFT_LEFT, &src, 8, &dst);
    EXPECT_EQ(dst.GetPixel(2, 0), 0);
    // Compare is the absolute difference, |10 - 250| = 240, so swapping the operands in the next
    // call must not change it.
    ImgOper(IMG_COMPARE, 10, &src, &dst);
    EXPECT_EQ(dst.GetPixel(5, 0), 240);
    ImgOper(IMG_COMPARE, &src, 10, &dst);
    EXPECT_EQ(dst.GetPixel(5, 0), 240);
    GreyRow a{0, 255, 77}, b{255, 0, 77};
    YImageBW8 d(3, 1);
    // The values agree with (a - b + 255) / 2 rounded down: 0 for 0 and 255, 255 for 255 and 0,
    // and 127 for equal inputs.
    ImgOper(IMG_SCALED_SUBTRACT, &a, &b, &d);
    EXPECT_EQ(d.GetPixel(0, 0), 0);
    EXPECT_EQ(d.GetPixel(1, 0), 255);
    EXPECT_EQ(d.GetPixel(2, 0), 127);
    // A colour constant form with IMG_COMPARE: per-byte absolute differences.
    YImageC24 c(1, 1), cd(1, 1);
    c.SetPixel(YC24(10, 100, 250), 0, 0);
    ImgOper(IMG_COMPARE, YC24(250, 100, 10), &c, &cd);
    EXPECT_TRUE(cd.GetPixel(0, 0) == YC24(240, 0, 240));
  });
}

TEST(ArithOperValues, SixteenBitResults) {
  TraceCapture capture(Y_TRACE_SILENT);
  // The left operand is a 16-bit pixel and the right an 8-bit one. Wrapped operators go round, so
  // 65535 + 1 gives 0, while the plain ones hold at the ends: 300 * 255 = 76500 becomes 65535 and
  // 5 - 9 becomes 0. Division drops the fraction, 1000 / 7 = 142, and a zero divisor gives 65535.
  struct Case {
    ARITH_LOGIC_OPERATIONS op;
    int a, b, expected;
  } cases[] = {
      {IMG_ADD_WRAPPED, 65535, 1, 0},  {IMG_SUBTRACT_WRAPPED, 0, 1, 65535}, {IMG_ADD, 65535, 1, 65535},
      {IMG_MULTIPLY, 300, 255, 65535}, {IMG_DIVIDE, 1000, 0, 65535},        {IMG_DIVIDE, 1000, 7, 142},
      {IMG_SUBTRACT, 5, 9, 0},         {IMG_MULTIPLY, 200, 100, 20000},
  };
  for (const auto& c : cases) {
    YImageBW16 a(1, 1), d(1, 1);
    YImageBW8 b(1, 1);
    a.SetPixel(static_cast<YBW16>(c.a), 0, 0);
    b.SetPixel(static_cast<YBW8>(c.b), 0, 0);
    // The separate destination comes first because the call after it overwrites a, which must
    // still hold its input here.
    ImgOper(c.op, &a, &b, &d);
    EXPECT_EQ(YGetError(), 0);
    EXPECT_EQ(d.GetPixel(0, 0), c.expected) << c.op << " " << c.a << " " << c.b;
    ImgOper(c.op, &a, &b, &a);  // in place
    EXPECT_EQ(a.GetPixel(0, 0), c.expected);
  }
  GreyRow x{255, 3}, y{255, 0};
  YImageBW16 d(2, 1);
  // Two 8-bit sources cannot overflow 16 bits in a product or a sum: 255 * 255 = 65025 and 255 +
  // 255 = 510 are stored exactly.
  ImgOper(IMG_MULTIPLY, &x, &y, &d);
  EXPECT_EQ(d.GetPixel(0, 0), 65025);
  ImgOper(IMG_ADD, &x, &y, &d);
  EXPECT_EQ(d.GetPixel(0, 0), 510);
  // Column 1 divides 3 by 0 and must give the 16-bit maximum, not the 8-bit 255.
  ImgOper(IMG_DIVIDE, &x, &y, &d);
  EXPECT_EQ(d.GetPixel(1, 0), 65535);
  ImgOper(IMG_COPY, 0, &d);
  EXPECT_EQ(d.GetPixel(0, 0), 0);
  // 40000 needs all 16 bits, so a fill narrowed to a byte or held to the signed range would be
  // noticed.
  ImgOper(IMG_COPY, YBW16(40000), &d);
  EXPECT_EQ(d.GetPixel(1, 0), 40000);
}

TEST(ArithOperValues, MixedLogicalOperatorsAreComplemented) {
  GreyRow g{0, 3};
  YImageC24 c(2, 1), d(2, 1);
  c.SetPixel(YC24(9, 7, 0), 0, 0);  // bytes 0, 7, 9
  c.SetPixel(YC24(9, 7, 0), 1, 0);
  // Column 0 has grey 0, so the AND is false for each byte and its complement is 255. In column 1,
  // grey 3 meets bytes 0, 7 and 9: false, true, true, which become 255, 0, 0.
  ImgOper(IMG_LOGICAL_AND, &g, &c, &d);
  EXPECT_TRUE(d.GetPixel(0, 0) == YC24(255, 255, 255));
  EXPECT_TRUE(d.GetPixel(1, 0) == YC24(0, 0, 255));  // bytes 255, 0, 0
  // With the operands swapped the result must stay the same, complement included.
  ImgOper(IMG_LOGICAL_AND, &c, &g, &d);
  EXPECT_TRUE(d.GetPixel(1, 0) == YC24(0, 0, 255));
  ImgOper(IMG_COMPARE, &g, &c, &d);  // |3 - 9| = 6 in byte 2
  EXPECT_EQ(d.GetPixel(1, 0).b[2], 6);
}

TEST(ArithOperValues, OverlayForms) {
  // Relies on the colour being at this value on entry, which is why each test that changes it sets
  // it back at its end.
  EXPECT_TRUE(ImgGetOverlayColor() == YC24(255, 0, 0));
  const YC24 paint(1, 2, 3);
  ImgSetOverlayColor(paint);
  EXPECT_TRUE(ImgGetOverlayColor() == paint);
  const YC24 keep(50, 60, 70), colourPix(9, 8, 7), black(0, 0, 0);
  GreyRow g{0, 5}, mask{0, 1};
  YImageC24 c(2, 1), d(2, 1);
  c.SetPixel(black, 0, 0);
  c.SetPixel(colourPix, 1, 0);
  // Overlay leaves some destination pixels as they are, so both are set to a known colour before a
  // call whose result depends on them.
  auto reset = [&] {
    d.SetPixel(keep, 0, 0);
    d.SetPixel(keep, 1, 0);
  };
  reset();
  ImgOper(IMG_OVERLAY, &g, &d);  // grey source: paints where non-zero
  EXPECT_TRUE(d.GetPixel(0, 0) == keep);
  EXPECT_TRUE(d.GetPixel(1, 0) == paint);
  reset();
  ImgOper(IMG_OVERLAY, &c, &d);  // colour source: copies non-black pixels
  EXPECT_TRUE(d.GetPixel(0, 0) == keep);
  EXPECT_TRUE(d.GetPixel(1, 0) == colourPix);
  // The mask chooses the pixel: column 1 has mask 1 and gets the overlay colour, while column 0
  // has mask 0 and takes its value from the first grey image.
  ImgOper(IMG_OVERLAY, &g, &mask, &d);
  EXPECT_TRUE(d.GetPixel(0, 0) == black);  // src1's grey 0
  EXPECT_TRUE(d.GetPixel(1, 0) == paint);
  // In column 0 the colour pixel is black, so the grey 0 shows through; in column 1 the colour
  // pixel replaces grey 5.
  ImgOper(IMG_OVERLAY, &g, &c, &d);
  EXPECT_TRUE(d.GetPixel(0, 0) == black);
  EXPECT_TRUE(d.GetPixel(1, 0) == colourPix);
  YImageC24 c2(2, 1);
  c2.SetPixel(keep, 0, 0);
  c2.SetPixel(keep, 1, 0);
  // The mask paints over a colour image here: mask 0 keeps the first source's pixel, and mask 1
  // takes the overlay colour.
  ImgOper(IMG_OVERLAY, &c2, &mask, &d);
  EXPECT_TRUE(d.GetPixel(0, 0) == keep);
  EXPECT_TRUE(d.GetPixel(1, 0) == paint);
  // Between two colour images the second one wins wherever it is not black, so only column 0 keeps
  // the first source.
  ImgOper(IMG_OVERLAY, &c2, &c, &d);
  EXPECT_TRUE(d.GetPixel(0, 0) == keep);
  EXPECT_TRUE(d.GetPixel(1, 0) == colourPix);
  ImgSetOverlayColor(YC24(255, 0, 0));
}

TEST(ArithOperValues, CopiesAndFills) {
  // The middle value 5 has the distinct inverse 250, so a copy and an inversion cannot be mistaken
  // for each other.
  GreyRow g{0, 5, 255};
  YImageBW8 d(3, 1);
  ImgOper(IMG_INVERT, &g, &d);
  EXPECT_EQ(d.GetPixel(1, 0), 250);
  ImgCopy(&g, &d);
  EXPECT_EQ(d.GetPixel(2, 0), 255);
  // Column 2 held 255 from the copy just before, so a fill that did nothing would fail the next
  // check.
  ImgCopy(0, &d);
  EXPECT_EQ(d.GetPixel(2, 0), 0);
  ImgOper(IMG_COPY, 0, &d);
  EXPECT_EQ(YGetError(), 0);
  YImageC24 c(3, 1);
  // A grey source spreads its value to all three bytes, so 5 becomes (5, 5, 5) and its inversion
  // (250, 250, 250).
  ImgOper(IMG_COPY, &g, &c);
  EXPECT_TRUE(c.GetPixel(1, 0) == YC24(5, 5, 5));
  ImgOper(IMG_INVERT, &g, &c);
  EXPECT_TRUE(c.GetPixel(1, 0) == YC24(250, 250, 250));
  ImgOper(IMG_COPY, YC24(1, 2, 3), &c);
  EXPECT_TRUE(c.GetPixel(2, 0) == YC24(1, 2, 3));
  YImageC24 c2(3, 1);
  // Each byte is inverted on its own: 255 - 1, 255 - 2 and 255 - 3.
  ImgOper(IMG_INVERT, &c, &c2);
  EXPECT_TRUE(c2.GetPixel(0, 0) == YC24(254, 253, 252));
}

// A destination that is one of the sources gives what a separate one gives.
TEST(ArithOperValues, InPlaceEqualsOutOfPlace) {
  TraceCapture capture(Y_TRACE_SILENT);
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    // The loop leaves out 0, 1 and 34, which the form with two grey images cannot carry out, and
    // the test below skips the others it refuses.
    for (int op = 2; op <= 33; ++op) {
      if (Expected(OperKind::kGreyImages, op) != 0) continue;
      OperFramed<YBW8> a(45, 3, 1, 1, 11), b(45, 3, 2, 1, 12), d(45, 3, 1, 1, 11), a2(45, 3, 1, 1, 11);
      ImgOper(kOp(op), &a.roi, &b.roi, &d.roi);  // d starts as a copy of a, so set-zero agrees
      // a2 starts with the bytes of a, so the one difference from the call above is that the
      // destination is also the first source.
      ImgOper(kOp(op), &a2.roi, &b.roi, &a2.roi);
      ASSERT_EQ(RegionBytes(a2.roi), RegionBytes(d.roi)) << op;
      if (Expected(OperKind::kConstSecond, op) == 0) {
        // All three share one seed and offset: s is the source of the separate call, t its
        // destination, and u plays both parts.
        OperFramed<YBW8> s(45, 3, 1, 1, 13), t(45, 3, 1, 1, 13), u(45, 3, 1, 1, 13);
        ImgOper(kOp(op), &s.roi, YBW8(77), &t.roi);
        ImgOper(kOp(op), &u.roi, YBW8(77), &u.roi);
        ASSERT_EQ(RegionBytes(t.roi), RegionBytes(u.roi)) << op;
      }
    }
  });
}

// ---- SIMD path = plain path over widths 1..40 at every offset --------------
TEST(ArithOperSimd, SameBytesForOddWidthsAndOffsets) {
  TraceCapture capture(Y_TRACE_SILENT);
  using Call = std::function<void(YROIBW8*, YROIBW8*, YROIBW8*)>;
  // Each form is wrapped in the same three-region signature, so the width and offset loops can run
  // them all alike; a wrapper leaves the regions it does not use unnamed.
  std::vector<std::pair<std::string, Call>> calls;
  // The wrappers capture op by value, because they run long after this loop variable is gone.
  for (int op = 2; op <= 33; ++op) {
    if (Expected(OperKind::kGreyImages, op) == 0)
      calls.push_back(
          {"images " + std::to_string(op), [op](YROIBW8* a, YROIBW8* b, YROIBW8* d) { ImgOper(kOp(op), a, b, d); }});
    if (Expected(OperKind::kConstFirst, op) == 0)
      calls.push_back({"const first " + std::to_string(op),
                       [op](YROIBW8* a, YROIBW8*, YROIBW8* d) { ImgOper(kOp(op), YBW8(93), a, d); }});
    // The constant 3 is also a usable shift count, so the shift operators, which this form
    // accepts, give results that are not simply zero.
    if (Expected(OperKind::kConstSecond, op) == 0)
      calls.push_back({"const second " + std::to_string(op),
                       [op](YROIBW8* a, YROIBW8*, YROIBW8* d) { ImgOper(kOp(op), a, YBW8(3), d); }});
  }
  calls.push_back({"copy", [](YROIBW8* a, YROIBW8*, YROIBW8* d) { ImgOper(IMG_COPY, a, d); }});
  calls.push_back({"invert", [](YROIBW8* a, YROIBW8*, YROIBW8* d) { ImgOper(IMG_INVERT, a, d); }});
  calls.push_back({"fill", [](YROIBW8*, YROIBW8*, YROIBW8* d) { ImgOper(IMG_COPY, YBW8(17), d); }});
  // Every width from 1 to 40 at every offset within a 32-byte vector (owned
  // rows start 32-byte aligned); the three regions sit at different offsets.
  for (int width = 1; width <= 40; ++width) {
    for (int offset = 0; offset < 32; ++offset) {
      // 7 and 3 have no common factor with 32, so b and d also visit each of the 32 offsets once.
      // At offset 1 the three regions start at columns 1, 7 and 3.
      OperFramed<YBW8> a(width, 2, offset, 1, 21), b(width, 2, (offset * 7) % 32, 0, 22);
      OperFramed<YBW8> d(width, 2, (offset * 3) % 32, 1, 23);
      // The snapshot holds the whole image, so the reset below also repairs bytes beside the
      // region.
      const std::vector<std::uint8_t> start = d.Bytes();
      // The snapshot stores rows without padding, one image width apart, while the image has its
      // own pitch; that is why it is copied back row by row.
      auto reset = [&] {
        const std::size_t row = d.image.GetWidth();
        for (int y = 0; y < d.image.GetHeight(); ++y) std::memcpy(d.image.GetImagePtr(0, y), &start[y * row], row);
      };
      for (const auto& [name, call] : calls) {
        std::vector<std::vector<std::uint8_t>> results;  // one per level, plain first
        testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
          // Each level must start from the same destination, since some operators keep or use its
          // old bytes and the previous level has just written to it.
          reset();
          call(&a.roi, &b.roi, &d.roi);
          ASSERT_EQ(YGetError(), 0) << name;
          results.push_back(d.Bytes());  // the whole image: nothing outside the region may change
        });
        // A fatal assertion inside the lambda leaves only the lambda, so the test has to stop here
        // itself before it compares incomplete results.
        ASSERT_FALSE(HasFatalFailure());
        // The plain result is the yardstick; if only one level is available the loop has nothing
        // to compare.
        for (std::size_t k = 1; k < results.size(); ++k)
          ASSERT_EQ(results[0], results[k]) << name << " width " << width << " offset " << offset << " level " << k;
      }
    }
  }
}

// Repeats the comparison for two colour images, grey with colour and colour with grey, where a
// pixel of three bytes does not line up with the vector width.
TEST(ArithOperSimd, ColourAndMixedFormsSameBytes) {
  TraceCapture capture(Y_TRACE_SILENT);
  for (int op = 2; op <= 33; ++op) {
    if (Expected(OperKind::kColourImages, op) != 0) continue;
    for (int width = 1; width <= 24; ++width) {
      // Offsets count pixels, so for the colour regions 0 to 5 means a start 0 to 15 bytes into
      // the row, in steps of three.
      for (int offset = 0; offset < 6; ++offset) {
        std::vector<std::array<std::vector<std::uint8_t>, 3>> results;  // one per level, plain first
        testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
          // The reference stays valid through this call because the vector grows again only when
          // the next level runs.
          std::array<std::vector<std::uint8_t>, 3>& r = results.emplace_back();
          // The regions are rebuilt with fixed seeds for each level, so all levels see the same
          // input. The destination is not reset between the three forms, so a later form starts
          // from the previous form's result.
          OperFramed<YC24> a(width, 2, offset, 1, 31), b(width, 2, (offset * 5) % 6, 0, 32),
              d(width, 2, (offset + 1) % 6, 1, 33);
          OperFramed<YBW8> g(width, 2, (offset * 2) % 6, 1, 34);
          ImgOper(kOp(op), &a.roi, &b.roi, &d.roi);
          r[0] = d.Bytes();
          ImgOper(kOp(op), &g.roi, &a.roi, &d.roi);
          r[1] = d.Bytes();
          ImgOper(kOp(op), &a.roi, &g.roi, &d.roi);
          r[2] = d.Bytes();
        });
        for (std::size_t l = 1; l < results.size(); ++l)
          for (int k = 0; k < 3; ++k)
            ASSERT_EQ(results[0][k], results[l][k]) << op << " width " << width << " form " << k << " level " << l;
      }
    }
  }
}

// Images large enough for the SIMD path to store past the caches give the
// plain path's bytes too.
TEST(ArithOperSimd, LargeImagesSameBytes) {
  // Each region covers 2050 * 2800 = 5,740,000 bytes. The sources are only read, so they are built
  // once for all levels, and offsets 1, 2 and 3 keep the regions from sharing an alignment.
  OperFramed<YBW8> a(2050, 2800, 1, 0, 51), b(2050, 2800, 2, 1, 52);
  std::vector<std::array<std::vector<std::uint8_t>, 3>> results;  // one per level, plain first
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    std::array<std::vector<std::uint8_t>, 3>& r = results.emplace_back();
    // A new destination per level gives each one the same starting bytes, including those outside
    // the region that the comparison also covers.
    OperFramed<YBW8> d(2050, 2800, 3, 1, 53);
    ImgOper(IMG_ADD, &a.roi, &b.roi, &d.roi);
    r[0] = d.Bytes();
    // This operator and the inversion after it add a form with a constant and a form with one
    // source to the two-image addition above.
    ImgOper(IMG_SET_NON_ZERO, &a.roi, YBW8(9), &d.roi);
    r[1] = d.Bytes();
    ImgOper(IMG_INVERT, &b.roi, &d.roi);
    r[2] = d.Bytes();
  });
  for (std::size_t l = 1; l < results.size(); ++l)
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(results[0][k] == results[l][k]) << k << " level " << l;
}

// Operators ignore masks: a masked region is processed over its whole rectangle.
TEST(ArithOperValues, MasksAreIgnored) {
  // Source and destination get masks of different shape and place, so honouring either one would
  // leave some pixels without their inverse.
  OperFramed<YBW8> a(12, 6, 1, 1, 41), d(12, 6, 1, 1, 42);
  a.roi.SetRectangleMask(2, 2, 3, 3);
  d.roi.SetEllipseMask(0, 0, 6, 6);
  ImgOper(IMG_INVERT, &a.roi, &d.roi);
  // The check runs over all 12 by 6 pixels, those outside both masks included.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(*d.At(x, y), 255 - *a.At(x, y));
}

}  // namespace
