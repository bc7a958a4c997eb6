/*
 * Turns one channel's parameters into fixed-layout records and hands them to the device through
 * Manager::IoControl. The flags in params_ say which register sets are due; SendParameters sends
 * those sets and holds some of them back while the channel is acquiring. The cluster of surfaces
 * is kept here as well, because each surface needs its own RISC program, built from its page list
 * and the current parameters. Each record begins with the application and the channel number.
 * Flags, cluster and remembered trigger lines are changed without locking here, so callers must
 * hold the channel's lock.
 */
#include "channel/Channel.h"

#include <algorithm>
#include <cstring>

#include "Bt848RiscBuilder.h"
#include "frame/Manager.h"

namespace lumarix::polycap {

namespace {

void Put32(std::uint8_t* rec, std::size_t offset, std::uint32_t v) { std::memcpy(rec + offset, &v, 4); }
void Put16(std::uint8_t* rec, std::size_t offset, std::uint16_t v) { std::memcpy(rec + offset, &v, 2); }

// Hi and Lo split a 16.16 value so that Hi * 65536 + Lo gives it back, also below zero: -1 splits
// into -1 and 0xFFFF.
std::int32_t Hi(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint32_t>(v) >> 16); }
std::uint32_t Lo(std::int32_t v) { return static_cast<std::uint32_t>(v) & 0xFFFFu; }

// Writes 16 bytes per entry for kIoLines entries. Both records that use it leave 1024 bytes for
// the table, so kIoLines must not exceed 64.
void PutSequence(std::uint8_t* rec, std::size_t offset, const IoSequence& s) {
  for (int e = 0; e < kIoLines; ++e) {
    const IoSequenceEntry& en = s.entries[e];
    const std::size_t at = offset + 16 * static_cast<std::size_t>(e);
    Put32(rec, at, en.care);
    Put32(rec, at + 4, en.set);
    Put32(rec, at + 8, en.reset);
    Put32(rec, at + 12, en.read);
  }
}

}  // namespace

// Fills the register set that may go out while the channel is acquiring. The parameters are scaled
// in 64 bits, so large values cannot overflow before the division. Of the mask only bit 2 matters:
// it adds the I/O sequence, while the other registers are filled in on each call.
void BuildOnlineRecord(const CQuentaParamide& p, std::uint32_t app, std::uint32_t channel, std::uint32_t mask,
                       std::uint8_t rec[1080]) {
  std::memset(rec, 0, 1080);
  Put32(rec, 0, app);
  Put32(rec, 4, channel);
  // The result is a signed byte in two's complement: 0 to 32505 maps to 0 to 127, and negative
  // offsets land from 128 up. For example, -32768 gives 0 + 128 = 128 and -1 gives 126 + 128 =
  // 254.
  const std::int64_t offset = p.Value(SK_PARAM_VideoOffset);
  const std::int64_t brightness =
      offset >= 0 && offset <= 32505 ? offset * 127 / 32505 : (offset * 127 + 0x3F8000) / 0x8000 + 128;
  Put32(rec, 8, static_cast<std::uint32_t>(brightness));
  // The three gains share one pattern: the divisor is the parameter value that gives the full
  // 9-bit code 511. A U gain of 65536 becomes 65536 * 511 / 131845 = 254.
  Put32(rec, 12, static_cast<std::uint32_t>(std::int64_t{p.Value(SK_PARAM_VideoUGain)} * 511 / 131845));
  Put32(rec, 16, static_cast<std::uint32_t>(std::int64_t{p.Value(SK_PARAM_VideoVGain)} * 511 / 186050));
  // The sign is turned round on the way to a two's complement byte. Zero stays 0, -5852364 gives
  // 127, 1 gives 127 + 128 = 255 and 0x5A0000 gives 128.
  const std::int64_t g = p.Value(SK_PARAM_HueRegister);
  const std::int64_t hue = g <= 0 || g > 0x5A0000 ? g * -127 / 5852364 : (0x5A0000 - g) * 127 / 5852364 + 128;
  Put32(rec, 20, static_cast<std::uint32_t>(hue));
  Put32(rec, 24, static_cast<std::uint32_t>(std::int64_t{p.Value(SK_PARAM_VideoGain)} * 511 / 155038));
  // Values 0 to 3 set the flag and are the tap code themselves; 5 to 7 clear the flag and give
  // codes 1 to 3. Anything else, 4 included, leaves both at zero.
  const std::int32_t yComb = p.Value(SK_PARAM_VerticalYComb);
  std::uint8_t yFlag = 0;
  std::uint16_t taps = 0;
  if (yComb >= 0 && yComb <= 3) {
    yFlag = 1, taps = static_cast<std::uint16_t>(yComb);
  } else if (yComb >= 5 && yComb <= 7) {
    taps = static_cast<std::uint16_t>(yComb - 4);
  }
  rec[28] = yFlag;
  rec[29] = p.Value(SK_PARAM_VerticalCComb) == 0;
  rec[30] = 1;
  rec[31] = 0;
  Put16(rec, 32, taps);
  rec[34] = p.Value(SK_PARAM_ColorTrap) == 0;
  // Filters 4 to 8 clear byte 35. Of these, 6 to 8 also set byte 36 and store 1 to 3 at offset 40,
  // so filter 7 stores 2.
  const std::int32_t filter = p.Value(SK_PARAM_VideoFilter);
  rec[35] = !(filter >= 4 && filter <= 8);
  const bool horizontal = filter >= 6 && filter <= 8;
  rec[36] = horizontal;
  rec[37] = p.Value(SK_PARAM_CAGC) != 0;
  rec[38] = p.Value(SK_PARAM_CKILL) != 0;
  Put32(rec, 40, horizontal ? static_cast<std::uint32_t>(filter - 5) : 0u);
  const std::int32_t coring = p.Value(SK_PARAM_Coring);
  rec[44] = coring >= 1 && coring <= 3 ? static_cast<std::uint8_t>(coring) : 0;
  rec[46] = p.Value(SK_PARAM_Gamma) == 0;
  // Set only for the full range 0 to 255; a narrower limit at either end clears it.
  rec[48] = p.Value(SK_PARAM_AcqMinVal) == 0 && p.Value(SK_PARAM_AcqMaxVal) == 255;
  if (mask & 2u) {
    const IoSequence s = EncodeIoSequence(p, SK_PARAM_DigitalIoControl, OnlineIoLineBits(), false);
    Put32(rec, 52, s.length);
    PutSequence(rec, 56, s);
  }
}

// Fills the geometry registers, which SendParameters sends only while the channel is idle. The
// scales are 16.16 fixed point, so 65536 means 1.0.
void BuildOfflineRecord(const CQuentaParamide& p, std::uint32_t app, std::uint32_t channel, std::uint32_t rec[10]) {
  const std::int64_t scaleY = p.Value(SK_PARAM_ImageScaleY), scaleX = p.Value(SK_PARAM_ImageScaleX);
  std::int64_t h = p.Value(SK_PARAM_ImageSizeY);
  // In this field mode the size counts for one field, so it is doubled before scaling: 288 lines
  // at scale 65536 give 576 in word 5.
  if (p.Value(SK_PARAM_FieldMode) == 1 && p.Value(SK_PARAM_Reserved14) == 0) h *= 2;
  rec[0] = app;
  rec[1] = channel;
  rec[2] = static_cast<std::uint32_t>(p.Value(SK_PARAM_Standard));
  rec[3] = ColorFormatRegisterCode(p.Value(SK_PARAM_AcqColFmt));
  rec[4] = static_cast<std::uint32_t>(p.Value(SK_PARAM_QntTmgOffsetY) +
                                      ((std::int64_t{p.Value(SK_PARAM_ImageOffsetY)} * scaleY) >> 16));
  rec[5] = static_cast<std::uint32_t>((scaleY * h) >> 16);
  // Stored as a 13-bit value that wraps below zero: scale 65536 gives 512 - 512 = 0, 32768 gives
  // 256 and 131072 gives -512, kept as 7680.
  rec[6] = static_cast<std::uint32_t>((512 - (scaleY >> 7)) & 0x1FFF);
  // The setter keeps the scales positive.
  rec[7] =
      static_cast<std::uint32_t>(p.Value(SK_PARAM_ImageOffsetX) +
                                 (scaleX > 0 ? std::int64_t{p.Value(SK_PARAM_QntTmgOffsetX)} * 65536 / scaleX : 0));
  rec[8] = static_cast<std::uint32_t>(p.Value(SK_PARAM_ImageSizeX));
  // The product is put together from 16-bit halves, and each partial product is shifted down to 12
  // fraction bits. With c = 0x18000 (1.5) and d = 0x10000 (1.0) the whole parts give 0 and the
  // mixed part gives 32768 >> 4 = 2048, which is 0.5.
  const std::int32_t c = p.Value(SK_PARAM_QntTmgScaleX), d = p.Value(SK_PARAM_ImageScaleX);
  // c x d in 4.12 fixed point, minus 1.0, with 32-bit wrap-around.
  const std::int64_t scale = (std::int64_t{Hi(c)} * Hi(d) - 1) * 4096 +
                             ((std::int64_t{Hi(c)} * Lo(d) + std::int64_t{Hi(d)} * Lo(c)) >> 4) +
                             ((std::uint64_t{Lo(c)} * Lo(d)) >> 20);
  rec[9] = static_cast<std::uint32_t>(scale);
}

Channel::Channel(Manager& manager, std::uint32_t number, std::uint32_t boardType)
    : manager_(manager), number_(number), boardType_(boardType), cluster_(256, -1) {
  // With each line at 'X', the first trigger update finds nothing to disarm and only arms lines.
  std::fill(std::begin(triggerLines_), std::end(triggerLines_), 'X');
}

// Puts the surface in the first free slot, where -1 means free, and sends its program. The table
// grows by 256 slots at a time and the call fails once all 16384 are taken. The surface is stored
// before the program goes out and stays stored if sending fails, so a later resend of all programs
// includes it.
bool Channel::ClusterRegisterSurface(std::int32_t surface) {
  std::size_t slot = 0;
  while (slot < cluster_.size() && cluster_[slot] != -1) ++slot;
  if (slot >= static_cast<std::size_t>(kClusterSlots)) return false;
  if (slot >= cluster_.size()) cluster_.resize(std::min<std::size_t>(cluster_.size() + 256, kClusterSlots), -1);
  cluster_[slot] = surface;
  return SendProgram(surface);
}

// Asks the device for the surface's page list, builds the program from it and sends it. The reply
// has five header words, with the pitch in word 3 and the last page in word 4, followed by the
// page entries.
bool Channel::SendProgram(std::int32_t surface) {
  std::vector<std::uint32_t> physical(32788 / 4, 0);
  physical[0] = g_app.load();
  physical[1] = number_;
  physical[2] = static_cast<std::uint32_t>(surface);
  if (!manager_.IoControl(kGetPhysicalCode, physical.data(), 32788, physical.data(), 32788)) return false;
  std::vector<PageEntry> pages(kMaxPageEntries);
  std::memcpy(pages.data(), physical.data() + 5, kMaxPageEntries * sizeof(PageEntry));

  // 131100 bytes are 7 header words plus kProgramWords words. The builder writes straight into the
  // record behind the header, and its capacity keeps it inside.
  std::vector<std::uint32_t> rec(131100 / 4, 0);
  CBt848RiscBuilder b;
  b.fieldMode = static_cast<std::uint32_t>(params_.Value(SK_PARAM_FieldMode));
  b.width = static_cast<std::uint32_t>(params_.Value(SK_PARAM_ImageSizeX));
  b.pitch = physical[3];
  b.firstFieldLines = static_cast<std::uint32_t>(params_.Value(SK_PARAM_FirstFieldLines));
  b.secondFieldLines = static_cast<std::uint32_t>(params_.Value(SK_PARAM_SecondFieldLines));
  b.flip = static_cast<std::uint32_t>(params_.Value(SK_PARAM_ImageFlipY));
  b.colorFormat = static_cast<std::uint32_t>(params_.Value(SK_PARAM_AcqColFmt));
  b.pages = pages.data();
  b.lastPage = physical[4];
  b.program = rec.data() + 7;
  b.capacity = kProgramWords;
  if (!b.BuildNewProgram()) return false;
  // The header is filled in after the build because the field starts and the length are results of
  // it.
  rec[0] = g_app.load();
  rec[1] = number_;
  rec[2] = static_cast<std::uint32_t>(surface);
  rec[3] = b.fieldMode;
  rec[4] = b.firstFieldStart;
  rec[5] = b.secondFieldStart;
  rec[6] = b.length;
  return manager_.IoControl(kSetRiscProgramCode, rec.data(), 131100, nullptr, 0);
}

// The control that starts and stops the channel also reports its state. With words 2 and 3 both
// zero it only asks; the answers come back in words 4 to 6.
bool Channel::ReadState(std::uint32_t reply[7]) {
  std::uint32_t rec[7] = {g_app.load(), number_, 0, 0, 0, 0, 0};
  if (!manager_.IoControl(kChannelParametersCode, rec, sizeof rec, rec, sizeof rec)) return false;
  std::memcpy(reply, rec, sizeof rec);
  return true;
}

// Sets exactly one of the two request words: word 2 for a nonzero value, word 3 for zero.
std::int32_t Channel::SetState(std::int32_t value) {
  std::uint32_t rec[7] = {g_app.load(), number_, value ? 1u : 0u, value ? 0u : 1u, 0, 0, 0};
  return manager_.IoControl(kChannelParametersCode, rec, sizeof rec, rec, sizeof rec) ? 0 : SK_ERROR_CHANNEL;
}

// The index must be 0 to 2, since it is added to 4 in a seven-word reply. On failure *value is
// left untouched.
std::int32_t Channel::GetState(int which, std::int32_t* value) {
  std::uint32_t reply[7];
  if (!ReadState(reply)) return SK_ERROR_CHANNEL;
  *value = static_cast<std::int32_t>(reply[4 + which]);
  return 0;
}

// Command 8 goes out alone, and the states come back in the last word, just behind the room for
// the sequence table.
bool Channel::ReadIoLines(std::uint32_t* states) {
  std::vector<std::uint32_t> rec(1096 / 4, 0);
  rec[0] = g_app.load();
  rec[1] = number_;
  rec[2] = 8;
  if (!manager_.IoControl(kGrabberCmdCode, rec.data(), 1096, rec.data(), 1096)) return false;
  *states = rec[1092 / 4];
  return true;
}

// Each mask bit adds one section to the record and is repeated in the command word at offset 8: 1
// for the multiplexer, 2 for the I/O sequence, 4 for the triggers.
bool Channel::SendGrabberCommand(std::uint32_t mask) {
  std::vector<std::uint8_t> rec(1096, 0);
  std::uint32_t command = 0;
  Put32(rec.data(), 0, g_app.load());
  Put32(rec.data(), 4, number_);
  const std::vector<int> bits = IoLineBits(boardType_);
  if (mask & 4u) {
    command |= 4;
    // One mask per trigger condition: condition c uses element c - 1, and conditions outside 1 to
    // 5 are ignored.
    std::uint32_t arm[5] = {}, disarm[5] = {};
    const std::int32_t d = params_.Value(SK_PARAM_InitTrigger), f = triggerCondition_;
    auto add = [](std::uint32_t* masks, std::int32_t condition, std::uint32_t b) {
      if (condition >= 1 && condition <= 5) masks[condition - 1] |= b;
    };
    for (std::size_t i = 0; i < bits.size() && i < sizeof triggerLines_; ++i) {
      const std::uint32_t b = 1u << bits[i];
      // The first line of the configuration text, at most 31 characters.
      const char n = i < 31 ? params_.IoChar(SK_PARAM_DigitalIoConfig, 0, static_cast<int>(i)) : 'X';
      const char s = triggerLines_[i];
      if (s == 'T' && n == 'T' && d != f) {
        add(arm, d, b);
        add(disarm, f, b);
      } else if (s == 'T' && n == 'X') {
        add(disarm, f, b);
      } else if (s == 'X' && n == 'T') {
        add(arm, d, b);
      }
      triggerLines_[i] = n;
    }
    triggerCondition_ = d;
    for (int k = 0; k < 5; ++k) {
      Put32(rec.data(), 12 + 4 * static_cast<std::size_t>(k), arm[k]);
      Put32(rec.data(), 32 + 4 * static_cast<std::size_t>(k), disarm[k]);
    }
  }
  if (mask & 1u) {
    command |= 1;
    Put32(rec.data(), 52, static_cast<std::uint32_t>(params_.Value(SK_PARAM_ExternalMux)));
  }
  if (mask & 2u) {
    command |= 2;
    const IoSequence s = EncodeIoSequence(params_, SK_PARAM_DigitalIoConfig, bits, true);
    Put32(rec.data(), 56, s.length);
    Put32(rec.data(), 60, s.outputEnableSet);
    Put32(rec.data(), 64, s.outputEnableReset);
    PutSequence(rec.data(), 68, s);
  }
  Put32(rec.data(), 8, command);
  return manager_.IoControl(kGrabberCmdCode, rec.data(), 1096, rec.data(), 1096);
}

bool Channel::SendOnline(std::uint32_t mask) {
  std::uint8_t rec[1080];
  BuildOnlineRecord(params_, g_app.load(), number_, mask, rec);
  return manager_.IoControl(kOnlineRegsetCode, rec, sizeof rec, nullptr, 0);
}

bool Channel::SendOffline() {
  std::uint32_t rec[10];
  BuildOfflineRecord(params_, g_app.load(), number_, rec);
  return manager_.IoControl(kOfflineRegsetCode, rec, sizeof rec, nullptr, 0);
}

bool Channel::SendChannelOffline() {
  std::uint32_t rec[18] = {g_app.load(), number_};
  // Stores a sign-extended 64-bit value with the low word first, so a pause of -1 fills both words
  // with ones.
  auto pause = [&](std::size_t word, std::int32_t v) {
    const auto wide = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
    rec[word] = static_cast<std::uint32_t>(wide);
    rec[word + 1] = static_cast<std::uint32_t>(wide >> 32);
  };
  auto u = [&](std::int32_t id) { return static_cast<std::uint32_t>(params_.Value(id)); };
  pause(2, params_.Value(SK_PARAM_InitPause));
  rec[4] = u(SK_PARAM_InitTrigger);
  rec[5] = u(SK_PARAM_InitGrabSync);
  rec[6] = u(SK_PARAM_InitGrabDelay);
  pause(8, params_.Value(SK_PARAM_RepeatPause));
  rec[10] = u(SK_PARAM_RepeatTrigger);
  rec[11] = u(SK_PARAM_RepeatGrabSync);
  rec[12] = u(SK_PARAM_RepeatGrabDelay);
  rec[13] = u(SK_PARAM_RepeatGrabCount);
  rec[14] = u(SK_PARAM_TriggerMode);
  rec[15] = u(SK_PARAM_TriggerMask);
  rec[16] = u(SK_PARAM_AssemblerMask);
  return manager_.IoControl(kOffChRegsetCode, rec, sizeof rec, nullptr, 0);
}

// Sends the sets whose flags are up and stops at the first failure, leaving later flags as they
// were. The state is read first, so a device that does not answer costs no flag. True can also
// mean that idle-only sets are still waiting; they go out with a later call that finds the channel
// idle.
bool Channel::SendParameters() {
  // A flag is taken before its record goes out; when the record fails the
  // flag is put back, so the next accepted change sends it again.
  CQuentaParamide::Flags& f = params_.flags;
  std::uint32_t state[7];
  if (!ReadState(state)) return false;
  if (f.grabber) {
    const std::uint32_t m = f.grabber;
    f.grabber = 0;
    if (!SendGrabberCommand(m)) return f.grabber |= m, false;
  }
  if (f.online) {
    const std::uint32_t m = f.online;
    f.online = 0;
    if (!SendOnline(m)) return f.online |= m, false;
  }
  if (state[4] != 0) return true;  // acquiring: the idle-only sets wait
  if (f.offline) {
    f.offline = false;
    if (!SendOffline()) return f.offline = true, false;
  }
  if (f.channelOffline) {
    f.channelOffline = false;
    if (!SendChannelOffline()) return f.channelOffline = true, false;
  }
  // One flag covers the whole cluster, so a failure at any surface makes the next attempt resend
  // the programs of all of them.
  if (f.program) {
    f.program = false;
    for (std::int32_t surface : cluster_)
      if (surface != -1 && !SendProgram(surface)) return f.program = true, false;
  }
  return true;
}

}  // namespace lumarix::polycap
