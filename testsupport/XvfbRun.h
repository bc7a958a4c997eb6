// Tests that need a display: an Xvfb server of the test's own (a free
// display found by Xvfb itself), programs run against it with a test-only
// command file, and checks of the screenshots they save.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// Whether a program is on the PATH.
inline bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

class XvfbServer {
 public:
  explicit XvfbServer(int width = 1280, int height = 1024) {
    if (!OnPath("Xvfb")) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(fds[1]);
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) dup2(devnull, 2), dup2(devnull, 1);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
             "-ac", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      return;
    }
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < end) {
      if (poll(&p, 1, 200) > 0) {
        char buf[16];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<std::size_t>(n));
        if (number.find('\n') != std::string::npos) break;
      }
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) {
      Kill();
      return;
    }
    display_ = ":" + number;
  }
  ~XvfbServer() { Kill(); }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }

  // What a test program returns when the server is not ok(), after saying
  // why: 77 (CTest's skip, SKIP_RETURN_CODE) when Xvfb is not installed on
  // a developer's machine; 1 (a failure) when it is installed but did not
  // start, and in CI (CI set, as scripts/test does), where setup installs
  // it and a missing Xvfb would hide every test that needs a display.
  static int NotAvailable(const char* what) {
    if (!OnPath("Xvfb")) {
      const char* ci = std::getenv("CI");
      if (ci && *ci) {
        std::fprintf(stderr, "Xvfb is not installed (CI): %s cannot run\n", what);
        return 1;
      }
      std::printf("Xvfb is not installed: %s skipped\n", what);
      return 77;
    }
    std::fprintf(stderr, "Xvfb is installed but did not start: %s cannot run\n", what);
    return 1;
  }

 private:
  void Kill() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }
  pid_t pid_ = -1;
  std::string display_;
};

struct ProgramRun {
  int exitCode = -1;  // -1: did not end in time (killed) or did not start
  std::string err;    // what it wrote to standard error
};

// Runs argv[0] with DISPLAY set and extra "NAME=value" variables, standard
// error captured; killed after timeoutSeconds.
inline ProgramRun RunOnDisplay(const std::vector<std::string>& argv, const std::string& display,
                               const std::vector<std::string>& env = {}, int timeoutSeconds = 60) {
  ProgramRun run;
  char errPath[] = "/tmp/lumarix_xvfb_err_XXXXXX";
  const int errFd = mkstemp(errPath);
  if (errFd < 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(errFd, 2);
    setenv("DISPLAY", display.c_str(), 1);
    for (const std::string& e : env) {
      const auto eq = e.find('=');
      if (eq != std::string::npos) setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (r < 0 || std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream in(errPath);
  run.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  close(errFd);
  std::remove(errPath);
  return run;
}

// Width and height of a PNG file (0, 0 when it is not one).
inline std::pair<int, int> PngSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char h[24] = {};
  if (!in.read(reinterpret_cast<char*>(h), 24) || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
  auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
  return {be(16), be(20)};
}

// Distinct colours in an image (ImageMagick); 0 when it cannot be read.
inline long ImageColourCount(const std::string& path) {
  const std::string cmd = "identify -format %k '" + path + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return 0;
  long n = 0;
  if (std::fscanf(p, "%ld", &n) != 1) n = 0;
  pclose(p);
  return n;
}

// The folder for artefacts a person looks at (screenshots).
inline std::string ArtifactsFolder() {
  const char* env = std::getenv("LUMARIX_ARTIFACTS");
  return env ? env : "artifacts";
}

}  // namespace testsupport
