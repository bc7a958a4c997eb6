/*
 * Converts between packed DIB blocks and wxImage, and carries clipboard content both ways between
 * the program's own clipboard and the desktop's. Going out, ClipboardToDesktop reads the DIB and
 * text blocks and offers them as one composite object. Coming in, DesktopBitmap fetches a picture
 * and TakeBitmap stores it as a 24-bit DIB; text isn't taken over. A flag shared by TakeBitmap and
 * MirrorClipboardToDesktop stops a picture just taken in from being sent straight back.
 */
#include <wx/clipbrd.h>

#include <cstring>
#include <memory>
#include <limits>

#include "Clipboard.h"
#include "Convert.h"
#include "UiWx.h"

namespace lumarix::uiwx {

namespace {
std::uint32_t Le32(const std::uint8_t* p) {
  // The top byte is widened to unsigned first: as a promoted int, a value of 0x80 or more would
  // shift into the sign bit.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(x >> (8 * i));
}
// Just its address is used, to identify the owner when opening the clipboard.
const int kClipboardOwner = 0;
}  // namespace

// Accepts uncompressed 8-bit and 24-bit pictures. On false, *image is left untouched.
bool DibToImage(const std::vector<std::uint8_t>& dib, wxImage* image) {
  if (dib.size() < 40) return false;
  const std::uint32_t headerSize = Le32(&dib[0]);
  const auto width = static_cast<std::int32_t>(Le32(&dib[4]));
  const auto height = static_cast<std::int32_t>(Le32(&dib[8]));
  const std::uint16_t bits = Le16(&dib[14]);
  const std::uint32_t compression = Le32(&dib[16]);
  const std::uint32_t used = Le32(&dib[32]);
  if (headerSize < 40 || headerSize > dib.size() || compression != 0 || width <= 0 || height == 0 ||
      height == std::numeric_limits<std::int32_t>::min() || (bits != 8 && bits != 24))
    return false;
  const std::int64_t h = height < 0 ? -static_cast<std::int64_t>(height) : height;
  if (width > 32768 || h > 32768) return false;
  // A zero count in an 8-bit header means the full 256 entries; 24-bit pictures are read as having
  // no palette.
  const std::uint64_t colours = bits == 8 ? (used == 0 ? 256u : used) : 0u;
  if (colours > 256) return false;
  // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes, so (15 + 3) & ~3
  // gives 16.
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits / 8 + 3) & ~3ull;
  const std::uint64_t offset = headerSize + colours * 4;
  // This one check covers the palette and pixel reads below. With both sides capped at 32768, the
  // 64-bit product can't overflow.
  if (offset + stride * static_cast<std::uint64_t>(h) > dib.size()) return false;
  wxImage img(width, static_cast<int>(h), false);
  unsigned char* out = img.GetData();
  for (std::int64_t y = 0; y < h; ++y) {
    // Bottom-up unless the height is negative.
    const std::int64_t stored = height > 0 ? h - 1 - y : y;
    const std::uint8_t* row = &dib[static_cast<std::size_t>(offset + stride * static_cast<std::uint64_t>(stored))];
    for (std::int32_t x = 0; x < width; ++x, out += 3) {
      if (bits == 24) {
        out[0] = row[x * 3 + 2], out[1] = row[x * 3 + 1], out[2] = row[x * 3];
      } else {
        const std::uint8_t k = row[x];
        if (k < colours) {
          const std::uint8_t* q = &dib[headerSize + static_cast<std::size_t>(k) * 4];
          out[0] = q[2], out[1] = q[1], out[2] = q[0];
        } else {
          // An index past a short palette becomes a grey: with 16 colours, index 200 gives (200,
          // 200, 200).
          out[0] = out[1] = out[2] = k;
        }
      }
    }
  }
  *image = img;
  return true;
}

std::vector<std::uint8_t> ImageToDib(const wxImage& image) {
  if (!image.IsOk()) return {};
  const int w = image.GetWidth(), h = image.GetHeight();
  const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3};
  // Zero filling also sets the row padding and the header fields not written below, among them
  // compression, which DibToImage requires to be 0.
  std::vector<std::uint8_t> dib(40 + stride * static_cast<std::size_t>(h), 0);
  Put32(dib, 0, 40);
  Put32(dib, 4, static_cast<std::uint32_t>(w));
  Put32(dib, 8, static_cast<std::uint32_t>(h));
  dib[12] = 1;
  dib[14] = 24;
  Put32(dib, 20, static_cast<std::uint32_t>(stride * static_cast<std::size_t>(h)));
  const unsigned char* in = image.GetData();
  for (int y = 0; y < h; ++y) {
    // The positive height means bottom-up rows: with h = 3, image row 0 lands in stored row 2.
    std::uint8_t* row = &dib[40 + stride * static_cast<std::size_t>(h - 1 - y)];
    for (int x = 0; x < w; ++x, in += 3) row[x * 3] = in[2], row[x * 3 + 1] = in[1], row[x * 3 + 2] = in[0];
  }
  return dib;
}

bool ClipboardToDesktop() {
  if (!clipboard::OpenClipboard(&kClipboardOwner)) return false;
  auto block = clipboard::GetClipboardBlock(clipboard::CF_DIB);
  auto text = clipboard::GetClipboardBlock(clipboard::CF_TEXT);
  clipboard::CloseClipboard();
  // Text and picture, whichever the clipboard holds, go over together.
  auto data = std::make_unique<wxDataObjectComposite>();
  bool any = false;
  if (text) {
    data->Add(new wxTextDataObject(wxString::FromUTF8(reinterpret_cast<const char*>(text->data()), text->size())));
    any = true;
  }
  wxImage img;
  if (block && DibToImage(*block, &img)) {
    data->Add(new wxBitmapDataObject(wxBitmap(img)));
    any = true;
  }
  // On this return the unique_ptr still owns the composite and frees it with its parts.
  if (!any || !wxTheClipboard->Open()) return false;
  // SetData takes ownership of the object, hence the release.
  const bool ok = wxTheClipboard->SetData(data.release());
  wxTheClipboard->Close();
  return ok;
}

namespace {
// Set while the desktop's bitmap is being taken over: that change is not
// mirrored back.
bool g_TakingDesktopBitmap = false;

bool DesktopBitmap(wxImage* image) {
  if (!wxTheClipboard->Open()) return false;
  wxBitmapDataObject data;
  const bool got = wxTheClipboard->IsSupported(wxDF_BITMAP) && wxTheClipboard->GetData(data);
  wxTheClipboard->Close();
  if (!got || !data.GetBitmap().IsOk()) return false;
  *image = data.GetBitmap().ConvertToImage();
  return image->IsOk();
}

bool TakeBitmap(const wxImage& image) {
  std::vector<std::uint8_t> dib = ImageToDib(image);
  // Converting before opening means an invalid image leaves the clipboard's content alone.
  if (dib.empty() || !clipboard::OpenClipboard(&kClipboardOwner)) return false;
  // Raised only after the open succeeded, so the early return can't leave it set, and held until
  // after the close, so a mirror call made during any of these steps does nothing.
  g_TakingDesktopBitmap = true;
  clipboard::EmptyClipboard();
  const bool ok = clipboard::SetClipboardData(clipboard::CF_DIB, std::move(dib));
  clipboard::CloseClipboard();
  g_TakingDesktopBitmap = false;
  return ok;
}
}  // namespace

bool ClipboardFromDesktop() {
  wxImage image;
  return DesktopBitmap(&image) && TakeBitmap(image);
}

void MirrorClipboardToDesktop() {
  if (!g_TakingDesktopBitmap) ClipboardToDesktop();
}

// False means either that nothing new was there or that a step failed.
bool TakeNewDesktopBitmap() {
  wxImage desktop;
  if (!DesktopBitmap(&desktop)) return false;
  // The desktop may show our own bitmap: then ours (perhaps 8-bit) stays.
  if (!clipboard::OpenClipboard(&kClipboardOwner)) return false;
  auto block = clipboard::GetClipboardBlock(clipboard::CF_DIB);
  // Closed here because TakeBitmap opens it again itself.
  clipboard::CloseClipboard();
  wxImage mine;
  // Both sides are compared as expanded RGB, so an 8-bit block can match its 24-bit desktop copy.
  // Equal sizes are checked first, which keeps memcmp inside both buffers.
  if (block && DibToImage(*block, &mine) && mine.GetSize() == desktop.GetSize() &&
      std::memcmp(mine.GetData(), desktop.GetData(),
                  static_cast<std::size_t>(mine.GetWidth()) * mine.GetHeight() * 3) == 0)
    return false;
  return TakeBitmap(desktop);
}

}  // namespace lumarix::uiwx
