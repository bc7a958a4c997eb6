// Decoding core: ECC 200 symbols of every size written by the outside
// encoder, Reed-Solomon correction and its limits, the encodation schemes,
// and ECC 000-140 symbols written from the family definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <atomic>
#include <thread>
#include <vector>

#include "SimdLevels.h"
#include "support/Symbols.h"
#include "YMatrixCode.h"
#include "ecc/Ecc000.h"
#include "ecc/Symbols.h"

namespace {

using mxtest::Grid;

// Reads a grid drawn at one pixel per module, corners on the module
// centres, and returns the text.
std::string ReadGrid(YMatrixCode& reader, const Grid& g, const mxtest::Render& how = {}) {
  YImage<unsigned char> image;
  mxtest::Render r = how;
  r.quiet = 1;
  mxtest::Draw(g, r, image);
  reader.ResetCorners();
  double pts[4][2];
  const int cs[4][2] = {{0, 0}, {g.width - 1, 0}, {g.width - 1, g.height - 1}, {0, g.height - 1}};
  for (int i = 0; i < 4; ++i) mxtest::ModuleCentre(g, r, image, cs[i][0], cs[i][1], pts[i][0], pts[i][1]);
  for (auto& p : pts) reader.Drag(MXC_ADD_CORNER, static_cast<int>(p[0]), static_cast<int>(p[1]), 1.0f);
  // Drag maps device points to x - 0.5; put the corners on the centres.
  for (int i = 0; i < 4; ++i)
    reader.Drag(static_cast<MXC_HANDLES>(i + 1), 0, 0, 1.0f, 1.0f, static_cast<float>(-pts[i][0] - 0.5),
                static_cast<float>(-pts[i][1] - 0.5));
  reader.SetContrast(MXC_BLACK_ON_WHITE);
  reader.SetReadingThreshold(100);
  YOk();
  reader.DigitizeFromCorners(&image);
  if (YFailure()) return "<error " + std::to_string(YGetError()) + ">";
  char text[4096];
  reader.DecodeSymbol(text, sizeof text);
  if (YFailure()) return "<error " + std::to_string(YGetError()) + ">";
  return text;
}

// The peers' writers (libdmtx 0.7, zxing-cpp 1.4) put the check codewords
// of the two short blocks of 144 x 144 after the other blocks' at each
// check index; the standard puts them first. Rewrites a peer symbol in the
// standard's order.
Grid Standard144(Grid g) {
  using namespace lumarix::mxc;
  if (g.width != 144) return g;
  YMatrixCode sized(MXC_SIZE_144);
  Shared& w = Work();
  unsigned char grid[144 * 144];
  for (int i = 0; i < 144 * 144; ++i) grid[i] = g.dark[static_cast<std::size_t>(i)] ? kInk : kPaper;
  unsigned char peer[2178], standard[2178];
  Ecc200Codewords(peer, 2178, grid, 0);
  std::memcpy(standard, peer, 1558);
  EnsurePlacement();
  for (int b = 0; b < 10; ++b) {
    const int d = b >= 8 ? 155 : 156;
    for (int i = 0; i < 62; ++i) standard[b + (d + i) * 10] = peer[1558 + b + i * 10];
  }
  const int ncol = w.regionW * w.regionsX, nrow = w.regionH * w.regionsY;
  for (int y = 0; y < nrow; ++y)
    for (int x = 0; x < ncol; ++x) {
      const std::uint32_t e = w.placement[static_cast<std::size_t>(y * ncol + x)];
      const int cw = static_cast<int>(e & 0xFFFF);
      if (cw == 0) continue;
      g.dark[static_cast<std::size_t>(GridIndexOfMapping(x, y))] = (standard[cw - 1] & (e >> 16)) ? 1 : 0;
    }
  return g;
}

MXC_SYMBOL_SIZE SizeFromIndex(int index) { return static_cast<MXC_SYMBOL_SIZE>(21 + index); }

int Capacity(int index) { return lumarix::mxc::DataCodewords(*lumarix::mxc::SizeOf(21 + index)); }

TEST(Ecc200, EverySizeFromThePeerEncoderDecodes) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  for (int index = 0; index < 30; ++index) {
    std::string text;
    const int room = Capacity(index) - 1;
    for (int i = 0; static_cast<int>(text.size()) < room; ++i) text += static_cast<char>('A' + (i * 7) % 26);
    Grid g = mxtest::EncodeEcc200(index, text, 0);
    if (index == 23) {
      // libdmtx interleaves the check codewords of the two short blocks of
      // 144 x 144 after the others; zxing-cpp's writer follows the standard.
      text.clear();
      for (int i = 0; i < 3100; ++i) text += static_cast<char>('0' + (i * 7) % 10);
      g = Standard144(mxtest::EncodeWithZxing(text));
    }
    ASSERT_GT(g.width, 0) << index;
    YMatrixCode reader(SizeFromIndex(index));
    ASSERT_EQ(static_cast<int>(reader.GetSymbolWidth()), g.width) << index;
    ASSERT_EQ(static_cast<int>(reader.GetSymbolHeight()), g.height) << index;
    EXPECT_EQ(ReadGrid(reader, g), text) << "size index " << index;
    EXPECT_EQ(reader.GetNumErrors(), 0u);
    EXPECT_FLOAT_EQ(reader.GetUnusedErrorCorrection(), 1.0f);
  }
}

// Flips every module of codeword `cw` (1-based) in the grid.
void SpoilCodeword(Grid& g, int cw) {
  using namespace lumarix::mxc;
  EnsurePlacement();
  const Shared& w = Work();
  const int ncol = w.regionW * w.regionsX, nrow = w.regionH * w.regionsY;
  for (int y = 0; y < nrow; ++y)
    for (int x = 0; x < ncol; ++x)
      if (static_cast<int>(w.placement[static_cast<std::size_t>(y * ncol + x)] & 0xFFFF) == cw) {
        const int idx = GridIndexOfMapping(x, y);
        g.dark[static_cast<std::size_t>(idx)] ^= 1;
      }
}

TEST(Ecc200, UpToHalfTheCheckCodewordsAreCorrectedAndMarked) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  struct Case {
    int index;
    int spoil;
  };
  for (const Case c : {Case{0, 2}, Case{8, 14}, Case{9, 18}, Case{29, 14}}) {
    const std::string text = c.index == 0 ? "12" : "LUMARIX 42";
    Grid g = mxtest::EncodeEcc200(c.index, text, 0);
    YMatrixCode reader(SizeFromIndex(c.index));
    for (int k = 0; k < c.spoil; ++k) SpoilCodeword(g, 1 + k * 2 % lumarix::mxc::SizeOf(21 + c.index)->totalCodewords);
    EXPECT_EQ(ReadGrid(reader, g), text) << c.index;
    EXPECT_EQ(reader.GetNumErrors(), static_cast<unsigned>(c.spoil * 8)) << c.index;
    const float checks = static_cast<float>(lumarix::mxc::SizeOf(21 + c.index)->checkPerBlock);
    EXPECT_FLOAT_EQ(reader.GetUnusedErrorCorrection(), 1.0f - 2.0f * static_cast<float>(c.spoil) / checks);
  }
}

TEST(Ecc200, OneErrorTooManyFailsOrMiscorrects) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  const std::string text = "AB";
  Grid g = mxtest::EncodeEcc200(0, text, 0);
  YMatrixCode reader(MXC_SIZE_10);
  for (int cw = 1; cw <= 3; ++cw) SpoilCodeword(g, cw);
  const std::string got = ReadGrid(reader, g);
  if (got == "<error 10011>") {
    EXPECT_EQ(reader.GetNumErrors(), 0u);
    EXPECT_EQ(reader.GetUnusedErrorCorrection(), 0.0f);
  } else {
    EXPECT_NE(got, text);
  }
}

// Pseudo-random draws below n, reproducible from their seed.
struct Draws {
  std::uint32_t seed;
  std::uint32_t operator()(std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  }
};

// Every size's codewords read from a grid of every module value (ink,
// paper and both marked as read in error, only ink giving a 1 bit), and the
// modules marked against other codewords, are the same at every level, on
// a grid no larger than the symbol.
TEST(Ecc200, CodewordsReadTheSameAtEveryLevel) {
  using namespace lumarix::mxc;
  const unsigned char values[4] = {kInk, kPaper, kInkError, kPaperError};
  Draws next{99u};
  for (int index = 0; index < 30; ++index) {
    const SizeInfo& info = *SizeOf(21 + index);
    YMatrixCode sized(SizeFromIndex(index));
    std::vector<unsigned char> grid(static_cast<std::size_t>(info.width * info.height));
    for (unsigned char& v : grid) v = values[next(4)];
    std::vector<unsigned char> plain(static_cast<std::size_t>(info.totalCodewords));
    {
      testsupport::SimdLevelScope scope(testsupport::SimdLevel::kPlain);
      Ecc200Codewords(plain.data(), info.totalCodewords, grid.data(), 0);
    }
    // And the modules that differ from other codewords marked the same.
    std::vector<unsigned char> other(plain.size()), markedGrid = grid;
    for (unsigned char& v : other) v = static_cast<unsigned char>(next(4) == 0 ? next(256) : 0);
    for (std::size_t k = 0; k < other.size(); ++k) other[k] ^= plain[k];
    int marked = 0;
    {
      testsupport::SimdLevelScope scope(testsupport::SimdLevel::kPlain);
      marked = Ecc200Codewords(other.data(), info.totalCodewords, markedGrid.data(), 1);
    }
    testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
      std::vector<unsigned char> read(plain.size(), 0x5A), marks = grid;
      Ecc200Codewords(read.data(), info.totalCodewords, grid.data(), 0);
      EXPECT_EQ(read, plain) << "size index " << index;
      EXPECT_EQ(Ecc200Codewords(other.data(), info.totalCodewords, marks.data(), 1), marked) << "size index " << index;
      EXPECT_EQ(marks, markedGrid) << "size index " << index;
    });
  }
}

// One error more than half the check codewords is no codeword within reach
// of the correction (the code's distance is the check count plus one), so
// it must fail, never come out as another text: with an odd check count the
// last syndrome, which the locator does not use, decides.
TEST(Ecc200, ErrorsBeyondTheCorrectionNeverDecode) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  using namespace lumarix::mxc;
  for (const int index : {0, 1, 2}) {
    const SizeInfo& info = *SizeOf(21 + index);
    const Grid g = mxtest::EncodeEcc200(index, "7", 0);
    YMatrixCode sized(SizeFromIndex(index));
    std::vector<unsigned char> grid(g.dark.size());
    for (std::size_t i = 0; i < grid.size(); ++i) grid[i] = g.dark[i] ? kInk : kPaper;
    std::vector<unsigned char> good(static_cast<std::size_t>(info.totalCodewords));
    Ecc200Codewords(good.data(), info.totalCodewords, grid.data(), 0);
    std::vector<unsigned char> clean = good;
    float spare = 0;
    ASSERT_EQ(RsDecode(clean.data(), info, spare), 0) << index;
    Draws next{12345u};
    int decoded = 0;
    for (int trial = 0; trial < 3000; ++trial) {
      std::vector<unsigned char> word = good;
      std::vector<bool> hit(word.size());
      for (int e = 0; e <= info.checkPerBlock / 2;) {
        const std::uint32_t at = next(static_cast<std::uint32_t>(word.size()));
        if (hit[at]) continue;
        hit[at] = true;
        word[at] ^= static_cast<unsigned char>(1 + next(255));
        ++e;
      }
      float unused = 0;
      decoded += RsDecode(word.data(), info, unused) >= 0;
    }
    EXPECT_EQ(decoded, 0) << index;
  }
}

// GF(256) of 0x12D by shift and add, and the check codewords of a block
// from the definition: the block read as a polynomial (first codeword
// highest) is a multiple of (x - a)(x - a^2)...(x - a^c), a = 2.
unsigned char PlainMul(unsigned a, unsigned b) {
  unsigned r = 0;
  for (; b != 0; b >>= 1) {
    if (b & 1) r ^= a;
    a <<= 1;
    if (a & 0x100) a ^= 0x12D;
  }
  return static_cast<unsigned char>(r);
}

void PlainChecks(unsigned char* block, int n, int c) {
  std::vector<unsigned char> g{1};  // lowest power first
  unsigned char root = 1;
  for (int i = 1; i <= c; ++i) {
    root = PlainMul(root, 2);
    std::vector<unsigned char> next(g.size() + 1, 0);
    for (std::size_t k = 0; k < g.size(); ++k) {
      next[k + 1] ^= g[k];
      next[k] ^= PlainMul(g[k], root);
    }
    g = next;
  }
  std::vector<unsigned char> rem(static_cast<std::size_t>(c), 0);  // highest power first
  for (int j = 0; j < n - c; ++j) {
    const unsigned char f = block[j] ^ rem[0];
    for (int k = 0; k + 1 < c; ++k)
      rem[static_cast<std::size_t>(k)] =
          rem[static_cast<std::size_t>(k) + 1] ^ PlainMul(f, g[static_cast<std::size_t>(c - 1 - k)]);
    rem[static_cast<std::size_t>(c) - 1] = PlainMul(f, g[0]);
  }
  std::copy(rem.begin(), rem.end(), block + n - c);
}

// Every size, blocks interleaved as in the symbol: random words made
// codewords from the definition, then up to half the checks of each block
// spoiled, are corrected back with the count of corrected codewords and the
// spare correction of the worst block.
TEST(Ecc200, EverySizeCorrectsUpToHalfItsChecksPerBlock) {
  using namespace lumarix::mxc;
  testsupport::ForEachSimdLevel([](testsupport::SimdLevel) {
    Draws next{2024u};
    for (int index = 0; index < 30; ++index) {
      const SizeInfo& info = *SizeOf(21 + index);
      const int B = info.blocks, c = info.checkPerBlock;
      for (int trial = 0; trial < 6; ++trial) {
        std::vector<unsigned char> good(static_cast<std::size_t>(info.totalCodewords));
        for (unsigned char& v : good) v = static_cast<unsigned char>(trial == 0 ? 0 : next(256));
        good[0] = 1;  // never the all-zero word
        std::vector<unsigned char> word;
        int spoiled = 0;
        float spare = 1.0f;
        for (int pass = 0; pass < 2; ++pass) {
          if (pass == 1) word = good;
          for (int i = 0; i < B; ++i) {
            const int n = info.dataPerBlock - (i >= 8 ? 1 : 0) + c;
            std::vector<unsigned char> block(static_cast<std::size_t>(n));
            for (int j = 0; j < n; ++j) block[static_cast<std::size_t>(j)] = good[static_cast<std::size_t>(i + j * B)];
            if (pass == 0) {
              PlainChecks(block.data(), n, c);
              for (int j = 0; j < n; ++j)
                good[static_cast<std::size_t>(i + j * B)] = block[static_cast<std::size_t>(j)];
              continue;
            }
            const int errors = trial == 1 ? c / 2 : static_cast<int>(next(static_cast<std::uint32_t>(c / 2 + 1)));
            std::vector<bool> hit(static_cast<std::size_t>(n));
            for (int e = 0; e < errors;) {
              const std::uint32_t at = next(static_cast<std::uint32_t>(n));
              if (hit[at]) continue;
              hit[at] = true;
              word[static_cast<std::size_t>(i) + at * static_cast<std::size_t>(B)] ^=
                  static_cast<unsigned char>(1 + next(255));
              ++e;
            }
            spoiled += errors;
            spare = std::min(spare, 1.0f - 2.0f * static_cast<float>(errors) / static_cast<float>(c));
          }
        }
        std::vector<unsigned char> clean = good;
        float unused = 0;
        ASSERT_EQ(RsDecode(clean.data(), info, unused), 0) << index;
        ASSERT_EQ(clean, good) << index;
        EXPECT_EQ(unused, 1.0f);
        EXPECT_EQ(RsDecode(word.data(), info, unused), spoiled) << "size index " << index << " trial " << trial;
        EXPECT_EQ(word, good) << "size index " << index << " trial " << trial;
        EXPECT_EQ(unused, spare) << index;
      }
    }
  });
}

// Every size, codewords from the definition with 0 to t + 2 errors in each
// block (t half the checks), and random words: which words
// decode, their counts, spare correction and corrected words, and that the
// others fail, pinned as one hash over all of them.
TEST(Ecc200, CorrectionAroundItsLimitIsPinned) {
  using namespace lumarix::mxc;
  // The same at every level (the vector syndromes against the plain sums).
  testsupport::ForEachSimdLevel([](testsupport::SimdLevel) {
    Draws next{4711u};
    std::uint32_t hash = 2166136261u;
    auto mix = [&hash](std::uint32_t v) { hash = (hash ^ v) * 16777619u; };
    int decodedCount = 0, failedCount = 0;
    for (int index = 0; index < 30; ++index) {
      const SizeInfo& info = *SizeOf(21 + index);
      const int B = info.blocks, c = info.checkPerBlock;
      for (int trial = 0; trial < 12; ++trial) {
        std::vector<unsigned char> word(static_cast<std::size_t>(info.totalCodewords));
        for (unsigned char& v : word) v = static_cast<unsigned char>(next(256));
        if (trial % 4 != 3) {
          for (int i = 0; i < B; ++i) {
            const int n = info.dataPerBlock - (i >= 8 ? 1 : 0) + c;
            std::vector<unsigned char> block(static_cast<std::size_t>(n));
            for (int j = 0; j < n; ++j) block[static_cast<std::size_t>(j)] = word[static_cast<std::size_t>(i + j * B)];
            PlainChecks(block.data(), n, c);
            const int errors = static_cast<int>(next(static_cast<std::uint32_t>(c / 2 + 3)));
            std::vector<bool> hit(static_cast<std::size_t>(n));
            for (int e = 0; e < errors;) {
              const std::uint32_t at = next(static_cast<std::uint32_t>(n));
              if (hit[at]) continue;
              hit[at] = true;
              block[at] ^= static_cast<unsigned char>(1 + next(255));
              ++e;
            }
            for (int j = 0; j < n; ++j) word[static_cast<std::size_t>(i + j * B)] = block[static_cast<std::size_t>(j)];
          }
        }
        float unused = -1.0f;
        const int result = RsDecode(word.data(), info, unused);
        mix(static_cast<std::uint32_t>(result));
        if (result < 0) {
          ++failedCount;
          continue;
        }
        ++decodedCount;
        std::uint32_t bits = 0;
        std::memcpy(&bits, &unused, sizeof bits);
        mix(bits);
        for (const unsigned char v : word) mix(v);
      }
    }
    EXPECT_GT(decodedCount, 0);
    EXPECT_GT(failedCount, 0);
    EXPECT_EQ(hash, 0x38543B50u) << decodedCount << " " << failedCount;
  });
}

// The ideal symbol a size sets up carries the finder and alignment
// patterns of the standard (as the peer draws them) on a light data area.
TEST(Ecc200, IdealSymbolOfEverySizeHasThePeersPatterns) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  using namespace lumarix::mxc;
  for (int index = 0; index < 30; ++index) {
    const Grid g = mxtest::EncodeEcc200(index, "1", 0);
    ASSERT_GT(g.width, 0) << index;
    YMatrixCode reader(SizeFromIndex(index));
    const Shared& w = Work();
    std::vector<bool> data(g.dark.size());
    const int ncol = w.regionW * w.regionsX, nrow = w.regionH * w.regionsY;
    for (int y = 0; y < nrow; ++y)
      for (int x = 0; x < ncol; ++x) data[static_cast<std::size_t>(GridIndexOfMapping(x, y))] = true;
    int differ = 0;
    for (std::size_t i = 0; i < g.dark.size(); ++i) {
      const unsigned char want = data[i] ? kPaper : (g.dark[i] ? kInk : kPaper);
      differ += w.grid[i] != want;
    }
    EXPECT_EQ(differ, 0) << "size index " << index;
  }
}

TEST(Ecc200, LargestSizeInterleavesItsShortBlocksFirst) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  std::string text;
  for (int i = 0; i < 3100; ++i) text += static_cast<char>('0' + (i * 3) % 10);
  Grid g = Standard144(mxtest::EncodeWithZxing(text));
  ASSERT_EQ(g.width, 144);
  YMatrixCode reader(MXC_SIZE_144);
  lumarix::mxc::EnsurePlacement();
  // Check codeword 0 of block index 9 sits at 1558 + 9 (codeword 1568).
  SpoilCodeword(g, 1558 + 9 + 1);
  SpoilCodeword(g, 2178);  // the last check codeword of block index 7
  EXPECT_EQ(ReadGrid(reader, g), text);
  EXPECT_EQ(reader.GetNumErrors(), 16u);
}

TEST(Ecc200, AllLightGridFails) {
  Grid g;
  g.width = g.height = 10;
  g.dark.assign(100, 0);
  YMatrixCode reader(MXC_SIZE_10);
  EXPECT_EQ(ReadGrid(reader, g), "<error 10011>");
}

TEST(Ecc200, PlacementLeavesTheFixedCornerOfTwelve) {
  using namespace lumarix::mxc;
  YMatrixCode reader(MXC_SIZE_12);
  EnsurePlacement();
  const Shared& w = Work();
  ASSERT_EQ(w.placement.size(), 100u);
  EXPECT_EQ(w.placement[99], 0xFFu << 16);
  EXPECT_EQ(w.placement[88], 0xFFu << 16);
  EXPECT_EQ(w.placement[89], 0u);
  EXPECT_EQ(w.placement[98], 0u);
}

TEST(Ecc200, AnyDestructorLeavesOtherReadersAbleToRead) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  const Grid g = mxtest::EncodeEcc200(3, "SHARED", 0);
  YMatrixCode reader(MXC_SIZE_16);
  { YMatrixCode other(MXC_SIZE_16); }
  EXPECT_EQ(ReadGrid(reader, g), "SHARED");
}

TEST(Ecc200, PeerSchemesDecode) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  struct Case {
    int scheme;
    std::string text;
  };
  const Case cases[] = {
      {0, "1234567890 abc"},
      {1, "C40 TEXT 123 LUMARIX"},
      {2, "text mode lower case 42"},
      {3, "X12*DATA>12 3"},
      {4, "EDIFACT:@ABC123?"},
      {5, std::string("\x01\xff\x80 binary\xe9", 11)},
      {-1, "Mixed Content 0123456789 ABCDEFG"},
  };
  for (const Case& c : cases) {
    const Grid g = mxtest::EncodeEcc200(12, c.text, c.scheme);
    ASSERT_GT(g.width, 0) << "scheme " << c.scheme;
    YMatrixCode reader(MXC_SIZE_44);
    EXPECT_EQ(ReadGrid(reader, g), c.text) << "scheme " << c.scheme;
  }
}

std::string Decode(std::initializer_list<int> cws, unsigned size = 256, int* status = nullptr) {
  unsigned char data[64];
  int n = 0;
  for (int c : cws) data[n++] = static_cast<unsigned char>(c);
  char text[256];
  std::memset(text, 'Z', sizeof text);
  const int s = lumarix::mxc::DecodeEcc200(data, n, text, size);
  if (status) *status = s;
  return std::string(text, std::strlen(text));
}

TEST(Ecc200, EncodationCases) {
  EXPECT_EQ(Decode({66, 67, 68}), "ABC");
  EXPECT_EQ(Decode({142}), "12");
  EXPECT_EQ(Decode({1}), std::string(1, '\0').substr(0, 0));  // character 0 ends the C string
  EXPECT_EQ(Decode({235, 66}), std::string(1, static_cast<char>(193)));
  EXPECT_EQ(Decode({230, 89, 233}), "ABC");
  EXPECT_EQ(Decode({230, 89, 233, 67}), "ABCB");    // a single codeword left in C40 is ASCII
  EXPECT_EQ(Decode({240, 31 << 2, 67, 68}), "BC");  // ASCII resumes at the codewords after the unlatch
  // Base 256: randomised by position; a length of 0 runs to the end.
  auto b256 = [](int v, int p) { return (v + ((149 * p) % 255) + 1) % 256; };
  EXPECT_EQ(Decode({231, b256(0, 2), b256('x', 3), b256('y', 4)}), "xy");
  EXPECT_EQ(Decode({231, b256(1, 2), b256('x', 3), 66}), "xA");
  EXPECT_EQ(Decode({236, 66}), std::string("[)>\x1e"
                                           "05\x1d"
                                           "A\x1e\x04"));
  EXPECT_EQ(Decode({237, 66}), std::string("[)>\x1e"
                                           "06\x1d"
                                           "A\x1e\x04"));
  EXPECT_EQ(Decode({232, 66}), "A");
  EXPECT_EQ(Decode({66, 232, 66}), "AA");  // position 2: FNC1 second, no character
  EXPECT_EQ(Decode({66, 67, 232, 66}),
            "AB\x1d"
            "A");
  EXPECT_EQ(Decode({233, 1, 2, 3, 232, 66}), "A");  // after structured append, position 5 counts as 1
  EXPECT_EQ(Decode({66, 231, static_cast<int>((250 + ((149 * 3) % 255) + 1) % 256)}), "A");
  EXPECT_EQ(Decode({66, 67, 68, 69, 70}, 4), "ABC");
  EXPECT_EQ(Decode({241, 10, 66}), "A");     // ECI consumed
  EXPECT_EQ(Decode({238, 89, 233}), "ABC");  // X12 with the same values
  EXPECT_EQ(Decode({239, 89, 233}), "abc");  // Text
}

TEST(Ecc200, PadsAreChecked) {
  // pad codeword 129 then randomised pads for positions 3..5
  auto pad = [](int p) { return (129 + ((149 * p) % 253) + 1 - 1) % 254 + 1; };
  int status = -1;
  EXPECT_EQ(Decode({66, 129, pad(3), pad(4)}, 256, &status), "A");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Decode({66, 129, pad(3), 7}, 256, &status), "A");
  EXPECT_EQ(status, 107);
}

TEST(Ecc200, BufferOfSizeZeroIsNotWritten) {
  unsigned char data[1] = {66};
  char text[1] = {'Q'};
  lumarix::mxc::DecodeEcc200(data, 1, text, 0);
  EXPECT_EQ(text[0], 'Q');
}

TEST(Ecc000, PlacementTableRowsOfNine) {
  const std::uint32_t* t = lumarix::mxc::Ecc000Placement(9);
  const std::uint32_t first[7] = {2, 45, 10, 38, 24, 21, 1}, last[7] = {0, 28, 14, 42, 7, 35, 3};
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(t[c], first[c]) << c;
    EXPECT_EQ(t[42 + c], last[c]) << c;
  }
}

TEST(Ecc000, RandomStreamStartsAsPublished) {
  const unsigned char start[16] = {0x05, 0xFF, 0xC7, 0x31, 0x88, 0xA8, 0x83, 0x9C,
                                   0x64, 0x87, 0x9F, 0x64, 0xB3, 0xE0, 0x4D, 0x9C};
  EXPECT_EQ(std::memcmp(lumarix::mxc::MasterRandom(), start, 16), 0);
}

TEST(Ecc000, EveryFamilyAndFormatRoundTrips) {
  struct Case {
    int n, family, format;
    std::string text;
  };
  const Case cases[] = {
      {13, 0, 0, "0123456"},
      {15, 1, 1, "HELLO WORLD"},
      {17, 2, 2, "A.B,C-D/E 9"},
      {19, 3, 3, "ABC 123"},
      {21, 4, 4, "Ascii"},
      {23, 3, 5, "bytes\x7f\x80"},
      {49, 4, 3, "LONG MESSAGE 0123456789"},
  };
  for (const Case& c : cases) {
    const Grid g = mxtest::EncodeEcc000(c.n, c.family, c.format, c.text);
    ASSERT_EQ(g.width, c.n);
    YMatrixCode reader(static_cast<MXC_SYMBOL_SIZE>((c.n - 9) / 2));
    EXPECT_EQ(ReadGrid(reader, g), c.text) << c.n;
    EXPECT_EQ(reader.GetEccFamily(), c.family);
    EXPECT_EQ(reader.GetNumErrors(), 0u);
    EXPECT_FLOAT_EQ(reader.GetUnusedErrorCorrection(), 1.0f);
  }
}

TEST(Ecc000, ThreeFlippedModulesOfEcc100AreCountedAndMarked) {
  Grid g = mxtest::EncodeEcc000(21, 3, 3, "ECC 100");
  // Flip three data modules inside the coded part (stream bits 40, 60, 80).
  const std::uint32_t* t = lumarix::mxc::Ecc000Placement(21);
  int flipped = 0;
  for (int i = 0; i < 19 * 19 && flipped < 3; ++i)
    if (t[i] == 40u || t[i] == 60u || t[i] == 80u) {
      g.dark[static_cast<std::size_t>((i / 19 + 1) * 21 + i % 19 + 1)] ^= 1;
      ++flipped;
    }
  YMatrixCode reader(MXC_SIZE_21);
  EXPECT_EQ(ReadGrid(reader, g), "ECC 100");
  EXPECT_EQ(reader.GetNumErrors(), 3u);
  EXPECT_EQ(reader.GetEccFamily(), MXC_ECC_100);
  EXPECT_LT(reader.GetUnusedErrorCorrection(), 1.0f);
}

// The sequential decoder of every coded family: a flipped module in the
// coded part is corrected and counted.
TEST(Ecc000, AFlippedModuleIsCorrectedInEveryCodedFamily) {
  for (int family = 1; family <= 4; ++family) {
    Grid g = mxtest::EncodeEcc000(25, family, 3, "FAMILY " + std::to_string(family));
    const std::uint32_t* t = lumarix::mxc::Ecc000Placement(25);
    for (int i = 0; i < 23 * 23; ++i)
      if (t[i] == 50u) g.dark[static_cast<std::size_t>((i / 23 + 1) * 25 + i % 23 + 1)] ^= 1;
    YMatrixCode reader(MXC_SIZE_25);
    EXPECT_EQ(ReadGrid(reader, g), "FAMILY " + std::to_string(family)) << family;
    EXPECT_EQ(reader.GetEccFamily(), family);
    EXPECT_EQ(reader.GetNumErrors(), 1u) << family;
  }
}

// The search on a noisy stream: which branch is tried first on equal
// metrics (the lower input) decides where the search goes, how far it
// gets and what it leaves in the stream. Pinned per family, light and
// heavy noise, within a small step budget and the decoder's own, on the
// largest stream and on shorter ones whose last step is cut: result, steps
// and a hash of the stream afterwards.
// A stream of family f's code words from step 19 to `end`, with a bit in 30
// (or, heavy, in 9) flipped, decoded: the result, the steps taken and a hash
// of the stream the search leaves.
struct NoisySearch {
  int result, steps;
  std::uint32_t hash;
};
NoisySearch DecodeNoisy(int family, int heavy, int end, int limit) {
  using namespace lumarix::mxc;
  const ConvCode& code = *CodeOf(family);
  std::uint32_t seed = 77u + static_cast<std::uint32_t>(family);
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  std::vector<unsigned char> stream(300, 0);
  std::uint32_t state = 0;
  for (int out = 19; out + code.n <= end;) {
    const std::uint32_t word = EncodeStep(code, state, (next() >> 20) & ((1u << code.k) - 1));
    for (int i = 0; i < code.n; ++i, ++out)
      SetBit(stream.data(), out, static_cast<int>((word >> (code.n - 1 - i)) & 1u));
  }
  for (int b = 19; b < end; ++b)
    if ((next() >> 8) % (heavy ? 9 : 30) == 0)
      stream[static_cast<std::size_t>(b >> 3)] ^= static_cast<unsigned char>(0x80 >> (b & 7));
  NoisySearch r{0, -1, 2166136261u};
  r.result = FanoDecode(stream.data(), 19, end, code, limit, r.steps);
  for (const unsigned char v : stream) r.hash = (r.hash ^ v) * 16777619u;
  return r;
}

struct NoisyCase {
  int family, heavy, end, limit, result, steps;
  std::uint32_t hash;
};
constexpr NoisyCase kNoisyCases[] = {
    {1, 0, 2209, 3000, -1, 95, 0x508C9631u},   {1, 1, 2209, 3000, -1, 9, 0xFE227C6Eu},
    {2, 0, 2209, 3000, -1, 39, 0x98C42CF5u},   {2, 1, 2209, 3000, -1, 27, 0x292ADB0Du},
    {3, 0, 2209, 3000, 54, 1095, 0x5195BAF2u}, {3, 1, 2209, 3000, -1, 317, 0x3F6F8A4Au},
    {4, 0, 2209, 3000, 67, 548, 0x4C56A00Au},  {4, 1, 2209, 3000, 249, 548, 0xDD3FC2AFu},
    {1, 0, 529, 10000, -1, 15, 0xA4E58DC1u},   {1, 1, 529, 10000, -1, 9, 0x9F2F93E5u},
    {2, 1, 2209, 10000, -1, 48, 0xCDDBE5FEu},  {3, 1, 2209, 10000, -1, 379, 0x748C755Au},
    {4, 1, 841, 10000, 103, 206, 0x4D733564u}, {4, 0, 529, 10000, 19, 128, 0x417B2AA9u},
};

TEST(Ecc000, SequentialSearchOnNoiseIsReproducible) {
  for (const NoisyCase& c : kNoisyCases) {
    const std::string name = std::to_string(c.family) + " " + std::to_string(c.heavy) + " " + std::to_string(c.end);
    const NoisySearch r = DecodeNoisy(c.family, c.heavy, c.end, c.limit);
    EXPECT_EQ(r.result, c.result) << name;
    EXPECT_EQ(r.steps, c.steps) << name;
    EXPECT_EQ(r.hash, c.hash) << name;
  }
}

// Readers on several threads decode at once: each search keeps its own
// nodes, so every thread gets what one thread alone gets.
TEST(Ecc000, SequentialSearchesOnSeveralThreadsAreEachTheirOwn) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&wrong, t] {
      for (int round = 0; round < 6; ++round)
        for (std::size_t i = 0; i < std::size(kNoisyCases); ++i) {
          const NoisyCase& c = kNoisyCases[(i + static_cast<std::size_t>(t) * 3) % std::size(kNoisyCases)];
          const NoisySearch r = DecodeNoisy(c.family, c.heavy, c.end, c.limit);
          if (r.result != c.result || r.steps != c.steps || r.hash != c.hash) ++wrong;
        }
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(Ecc000, HeadersAndFailures) {
  using namespace lumarix::mxc;
  unsigned char stream[64] = {}, re[64] = {};
  char text[16];
  int family = 9, steps = 0;
  // 1111111: the first bit alone does not count, header value 3 (ECC 000),
  // then format 7 is unknown.
  for (int b = 0; b < 7; ++b) SetBit(stream, b, 1);
  for (int b = 7; b < 12; ++b) SetBit(stream, b, 1);
  EXPECT_EQ(DecodeEcc000(stream, re, 49, text, sizeof text, family, steps), -3);
  EXPECT_EQ(family, 0);
  std::memset(stream, 0, sizeof stream);
  SetBit(stream, 3, 1);  // header 0 with noise: unknown
  SetBit(stream, 4, 1);
  SetBit(stream, 6, 1);
  EXPECT_EQ(DecodeEcc000(stream, re, 49, text, sizeof text, family, steps), -2);
  EXPECT_EQ(family, -2);
}

TEST(Ecc000, CutTextFailsTheCrc) {
  const Grid g = mxtest::EncodeEcc000(15, 0, 4, "EIGHTCH!");
  YMatrixCode reader(MXC_SIZE_15);
  std::string got = ReadGrid(reader, g);
  ASSERT_EQ(got, "EIGHTCH!");
  char text[5] = "xxxx";
  YOk();
  reader.DecodeSymbol(text, 5);
  EXPECT_EQ(YGetError(), 10014);
  EXPECT_EQ(text[0], 0);
}

TEST(Ecc000, NoiseGivesUpWithTooManyErrors) {
  Grid g = mxtest::EncodeEcc000(25, 3, 3, "SHORT");
  unsigned seed = 12345;
  for (std::size_t i = 26; i < g.dark.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    g.dark[i] = static_cast<unsigned char>((seed >> 16) & 1);
  }
  // Restore the header modules so that the family is still recognised.
  const Grid clean = mxtest::EncodeEcc000(25, 3, 3, "SHORT");
  const std::uint32_t* t = lumarix::mxc::Ecc000Placement(25);
  for (int i = 0; i < 23 * 23; ++i)
    if (t[i] < 19u)
      g.dark[static_cast<std::size_t>((i / 23 + 1) * 25 + i % 23 + 1)] =
          clean.dark[static_cast<std::size_t>((i / 23 + 1) * 25 + i % 23 + 1)];
  YMatrixCode reader(MXC_SIZE_25);
  const std::string got = ReadGrid(reader, g);
  EXPECT_TRUE(got == "<error 10011>" || got == "<error 10014>" || got == "<error 10013>") << got;
}

}  // namespace
