/*
 * Sends and receives single messages of 32-bit words with file descriptors attached. Send leaves
 * the caller's descriptors open; Receive hands over as many as the caller has room for and closes
 * the rest.
 */
#include "protocol/Wire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace lumarix::pcserver::wire {

bool Send(int sock, const std::uint32_t* words, std::size_t count, const int* fds, std::size_t nfds, bool wait) {
  iovec iov{const_cast<std::uint32_t*>(words), count * 4};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxFds)] = {};
  if (nfds > 0) {
    msg.msg_control = control;
    msg.msg_controllen = CMSG_SPACE(sizeof(int) * nfds);
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * nfds);
    std::memcpy(CMSG_DATA(c), fds, sizeof(int) * nfds);
  }
  // MSG_NOSIGNAL turns a vanished peer into a false return instead of SIGPIPE. Without wait, a
  // full socket buffer also gives false.
  return sendmsg(sock, &msg, MSG_NOSIGNAL | (wait ? 0 : MSG_DONTWAIT)) == static_cast<ssize_t>(count * 4);
}

// Returns -1 on failure, 0 when the peer has closed, otherwise the words received, which may
// exceed count. On -1 from truncation *nfds keeps its old value, but the fds entries are -1.
long Receive(int sock, std::uint32_t* words, std::size_t count, int* fds, std::size_t* nfds) {
  std::uint32_t buf[kMaxWords] = {};
  iovec iov{buf, sizeof buf};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 16)] = {};
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  const ssize_t n = recvmsg(sock, &msg, MSG_CMSG_CLOEXEC);
  std::size_t want = nfds ? *nfds : 0, got = 0;
  for (std::size_t i = 0; i < want; ++i) fds[i] = -1;
  if (n > 0 && !(msg.msg_flags & MSG_CTRUNC)) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
      // With a 16-byte header, a cmsg_len of 32 gives (32 - 16) / 4 = 4 descriptors.
      const std::size_t k = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (std::size_t i = 0; i < k; ++i) {
        int fd;
        std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
        if (got < want) fds[got++] = fd;
        else close(fd);
      }
    }
  } else if (n > 0) {
    // Truncated control data: close whatever arrived and drop the message.
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS)
        for (std::size_t i = 0; i < (c->cmsg_len - CMSG_LEN(0)) / sizeof(int); ++i) {
          int fd;
          std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
          close(fd);
        }
    return -1;
  }
  if (nfds) *nfds = got;
  if (n < 0) return -1;
  const std::size_t w = static_cast<std::size_t>(n) / 4;
  std::memcpy(words, buf, (w < count ? w : count) * 4);
  // Callers may read words a short message lacks: 2 words received with count 8 leave words 2 to 7
  // zero.
  for (std::size_t i = w; i < count; ++i) words[i] = 0;
  return static_cast<long>(n == 0 ? 0 : (w == 0 ? 1 : w));
}

}  // namespace lumarix::pcserver::wire
