// Interchange with an independent AVI implementation (Debian's ffmpeg and
// ffprobe): our files play there with the same pixels, and the rawvideo
// files it writes load here with the pixels it decodes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ImageBuilders.h"
#include "TempFiles.h"
#include "TraceCapture.h"
#include "YSequence.h"

using testsupport::ReadAll;
using testsupport::TempFile;
using testsupport::WriteAll;

namespace {

const HWND kFfmpegNoDialog = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));

bool HaveTools() {
  static const bool have =
      std::system("ffmpeg -version > /dev/null 2>&1") == 0 && std::system("ffprobe -version > /dev/null 2>&1") == 0;
  return have;
}

std::string Run(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0) << cmd;
  }
  return out;
}

// The image's pixels, rows packed without padding, top row first.
template <class T>
std::vector<unsigned char> Packed(YImage<T>& img) {
  std::vector<unsigned char> v;
  for (int y = 0; y < img.GetHeight(); ++y) {
    auto* p = static_cast<unsigned char*>(img.GetGenericImagePtr(0, y));
    v.insert(v.end(), p, p + img.GetWidth() * sizeof(T));
  }
  return v;
}

class Ffmpeg : public ::testing::Test {
 protected:
  TraceCapture trace{Y_TRACE_SILENT};
  void SetUp() override {
    if (!HaveTools()) GTEST_SKIP() << "ffmpeg/ffprobe not installed (scripts/setup installs them)";
  }
};

// Ours, decoded by ffmpeg to raw pixels: the same bytes in the same order
// (grey levels as colours: ffmpeg's own grey conversion rounds).
template <class T>
void OursPlaysThere(const char* pixFmt, int w, int h) {
  TempFile f(".avi");
  std::vector<unsigned char> expected;
  {
    YImageSequence seq(w, h, YPixelTraits<T>::kType);
    seq.SetNumRate(25);
    seq.StartSaving(f.c_str(), kFfmpegNoDialog);
    ASSERT_EQ(YGetError(), 0);
    for (unsigned i = 0; i < 3; ++i) {
      YImage<T> img(w, h);
      testsupport::FillNoise(img, 100 + i);
      if constexpr (std::is_same_v<T, YC24A>) {
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) reinterpret_cast<unsigned char*>(img.GetImagePtr(x, y))[3] = 0;
      }
      if constexpr (std::is_same_v<T, YBW8>) {
        img.SetPixel(255, 0, 0);  // both ends of the grey ramp
        img.SetPixel(0, 1, 0);
      }
      seq.AddImage(&img);
      ASSERT_EQ(YGetError(), 0);
      const auto p = Packed(img);
      if constexpr (std::is_same_v<T, YBW8>) {
        // A grey level v shows as the colour (v, v, v).
        for (unsigned char v : p) expected.insert(expected.end(), 3, v);
      } else {
        expected.insert(expected.end(), p.begin(), p.end());
      }
    }
  }
  const std::string probe =
      Run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
          "stream=width,height,nb_read_frames,r_frame_rate -of default=nw=1 " +
          f.path);
  EXPECT_NE(probe.find("width=" + std::to_string(w)), std::string::npos) << probe;
  EXPECT_NE(probe.find("height=" + std::to_string(h)), std::string::npos) << probe;
  EXPECT_NE(probe.find("nb_read_frames=3"), std::string::npos) << probe;
  EXPECT_NE(probe.find("r_frame_rate=25/1"), std::string::npos) << probe;
  // Grey files decode (through their palette) to the grey levels stored.
  const std::string raw = Run("ffmpeg -v error -i " + f.path + " -f rawvideo -pix_fmt " + pixFmt + " -");
  ASSERT_EQ(raw.size(), expected.size()) << pixFmt;
  EXPECT_EQ(std::memcmp(raw.data(), expected.data(), raw.size()), 0) << pixFmt;
}

TEST_F(Ffmpeg, OurFilesPlayWithTheSamePixels) {
  OursPlaysThere<YBW8>("bgr24", 10, 5);  // rows padded to 12 bytes in the file
  OursPlaysThere<YC24>("bgr24", 7, 3);
  OursPlaysThere<YC24A>("bgr0", 5, 4);
  OursPlaysThere<YC15>("rgb555le", 6, 2);
}

// A rawvideo file written by ffmpeg from our raw frames; the loaded images
// must hold the bytes ffmpeg itself decodes from it.
void TheirsLoadsHere(const char* pixFmt, Y_IMAGE_TYPES type, int w, int h) {
  const int bpp = type == Y_IMAGE_C24 ? 3 : 1;
  TempFile src(".raw"), avi(".avi");
  std::vector<unsigned char> raw(static_cast<std::size_t>(w * h * bpp * 4));
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<unsigned char>((i * 37 + i / 5) & 0xFF);
  WriteAll(src.path, raw);
  const std::string inFmt = type == Y_IMAGE_C24 ? "bgr24" : "gray";
  Run("ffmpeg -v error -f rawvideo -pix_fmt " + inFmt + " -s " + std::to_string(w) + "x" + std::to_string(h) +
      " -r 10 -i " + src.path + " -vcodec rawvideo -pix_fmt " + pixFmt + " -y " + avi.path);
  // What ffmpeg decodes: for pal8 the indices, each frame followed by its palette.
  const std::string decoded = Run("ffmpeg -v error -i " + avi.path + " -f rawvideo -pix_fmt " + pixFmt + " -");
  const std::size_t frameBytes = static_cast<std::size_t>(w * h * bpp) + (type == Y_IMAGE_BW8 ? 1024 : 0);
  ASSERT_EQ(decoded.size(), 4 * frameBytes);

  YImageSequence seq;
  seq.StartLoading(avi.c_str());
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(seq.GetImageType(), type);
  EXPECT_EQ(seq.GetWidth(), w);
  EXPECT_EQ(seq.GetHeight(), h);
  EXPECT_EQ(seq.GetCount(), 4);
  EXPECT_EQ(seq.GetNumRate() / std::max(seq.GetDenomRate(), 1), 10);
  for (int i = 0; i < 4; ++i) {
    std::vector<unsigned char> got;
    if (type == Y_IMAGE_C24) {
      YImageC24 img(w, h);
      seq.GetImage(&img);
      got = Packed(img);
    } else {
      YImageBW8 img(w, h);
      seq.GetImage(&img);
      got = Packed(img);
    }
    ASSERT_EQ(YGetError(), 0);
    EXPECT_EQ(std::memcmp(got.data(), decoded.data() + static_cast<std::size_t>(i) * frameBytes, got.size()), 0)
        << pixFmt << " frame " << i;
  }
}

TEST_F(Ffmpeg, TheirRawvideoFilesLoad) {
  TheirsLoadsHere("bgr24", Y_IMAGE_C24, 9, 5);
  TheirsLoadsHere("pal8", Y_IMAGE_BW8, 11, 4);
}

}  // namespace
