// A client process for the server's tests:
//   connect <socket>      exit 0 when served, 3 when refused
//   peek <socket>         raw connection: exit 0 on a greeting, 3 when the
//                         server closes without one (no client-side checks)
//   hold <socket>         connect, create a channel with a surface in its
//                         cluster, print "ready" and wait to be killed
//   churn <socket> <seed> connect, grab a little and leave or die at random
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "PolycapServerClient.h"

using lumarix::pcserver::ServerClient;

namespace {

int Peek(const std::string& path) {
  const int s = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 4;
  pollfd p{s, POLLIN, 0};
  if (poll(&p, 1, 5000) <= 0) return 5;
  std::uint32_t w[8] = {};
  const ssize_t n = recv(s, w, sizeof w, 0);
  return n > 0 && w[0] == 0x4F4C4548u && w[1] == 0 ? 0 : 3;
}

bool Setup(ServerClient& c, std::uint32_t* channel) {
  std::uint32_t d[1030] = {0, 0};
  if (c.Command(12, d, 16, 16) != 0) return false;
  *channel = d[3];
  std::uint32_t slot = 0;
  void* mem = nullptr;
  // Room for the channel's default image: 288 lines of 768 bytes.
  constexpr std::uint32_t kPitch = 768, kBytes = kPitch * 288;
  if (c.RegisterSurface(kBytes, kPitch, &slot, &mem) != 0) return false;
  std::memset(mem, 0x5A, kBytes);
  std::uint32_t add[2] = {*channel, slot};
  return c.Command(14, add, 8, 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1], path = argv[2];
  if (mode == "peek") return Peek(path);
  ServerClient c;
  if (!c.Connect(path)) return 3;
  if (mode == "connect") {
    c.Disconnect();
    return 0;
  }
  std::uint32_t channel = 0;
  if (mode == "hold") {
    if (!Setup(c, &channel)) return 6;
    std::printf("ready %u\n", c.Slot());
    std::fflush(stdout);
    for (;;) pause();
  }
  if (mode == "churn") {
    std::mt19937 rng(argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1u);
    if (!Setup(c, &channel)) return 6;
    auto setInt = [&](std::uint32_t id, std::int32_t value) {
      std::uint32_t d[69] = {channel, id, 1, static_cast<std::uint32_t>(value)};
      c.Command(11, d, 276, 0);
    };
    setInt(153, 2);   // repeat pause 2 ms
    setInt(157, -1);  // endless
    setInt(163, 1);   // active
    std::uint32_t start[1] = {1};
    c.Command(0, start, 4, 0);
    usleep(1000 * (rng() % 50));
    if (rng() % 2) _exit(0);  // dies without a word
    c.Disconnect();
    return 0;
  }
  return 2;
}
