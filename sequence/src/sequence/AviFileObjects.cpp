/*
 * Wraps the AVI file services in two objects, one that writes a single video stream and one that
 * decodes the first video stream of a file. Both derive from a base that starts the services with
 * the first live object and stops them with the last, so handles are released in the derived
 * destructors, before the base one runs. The writer needs its format and rate set before it opens,
 * because opening hands the prepared header and format block to the stream. Frames then go to or
 * come from a current index that each successful transfer advances. Failures travel as negative
 * statuses, which one table turns into error codes.
 */
#include "sequence/AviFileObjects.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "YError.h"

namespace lumarix::sequence {

namespace p = lumarix::platform;

namespace {

// Process-wide use count of the AVI file services.
int useCount = 0;

}  // namespace

// Looks the status up in a table and falls back to 32767 for a negative status with no row. For
// example, kStatusShortBuffer (-20) sets error 1403. The trace is made even when no code results.
void MapAviStatus(int status, const char* function) {
  struct Row {
    int status;
    Y_ERRORS code;
  };
  static constexpr Row kTable[] = {
      {p::kAviErrClassNotRegistered, 1109},
      {p::kAviErrUnsupported, 1151},
      {p::kAviErrBadFormat, 1105},
      {p::kAviErrMemory, 1303},
      {p::kAviErrFileRead, 1103},
      {p::kAviErrFileOpen, 1102},
      {p::kAviErrNoCompressor, 1152},
      {p::kAviErrReadOnly, 1110},
      {p::kAviErrNoData, 1150},
      {kStatusInternal, 32767},
      {kStatusNotSupported, 1003},
      {kStatusPastEnd, 104},
      {kStatusBadType, 1418},
      {kStatusCancelled, 105},
      {kStatusBadMove, 1003},
      {kStatusNotOpened, 1102},
      {kStatusNoFrame, 1103},
      {kStatusWriteFailed, 1104},
      {kStatusFormatRefused, 1153},
      {kStatusShortBuffer, 1403},
      {p::kAviErrFileWrite, 1104},
  };
  Y_ERRORS code = 0;
  for (const Row& r : kTable)
    if (r.status == status) code = r.code;
  // Any other failure still fails: an unknown status never reads as success.
  if (code == 0 && status < 0) code = 32767;
  if (code != 0) YSetError(code);
  YTraceError(function);
}

// The zero answer doubles as the test for an unsupported type: HasFrameFormat in the sequence code
// relies on it before a file is made.
int FrameBitCount(Y_IMAGE_TYPES type) {
  switch (type) {
    case Y_IMAGE_BW1: return 1;
    case Y_IMAGE_BW8: return 8;
    case Y_IMAGE_C15:
    case Y_IMAGE_C16: return 16;
    case Y_IMAGE_C24: return 24;
    case Y_IMAGE_C24A: return 32;
    default: return 0;
  }
}

YAviFile::YAviFile(int flip) : flip_(flip) {
  // Only the change from 0 to 1 starts the services, and the matching change back to 0 stops them,
  // so the count must move in every constructor and destructor of the base.
  if (useCount == 0) p::AviFileInit();
  ++useCount;
}

YAviFile::~YAviFile() {
  if (useCount > 0 && --useCount == 0) p::AviFileExit();
}

// ---------------------------------------------------------------- writer

YAviWriter::YAviWriter(int flip) : YAviFile(flip) {
  // A writer with no further settings stores uncompressed video at dwRate / dwScale = 16 / 1 = 16
  // frames per second.
  header_.fccType = p::kFourccVids;
  header_.dwScale = 1;
  header_.dwRate = 16;
  options_.fccHandler = p::kFourccDib;
}

YAviWriter::~YAviWriter() { Release(); }

// Builds the format block (header, then colour entries or masks) and the frame size that
// WriteFrame checks against. Call it before opening, since OpenFile passes both header_ and
// format_ on. Width and height must be positive.
void YAviWriter::SetFormat(int width, int height, Y_IMAGE_TYPES type) {
  const int bits = FrameBitCount(type);
  // DIB rows are padded to whole 32-bit words: a 24-bit row 5 pixels wide has 120 bits, (120 + 31)
  // / 32 = 4 words, so 16 bytes.
  const std::size_t stride = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits) + 31) / 32 * 4;
  rows_ = height;
  frameBytes_ = stride * static_cast<std::size_t>(height);
  p::BitmapInfoHeader bih{};
  bih.biSize = sizeof bih;
  bih.biWidth = width;
  bih.biHeight = height;
  bih.biPlanes = 1;
  bih.biBitCount = static_cast<std::uint16_t>(bits);
  bih.biSizeImage = static_cast<std::uint32_t>(frameBytes_);
  std::vector<std::uint32_t> entries;
  switch (type) {
    case Y_IMAGE_BW1:
      bih.biClrUsed = 2;
      entries = {0x000000u, 0xFFFFFFu};
      break;
    case Y_IMAGE_BW8:
      bih.biClrUsed = 256;
      // Grey ramp with equal blue, green and red: entry 0x80 becomes 0x808080.
      for (std::uint32_t i = 0; i < 256; ++i) entries.push_back(i | i << 8 | i << 16);
      break;
    case Y_IMAGE_C16:
      // Bitfields mode stores three channel masks where a palette would be, here 5 bits red, 6
      // green and 5 blue.
      bih.biCompression = p::kBiBitfields;
      bih.biClrUsed = 3;
      entries = {0xF800u, 0x07E0u, 0x001Fu};
      break;
    default: break;
  }
  // Blocks without a palette end with one further zero entry. A palette is
  // the block's last part, with nothing after it: readers that take the
  // palette from the end of the block (as common decoders do) would
  // otherwise see every entry shifted by one.
  if (type != Y_IMAGE_BW1 && type != Y_IMAGE_BW8) entries.push_back(0);
  format_.assign(sizeof bih + 4 * entries.size(), 0);
  std::memcpy(format_.data(), &bih, sizeof bih);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Entries are written byte by byte, lowest first, so the block is little-endian whatever the
    // host order: 0xF800 becomes 00 F8 00 00.
    const std::uint32_t e = entries[i];
    for (int b = 0; b < 4; ++b)
      format_[sizeof bih + 4 * i + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(e >> (8 * b));
  }
  header_.dwSuggestedBufferSize = static_cast<std::uint32_t>(frameBytes_);
  header_.rcFrame = {0, 0, width, height};
}

void YAviWriter::SetRate(int numerator, int denominator) {
  header_.dwRate = static_cast<std::uint32_t>(numerator);
  header_.dwScale = static_cast<std::uint32_t>(denominator);
}

int YAviWriter::Open(const char* fileName) { return OpenFile(fileName, false, nullptr); }

int YAviWriter::OpenWithOptionsDialog(const char* fileName, HWND parent) { return OpenFile(fileName, true, parent); }

// Builds the chain file, stream, compressed stream, format. Each step needs the handle from the
// one before, and a failure releases what was already made, so the writer holds no handles after
// an error.
int YAviWriter::OpenFile(const char* fileName, bool dialog, HWND parent) {
  Release();
  int s = p::AviFileOpen(&file_, fileName, p::kOfCreate | p::kOfWrite, nullptr);
  if (s != 0) return s;
  s = p::AviFileCreateStream(file_, &stream_, &header_);
  if (s != 0) {
    Release();
    return s == p::kAviErrReadOnly ? s : kStatusNotOpened;
  }
  // The dialog fills options_ through optionsPtr_, so it has to run before those options are used
  // to make the compressed stream. A zero result means the user cancelled.
  if (dialog && p::AviSaveOptions(parent, 0, 1, &stream_, &optionsPtr_) == 0) {
    Release();
    return kStatusCancelled;
  }
  s = p::AviMakeCompressedStream(&compressed_, stream_, &options_, nullptr);
  if (s != 0) {
    Release();
    return s;
  }
  // The format must be set on the compressed stream before the first frame is written to it.
  s = p::AviStreamSetFormat(compressed_, 0, format_.data(), static_cast<std::int32_t>(format_.size()));
  if (s != 0) {
    Release();
    return s == p::kAviErrBadFormat ? kStatusFormatRefused : s;
  }
  return 0;
}

// Takes exactly frameBytes_ bytes from the buffer; a longer buffer is accepted and its tail
// ignored.
int YAviWriter::WriteFrame(Y_IMAGE_TYPES type, const unsigned char* buffer, std::size_t bytes) {
  if (type == Y_IMAGE_C16) return kStatusBadType;
  if (!buffer || bytes < frameBytes_) return kStatusShortBuffer;
  const unsigned char* frame = buffer;
  // Reverses the rows in a separate buffer, leaving the caller's pixels untouched. With 3 rows of
  // 16 bytes, source row 0 lands at offset 32 and row 2 at offset 0. The rows_ test also keeps the
  // division below from dividing by zero.
  if (flip_ == 1 && rows_ > 0) {
    flipped_.resize(frameBytes_);
    const std::size_t row = frameBytes_ / static_cast<std::size_t>(rows_);
    for (int i = 0; i < rows_; ++i)
      std::memcpy(flipped_.data() + static_cast<std::size_t>(rows_ - 1 - i) * row,
                  buffer + static_cast<std::size_t>(i) * row, row);
    frame = flipped_.data();
  }
  const int s =
      p::AviStreamWrite(compressed_, index_, 1, frame, static_cast<std::int32_t>(frameBytes_), 0, nullptr, nullptr);
  // The index advances after a failed write too, so the next frame goes to the following slot.
  ++index_;
  return s != 0 ? kStatusWriteFailed : 0;
}

// Moves forward only, and only once a frame was written. From index 3, a move by 2 makes 5 the
// next frame written. The sum is taken in 64 bits and capped so that it can't overflow int.
int YAviWriter::MoveBy(int n) {
  if (n < 1) return kStatusBadMove;
  if (index_ == 0) return kStatusNotSupported;
  index_ = static_cast<int>(std::min<std::int64_t>(std::int64_t{index_} + n, INT32_MAX));
  return index_;
}

int YAviWriter::MoveTo(int n) {
  if (n < index_) return kStatusBadMove;
  if (index_ == 0) return kStatusNotSupported;
  index_ = n;
  return index_;
}

// Releases in reverse order of creation and nulls the handles, so repeated calls do nothing more.
void YAviWriter::Release() {
  if (compressed_) p::AviStreamRelease(compressed_);
  if (stream_) p::AviStreamRelease(stream_);
  if (file_) p::AviFileRelease(file_);
  compressed_ = nullptr;
  stream_ = nullptr;
  file_ = nullptr;
}

// Drops the format block as well, so SetFormat has to be called again before this writer is
// reopened.
int YAviWriter::Close() {
  format_.clear();
  format_.shrink_to_fit();
  Release();
  return 0;
}

// ---------------------------------------------------------------- reader

YAviReader::YAviReader(int flip) : YAviFile(flip) {}

YAviReader::~YAviReader() { Close(); }

int YAviReader::Open(const char* fileName) {
  int s = p::AviFileOpen(&file_, fileName, p::kOfShareDenyWrite, nullptr);
  if (s != 0) return s;
  s = p::AviFileGetStream(file_, &stream_, p::kFourccVids, 0);
  if (s != 0) {
    p::AviFileRelease(file_);
    file_ = nullptr;
    return s;
  }
  p::AviStreamInfoGet(stream_, &header_, sizeof header_);
  length_ = p::AviStreamLength(stream_);
  decoder_ = p::AviStreamGetFrameOpen(stream_, nullptr);
  if (!decoder_) {
    Close();
    return kStatusNotOpened;
  }
  return 0;
}

// Reads the type and size from the bitmap header at the start of the decoded frame, not from the
// stream header, and leaves position_ alone. A negative height marks top-down rows and is returned
// as a positive number.
Y_IMAGE_TYPES YAviReader::FirstFrame(int& width, int& height) {
  width = height = 0;
  const void* frame = decoder_ ? p::AviStreamGetFrame(decoder_, 0) : nullptr;
  if (!frame) return static_cast<Y_IMAGE_TYPES>(-1);
  p::BitmapInfoHeader bih;
  std::memcpy(&bih, frame, sizeof bih);
  width = bih.biWidth;
  height = bih.biHeight < 0 ? -bih.biHeight : bih.biHeight;
  switch (bih.biBitCount) {
    case 1: return Y_IMAGE_BW1;
    case 8: return Y_IMAGE_BW8;
    case 16: return Y_IMAGE_C15;
    case 24: return Y_IMAGE_C24;
    case 32: return Y_IMAGE_C24A;
    default: return static_cast<Y_IMAGE_TYPES>(-1);
  }
}

int YAviReader::ReadFrame(Y_IMAGE_TYPES type, unsigned char* buffer, std::size_t bytes) {
  if (type == Y_IMAGE_C16) return kStatusNotSupported;
  if (position_ >= length_) return kStatusPastEnd;
  const auto* frame = static_cast<const unsigned char*>(decoder_ ? p::AviStreamGetFrame(decoder_, position_) : nullptr);
  if (!frame || !buffer) return kStatusNoFrame;
  const std::int64_t frameBytes = p::AviStreamGetFrameBytes(decoder_);
  p::BitmapInfoHeader bih;
  std::memcpy(&bih, frame, sizeof bih);
  std::int64_t offset = std::int64_t{bih.biSize} + 4 * std::int64_t{bih.biClrUsed};
  if (header_.fccHandler == p::kFourccDib && bih.biClrUsed <= 256) offset += 4;
  if (offset > frameBytes || bih.biHeight == 0) return kStatusNoFrame;
  // Copies stay inside both the decoded frame and the destination.
  const std::int64_t available = frameBytes - offset;
  const std::int64_t size = std::min<std::int64_t>(bih.biSizeImage, available);
  const unsigned char* pixels = frame + offset;
  // Capped before the signed cast: a caller passing the largest size_t would otherwise get a room
  // of -1.
  const std::int64_t room = static_cast<std::int64_t>(std::min<std::size_t>(bytes, INT64_MAX));
  if (flip_ == 1) {
    const std::int64_t rows = bih.biHeight < 0 ? -std::int64_t{bih.biHeight} : bih.biHeight;
    const std::int64_t row = std::int64_t{bih.biSizeImage} / rows;
    for (std::int64_t i = 0; i < rows; ++i) {
      const std::int64_t from = i * row, to = (rows - 1 - i) * row;
      // Rows that would leave the source or the destination are skipped one by one, so a short
      // buffer still receives the rows that fit.
      if (from + row > size || to + row > room) continue;
      std::memcpy(buffer + to, pixels + from, static_cast<std::size_t>(row));
    }
  } else {
    std::memcpy(buffer, pixels, static_cast<std::size_t>(std::min(size, room)));
  }
  // Reached only after a copy; the failures above leave the position, so a retry reads the same
  // frame.
  ++position_;
  return 0;
}

int YAviReader::MoveBy(int n) {
  // Clamped at zero and INT32_MAX, not at the length: position 2 moved by -5 gives 0, while a move
  // past the end is reported by the next ReadFrame.
  position_ = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{position_} + n, 0, INT32_MAX));
  return position_;
}

int YAviReader::MoveTo(int n) {
  position_ = n;
  return position_;
}

int YAviReader::Close() {
  // The decoder was opened on the stream and the stream came from the file, so they are let go in
  // that order.
  if (decoder_) p::AviStreamGetFrameClose(decoder_);
  if (stream_) p::AviStreamRelease(stream_);
  if (file_) p::AviFileRelease(file_);
  decoder_ = nullptr;
  stream_ = nullptr;
  file_ = nullptr;
  return 0;
}

}  // namespace lumarix::sequence
