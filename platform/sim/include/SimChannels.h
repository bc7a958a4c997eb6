// The channels of the simulated acquisition device: their clusters, the
// register sets they were sent, the DMA programs of their surfaces, and a
// synthetic camera whose lines the DMA interpreter writes into the surface
// pages, refusing every address outside the surface.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace lumarix::sim {

class SimPolycap;

// The synthetic camera: the byte of one video line of one frame. Plane 0
// is the packed or luma plane, 1 and 2 the chroma planes. In plane 0 the
// first four bytes of a line carry the frame counter and the next two the
// video line number (both little-endian).
struct SimCamera {
  static std::uint8_t Byte(std::uint32_t frame, std::uint32_t videoLine, std::uint32_t plane, std::uint32_t x);
  // Bytes x .. x + count - 1 of a line.
  static void Fill(std::uint8_t* out, std::uint32_t frame, std::uint32_t videoLine, std::uint32_t plane,
                   std::uint32_t x, std::uint32_t count);
};

// One DMA program as the device received it.
struct SimProgram {
  std::uint32_t fieldMode = 0, firstStart = 0, secondStart = 0, length = 0;
  std::vector<std::uint32_t> words;
};

// Runs a program for one frame. `write` gets (physical address, plane,
// video line, first byte of the line, byte count) and returns false to
// refuse the write, which ends the run with false. Unknown words end the
// run with false too.
bool RunRiscProgram(const SimProgram& program,
                    const std::function<bool(std::uint32_t address, std::uint32_t plane, std::uint32_t videoLine,
                                             std::uint32_t x, std::uint32_t count)>& write);

struct SimChannelState {
  std::uint32_t board = 0, source = 0;
  std::vector<std::int32_t> cluster;
  std::map<std::int32_t, SimProgram> programs;
  std::uint32_t state = 0, acquisitions = 0, next = 0;
  std::uint32_t ioStates = 0;
  // The last record of each kind, and how many were sent.
  std::vector<std::uint8_t> online, offline, channelOffline, grabber;
  int onlineCount = 0, offlineCount = 0, channelOfflineCount = 0, grabberCount = 0;
};

class SimChannels {
 public:
  explicit SimChannels(SimPolycap& owner) : owner_(owner) {}

  // Called by the device with its lock held.
  bool Handle(std::uint32_t code, const std::uint32_t* in, std::uint32_t* out);
  void Created(std::uint32_t app, std::uint32_t number, std::uint32_t board, std::uint32_t source);
  void Deleted(std::uint32_t app, std::uint32_t number);
  void Acquisition(std::uint32_t app, bool start);

  // Test controls (they take the device lock).
  // Acquires one frame into the channel's next cluster surface: runs its
  // program with the camera's lines. Returns the surface number, or -1
  // (no channel, empty cluster, no program, or a refused write). With a
  // signal index 0 to 9 the device then queues that signal's record.
  std::int32_t AcquireFrame(std::uint32_t app, std::uint32_t channel, std::int32_t signal = -1);
  bool Channel(std::uint32_t app, std::uint32_t channel, SimChannelState* copy);
  void SetIoStates(std::uint32_t app, std::uint32_t channel, std::uint32_t states);
  std::uint32_t Frames() const { return frames_; }

 private:
  using Key = std::pair<std::uint32_t, std::uint32_t>;
  SimChannelState* Find(std::uint32_t app, std::uint32_t channel);
  bool PageList(std::int32_t surface, std::uint32_t* out);
  SimPolycap& owner_;
  std::map<Key, SimChannelState> channels_;
  std::uint32_t frames_ = 0;
};

}  // namespace lumarix::sim
