#include "process/ServerProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>

#include "MessageBox.h"
#include "appset/Timers.h"
#include "manager/Manager.h"
#include "protocol/Server.h"
#include "vxd/VirtualDevice.h"

namespace lumarix::pcserver {

std::vector<std::uint32_t> ConfiguredBoards() {
  const char* env = std::getenv("LUMARIX_PCSERVER_BOARDS");
  if (!env) return {2};
  std::vector<std::uint32_t> types;
  const std::string s = env;
  if (s == "none") return types;
  std::size_t start = 0;
  while (start < s.size() && types.size() < 32) {
    const std::size_t comma = s.find(',', start);
    const std::string item = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!item.empty()) types.push_back(static_cast<std::uint32_t>(std::strtoul(item.c_str(), nullptr, 10)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return types;
}

int RunServer(const std::string& socketPath) {
  int code = kExitNormal;
  std::unique_ptr<VirtualDevice> device;
  std::unique_ptr<Manager> manager;
  std::unique_ptr<ConnectionServer> server;
  std::unique_ptr<std::mutex> serverMutex(new (std::nothrow) std::mutex);
  int closeFd = -1, signalFd = -1;
  sigset_t mask;
  sigemptyset(&mask);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&mask, s);

  do {
    if (!serverMutex) { code = kExitServerMutex; break; }
    // Close requests are read from a descriptor by the main loop; every
    // thread, started after this, inherits the blocked mask.
    if (pthread_sigmask(SIG_BLOCK, &mask, nullptr) != 0) { code = kExitSignals; break; }
    TimerThread::Instance();
    signalFd = signalfd(-1, &mask, SFD_CLOEXEC);
    if (signalFd < 0) { code = kExitCloseChannel; break; }
    closeFd = eventfd(0, EFD_CLOEXEC);
    if (closeFd < 0) { code = kExitCloseEvent; break; }
    device = std::make_unique<VirtualDevice>(ConfiguredBoards());
    manager.reset(new (std::nothrow) Manager(device.get()));
    if (!manager) { code = kExitManagerAlloc; break; }
    server.reset(new (std::nothrow) ConnectionServer(manager.get(), [&] {
      std::lock_guard lock(*serverMutex);
      const std::uint64_t one = 1;
      [[maybe_unused]] ssize_t n = write(closeFd, &one, sizeof one);
    }));
    if (!server) { code = kExitConnectionAlloc; break; }
    const auto started = server->Start(socketPath);
    if (started == ConnectionServer::StartResult::kAlreadyRunning) { code = kExitAlreadyRunning; break; }
    if (started != ConnectionServer::StartResult::kStarted) {
      platform::ShowMessage("FATAL ERROR", "PolycapServer: cannot initialize Channel-Manager Server.",
                            platform::kMbOk);
      code = kExitConnections;
      break;
    }
    pollfd fds[2] = {{closeFd, POLLIN, 0}, {signalFd, POLLIN, 0}};
    while (poll(fds, 2, -1) < 0) {
    }
  } while (false);

  // Teardown, from whatever point was reached.
  if (server) server->Stop();
  server.reset();
  manager.reset();
  device.reset();
  if (closeFd >= 0) close(closeFd);
  if (signalFd >= 0) close(signalFd);
  return code;
}

}  // namespace lumarix::pcserver
