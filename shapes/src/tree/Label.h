// Label formats of the shape classes: a built-in format per class that the
// application may replace. A replacement is checked before it is installed:
// it may hold only the conversions its class provides values for (%s for
// the name first, then floating conversions f, e, g, E, G with at most two
// digits of width and precision, and %%), so a format never reads an
// argument that is not there. Labels are formatted into a bounded buffer.
#pragma once
#include <string>

namespace lumarix::shapes {

class LabelFormat {
 public:
  explicit LabelFormat(const char* builtin) : builtin_(builtin) {}
  const char* Get() const { return custom_.empty() && !hasCustom_ ? builtin_ : custom_.c_str(); }
  // False (format unchanged) when the format does not fit `values` floats.
  bool Set(const char* format, int values);
  void Retain() { ++count_; }
  // The built-in format comes back with the last instance.
  void Release() {
    if (count_ > 0 && --count_ == 0) Reset();
  }
  void Reset() {
    custom_.clear();
    hasCustom_ = false;
  }
  unsigned Count() const { return count_; }

 private:
  const char* builtin_;
  std::string custom_;
  bool hasCustom_ = false;
  unsigned count_ = 0;
};

inline constexpr std::size_t kLabelCapacity = 256;

// True when `format` fits a name and `values` floats.
bool CheckFormat(const char* format, int values);
// The label text (at most kLabelCapacity - 1 bytes).
std::string FormatLabel(const char* format, const char* name, const double* values, int count);

}  // namespace lumarix::shapes
