/*
 * Holds a channel's settings in 32-bit slots indexed by id, with types, ranges, defaults and
 * levels taken from kDefs. A setter validates, stores, raises the change flags, and then has
 * Recompute run the rules of the ids on higher levels. Those rules overwrite earlier settings, so
 * callers should set low-level parameters first and adjust the derived ones afterwards. The two
 * I/O texts live in separate character tables, which EncodeIoSequence turns into bit masks per
 * step. The Server variant uses narrower rows and supports two ids fewer.
 */
#include "QuentaParamide.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace lumarix::polycap {

namespace {

// SetOnly ids can be written through SetPyrameter but GetPyrameter refuses them; the rules still
// read them through Value.
enum class Type { Int, SetOnly, Float, Text };
enum class Range { Any, AtLeast, Between, Positive, UpToParam };
// Marks name the change flags a successful set raises. kGc6 stands for grabber bits 2 and 4
// together, kGc1 for grabber bit 1.
enum Mark : unsigned { kOn = 1, kOff = 2, kPrg = 4, kOch = 8, kGc6 = 16, kGc1 = 32 };

// def is a double so that one table can hold integer and float defaults. level orders
// recomputation: setting an id reruns only rules of ids with a strictly greater level.
struct Def {
  std::int32_t id;
  Type type;
  double def;
  std::int32_t level;
  Range range;
  std::int64_t lo, hi;  // bounds, or the id of the bounding parameter
  unsigned marks;
};

// This is 1.0 in 16.16 fixed point, the neutral scale: 768 * 65536 / 65536 is still 768.
constexpr std::int32_t kFix1 = 0x10000;
constexpr std::int64_t kHueMin = -5852364, kHueMax = 0x5A0000;

// The parameters the object supports. Ids 37, 40 and 44 are divisors of the
// recomputation rules and must be positive.
constexpr Def kDefs[] = {
    {2, Type::Int, kFix1, 50, Range::AtLeast, 0, 0, kOff | kPrg},
    {3, Type::Int, 768, 30, Range::Between, 0, 1135, kOff | kPrg},
    {4, Type::Int, 0, 50, Range::Between, 0, 1135, kOff | kPrg},
    {5, Type::Int, kFix1, 50, Range::AtLeast, 0, 0, kOff | kPrg},
    {6, Type::Int, 576, 30, Range::Between, 0, 625, kOff | kPrg},
    {7, Type::Int, 0, 50, Range::Between, 0, 625, kOff | kPrg},
    {13, Type::Int, 0, 5, Range::Any, 0, 0, kOff | kPrg},
    {14, Type::Int, 0, 5, Range::Between, 0, 0, kOff},
    {15, Type::Int, 0, 5, Range::AtLeast, 0, 0, kOff | kPrg},
    {18, Type::Int, 1, 5, Range::Between, 0, 2, kOff | kPrg},
    {32, Type::Int, 288, 50, Range::AtLeast, 0, 0, kOff | kPrg},
    {34, Type::Int, 288, 50, Range::AtLeast, 0, 0, kOff | kPrg},
    {36, Type::Float, 64e-6, 10, Range::AtLeast, 0, 0, kOff | kPrg},
    {37, Type::Float, 14750000, 50, Range::Positive, 0, 0, kOff | kPrg},
    {40, Type::Float, 6.78e-8, 15, Range::Positive, 0, 0, kOff | kPrg},
    {43, Type::SetOnly, 625, 50, Range::AtLeast, 0, 0, kOff | kPrg},
    {44, Type::SetOnly, 1135, 20, Range::Positive, 0, 0, kOff | kPrg},
    {59, Type::Int, kFix1, 30, Range::Positive, 0, 0, kOff | kPrg},
    {60, Type::Int, 768, 35, Range::UpToParam, 0, 3, kOff | kPrg},
    {61, Type::Int, 0, 30, Range::UpToParam, 0, 3, kOff | kPrg},
    {62, Type::Int, kFix1, 30, Range::Positive, 0, 0, kOff | kPrg},
    {63, Type::Int, 576, 35, Range::UpToParam, 0, 6, kOff | kPrg},
    {64, Type::Int, 0, 30, Range::UpToParam, 0, 6, kOff | kPrg},
    {66, Type::Int, 0, 50, Range::AtLeast, 0, 0, kOff | kPrg},
    {75, Type::Int, 0, kLevelNever, Range::Between, 0, 1, kGc1},
    {76, Type::Text, 0, kLevelNever, Range::Any, 0, 0, 0},
    {77, Type::Text, 0, kLevelNever, Range::Any, 0, 0, 0},
    {119, Type::Int, 0, 50, Range::Between, kHueMin, kHueMax, kOn},
    {120, Type::Int, 0, 50, Range::Any, 0, 0, 0},
    {138, Type::Int, 1, 50, Range::AtLeast, 0, 0, kOn},
    {139, Type::Int, 0, 50, Range::AtLeast, 0, 0, kOn},
    {140, Type::Int, 0, 50, Range::AtLeast, 0, 0, kOn},
    {141, Type::Int, kFix1, 50, Range::Between, 0, 155038, kOn},
    {142, Type::Int, 0, 50, Range::Between, -32768, 32505, kOn},
    {143, Type::Int, kFix1, 50, Range::Between, 0, 131845, kOn},
    {144, Type::Int, kFix1, 50, Range::Between, 0, 186050, kOn},
    {145, Type::Int, 0, 50, Range::Between, kHueMin, kHueMax, kOn},
    {146, Type::Int, 0, 50, Range::AtLeast, 0, 0, kOff | kPrg},
    {147, Type::Int, 0, 50, Range::AtLeast, 0, 0, kOn},
    {148, Type::Int, 255, 50, Range::AtLeast, 0, 0, kOn},
    {149, Type::Int, 0, 50, Range::AtLeast, 0, 0, kOch},
    {150, Type::Int, 0, 50, Range::Between, 0, 10, kOch | kGc6},
    {151, Type::Int, 0, 50, Range::Between, 0, 10, kOch},
    {152, Type::Int, 0, 50, Range::AtLeast, 0, 0, kOch},
    {153, Type::Int, 0, 50, Range::AtLeast, 0, 0, kOch},
    {154, Type::Int, 0, 50, Range::Between, 0, 10, kOch | kGc6},
    {155, Type::Int, 0, 50, Range::Between, 0, 10, kOch},
    {156, Type::Int, 0, 50, Range::Any, 0, 0, kOch},
    {157, Type::Int, 0, 50, Range::Any, 0, 0, kOch},
    {158, Type::Int, 0, 50, Range::Between, 0, 1, kOch | kGc6},
    {159, Type::Int, 0, 50, Range::Between, 0, 10, kOch},
    {160, Type::Int, 0, 50, Range::Between, 0, 10, kOch},
    {161, Type::Int, 0, 50, Range::AtLeast, 0, 0, 0},
    {166, Type::Int, 4, 50, Range::AtLeast, 0, 0, kOn},
    {167, Type::Int, 1, 50, Range::AtLeast, 0, 0, kOn},
    {168, Type::Int, 0, 50, Range::AtLeast, 0, 0, kOn},
    {169, Type::Int, 0, 50, Range::AtLeast, 0, 0, kOn},
    {170, Type::Int, 0, 50, Range::AtLeast, 0, 0, kOn},
};

// Built at compile time, so an id outside the array in kDefs stops the build. Ids without an entry
// stay null, which is how Supported recognises them; for a duplicate id the later entry would win.
struct Index {
  const Def* byId[kParamIds] = {};
  constexpr Index() {
    for (const Def& d : kDefs) byId[d.id] = &d;
  }
};
constexpr Index kIndex;

// Ids with a recomputation rule (the others are never changed by the walk).
bool HasRule(std::int32_t id) {
  // Must list the same ids as the switch in ComputeParameter, which returns early when this is
  // false. A rule added only there would never run.
  switch (id) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 32:
    case 34:
    case 36:
    case 37:
    case 40:
    case 43:
    case 44:
    case 59:
    case 60:
    case 61:
    case 62:
    case 63:
    case 64:
    case 145: return true;
    default: return false;
  }
}

std::int32_t ClampToInt(double v) {
  // Written as a negated comparison so that NaN also ends here; converting NaN or an out-of-range
  // double to an integer is undefined.
  if (!(v > std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (v >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}
std::int32_t ClampNonNegative(std::int64_t v) {
  if (v < 0) return 0;
  return v > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                      : static_cast<std::int32_t>(v);
}

// Float settings share the integer slots as raw bits. memcpy does this without breaking the
// aliasing rules.
std::int32_t FloatBits(float f) {
  std::int32_t v;
  std::memcpy(&v, &f, 4);
  return v;
}

}  // namespace

CQuentaParamide::CQuentaParamide(Variant variant, std::uint32_t boardType)
    : variant_(variant),
      columns_(variant == Variant::Server ? 16 : 32),
      boardBits_(variant == Variant::Server ? boardType & 6u : 0u) {
  // columns_ must already be set, since it sizes the text tables. A virtual call from a
  // constructor runs this class's version, even when a derived class overrides it.
  SetDefaults();
}

bool CQuentaParamide::Supported(std::int32_t id) const {
  // The bounds test has to come before the table lookup. Setters, getters and Recompute all rely
  // on this check.
  if (id < 0 || id >= kParamIds || !kIndex.byId[id]) return false;
  if (variant_ == Variant::Server && (id == SK_PARAM_HueRegister || id == SK_PARAM_Reserved120)) return false;
  return true;
}

std::int32_t CQuentaParamide::Level(std::int32_t id) const {
  return Supported(id) ? kIndex.byId[id]->level : kLevelNever;
}

bool CQuentaParamide::SetDefaults() {
  // Stores directly, without range checks, recomputation or change flags; a caller that resets a
  // live object must raise the flags itself if the device is to be updated.
  for (const Def& d : kDefs) {
    if (d.type == Type::Float) StoreFloat(d.id, static_cast<float>(d.def));
    else Store(d.id, static_cast<std::int32_t>(d.def));
  }
  const std::size_t size = static_cast<std::size_t>(kIoLines * columns_);
  control_.assign(size, 'X');
  config_.assign(size, 'X');
  return true;
}

float CQuentaParamide::FloatValue(std::int32_t id) const {
  float f;
  std::memcpy(&f, &values_[static_cast<std::size_t>(id)], 4);
  return f;
}
void CQuentaParamide::StoreFloat(std::int32_t id, float v) { Store(id, FloatBits(v)); }

char CQuentaParamide::IoChar(std::int32_t id, int row, int column) const {
  // Positions outside the table read as 'X', the class for an unused line. EncodeIoSequence
  // depends on this when a board has 20 line positions but the Server table only 16 columns.
  if (row < 0 || row >= kIoLines || column < 0 || column >= columns_) return 'X';
  return Text(id)[static_cast<std::size_t>(row * columns_ + column)];
}

bool CQuentaParamide::L525() const {
  const std::int32_t s = Value(SK_PARAM_Standard);
  return s == 1 || s == 3;
}

bool CQuentaParamide::SetPyrameter(std::int32_t id, std::int32_t value) {
  if (!Supported(id)) return false;
  const Def& d = *kIndex.byId[id];
  if (d.type != Type::Int && d.type != Type::SetOnly) return false;
  const std::int64_t v = value;
  // Every check precedes the store, so a refused value leaves the settings and flags untouched.
  switch (d.range) {
    case Range::Any: break;
    case Range::AtLeast:
      if (v < d.lo) return false;
      break;
    case Range::Positive:
      if (v <= 0) return false;
      break;
    case Range::Between:
      if (v < d.lo || v > d.hi) return false;
      break;
    case Range::UpToParam:
      // hi is an id here. Id 60 is bounded by the current value of id 3, so with the default 768 a
      // value of 800 is refused.
      if (v < 0 || v > Value(static_cast<std::int32_t>(d.hi))) return false;
      break;
  }
  Store(id, value);
  // Positive hues below 0x5A0000 are moved down by that amount: 0x10000 is stored as -0x590000.
  // Zero, negative values and 0x5A0000 itself are copied unchanged.
  if (id == SK_PARAM_VideoHue && Supported(SK_PARAM_HueRegister))
    Store(SK_PARAM_HueRegister, value > 0 && value < 0x5A0000 ? value - 0x5A0000 : value);
  if (d.marks & kOn) flags.online |= 1u;
  if (d.marks & kOff) flags.offline = true;
  if (d.marks & kPrg) flags.program = true;
  if (d.marks & kOch) flags.channelOffline = true;
  if (d.marks & kGc6) flags.grabber |= 6u;
  if (d.marks & kGc1) flags.grabber |= 1u;
  return Recompute(d.level);
}

bool CQuentaParamide::SetPyrameterFloat(std::int32_t id, float value) {
  if (!Supported(id) || kIndex.byId[id]->type != Type::Float) return false;
  // NaN needs its own test because value < 0 is false for it.
  if (std::isnan(value) || value < 0) return false;
  if (kIndex.byId[id]->range == Range::Positive && !(value > 0)) return false;
  StoreFloat(id, value);
  // Set without looking at the marks, which works because every Float entry in kDefs carries
  // exactly kOff and kPrg. A float with other marks would need the mark handling of SetPyrameter.
  flags.offline = true;
  flags.program = true;
  return Recompute(kIndex.byId[id]->level);
}

bool CQuentaParamide::SetPyrameterString(std::int32_t id, const char* text) {
  if ((id != SK_PARAM_DigitalIoControl && id != SK_PARAM_DigitalIoConfig) || !text || !*text) return false;
  std::vector<char>& table = Text(id);
  // Cleared first, so rows and columns the new text does not reach become 'X' instead of keeping
  // old characters. Null or empty text is refused before this and changes nothing.
  std::fill(table.begin(), table.end(), 'X');
  const bool config = id == SK_PARAM_DigitalIoConfig;
  std::uint32_t bits = 0;
  const char* p = text;
  for (int row = 0; row < kIoLines && *p; ++row) {
    for (int column = 0; *p;) {
      if (column == columns_) break;  // the next character starts the next row
      const char c = *p++;
      if (c == '\n') break;
      char stored = 'X';
      switch (c) {
        case '0':
        case '1': stored = c, bits |= 2; break;
        case 'N':
        case 'n': stored = 'N', bits |= 2; break;
        case 'P':
        case 'p': stored = 'P', bits |= 2; break;
        case 'R':
        case 'r': stored = 'R'; break;
        case 'O':
        case 'o':
          if (config) stored = 'O', bits |= 2;
          break;
        case 'I':
        case 'i':
          if (config) stored = 'I', bits |= 2;
          break;
        case 'T':
        case 't':
          if (config) stored = 'T', bits |= 6;
          break;
        default: break;
      }
      table[static_cast<std::size_t>(row * columns_ + column)] = stored;
      ++column;
    }
  }
  if (config) flags.grabber |= bits;
  else flags.online |= bits;
  return true;
}

bool CQuentaParamide::GetPyrameter(std::int32_t id, std::int32_t* value) const {
  if (!value || !Supported(id) || kIndex.byId[id]->type != Type::Int) return false;
  *value = Value(id);
  return true;
}

bool CQuentaParamide::GetPyrameterFloat(std::int32_t id, float* value) const {
  if (!value || !Supported(id) || kIndex.byId[id]->type != Type::Float) return false;
  *value = FloatValue(id);
  return true;
}

bool CQuentaParamide::GetPyrameterString(std::int32_t id, char* buffer, std::int32_t size) const {
  if ((id != SK_PARAM_DigitalIoControl && id != SK_PARAM_DigitalIoConfig) || !buffer) return false;
  const std::vector<char>& table = Text(id);
  std::int32_t n = 0;
  // A full text takes 64 * 33 = 2112 characters with 32 columns and 64 * 17 = 1088 with 16. A
  // smaller buffer is filled and the rest dropped, still with a true result, so the caller must
  // size it.
  for (int row = 0; row < kIoLines && n < size; ++row) {
    for (int column = 0; column < columns_ && n < size; ++column)
      buffer[n++] = table[static_cast<std::size_t>(row * columns_ + column)];
    if (n < size) buffer[n++] = '\n';
  }
  return true;
}

bool CQuentaParamide::Recompute(std::int32_t level) {
  // Ids at kLevelNever stop here, so setting them triggers no rules.
  if (level >= 256) return true;
  // Starts one level up, so the id just set and its peers keep their values. Setting id 3 (level
  // 30) reruns id 60 (level 35) but not id 61 (level 30). Within a level, ids run in ascending
  // order.
  for (std::int32_t l = level + 1; l <= 256; ++l)
    for (std::int32_t id = 0; id < kParamIds; ++id)
      if (Supported(id) && kIndex.byId[id]->level == l && !ComputeParameter(id)) return false;
  return true;
}

bool CQuentaParamide::ComputeParameter(std::int32_t id) {
  if (!Supported(id) || !HasRule(id)) return true;
  const bool l525 = L525();
  const std::int32_t fieldMode = Value(SK_PARAM_FieldMode), r14 = Value(SK_PARAM_Reserved14);
  switch (id) {
    case 2: {
      // A zero line length (only reachable through a zero line period)
      // leaves the scale as it is rather than dividing by it.
      const std::int32_t p44 = Value(SK_PARAM_LinePixels);
      // With the 1135 reference, 944 line pixels give floor(1135 / 944 * 65536) = 78795, a scale
      // of about 1.2.
      if (p44 > 0) Store(id, ClampToInt(std::floor((l525 ? 910.0 : 1135.0) / p44 * 65536.0)));
      break;
    }
    case 3: Store(id, l525 ? 640 : 768); break;
    case 4: Store(id, l525 ? 123 : 155); break;
    case 5: Store(id, kFix1); break;
    case 6: Store(id, l525 ? 480 : 576); break;
    case 7: Store(id, l525 ? 24 : 32); break;
    case 32: {
      const std::int32_t p63 = Value(SK_PARAM_ImageSizeY);
      // Field mode 2 splits the height between the fields, 576 giving 288 each. In mode 1 the
      // ImageSizeY rule has already halved it, so both fields take it whole. A nonzero Reserved14
      // gives the first field everything and the second 0.
      Store(id, (r14 != 0 || fieldMode != 2) ? p63 : p63 >> 1);
      break;
    }
    case 34: {
      const std::int32_t p63 = Value(SK_PARAM_ImageSizeY);
      Store(id, r14 != 0 ? 0 : (fieldMode == 2 ? p63 >> 1 : p63));
      break;
    }
    case 36: StoreFloat(id, l525 ? 63.556e-6f : 64e-6f); break;
    case 37: {
      const std::int32_t s = Value(SK_PARAM_Sampling);
      // The default choice for the standard; Sampling values 1 to 3 replace it below and any other
      // value keeps it.
      float clock = l525 ? 12272700.0f : 14750000.0f;
      if (s == 1) clock = l525 ? 10070000.0f : 10000000.0f;
      if (s == 2) clock = 13500000.0f;
      if (s == 3) clock = l525 ? 14318200.0f : 14187500.0f;
      StoreFloat(id, clock);
      break;
    }
    case 40: {
      const float p37 = FloatValue(SK_PARAM_PixelClock);
      if (p37 > 0) StoreFloat(id, 1.0f / p37);
      break;
    }
    case 43: Store(id, l525 ? 525 : 625); break;
    case 44: {
      const float p40 = FloatValue(SK_PARAM_PixelPeriod);
      // Adding 0.5 before the floor rounds to the nearest pixel, so a period just under a whole
      // count is not cut down: 64e-6 s at 14.75 MHz gives 944.
      if (p40 > 0) Store(id, ClampToInt(std::floor(FloatValue(SK_PARAM_LinePeriod) / p40 + 0.5f)));
      break;
    }
    case 59:
    case 62: Store(id, kFix1); break;
    case 61:
    case 64: Store(id, 0); break;
    case 60: {
      // Scales are kept positive by the setter; a window larger than the
      // picture clamps the size at 0 instead of going negative.
      const std::int64_t scale = Value(SK_PARAM_ImageScaleX);
      // Multiplying before dividing keeps the fraction of the scale. Size 768 at scale 0x20000
      // with offset 100 gives 384 - 100 = 284.
      if (scale > 0)
        Store(id, ClampNonNegative(std::int64_t{Value(SK_PARAM_QntTmgSizeX)} * 65536 / scale -
                                   Value(SK_PARAM_ImageOffsetX)));
      break;
    }
    case 63: {
      const std::int64_t scale = Value(SK_PARAM_ImageScaleY);
      if (scale > 0) {
        std::int32_t v =
            ClampNonNegative(std::int64_t{Value(SK_PARAM_QntTmgSizeY)} * 65536 / scale - Value(SK_PARAM_ImageOffsetY));
        if (r14 == 0 && fieldMode == 1) v >>= 1;
        Store(id, v);
      }
      break;
    }
    case 145:
      // 525-line standards force the value to 0; for the others the stored setting is kept.
      if (l525) Store(id, 0);
      break;
    default: break;
  }
  return true;
}

// ---- the digital I/O lines ----

std::vector<int> IoLineBits(std::uint32_t boardType) {
  // Element i is the bit number driven by text column i. Type 8 runs from bit 23 down to 11, and
  // the last branch from 31 down to 12.
  std::vector<int> bits;
  if (boardType == 1 || boardType == 2 || boardType == 64) {
    bits = {0, 1, 2, 3};
  } else if (boardType == 4) {
    bits = OnlineIoLineBits();
  } else if (boardType == 8) {
    for (int i = 0; i < 13; ++i) bits.push_back(23 - i);
  } else {
    for (int i = 0; i < 20; ++i) bits.push_back(31 - i);
  }
  return bits;
}

const std::vector<int>& OnlineIoLineBits() {
  static const std::vector<int> bits = {0, 1, 2, 3, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  return bits;
}

IoSequence EncodeIoSequence(const CQuentaParamide& params, std::int32_t id, const std::vector<int>& bits,
                            bool configuration) {
  IoSequence seq;
  int e = 0;
  // k walks the text rows and e the output entries. They part after a pulse row, which fills two
  // entries, so a text of 64 pulse rows is encoded only up to row 32.
  for (int k = 0; k < kIoLines && e < kIoLines; ++k) {
    bool pulse = false;
    for (std::size_t i = 0; i < bits.size(); ++i) {
      const std::uint32_t b = 1u << bits[i];
      IoSequenceEntry& en = seq.entries[e];
      // Each line starts out as cared for, and the cases that do not use it take the bit away
      // again. R keeps it and only adds the read bit.
      en.care |= b;
      const char c = params.IoChar(id, k, static_cast<int>(i));
      const bool room = e + 1 < kIoLines;
      switch (c) {
        case '0':
          en.reset |= b, seq.length = static_cast<std::uint32_t>(k + 1);
          if (configuration) seq.outputEnableSet |= b;
          break;
        case '1':
          en.set |= b, seq.length = static_cast<std::uint32_t>(k + 1);
          if (configuration) seq.outputEnableSet |= b;
          break;
        case 'N':
        case 'P':
          // A pulse in the last entry has no place for its second half, so it is dropped whole
          // instead of leaving the line stuck at the first level.
          if (!room) {
            en.care &= ~b;
            break;
          }
          // N drives the line low and then high, P high and then low. Only pulsing lines get a
          // care bit in the second entry, so the other lines of the row are not touched there.
          if (c == 'N') {
            en.reset |= b;
            seq.entries[e + 1].care |= b, seq.entries[e + 1].set |= b;
          } else {
            en.set |= b;
            seq.entries[e + 1].care |= b, seq.entries[e + 1].reset |= b;
          }
          seq.length = static_cast<std::uint32_t>(k + 1);
          pulse = true;
          break;
        case 'R': en.read |= b; break;
        case 'O':
        case 'I':
        case 'T':
          if (configuration && k == 0) {
            (c == 'O' ? seq.outputEnableSet : seq.outputEnableReset) |= b;
          } else {
            en.care &= ~b;
          }
          break;
        default: en.care &= ~b; break;
      }
    }
    e += pulse ? 2 : 1;
  }
  return seq;
}

}  // namespace lumarix::polycap
