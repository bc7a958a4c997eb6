// YColorVector: the growable vector of unquantised colours (YColor) that the
// colour classification fills with class averages and variances. Its files
// are vector files of type code 0x05: three little-endian floats an element,
// component 0 first.
#pragma once
#include "YVectorTemplate.h"

template <>
struct YVectorElementFormat<YColor> {
  static constexpr unsigned char kSignature = Y_OBJECT_VECTOR_COLOR;
  static constexpr unsigned char kVersion = 1;
  static constexpr unsigned kFileSize = 12;
  static void Encode(const YColor& e, unsigned char* out, unsigned) {
    for (int k = 0; k < 3; ++k) YPutF32(out + 4 * k, e.c[k]);
  }
  static void Decode(const unsigned char* in, YColor& e, unsigned) {
    for (int k = 0; k < 3; ++k) e.c[k] = YGetF32(in + 4 * k);
  }
};

extern template class YVectorTemplate<YColor>;

class YColorVector : public YVectorTemplate<YColor> {
 public:
  explicit YColorVector(unsigned capacity = 0) { SetMaxElements(capacity); }
};
