/*
 * Calls whatever hook an atomic holds, on the caller's own thread; Beep returns true with or
 * without one.
 */
#include "SysBeep.h"

#include <atomic>

namespace lumarix::sys {
namespace {
std::atomic<BeepHook> g_hook{nullptr};
}
bool Beep(std::uint32_t frequency, std::uint32_t milliseconds) {
  if (BeepHook h = g_hook.load()) h(frequency, milliseconds);
  return true;
}
BeepHook SetBeepHook(BeepHook hook) { return g_hook.exchange(hook); }
}  // namespace lumarix::sys
