/*
 * Stores and restores object state as bytes, in memory streams, named streams inside a storage,
 * and name/value bags. StatePersistence turns stream and storage calls into SaveState and
 * LoadState on a byte vector and clears its modified flag after a successful save when the caller
 * asks for it. Property sets have their own little-endian format, built by Writer and checked
 * field by field by Reader. Fonts cross that format as records: ReadFont collects a FontDesc from
 * an object's properties on the way out, and a new FontHolder wraps the record on the way in.
 */
#include "Persist.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace lumarix::com {

const IID IID_IPersistStreamInit = {0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
const IID IID_IPersistPropertyBag = {0x37D84F60, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
const IID IID_IFontDisp = {0xBEF6E003, 0xA874, 0x101A, {0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
const IID IID_IPersistStorage = {0x0000010A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_ICategorizeProperties = {0x4D07FC10, 0xF931, 0x11CE, {0xB0, 0x01, 0x00, 0xAA, 0x00, 0x68, 0x84, 0xE5}};

// ---------------------------------------------------------------- stream
void Stream::Write(const void* data, std::size_t n) {
  // Writing starts at the current position and overwrites what is there; the buffer grows only for
  // the part past its end. Four bytes written at position 2 of a 3-byte stream leave 6 bytes.
  if (pos_ + n > bytes_.size()) bytes_.resize(pos_ + n);
  if (n) std::memcpy(bytes_.data() + pos_, data, n);
  pos_ += n;
}

// All or nothing: a request for more than remains copies nothing and leaves the position where it
// was.
bool Stream::Read(void* data, std::size_t n) {
  if (n > Remaining()) return false;
  if (n) std::memcpy(data, bytes_.data() + pos_, n);
  pos_ += n;
  return true;
}

// ---------------------------------------------------------------- property bag
namespace {
// Shared by the bag, the storage and FindProperty, so names differing only in case are the same
// name in all three.
bool SameName(const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) == 0; }
}  // namespace

HRESULT PropertyBag::Read(const std::string& name, Variant* value) {
  if (!value) return E_POINTER;
  for (const auto& [n, v] : values_)
    if (SameName(n, name)) {
      *value = v;
      return S_OK;
    }
  // An unknown name leaves *value as the caller had it.
  return E_INVALIDARG;
}

HRESULT PropertyBag::Write(const std::string& name, const Variant& value) {
  for (auto& [n, v] : values_)
    if (SameName(n, name)) {
      // The stored name keeps the spelling of the first write; only the value is replaced.
      v = value;
      return S_OK;
    }
  values_.emplace_back(name, value);
  return S_OK;
}

// ---------------------------------------------------------------- storage
namespace {
constexpr const char* kContents = "Contents";
}  // namespace

// The storage keeps ownership of the returned stream. The pointer dies when Create is called again
// for the same name, because that replaces the stream object.
Stream* Storage::Open(const std::string& name) {
  for (auto& [n, s] : streams_)
    if (SameName(n, name)) return s.get();
  return nullptr;
}

Stream* Storage::Create(const std::string& name) {
  for (auto& [n, s] : streams_)
    if (SameName(n, name)) {
      // A fresh stream rather than a rewound one, so a shorter second save leaves no tail from a
      // longer first one.
      s = std::make_unique<Stream>();
      return s.get();
    }
  streams_.emplace_back(name, std::make_unique<Stream>());
  return streams_.back().second.get();
}

HRESULT SaveContents(Storage* storage, const std::vector<std::uint8_t>& bytes) {
  if (!storage) return E_POINTER;
  Stream* s = storage->Create(kContents);
  s->Write(bytes.data(), bytes.size());
  return S_OK;
}

HRESULT LoadContents(Storage* storage, std::vector<std::uint8_t>* bytes) {
  if (!storage || !bytes) return E_POINTER;
  Stream* s = storage->Open(kContents);
  // A storage without the contents stream is reported as a failure, not as empty state; *bytes is
  // then left alone.
  if (!s) return E_FAIL;
  *bytes = s->Bytes();
  return S_OK;
}

// The state is gathered in a local buffer first, so a failing SaveState leaves the stream
// untouched and the object still marked as modified.
HRESULT StatePersistence::Save(Stream* stream, bool clearDirty) {
  if (!stream) return E_POINTER;
  std::vector<std::uint8_t> bytes;
  if (HRESULT hr = SaveState(bytes); Failed(hr)) return hr;
  stream->Write(bytes.data(), bytes.size());
  if (clearDirty) modified_ = false;
  return S_OK;
}

HRESULT StatePersistence::InitNew(Storage* storage) {
  if (!storage) return E_POINTER;
  return InitNew();
}

HRESULT StatePersistence::Save(Storage* storage, bool sameAsLoad) {
  if (!storage) return E_POINTER;
  std::vector<std::uint8_t> bytes;
  if (HRESULT hr = SaveState(bytes); Failed(hr)) return hr;
  const HRESULT hr = SaveContents(storage, bytes);
  // Saving a copy elsewhere (sameAsLoad false) keeps the modified flag, since the storage the
  // object came from still lacks the changes.
  if (!Failed(hr) && sameAsLoad) modified_ = false;
  return hr;
}

HRESULT StatePersistence::Load(Storage* storage) {
  std::vector<std::uint8_t> bytes;
  // LoadContents also does the null check on storage, so LoadState runs only with bytes that were
  // really found.
  if (HRESULT hr = LoadContents(storage, &bytes); Failed(hr)) return hr;
  return LoadState(bytes);
}

// The result points into the set, so it holds only until the set is changed or destroyed; null
// means the name is absent.
const Variant* FindProperty(const PropertySet& set, const std::string& name) {
  for (const auto& [n, v] : set)
    if (SameName(n, name)) return &v;
  return nullptr;
}

// ---------------------------------------------------------------- property sets
namespace {
// Upper bound on the value count that ReadPropertySet accepts.
constexpr std::uint32_t kMaxValues = 256;

class Writer {
 public:
  void Bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  }
  // Writes the low byte first whatever the machine's byte order. A negative value is sign-extended
  // to 64 bits and then cut to its own size: int16 -2 gives FE FF.
  template <class T>
  void Le(T v) {
    std::uint8_t b[sizeof(T)];
    auto u = static_cast<std::uint64_t>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<std::uint8_t>(u >> (8 * i));
    Bytes(b, sizeof(T));
  }
  // The prefix counts 16-bit units, not bytes, so "AB" takes 4 + 4 bytes.
  void Text(const Bstr& s) {
    Le<std::uint32_t>(static_cast<std::uint32_t>(s.size()));
    for (char16_t c : s) Le<std::uint16_t>(c);
  }
  std::vector<std::uint8_t> out;
};

// Bounds-checked cursor over a buffer it does not own; the buffer must outlive it. at_ never
// passes n_, which keeps the subtraction n_ - at_ from wrapping below zero.
class Reader {
 public:
  Reader(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
  template <class T>
  bool Le(T* v) {
    if (n_ - at_ < sizeof(T)) return false;
    std::uint64_t u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) u |= static_cast<std::uint64_t>(p_[at_ + i]) << (8 * i);
    at_ += sizeof(T);
    *v = static_cast<T>(u);
    return true;
  }
  bool Text(Bstr* s) {
    std::uint32_t len = 0;
    // Halving the remaining bytes instead of doubling len avoids overflow, and it limits the
    // resize below to text that is actually present.
    if (!Le(&len) || len > (n_ - at_) / 2) return false;
    s->resize(len);
    for (auto& c : *s) {
      std::uint16_t u = 0;
      // The result can be ignored: the length test has already reserved two bytes for each unit.
      Le(&u);
      c = static_cast<char16_t>(u);
    }
    return true;
  }
  bool Name(std::string* s) {
    std::uint8_t len = 0;
    // An empty name is refused, as is one that runs past the end.
    if (!Le(&len) || len == 0 || len > n_ - at_) return false;
    s->assign(reinterpret_cast<const char*>(p_ + at_), len);
    at_ += len;
    return true;
  }
  bool AtEnd() const { return at_ == n_; }

 private:
  const std::uint8_t* p_;
  std::size_t n_, at_ = 0;
};

void WriteFont(Writer& w, const FontDesc& f) {
  w.Text(FromNarrow(f.name));
  w.Le<std::int64_t>(f.size);
  w.Le<std::int16_t>(f.weight);
  w.Le<std::int16_t>(f.charset);
  // One bit per style: italic 1, underline 2, strikethrough 4, so italic with strikethrough is
  // stored as 5.
  w.Le<std::uint8_t>(static_cast<std::uint8_t>((f.italic ? 1 : 0) | (f.underline ? 2 : 0) | (f.strikethrough ? 4 : 0)));
}

// Fields are read in the order WriteFont writes them. On failure *f may be partly filled, so the
// caller must discard it.
bool ReadFontRecord(Reader& r, FontDesc* f) {
  Bstr name;
  std::uint8_t flags = 0;
  if (!r.Text(&name) || !r.Le(&f->size) || !r.Le(&f->weight) || !r.Le(&f->charset) || !r.Le(&flags)) return false;
  // A font has a positive size, a weight the font mapper knows and only the
  // three flags.
  if (f->size <= 0 || f->weight < 0 || f->weight > 1000 || (flags & ~7u)) return false;
  f->name = ToNarrow(name);
  f->italic = flags & 1;
  f->underline = flags & 2;
  f->strikethrough = flags & 4;
  return true;
}

// Reads just the payload; the caller has already consumed the type tag. *v is assigned only on
// success, and a tag with no case fails the read, because without a known size the next record
// could not be found.
bool ReadValue(Reader& r, std::uint16_t vt, Variant* v) {
  switch (vt) {
    case VT_EMPTY: *v = Variant(); return true;
    case VT_I2: {
      std::int16_t x;
      if (!r.Le(&x)) return false;
      *v = Variant::I2(x);
      return true;
    }
    case VT_BOOL: {
      std::int16_t x;
      // Only the two exact VARIANT_BOOL values, -1 and 0, pass; a stored 1 is rejected.
      if (!r.Le(&x) || (x != VARIANT_TRUE && x != VARIANT_FALSE)) return false;
      *v = Variant::Bool(x != 0);
      return true;
    }
    case VT_I4: {
      std::int32_t x;
      if (!r.Le(&x)) return false;
      *v = Variant::I4(x);
      return true;
    }
    case VT_R4: {
      std::uint32_t x;
      float f;
      if (!r.Le(&x)) return false;
      // Copies the bit pattern, so the float returns exactly as saved, with no numeric conversion.
      std::memcpy(&f, &x, 4);
      *v = Variant::R4(f);
      return true;
    }
    case VT_R8: {
      std::uint64_t x;
      double d;
      if (!r.Le(&x)) return false;
      std::memcpy(&d, &x, 8);
      *v = Variant::R8(d);
      return true;
    }
    case VT_CY: {
      std::int64_t x;
      if (!r.Le(&x)) return false;
      *v = Variant::Cy(x);
      return true;
    }
    case VT_UI1: {
      std::uint8_t x;
      if (!r.Le(&x)) return false;
      *v = Variant::UI1(x);
      return true;
    }
    case VT_BSTR: {
      Bstr s;
      if (!r.Text(&s)) return false;
      *v = Variant::Str16(std::move(s));
      return true;
    }
    case VT_DISPATCH: {
      FontDesc f;
      if (!ReadFontRecord(r, &f)) return false;
      ComPtr<FontHolder> font(new FontHolder(f));
      *v = Variant::Dispatch(font.get());
      return true;
    }
    default: return false;
  }
}
}  // namespace

// Layout: a 32-bit body length, then the body, which holds a 32-bit count and, per value, a length
// byte, the name, a 16-bit type and the payload. A set with just "A" = I4 5 has a body of 4 + 1 +
// 1 + 2 + 4 = 12 bytes, 16 with the length in front.
void WritePropertySet(Stream* stream, const PropertySet& set) {
  Writer w;
  w.Le<std::uint32_t>(static_cast<std::uint32_t>(set.size()));
  for (const auto& [name, value] : set) {
    // The name's length must fit one byte, so longer names are cut to 255 characters.
    const std::string n = name.substr(0, 255);
    w.Le<std::uint8_t>(static_cast<std::uint8_t>(n.size()));
    w.Bytes(n.data(), n.size());
    const Variant v = Deref(value);
    FontDesc font;
    switch (v.vt) {
      case VT_I2:
        w.Le<std::uint16_t>(VT_I2);
        w.Le<std::int16_t>(v.iVal);
        break;
      case VT_BOOL:
        w.Le<std::uint16_t>(VT_BOOL);
        w.Le<std::int16_t>(v.boolVal ? VARIANT_TRUE : VARIANT_FALSE);
        break;
      case VT_I4:
        w.Le<std::uint16_t>(VT_I4);
        w.Le<std::int32_t>(v.lVal);
        break;
      case VT_R4: {
        std::uint32_t x;
        std::memcpy(&x, &v.fltVal, 4);
        w.Le<std::uint16_t>(VT_R4);
        w.Le(x);
        break;
      }
      case VT_R8: {
        std::uint64_t x;
        std::memcpy(&x, &v.dblVal, 8);
        w.Le<std::uint16_t>(VT_R8);
        w.Le(x);
        break;
      }
      case VT_CY:
        w.Le<std::uint16_t>(VT_CY);
        w.Le<std::int64_t>(v.cyVal);
        break;
      case VT_UI1:
        w.Le<std::uint16_t>(VT_UI1);
        w.Le<std::uint8_t>(v.bVal);
        break;
      case VT_BSTR:
        w.Le<std::uint16_t>(VT_BSTR);
        w.Text(v.bstrVal);
        break;
      case VT_DISPATCH:
        if (v.pdispVal && ReadFont(v.pdispVal.get(), &font)) {
          w.Le<std::uint16_t>(VT_DISPATCH);
          WriteFont(w, font);
          break;
        }
        // An object that cannot be read as a font is stored as VT_EMPTY: its name survives and the
        // count written at the start stays right.
        [[fallthrough]];
      default: w.Le<std::uint16_t>(VT_EMPTY); break;
    }
  }
  // The length is known only once the body is complete, which is why the body is built apart from
  // the stream.
  const auto length = static_cast<std::uint32_t>(w.out.size());
  std::uint8_t head[4] = {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                          static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
  stream->Write(head, 4);
  stream->Write(w.out.data(), w.out.size());
}

// Builds the set in a local and assigns it only after everything has checked out, so a failure
// leaves *set unchanged. The stream position is not rewound in that case.
HRESULT ReadPropertySet(Stream* stream, PropertySet* set) {
  std::uint8_t head[4];
  if (!stream || !set || !stream->Read(head, 4)) return E_FAIL;
  const std::uint32_t length = head[0] | head[1] << 8 | head[2] << 16 | static_cast<std::uint32_t>(head[3]) << 24;
  // Checked before the allocation, so the buffer is never larger than the data at hand; it also
  // means the body read below cannot fall short.
  if (length > stream->Remaining()) return E_FAIL;
  std::vector<std::uint8_t> body(length);
  stream->Read(body.data(), length);
  Reader r(body.data(), body.size());
  std::uint32_t count = 0;
  if (!r.Le(&count) || count > kMaxValues) return E_FAIL;
  PropertySet out;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string name;
    std::uint16_t vt = 0;
    Variant v;
    if (!r.Name(&name) || !r.Le(&vt) || !ReadValue(r, vt, &v)) return E_FAIL;
    out.emplace_back(std::move(name), std::move(v));
  }
  // Bytes left over mean that length and count disagree, so the whole set is refused.
  if (!r.AtEnd()) return E_FAIL;
  *set = std::move(out);
  return S_OK;
}

// ---------------------------------------------------------------- fonts
const int FontHolder::kTag = 0;

// Exposes the fields of desc as named properties. Each setter checks or converts the value first,
// stores it and then notifies, so a listener sees the new state and a rejected value changes
// nothing.
FontHolder::FontHolder(const FontDesc& d) : desc(d) {
  // Every setter holds a copy of this lambda. It looks at changed when called, so a callback
  // installed after construction still takes effect. The captured this ties the handlers to the
  // holder's lifetime.
  auto notify = [this] {
    if (changed) changed();
  };
  map_.Prop(
          "Name", 0, "BSTR", [this](Args&) { return Variant::Str(desc.name); },
          [this, notify](Args&, const Variant& v) {
            desc.name = ToText(v);
            notify();
          })
      .Prop(
          "Size", 2, "CY", [this](Args&) { return Variant::Cy(desc.size); },
          [this, notify](Args&, const Variant& v) {
            Variant cy;
            // A CY is a 64-bit integer scaled by 10,000, so a size of 8.25 is held as 82500. Zero
            // and negative sizes are refused here just as ReadFontRecord refuses them.
            if (Failed(ChangeType(cy, v, VT_CY)) || cy.cyVal <= 0) ThrowError(E_INVALIDARG, "Invalid font size");
            desc.size = cy.cyVal;
            notify();
          })
      .Prop(
          "Bold", 3, "VARIANT_BOOL", [this](Args&) { return Variant::Bool(desc.Bold()); },
          [this, notify](Args&, const Variant& v) {
            // Bold has no field of its own. Setting it overwrites the weight, so True on a font of
            // weight 900 brings it to 700.
            desc.weight = ToBool(v) ? 700 : 400;
            notify();
          })
      .Prop(
          "Italic", 4, "VARIANT_BOOL", [this](Args&) { return Variant::Bool(desc.italic); },
          [this, notify](Args&, const Variant& v) {
            desc.italic = ToBool(v);
            notify();
          })
      .Prop(
          "Underline", 5, "VARIANT_BOOL", [this](Args&) { return Variant::Bool(desc.underline); },
          [this, notify](Args&, const Variant& v) {
            desc.underline = ToBool(v);
            notify();
          })
      .Prop(
          "Strikethrough", 6, "VARIANT_BOOL", [this](Args&) { return Variant::Bool(desc.strikethrough); },
          [this, notify](Args&, const Variant& v) {
            desc.strikethrough = ToBool(v);
            notify();
          })
      .Prop(
          "Weight", 7, "short", [this](Args&) { return Variant::I2(desc.weight); },
          [this, notify](Args&, const Variant& v) {
            const std::int16_t w = ToI2(v);
            // The same range as in ReadFontRecord, so a weight accepted here can be saved and
            // loaded again.
            if (w < 0 || w > 1000) ThrowError(E_INVALIDARG, "Invalid font weight");
            desc.weight = w;
            notify();
          })
      .Prop(
          "Charset", 8, "short", [this](Args&) { return Variant::I2(desc.charset); },
          [this, notify](Args&, const Variant& v) {
            desc.charset = ToI2(v);
            notify();
          });
}

void* FontHolder::QueryExtra(const IID& iid) { return iid == IID_IFontDisp ? static_cast<IDispatch*>(this) : nullptr; }

// Queries the object by property name, so it works with font objects other than FontHolder. The
// caller's *out supplies the defaults: a property that cannot be fetched keeps the value from
// there. Results gather in d and reach *out only if no conversion throws.
bool ReadFont(IDispatch* font, FontDesc* out) {
  if (!font) return false;
  FontDesc d = *out;
  auto get = [&](const char* name, Variant* v) {
    CallResult r = InvokeByName(font, name, DISPATCH_PROPERTYGET, {});
    if (Failed(r.hr)) return false;
    *v = r.value;
    return true;
  };
  try {
    Variant v;
    if (get("Name", &v)) d.name = ToText(v);
    if (get("Size", &v)) {
      Variant cy;
      // A size that does not convert or is not positive is ignored, and the default stays.
      if (!Failed(ChangeType(cy, v, VT_CY)) && cy.cyVal > 0) d.size = cy.cyVal;
    }
    // Weight is preferred because it is finer: a weight of 600 would turn into 700 if Bold were
    // applied as well. Bold is asked for only when Weight cannot be fetched.
    if (get("Weight", &v)) {
      const std::int16_t w = ToI2(v);
      if (w >= 0 && w <= 1000) d.weight = w;
    } else if (get("Bold", &v)) {
      d.weight = ToBool(v) ? 700 : 400;
    }
    if (get("Italic", &v)) d.italic = ToBool(v);
    if (get("Underline", &v)) d.underline = ToBool(v);
    if (get("Strikethrough", &v)) d.strikethrough = ToBool(v);
    if (get("Charset", &v)) d.charset = ToI2(v);
  } catch (const ComError&) {
    return false;  // a property of the wrong type: not a font
  }
  *out = d;
  return true;
}

}  // namespace lumarix::com
