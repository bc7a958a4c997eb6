/*
 * Moves a FontObject into and out of a property set: saved as a dispatch variant, read back into a
 * scratch description that replaces the font only once reading succeeded.
 */
#include "module/Font.h"

namespace lumarix::activex {

const int FontObject::kFontTag = 0;

void SaveFontProp(com::PropertySet& set, const char* name, FontObject* font) {
  set.emplace_back(name, com::Variant::Dispatch(font));
}

bool LoadFontProp(const com::PropertySet& set, const char* name, FontObject* font) {
  FontDesc d;
  if (const com::Variant* v = com::FindProperty(set, name)) {
    const com::Variant value = com::Deref(*v);
    if (value.vt != com::VT_DISPATCH || !value.pdispVal || !ReadFont(value.pdispVal.get(), &d)) return false;
  }
  font->desc = d;
  return true;
}

}  // namespace lumarix::activex
