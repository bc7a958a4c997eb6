// The server's owner of boards, application sets and channels, and the
// handlers of the fifteen client commands.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "PolycapServerProtocol.h"
#include "appset/AppSet.h"
#include "board/Board.h"
#include "channel/Channel.h"
#include "vxd/VirtualDevice.h"

namespace lumarix::pcserver {

// What a command needs from the connection of the client that sent it.
class ClientLink {
 public:
  virtual ~ClientLink() = default;
  // A descriptor the client passed for an event under that handle value
  // (the caller then owns it), or -1.
  virtual int TakeEvent(std::uint32_t handle) = 0;
  // Hands a surface's buffer to the client; false when it cannot.
  virtual bool ShareSurface(std::uint32_t slot, int fd, std::uint32_t size) = 0;
};

class Manager : public ChannelDirectory, public BoardSink {
 public:
  explicit Manager(VirtualDevice* device);
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  std::int32_t IoctlOpen(std::uint32_t slot);
  std::int32_t IoctlClose(std::uint32_t slot);
  // Runs one command on a private copy of the data area. Clients never
  // get the board-identity writes nor the device handle.
  std::int32_t Execute(std::uint32_t slot, std::uint32_t command, std::uint32_t inLength, std::uint32_t outLength,
                       std::uint8_t* data, ClientLink* link, bool trusted = false);

  std::shared_ptr<Channel> ChannelAt(std::uint32_t index) override;
  void OnBoardRecord(std::uint32_t board, std::uint32_t kind, const std::uint32_t args[5]) override;
  void OnSystemTrigger(std::uint32_t board, const std::uint32_t words[5]) override;

  Board* BoardAt(std::uint32_t index);
  AppSet* SetAt(std::uint32_t slot);
  std::uint32_t BoardCount();
  std::uint32_t ChannelCount();
  std::uint32_t SetCount();

 private:
  std::int32_t SystemInfo(std::uint32_t* d, std::uint8_t* data, bool trusted);
  std::int32_t SurfaceRegister(AppSet* set, std::uint32_t* d, ClientLink* link);
  std::shared_ptr<Channel> OwnedChannel(std::uint32_t slot, std::uint32_t index);

  VirtualDevice* device_;
  std::recursive_mutex lock_;
  std::array<std::unique_ptr<Board>, kMaxBoards> boards_;
  std::array<std::unique_ptr<AppSet>, kMaxSets> sets_;
  std::array<std::shared_ptr<Channel>, kMaxChannels> channels_;
};

}  // namespace lumarix::pcserver
