// A driver library for the grabber tests: forwards every export to the
// real interface library and logs the channel parameters set, in order.
// Built a second time without one required export (DRIVER_WITHOUT_SIGNAL_WAIT).
#include <dlfcn.h>

#include <mutex>
#include <vector>

#include "Polycap32.h"

namespace {
std::mutex g_lock;
std::vector<std::int32_t> g_log;  // (id, value) pairs

// The real library is loaded privately, so that a name this one lacks is
// not found through it.
template <class F>
F Next(const char* name) {
  static void* real = ::dlopen(REAL_DRIVER, RTLD_NOW | RTLD_LOCAL);
  return reinterpret_cast<F>(::dlsym(real, name));
}
}  // namespace

#define FORWARD(name, params, args)                                            \
  extern "C" __attribute__((visibility("default"))) std::int32_t name params { \
    static auto next = Next<decltype(&::name)>(#name);                         \
    return next args;                                                          \
  }

extern "C" __attribute__((visibility("default"))) std::int32_t PolycapChannelSetParameterInt(std::uint32_t channel,
                                                                                             std::int32_t id,
                                                                                             std::int32_t value) {
  static auto next = Next<decltype(&::PolycapChannelSetParameterInt)>("PolycapChannelSetParameterInt");
  {
    std::lock_guard g(g_lock);
    g_log.push_back(id);
    g_log.push_back(value);
  }
  return next(channel, id, value);
}

// Values the channel parameter reads report instead of the driver's, by id
// (tests that need a value the driver never gives).
std::mutex g_overrideLock;
std::vector<std::pair<std::int32_t, std::int32_t>> g_overrides;

extern "C" __attribute__((visibility("default"))) std::int32_t PolycapChannelGetParameterInt(std::uint32_t channel,
                                                                                             std::int32_t id,
                                                                                             std::int32_t* value) {
  static auto next = Next<decltype(&::PolycapChannelGetParameterInt)>("PolycapChannelGetParameterInt");
  const std::int32_t r = next(channel, id, value);
  std::lock_guard g(g_overrideLock);
  for (const auto& [oid, v] : g_overrides)
    if (oid == id && r >= 0 && value) *value = v;
  return r;
}

// Reads of parameter `id` give `value` from now on; a negative id clears
// every override.
extern "C" __attribute__((visibility("default"))) void OverrideParameter(std::int32_t id, std::int32_t value) {
  std::lock_guard g(g_overrideLock);
  if (id < 0) g_overrides.clear();
  else g_overrides.push_back({id, value});
}

// The logged (id, value) pairs: copies at most `capacity` words, returns
// how many there are; a null buffer clears the log.
extern "C" __attribute__((visibility("default"))) std::int32_t LoggedParameters(std::int32_t* out,
                                                                                std::int32_t capacity) {
  std::lock_guard g(g_lock);
  if (!out) {
    g_log.clear();
    return 0;
  }
  for (std::size_t i = 0; i < g_log.size() && static_cast<std::int32_t>(i) < capacity; ++i) out[i] = g_log[i];
  return static_cast<std::int32_t>(g_log.size());
}

FORWARD(PolycapChannelAddSurface, (std::uint32_t c, std::uint32_t s), (c, s))
FORWARD(PolycapChannelCreate, (const char* n, const char* d, std::int32_t s), (n, d, s))
FORWARD(PolycapChannelDelete, (std::uint32_t c), (c))
FORWARD(PolycapChannelNonBlockingDelete, (std::uint32_t c), (c))
FORWARD(PolycapChannelGetParameterString, (std::uint32_t c, std::int32_t i, char* b, std::int32_t n), (c, i, b, n))
FORWARD(PolycapChannelGetParameterFloat, (std::uint32_t c, std::int32_t i, float* v), (c, i, v))
FORWARD(PolycapChannelSave, (std::uint32_t c), (c))
FORWARD(PolycapChannelSetParameterString, (std::uint32_t c, std::int32_t i, const char* t), (c, i, t))
FORWARD(PolycapChannelSetParameterFloat, (std::uint32_t c, std::int32_t i, float v), (c, i, v))
FORWARD(PolycapSignalMask, (std::int32_t s, std::int32_t m), (s, m))
FORWARD(PolycapSignalRegister, (std::int32_t s, PolycapSignalCallback cb, void* ctx), (s, cb, ctx))
FORWARD(PolycapSignalTrigger, (const PolycapSignalInfo* i), (i))
FORWARD(PolycapSignalUnregister, (std::int32_t s), (s))
#ifndef DRIVER_WITHOUT_SIGNAL_WAIT
FORWARD(PolycapSignalWait, (std::int32_t s), (s))
#endif
FORWARD(PolycapSurfaceCreate, (PolycapSurfaceInfo * i), (i))
FORWARD(PolycapSurfaceDelete, (std::uint32_t s), (s))
FORWARD(PolycapSystemAcquisitionStart, (), ())
FORWARD(PolycapSystemAcquisitionStop, (), ())
FORWARD(PolycapSystemGetBoardInfo, (std::int32_t * b, std::int32_t n, std::int32_t* c), (b, n, c))
FORWARD(PolycapSystemInitialize, (), ())
FORWARD(PolycapSystemSetBoardName, (std::uint32_t b, const char* n), (b, n))
FORWARD(PolycapSystemTerminate, (), ())
FORWARD(PolycapSystemGetBoardInfoEx, (std::int32_t * b, std::int32_t n, std::int32_t* c), (b, n, c))
FORWARD(PolycapSystemGetBoardParam, (std::int32_t b, std::int32_t i, std::int32_t* v), (b, i, v))
FORWARD(PolycapSystemSetBoardParam, (std::int32_t b, std::int32_t i, std::int32_t v), (b, i, v))
