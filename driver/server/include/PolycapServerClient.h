// Client side of the driver server's protocol: connect over the server's
// UNIX socket, receive the command block and its two events, run commands
// and receive the buffers of registered surfaces.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "PolycapServerProtocol.h"  // command numbers and data layouts

namespace lumarix::pcserver {

// The command block shared with the server: command number (the marker
// 0x12345678 when fresh), input length, output length, result, data.
constexpr std::uint32_t kCommandBlockBytes = 4136;
constexpr std::uint32_t kCommandBlockMarker = 0x12345678u;
constexpr std::uint32_t kPrimaryTableBytes = 1536;
constexpr std::uint32_t kPrimarySlots = 64;

// The server's socket: LUMARIX_PCSERVER_SOCKET when set, else
// PolycapServer.sock in the runtime directory of the object directory.
std::string ServerSocketPath();

class ServerClient {
 public:
  ServerClient() = default;
  ~ServerClient();
  ServerClient(const ServerClient&) = delete;
  ServerClient& operator=(const ServerClient&) = delete;

  // False when no server answers or it refuses this process.
  bool Connect(const std::string& socketPath = ServerSocketPath());
  // Tells the server and waits for its answer; the connection is then closed.
  void Disconnect();
  bool Connected() const { return sock_ >= 0; }
  std::uint32_t Slot() const { return slot_; }

  // One command: inLength bytes of data in, the result back and up to
  // outLength bytes of output (data may be null when both are 0).
  // -100: the server did not answer in time or is gone.
  std::int32_t Command(std::uint32_t number, void* data, std::uint32_t inLength, std::uint32_t outLength,
                       std::uint32_t waitMs = 10000);
  // Raw access for tests that write malformed requests.
  volatile std::uint8_t* Block() { return block_; }
  const volatile std::uint8_t* PrimaryTable() const { return table_; }

  // Passes an event to the server under a handle value for command 1. The
  // server takes only an eventfd opened non-blocking and not as a
  // semaphore, and at most ten not yet registered; false when refused.
  bool SendEvent(std::uint32_t handle, int eventFd);
  // Registers a surface (command 8); maps its buffer into this process.
  std::int32_t RegisterSurface(std::uint32_t size, std::uint32_t pitch, std::uint32_t* slot, void** memory);
  std::int32_t UnregisterSurface(std::uint32_t slot);

 private:
  bool ReceiveMessage(std::uint32_t* words, std::size_t count, int* fd, std::uint32_t waitMs);
  void Release();

  std::mutex m_;
  int sock_ = -1;
  int cmd_ = -1;
  int ack_ = -1;
  std::uint32_t slot_ = 0;
  volatile std::uint8_t* block_ = nullptr;
  const volatile std::uint8_t* table_ = nullptr;
  struct Mapped {
    std::uint32_t slot;
    void* memory;
    std::size_t size;
  };
  Mapped surfaces_[512] = {};
};

}  // namespace lumarix::pcserver
