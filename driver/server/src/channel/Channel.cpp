/*
 * Turns a channel's parameters into board commands, grab values and DMA field programs, and runs
 * the state machine that grabs frames into the surfaces of its cluster. A setter stores its value
 * in the parameter object, and Apply then recomputes the groups whose flags were raised. A trigger
 * from the pause entry or the board lines picks a surface, Grab posts the request,
 * CommandAcknowledge moves the state on and GrabDone reports the filled surface. When no surface
 * is free the policy decides, and ClusterGoesAvailable may resume a waiting channel. Where both
 * locks are held, the channel lock is taken before the set lock, and new code must keep that
 * order.
 */
#include "channel/Channel.h"

#include <cstring>
#include <string>

#include "Bt848RiscBuilder.h"

namespace lumarix::pcserver {

namespace {

// Board I/O bits of the 13 digital I/O positions.
constexpr std::uint32_t kIoBits[13] = {0, 1, 2, 3, 11, 12, 13, 14, 15, 16, 17, 18, 19};

// Bits in an entry are board I/O bits, already mapped through kIoBits, not positions 0 to 12.
struct Encoded {
  std::uint32_t entries[64][4] = {};  // care, set, reset, read
  std::uint32_t length = 0;
  std::uint32_t oeSet = 0;
  std::uint32_t oeReset = 0;
};

// Encodes one of the parameter object's I/O texts (64 lines, 13 positions used).
Encoded Encode(const polycap::CQuentaParamide& params, std::int32_t id, bool config) {
  // Text line k and entry e drift apart once a line holds a pulse, because such a line fills two
  // entries.
  Encoded out;
  std::uint32_t e = 0;
  for (std::uint32_t k = 0; k < 64 && e < 64; ++k) {
    bool pulse = false;
    auto& cur = out.entries[e];
    for (std::uint32_t i = 0; i < 13; ++i) {
      const std::uint32_t b = 1u << kIoBits[i];
      cur[0] |= b;
      const char c = params.IoChar(id, static_cast<int>(k), static_cast<int>(i));
      // A pulse needs a second entry; in the last one, 'N' and 'P' fall through to the final
      // branch and leave the line untouched.
      const bool room = e + 1 < 64;
      if (c == '0') {
        cur[2] |= b;
        out.length = k + 1;
      } else if (c == '1') {
        cur[1] |= b;
        out.length = k + 1;
      } else if ((c == 'N' || c == 'P') && room) {
        // A pulse is two opposite levels in consecutive entries. 'N' at position 4 (board bit 11)
        // resets 0x800 in this entry and sets it in the next; 'P' does the reverse.
        auto& next = out.entries[e + 1];
        next[0] |= b;
        if (c == 'N') cur[2] |= b, next[1] |= b;
        else cur[1] |= b, next[2] |= b;
        out.length = k + 1;
        pulse = true;
      } else if (c == 'R') {
        cur[3] |= b;
      } else if (config && c == 'O') {
        if (k == 0) out.oeSet |= b;
        else cur[0] &= ~b;
      } else if (config && (c == 'I' || c == 'T')) {
        if (k == 0) out.oeReset |= b;
        else cur[0] &= ~b;
      } else {
        cur[0] &= ~b;
      }
    }
    e += pulse ? 2 : 1;
  }
  return out;
}

// Reads a flag and clears it in one step, so a raised flag is acted on once.
template <typename T>
T Take(T& flag) {
  const T v = flag;
  flag = T{};
  return v;
}

std::int32_t Id(std::uint32_t id) { return static_cast<std::int32_t>(id); }

}  // namespace

// In cluster_, -1 marks an empty position. The trigger characters start as 'X', so the first
// configuration that holds a 'T' counts as a change and arms the line.
Channel::Channel(std::uint32_t index, AppSet* set) : index_(index), set_(set) {
  cluster_.fill(-1);
  triggerChars_.fill('X');
  if (set_) set_->MarkChannel(index_, true);
}

Channel::~Channel() { Shutdown(); }

// Both board steps are tried before either result is checked, so a source that was locked although
// the reset failed is given back here. sourceLocked_ stays false on failure, which keeps Shutdown
// from unlocking it again.
bool Channel::Init(Board* board, std::uint32_t source) {
  if (!board) return false;
  std::lock_guard lock(lock_);
  board_ = board;
  boardType_ = board->Type();
  const bool reset = board->ResetChannel(index_);
  const bool locked = board->ProbeAndLockSource(source);
  if (!reset || !locked) {
    if (locked) board->UnlockSource(source);
    return false;
  }
  source_ = static_cast<std::int32_t>(source);
  sourceLocked_ = true;
  params_ = std::make_unique<polycap::CQuentaParamide>(polycap::CQuentaParamide::Variant::Server, boardType_);
  return params_ != nullptr;
}

// Works in two locked phases with a gap between them. Clearing alive_ first makes late triggers
// return early, and a second call, such as the destructor's, ends at that check. The lock is free
// during DisarmAndWait because AutoCallback needs it; waiting with it held could block forever on
// a running call-back.
void Channel::Shutdown() {
  {
    std::lock_guard lock(lock_);
    if (!alive_) return;
    alive_ = false;
    state_ = kIdle;
  }
  if (set_) {
    set_->MarkChannel(index_, false);
    set_->Pauses().DisarmAndWait(index_);
  }
  std::lock_guard lock(lock_);
  // Trigger lines are disarmed from the masks that SendBoardCommand keeps, and just when this
  // channel has sent the board a command.
  if (board_ && boardProgrammed_) {
    BoardCommand cmd;
    cmd.flags = 0x04;
    for (int k = 0; k < 5; ++k) cmd.disarm[k] = triggerMasks_[k];
    board_->RunBoardCommand(cmd);
  }
  // This must come before the positions are released: posted grabs carry the physical addresses of
  // field programs in the buffers freed below.
  if (board_) board_->FlushCommand(index_);
  for (std::uint32_t p = 0; p < kMaxSurfaces; ++p)
    if (cluster_[p] >= 0) ReleasePosition(p);
  clusterCount_ = 0;
  if (sourceLocked_ && board_) board_->UnlockSource(static_cast<std::uint32_t>(source_));
  sourceLocked_ = false;
}

// ---- parameters ---------------------------------------------------------

std::int32_t Channel::GetInt(std::uint32_t id, std::int32_t* value) {
  std::lock_guard lock(lock_);
  switch (id) {
    // The levels are read from the board at the time of the call and packed by position: board bit
    // 11 becomes bit 4 of the value.
    case polycap::SK_PARAM_DigitalIoStatus: {
      BoardCommand cmd;
      cmd.flags = 0x08;
      if (!board_ || !SendBoardCommand(cmd)) return kParamFailed;
      std::int32_t v = 0;
      for (std::uint32_t i = 0; i < 13; ++i)
        if (cmd.lines >> kIoBits[i] & 1u) v |= 1 << i;
      *value = v;
      return kParamOk;
    }
    case polycap::SK_PARAM_ChannelState: *value = state_ != kIdle ? 1 : 0; return kParamOk;
    case polycap::SK_PARAM_ChannelSurfaceCount: *value = static_cast<std::int32_t>(clusterCount_); return kParamOk;
    case polycap::SK_PARAM_ChannelTimeCode: *value = static_cast<std::int32_t>(frameCounter_); return kParamOk;
    default: return params_ && params_->GetPyrameter(Id(id), value) ? kParamOk : kParamMalformed;
  }
}

std::int32_t Channel::GetFloat(std::uint32_t id, float* value) {
  std::lock_guard lock(lock_);
  return params_ && params_->GetPyrameterFloat(Id(id), value) ? kParamOk : kParamMalformed;
}

std::int32_t Channel::GetString(std::uint32_t id, char out[256]) {
  std::lock_guard lock(lock_);
  if (id == polycap::SK_PARAM_DigitalIoStatus) {
    BoardCommand cmd;
    cmd.flags = 0x08;
    // The failure code differs from GetInt's for the same id, which is kParamFailed.
    if (!board_ || !SendBoardCommand(cmd)) return kParamInputsFailed;
    for (std::uint32_t i = 0; i < 13; ++i) out[i] = (cmd.lines >> kIoBits[i] & 1u) ? '1' : '0';
    return kParamOk;
  }
  return params_ && params_->GetPyrameterString(Id(id), out, 256) ? kParamOk : kParamMalformed;
}

std::int32_t Channel::SetInt(std::uint32_t id, std::int32_t value) {
  // The channel state is a command and is not stored as a parameter. Writing 1 to a channel that
  // is already running fails, because SetActive accepts an idle channel only.
  if (id == polycap::SK_PARAM_ChannelState) {
    if (value == 1) return SetActive() ? kParamOk : kParamFailed;
    if (value == 0) return SetIdle(), kParamOk;
    return kParamMalformed;
  }
  std::lock_guard lock(lock_);
  // kParamRefused means the parameter object did not take the value; kParamFailed means it was
  // stored but applying it failed.
  if (!params_ || !params_->SetPyrameter(Id(id), value)) return kParamRefused;
  return Apply() ? kParamOk : kParamFailed;
}

std::int32_t Channel::SetFloat(std::uint32_t id, float value) {
  std::lock_guard lock(lock_);
  if (!params_ || !params_->SetPyrameterFloat(Id(id), value)) return kParamRefused;
  return Apply() ? kParamOk : kParamFailed;
}

std::int32_t Channel::SetString(std::uint32_t id, const char* text, std::uint32_t size) {
  std::lock_guard lock(lock_);
  // The command block's text need not be terminated within its size.
  const std::string terminated(text, ::strnlen(text, size));
  if (!params_ || !params_->SetPyrameterString(Id(id), terminated.c_str())) return kParamRefused;
  return Apply() ? kParamOk : kParamFailed;
}

// The masks are updated before the board answers, so Shutdown also disarms bits of a command that
// failed. A bit both armed and disarmed in the same word ends up disarmed. Status reads pass zero
// masks and leave them as they are.
bool Channel::SendBoardCommand(BoardCommand& cmd) {
  for (int k = 0; k < 5; ++k) triggerMasks_[k] = (triggerMasks_[k] | cmd.arm[k]) & ~cmd.disarm[k];
  boardProgrammed_ = true;
  return board_->RunBoardCommand(cmd);
}

// Builds one command from up to three parts: bit 0 is the external mux value, bit 1 the I/O
// configuration program and bit 2 the trigger arming.
bool Channel::ApplyGrabberCommand(std::uint32_t mask) {
  BoardCommand cmd;
  cmd.flags = mask & 7u;
  std::int32_t v = 0;
  if (mask & 4u) {
    params_->GetPyrameter(polycap::SK_PARAM_InitTrigger, &v);
    const auto d = static_cast<std::uint32_t>(v);
    const std::uint32_t f = triggerCondition_;
    // Compares the old character s and condition f with the new n and d, so that unchanged lines
    // are not armed again. A line that stays 'T' while the condition goes from 1 to 2 is disarmed
    // in word 0 and armed in word 1. The range tests keep d - 1 and f - 1 inside the five words,
    // so condition 0 arms nothing.
    for (std::uint32_t i = 0; i < 13; ++i) {
      const std::uint32_t b = 1u << kIoBits[i];
      const char s = triggerChars_[i], n = params_->IoChar(polycap::SK_PARAM_DigitalIoConfig, 0, static_cast<int>(i));
      const bool arm = (s == 'T' && n == 'T' && d != f) || (s == 'X' && n == 'T');
      const bool disarm = (s == 'T' && n == 'T' && d != f) || (s == 'T' && n == 'X');
      if (arm && d >= 1 && d <= 5) cmd.arm[d - 1] |= b;
      if (disarm && f >= 1 && f <= 5) cmd.disarm[f - 1] |= b;
      triggerChars_[i] = n;
    }
    triggerCondition_ = d;
  }
  if (mask & 1u) {
    params_->GetPyrameter(polycap::SK_PARAM_ExternalMux, &v);
    cmd.value = static_cast<std::uint32_t>(v);
  }
  if (mask & 2u) {
    const Encoded e = Encode(*params_, polycap::SK_PARAM_DigitalIoConfig, true);
    cmd.length = e.length;
    cmd.oeSet = e.oeSet;
    cmd.oeReset = e.oeReset;
    std::memcpy(cmd.entries, e.entries, sizeof cmd.entries);
  }
  return SendBoardCommand(cmd);
}

// Each block runs when its flag was raised. The grabber block reaches the board at once, the next
// two store values that the next Grab copies, and the last rewrites the DMA buffers. If the
// grabber command fails, the later flags stay raised for the next call.
bool Channel::Apply() {
  auto p = [&](std::uint32_t id) {
    std::int32_t v = 0;
    params_->GetPyrameter(Id(id), &v);
    // Widened to 64 bits so that products below, such as a value times 65536, do not overflow.
    return static_cast<std::int64_t>(v);
  };
  polycap::CQuentaParamide::Flags& flags = params_->flags;
  if (const std::uint32_t mask = Take(flags.grabber) & 7u; mask && board_)
    if (!ApplyGrabberCommand(mask)) return false;
  if (const std::uint32_t online = Take(flags.online)) {
    Video& v = video_;
    const std::int64_t off = p(polycap::SK_PARAM_VideoOffset);
    // Maps the offset to a signed byte: 0 to 32505 becomes 0 to 127, and negative offsets land in
    // the upper half. For example -32768 gives 128, which is -128 as a signed byte, and -16384
    // gives 191.
    v.brightness = static_cast<std::uint16_t>(off >= 0 && off <= 32505 ? off * 127 / 32505
                                                                       : (off * 127 + 0x3F8000) / 0x8000 + 128);
    // Gains scale to nearest, so the unit gain 65536 gives the chip's
    // nominal values (contrast 216, U 254, V 180).
    v.uSat = static_cast<std::uint16_t>((p(polycap::SK_PARAM_VideoUGain) * 511 + 131845 / 2) / 131845);
    v.vSat = static_cast<std::uint16_t>((p(polycap::SK_PARAM_VideoVGain) * 511 + 186050 / 2) / 186050);
    v.contrast = static_cast<std::uint16_t>((p(polycap::SK_PARAM_VideoGain) * 511 + 155038 / 2) / 155038);
    const std::int64_t hue = p(polycap::SK_PARAM_VideoHue);
    v.hue = static_cast<std::uint16_t>(hue > 0 && hue <= 0x5A0000 ? (0x5A0000 - hue) * 127 / 5852364
                                                                  : hue * -127 / 5852364);
    const std::int64_t yc = p(polycap::SK_PARAM_VerticalYComb);
    // Values 0 to 3 set the flag and are used as they are; 5 to 7 clear it and become 1 to 3, so 6
    // gives 2. Other values give 0 with the flag clear.
    v.yCombFlag = yc >= 0 && yc <= 3 ? 1 : 0;
    v.yCombTaps = static_cast<std::uint16_t>(yc >= 0 && yc <= 3 ? yc : (yc >= 5 && yc <= 7 ? yc - 4 : 0));
    v.cComb = p(polycap::SK_PARAM_VerticalCComb) == 0;
    v.colorTrap = p(polycap::SK_PARAM_ColorTrap) == 0;
    const std::int64_t filter = p(polycap::SK_PARAM_VideoFilter);
    // Filters 4 to 8 clear lumaOff, and 6 to 8 also turn on hFilter with selection 1 to 3. Filter
    // 7 gives lumaOff 0, hFilter 1 and selection 2.
    v.lumaOff = filter >= 4 && filter <= 8 ? 0 : 1;
    v.hFilter = filter >= 6 && filter <= 8 ? 1 : 0;
    v.hFilterSel = static_cast<std::uint16_t>(v.hFilter ? filter - 5 : 0);
    v.cagc = p(polycap::SK_PARAM_CAGC) != 0;
    v.ckill = p(polycap::SK_PARAM_CKILL) != 0;
    const std::int64_t coring = p(polycap::SK_PARAM_Coring);
    v.coring = static_cast<std::uint16_t>(coring >= 1 && coring <= 3 ? coring : 0);
    v.gamma = p(polycap::SK_PARAM_Gamma) == 0;
    v.fullRange = p(polycap::SK_PARAM_AcqMinVal) == 0 && p(polycap::SK_PARAM_AcqMaxVal) == 255;
    // The output program is kept here and sent along with later grabs, not run now.
    if (online & 2u) {
      const Encoded e = Encode(*params_, polycap::SK_PARAM_DigitalIoControl, false);
      outputLength_ = e.length;
      std::memcpy(output_, e.entries, sizeof output_);
    }
  }
  if (Take(flags.offline)) {
    standard_ = static_cast<std::uint32_t>(p(polycap::SK_PARAM_Standard));
    colorCode_ = polycap::ColorFormatRegisterCode(static_cast<std::int32_t>(p(polycap::SK_PARAM_AcqColFmt)));
    // Scales are 16.16 fixed point, and a stored 0 counts as 1.0, which also keeps the division
    // for hDelay_ from dividing by zero.
    const std::int64_t scaleY = p(62) ? p(62) : 0x10000, scaleX = p(59) ? p(59) : 0x10000;
    std::int64_t h = p(63);
    if (p(polycap::SK_PARAM_FieldMode) == 1 && p(14) == 0) h *= 2;
    vDelay_ = static_cast<std::uint16_t>(p(7) + ((p(64) * scaleY) >> 16));
    vActive_ = static_cast<std::uint16_t>((scaleY * h) >> 16);
    // A scale of 1.0 gives 0. A scale of 2.0 (0x20000) gives 512 - 1024 = -512, which the mask
    // turns into the 13-bit value 0x1E00.
    vScale_ = static_cast<std::uint16_t>((512 - (scaleY >> 7)) & 0x1FFF);
    hDelay_ = static_cast<std::uint16_t>(p(61) + p(4) * 65536 / scaleX);
    hActive_ = static_cast<std::uint16_t>(p(polycap::SK_PARAM_ImageSizeX));
    const auto c = static_cast<std::uint32_t>(p(2) ? p(2) : 0x10000), d = static_cast<std::uint32_t>(scaleX);
    const auto hic = static_cast<std::int32_t>(c) >> 16, hid = static_cast<std::int32_t>(d) >> 16;
    const std::uint32_t loc = c & 0xFFFF, lod = d & 0xFFFF;
    // Computes (c * d - 1) * 4096 from the whole and fractional halves, so that the full product
    // never has to fit in 32 bits. With c = 1.0 and d = 1.5 the first term is 0 and the second
    // 0x8000 >> 4, which gives 2048.
    const std::uint32_t hs = static_cast<std::uint32_t>((hic * hid - 1) * 4096) +
                             ((static_cast<std::uint32_t>(hic) * lod + static_cast<std::uint32_t>(hid) * loc) >> 4) +
                             ((loc * lod) >> 20);
    hScale_ = static_cast<std::uint16_t>(hs);
  }
  if (Take(flags.channelOffline)) {
    // Grab takes entries 2 and 3 for a first grab and 6 and 7 for the others. Entry 8 reloads the
    // count of grabs left, where -1 means no limit.
    for (std::uint32_t i = 0; i < 12; ++i) timing_[i] = static_cast<std::int32_t>(p(149 + i));
    initPause_ = timing_[0];
    repeatPause_ = timing_[4];
    remaining_ = timing_[8];
    triggerMode_ = static_cast<std::uint32_t>(timing_[9]);
    policy_ = static_cast<std::uint32_t>(timing_[10]);
  }
  // Stops at the first position that fails; the positions after it keep their earlier programs.
  if (Take(flags.program))
    for (std::uint32_t pos = 0; pos < kMaxSurfaces; ++pos)
      if (cluster_[pos] >= 0 && !CreateProgram(pos)) return false;
  return true;
}

// ---- cluster --------------------------------------------------------------

std::int32_t Channel::PositionOf(std::uint32_t slot) {
  // At most one position can match, because ClusterRegisterSurface refuses a slot that is already
  // found here.
  for (std::uint32_t p = 0; p < kMaxSurfaces; ++p)
    if (cluster_[p] == static_cast<std::int32_t>(slot)) return static_cast<std::int32_t>(p);
  return -1;
}

// Needs a position that has its buffer, its pages and its cluster_ entry. The page test also keeps
// the last-page index from wrapping below zero. The start addresses change only after the buffer
// was written.
bool Channel::CreateProgram(std::uint32_t position) {
  // Both field programs go into the position's buffer, the rest of which
  // is zero.
  Position& pos = positions_[position];
  if (!pos.virt || pos.pages.empty() || cluster_[position] < 0) return false;
  const auto param = [&](std::int32_t id) { return static_cast<std::uint32_t>(params_->Value(id)); };
  std::vector<std::uint32_t> program(kDmaBufferBytes / 4, 0);
  polycap::CBt848RiscBuilder b(polycap::CBt848RiscBuilder::Variant::Server);
  b.fieldMode = param(polycap::SK_PARAM_FieldMode);
  b.width = param(polycap::SK_PARAM_ImageSizeX);
  b.pitch = pos.pitch;
  b.firstFieldLines = param(polycap::SK_PARAM_FirstFieldLines);
  b.secondFieldLines = param(polycap::SK_PARAM_SecondFieldLines);
  b.flip = param(polycap::SK_PARAM_ImageFlipY);
  b.colorFormat = param(polycap::SK_PARAM_AcqColFmt);
  b.pages = pos.pages.data();
  // The builder takes the index of the last entry, not the entry count.
  b.lastPage = static_cast<std::uint32_t>(pos.pages.size() - 1);
  b.program = program.data();
  b.capacity = static_cast<std::uint32_t>(program.size());
  if (!b.BuildNewProgram()) return false;
  if (!board_->WriteCommonBuffer(pos.virt, 0, program.data(), kDmaBufferBytes)) return false;
  // The builder gives starts as word indexes: a start of 256 lies 1024 bytes into the buffer.
  pos.program1 = pos.physical + 4 * b.firstFieldStart;
  pos.program2 = pos.physical + 4 * b.secondFieldStart;
  pos.fieldMode = b.fieldMode;
  return true;
}

// Does not touch clusterCount_; callers that release a counted position adjust it themselves.
void Channel::ReleasePosition(std::uint32_t position) {
  // The position is emptied completely, so its buffer can never be freed twice.
  Position& pos = positions_[position];
  if (pos.virt && board_) board_->DeleteCommonBuffer(pos.virt);
  pos = Position{};
  cluster_[position] = -1;
}

bool Channel::ClusterRegisterSurface(std::uint32_t slot) {
  std::lock_guard lock(lock_);
  if (!alive_ || !set_ || !board_ || slot >= kMaxSurfaces) return false;
  // Held to the end of the function, as the surface's type, pitch and pages are read through the
  // pointer.
  std::lock_guard setLock(set_->Lock());
  Surface* s = set_->SurfaceAt(slot);
  if (!s || PositionOf(slot) >= 0) return false;
  std::int32_t free = -1;
  for (std::uint32_t p = 0; p < kMaxSurfaces && free < 0; ++p)
    if (cluster_[p] < 0) free = static_cast<std::int32_t>(p);
  if (free < 0) return false;
  // A type of 0 means none is fixed yet; the first successful registration fixes it, and surfaces
  // of another type are then refused.
  if (clusterType_ != 0 && clusterType_ != s->type) return false;
  Position& pos = positions_[free];
  pos.pitch = s->pitch;
  for (std::uint32_t i = 0; i < s->pageCount && i < s->pages.size(); ++i)
    pos.pages.push_back({s->pages[i].physical, s->pages[i].length});
  pos.virt = board_->CreateCommonBuffer(kDmaBufferBytes, &pos.physical);
  if (!pos.virt) {
    pos = Position{};
    return false;
  }
  // Must be set before CreateProgram, which rejects an empty position. If that fails,
  // ReleasePosition undoes the entry and frees the buffer.
  cluster_[free] = static_cast<std::int32_t>(slot);
  if (!CreateProgram(static_cast<std::uint32_t>(free))) {
    ReleasePosition(static_cast<std::uint32_t>(free));
    return false;
  }
  clusterType_ = s->type;
  ++clusterCount_;
  return true;
}

bool Channel::ClusterUnregisterSurface(std::uint32_t slot) {
  std::lock_guard lock(lock_);
  if (slot >= kMaxSurfaces) return false;
  const std::int32_t p = PositionOf(slot);
  if (p < 0) return false;
  ReleasePosition(static_cast<std::uint32_t>(p));
  --clusterCount_;
  return true;
}

// ---- state machine ----------------------------------------------------------

void Channel::AutoCallback(void* user, std::uint32_t, std::uint32_t code) {
  // The user pointer is the channel that ArmEntry passed, and -1 lets TriggerAuto choose the
  // surface.
  static_cast<Channel*>(user)->TriggerAuto(code, -1);
}

void Channel::ArmEntry(std::int32_t count) {
  set_->Pauses().Arm(index_, static_cast<std::uint32_t>(initPause_), static_cast<std::uint32_t>(repeatPause_), count,
                     &Channel::AutoCallback, this);
}

bool Channel::SetActive() {
  std::lock_guard lock(lock_);
  if (!alive_ || state_ != kIdle || !set_) return false;
  stopRequested_ = false;
  {
    std::lock_guard setLock(set_->Lock());
    for (std::uint32_t p = 0; p < kMaxSurfaces && cluster_[p] >= 0; ++p)
      if (Surface* s = set_->SurfaceAt(static_cast<std::uint32_t>(cluster_[p])))
        s->state = 0, s->owner = static_cast<std::int32_t>(index_);
  }
  // In mode 1 the board lines drive the channel and no pause entry is armed. If the set has not
  // started, AcquisitionStart opens the gate later.
  if (triggerMode_ == 1) {
    if (set_->Started()) externalEnabled_ = 1;
  } else {
    ArmEntry(remaining_);
  }
  state_ = kWaitTrigger;
  return true;
}

// A grab already posted is not recalled: CommandAcknowledge ignores an idle channel, but GrabDone
// still completes the surface.
void Channel::SetIdle() {
  std::lock_guard lock(lock_);
  if (!alive_ || state_ == kIdle) return;
  if (set_->Started()) {
    if (triggerMode_ == 1) externalEnabled_ = 0;
    else if (backToBack_) stopRequested_ = true;
    else set_->Pauses().Disarm(index_);
  } else if (triggerMode_ != 1) {
    set_->Pauses().Disarm(index_);
  }
  state_ = kIdle;
}

// Leaves an idle channel idle; in mode 1 it still opens the trigger gate.
void Channel::AcquisitionStart() {
  std::lock_guard lock(lock_);
  if (!alive_) return;
  stopRequested_ = false;
  if (state_ != kIdle) {
    if (triggerMode_ != 1) ArmEntry(remaining_ == -1 ? -1 : remaining_ - static_cast<std::int32_t>(frameCounter_));
    state_ = kWaitTrigger;
  }
  if (triggerMode_ == 1) externalEnabled_ = 1;
}

// Outside mode 1 the state does not change here; the next CommandAcknowledge sees the request and
// makes the channel idle.
void Channel::AcquisitionStop() {
  std::lock_guard lock(lock_);
  if (!alive_) return;
  if (triggerMode_ != 1) {
    backToBack_ = false;
    stopRequested_ = true;
  } else {
    externalEnabled_ = 0;
  }
}

// Clearing backToBack_ first matters: otherwise SetIdle on a started set would just request a stop
// instead of disarming the pause entry.
void Channel::Abort() {
  std::lock_guard lock(lock_);
  backToBack_ = false;
  stopRequested_ = true;
  SetIdle();
}

// Returns true with the lowest position whose surface is in state 0. Otherwise it returns false
// and leaves the oldest surface that may be overwritten as candidate, or -1.
bool Channel::ChooseSurface(std::int32_t* position, std::int32_t* candidate) {
  *position = -1;
  *candidate = -1;
  std::uint32_t best = 0;
  for (std::uint32_t p = 0; p < kMaxSurfaces; ++p) {
    if (cluster_[p] < 0) continue;
    const Surface* s = set_->SurfaceAt(static_cast<std::uint32_t>(cluster_[p]));
    if (!s) continue;
    if (s->state == 0) {
      *position = static_cast<std::int32_t>(p);
      return true;
    }
    // State 1 is a surface being grabbed into and is never taken. Policy 5 may take any other; the
    // rest need state 3, set by GrabDone. Among sequences 7, 5 and 9 the candidate is 5.
    const bool eligible = policy_ == 5 ? s->state != 1 : s->state == 3;
    if (eligible && (*candidate < 0 || s->sequence < best)) {
      *candidate = static_cast<std::int32_t>(p);
      best = s->sequence;
    }
  }
  return false;
}

// The caller holds the channel and set locks and passes an occupied position. In the code, bit 0
// selects the first-grab timings, bit 1 counts the grab against remaining_, and bits 4 and 5
// decide back-to-back running.
void Channel::Grab(std::uint32_t code, std::uint32_t position, bool external) {
  const auto slot = static_cast<std::uint32_t>(cluster_[position]);
  Surface* s = set_->SurfaceAt(slot);
  if (!s) return;
  s->state = 1;
  s->owner = static_cast<std::int32_t>(index_);
  s->flags = code;
  s->sequence = frameCounter_++;

  std::uint32_t g[kGrabWords] = {};
  const bool first = code & 1u;
  const Position& pos = positions_[position];
  // For an external trigger the masked words are cut to their low byte; otherwise they go out
  // whole.
  const std::uint32_t mask = external ? 0xFFu : 0xFFFFFFFFu;
  g[0] = 1;
  g[2] = boardType_;
  g[3] = index_;
  g[4] = position;
  g[5] = static_cast<std::uint32_t>(first ? timing_[3] : timing_[7]);
  g[6] = static_cast<std::uint32_t>(first ? timing_[2] : timing_[6]);
  g[7] = static_cast<std::uint32_t>(source_);
  g[8] = standard_;
  g[9] = pos.fieldMode;
  g[10] = pos.program1;
  g[11] = pos.program2;
  g[12] = video_.yCombTaps & mask;
  g[13] = video_.brightness & mask;
  g[14] = video_.uSat;
  g[15] = video_.vSat;
  g[16] = video_.hue & mask;
  g[17] = video_.contrast;
  g[18] = video_.hFilterSel & mask;
  g[19] = video_.coring & mask;
  g[20] = vDelay_;
  g[21] = vActive_;
  g[22] = hDelay_;
  g[23] = hActive_;
  g[24] = hScale_;
  g[25] = vScale_;
  g[26] = colorCode_ & mask;
  g[27] = video_.yCombFlag;
  g[28] = video_.cComb;
  g[29] = 1;
  g[30] = video_.colorTrap;
  g[31] = video_.lumaOff;
  g[32] = video_.hFilter;
  g[33] = video_.cagc;
  g[34] = video_.ckill;
  g[35] = video_.fullRange;
  g[36] = video_.gamma;
  // Clamped so that the copy stays inside output_. An entry is four words, or 16 bytes, so 64
  // entries fill words 39 to 294.
  const std::uint32_t n = outputLength_ < 64 ? outputLength_ : 64;
  g[38] = n;
  std::memcpy(g + 39, output_, n * 16);

  // 0x22 runs back to back, 0x32 does not.
  backToBack_ = (code & 0x20u) && !(code & 0x10u);
  bool posted;
  // The board lock comes last, after the channel and set locks.
  if (external) {
    std::lock_guard boardLock(board_->Lock());
    posted = board_->PostCommand(index_, g);
  } else {
    posted = board_->PostCommand(index_, g);
  }
  if (!posted) {
    // Nothing will acknowledge this grab: give the surface back, report the
    // error and keep waiting for the next trigger.
    s->state = 0;
    s->owner = -1;
    backToBack_ = false;
    set_->EventTrigger(SK_SIGNAL_ASM_ERROR,
                       EventRecord{{SK_SIGNAL_ASM_ERROR, index_, slot, 0, s->flags, s->sequence, 1}});
    state_ = kWaitTrigger;
    return;
  }
  // An acknowledge arriving on another thread before this point waits for the channel lock, so it
  // finds the state settled.
  state_ = kWaitAck;
  if ((code & 0x02u) && remaining_ != -1) --remaining_;
}

// Applies the policy when no surface is in state 0. Policy 1 remembers the code but stays open to
// triggers, 2 and 3 wait for a surface, and 4 stops the channel. The default overwrites the
// candidate; without one, an automatic trigger with bit 5 waits and any other is dropped.
void Channel::NotReady(std::uint32_t code, std::int32_t candidate, bool external) {
  switch (policy_) {
    case 1: pending_ = code; break;
    case 2:
    case 3:
      pending_ = code;
      state_ = kWaitSurface;
      break;
    case 4:
      if (!external) set_->Pauses().Disarm(index_);
      state_ = kIdle;
      break;
    default:  // 0 and 5, and the unnamed policies up to 10
      if (candidate >= 0) {
        Grab(code, static_cast<std::uint32_t>(candidate), external);
      } else if (!external && (code & 0x20u)) {
        pending_ = code;
        state_ = kWaitSurface;
      }
      break;
  }
}

// A trigger that arrives while the channel waits for an acknowledge or a surface is dropped. A
// position of 0 or more comes from ClusterGoesAvailable and skips the choice.
void Channel::TriggerAuto(std::uint32_t code, std::int32_t position) {
  std::lock_guard lock(lock_);
  if (!alive_ || state_ != kWaitTrigger) return;
  std::lock_guard setLock(set_->Lock());
  std::int32_t candidate = -1;
  if (position < 0 && !ChooseSurface(&position, &candidate)) {
    NotReady(code, candidate, false);
    return;
  }
  Grab(code, static_cast<std::uint32_t>(position), false);
}

void Channel::TriggerExternal() {
  std::lock_guard lock(lock_);
  if (!alive_ || state_ != kWaitTrigger) return;
  std::lock_guard setLock(set_->Lock());
  std::int32_t position = -1, candidate = -1;
  // Code 0 means repeat timings, no counting against remaining_ and no back-to-back running.
  if (ChooseSurface(&position, &candidate)) Grab(0, static_cast<std::uint32_t>(position), true);
  else NotReady(0, candidate, true);
}

void Channel::SystemTrigger(const std::uint32_t w[5]) {
  {
    std::lock_guard lock(lock_);
    if (!alive_ || !externalEnabled_) return;
    std::uint32_t hit = 0;
    // Words match by condition: a line on bit 11 armed under condition 2 sets 0x800 in mask word 1
    // and fires only when w[1] has that bit.
    for (int k = 0; k < 5; ++k) hit |= w[k] & triggerMasks_[k];
    if (!hit) return;
  }
  TriggerExternal();
}

void Channel::CommandAcknowledge(std::uint32_t position) {
  std::lock_guard lock(lock_);
  // A channel the client has made idle stays idle.
  if (!alive_ || state_ == kIdle) return;
  if (stopRequested_) {
    state_ = kIdle;
  } else if (backToBack_ && remaining_ != 0) {
    {
      // State 2 keeps this surface from being picked again by the trigger below, except as a
      // candidate under policy 5.
      std::lock_guard setLock(set_->Lock());
      if (position < kMaxSurfaces && cluster_[position] >= 0)
        if (Surface* s = set_->SurfaceAt(static_cast<std::uint32_t>(cluster_[position]))) s->state = 2;
    }
    // Must precede TriggerAuto, which returns at once in any other state.
    state_ = kWaitTrigger;
    TriggerAuto(0x22, -1);
  } else {
    // A count that has reached 0 ends the run; -1 never does.
    state_ = remaining_ != 0 ? kWaitTrigger : kIdle;
  }
}

// Does not look at state_, so a grab that was in flight when the channel went idle is still
// reported. The board's flags are added to the trigger code that Grab stored.
void Channel::GrabDone(std::uint32_t position, std::uint32_t flags, std::uint32_t time) {
  std::lock_guard lock(lock_);
  if (!alive_ || position >= kMaxSurfaces || cluster_[position] < 0) return;
  std::lock_guard setLock(set_->Lock());
  const auto slot = static_cast<std::uint32_t>(cluster_[position]);
  Surface* s = set_->SurfaceAt(slot);
  if (!s) return;
  s->state = 3;
  s->flags |= flags;
  s->time = time;
  set_->EventTrigger(SK_SIGNAL_SURFACE_STATE,
                     EventRecord{{SK_SIGNAL_SURFACE_STATE, index_, slot, 3, s->flags, s->sequence, s->time}});
  set_->DeliverSurfaces();
}

// The surface keeps its state; the error bits stay in its flags and also show in the later
// GrabDone event.
void Channel::ErrorSignal(std::uint32_t position, std::uint32_t value) {
  std::lock_guard lock(lock_);
  if (!alive_ || position >= kMaxSurfaces || cluster_[position] < 0) return;
  std::lock_guard setLock(set_->Lock());
  const auto slot = static_cast<std::uint32_t>(cluster_[position]);
  Surface* s = set_->SurfaceAt(slot);
  if (!s) return;
  s->flags |= value;
  set_->EventTrigger(SK_SIGNAL_ASM_ERROR,
                     EventRecord{{SK_SIGNAL_ASM_ERROR, index_, slot, 0, s->flags, s->sequence, 1}});
}

void Channel::ClusterGoesAvailable(std::uint32_t slot) {
  std::lock_guard lock(lock_);
  if (!alive_) return;
  // These are the states in which NotReady leaves a channel that still wants a surface; policy 1
  // stays in kWaitTrigger.
  if (!(state_ == kWaitSurface || (state_ == kWaitTrigger && policy_ == 1))) return;
  const std::int32_t position = PositionOf(slot);
  if (position < 0) return;
  if (!externalEnabled_) {
    if (policy_ == 3) set_->Pauses().RestartPeriod(index_);
    const std::uint32_t code = pending_;
    pending_ = 0;
    // TriggerAuto accepts kWaitTrigger only, so the state goes back before the remembered code is
    // replayed into the surface that became free.
    state_ = kWaitTrigger;
    TriggerAuto(code, position);
  } else if (policy_ == 2 || policy_ == 3) {
    state_ = kWaitTrigger;
    TriggerExternal();
  }
}

// ---- observers ---------------------------------------------------------------

#define PCS_OBSERVE(type, name, expr) \
  type Channel::name() {              \
    std::lock_guard lock(lock_);      \
    return expr;                      \
  }
PCS_OBSERVE(std::uint32_t, State, state_)
PCS_OBSERVE(std::uint32_t, FrameCounter, frameCounter_)
PCS_OBSERVE(std::int32_t, RemainingCount, remaining_)
PCS_OBSERVE(std::uint32_t, ClusterSurfaceCount, clusterCount_)
PCS_OBSERVE(std::uint32_t, ExternalEnabled, externalEnabled_)
using Masks = std::array<std::uint32_t, 5>;
// The alias is needed because the comma in std::array<std::uint32_t, 5> would split the macro's
// argument.
PCS_OBSERVE(Masks, TriggerMasks, triggerMasks_)
PCS_OBSERVE(Channel::Video, VideoValues, video_)
PCS_OBSERVE(std::uint32_t, OutputProgramLength, outputLength_)
#undef PCS_OBSERVE

Channel::Program Channel::ProgramOf(std::uint32_t position) {
  std::lock_guard lock(lock_);
  // An index out of range gives zeros, the same as an empty position, which ReleasePosition has
  // reset.
  if (position >= kMaxSurfaces) return {};
  const Position& p = positions_[position];
  return {p.virt, p.program1, p.program2, p.fieldMode};
}

Board* Channel::BoardOf() {
  std::lock_guard lock(lock_);
  return board_;
}

std::int32_t Channel::ClusterSlot(std::uint32_t position) {
  std::lock_guard lock(lock_);
  return position < kMaxSurfaces ? cluster_[position] : -1;
}

}  // namespace lumarix::pcserver
