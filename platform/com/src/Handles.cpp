/*
 * Maps 32-bit handles to registered entries through one process-wide table guarded by a mutex.
 * Registering takes a freed slot or appends a new one, resolving checks the handle against the
 * slot's current state, and releasing clears the slot and queues its index for reuse. Each public
 * function takes the lock itself, so none may call another while holding it.
 */
#include <mutex>

#include "Com.h"

namespace lumarix::com {

namespace {
struct Slot {
  HandleEntry entry;
  HandleTag tag{};
  std::uint8_t generation = 1;
  bool used = false;
};

struct Table {
  std::mutex lock;
  std::vector<Slot> slots{1};  // index 0 is never handed out
  std::vector<std::uint16_t> free;
};

Table& TheTable() {
  static Table* t = new Table;  // lives for the whole process
  return *t;
}

// Tag in the top byte, generation next, index in the low 16 bits: tag 2, generation 1, index 5
// gives 0x02010005.
std::uint32_t Compose(HandleTag tag, std::uint8_t gen, std::uint16_t index) {
  return (std::uint32_t(tag) << 24) | (std::uint32_t(gen) << 16) | index;
}
}  // namespace

std::uint32_t RegisterHandle(HandleTag tag, const HandleEntry& entry) {
  Table& t = TheTable();
  std::lock_guard g(t.lock);
  std::uint16_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    // 0xFFFF is the last index that fits the handle's low half; beyond it 0 reports a full table.
    if (t.slots.size() > 0xFFFF) return 0;
    index = static_cast<std::uint16_t>(t.slots.size());
    t.slots.emplace_back();
  }
  Slot& s = t.slots[index];
  s.entry = entry;
  s.tag = tag;
  s.used = true;
  return Compose(tag, s.generation, index);
}

// Returns a copy, so the caller can use the entry after the lock is dropped.
std::optional<HandleEntry> ResolveHandle(std::uint32_t handle, HandleTag tag) {
  Table& t = TheTable();
  std::lock_guard g(t.lock);
  const std::uint16_t index = handle & 0xFFFF;
  if (index == 0 || index >= t.slots.size()) return std::nullopt;
  const Slot& s = t.slots[index];
  // Comparing the whole handle rejects one issued before the slot was last released, since its
  // generation byte differs.
  if (!s.used || s.tag != tag || Compose(tag, s.generation, index) != handle) return std::nullopt;
  return s.entry;
}

bool ReleaseHandle(std::uint32_t handle, HandleTag tag) {
  Table& t = TheTable();
  std::lock_guard g(t.lock);
  const std::uint16_t index = handle & 0xFFFF;
  if (index == 0 || index >= t.slots.size()) return false;
  Slot& s = t.slots[index];
  if (!s.used || s.tag != tag || Compose(tag, s.generation, index) != handle) return false;
  s.used = false;
  s.entry = {};
  // Generation 0 is skipped so that no handle is ever 0.
  s.generation = static_cast<std::uint8_t>(s.generation == 255 ? 1 : s.generation + 1);
  t.free.push_back(index);
  return true;
}

std::uint32_t FindHandle(HandleTag tag, const void* target) {
  Table& t = TheTable();
  std::lock_guard g(t.lock);
  // A linear scan: if a target was registered twice under one tag, the lowest slot wins.
  for (std::size_t i = 1; i < t.slots.size(); ++i) {
    const Slot& s = t.slots[i];
    if (s.used && s.tag == tag && s.entry.target == target)
      return Compose(tag, s.generation, static_cast<std::uint16_t>(i));
  }
  return 0;
}

}  // namespace lumarix::com
