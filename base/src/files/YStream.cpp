/*
 * Implements the stream operations over a stdio file and over memory. FileStream passes each call
 * to its C library counterpart, while MemoryStream imitates the same results on a byte range with
 * one position shared by reads, writes and seeks. A MemoryStream is fixed at construction as
 * read-only or writable, and its error flag, once set, stays set.
 */
#include "files/YStream_internal.h"

#include <algorithm>
#include <cstring>

namespace lumarix::files {

// Measures by seeking to the end and back. Failing to return also gives -1, because the position
// is then no longer the caller's.
std::int64_t Stream::Size() {
  std::int64_t here = Tell();
  if (here < 0 || Seek(0, SEEK_END) != 0) return -1;
  std::int64_t end = Tell();
  if (Seek(here, SEEK_SET) != 0) return -1;
  return end;
}

std::size_t FileStream::Read(void* buffer, std::size_t size, std::size_t count) {
  return std::fread(buffer, size, count, file_);
}
std::size_t FileStream::Write(const void* buffer, std::size_t size, std::size_t count) {
  return std::fwrite(buffer, size, count, file_);
}
int FileStream::Seek(std::int64_t offset, int origin) {
  return fseeko(file_, static_cast<off_t>(offset), origin) == 0 ? 0 : -1;
}
std::int64_t FileStream::Tell() { return static_cast<std::int64_t>(ftello(file_)); }
// Returns the low eight bits, as they were written: 300 gives 44.
int FileStream::PutByte(int byte) { return std::putc(byte, file_) == EOF ? -1 : byte & 0xFF; }
int FileStream::Flush() { return std::fflush(file_); }
int FileStream::Error() { return std::ferror(file_); }

MemoryStream::MemoryStream(const void* data, std::size_t size)
    : in_(static_cast<const unsigned char*>(data)), size_(size) {}
MemoryStream::MemoryStream(std::size_t writeLimit) : writable_(true), limit_(writeLimit) {}

std::size_t MemoryStream::Read(void* buffer, std::size_t size, std::size_t count) {
  if (size == 0 || count == 0) return 0;
  const unsigned char* base = writable_ ? out_.data() : in_;
  std::size_t length = writable_ ? out_.size() : size_;
  // A read-only stream may be positioned past its end; the subtraction would then wrap, so nothing
  // is available.
  std::size_t avail = pos_ < length ? length - pos_ : 0;
  // With 10 bytes left, three items of 4 return 2 but advance the position by all 10.
  std::size_t items = std::min(count, avail / size);
  // Like fread, a partial last item is consumed too.
  std::size_t consumed = std::min(count * size, avail);
  if (consumed) std::memcpy(buffer, base + pos_, consumed);
  pos_ += consumed;
  return items;
}

std::size_t MemoryStream::Write(const void* buffer, std::size_t size, std::size_t count) {
  if (!writable_) {
    error_ = true;
    return 0;
  }
  if (size == 0 || count == 0) return 0;
  std::size_t room = pos_ < limit_ ? limit_ - pos_ : 0;
  // Only whole items that fit under the limit are stored. With a limit of 10 and position 8, four
  // single bytes store 2 and set the error flag.
  std::size_t items = std::min(count, room / size);
  std::size_t bytes = items * size;
  if (items < count) error_ = true;
  // Grows only when the write passes the end, so rewriting earlier bytes keeps what follows them.
  if (pos_ + bytes > out_.size()) out_.resize(pos_ + bytes);
  if (bytes) std::memcpy(out_.data() + pos_, buffer, bytes);
  pos_ += bytes;
  return items;
}

int MemoryStream::Seek(std::int64_t offset, int origin) {
  std::int64_t length = static_cast<std::int64_t>(writable_ ? out_.size() : size_);
  std::int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? static_cast<std::int64_t>(pos_) : length;
  if (origin < 0 || origin > 2) return -1;
  std::int64_t target = base + offset;
  if (target < 0) return -1;
  // Seeking past the end of a writable stream fills the gap with zeros at once, up to the limit. A
  // read-only stream just moves, and later reads return 0.
  if (writable_ && static_cast<std::uint64_t>(target) > out_.size()) {
    if (static_cast<std::uint64_t>(target) > limit_) return -1;
    out_.resize(static_cast<std::size_t>(target), 0);
  }
  pos_ = static_cast<std::size_t>(target);
  return 0;
}

std::int64_t MemoryStream::Tell() { return static_cast<std::int64_t>(pos_); }

int MemoryStream::PutByte(int byte) {
  unsigned char b = static_cast<unsigned char>(byte);
  return Write(&b, 1, 1) == 1 ? b : -1;
}

int MemoryStream::Flush() { return error_ ? -1 : 0; }
int MemoryStream::Error() { return error_ ? 1 : 0; }

}  // namespace lumarix::files
