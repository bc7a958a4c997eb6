// The JPEG library's source, destination and error managers over the stream
// seam. The error manager's fatal-error method long-jumps back to the jump
// point that the reader or writer set before creating the codec object.
#pragma once
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "files/YStream_internal.h"

namespace lumarix::files {

constexpr std::size_t kJpegBufferSize = 4096;

struct JpegErrorManager {
  jpeg_error_mgr pub;  // must stay first: the library only knows this part
  std::jmp_buf jump;
};

// Fills `manager` with the standard methods and the long-jumping fatal exit;
// returns the library's view of it.
jpeg_error_mgr* UseJpegErrorManager(JpegErrorManager* manager);

// Stdio-style data source and destination over a Stream (4096-byte buffers).
void UseStreamSource(j_decompress_ptr cinfo, Stream* stream);
// True once the source ran out before the end-of-image marker and handed the
// decoder a made-up one: the rows decoded after that are filler, not data.
bool StreamSourceRanOut(j_decompress_ptr cinfo);
void UseStreamDestination(j_compress_ptr cinfo, Stream* stream);

}  // namespace lumarix::files
