// The font holder of the image controls (TextFont): the standard font
// object, tagged as one of this module's objects; its changes notify its
// owner.
#pragma once
#include "Persist.h"
#include "module/Control.h"

namespace lumarix::activex {

using com::FontDesc;
using com::ReadFont;

class FontObject : public com::FontHolder {
 public:
  const void* ModuleTag() const override { return &kModuleTag; }
  const void* ClassTag() const override { return &kFontTag; }
  static const int kFontTag;
};

// The font property with the container: saved as a font object under
// `name`; loaded from a font (what it leaves out takes the initial font's
// values), absent gives the initial font; false, with the font unchanged,
// when the value is not a font.
void SaveFontProp(com::PropertySet& set, const char* name, FontObject* font);
bool LoadFontProp(const com::PropertySet& set, const char* name, FontObject* font);

}  // namespace lumarix::activex
