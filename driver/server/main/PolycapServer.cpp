// The driver server program. An optional argument names the socket.
#include "PolycapServerClient.h"
#include "process/ServerProcess.h"

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : lumarix::pcserver::ServerSocketPath();
  return lumarix::pcserver::RunServer(path);
}
