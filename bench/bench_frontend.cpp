// The front-end's recorder and script panes, and YACCESS's start-up.
//   Record 100000 lines: one script gaining 100000 recorded lines against ten
//     scripts gaining 10000 each; a ratio near 1 (at most 1.2, i.e. 100000
//     lines in at most 12 times the time of 10000) says recording stays linear.
//   Repaint one appended line: a line appended to a 100000-line pane and the
//     pane's view repainted, against the same on a 100-line pane; a ratio near
//     1 says the repaint does not depend on the pane's length.
//   Start-up to first idle: YACCESS started under Xvfb until its command file
//     (run once the frame is shown and the loop is idle) closes it.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <sys/types.h>
#include <unistd.h>

#include "Settings.h"
#include "bench_common.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptView.h"

namespace {

using namespace lumarix::frontend;

void Record(YAccApp& app, int lines) {
  app.CppScript().OnClear();
  for (int i = 0; i < lines; ++i) app.CppScript().AddOperation("ImgThreshold(&YBW8Image1, &YBW8Image2, 128)");
}

}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  const std::string dir = std::filesystem::temp_directory_path().string() + "/lumarix-bench-frontend";
  std::filesystem::create_directories(dir);
  lumarix::settings::SetStoreFiles(dir + "/user.settings", dir + "/machine.settings");
  YAccApp big, small;
  big.InitInstance();
  small.InitInstance();
  big.options.traceOption = small.options.traceOption = 3;

  suite.Row("Record lines", "100000 vs 10 x 10000")
      .Ours([&] { Record(big, 100000); })
      .Peer("10 x 10000 lines",
            [&] {
              for (int i = 0; i < 10; ++i) Record(small, 10000);
            })
      .Check([&] {
        // Both hold a header line and end with an empty one.
        const bool same =
            big.CppScript().Operations().Lines().size() - 2 == 10 * (small.CppScript().Operations().Lines().size() - 2);
        return same ? bench::Verdict::Identical("line counts") : bench::Verdict::Different("line counts");
      });

  Record(big, 100000);
  Record(small, 100);
  YAccScriptView bigView(big.CppScript().Operations()), smallView(small.CppScript().Operations());
  bigView.Resize(800, 600);
  smallView.Resize(800, 600);
  bigView.Render(true);
  smallView.Render(true);
  suite.Row("Repaint one appended line", "pane of 100000 lines vs 100")
      .Ours([&] {
        big.CppScript().AddOperation("YOk()");
        bigView.Render();
      })
      .Peer("pane of 100 lines",
            [&] {
              small.CppScript().AddOperation("YOk()");
              smallView.Render();
            })
      .Check([&] {
        return bigView.LastPaintedChars() <= smallView.LastPaintedChars() + 80
                   ? bench::Verdict::Identical("characters painted")
                   : bench::Verdict::Different("the long pane repainted more");
      });

#ifdef LUMARIX_YACCESS
  // One X server of our own for every start; the time is the program's alone.
  const int display = 70 + static_cast<int>(::getpid() % 50);
  const std::string pidFile = dir + "/xvfb.pid";
  const std::string startX = "command -v Xvfb >/dev/null 2>&1 && { Xvfb :" + std::to_string(display) +
                             " -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & echo $! > " + pidFile + "; }";
  if (std::system(startX.c_str()) == 0 && std::filesystem::exists(pidFile)) {
    ::usleep(1500000);
    std::ofstream(dir + "/close.txt") << "close\n";
    const std::string cmd = "DISPLAY=:" + std::to_string(display) + " LUMARIX_UI_COMMANDS=" + dir +
                            "/close.txt LUMARIX_SETTINGS_USER=" + dir +
                            "/yaccess.settings " LUMARIX_YACCESS " >/dev/null 2>&1";
    int failures = 0;
    suite.Row("Start-up to first idle", "YACCESS under Xvfb")
        .Ours([&] { failures += std::system(cmd.c_str()) != 0; })
        .Check([&] {
          return failures == 0 ? bench::Verdict::NotComparable("no peer; every start ended with 0")
                               : bench::Verdict::Different("a start failed");
        });
    const int rc = suite.Run();
    std::ifstream in(pidFile);
    long pid = 0;
    if (in >> pid && pid > 0) ::kill(static_cast<pid_t>(pid), SIGTERM);
    return rc;
  }
#endif
  return suite.Run();
}
