// Clipboard fuzz target: the bytes are offered as a device-independent
// bitmap and pasted into a grey and a colour image control.
#include <cstdint>
#include <vector>

#include "Clipboard.h"
#include "LumarixModule.h"
#include "fuzz_controls.h"
#include "MessageBox.h"
#include "Orva.h"

using namespace lumarix;


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::SetMessageHandler([](const char*, const char*, unsigned) { return 1; });
  clipboard::OpenClipboard(nullptr);
  clipboard::EmptyClipboard();
  clipboard::SetClipboardData(clipboard::CF_DIB, std::vector<std::uint8_t>(data, data + size));
  clipboard::CloseClipboard();
  for (int classNo : {2, 5}) {
    auto control = MakeControl(classNo);
    if (auto* w = activex::WindowlessOf(control.get())) {
      w->OnCommand(0x802D);  // Paste
      w->OnCommand(0x802C);  // Copy what was pasted
    }
  }
  YOk();
  return 0;
}
