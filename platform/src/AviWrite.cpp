// AVI file services: library use count, objects, the options hook and the
// writer. A file being written is laid out as
//   RIFF 'AVI ' { LIST 'hdrl' { avih, LIST 'strl' { strh, strf } },
//                 LIST 'movi' { 00db chunks }, idx1 }
// The file is created when the stream gets its format, with the headers;
// they are rewritten with the final counts when the last reference to the
// file is released.
#include <cerrno>
#include <cstring>
#include <limits>

#include "Avi_internal.h"

namespace lumarix::platform {

namespace {

// Writes an uncompressed AVI with one video stream, from a provisional header to the final index.
// AviFileCreateStream ties the stream to a file opened for creation, AviStreamSetFormat creates
// the file on disk, and AviStreamWrite appends chunks and notes each in the index, so the format
// has to be set before the first frame. Destroying the AviFile runs Finish, which adds the index
// and writes the header again with real sizes. A stream from AviMakeCompressedStream merely wraps
// its source, and both lead to the same AviFile.
int initCount = 0;
AviSaveOptionsHook optionsHook;

constexpr std::uint32_t kWriteFourccRiff = MakeFourcc('R', 'I', 'F', 'F');
constexpr std::uint32_t kWriteFourccList = MakeFourcc('L', 'I', 'S', 'T');
// Used for the chunks and for their index entries; the reader takes it as stream 0.
constexpr std::uint32_t kFourcc00db = MakeFourcc('0', '0', 'd', 'b');
// The RIFF size is a 32-bit field: the file stops growing before it overflows.
constexpr std::uint64_t kMaxRiffBytes = 0xFFFFFFF0u;

// Low byte first whatever the host's byte order, so 0x10 is stored as 10 00 00 00.
void AviPut32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void AviPut16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The terms follow the file: RIFF head, 'hdrl' head, avih, 'strl' head, strh, strf, 'movi' head. A
// 40-byte format gives 12 + 12 + 64 + 12 + 64 + 48 + 12 = 224.
std::uint64_t HeaderBytes(std::size_t formatBytes) {
  const std::uint64_t strf = 8 + formatBytes + (formatBytes & 1);
  return 12 + 12 + (8 + 56) + 12 + (8 + 56) + strf + 12;
}

// The whole header up to and including the 'movi' list type.
std::vector<std::uint8_t> BuildHeader(const AviFile& f, std::uint64_t moviBytes, std::uint64_t riffBytes) {
  // The length of the result depends on the format's size alone, not on the counts or sizes filled
  // in. That lets Finish write a second header over the first without touching the chunks behind
  // it.
  const auto& info = f.info;
  const std::size_t formatBytes = f.format.size();
  // List sizes include the four-byte list type but not the eight bytes of id and size. For a
  // 40-byte format this is 4 + 64 + 8 + 40 = 116, and the enclosing list is 4 + 64 + 8 + 116 =
  // 192.
  const std::uint32_t strlBytes = static_cast<std::uint32_t>(4 + (8 + 56) + 8 + formatBytes + (formatBytes & 1));
  const std::uint32_t hdrlBytes = 4 + (8 + 56) + 8 + strlBytes;
  const std::uint32_t frames = static_cast<std::uint32_t>(f.index.size());
  std::int32_t width = 0, height = 0;
  if (formatBytes >= sizeof(BitmapInfoHeader)) {
    BitmapInfoHeader bih;
    std::memcpy(&bih, f.format.data(), sizeof bih);
    width = bih.biWidth;
    // The main header gets the height without its sign; the format chunk keeps the sign that marks
    // top-down rows.
    height = bih.biHeight < 0 ? -bih.biHeight : bih.biHeight;
  }
  // Zero would divide by zero below. The replacement also goes into the stream header, so both
  // headers give the same frame rate.
  const std::uint32_t scale = info.dwScale ? info.dwScale : 1;
  const std::uint32_t rate = info.dwRate ? info.dwRate : 1;
  std::vector<std::uint8_t> h;
  h.reserve(static_cast<std::size_t>(HeaderBytes(formatBytes)));
  AviPut32(h, kWriteFourccRiff);
  AviPut32(h, static_cast<std::uint32_t>(riffBytes));
  AviPut32(h, MakeFourcc('A', 'V', 'I', ' '));
  AviPut32(h, kWriteFourccList);
  AviPut32(h, hdrlBytes);
  AviPut32(h, MakeFourcc('h', 'd', 'r', 'l'));
  AviPut32(h, MakeFourcc('a', 'v', 'i', 'h'));
  AviPut32(h, 56);
  // Scale 1 and rate 25 give 40000; the added 0.5 rounds to the nearest value.
  AviPut32(h, static_cast<std::uint32_t>(1000000.0 * scale / rate + 0.5));  // microseconds per frame
  // Highest data rate in bytes per second: frames of 230400 bytes at 25 per second give 5760000.
  // It is limited first, because converting a double too large for 32 bits is undefined.
  AviPut32(h, static_cast<std::uint32_t>(
                  std::min<double>(static_cast<double>(f.suggestedBuffer) * rate / scale, 4294967295.0)));
  AviPut32(h, 0);     // padding granularity
  AviPut32(h, 0x10);  // has an index
  AviPut32(h, frames);
  AviPut32(h, 0);  // initial frames
  AviPut32(h, 1);  // streams
  AviPut32(h, f.suggestedBuffer);
  AviPut32(h, static_cast<std::uint32_t>(width));
  AviPut32(h, static_cast<std::uint32_t>(height));
  for (int i = 0; i < 4; ++i) AviPut32(h, 0);
  AviPut32(h, kWriteFourccList);
  AviPut32(h, strlBytes);
  AviPut32(h, MakeFourcc('s', 't', 'r', 'l'));
  AviPut32(h, MakeFourcc('s', 't', 'r', 'h'));
  AviPut32(h, 56);
  AviPut32(h, info.fccType);
  // Taken from the file and not from info, since AviMakeCompressedStream may have replaced it.
  AviPut32(h, f.handler);
  AviPut32(h, info.dwFlags);
  AviPut16(h, info.wPriority);
  AviPut16(h, info.wLanguage);
  AviPut32(h, info.dwInitialFrames);
  AviPut32(h, scale);
  AviPut32(h, rate);
  AviPut32(h, info.dwStart);
  AviPut32(h, frames);
  AviPut32(h, f.suggestedBuffer);
  AviPut32(h, info.dwQuality);
  AviPut32(h, info.dwSampleSize);
  AviPut16(h, static_cast<std::uint16_t>(info.rcFrame.left));
  AviPut16(h, static_cast<std::uint16_t>(info.rcFrame.top));
  AviPut16(h, static_cast<std::uint16_t>(info.rcFrame.right));
  AviPut16(h, static_cast<std::uint16_t>(info.rcFrame.bottom));
  AviPut32(h, MakeFourcc('s', 't', 'r', 'f'));
  AviPut32(h, static_cast<std::uint32_t>(formatBytes));
  h.insert(h.end(), f.format.begin(), f.format.end());
  // The pad byte is left out of the chunk's own size but is counted in the sizes of the lists
  // around it.
  if (formatBytes & 1) h.push_back(0);
  AviPut32(h, kWriteFourccList);
  AviPut32(h, static_cast<std::uint32_t>(moviBytes));
  AviPut32(h, MakeFourcc('m', 'o', 'v', 'i'));
  return h;
}

// Zero bytes succeed without calling fwrite, so an empty chunk may pass a null pointer.
bool WriteBytes(std::FILE* fp, const void* data, std::size_t n) { return n == 0 || std::fwrite(data, 1, n, fp) == n; }

}  // namespace

void AviFileInit() { ++initCount; }
// Surplus calls are ignored, so the count does not go below zero.
void AviFileExit() {
  if (initCount > 0) --initCount;
}
int AviFileInitCount() { return initCount; }

// Finish closes the file and clears fp, so the second test closes only files opened for reading.
AviFile::~AviFile() {
  if (writing) Finish();
  if (fp) std::fclose(fp);
}

// Writes the index and the final headers. A file this object made whose
// headers could not be written is removed: it holds no movie.
void AviFile::Finish() {
  // No format was ever set, so nothing was created and an existing file of that name is still
  // intact.
  if (!fp) return;
  if (format.empty()) {  // the headers could not be written
    std::fclose(fp);
    fp = nullptr;
    if (!existed) std::remove(path.c_str());
    return;
  }
  std::vector<std::uint8_t> idx;
  idx.reserve(8 + 16 * index.size());
  AviPut32(idx, MakeFourcc('i', 'd', 'x', '1'));
  AviPut32(idx, static_cast<std::uint32_t>(16 * index.size()));
  for (const AviChunkRef& c : index) {
    AviPut32(idx, kFourcc00db);
    AviPut32(idx, c.size ? 0x10u : 0u);  // key frame
    // Offsets are relative to the 'movi' list type, so the first chunk has offset 4. After a first
    // frame of 100 bytes the second is at 4 + 8 + 100 = 112.
    AviPut32(idx, static_cast<std::uint32_t>(c.offset - moviStart));
    AviPut32(idx, c.size);
  }
  // AviStreamWrite counts the index when it checks for room; this test keeps the 32-bit RIFF size
  // from overflowing here as well.
  const bool indexFits = end + idx.size() <= kMaxRiffBytes;
  // The position end covers complete chunks only, so seeking there puts the index over whatever a
  // failed write left behind.
  bool ok =
      std::fseek(fp, static_cast<long>(end), SEEK_SET) == 0 && (!indexFits || WriteBytes(fp, idx.data(), idx.size()));
  const std::uint64_t total = end + (indexFits ? idx.size() : 0);
  // The RIFF size leaves out its own eight bytes. With a 224-byte header and no frames, the index
  // head brings the total to 232, so the sizes are 4 for the movie list and 224 for the RIFF.
  const std::vector<std::uint8_t> header = BuildHeader(*this, end - moviStart, total - 8);
  ok = ok && std::fseek(fp, 0, SEEK_SET) == 0 && WriteBytes(fp, header.data(), header.size());
  (void)ok;  // a release has no status: a short file is what the reader then finds
  std::fclose(fp);
  fp = nullptr;
}

AviStream::~AviStream() {
  if (source) source->Release();
  if (file) {
    // The file's pointer back to its stream holds no reference and has to be cleared before it
    // dangles. This comes before Release, which may destroy the file.
    if (file->stream == this) file->stream = nullptr;
    file->Release();
  }
}


std::uint32_t AviFileRelease(AviFile* file) { return file ? file->Release() : 0; }
std::uint32_t AviStreamRelease(AviStream* stream) { return stream ? stream->Release() : 0; }

AviStatus AviFileCreateStream(AviFile* file, AviStream** stream, const AviStreamInfo* info) {
  if (!stream) return kAviErrBadParam;
  *stream = nullptr;
  if (!file || !info) return kAviErrBadParam;
  if (!file->writing) return kAviErrReadOnly;
  // One stream per file, and only video.
  if (file->stream || info->fccType != kFourccVids) return kAviErrUnsupported;
  auto* s = new AviStream;
  s->file = file;
  // The stream's own reference keeps the file open for writing even if the caller releases the
  // file first.
  ++file->refs;
  file->stream = s;
  file->info = *info;
  file->handler = info->fccHandler;
  *stream = s;
  return kAviOk;
}

// An empty hook brings back the default answer of AviSaveOptions, which is to accept.
void SetAviSaveOptionsHook(AviSaveOptionsHook hook) { optionsHook = std::move(hook); }

std::intptr_t AviSaveOptions(HWND parent, unsigned, int streams, AviStream** stream, AviCompressOptions** options) {
  if (streams != 1 || !stream || !*stream || !options || !*options) return 0;
  // Without a hook the options are accepted just as the caller filled them in.
  if (!optionsHook) return 1;
  return optionsHook(parent, **options) ? 1 : 0;
}

AviStatus AviMakeCompressedStream(AviStream** compressed, AviStream* source, const AviCompressOptions* options,
                                  const void*) {
  if (!compressed) return kAviErrBadParam;
  *compressed = nullptr;
  if (!source || !options) return kAviErrBadParam;
  // No compressor runs here: only no handler or the uncompressed one is accepted, and frames pass
  // through unchanged.
  if (options->fccHandler != 0 && options->fccHandler != kFourccDib) return kAviErrNoCompressor;
  AviFile* file = source->Target()->file;
  if (!file || !file->writing) return kAviErrUnsupported;
  // Recorded on the file, so the stream header names this handler even when the info given at
  // creation named another.
  file->handler = kFourccDib;
  auto* c = new AviStream;
  // The wrapper is given a source but no file, so calls on it find the file through Target(). Its
  // reference to the source is dropped in ~AviStream.
  c->source = source;
  ++source->refs;
  *compressed = c;
  return kAviOk;
}

AviStatus AviStreamSetFormat(AviStream* stream, std::int32_t position, const void* format, std::int32_t bytes) {
  if (!stream || !format || bytes < static_cast<std::int32_t>(sizeof(BitmapInfoHeader)) || position != 0)
    return kAviErrBadParam;
  AviFile* file = stream->Target()->file;
  if (!file || !file->writing) return kAviErrUnsupported;
  // After a failed header write the format is empty but fp is still open. That state is refused
  // too and is left for Finish to clean up.
  if (!file->format.empty() || file->fp) return kAviErrUnsupported;  // one format per stream
  BitmapInfoHeader bih;
  std::memcpy(&bih, format, sizeof bih);
  const bool rgb =
      bih.biCompression == kBiRgb && (bih.biBitCount == 1 || bih.biBitCount == 4 || bih.biBitCount == 8 ||
                                      bih.biBitCount == 16 || bih.biBitCount == 24 || bih.biBitCount == 32);
  const bool fields = bih.biCompression == kBiBitfields && (bih.biBitCount == 16 || bih.biBitCount == 32);
  // The same limits as in AviStreamGetFrameOpen, so a format accepted here can be decoded later.
  if (bih.biSize < sizeof bih || bih.biSize > static_cast<std::uint32_t>(bytes) || !(rgb || fields) ||
      bih.biWidth <= 0 || bih.biHeight == 0 || bih.biWidth > 32767 || bih.biHeight > 32767 || bih.biHeight < -32767)
    return kAviErrBadFormat;
  // Rows are padded to four bytes: 320 pixels of 24 bits make 960 bytes, and 240 rows make a frame
  // of 230400.
  const std::uint64_t stride = (static_cast<std::uint64_t>(bih.biWidth) * bih.biBitCount + 31) / 32 * 4;
  const std::uint64_t frame = stride * static_cast<std::uint64_t>(bih.biHeight < 0 ? -bih.biHeight : bih.biHeight);
  if (frame > std::numeric_limits<std::int32_t>::max()) return kAviErrBadFormat;
  // Opening with "wb" empties an existing file, so the format is fully checked before this point.
  file->fp = std::fopen(file->path.c_str(), "wb");
  if (!file->fp) return errno == EACCES || errno == EROFS ? kAviErrReadOnly : kAviErrFileOpen;
  // Stored before the header is built, because BuildHeader takes the format from the file object.
  // Bytes after the header, such as a colour table, are kept as well.
  file->format.assign(static_cast<const std::uint8_t*>(format), static_cast<const std::uint8_t*>(format) + bytes);
  file->suggestedBuffer = static_cast<std::uint32_t>(frame);
  // Provisional sizes: the movie list holds only its type, 4 bytes, and the RIFF size is 0 until
  // Finish fills it in.
  const std::vector<std::uint8_t> header = BuildHeader(*file, 4, 0);
  if (!WriteBytes(file->fp, header.data(), header.size())) {
    // The empty format tells Finish that this file has no headers and AviStreamWrite that it
    // cannot take frames.
    file->format.clear();
    return kAviErrFileWrite;
  }
  // Chunks are appended at end, while moviStart marks the list type that index offsets count from.
  // A 40-byte format gives 224 and 220.
  file->end = header.size();
  file->moviStart = header.size() - 4;
  return kAviOk;
}

AviStatus AviStreamWrite(AviStream* stream, std::int32_t start, std::int32_t samples, const void* buffer,
                         std::int32_t bytes, unsigned, std::int32_t* samplesWritten, std::int32_t* bytesWritten) {
  if (samplesWritten) *samplesWritten = 0;
  if (bytesWritten) *bytesWritten = 0;
  if (!stream || start < 0 || samples != 1 || bytes < 0 || (bytes > 0 && !buffer)) return kAviErrBadParam;
  AviFile* file = stream->Target()->file;
  if (!file || !file->writing || !file->fp) return kAviErrUnsupported;
  if (file->format.empty()) return kAviErrBadFormat;
  if (static_cast<std::uint64_t>(start) < file->index.size()) return kAviErrBadParam;  // no overwriting
  // Positions the caller skipped: with 3 frames written, a start of 5 leaves a gap of 2.
  const std::uint64_t gap = static_cast<std::uint64_t>(start) - file->index.size();
  // Counts everything still to be written: empty chunks, this chunk with its padding, and the
  // whole index. With 3 frames, a gap of 2 and 100 bytes that is 16 + 108 + 96 + 8 = 228.
  const std::uint64_t need =
      gap * 8 + 8 + static_cast<std::uint64_t>(bytes) + (bytes & 1) + 16 * (file->index.size() + gap + 1) + 8;
  if (file->end + need > kMaxRiffBytes) return kAviErrFileWrite;
  // Otherwise the file already stands at end, where the previous chunk stopped, and needs no seek.
  if (file->failed) {
    if (std::fseek(file->fp, static_cast<long>(file->end), SEEK_SET) != 0) return kAviErrFileWrite;
    file->failed = false;
  }
  auto chunk = [&](const void* data, std::uint32_t n) {
    std::uint8_t head[8];
    const std::uint32_t id = kFourcc00db;
    std::memcpy(head, &id, 4);
    std::memcpy(head + 4, &n, 4);
    const std::uint8_t pad = 0;
    if (!WriteBytes(file->fp, head, 8) || !WriteBytes(file->fp, data, n) || ((n & 1) && !WriteBytes(file->fp, &pad, 1)))
      return false;
    // Index and end change only after head, data and padding are written, so they never describe a
    // partial chunk. A chunk of 5 bytes is recorded with size 5 and moves end by 14.
    file->index.push_back({file->end, n});
    file->end += 8 + n + (n & 1);
    return true;
  };
  // Skipped positions become empty chunks, so that a chunk's place in the index stays equal to its
  // frame number. AviStreamGetFrame returns null for them.
  for (std::uint64_t i = 0; i < gap; ++i)
    if (!chunk(nullptr, 0)) return kAviErrFileWrite;
  if (!chunk(buffer, static_cast<std::uint32_t>(bytes))) {
    // Whatever part of the chunk reached the file is overwritten by the next one.
    file->failed = true;
    return kAviErrFileWrite;
  }
  if (samplesWritten) *samplesWritten = 1;
  if (bytesWritten) *bytesWritten = bytes;
  return kAviOk;
}

}  // namespace lumarix::platform
