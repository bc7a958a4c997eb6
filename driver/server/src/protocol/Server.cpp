#include "protocol/Server.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <string>

#include "Sys.h"
#include "process/ServerThread.h"
#include "protocol/ClientEvent.h"
#include "protocol/Wire.h"

namespace lumarix::pcserver {

namespace {

// Descriptors kept free beyond those open at the start: messages being
// received, the spare, the table handed to a newcomer.
constexpr std::uint32_t kReserveDescriptors = 32;
// How long the listening socket is left alone after accepting failed for
// want of descriptors or memory.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

std::uint32_t OpenDescriptors() {
  std::uint32_t n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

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

// One connected client: its socket, command block, events and command
// thread. Only this thread touches the client's events; everyone else
// wakes it.
struct ConnectionServer::Unit : ClientLink, ServerThread {
  std::uint32_t slot = 0;
  Manager* manager = nullptr;
  int sock = -1;
  int blockFd = -1;  // until the client has it
  std::uint8_t* block = nullptr;
  int cmdFd = -1;
  int ackFd = -1;
  int wakeFd = -1;  // the server's own: events of this client changed
  pid_t pid = 0;
  std::mutex eventLock;
  std::map<std::uint32_t, int> events;
  std::mutex sendLock;

  ~Unit() override {
    Halt();
    for (auto& [h, fd] : events) close(fd);
    if (block) munmap(block, kCommandBlockBytes);
    for (int fd : {sock, blockFd, cmdFd, ackFd, wakeFd})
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

  void DeliverEvents() {
    if (AppSet* set = manager->SetAt(slot)) set->DeliverEvents();
  }

  void Answer(std::int32_t result) {
    std::memcpy(block + 12, &result, 4);
    client_event::Raise(ackFd);
  }

  std::int32_t Run() override {
    Started();
    pollfd fds[3] = {{StopDescriptor(), POLLIN, 0}, {cmdFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    std::uint8_t local[kCommandBlockBytes];
    for (;;) {
      if (poll(fds, 3, -1) < 0) {
        if (errno != EINTR) Answer(-3);
        continue;
      }
      if (fds[0].revents) return 0;
      if (fds[2].revents) {
        Drain(wakeFd);
        DeliverEvents();
      }
      if (!(fds[1].revents & POLLIN)) continue;
      client_event::Lower(cmdFd);
      // The block is shared with the client: work on a private copy, so
      // what was checked is what runs.
      std::memcpy(local, block, kCommandBlockBytes);
      std::uint32_t head[3];
      std::memcpy(head, local, sizeof head);
      const std::int32_t result =
          head[0] < kCommandCount ? manager->Execute(slot, head[0], head[1], head[2], local + 16, this) : -3;
      std::memcpy(block + 16, local + 16, kCommandBlockBytes - 16);
      // What the command did to the client's events is visible when it
      // sees the answer.
      DeliverEvents();
      Answer(result);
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
  void* t =
      tableFd_ >= 0 ? mmap(nullptr, kPrimaryTableBytes, PROT_READ | PROT_WRITE, MAP_SHARED, tableFd_, 0) : MAP_FAILED;
  // Only the mapping made here can write the table: the seal refuses every
  // later writable mapping and write, whoever reopens the file.
  const bool sealed = t != MAP_FAILED && fcntl(tableFd_, F_ADD_SEALS, F_SEAL_FUTURE_WRITE | F_SEAL_SEAL) == 0;
  stopFd_ = eventfd(0, EFD_CLOEXEC);
  listenFd_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  spareFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (t != MAP_FAILED) table_ = static_cast<std::uint8_t*>(t);
  if (!sealed || stopFd_ < 0 || listenFd_ < 0) {
    Stop();
    return StartResult::kFailed;
  }
  std::memset(table_, 0, kPrimaryTableBytes);
  baseDescriptors_ = OpenDescriptors();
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
  for (std::uint32_t s = 0; s < kPrimarySlots; ++s) Reap(s);
  if (listenFd_ >= 0) {
    close(listenFd_);
    unlink(path_.c_str());
  }
  if (table_) munmap(table_, kPrimaryTableBytes);
  for (int fd : {stopFd_, tableFd_, lockFd_, spareFd_})
    if (fd >= 0) close(fd);
  table_ = nullptr;
  listenFd_ = stopFd_ = tableFd_ = lockFd_ = spareFd_ = -1;
}

void ConnectionServer::WriteEntry(std::uint32_t array, std::uint32_t slot, std::uint32_t value) {
  if (table_) std::memcpy(table_ + 256 * array + 4 * slot, &value, 4);
}

std::uint32_t ConnectionServer::Capacity() {
  rlimit rl{};
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return kPrimarySlots;
  const rlim_t kept = rlim_t{baseDescriptors_} + kReserveDescriptors;
  if (rl.rlim_cur <= kept) return 0;
  const rlim_t n = (rl.rlim_cur - kept) / kClientDescriptors;
  return n < kPrimarySlots ? static_cast<std::uint32_t>(n) : kPrimarySlots;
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
  using Clock = std::chrono::steady_clock;
  Clock::time_point resume{};
  for (;;) {
    pollfd fds[2 + kPrimarySlots];
    std::uint32_t slots[kPrimarySlots];
    nfds_t n = 2;
    fds[0] = {stopFd_, POLLIN, 0};
    fds[1] = {listenFd_, POLLIN, 0};
    int timeout = -1;
    if (const auto now = Clock::now(); now < resume) {
      // Accepting is paused: a refused connection that stays queued must
      // not keep this loop spinning.
      fds[1].fd = -1;
      timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(resume - now).count());
    }
    {
      std::lock_guard lock(m_);
      for (std::uint32_t s = 0; s < kPrimarySlots; ++s)
        if (units_[s]) {
          slots[n - 2] = s;
          fds[n++] = {units_[s]->sock, POLLIN, 0};
        }
    }
    if (poll(fds, n, timeout) < 0) continue;
    if (fds[0].revents) return;
    // Leaving clients first, lowest slot first; then one new client.
    bool removed = false;
    for (nfds_t i = 2; i < n; ++i)
      if (fds[i].revents && !Message(slots[i - 2])) {
        Reap(slots[i - 2]);
        removed = true;
      }
    if ((fds[1].revents & POLLIN) && !Accept()) resume = Clock::now() + kAcceptPause;
    if (removed && ClientCount() == 0 && lastClientGone_) lastClientGone_();
  }
}

void ConnectionServer::Refuse(int fd) {
  const std::uint32_t refusal[8] = {wire::kHello, 0xFFFFFFFFu};
  wire::Send(fd, refusal, 8, nullptr, 0, false);
  close(fd);
}

bool ConnectionServer::Accept() {
  const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) return true;
    if ((errno == EMFILE || errno == ENFILE) && spareFd_ >= 0) {
      // Out of descriptors: take the connection on the spare one and close
      // it, so that it does not stay queued.
      close(spareFd_);
      const int taken = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (taken >= 0) close(taken);
      spareFd_ = open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    return false;
  }
  // Who the client is comes from the socket, never from the client.
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
    close(fd);
    return true;
  }
  std::uint32_t slot = kPrimarySlots;
  {
    std::lock_guard lock(m_);
    std::uint32_t clients = 0;
    for (auto& u : units_) clients += u != nullptr;
    // Every client admitted can hold all its descriptors at once.
    if (clients < Capacity())
      for (std::uint32_t s = 0; s < kPrimarySlots && slot == kPrimarySlots; ++s)
        if (!units_[s]) slot = s;
  }
  if (slot == kPrimarySlots) {
    Refuse(fd);
    return true;
  }
  auto unit = std::make_unique<Unit>();
  unit->pid = cred.pid;
  unit->manager = manager_;
  unit->slot = slot;
  unit->blockFd = MemoryFile("lumarix-command", kCommandBlockBytes);
  unit->cmdFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  unit->ackFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  unit->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  void* b = unit->blockFd >= 0 ? mmap(nullptr, kCommandBlockBytes, PROT_READ | PROT_WRITE, MAP_SHARED, unit->blockFd, 0)
                               : MAP_FAILED;
  if (b != MAP_FAILED) {
    unit->block = static_cast<std::uint8_t*>(b);
    std::memset(unit->block, 0, kCommandBlockBytes);
    std::memcpy(unit->block, &kCommandBlockMarker, 4);
  }
  const bool made = b != MAP_FAILED && unit->cmdFd >= 0 && unit->ackFd >= 0 && unit->wakeFd >= 0;
  if (!made || manager_->IoctlOpen(slot) != 0) {
    Refuse(fd);
    return made;
  }
  unit->sock = fd;
  Unit* u = unit.get();
  // The client's events are written by its own thread, which the set
  // wakes when one of them changes.
  manager_->SetAt(slot)->SetEventNotifier([u] { Signal(u->wakeFd); });
  // The client gets a read-only view of the table.
  const int tableRo = open(("/proc/self/fd/" + std::to_string(tableFd_)).c_str(), O_RDONLY | O_CLOEXEC);
  const std::uint32_t tag = 0x50430000u | slot << 4;
  const std::uint32_t hello[8] = {wire::kHello, 0,       slot,    static_cast<std::uint32_t>(cred.pid),
                                  tag | 1,      tag | 2, tag | 3, tag | 4};
  const int fds[4] = {unit->blockFd, unit->cmdFd, unit->ackFd, tableRo};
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
  // The block stays mapped; the client has its own descriptor of it.
  close(u->blockFd);
  u->blockFd = -1;
  if (!sent) Reap(slot);
  return true;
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
    if (client_event::Acceptable(fd)) {
      std::lock_guard lock(u->eventLock);
      if (u->events.size() < kMaxPendingEvents && !u->events.count(w[1])) {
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
  // The unit stays listed until its commands have stopped, its set,
  // channels and buffers are gone and its descriptors are closed: once the
  // count of clients no longer holds it, nothing of it is left. Its thread
  // ends whatever it waits for.
  u->Halt();
  if (manager_) manager_->IoctlClose(slot);
  std::lock_guard lock(m_);
  units_[slot].reset();
  for (std::uint32_t a : {0u, 1u, 2u, 3u, 4u}) WriteEntry(a, slot, 0);
}

}  // namespace lumarix::pcserver
