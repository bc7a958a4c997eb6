// AVI file services: opening files, reading stream headers and decoding
// uncompressed frames. Every size and offset read from the file is checked
// against the file before it is used; frame memory is allocated only for a
// frame whose bytes are in the file.
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include "Avi_internal.h"

namespace lumarix::platform {

namespace {

// Opening a file walks its RIFF structure once and keeps stream headers plus the offset and size
// of the video chunks found; pixel data is read later, frame by frame. ParseFile drives the walk:
// the header list is loaded into memory and split by ParseHeaderList and ParseStreamList, then
// ScanMovie files chunks under the streams they name, so the header has to come before the movie
// data. A stream handle keeps a reference to its file, and a frame decoder keeps one to its stream
// while pointing into the parsed headers. Reads share one FILE position, so ReadAt seeks before it
// reads.
constexpr std::uint32_t kFourccRiff = MakeFourcc('R', 'I', 'F', 'F');
constexpr std::uint32_t kFourccList = MakeFourcc('L', 'I', 'S', 'T');
constexpr std::uint64_t kMaxHeaderList = 1u << 20;  // hdrl lists are a few kilobytes
// Counted over all streams and movie lists together. At the limit ScanMovie stops adding frames,
// and the open still succeeds with those found so far.
constexpr std::size_t kMaxFrames = 1u << 24;

// Built byte by byte, low byte first, so neither the alignment of p nor the host's byte order
// matters. The first character of a chunk id ends up in the low byte, which StreamNumber relies
// on.
std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// fseek takes a long, which has 32 bits on some platforms, so a larger offset is refused instead
// of being cut down by the cast. A short read counts as failure. With n of 0 the call only
// positions the file.
bool ReadAt(std::FILE* fp, std::uint64_t offset, void* out, std::size_t n) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<long>::max())) return false;
  return std::fseek(fp, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(out, 1, n, fp) == n;
}

// Stream headers of one 'strl' list held in memory.
void ParseStreamList(const std::uint8_t* p, std::size_t n, AviFile::StreamHeader& s) {
  std::size_t pos = 0;
  // Room for a whole chunk head is required here, which also keeps n - pos - 8 below from
  // wrapping.
  while (pos + 8 <= n) {
    const std::uint32_t id = Get32(p + pos);
    const std::uint64_t size = Get32(p + pos + 4);
    const std::uint8_t* body = p + pos + 8;
    // The declared size may run past the list, so only bytes that are present count: with n = 100,
    // pos = 60 and size = 500, avail is 32.
    const std::size_t avail = static_cast<std::size_t>(std::min<std::uint64_t>(size, n - pos - 8));
    if (id == MakeFourcc('s', 't', 'r', 'h') && avail >= 48) {
      AviStreamInfo& i = s.info;
      i.fccType = Get32(body);
      i.fccHandler = Get32(body + 4);
      i.dwFlags = Get32(body + 8);
      i.wPriority = Get16(body + 12);
      i.wLanguage = Get16(body + 14);
      i.dwInitialFrames = Get32(body + 16);
      i.dwScale = Get32(body + 20);
      i.dwRate = Get32(body + 24);
      i.dwStart = Get32(body + 28);
      i.dwLength = Get32(body + 32);
      i.dwSuggestedBufferSize = Get32(body + 36);
      i.dwQuality = Get32(body + 40);
      i.dwSampleSize = Get32(body + 44);
      // The frame rectangle takes bytes 48 to 55. A 48-byte header is accepted without it and
      // leaves rcFrame as it was.
      if (avail >= 56) {
        i.rcFrame = {static_cast<std::int16_t>(Get16(body + 48)), static_cast<std::int16_t>(Get16(body + 50)),
                     static_cast<std::int16_t>(Get16(body + 52)), static_cast<std::int16_t>(Get16(body + 54))};
      }
    } else if (id == MakeFourcc('s', 't', 'r', 'f')) {
      // Kept as raw bytes, whatever the length; AviStreamGetFrameOpen checks them before use.
      s.format.assign(body, body + avail);
    }
    // Chunks are padded to an even length, so a size of 5 moves pos by 8 + 6 = 14. Limiting the
    // step to the bytes left keeps pos from passing n.
    pos += 8 + static_cast<std::size_t>(std::min<std::uint64_t>(size + (size & 1), n - pos - 8));
  }
}

// Picks out the 'strl' lists and steps over everything else. Their order gives the stream numbers
// that chunk ids in the movie data refer to.
AviStatus ParseHeaderList(const std::uint8_t* p, std::size_t n, AviFile& f) {
  std::size_t pos = 0;
  while (pos + 8 <= n) {
    const std::uint32_t id = Get32(p + pos);
    const std::uint64_t size = Get32(p + pos + 4);
    const std::size_t avail = static_cast<std::size_t>(std::min<std::uint64_t>(size, n - pos - 8));
    if (id == kFourccList && avail >= 4 && Get32(p + pos + 8) == MakeFourcc('s', 't', 'r', 'l')) {
      if (f.streams.size() >= 100) return kAviErrBadFormat;  // stream numbers have two digits
      // Added before its content is parsed, so a list without a usable header still takes up its
      // number and later streams keep theirs.
      f.streams.emplace_back();
      // The list size includes the four bytes of the list type, hence 12 bytes skipped but 4 taken
      // off avail.
      ParseStreamList(p + pos + 12, avail - 4, f.streams.back());
    }
    pos += 8 + static_cast<std::size_t>(std::min<std::uint64_t>(size + (size & 1), n - pos - 8));
  }
  return kAviOk;
}

// Gives the stream number of a video chunk id, or -1 for other ids. The two digits are the low
// bytes: "01dc" gives d0 = 0 and d1 = 1, so stream 1. The kind has its characters swapped because
// the third one sits in the lower byte; only "db" and "dc" pass, so audio chunks are not recorded
// as frames.
int StreamNumber(std::uint32_t id) {
  const int d0 = static_cast<int>(id & 0xFF) - '0', d1 = static_cast<int>((id >> 8) & 0xFF) - '0';
  const std::uint32_t kind = id >> 16;
  if (d0 < 0 || d0 > 9 || d1 < 0 || d1 > 9) return -1;
  if (kind != (('b' << 8) | 'd') && kind != (('c' << 8) | 'd')) return -1;
  return d0 * 10 + d1;
}

// Frames of every stream in the 'movi' list [begin, end); 'rec ' lists are
// walked into.
void ScanMovie(std::FILE* fp, std::uint64_t begin, std::uint64_t end, AviFile& f, std::size_t& frames) {
  std::uint64_t pos = begin;
  std::uint8_t head[12];
  while (pos + 8 <= end && frames < kMaxFrames) {
    // A failed read ends the scan without an error, and the frames recorded up to here stay
    // usable.
    if (!ReadAt(fp, pos, head, 8)) return;
    const std::uint32_t id = Get32(head);
    const std::uint64_t size = Get32(head + 4);
    if (id == kFourccList && pos + 12 <= end && ReadAt(fp, pos + 8, head + 8, 4) &&
        Get32(head + 8) == MakeFourcc('r', 'e', 'c', ' ')) {
      // Stepping over just the 12-byte list head lets this same loop visit the chunks inside,
      // without recursion.
      pos += 12;
      continue;
    }
    const int n = StreamNumber(id);
    if (n >= 0 && static_cast<std::size_t>(n) < f.streams.size()) {
      // A chunk cut off by the end of the list is recorded with the bytes it really has.
      // AviStreamGetFrame compares that size with a full frame and refuses a shorter one.
      const std::uint64_t avail = std::min<std::uint64_t>(size, end - pos - 8);
      f.streams[static_cast<std::size_t>(n)].frames.push_back({pos + 8, static_cast<std::uint32_t>(avail)});
      ++frames;
    }
    // The sum is done in 64 bits and moves on by at least 8, so neither a huge nor a zero size can
    // stall the loop.
    pos += 8 + size + (size & 1);
  }
}

AviStatus ParseFile(AviFile& f) {
  std::FILE* fp = f.fp;
  if (std::fseek(fp, 0, SEEK_END) != 0) return kAviErrFileRead;
  const long size = std::ftell(fp);
  if (size < 0) return kAviErrFileRead;
  f.fileSize = static_cast<std::uint64_t>(size);
  std::uint8_t head[12];
  // Tested ahead of the loop because there the same mismatch just ends the walk, while a file that
  // does not start as an AVI has to be reported.
  if (!ReadAt(fp, 0, head, 12) || Get32(head) != kFourccRiff || Get32(head + 8) != MakeFourcc('A', 'V', 'I', ' '))
    return kAviErrBadFormat;
  bool haveHeader = false;
  std::size_t frames = 0;
  // The first RIFF 'AVI ' and any 'AVIX' continuations after it.
  std::uint64_t riff = 0;
  while (riff + 12 <= f.fileSize) {
    if (!ReadAt(fp, riff, head, 12) || Get32(head) != kFourccRiff) break;
    const std::uint32_t form = Get32(head + 8);
    if (riff == 0 ? form != MakeFourcc('A', 'V', 'I', ' ') : form != MakeFourcc('A', 'V', 'I', 'X')) break;
    const std::uint64_t riffSize = Get32(head + 4);
    // A RIFF size reaching past the end of the file is cut to the file, so a truncated recording
    // can still be walked.
    const std::uint64_t riffEnd = std::min<std::uint64_t>(riff + 8 + riffSize, f.fileSize);
    std::uint64_t pos = riff + 12;
    while (pos + 8 <= riffEnd) {
      if (!ReadAt(fp, pos, head, 8)) return kAviErrFileRead;
      const std::uint32_t id = Get32(head);
      const std::uint64_t csize = Get32(head + 4);
      const std::uint64_t bodyEnd = std::min<std::uint64_t>(pos + 8 + csize, riffEnd);
      if (id == kFourccList && pos + 12 <= riffEnd) {
        if (!ReadAt(fp, pos + 8, head + 8, 4)) return kAviErrFileRead;
        const std::uint32_t type = Get32(head + 8);
        if (type == MakeFourcc('h', 'd', 'r', 'l') && riff == 0 && !haveHeader) {
          // A list size below 4 puts bodyEnd before pos + 12 and the unsigned difference wraps:
          // size 0 gives 2^64 - 4. The limit below then refuses it before anything is allocated.
          const std::uint64_t n = bodyEnd - (pos + 12);
          if (n > kMaxHeaderList) return kAviErrBadFormat;
          std::vector<std::uint8_t> list(static_cast<std::size_t>(n));
          if (!ReadAt(fp, pos + 12, list.data(), list.size())) return kAviErrFileRead;
          if (const AviStatus s = ParseHeaderList(list.data(), list.size(), f); s != kAviOk) return s;
          haveHeader = true;
        } else if (type == MakeFourcc('m', 'o', 'v', 'i') && haveHeader) {
          // Reached only once the streams are known, since ScanMovie drops chunks whose number has
          // no stream. The frames counter carries over between lists.
          ScanMovie(fp, pos + 12, bodyEnd, f, frames);
        }
      }
      // Advances by the declared size, not by bodyEnd, so a chunk that claims too much takes pos
      // past riffEnd and ends the loop.
      pos += 8 + csize + (csize & 1);
    }
    riff += 8 + riffSize + (riffSize & 1);
  }
  if (!haveHeader) return kAviErrBadFormat;
  // The length stored in the file is replaced by the number of chunks found, so it agrees with
  // AviStreamLength and with the positions AviStreamGetFrame accepts.
  for (auto& s : f.streams) s.info.dwLength = static_cast<std::uint32_t>(s.frames.size());
  return kAviOk;
}

}  // namespace

AviStatus AviFileOpen(AviFile** file, const char* name, unsigned mode, const void*) {
  if (!file) return kAviErrBadParam;
  *file = nullptr;
  if (!name) return kAviErrBadParam;
  auto f = std::make_unique<AviFile>();
  f->path = name;
  if (mode & kOfCreate) {
    // The file is written from the stream's format on: until then an
    // existing file is kept as it is, so a save abandoned before leaves
    // nothing behind. Here only whether it can be written is checked.
    f->writing = true;
    // Has to come before the append probe, which creates a missing file and would make it look as
    // if it had been there.
    std::FILE* existing = std::fopen(name, "rb");
    if (existing) std::fclose(existing);
    // Append mode tests for write access without emptying an existing file. A file the probe
    // itself created is removed again below.
    std::FILE* probe = std::fopen(name, "ab");
    if (!probe) return errno == EACCES || errno == EROFS ? kAviErrReadOnly : kAviErrFileOpen;
    std::fclose(probe);
    f->existed = existing != nullptr;
    if (!existing) std::remove(name);
    *file = f.release();
    return kAviOk;
  }
  if (mode & kOfWrite) return kAviErrUnsupported;  // files are never edited in place
  f->fp = std::fopen(name, "rb");
  if (!f->fp) return kAviErrFileOpen;
  // On failure the unique_ptr destroys the half-filled object, and its destructor closes the file.
  if (const AviStatus s = ParseFile(*f); s != kAviOk) return s;
  *file = f.release();
  return kAviOk;
}

// The index counts only streams of the requested type, and type 0 matches any. With audio, video,
// video in the file, video index 1 gives stream number 2.
AviStatus AviFileGetStream(AviFile* file, AviStream** stream, std::uint32_t type, std::int32_t index) {
  if (!stream) return kAviErrBadParam;
  *stream = nullptr;
  if (!file || index < 0) return kAviErrBadParam;
  if (file->writing) return kAviErrUnsupported;
  std::int32_t seen = 0;
  for (std::size_t i = 0; i < file->streams.size(); ++i) {
    if (type != 0 && file->streams[i].info.fccType != type) continue;
    if (seen++ != index) continue;
    auto* s = new AviStream;
    s->file = file;
    // Dropped again in ~AviStream, so the caller may release the file before the stream.
    ++file->refs;
    s->number = static_cast<int>(i);
    *stream = s;
    return kAviOk;
  }
  return kAviErrNoData;
}

AviStatus AviStreamInfoGet(AviStream* stream, AviStreamInfo* info, std::int32_t bytes) {
  if (!stream || !info || bytes < 0) return kAviErrBadParam;
  AviStream* t = stream->Target();
  if (!t->file) return kAviErrBadParam;
  // For a file being written this is the info given to AviFileCreateStream, so its dwLength is not
  // the count of frames written; AviStreamLength gives that.
  const AviStreamInfo& src =
      t->file->writing ? t->file->info : t->file->streams[static_cast<std::size_t>(t->number)].info;
  // A caller with a smaller structure gets its leading part, and bytes beyond the structure are
  // left untouched.
  std::memcpy(info, &src, std::min<std::size_t>(static_cast<std::size_t>(bytes), sizeof src));
  return kAviOk;
}

// Returns -1 when there is no file behind the stream. While writing, the empty chunks that fill
// skipped positions count too.
std::int32_t AviStreamLength(AviStream* stream) {
  if (!stream || !stream->Target()->file) return -1;
  AviStream* t = stream->Target();
  if (t->file->writing) return static_cast<std::int32_t>(t->file->index.size());
  return static_cast<std::int32_t>(t->file->streams[static_cast<std::size_t>(t->number)].frames.size());
}

struct AviFrameDecoder {
  AviStream* stream = nullptr;  // one reference held
  // Points into the file's stream list, which stays alive through the reference held on the
  // stream.
  const AviFile::StreamHeader* header = nullptr;
  std::int32_t width = 0, height = 0;
  bool topDown = false;
  std::size_t stride = 0;
  std::size_t frameBytes = 0;
  std::vector<std::uint8_t> prefix;  // packed header, colour entries, extra entry
  // One buffer serves every frame: the prefix, then the pixels. A pointer handed out earlier shows
  // the new frame after the next successful call.
  std::unique_ptr<std::uint8_t[]> packed;
  std::int64_t lastBytes = 0;
  // There is no null check, so stream has to be set before the decoder can be destroyed.
  ~AviFrameDecoder() { stream->Release(); }
};

AviFrameDecoder* AviStreamGetFrameOpen(AviStream* stream, const BitmapInfoHeader* wanted) {
  if (!stream || wanted) return nullptr;  // only the default format
  AviStream* t = stream->Target();
  if (!t->file || t->file->writing) return nullptr;
  const AviFile::StreamHeader& h = t->file->streams[static_cast<std::size_t>(t->number)];
  if (h.info.fccType != kFourccVids || h.format.size() < sizeof(BitmapInfoHeader)) return nullptr;
  BitmapInfoHeader bih;
  std::memcpy(&bih, h.format.data(), sizeof bih);
  const unsigned bits = bih.biBitCount;
  const bool rgb =
      bih.biCompression == kBiRgb && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
  const bool fields = bih.biCompression == kBiBitfields && (bits == 16 || bits == 32);
  // The header may be longer than the basic one but must lie within the stored format; the colour
  // table copy below subtracts biSize from the format size.
  if (!(rgb || fields) || bih.biSize < sizeof bih || bih.biSize > h.format.size()) return nullptr;
  // The range test comes before the negation of biHeight, which would overflow for the lowest
  // 32-bit value.
  if (bih.biWidth <= 0 || bih.biWidth > 32767 || bih.biHeight == 0 || bih.biHeight > 32767 || bih.biHeight < -32767)
    return nullptr;
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so
  // 16 bytes.
  const std::uint64_t stride = (static_cast<std::uint64_t>(bih.biWidth) * bits + 31) / 32 * 4;
  const std::uint32_t rows = static_cast<std::uint32_t>(bih.biHeight < 0 ? -bih.biHeight : bih.biHeight);
  const std::uint64_t frame = stride * rows;
  if (frame > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return nullptr;
  // Bit fields need three masks. Up to 8 bits, a count of 0 or one too large means the full table:
  // 4 bits with 20 colours gives 16.
  std::uint32_t entries = 0;
  if (fields) entries = 3;
  else if (bits <= 8) entries = bih.biClrUsed == 0 || bih.biClrUsed > (1u << bits) ? (1u << bits) : bih.biClrUsed;
  else entries = bih.biClrUsed < 256 ? bih.biClrUsed : 256;  // by value: the header is packed
  const bool extra = h.info.fccHandler == kFourccDib && entries <= 256;
  auto* d = new AviFrameDecoder;
  d->stream = stream;
  ++stream->refs;
  d->header = &h;
  d->width = bih.biWidth;
  d->height = static_cast<std::int32_t>(rows);
  d->topDown = bih.biHeight < 0;
  d->stride = static_cast<std::size_t>(stride);
  d->frameBytes = static_cast<std::size_t>(frame);
  // Zero-filled, so colour entries missing from the file read as zero. A full 8-bit table with the
  // extra entry takes 40 + 1024 + 4 = 1068 bytes.
  d->prefix.assign(sizeof bih + 4u * entries + (extra ? 4u : 0u), 0);
  BitmapInfoHeader out = bih;
  // The returned header describes what the decoder delivers, not what is stored: basic size,
  // positive height for bottom-up rows, and the real table length.
  out.biSize = sizeof bih;
  out.biHeight = static_cast<std::int32_t>(rows);
  out.biSizeImage = static_cast<std::uint32_t>(frame);
  out.biClrUsed = entries;
  std::memcpy(d->prefix.data(), &out, sizeof out);
  const std::size_t stored = std::min<std::size_t>(4u * entries, h.format.size() - bih.biSize);
  std::memcpy(d->prefix.data() + sizeof out, h.format.data() + bih.biSize, stored);
  return d;
}

const void* AviStreamGetFrame(AviFrameDecoder* d, std::int32_t position) {
  if (!d) return nullptr;
  // Cleared first so that each failing return below leaves a byte count of 0.
  d->lastBytes = 0;
  const auto& frames = d->header->frames;
  if (position < 0 || static_cast<std::size_t>(position) >= frames.size()) return nullptr;
  const AviChunkRef& c = frames[static_cast<std::size_t>(position)];
  if (c.size < d->frameBytes) return nullptr;  // empty or short: nothing to decode
  if (!d->packed) {
    // Only now, with the frame's bytes known to be in the file.
    d->packed.reset(new (std::nothrow) std::uint8_t[d->prefix.size() + d->frameBytes]);
    if (!d->packed) return nullptr;
    std::memcpy(d->packed.get(), d->prefix.data(), d->prefix.size());
  }
  std::uint8_t* pixels = d->packed.get() + d->prefix.size();
  std::FILE* fp = d->stream->Target()->file->fp;
  if (!d->topDown) {
    if (!ReadAt(fp, c.offset, pixels, d->frameBytes)) return nullptr;
  } else {
    // Stored top row first: decoded frames are bottom-up.
    if (!ReadAt(fp, c.offset, pixels, 0)) return nullptr;
    // The seek above put the file at the first stored row, and rows then follow in sequence. With
    // a height of 3 they land in rows 2, 1 and 0.
    for (std::int32_t y = d->height - 1; y >= 0; --y)
      if (std::fread(pixels + static_cast<std::size_t>(y) * d->stride, 1, d->stride, fp) != d->stride) return nullptr;
  }
  d->lastBytes = static_cast<std::int64_t>(d->prefix.size() + d->frameBytes);
  return d->packed.get();
}

std::int64_t AviStreamGetFrameBytes(AviFrameDecoder* d) { return d ? d->lastBytes : 0; }

// Also frees the buffer, so frame pointers obtained from this decoder end here. Null is accepted.
AviStatus AviStreamGetFrameClose(AviFrameDecoder* d) {
  delete d;
  return kAviOk;
}

}  // namespace lumarix::platform
