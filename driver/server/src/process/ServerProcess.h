// The server process: start, serve until the last client has gone or a
// close request arrives, tear down.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "PolycapServerProtocol.h"

namespace lumarix::pcserver {

// Exit codes: ExitCode (PolycapServerProtocol.h).

// Board types of the simulated device: LUMARIX_PCSERVER_BOARDS, a comma
// list ("2", "1,4"; empty or "none": no board). One type-2 board by default.
std::vector<std::uint32_t> ConfiguredBoards();

// Runs the server; returns its exit code. SIGTERM, SIGINT and SIGHUP are
// the close requests.
int RunServer(const std::string& socketPath);

}  // namespace lumarix::pcserver
