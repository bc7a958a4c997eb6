// Little-endian field transfer for the verifier's file bodies: one object
// walks a list of fields in order, writing or reading each, and stops at the
// first short transfer (ok() then stays false).
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "YVectorTemplate.h"

namespace lumarix::ocv {

class FieldIo {
 public:
  FieldIo(std::FILE* f, bool save) : f_(f), save_(save) {}
  bool ok() const { return ok_; }
  bool saving() const { return save_; }
  std::FILE* file() const { return f_; }

  FieldIo& U32(std::uint32_t& v) {
    if (!ok_) return *this;
    unsigned char b[4];
    if (save_) {
      YPutU32(b, v);
      ok_ = std::fwrite(b, 1, 4, f_) == 4;
    } else if ((ok_ = std::fread(b, 1, 4, f_) == 4)) {
      v = YGetU32(b);
    }
    return *this;
  }
  FieldIo& I32(std::int32_t& v) {
    std::uint32_t u = static_cast<std::uint32_t>(v);
    U32(u);
    if (ok_ && !save_) v = static_cast<std::int32_t>(u);
    return *this;
  }
  FieldIo& F32(float& v) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    U32(u);
    if (ok_ && !save_) std::memcpy(&v, &u, 4);
    return *this;
  }
  FieldIo& U8(std::uint8_t& v) {
    if (!ok_) return *this;
    if (save_) ok_ = std::fwrite(&v, 1, 1, f_) == 1;
    else ok_ = std::fread(&v, 1, 1, f_) == 1;
    return *this;
  }
  template <class E>
  FieldIo& Enum(E& v) {
    std::int32_t i = static_cast<std::int32_t>(v);
    I32(i);
    if (ok_ && !save_) v = static_cast<E>(i);
    return *this;
  }

 private:
  std::FILE* f_;
  bool save_;
  bool ok_ = true;
};

}  // namespace lumarix::ocv
