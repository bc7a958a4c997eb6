// The system beep. Headless: it goes to a replaceable hook (tests count the
// beeps); without a hook it does nothing.
#pragma once
#include <cstdint>

namespace lumarix::sys {
using BeepHook = void (*)(std::uint32_t frequency, std::uint32_t milliseconds);
bool Beep(std::uint32_t frequency, std::uint32_t milliseconds);
// Returns the previous hook.
BeepHook SetBeepHook(BeepHook hook);
}  // namespace lumarix::sys
