// Device contexts and drawing objects: pens, brushes, palettes, the stock
// objects, selection, deletion, the text and blit state of a DC, recording
// and failure injection.
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_set>

#include "GdiCore_internal.h"

using namespace lumarix::platform::gdi;

namespace lumarix::platform::gdi {
namespace {

// A function-local static is built on first use, so handles can be registered even during static
// initialisation of other translation units.
std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
// Addresses of the DCs and non-stock objects that currently exist. Liveness checks look up the
// pointer value here and never follow it, which is what lets a stale handle be rejected without
// reading freed memory.
std::unordered_set<const void*>& Registry() {
  static std::unordered_set<const void*> live;
  return live;
}
void Register(const void* p) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry().insert(p);
}
void Unregister(const void* p) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry().erase(p);
}

// Stock objects live for the whole process and are never freed.
constexpr int kStockCount = 16;
// Entries are indexed directly by the stock constants, so GetStockObject is a plain array access.
// Slots that no constant fills keep their default kind, and IsLiveObject treats a kind of 0 as not
// live.
struct StockTable {
  YGdiObject objects[kStockCount];
  YGdiObject bitmap;  // the empty bitmap a fresh memory DC holds
  StockTable() {
    auto brush = [this](int i, COLORREF c, int style) {
      objects[i].kind = OBJ_BRUSH;
      objects[i].color = c;
      objects[i].style = style;
    };
    auto pen = [this](int i, COLORREF c, int style) {
      objects[i].kind = OBJ_PEN;
      objects[i].color = c;
      objects[i].style = style;
      objects[i].width = 1;
    };
    brush(WHITE_BRUSH, RGB(255, 255, 255), BS_SOLID);
    brush(LTGRAY_BRUSH, RGB(192, 192, 192), BS_SOLID);
    brush(GRAY_BRUSH, RGB(128, 128, 128), BS_SOLID);
    brush(DKGRAY_BRUSH, RGB(64, 64, 64), BS_SOLID);
    brush(BLACK_BRUSH, RGB(0, 0, 0), BS_SOLID);
    brush(NULL_BRUSH, 0, BS_NULL);
    pen(WHITE_PEN, RGB(255, 255, 255), PS_SOLID);
    pen(BLACK_PEN, RGB(0, 0, 0), PS_SOLID);
    pen(NULL_PEN, 0, PS_NULL);
    objects[SYSTEM_FONT].kind = OBJ_FONT;
    // Default palette: the corners of the colour cube, their half-intensity
    // versions and a light grey.
    YGdiObject& pal = objects[DEFAULT_PALETTE];
    pal.kind = OBJ_PAL;
    // Bits 0, 1 and 2 of i switch red, green and blue: i = 5 gives 255, 0, 255.
    for (int i = 0; i < 8; ++i)
      pal.entries.push_back(
          {std::uint8_t(i & 1 ? 255 : 0), std::uint8_t(i & 2 ? 255 : 0), std::uint8_t(i & 4 ? 255 : 0), 0});
    // Starts at 1 because 0 would add black a second time. With the 8 entries above and the grey
    // below, the palette has 16 entries.
    for (int i = 1; i < 8; ++i)
      pal.entries.push_back(
          {std::uint8_t(i & 1 ? 128 : 0), std::uint8_t(i & 2 ? 128 : 0), std::uint8_t(i & 4 ? 128 : 0), 0});
    pal.entries.push_back({192, 192, 192, 0});
    // The flag exempts these objects from hold counting and from deletion; Hold, Release and
    // DeleteObject all test it.
    for (auto& o : objects) o.stock = true;
    bitmap.kind = OBJ_BITMAP;
    bitmap.stock = true;
  }
};
StockTable& Stock() {
  static StockTable table;
  return table;
}
// Screens the index before the table is touched, so values in the gaps or outside the array never
// reach it.
bool IsStockIndex(int which) {
  return (which >= WHITE_BRUSH && which <= NULL_PEN) || which == SYSTEM_FONT || which == DEFAULT_PALETTE;
}

// True while Failures() has entries. It is updated under FailureMutex, but ShouldFail reads it
// without the lock so that the usual case, no injected failure, costs one atomic load.
std::atomic<bool> gAnyFailure{false};
std::mutex& FailureMutex() {
  static std::mutex m;
  return m;
}
// Maps a function name to the number of its coming calls that must still fail. Access it only with
// FailureMutex held.
std::map<std::string, int>& Failures() {
  static std::map<std::string, int> f;
  return f;
}

// Unregisters before freeing, so the address is no longer reported live by the time the memory can
// be reused. Call it only for heap objects with no holds left.
void Destroy(HGDIOBJ object) {
  Unregister(object);
  delete object;
}

// Takes one DC's hold off an object; frees it when it was deleted meanwhile.
void Release(HGDIOBJ object) {
  if (!object || object->stock) return;
  if (object->selectCount > 0) --object->selectCount;
  if (object->kind == OBJ_BITMAP && object->selectCount == 0) object->selectedInto = nullptr;
  if (object->deletePending && object->selectCount == 0) Destroy(object);
}
// Counts one DC slot's use of the object. Stock objects are skipped here and in Release alike, so
// the two stay balanced.
void Hold(HGDIOBJ object) {
  if (object && !object->stock) ++object->selectCount;
}

HGDIOBJ NewObject(int kind) {
  auto* o = new YGdiObject;
  o->kind = kind;
  Register(o);
  return o;
}

// Builds the text used in recorded SelectObject lines, such as "pen:2:0x0000ff" for a red pen of
// width 2. It reads the object, so the caller must have checked that it is live. Null pens and
// brushes are reported without colour or width.
std::string Describe(HGDIOBJ o) {
  char buf[64];
  switch (o->kind) {
    case OBJ_PEN:
      if (o->style == PS_NULL) return "pen:null";
      std::snprintf(buf, sizeof buf, "pen:%d:%s", o->width, FormatColor(o->color).c_str());
      return buf;
    case OBJ_BRUSH:
      if (o->style == BS_NULL) return "brush:null";
      if (o->style == BS_HATCHED) return "brush:hatch" + std::to_string(o->hatch) + ":" + FormatColor(o->color);
      return "brush:" + FormatColor(o->color);
    case OBJ_BITMAP:
      std::snprintf(buf, sizeof buf, "bitmap:%dx%dx%d", o->raster.width, o->raster.height, o->raster.bpp);
      return buf;
    case OBJ_FONT: return "font";
    case OBJ_PAL: std::snprintf(buf, sizeof buf, "palette:%zu", o->entries.size()); return buf;
    default: return "unknown";
  }
}

}  // namespace

bool IsLiveDC(HDC dc) {
  if (!dc) return false;
  std::lock_guard<std::mutex> lock(RegistryMutex());
  return Registry().count(dc) != 0;
}

bool IsLiveObject(HGDIOBJ object) {
  if (!object) return false;
  // Compare addresses only: a stale handle must not be read.
  const StockTable& s = Stock();
  if (object == &s.bitmap) return true;
  for (const auto& o : s.objects)
    if (&o == object) return o.kind != 0;
  std::lock_guard<std::mutex> lock(RegistryMutex());
  return Registry().count(object) != 0;
}

HGDIOBJ StockBitmap() { return &Stock().bitmap; }
void RegisterObject(const void* object) { Register(object); }

// Each call that returns true uses up one injected failure. With a count of 2, the first call
// leaves 1, the second removes the entry, and the third succeeds. The flag is cleared when the
// last entry goes, restoring the lock-free path.
bool ShouldFail(const char* function) {
  if (!gAnyFailure.load(std::memory_order_relaxed)) return false;
  std::lock_guard<std::mutex> lock(FailureMutex());
  auto it = Failures().find(function);
  if (it == Failures().end()) return false;
  if (--it->second <= 0) Failures().erase(it);
  if (Failures().empty()) gAnyFailure = false;
  return true;
}

void Record(HDC dc, const std::string& line) {
  if (dc && dc->recording) dc->calls.push_back(line);
}

// The mask limits the output to eight characters, which fits the buffer. A COLORREF keeps red in
// the low byte, so RGB(255, 0, 0) prints as 0x0000ff.
std::string FormatColor(COLORREF c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%06x", static_cast<unsigned>(c & 0xFFFFFFu));
  return buf;
}

// Escapes text so that a recorded call stays on one line. Exactly length bytes are read and no
// terminator is needed; a null pointer gives an empty pair of quotes.
std::string Quote(const char* text, int length) {
  std::string out = "\"";
  for (int i = 0; text && i < length; ++i) {
    char c = text[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      // The cast keeps bytes of 128 and above from comparing as negative where char is signed;
      // they are copied unchanged. A tab becomes \x09.
      out += "\\n";
    } else if (static_cast<unsigned char>(c) < 32) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace lumarix::platform::gdi

// ---------------------------------------------------------------- objects

HPEN CreatePen(int style, int width, COLORREF color) {
  // The failure test comes first, so even a call with an unsupported style uses up an injected
  // failure. CreateHatchBrush checks its range first and does not.
  if (ShouldFail("CreatePen")) return nullptr;
  if (style != PS_SOLID && style != PS_DASH && style != PS_DOT && style != PS_NULL) return nullptr;
  HGDIOBJ o = NewObject(OBJ_PEN);
  o->style = style;
  o->width = width < 0 ? 0 : width;
  o->color = color & 0xFFFFFFu;
  return o;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  if (ShouldFail("CreateSolidBrush")) return nullptr;
  HGDIOBJ o = NewObject(OBJ_BRUSH);
  o->style = BS_SOLID;
  o->color = color & 0xFFFFFFu;
  return o;
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS || ShouldFail("CreateHatchBrush")) return nullptr;
  HGDIOBJ o = NewObject(OBJ_BRUSH);
  o->style = BS_HATCHED;
  o->hatch = hatch;
  o->color = color & 0xFFFFFFu;
  return o;
}

// Valid modes run from 1 to 16, which leaves 0 free to signal a dead DC or a bad mode. A rejected
// call is not recorded.
int SetROP2(HDC dc, int mode) {
  if (!IsLiveDC(dc) || mode < 1 || mode > 16) return 0;
  Record(dc, "SetROP2(" + std::to_string(mode) + ")");
  const int old = dc->rop2;
  dc->rop2 = mode;
  return old;
}

int GetROP2(HDC dc) { return IsLiveDC(dc) ? dc->rop2 : 0; }

int SetViewportOrgEx(HDC dc, int x, int y, POINT* previous) {
  if (!IsLiveDC(dc)) return 0;
  Record(dc, "SetViewportOrgEx(" + std::to_string(x) + "," + std::to_string(y) + ")");
  if (previous) *previous = dc->viewport;
  dc->viewport = {x, y};
  return 1;
}

// Moves the origin relative to its present position and reports the old one: from (10, 5), an
// offset of (-3, 2) gives (7, 7) and stores (10, 5) in previous if it is given.
int OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous) {
  if (!IsLiveDC(dc)) return 0;
  Record(dc, "OffsetViewportOrgEx(" + std::to_string(dx) + "," + std::to_string(dy) + ")");
  if (previous) *previous = dc->viewport;
  dc->viewport = {dc->viewport.x + dx, dc->viewport.y + dy};
  return 1;
}

int GetViewportOrgEx(HDC dc, POINT* origin) {
  if (!IsLiveDC(dc) || !origin) return 0;
  *origin = dc->viewport;
  return 1;
}

HGDIOBJ GetStockObject(int which) {
  if (!IsStockIndex(which)) return nullptr;
  return &Stock().objects[which];
}

// Swaps the object into the slot for its kind and returns what was there. The attempt is recorded
// before failure injection and the bitmap check, so refused selections also show up in the log.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  if (!IsLiveDC(dc) || !IsLiveObject(object)) return nullptr;
  Record(dc, "SelectObject(" + Describe(object) + ")");
  if (ShouldFail("SelectObject")) return nullptr;
  HGDIOBJ* slot = nullptr;
  switch (object->kind) {
    case OBJ_PEN: slot = &dc->pen; break;
    case OBJ_BRUSH: slot = &dc->brush; break;
    case OBJ_FONT: slot = &dc->font; break;
    case OBJ_BITMAP:
      // A bitmap can be selected into one device context at a time.
      if (object->selectedInto && object->selectedInto != dc) return nullptr;
      slot = &dc->bitmap;
      break;
    default: return nullptr;  // palettes go through SelectPalette
  }
  HGDIOBJ previous = *slot;
  // Reselecting the current object changes nothing, so a slot accounts for exactly one hold.
  if (previous == object) return previous;
  Hold(object);
  // The stock bitmap gets no owner, because many DCs hold it at the same time.
  if (object->kind == OBJ_BITMAP && !object->stock) object->selectedInto = dc;
  *slot = object;
  Release(previous);
  return previous;
}

HGDIOBJ GetCurrentObject(HDC dc, unsigned kind) {
  if (!IsLiveDC(dc)) return nullptr;
  Record(dc, "GetCurrentObject(" + std::to_string(kind) + ")");
  if (ShouldFail("GetCurrentObject")) return nullptr;
  switch (kind) {
    case OBJ_PEN: return dc->pen;
    case OBJ_BRUSH: return dc->brush;
    case OBJ_BITMAP: return dc->bitmap;
    case OBJ_PAL: return dc->palette;
    case OBJ_FONT: return dc->font;
    default: return nullptr;
  }
}

// With a null out, returns the size needed; otherwise fills the structure and returns the bytes
// written, or 0 if size is too small. Fonts fall to the default case and give 0.
int GetObjectA(HGDIOBJ object, int size, void* out) {
  if (!IsLiveObject(object)) return 0;
  if (ShouldFail("GetObjectA")) return 0;
  switch (object->kind) {
    case OBJ_PEN: {
      if (!out) return static_cast<int>(sizeof(LOGPEN));
      if (size < static_cast<int>(sizeof(LOGPEN))) return 0;
      LOGPEN p{static_cast<std::uint32_t>(object->style), {object->width, 0}, object->color};
      std::memcpy(out, &p, sizeof p);
      return static_cast<int>(sizeof p);
    }
    case OBJ_BRUSH: {
      if (!out) return static_cast<int>(sizeof(LOGBRUSH));
      if (size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
      LOGBRUSH b{static_cast<std::uint32_t>(object->style), object->color,
                 static_cast<std::uintptr_t>(object->style == BS_HATCHED ? object->hatch : 0)};
      std::memcpy(out, &b, sizeof b);
      return static_cast<int>(sizeof b);
    }
    case OBJ_BITMAP: {
      if (!out) return static_cast<int>(sizeof(BITMAP));
      if (size < static_cast<int>(sizeof(BITMAP))) return 0;
      const Raster& r = object->raster;
      // The last field points into the bitmap's own storage rather than to a copy, so it is good
      // only as long as that storage exists and is not reallocated.
      BITMAP b{0,
               r.width,
               r.height,
               r.stride,
               1,
               static_cast<std::uint16_t>(r.bpp),
               r.storage.empty() ? nullptr : const_cast<std::uint8_t*>(r.storage.data())};
      std::memcpy(out, &b, sizeof b);
      return static_cast<int>(sizeof b);
    }
    case OBJ_PAL: {
      if (!out) return 2;
      if (size < 2) return 0;
      // For a palette the answer is just the entry count, as a 16-bit value.
      auto n = static_cast<std::uint16_t>(object->entries.size());
      std::memcpy(out, &n, 2);
      return 2;
    }
    default: return 0;
  }
}

// Returns 1 both when the object is freed at once and when freeing is postponed. For a stock
// object it reports success and does nothing.
int DeleteObject(HGDIOBJ object) {
  if (!IsLiveObject(object)) return 0;
  if (ShouldFail("DeleteObject")) return 0;
  if (object->stock) return 1;
  if (object->selectCount > 0) {
    // Still selected somewhere: freed once the last DC lets it go.
    object->deletePending = true;
    return 1;
  }
  Destroy(object);
  return 1;
}

// ---------------------------------------------------------------- device contexts

HDC CreateCompatibleDC(HDC dc) {
  if (dc && !IsLiveDC(dc)) return nullptr;
  if (ShouldFail("CreateCompatibleDC")) return nullptr;
  auto* d = new YDeviceContext;
  d->pen = GetStockObject(BLACK_PEN);
  d->brush = GetStockObject(WHITE_BRUSH);
  d->font = GetStockObject(SYSTEM_FONT);
  d->palette = GetStockObject(DEFAULT_PALETTE);
  d->bitmap = StockBitmap();
  Register(d);
  return d;
}

int DeleteDC(HDC dc) {
  if (!IsLiveDC(dc)) return 0;
  if (ShouldFail("DeleteDC")) return 0;
  Unregister(dc);
  for (HGDIOBJ o : {dc->pen, dc->brush, dc->font, dc->palette, dc->bitmap}) Release(o);
  // Runs after the slots are released, so this DC's own hold on the object is already gone. If
  // that release destroyed it, the address is no longer registered and it is not freed twice. If
  // another DC still holds it, freeing waits for that DC.
  if (dc->owned && IsLiveObject(dc->owned)) {
    if (dc->owned->selectCount > 0) dc->owned->deletePending = true;
    else Destroy(dc->owned);
  }
  delete dc;
  return 1;
}

unsigned SetTextAlign(HDC dc, unsigned align) {
  // Zero is a valid alignment, so failure is reported as all bits set.
  if (!IsLiveDC(dc)) return 0xFFFFFFFFu;
  Record(dc, "SetTextAlign(" + std::to_string(align) + ")");
  unsigned previous = dc->textAlign;
  dc->textAlign = align;
  return previous;
}

unsigned GetTextAlign(HDC dc) {
  if (!IsLiveDC(dc)) return 0xFFFFFFFFu;
  Record(dc, "GetTextAlign()");
  return dc->textAlign;
}

int SetBkMode(HDC dc, int mode) {
  if (!IsLiveDC(dc)) return 0;
  // Recorded before the mode is checked, so a rejected mode appears in the log although the DC is
  // unchanged.
  Record(dc, "SetBkMode(" + std::to_string(mode) + ")");
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  int previous = dc->bkMode;
  dc->bkMode = mode;
  return previous;
}

int GetBkMode(HDC dc) {
  if (!IsLiveDC(dc)) return 0;
  Record(dc, "GetBkMode()");
  return dc->bkMode;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  if (!IsLiveDC(dc)) return CLR_INVALID;
  Record(dc, "SetTextColor(" + FormatColor(color) + ")");
  COLORREF previous = dc->textColor;
  // Keeping only the low 24 bits means a stored colour can never equal CLR_INVALID, the failure
  // result.
  dc->textColor = color & 0xFFFFFFu;
  return previous;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  if (!IsLiveDC(dc)) return CLR_INVALID;
  Record(dc, "SetBkColor(" + FormatColor(color) + ")");
  COLORREF previous = dc->bkColor;
  dc->bkColor = color & 0xFFFFFFu;
  return previous;
}

int SetStretchBltMode(HDC dc, int mode) {
  if (!IsLiveDC(dc)) return 0;
  Record(dc, "SetStretchBltMode(" + std::to_string(mode) + ")");
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int previous = dc->stretchMode;
  dc->stretchMode = mode;
  return previous;
}

// ---------------------------------------------------------------- palettes

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0) return nullptr;
  if (ShouldFail("CreatePalette")) return nullptr;
  HGDIOBJ o = NewObject(OBJ_PAL);
  o->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return o;
}

// The palette counterpart of SelectObject, with the same hold and release steps. forceBackground
// is recorded but has no other effect.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, int forceBackground) {
  if (!IsLiveDC(dc) || !IsLiveObject(palette) || palette->kind != OBJ_PAL) return nullptr;
  Record(dc, "SelectPalette(" + std::to_string(palette->entries.size()) + "," + std::to_string(forceBackground) + ")");
  if (ShouldFail("SelectPalette")) return nullptr;
  HGDIOBJ previous = dc->palette;
  if (previous == palette) return previous;
  Hold(palette);
  dc->palette = palette;
  Release(previous);
  return previous;
}

// On a palette device the result is the size of the selected palette, 16 for the default one; on
// other DCs it is 0. Nothing is remapped.
unsigned RealizePalette(HDC dc) {
  if (!IsLiveDC(dc)) return 0xFFFFFFFFu;
  Record(dc, "RealizePalette()");
  if (ShouldFail("RealizePalette")) return 0xFFFFFFFFu;
  return dc->paletteDevice ? static_cast<unsigned>(dc->palette->entries.size()) : 0u;
}

int GetDeviceCaps(HDC dc, int index) {
  if (!IsLiveDC(dc)) return 0;
  Record(dc, "GetDeviceCaps(" + std::to_string(index) + ")");
  // The resolution is that of the selected bitmap, so it changes with SelectObject.
  const Raster& r = dc->bitmap->raster;
  switch (index) {
    case HORZRES: return r.width;
    case VERTRES: return r.height;
    // A palette device reports 8 bits whatever the bitmap holds; otherwise a bitmap with no depth
    // set counts as 32.
    case BITSPIXEL: return dc->paletteDevice ? 8 : (r.bpp ? r.bpp : 32);
    case RASTERCAPS: return dc->paletteDevice ? RC_PALETTE : 0;
    case SIZEPALETTE: return dc->paletteDevice ? 256 : 0;
    default: return 0;
  }
}

// ---------------------------------------------------------------- test hooks

namespace lumarix::platform {

// Switching recording off keeps the lines gathered so far; only ClearRecordedCalls empties them.
void SetRecording(HDC dc, bool on) {
  if (IsLiveDC(dc)) dc->recording = on;
}

// Returns a reference to the DC's own list, which grows with further recorded calls and ends with
// DeleteDC. Copy it to keep a snapshot. A dead DC yields a shared empty list.
const std::vector<std::string>& RecordedCalls(HDC dc) {
  static const std::vector<std::string> none;
  return IsLiveDC(dc) ? dc->calls : none;
}

void ClearRecordedCalls(HDC dc) {
  if (IsLiveDC(dc)) dc->calls.clear();
}

// Makes the DC act as a 256-colour palette device in GetDeviceCaps and RealizePalette; drawing
// objects and the bitmap are untouched.
void SetPaletteDevice(HDC dc, bool on) {
  if (IsLiveDC(dc)) dc->paletteDevice = on;
}

// Makes the next count calls of the named function fail. The name must match the string passed to
// ShouldFail. A null name clears all injections, a count of 0 or less clears just that one, and a
// new count replaces the old instead of adding to it.
void InjectGdiFailure(const char* function, int count) {
  std::lock_guard<std::mutex> lock(FailureMutex());
  if (!function) {
    Failures().clear();
  } else if (count <= 0) {
    Failures().erase(function);
  } else {
    Failures()[function] = count;
  }
  gAnyFailure = !Failures().empty();
}

}  // namespace lumarix::platform
