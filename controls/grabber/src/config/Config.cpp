/*
 * Answers dispatch calls about the boards a Polycap driver reports, and persists nothing but a
 * version number. The constructor fills the dispatch map with handlers, and Construct binds the
 * driver they need. Handlers that return board data read a fresh board table and pick one record
 * from it. Board-level settings go through GetParam and SetParam, in many cases after a check that
 * the board is a Max type. Watchdog and serial line operations may also need a driver channel on
 * the board, which is created on first use, kept in channels_ and deleted by the destructor before
 * the driver is unbound.
 */
#include "config/Config.h"

#include <cstring>

namespace lumarix::grabber {

using namespace lumarix::com;

namespace {
constexpr const char* kReadText = "Error: Could not get board info. Polycap operation failed.";
constexpr const char* kIndexText = "Error: Invalid Index value.";
constexpr const char* kMaxText =
    "Error: Invalid board type or invalid index. Notes: this property is available only on Quenta Max boards.";
constexpr const char* kSerialText = "Error: Cannot enable Serial Line operation.";
// Result of the handlers declared void, which must still return a Variant.
Variant Nothing() { return Variant(); }
}  // namespace

// Only registers handlers; no driver call happens here, so the map can be built before Construct
// binds the driver.
Config::Config() { BuildMap(); }

HRESULT Config::Construct() {
  // Set before the bind and whatever its result, so the destructor calls UnbindPolycapDriver
  // whenever Construct has run.
  bound_ = true;
  return BindPolycapDriver();
}

Config::~Config() {
  // Channels go first because deleting them needs the driver still bound; the unbind below must
  // stay last.
  if (DriverBound())
    for (auto& c : channels_)
      if (c) {
        Driver().ChannelDelete(c);
        c = 0;
      }
  if (bound_) UnbindPolycapDriver();
}

// The result is an untyped pointer, so each cast has to select the base that matches the requested
// interface: the bases sit at different addresses within the object. An unknown id gives null.
void* Config::QueryExtra(const IID& iid) {
  if (iid == kConfigInterfaceId) return static_cast<IDispatch*>(this);
  if (iid == kDesignViewId) return static_cast<IDesignView*>(this);
  if (iid == IID_IPersistStreamInit) return static_cast<IPersistStreamInit*>(this);
  if (iid == IID_IPersistStorage) return static_cast<IPersistStorage*>(this);
  return nullptr;
}

namespace {
// Both the version written by Save and the highest one that loading accepts.
constexpr std::uint32_t kStreamVersion = 0x300;
std::vector<std::uint8_t> VersionBytes() {
  std::vector<std::uint8_t> b(4);
  // Lowest byte first, whatever the byte order of the machine: 0x300 becomes 00 03 00 00.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(kStreamVersion >> (8 * i));
  return b;
}
}  // namespace

// Accepts any version from 0 to 0x300 and ignores bytes after the first four. Null or short data
// is refused, which also covers the empty vector a storage load may pass in.
bool ParseConfigSettings(const std::uint8_t* data, std::size_t size) {
  if (!data || size < 4) return false;
  const std::uint32_t version = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                                static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
  return version <= kStreamVersion;
}

HRESULT Config::Save(Stream* stream, bool) {
  if (!stream) return E_POINTER;
  const auto bytes = VersionBytes();
  stream->Write(bytes.data(), bytes.size());
  return S_OK;
}

HRESULT Config::Load(Stream* stream) {
  if (!stream) return E_POINTER;
  std::uint8_t bytes[4] = {};
  // Remembered so that a short read or a newer version leaves the stream where the caller had it.
  const std::size_t at = stream->Position();
  if (stream->Read(bytes, 4) && ParseConfigSettings(bytes, 4)) return S_OK;
  stream->Seek(at);
  return E_FAIL;
}

HRESULT Config::Save(Storage* storage, bool) { return SaveContents(storage, VersionBytes()); }

HRESULT Config::Load(Storage* storage) {
  std::vector<std::uint8_t> bytes;
  if (HRESULT hr = LoadContents(storage, &bytes); Failed(hr)) return hr;
  return ParseConfigSettings(bytes.data(), bytes.size()) ? S_OK : E_FAIL;
}

// Takes a new snapshot of the board table on each call; nothing is cached. With no driver bound,
// ok stays false and count 0, so callers need only test ok.
Config::Boards Config::ReadBoards() const {
  Boards b;
  if (!DriverBound()) return b;
  // words has room for ten records, so a count outside 0 to 10 is treated as a failed read, like a
  // negative status.
  b.ok = Driver().SystemGetBoardInfo(b.words, 10, &b.count) >= 0 && b.count >= 0 && b.count <= 10;
  if (!b.ok) b.count = 0;
  return b;
}

// The returned pointer points into b, so the caller must keep its Boards alive while using it.
// Both checks depend on ReportError not returning; otherwise the last line would index past the
// valid records.
const std::int32_t* Config::Record(const Boards& b, std::int32_t index, const char* readText,
                                   const char* indexText) const {
  if (!b.ok) ReportError(readText);
  if (index < 0 || index >= b.count) ReportError(indexText);
  return b.Record(index);
}

// Word 0 of a record is the raw board type; 16 and 32 are the Max types, which the BoardType
// property reports as 5 and 6. A failed read or a bad index counts as not Max.
bool Config::IsMaxBoard(std::int32_t index) const {
  const Boards b = ReadBoards();
  if (!b.ok || index < 0 || index >= b.count) return false;
  const std::int32_t type = b.Record(index)[0];
  return type == 16 || type == 32;
}

// A failed board read, an index out of range and a board of another type all end in the same error
// text. Passing this check also means the driver is bound, which EnsureBoardChannel relies on.
void Config::RequireMax(std::int32_t index) const {
  if (!IsMaxBoard(index)) ReportError(kMaxText);
}

// Creates at most one channel per board and reuses it until the destructor runs. Callers use
// RequireMax first, since the driver is called here without a DriverBound test.
bool Config::EnsureBoardChannel(std::int32_t index) {
  // Matches the ten slots of channels_.
  if (index < 0 || index > 9) return false;
  // Zero marks an empty slot, which is why a created channel must be greater than zero to be
  // stored.
  if (channels_[index]) return true;
  // Board 2, for example, is addressed as "#2".
  const std::string designator = "#" + std::to_string(index);
  const std::int32_t c = Driver().ChannelCreate(nullptr, designator.c_str(), 0);
  if (c <= 0) return false;
  channels_[index] = static_cast<std::uint32_t>(c);
  return true;
}

// An unbound driver and a negative driver status raise the same caller-supplied text. The index is
// not checked here; that is left to the caller or the driver.
std::int32_t Config::GetParam(std::int32_t index, std::int32_t id, const char* text) const {
  std::int32_t v = 0;
  if (!DriverBound() || Driver().SystemGetBoardParam(index, id, &v) < 0) ReportError(text);
  return v;
}

void Config::SetParam(std::int32_t index, std::int32_t id, std::int32_t value, const char* text) const {
  if (!DriverBound() || Driver().SystemSetBoardParam(index, id, value) < 0) ReportError(text);
}

// The handlers capture this and run long after this function has returned, so whatever else they
// capture must be held by value or have static lifetime.
void Config::BuildMap() {
  const std::vector<ParamDecl> index = {{"long", "Index"}};
  map_.Prop(
      "BoardCount", 1, "long",
      [this](Args&) {
        const Boards b = ReadBoards();
        // Zero boards is a valid answer; only a failed read is an error.
        if (!b.ok) ReportError(kReadText);
        return Variant::I4(b.count);
      },
      nullptr);
  map_.IndexedProp(
      "BoardName", 2, "BSTR", index,
      [this](Args& a) {
        const Boards b = ReadBoards();
        const std::int32_t* r = Record(b, a.I4(0), kReadText, kIndexText);
        // The name fills words 2 to 5 of the record, 16 bytes that may have no terminator. The
        // 17th byte stays zero and ends the string.
        char name[17] = {};
        std::memcpy(name, r + 2, 16);
        return Variant::Str(name);
      },
      nullptr);
  // Makes a getter for one word of the board record. The offset is captured by value because it is
  // gone once word returns.
  auto word = [this](int offset) {
    return [this, offset](Args& a) {
      const Boards b = ReadBoards();
      return Variant::I4(Record(b, a.I4(0), kReadText, kIndexText)[offset]);
    };
  };
  map_.IndexedProp("SerialNumber", 3, "long", index, word(1), nullptr);
  map_.IndexedProp(
      "BoardType", 4, "enumBoardType", index,
      [this](Args& a) {
        const Boards b = ReadBoards();
        const std::int32_t* r = Record(b, a.I4(0),
                                       "Error: Communication with the Polycap driver failed. Check if the board or the "
                                       "device drivers were properly installed.",
                                       "Error: No device compatible with Polycap for Quenta was found in the "
                                       "computer. Check if the board or the device drivers were properly installed.");
        // Maps the driver's type codes to the enumeration: 16 gives 5, for example. Any code not
        // listed, 8 included, gives 4.
        switch (r[0]) {
          case 1: return Variant::I4(1);
          case 2: return Variant::I4(2);
          case 4: return Variant::I4(3);
          case 16: return Variant::I4(5);
          case 32: return Variant::I4(6);
          default: return Variant::I4(4);
        }
      },
      nullptr);
  map_.Fn("SetBoardName", 5, "void", {{"long", "Index"}, {"BSTR", "BoardName"}}, [this](Args& a) {
    const std::string name = a.Text(1);
    const Boards b = ReadBoards();
    // The record itself is not needed; the call stops a bad index or an unbound driver before
    // Driver() is used below.
    Record(b, a.I4(0), kReadText, kIndexText);
    const std::int32_t r = Driver().SystemSetBoardName(static_cast<std::uint32_t>(a.I4(0)), name.c_str());
    if (r < 0) ReportError(Format("Error (%d): Cannot set board's Name: the operation was unsuccessful.", r));
    return Nothing();
  });
  map_.IndexedProp("PciPosition", 8, "long", index, word(6), nullptr);
  map_.IndexedProp("SourceCount", 9, "long", index, word(8), nullptr);
  map_.IndexedProp(
      "WatchDogSetting", 10, "enumWatchDogSetting", index,
      [this](Args& a) {
        RequireMax(a.I4(0));
        // Inverse of the table in the setter: 8, 2 and 4 read back as 1, 2 and 3, and anything
        // else as 0.
        switch (GetParam(a.I4(0), SK_BOARD_PARAM_WatchDog,
                         "Error: Could not get WatchDog Setting. Polycap operation failed.")) {
          case 8: return Variant::I4(1);
          case 2: return Variant::I4(2);
          case 4: return Variant::I4(3);
          default: return Variant::I4(0);
        }
      },
      [this](Args& a, const Variant& v) {
        const std::int32_t board = a.I4(0), setting = ToI4(v);
        RequireMax(board);
        // Setting 1 is written as 8, 2 as 2 and 3 as 4; any other setting becomes 0.
        const std::int32_t value = setting == 1 ? 8 : setting == 2 ? 2 : setting == 3 ? 4 : 0;
        // A channel is required only for a nonzero value, so writing 0 works without creating one.
        if (value && !EnsureBoardChannel(board)) ReportError("Error: Cannot enable WatchDog operation.");
        SetParam(board, SK_BOARD_PARAM_WatchDog, value,
                 "Error: Could not set WatchDog Setting. Polycap operation failed.");
      });
  map_.Fn("ResetWatchDogTimer", 11, "void", index, [this](Args& a) {
    RequireMax(a.I4(0));
    // Writes 1 to the same parameter that holds the setting. The setter never writes 1, only 0, 2,
    // 4 or 8, so the two uses stay distinct.
    SetParam(a.I4(0), SK_BOARD_PARAM_WatchDog, 1, "Error: Could not reset WatchDog timer. Polycap operation failed.");
    return Nothing();
  });
  map_.IndexedProp(
      "SerialLineSettings", 12, "long", index,
      [this](Args& a) {
        RequireMax(a.I4(0));
        return Variant::I4(GetParam(a.I4(0), SK_BOARD_PARAM_SerialSettings,
                                    "Error: Could not get Serial Line Settings. Polycap operation failed."));
      },
      [this](Args& a, const Variant& v) {
        const std::int32_t board = a.I4(0), value = ToI4(v);
        RequireMax(board);
        // The low seven bits must be zero: 0x80 passes, 0x81 is refused before any channel is
        // created.
        if (value & 0x7F) ReportError("Error: Invalid parameter value.");
        if (!EnsureBoardChannel(board)) ReportError(kSerialText);
        SetParam(board, SK_BOARD_PARAM_SerialSettings, value,
                 "Error: Could not set Serial Line Settings. Polycap operation failed.");
      });
  map_.Fn("SerialLineGetChar", 13, "void", {{"long", "Index"}, {"VARIANT*", "pData"}}, [this](Args& a) {
    RequireMax(a.I4(0));
    if (!EnsureBoardChannel(a.I4(0))) ReportError(kSerialText);
    a.Out(1) = Variant::I4(GetParam(a.I4(0), SK_BOARD_PARAM_SerialChar,
                                    "Error: Could not get Serial Line character. Polycap operation failed."));
    return Nothing();
  });
  map_.Fn("SerialLinePutChar", 14, "void", {{"long", "Index"}, {"VARIANT", "Data"}}, [this](Args& a) {
    RequireMax(a.I4(0));
    if (!EnsureBoardChannel(a.I4(0))) ReportError(kSerialText);
    const Variant d = Deref(a[1]);
    std::int32_t byte = 0;
    switch (d.vt) {
      // Integers are cut to their low byte, so 0x141 sends 0x41.
      case VT_I2: byte = d.iVal & 0xFF; break;
      case VT_I4: byte = d.lVal & 0xFF; break;
      case VT_UI1: byte = d.bVal; break;
      case VT_BSTR: {
        const std::string text = ToNarrow(d.bstrVal);
        // Without a first character there is nothing to send, so empty text is refused like a
        // wrong type.
        if (text.empty()) ReportError("Error: Argument Data has an invalid type.\n");
        // Only the first character is sent. The unsigned cast keeps characters above 127 from
        // turning negative.
        byte = static_cast<std::uint8_t>(text[0]);
        break;
      }
      default: ReportError("Error: Argument Data has an invalid type.\n");
    }
    SetParam(a.I4(0), SK_BOARD_PARAM_SerialChar, byte,
             "Error: Could not put Serial Line character. Polycap operation failed.");
    return Nothing();
  });

  // Max-only parameters: get, put and an optional value check on the get.
  struct MaxParam {
    const char* name;
    DISPID id;
    std::int32_t param;
    const char* getText;
    const char* putText;
    std::int32_t high;  // -1: any value
    // May be null only where high is -1, since the getter reports it for values outside 0 to high.
    const char* badValue;
    const char* type;
  };
  // Static because the handlers keep references to the rows after BuildMap has returned.
  static const MaxParam kMax[] = {
      {"BootTimeout", 15, SK_BOARD_PARAM_BootTimeout, "Error: Could not get BootTimeout. Polycap operation failed.",
       "Error: Could not set BootTimeout. Polycap operation failed.", -1, nullptr, "long"},
      {"ApplicationTimeout", 16, SK_BOARD_PARAM_ApplicationTimeout,
       "Error: Could not get ApplicationTimeout. Polycap operation failed.",
       "Error: Could not set ApplicationTimeout. Polycap operation failed.", -1, nullptr, "long"},
      {"WatchDogConfig", 17, SK_BOARD_PARAM_WatchDogConfig,
       "Error: Could not get WatchDogConfig. Polycap operation failed.",
       "Error: Could not set WatchDogConfig. Polycap operation failed.", 2, "Error : WatchDogConfig : invalid value.",
       "enumWatchDogConfig"},
      {"AlarmConfig", 22, SK_BOARD_PARAM_AlarmConfig, "Error: Could not get AlarmConfig. Polycap operation failed.",
       "Error: Could not set AlarmConfig. Polycap operation failed.", 2, "Error : AlarmConfig : invalid value.",
       "enumAlarmConfig"},
      {"AlarmTimeout", 26, SK_BOARD_PARAM_AlarmTimeout, "Error: Could not get AlarmTimeout. Polycap operation failed.",
       "Error: Could not set AlarmTimeout. Polycap operation failed.", -1, nullptr, "long"},
  };
  for (const MaxParam& m : kMax) {
    map_.IndexedProp(
        m.name, m.id, m.type, index,
        [this, &m](Args& a) {
          RequireMax(a.I4(0));
          const std::int32_t v = GetParam(a.I4(0), m.param, m.getText);
          // The range is checked on reading only; the setter below passes its value to the driver
          // as given.
          if (m.high >= 0 && (v < 0 || v > m.high)) ReportError(m.badValue);
          return Variant::I4(v);
        },
        [this, &m](Args& a, const Variant& v) {
          RequireMax(a.I4(0));
          SetParam(a.I4(0), m.param, ToI4(v), m.putText);
        });
  }

  // I/O lines: base + line value, no board-type check.
  struct IoParam {
    const char* name;
    DISPID id;
    std::int32_t base;
    const char* line;
    const char* lineType;
    const char* type;
    const char* getText;
    const char* putText;  // null: read-only
    // Inclusive range accepted on reading; where both are 1, any other value is an error.
    std::int32_t low, high;
    const char* badValue;
  };
  // Static for the same reason as kMax: the handlers refer to its rows.
  static const IoParam kIo[] = {
      {"OutputState", 18, 1536, "outputname", "enumOutputIndex", "enumOutputState",
       "Error: Could not get OutputState. Polycap operation failed.",
       "Error: Could not set OutputState. Polycap operation failed.", 0, 4, "Error : OutputState : invalid value."},
      {"InputState", 19, 1280, "inputname", "enumInputIndex", "enumInputState",
       "Error: Could not get InputState. Polycap operation failed.", nullptr, 0, 4,
       "Error : InputState : invalid value."},
      {"InputConfig", 20, 256, "inputname", "enumInputIndex", "enumInputConfig",
       "Error: Could not get InputConfig. Polycap operation failed.",
       "Error: Could not set InputConfig. Polycap operation failed.", 1, 1, "Error : InputConfig : invalid value."},
      {"OutputConfig", 21, 512, "outputname", "enumOutputIndex", "enumOutputConfig",
       "Error: Could not get OutputConfig. Polycap operation failed.",
       "Error: Could not set OutputConfig. Polycap operation failed.", 1, 3, "Error : OutputConfig : invalid value."},
      {"OuputFunction", 23, 1024, "outputname", "enumOutputIndex", "enumOutputFunction",
       "Error: Could not get OutputFunction. Polycap operation failed.", nullptr, 1, 3,
       "Error : OutputFunction : invalid value."},
      {"InputFunction", 24, 768, "inputname", "enumInputIndex", "enumInputFunction",
       "Error: Could not get InputFunction. Polycap operation failed.", nullptr, 1, 1,
       "Error : InputFunction : invalid value."},
  };
  for (const IoParam& p : kIo) {
    // Stays empty for rows without a putText, which registers the property with no setter.
    Setter put;
    if (p.putText)
      put = [this, &p](Args& a, const Variant& v) {
        const std::int32_t value = ToI4(v);
        // Id 18 is OutputState. Its values 2 to 4 can be read but not written; other values go on
        // to the driver.
        if (p.id == 18 && value >= 2 && value <= 4)
          ReportError(
              "Error: Could not set OutputState. Invalid value:\n values on SET must be yOutputStateLOW, "
              "yOutputStateHIGH or yOutputStateTOGGLE");
        SetParam(a.I4(0), p.base + a.I4(1), value, p.putText);
      };
    map_.IndexedProp(
        p.name, p.id, p.type, {{"long", "Index"}, {p.lineType, p.line}},
        [this, &p](Args& a) {
          const std::int32_t v = GetParam(a.I4(0), p.base + a.I4(1), p.getText);
          if (v < p.low || v > p.high) ReportError(p.badValue);
          return Variant::I4(v);
        },
        put);
  }
  map_.IndexedProp(
      "ModuleCheck", 25, "long", {{"long", "Index"}, {"enumModuleCheck", "ModuleName"}},
      [this](Args& a) {
        const std::int32_t module = a.I4(1);
        // Checked before the sum so that only parameter ids 1792 to 1796 are requested.
        if (module < 0 || module > 4) ReportError("Error : ModuleCheck : invalid ModuleName.");
        return Variant::I4(
            GetParam(a.I4(0), 1792 + module, "Error: Could not get ModuleCheck. Polycap operation failed."));
      },
      nullptr);
}

}  // namespace lumarix::grabber
