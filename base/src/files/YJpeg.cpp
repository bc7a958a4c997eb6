/*
 * Connects the JPEG library to a Stream in both directions, moving data through 4096-byte buffers.
 * UseStreamSource and UseStreamDestination install callbacks on a codec object, and the library
 * then calls them as it needs bytes or room. Each callback casts the library's pointer back to the
 * larger manager struct that holds the stream. Fatal errors, including failed writes, leave
 * through ErrorExit, so the error manager and its jump point must be ready before either is
 * called.
 */
#include "files/YJpeg_internal.h"

#include <jerror.h>

namespace lumarix::files {
namespace {

struct SourceManager {
  // Must stay first: the callbacks cast the library's jpeg_source_mgr pointer straight to
  // SourceManager.
  jpeg_source_mgr pub;
  Stream* stream;
  JOCTET* buffer;
  boolean startOfFile;
  bool ranOut;
};

struct DestinationManager {
  jpeg_destination_mgr pub;
  Stream* stream;
  JOCTET* buffer;
};

void ErrorExit(j_common_ptr cinfo) {
  // The jump buffer sits right after the library's error fields.
  auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->output_message)(cinfo);
  // Frees the codec's pools, and with them the managers and buffers allocated here. The jump runs
  // no destructors, so no object that needs one may be live in the frames it crosses.
  jpeg_destroy(cinfo);
  std::longjmp(manager->jump, 1);
}

void InitSource(j_decompress_ptr cinfo) { reinterpret_cast<SourceManager*>(cinfo->src)->startOfFile = TRUE; }

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
  std::size_t n = src->stream->Read(src->buffer, 1, kJpegBufferSize);
  if (n == 0) {
    // An entirely empty stream is fatal, since there is no image to complete; ERREXIT does not
    // return.
    if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // Premature end of data: warn and hand the decoder an end-of-image
    // marker, so it completes the remaining rows.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->ranOut = true;
    src->buffer[0] = static_cast<JOCTET>(0xFF);
    src->buffer[1] = static_cast<JOCTET>(JPEG_EOI);
    n = 2;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = n;
  src->startOfFile = FALSE;
  return TRUE;
}

// Skipping 5000 bytes with 1000 buffered leaves 4000 after a refill of 4096, so 96 stay buffered.
// Past the end, each refill supplies the two marker bytes, so the loop still finishes.
void SkipInputData(j_decompress_ptr cinfo, long count) {
  auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
  if (count <= 0) return;
  while (count > static_cast<long>(src->pub.bytes_in_buffer)) {
    count -= static_cast<long>(src->pub.bytes_in_buffer);
    (void)(*src->pub.fill_input_buffer)(cinfo);
  }
  src->pub.next_input_byte += count;
  src->pub.bytes_in_buffer -= static_cast<std::size_t>(count);
}

void TermSource(j_decompress_ptr) {}

void InitDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<DestinationManager*>(cinfo->dest);
  // Image-pool memory goes when the image ends, so each image gets a new buffer here.
  dest->buffer = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kJpegBufferSize));
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kJpegBufferSize;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<DestinationManager*>(cinfo->dest);
  // Writes the whole buffer without consulting free_in_buffer, because the library calls this only
  // when the buffer is full.
  if (dest->stream->Write(dest->buffer, 1, kJpegBufferSize) != kJpegBufferSize) ERREXIT(cinfo, JERR_FILE_WRITE);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kJpegBufferSize;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<DestinationManager*>(cinfo->dest);
  // With 3000 bytes still free, the last 1096 are written.
  std::size_t count = kJpegBufferSize - dest->pub.free_in_buffer;
  if (count > 0 && dest->stream->Write(dest->buffer, 1, count) != count) ERREXIT(cinfo, JERR_FILE_WRITE);
  dest->stream->Flush();
  // Bytes held back by stdio may fail only at the flush, so the error flag is checked after it.
  if (dest->stream->Error()) ERREXIT(cinfo, JERR_FILE_WRITE);
}

}  // namespace

jpeg_error_mgr* UseJpegErrorManager(JpegErrorManager* manager) {
  jpeg_error_mgr* err = jpeg_std_error(&manager->pub);
  err->error_exit = ErrorExit;
  return err;
}

void UseStreamSource(j_decompress_ptr cinfo, Stream* stream) {
  // A later call on the same codec object reuses this manager, so an existing src must have come
  // from this function.
  if (cinfo->src == nullptr) {
    auto* src = static_cast<SourceManager*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(SourceManager)));
    src->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kJpegBufferSize));
    cinfo->src = &src->pub;
  }
  auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
  src->pub.init_source = InitSource;
  src->pub.fill_input_buffer = FillInputBuffer;
  src->pub.skip_input_data = SkipInputData;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = TermSource;
  src->stream = stream;
  src->startOfFile = TRUE;
  src->ranOut = false;
  // An empty buffer makes the library's first read call FillInputBuffer, and drops bytes left from
  // an earlier stream.
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
}

bool StreamSourceRanOut(j_decompress_ptr cinfo) { return reinterpret_cast<SourceManager*>(cinfo->src)->ranOut; }

void UseStreamDestination(j_compress_ptr cinfo, Stream* stream) {
  if (cinfo->dest == nullptr) {
    cinfo->dest = static_cast<jpeg_destination_mgr*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(DestinationManager)));
  }
  auto* dest = reinterpret_cast<DestinationManager*>(cinfo->dest);
  dest->pub.init_destination = InitDestination;
  dest->pub.empty_output_buffer = EmptyOutputBuffer;
  dest->pub.term_destination = TermDestination;
  dest->stream = stream;
}

}  // namespace lumarix::files
