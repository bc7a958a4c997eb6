// Image sequences: writing and reading 200 frames of 1024 x 768 BW8 and C24
// as uncompressed AVI, against OpenCV's VideoWriter/VideoCapture with its raw
// codec (fourcc 0: Y800 grey, I420 colour), and against fwrite/fread of the
// same frame bytes with no container.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include "YSequence.h"
#include "bench_common.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768, kFrames = 200, kDistinct = 4;
const HWND kNoDialog = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("lumarix_bench_sequence_" + name)).string();
}

template <class T>
struct Fixture {
  static constexpr bool kColour = sizeof(T) == 3;
  std::string name;
  std::vector<std::unique_ptr<YImage<T>>> frames;  // kDistinct images, cycled
  YImage<T> back{kWidth, kHeight};
  std::string ours, theirs, raw;
  cv::Mat read;

  explicit Fixture(const char* n) : name(n) {
    for (int i = 0; i < kDistinct; ++i) {
      frames.push_back(std::make_unique<YImage<T>>(kWidth, kHeight));
      bench::FillNoise(*frames.back(), 11u + static_cast<unsigned>(i));
    }
    ours = TempPath(name + "_ours.avi");
    theirs = TempPath(name + "_opencv.avi");
    raw = TempPath(name + ".raw");
  }
  ~Fixture() {
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
    std::remove(raw.c_str());
  }
  YImage<T>& Frame(int i) { return *frames[static_cast<std::size_t>(i % kDistinct)]; }
  std::size_t FrameBytes() { return static_cast<std::size_t>(frames[0]->GetRowPitch()) * kHeight; }

  void WriteOurs() {
    YImageSequence seq(kWidth, kHeight, YPixelTraits<T>::kType);
    seq.StartSaving(ours.c_str(), kNoDialog);
    for (int i = 0; i < kFrames; ++i) seq.AddImage(&Frame(i));
    seq.CloseFile();
  }
  void ReadOurs() {
    YImageSequence seq;
    seq.StartLoading(ours.c_str());
    for (int i = 0; i < kFrames; ++i) seq.GetImage(&back);
  }
  void WriteTheirs() {
    cv::VideoWriter w(theirs, cv::CAP_FFMPEG, 0, 16, cv::Size(kWidth, kHeight), kColour);
    for (int i = 0; i < kFrames; ++i) w.write(bench::Wrap(Frame(i)));
  }
  // OpenCV reads the uncompressed file that holds our frames exactly: its own
  // Y800 file for grey, ours for colour (its own is I420).
  const std::string& PeerSource() { return kColour ? ours : theirs; }
  void ReadTheirs() {
    cv::VideoCapture c(PeerSource(), cv::CAP_FFMPEG);
    for (int i = 0; i < kFrames; ++i) c.read(read);
  }
  void WriteRaw() {
    std::FILE* f = std::fopen(raw.c_str(), "wb");
    const std::size_t n = FrameBytes();
    for (int i = 0; i < kFrames; ++i) std::fwrite(Frame(i).GetImagePtr(0, 0), 1, n, f);
    std::fclose(f);
  }
  void ReadRaw() {
    std::FILE* f = std::fopen(raw.c_str(), "rb");
    const std::size_t n = FrameBytes();
    for (int i = 0; i < kFrames; ++i)
      if (std::fread(back.GetImagePtr(0, 0), 1, n, f) != n) break;
    std::fclose(f);
  }

  // Largest byte difference between the first frames of a file as OpenCV
  // decodes it and the frames written (grey: the first colour channel);
  // -1 when OpenCV reads nothing of that shape.
  int OpenCVDifference(const std::string& path) {
    cv::VideoCapture c(path, cv::CAP_FFMPEG);
    int worst = 0;
    for (int i = 0; i < kDistinct; ++i) {
      if (!c.read(read)) return -1;
      cv::Mat mine = bench::Wrap(Frame(i));
      cv::Mat got = read;
      if (!kColour && read.channels() == 3) cv::extractChannel(read, got, 0);
      if (got.size() != mine.size() || got.type() != mine.type()) return -1;
      worst = std::max(worst, static_cast<int>(cv::norm(got, mine, cv::NORM_INF)));
    }
    return worst;
  }
  // Our reader on our file: every frame as written.
  bool WeReadOurFrames() {
    YImageSequence seq;
    seq.StartLoading(ours.c_str());
    for (int i = 0; i < kFrames; ++i) {
      seq.GetImage(&back);
      if (YGetError() != 0 || !bench::SamePixels(back, Frame(i))) return false;
    }
    return true;
  }
};

template <class T>
void AddRows(bench::Suite& suite, Fixture<T>& f) {
  const std::string image = bench::Size(f.name, *f.frames[0]) + " x200";
  const std::size_t bytes = f.FrameBytes() * kFrames;
  suite.Row("SeqWrite", image)
      .Ours([&f] { f.WriteOurs(); })
      .Peer("cv::VideoWriter raw", [&f] { f.WriteTheirs(); })
      .Bytes(bytes)
      .Check([&f] {
        const int ourDiff = f.OpenCVDifference(f.ours), theirDiff = f.OpenCVDifference(f.theirs);
        if (Fixture<T>::kColour)
          return ourDiff == 0 ? bench::Verdict::NotComparable(
                                    "ours decodes identical in OpenCV; OpenCV stores I420 "
                                    "(largest difference " +
                                    std::to_string(theirDiff) + ")")
                              : bench::Verdict::Different("our file as OpenCV decodes it");
        return theirDiff == 0 && f.WeReadOurFrames()
                   ? bench::Verdict::Identical("(each file read back by its writer's reader)")
                   : bench::Verdict::Different("frames read back");
      });
  suite.Row("SeqRead", image)
      .Ours([&f] { f.ReadOurs(); })
      .Peer(Fixture<T>::kColour ? "cv::VideoCapture (our file)" : "cv::VideoCapture (its Y800 file)",
            [&f] { f.ReadTheirs(); })
      .Bytes(bytes)
      .Check([&f] {
        // The peer's last frame and ours: frame 199 of the same frames.
        cv::Mat got = f.read;
        if (!Fixture<T>::kColour && got.channels() == 3) cv::extractChannel(f.read, got, 0);
        const bench::Difference d = bench::Compare(bench::View(f.back), bench::View(got));
        return bench::Verdict::Of(d, 0);
      });
  suite.Row("SeqWriteVsFile", image)
      .Ours([&f] { f.WriteOurs(); })
      .Peer("fwrite of the frame bytes", [&f] { f.WriteRaw(); })
      .Bytes(bytes)
      .NotComparable("the same frame bytes with no container");
  suite.Row("SeqReadVsFile", image)
      .Ours([&f] { f.ReadOurs(); })
      .Peer("fread of the frame bytes", [&f] { f.ReadRaw(); })
      .Bytes(bytes)
      .NotComparable("the same frame bytes with no container");
}

}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  YSetTraceMode(Y_TRACE_SILENT);
  Fixture<YBW8> grey("BW8");
  Fixture<YC24> colour("C24");
  // The files the read rows need, written before anything is timed.
  grey.WriteOurs();
  grey.WriteTheirs();
  grey.WriteRaw();
  colour.WriteOurs();
  colour.WriteTheirs();
  colour.WriteRaw();
  AddRows(suite, grey);
  AddRows(suite, colour);
  return suite.Run();
}
