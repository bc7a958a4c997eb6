// The channel manager's channel operations: creation by board designator,
// deletion, surfaces of the cluster and the parameter calls.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <thread>

#include "channel/Channel.h"
#include "frame/EventHandler.h"
#include "frame/Manager.h"

namespace lumarix::polycap {

namespace {

// Reads digits up to the first other character, so "12ab" gives 12 and text without a leading
// digit gives 0. Large numbers wrap at 32 bits.
std::uint32_t ReadNumber(const char* p) {
  std::uint32_t v = 0;
  while (*p >= '0' && *p <= '9') v = v * 10 + static_cast<std::uint32_t>(*p++ - '0');
  return v;
}

// Only the text is converted to upper case, so the token must already be in capitals. The length
// check keeps the comparison inside a text that is not terminated at textLength.
bool PrefixNoCase(const char* text, std::size_t textLength, const char* token) {
  const std::size_t n = std::strlen(token);
  if (textLength < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != token[i]) return false;
  return true;
}

constexpr std::uint32_t kBoardTypes[] = {1, 2, 4, 8, 16, 32, 64};

}  // namespace

// A parsed designator: the board field it selects on and the wanted value.
struct Designator {
  char kind = 0;
  // The meaning of number depends on kind: the position in the board list for '#', word 6 of the
  // board record for '%', and word 1 next to a matching type for '@'.
  std::uint32_t number = 0, type = 0;
  // Points into the caller's text, so it is valid only as long as that text.
  const char* name = nullptr;
};

// The first character picks the kind and at least one more must follow. An '@' designator needs a
// board token, an underscore and a number, as in "@quentaplus_1", which gives type 2 and number 1.
static bool ParseDesignator(const char* text, Designator* d) {
  if (!text || std::strlen(text) < 2) return false;
  d->kind = text[0];
  switch (d->kind) {
    case '#':
    case '%': d->number = ReadNumber(text + 1); return true;
    case '&': d->name = text + 1; return true;
    case '@': {
      const char* underscore = std::strchr(text + 1, '_');
      if (!underscore) return false;
      const std::size_t tokenLength = static_cast<std::size_t>(underscore - (text + 1));
      static constexpr struct {
        const char* token;
        std::uint32_t type;
      } kTokens[] = {{"QUENTAMAXE", 32}, {"QUENTAMAXI", 16}, {"QUENTAPLUS2", 4}, {"QUENTAPLUS", 2}, {"QUENTA", 1}};
      // The first prefix that matches wins, so longer tokens must stand before shorter ones. With
      // "QUENTA" first, "QUENTAPLUS2_0" would be taken as type 1 instead of 4.
      for (const auto& t : kTokens)
        if (PrefixNoCase(text + 1, tokenLength, t.token)) {
          d->type = t.type;
          d->number = ReadNumber(underscore + 1);
          return true;
        }
      return false;
    }
    default: return false;
  }
}

// Finds the first board that fits the designator, has the device create a channel on the given
// source, and enters it in the table under the number the device chose. That number is also the
// return value.
std::int32_t Manager::ChannelCreate(const char*, const char* designator, std::uint32_t source) {
  Designator d;
  if (!ParseDesignator(designator, &d)) return SK_ERROR_INVALID_PARAMETER;
  std::vector<std::int32_t> boards(10 * kPolycapBoardInfoWords);
  std::int32_t count = 0;
  if (SystemGetBoardInfo(boards.data(), 10, &count, true, false) != 0) return SK_ERROR_SYSTEM;
  std::int32_t found = -1;
  for (std::int32_t i = 0; i < count && found < 0; ++i) {
    const std::int32_t* r = boards.data() + kPolycapBoardInfoWords * i;
    bool match = false;
    switch (d.kind) {
      case '#': match = static_cast<std::uint32_t>(i) == d.number; break;
      case '%': match = static_cast<std::uint32_t>(r[6]) == d.number; break;
      case '&': {
        // The name field has 16 bytes and may fill them all; the 17th byte keeps the copy
        // terminated.
        char name[17] = {};
        std::memcpy(name, r + 2, 16);
        match = strncasecmp(name, d.name, 16) == 0;
        break;
      }
      case '@':
        match = static_cast<std::uint32_t>(r[0]) == d.type && static_cast<std::uint32_t>(r[1]) == d.number;
        break;
    }
    if (match) found = i;
  }
  if (found < 0) return SK_ERROR_DEVICE_NOT_FOUND;
  const std::int32_t* board = boards.data() + kPolycapBoardInfoWords * found;
  // Word 8 of the board record is the number of sources, so valid sources run from 0 to one below
  // it.
  if (source >= static_cast<std::uint32_t>(board[8])) return SK_ERROR_INVALID_PARAMETER;

  // A creation that cannot take the lock in time fails; it never goes on
  // unlocked.
  if (sys::WaitForSingleObject(createMutex_, sys::TimeoutSetting(kSettingCreateLock, 15000)) != sys::WAIT_OBJECT_0)
    return SK_ERROR_CHANNEL;
  // Releases the mutex on each return from here on. It is declared only after the wait has
  // succeeded, so a mutex that was not obtained is never released.
  struct Release {
    sys::HANDLE m;
    ~Release() { sys::ReleaseMutex(m); }
  } release{createMutex_};

  // The last word starts as 0xFFFFFFFF, so if the device leaves it unwritten, the range check
  // below rejects it instead of taking it for channel 0.
  std::uint32_t rec[5] = {g_app.load(), static_cast<std::uint32_t>(found), source, 0, 0xFFFFFFFFu};
  if (!IoControl(kChannelCreateCode, rec, sizeof rec, rec, sizeof rec)) return SK_ERROR_CHANNEL;
  const std::uint32_t number = rec[4];
  // A number already in the table is refused too, as storing it would replace a channel that is
  // still in use.
  if (rec[3] != 0 || number >= 120 || ChannelExists(number)) return SK_ERROR_CHANNEL;
  const auto type = static_cast<std::uint32_t>(board[0]);
  if (std::find(std::begin(kBoardTypes), std::end(kBoardTypes), type) == std::end(kBoardTypes)) return SK_ERROR_CHANNEL;
  auto channel = std::make_shared<Channel>(*this, number, type);
  {
    std::lock_guard lock(tablesLock_);
    channels_[number] = channel;
  }
  // The tables lock is already released here; it covers only the insertion and is not held during
  // device calls. SendParameters needs the channel's own lock.
  std::lock_guard lock(channel->lock());
  if (!channel->SendParameters()) return SK_ERROR_CHANNEL;
  return static_cast<std::int32_t>(number);
}

// Takes the channel out of the table first and then tells the device, so new look-ups fail before
// the device's channel goes. If the control fails, the error is returned but the table entry is
// gone all the same.
std::int32_t Manager::ChannelDelete(std::uint32_t number, bool wait) {
  if (number >= 120) return SK_ERROR_INVALID_PARAMETER;
  if (wait) {
    // No call-back of the channel may be running when it goes: wait for
    // every handler to leave it, except the handler whose own call-back is
    // deleting the channel (it would wait for itself).
    for (const auto& h : handlers_) {
      if (!h || h->OnOwnThread()) continue;
      for (;;) {
        // -2 means that the handler is fetching a record whose channel is not known yet. It could
        // be this one, so the loop waits until the number is known or the handler is idle.
        const std::int32_t current = h->CurrentChannel();
        if (current != static_cast<std::int32_t>(number) && current != -2) break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
  }
  {
    // Objects are shared: a thread still holding one finishes with it.
    std::lock_guard lock(tablesLock_);
    channels_.erase(number);
  }
  const std::uint32_t rec[2] = {g_app.load(), number};
  return IoControl(kChannelDeleteCode, rec, sizeof rec, nullptr, 0) ? 0 : SK_ERROR_CHANNEL;
}

// The device must accept the surface before the local cluster records it, because registering it
// at once asks for its pages and sends its program.
std::int32_t Manager::ChannelAddSurface(std::uint32_t number, std::uint32_t surface) {
  if (number > 119) return SK_ERROR_INVALID_PARAMETER;
  const std::uint32_t rec[3] = {g_app.load(), number, surface};
  if (!IoControl(kChannelAddSurfaceCode, rec, sizeof rec, nullptr, 0)) return SK_ERROR_CHANNEL;
  std::shared_ptr<Channel> c = FindChannel(number);
  if (!c) return SK_ERROR_CHANNEL;
  std::lock_guard lock(c->lock());
  return c->ClusterRegisterSurface(static_cast<std::int32_t>(surface)) ? 0 : SK_ERROR_CHANNEL;
}

namespace {
// Tells two failures apart: a refused value gives SK_ERROR_CHANNEL, while a value that was
// accepted but could not be sent gives SK_ERROR_UNSUCCESSFUL and is not rolled back. The caller
// holds the channel's lock.
std::int32_t Accepted(Channel& c, bool accepted) {
  if (!accepted) return SK_ERROR_CHANNEL;
  return c.SendParameters() ? 0 : SK_ERROR_UNSUCCESSFUL;
}
}  // namespace

std::int32_t Manager::ChannelSetParameterInt(std::uint32_t number, std::int32_t id, std::int32_t value) {
  std::shared_ptr<Channel> c = number < 120 ? FindChannel(number) : nullptr;
  if (!c) return SK_ERROR_INVALID_HANDLE;
  // Id 127 would take an address in a 32-bit value and write through it:
  // refused.
  if (id == 127) return SK_ERROR_INVALID_PARAMETER;
  // Declared after the shared pointer, so it is released first; the channel and its mutex outlive
  // the lock even if another thread deletes the channel meanwhile.
  std::lock_guard lock(c->lock());
  // The state is a command to the device, not a stored parameter, so it bypasses the parameter
  // object and its flags.
  if (id == SK_PARAM_ChannelState) return c->SetState(value);
  return Accepted(*c, c->params().SetPyrameter(id, value));
}

std::int32_t Manager::ChannelSetParameterFloat(std::uint32_t number, std::int32_t id, float value) {
  std::shared_ptr<Channel> c = number < 120 ? FindChannel(number) : nullptr;
  if (!c) return SK_ERROR_INVALID_HANDLE;
  std::lock_guard lock(c->lock());
  return Accepted(*c, c->params().SetPyrameterFloat(id, value));
}

std::int32_t Manager::ChannelSetParameterString(std::uint32_t number, std::int32_t id, const char* text) {
  std::shared_ptr<Channel> c = number < 120 ? FindChannel(number) : nullptr;
  if (!c) return SK_ERROR_INVALID_HANDLE;
  std::lock_guard lock(c->lock());
  return Accepted(*c, c->params().SetPyrameterString(id, text));
}

std::int32_t Manager::ChannelGetParameterInt(std::uint32_t number, std::int32_t id, std::int32_t* value) {
  std::shared_ptr<Channel> c = number < 120 ? FindChannel(number) : nullptr;
  if (!c) return SK_ERROR_INVALID_HANDLE;
  std::lock_guard lock(c->lock());
  if (id == SK_PARAM_DigitalIoStatus) {
    if (!value) return SK_ERROR_INVALID_PARAMETER;
    std::uint32_t states = 0;
    if (!c->ReadIoLines(&states)) return SK_ERROR_SYSTEM;
    const std::vector<int> bits = IoLineBits(c->boardType());
    std::uint32_t v = 0;
    // Packs the scattered device bits into consecutive ones, line i at bit i. If the lines sat at
    // bits 3 and 5, states of 0x20 would give 2.
    for (std::size_t i = 0; i < bits.size(); ++i)
      if (states & (1u << bits[i])) v |= 1u << i;
    *value = static_cast<std::int32_t>(v);
    return 0;
  }
  // These ids are turned into an index for GetState, so they must stay consecutive and in the
  // order state, surfaces, acquisitions done.
  if (id >= SK_PARAM_ChannelState && id <= SK_PARAM_ChannelTimeCode) {
    if (!value) return SK_ERROR_INVALID_PARAMETER;
    return c->GetState(id - SK_PARAM_ChannelState, value);
  }
  return c->params().GetPyrameter(id, value) ? 0 : SK_ERROR_INVALID_PARAMETER;
}

std::int32_t Manager::ChannelGetParameterFloat(std::uint32_t number, std::int32_t id, float* value) {
  std::shared_ptr<Channel> c = number < 120 ? FindChannel(number) : nullptr;
  if (!c) return SK_ERROR_INVALID_HANDLE;
  std::lock_guard lock(c->lock());
  return c->params().GetPyrameterFloat(id, value) ? 0 : SK_ERROR_INVALID_PARAMETER;
}

std::int32_t Manager::ChannelGetParameterString(std::uint32_t number, std::int32_t id, char* buffer,
                                                std::int32_t size) {
  std::shared_ptr<Channel> c = number < 120 ? FindChannel(number) : nullptr;
  if (!c) return SK_ERROR_INVALID_HANDLE;
  std::lock_guard lock(c->lock());
  if (id == SK_PARAM_DigitalIoStatus) {
    if (!buffer) return SK_ERROR_INVALID_PARAMETER;
    std::uint32_t states = 0;
    if (!c->ReadIoLines(&states)) return SK_ERROR_SYSTEM;
    const std::vector<int> bits = IoLineBits(c->boardType());
    // Writes one character per line, in the same order as the bits of the integer form, and never
    // more than size characters.
    for (std::size_t i = 0; i < bits.size() && static_cast<std::int32_t>(i) < size; ++i)
      buffer[i] = (states & (1u << bits[i])) ? '1' : '0';
    return 0;
  }
  return c->params().GetPyrameterString(id, buffer, size) ? 0 : SK_ERROR_INVALID_PARAMETER;
}

}  // namespace lumarix::polycap
