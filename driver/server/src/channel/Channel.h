// A server channel: one source of one board grabbing into the surfaces of
// its cluster, paced by its pause entry or by the board's trigger lines.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Bt848RiscBuilder.h"
#include "QuentaParamide.h"

#include "appset/AppSet.h"
#include "board/Board.h"

namespace lumarix::pcserver {

enum ChannelStateValue : std::uint32_t { kIdle = 0, kWaitTrigger = 1, kWaitSurface = 2, kWaitAck = 3 };

// Result codes of parameter commands.
constexpr std::int32_t kParamOk = 0;
constexpr std::int32_t kParamMalformed = -1;
constexpr std::int32_t kParamFailed = -2;
constexpr std::int32_t kParamRefused = -5;
constexpr std::int32_t kParamInputsFailed = -7;

class Channel {
 public:
  Channel(std::uint32_t index, AppSet* set);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  bool Init(Board* board, std::uint32_t source);
  // Releases everything the channel holds on the board and in its set;
  // no call-back reaches the channel afterwards.
  void Shutdown();

  std::uint32_t Index() const { return index_; }
  AppSet* Set() const { return set_; }
  Board* BoardOf();

  // Parameter commands; values in and out as the command block carries them.
  std::int32_t GetInt(std::uint32_t id, std::int32_t* value);
  std::int32_t GetFloat(std::uint32_t id, float* value);
  std::int32_t GetString(std::uint32_t id, char out[256]);
  std::int32_t SetInt(std::uint32_t id, std::int32_t value);
  std::int32_t SetFloat(std::uint32_t id, float value);
  std::int32_t SetString(std::uint32_t id, const char* text, std::uint32_t size);

  bool ClusterRegisterSurface(std::uint32_t slot);
  bool ClusterUnregisterSurface(std::uint32_t slot);

  // State machine.
  bool SetActive();
  void SetIdle();
  void AcquisitionStart();
  void AcquisitionStop();
  void Abort();
  void TriggerAuto(std::uint32_t code, std::int32_t position);
  void TriggerExternal();
  void SystemTrigger(const std::uint32_t words[5]);
  void CommandAcknowledge(std::uint32_t position);
  void GrabDone(std::uint32_t position, std::uint32_t flags, std::uint32_t time);
  void ErrorSignal(std::uint32_t position, std::uint32_t value);
  void ClusterGoesAvailable(std::uint32_t slot);

  // Observers.
  std::uint32_t State();
  std::uint32_t FrameCounter();
  std::int32_t RemainingCount();
  std::uint32_t ClusterSurfaceCount();
  std::int32_t ClusterSlot(std::uint32_t position);
  std::uint32_t ExternalEnabled();
  std::array<std::uint32_t, 5> TriggerMasks();
  struct Video {
    std::uint16_t brightness, uSat, vSat, hue, contrast;
    std::uint8_t yCombFlag;
    std::uint16_t yCombTaps;
    std::uint8_t cComb, colorTrap, lumaOff, hFilter, cagc, ckill, gamma, fullRange;
    std::uint16_t hFilterSel, coring;
  };
  Video VideoValues();
  // The DMA buffer of a cluster position (its virtual token, 0 when empty)
  // and the physical addresses of its two field programs.
  struct Program {
    std::uint32_t buffer, first, second, fieldMode;
  };
  Program ProgramOf(std::uint32_t position);
  // The output program sent with every grab: length word + entries.
  std::uint32_t OutputProgramLength();

 private:
  static void AutoCallback(void* user, std::uint32_t entry, std::uint32_t code);
  bool Apply();
  bool ApplyGrabberCommand(std::uint32_t mask);
  bool SendBoardCommand(BoardCommand& cmd);
  bool CreateProgram(std::uint32_t position);
  void ReleasePosition(std::uint32_t position);
  std::int32_t PositionOf(std::uint32_t slot);
  // Under both locks.
  bool ChooseSurface(std::int32_t* position, std::int32_t* candidate);
  void Grab(std::uint32_t code, std::uint32_t position, bool external);
  void NotReady(std::uint32_t code, std::int32_t candidate, bool external);
  void ArmEntry(std::int32_t count);

  const std::uint32_t index_;
  AppSet* set_;
  Board* board_ = nullptr;
  std::uint32_t boardType_ = 0;
  bool sourceLocked_ = false;
  std::int32_t source_ = -1;
  std::unique_ptr<polycap::CQuentaParamide> params_;
  bool alive_ = true;

  // Cluster.
  std::uint32_t clusterType_ = 0;
  std::array<std::int32_t, kMaxSurfaces> cluster_;
  struct Position {
    std::vector<polycap::PageEntry> pages;
    std::uint32_t virt = 0;
    std::uint32_t physical = 0;
    std::uint32_t program1 = 0;
    std::uint32_t program2 = 0;
    std::uint32_t fieldMode = 0;
    std::uint32_t pitch = 0;
  };
  std::array<Position, kMaxSurfaces> positions_{};
  std::uint32_t clusterCount_ = 0;

  // Grab values.
  Video video_{};
  std::uint32_t standard_ = 0;
  std::uint16_t colorCode_ = 0, vDelay_ = 0, vActive_ = 0, vScale_ = 0, hDelay_ = 0, hActive_ = 0, hScale_ = 0;
  std::int64_t initPause_ = 0, repeatPause_ = 0;
  std::int32_t timing_[12] = {};  // parameters 149-160
  std::uint32_t outputLength_ = 0;
  std::uint32_t output_[64][4] = {};
  std::array<char, 13> triggerChars_;
  std::uint32_t triggerCondition_ = 0;
  bool boardProgrammed_ = false;
  std::array<std::uint32_t, 5> triggerMasks_{};

  // State machine.
  std::recursive_mutex lock_;
  std::uint32_t state_ = kIdle;
  bool stopRequested_ = false;
  bool backToBack_ = false;
  std::uint32_t pending_ = 0;
  std::uint32_t externalEnabled_ = 0;
  std::uint32_t frameCounter_ = 0;
  std::int32_t remaining_ = 0;
  std::uint32_t triggerMode_ = 0;
  std::uint32_t policy_ = 0;
};

}  // namespace lumarix::pcserver
