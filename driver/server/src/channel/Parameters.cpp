// The parameters a server channel computes its grab values from, with
// their defaults, accepted ranges and the groups a change marks.
#include "channel/Parameters.h"

#include <cstring>
#include <map>
#include <string>

namespace lumarix::pcserver {

namespace {

// Bits of the marks column, which Mark() turns into change flags. The value of a bit here is not
// the value it sets: kGc2 is 64 in the table but adds 2 to grabber_.
enum Marks : std::uint32_t { kOn = 1, kOnIo = 2, kOff = 4, kOch = 8, kPrg = 16, kGc1 = 32, kGc2 = 64, kGc4 = 128 };

// One table row. Both limits are inclusive, and they are 64-bit so that they can lie beyond what
// an int32 value can reach.
struct Spec {
  std::int32_t def;
  std::int64_t lo;
  std::int64_t hi;
  std::uint32_t marks;
};

// 2^40 is larger than any int32, so as a limit it rejects nothing. A row with lo 0 and hi kAny
// still refuses negative values.
constexpr std::int64_t kAny = INT64_C(1) << 40;

// Built on the first call and shared by all parameter objects. It is const after that, so lookups
// need no lock.
const std::map<std::uint32_t, Spec>& Table() {
  static const std::map<std::uint32_t, Spec> t = {
      {kParamStandard, {0, -kAny, kAny, kOff | kPrg}},
      {kParamFieldMode, {0, 0, 3, kOff | kPrg}},
      {kParamFirstFieldLines, {288, 0, 625, kOff | kPrg}},
      {kParamSecondFieldLines, {288, 0, 625, kOff | kPrg}},
      {kParamImageSizeX, {768, 0, 1135, kOff | kPrg}},
      {kParamImageFlipY, {0, 0, 1, kOff | kPrg}},
      {kParamExternalMux, {0, 0, kAny, kGc1}},
      {kParamColorTrap, {1, 0, kAny, kOn}},
      {kParamVideoFilter, {0, 0, kAny, kOn}},
      {kParamCoring, {0, 0, kAny, kOn}},
      {kParamVideoGain, {0x10000, 0, 155038, kOn}},
      {kParamVideoOffset, {0, -32768, 32505, kOn}},
      {kParamVideoUGain, {0x10000, 0, 131845, kOn}},
      {kParamVideoVGain, {0x10000, 0, 186050, kOn}},
      {kParamVideoHue, {0, -5852364, 0x5A0000, kOn}},
      {kParamAcqColFmt, {0, 0, kAny, kOff | kPrg}},
      {kParamAcqMinVal, {0, 0, kAny, kOn}},
      {kParamAcqMaxVal, {255, 0, kAny, kOn}},
      {kParamInitPause, {0, 0, kAny, kOch}},
      {kParamInitTrigger, {0, 0, 10, kOch | kGc2 | kGc4}},
      {kParamInitGrabSync, {0, 0, 10, kOch}},
      {kParamInitGrabDelay, {0, 0, kAny, kOch}},
      {kParamRepeatPause, {0, 0, kAny, kOch}},
      {154, {0, 0, 10, kOch | kGc2 | kGc4}},
      {kParamRepeatGrabSync, {0, 0, 10, kOch}},
      {kParamRepeatGrabDelay, {0, -kAny, kAny, kOch}},
      {kParamRepeatGrabCount, {0, -kAny, kAny, kOch}},
      {kParamTriggerMode, {0, 0, 1, kOch | kGc2 | kGc4}},
      {kParamTriggerMask, {0, 0, 10, kOch}},
      {160, {0, 0, 10, kOch}},
      {kParamVerticalYComb, {4, 0, kAny, kOn}},
      {kParamVerticalCComb, {1, 0, kAny, kOn}},
      {kParamCAGC, {0, 0, kAny, kOn}},
      {kParamCKILL, {0, 0, kAny, kOn}},
      {kParamGamma, {0, 0, kAny, kOn}},
  };
  return t;
}

// The object has no lock of its own. Mark() and Take() are plain read-modify-write steps, so
// callers must serialise their calls on one object.
class Parameters final : public ChannelParameters {
 public:
  Parameters() {
    for (const auto& [id, s] : Table()) values_[id] = s.def;
    std::memset(control_, 'X', sizeof control_);
    std::memset(config_, 'X', sizeof config_);
  }

  // A refused id or value changes neither the stored value nor the flags. An accepted one marks
  // its groups even if it equals the old value. For kParamVideoGain 155038 is accepted and 155039
  // returns false.
  bool SetInt(std::uint32_t id, std::int32_t v) override {
    auto it = Table().find(id);
    if (it == Table().end() || v < it->second.lo || v > it->second.hi) return false;
    values_[id] = v;
    Mark(it->second.marks);
    return true;
  }
  bool SetFloat(std::uint32_t, float) override { return false; }
  bool SetString(std::uint32_t id, const char* text, std::uint32_t size) override {
    if (id != kParamDigitalIoControl && id != kParamDigitalIoConfig) return false;
    // The text need not be terminated within size. An empty text is refused here, before the old
    // contents are overwritten.
    const std::size_t n = ::strnlen(text, size);
    if (n == 0) return false;
    // Lines separated by '\n' fill the 64 lines of 32 characters.
    char* dst = id == kParamDigitalIoControl ? control_ : config_;
    // Short and absent lines keep the 'X' filling, and no terminator is stored. "AB\nC" puts A and
    // B at offsets 0 and 1 and C at offset 32.
    std::memset(dst, 'X', 2048);
    std::size_t line = 0, col = 0;
    for (std::size_t i = 0; i < n && line < 64; ++i) {
      if (text[i] == '\n') { ++line; col = 0; continue; }
      // Characters past the 32nd of a line are dropped and do not run into the next line.
      if (col < 32) dst[line * 32 + col++] = text[i];
    }
    if (id == kParamDigitalIoControl) online_ |= 2; else grabber_ |= 2 | 4;
    return true;
  }
  bool GetInt(std::uint32_t id, std::int32_t* v) override {
    auto it = values_.find(id);
    if (it == values_.end() || !v) return false;
    *v = it->second;
    return true;
  }
  bool GetFloat(std::uint32_t, float*) override { return false; }
  bool GetString(std::uint32_t id, char* out, std::uint32_t size) override {
    if (id != kParamDigitalIoControl && id != kParamDigitalIoConfig) return false;
    const char* src = id == kParamDigitalIoControl ? control_ : config_;
    // Copies the raw block without adding a terminator. A size of 256 yields the first 8 lines.
    std::memcpy(out, src, size < 2048 ? size : 2048);
    return true;
  }
  const char* IoText(std::uint32_t id) override { return id == kParamDigitalIoControl ? control_ : config_; }
  std::uint32_t TakeGrabberMask() override { return Take(grabber_); }
  std::uint32_t TakeOnlineMask() override { return Take(online_); }
  bool TakeOffline() override { return Take(offline_) != 0; }
  bool TakeChannelOffline() override { return Take(channelOffline_) != 0; }
  bool TakeProgram() override { return Take(program_) != 0; }

 private:
  // Reading clears the flag, so a change is reported once and the caller that takes it has to act
  // on it.
  static std::uint32_t Take(std::uint32_t& f) {
    const std::uint32_t v = f;
    f = 0;
    return v;
  }
  // Bits accumulate until they are taken. Setting kParamInitTrigger sets channelOffline_ and adds
  // 2 and 4 to grabber_, and leaves the other flags alone.
  void Mark(std::uint32_t m) {
    if (m & kOn) online_ |= 1;
    if (m & kOff) offline_ = 1;
    if (m & kOch) channelOffline_ = 1;
    if (m & kPrg) program_ = 1;
    if (m & kGc1) grabber_ |= 1;
    if (m & kGc2) grabber_ |= 2;
    if (m & kGc4) grabber_ |= 4;
  }

  std::map<std::uint32_t, std::int32_t> values_;
  char control_[2048];
  char config_[2048];
  // All flags start set, so the first Take of every group reports a change and the defaults count
  // as not yet applied.
  std::uint32_t online_ = 0xFFFFFFFFu, grabber_ = 0xFFFFFFFFu;
  std::uint32_t offline_ = 1, channelOffline_ = 1, program_ = 1;
};

}  // namespace

// The board type is ignored: all boards get the same table and defaults.
std::unique_ptr<ChannelParameters> MakeChannelParameters(std::uint32_t) { return std::make_unique<Parameters>(); }

}  // namespace lumarix::pcserver
