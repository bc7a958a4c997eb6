/*
 * Keeps the state of each channel and plays the stored DMA programs into the registered surfaces.
 * Handle collects a channel's cluster and one program per surface, and PageList gives out the
 * physical addresses those programs are built from. AcquireFrame takes the next surface of the
 * cluster, runs its program, and turns each physical address back into a buffer offset before the
 * camera fills in the bytes. EntryAddress and Translate must therefore stay exact inverses. The
 * channels are guarded by the device's lock: AcquireFrame, Channel and SetIoStates take it
 * themselves, while the other methods that touch them rely on the caller holding it.
 */
#include "SimChannels.h"

#include <algorithm>
#include <cstring>

#include "SimPolycap.h"

namespace lumarix::sim {

namespace {
constexpr std::uint32_t kGrabberCmd = PolycapCode(0x809), kAddSurface = PolycapCode(0x80C),
                        kGetPhysical = PolycapCode(0x80E), kSetRisc = PolycapCode(0x80F), kOnline = PolycapCode(0x810),
                        kOffline = PolycapCode(0x811), kOffCh = PolycapCode(0x812), kParameters = PolycapCode(0x813);

// Physical pages of surface n lie in their own 32 MiB region, in reverse
// order, so a program that assumes contiguous pages writes to wrong places.
constexpr std::uint32_t kPhysicalBase = 0x10000000u, kRegion = 0x02000000u, kRegions = 96;
// Surface 3 starts at 0x16000000. Numbers 96 apart share a region, which keeps the highest region
// within 32 bits.
std::uint32_t RegionBase(std::int32_t surface) {
  return kPhysicalBase + kRegion * (static_cast<std::uint32_t>(surface) % kRegions);
}

struct Layout {
  std::uint8_t* base = nullptr;
  std::size_t size = 0;
  std::uint32_t first = 0, pages = 0;  // length of entry 0, number of entries
};

// Fails for a null or empty buffer and for more than 4096 entries. That is also what the
// 32788-byte page list holds: five words and 4096 pairs.
bool SurfaceLayout(void* address, std::size_t size, Layout* l) {
  if (!address || size == 0) return false;
  l->base = static_cast<std::uint8_t*>(address);
  l->size = size;
  // A buffer whose address ends in 0xF00 has 256 bytes in its first page; an aligned one has the
  // full 4096.
  l->first = 4096u - static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) & 0xFFFu);
  l->pages = 1;
  // Rounds the rest up to whole pages: 10000 bytes with 256 in the first page give three more,
  // four entries in all.
  if (size > l->first) l->pages += static_cast<std::uint32_t>((size - l->first + 4095) / 4096);
  return l->pages <= 4096 && std::uint64_t{l->pages} * 4096 <= kRegion;
}

std::uint32_t EntryAddress(const Layout& l, std::int32_t surface, std::uint32_t k) {
  // With four entries and 256 bytes in the first, entry 0 lies at region offset 0x3F00 and entry 3
  // at 0. Entry 0 ends at its page end, as the buffer does in memory.
  return RegionBase(surface) + (l.pages - 1 - k) * 4096u + (k == 0 ? 4096u - l.first : 0u);
}

// The buffer offset of `count` bytes at a physical address, or -1 when any
// of them lies outside the surface or the write crosses its page.
std::int64_t Translate(const Layout& l, std::int32_t surface, std::uint32_t address, std::uint32_t count) {
  const std::uint32_t base = RegionBase(surface);
  if (address < base || address - base >= l.pages * 4096u) return -1;
  const std::uint32_t slot = (address - base) / 4096u, inPage = (address - base) & 0xFFFu;
  const std::uint32_t k = l.pages - 1 - slot;
  std::uint64_t offset, entryEnd;
  if (k == 0) {
    // The part of the first page before the buffer's start does not belong to the surface.
    if (inPage < 4096u - l.first) return -1;
    offset = inPage - (4096u - l.first);
    entryEnd = l.first;
  } else {
    // Entry 0 may be short, so later entries start at its length plus whole pages: with a first
    // length of 256, byte 0x20 of entry 1 is offset 288.
    offset = l.first + std::uint64_t{k - 1} * 4096u + inPage;
    entryEnd = l.first + std::uint64_t{k} * 4096u;
  }
  // The entry end stops a write from running into the next physical page, which holds a different
  // part of the buffer. The size is checked as well because the last entry may be only partly
  // used.
  if (offset + count > entryEnd || offset + count > l.size) return -1;
  return static_cast<std::int64_t>(offset);
}
}  // namespace

std::uint8_t SimCamera::Byte(std::uint32_t frame, std::uint32_t videoLine, std::uint32_t plane, std::uint32_t x) {
  if (plane == 0) {
    // Frame 258 gives the bytes 2, 1, 0, 0.
    if (x < 4) return static_cast<std::uint8_t>(frame >> (8 * x));
    if (x < 6) return static_cast<std::uint8_t>(videoLine >> (8 * (x - 4)));
    return static_cast<std::uint8_t>(videoLine * 3 + x);
  }
  return static_cast<std::uint8_t>(videoLine + x * 5 + plane * 85);
}

void SimCamera::Fill(std::uint8_t* out, std::uint32_t frame, std::uint32_t videoLine, std::uint32_t plane,
                     std::uint32_t x, std::uint32_t count) {
  std::uint32_t k = 0;
  // Only the six stamped bytes go through Byte. The loops below repeat its formulas, so a change
  // to one must be made in both; k carries on, so a write may start inside the stamp.
  for (; k < count && plane == 0 && x + k < 6; ++k) out[k] = Byte(frame, videoLine, plane, x + k);
  if (plane == 0) {
    const std::uint32_t base = videoLine * 3;
    for (; k < count; ++k) out[k] = static_cast<std::uint8_t>(base + x + k);
  } else {
    const std::uint32_t base = videoLine + plane * 85;
    for (; k < count; ++k) out[k] = static_cast<std::uint8_t>(base + (x + k) * 5);
  }
}

bool RunRiscProgram(
    const SimProgram& p,
    const std::function<bool(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)>& write) {
  // This order keeps both fields within the words, so the indexing below needs no further check
  // against the vector.
  if (p.length > p.words.size() || p.secondStart > p.length || p.firstStart > p.secondStart) return false;
  for (std::uint32_t field = 0; field < 2; ++field) {
    std::uint32_t i = field ? p.secondStart : p.firstStart;
    const std::uint32_t end = field ? p.length : p.secondStart;
    std::uint32_t line = 0, x = 0, cx = 0;
    // Words past the field's end read as 0, which lets the count operand be read before the length
    // of the instruction is checked.
    auto word = [&](std::uint32_t k) { return k < end ? p.words[k] : 0u; };
    while (i < end) {
      const std::uint32_t w = p.words[i], op = w >> 28;
      const bool sol = w & 0x08000000u, eol = w & 0x04000000u;
      const std::uint32_t n = w & 0xFFFu;
      const std::uint32_t videoLine = 2 * line + field;
      // Takes two words and moves no data; its line flags are ignored.
      if (op == 0x8) {
        i += 2;
        continue;
      }
      if (sol) x = 0, cx = 0;
      // One address for a packed run. 0x1C000280 starts a line, writes 640 bytes and ends the
      // line.
      if (op == 0x1) {
        if (i + 2 > end || !write(word(i + 1), 0, videoLine, x, n)) return false;
        i += 2;
        x += n;
      } else if (op == 0x9 || op == 0xB) {
        // The second word holds the chroma byte count. 0x9 has three addresses, while 0xB has only
        // the luma one but still moves the chroma position on, so a later 0x9 in the same line
        // continues at the right byte.
        const std::uint32_t q = word(i + 1) & 0xFFFu;
        const bool chroma = op == 0x9;
        if (i + (chroma ? 5u : 3u) > end || !write(word(i + 2), 0, videoLine, x, n)) return false;
        if (chroma && q && (!write(word(i + 3), 1, videoLine, cx, q) || !write(word(i + 4), 2, videoLine, cx, q)))
          return false;
        i += chroma ? 5 : 3;
        x += n;
        cx += q;
      } else {
        return false;
      }
      if (eol) ++line;
    }
  }
  return true;
}

SimChannelState* SimChannels::Find(std::uint32_t app, std::uint32_t channel) {
  auto it = channels_.find({app, channel});
  return it == channels_.end() ? nullptr : &it->second;
}

void SimChannels::Created(std::uint32_t app, std::uint32_t number, std::uint32_t board, std::uint32_t source) {
  SimChannelState s;
  s.board = board;
  s.source = source;
  // Replaces the whole entry, so a reused channel number does not inherit an old cluster or
  // program.
  channels_[{app, number}] = s;
}

void SimChannels::Deleted(std::uint32_t app, std::uint32_t number) { channels_.erase({app, number}); }

void SimChannels::Acquisition(std::uint32_t app, bool start) {
  for (auto& [key, s] : channels_)
    if (key.first == app) s.state = start ? 1 : 0;
}

bool SimChannels::PageList(std::int32_t surface, std::uint32_t* out) {
  auto it = owner_.surfaces_.find(surface);
  if (it == owner_.surfaces_.end()) return false;
  std::size_t size = 0;
  void* address = sys::ResolveBuffer(it->second.token, &size);
  Layout l;
  // Uses the smaller of the real buffer and the registered size, so no listed page lies wholly
  // beyond either.
  if (!SurfaceLayout(address, std::min<std::size_t>(size, it->second.size), &l)) return false;
  out[3] = it->second.pitch;
  // The index of the last entry, not the count: four entries give 3.
  out[4] = l.pages - 1;
  for (std::uint32_t k = 0; k < l.pages; ++k) {
    out[5 + 2 * k] = EntryAddress(l, surface, k);
    out[6 + 2 * k] = k == 0 ? l.first : 4096u;
  }
  return true;
}

bool SimChannels::Handle(std::uint32_t code, const std::uint32_t* in, std::uint32_t* out) {
  SimChannelState* c = Find(in[0], in[1]);
  if (!c) return false;
  // The byte counts passed below equal the input sizes the device has already checked, so the copy
  // stays inside the input.
  auto keep = [](const std::uint32_t* words, std::size_t bytes) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(words);
    return std::vector<std::uint8_t>(b, b + bytes);
  };
  switch (code) {
    case kAddSurface: {
      auto it = owner_.surfaces_.find(static_cast<std::int32_t>(in[2]));
      if (it == owner_.surfaces_.end() || it->second.app != in[0]) return false;
      // A surface added twice takes two turns in the rotation.
      c->cluster.push_back(static_cast<std::int32_t>(in[2]));
      return true;
    }
    case kGetPhysical: return PageList(static_cast<std::int32_t>(in[2]), out);
    case kSetRisc: {
      SimProgram p;
      p.fieldMode = in[3];
      p.firstStart = in[4];
      p.secondStart = in[5];
      p.length = in[6];
      // The input has room for seven words and 32768 program words, 131100 bytes; a greater length
      // would read past it.
      if (p.length > 32768 || p.secondStart > p.length || p.firstStart > p.secondStart) return false;
      p.words.assign(in + 7, in + 7 + p.length);
      c->programs[static_cast<std::int32_t>(in[2])] = std::move(p);
      return true;
    }
    case kOnline: c->online = keep(in, 1080), ++c->onlineCount; return true;
    case kOffline: c->offline = keep(in, 40), ++c->offlineCount; return true;
    case kOffCh: c->channelOffline = keep(in, 72), ++c->channelOfflineCount; return true;
    case kGrabberCmd:
      c->grabber = keep(in, 1096), ++c->grabberCount;
      // Bit 3 asks for the I/O states, which go into the last word of the record.
      if (in[2] & 8u) out[1092 / 4] = c->ioStates;
      return true;
    case kParameters:
      if (in[2] == 1) c->state = 1;
      // Checked after the start word, so when both are 1 the channel ends up stopped.
      if (in[3] == 1) c->state = 0;
      out[4] = c->state;
      out[5] = static_cast<std::uint32_t>(c->cluster.size());
      out[6] = c->acquisitions;
      return true;
    default: return false;
  }
}

std::int32_t SimChannels::AcquireFrame(std::uint32_t app, std::uint32_t channel, std::int32_t signal) {
  std::int32_t surface = -1;
  {
    std::lock_guard lock(owner_.m_);
    SimChannelState* c = Find(app, channel);
    if (!c || c->cluster.empty()) return -1;
    surface = c->cluster[c->next % c->cluster.size()];
    // Moves on before the checks below, so a failed frame still uses up its turn.
    c->next = (c->next + 1) % static_cast<std::uint32_t>(c->cluster.size());
    auto prog = c->programs.find(surface);
    auto surf = owner_.surfaces_.find(surface);
    if (prog == c->programs.end() || surf == owner_.surfaces_.end()) return -1;
    std::size_t size = 0;
    void* address = sys::ResolveBuffer(surf->second.token, &size);
    Layout l;
    if (!SurfaceLayout(address, std::min<std::size_t>(size, surf->second.size), &l)) return -1;
    // The counter is shared by all channels and starts at 1. A refused run keeps its number, and
    // lines written before the refusal stay in the surface.
    const std::uint32_t frame = ++frames_;
    const bool ok = RunRiscProgram(
        prog->second, [&](std::uint32_t a, std::uint32_t plane, std::uint32_t line, std::uint32_t x, std::uint32_t n) {
          const std::int64_t at = Translate(l, surface, a, n);
          if (at < 0) return false;
          SimCamera::Fill(l.base + at, frame, line, plane, x, n);
          return true;
        });
    if (!ok) return -1;
    ++c->acquisitions;
  }
  // Raise locks the same non-recursive mutex, so it must wait until the block above has released
  // it.
  if (signal >= 0 && signal < 10)
    owner_.Raise(app, static_cast<std::uint32_t>(signal), channel, static_cast<std::uint32_t>(surface));
  return surface;
}

bool SimChannels::Channel(std::uint32_t app, std::uint32_t channel, SimChannelState* copy) {
  std::lock_guard lock(owner_.m_);
  SimChannelState* c = Find(app, channel);
  if (!c) return false;
  *copy = *c;
  return true;
}

void SimChannels::SetIoStates(std::uint32_t app, std::uint32_t channel, std::uint32_t states) {
  std::lock_guard lock(owner_.m_);
  if (SimChannelState* c = Find(app, channel)) c->ioStates = states;
}

}  // namespace lumarix::sim
