/*
 * Shows the last frame accepted from a producer, or eight colour bars when there is no buffer or
 * the site is not in user mode, and persists one setting, AutoSize. The three update calls all end
 * in Store, which checks the declared size, replaces the frame's description under the lock and
 * then asks the site to repaint. Draw takes the same lock and picks the header that matches the
 * stored format. Pixels are not copied: the buffer must outlive its use by Draw, either through
 * the shared owner passed with it or because the caller keeps it valid until the next accepted
 * update.
 */
#include "display/Display.h"

#include <algorithm>
#include <cstring>

namespace lumarix::display {

using namespace lumarix::com;

// Used for its address: ModuleTag and ClassTag both return a pointer to it.
const int kDisplayModuleTag = 0;

namespace {
constexpr DISPID kAutoSizeId = 1;
// Written at the head of the stream and also the highest version that ParseDisplaySettings
// accepts.
constexpr std::uint32_t kStreamVersion = 0x300;
// The bag's name differs from the dispatch name "AutoSize"; changing it would orphan settings
// already saved.
constexpr const char* kBagName = "AutoSizePicture";

// Width and height stay zero here; Draw fills them in before each use.
BITMAPINFOHEADER InfoHeader(std::uint16_t bits) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biPlanes = 1;
  h.biBitCount = bits;
  h.biCompression = BI_RGB;
  return h;
}

// Rows of a frame are padded to 4 bytes.
std::int64_t FrameRowBytes(std::int32_t colorFormat, std::int32_t sizeX) {
  // The sum is done in 64 bits because 3 * 0x7FFFFFFF does not fit in 32. A grey row of 63 pixels
  // gives (63 + 3) & ~3 = 64 bytes, and an RGB24 row of 2 gives 8.
  const std::int64_t bytesPerPixel = colorFormat == kDisplayRgb24 ? 3 : 1;
  return (bytesPerPixel * sizeX + 3) & ~std::int64_t{3};
}

// Fills [left, right) x [top, bottom) with one colour.
void FillBand(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  if (right <= left || bottom <= top) return;
  HBRUSH brush = CreateSolidBrush(colour);
  // Rectangle draws its outline with the current pen, so the pen takes the fill colour too.
  HPEN pen = CreatePen(0, 1, colour);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  Rectangle(dc, left, top, right, bottom);
  // GDI objects must be out of the device context before they are deleted.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(brush);
}
}  // namespace

Display::Display() {
  grey_.header = InfoHeader(8);
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    grey_.colors[i] = RGBQUAD{v, v, v, 0};
  }
  // Copies the 8-bit header as well; Store later overwrites only the colours.
  palette_ = grey_;
  colour_.bmiHeader = InfoHeader(24);
  map_.Fn("Refresh", DISPID_REFRESH, "void", {}, [this](Args&) {
    Repaint();
    return Variant();
  });
  map_.Prop(
      "AutoSize", kAutoSizeId, "VARIANT_BOOL", [this](Args&) { return Variant::Bool(autoSize_); },
      [this](Args&, const Variant& v) {
        autoSize_ = ToBool(v);
        modified_ = true;
      });
}

void* Display::QueryExtra(const IID& iid) {
  // Each cast selects the base subobject for that interface, since the pointer loses its type on
  // return and a caller casts it straight back.
  if (iid == kDisplayInterfaceId) return static_cast<IDispatch*>(this);
  if (iid == kDisplayCallBackId) return static_cast<IYDisplayCallBack*>(this);
  if (iid == kDisplayViewId) return static_cast<IDisplayView*>(this);
  if (iid == IID_IPersistStreamInit) return static_cast<IPersistStreamInit*>(this);
  if (iid == IID_IPersistPropertyBag) return static_cast<IPersistPropertyBag*>(this);
  if (iid == IID_IPersistStorage) return static_cast<IPersistStorage*>(this);
  if (iid == IID_ICategorizeProperties) return static_cast<ICategorizeProperties*>(this);
  return nullptr;
}

namespace {
// Whether `size` bytes hold the rows of a frame of this description.
bool FrameFits(std::int32_t size, std::int32_t colorFormat, std::int32_t sizeX, std::int32_t sizeY) {
  // Negative values are turned away first, so the row arithmetic and the division below work on
  // non-negative numbers.
  if (sizeX < 0 || sizeY < 0 || size < 0) return false;
  // Formats the display does not draw read nothing.
  if (colorFormat != kDisplayY8 && colorFormat != kDisplayRgb24) return true;
  // Dividing avoids the overflow that row bytes times height could cause, and rounding down loses
  // nothing. For 640 x 480 grey, 307200 / 480 = 640 is just enough, while 16 / 480 = 0 is refused.
  // Height 0 is settled before the division.
  return sizeY == 0 || FrameRowBytes(colorFormat, sizeX) <= size / sizeY;
}
}  // namespace

HRESULT Display::Store(std::shared_ptr<const void> owner, std::int32_t size, const std::uint8_t* buffer,
                       std::int32_t colorFormat, std::int32_t sizeX, std::int32_t sizeY, const std::int32_t* palette) {
  // A null buffer changes nothing; a buffer shorter than the rows it is
  // declared to hold is refused, and the last good frame stays.
  if (!buffer) return S_OK;
  if (!FrameFits(size, colorFormat, sizeX, sizeY)) return E_INVALIDARG;
  {
    // The lock is released before Repaint: a site that draws from inside Invalidate would
    // otherwise wait on a mutex its own thread holds.
    std::lock_guard g(lock_);
    format_ = colorFormat;
    width_ = sizeX;
    buffer_ = buffer;
    height_ = sizeY;
    size_ = size;
    // Drops the hold on the previous frame's memory; a null owner leaves the display holding
    // nothing.
    owner_ = std::move(owner);
    callerPalette_ = palette != nullptr;
    // Copies 256 four-byte entries, so a non-null palette must have that many and may be freed
    // after the call.
    if (palette) std::memcpy(palette_.colors, palette, sizeof(palette_.colors));
  }
  Repaint();
  return S_OK;
}

HRESULT Display::UpdateImage(std::int32_t size, const std::uint8_t* buffer, std::int32_t colorFormat,
                             std::int32_t sizeX, std::int32_t sizeY) {
  return Store(nullptr, size, buffer, colorFormat, sizeX, sizeY, nullptr);
}

HRESULT Display::UpdateImageEx(std::int32_t size, const std::uint8_t* buffer, std::int32_t colorFormat,
                               std::int32_t sizeX, std::int32_t sizeY, const std::int32_t* palette) {
  // Without a palette the call is an UpdateImage.
  return Store(nullptr, size, buffer, colorFormat, sizeX, sizeY, palette);
}

HRESULT Display::UpdateImageShared(std::shared_ptr<const void> owner, std::int32_t size, const std::uint8_t* buffer,
                                   std::int32_t colorFormat, std::int32_t sizeX, std::int32_t sizeY) {
  return Store(std::move(owner), size, buffer, colorFormat, sizeX, sizeY, nullptr);
}

void Display::Repaint() {
  if (site_) site_->Invalidate();
}

void Display::DrawBars(HDC dc, const RECT& r) {
  static const COLORREF kBars[8] = {RGB(255, 255, 255), RGB(255, 255, 0), RGB(0, 255, 255), RGB(0, 255, 0),
                                    RGB(255, 0, 255),   RGB(255, 0, 0),   RGB(0, 0, 255),   RGB(0, 0, 0)};
  const long long w = r.right - r.left;
  for (int k = 0; k < 8; ++k) {
    const int left = r.left + static_cast<int>(k * w / 8);
    // Both edges come from the same formula, so neighbouring bars meet without a gap. At width 797
    // bar 0 is [0, 99), bar 1 is [99, 199) and the last one ends at 797.
    const int right = k == 7 ? r.right : r.left + static_cast<int>((k + 1) * w / 8);
    FillBand(dc, left, r.top, right, r.bottom, kBars[k]);
  }
}

void Display::Draw(HDC dc, const RECT& r) {
  // Outside user mode the bars hide even a stored frame.
  if (!site_ || !site_->UserMode()) {
    DrawBars(dc, r);
    return;
  }
  std::lock_guard g(lock_);
  BITMAPINFO* info = nullptr;
  // The format is tested before the buffer, so an unknown format leaves the surface as it was.
  if (format_ == kDisplayY8) info = reinterpret_cast<BITMAPINFO*>(callerPalette_ ? &palette_ : &grey_);
  else if (format_ == kDisplayRgb24) info = &colour_;
  else return;
  info->bmiHeader.biWidth = width_;
  // A negative height marks the rows as stored top to bottom.
  info->bmiHeader.biHeight = -height_;
  if (!buffer_) {
    DrawBars(dc, r);
    return;
  }
  // Checked again where the pixels are read: never past the buffer.
  if (!FrameFits(size_, format_, width_, height_)) return;
  if (autoSize_) {
    SetStretchBltMode(dc, HALFTONE);
    StretchDIBits(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, width_, height_, buffer_, info,
                  DIB_RGB_COLORS, SRCCOPY);
    return;
  }
  SetDIBitsToDevice(dc, r.left, r.top, static_cast<unsigned>(width_), static_cast<unsigned>(height_), 0, 0, 0,
                    static_cast<unsigned>(height_), buffer_, info, DIB_RGB_COLORS);
  const int imageRight = r.left + width_, imageBottom = r.top + height_;
  // The two bands overlap in the bottom right corner. A 640 x 480 frame in 800 x 600 gets columns
  // 640 to 799 over the full height, then rows 480 to 599 over the full width.
  if (imageRight < r.right) FillBand(dc, imageRight, r.top, r.right, r.bottom, RGB(0, 0, 0));
  if (imageBottom < r.bottom) FillBand(dc, r.left, imageBottom, r.right, r.bottom, RGB(0, 0, 0));
}

HRESULT Display::Save(std::vector<std::uint8_t>& stream) {
  const std::uint32_t version = kStreamVersion;
  const std::uint16_t vt = VT_BOOL;
  const std::int16_t value = autoSize_ ? VARIANT_TRUE : VARIANT_FALSE;
  const auto* a = reinterpret_cast<const std::uint8_t*>(&version);
  // Appends to whatever the vector holds: four bytes of version, two of type and two of value, in
  // the machine's byte order.
  stream.insert(stream.end(), a, a + 4);
  const auto* b = reinterpret_cast<const std::uint8_t*>(&vt);
  stream.insert(stream.end(), b, b + 2);
  const auto* c = reinterpret_cast<const std::uint8_t*>(&value);
  stream.insert(stream.end(), c, c + 2);
  return S_OK;
}

HRESULT Display::Load(const std::vector<std::uint8_t>& stream) {
  const std::optional<bool> autoSize = ParseDisplaySettings(stream.data(), stream.size());
  if (!autoSize) return E_FAIL;
  // Reached only after the whole entry has parsed, so a refused stream leaves both the setting and
  // the modified flag alone.
  autoSize_ = *autoSize;
  modified_ = false;
  return S_OK;
}

std::optional<bool> ParseDisplaySettings(const std::uint8_t* data, std::size_t size) {
  // The leading version, then the one entry as a variant type and value.
  if (!data || size < 8) return std::nullopt;
  std::uint32_t version = 0;
  std::uint16_t vt = 0;
  std::int16_t value = 0;
  // memcpy reads the fields without asking for an aligned pointer.
  std::memcpy(&version, data, 4);
  std::memcpy(&vt, data + 4, 2);
  std::memcpy(&value, data + 6, 2);
  // Older versions pass, and a VT_I2 entry is read like a boolean: nonzero is true.
  if (version > kStreamVersion || (vt != VT_BOOL && vt != VT_I2)) return std::nullopt;
  return value != 0;
}

HRESULT Display::InitNew() {
  autoSize_ = false;
  modified_ = false;
  return S_OK;
}

HRESULT Display::Load(Stream* stream) {
  if (!stream) return E_POINTER;
  // The entry is 8 bytes: read no further, so what follows stays for others.
  std::vector<std::uint8_t> bytes(std::min<std::size_t>(8, stream->Remaining()));
  const std::size_t at = stream->Position();
  stream->Read(bytes.data(), bytes.size());
  const HRESULT hr = Load(bytes);
  // A refused entry is put back, leaving the stream where the caller had it.
  if (Failed(hr)) stream->Seek(at);
  return hr;
}

HRESULT Display::Save(IPropertyBag* bag, bool clearDirty, bool) {
  if (!bag) return E_POINTER;
  if (HRESULT hr = bag->Write(kBagName, Variant::Bool(autoSize_)); Failed(hr)) return hr;
  // Cleared only once the write has succeeded.
  if (clearDirty) modified_ = false;
  return S_OK;
}

HRESULT Display::Load(IPropertyBag* bag) {
  if (!bag) return E_POINTER;
  Variant stored, value;
  // A missing name keeps the current value; one that is no boolean is refused.
  if (!Failed(bag->Read(kBagName, &stored))) {
    if (Failed(ChangeType(value, stored, VT_BOOL))) return E_FAIL;
    autoSize_ = value.boolVal != VARIANT_FALSE;
  }
  // Also reached when the bag lacks the name: the current value then counts as unmodified.
  modified_ = false;
  return S_OK;
}

HRESULT Display::MapPropertyToCategory(DISPID id, std::int32_t* category) {
  if (!category) return E_POINTER;
  if (id != kAutoSizeId) return E_FAIL;
  *category = PROPCAT_Appearance;
  return S_OK;
}

HRESULT Display::GetCategoryName(std::int32_t, std::uint32_t, Bstr*) { return E_FAIL; }

}  // namespace lumarix::display
