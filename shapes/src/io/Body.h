// Little-endian body fields on a stdio stream, in one direction at a time.
// The first short transfer sets 1104 (writing) or 1103 (reading) and every
// later field is skipped, so a body reads as a straight list of fields and
// tests ok() once at the end; readers fill a copy and keep it only then.
#pragma once
#include <cstdint>
#include <cstdio>

#include "YError.h"
#include "YVectorTemplate.h"

namespace lumarix::shapes {

inline constexpr Y_ERRORS kErrShapeVersion = 12010;

class Body {
 public:
  Body(void* file, int save) : f_(static_cast<std::FILE*>(file)), save_(save != 0) {
    if (!f_) Fail();
  }
  bool saving() const { return save_; }
  bool ok() const { return ok_; }

  Body& Byte(std::uint8_t& v) { return Raw(&v, 1); }
  Body& U32(std::uint32_t& v) {
    unsigned char b[4];
    if (save_) YPutU32(b, v);
    Raw(b, 4);
    if (ok_ && !save_) v = YGetU32(b);
    return *this;
  }
  Body& I32(std::int32_t& v) {
    std::uint32_t u = static_cast<std::uint32_t>(v);
    U32(u);
    v = static_cast<std::int32_t>(u);
    return *this;
  }
  Body& F32(float& v) {
    unsigned char b[4];
    if (save_) YPutF32(b, v);
    Raw(b, 4);
    if (ok_ && !save_) v = YGetF32(b);
    return *this;
  }
  // The version byte: written as `current`; read, it must not exceed
  // `newest` (12010 otherwise). Returns the version read or written.
  unsigned Version(unsigned current, unsigned newest) {
    std::uint8_t v = static_cast<std::uint8_t>(current);
    Byte(v);
    if (ok_ && !save_ && v > newest) {
      YSetError(kErrShapeVersion);
      ok_ = false;
    }
    return v;
  }

 private:
  Body& Raw(void* p, std::size_t n) {
    if (!ok_) return *this;
    const std::size_t done = save_ ? std::fwrite(p, 1, n, f_) : std::fread(p, 1, n, f_);
    if (done != n) Fail();
    return *this;
  }
  void Fail() {
    YSetError(save_ ? 1104 : 1103);
    ok_ = false;
  }
  std::FILE* f_;
  bool save_;
  bool ok_ = true;
};

// The version byte that opens a class's body, on its own: clears the error
// code first. Returns false when the body ends there (a short transfer, or
// 12010 for a version above `newest`); `version` receives the version.
inline bool OwnVersion(void* file, int save, unsigned current, unsigned newest, unsigned* version = nullptr) {
  YOk();
  Body b(file, save);
  const unsigned v = b.Version(current, newest);
  if (version) *version = v;
  return b.ok();
}

}  // namespace lumarix::shapes
