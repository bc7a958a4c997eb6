// The simulated NT acquisition device "Polycap": application sets, event
// records per set and signal, surfaces, a board table and board parameters.
// Every control is logged with its exact input bytes; any control can be
// made to fail.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "SimBoardModel.h"
#include "SimChannels.h"
#include "Sys.h"

namespace lumarix::sim {

// Control codes: 0x222000 + 4 * (function - 0x800).
constexpr std::uint32_t PolycapCode(std::uint32_t function) { return 0x222000u + 4u * (function - 0x800u); }

struct SimBoard {
  std::uint32_t type = 2;
  std::uint32_t number = 0;
  std::uint32_t word2 = 0;
  char name[16] = {};
  std::uint32_t location = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> sources;  // {identifier, status}
  std::uint32_t word129 = 0, word130 = 0;
  std::int32_t sysinfo[5] = {-1, -1, 0, 0, -1};  // offsets 172, 176, 180, 184, 188
  std::deque<std::uint8_t> serialIn;
  std::vector<std::uint8_t> serialOut;
  std::map<std::uint32_t, std::int32_t> params;  // the last value written to each id
  // The board side: registers with the identity EEPROM (written from the
  // number and name when the board is added, unless already written), the
  // watchdog (id 79) and the I/O module lines (ids 256-1796).
  BoardRegisters registers;
  Watchdog watchdog;
  IoModules io;
};

class SimPolycap : public sys::Device {
 public:
  struct Logged {
    std::uint32_t code;
    std::vector<std::uint8_t> in;
  };
  bool Control(std::uint32_t code, const void* in, std::uint32_t inSize, void* out, std::uint32_t outSize,
               std::uint32_t* returned) override;
  bool CompletesLater(std::uint32_t code) override;

  // Overlapped controls complete later on the device's thread, each after
  // `delayUs` more. The largest number of controls in progress at once
  // (from their issue to their completion) is kept.
  void CompleteLater(bool later, std::uint32_t delayUs = 0) {
    delayUs_ = delayUs;
    completeLater_ = later;
  }
  int MostControlsAtOnce() const { return mostAtOnce_.load(); }

  // Test controls.
  void AddBoard(const SimBoard& b);
  SimBoard& Board(std::size_t i);
  void Fail(std::uint32_t code, bool fail = true);
  // Fails a control after it has succeeded `okCount` more times.
  void FailAfter(std::uint32_t code, int okCount);
  std::vector<Logged> Log();
  std::vector<Logged> LogOf(std::uint32_t code);
  void ClearLog();
  void ForceNextSurfaceNumber(std::int32_t n);
  // Queues an event record as the hardware would and sets the set's event.
  bool Raise(std::uint32_t app, std::uint32_t signal, std::uint32_t channel, std::uint32_t surface,
             std::uint32_t flags = 0, std::uint32_t sequence = 0);
  std::uint32_t LastApp();
  std::size_t PendingRecords(std::uint32_t app, std::uint32_t signal);
  std::size_t Completed(std::uint32_t app, std::uint32_t signal);
  bool SurfaceRegistered(std::int32_t n);
  // The channels: clusters, register sets, programs and the camera.
  SimChannels& Channels() { return *channels_; }

 private:
  friend class SimChannels;
  struct Record {
    std::uint32_t w[8];
  };
  struct AppSet {
    sys::HANDLE events[10] = {};
    std::deque<Record> pending[10];
    bool fetched[10] = {};
    std::size_t completed[10] = {};
    std::uint32_t mask[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::set<std::uint32_t> channels;
  };
  struct Surface {
    std::uint32_t app, token, size, pitch;
  };
  bool Handle(std::uint32_t code, const std::uint32_t* in, std::uint32_t inSize, std::uint32_t* out,
              std::uint32_t outSize);
  void Notify(AppSet& a, std::uint32_t signal);
  void Enter();

  std::atomic<bool> completeLater_{false};
  std::atomic<std::uint32_t> delayUs_{0};
  std::atomic<int> atOnce_{0}, mostAtOnce_{0};
  std::mutex m_;
  // The latest controls; the oldest go first once kLogLimit are held, so a
  // long run keeps a bounded log.
  static constexpr std::size_t kLogLimit = 1u << 16;
  std::deque<Logged> log_;
  std::set<std::uint32_t> fail_;
  std::map<std::uint32_t, int> failAfter_;
  std::map<std::uint32_t, AppSet> apps_;
  std::uint32_t nextApp_ = 0x51A0;
  std::uint32_t lastApp_ = 0;
  std::map<std::int32_t, Surface> surfaces_;
  std::int32_t nextSurface_ = 0;
  std::int32_t forcedSurface_ = -1;
  std::vector<SimBoard> boards_;
  std::uint32_t sequence_ = 0;
  std::shared_ptr<SimChannels> channels_ = std::make_shared<SimChannels>(*this);
};

// Registers the service "POLYCAP", whose start registers the device
// "Polycap" served by `device` and whose stop removes it; removes both
// with a null device.
void InstallPolycap(std::shared_ptr<SimPolycap> device);

}  // namespace lumarix::sim

namespace lumarix::sim {
// The device a start through the service table creates: one Quenta Plus
// board with two sources.
std::shared_ptr<SimPolycap> DefaultPolycap();
}  // namespace lumarix::sim

// The service entry the service table calls after loading this library.
extern "C" int LumarixServiceStart(const char* name);
extern "C" void LumarixServiceStop(const char* name);
