// Image sequences: series of images recorded to AVI files (one frame per
// image, uncompressed device-independent bitmaps) and replayed from them.
// Failures set the error code and trace the member's name; nothing is thrown.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Avi.h"
#include "YBaseImage.h"

enum Y_STATE : std::int32_t {
  Y_STATE_ACTIVE = 0,    // an added image is written to the open file at once
  Y_STATE_INACTIVE = 1,  // an added image is queued
};

namespace lumarix::sequence {
class YAviFile;
}

// First-in first-out list of the images and raw frame buffers waiting to be
// written. It keeps pointers, never pixel copies: a queued image or buffer
// must stay alive and unchanged until the queue has been written.
class YSequenceQueue {
 public:
  enum Kind : int { kImage = 1, kBuffer = 2 };
  struct Entry {
    Kind kind;
    Y_IMAGE_TYPES type;  // images: the image's pixel type
    void* item;          // YImage<T>* or the raw buffer
    std::size_t bytes;   // buffers: the bytes the caller vouched for
  };

  YSequenceQueue();
  ~YSequenceQueue();
  YSequenceQueue(const YSequenceQueue&) = delete;
  YSequenceQueue& operator=(const YSequenceQueue&) = delete;

  void Push(const Entry& entry);
  bool Pop(Entry& entry);
  bool Empty() const { return count_ == 0; }
  std::size_t Size() const { return count_; }

 private:
  static constexpr int kBlock = 1024;
  struct Block {
    Entry entries[kBlock];
    int read = 0, write = 0;
    Block* next = nullptr;
  };
  Block* fill_ = nullptr;  // the block being filled
  Block* head_ = nullptr;  // the block holding the oldest entry
  std::size_t count_ = 0;
};

class YImageSequence {
 public:
  YImageSequence();
  YImageSequence(int width, int height, Y_IMAGE_TYPES type);
  ~YImageSequence();
  YImageSequence(const YImageSequence&) = delete;
  YImageSequence& operator=(const YImageSequence&) = delete;

  void SetWidth(int width);
  int GetWidth() const { return width_; }
  void SetHeight(int height);
  int GetHeight() const { return height_; }
  void SetImageType(Y_IMAGE_TYPES type);
  Y_IMAGE_TYPES GetImageType() const { return type_; }
  int GetCount() const { return count_; }
  void SetNumRate(int rate);
  int GetNumRate() const { return numRate_; }
  void SetDenomRate(int rate);
  int GetDenomRate() const { return denomRate_; }
  void SetCodecFourcc(unsigned int fourcc) { codec_ = fourcc; }
  unsigned int GetCodecFourcc() const { return codec_; }
  void SetKeyFrameRate(int rate);
  int GetKeyFrameRate() const { return keyFrameRate_; }
  void SetCompressionQuality(int quality);
  int GetCompressionQuality() const { return quality_; }
  void SetDataRate(int rate);
  int GetDataRate() const { return dataRate_; }
  void SetState(Y_STATE state);
  Y_STATE GetState() const { return state_; }
  void SetFlipImage(int flip);
  int GetFlipImage() const { return flip_; }
  void SetPosition(int position);
  void Seek(int position);

  // A parent of all bits set (reinterpret_cast<HWND>(-1)) shows no options
  // dialog and uses the codec; any other value runs the options hook.
  void StartSaving(const char* fileName, HWND dialogParent);
  void StartLoading(const char* fileName);
  void CloseFile();

  void AddImage(YImageBW1* image);
  void AddImage(YImageBW8* image);
  void AddImage(YImageC15* image);
  void AddImage(YImageC16* image);
  void AddImage(YImageC24* image);
  void AddImage(YImageC24A* image);
  // One raw frame of the current size and type in the frame layout.
  void AddImageData(unsigned char* data);
  // The same with the buffer's length: a buffer shorter than one frame is
  // refused (1403) when it would be written, and never read.
  void AddImageData(unsigned char* data, std::size_t bytes);
  void AddImages(YImageBW8** images, int n);
  void AddImages(YImageC15** images, int n);
  void AddImages(YImageC16** images, int n);
  void AddImages(YImageC24** images, int n);
  void AddImages(YImageC24A** images, int n);

  void GetImage(YImageBW1* image);
  void GetImage(YImageBW8* image);
  void GetImage(YImageC15* image);
  void GetImage(YImageC16* image);
  void GetImage(YImageC24* image);
  void GetImage(YImageC24A* image);
  int GetImages(YImageBW8** images, int n);
  int GetImages(YImageC15** images, int n);
  int GetImages(YImageC16** images, int n);
  int GetImages(YImageC24** images, int n);
  int GetImages(YImageC24A** images, int n);

 private:
  template <class T>
  void AddTyped(YImage<T>* image);
  template <class T>
  void GetTyped(YImage<T>* image);
  template <class T>
  int GetMany(YImage<T>** images, int n);
  void WriteImage();
  void CloseOpenFile();

  int flip_ = 1;
  int width_ = -1;
  int height_ = -1;
  Y_IMAGE_TYPES type_ = static_cast<Y_IMAGE_TYPES>(-1);
  int count_ = 0;
  int numRate_ = 16;
  int denomRate_ = 1;
  unsigned int codec_ = lumarix::platform::kFourccDib;
  int keyFrameRate_ = -1;
  int quality_ = 75;
  int dataRate_ = 0;
  Y_STATE state_ = Y_STATE_ACTIVE;
  lumarix::sequence::YAviFile* file_ = nullptr;
  YSequenceQueue queue_;
};
