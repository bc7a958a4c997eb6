// Display settings stream fuzz target: the bytes are a persisted stream of
// the display control; a refused one leaves the control's setting alone.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "YDisplay.h"

using namespace lumarix::com;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static lumarix::display::IDisplayView* view = [] {
    IClassFactory* factory = nullptr;
    DllGetClassObject(lumarix::display::kDisplayClassId, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    void* p = nullptr;
    factory->CreateInstance(nullptr, lumarix::display::kDisplayViewId, &p);
    return static_cast<lumarix::display::IDisplayView*>(p);
  }();
  std::vector<std::uint8_t> before, after;
  view->Save(before);
  if (Failed(view->Load(std::vector<std::uint8_t>(data, data + size)))) {
    view->Save(after);
    if (after != before) std::abort();
  }
  return 0;
}
