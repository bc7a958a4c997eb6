// One long headless session through the whole front-end: every family's
// steps (SessionSteps.h) run one after another in one application, each
// in a folder of its own and with its own prefix before the names it gives,
// and both scripts are saved for the replay test.
//   yaccess_whole_session record DIR
//     writes DIR/session.cpp, DIR/session.bas, DIR/<family>/..., the list of
//     files to compare as DIR/compared.txt and what the built C++ script is
//     to print as DIR/printed.txt.
//   yaccess_whole_session compare DIR cpp|vb
//     compares the front-end's results with the C++ (or the Visual Basic)
//     script's, then removes the script's, so that the next replay writes
//     its own.
//   yaccess_whole_session soak DIR
//     records the whole session again and again for LUMARIX_SOAK_SECONDS
//     (default: three rounds); resident memory must stay flat.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ResidentMemory.h"
#include "SessionSteps.h"
#include "app/Registration.h"
#include "shell/RecordedText.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

// Under the address checker freed blocks wait in a quarantine of 256 MB
// before reuse, which alone would make resident memory climb through the
// soak; a small one keeps the measure about this program's memory.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=8"; }

using namespace lumarix::frontend;
using namespace lumarix::frontend::sessions;

namespace {

struct Family {
  const char* folder;
  const char* prefix;
  int (*steps)(SessionSteps&);
};

// In this order: the documents late, so that the convolution dialog's list
// of kernels starts with the operation steps' own, and the options last (the
// angle unit, JPEG quality and overlay colour they set hold for what
// follows). A family joins the whole session with one row here.
const Family kFamilies[] = {
    {"replay", "Rp", RunReplaySessionSteps},
    {"threshold", "Th", RunThresholdSessionSteps},
    {"colour", "Cl", RunColourSessionSteps},
    {"operation", "Op", RunOperationSessionSteps},
    {"tool", "Tl", RunToolSessionSteps},
    {"blob", "Bl", RunBlobSessionSteps},
    {"ocr", "Oc", RunOcrSessionSteps},
    {"measure", "Ms", RunMeasureSessionSteps},
    {"ocv", "Ov", RunOcvFamily},
    {"matrix-code", "Mx", RunMatrixCodeFamily},
    {"bga", "Bg", RunBgaFamily},
    {"image", "Im", RunImageSessionSteps},
    {"documents", "Dc", RunDocumentsSessionSteps},
    {"options", "Ot", RunOptionsSessionSteps},
};

const char* HowName(ComparedFile::How how) {
  switch (how) {
    case ComparedFile::How::Bytes: return "bytes";
    case ComparedFile::How::GreyPixels: return "grey";
    case ComparedFile::How::ColourPixels: return "colour";
    case ComparedFile::How::GreySize: return "size";
  }
  return "bytes";
}

int Record(const std::string& dir) {
  namespace fs = std::filesystem;
  int messages = 0;
  const Prompts prompts = StartSession(dir, messages);
  std::vector<ComparedFile> compared;
  std::string printed, vbPrinted;
  {
    YAccApp app(prompts);
    RegisterFrontend(app);
    if (!app.InitInstance()) return 1;
    fs::remove_all(dir + "/vb-images");
    fs::create_directories(dir + "/vb-images");
    for (const Family& family : kFamilies) {
      // Each round starts from an empty folder (no file-exists question).
      const std::string folder = dir + "/" + family.folder;
      fs::remove_all(folder);
      fs::create_directories(folder);
      SessionSteps s{app, folder, family.prefix, dir + "/vb-images", {}, {}, {}};
      if (const int rc = family.steps(s); rc != 0) {
        std::fprintf(stderr, "the %s steps failed: %d\n", family.folder, rc);
        return 1;
      }
      if (messages != 0) {
        std::fprintf(stderr, "%d messages during the %s steps\n", messages, family.folder);
        return 1;
      }
      compared.insert(compared.end(), s.compared.begin(), s.compared.end());
      printed += s.printed;
      vbPrinted += s.vbPrinted;
    }
    if (!app.CppScript().OnSaveDocument(dir + "/session.cpp")) return 1;
    if (!app.VbScript().OnSaveDocument(dir + "/session.bas")) return 1;
  }
  std::ofstream list(dir + "/compared.txt");
  for (const ComparedFile& f : compared)
    list << (f.visualBasic ? "vb" : "cpp") << ' ' << HowName(f.how) << ' ' << f.front << ' ' << f.replayed << '\n';
  std::ofstream(dir + "/printed.txt") << printed;
  std::ofstream(dir + "/front-vb.txt") << vbPrinted;
  return list ? 0 : 1;
}

int Compare(const std::string& dir, bool visualBasic) {
  std::ifstream list(dir + "/compared.txt");
  std::vector<ComparedFile> files;
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream in(line);
    std::string language, how;
    ComparedFile f;
    in >> language >> how >> f.front >> f.replayed;
    f.visualBasic = language == "vb";
    f.how = how == "grey"     ? ComparedFile::How::GreyPixels
            : how == "colour" ? ComparedFile::How::ColourPixels
            : how == "size"   ? ComparedFile::How::GreySize
                              : ComparedFile::How::Bytes;
    files.push_back(f);
  }
  const long count = std::count_if(files.begin(), files.end(),
                                   [visualBasic](const ComparedFile& f) { return f.visualBasic == visualBasic; });
  if (count == 0) {
    std::fprintf(stderr, "nothing to compare\n");
    return 1;
  }
  if (CompareFiles(files, visualBasic) != 0) return 1;
  for (const ComparedFile& f : files) {
    if (f.visualBasic == visualBasic) std::remove(f.replayed.c_str());
  }
  std::printf("%ld results the same\n", count);
  return 0;
}

int Soak(const std::string& dir) {
  using lumarix::testing::ResidentKiB;
  const char* env = std::getenv("LUMARIX_SOAK_SECONDS");
  const double seconds = env ? std::atof(env) : 0;
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  long warm = 0;
  int rounds = 0;
  // At least three rounds; memory is taken as settled after the second
  // round (the first ones fill the libraries' tables and caches).
  while (rounds < 3 || elapsed() < seconds) {
    if (Record(dir) != 0) {
      std::fprintf(stderr, "round %d failed\n", rounds + 1);
      return 1;
    }
    ++rounds;
    if (rounds == 2) warm = ResidentKiB();
  }
  const long grown = ResidentKiB() - warm;
  std::printf("whole-session soak: %d rounds in %.1f s, resident memory %+ld KiB after the second\n", rounds, elapsed(),
              grown);
  if (grown > 16 * 1024) {
    std::fprintf(stderr, "resident memory grew by %ld KiB\n", grown);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "record" && argc == 3) return Record(argv[2]);
  if (mode == "compare" && argc == 4) return Compare(argv[2], std::string(argv[3]) == "vb");
  if (mode == "soak" && argc == 3) return Soak(argv[2]);
  std::fprintf(stderr, "usage: %s record DIR | compare DIR cpp|vb | soak DIR\n", argv[0]);
  return 2;
}
