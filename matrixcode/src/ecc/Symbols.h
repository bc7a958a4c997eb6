// Symbol sizes and the work areas every reader of the process shares: the
// module grid, the codeword (or bit-stream) buffer, the ECC 200 placement
// map and the GF(256) tables.
#pragma once
#include <cstdint>
#include <vector>

namespace lumarix::mxc {

// Module grid values.
constexpr unsigned char kInk = 0x20;         // foreground, a 1 bit
constexpr unsigned char kPaper = 0xDB;       // background, a 0 bit
constexpr unsigned char kInkError = 0xDF;    // foreground marked as read in error
constexpr unsigned char kPaperError = 0x24;  // background marked as read in error

struct SizeInfo {
  int width, height;
  int regionsX, regionsY;  // data regions across and down (ECC 200)
  int totalCodewords;
  int dataPerBlock, checkPerBlock, blocks;
};

constexpr int kNumSizes = 51;
// Entry for a size value 0..50; null for any other value.
const SizeInfo* SizeOf(int size);
// Total data codewords of all blocks (blocks from index 8 on hold one fewer).
int DataCodewords(const SizeInfo& s);

constexpr int kMaxModules = 144 * 144;
constexpr int kMaxCodewords = 2178;

struct Shared {
  unsigned char grid[kMaxModules];
  unsigned char codewords[kMaxModules / 8 + 8];  // also the ECC 000-140 bit stream
  unsigned char reencoded[kMaxModules / 8 + 8];
  int width = 0, height = 0;  // of the grid
  int regionW = 0, regionH = 0, regionsX = 1, regionsY = 1;
  int dataCodewords = 0;
  // The grid stands for the ideal symbol of its size, not yet written:
  // whoever reads it, or writes only part of it, calls EnsureGrid first.
  bool idealDue = false;
  // Placement map: one entry per mapping-matrix module (codeword in bits
  // 0..15, bit mask in 16..23); empty when released.
  std::vector<std::uint32_t> placement;
  int placementW = 0, placementH = 0;
};
Shared& Work();

// Sets up the grid for a size: records it, with its ideal symbol written
// only when the grid is first read (EnsureGrid). The placement map of an
// ECC 200 size follows on first use (EnsurePlacement; each size's map is
// built once per process and copied in; one already there for the size
// stays).
void SizeGrid(int width, int height);
// Writes the ideal symbol into the grid if it is still due.
void EnsureGrid();
// The grid of a size (set up unless it is of that size already), to be
// read or partly written (`whole` false: its ideal symbol written if due),
// or written module by module throughout (`whole` true: no longer due).
void GridFor(int width, int height, bool whole);
// Makes sure the placement map is there for the grid's size (any reader's
// destructor may have released it).
void EnsurePlacement();
void ReleasePlacement();
// Mapping-matrix module (x, y) -> grid index.
int GridIndexOfMapping(int x, int y);

// compare = 0: reads `count` codewords from the grid (returns 0); compare = 1:
// marks the modules that differ from the buffer and returns their number.
int Ecc200Codewords(unsigned char* buffer, int count, unsigned char* grid, int compare);

// GF(256) of polynomial 0x12D (constant tables: BuildGaloisTables has
// nothing left to do).
void BuildGaloisTables();
unsigned char GfMul(unsigned a, unsigned b);
unsigned char GfDiv(unsigned a, unsigned b);
unsigned char GfPow(int e);  // alpha^e, any integer e

// Corrects every block in place; returns the number of corrected codewords
// or -1. `unused` receives the smallest 1 - 2v/c over the blocks.
int RsDecode(unsigned char* buffer, const SizeInfo& s, float& unused);

// Decodes `count` data codewords into text (at most size - 1 characters and
// a zero; nothing when size is 0). Returns 107 on a bad pad, else 0.
int DecodeEcc200(const unsigned char* data, int count, char* text, unsigned size);

}  // namespace lumarix::mxc
