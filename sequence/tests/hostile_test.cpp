// Hostile AVI files: every cut of a valid file, sizes, offsets and counts
// that point outside it, and declared frames far larger than the file. Each
// either loads what is really there or fails with a file error; the
// sequence is left closed and the destination image inside its buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AviBuilder.h"
#include "TempFiles.h"
#include "TraceCapture.h"
#include "YSequence.h"

using testsupport::TempFile;
using testsupport::WriteAll;

namespace {

// Stores v little-endian over the four bytes from at. Nothing checks the range, so at + 4 must not
// exceed the size of b.
void Put32At(avitest::Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::size_t Find(const avitest::Bytes& b, const char* id) {
  // Written as i + 4 <= size so that a buffer under four bytes ends the loop at once; size - 4
  // would wrap round, being unsigned.
  for (std::size_t i = 0; i + 4 <= b.size(); ++i)
    if (std::memcmp(&b[i], id, 4) == 0) return i;
  return std::string::npos;
}

bool IsFileError(Y_ERRORS e) { return e == 1102 || e == 1103 || e == 1105 || e == 1150 || e == 104; }

// Loads the bytes and reads every frame (BW8 images of the declared size).
// Returns the error code of the load, and checks the reads stay clean.
Y_ERRORS LoadAndRead(const avitest::Bytes& bytes, int* framesRead = nullptr) {
  TempFile f(".avi");
  WriteAll(f.path, bytes);
  YImageSequence seq;
  seq.StartLoading(f.c_str());
  // Kept at once, because the later calls set the error code anew.
  const Y_ERRORS load = YGetError();
  // Set before the outcome is known, so a failed load also reports 0 frames in place of the
  // caller's start value.
  if (framesRead) *framesRead = 0;
  if (load != 0) {
    EXPECT_TRUE(IsFileError(load)) << load;
    // An open sequence refuses SetWidth with 1003, so success here shows that the failed load left
    // no file open.
    seq.SetWidth(3);
    EXPECT_EQ(YGetError(), 0) << "left closed";
    return load;
  }
  // The product is taken in 64 bits, as a damaged header can declare sides that overflow int. From
  // 4194304 pixels up the reads are skipped and the frame count stays 0.
  if (seq.GetImageType() == Y_IMAGE_BW8 && seq.GetWidth() > 0 && seq.GetHeight() > 0 &&
      std::int64_t{seq.GetWidth()} * seq.GetHeight() < (1 << 22)) {
    YImageBW8 img(seq.GetWidth(), seq.GetHeight());
    // One read more than the declared count, so running off the end is tried on each file that
    // gets here.
    for (int i = 0; i < seq.GetCount() + 1; ++i) {
      seq.GetImage(&img);
      if (YGetError() == 0) {
        if (framesRead) ++*framesRead;
      } else {
        EXPECT_TRUE(IsFileError(YGetError())) << YGetError();
      }
    }
  }
  return 0;
}

// Rows of 5 pixels pad to 8 bytes, so a frame of 3 rows takes 24. The palette is 256 entries of 4
// bytes, and each frame has its own fill value.
avitest::Layout Valid() {
  avitest::Layout a;
  a.width = 5;
  a.height = 3;
  a.handler = 0;
  a.clrUsed = 256;
  a.colours.assign(1024, 0x40);
  for (int i = 0; i < 3; ++i) a.frames.push_back(avitest::Bytes(24, static_cast<std::uint8_t>(i + 1)));
  return a;
}

class Hostile : public ::testing::Test {
 protected:
  TraceCapture trace{Y_TRACE_SILENT};
};

TEST_F(Hostile, TheValidFileLoads) {
  int frames = 0;
  EXPECT_EQ(LoadAndRead(avitest::Build(Valid()), &frames), 0);
  EXPECT_EQ(frames, 3);
}

TEST_F(Hostile, EveryCutOfTheFile) {
  const avitest::Bytes full = avitest::Build(Valid());
  // Stops one byte short of the full length, which the test above covers. A cut may load or fail,
  // but it may not yield more than the 3 frames written.
  for (std::size_t n = 0; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    int frames = -1;
    LoadAndRead(avitest::Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)), &frames);
    EXPECT_LE(frames, 3);
  }
}

TEST_F(Hostile, SizesOffsetsAndCounts) {
  const avitest::Bytes base = avitest::Build(Valid());
  const std::size_t strf = Find(base, "strf"), movi = Find(base, "movi"), idx = Find(base, "idx1");
  const std::size_t strh = Find(base, "strh"), chunk = Find(base, "00db");
  // Offsets count from a chunk's id: the size is at +4 and the data at +8. A list's size sits just
  // before its type, hence movi - 4. Each write covers four bytes, so the bit count case also
  // overwrites the low half of the compression field after it.
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  } cases[] = {
      {"RIFF size huge", 4, 0xFFFFFFF0u},
      {"RIFF size zero", 4, 0},
      {"hdrl size huge", 16, 0xFFFFFFF0u},
      {"strf size huge", strf + 4, 0x7FFFFFFFu},
      {"strf size short", strf + 4, 12},
      {"header size beyond the format", strf + 8, 5000},
      {"header size small", strf + 8, 8},
      {"width huge", strf + 12, 0x7FFFFFFFu},
      {"width negative", strf + 12, 0xFFFFFFFFu},
      {"height huge", strf + 16, 0x40000000u},
      {"height most negative", strf + 16, 0x80000000u},
      {"bit count odd", strf + 22, 7},
      {"colours used huge", strf + 40, 0xFFFFFFFFu},
      {"rect huge", strh + 8 + 52, 0x7FFF7FFFu},
      {"movi size huge", movi - 4, 0xFFFFFFF0u},
      {"frame size huge", chunk + 4, 0xFFFFFFF0u},
      {"frame size short", chunk + 4, 3},
      {"frame size odd", chunk + 4, 25},
      {"index offset outside", idx + 16, 0xFFFFFF00u},
      {"index size huge", idx + 20, 0x7FFFFFFFu},
      {"index length huge", idx + 4, 0xFFFFFFF0u},
      {"length huge", strh + 8 + 32, 0xFFFFFFFFu},
      {"rate zero", strh + 8 + 24, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    avitest::Bytes b = base;
    Put32At(b, c.at, c.value);
    // The result is ignored since either outcome is allowed; the checks are those inside
    // LoadAndRead.
    LoadAndRead(b);
  }
}

TEST_F(Hostile, DeclaredFramesLargerThanTheFileAllocateNothingBig) {
  avitest::Layout a = Valid();
  a.width = 30000;
  a.height = 30000;  // 900 MB a frame, 24 bytes stored
  // 900 million pixels are over the limit in LoadAndRead, so this call tests the load alone; the
  // second load below looks at what the sequence then reports.
  EXPECT_EQ(LoadAndRead(avitest::Build(a)), 0);
  TempFile f(".avi");
  WriteAll(f.path, avitest::Build(a));
  YImageSequence seq;
  seq.StartLoading(f.c_str());
  EXPECT_EQ(seq.GetImageType(), -1) << "frame 0 does not decode";
  EXPECT_EQ(seq.GetWidth(), 30000);
}

TEST_F(Hostile, ChunksNestedAndForeign) {
  avitest::Layout a = Valid();
  a.frameId = "01db";  // belongs to no stream
  int frames = -1;
  EXPECT_EQ(LoadAndRead(avitest::Build(a), &frames), 0);
  EXPECT_EQ(frames, 0);
  avitest::Layout many = Valid();
  many.frames.assign(200, avitest::Bytes());  // empty frames
  // The load succeeds although no frame holds any data; no read may then count as a frame.
  EXPECT_EQ(LoadAndRead(avitest::Build(many), &frames), 0);
  EXPECT_EQ(frames, 0);
}

}  // namespace
