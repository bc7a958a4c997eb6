// What a container and a control exchange to keep the control's state with
// the container's document: a byte stream, a property bag (name -> value),
// the two persistence interfaces a control answers, the property set a
// control writes into a stream, and the standard font object whose state
// travels with it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Com.h"

namespace lumarix::com {

extern const IID IID_IPersistStreamInit;
extern const IID IID_IPersistPropertyBag;
extern const IID IID_IFontDisp;
extern const IID IID_IPersistStorage;
extern const IID IID_ICategorizeProperties;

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

// ---------------------------------------------------------------- storage
// A storage: named streams (names compare without regard to case).
class Storage {
 public:
  // The stream of that name, or null.
  Stream* Open(const std::string& name);
  // A new empty stream of that name, replacing one there.
  Stream* Create(const std::string& name);
  std::size_t Count() const { return streams_.size(); }

 private:
  std::vector<std::pair<std::string, std::unique_ptr<Stream>>> streams_;
};

// The storage form of an object whose state is a byte stream: a stream named
// "Contents". Loading reads it whole from its start (E_FAIL without one).
HRESULT SaveContents(Storage* storage, const std::vector<std::uint8_t>& bytes);
HRESULT LoadContents(Storage* storage, std::vector<std::uint8_t>* bytes);

// Loading is all or nothing as for the other forms; `sameAsLoad` tells that
// the storage is the one last loaded (the modified flag is then cleared).
class IPersistStorage : public IUnknown {
 public:
  virtual HRESULT InitNew(Storage* storage) = 0;
  virtual HRESULT Load(Storage* storage) = 0;
  virtual HRESULT Save(Storage* storage, bool sameAsLoad) = 0;
  virtual HRESULT IsDirty() = 0;
};

// The stream and storage forms of an object whose state is a byte stream
// (in a storage, its "Contents"): SaveState gives the bytes, LoadState takes
// them all or nothing, and `modified_` is the modified flag. The object
// gives InitNew and the stream load (only it knows where its state ends).
class StatePersistence : public IPersistStreamInit, public IPersistStorage {
 public:
  using IPersistStreamInit::InitNew;
  using IPersistStreamInit::Load;
  HRESULT Save(Stream* stream, bool clearDirty) override;
  HRESULT IsDirty() override { return modified_ ? S_OK : S_FALSE; }
  HRESULT InitNew(Storage* storage) override;
  HRESULT Load(Storage* storage) override;
  HRESULT Save(Storage* storage, bool sameAsLoad) override;

 protected:
  virtual HRESULT SaveState(std::vector<std::uint8_t>& bytes) = 0;
  virtual HRESULT LoadState(const std::vector<std::uint8_t>& bytes) = 0;

  bool modified_ = false;
};

// ---------------------------------------------------------------- property categories
// Where a property browser files a property: the standard categories
// (negative, named by the browser) or a control's own (positive, named by
// GetCategoryName).
enum : std::int32_t {
  PROPCAT_Nil = -1,
  PROPCAT_Misc = -2,
  PROPCAT_Font = -3,
  PROPCAT_Position = -4,
  PROPCAT_Appearance = -5,
  PROPCAT_Behavior = -6,
  PROPCAT_Data = -7,
  PROPCAT_List = -8,
  PROPCAT_Text = -9,
  PROPCAT_Scale = -10,
  PROPCAT_DDE = -11,
};

class ICategorizeProperties : public IUnknown {
 public:
  // E_POINTER for a null out pointer; E_FAIL for a property the control
  // does not file.
  virtual HRESULT MapPropertyToCategory(DISPID id, std::int32_t* category) = 0;
  // A new text in `name`; E_FAIL for a category the control does not name.
  virtual HRESULT GetCategoryName(std::int32_t category, std::uint32_t lcid, Bstr* name) = 0;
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
