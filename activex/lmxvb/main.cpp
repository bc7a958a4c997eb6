// lmxvb [--timeout <seconds>] [--dump-images <dir>] <script.bas>
// Runs a recorded Visual Basic script against the automation module through
// the dispatch layer. The module is found through the settings store, where
// registration put it. Exit status 0 on success, 1 on a script error
// (reported as "<file>:<line>: <message>"), 2 on a usage or file error.
//
// A watchdog thread bounds the run from outside the script's own checks,
// which a single long call into the module never reaches: past the time
// limit by half a second, or past 1 GiB of resident memory (the module's
// allocations for the script included), it reports "Interrupted" or "Out of
// memory" with the line running and ends the program (status 1; what the
// script printed so far is lost).
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "VbRunner.h"

using namespace lumarix;

namespace {
const char kUsage[] =
    "usage: lmxvb [--timeout <seconds>] [--dump-images <dir>] <script.bas>\n"
    "Runs a recorded Visual Basic script against the registered automation module.\n"
    "  --timeout <seconds>  stop the script when it runs longer (an \"Interrupted\" error\n"
    "                       naming the line it was running, exit status 1); default: no limit\n"
    "  --dump-images <dir>  afterwards, save every image control as <dir>/<name>.bmp\n"
    "Exit status: 0 success, 1 script error (\"<file>:<line>: <message> (<code>)\"), 2 usage or file error.\n";

constexpr std::uint64_t kMemoryLimit = std::uint64_t{1} << 30;  // resident bytes
constexpr double kGraceSeconds = 0.5;                           // for the script's own time check
constexpr unsigned kInterrupted = 0x800A0012u, kOutOfMemory = 0x800A0007u;

// Resident bytes of this process, 0 when unknown.
std::uint64_t ResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long long size = 0, resident = 0;
  const int n = std::fscanf(f, "%llu %llu", &size, &resident);
  std::fclose(f);
  return n == 2 ? resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// Reports the error as the program does and ends it at once: the script's
// thread may be inside a call that does not come back.
[[noreturn]] void EndRun(const std::string& path, int line, const char* message, unsigned code) {
  char text[1024];
  const int n = std::snprintf(text, sizeof text, "%s:%d: %s (0x%08X)\n", path.c_str(), line, message, code);
  if (n > 0) (void)!::write(2, text, static_cast<std::size_t>(std::min(n, static_cast<int>(sizeof text) - 1)));
  ::_exit(1);
}

class Watchdog {
 public:
  Watchdog(const vb::Runner& runner, std::string path, double timeout)
      : runner_(runner), path_(std::move(path)), timeout_(timeout), thread_([this] { Watch(); }) {}
  ~Watchdog() {
    done_ = true;
    thread_.join();
  }

 private:
  void Watch() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const double limit = timeout_ > 0 ? std::min(timeout_, 1e9) + kGraceSeconds : 0;
    while (!done_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (done_) break;
      if (ResidentBytes() > kMemoryLimit)
        EndRun(path_, runner_.CurrentLine(), "Out of memory: the script used more than 1024 MiB", kOutOfMemory);
      if (limit > 0 && std::chrono::duration<double>(Clock::now() - start).count() > limit) {
        char text[128];
        std::snprintf(text, sizeof text, "Interrupted: the script ran longer than its time limit of %g s", timeout_);
        EndRun(path_, runner_.CurrentLine(), text, kInterrupted);
      }
    }
  }

  const vb::Runner& runner_;
  const std::string path_;
  const double timeout_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string dumpDir, path;
  double timeout = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--dump-images" && i + 1 < argc) {
      dumpDir = argv[++i];
    } else if (a == "--timeout" && i + 1 < argc) {
      char* end = nullptr;
      timeout = std::strtod(argv[++i], &end);
      if (!end || *end || !(timeout > 0) || !std::isfinite(timeout)) {
        std::fprintf(stderr, "lmxvb: --timeout wants a positive number of seconds\n%s", kUsage);
        return 2;
      }
    } else if (!a.empty() && a[0] == '-') {
      std::fputs(kUsage, stderr);
      return 2;
    } else {
      path = a;
    }
  }
  if (path.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "lmxvb: cannot read %s\n", path.c_str());
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  vb::Runner runner;
  runner.SetTimeLimit(timeout);
  vb::RunError err;
  bool ok = false;
  {
    Watchdog watchdog(runner, path, timeout);
    ok = runner.Run(text.str(), &err);
  }
  // The whole text, NUL characters included (a Visual Basic text may hold them).
  std::fwrite(runner.Output().data(), 1, runner.Output().size(), stdout);
  if (!ok) {
    std::fprintf(stderr, "%s:%d: %s (0x%08X)\n", path.c_str(), err.line, err.message.c_str(),
                 static_cast<unsigned>(err.code));
  }
  if (!dumpDir.empty()) {
    // Every image control with pixels, saved by its name (BMP by extension).
    for (auto& [name, control] : runner.Controls()) {
      auto isVoid = com::InvokeByName(control.get(), "Void", com::DISPATCH_METHOD, {});
      if (com::Failed(isVoid.hr) || isVoid.value.boolVal) continue;
      const std::string file = dumpDir + "/" + name + ".bmp";
      auto saved = com::InvokeByName(control.get(), "Save", com::DISPATCH_METHOD,
                                     {com::Variant::Str(file), com::Variant::I2(12)});
      if (com::Failed(saved.hr)) std::fprintf(stderr, "lmxvb: cannot save %s\n", file.c_str());
    }
  }
  return ok ? 0 : 1;
}
