// Rows of the uneven-lighting correction.
//   Light form:  d = min(255, s * level / r), 255 where r is 0.
//   Two-ref form: d = clamp(dark + spread * (s - k) / (l - k), 0, 255) with
//   the quotient truncated toward zero, 255 where l equals k.
// The plain rows divide in integers. The vector bodies divide in single
// precision and truncate: every dividend is below 2^16 in magnitude and every
// divisor at most 255, so a quotient that is not a whole number lies at least
// 1/255 from the nearest one, farther than half a unit in the last place of
// any float below 2^16; the rounded quotient therefore truncates to the exact
// integer quotient. The bodies map a prefix of the row and return its length
// (0 at the plain level); the plain row finishes it.
#pragma once
#include <cstdint>

namespace lumarix::imaging {

void UniformizeLightRowPlain(const std::uint8_t* s, const std::uint8_t* r, std::uint8_t* d, int n, int level);
void UniformizeTwoRowPlain(const std::uint8_t* s, const std::uint8_t* l, const std::uint8_t* k, std::uint8_t* d, int n,
                           int lightLevel, int darkLevel);

int UniformizeLightRowSimd(const std::uint8_t* s, const std::uint8_t* r, std::uint8_t* d, int n, int level);
int UniformizeTwoRowSimd(const std::uint8_t* s, const std::uint8_t* l, const std::uint8_t* k, std::uint8_t* d, int n,
                         int lightLevel, int darkLevel);

namespace simd_sse2 {
int UniformizeLightRow(const std::uint8_t* s, const std::uint8_t* r, std::uint8_t* d, int n, int level);
int UniformizeTwoRow(const std::uint8_t* s, const std::uint8_t* l, const std::uint8_t* k, std::uint8_t* d, int n,
                     int lightLevel, int darkLevel);
}  // namespace simd_sse2
namespace simd_avx2 {
int UniformizeLightRow(const std::uint8_t* s, const std::uint8_t* r, std::uint8_t* d, int n, int level);
int UniformizeTwoRow(const std::uint8_t* s, const std::uint8_t* l, const std::uint8_t* k, std::uint8_t* d, int n,
                     int lightLevel, int darkLevel);
}  // namespace simd_avx2

}  // namespace lumarix::imaging
