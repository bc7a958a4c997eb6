// The file objects behind a sequence: a writer that creates one video
// stream and a reader that decodes the first video stream, over the AVI
// file services. Every operation answers an int status: 0 or positive for
// success, negative for failure (an AVI status or one of the k* below).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Avi.h"
#include "YTypes.h"

namespace lumarix::sequence {

inline constexpr int kStatusInternal = -1;
inline constexpr int kStatusNotSupported = -4;  // operation of the other direction
inline constexpr int kStatusPastEnd = -5;       // position at or beyond the last frame
inline constexpr int kStatusBadType = -10;      // a type the writer cannot store
inline constexpr int kStatusCancelled = -13;    // options dialog cancelled
inline constexpr int kStatusBadMove = -14;
inline constexpr int kStatusNotOpened = -15;  // file or stream not made or opened
inline constexpr int kStatusNoFrame = -17;    // no frame decoded
inline constexpr int kStatusWriteFailed = -18;
inline constexpr int kStatusFormatRefused = -19;  // the compressor refuses the format
inline constexpr int kStatusShortBuffer = -20;    // a buffer smaller than one frame

// Sets the error code of `status` and traces `function`.
void MapAviStatus(int status, const char* function);

// Bits per pixel of a frame of `type`, 0 for types without a frame format.
int FrameBitCount(Y_IMAGE_TYPES type);

class YAviFile {
 public:
  explicit YAviFile(int flip);
  virtual ~YAviFile();
  YAviFile(const YAviFile&) = delete;
  YAviFile& operator=(const YAviFile&) = delete;

  // A buffer of `bytes` bytes; `type` says which image it belongs to (-1:
  // a raw frame buffer).
  virtual int ReadFrame(Y_IMAGE_TYPES type, unsigned char* buffer, std::size_t bytes) { return kStatusNotSupported; }
  virtual int WriteFrame(Y_IMAGE_TYPES type, const unsigned char* buffer, std::size_t bytes) {
    return kStatusNotSupported;
  }
  virtual int Close() { return 0; }
  virtual int MoveBy(int n) { return kStatusNotSupported; }
  virtual int MoveTo(int n) { return kStatusNotSupported; }

  void SetFlipImage(int flip) { flip_ = flip; }

 protected:
  int flip_;
};

class YAviWriter final : public YAviFile {
 public:
  explicit YAviWriter(int flip);
  ~YAviWriter() override;

  void SetFormat(int width, int height, Y_IMAGE_TYPES type);
  void SetRate(int numerator, int denominator);
  void SetKeyFrameEvery(int frames) { options_.dwKeyFrameEvery = static_cast<std::uint32_t>(frames); }
  void SetBytesPerSecond(int bytes) { options_.dwBytesPerSecond = static_cast<std::uint32_t>(bytes); }
  void SetQuality(int quality) { options_.dwQuality = static_cast<std::uint32_t>(quality); }
  void SetCodec(std::uint32_t fourcc) { options_.fccHandler = fourcc; }
  int Open(const char* fileName);
  int OpenWithOptionsDialog(const char* fileName, HWND parent);

  int WriteFrame(Y_IMAGE_TYPES type, const unsigned char* buffer, std::size_t bytes) override;
  int Close() override;
  int MoveBy(int n) override;
  int MoveTo(int n) override;

 private:
  int OpenFile(const char* fileName, bool dialog, HWND parent);
  void Release();

  platform::AviFile* file_ = nullptr;
  platform::AviStream* stream_ = nullptr;
  platform::AviStream* compressed_ = nullptr;
  std::vector<std::uint8_t> format_;
  platform::AviStreamInfo header_{};
  platform::AviCompressOptions options_{};
  platform::AviCompressOptions* optionsPtr_ = &options_;
  int index_ = 0;
  int rows_ = 0;
  std::size_t frameBytes_ = 0;
  std::vector<unsigned char> flipped_;  // the frame with its rows reversed
};

class YAviReader final : public YAviFile {
 public:
  explicit YAviReader(int flip);
  ~YAviReader() override;

  int Open(const char* fileName);
  const platform::AviStreamInfo& Header() const { return header_; }
  int Length() const { return length_; }
  // Decodes frame 0: its type (-1 when none or not an image type), and its
  // width and height (0 when no frame decodes).
  Y_IMAGE_TYPES FirstFrame(int& width, int& height);

  int ReadFrame(Y_IMAGE_TYPES type, unsigned char* buffer, std::size_t bytes) override;
  int Close() override;
  int MoveBy(int n) override;
  int MoveTo(int n) override;

 private:
  platform::AviFile* file_ = nullptr;
  platform::AviStream* stream_ = nullptr;
  platform::AviFrameDecoder* decoder_ = nullptr;
  platform::AviStreamInfo header_{};
  int position_ = 0;
  int length_ = 0;
};

}  // namespace lumarix::sequence
