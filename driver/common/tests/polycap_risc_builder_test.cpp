// The DMA program builder: golden instruction words for the packed and
// planar layouts, page splits and the failures.
#include <gtest/gtest.h>

#include <vector>

#include "Bt848RiscBuilder.h"

using namespace lumarix::polycap;

namespace {

// A page list for a buffer of `size` bytes starting `offset` bytes into its
// first page; pages are scattered (each page at base + 2 pages * index).
std::vector<PageEntry> Pages(std::uint32_t size, std::uint32_t offset) {
  std::vector<PageEntry> pages;
  std::uint32_t covered = 0;
  for (std::uint32_t k = 0; covered < size; ++k) {
    const std::uint32_t len = k == 0 ? 4096 - offset : 4096;
    pages.push_back({0x10000000u + 0x2000u * k + (k == 0 ? offset : 0), len});
    covered += len;
  }
  return pages;
}

struct Build {
  std::vector<PageEntry> pages;
  std::vector<std::uint32_t> program = std::vector<std::uint32_t>(32768);
  CBt848RiscBuilder b;
  Build(std::uint32_t format, std::uint32_t width, std::uint32_t pitch, std::uint32_t lines, std::uint32_t fieldMode,
        std::uint32_t flip, std::uint32_t offset = 0, std::uint32_t size = 0) {
    b.colorFormat = format;
    b.width = width;
    b.pitch = pitch;
    b.firstFieldLines = b.secondFieldLines = lines;
    b.fieldMode = fieldMode;
    b.flip = flip;
    const std::uint32_t rows = fieldMode == 1 ? lines : 2 * lines;
    pages = Pages(size ? size : pitch * rows * (format >= 7 ? 2 : 1), offset);
    b.pages = pages.data();
    b.lastPage = static_cast<std::uint32_t>(pages.size() - 1);
    b.program = program.data();
    b.capacity = 32768;
  }
  // Byte offset in the buffer that a physical address stands for.
  std::uint32_t Offset(std::uint32_t address) const {
    std::uint32_t at = 0;
    for (const PageEntry& e : pages) {
      if (address >= e.address && address < e.address + e.length) return at + (address - e.address);
      at += e.length;
    }
    ADD_FAILURE() << std::hex << address;
    return 0;
  }
  std::uint32_t W(std::uint32_t i) const { return program[i]; }
};

const std::uint32_t kTailOdd[] = {0x8D02800C, 0x8C048004, 0x8C04800C};

TEST(RiscBuilder, PackedGoldenWords) {
  Build t(2, 768, 2304, 288, 2, 0);
  ASSERT_TRUE(t.b.BuildNewProgram());
  EXPECT_EQ(t.b.lumaBytes, 2304u);
  EXPECT_EQ(t.W(0), 0x8CF08006u);
  EXPECT_EQ(t.W(1), 0u);
  // 2304-byte rows on 4096-byte pages: row 0 fits page 0 whole.
  EXPECT_EQ(t.W(2), 0x1C010900u);
  EXPECT_EQ(t.Offset(t.W(3)), 0u);
  // Line 1 of the first field goes to row 2 (4608 = page 1 + 512): whole.
  std::uint32_t i = 4;
  // Row 0 was one write; row 2 starts at 4608 and ends at 6912: one write.
  EXPECT_EQ(t.W(i), 0x1C010900u);
  EXPECT_EQ(t.Offset(t.W(i + 1)), 2u * 2304);
  EXPECT_EQ(t.W(t.b.secondFieldStart), 0x8CF08006u);
  EXPECT_EQ(t.Offset(t.W(t.b.secondFieldStart + 3)), 2304u);  // row 1
  // Tails: end of field then 20 alternating trailers, each with operand 0.
  const std::uint32_t tail0 = t.b.secondFieldStart - 42;
  EXPECT_EQ(t.W(tail0), 0x8D02800Cu);
  EXPECT_EQ(t.W(tail0 + 2), 0x8C048004u);
  EXPECT_EQ(t.W(tail0 + 4), 0x8C04800Cu);
  EXPECT_EQ(t.W(t.b.secondFieldStart - 2), 0x8C04800Cu);
  const std::uint32_t tail1 = t.b.length - 42;
  EXPECT_EQ(t.W(tail1), 0x8D028004u);
  EXPECT_EQ(t.W(tail1 + 2), 0x8C04800Cu);
  EXPECT_EQ(t.W(t.b.length - 2), 0x8C048004u);
  for (std::uint32_t k = tail1 + 1; k < t.b.length; k += 2) EXPECT_EQ(t.W(k), 0u);
  (void)kTailOdd;
}

// Walks a packed field program: the row offset where each line starts and
// the byte count of each line.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Lines(const Build& t, std::uint32_t from, std::uint32_t to) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> lines;
  for (std::uint32_t i = from + 2; i < to; i += 2) {
    const std::uint32_t w = t.W(i);
    if ((w >> 28) != 1) break;
    if (w & 0x08000000) lines.push_back({t.Offset(t.W(i + 1)), 0});
    lines.back().second += w & 0xFFF;
  }
  return lines;
}

TEST(RiscBuilder, RowsOfBothFieldsFlippedAndPageSplits) {
  Build t(2, 768, 2304, 288, 2, 1);
  ASSERT_TRUE(t.b.BuildNewProgram());
  auto first = Lines(t, 0, t.b.secondFieldStart);
  auto second = Lines(t, t.b.secondFieldStart, t.b.length);
  ASSERT_EQ(first.size(), 288u);
  ASSERT_EQ(second.size(), 288u);
  EXPECT_EQ(first[0].first, 575u * 2304);
  EXPECT_EQ(second[0].first, 574u * 2304);
  EXPECT_EQ(first[1].first, 573u * 2304);
  for (auto& l : first) EXPECT_EQ(l.second, 2304u);
  // A line crossing a page: first piece then last piece adding up.
  bool split = false;
  for (std::uint32_t i = 2; i < t.b.secondFieldStart; i += 2) {
    if ((t.W(i) & 0xFFFF0000u) == 0x18010000u) {
      EXPECT_EQ(t.W(i + 2) & 0xFFFF0000u, 0x14010000u);
      EXPECT_EQ((t.W(i) & 0xFFF) + (t.W(i + 2) & 0xFFF), 2304u);
      split = true;
      break;
    }
  }
  EXPECT_TRUE(split);
  // Field mode 1: both fields fill the same rows.
  Build same(0, 640, 640, 240, 1, 0);
  ASSERT_TRUE(same.b.BuildNewProgram());
  auto a = Lines(same, 0, same.b.secondFieldStart), b = Lines(same, same.b.secondFieldStart, same.b.length);
  ASSERT_EQ(a.size(), 240u);
  for (std::uint32_t i = 0; i < 240; ++i) EXPECT_EQ(a[i].first, b[i].first);
}

TEST(RiscBuilder, APageLongLineIsSplitBelowTheCountField) {
  // 4 bytes x 1024 pixels on page-aligned rows: each line is one whole
  // page, which a 12-bit count cannot carry; it goes as 4095 + 1.
  Build t(1, 1024, 4096, 4, 1, 0);
  ASSERT_TRUE(t.b.BuildNewProgram());
  EXPECT_EQ(t.W(2), 0x18010000u | 4095u);
  EXPECT_EQ(t.W(4), 0x14010000u | 1u);
  EXPECT_EQ(t.Offset(t.W(5)), 4095u);
}

TEST(RiscBuilder, PlanarChromaEverySecondRow) {
  Build t(9, 640, 640, 240, 2, 0);
  ASSERT_TRUE(t.b.BuildNewProgram());
  EXPECT_EQ(t.W(0), 0x8CF0800Eu);
  // First field: rows 0, 2, 4 ... every line writes luma and chroma.
  std::uint32_t i = 2, luma = 0, chroma = 0;
  while ((t.W(i) >> 28) == 0x9 || (t.W(i) >> 28) == 0xB) {
    const bool both = (t.W(i) >> 28) == 0x9;
    (both ? chroma : luma)++;
    i += both ? 5 : 3;
  }
  EXPECT_EQ(luma, 0u);
  EXPECT_GE(chroma, 240u);
  // Whole first line: luma 640, chroma 320 each, U then V.
  EXPECT_EQ(t.W(2), 0x90000000u | 0x0C010000u | 640u);
  EXPECT_EQ(t.W(3), (320u << 16) | 320u);
  EXPECT_EQ(t.Offset(t.W(5)), 640u * 480);
  EXPECT_EQ(t.Offset(t.W(6)), 640u * 480 + 640u * 480 / 2 / 2);
  // Second field: luma only.
  i = t.b.secondFieldStart + 2;
  luma = chroma = 0;
  while ((t.W(i) >> 28) == 0x9 || (t.W(i) >> 28) == 0xB) {
    const bool both = (t.W(i) >> 28) == 0x9;
    (both ? chroma : luma)++;
    i += both ? 5 : 3;
  }
  EXPECT_EQ(chroma, 0u);
  EXPECT_GE(luma, 240u);
}

TEST(RiscBuilder, PlanarVuOrderExchangesAddresses) {
  Build uv(9, 64, 64, 8, 1, 0), vu(12, 64, 64, 8, 1, 0);
  ASSERT_TRUE(uv.b.BuildNewProgram());
  ASSERT_TRUE(vu.b.BuildNewProgram());
  EXPECT_EQ(uv.W(5), vu.W(6));
  EXPECT_EQ(uv.W(6), vu.W(5));
}

TEST(RiscBuilder, Failures) {
  {
    Build t(13, 768, 2304, 288, 2, 0);
    EXPECT_FALSE(t.b.BuildNewProgram());
  }
  {
    // The page list ends before the last line.
    Build t(2, 768, 2304, 288, 2, 0, 0, 2304 * 500);
    EXPECT_FALSE(t.b.BuildNewProgram());
  }
  {
    Build t(2, 768, 2304, 288, 2, 0);
    t.b.capacity = 100;
    EXPECT_FALSE(t.b.BuildNewProgram());
    t.b.capacity = 32768;
    t.b.pages = nullptr;
    EXPECT_FALSE(t.b.BuildNewProgram());
  }
  {
    // A buffer not starting on a page boundary still covers every line.
    Build t(2, 768, 2304, 288, 2, 0, 100);
    ASSERT_TRUE(t.b.BuildNewProgram());
    EXPECT_EQ(t.W(2), 0x1C010900u);
    EXPECT_EQ(t.Offset(t.W(3)), 0u);
  }
}

TEST(RiscBuilder, ServerTrailersCarryTheInterrupt) {
  Build t(0, 16, 16, 2, 1, 0);
  t.b = CBt848RiscBuilder(CBt848RiscBuilder::Variant::Server);
  t.b.colorFormat = 0, t.b.width = 16, t.b.pitch = 16, t.b.firstFieldLines = t.b.secondFieldLines = 2;
  t.b.pages = t.pages.data(), t.b.lastPage = 0, t.b.program = t.program.data(), t.b.capacity = 32768;
  ASSERT_TRUE(t.b.BuildNewProgram());
  EXPECT_EQ(t.W(t.b.secondFieldStart - 42), 0x8D02800Cu);
  EXPECT_EQ(t.W(t.b.secondFieldStart - 40), 0x8D048004u);
  EXPECT_EQ(t.W(t.b.secondFieldStart - 2), 0x8D04800Cu);
}

}  // namespace
