// Display control fuzz target: what a producer and a container hand the
// display. The first byte picks:
//   0: the rest is a persisted settings stream; a refused one leaves the
//      control's setting alone;
//   1: the rest is a run of frame updates, each drawn at once:
//        method (1 byte: 0 UpdateImage, 1 UpdateImageEx, 2 UpdateImageShared),
//        AutoSize (1 byte), drawing width and height (1 byte each, 1..128),
//        colour format, width, height and declared size (32-bit LE each;
//        the size is cut to the buffer's length), buffer length (16-bit LE),
//        then that many buffer bytes.
//      Each buffer is a heap block of exactly its length, kept until the
//      input ends, so a read past it is caught by the address sanitizer.
//      An update whose buffer cannot hold its declared rows must be refused.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "YDisplay.h"

using namespace lumarix::com;
namespace display = lumarix::display;

namespace {
template <class T>
T* MakeDisplay(const IID& iid) {
  IClassFactory* factory = nullptr;
  DllGetClassObject(display::kDisplayClassId, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  void* p = nullptr;
  factory->CreateInstance(nullptr, iid, &p);
  factory->Release();
  return static_cast<T*>(p);
}

class FuzzSite : public display::IDisplaySite {
 public:
  bool UserMode() override { return true; }
  void Invalidate() override {}
};

struct Reader {
  const std::uint8_t* p;
  std::size_t left;
  bool Take(void* out, std::size_t n) {
    if (left < n) return false;
    std::memcpy(out, p, n);
    p += n;
    left -= n;
    return true;
  }
};

// Whether the declared frame needs more than `size` bytes (rows padded to 4).
bool ShorterThanItsRows(std::int32_t size, std::int32_t format, std::int32_t sizeX, std::int32_t sizeY) {
  if (size < 0 || sizeX < 0 || sizeY < 0) return true;
  if (format != display::kDisplayY8 && format != display::kDisplayRgb24) return false;
  const std::int64_t row = (static_cast<std::int64_t>(sizeX) * (format == display::kDisplayRgb24 ? 3 : 1) + 3) & ~3;
  return sizeY != 0 && row > size / sizeY;
}

void Settings(const std::uint8_t* data, std::size_t size) {
  static display::IDisplayView* view = MakeDisplay<display::IDisplayView>(display::kDisplayViewId);
  std::vector<std::uint8_t> before, after;
  view->Save(before);
  if (Failed(view->Load(std::vector<std::uint8_t>(data, data + size)))) {
    view->Save(after);
    if (after != before) std::abort();
  }
}

void Frames(const std::uint8_t* data, std::size_t size) {
  // A new display per input: the last one keeps the address of a buffer
  // that ends with its input.
  auto* callBack = MakeDisplay<display::IYDisplayCallBack>(display::kDisplayCallBackId);
  void* p = nullptr;
  callBack->QueryInterface(display::kDisplayViewId, &p);
  auto* view = static_cast<display::IDisplayView*>(p);
  IDispatch* dispatch = nullptr;
  callBack->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  FuzzSite site;
  view->SetSite(&site);
  std::vector<std::unique_ptr<std::uint8_t[]>> buffers;
  std::vector<std::int32_t> palette(256);
  for (int i = 0; i < 256; ++i) palette[i] = i * 0x010203;
  Reader in{data, size};
  for (int updates = 0; updates < 16; ++updates) {
    std::uint8_t method = 0, autoSize = 0, cx = 0, cy = 0;
    std::int32_t format = 0, sizeX = 0, sizeY = 0, declared = 0;
    std::uint16_t length = 0;
    if (!in.Take(&method, 1) || !in.Take(&autoSize, 1) || !in.Take(&cx, 1) || !in.Take(&cy, 1) ||
        !in.Take(&format, 4) || !in.Take(&sizeX, 4) || !in.Take(&sizeY, 4) || !in.Take(&declared, 4) ||
        !in.Take(&length, 2))
      break;
    const std::size_t n = length < in.left ? length : in.left;
    buffers.push_back(std::make_unique<std::uint8_t[]>(n ? n : 1));
    std::uint8_t* buffer = n ? buffers.back().get() : nullptr;
    in.Take(buffers.back().get(), n);
    // The size a producer declares is its buffer's length or less (a
    // producer that declares more than it has is lying about its memory).
    if (declared > 0 && static_cast<std::size_t>(declared) > n) declared = static_cast<std::int32_t>(n);
    InvokeByName(dispatch, "AutoSize", DISPATCH_PROPERTYPUT, {Variant::Bool(autoSize & 1)});
    HRESULT hr = S_OK;
    switch (method % 3) {
      case 0: hr = callBack->UpdateImage(declared, buffer, format, sizeX, sizeY); break;
      case 1: hr = callBack->UpdateImageEx(declared, buffer, format, sizeX, sizeY, palette.data()); break;
      default: {
        // The owner outlives the call: the display keeps its share.
        std::shared_ptr<const void> owner(std::make_shared<int>(0));
        hr = callBack->UpdateImageShared(owner, declared, buffer, format, sizeX, sizeY);
      }
    }
    if (buffer && !Failed(hr) && ShorterThanItsRows(declared, format, sizeX, sizeY)) std::abort();
    const int w = 1 + (cx & 127), h = 1 + (cy & 127);
    HDC dc = lumarix::platform::CreateRasterDC(w, h);
    view->Draw(dc, RECT{0, 0, w, h});
    ::DeleteDC(dc);
  }
  view->SetSite(nullptr);
  dispatch->Release();
  view->Release();
  callBack->Release();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] == 0) Settings(data + 1, size - 1);
  else Frames(data + 1, size - 1);
  return 0;
}
