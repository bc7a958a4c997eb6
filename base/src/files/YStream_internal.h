// The stream seam: every read, write, seek, position query, byte output,
// flush and error query of the image-file reader and writer (and of the JPEG
// source and destination managers) goes through a Stream. Opening and closing
// files stays with the reader and writer. FileStream works on the FILE* they
// opened; MemoryStream serves tests and the fuzzers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace lumarix::files {

class Stream {
 public:
  virtual ~Stream() = default;
  // fread/fwrite semantics: the number of whole items transferred.
  virtual std::size_t Read(void* buffer, std::size_t size, std::size_t count) = 0;
  virtual std::size_t Write(const void* buffer, std::size_t size, std::size_t count) = 0;
  // fseek semantics, origins 0 start, 1 current, 2 end; non-zero on failure.
  virtual int Seek(std::int64_t offset, int origin) = 0;
  // ftell semantics: the current offset, -1 on failure.
  virtual std::int64_t Tell() = 0;
  // putc semantics: the byte written, -1 on failure.
  virtual int PutByte(int byte) = 0;
  virtual int Flush() = 0;
  // Non-zero when the stream's error indicator is set.
  virtual int Error() = 0;

  // Total length in bytes (the position is kept), -1 when unknown. Readers
  // bound every size they take from a file by it.
  std::int64_t Size();
};

class FileStream final : public Stream {
 public:
  explicit FileStream(std::FILE* file) : file_(file) {}
  std::size_t Read(void* buffer, std::size_t size, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t size, std::size_t count) override;
  int Seek(std::int64_t offset, int origin) override;
  std::int64_t Tell() override;
  int PutByte(int byte) override;
  int Flush() override;
  int Error() override;

 private:
  std::FILE* file_;
};

// Reads from a caller's bytes (kept alive by the caller), or, when built
// without bytes, writes into a growing buffer. A write limit simulates a
// full disk.
class MemoryStream final : public Stream {
 public:
  MemoryStream(const void* data, std::size_t size);
  explicit MemoryStream(std::size_t writeLimit = SIZE_MAX);
  std::size_t Read(void* buffer, std::size_t size, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t size, std::size_t count) override;
  int Seek(std::int64_t offset, int origin) override;
  std::int64_t Tell() override;
  int PutByte(int byte) override;
  int Flush() override;
  int Error() override;
  const std::vector<unsigned char>& Bytes() const { return out_; }

 private:
  const unsigned char* in_ = nullptr;
  std::size_t size_ = 0;
  std::vector<unsigned char> out_;
  bool writable_ = false;
  std::size_t limit_ = SIZE_MAX;
  std::size_t pos_ = 0;
  bool error_ = false;
};

}  // namespace lumarix::files
