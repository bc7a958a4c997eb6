// AVI sequence reader fuzz target: the input is opened as a sequence file
// and its first frames are read with both row orders into images of the
// type and size the file declares.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "YError.h"
#include "YSequence.h"

namespace {

template <class T>
void ReadSome(YImageSequence& seq) {
  YImage<T> image(seq.GetWidth(), seq.GetHeight());
  for (int i = 0; i < 3; ++i) {
    seq.SetFlipImage(i == 1 ? 0 : 1);
    seq.GetImage(&image);
  }
  seq.Seek(seq.GetCount() - 1);
  seq.GetImage(&image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  YSetTraceMode(Y_TRACE_SILENT);
  // The reader works on files: a memory file stands in for one.
  const int fd = memfd_create("fuzz_avi", 0);
  if (fd < 0) return 0;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  {
    YImageSequence seq;
    seq.StartLoading(path.c_str());
    const std::int64_t pixels = std::int64_t{seq.GetWidth()} * seq.GetHeight();
    if (YGetError() == 0 && seq.GetWidth() > 0 && seq.GetHeight() > 0 && pixels <= (1 << 20)) {
      switch (seq.GetImageType()) {
        case Y_IMAGE_BW1: ReadSome<int>(seq); break;
        case Y_IMAGE_BW8: ReadSome<YBW8>(seq); break;
        case Y_IMAGE_C15: ReadSome<YC15>(seq); break;
        case Y_IMAGE_C24: ReadSome<YC24>(seq); break;
        case Y_IMAGE_C24A: ReadSome<YC24A>(seq); break;
        default: break;
      }
    }
  }
  close(fd);
  return 0;
}
