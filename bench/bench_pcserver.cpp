// The driver server's command path: one command through the shared command
// block and its two events (client thread -> server command thread and
// back), against a UNIX-socket ping-pong of a message of the same header
// size between two threads, the floor any cross-thread request pays.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "manager/Manager.h"
#include "protocol/Server.h"
#include "vxd/VirtualDevice.h"
#include "PolycapServerClient.h"
#include "bench_common.h"

using namespace lumarix::pcserver;

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  char tmpl[] = "/tmp/pcs-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string path = std::string(tmpl) + "/s.sock";
  VirtualDevice device({2});
  Manager manager(&device);
  ConnectionServer server(&manager, nullptr);
  if (server.Start(path) != ConnectionServer::StartResult::kStarted) return 1;
  ServerClient client;
  if (!client.Connect(path)) return 1;

  int pair[2];
  socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair);
  std::thread echo([&] {
    std::uint32_t m[4];
    while (recv(pair[1], m, sizeof m, 0) > 0) send(pair[1], m, sizeof m, MSG_NOSIGNAL);
  });

  std::uint32_t mask[2] = {3, 1};
  std::uint32_t msg[4] = {4, 8, 0, 0};
  suite.Row("Command round trip", "command 4, 8 bytes")
      .Ours([&] { client.Command(4, mask, 8, 0); })
      .Peer("socket ping-pong",
            [&] {
              send(pair[0], msg, sizeof msg, MSG_NOSIGNAL);
              recv(pair[0], msg, sizeof msg, 0);
            })
      .Check([&] {
        return client.Command(4, mask, 8, 0) == 0 ? bench::Verdict::NotComparable("a command against a bare message")
                                                  : bench::Verdict::Different("the command failed");
      });
  const int rc = suite.Run();
  shutdown(pair[0], SHUT_RDWR);
  close(pair[0]);
  echo.join();
  close(pair[1]);
  client.Disconnect();
  server.Stop();
  std::system((std::string("rm -rf ") + tmpl).c_str());
  return rc;
}
