// Grabber control fuzz target for the property-bag and storage loaders.
// The first byte picks: 0, the rest is a property set that fills a bag the
// camera reads its settings from (with the types of its defaults); 1, the
// rest is the configuration control's stream; otherwise the rest is the
// "Contents" of a storage holding a camera's settings. Accepted settings
// are complete, with the types asked for.
#include <cstdint>
#include <cstdlib>

#include "Persist.h"
#include "fuzz_bag.h"
#include "YQuentaACL.h"

using namespace lumarix::com;

namespace {
// The saved settings' types: the board identifier, three booleans, longs.
std::vector<Variant> Defaults() {
  std::vector<Variant> v(28, Variant::I4(0));
  v[0] = Variant::Str("#0");
  v[15] = v[16] = v[17] = Variant::Bool(true);
  return v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<std::uint8_t> rest(data + 1, data + size);
  if (data[0] == 0) {
    PropertyBag bag;
    if (!BagFromBytes(rest, &bag)) return 0;
    const std::vector<Variant> current = Defaults();
    std::vector<Variant> values;
    if (!lumarix::grabber::ReadCameraBag(&bag, current, &values)) return 0;
    if (values.size() != current.size()) std::abort();
    for (std::size_t i = 0; i < values.size(); ++i)
      if (values[i].vt != VT_EMPTY && values[i].vt != current[i].vt) std::abort();
  } else if (data[0] == 1) {
    lumarix::grabber::ParseConfigSettings(rest.data(), rest.size());
  } else {
    Storage storage;
    storage.Create("Contents")->Write(rest.data(), rest.size());
    std::vector<std::uint8_t> bytes;
    if (Failed(LoadContents(&storage, &bytes)) || bytes != rest) std::abort();
    std::vector<Variant> values;
    std::size_t used = 0;
    if (lumarix::grabber::ParseCameraSettings(bytes.data(), bytes.size(), &values, &used) &&
        (values.size() != 28 || used > bytes.size()))
      std::abort();
  }
  return 0;
}
