// Objects behind the AVI file services: reference-counted files, streams and
// frame decoders.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Avi.h"

namespace lumarix::platform {

struct AviObject {
  std::uint32_t refs = 1;
  virtual ~AviObject() = default;
  std::uint32_t Release() {
    const std::uint32_t left = --refs;
    if (left == 0) delete this;
    return left;
  }
};

// Where one frame's bytes lie in a file being read (size 0: an empty frame).
struct AviChunkRef {
  std::uint64_t offset;
  std::uint32_t size;
};

struct AviFile : AviObject {
  bool writing = false;
  std::FILE* fp = nullptr;
  std::string path;
  bool existed = false;  // writing: the path named a file before it was opened
  // Writing.
  AviStream* stream = nullptr;       // the one stream (not a reference)
  std::vector<std::uint8_t> format;  // set on the stream
  AviStreamInfo info{};              // the stream header given at creation
  std::uint32_t handler = 0;         // compressor handler written in the header
  std::uint32_t suggestedBuffer = 0;
  std::uint64_t moviStart = 0;     // file offset of the 'movi' list type
  std::uint64_t end = 0;           // file offset of the next chunk
  std::vector<AviChunkRef> index;  // frames written
  bool failed = false;             // the last write failed: seek back to `end` first
  // Reading.
  std::uint64_t fileSize = 0;
  struct StreamHeader {
    AviStreamInfo info{};
    std::vector<std::uint8_t> format;
    std::vector<AviChunkRef> frames;
  };
  std::vector<StreamHeader> streams;

  ~AviFile() override;
  void Finish();
};

struct AviStream : AviObject {
  AviFile* file = nullptr;      // one reference held
  AviStream* source = nullptr;  // compressed stream: the stream it feeds (one reference)
  int number = 0;               // stream number in a file being read
  ~AviStream() override;
  AviStream* Target() { return source ? source : this; }
};

}  // namespace lumarix::platform
