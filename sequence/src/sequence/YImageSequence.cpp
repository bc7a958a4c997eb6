// Image sequences: the recording switch, the queue and the moves of frames
// between images and the open AVI file.
#include "YSequence.h"

#include <cstdint>
#include <limits>

#include "YError.h"
#include "sequence/AviFileObjects.h"

using lumarix::sequence::MapAviStatus;
using lumarix::sequence::YAviFile;
using lumarix::sequence::YAviReader;
using lumarix::sequence::YAviWriter;

namespace {

// Stands for the size of a buffer whose caller gave none. As the largest size_t it passes the
// writer's minimum size check, which leaves the caller to guarantee one whole frame.
constexpr std::size_t kVouchedBuffer = std::numeric_limits<std::size_t>::max();

// Returns void so that void methods can report and leave in a single return statement.
void Fail(Y_ERRORS code, const char* function) {
  YSetError(code);
  YTraceError(function);
}

// The bytes of an image that a frame moves: from its first pixel over its rows.
template <class T>
std::size_t ImageBytes(YImage<T>* image) {
  // The pitch counts padding: 3 rows of 16 bytes give 48, even if a row has only 15 bytes of
  // pixels. The writer compares this total with its own padded frame size.
  return static_cast<std::size_t>(image->GetRowPitch()) * static_cast<std::size_t>(image->GetHeight());
}

template <class T>
unsigned char* FirstPixel(YImage<T>* image) {
  return static_cast<unsigned char*>(image->GetGenericImagePtr(0, 0));
}

// A queued image seen through its type: its size and bytes.
struct QueuedImage {
  // The zero defaults matter: an entry of unknown type comes back as 0 by 0 and so fails the size
  // comparison in WriteImage.
  int width = 0, height = 0;
  unsigned char* pixels = nullptr;
  std::size_t bytes = 0;
};

// The cast is valid only if T matches the image the entry was made from; the type stored beside
// the pointer in the queue entry guarantees this.
template <class T>
QueuedImage Describe(void* item) {
  auto* image = static_cast<YImage<T>*>(item);
  return {image->GetWidth(), image->GetHeight(), FirstPixel(image), ImageBytes(image)};
}

// Turns the type recorded at queueing time back into a static type. Size and pixels are read here,
// when the frame is written, not when it was added.
QueuedImage DescribeQueued(Y_IMAGE_TYPES type, void* item) {
  switch (type) {
    case Y_IMAGE_BW1: return Describe<int>(item);
    case Y_IMAGE_BW8: return Describe<YBW8>(item);
    case Y_IMAGE_C15: return Describe<YC15>(item);
    case Y_IMAGE_C16: return Describe<YC16>(item);
    case Y_IMAGE_C24: return Describe<YC24>(item);
    case Y_IMAGE_C24A: return Describe<YC24A>(item);
    default: return {};
  }
}

// A frame format exists exactly when FrameBitCount knows a bit depth.
bool HasFrameFormat(Y_IMAGE_TYPES type) { return lumarix::sequence::FrameBitCount(type) != 0; }

}  // namespace

// ---------------------------------------------------------------- queue

YSequenceQueue::YSequenceQueue() = default;

// The blocks form a ring, so the walk starts after fill_ and stops on reaching it again; fill_ is
// deleted last because the loop compares against it. With nothing ever pushed there is no ring.
YSequenceQueue::~YSequenceQueue() {
  if (!fill_) return;
  Block* b = fill_->next;
  while (b != fill_) {
    Block* next = b->next;
    delete b;
    b = next;
  }
  delete fill_;
}

void YSequenceQueue::Push(const Entry& entry) {
  if (!fill_) {
    // The first block links to itself, so next is never null from here on.
    fill_ = head_ = new Block;
    fill_->next = fill_;
  }
  if (fill_->write == kBlock) {
    // The next block of the ring is reused when it holds nothing unread.
    Block* next = fill_->next;
    if (next == head_ && next->read < next->write) {
      Block* added = new Block;
      added->next = next;
      fill_->next = added;
      next = added;
    }
    next->read = next->write = 0;
    fill_ = next;
  }
  // There is room here: either the block was not full, or fill_ has just moved to a block whose
  // write index was reset to 0.
  fill_->entries[fill_->write++] = entry;
  ++count_;
}

// Returns false on an empty queue and leaves the entry untouched, which is what ends the loop in
// WriteImage.
bool YSequenceQueue::Pop(Entry& entry) {
  if (count_ == 0) return false;
  if (head_->read == kBlock) {
    head_->read = head_->write = 0;
    head_ = head_->next;
  }
  entry = head_->entries[head_->read++];
  --count_;
  if (count_ == 0) {
    // Empty: start again at the front of the block being filled.
    fill_->read = fill_->write = 0;
    head_ = fill_;
  }
  return true;
}

// ---------------------------------------------------------------- sequence

YImageSequence::YImageSequence() = default;

YImageSequence::YImageSequence(int width, int height, Y_IMAGE_TYPES type) {
  SetWidth(width);
  // SetHeight begins by resetting the error state, so a width failure has to be saved first and
  // put back if the height was fine.
  const Y_ERRORS widthError = YGetError();
  SetHeight(height);
  if (widthError != 0 && YGetError() == 0) YSetError(widthError);  // the first failure stays visible
  type_ = type;
}

// Closing writes out what is still queued, so queued images and buffers must outlive the sequence
// if a file is open.
YImageSequence::~YImageSequence() { CloseOpenFile(); }

// Accepts 1 to 32767. A value outside, such as 32768, stores -1, which StartSaving later refuses
// with 1003. The size can't change while a file is open, because the writer's format was built
// from it.
void YImageSequence::SetWidth(int width) {
  YOk();
  if (file_) return Fail(1003, "YImageSequence::SetWidth");
  if (width < 1 || width > 32767) {
    width_ = -1;
    return Fail(1007, "YImageSequence::YImageSequence");
  }
  width_ = width;
}

// Same range and same -1 marker as the width.
void YImageSequence::SetHeight(int height) {
  YOk();
  if (file_) return Fail(1003, "YImageSequence::SetHeight");
  if (height < 1 || height > 32767) {
    height_ = -1;
    return Fail(1007, "YImageSequence::YImageSequence");
  }
  height_ = height;
}

void YImageSequence::SetImageType(Y_IMAGE_TYPES type) {
  YOk();
  if (file_) return Fail(1003, "YImageSequence::SetImageType");
  type_ = type;
}

// Zero or negative rates fall back to 16 / 1, the rate a new writer starts with. The rates reach a
// file only when StartSaving passes them on, so a change during recording affects the next file.
void YImageSequence::SetNumRate(int rate) { numRate_ = rate <= 0 ? 16 : rate; }
void YImageSequence::SetDenomRate(int rate) { denomRate_ = rate <= 0 ? 1 : rate; }

// Here and in the two setters below, a value of zero or less is ignored and the earlier setting
// stays.
void YImageSequence::SetKeyFrameRate(int rate) {
  if (rate > 0) keyFrameRate_ = rate;
}
void YImageSequence::SetCompressionQuality(int quality) {
  if (quality > 0) quality_ = quality;
}
void YImageSequence::SetDataRate(int rate) {
  if (rate > 0) dataRate_ = rate;
}

// Turning the state active flushes the queue at once if a file is open. In another state, or with
// no file, added frames wait in the queue.
void YImageSequence::SetState(Y_STATE state) {
  state_ = state;
  if (state == Y_STATE_ACTIVE) WriteImage();
}

// Stored for files opened later and passed to the open one, where it applies from the next frame
// on.
void YImageSequence::SetFlipImage(int flip) {
  flip_ = flip;
  if (file_) file_->SetFlipImage(flip);
}

void YImageSequence::SetPosition(int position) {
  if (file_) file_->MoveTo(position);
}

void YImageSequence::Seek(int position) { SetPosition(position); }

// Checks the settings first, so a refusal leaves the currently open file alone. Only then is that
// file closed and a new writer set up.
void YImageSequence::StartSaving(const char* fileName, HWND dialogParent) {
  static constexpr const char* kTrace = "YImageSequence::StartSaving";
  YOk();
  if (width_ == -1 || height_ == -1 || type_ == -1) return Fail(1003, kTrace);
  // Types without a frame format are refused before any file is made.
  if (!HasFrameFormat(type_)) return Fail(1418, kTrace);
  // Frames still queued are drained into the file being closed, so frames meant for the new file
  // must be added after this or while no file is open.
  CloseOpenFile();
  auto* writer = new YAviWriter(flip_);
  // Format, rate and options have to be in place before the open call, which hands them to the AVI
  // services.
  writer->SetFormat(width_, height_, type_);
  writer->SetRate(numRate_, denomRate_);
  if (keyFrameRate_ > 0) writer->SetKeyFrameEvery(keyFrameRate_);
  if (dataRate_ > 0) writer->SetBytesPerSecond(dataRate_);
  writer->SetQuality(quality_);
  int status;
  // The handle value -1 means no dialog: the stored codec is used. Another value, null included,
  // shows the options dialog with that handle as parent.
  if (dialogParent == reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1))) {
    writer->SetCodec(codec_);
    status = writer->Open(fileName);
  } else {
    status = writer->OpenWithOptionsDialog(fileName, dialogParent);
  }
  if (status != 0) {
    MapAviStatus(status, kTrace);
    // file_ is already null after CloseOpenFile, so a failed start leaves the sequence without a
    // file.
    delete writer;
    return;
  }
  file_ = writer;
  if (state_ == Y_STATE_ACTIVE) WriteImage();
  count_ = 0;
}

// Gathers everything in locals and copies it to the members only on success. A failed load
// therefore keeps the old size, type and rates, although the earlier file has been closed.
void YImageSequence::StartLoading(const char* fileName) {
  static constexpr const char* kTrace = "YImageSequence::StartLoading";
  YOk();
  CloseOpenFile();
  auto* reader = new YAviReader(flip_);
  int status = reader->Open(fileName);
  int frameWidth = 0, frameHeight = 0;
  Y_IMAGE_TYPES type = static_cast<Y_IMAGE_TYPES>(-1);
  const auto& h = reader->Header();
  int width = h.rcFrame.right - h.rcFrame.left, height = h.rcFrame.bottom - h.rcFrame.top;
  if (status == 0) {
    // If no frame decodes, the width stays 0 and the checks below are skipped; the load then
    // succeeds with the header's rectangle as size and type -1.
    type = reader->FirstFrame(frameWidth, frameHeight);
    if (frameWidth > 0) {
      // The frame rectangle may be left empty by a writer; one that
      // contradicts the frames' own size makes the file unusable.
      if (width <= 0 || height <= 0) {
        width = frameWidth;
        height = frameHeight;
      } else if (width != frameWidth || height != frameHeight) {
        // A rectangle of 640 by 480 over frames of 320 by 240 ends here and is reported as 1105;
        // an empty rectangle would have taken 320 by 240.
        status = lumarix::platform::kAviErrBadFormat;
      }
    }
  }
  if (status != 0) {
    MapAviStatus(status, kTrace);
    delete reader;
    return;
  }
  width_ = width;
  height_ = height;
  type_ = type;
  numRate_ = static_cast<int>(h.dwRate);
  denomRate_ = static_cast<int>(h.dwScale);
  codec_ = h.fccHandler;
  count_ = reader->Length();
  file_ = reader;
}

void YImageSequence::CloseFile() {
  // Resets the error before closing, so failures while the last queued frames are written remain
  // visible to the caller.
  YOk();
  CloseOpenFile();
}

void YImageSequence::CloseOpenFile() {
  if (!file_) return;
  // The flush has to come first, while the file still accepts frames.
  WriteImage();
  file_->Close();
  delete file_;
  file_ = nullptr;
}

// Checks type (1419) before size (1403). With an active state and an open file the frame is
// written at once; otherwise only the pointer is queued.
template <class T>
void YImageSequence::AddTyped(YImage<T>* image) {
  static constexpr const char* kTrace = "YImageSequence::AddImage";
  constexpr Y_IMAGE_TYPES t = YPixelTraits<T>::kType;
  YOk();
  if (type_ != t) return Fail(1419, kTrace);
  if (!image || image->GetHeight() != height_ || image->GetWidth() != width_) return Fail(1403, kTrace);
  if (state_ == Y_STATE_ACTIVE && file_) {
    const int s = file_->WriteFrame(t, FirstPixel(image), ImageBytes(image));
    if (s < 0) return MapAviStatus(s, kTrace);
    ++count_;
    return;
  }
  // The queue holds a pointer, not the pixels: the image must stay alive until WriteImage takes
  // it, and changes made before then end up in the file.
  queue_.Push({YSequenceQueue::kImage, t, image, 0});
  if (t != Y_IMAGE_C16) ++count_;  // a queued C16 image is refused when written
}

void YImageSequence::AddImage(YImageBW1* image) { AddTyped(image); }
void YImageSequence::AddImage(YImageBW8* image) { AddTyped(image); }
void YImageSequence::AddImage(YImageC15* image) { AddTyped(image); }
void YImageSequence::AddImage(YImageC16* image) { AddTyped(image); }
void YImageSequence::AddImage(YImageC24* image) { AddTyped(image); }
void YImageSequence::AddImage(YImageC24A* image) { AddTyped(image); }

void YImageSequence::AddImageData(unsigned char* data) { AddImageData(data, kVouchedBuffer); }

// Raw data carries type -1 and skips the type and size checks made for images. Its length is
// compared with the frame size only when it is written, so a short queued buffer is reported as
// 1403 at the flush.
void YImageSequence::AddImageData(unsigned char* data, std::size_t bytes) {
  YOk();
  if (state_ == Y_STATE_ACTIVE && file_) {
    const int s = file_->WriteFrame(static_cast<Y_IMAGE_TYPES>(-1), data, bytes);
    if (s < 0) MapAviStatus(s, "YImageSequence::AddImage");
    return;
  }
  queue_.Push({YSequenceQueue::kBuffer, static_cast<Y_IMAGE_TYPES>(-1), data, bytes});
}

// A count of zero or less adds nothing; a refused image does not stop the loop.
void YImageSequence::AddImages(YImageBW8** images, int n) {
  for (int i = 0; i < n; ++i) AddImage(images[i]);
}
void YImageSequence::AddImages(YImageC15** images, int n) {
  for (int i = 0; i < n; ++i) AddImage(images[i]);
}
void YImageSequence::AddImages(YImageC16** images, int n) {
  for (int i = 0; i < n; ++i) AddImage(images[i]);
}
void YImageSequence::AddImages(YImageC24** images, int n) {
  for (int i = 0; i < n; ++i) AddImage(images[i]);
}
void YImageSequence::AddImages(YImageC24A** images, int n) {
  for (int i = 0; i < n; ++i) AddImage(images[i]);
}

// Without an open file this returns with no error and leaves the pixels as they were. For C15 that
// happens before the image is checked; the other types must pass the size check first.
template <class T>
void YImageSequence::GetTyped(YImage<T>* image) {
  static constexpr const char* kTrace = "YImageSequence::GetImage";
  constexpr Y_IMAGE_TYPES t = YPixelTraits<T>::kType;
  YOk();
  if (type_ != t) return Fail(1419, kTrace);
  if (t == Y_IMAGE_C15 && !file_) return;
  if (!image || image->GetHeight() != height_ || image->GetWidth() != width_) return Fail(1403, kTrace);
  if (!file_) return;
  // Passing the image's byte size bounds the copy in the reader, which also advances its position
  // on success.
  const int s = file_->ReadFrame(t, FirstPixel(image), ImageBytes(image));
  if (s < 0) MapAviStatus(s, kTrace);
}

void YImageSequence::GetImage(YImageBW1* image) { GetTyped(image); }
void YImageSequence::GetImage(YImageBW8* image) { GetTyped(image); }
void YImageSequence::GetImage(YImageC15* image) { GetTyped(image); }
// Reading into C16 is refused outright: the reader reports 16-bit frames as C15.
void YImageSequence::GetImage(YImageC16*) {
  YOk();
  Fail(1003, "YImageSequence::GetImage");
}
void YImageSequence::GetImage(YImageC24* image) { GetTyped(image); }
void YImageSequence::GetImage(YImageC24A* image) { GetTyped(image); }

// Resets the error first because the loop runs on it, and stops at the first failure.
template <class T>
int YImageSequence::GetMany(YImage<T>** images, int n) {
  YOk();
  int tried = 0;
  while (tried < n && YGetError() == 0) GetImage(images[tried++]);
  // The failed image was already counted, so it is taken off: if the third of five fails, tried is
  // 3 and the result is 2.
  return YGetError() != 0 && tried > 0 ? tried - 1 : tried;
}

int YImageSequence::GetImages(YImageBW8** images, int n) { return GetMany(images, n); }
int YImageSequence::GetImages(YImageC15** images, int n) { return GetMany(images, n); }
int YImageSequence::GetImages(YImageC16** images, int n) { return GetMany(images, n); }
int YImageSequence::GetImages(YImageC24** images, int n) { return GetMany(images, n); }
int YImageSequence::GetImages(YImageC24A** images, int n) { return GetMany(images, n); }

// Drains the whole queue. An entry that fails is reported and dropped, and the rest are still
// tried. Without a file the queue is kept for later. The error state is not reset here, so callers
// decide when it starts afresh.
void YImageSequence::WriteImage() {
  static constexpr const char* kTrace = "YImageSequence::WriteImage";
  if (!file_) return;
  YSequenceQueue::Entry e;
  while (queue_.Pop(e)) {
    int s = 0;
    if (e.kind == YSequenceQueue::kBuffer) {
      s = file_->WriteFrame(static_cast<Y_IMAGE_TYPES>(-1), static_cast<unsigned char*>(e.item), e.bytes);
    } else if (e.type != type_) {
      // Queued under another type: its bytes do not have the frame layout.
      Fail(1419, kTrace);
      continue;
    } else {
      const QueuedImage q = DescribeQueued(e.type, e.item);
      // Width and height may have been changed since the image was queued, so they are compared
      // again with the current ones.
      if (q.width != width_ || q.height != height_) {
        Fail(1403, kTrace);
        continue;
      }
      s = file_->WriteFrame(type_, q.pixels, q.bytes);
    }
    if (s < 0) MapAviStatus(s, kTrace);
  }
}
