// Shared pieces of the untyped-vector operations: the exit of an operation
// (code stored, trace, code returned), the integer element kinds, and the
// test that a vector's description lies inside its storage.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "YError.h"
#include "YVector.h"

namespace lumarix::imaging::vec {

inline short Fail(Y_ERRORS code, const char* trace) {
  YSetError(code);
  return YShortCode(YTraceError(trace));
}
inline short Done() { return YShortCode(YOk()); }

// Integer element kinds by data type (1 unsigned, 2 signed) and size code
// (2, 4, 8: 8, 16, 32 bits).
struct Kind {
  bool isSigned = false;
  int bits = 0;
  int Bytes() const { return bits / 8; }
  std::int64_t Max() const { return isSigned ? (std::int64_t{1} << (bits - 1)) - 1 : (std::int64_t{1} << bits) - 1; }
  std::int64_t Min() const { return isSigned ? -(std::int64_t{1} << (bits - 1)) : 0; }
  // v reduced modulo 2^bits into the kind's range.
  std::int64_t Wrap(std::int64_t v) const {
    const std::uint64_t mask = bits == 64 ? ~0ull : (std::uint64_t{1} << bits) - 1;
    std::uint64_t u = static_cast<std::uint64_t>(v) & mask;
    if (isSigned && (u >> (bits - 1)) & 1) u |= ~mask;
    return static_cast<std::int64_t>(u);
  }
};

// 0 and the kind, or the code: 1606 for a type other than the accepted
// ones, 1605 for a size other than 8, 16 or 32 bits. `typeFirst` decides
// which test runs first.
inline Y_ERRORS KindOf(YVector* v, Kind& kind, bool typeFirst, bool acceptUnsigned = true, bool acceptSigned = true) {
  const int type = v->GetDataType(), size = v->GetDataSize();
  const bool typeOk = (type == YVector::kUnsigned && acceptUnsigned) || (type == YVector::kSigned && acceptSigned);
  const bool sizeOk = size == 2 || size == 4 || size == 8;
  if (typeFirst && !typeOk) return 1606;
  if (!sizeOk) return 1605;
  if (!typeOk) return 1606;
  kind.isSigned = type == YVector::kSigned;
  kind.bits = size == 2 ? 8 : size == 4 ? 16 : 32;
  return 0;
}

// The vector has storage holding `elements` elements of `bytes` bytes.
inline bool Holds(YVector* v, std::int64_t elements, int bytes) {
  return v->GetDataPtr() != nullptr && elements >= 0 && elements * bytes <= v->GetAllocatedSize();
}

inline std::int64_t Load(const void* data, const Kind& k, std::int64_t i) {
  const auto* p = static_cast<const unsigned char*>(data);
  switch (k.bits) {
    case 8: return k.isSigned ? std::int64_t{static_cast<std::int8_t>(p[i])} : std::int64_t{p[i]};
    case 16: {
      std::uint16_t u;
      std::memcpy(&u, p + 2 * i, 2);
      return k.isSigned ? std::int64_t{static_cast<std::int16_t>(u)} : std::int64_t{u};
    }
    default: {
      std::uint32_t u;
      std::memcpy(&u, p + 4 * i, 4);
      return k.isSigned ? std::int64_t{static_cast<std::int32_t>(u)} : std::int64_t{u};
    }
  }
}

// Stores the low bits of v.
inline void Store(void* data, const Kind& k, std::int64_t i, std::int64_t v) {
  auto* p = static_cast<unsigned char*>(data);
  const auto u = static_cast<std::uint64_t>(v);
  switch (k.bits) {
    case 8: p[i] = static_cast<std::uint8_t>(u); break;
    case 16: {
      const auto w = static_cast<std::uint16_t>(u);
      std::memcpy(p + 2 * i, &w, 2);
      break;
    }
    default: {
      const auto w = static_cast<std::uint32_t>(u);
      std::memcpy(p + 4 * i, &w, 4);
      break;
    }
  }
}

// Group i of a vector of 32-bit groups of `length`.
inline std::int32_t* Int32Group(YVector* v, std::int64_t i, int length) {
  return static_cast<std::int32_t*>(v->GetDataPtr()) + i * length;
}

// A private copy of the first `bytes` of a vector's data, for an operation
// whose output vector is its input (null when the copy cannot be made).
inline std::unique_ptr<unsigned char[]> CopyData(YVector* v, std::int64_t bytes) {
  std::unique_ptr<unsigned char[]> copy(new (std::nothrow) unsigned char[bytes > 0 ? bytes : 1]);
  if (copy && bytes > 0) std::memcpy(copy.get(), v->GetDataPtr(), static_cast<std::size_t>(bytes));
  return copy;
}

}  // namespace lumarix::imaging::vec
