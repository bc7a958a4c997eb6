/*
 * Keeps one process-wide table of blocks by format behind a mutex. Setting, emptying and reading
 * blocks work only between an open and its close, while the format query also answers when closed.
 * Content stays after the close, and a close that follows a change calls the listener.
 */
#include "Clipboard.h"

#include <map>
#include <memory>
#include <mutex>

namespace lumarix::clipboard {

namespace {
struct Store {
  std::mutex lock;
  const void* owner = nullptr;
  bool open = false;
  // Shared, never changed once stored: a reader keeps the block it was given
  // even when the clipboard is emptied or replaced meanwhile.
  std::map<unsigned, std::shared_ptr<const std::vector<std::uint8_t>>> blocks;
  bool changed = false;  // set or emptied since it was opened
  std::function<void()> listener;
};
Store& TheStore() {
  // Never deleted, so the store stays usable while other static objects are destroyed at exit.
  static Store* s = new Store;
  return *s;
}
}  // namespace

bool OpenClipboard(const void* owner) {
  Store& s = TheStore();
  std::lock_guard g(s.lock);
  // The current owner may open again; opens are not counted, so one close ends them all.
  if (s.open && s.owner != owner) return false;
  s.open = true;
  s.owner = owner;
  return true;
}

bool CloseClipboard() {
  Store& s = TheStore();
  std::function<void()> notify;
  {
    std::lock_guard g(s.lock);
    if (!s.open) return false;
    s.open = false;
    s.owner = nullptr;
    if (s.changed) notify = s.listener;
    s.changed = false;
  }
  // Runs on a copy after the lock is released: the mutex is not recursive, so a listener that
  // reopens the clipboard would otherwise deadlock.
  if (notify) notify();
  return true;
}

void SetChangeListener(std::function<void()> listener) {
  Store& s = TheStore();
  std::lock_guard g(s.lock);
  s.listener = std::move(listener);
}

bool EmptyClipboard() {
  Store& s = TheStore();
  std::lock_guard g(s.lock);
  if (!s.open) return false;
  s.blocks.clear();
  s.changed = true;
  return true;
}

bool SetClipboardData(unsigned format, std::vector<std::uint8_t> block) {
  Store& s = TheStore();
  std::lock_guard g(s.lock);
  if (!s.open) return false;
  s.blocks[format] = std::make_shared<const std::vector<std::uint8_t>>(std::move(block));
  s.changed = true;
  return true;
}

std::shared_ptr<const std::vector<std::uint8_t>> GetClipboardBlock(unsigned format) {
  Store& s = TheStore();
  std::lock_guard g(s.lock);
  if (!s.open) return nullptr;
  auto it = s.blocks.find(format);
  return it == s.blocks.end() ? nullptr : it->second;
}

std::optional<std::vector<std::uint8_t>> GetClipboardData(unsigned format) {
  auto block = GetClipboardBlock(format);
  if (!block) return std::nullopt;
  // The copy is made outside the lock, which works because stored blocks never change and the
  // pointer keeps this one alive.
  return *block;
}

bool IsClipboardFormatAvailable(unsigned format) {
  Store& s = TheStore();
  std::lock_guard g(s.lock);
  return s.blocks.count(format) != 0;
}

}  // namespace lumarix::clipboard
