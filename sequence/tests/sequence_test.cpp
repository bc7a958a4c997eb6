// Image sequences: settings, recording with the queue, replay, the frame
// layout in the file, and the statuses of the AVI services.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "AviBuilder.h"
#include "ImageBuilders.h"
#include "TempFiles.h"
#include "TraceCapture.h"
#include "YSequence.h"
#include "sequence/AviFileObjects.h"

namespace lp = lumarix::platform;
using testsupport::ReadAll;
using testsupport::TempFile;
using testsupport::WriteAll;

namespace {

// Passed as the parent window, this value makes StartSaving skip the options hook and take the
// codec from the sequence's own field.
const HWND kNoDialog = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
// Not a real window: the hook test needs a value other than kNoDialog that it can recognise when
// the hook receives it.
const HWND kParent = reinterpret_cast<HWND>(static_cast<std::intptr_t>(0x1234));

// Reads four bytes little-endian, without a range check. The top byte is widened to unsigned
// first, because a byte of 0x80 or more shifted by 24 would not fit an int.
std::uint32_t Le32(const std::vector<unsigned char>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// Offset of the first occurrence of a four-character id.
std::size_t FindFrom(const std::vector<unsigned char>& b, const char* id, std::size_t from = 0) {
  // Starting at from lets a caller pass over the headers, for instance to find a frame chunk after
  // "movi".
  for (std::size_t i = from; i + 4 <= b.size(); ++i)
    if (std::memcmp(&b[i], id, 4) == 0) return i;
  return std::string::npos;
}

// Image y-th row bytes.
template <class T>
std::vector<unsigned char> Row(YImage<T>& img, int y) {
  // Takes the full row pitch, so any bytes beyond the last pixel are part of the comparison in
  // SameBytes.
  auto* p = static_cast<unsigned char*>(img.GetGenericImagePtr(0, y));
  return std::vector<unsigned char>(p, p + img.GetRowPitch());
}

// Walks the rows of a, so both images must have the same height.
template <class T>
bool SameBytes(YImage<T>& a, YImage<T>& b) {
  for (int y = 0; y < a.GetHeight(); ++y)
    if (Row(a, y) != Row(b, y)) return false;
  return true;
}

// Writes `frames` noise images of the given type; returns them.
template <class T>
std::vector<std::unique_ptr<YImage<T>>> Record(const std::string& path, int w, int h, int frames, int flip = 1,
                                               unsigned seed = 1) {
  std::vector<std::unique_ptr<YImage<T>>> images;
  YImageSequence seq(w, h, YPixelTraits<T>::kType);
  seq.SetFlipImage(flip);
  seq.StartSaving(path.c_str(), kNoDialog);
  EXPECT_EQ(YGetError(), 0);
  for (int i = 0; i < frames; ++i) {
    images.push_back(std::make_unique<YImage<T>>(w, h));
    // Each frame gets its own seed, so frames that are lost, repeated or swapped show up when the
    // file is read back.
    testsupport::FillNoise(*images.back(), seed + static_cast<unsigned>(i));
    seq.AddImage(images.back().get());
    EXPECT_EQ(YGetError(), 0);
  }
  // Asked before CloseFile, while the recording is still open.
  EXPECT_EQ(seq.GetCount(), frames);
  seq.CloseFile();
  return images;
}

class Sequence : public ::testing::Test {
 protected:
  TraceCapture trace{Y_TRACE_SILENT};
  // The hook is set through a free function and outlives the sequence that used it; without this
  // reset it would answer the dialogs of later tests.
  void TearDown() override { lp::SetAviSaveOptionsHook({}); }
};

TEST_F(Sequence, SettersKeepTheirRanges) {
  YImageSequence s;
  EXPECT_EQ(s.GetWidth(), -1);
  EXPECT_EQ(s.GetFlipImage(), 1);
  EXPECT_EQ(s.GetCodecFourcc(), lp::MakeFourcc('D', 'I', 'B', ' '));
  EXPECT_EQ(s.GetCompressionQuality(), 75);
  // Widths from 1 to 32767 are accepted. A value outside does not keep the earlier one: after
  // 32767, setting 32768 leaves -1, which is unset.
  s.SetWidth(0);
  EXPECT_EQ(YGetError(), 1007);
  EXPECT_EQ(s.GetWidth(), -1);
  s.SetWidth(32767);
  EXPECT_EQ(s.GetWidth(), 32767);
  s.SetWidth(32768);
  EXPECT_EQ(YGetError(), 1007);
  EXPECT_EQ(s.GetWidth(), -1);
  // With height and type given, the width is the one setting still missing, so the 1003 below
  // comes from it. The check runs before the file is created.
  s.SetHeight(10);
  s.SetImageType(Y_IMAGE_BW8);
  TempFile f(".avi");
  s.StartSaving(f.c_str(), kNoDialog);
  EXPECT_EQ(YGetError(), 1003) << "width unset";
  EXPECT_FALSE(std::filesystem::exists(f.path));

  // These setters put up with bad values instead of going to an unset state: -5 leaves a rate of
  // 16, 0 leaves a denominator of 1, and a data rate of 0 keeps the 500 set before. A key frame
  // rate of -1 is a legal value.
  s.SetNumRate(-5);
  EXPECT_EQ(s.GetNumRate(), 16);
  s.SetDenomRate(0);
  EXPECT_EQ(s.GetDenomRate(), 1);
  s.SetDataRate(500);
  s.SetDataRate(0);
  EXPECT_EQ(s.GetDataRate(), 500);
  s.SetKeyFrameRate(-1);
  EXPECT_EQ(s.GetKeyFrameRate(), -1);
  s.SetCompressionQuality(0);
  EXPECT_EQ(s.GetCompressionQuality(), 75);
}

TEST_F(Sequence, SizeAndTypeFixedWhileAFileIsOpen) {
  TempFile f(".avi");
  YImageSequence s(8, 4, Y_IMAGE_BW8);
  s.StartSaving(f.c_str(), kNoDialog);
  ASSERT_EQ(YGetError(), 0);
  // Unlike a value out of range, which resets the field to -1, a refusal because of the open file
  // leaves the old size and type standing.
  s.SetWidth(16);
  EXPECT_EQ(YGetError(), 1003);
  s.SetHeight(16);
  EXPECT_EQ(YGetError(), 1003);
  s.SetImageType(Y_IMAGE_C24);
  EXPECT_EQ(YGetError(), 1003);
  EXPECT_EQ(s.GetWidth(), 8);
  EXPECT_EQ(s.GetImageType(), Y_IMAGE_BW8);
}

TEST_F(Sequence, TypesWithoutAFrameFormatAreRefusedBeforeAnyFile) {
  for (Y_IMAGE_TYPES t : {Y_IMAGE_BW16, Y_IMAGE_BW32, Y_IMAGE_COMPLEX64}) {
    TempFile f(".avi");
    YImageSequence s(8, 4, t);
    s.StartSaving(f.c_str(), kNoDialog);
    // The type is accepted by the constructor and refused by StartSaving, which must look at it
    // before it touches the disk.
    EXPECT_EQ(YGetError(), 1418) << t;
    EXPECT_FALSE(std::filesystem::exists(f.path));
  }
}

// The file's stream format and frames, read back byte by byte.
TEST_F(Sequence, FormatBlockAndFrameLayoutPerType) {
  // The block is a 40-byte header, then 4 bytes for each colour used, then 4 more when there is no
  // palette. BW8 gives 40 + 1024 = 1064, and C16 with its three masks gives 40 + 12 + 4 = 56.
  struct Case {
    Y_IMAGE_TYPES type;
    int bits;
    std::uint32_t compression, clrUsed, blockBytes;
  } cases[] = {
      {Y_IMAGE_BW1, 1, 0, 2, 48},  {Y_IMAGE_BW8, 8, 0, 256, 1064}, {Y_IMAGE_C15, 16, 0, 0, 44},
      {Y_IMAGE_C16, 16, 3, 3, 56}, {Y_IMAGE_C24, 24, 0, 0, 44},    {Y_IMAGE_C24A, 32, 0, 0, 44},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    TempFile f(".avi");
    YImageSequence s(10, 3, c.type);
    s.SetNumRate(30);
    s.SetDenomRate(2);
    s.StartSaving(f.c_str(), kNoDialog);
    ASSERT_EQ(YGetError(), 0);
    // No frame is added: the format block has to be complete in a file that was just opened and
    // closed.
    s.CloseFile();
    const auto b = ReadAll(f.path);
    const std::size_t strh = FindFrom(b, "strh"), strf = FindFrom(b, "strf");
    ASSERT_NE(strf, std::string::npos);
    // The 8 skips the chunk's id and size, so the second number is the offset within the stream
    // header.
    EXPECT_EQ(Le32(b, strh + 8), lp::kFourccVids);
    EXPECT_EQ(Le32(b, strh + 8 + 20), 2u) << "scale";
    EXPECT_EQ(Le32(b, strh + 8 + 24), 30u) << "rate";
    // Rows are rounded up to whole 32-bit words. For 10 pixels of 24 bits, (240 + 31) / 32 = 8
    // words, so 32 bytes a row and 96 for the 3 rows; for 1 bit it is 4 bytes a row.
    const std::uint32_t stride = (10u * static_cast<std::uint32_t>(c.bits) + 31) / 32 * 4;
    EXPECT_EQ(Le32(b, strh + 8 + 36), stride * 3) << "suggested buffer";
    EXPECT_EQ(Le32(b, strf + 4), c.blockBytes);
    const std::size_t h = strf + 8;
    EXPECT_EQ(Le32(b, h), 40u);
    EXPECT_EQ(Le32(b, h + 4), 10u);
    EXPECT_EQ(Le32(b, h + 8), 3u) << "bottom-up";
    // The field has 16 bits; its low byte is enough for counts up to 32.
    EXPECT_EQ(b[h + 14], c.bits);
    EXPECT_EQ(Le32(b, h + 16), c.compression);
    EXPECT_EQ(Le32(b, h + 20), stride * 3);
    EXPECT_EQ(Le32(b, h + 32), c.clrUsed);
    // A palette ends the block (readers take it from the end); other blocks
    // end with one further zero entry.
    const bool palette = c.type == Y_IMAGE_BW1 || c.type == Y_IMAGE_BW8;
    EXPECT_EQ(c.blockBytes, 40 + 4 * c.clrUsed + (palette ? 0 : 4));
    if (!palette) {
      EXPECT_EQ(Le32(b, h + c.blockBytes - 4), 0u) << "the further entry";
    }
    if (c.type == Y_IMAGE_BW8) {
      // Palette entry 200 must be the grey of level 200, which is 0xC8 in all three colours; the
      // fourth byte stays 0.
      EXPECT_EQ(Le32(b, h + 40 + 4 * 200), 0x00C8C8C8u);
      EXPECT_EQ(Le32(b, h + c.blockBytes - 4), 0x00FFFFFFu) << "the last grey ends the block";
    }
    if (c.type == Y_IMAGE_C16) {
      // The masks for red, green and blue, with 5, 6 and 5 bits. Compression 3 announces them, and
      // they are counted as the three colours used.
      EXPECT_EQ(Le32(b, h + 40), 0xF800u);
      EXPECT_EQ(Le32(b, h + 44), 0x07E0u);
      EXPECT_EQ(Le32(b, h + 48), 0x001Fu);
    }
    if (c.type == Y_IMAGE_BW1) {
      // Entry 1 of the two-entry palette is white, so a set bit shows as white.
      EXPECT_EQ(Le32(b, h + 44), 0x00FFFFFFu);
    }
  }
}

// Width 10 in BW8: rows of 12 bytes; the first image row is the last frame
// row with flip 1 and the first with flip 0; both read back unchanged.
TEST_F(Sequence, Bw8Width10RoundTripsWithEitherFlip) {
  for (int flip : {1, 0}) {
    SCOPED_TRACE(flip);
    TempFile f(".avi");
    auto images = Record<YBW8>(f.path, 10, 5, 3, flip);
    const auto b = ReadAll(f.path);
    // The search begins at the "movi" list so that it meets the first frame chunk and nothing in
    // the headers.
    const std::size_t chunk = FindFrom(b, "00db", FindFrom(b, "movi"));
    ASSERT_NE(chunk, std::string::npos);
    EXPECT_EQ(Le32(b, chunk + 4), 60u) << "5 rows of 12 bytes";
    // With flip 1 the top image row is stored last, after four rows of 12 bytes, so 48 bytes into
    // the frame. The comparison then takes the 10 pixel bytes and leaves out the 2 of padding.
    const std::size_t firstImageRow = chunk + 8 + (flip == 1 ? 4 * 12 : 0);
    EXPECT_EQ(std::memcmp(&b[firstImageRow], images[0]->GetImagePtr(0, 0), 10), 0);

    YImageSequence r;
    // The reader gets the same flip as the writer, so that the turn made on writing is undone on
    // reading.
    r.SetFlipImage(flip);
    r.StartLoading(f.c_str());
    ASSERT_EQ(YGetError(), 0);
    EXPECT_EQ(r.GetWidth(), 10);
    EXPECT_EQ(r.GetHeight(), 5);
    EXPECT_EQ(r.GetImageType(), Y_IMAGE_BW8);
    EXPECT_EQ(r.GetCount(), 3);
    // Record sets no rate, so these are the defaults carried through the file.
    EXPECT_EQ(r.GetNumRate(), 16);
    EXPECT_EQ(r.GetDenomRate(), 1);
    EXPECT_EQ(r.GetCodecFourcc(), lp::kFourccDib);
    // Each GetImage moves on by one frame, so the loop follows the order of recording.
    for (auto& img : images) {
      YImageBW8 back(10, 5);
      r.GetImage(&back);
      ASSERT_EQ(YGetError(), 0);
      EXPECT_TRUE(SameBytes(back, *img));
    }
  }
}

// Records two frames and reads them back with the default flip on both sides. The second frame
// shows that the reader steps forward by the right frame size.
template <class T>
void RoundTrip(int w, int h) {
  TempFile f(".avi");
  auto images = Record<T>(f.path, w, h, 2);
  YImageSequence r;
  r.StartLoading(f.c_str());
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(r.GetImageType(), YPixelTraits<T>::kType);
  for (auto& img : images) {
    YImage<T> back(w, h);
    r.GetImage(&back);
    ASSERT_EQ(YGetError(), 0);
    EXPECT_TRUE(SameBytes(back, *img)) << YPixelTraits<T>::kName << " " << w << "x" << h;
  }
}

TEST_F(Sequence, EveryStoredTypeRoundTrips) {
  // Widths that do not fill whole 32-bit words, so rows carry padding: 13 grey pixels take 16
  // bytes, and 33 pixels of 1 bit need a second word.
  for (auto [w, h] : {std::pair{1, 1}, std::pair{13, 7}, std::pair{33, 2}}) {
    RoundTrip<int>(w, h);
    RoundTrip<YBW8>(w, h);
    RoundTrip<YC15>(w, h);
    RoundTrip<YC24>(w, h);
    RoundTrip<YC24A>(w, h);
  }
}

TEST_F(Sequence, C16IsNeverStored) {
  TempFile f(".avi");
  YImageSequence s(4, 4, Y_IMAGE_C16);
  YImageC16 img(4, 4);
  s.StartSaving(f.c_str(), kNoDialog);
  // Opening a C16 file succeeds and its format is written; the refusal comes with the first image.
  ASSERT_EQ(YGetError(), 0);
  s.AddImage(&img);
  EXPECT_EQ(YGetError(), 1418);
  EXPECT_EQ(s.GetCount(), 0);
  // While inactive, AddImage puts the image in the queue without trying to write it, so the
  // refusal is put off until SetState makes the sequence active again.
  s.SetState(Y_STATE_INACTIVE);
  s.AddImage(&img);
  EXPECT_EQ(s.GetCount(), 0) << "queued C16 is not counted";
  s.SetState(Y_STATE_ACTIVE);
  EXPECT_EQ(YGetError(), 1418) << "refused when the queue is written";
  s.GetImage(&img);
  EXPECT_EQ(YGetError(), 1003);
  // For C16 even a sequence without a file reports 1003, whereas a BW8 or C15 one returns without
  // an error.
  YImageSequence closed;
  closed.GetImage(&img);
  EXPECT_EQ(YGetError(), 1003) << "whatever the state";
}

TEST_F(Sequence, AddImageChecksTypeThenSize) {
  YImageSequence s(4, 4, Y_IMAGE_BW8);
  // The size matches, so the type is the one thing wrong. No file is open in this test: the checks
  // come before queueing, and a refused image does not add to the count.
  YImageC24 c24(4, 4);
  s.AddImage(&c24);
  EXPECT_EQ(YGetError(), 1419);
  YImageBW8 tall(4, 5), wide(5, 4);
  s.AddImage(&tall);
  EXPECT_EQ(YGetError(), 1403);
  s.AddImage(&wide);
  EXPECT_EQ(YGetError(), 1403);
  EXPECT_EQ(s.GetCount(), 0);
}

// Inactive: three images counted, nothing in the file until CloseFile, then
// the three frames in the order added.
TEST_F(Sequence, InactiveQueueLandsInOrderAtClose) {
  TempFile f(".avi");
  // Declared outside the block because the queue holds pointers, not copies: the images must live
  // until CloseFile has written them.
  std::vector<std::unique_ptr<YImageBW8>> imgs;
  {
    YImageSequence s(6, 3, Y_IMAGE_BW8);
    s.StartSaving(f.c_str(), kNoDialog);
    s.SetState(Y_STATE_INACTIVE);
    for (int i = 0; i < 3; ++i) {
      imgs.push_back(std::make_unique<YImageBW8>(6, 3));
      testsupport::FillNoise(*imgs.back(), 40u + static_cast<unsigned>(i));
      s.AddImage(imgs.back().get());
    }
    EXPECT_EQ(s.GetCount(), 3);
    // Closing writes out the queue even though the sequence is still inactive.
    s.CloseFile();
  }
  YImageSequence r;
  r.StartLoading(f.c_str());
  ASSERT_EQ(r.GetCount(), 3);
  for (auto& img : imgs) {
    YImageBW8 back(6, 3);
    r.GetImage(&back);
    EXPECT_TRUE(SameBytes(back, *img));
  }
}

TEST_F(Sequence, SwitchingToActiveWritesTheQueue) {
  TempFile f(".avi");
  YImageSequence s(6, 3, Y_IMAGE_BW8);
  s.StartSaving(f.c_str(), kNoDialog);
  s.SetState(Y_STATE_INACTIVE);
  YImageBW8 a(6, 3), b(6, 3);
  testsupport::FillNoise(a, 1);
  testsupport::FillNoise(b, 2);
  s.AddImage(&a);
  // The queue is written during this call. Were it left until CloseFile, b would go straight to
  // the file and end up ahead of a.
  s.SetState(Y_STATE_ACTIVE);
  s.AddImage(&b);
  s.CloseFile();
  YImageSequence r;
  r.StartLoading(f.c_str());
  ASSERT_EQ(r.GetCount(), 2);
  YImageBW8 back(6, 3);
  r.GetImage(&back);
  EXPECT_TRUE(SameBytes(back, a));
  r.GetImage(&back);
  EXPECT_TRUE(SameBytes(back, b));
}

// Queued while closed and active: the next StartSaving writes them first,
// then resets the count.
TEST_F(Sequence, ImagesQueuedWhileClosedOpenTheNextFile) {
  TempFile f(".avi");
  YImageSequence s(5, 2, Y_IMAGE_BW8);
  YImageBW8 a(5, 2), b(5, 2);
  testsupport::FillNoise(a, 7);
  testsupport::FillNoise(b, 8);
  s.AddImage(&a);
  s.AddImage(&b);
  // No file is open, so the active state does not matter: both images wait in the queue, and they
  // are counted already.
  EXPECT_EQ(s.GetCount(), 2);
  s.StartSaving(f.c_str(), kNoDialog);
  EXPECT_EQ(s.GetCount(), 0);
  // Rows of 5 pixels pad to 8 bytes, so a frame needs 16 bytes; the resize brings the buffer up to
  // that.
  std::vector<unsigned char> raw(12, 0x5A);  // one 5x2 frame: rows of 8 bytes... padded
  raw.resize(16, 0x5A);
  // Called without a length, so the buffer itself must hold a whole frame.
  s.AddImageData(raw.data());
  EXPECT_EQ(s.GetCount(), 0) << "raw data is never counted";
  s.CloseFile();
  YImageSequence r;
  r.StartLoading(f.c_str());
  // Two queued images and one raw frame, although the writer's own count stood at 0 all along
  // after StartSaving.
  ASSERT_EQ(r.GetCount(), 3);
  YImageBW8 back(5, 2);
  r.GetImage(&back);
  EXPECT_TRUE(SameBytes(back, a));
  r.GetImage(&back);
  EXPECT_TRUE(SameBytes(back, b));
  r.GetImage(&back);
  // All raw bytes are equal, so this pixel reads the same whichever way the rows are turned.
  EXPECT_EQ(back.GetPixel(4, 1), 0x5A);
}

TEST_F(Sequence, RawBuffersWithTheirLength) {
  TempFile f(".avi");
  YImageSequence s(5, 2, Y_IMAGE_BW8);
  s.StartSaving(f.c_str(), kNoDialog);
  // One byte short of the 2 rows of 8 bytes, and exactly that size.
  std::vector<unsigned char> shortBuffer(15, 1), frame(16, 2);
  s.AddImageData(shortBuffer.data(), shortBuffer.size());
  EXPECT_EQ(YGetError(), 1403);
  s.AddImageData(frame.data(), frame.size());
  EXPECT_EQ(YGetError(), 0);
  // While inactive the length is not judged on entry; the same short buffer is queued, and the
  // error turns up in CloseFile.
  s.SetState(Y_STATE_INACTIVE);
  s.AddImageData(shortBuffer.data(), shortBuffer.size());
  s.CloseFile();
  EXPECT_EQ(YGetError(), 1403) << "refused when the queue is written";
}

// An image resized after it was queued no longer has the frame layout: it
// is skipped, never read past its buffer.
TEST_F(Sequence, QueuedImageThatNoLongerFitsIsSkipped) {
  TempFile f(".avi");
  YImageSequence s(8, 8, Y_IMAGE_BW8);
  s.StartSaving(f.c_str(), kNoDialog);
  s.SetState(Y_STATE_INACTIVE);
  YImageBW8 img(8, 8), ok(8, 8);
  s.AddImage(&img);
  s.AddImage(&ok);
  // The queue refers to the image itself, so the entry now leads to a 2 x 2 image. The size check
  // made in AddImage no longer holds and has to be repeated when the queue is written.
  img.SetSize(2, 2);
  s.SetState(Y_STATE_ACTIVE);
  // The code must outlast the successful write of the second image, or the loss would go
  // unnoticed.
  EXPECT_EQ(YGetError(), 1403) << "the skipped entry is reported, the next one still written";
  s.CloseFile();
  YImageSequence r;
  r.StartLoading(f.c_str());
  EXPECT_EQ(r.GetCount(), 1);
}

TEST_F(Sequence, GetImagesPastTheEndGivesFramesLeft) {
  TempFile f(".avi");
  auto imgs = Record<YBW8>(f.path, 4, 4, 3);
  YImageSequence r;
  r.StartLoading(f.c_str());
  YImageBW8 one(4, 4);
  r.GetImage(&one);
  std::vector<std::unique_ptr<YImageBW8>> dst;
  std::vector<YImageBW8*> ptrs;
  for (int i = 0; i < 5; ++i) {
    dst.push_back(std::make_unique<YImageBW8>(4, 4));
    ptrs.push_back(dst.back().get());
  }
  // One of the three frames has been read, so five are asked for and two delivered. The return
  // value tells how many destinations were filled; dst[1] therefore holds the third frame.
  EXPECT_EQ(r.GetImages(ptrs.data(), 5), 2);
  EXPECT_EQ(YGetError(), 104);
  EXPECT_TRUE(SameBytes(*dst[1], *imgs[2]));
  EXPECT_EQ(r.GetImages(ptrs.data(), 0), 0);
}

TEST_F(Sequence, PositionMovesTheReaderNotTheWriter) {
  TempFile f(".avi");
  auto imgs = Record<YBW8>(f.path, 4, 4, 5);
  for (bool seek : {false, true}) {
    YImageSequence r;
    r.StartLoading(f.c_str());
    // Both calls count frames from 0, so position 3 is the fourth frame, and both must lead to the
    // same one.
    seek ? r.Seek(3) : r.SetPosition(3);
    YImageBW8 back(4, 4);
    r.GetImage(&back);
    EXPECT_TRUE(SameBytes(back, *imgs[3]));
    // The setter takes the negative position; the error appears at the next read.
    r.SetPosition(-2);
    r.GetImage(&back);
    EXPECT_EQ(YGetError(), 1103) << "no frame at a negative position";
  }
  TempFile g(".avi");
  YImageSequence w(4, 4, Y_IMAGE_BW8);
  w.StartSaving(g.c_str(), kNoDialog);
  for (auto& img : imgs) w.AddImage(img.get());
  w.SetPosition(2);
  // The frame goes to the end in spite of the position, giving 5 + 1 = 6 frames in the file.
  w.AddImage(imgs[0].get());
  w.CloseFile();
  YImageSequence r;
  r.StartLoading(g.c_str());
  EXPECT_EQ(r.GetCount(), 6) << "SetPosition(2) after five frames changed nothing";
}

TEST_F(Sequence, WrongDirectionFailsInTheFileObject) {
  TempFile f(".avi");
  Record<YBW8>(f.path, 4, 4, 1);
  YImageSequence r;
  r.StartLoading(f.c_str());
  YImageBW8 img(4, 4);
  r.AddImage(&img);
  EXPECT_EQ(YGetError(), 1003);
  // The image is not put in the queue either: the count is still the one frame of the loaded file.
  EXPECT_EQ(r.GetCount(), 1);
  TempFile g(".avi");
  YImageSequence w(4, 4, Y_IMAGE_BW8);
  w.StartSaving(g.c_str(), kNoDialog);
  w.GetImage(&img);
  EXPECT_EQ(YGetError(), 1003);
}

TEST_F(Sequence, GetImageWithoutAFileDoesNothing) {
  YImageSequence s(4, 4, Y_IMAGE_BW8);
  YImageBW8 img(4, 4);
  // A marker pixel: it must survive, since the call returns without touching the image.
  img.SetPixel(9, 1, 1);
  s.GetImage(&img);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(img.GetPixel(1, 1), 9);
  YImageSequence c15(4, 4, Y_IMAGE_C15);
  YImageC15 wrongSize(2, 2);
  c15.GetImage(&wrongSize);
  EXPECT_EQ(YGetError(), 0) << "C15 returns before the size check";
}

TEST_F(Sequence, OptionsHook) {
  TempFile f(".avi");
  YImageSequence s(4, 4, Y_IMAGE_BW8);
  HWND seen = nullptr;
  lp::SetAviSaveOptionsHook([&](HWND parent, lp::AviCompressOptions&) {
    seen = parent;
    return false;
  });
  // The hook answers false, which counts as a cancelled dialog and gives 105. This has to happen
  // before the file is created.
  s.StartSaving(f.c_str(), kParent);
  EXPECT_EQ(YGetError(), 105);
  EXPECT_EQ(seen, kParent);
  EXPECT_FALSE(std::filesystem::exists(f.path));
  YImageBW8 img(4, 4);
  s.AddImage(&img);
  EXPECT_EQ(s.GetCount(), 1) << "no file open: queued";

  // A cancelled dialog leaves an existing file as it was.
  WriteAll(f.path, {1, 2, 3});
  s.StartSaving(f.c_str(), kParent);
  EXPECT_EQ(ReadAll(f.path), (std::vector<unsigned char>{1, 2, 3}));

  lp::SetAviSaveOptionsHook([](HWND, lp::AviCompressOptions& o) {
    // The handler chosen in the hook decides the compressor, so this choice fails although the
    // sequence's own codec field is untouched.
    o.fccHandler = lp::MakeFourcc('M', 'J', 'P', 'G');
    return true;
  });
  s.StartSaving(f.c_str(), kParent);
  EXPECT_EQ(YGetError(), 1152) << "the dialog's codec is not installed";

  // Accepts the options as they come. The codec field set on the next line would fail if it were
  // used, so success shows that a dialog takes its place.
  lp::SetAviSaveOptionsHook([](HWND, lp::AviCompressOptions&) { return true; });
  s.SetCodecFourcc(lp::MakeFourcc('M', 'J', 'P', 'G'));
  s.StartSaving(f.c_str(), kParent);
  EXPECT_EQ(YGetError(), 0) << "the codec field is not used with a dialog";
  EXPECT_EQ(s.GetCount(), 0);
  s.CloseFile();
  YImageSequence r;
  r.StartLoading(f.c_str());
  // The image survived the two failed StartSaving calls in the queue and was written by the first
  // one that succeeded.
  EXPECT_EQ(r.GetCount(), 1) << "the image queued while closed";

  // Without a dialog the codec field counts again, and the codec set above is refused.
  s.StartSaving(f.c_str(), kNoDialog);
  EXPECT_EQ(YGetError(), 1152) << "no such compressor";
}

TEST_F(Sequence, EveryStatusMapsToAFailure) {
  using namespace lumarix::sequence;
  // A status without an entry of its own, such as -2, ends in the general code 32767.
  struct Case {
    int status;
    Y_ERRORS code;
  } cases[] = {
      {lp::kAviErrClassNotRegistered, 1109},
      {lp::kAviErrUnsupported, 1151},
      {lp::kAviErrBadFormat, 1105},
      {lp::kAviErrMemory, 1303},
      {lp::kAviErrFileRead, 1103},
      {lp::kAviErrFileOpen, 1102},
      {lp::kAviErrNoCompressor, 1152},
      {lp::kAviErrReadOnly, 1110},
      {lp::kAviErrNoData, 1150},
      {-1, 32767},
      {-4, 1003},
      {-5, 104},
      {-10, 1418},
      {-13, 105},
      {-14, 1003},
      {-15, 1102},
      {-17, 1103},
      {-18, 1104},
      {-19, 1153},
      {lp::kAviErrFileWrite, 1104},
      {lp::kAviErrBadParam, 32767},
      {-2, 32767},
  };
  TraceCapture boxes(Y_TRACE_DISPLAY_MESSAGE);
  for (const Case& c : cases) {
    // Clears the code of the case before, so that a status which sets nothing cannot pass on an
    // old value.
    YOk();
    MapAviStatus(c.status, "Fn");
    EXPECT_EQ(YGetError(), c.code) << c.status;
  }
  // With 22 cases, 20 boxes are expected; -5 and -13 are the two that map to the silent codes.
  EXPECT_EQ(boxes.boxes.size(), std::size(cases) - 2) << "traced every time (104 and 105 show nothing)";
  YSetError(1007);
  // A success status neither sets nor clears the error, so a failure reported earlier stays
  // visible.
  MapAviStatus(5, "Fn");
  EXPECT_EQ(YGetError(), 1007) << "a success status keeps the code";
}

TEST_F(Sequence, LoadingFailuresLeaveTheSequenceClosed) {
  // Never written to, so there is no file at its path.
  TempFile missing(".avi");
  TempFile text(".avi");
  WriteAll(text.path, std::vector<unsigned char>(64, 'x'));
  avitest::Layout audio;
  audio.streamType = "auds";
  TempFile noVideo(".avi");
  WriteAll(noVideo.path, avitest::Build(audio));
  avitest::Layout mjpg;
  mjpg.compression = lp::MakeFourcc('M', 'J', 'P', 'G');
  mjpg.frames = {avitest::Bytes(10, 0)};
  TempFile compressed(".avi");
  WriteAll(compressed.path, avitest::Build(mjpg));
  avitest::Layout wrongRect;
  // The stream's rectangle now disagrees with the frame width of 4 in the format, and the file is
  // refused rather than one of the two being picked.
  wrongRect.rect[2] = 9;
  wrongRect.frames = {avitest::Bytes(8, 0)};
  TempFile contradicts(".avi");
  WriteAll(contradicts.path, avitest::Build(wrongRect));
  struct Case {
    const TempFile* file;
    Y_ERRORS code;
  } cases[] = {{&missing, 1102}, {&text, 1105}, {&noVideo, 1150}, {&compressed, 1102}, {&contradicts, 1105}};
  for (const Case& c : cases) {
    // Starts with settings of its own, to show that a failed load does not overwrite them.
    YImageSequence s(3, 3, Y_IMAGE_C24);
    s.StartLoading(c.file->c_str());
    EXPECT_EQ(YGetError(), c.code) << c.file->path;
    EXPECT_EQ(s.GetWidth(), 3);
    // An open file would make this fail with 1003.
    s.SetWidth(4);
    EXPECT_EQ(YGetError(), 0) << "closed";
  }
}

// The first frame of a hand-laid 4 x 2 grey file, and the type and height
// it opens with.
std::vector<YBW8> FirstGreyFrame(const avitest::Layout& a, Y_IMAGE_TYPES& type, int& height) {
  TempFile f(".avi");
  WriteAll(f.path, avitest::Build(a));
  YImageSequence r;
  r.StartLoading(f.c_str());
  EXPECT_EQ(YGetError(), 0);
  type = r.GetImageType();
  height = r.GetHeight();
  // The size is fixed, so the layouts passed in must be 4 wide and 2 high, or -2 for a top-down
  // frame.
  YImageBW8 back(4, 2);
  r.GetImage(&back);
  EXPECT_EQ(YGetError(), 0);
  return testsupport::Pixels(back);
}

// Grey files laid out with a further zero entry after the 256 greys (a
// 1068-byte format block), with either handler, read back unchanged.
TEST_F(Sequence, GreyFilesWithAFurtherPaletteEntryRead) {
  for (std::uint32_t handler : {0u, lp::kFourccDib}) {
    SCOPED_TRACE(handler);
    avitest::Layout a;
    a.handler = handler;
    a.clrUsed = 256;
    // Multiplying by 0x010101 puts level i in all three colours. The zero after the loop is the
    // 257th entry, while clrUsed stays at 256: 40 + 1024 + 4 = 1068 bytes.
    for (unsigned i = 0; i < 256; ++i) avitest::Put32(a.colours, i * 0x010101u);
    avitest::Put32(a.colours, 0);
    a.frames = {avitest::Bytes{10, 20, 30, 40, 50, 60, 70, 255}};
    Y_IMAGE_TYPES type;
    int height;
    // The first four stored bytes are the bottom row, so 50 to 255 come out on top.
    EXPECT_EQ(FirstGreyFrame(a, type, height), (std::vector<YBW8>{50, 60, 70, 255, 10, 20, 30, 40}))
        << "bottom-up rows";
    EXPECT_EQ(type, Y_IMAGE_BW8);
  }
}

// Files of other writers: 4-bit frames open with no type; a top-down
// frame reads the right way up; a "DIB " stream whose format has no further
// entry still reads its pixels from the right place.
TEST_F(Sequence, ForeignLayouts) {
  avitest::Layout four;
  // Four pixels of 4 bits take 2 bytes, padded to 4, so two rows make the 8 bytes below.
  four.bits = 4;
  four.frames = {avitest::Bytes(8, 0x12)};
  TempFile f4(".avi");
  WriteAll(f4.path, avitest::Build(four));
  YImageSequence s;
  s.StartLoading(f4.c_str());
  ASSERT_EQ(YGetError(), 0);
  // The file opens and its size is known, but with no matching image type GetImage refuses the
  // destination as a type mismatch.
  EXPECT_EQ(s.GetImageType(), -1);
  EXPECT_EQ(s.GetWidth(), 4);
  YImageBW8 img(4, 2);
  s.GetImage(&img);
  EXPECT_EQ(YGetError(), 1419);

  for (std::uint32_t handler : {0u, lp::kFourccDib}) {
    avitest::Layout td;
    td.handler = handler;
    // A negative height marks rows stored top first; the sequence reports the height without the
    // sign.
    td.height = -2;
    td.frames = {avitest::Bytes{1, 2, 3, 4, 5, 6, 7, 8}};
    Y_IMAGE_TYPES type;
    int height;
    EXPECT_EQ(FirstGreyFrame(td, type, height), (std::vector<YBW8>{1, 2, 3, 4, 5, 6, 7, 8}))
        << "top row first in a top-down frame";
    EXPECT_EQ(height, 2);
  }
}

// A device that refuses every write: each frame fails with 1104, is not
// counted, and still takes its frame index.
TEST_F(Sequence, FailedWritesReportAndKeepGoing) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP();
  YImageSequence s(256, 256, Y_IMAGE_BW8);
  s.StartSaving("/dev/full", kNoDialog);
  ASSERT_EQ(YGetError(), 0);
  YImageBW8 img(256, 256);
  // The second pass shows that a failed write leaves the file open: the image is tried again and
  // not put in the queue.
  for (int i = 0; i < 2; ++i) {
    s.AddImage(&img);
    EXPECT_EQ(YGetError(), 1104);
  }
  EXPECT_EQ(s.GetCount(), 0);
  s.CloseFile();
  // Closing after failed writes must not delete the target.
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

TEST_F(Sequence, QueueKeepsOrderAcrossBlocks) {
  YSequenceQueue q;
  // The addresses serve as labels: each entry points to a different element, so its place in the
  // order can be checked. Three rounds of 1500 use 4500 of the 5000.
  std::vector<int> items(5000);
  int next = 0, expect = 0;
  YSequenceQueue::Entry e;
  // Interleaved: fill past two blocks, drain part, fill again.
  for (int round = 0; round < 3; ++round) {
    // Each round adds 1500 and takes 1000, so the backlog grows to 500, 1000 and 1500, and the
    // last is drained after the loop.
    for (int i = 0; i < 1500; ++i, ++next)
      q.Push({YSequenceQueue::kBuffer, Y_IMAGE_BW8, &items[static_cast<std::size_t>(next)], 0});
    for (int i = 0; i < 1000; ++i, ++expect) {
      ASSERT_TRUE(q.Pop(e));
      ASSERT_EQ(e.item, &items[static_cast<std::size_t>(expect)]);
    }
  }
  while (q.Pop(e)) ASSERT_EQ(e.item, &items[static_cast<std::size_t>(expect++)]);
  // Pop gives false on an empty queue, which ends the loop above; equal counters mean that all
  // 4500 entries came out.
  EXPECT_EQ(expect, next);
  EXPECT_TRUE(q.Empty());
}

TEST_F(Sequence, UseCountReturnsToZero) {
  TempFile f(".avi");
  {
    // Neither sequence is closed by hand; their destruction at the end of the block has to bring
    // the count back to 0.
    YImageSequence a(4, 4, Y_IMAGE_BW8), b(4, 4, Y_IMAGE_BW8);
    a.StartSaving(f.c_str(), kNoDialog);
    EXPECT_EQ(lp::AviFileInitCount(), 1);
    TempFile g(".avi");
    b.StartSaving(g.c_str(), kNoDialog);
    EXPECT_EQ(lp::AviFileInitCount(), 1) << "one Init for every file object";
  }
  EXPECT_EQ(lp::AviFileInitCount(), 0);
}

}  // namespace
