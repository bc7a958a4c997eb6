/*
 * Two kinds of thread share the timing work: a process-wide one sleeps until the next due time,
 * and one per pause table makes the call-backs. Arm and StartAll schedule entries through
 * AddTimer; an expiry comes back through TimerDue, which only notes a ticket, and Wait then checks
 * that ticket, chooses the code and calls out. The entries' lock may be held while taking the
 * timer thread's lock, and that lock while taking dueM_. TimerDue must therefore never take the
 * entries' lock, or the two threads could deadlock.
 */
#include "appset/Timers.h"

#include <chrono>
#include <cstdlib>

#include "Sys.h"

namespace lumarix::pcserver {

TimerThread& TimerThread::Instance() {
  // Lives for the whole process: pause tables may still cancel timers from
  // destructors that run at exit.
  static TimerThread* instance = new TimerThread;
  return *instance;
}

TimerThread::TimerThread() {
  thread_ = std::thread([this] { Body(); });
}

TimerThread::~TimerThread() {
  {
    std::lock_guard lock(m_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

std::uint64_t TimerThread::Now() { return sys::GetTickCount(); }

std::int32_t TimerThread::AddTimer(std::uint64_t due, TimerClient* client, std::uint32_t entry) {
  std::lock_guard lock(m_);
  std::uint32_t i = (cursor_ + 1) % kEntries;
  for (; i != cursor_; i = (i + 1) % kEntries)
    if (!used_[i]) break;
  if (i == cursor_) return -1;
  const auto index = static_cast<std::int32_t>(i);
  // A multimap keeps timers with equal due times apart, and its iterators survive other inserts
  // and erasures, so the table can hold one for direct removal.
  table_[i] = map_.emplace(due, Node{due, client, entry, index});
  used_[i] = true;
  cursor_ = i;
  ++wakes_;
  cv_.notify_all();
  return index;
}

bool TimerThread::RemoveTimer(std::int32_t index, const TimerClient* client, std::uint32_t entry) {
  std::lock_guard lock(m_);
  if (index < 0 || index >= static_cast<std::int32_t>(kEntries) || !used_[index]) return false;
  // Slots are reused, so a stale index may now name another timer; the entry word, ticket
  // included, tells them apart.
  if (table_[index]->second.client != client || table_[index]->second.entry != entry) return false;
  map_.erase(table_[index]);
  used_[index] = false;
  ++wakes_;
  cv_.notify_all();
  return true;
}

void TimerThread::Body() {
  std::unique_lock lock(m_);
  while (!stop_) {
    if (map_.empty()) {
      const std::uint64_t seen = wakes_;
      cv_.wait(lock, [&] { return stop_ || wakes_ != seen; });
      continue;
    }
    auto it = map_.begin();
    // The signed 32-bit difference survives the counter's wrap: a timer of 10 ms added at
    // 0xFFFFFFFB is due at 0x100000005, and 5 minus 0xFFFFFFFB still gives 10.
    const auto left =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(it->second.due) - static_cast<std::uint32_t>(Now()));
    if (left <= 0) {
      // The client is told under this lock: removing a timer therefore
      // also guarantees it is not being reported any more.
      const Node n = it->second;
      map_.erase(it);
      used_[n.index] = false;
      n.client->TimerDue(n.entry);
      continue;
    }
    const std::uint64_t seen = wakes_;
    cv_.wait_for(lock, std::chrono::milliseconds(left), [&] { return stop_ || wakes_ != seen; });
  }
}

PauseTable::PauseTable() {
  thread_ = std::thread([this] { Wait(); });
}

PauseTable::~PauseTable() {
  {
    std::lock_guard lock(m_);
    // Once cancelled, an entry has timer -1, so Wait drops a report already noted and schedules
    // nothing new before the join.
    for (std::uint32_t i = 0; i < kEntries; ++i) Cancel(entries_[i], i);
  }
  {
    std::lock_guard lock(dueM_);
    stop_ = true;
  }
  dueCv_.notify_all();
  thread_.join();
}

void PauseTable::Schedule(Entry& e, std::uint32_t index) {
  Cancel(e, index);
  // The word packs the index in the low 8 bits and the ticket above: index 5 with ticket 3 gives
  // 0x305. Ticket 0 is skipped because fired_ uses it for "no report".
  e.ticket = (e.ticket + 1) & 0xFFFFFF;
  if (e.ticket == 0) e.ticket = 1;
  e.timer = TimerThread::Instance().AddTimer(e.due, this, index | e.ticket << 8);
}

void PauseTable::Cancel(Entry& e, std::uint32_t index) {
  if (e.timer != -1) TimerThread::Instance().RemoveTimer(e.timer, this, index | e.ticket << 8);
  e.timer = -1;
}

bool PauseTable::Arm(std::uint32_t index, std::uint32_t delay, std::uint32_t period, std::int32_t count,
                     PauseCallback cb, void* user) {
  if (index >= kEntries) return false;
  std::lock_guard lock(m_);
  Entry& e = entries_[index];
  Cancel(e, index);
  e.active = true;
  e.started = false;
  e.delay = delay;
  e.period = period;
  e.count = count;
  e.cb = cb;
  e.user = user;
  e.due = TimerThread::Now() + delay;
  if (running_) Schedule(e, index);
  return true;
}

void PauseTable::Disarm(std::uint32_t index) {
  if (index >= kEntries) return;
  std::lock_guard lock(m_);
  Cancel(entries_[index], index);
  entries_[index].active = false;
}

void PauseTable::DisarmAndWait(std::uint32_t index) {
  if (index >= kEntries) return;
  std::unique_lock lock(m_);
  Cancel(entries_[index], index);
  entries_[index].active = false;
  // Wait raises the count under this lock before it calls out, so zero here means no call-back is
  // in flight and none can start.
  idle_.wait(lock, [&] { return entries_[index].running == 0; });
}

bool PauseTable::StartAll() {
  std::lock_guard lock(m_);
  if (running_) return false;
  running_ = true;
  // One base for the whole table keeps the entries' delays aligned with each other.
  const std::uint64_t base = TimerThread::Now();
  for (std::uint32_t i = 0; i < kEntries; ++i) {
    Entry& e = entries_[i];
    if (!e.active) continue;
    e.due = base + e.delay;
    e.started = false;
    Schedule(e, i);
  }
  return true;
}

bool PauseTable::StopAll() {
  std::lock_guard lock(m_);
  if (!running_) return false;
  running_ = false;
  for (std::uint32_t i = 0; i < kEntries; ++i) Cancel(entries_[i], i);
  return true;
}

void PauseTable::RestartPeriod(std::uint32_t index) {
  if (index >= kEntries) return;
  std::lock_guard lock(m_);
  Entry& e = entries_[index];
  if (!e.active) return;
  Cancel(e, index);
  e.due = TimerThread::Now() + e.period;
  if (running_) Schedule(e, index);
}

bool PauseTable::Running() {
  std::lock_guard lock(m_);
  return running_;
}

bool PauseTable::Active(std::uint32_t index) {
  std::lock_guard lock(m_);
  return index < kEntries && entries_[index].active;
}

void PauseTable::TimerDue(std::uint32_t word) {
  const std::uint32_t entry = word & 0xFF;
  if (entry >= kEntries) return;
  // Notified under the lock: once the table's destructor has taken it, no
  // report is still touching the table.
  std::lock_guard lock(dueM_);
  fired_[entry] = word >> 8;
  anyFired_ = true;
  dueCv_.notify_all();
}

void PauseTable::Wait() {
  for (;;) {
    std::array<std::uint32_t, kEntries> due{};
    {
      std::unique_lock d(dueM_);
      dueCv_.wait(d, [&] { return stop_ || anyFired_; });
      if (stop_) return;
      anyFired_ = false;
      due = fired_;
      fired_.fill(0);
    }
    // dueM_ is released before this lock is taken; holding both would close a lock cycle with Arm
    // and the timer thread.
    std::unique_lock lock(m_);
    for (std::uint32_t i = 0; i < kEntries; ++i) {
      if (!due[i]) continue;
      Entry& e = entries_[i];
      // Cancelled or scheduled anew since the report: not this expiry.
      if (!e.active || e.timer == -1 || e.ticket != due[i]) continue;
      e.timer = -1;
      std::uint32_t code;
      // With delay 100, period 40 and count 2 the codes are 0x01 at 100, 0x02 at 140 and 0x12 at
      // 180. Count -1 repeats without end.
      if (!e.started) {
        e.started = true;
        if (e.count == 0) code = 0x11, e.active = false;
        else if (e.period == 0) code = 0x21, e.active = false;
        else {
          code = 0x01;
          if (e.count != -1) --e.count;
        }
      } else if (e.count == 0) {
        code = 0x12, e.active = false;
      } else {
        code = 0x02;
        if (e.count != -1) --e.count;
      }
      if (e.active) {
        // Adding to the old due time, not to the present, keeps late call-backs from shifting the
        // rhythm. Scheduling precedes the call-back, so a Disarm made inside it holds.
        e.due += e.period;
        if (running_) Schedule(e, i);
      }
      PauseCallback cb = e.cb;
      void* user = e.user;
      ++e.running;
      lock.unlock();
      if (cb) cb(user, i, code);
      lock.lock();
      --e.running;
      idle_.notify_all();
    }
  }
}

}  // namespace lumarix::pcserver
