// lmxvb [--timeout <seconds>] [--dump-images <dir>] <script.bas>
// Runs a recorded Visual Basic script against the automation module through
// the dispatch layer. The module is found through the settings store, where
// registration put it. Exit status 0 on success, 1 on a script error
// (reported as "<file>:<line>: <message>"), 2 on a usage or file error.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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
  const bool ok = runner.Run(text.str(), &err);
  std::fputs(runner.Output().c_str(), stdout);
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
