/*
 * Writes a surface's capture program as 32-bit words, first field and then second. BuildNewProgram
 * works out the bytes per line and sends colour formats 0 to 6 through the packed sequence, 7 to
 * 12 through the planar one. A sequence finds each line's place with Row, cuts it where Physical
 * reports a page end, and closes the field with Tail. All words pass through Append, which
 * advances the length shared by both fields. A false return leaves a partial program behind.
 */
#include "Bt848RiscBuilder.h"

#include <algorithm>

namespace lumarix::polycap {

namespace {
constexpr std::uint32_t kSyncPacked = 0x8CF08006, kSyncPlanar = 0x8CF0800E;
constexpr std::uint32_t kEndOdd = 0x8D02800C, kEndEven = 0x8D028004;
constexpr std::uint32_t kPackedWhole = 0x1C010000, kPackedFirst = 0x18010000, kPackedLast = 0x14010000,
                        kPackedMiddle = 0x10010000;
constexpr std::uint32_t kPlanarWhole = 0x0C010000, kPlanarFirst = 0x08010000, kPlanarLast = 0x04010000,
                        kPlanarMiddle = 0x00010000;
constexpr std::uint32_t kPlanarAll = 0x90000000, kPlanarLuma = 0xB0000000;

std::uint32_t PieceFlags(bool first, bool last, std::uint32_t whole, std::uint32_t f, std::uint32_t l,
                         std::uint32_t m) {
  return first && last ? whole : first ? f : last ? l : m;
}
}  // namespace

std::uint32_t CBt848RiscBuilder::Physical(std::uint64_t offset, std::uint32_t wanted, std::uint32_t* address) const {
  const std::uint64_t first = pages[0].length;
  std::uint64_t entry = 0, inPage = offset;
  if (offset >= first) {
    entry = ((offset - first) >> 12) + 1;
    inPage = (offset - first) & 0xFFF;
  }
  if (entry > lastPage || entry >= kMaxPageEntries) return 0;
  const PageEntry& e = pages[entry];
  if (inPage >= e.length) return 0;
  *address = e.address + static_cast<std::uint32_t>(inPage);
  const std::uint64_t left = e.length - inPage;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>({left, wanted, kMaxPiece}));
}

std::uint64_t CBt848RiscBuilder::Row(std::uint32_t line, std::uint32_t field) const {
  const std::uint64_t lf = field ? secondFieldLines : firstFieldLines;
  const std::uint64_t total = std::uint64_t{firstFieldLines} + secondFieldLines;
  if (fieldMode == 1) return flip ? lf - 1 - line : line;
  return flip ? total - 1 - 2 * std::uint64_t{line} - field : 2 * std::uint64_t{line} + field;
}

bool CBt848RiscBuilder::Append(const std::uint32_t* words, std::uint32_t n) {
  // Testing length first keeps the unsigned subtraction from wrapping. A group that does not fit
  // is not written at all.
  if (length > capacity || capacity - length < n) return false;
  std::copy(words, words + n, program + length);
  length += n;
  return true;
}

bool CBt848RiscBuilder::Tail(std::uint32_t field) {
  const std::uint32_t odd = variant_ == Variant::Server ? 0x8D04800C : 0x8C04800C;
  const std::uint32_t even = variant_ == Variant::Server ? 0x8D048004 : 0x8C048004;
  const std::uint32_t end[2] = {field ? kEndEven : kEndOdd, 0};
  if (!Append(end, 2)) return false;
  // Twenty pairs plus the two words above make 42 words per field.
  for (int i = 0; i < 20; ++i) {
    const bool firstOfPair = (i % 2) == 0;
    const std::uint32_t w = field ? (firstOfPair ? odd : even) : (firstOfPair ? even : odd);
    const std::uint32_t pair[2] = {w, 0};
    if (!Append(pair, 2)) return false;
  }
  return true;
}

bool CBt848RiscBuilder::BuildSequencePackedDw(std::uint32_t field) {
  const std::uint32_t head[2] = {kSyncPacked, 0};
  if (!Append(head, 2)) return false;
  const std::uint32_t lines = field ? secondFieldLines : firstFieldLines;
  for (std::uint32_t i = 0; i < lines; ++i) {
    std::uint64_t offset = Row(i, field) * pitch;
    std::uint32_t remaining = lumaBytes;
    bool first = true;
    // A 3072-byte line starting 1024 bytes before a page end becomes a first piece of 1024 and a
    // last piece of 2048. As n stays within 12 bits, ORing it in leaves the flags intact.
    while (remaining) {
      std::uint32_t address = 0;
      const std::uint32_t n = Physical(offset, remaining, &address);
      if (!n) return false;
      const bool last = n == remaining;
      const std::uint32_t words[2] = {
          PieceFlags(first, last, kPackedWhole, kPackedFirst, kPackedLast, kPackedMiddle) | n, address};
      if (!Append(words, 2)) return false;
      offset += n;
      remaining -= n;
      first = false;
    }
  }
  return Tail(field);
}

bool CBt848RiscBuilder::BuildSequencePlanarDw(std::uint32_t field) {
  const std::uint32_t head[2] = {kSyncPlanar, 0};
  if (!Append(head, 2)) return false;
  const std::uint32_t code = colorFormat;
  const std::uint32_t s = (code == 8 || code == 10 || code == 11) ? 2 : 1;
  static constexpr std::uint32_t kRowFactor[] = {1, 1, 2, 4, 4, 2};
  // Indexed by code - 7, so this method may only be entered with formats 7 to 12.
  const std::uint32_t b = kRowFactor[code - 7];
  const bool exchange = code == 11 || code == 12;
  const std::uint32_t lines = field ? secondFieldLines : firstFieldLines;
  const std::uint64_t c =
      fieldMode == 1 ? (field ? secondFieldLines : firstFieldLines) : std::uint64_t{firstFieldLines} + secondFieldLines;
  const std::uint64_t chromaBase = std::uint64_t{pitch} * c;
  // With pitch 768, 576 rows and format 12 (b = 2, s = 1), the chroma planes hold 110592 bytes
  // each and start at 442368 and 552960.
  const std::uint64_t planeSize = (std::uint64_t{pitch} * c / b) >> s;
  for (std::uint32_t i = 0; i < lines; ++i) {
    const std::uint64_t r = Row(i, field);
    std::uint64_t luma = r * pitch;
    std::uint64_t u = chromaBase + (r / b) * (pitch >> s);
    std::uint64_t v = u + planeSize;
    // gi is the line's place in capture order, which flipping does not change. In field mode 2
    // field 1 yields 1, 3, 5, so with b = 2 field 0 alone supplies chroma.
    const std::uint64_t gi = field ? (std::uint64_t{i} + 1) * fieldMode - 1 : std::uint64_t{i} * fieldMode;
    const bool chroma = gi % b == 0;
    std::uint32_t h = lumaBytes, k = h >> s;
    bool first = true;
    while (h) {
      std::uint32_t la = 0, ua = 0, va = 0;
      std::uint32_t t = Physical(luma, h, &la);
      if (!t) return false;
      std::uint32_t pu = k, pv = k;
      if (chroma) {
        // The last luma bytes of an odd width carry no chroma byte: their
        // chroma addresses are resolved for one byte and nothing is written.
        pu = Physical(u, k ? k : 1, &ua);
        pv = Physical(v, k ? k : 1, &va);
        if (!pu || !pv) return false;
        if (exchange) std::swap(ua, va), std::swap(pu, pv);
      }
      // Luma is cut back to what the chroma pieces cover. Away from page ends, width 641 with s =
      // 1 gives 640 bytes with q = 320, then one byte with q = 0.
      if (k) t = std::min({t, pu << s, pv << s});
      const std::uint32_t q = k ? t >> s : 0;
      const bool last = t == h;
      const std::uint32_t op = (chroma ? kPlanarAll : kPlanarLuma) |
                               PieceFlags(first, last, kPlanarWhole, kPlanarFirst, kPlanarLast, kPlanarMiddle) | t;
      const std::uint32_t words[5] = {op, (q << 16) | q, la, ua, va};
      if (!Append(words, chroma ? 5 : 3)) return false;
      luma += t;
      u += q;
      v += q;
      h -= t;
      k -= q;
      first = false;
    }
  }
  return Tail(field);
}

bool CBt848RiscBuilder::BuildNewProgram() {
  if (!pages || !program || colorFormat > 12) return false;
  static constexpr std::uint32_t kNum[] = {1, 4, 3, 2, 2, 2, 3};
  if (colorFormat <= 6) {
    lumaBytes = colorFormat == 6 ? (3 * width) >> 1 : width * kNum[colorFormat];
    chromaBytes[0] = chromaBytes[1] = 0;
  } else {
    const std::uint32_t s = (colorFormat == 8 || colorFormat == 10 || colorFormat == 11) ? 2 : 1;
    lumaBytes = width;
    chromaBytes[0] = chromaBytes[1] = width >> s;
  }
  firstFieldStart = 0;
  length = 0;
  const bool planar = colorFormat >= 7;
  if (!(planar ? BuildSequencePlanarDw(0) : BuildSequencePackedDw(0))) return false;
  secondFieldStart = length;
  return planar ? BuildSequencePlanarDw(1) : BuildSequencePackedDw(1);
}

}  // namespace lumarix::polycap
