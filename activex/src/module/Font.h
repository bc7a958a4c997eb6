// The font holder of the image controls (TextFont): a small automation
// object with the standard font properties, whose changes notify its owner.
#pragma once
#include <functional>
#include <string>

#include "module/Control.h"

namespace lumarix::activex {

struct FontDesc {
  std::string name = "System";
  std::int64_t size = 160000;  // points as currency (x 10000)
  std::int16_t weight = 400;
  std::int16_t charset = 0;
  bool italic = false, underline = false, strikethrough = false;
  bool Bold() const { return weight > 550; }
  bool operator==(const FontDesc&) const = default;
};

class FontObject : public com::DispatchObject {
 public:
  FontObject();
  const com::DispatchMap& Map() const override { return map_; }
  const void* ModuleTag() const override { return &kModuleTag; }
  const void* ClassTag() const override { return &kFontTag; }
  FontDesc desc;
  std::function<void()> changed;  // the owner's font-changed notice
  static const int kFontTag;

 private:
  com::DispatchMap map_;
};

// Reads the standard properties of any font dispatch object (by name).
bool ReadFont(com::IDispatch* font, FontDesc* out);

}  // namespace lumarix::activex
