// Processes as handles over pidfds: waitable, signalled once the process
// has ended.
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "Sys.h"
#include "objects/Internal.h"

extern char** environ;

namespace lumarix::sys {

namespace {

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

// Returns -1 on failure. The process need not be a child of the caller, so OpenProcess can use it
// for foreign ids too.
int PidfdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

struct ProcessObject : detail::FdObject {
  ProcessObject(int pidfd, pid_t p, bool c) : FdObject(detail::Kind::Process, pidfd), pid(p), child(c) {}
  // Runs before the FdObject part is destroyed, so Reap can still use fd.
  ~ProcessObject() override {
    // A child nobody asked about is reaped here once it has ended.
    if (child) Reap();
  }
  // Collects a child's exit status once it has ended; true when known.
  bool Reap() {
    // m guards reaped and exitCode. The kernel hands out an exit status once, so a later call has
    // to answer from the stored values.
    std::lock_guard lock(m);
    if (reaped) return true;
    // Zeroed because waitid with WNOHANG also returns 0 while the child still runs; si_pid staying
    // 0 tells that case apart.
    siginfo_t info{};
    if (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(fd), &info, WEXITED | WNOHANG) != 0 ||
        info.si_pid == 0)
      return false;
    reaped = true;
    // A normal exit keeps its status, so exit(3) gives 3. A death by signal sets the top bit:
    // SIGKILL (9) gives 0x80000009.
    exitCode = info.si_code == CLD_EXITED ? static_cast<std::uint32_t>(info.si_status)
                                          : 0x80000000u | static_cast<std::uint32_t>(info.si_status);
    return true;
  }
  const pid_t pid;
  const bool child;
  std::mutex m;
  bool reaped = false;
  std::uint32_t exitCode = STILL_ACTIVE;
};

}  // namespace

// args[0] is used as a path, without a search through PATH, and the child inherits this process's
// environment. The child stays unreaped until its pidfd is open, so its pid cannot pass to another
// process in between.
HANDLE CreateProcess(const std::vector<std::string>& argv, std::uint32_t* processId) {
  if (argv.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return kNullHandle;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return kNullHandle;
  }
  const int fd = PidfdOpen(pid);
  if (fd < 0) {
    // Without a pidfd the child cannot be waited for here: end it.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    SetLastError(ERROR_GEN_FAILURE);
    return kNullHandle;
  }
  if (processId) *processId = static_cast<std::uint32_t>(pid);
  return detail::Insert(std::make_shared<ProcessObject>(fd, pid, true));
}

HANDLE OpenProcess(std::uint32_t processId) {
  const int fd = processId ? PidfdOpen(static_cast<pid_t>(processId)) : -1;
  if (fd < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return kNullHandle;
  }
  return detail::Insert(std::make_shared<ProcessObject>(fd, static_cast<pid_t>(processId), false));
}

bool GetExitCodeProcess(HANDLE process, std::uint32_t* code) {
  auto o = detail::Lookup(process);
  if (!o || o->kind != detail::Kind::Process || !code) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  auto& p = static_cast<ProcessObject&>(*o);
  // Reap takes and releases p.m itself; the mutex is not recursive, so this call must stay ahead
  // of the lock below.
  if (p.child) p.Reap();
  std::lock_guard lock(p.m);
  *code = p.exitCode;
  return true;
}

std::uint32_t GetCurrentProcessId() { return static_cast<std::uint32_t>(getpid()); }

}  // namespace lumarix::sys
