// Matrix-code reading: our automatic reading against libdmtx (region search
// and decoding) and zxing-cpp (Data Matrix only) over the generated corpus
// (scripts/mxc_corpus): each reader's read rate (decoded text equal to the
// truth, or to one of the texts of an image of several symbols; each reader
// reads one symbol), median and 90th-percentile time per image, over the whole corpus
// and per kind of image. Flags as the other bench executables:
//   --filter=REGEX --summary=FILE --no-conditions [--corpus=DIR]
//   [--readers=REGEX] (only the readers whose name matches; ours always)
//   [--kinds=REGEX] (only the images of the kinds that match)
//   [--cpu-time] (each image's processor time on this thread instead of
//   wall time: steadier on a busy machine)
// Environment: MXC_BENCH_MISSES=1 names each image a reader misses;
// MXC_BENCH_TIMES=1 prints reader, image, kind, ms and 1/0 (read) per image
// to standard error; MXC_BENCH_TEXTS=1 prints reader, image and the decoded
// text (bytes outside printable ASCII, and backslashes, as \xHH) per image
// to standard error, to compare two builds image by image (with
// MXC_BENCH_CORNERS=1 also our reader's four corners, to compare where it
// found the symbol);
// MXC_BENCH_REPEAT=N reads each image N more times (for a profiler: the
// loading then weighs little); MXC_BENCH_ANY_FLIP=1 has our reader look for
// mirrored symbols too.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <time.h>

#include "YMatrixCode.h"

#if LUMARIX_HAVE_DMTX
#include <dmtx.h>
#endif
#if LUMARIX_HAVE_ZXING
#include <ZXing/ReadBarcode.h>
#endif

namespace {

struct Sample {
  std::string name, kind = "plain";
  std::vector<std::string> truths;  // one per symbol of the image
  bool Read(const std::string& text) const {
    return !text.empty() && std::find(truths.begin(), truths.end(), text) != truths.end();
  }
  std::unique_ptr<YImage<unsigned char>> image = std::make_unique<YImage<unsigned char>>();
};

// Binary 8-bit PGM (P5, maxval 255).
bool LoadPgm(const std::string& path, YImage<unsigned char>& image) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic;
  auto next = [&](int& v) {
    while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
    in >> v;
  };
  next(w), next(h), next(maxval);
  in.get();
  if (magic != "P5" || w <= 0 || h <= 0 || maxval != 255 || w > 20000 || h > 20000) return false;
  image.SetSize(w, h);
  for (int y = 0; y < h; ++y) in.read(reinterpret_cast<char*>(image.GetImagePtr(0, y)), w);
  return static_cast<bool>(in);
}

struct Tally {
  int read = 0, total = 0;
  std::vector<double> ms;
  double Quantile(double q) {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * static_cast<double>(ms.size())))];
  }
};

struct Outcome {
  std::string reader;
  int read = 0, total = 0;
  double medianMs = 0;
  std::map<std::string, Tally> kinds;  // "all" and each kind
};

bool gCpuTime = false;

// The corners of our reader's last reading, as MXC_BENCH_CORNERS shows them.
std::string gCorners;

// Milliseconds of wall time, or of this thread's processor time.
double NowMs() {
  if (gCpuTime) {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Outcome Run(const std::string& reader, std::vector<Sample>& corpus,
            const std::function<std::string(YImage<unsigned char>&)>& decode) {
  Outcome o;
  o.reader = reader;
  for (Sample& s : corpus) {
    const double t0 = NowMs();
    std::string text = decode(*s.image);
    // MXC_BENCH_REPEAT=N reads each image N times more (for profiling).
    for (int r = std::getenv("MXC_BENCH_REPEAT") ? std::atoi(std::getenv("MXC_BENCH_REPEAT")) : 0; r > 0; --r)
      text = decode(*s.image);
    const double ms = NowMs() - t0;
    for (const std::string& k : {std::string("all"), s.kind}) {
      Tally& t = o.kinds[k];
      ++t.total;
      t.read += s.Read(text);
      t.ms.push_back(ms);
    }
    if (std::getenv("MXC_BENCH_TIMES"))
      std::fprintf(stderr, "%s\t%s\t%s\t%.3f\t%d\n", reader.c_str(), s.name.c_str(), s.kind.c_str(), ms,
                   s.Read(text) ? 1 : 0);
    if (std::getenv("MXC_BENCH_TEXTS")) {
      std::string shown;
      for (const unsigned char ch : text) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", ch);
        shown += ch >= 0x20 && ch < 0x7F && ch != '\\' ? std::string(1, static_cast<char>(ch)) : std::string(hex);
      }
      if (std::getenv("MXC_BENCH_CORNERS") && reader.rfind("Lumarix", 0) == 0) shown += "\t" + gCorners;
      std::fprintf(stderr, "text\t%s\t%s\t%s\n", reader.c_str(), s.name.c_str(), shown.c_str());
    }
    if (!s.Read(text) && std::getenv("MXC_BENCH_MISSES"))
      std::fprintf(stderr, "%s missed %s (%s)\n", reader.c_str(), s.name.c_str(), s.kind.c_str());
  }
  Tally& all = o.kinds["all"];
  o.total = all.total;
  o.read = all.read;
  o.medianMs = all.Quantile(0.5);
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  std::string filter = ".", summary, corpusDir = "build-bench/mxc_corpus", readers = ".", kindPattern = ".";
  bool conditions = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--filter=", 0) == 0) filter = a.substr(9);
    else if (a.rfind("--summary=", 0) == 0) summary = a.substr(10);
    else if (a == "--no-conditions") conditions = false;
    else if (a.rfind("--corpus=", 0) == 0) corpusDir = a.substr(9);
    else if (a.rfind("--readers=", 0) == 0) readers = a.substr(10);
    else if (a.rfind("--kinds=", 0) == 0) kindPattern = a.substr(8);
    else if (a == "--cpu-time") gCpuTime = true;
  }
  if (!std::regex_search("AutoReadSymbol corpus", std::regex(filter))) return 0;
  std::vector<Sample> corpus;
  if (std::filesystem::is_directory(corpusDir)) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(corpusDir))
      if (e.path().extension() == ".pgm") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    const std::regex kindFilter(kindPattern);
    for (const auto& f : files) {
      Sample s;
      s.name = f.stem().string();
      std::ifstream t(std::filesystem::path(f).replace_extension(".txt"), std::ios::binary);
      for (std::string line; std::getline(t, line);) s.truths.push_back(line);
      std::ifstream k(std::filesystem::path(f).replace_extension(".kind"), std::ios::binary);
      std::string kind((std::istreambuf_iterator<char>(k)), std::istreambuf_iterator<char>());
      if (!kind.empty()) s.kind = kind;
      if (!std::regex_search(s.kind, kindFilter)) continue;
      if (LoadPgm(f.string(), *s.image)) corpus.push_back(std::move(s));
    }
  }
  if (corpus.empty()) {
    std::fprintf(stderr, "bench_matrixcode: no corpus in %s (run scripts/mxc_corpus)\n", corpusDir.c_str());
    return 0;
  }
  if (conditions)
    std::printf("Matrix-code read rate: %zu images from %s, one thread, %s time\n", corpus.size(), corpusDir.c_str(),
                gCpuTime ? "processor" : "wall");
  YSetTraceMode(Y_TRACE_SILENT);
  std::vector<Outcome> rows;
#if LUMARIX_HAVE_MXC_AUTOREAD
  // Configured as for reading rectangular symbols too: candidates up to
  // 4.5 times longer than wide (the default 2.5 stops at 2:1 shapes).
  rows.push_back(Run("Lumarix AutoRead (elong 4.5)", corpus, [](YImage<unsigned char>& img) {
    YMatrixCode reader;
    reader.SetMaxElongation(4.5f);
    reader.SetCheckPrintQuality(0);
    // MXC_BENCH_ANY_FLIP=1: mirrored symbols looked for too.
    reader.SetFlipping(std::getenv("MXC_BENCH_ANY_FLIP") ? MXC_FLIPPING_UNKNOWN : MXC_NOT_FLIPPED);
    char text[4096];
    YOk();
    reader.AutoReadSymbol(&img, text, sizeof text);
    const bool failed = YFailure();
    gCorners.clear();
    if (std::getenv("MXC_BENCH_CORNERS") && !failed)
      for (unsigned i = 0; i < reader.GetNumCorners(); ++i) {
        float x = 0, y = 0;
        reader.GetCorner(i, x, y);
        char at[48];
        std::snprintf(at, sizeof at, "%s%.2f,%.2f", i ? " " : "", static_cast<double>(x), static_cast<double>(y));
        gCorners += at;
      }
    return failed ? std::string() : std::string(text);
  }));
#else
  std::printf("(the automatic reading needs the blob library: peers only)\n");
  rows.emplace_back();
  rows.back().reader = "Lumarix AutoRead (elong 4.5)";
#endif
  const std::regex chosen(readers);
#if LUMARIX_HAVE_DMTX
  if (std::regex_search("libdmtx", chosen))
    rows.push_back(Run("libdmtx", corpus, [](YImage<unsigned char>& img) {
      std::vector<unsigned char> pixels(static_cast<std::size_t>(img.GetWidth()) * img.GetHeight());
      for (int y = 0; y < img.GetHeight(); ++y)
        std::memcpy(&pixels[static_cast<std::size_t>(y) * img.GetWidth()], img.GetImagePtr(0, y),
                    static_cast<std::size_t>(img.GetWidth()));
      DmtxImage* di = dmtxImageCreate(pixels.data(), img.GetWidth(), img.GetHeight(), DmtxPack8bppK);
      DmtxDecode* dec = dmtxDecodeCreate(di, 1);
      std::string out;
      DmtxTime timeout = dmtxTimeAdd(dmtxTimeNow(), 2000);
      if (DmtxRegion* reg = dmtxRegionFindNext(dec, &timeout)) {
        if (DmtxMessage* msg = dmtxDecodeMatrixRegion(dec, reg, DmtxUndefined)) {
          out.assign(reinterpret_cast<char*>(msg->output), msg->outputIdx);
          dmtxMessageDestroy(&msg);
        }
        dmtxRegionDestroy(&reg);
      }
      dmtxDecodeDestroy(&dec);
      dmtxImageDestroy(&di);
      return out;
    }));
#endif
#if LUMARIX_HAVE_ZXING
  if (std::regex_search("zxing-cpp", chosen))
    rows.push_back(Run("zxing-cpp", corpus, [](YImage<unsigned char>& img) {
      ZXing::DecodeHints hints;
      hints.setFormats(ZXing::BarcodeFormat::DataMatrix);
      // One symbol, as the other readers: the first that reads.
      hints.setMaxNumberOfSymbols(1);
      const ZXing::ImageView view(img.GetImagePtr(0, 0), img.GetWidth(), img.GetHeight(), ZXing::ImageFormat::Lum,
                                  img.GetRowPitch());
      const ZXing::Results results = ZXing::ReadBarcodes(view, hints);
      if (results.empty()) return std::string();
      const auto& bytes = results.front().bytes();
      return std::string(bytes.begin(), bytes.end());
    }));
#endif
  // One line per kind (the whole corpus first), one column group per reader.
  std::vector<std::string> kinds{"all"};
  for (const auto& [k, t] : rows.front().kinds)
    if (k != "all") kinds.push_back(k);
  std::printf("%-16s %5s", "kind", "of");
  for (const Outcome& o : rows) std::printf(" | %-28.28s", o.reader.c_str());
  std::printf("\n%-16s %5s", "", "");
  for (std::size_t i = 0; i < rows.size(); ++i) std::printf(" | %6s %6s %6s %7s", "read", "rate", "median", "p90 ms");
  std::printf("\n");
  for (const std::string& k : kinds) {
    std::printf("%-16s %5d", k.c_str(), rows.front().kinds[k].total);
    for (Outcome& o : rows) {
      Tally& t = o.kinds[k];
      std::printf(" | %6d %5.1f%% %6.2f %7.2f", t.read, 100.0 * t.read / std::max(1, t.total), t.Quantile(0.5),
                  t.Quantile(0.9));
    }
    std::printf("\n");
  }
  if (!summary.empty()) {
    std::ofstream out(summary, std::ios::app);
    for (std::size_t i = 1; i < rows.size(); ++i) {
      const double ratio = rows[i].medianMs > 0 ? rows[0].medianMs / rows[i].medianMs : 0;
      out << "bench_matrixcode\tAutoReadSymbol vs " << rows[i].reader << "\tcorpus " << corpus.size() << "\t"
          << rows[0].medianMs << "\t" << rows[i].medianMs << "\t" << ratio << "\t" << ratio << "\tother\tread rate "
          << rows[0].read << "/" << rows[0].total << " vs " << rows[i].read << "/" << rows[i].total << "\n";
      // and each kind, so that the summary names the kinds slower than a peer
      for (std::size_t k = 1; k < kinds.size(); ++k) {
        Tally& a = rows[0].kinds[kinds[k]];
        Tally& b = rows[i].kinds[kinds[k]];
        const double ours = a.Quantile(0.5), peer = b.Quantile(0.5), r = peer > 0 ? ours / peer : 0;
        out << "bench_matrixcode\tAutoReadSymbol vs " << rows[i].reader << "\t" << kinds[k] << " " << a.total << "\t"
            << ours << "\t" << peer << "\t" << r << "\t" << r << "\tother\tread rate " << a.read << "/" << a.total
            << " vs " << b.read << "/" << b.total << "\n";
      }
    }
  }
  return 0;
}
