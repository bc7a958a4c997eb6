#include "protocol/Server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>

#include "Sys.h"
#include "process/ServerThread.h"
#include "protocol/Wire.h"

namespace lumarix::pcserver {

namespace {

constexpr std::uint32_t kMaxEventsPerClient = 64;

int MemoryFile(const char* name, std::size_t size) {
  const int fd = memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0 || fcntl(fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void Signal(int fd) {
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(fd, &one, sizeof one);
}

void Drain(int fd) {
  std::uint64_t v;
  while (read(fd, &v, sizeof v) > 0) {
  }
}

}  // namespace

std::string ServerSocketPath() {
  if (const char* p = std::getenv("LUMARIX_PCSERVER_SOCKET"); p && *p) return p;
  const std::string dir = sys::RuntimeDirectory();
  return dir.empty() ? std::string() : dir + "/PolycapServer.sock";
}

// One connected client: its socket, command block, events and command thread.
struct ConnectionServer::Unit : ClientLink, ServerThread {
  std::uint32_t slot = 0;
  Manager* manager = nullptr;
  int sock = -1;
  int blockFd = -1;
  std::uint8_t* block = nullptr;
  int cmdFd = -1;
  int ackFd = -1;
  pid_t pid = 0;
  std::mutex eventLock;
  std::map<std::uint32_t, int> events;
  std::mutex sendLock;

  ~Unit() override {
    // Commands never block for long: wait for the thread whatever the time-out.
    while (Stop(true) == 0 && Alive()) {
    }
    for (auto& [h, fd] : events) close(fd);
    if (block) munmap(block, kCommandBlockBytes);
    for (int fd : {sock, blockFd, cmdFd, ackFd})
      if (fd >= 0) close(fd);
  }

  int TakeEvent(std::uint32_t handle) override {
    std::lock_guard lock(eventLock);
    auto it = events.find(handle);
    if (it == events.end()) return -1;
    const int fd = it->second;
    events.erase(it);
    return fd;
  }

  bool ShareSurface(std::uint32_t surface, int fd, std::uint32_t size) override {
    const std::uint32_t words[3] = {wire::kSurface, surface, size};
    std::lock_guard lock(sendLock);
    return wire::Send(sock, words, 3, &fd, 1, false);
  }

  std::int32_t Run() override {
    Started();
    pollfd fds[2] = {{StopDescriptor(), POLLIN, 0}, {cmdFd, POLLIN, 0}};
    std::uint8_t local[kCommandBlockBytes];
    for (;;) {
      std::int32_t result;
      if (poll(fds, 2, -1) < 0) {
        result = -3;
      } else if (fds[0].revents) {
        return 0;
      } else {
        Drain(cmdFd);
        // The block is shared with the client: work on a private copy, so
        // what was checked is what runs.
        std::memcpy(local, block, kCommandBlockBytes);
        std::uint32_t head[3];
        std::memcpy(head, local, sizeof head);
        result = head[0] < kCommandCount ? manager->Execute(slot, head[0], head[1], head[2], local + 16, this) : -3;
        std::memcpy(block + 16, local + 16, kCommandBlockBytes - 16);
      }
      std::memcpy(block + 12, &result, 4);
      Signal(ackFd);
    }
  }
};

ConnectionServer::ConnectionServer(Manager* manager, std::function<void()> lastClientGone)
    : manager_(manager), lastClientGone_(std::move(lastClientGone)) {}

ConnectionServer::~ConnectionServer() { Stop(); }

ConnectionServer::StartResult ConnectionServer::Start(const std::string& socketPath) {
  if (thread_.joinable() || socketPath.empty() || socketPath.size() >= sizeof(sockaddr_un{}.sun_path))
    return StartResult::kFailed;
  path_ = socketPath;
  // One server per socket: a second one must not take over the first one's
  // clients or clear its table.
  lockFd_ = open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0) return StartResult::kFailed;
  if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    close(lockFd_);
    lockFd_ = -1;
    return StartResult::kAlreadyRunning;
  }
  tableFd_ = MemoryFile("lumarix-primary", kPrimaryTableBytes);
  void* t = tableFd_ >= 0 ? mmap(nullptr, kPrimaryTableBytes, PROT_READ | PROT_WRITE, MAP_SHARED, tableFd_, 0)
                          : MAP_FAILED;
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  listenFd_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (t == MAP_FAILED || stopFd_ < 0 || listenFd_ < 0) {
    if (t != MAP_FAILED) munmap(t, kPrimaryTableBytes);
    Stop();
    return StartResult::kFailed;
  }
  table_ = static_cast<std::uint8_t*>(t);
  std::memset(table_, 0, kPrimaryTableBytes);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path_.c_str(), path_.size());
  unlink(path_.c_str());  // a stale socket of a server that is gone (we hold the lock)
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd_, 64) != 0) {
    Stop();
    return StartResult::kFailed;
  }
  thread_ = std::thread([this] { Body(); });
  return StartResult::kStarted;
}

void ConnectionServer::Stop() {
  if (thread_.joinable()) {
    Signal(stopFd_);
    thread_.join();
  }
  for (std::uint32_t s = 0; s < kPrimarySlots; ++s)
    if (units_[s]) {
      units_[s].reset();
      if (manager_) manager_->IoctlClose(s);
    }
  if (listenFd_ >= 0) {
    close(listenFd_);
    unlink(path_.c_str());
  }
  if (table_) munmap(table_, kPrimaryTableBytes);
  for (int fd : {stopFd_, tableFd_, lockFd_})
    if (fd >= 0) close(fd);
  table_ = nullptr;
  listenFd_ = stopFd_ = tableFd_ = lockFd_ = -1;
}

void ConnectionServer::WriteEntry(std::uint32_t array, std::uint32_t slot, std::uint32_t value) {
  std::memcpy(table_ + 256 * array + 4 * slot, &value, 4);
}

std::uint32_t ConnectionServer::TableEntry(std::uint32_t array, std::uint32_t slot) {
  std::lock_guard lock(m_);
  std::uint32_t v = 0;
  if (table_ && array < 6 && slot < kPrimarySlots) std::memcpy(&v, table_ + 256 * array + 4 * slot, 4);
  return v;
}

std::uint32_t ConnectionServer::ClientCount() {
  std::lock_guard lock(m_);
  std::uint32_t n = 0;
  for (auto& u : units_) n += u != nullptr;
  return n;
}

std::uint32_t ConnectionServer::ProcessId(std::uint32_t slot) {
  std::lock_guard lock(m_);
  return slot < kPrimarySlots && units_[slot] ? static_cast<std::uint32_t>(units_[slot]->pid) : 0;
}

void ConnectionServer::Body() {
  for (;;) {
    pollfd fds[2 + kPrimarySlots];
    std::uint32_t slots[kPrimarySlots];
    nfds_t n = 2;
    fds[0] = {stopFd_, POLLIN, 0};
    fds[1] = {listenFd_, POLLIN, 0};
    {
      std::lock_guard lock(m_);
      for (std::uint32_t s = 0; s < kPrimarySlots; ++s)
        if (units_[s]) {
          slots[n - 2] = s;
          fds[n++] = {units_[s]->sock, POLLIN, 0};
        }
    }
    if (poll(fds, n, -1) < 0) continue;
    if (fds[0].revents) return;
    // Leaving clients first, lowest slot first; then one new client.
    bool removed = false;
    for (nfds_t i = 2; i < n; ++i)
      if (fds[i].revents && !Message(slots[i - 2])) {
        Reap(slots[i - 2]);
        removed = true;
      }
    if (fds[1].revents & POLLIN) Accept();
    if (removed && ClientCount() == 0 && lastClientGone_) lastClientGone_();
  }
}

void ConnectionServer::Accept() {
  const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return;
  // Who the client is comes from the socket, never from the client.
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
    close(fd);
    return;
  }
  auto unit = std::make_unique<Unit>();
  unit->sock = fd;
  unit->pid = cred.pid;
  unit->manager = manager_;
  std::uint32_t slot = kPrimarySlots;
  {
    std::lock_guard lock(m_);
    for (std::uint32_t s = 0; s < kPrimarySlots && slot == kPrimarySlots; ++s)
      if (!units_[s]) slot = s;
  }
  unit->slot = slot;
  bool ok = slot < kPrimarySlots;
  if (ok) {
    unit->blockFd = MemoryFile("lumarix-command", kCommandBlockBytes);
    unit->cmdFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    unit->ackFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    void* b = unit->blockFd >= 0 ? mmap(nullptr, kCommandBlockBytes, PROT_READ | PROT_WRITE, MAP_SHARED,
                                        unit->blockFd, 0)
                                 : MAP_FAILED;
    ok = b != MAP_FAILED && unit->cmdFd >= 0 && unit->ackFd >= 0;
    if (b != MAP_FAILED) {
      unit->block = static_cast<std::uint8_t*>(b);
      std::memset(unit->block, 0, kCommandBlockBytes);
      std::memcpy(unit->block, &kCommandBlockMarker, 4);
    }
  }
  if (!ok || manager_->IoctlOpen(slot) != 0) {
    const std::uint32_t refusal[8] = {wire::kHello, 0xFFFFFFFFu};
    wire::Send(fd, refusal, 8, nullptr, 0, false);
    return;
  }
  // The client gets a read-only view of the table.
  const int tableRo = open(("/proc/self/fd/" + std::to_string(tableFd_)).c_str(), O_RDONLY | O_CLOEXEC);
  const std::uint32_t tag = 0x50430000u | slot << 4;
  const std::uint32_t hello[8] = {wire::kHello, 0, slot, static_cast<std::uint32_t>(cred.pid),
                                  tag | 1, tag | 2, tag | 3, tag | 4};
  const int fds[4] = {unit->blockFd, unit->cmdFd, unit->ackFd, tableRo};
  Unit* u = unit.get();
  {
    std::lock_guard lock(m_);
    WriteEntry(0, slot, static_cast<std::uint32_t>(cred.pid));
    WriteEntry(1, slot, 0);
    WriteEntry(2, slot, tag | 1);
    WriteEntry(3, slot, tag | 2);
    WriteEntry(4, slot, tag | 3);
    WriteEntry(5, slot, tag | 4);
    units_[slot] = std::move(unit);
  }
  const bool sent = u->Start(true) == 1 && tableRo >= 0 && wire::Send(fd, hello, 8, fds, 4, false);
  if (tableRo >= 0) close(tableRo);
  if (!sent) Reap(slot);
}

bool ConnectionServer::Message(std::uint32_t slot) {
  Unit* u;
  {
    std::lock_guard lock(m_);
    u = units_[slot].get();
  }
  if (!u) return true;
  std::uint32_t w[wire::kMaxWords];
  int fd = -1;
  std::size_t nfds = 1;
  const long n = wire::Receive(u->sock, w, wire::kMaxWords, &fd, &nfds);
  if (n <= 0) {
    if (fd >= 0) close(fd);
    return false;
  }
  if (w[0] == wire::kEvent) {
    bool ok = false;
    if (fd >= 0) {
      std::lock_guard lock(u->eventLock);
      if (u->events.size() < kMaxEventsPerClient && !u->events.count(w[1])) {
        u->events[w[1]] = fd;
        ok = true;
      }
    }
    if (!ok && fd >= 0) close(fd);
    const std::uint32_t reply[3] = {wire::kEvent, w[1], ok ? 1u : 0u};
    std::lock_guard lock(u->sendLock);
    return wire::Send(u->sock, reply, 3, nullptr, 0, false);
  }
  if (fd >= 0) close(fd);
  if (w[0] == wire::kBye) {
    const std::uint32_t reply[1] = {wire::kBye};
    {
      std::lock_guard lock(u->sendLock);
      wire::Send(u->sock, reply, 1, nullptr, 0, false);
    }
    return false;
  }
  return true;
}

void ConnectionServer::Reap(std::uint32_t slot) {
  Unit* u;
  {
    std::lock_guard lock(m_);
    u = units_[slot].get();
  }
  if (!u) return;
  // The unit stays listed until its commands have stopped and its set,
  // channels and buffers are gone.
  while (u->Stop(true) == 0 && u->Alive()) {
  }
  manager_->IoctlClose(slot);
  std::unique_ptr<Unit> unit;
  {
    std::lock_guard lock(m_);
    unit = std::move(units_[slot]);
    for (std::uint32_t a : {0u, 1u, 2u, 3u, 4u}) WriteEntry(a, slot, 0);
  }
}

}  // namespace lumarix::pcserver
