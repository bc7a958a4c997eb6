// Control stream fuzz target: the bytes are what a container hands a
// control to load its saved properties from (an image control with its
// font, and a stub). A refused load must leave the control as it was; an
// accepted one must save back a stream that loads again.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "LumarixModule.h"
#include "Orva.h"
#include "Persist.h"
#include "fuzz_controls.h"

using namespace lumarix;

namespace {
std::vector<std::uint8_t> Saved(com::IPersistStreamInit* p) {
  com::Stream s;
  if (p->Save(&s, false) != com::S_OK) std::abort();
  return s.Bytes();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (int classNo : {2, 1}) {
    auto control = MakeControl(classNo);
    void* p = nullptr;
    if (!control || control->QueryInterface(com::IID_IPersistStreamInit, &p) != com::S_OK) std::abort();
    auto persist = com::ComPtr<com::IPersistStreamInit>::Adopt(static_cast<com::IPersistStreamInit*>(p));
    const auto before = Saved(persist.get());
    com::Stream in(std::vector<std::uint8_t>(data, data + size));
    if (persist->Load(&in) != com::S_OK) {
      if (Saved(persist.get()) != before) std::abort();  // refused: unchanged
      continue;
    }
    const auto after = Saved(persist.get());
    auto again = MakeControl(classNo);
    again->QueryInterface(com::IID_IPersistStreamInit, &p);
    auto persist2 = com::ComPtr<com::IPersistStreamInit>::Adopt(static_cast<com::IPersistStreamInit*>(p));
    com::Stream back(after);
    if (persist2->Load(&back) != com::S_OK || Saved(persist2.get()) != after) std::abort();
  }
  YOk();
  return 0;
}
