// What a container and a control exchange to keep the control's state with
// the container's document: a byte stream, a property bag (name -> value),
// the two persistence interfaces a control answers, the property set a
// control writes into a stream, and the standard font object whose state
// travels with it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Com.h"

namespace lumarix::com {

extern const IID IID_IPersistStreamInit;
extern const IID IID_IPersistPropertyBag;
extern const IID IID_IFontDisp;

// ---------------------------------------------------------------- stream
// Bytes with one position for reading and writing.
class Stream {
 public:
  Stream() = default;
  explicit Stream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::size_t Position() const { return pos_; }
  void Seek(std::size_t pos) { pos_ = pos < bytes_.size() ? pos : bytes_.size(); }
  std::size_t Remaining() const { return bytes_.size() - pos_; }
  // Writes at the position (overwriting or growing), then moves past.
  void Write(const void* data, std::size_t n);
  // Reads n bytes, or nothing (false) when fewer remain.
  bool Read(void* data, std::size_t n);

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// ---------------------------------------------------------------- property bag
class IPropertyBag {
 public:
  // E_INVALIDARG when the bag has no such value.
  virtual HRESULT Read(const std::string& name, Variant* value) = 0;
  virtual HRESULT Write(const std::string& name, const Variant& value) = 0;

 protected:
  virtual ~IPropertyBag() = default;
};

// A bag in memory; names compare without regard to case.
class PropertyBag : public IPropertyBag {
 public:
  HRESULT Read(const std::string& name, Variant* value) override;
  HRESULT Write(const std::string& name, const Variant& value) override;
  const std::vector<std::pair<std::string, Variant>>& Values() const { return values_; }

 private:
  std::vector<std::pair<std::string, Variant>> values_;
};

// ---------------------------------------------------------------- persistence
// Loading either way is all or nothing: a refused load returns E_FAIL and
// leaves the object as it was. Saving with clearDirty resets the modified
// flag; IsDirty answers S_OK when modified, S_FALSE otherwise.
class IPersistStreamInit : public IUnknown {
 public:
  virtual HRESULT InitNew() = 0;
  virtual HRESULT Load(Stream* stream) = 0;
  virtual HRESULT Save(Stream* stream, bool clearDirty) = 0;
  virtual HRESULT IsDirty() = 0;
};

class IPersistPropertyBag : public IUnknown {
 public:
  virtual HRESULT InitNew() = 0;
  virtual HRESULT Load(IPropertyBag* bag) = 0;
  virtual HRESULT Save(IPropertyBag* bag, bool clearDirty, bool saveAll) = 0;
};

// ---------------------------------------------------------------- property sets
// Named values in order. In a stream (little-endian):
//   u32 length of what follows, u32 count, then per value: u8 name length
//   (1..255), the name (CP1252), u16 variant type, the value: I2, BOOL 2
//   bytes; I4, R4 4; R8, CY 8; UI1 1; BSTR u32 character count and the
//   16-bit characters; DISPATCH a font (FontDesc below: BSTR name, CY size,
//   i16 weight, i16 charset, u8 flags italic 1, underline 2, strikethrough 4).
using PropertySet = std::vector<std::pair<std::string, Variant>>;
// Values of other types are written as EMPTY (type 0, no value).
void WritePropertySet(Stream* stream, const PropertySet& set);
// E_FAIL (stream position unspecified) when the bytes are not a property
// set; nothing read past the set's own length.
HRESULT ReadPropertySet(Stream* stream, PropertySet* set);
// The value of a name (case-insensitive), or null.
const Variant* FindProperty(const PropertySet& set, const std::string& name);

// ---------------------------------------------------------------- fonts
struct FontDesc {
  std::string name = "System";
  std::int64_t size = 160000;  // points as currency (x 10000)
  std::int16_t weight = 400;
  std::int16_t charset = 0;
  bool italic = false, underline = false, strikethrough = false;
  bool Bold() const { return weight > 550; }
  bool operator==(const FontDesc&) const = default;
};

// The standard font object: Name (0), Size (2), Bold (3), Italic (4),
// Underline (5), Strikethrough (6), Weight (7), Charset (8); every change
// calls `changed`.
class FontHolder : public DispatchObject {
 public:
  explicit FontHolder(const FontDesc& d = {});
  const DispatchMap& Map() const override { return map_; }
  const void* ModuleTag() const override { return &kTag; }
  const void* ClassTag() const override { return &kTag; }
  FontDesc desc;
  std::function<void()> changed;
  static const int kTag;

 protected:
  void* QueryExtra(const IID& iid) override;

 private:
  DispatchMap map_;
};

// Reads the standard properties of any font dispatch object (by name);
// what the object does not answer keeps the value `out` had.
bool ReadFont(IDispatch* font, FontDesc* out);

}  // namespace lumarix::com
