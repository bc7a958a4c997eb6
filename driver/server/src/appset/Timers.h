// The process-wide timer thread and the per-set pause tables that pace the
// automatic triggers of channels.
#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

#include "vxd/Layout.h"

namespace lumarix::pcserver {

// Told when one of its timers is due.
class TimerClient {
 public:
  virtual ~TimerClient() = default;
  virtual void TimerDue(std::uint32_t entry) = 0;
};

// One thread sleeping exactly until the earliest due time (ticks of the
// 32-bit millisecond counter, extended with a zero upper half).
class TimerThread {
 public:
  static constexpr std::uint32_t kEntries = 512;
  static TimerThread& Instance();
  TimerThread();
  ~TimerThread();
  // Index of the new timer, or -1 when the table is full.
  std::int32_t AddTimer(std::uint64_t due, TimerClient* client, std::uint32_t entry);
  // Removes the timer only while it still belongs to that client's entry.
  bool RemoveTimer(std::int32_t index, const TimerClient* client, std::uint32_t entry);
  static std::uint64_t Now();

 private:
  struct Node {
    std::uint64_t due;
    TimerClient* client;
    std::uint32_t entry;
    std::int32_t index;
  };
  using Map = std::multimap<std::uint64_t, Node>;
  void Body();

  std::mutex m_;
  std::condition_variable cv_;
  Map map_;
  std::array<Map::iterator, kEntries> table_;
  std::array<bool, kEntries> used_{};
  std::uint32_t cursor_ = 0;
  std::uint64_t wakes_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

using PauseCallback = void (*)(void* user, std::uint32_t entry, std::uint32_t code);

// 120 entries, one per channel index. Call-backs run on the table's waiting
// thread without the table lock held, so channel code may arm and disarm
// while holding its own lock.
class PauseTable : public TimerClient {
 public:
  static constexpr std::uint32_t kEntries = kMaxChannels;
  PauseTable();
  ~PauseTable() override;

  bool Arm(std::uint32_t index, std::uint32_t delay, std::uint32_t period, std::int32_t count, PauseCallback cb,
           void* user);
  void Disarm(std::uint32_t index);
  // As Disarm, then waits until no call-back of the entry is running. Not
  // to be called from that call-back or with a lock it takes.
  void DisarmAndWait(std::uint32_t index);
  bool StartAll();
  bool StopAll();
  void RestartPeriod(std::uint32_t index);
  bool Running();
  bool Active(std::uint32_t index);
  void TimerDue(std::uint32_t entry) override;

 private:
  struct Entry {
    bool active = false;
    bool started = false;
    std::uint32_t delay = 0;
    std::uint32_t period = 0;
    std::int32_t count = 0;
    std::uint64_t due = 0;
    std::int32_t timer = -1;
    PauseCallback cb = nullptr;
    void* user = nullptr;
    int running = 0;
    std::uint32_t ticket = 0;  // numbers each scheduling, so a late report of an old one is ignored
  };
  void Schedule(Entry& e, std::uint32_t index);
  void Cancel(Entry& e, std::uint32_t index);
  void Wait();

  std::mutex m_;                  // entries and running
  std::condition_variable idle_;  // a call-back has returned
  std::array<Entry, kEntries> entries_;
  bool running_ = false;
  // Due reports from the timer thread, taken without the entries' lock.
  std::mutex dueM_;
  std::condition_variable dueCv_;
  std::array<std::uint32_t, kEntries> fired_{};  // ticket reported due, 0 none
  bool anyFired_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace lumarix::pcserver
