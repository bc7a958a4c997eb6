// Builds the DMA program of one surface: for every video line of both
// fields, the decoder's write instructions that put the line's bytes into
// the surface's physical pages, and the field synchronisations.
#pragma once
#include <cstdint>

namespace lumarix::polycap {

// One page-list entry: a 32-bit physical address and a length in bytes.
struct PageEntry {
  std::uint32_t address;
  std::uint32_t length;
};

constexpr std::uint32_t kMaxPageEntries = 4096;
// A write carries its byte count in 12 bits.
constexpr std::uint32_t kMaxPiece = 4095;

class CBt848RiscBuilder {
 public:
  enum class Variant { Driver, Server };
  explicit CBt848RiscBuilder(Variant variant = Variant::Driver) : variant_(variant) {}

  // Filled by the caller before BuildNewProgram.
  std::uint32_t fieldMode = 1;
  std::uint32_t width = 0;
  std::uint32_t pitch = 0;
  std::uint32_t firstFieldLines = 0, secondFieldLines = 0;
  std::uint32_t flip = 0;
  std::uint32_t colorFormat = 0;
  const PageEntry* pages = nullptr;
  std::uint32_t lastPage = 0;  // index of the last valid entry
  std::uint32_t* program = nullptr;
  std::uint32_t capacity = 0;  // in words

  // Computed.
  std::uint32_t lumaBytes = 0, chromaBytes[2] = {0, 0};
  std::uint32_t firstFieldStart = 0, secondFieldStart = 0, length = 0;

  bool BuildNewProgram();
  bool BuildSequencePlanarDw(std::uint32_t field);
  bool BuildSequencePackedDw(std::uint32_t field);

 private:
  // Physical address of byte offset `offset` for up to `wanted` bytes;
  // returns the piece length (0 when the offset lies beyond the list).
  std::uint32_t Physical(std::uint64_t offset, std::uint32_t wanted, std::uint32_t* address) const;
  std::uint64_t Row(std::uint32_t line, std::uint32_t field) const;
  bool Append(const std::uint32_t* words, std::uint32_t n);
  bool Tail(std::uint32_t field);
  Variant variant_;
};

// The capture chip's colour-format register value for a channel's colour
// format (the two nibbles select the even and odd field formats).
inline std::uint16_t ColorFormatRegisterCode(std::int32_t format) {
  switch (format) {
    case 0: return 0x66;
    case 1: return 0x00;
    case 2: return 0x11;
    case 3: return 0x22;
    case 4: return 0x33;
    case 5: return 0x44;
    case 7:
    case 9:
    case 12: return 0x88;
    case 8:
    case 10:
    case 11: return 0x99;
    default: return 0x55;
  }
}

}  // namespace lumarix::polycap
