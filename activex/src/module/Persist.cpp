// Property exchange with the container. Saved: "_Version" (major 6, minor
// 0 as major << 16 | minor), the framework's stock properties ("_ExtentX",
// "_ExtentY" in HIMETRIC and "_StockProps", the mask of the appearance
// stock properties a class has: none in this module), then the class's own
// (the image controls' "TextFont"). A load checks everything first and
// changes the control only when all of it is sound.
#include "module/Control.h"

namespace lumarix::activex {

using namespace lumarix::com;

namespace {
constexpr std::int32_t kVersion = 6 << 16 | 0;
constexpr int kMaxExtent = 1 << 24;  // HIMETRIC: far beyond any screen

// A value of the set as a 32-bit integer, when it is one.
bool IntOf(const PropertySet& set, const char* name, std::int32_t* out) {
  const Variant* v = FindProperty(set, name);
  if (!v) return true;  // absent: the current value stays
  Variant i;
  if (Failed(ChangeType(i, *v, VT_I4))) return false;
  *out = i.lVal;
  return true;
}
}  // namespace

PropertySet Control::SaveSet() {
  int cx = extent_.first, cy = extent_.second;
  SetExtent(&cx, &cy);  // what the class keeps (picture controls: their picture's size)
  PropertySet set{{"_Version", Variant::I4(kVersion)},
                  {"_ExtentX", Variant::I4(cx)},
                  {"_ExtentY", Variant::I4(cy)},
                  {"_StockProps", Variant::I4(0)}};
  SaveProps(set);
  return set;
}

HRESULT Control::LoadSet(const PropertySet& set) {
  std::int32_t version = kVersion, cx = extent_.first, cy = extent_.second, stock = 0;
  // Absent, the version is this one (as every other absent value keeps its
  // current one); another major version is refused.
  if (!IntOf(set, "_Version", &version) || (version >> 16) != 6) return E_FAIL;
  if (!IntOf(set, "_ExtentX", &cx) || !IntOf(set, "_ExtentY", &cy) || !IntOf(set, "_StockProps", &stock)) return E_FAIL;
  if (cx < 0 || cy < 0 || cx > kMaxExtent || cy > kMaxExtent) return E_FAIL;
  if (!LoadProps(set)) return E_FAIL;
  SetExtent(&cx, &cy);
  modified_ = false;
  Invalidate();
  return S_OK;
}

HRESULT Control::InitNew() {
  ResetProps();
  modified_ = false;
  return S_OK;
}

HRESULT Control::Save(Stream* stream, bool clearDirty) {
  if (!stream) return E_POINTER;
  WritePropertySet(stream, SaveSet());
  if (clearDirty) modified_ = false;
  return S_OK;
}

HRESULT Control::Load(Stream* stream) {
  if (!stream) return E_POINTER;
  PropertySet set;
  if (Failed(ReadPropertySet(stream, &set))) return E_FAIL;
  return LoadSet(set);
}

HRESULT Control::Save(IPropertyBag* bag, bool clearDirty, bool) {
  if (!bag) return E_POINTER;
  for (const auto& [name, value] : SaveSet())
    if (HRESULT hr = bag->Write(name, value); Failed(hr)) return hr;
  if (clearDirty) modified_ = false;
  return S_OK;
}

HRESULT Control::Load(IPropertyBag* bag) {
  if (!bag) return E_POINTER;
  PropertySet set;
  for (const auto& [name, current] : SaveSet()) {  // the names this class saves
    Variant v;
    if (!Failed(bag->Read(name, &v))) set.emplace_back(name, std::move(v));
  }
  return LoadSet(set);
}

}  // namespace lumarix::activex
