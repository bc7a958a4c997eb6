// Row workers of the checker's learning: the sums of samples and of their
// squares or absolute deviations, and the limits drawn from them. The plain
// workers are the reference; the vector bodies do a prefix of each row (the
// count they return) with the same results bit for bit, and the plain
// worker finishes the row.
#pragma once

namespace lumarix::ocv {

// S = p, and Q = p * p when squares is set.
void FirstSampleRow(const unsigned char* p, unsigned short* S, unsigned int* Q, int w, bool squares);
// S += p, and Q += p * p when squares is set.
void AddSampleRow(const unsigned char* p, unsigned short* S, unsigned int* Q, int w, bool squares);
// Q (+)= |p * N - S| (assigned for the first deviation sample). N <= 257.
void AddDeviationRow(const unsigned char* p, const unsigned short* S, unsigned int* Q, int w, unsigned N, bool first);
// lo / hi = mean -/+ the deviation times k, clamped to grey levels.
void LimitsRow(const unsigned short* S, const unsigned int* Q, unsigned char* lo, unsigned char* hi, int w, unsigned N,
               bool rms, float k);

#define LUMARIX_LEARN_ROW_BODIES                                                                                      \
  int FirstSample(const unsigned char* p, unsigned short* S, unsigned int* Q, int w, bool squares);                   \
  int AddSample(const unsigned char* p, unsigned short* S, unsigned int* Q, int w, bool squares);                     \
  int AddDeviation(const unsigned char* p, const unsigned short* S, unsigned int* Q, int w, unsigned N, bool first);  \
  int Limits(const unsigned short* S, const unsigned int* Q, unsigned char* lo, unsigned char* hi, int w, unsigned N, \
             bool rms, float k);

namespace simd_sse2 {
LUMARIX_LEARN_ROW_BODIES
}  // namespace simd_sse2
namespace simd_avx2 {
LUMARIX_LEARN_ROW_BODIES
}  // namespace simd_avx2
#undef LUMARIX_LEARN_ROW_BODIES

}  // namespace lumarix::ocv
