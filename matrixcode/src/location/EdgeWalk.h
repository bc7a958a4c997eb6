// The AVX2 body of the edge contrast walk (see EdgeContrast in
// location/Quads.h), apart so that its object sees no inline function of
// the library's headers.
#pragma once
#include <cstddef>

namespace lumarix::mxc::simd_avx2 {
// The first pixels of the walk of EdgeContrast from c, a multiple of eight
// (none when it is shorter than eight): their sums added to p and sum, the
// walk's offset from c and its error moved on to the next pixel; returns
// how many it walked. Every offset and lane sum must fit in 32 bits.
std::ptrdiff_t EdgeWalk(const unsigned char* c, std::ptrdiff_t pitch, int dx, int dy, std::ptrdiff_t major,
                        std::ptrdiff_t minor, std::ptrdiff_t stepMajor, std::ptrdiff_t stepMinor,
                        std::ptrdiff_t& offset, std::ptrdiff_t& err, long& p, long& sum);

}  // namespace lumarix::mxc::simd_avx2
