// Conversion row workers without images: the plain rules against the worked
// values, and the SIMD rows against the plain ones for every input value,
// odd widths and misalignments.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "SimdLevels.h"
#include "convert/ConvertRows.h"

namespace {
using namespace lumarix::imaging;
using testsupport::SimdLevel;

// The comparison tests below loop over this table, so a kind left out here is not compared with
// its plain row.
constexpr ConvertKind kKinds[] = {ConvertKind::kBw8ToC24, ConvertKind::kC24ToBw8, ConvertKind::kC24ToC15,
                                  ConvertKind::kC15ToC24, ConvertKind::kC24ToC16, ConvertKind::kC16ToC24};
// Bytes per pixel of source and destination.
int InSize(ConvertKind k) {
  return k == ConvertKind::kBw8ToC24 ? 1 : (k == ConvertKind::kC15ToC24 || k == ConvertKind::kC16ToC24) ? 2 : 3;
}
int OutSize(ConvertKind k) {
  return k == ConvertKind::kC24ToBw8 ? 1 : (k == ConvertKind::kC24ToC15 || k == ConvertKind::kC24ToC16) ? 2 : 3;
}

// out is taken by value: it brings the destination's earlier bytes, which matter where a bit is
// kept, and returns as the result. It must already have the size of the converted row, since the
// worker gets a bare pointer. The pixel count comes from the input: 3 bytes of C24 make 1 pixel.
std::vector<std::uint8_t> Convert(ConvertKind k, SimdLevel level, const std::vector<std::uint8_t>& in,
                                  std::vector<std::uint8_t> out, bool stream = false) {
  ConvertRow(k, level, stream)(in.data(), out.data(), in.size() / InSize(k));
  return out;
}

TEST(ConvertRows, WorkedValues) {
  const std::vector<std::uint8_t> white{255, 255, 255};
  // C15: bit 15 of the destination is kept.
  EXPECT_EQ(Convert(ConvertKind::kC24ToC15, SimdLevel::kPlain, white, {0, 0}), (std::vector<std::uint8_t>{0xFF, 0x7F}));
  // The colour fields fill 0x7FFF, low byte first; the 0x80 already in the high byte stays and
  // gives 0xFFFF.
  EXPECT_EQ(Convert(ConvertKind::kC24ToC15, SimdLevel::kPlain, white, {0, 0x80}),
            (std::vector<std::uint8_t>{0xFF, 0xFF}));
  // Five bits of ones widen by a plain shift, 31 << 3 = 248, so white does not return to 255.
  EXPECT_EQ(Convert(ConvertKind::kC15ToC24, SimdLevel::kPlain, {0xFF, 0x7F}, {0, 0, 0}),
            (std::vector<std::uint8_t>{248, 248, 248}));
  EXPECT_EQ(Convert(ConvertKind::kC24ToC16, SimdLevel::kPlain, white, {0, 0}), (std::vector<std::uint8_t>{0xFF, 0xFF}));
  // Bytes 0, 1, 2 = 248, 252, 248.
  EXPECT_EQ(Convert(ConvertKind::kC16ToC24, SimdLevel::kPlain, {0xFF, 0xFF}, {0, 0, 0}),
            (std::vector<std::uint8_t>{248, 252, 248}));
  EXPECT_EQ(Convert(ConvertKind::kC24ToBw8, SimdLevel::kPlain, white, {0}), std::vector<std::uint8_t>{254});
  // The 9 in the destination proves that the 0 is written. Equal components do not come back as
  // themselves: 1, 1, 1 gives 0, and white above gives 254.
  EXPECT_EQ(Convert(ConvertKind::kC24ToBw8, SimdLevel::kPlain, {0, 0, 3}, {9}), std::vector<std::uint8_t>{0});
  EXPECT_EQ(Convert(ConvertKind::kC24ToBw8, SimdLevel::kPlain, {1, 1, 1}, {9}), std::vector<std::uint8_t>{0});
  EXPECT_EQ(Convert(ConvertKind::kBw8ToC24, SimdLevel::kPlain, {77}, {0, 0, 0}),
            (std::vector<std::uint8_t>{77, 77, 77}));
}

TEST(ConvertRows, SimdMatchesPlainForEveryValue) {
  if (lumarix::core::simd::Best() != SimdLevel::kAvx2) GTEST_SKIP() << "no SIMD conversion rows on this processor";
  // Every grey value, every 16-bit word (both bit-15 states of the destination
  // for C15), and every 24-bit colour.
  std::vector<std::uint8_t> grey(256), words(2 * 65536), colours(3 * (1u << 24));
  for (int v = 0; v < 256; ++v) grey[v] = static_cast<std::uint8_t>(v);
  for (int w = 0; w < 65536; ++w) {
    words[2 * w] = static_cast<std::uint8_t>(w);
    words[2 * w + 1] = static_cast<std::uint8_t>(w >> 8);
  }
  for (std::uint32_t c = 0; c < (1u << 24); ++c) {
    colours[3 * c] = static_cast<std::uint8_t>(c);
    colours[3 * c + 1] = static_cast<std::uint8_t>(c >> 8);
    colours[3 * c + 2] = static_cast<std::uint8_t>(c >> 16);
  }
  for (ConvertKind k : kKinds) {
    // Binds to one of the three tables without a copy; the colours alone take 3 * 2^24 bytes,
    // about 50 MB.
    const auto& in = InSize(k) == 1 ? grey : InSize(k) == 2 ? words : colours;
    const std::size_t n = in.size() / InSize(k);
    // The destination's previous bytes matter only for C15 (bit 15 is kept).
    const std::vector<std::uint8_t> fills =
        k == ConvertKind::kC24ToC15 ? std::vector<std::uint8_t>{0x00, 0xFF} : std::vector<std::uint8_t>{0xA5};
    for (std::uint8_t fill : fills) {
      std::vector<std::uint8_t> out0(n * OutSize(k), fill);
      const auto plain = Convert(k, SimdLevel::kPlain, in, out0);
      for (SimdLevel level : testsupport::SimdLevels()) {
        if (level == SimdLevel::kPlain) continue;
        ASSERT_EQ(plain, Convert(k, level, in, out0)) << int(k) << " " << testsupport::SimdLevelName(level);
        ASSERT_EQ(plain, Convert(k, level, in, out0, true)) << "streaming " << int(k);
      }
    }
  }
}

TEST(ConvertRows, OddWidthsAndMisalignmentsStayInsideTheRow) {
  std::mt19937 rng(99);
  // Leaves room on both sides: the furthest source byte read ends at 31 + 3 * 40 = 151, and the
  // furthest destination byte at 32 + 31 + 120 = 183 of 304.
  std::vector<std::uint8_t> in(3 * 80 + 64);
  for (auto& x : in) x = static_cast<std::uint8_t>(rng());
  for (SimdLevel level : testsupport::SimdLevels()) {
    if (level == SimdLevel::kPlain) continue;
    for (ConvertKind k : kKinds) {
      for (int width = 1; width <= 40; ++width) {
        for (int mis = 0; mis < 32; ++mis) {
          std::vector<std::uint8_t> a(3 * 80 + 64, 0xA5), b = a;
          const std::uint8_t* s = in.data() + mis;
          // 5 and 32 share no factor, so the destination visits each of the 32 offsets, and it
          // shares the source's offset only when mis is a multiple of 8. For mis 1 the source is
          // off by 1 and the destination by 5.
          ConvertRow(k, SimdLevel::kPlain)(s, a.data() + 32 + (mis * 5) % 32, width);
          ConvertRow(k, level, mis % 2 == 0)(s, b.data() + 32 + (mis * 5) % 32, width);
          // Whole buffers are compared, so a SIMD row that writes past its last pixel into the
          // 0xA5 bytes fails too.
          ASSERT_EQ(a, b) << "kind " << int(k) << " width " << width << " mis " << mis;
          // The comparison above cannot see a stray write that both rows make alike, so the bytes
          // before the row are checked against the fill itself.
          for (int i = 0; i < 32 + (mis * 5) % 32; ++i) ASSERT_EQ(b[i], 0xA5);
        }
      }
    }
  }
}

}  // namespace

namespace {
// Rows in buffers of exactly their own size: the sanitizer build catches any
// read or write past the row's last pixel.
TEST(ConvertRows, NoAccessPastTheRowEnd) {
  for (SimdLevel level : testsupport::SimdLevels()) {
    for (ConvertKind k : kKinds) {
      for (int width = 1; width <= 80; ++width) {
        // No value is checked here: the exact sizes leave no spare bytes, and the plain level runs
        // as well.
        std::vector<std::uint8_t> in(width * InSize(k), 0x77), out(width * OutSize(k));
        ConvertRow(k, level)(in.data(), out.data(), width);
        ConvertRow(k, level, true)(in.data(), out.data(), width);
      }
    }
  }
}
}  // namespace
