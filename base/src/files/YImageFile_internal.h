// The format code behind YLoadImage and YSaveImage, written against a small
// description of the destination or source, so it can be driven by the
// region classes, by tests and by the fuzzers alike.
#pragma once
#include <cstdint>

#include "YError.h"
#include "files/YStream_internal.h"

class YGenericROI;

namespace lumarix::files {

// A refusal inside the reader or writer: sets the code and answers false;
// the entry point raises the trace.
inline bool Fail(Y_ERRORS code) {
  YSetError(code);
  return false;
}

// The pixel types the reader and writer serve, with what each can hold.
enum class PixelKind { BW1, BW8, BW16, C15, C16, C24 };

struct KindInfo {
  int planes;         // 1 grey, 3 colour
  int componentBits;  // 1, 8, 16; 5 for C15 and C16 (their blue and red)
  int bitsPerPixel;   // 1, 8, 16, 16, 16, 24
};
KindInfo InfoOf(PixelKind kind);
// Bytes that hold the pixels of one row (without any padding).
std::int64_t RowBytes(PixelKind kind, std::int64_t width);

enum class UnitId { None, Inch, Cm, Metre };
enum class TextField { Title, Comment, Date, Author };

// What the reader needs of its destination: the generic operations of an
// image or region. Operations that fail set the error code themselves.
class LoadTarget {
 public:
  explicit LoadTarget(PixelKind kind) : kind_(kind) {}
  virtual ~LoadTarget() = default;
  PixelKind Kind() const { return kind_; }
  virtual bool IsRoi() = 0;
  virtual int Width() = 0;
  virtual int Height() = 0;
  virtual void SetSize(int width, int height) = 0;
  virtual std::int64_t RowPitch() = 0;
  virtual unsigned char* Origin() = 0;  // pixel (0, 0), null without memory
  virtual void SetResolution(float x, float y, UnitId unit) = 0;
  virtual void SetText(TextField field, const char* text) = 0;  // null clears

  // Decoding aside without a copy: a fresh image of the target's kind and
  // the given size (its pixel (0, 0) and row pitch; null when the target
  // cannot have one), then, once the target has been prepared at that size,
  // the fresh pixels swapped in (false: the caller copies them instead).
  virtual unsigned char* FreshImage(int /*width*/, int /*height*/, std::int64_t& /*pitch*/) { return nullptr; }
  virtual bool SwapInFresh() { return false; }

 private:
  PixelKind kind_;
};

// Recognises the format by content and reads the image into `target`.
// Leaves the outcome in the error code (no trace); `fileType` as documented
// for YLoadImage.
void ReadImage(Stream& stream, LoadTarget& target, short& fileType);

// How the writer expresses a source's resolution unit.
enum class SourceUnit { None, Inch, Other };

struct SaveSource {
  PixelKind kind = PixelKind::BW8;
  int width = 0;
  int height = 0;
  std::int64_t rowPitch = 0;
  const unsigned char* origin = nullptr;
  float resolutionX = 1.0f;
  float resolutionY = 1.0f;
  SourceUnit unit = SourceUnit::None;
  // Factors from the unit to metres and to centimetres; the conversions
  // are done in float, as the units compute them.
  float unitToMetre = 1.0f;
  float unitToCentimetre = 100.0f;
  const char* title = nullptr;
  const char* author = nullptr;
  const char* date = nullptr;
  const char* comment = nullptr;
};

// The type a save will write: resolves type 12 by the path's extension and
// refuses what the pixel type cannot write. Returns the type, or -1 with the
// refusal code set.
int ResolveSaveType(PixelKind kind, const char* path, int type);

// Writes `source` as `type` (already resolved). Leaves the outcome in the
// error code (no trace).
void WriteImage(Stream& stream, const SaveSource& source, int type);

// The three writer settings.
unsigned JpegQuality();
unsigned char TiffThreshold();
unsigned TiffStripSize();

// YLoadImage over an open stream instead of a path (tests and fuzzers):
// the same checks, codes and trace.
short LoadFromStream(Stream& stream, YGenericROI* dst, PixelKind kind, short& fileType, const char* trace);

// Largest destination the reader will allocate, in bytes, by default.
constexpr std::int64_t kMaxImageBytes = std::int64_t{1} << 30;
constexpr std::int64_t kMaxSide = std::int64_t{1} << 24;

// The largest destination the reader allocates now (kMaxImageBytes unless
// changed). The fuzzers lower it: an arithmetic-coded JPEG of a hundred
// bytes can rightly declare a frame of hundreds of megapixels, and decoding
// such frames would only slow them down.
std::int64_t ReadLimitBytes();
void SetReadLimitBytes(std::int64_t bytes);

}  // namespace lumarix::files
