// Tests' own tiny RIFF AVI writer: files laid out by hand, to reach formats
// and faults our writer never produces.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace avitest {

using Bytes = std::vector<std::uint8_t>;

// RIFF numbers are little-endian: 0x12345678 is stored as 78 56 34 12.
inline void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void Put16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Copies exactly four characters without the terminator, so shorter ids must be padded with
// spaces.
inline void PutId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }
// The stored size leaves out the pad byte that keeps chunks on even offsets: a 3-byte body has
// size 3 but takes 12 bytes in all.
inline void Chunk(Bytes& b, const char* id, const Bytes& body) {
  PutId(b, id);
  Put32(b, static_cast<std::uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() & 1) b.push_back(0);
}
// The list type counts as part of the body, so 10 bytes of content give a size of 14.
inline void List(Bytes& b, const char* type, const Bytes& body) {
  Bytes l;
  PutId(l, type);
  l.insert(l.end(), body.begin(), body.end());
  Chunk(b, "LIST", l);
}

struct Layout {
  const char* streamType = "vids";
  std::uint32_t handler = 0;
  std::int32_t width = 4, height = 2;
  std::uint16_t bits = 8;
  std::uint32_t compression = 0;
  std::uint32_t clrUsed = 0;
  Bytes colours;  // entries stored after the header
  std::uint32_t rate = 25, scale = 1;
  std::int16_t rect[4] = {0, 0, -1, -1};  // -1: width and height
  std::vector<Bytes> frames;
  const char* frameId = "00db";
  bool index = true;
};

// Works from the inside out, because each chunk's size precedes its body and must be known first.
inline Bytes Build(const Layout& a) {
  Bytes strh;
  PutId(strh, a.streamType);
  Put32(strh, a.handler);
  for (int i = 0; i < 3; ++i) Put32(strh, 0);  // flags, priority+language, initial frames
  Put32(strh, a.scale);
  Put32(strh, a.rate);
  Put32(strh, 0);
  Put32(strh, static_cast<std::uint32_t>(a.frames.size()));
  for (int i = 0; i < 3; ++i) Put32(strh, 0);
  Put16(strh, static_cast<std::uint16_t>(a.rect[0]));
  Put16(strh, static_cast<std::uint16_t>(a.rect[1]));
  Put16(strh, static_cast<std::uint16_t>(a.rect[2] < 0 ? a.width : a.rect[2]));
  // A top-down height of -2 gives a rectangle bottom of 2, while the format header below keeps -2.
  Put16(strh, static_cast<std::uint16_t>(a.rect[3] < 0 ? (a.height < 0 ? -a.height : a.height) : a.rect[3]));
  Bytes strf;
  // Size of the bitmap header itself, without the colours appended after it.
  Put32(strf, 40);
  Put32(strf, static_cast<std::uint32_t>(a.width));
  Put32(strf, static_cast<std::uint32_t>(a.height));
  Put16(strf, 1);
  Put16(strf, a.bits);
  Put32(strf, a.compression);
  Put32(strf, 0);
  Put32(strf, 0);
  Put32(strf, 0);
  Put32(strf, a.clrUsed);
  Put32(strf, 0);
  strf.insert(strf.end(), a.colours.begin(), a.colours.end());
  Bytes strl;
  Chunk(strl, "strh", strh);
  Chunk(strl, "strf", strf);
  Bytes avih(56, 0);
  Bytes hdrl;
  Chunk(hdrl, "avih", avih);
  List(hdrl, "strl", strl);
  Bytes movi;
  Bytes idx;
  for (const Bytes& f : a.frames) {
    PutId(idx, a.frameId);
    // Flags the frame as a key frame.
    Put32(idx, 0x10);
    // Offsets count from the movi type id, so the first frame is at 4; after one 8-byte frame the
    // next is at 20. This must be taken before the chunk is appended.
    Put32(idx, static_cast<std::uint32_t>(movi.size() + 4));
    Put32(idx, static_cast<std::uint32_t>(f.size()));
    Chunk(movi, a.frameId, f);
  }
  Bytes body;
  PutId(body, "AVI ");
  List(body, "hdrl", hdrl);
  List(body, "movi", movi);
  if (a.index) Chunk(body, "idx1", idx);
  Bytes file;
  Chunk(file, "RIFF", body);
  return file;
}

}  // namespace avitest
