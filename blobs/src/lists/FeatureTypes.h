// Element types of the feature arrays and their not-computed markers.
#pragma once
#include <cstdint>
#include <cstring>

namespace lumarix::blobs {

inline constexpr int kTypeInteger = 2;
inline constexpr int kTypeFloat = 4;

template <class T>
struct TypeCode;
template <>
struct TypeCode<char> {
  static constexpr int kType = kTypeInteger, kSize = 2;
};
template <>
struct TypeCode<short> {
  static constexpr int kType = kTypeInteger, kSize = 4;
};
template <>
struct TypeCode<int> {
  static constexpr int kType = kTypeInteger, kSize = 8;
};
template <>
struct TypeCode<float> {
  static constexpr int kType = kTypeFloat, kSize = 8;
};
template <>
struct TypeCode<double> {
  static constexpr int kType = kTypeFloat, kSize = 16;
};

template <class T>
T Marker();
template <>
inline char Marker<char>() {
  return static_cast<char>(0x80);
}
template <>
inline short Marker<short>() {
  return static_cast<short>(0x8000);
}
template <>
inline int Marker<int>() {
  return static_cast<int>(0x80000000u);
}
template <>
inline float Marker<float>() {
  const std::uint32_t bits = 0x00800000u;
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
template <>
inline double Marker<double>() {
  const std::uint64_t bits = 0x0010000000000000ull;
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

// Bit-for-bit comparison, so that the float markers are recognised exactly.
template <class T>
bool IsMarker(T v) {
  const T m = Marker<T>();
  return std::memcmp(&v, &m, sizeof(T)) == 0;
}

// Ids 1-4, 15-18 and 48 are 32-bit integers; every other id a 32-bit float.
inline bool IsIntegerFeature(int id) { return (id >= 1 && id <= 4) || (id >= 15 && id <= 18) || id == 48; }

}  // namespace lumarix::blobs
