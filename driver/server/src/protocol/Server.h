// The connection server: accepts clients on the server's socket, checks
// who they are, gives each a slot, a command block and a command thread,
// and reaps a client whose connection ends.
#pragma once
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "PolycapServerClient.h"
#include "manager/Manager.h"

namespace lumarix::pcserver {

// Events a client may pass before registering them: one per signal.
constexpr std::uint32_t kMaxPendingEvents = kSignals;
// The most descriptors the server holds for one client: its socket, the
// command and acknowledge events, its thread's stop and wake events, the
// pending and the registered events, and a surface buffer while it is
// being handed over.
constexpr std::uint32_t kClientDescriptors = 5 + 2 * kSignals + 1;

class ConnectionServer {
 public:
  enum class StartResult { kStarted, kFailed, kAlreadyRunning };

  // lastClientGone runs on the server thread when a client leaves and no
  // other is connected.
  ConnectionServer(Manager* manager, std::function<void()> lastClientGone);
  ~ConnectionServer();
  ConnectionServer(const ConnectionServer&) = delete;
  ConnectionServer& operator=(const ConnectionServer&) = delete;

  StartResult Start(const std::string& socketPath = ServerSocketPath());
  // Ends the server thread and every client unit.
  void Stop();

  // The primary table as the server keeps it (pid, flags, mapping, command
  // event, acknowledge event and mutex values of the 64 slots).
  std::uint32_t TableEntry(std::uint32_t array, std::uint32_t slot);
  std::uint32_t ClientCount();
  // The process id of a connected slot (as the socket reported it), or 0.
  std::uint32_t ProcessId(std::uint32_t slot);
  // How many clients may be connected at once: at most 64, fewer when the
  // descriptor limit cannot hold every client's descriptors at once.
  std::uint32_t Capacity();

 private:
  struct Unit;
  void Body();
  // False when accepting should pause (no descriptors or memory left).
  bool Accept();
  void Refuse(int fd);
  void Reap(std::uint32_t slot);
  bool Message(std::uint32_t slot);
  void WriteEntry(std::uint32_t array, std::uint32_t slot, std::uint32_t value);

  Manager* manager_;
  std::function<void()> lastClientGone_;
  std::string path_;
  int lockFd_ = -1;
  int listenFd_ = -1;
  int stopFd_ = -1;
  int tableFd_ = -1;
  int spareFd_ = -1;  // given up to take a connection when none is left
  std::uint32_t baseDescriptors_ = 0;
  std::uint8_t* table_ = nullptr;
  std::mutex m_;  // units and table
  std::array<std::unique_ptr<Unit>, kPrimarySlots> units_;
  std::thread thread_;
};

}  // namespace lumarix::pcserver
