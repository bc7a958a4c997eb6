#include "protocol/ClientEvent.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace lumarix::pcserver::client_event {

namespace {

// Whether the descriptor is ready for `events` now. A client that made its
// event blocking can still race the server between this and the read or
// write; the thread doing it serves that client alone and is interrupted
// when the client is reaped.
bool Ready(int fd, short events) {
  pollfd p{fd, events, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & events) && !(p.revents & (POLLERR | POLLNVAL));
}

}  // namespace

bool Acceptable(int fd) {
  if (fd < 0) return false;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || !(flags & O_NONBLOCK) || (flags & O_ACCMODE) != O_RDWR) return false;
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char target[64] = {};
  const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0 || std::strcmp(target, "anon_inode:[eventfd]") != 0) return false;
  // A semaphore event would need as many reads as its count to empty.
  bool semaphore = false;
  if (std::FILE* f = std::fopen(("/proc/self/fdinfo/" + std::to_string(fd)).c_str(), "re")) {
    char line[128];
    while (std::fgets(line, sizeof line, f)) {
      int v = 0;
      if (std::sscanf(line, "eventfd-semaphore: %d", &v) == 1) semaphore = v != 0;
    }
    std::fclose(f);
  }
  return !semaphore;
}

bool Raise(int fd) {
  if (!Ready(fd, POLLOUT)) return false;
  const std::uint64_t one = 1;
  return write(fd, &one, sizeof one) == sizeof one;
}

void Lower(int fd) {
  if (!Ready(fd, POLLIN)) return;
  std::uint64_t v;
  [[maybe_unused]] const ssize_t n = read(fd, &v, sizeof v);
}

}  // namespace lumarix::pcserver::client_event
