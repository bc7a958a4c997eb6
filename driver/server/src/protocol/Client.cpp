/*
 * The client's half of the connection. Connect receives a shared command block, a read-only table
 * and two events over a Unix socket. Command then passes requests through the block, one event
 * announcing the request and the other its answer, under a lock that lets one run at a time. The
 * socket itself carries client events, surface memory and the goodbye.
 */
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "PolycapServerClient.h"
#include "protocol/Wire.h"

namespace lumarix::pcserver {

ServerClient::~ServerClient() { Release(); }

// Connect and Disconnect call this with m_ held, so it must not lock. What is freed is also reset,
// so the destructor can run it again after Disconnect.
void ServerClient::Release() {
  for (auto& s : surfaces_)
    if (s.memory) {
      munmap(s.memory, s.size);
      s = Mapped{};
    }
  if (block_) munmap(const_cast<std::uint8_t*>(block_), kCommandBlockBytes);
  if (table_) munmap(const_cast<std::uint8_t*>(table_), kPrimaryTableBytes);
  for (int* fd : {&sock_, &cmd_, &ack_})
    if (*fd >= 0) close(*fd), *fd = -1;
  block_ = nullptr;
  table_ = nullptr;
}

// On a time-out fd is left untouched, so a caller sets it to -1 first.
bool ServerClient::ReceiveMessage(std::uint32_t* words, std::size_t count, int* fd, std::uint32_t waitMs) {
  pollfd p{sock_, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(waitMs)) <= 0) return false;
  std::size_t nfds = fd ? 1 : 0;
  return wire::Receive(sock_, words, count, fd, fd ? &nfds : nullptr) > 0;
}

bool ServerClient::Connect(const std::string& socketPath) {
  std::lock_guard lock(m_);
  // Refusing a path that fills sun_path keeps a terminating zero: of Linux's 108 bytes, 107 can be
  // used.
  if (sock_ >= 0 || socketPath.empty() || socketPath.size() >= sizeof(sockaddr_un{}.sun_path)) return false;
  sock_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size());
  ucred cred{};
  socklen_t len = sizeof cred;
  // The server must run under our own user too.
  if (sock_ < 0 || connect(sock_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockopt(sock_, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
    Release();
    return false;
  }
  std::uint32_t hello[wire::kMaxWords] = {};
  int fds[wire::kMaxFds] = {-1, -1, -1, -1};
  std::size_t nfds = wire::kMaxFds;
  pollfd p{sock_, POLLIN, 0};
  const bool got = poll(&p, 1, 10000) > 0 && wire::Receive(sock_, hello, wire::kMaxWords, fds, &nfds) > 0;
  bool ok = got && hello[0] == wire::kHello && hello[1] == 0 && nfds == 4;
  if (ok) {
    void* b = mmap(nullptr, kCommandBlockBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fds[0], 0);
    void* t = mmap(nullptr, kPrimaryTableBytes, PROT_READ, MAP_SHARED, fds[3], 0);
    if (b != MAP_FAILED) block_ = static_cast<std::uint8_t*>(b);
    if (t != MAP_FAILED) table_ = static_cast<const std::uint8_t*>(t);
    ok = block_ && table_;
    slot_ = hello[2];
    cmd_ = fds[1];
    ack_ = fds[2];
    // The object owns both events now, so the loop below must not close them. The other two
    // descriptors can go: a mapping outlives its descriptor.
    fds[1] = fds[2] = -1;
  }
  for (int fd : fds)
    if (fd >= 0) close(fd);
  if (!ok) Release();
  return ok;
}

void ServerClient::Disconnect() {
  std::lock_guard lock(m_);
  if (sock_ < 0) return;
  const std::uint32_t bye[1] = {wire::kBye};
  if (wire::Send(sock_, bye, 1, nullptr, 0)) {
    std::uint32_t w[wire::kMaxWords];
    // Surface messages cannot be pending here: commands are answered in turn.
    ReceiveMessage(w, wire::kMaxWords, nullptr, 10000);
  }
  Release();
}

std::int32_t ServerClient::Command(std::uint32_t number, void* data, std::uint32_t inLength, std::uint32_t outLength,
                                   std::uint32_t waitMs) {
  std::lock_guard lock(m_);
  if (sock_ < 0) return -100;
  const std::uint32_t head[3] = {number, inLength, outLength};
  auto* block = const_cast<std::uint8_t*>(block_);
  // Bytes 0 to 11 hold this head, 12 to 15 the result, and data starts at 16. All input must be in
  // place before cmd_ is signalled, as the server copies the block on waking.
  std::memcpy(block, head, sizeof head);
  if (data && inLength) std::memcpy(block + 16, data, inLength < kDataBytes ? inLength : kDataBytes);
  std::uint64_t v;
  // Clears a late answer to a call that had given up. The server made this event non-blocking, so
  // the loop ends when it is empty.
  while (read(ack_, &v, sizeof v) > 0) {
  }
  const std::uint64_t one = 1;
  if (write(cmd_, &one, sizeof one) != sizeof one) return -100;
  // The socket is watched for hang-up only, so a waiting surface message does not end the wait. An
  // answer is checked first and still counts if the server has just gone.
  pollfd p[2] = {{ack_, POLLIN, 0}, {sock_, POLLRDHUP, 0}};
  for (;;) {
    if (poll(p, 2, static_cast<int>(waitMs)) <= 0) return -100;
    if (p[0].revents & POLLIN) break;
    if (p[1].revents & (POLLRDHUP | POLLHUP | POLLERR)) return -100;
  }
  std::int32_t result;
  std::memcpy(&result, block + 12, 4);
  if (data && outLength) std::memcpy(data, block + 16, outLength < kDataBytes ? outLength : kDataBytes);
  return result;
}

// The server receives its own duplicate; eventFd stays the caller's to close.
bool ServerClient::SendEvent(std::uint32_t handle, int eventFd) {
  std::lock_guard lock(m_);
  const std::uint32_t words[2] = {wire::kEvent, handle};
  if (sock_ < 0 || !wire::Send(sock_, words, 2, &eventFd, 1)) return false;
  std::uint32_t reply[wire::kMaxWords] = {};
  return ReceiveMessage(reply, wire::kMaxWords, nullptr, 10000) && reply[0] == wire::kEvent && reply[1] == handle &&
         reply[2] == 1;
}

std::int32_t ServerClient::RegisterSurface(std::uint32_t size, std::uint32_t pitch, std::uint32_t* slot,
                                           void** memory) {
  std::uint32_t d[1030] = {};
  d[0] = 1;
  d[2] = size;
  d[3] = pitch;
  const std::int32_t r = Command(kCmdSurfaceRegister, d, kDataBytes, kDataBytes);
  if (r != 0) return r;
  std::lock_guard lock(m_);
  std::uint32_t w[wire::kMaxWords] = {};
  int fd = -1;
  // The message must name the slot the command returned in d[4], and that slot must fit surfaces_.
  if (!ReceiveMessage(w, wire::kMaxWords, &fd, 10000) || w[0] != wire::kSurface || w[1] != d[4] || fd < 0 ||
      w[1] >= 512) {
    if (fd >= 0) close(fd);
    return -100;
  }
  void* m = mmap(nullptr, w[2], PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (m == MAP_FAILED) return -100;
  surfaces_[w[1]] = Mapped{w[1], m, w[2]};
  if (slot) *slot = w[1];
  if (memory) *memory = m;
  return 0;
}

std::int32_t ServerClient::UnregisterSurface(std::uint32_t slot) {
  std::uint32_t d[3] = {slot, 0, 0};
  const std::int32_t r = Command(kCmdSurfaceUnregister, d, 12, 12);
  std::lock_guard lock(m_);
  // Unmapped only once the server agrees; the pointer RegisterSurface handed out is invalid from
  // here.
  if (r == 0 && slot < 512 && surfaces_[slot].memory) {
    munmap(surfaces_[slot].memory, surfaces_[slot].size);
    surfaces_[slot] = Mapped{};
  }
  return r;
}

}  // namespace lumarix::pcserver
