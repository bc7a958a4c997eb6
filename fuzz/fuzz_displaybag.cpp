// Display control fuzz target for the property-bag and storage loaders.
// The first byte picks: 0, the rest is a property set that fills the bag
// the display loads; otherwise the rest is the "Contents" of the storage it
// loads. A refused load leaves the display's setting alone.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Persist.h"
#include "fuzz_bag.h"
#include "YDisplay.h"

using namespace lumarix::com;

namespace {
template <class T>
T* Make(const IID& iid) {
  IClassFactory* factory = nullptr;
  DllGetClassObject(lumarix::display::kDisplayClassId, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  void* p = nullptr;
  factory->CreateInstance(nullptr, iid, &p);
  factory->Release();
  return static_cast<T*>(p);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto* view = Make<lumarix::display::IDisplayView>(lumarix::display::kDisplayViewId);
  if (size == 0) return 0;
  IUnknown* object = view;
  void* p = nullptr;
  std::vector<std::uint8_t> before, after;
  view->Save(before);
  HRESULT hr = S_OK;
  const std::vector<std::uint8_t> rest(data + 1, data + size);
  if (data[0] == 0) {
    PropertyBag bag;
    if (!BagFromBytes(rest, &bag)) return 0;
    object->QueryInterface(IID_IPersistPropertyBag, &p);
    auto* persist = static_cast<IPersistPropertyBag*>(p);
    hr = persist->Load(&bag);
    persist->Release();
  } else {
    Storage storage;
    storage.Create("Contents")->Write(rest.data(), rest.size());
    object->QueryInterface(IID_IPersistStorage, &p);
    auto* persist = static_cast<IPersistStorage*>(p);
    hr = persist->Load(&storage);
    persist->Release();
  }
  view->Save(after);
  if (Failed(hr) && after != before) std::abort();
  return 0;
}
