// What the object fuzz targets (vector files; image bodies and region
// records) and their seed generator share: the first input byte picks the
// element or pixel type, the rest is the file or stream. Each target checks
// two properties on every input:
//   - a refused load leaves the object as it was (it saves to the same bytes);
//   - an accepted load saves back to the bytes it read, apart from bytes the
//     format ignores (fillers, row padding), which are written as zero.
#pragma once
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "ClrVectors.h"
#include "ImgVectors.h"
#include "YBaseImage.h"
#include "YVectorTemplate.h"

namespace lumarix_fuzz {

using Bytes = std::vector<std::uint8_t>;

// Stops the run so the fuzzer keeps the input: a property does not hold.
[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}
inline void Require(bool ok, const char* what) {
  if (!ok) Broken(what);
}

// A file that lives in memory but has a path, so loaders that open files by
// name (Load) and those that take a stream (Serialize) both reach it.
class MemFile {
 public:
  explicit MemFile(const char* name) : fd_(memfd_create(name, 0)), path_("/proc/self/fd/" + std::to_string(fd_)) {
    Require(fd_ >= 0, "memfd_create");
  }
  const char* Path() const { return path_.c_str(); }
  void Put(const std::uint8_t* data, std::size_t size) {
    Require(ftruncate(fd_, 0) == 0, "ftruncate");
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      Require(n > 0, "pwrite");
      done += static_cast<std::size_t>(n);
    }
  }
  Bytes Get() const {
    struct stat st;
    Require(fstat(fd_, &st) == 0, "fstat");
    Bytes out(static_cast<std::size_t>(st.st_size));
    for (std::size_t done = 0; done < out.size();) {
      const ssize_t n = pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(done));
      Require(n > 0, "pread");
      done += static_cast<std::size_t>(n);
    }
    return out;
  }

 private:
  int fd_;
  std::string path_;
};

// ---------------------------------------------------------------------------
// Vector files: one selector per element type.

enum class VectorKind : std::uint8_t {
  U8,
  U16,
  U32,
  C24,
  Run,
  Color,
  Path,
  BW8Path,
  C24Path,
  Peak,
  ImageBW8,
  ImageC24,
  Count
};

// A few elements of each type, made through the public interface.
template <class T>
void FillSample(YVectorTemplate<T>& v, unsigned count) {
  using Format = YVectorElementFormat<T>;
  if constexpr (YVariableSizeElement<T>) {
    for (unsigned i = 0; i < count; ++i) {
      T image(static_cast<int>(3 + i), static_cast<int>(2 + i % 2));
      const int bytes = (image.GetWidth() * image.GetBitsPerPixel() + 7) / 8;
      for (int y = 0; y < image.GetHeight(); ++y) {
        auto* row = static_cast<unsigned char*>(image.GetGenericImagePtr(0, y));
        for (int x = 0; x < bytes; ++x) row[x] = static_cast<unsigned char>(x * 29 + y * 7 + i);
      }
      v.AddElementByRef(image);
    }
  } else {
    unsigned char raw[Format::kFileSize];
    for (unsigned i = 0; i < count; ++i) {
      for (unsigned k = 0; k < Format::kFileSize; ++k) raw[k] = static_cast<unsigned char>(i * 41 + k * 13 + 1);
      T element{};
      Format::Decode(raw, element, Format::kVersion);
      v.AddElement(element);
    }
  }
}

// Zeroes what the loader ignores in a vector file of type T that it accepted.
template <class T>
void Canonical(Bytes& file) {
  if constexpr (std::is_same_v<T, YBW8Path> || std::is_same_v<T, YC24Path>) {
    constexpr std::size_t size = YVectorElementFormat<T>::kFileSize;
    for (std::size_t at = 8 + size - 1; at < file.size(); at += size) file[at] = 0;
  } else if constexpr (YVariableSizeElement<T>) {
    T probe;
    const std::int64_t bpp = probe.GetBitsPerPixel();
    std::size_t at = 8;
    while (at + 8 <= file.size()) {
      const std::int64_t w = static_cast<std::int32_t>(YGetU32(&file[at]));
      const std::int64_t h = static_cast<std::int32_t>(YGetU32(&file[at + 4]));
      at += 8;
      const std::int64_t rowBytes = (w * bpp + 31) / 32 * 4, pixelBytes = (w * bpp + 7) / 8;
      if (rowBytes <= 0) continue;  // no rows, whatever the height
      for (std::int64_t y = 0; y < h && at + rowBytes <= file.size(); ++y, at += rowBytes)
        std::memset(&file[at + pixelBytes], 0, static_cast<std::size_t>(rowBytes - pixelBytes));
    }
  }
}

// ---------------------------------------------------------------------------
// Image bodies and region records through Serialize.

enum class BodyKind : std::uint8_t {
  BW1,
  BW8,
  BW16,
  BW32,
  C15,
  C16,
  C24,
  C24A,
  Complex64,
  SubPixel64,
  RecordBW8,
  RecordC24,
  Count
};

template <class T>
void FillPattern(YImage<T>& image) {
  const int bytes = (image.GetWidth() * image.GetBitsPerPixel() + 7) / 8;
  for (int y = 0; y < image.GetHeight(); ++y) {
    auto* row = static_cast<unsigned char*>(image.GetGenericImagePtr(0, y));
    for (int x = 0; x < bytes; ++x) row[x] = static_cast<unsigned char>(x * 31 + y * 17 + 5);
  }
}

// The image body an accepted load read, with the row padding zeroed.
inline void CanonicalBody(Bytes& body, std::int64_t bitsPerPixel) {
  if (body.size() < 8) return;
  const std::int64_t w = static_cast<std::int32_t>(YGetU32(&body[0]));
  const std::int64_t h = static_cast<std::int32_t>(YGetU32(&body[4]));
  const std::int64_t rowBytes = (w * bitsPerPixel + 31) / 32 * 4, pixelBytes = (w * bitsPerPixel + 7) / 8;
  if (rowBytes <= 0) return;  // no rows, whatever the height
  std::size_t at = 8;
  for (std::int64_t y = 0; y < h && at + rowBytes <= body.size(); ++y, at += rowBytes)
    std::memset(&body[at + pixelBytes], 0, static_cast<std::size_t>(rowBytes - pixelBytes));
}

}  // namespace lumarix_fuzz
