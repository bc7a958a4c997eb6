// Invoke fuzz target: the bytes are a list of calls on one control of each
// working class of the automation module, by member and with arguments of
// any variant type (numbers, texts, by-reference slots, other controls,
// null objects, handles a previous call returned and stale forms of them).
// A call may fail with the module's errors; it must never crash.
//
// Input, repeated: control byte, member byte, kind byte (0 method, 1 get,
// 2 put), count byte (below 192: the member's own count, else count % 26),
// then per argument a type byte and its value:
//   0 empty | 1 short below 64 (2 bytes) | 2 long below 64 (2 bytes)
//   3 float (4 bytes; finite ones below 100) | 4 double (8, likewise)
//   5 boolean (1) | 6 text (length byte, bytes) | 7 control (index byte,
//   255 = Nothing) | 8 by-reference long (2 bytes) | 9 extreme long (index
//   byte into a table: INT32_MIN, INT32_MAX, 0, -1 and their neighbours)
//   | 10 the last long a call returned | 11 that long with another
//   generation (a stale handle) | 12 extreme double (index byte: NaN,
//   infinities, huge, tiny, the int32 edges and just past them) | 13
//   extreme float or short (index byte; even: the like of the doubles as
//   floats, odd: INT16_MIN, INT16_MAX, 0, -1)
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "LumarixModule.h"
#include "MessageBox.h"
#include "Orva.h"
#include "module/Control.h"

using namespace lumarix;
using namespace lumarix::com;

// An allocation the machine cannot give is the library's 1303, not a stop.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {
// Class numbers: two grey images, then one of each working class.
const int kClasses[] = {2,  2,  5,  3,  9,  10, 12, 16, 17, 18, 19, 23, 25, 26, 27, 28,
                        30, 31, 36, 37, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50};
constexpr int kCount = sizeof kClasses / sizeof kClasses[0];

struct Reader {
  const std::uint8_t* p;
  std::size_t n;
  bool Empty() const { return n == 0; }
  std::uint8_t Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  template <class T>
  T Raw() {
    T v{};
    std::uint8_t b[sizeof(T)] = {};
    for (auto& x : b) x = Byte();
    std::memcpy(&v, b, sizeof v);
    return v;
  }
};

const std::int32_t kExtremeLongs[] = {INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 1, 0,     -1,     1,
                                      -65536,  4097,        65535,   65536,       32767, -32768, 1 << 30};
const double kExtremeReals[] = {std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::lowest(),
                                std::numeric_limits<double>::denorm_min(),
                                -0.0,
                                0.5,
                                -0.5,
                                1e10,
                                -1e10,
                                2147483647.0,
                                2147483648.0,
                                -2147483648.0,
                                -2147483649.0,
                                4294967296.0,
                                3.4028234663852886e38,
                                1e300};
const float kExtremeFloats[] = {std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::max(),
                                std::numeric_limits<float>::lowest(),
                                std::numeric_limits<float>::denorm_min(),
                                -0.0f,
                                0.5f,
                                2147483648.0f,
                                -2147483648.0f,
                                4294967296.0f,
                                1e10f};
const std::int16_t kExtremeShorts[] = {INT16_MIN, INT16_MAX, 0, -1};

template <class T, std::size_t N>
T Pick(const T (&table)[N], std::uint8_t b) {
  return table[b % N];
}

// Finite numbers stay small (sizes and counts from them stay cheap); NaN
// and infinities pass as they are.
template <class F>
F Moderate(F v) {
  return std::isfinite(v) ? std::fmod(v, F(100)) : v;
}

bool Setup() {
  platform::SetMessageHandler([](const char*, const char*, unsigned) { return 1; });
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = Setup();
  if (!ready) return 0;
  std::vector<ComPtr<IDispatch>> controls;
  for (int no : kClasses) {
    activex::Control* c = activex::CreateControl(no);
    if (!c) return 0;
    controls.emplace_back(c);
  }
  Reader in{data, size};
  std::int32_t lastLong = 0;
  for (int call = 0; call < 64 && !in.Empty(); ++call) {
    IDispatch* target = controls[in.Byte() % kCount].get();
    const auto& members = activex::ControlOf<activex::Control>(target)->Map().Members();
    const auto& member = members[in.Byte() % members.size()];
    const DISPID id = member.dispid;
    const std::uint8_t kind = in.Byte() % 3;
    const std::uint8_t count = in.Byte();
    const int argc = count < 192 ? static_cast<int>(member.params.size()) + (kind == 2) : count % 26;
    std::deque<Variant> slots;  // by-reference targets stay put
    std::vector<Variant> args;
    for (int i = 0; i < argc; ++i) {
      switch (in.Byte() % 14) {
        case 0: args.emplace_back(); break;
        case 1: args.push_back(Variant::I2(static_cast<std::int16_t>(in.Raw<std::int16_t>() % 64))); break;
        case 2: args.push_back(Variant::I4(in.Raw<std::int16_t>() % 64)); break;
        case 3: args.push_back(Variant::R4(Moderate(in.Raw<float>()))); break;
        case 4: args.push_back(Variant::R8(Moderate(in.Raw<double>()))); break;
        case 5: args.push_back(Variant::Bool(in.Byte() & 1)); break;
        case 6: {
          std::string text(in.Byte() % 32, 'a');
          for (auto& c : text) c = static_cast<char>(in.Byte());
          args.push_back(Variant::Str(text));
          break;
        }
        case 7: {
          const std::uint8_t k = in.Byte();
          args.push_back(Variant::Dispatch(k == 255 ? nullptr : controls[k % kCount].get()));
          break;
        }
        case 8:
          slots.push_back(Variant::I4(in.Raw<std::int16_t>() % 64));
          args.push_back(Variant::Ref(&slots.back()));
          break;
        case 9: args.push_back(Variant::I4(Pick(kExtremeLongs, in.Byte()))); break;
        case 10: args.push_back(Variant::I4(lastLong)); break;
        case 11: args.push_back(Variant::I4(static_cast<std::int32_t>(lastLong ^ 0x00010000))); break;
        case 12: args.push_back(Variant::R8(Pick(kExtremeReals, in.Byte()))); break;
        default: {
          const std::uint8_t b = in.Byte();
          if (b & 1) args.push_back(Variant::I2(Pick(kExtremeShorts, static_cast<std::uint8_t>(b >> 1))));
          else args.push_back(Variant::R4(Pick(kExtremeFloats, static_cast<std::uint8_t>(b >> 1))));
          break;
        }
      }
    }
    const std::uint16_t flags = kind == 0 ? DISPATCH_METHOD : kind == 1 ? DISPATCH_PROPERTYGET : DISPATCH_PROPERTYPUT;
    const CallResult r = InvokeById(target, id, flags, std::move(args));
    if (r.hr == S_OK && r.value.vt == VT_I4 && r.value.lVal) lastLong = r.value.lVal;
    YOk();
  }
  activex::SetExceptionsEnabled(true);
  YOk();
  return 0;
}
