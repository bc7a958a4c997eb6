// Messages on the server's socket: sequenced packets of 32-bit words with
// at most four descriptors attached.
#pragma once
#include <cstddef>
#include <cstdint>

namespace lumarix::pcserver::wire {

enum : std::uint32_t {
  kHello = 0x4F4C4548u,  // server: status, slot, pid, four table values; block, command, acknowledge, table
  kEvent = 1,            // client: handle + event descriptor; server: handle, accepted
  kSurface = 2,          // server: slot, size + buffer descriptor
  kBye = 3,              // client: leaving; server: done
};
constexpr std::size_t kMaxWords = 8;
constexpr std::size_t kMaxFds = 4;

// The server sends without waiting: a client that does not read its
// socket loses its connection rather than stalling the server.
bool Send(int sock, const std::uint32_t* words, std::size_t count, const int* fds, std::size_t nfds, bool wait = true);
// Returns the number of words received (0 at the end of the stream, -1 on
// error); descriptors beyond *nfds are closed, missing ones read -1.
long Receive(int sock, std::uint32_t* words, std::size_t count, int* fds, std::size_t* nfds);

}  // namespace lumarix::pcserver::wire
