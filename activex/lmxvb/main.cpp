// lmxvb [--dump-images <dir>] <script.bas>
// Runs a recorded Visual Basic script against the automation module through
// the dispatch layer. The module is found through the settings store, where
// registration put it. Exit status 0 on success, 1 on a script error
// (reported as "<file>:<line>: <message>"), 2 on a usage or file error.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "VbRunner.h"

using namespace lumarix;

int main(int argc, char** argv) {
  std::string dumpDir, path;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::printf("usage: lmxvb [--dump-images <dir>] <script.bas>\n");
      return 0;
    }
    if (a == "--dump-images" && i + 1 < argc) {
      dumpDir = argv[++i];
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "usage: lmxvb [--dump-images <dir>] <script.bas>\n");
      return 2;
    } else {
      path = a;
    }
  }
  if (path.empty()) {
    std::fprintf(stderr, "usage: lmxvb [--dump-images <dir>] <script.bas>\n");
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
