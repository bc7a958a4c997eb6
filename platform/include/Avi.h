// AVI file services stand-in: a small RIFF AVI reader and writer with the
// shape of the operating system's AVI file library (files, streams,
// compressed streams, frame decoders, reference counts and HRESULT-style
// statuses). Only uncompressed device-independent bitmaps are handled: the
// "DIB " compressor (or none) writes frames as they are, every other
// compressor is missing; the decoder reads BI_RGB (1, 4, 8, 16, 24, 32 bits)
// and BI_BITFIELDS (16, 32 bits) frames. The compression-options dialog is a
// hook a front-end installs.
//
// Files are read as hostile: every size, offset and count is checked against
// the file before anything is allocated or copied.
#pragma once
#include <cstdint>
#include <functional>

#include "Gdi.h"

#ifndef LUMARIX_HWND_DEFINED
#define LUMARIX_HWND_DEFINED
struct YWindow;
using HWND = YWindow*;  // a parent window; all bits set means none
#endif

namespace lumarix::platform {

using AviStatus = std::int32_t;

// Statuses (negative: failure).
inline constexpr AviStatus kAviOk = 0;
inline constexpr AviStatus kAviErrClassNotRegistered = static_cast<AviStatus>(0x80040154u);
inline constexpr AviStatus kAviErrUnsupported = static_cast<AviStatus>(0x80044065u);
inline constexpr AviStatus kAviErrBadFormat = static_cast<AviStatus>(0x80044066u);
inline constexpr AviStatus kAviErrMemory = static_cast<AviStatus>(0x80044067u);
inline constexpr AviStatus kAviErrBadParam = static_cast<AviStatus>(0x8004406Au);
inline constexpr AviStatus kAviErrFileRead = static_cast<AviStatus>(0x8004406Du);
inline constexpr AviStatus kAviErrFileWrite = static_cast<AviStatus>(0x8004406Eu);
inline constexpr AviStatus kAviErrFileOpen = static_cast<AviStatus>(0x8004406Fu);
inline constexpr AviStatus kAviErrNoCompressor = static_cast<AviStatus>(0x80044071u);
inline constexpr AviStatus kAviErrReadOnly = static_cast<AviStatus>(0x80044072u);
inline constexpr AviStatus kAviErrNoData = static_cast<AviStatus>(0x80044073u);

// Open modes.
inline constexpr unsigned kOfRead = 0x0000;
inline constexpr unsigned kOfWrite = 0x0001;
inline constexpr unsigned kOfShareDenyWrite = 0x0020;
inline constexpr unsigned kOfCreate = 0x1000;

// Four-character code, first character in the lowest byte.
constexpr std::uint32_t MakeFourcc(char a, char b, char c, char d) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}
inline constexpr std::uint32_t kFourccVids = MakeFourcc('v', 'i', 'd', 's');
inline constexpr std::uint32_t kFourccDib = MakeFourcc('D', 'I', 'B', ' ');

struct AviRect {
  std::int32_t left, top, right, bottom;
};

struct AviStreamInfo {
  std::uint32_t fccType;
  std::uint32_t fccHandler;
  std::uint32_t dwFlags;
  std::uint32_t dwCaps;
  std::uint16_t wPriority;
  std::uint16_t wLanguage;
  std::uint32_t dwScale;
  std::uint32_t dwRate;
  std::uint32_t dwStart;
  std::uint32_t dwLength;
  std::uint32_t dwInitialFrames;
  std::uint32_t dwSuggestedBufferSize;
  std::uint32_t dwQuality;
  std::uint32_t dwSampleSize;
  AviRect rcFrame;
  std::uint32_t dwEditCount;
  std::uint32_t dwFormatChangeCount;
  char szName[64];
};

struct AviCompressOptions {
  std::uint32_t fccType;
  std::uint32_t fccHandler;
  std::uint32_t dwKeyFrameEvery;
  std::uint32_t dwQuality;
  std::uint32_t dwBytesPerSecond;
  std::uint32_t dwFlags;
  void* lpFormat;
  std::uint32_t cbFormat;
  void* lpParms;
  std::uint32_t cbParms;
  std::uint32_t dwInterleaveEvery;
};

// The header of a device-independent bitmap, as stored in files.
using BitmapInfoHeader = ::BITMAPINFOHEADER;
static_assert(sizeof(BitmapInfoHeader) == 40);
inline constexpr std::uint32_t kBiRgb = 0;
inline constexpr std::uint32_t kBiBitfields = 3;

struct AviFile;
struct AviStream;
struct AviFrameDecoder;

// Library use count: the services expect one Init before use and one Exit
// per Init. The count is visible for tests.
void AviFileInit();
void AviFileExit();
int AviFileInitCount();

// Opens `name`: with kOfCreate a new file is made when its stream gets a
// format (until then an existing file is left as it was), otherwise an
// existing file is parsed.
AviStatus AviFileOpen(AviFile** file, const char* name, unsigned mode, const void* handler);
std::uint32_t AviFileRelease(AviFile* file);
// Writing: one video stream per file.
AviStatus AviFileCreateStream(AviFile* file, AviStream** stream, const AviStreamInfo* info);
// Reading: the index-th stream of the given type (0: any type).
AviStatus AviFileGetStream(AviFile* file, AviStream** stream, std::uint32_t type, std::int32_t index);

// Compression options: the hook stands in for the dialog. It gets the parent
// window and the options to edit and answers whether the user confirmed.
// Without a hook the options are confirmed as they stand.
using AviSaveOptionsHook = std::function<bool(HWND parent, AviCompressOptions& options)>;
void SetAviSaveOptionsHook(AviSaveOptionsHook hook);
// Returns non-zero when confirmed (the options filled in), zero when cancelled.
std::intptr_t AviSaveOptions(HWND parent, unsigned flags, int streams, AviStream** stream,
                             AviCompressOptions** options);

AviStatus AviMakeCompressedStream(AviStream** compressed, AviStream* source, const AviCompressOptions* options,
                                  const void* handlerClass);
AviStatus AviStreamSetFormat(AviStream* stream, std::int32_t position, const void* format, std::int32_t bytes);
// Writes one sample at `start` (frames skipped up to it are left empty).
AviStatus AviStreamWrite(AviStream* stream, std::int32_t start, std::int32_t samples, const void* buffer,
                         std::int32_t bytes, unsigned flags, std::int32_t* samplesWritten, std::int32_t* bytesWritten);
std::uint32_t AviStreamRelease(AviStream* stream);
AviStatus AviStreamInfoGet(AviStream* stream, AviStreamInfo* info, std::int32_t bytes);
std::int32_t AviStreamLength(AviStream* stream);

// Frame decoder. A decoded frame is a packed bitmap owned by the decoder,
// valid until its next call: a 40-byte header (bottom-up, positive height,
// biSizeImage and biClrUsed filled in), biClrUsed colour entries, one more
// 4-byte entry when the stream's handler is "DIB " and biClrUsed <= 256,
// then the pixels. Null when the stream holds no frame format it can decode.
AviFrameDecoder* AviStreamGetFrameOpen(AviStream* stream, const BitmapInfoHeader* wanted);
const void* AviStreamGetFrame(AviFrameDecoder* decoder, std::int32_t position);
// Bytes of the frame the last AviStreamGetFrame returned (0 when none).
std::int64_t AviStreamGetFrameBytes(AviFrameDecoder* decoder);
AviStatus AviStreamGetFrameClose(AviFrameDecoder* decoder);

}  // namespace lumarix::platform
