// Row workers of the arithmetic operators, without images: every operator
// against an independent reference, and every SIMD level against the plain
// worker over all 256 x 256 operand pairs, odd widths and misalignments.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "SimdLevels.h"
#include "arith/ArithRows.h"
#include "arith_reference.h"
#include "lookup/LutRows.h"

namespace {
using namespace lumarix::imaging;

using arith_test::Reference8;

// Calls the row workers directly on byte vectors: a selector takes an operator and a SIMD level
// and hands back a function that is called at once. Correctness is shown in a chain. The plain
// workers are held against Reference8 first, and the vector levels are then compared with plain,
// so most tests need no reference of their own. Destinations usually start as copies of a known
// pattern, because set-zero and set-non-zero keep some of the old bytes. Later tests reuse the
// same workers on short, misaligned, in-place and exactly sized rows.
std::vector<int> ByteOperators() {
  std::vector<int> ops;
  // Filtering matters because the selectors return null for an operator without a byte rule, and
  // the tests call the result without looking at it.
  for (int op = 0; op < kOpCount; ++op)
    if (HasByteRule(op)) ops.push_back(op);
  return ops;
}

using testsupport::SimdLevel;

// The vector levels this processor runs (the row selectors take the level
// directly; plain is the reference they are compared with).
std::vector<SimdLevel> SimdLevels() {
  std::vector<SimdLevel> levels = testsupport::SimdLevels();
  // Relies on the shared list starting with plain and not being empty. Where plain is the sole
  // level, the result is empty and the loops over vector levels run zero times.
  levels.erase(levels.begin());
  return levels;
}

// All 65536 (a, b) pairs, with a destination pattern that differs from both.
struct AllPairs {
  std::vector<std::uint8_t> a, b, d;
  AllPairs() : a(65536), b(65536), d(65536) {
    for (int k = 0; k < 65536; ++k) {
      // The high byte of k becomes a and the low byte b, so k = 300 gives a = 1, b = 44 and d =
      // 2103 mod 256 = 55. The pattern never equals b, since 6 * b + 3 is odd and so no multiple
      // of 256.
      a[k] = static_cast<std::uint8_t>(k >> 8);
      b[k] = static_cast<std::uint8_t>(k & 255);
      d[k] = static_cast<std::uint8_t>(k * 7 + 3);
    }
  }
};

TEST(ArithRows, PlainMatchesTheOperatorTableForAllPairs) {
  AllPairs p;
  for (int op : ByteOperators()) {
    // A fresh copy for each operator: set-zero and set-non-zero leave some of these bytes
    // standing, and the reference is given the same p.d as the old value.
    std::vector<std::uint8_t> out = p.d;
    BinaryRow(op, SimdLevel::kPlain)(p.a.data(), p.b.data(), out.data(), out.size());
    for (int k = 0; k < 65536; ++k)
      ASSERT_EQ(out[k], Reference8(op, p.a[k], p.b[k], p.d[k]))
          << "op " << op << " a " << int(p.a[k]) << " b " << int(p.b[k]);
  }
  // A missing rule and an operator number out of range both give null rather than a worker, at the
  // plain level and at SSE2.
  EXPECT_EQ(BinaryRow(kOpCopy, SimdLevel::kPlain), nullptr);
  EXPECT_EQ(BinaryRow(kOpAddWrapped, SimdLevel::kSse2), nullptr);
  EXPECT_EQ(BinaryRow(31, SimdLevel::kSse2), nullptr);
  EXPECT_EQ(BinaryRow(-1, SimdLevel::kPlain), nullptr);
}

// Hand-checked corner values. Shift counts are taken modulo 32, so 1 shifted by 33 is 2, and 200
// shifted by 1 is 400, cut to 144. Scaled subtract of equal values is 255 >> 1 = 127, and 255
// times 255 scaled is 65025 >> 8 = 254.
TEST(ArithRows, WorkedValues) {
  struct Case {
    int op, a, b, expected;
  } cases[] = {
      {kOpShiftLeft, 200, 1, 144},      {kOpShiftLeft, 1, 33, 2},
      {kOpShiftLeft, 255, 8, 0},        {kOpShiftRight, 128, 33, 64},
      {kOpDivide, 10, 0, 255},          {kOpModulo, 10, 0, 0},
      {kOpScaledDivide, 0, 0, 255},     {kOpScaledSubtract, 0, 255, 0},
      {kOpScaledSubtract, 255, 0, 255}, {kOpScaledSubtract, 77, 77, 127},
      {kOpCompare, 10, 250, 240},       {kOpCompare, 250, 10, 240},
      {kOpMultiply, 16, 16, 255},       {kOpScaledMultiply, 255, 255, 254},
  };
  for (const auto& c : cases) {
    std::uint8_t a = static_cast<std::uint8_t>(c.a), b = static_cast<std::uint8_t>(c.b), d = 0;
    // A row of one pixel is shorter than an SSE2 register, so the SSE2 worker has to get these
    // values right on a short row as well.
    for (SimdLevel level : {SimdLevel::kPlain, SimdLevel::kSse2}) {
      BinaryRow(c.op, level)(&a, &b, &d, 1);
      EXPECT_EQ(d, c.expected) << "op " << c.op;
    }
  }
}

TEST(ArithRows, SimdMatchesPlainForAllPairs) {
  AllPairs p;
  for (SimdLevel level : SimdLevels()) {
    for (int op : ByteOperators()) {
      // Three copies of the same pattern, so that bytes an operator leaves alone also compare
      // equal.
      std::vector<std::uint8_t> plain = p.d, simd = p.d, streamed = p.d;
      BinaryRow(op, SimdLevel::kPlain)(p.a.data(), p.b.data(), plain.data(), plain.size());
      BinaryRow(op, level)(p.a.data(), p.b.data(), simd.data(), simd.size());
      // The third argument picks the streaming variant, which may differ in how it stores but not
      // in the bytes it leaves.
      BinaryRow(op, level, true)(p.a.data(), p.b.data(), streamed.data(), streamed.size());
      ASSERT_EQ(plain, simd) << "op " << op << " level " << int(level);
      ASSERT_EQ(plain, streamed) << "streaming op " << op << " level " << int(level);
    }
  }
}

TEST(ArithRows, ConstantRowsMatchPlainAndTablesForEveryConstant) {
  std::vector<std::uint8_t> s(256), d0(256);
  for (int v = 0; v < 256; ++v) {
    s[v] = static_cast<std::uint8_t>(v);
    d0[v] = static_cast<std::uint8_t>(v * 13 + 5);
  }
  for (int op : ByteOperators()) {
    for (int c = 0; c < 256; ++c) {
      const auto cc = static_cast<std::uint8_t>(c);
      // Both operand orders are needed, as subtract, divide, the shifts and others give different
      // results when the constant changes sides.
      for (bool first : {true, false}) {
        std::vector<std::uint8_t> plain = d0;
        (first ? ConstFirstRow(op, SimdLevel::kPlain) : ConstSecondRow(op, SimdLevel::kPlain))(cc, s.data(),
                                                                                               plain.data(), 256);
        for (int v = 0; v < 256; ++v)
          ASSERT_EQ(plain[v], first ? Reference8(op, c, v, d0[v]) : Reference8(op, v, c, d0[v]))
              << op << " " << c << " " << v;
        // These two depend on the old destination byte as well as the source, which a table
        // indexed by the source byte alone cannot express.
        if (op != kOpSetZero && op != kOpSetNonZero) {
          std::uint8_t table[256];
          BuildConstTable(op, cc, first, table);
          std::vector<std::uint8_t> viaTable(256);
          LutRow(table, s.data(), viaTable.data(), 256);
          ASSERT_EQ(viaTable, plain) << "table op " << op << " c " << c;
        }
        for (SimdLevel level : SimdLevels()) {
          for (bool stream : {false, true}) {
            std::vector<std::uint8_t> simd = d0;
            (first ? ConstFirstRow(op, level, stream) : ConstSecondRow(op, level, stream))(cc, s.data(), simd.data(),
                                                                                           256);
            ASSERT_EQ(simd, plain) << "op " << op << " c " << c << " level " << int(level) << " stream " << stream;
          }
        }
      }
    }
  }
}

// Widths 1 to 40 at every misalignment of each buffer: same bytes as plain,
// nothing written outside the row.
TEST(ArithRows, OddWidthsAndMisalignmentsStayInsideTheRow) {
  std::mt19937 rng(1234);
  // Each buffer has 192 bytes. The furthest row starts at 64 + 31 = 95 and ends before 135, which
  // leaves at least 57 guard bytes behind it and 64 in front.
  constexpr int kPad = 64;
  std::vector<std::uint8_t> a(kPad * 3), b(kPad * 3), d0(kPad * 3);
  for (auto* v : {&a, &b, &d0})
    for (auto& x : *v) x = static_cast<std::uint8_t>(rng() & (rng() & 1 ? 0xFF : 0x03));  // many zeros and small values
  for (SimdLevel level : SimdLevels()) {
    for (bool stream : {false, true}) {
      for (int op : ByteOperators()) {
        for (int width = 1; width <= 40; ++width) {
          for (int mis = 0; mis < 32; ++mis) {
            std::vector<std::uint8_t> plain = d0, simd = d0;
            // 7 and 3 have no factor in common with 32, so each offset visits all 32
            // misalignments, in a different order. With mis = 1 the rows start at 65, 71 and 67,
            // so the buffers are mostly misaligned relative to each other.
            const int offA = kPad + mis, offB = kPad + (mis * 7) % 32, offD = kPad + (mis * 3) % 32;
            BinaryRow(op, SimdLevel::kPlain)(a.data() + offA, b.data() + offB, plain.data() + offD, width);
            BinaryRow(op, level, stream)(a.data() + offA, b.data() + offB, simd.data() + offD, width);
            ASSERT_EQ(plain, simd) << "binary op " << op << " width " << width << " mis " << mis;
            std::vector<std::uint8_t> p1 = d0, s1 = d0;
            ConstSecondRow(op, SimdLevel::kPlain)(37, a.data() + offA, p1.data() + offD, width);
            ConstSecondRow(op, level, stream)(37, a.data() + offA, s1.data() + offD, width);
            ASSERT_EQ(p1, s1) << "const op " << op << " width " << width << " mis " << mis;
            // Equality with plain would miss a stray write that both workers make, so the bytes on
            // either side are also held against the untouched pattern.
            for (int k = 0; k < offD; ++k) ASSERT_EQ(simd[k], d0[k]);
            for (int k = offD + width; k < int(d0.size()); ++k) ASSERT_EQ(simd[k], d0[k]);
          }
        }
      }
    }
    // Copy, invert and fill take no operator, so they run once per level. The parity of mis picks
    // the streaming variant: copy streams at odd values, invert at even ones.
    for (int width = 1; width <= 40; ++width) {
      for (int mis = 0; mis < 32; ++mis) {
        std::vector<std::uint8_t> c1 = d0, c2 = d0, i1 = d0, i2 = d0, f1 = d0, f2 = d0;
        CopyRow(SimdLevel::kPlain)(a.data() + mis, c1.data() + kPad + mis / 2, width);
        CopyRow(level, mis % 2 == 1)(a.data() + mis, c2.data() + kPad + mis / 2, width);
        InvertRow(SimdLevel::kPlain)(a.data() + mis, i1.data() + kPad + mis / 3, width);
        InvertRow(level, mis % 2 == 0)(a.data() + mis, i2.data() + kPad + mis / 3, width);
        FillRow(9, f1.data() + kPad + mis, width, SimdLevel::kPlain);
        FillRow(9, f2.data() + kPad + mis, width, level);
        ASSERT_EQ(c1, c2);
        ASSERT_EQ(i1, i2);
        ASSERT_EQ(f1, f2);
      }
    }
  }
}

TEST(ArithRows, InPlaceRowsMatchOutOfPlace) {
  std::mt19937 rng(7);
  std::vector<std::uint8_t> a(1000), b(1000);
  for (auto& x : a) x = static_cast<std::uint8_t>(rng());
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  for (SimdLevel level : {SimdLevel::kPlain, SimdLevel::kSse2}) {
    for (int op : ByteOperators()) {
      if (op == kOpSetZero || op == kOpSetNonZero) continue;  // these read the destination by definition
      std::vector<std::uint8_t> out(1000), inA = a, inB = b;
      BinaryRow(op, level)(a.data(), b.data(), out.data(), 1000);
      // The destination is first the left operand, then the right one. A worker that stored a
      // result before loading the operand bytes it still needs would differ from the separate
      // output.
      BinaryRow(op, level)(inA.data(), b.data(), inA.data(), 1000);
      BinaryRow(op, level)(a.data(), inB.data(), inB.data(), 1000);
      ASSERT_EQ(inA, out) << op;
      ASSERT_EQ(inB, out) << op;
    }
  }
}

}  // namespace

namespace {
// Rows in buffers of exactly their own size: the sanitizer build catches any
// access past the row's last byte.
TEST(ArithRows, NoAccessPastTheRowEnd) {
  std::vector<SimdLevel> levels = SimdLevels();
  // Put back because SimdLevels() leaves plain out.
  levels.push_back(SimdLevel::kPlain);
  for (SimdLevel level : levels) {
    for (int width = 1; width <= 100; ++width) {
      // No result is compared here. Widths up to 100 cover several whole vectors plus the
      // different remainders, where a worker would be tempted to load a full register past the
      // end.
      std::vector<std::uint8_t> a(width, 3), b(width, 5), d(width);
      for (bool stream : {false, true}) {
        for (int op : ByteOperators()) {
          BinaryRow(op, level, stream)(a.data(), b.data(), d.data(), width);
          ConstFirstRow(op, level, stream)(7, a.data(), d.data(), width);
          ConstSecondRow(op, level, stream)(7, a.data(), d.data(), width);
        }
        CopyRow(level, stream)(a.data(), d.data(), width);
        InvertRow(level, stream)(a.data(), d.data(), width);
      }
      FillRow(1, d.data(), width, level);
    }
  }
}
}  // namespace
