#include "Clipboard.h"

#include <map>
#include <mutex>

namespace lumarix::clipboard {

namespace {
struct Store {
  std::mutex lock;
  const void* owner = nullptr;
  bool open = false;
  std::map<unsigned, std::vector<std::uint8_t>> blocks;
};
Store& TheStore() {
  static Store* s = new Store;
  return *s;
}
}  // namespace

bool OpenClipboard(const void* owner) {
  Store& s = TheStore();
  std::lock_guard g(s.lock);
  if (s.open && s.owner != owner) return false;
  s.open = true;
  s.owner = owner;
  return true;
}

bool CloseClipboard() {
  Store& s = TheStore();
  std::lock_guard g(s.lock);
  if (!s.open) return false;
  s.open = false;
  s.owner = nullptr;
  return true;
}

bool EmptyClipboard() {
  Store& s = TheStore();
  std::lock_guard g(s.lock);
  if (!s.open) return false;
  s.blocks.clear();
  return true;
}

bool SetClipboardData(unsigned format, std::vector<std::uint8_t> block) {
  Store& s = TheStore();
  std::lock_guard g(s.lock);
  if (!s.open) return false;
  s.blocks[format] = std::move(block);
  return true;
}

std::optional<std::vector<std::uint8_t>> GetClipboardData(unsigned format) {
  Store& s = TheStore();
  std::lock_guard g(s.lock);
  if (!s.open) return std::nullopt;
  auto it = s.blocks.find(format);
  if (it == s.blocks.end()) return std::nullopt;
  return it->second;
}

bool IsClipboardFormatAvailable(unsigned format) {
  Store& s = TheStore();
  std::lock_guard g(s.lock);
  return s.blocks.count(format) != 0;
}

}  // namespace lumarix::clipboard
