// The driver server program: PolycapServer [<socket path>]. It serves
// until its last client has gone or a close request (SIGTERM, SIGINT,
// SIGHUP) arrives; the exit codes are ExitCode's (PolycapServerProtocol.h).
#include <cstdio>
#include <cstring>

#include "PolycapServerClient.h"
#include "process/ServerProcess.h"

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::printf(
        "usage: PolycapServer [<socket path>]\n"
        "Serves the acquisition boards to client processes over a UNIX socket.\n"
        "The socket: the argument, else LUMARIX_PCSERVER_SOCKET, else PolycapServer.sock\n"
        "in $XDG_RUNTIME_DIR/lumarix (or /tmp/lumarix-<uid>). LUMARIX_PCSERVER_BOARDS lists\n"
        "the simulated boards' types (\"2\", \"1,4\"; \"none\").\n");
    return 0;
  }
  const std::string path = argc > 1 ? argv[1] : lumarix::pcserver::ServerSocketPath();
  return lumarix::pcserver::RunServer(path);
}
