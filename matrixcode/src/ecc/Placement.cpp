// Size table, the ideal symbol and the ECC 200 placement of codeword bits.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/Simd.h"
#include "ecc/Codewords.h"
#include "ecc/Symbols.h"

namespace lumarix::mxc {

namespace {

// width, height, regions across, down, total codewords, data/check per block, blocks
constexpr SizeInfo kEcc200[30] = {
    {10, 10, 1, 1, 8, 3, 5, 1},         {12, 12, 1, 1, 12, 5, 7, 1},        {14, 14, 1, 1, 18, 8, 10, 1},
    {16, 16, 1, 1, 24, 12, 12, 1},      {18, 18, 1, 1, 32, 18, 14, 1},      {20, 20, 1, 1, 40, 22, 18, 1},
    {22, 22, 1, 1, 50, 30, 20, 1},      {24, 24, 1, 1, 60, 36, 24, 1},      {26, 26, 1, 1, 72, 44, 28, 1},
    {32, 32, 2, 2, 98, 62, 36, 1},      {36, 36, 2, 2, 128, 86, 42, 1},     {40, 40, 2, 2, 162, 114, 48, 1},
    {44, 44, 2, 2, 200, 144, 56, 1},    {48, 48, 2, 2, 242, 174, 68, 1},    {52, 52, 2, 2, 288, 102, 42, 2},
    {64, 64, 4, 4, 392, 140, 56, 2},    {72, 72, 4, 4, 512, 92, 36, 4},     {80, 80, 4, 4, 648, 114, 48, 4},
    {88, 88, 4, 4, 800, 144, 56, 4},    {96, 96, 4, 4, 968, 174, 68, 4},    {104, 104, 4, 4, 1152, 136, 56, 6},
    {120, 120, 6, 6, 1458, 175, 68, 6}, {132, 132, 6, 6, 1800, 163, 62, 8}, {144, 144, 6, 6, 2178, 156, 62, 10},
    {18, 8, 1, 1, 12, 5, 7, 1},         {32, 8, 2, 1, 21, 10, 11, 1},       {26, 12, 1, 1, 30, 16, 14, 1},
    {36, 12, 2, 1, 40, 22, 18, 1},      {36, 16, 2, 1, 56, 32, 24, 1},      {48, 16, 2, 1, 77, 49, 28, 1},
};

struct SizeTable {
  SizeInfo entries[kNumSizes];
  constexpr SizeTable() : entries{} {
    for (int v = 0; v <= 20; ++v) entries[v] = {9 + 2 * v, 9 + 2 * v, 1, 1, 0, 0, 0, 0};
    for (int v = 21; v < kNumSizes; ++v) entries[v] = kEcc200[v - 21];
  }
};

// Made at compile time: a look-up (the size search makes thousands per
// reading) waits on no first-use guard.
constexpr SizeTable kSizeTable;

const SizeTable& Table() { return kSizeTable; }

// The diagonal placement over the mapping matrix.
struct Placer {
  int nrow, ncol;
  std::uint32_t* map;
  void Module(int row, int col, int cw, int bit) {
    if (row < 0) {
      row += nrow;
      col += 4 - ((nrow + 4) % 8);
    }
    if (col < 0) {
      col += ncol;
      row += 4 - ((ncol + 4) % 8);
    }
    map[row * ncol + col] = static_cast<std::uint32_t>(cw) | (static_cast<std::uint32_t>(0x80u >> bit) << 16);
  }
  void Utah(int row, int col, int cw) {
    Module(row - 2, col - 2, cw, 0);
    Module(row - 2, col - 1, cw, 1);
    Module(row - 1, col - 2, cw, 2);
    Module(row - 1, col - 1, cw, 3);
    Module(row - 1, col, cw, 4);
    Module(row, col - 2, cw, 5);
    Module(row, col - 1, cw, 6);
    Module(row, col, cw, 7);
  }
  void Corner1(int cw) {
    Module(nrow - 1, 0, cw, 0);
    Module(nrow - 1, 1, cw, 1);
    Module(nrow - 1, 2, cw, 2);
    Module(0, ncol - 2, cw, 3);
    Module(0, ncol - 1, cw, 4);
    Module(1, ncol - 1, cw, 5);
    Module(2, ncol - 1, cw, 6);
    Module(3, ncol - 1, cw, 7);
  }
  void Corner2(int cw) {
    Module(nrow - 3, 0, cw, 0);
    Module(nrow - 2, 0, cw, 1);
    Module(nrow - 1, 0, cw, 2);
    Module(0, ncol - 4, cw, 3);
    Module(0, ncol - 3, cw, 4);
    Module(0, ncol - 2, cw, 5);
    Module(0, ncol - 1, cw, 6);
    Module(1, ncol - 1, cw, 7);
  }
  void Corner3(int cw) {
    Module(nrow - 3, 0, cw, 0);
    Module(nrow - 2, 0, cw, 1);
    Module(nrow - 1, 0, cw, 2);
    Module(0, ncol - 2, cw, 3);
    Module(0, ncol - 1, cw, 4);
    Module(1, ncol - 1, cw, 5);
    Module(2, ncol - 1, cw, 6);
    Module(3, ncol - 1, cw, 7);
  }
  void Corner4(int cw) {
    Module(nrow - 1, 0, cw, 0);
    Module(nrow - 1, ncol - 1, cw, 1);
    Module(0, ncol - 3, cw, 2);
    Module(0, ncol - 2, cw, 3);
    Module(0, ncol - 1, cw, 4);
    Module(1, ncol - 3, cw, 5);
    Module(1, ncol - 2, cw, 6);
    Module(1, ncol - 1, cw, 7);
  }
  bool Empty(int row, int col) const { return map[row * ncol + col] == 0; }
  void Run() {
    int cw = 1, row = 4, col = 0;
    do {
      if (row == nrow && col == 0) Corner1(cw++);
      if (row == nrow - 2 && col == 0 && ncol % 4 != 0) Corner2(cw++);
      if (row == nrow - 2 && col == 0 && ncol % 8 == 4) Corner3(cw++);
      if (row == nrow + 4 && col == 2 && ncol % 8 == 0) Corner4(cw++);
      do {  // sweep up and right
        if (row < nrow && col >= 0 && Empty(row, col)) Utah(row, col, cw++);
        row -= 2;
        col += 2;
      } while (row >= 0 && col < ncol);
      row += 1;
      col += 3;
      do {  // sweep down and left
        if (row >= 0 && col < ncol && Empty(row, col)) Utah(row, col, cw++);
        row += 2;
        col -= 2;
      } while (row < nrow && col >= 0);
      row += 3;
      col += 1;
    } while (row < nrow || col < ncol);
    if (Empty(nrow - 1, ncol - 1)) {
      map[(nrow - 1) * ncol + ncol - 1] = 0xFFu << 16;
      map[(nrow - 2) * ncol + ncol - 2] = 0xFFu << 16;
    }
  }
};

// Everything a reading needs of the placement of one ECC 200 size, built
// once per size: the placement map and the modules that carry a codeword
// bit with their grid index, by codeword (in the map's order within one).
struct Layout {
  struct Module {
    std::uint16_t grid;  // index into the module grid
    std::uint16_t cw;    // codeword, 1-based
    std::uint8_t mask;   // its bit
  };
  std::vector<std::uint32_t> map;
  std::vector<Module> modules;
  // Where every codeword is carried by eight modules, one per bit: their
  // grid indices, eight per codeword, most significant bit first.
  std::vector<std::uint16_t> cells;
};

constexpr int kFirstEcc200 = 21;
constexpr int kEcc200Sizes = kNumSizes - kFirstEcc200;

// Size value - 21 of the ECC 200 size of this width and height, or -1.
int Ecc200Index(int width, int height) {
  for (int v = kNumSizes - 1; v >= kFirstEcc200; --v) {
    const SizeInfo& s = Table().entries[v];
    if (s.width == width && s.height == height) return v - kFirstEcc200;
  }
  return -1;
}

void BuildLayout(const SizeInfo& s, Layout& layout) {
  const int regionW = (s.width - 2 * s.regionsX) / s.regionsX, regionH = (s.height - 2 * s.regionsY) / s.regionsY;
  const int ncol = regionW * s.regionsX, nrow = regionH * s.regionsY;
  layout.map.assign(static_cast<std::size_t>(ncol) * static_cast<std::size_t>(nrow), 0u);
  Placer p{nrow, ncol, layout.map.data()};
  p.Run();
  // The grid column of each mapping column, and the grid row of each
  // mapping row, worked out once.
  std::vector<int> cols(static_cast<std::size_t>(ncol)), rows(static_cast<std::size_t>(nrow));
  for (int x = 0; x < ncol; ++x) cols[static_cast<std::size_t>(x)] = (x / regionW) * (regionW + 2) + (x % regionW) + 1;
  for (int y = 0; y < nrow; ++y) rows[static_cast<std::size_t>(y)] = (y / regionH) * (regionH + 2) + (y % regionH) + 1;
  // The modules by codeword, in the map's order within one (a stable sort
  // by codeword): counted per codeword first, then each put in its place.
  std::uint32_t most = 0;
  for (const std::uint32_t e : layout.map) most = std::max(most, e & 0xFFFFu);
  std::vector<std::uint32_t> at(most + 2, 0u);
  for (const std::uint32_t e : layout.map)
    if ((e & 0xFFFFu) != 0) ++at[(e & 0xFFFFu) + 1];
  for (std::size_t c = 1; c < at.size(); ++c) at[c] += at[c - 1];
  layout.modules.resize(at.back());
  for (int y = 0; y < nrow; ++y) {
    for (int x = 0; x < ncol; ++x) {
      const std::uint32_t e = layout.map[static_cast<std::size_t>(y) * ncol + x];
      const int cw = static_cast<int>(e & 0xFFFFu);
      if (cw == 0) continue;
      layout.modules[at[static_cast<std::size_t>(cw)]++] = {
          static_cast<std::uint16_t>(rows[static_cast<std::size_t>(y)] * s.width + cols[static_cast<std::size_t>(x)]),
          static_cast<std::uint16_t>(cw), static_cast<std::uint8_t>((e >> 16) & 0xFFu)};
    }
  }
  const std::size_t total = layout.modules.size();
  std::vector<std::uint16_t> cells(total, 0);
  bool regular = total % 8 == 0;
  for (std::size_t i = 0; regular && i < total; ++i) {
    const Layout::Module& m = layout.modules[i];
    const int bit = __builtin_clz(static_cast<unsigned>(m.mask) << 24 | 1u);  // 0 for 0x80
    regular = m.cw == i / 8 + 1 && m.mask != 0 && (m.mask & (m.mask - 1)) == 0;
    if (regular) {
      const std::size_t at = (i / 8) * 8 + static_cast<std::size_t>(bit);
      regular = cells[at] == 0;  // module grid indices are never 0
      cells[at] = m.grid;
    }
  }
  if (regular) layout.cells = std::move(cells);
}

// Built on first use, once (readers in several threads may ask at once).
const Layout& LayoutOf(int index) {
  static Layout layouts[kEcc200Sizes];
  static std::atomic<const Layout*> ready[kEcc200Sizes];
  const Layout* layout = ready[index].load(std::memory_order_acquire);
  if (layout != nullptr) return *layout;
  static std::mutex building;
  const std::lock_guard<std::mutex> lock(building);
  layout = ready[index].load(std::memory_order_relaxed);
  if (layout == nullptr) {
    BuildLayout(Table().entries[kFirstEcc200 + index], layouts[index]);
    layout = &layouts[index];
    ready[index].store(layout, std::memory_order_release);
  }
  return *layout;
}

}  // namespace

const SizeInfo* SizeOf(int size) {
  if (size < 0 || size >= kNumSizes) return nullptr;
  return &Table().entries[size];
}

int DataCodewords(const SizeInfo& s) {
  int d = 0;
  for (int b = 0; b < s.blocks; ++b) d += s.dataPerBlock - (b >= 8 ? 1 : 0);
  return d;
}

Shared& Work() {
  // Never destroyed: readers that are themselves static (a script's global
  // reader) release into it at exit.
  static Shared& shared = *new Shared;
  return shared;
}

int GridIndexOfMapping(int x, int y) {
  const Shared& w = Work();
  const int col = (x / w.regionW) * (w.regionW + 2) + (x % w.regionW) + 1;
  const int row = (y / w.regionH) * (w.regionH + 2) + (y % w.regionH) + 1;
  return row * w.width + col;
}

static void BuildMap(Shared& w) {
  const int index = Ecc200Index(w.width, w.height);
  if (index >= 0) {
    const std::vector<std::uint32_t>& map = LayoutOf(index).map;
    w.placement.assign(map.begin(), map.end());
  } else {
    const int ncol = w.regionW * w.regionsX, nrow = w.regionH * w.regionsY;
    w.placement.assign(static_cast<std::size_t>(ncol) * static_cast<std::size_t>(nrow), 0u);
    Placer p{nrow, ncol, w.placement.data()};
    p.Run();
  }
  w.placementW = w.width;
  w.placementH = w.height;
}

// The map follows from the grid's size alone: one already there for this
// size stays.
static bool MapCurrent(const Shared& w) {
  return !w.placement.empty() && w.placementW == w.width && w.placementH == w.height;
}

void SizeGrid(int width, int height) {
  Shared& w = Work();
  if (width <= 0 || height <= 0 || width * height > kMaxModules) return;
  w.width = width;
  w.height = height;
  w.regionsX = w.regionsY = 1;
  w.dataCodewords = 0;
  if (width % 2 == 0) {
    const int index = Ecc200Index(width, height);
    if (index >= 0) {
      const SizeInfo* s = SizeOf(kFirstEcc200 + index);
      w.regionsX = s->regionsX;
      w.regionsY = s->regionsY;
      w.dataCodewords = DataCodewords(*s);
    }
  }
  w.regionW = (width - 2 * w.regionsX) / w.regionsX;
  w.regionH = (height - 2 * w.regionsY) / w.regionsY;
  w.idealDue = true;
}

void EnsureGrid() {
  Shared& w = Work();
  if (!w.idealDue) return;
  w.idealDue = false;
  // The ideal symbol: finder and alignment patterns on a light data area.
  // A row depends on its index only through three conditions; a row of a
  // kind already written is copied.
  const int width = w.width, height = w.height;
  const int rw = w.regionW, rh = w.regionH;
  int written[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  for (int i = 0; i < height; ++i) {
    const bool bottom = (i + 1) % (rh + 2) == 0, odd = i % 2 == 1, top = i % (rh + 2) == 0;
    const int kind = (bottom ? 4 : 0) | (odd ? 2 : 0) | (top ? 1 : 0);
    unsigned char* row = w.grid + static_cast<std::size_t>(i) * width;
    if (written[kind] >= 0) {
      std::memcpy(row, w.grid + static_cast<std::size_t>(written[kind]) * width, static_cast<std::size_t>(width));
      continue;
    }
    written[kind] = i;
    for (int j = 0; j < width; ++j) {
      const bool ink = j % (rw + 2) == 0 || bottom || ((j + 1) % (rw + 2) == 0 && odd) || (top && j % 2 == 0);
      row[j] = ink ? kInk : kPaper;
    }
  }
}

void GridFor(int width, int height, bool whole) {
  Shared& w = Work();
  if (w.width != width || w.height != height) SizeGrid(width, height);
  if (whole) w.idealDue = false;
  else EnsureGrid();
}

void EnsurePlacement() {
  Shared& w = Work();
  if (w.width % 2 != 0 || w.width == 0) return;
  if (!MapCurrent(w)) BuildMap(w);
}

void ReleasePlacement() {
  Shared& w = Work();
  std::vector<std::uint32_t>().swap(w.placement);
  w.placementW = w.placementH = 0;
}

int Ecc200Codewords(unsigned char* buffer, int count, unsigned char* grid, int compare) {
  Shared& w = Work();
  if (compare == 0) std::memset(buffer, 0, static_cast<std::size_t>(count));
  int marked = 0;
  const int index = w.width % 2 == 0 ? Ecc200Index(w.width, w.height) : -1;
  if (index >= 0) {
    // The size's modules codeword by codeword, grid indices ready; each
    // module is visited once, as over the map (which is not needed, and
    // not copied in).
    const Layout& layout = LayoutOf(index);
    const std::vector<Layout::Module>& modules = layout.modules;
    const std::size_t total = modules.size();
    std::size_t i = 0;
    // Under AVX2 a size whose codewords lie on eight modules each is read
    // or marked a codeword at a time (its cell indices lie past the
    // finder's top row: at least the width).
    const bool vector = !layout.cells.empty() && core::simd::Active() == core::simd::Level::kAvx2;
    const int codewords = std::min(count, static_cast<int>(layout.cells.size() / 8));
    if (vector && compare != 0) return simd_avx2::MarkCodewords(layout.cells.data(), codewords, grid, kInk, buffer);
    if (vector) {
      simd_avx2::ReadCodewords(layout.cells.data(), codewords, grid, kInk, buffer);
      return 0;
    }
    if (compare == 0 && !layout.cells.empty()) {
      for (int cw = 0; cw < codewords; ++cw) {
        const std::uint16_t* cell = layout.cells.data() + 8 * cw;
        unsigned v = 0;
        for (int b = 0; b < 8; ++b) v = (v << 1) | (grid[cell[b]] == kInk ? 1u : 0u);
        buffer[cw] = static_cast<unsigned char>(v);
      }
      return 0;
    }
    if (compare == 0) {
      while (i < total && modules[i].cw <= count) {
        const int cw = modules[i].cw;
        unsigned v = 0;
        for (; i < total && modules[i].cw == cw; ++i)
          if (grid[modules[i].grid] == kInk) v |= modules[i].mask;
        buffer[cw - 1] = static_cast<unsigned char>(v);
      }
      return 0;
    }
    for (; i < total && modules[i].cw <= count; ++i) {
      unsigned char& module = grid[modules[i].grid];
      if ((module == kInk) != ((buffer[modules[i].cw - 1] & modules[i].mask) != 0)) {
        module = static_cast<unsigned char>(~module);
        ++marked;
      }
    }
    return marked;
  }
  // A grid of no ECC 200 size through the placement map of its own.
  EnsurePlacement();
  const int ncol = w.regionW * w.regionsX, nrow = w.regionH * w.regionsY;
  for (int y = 0; y < nrow; ++y) {
    for (int x = 0; x < ncol; ++x) {
      const std::uint32_t e = w.placement[static_cast<std::size_t>(y) * ncol + x];
      const int cw = static_cast<int>(e & 0xFFFFu);
      if (cw == 0 || cw > count) continue;
      const unsigned mask = (e >> 16) & 0xFFu;
      unsigned char& module = grid[GridIndexOfMapping(x, y)];
      if (compare == 0) {
        if (module == kInk) buffer[cw - 1] = static_cast<unsigned char>(buffer[cw - 1] | mask);
      } else if ((module == kInk) != ((buffer[cw - 1] & mask) != 0)) {
        module = static_cast<unsigned char>(~module);
        ++marked;
      }
    }
  }
  return marked;
}

}  // namespace lumarix::mxc
