// Row kernels shared by the component operations: split, merge, extract and
// insert of the bytes of packed 3-byte pixels. Each has a plain reference
// form and a vector form (SSSE3 shuffles) chosen by the MMX flag; the vector
// form does the body of the row and hands the tail to the plain code, and
// both give the same bytes for every input.
#pragma once
#include <cstdint>

#include "YTypes.h"

namespace lumarix::clr {

// d2[i] = byte 2, d1[i] = byte 1, d0[i] = byte 0 of src[i].
// `stream`: the operation writes far more than the caches hold, so aligned
// vector stores may bypass them; it then calls FinishStreaming once at its
// end, before it returns.
void SplitRow(const YC24* src, YBW8* d2, YBW8* d1, YBW8* d0, int n, bool stream = false);
// dst[i] = bytes (s0[i], s1[i], s2[i]) at byte 0, 1, 2.
void MergeRow(const YBW8* s2, const YBW8* s1, const YBW8* s0, YC24* dst, int n, bool stream = false);
// dst[i] = byte `byteIndex` of src[i].
void ExtractRow(const YC24* src, YBW8* dst, int byteIndex, int n, bool stream = false);
// byte `byteIndex` of dst[i] = src[i]; the other two bytes stay.
void InsertRow(const YBW8* src, YC24* dst, int byteIndex, int n);

void FinishStreaming();
// Results from this many bytes on are streamed.
inline constexpr long long kStreamBytes = 4ll << 20;

// The vector forms are used when the MMX flag is set and the processor has
// the instructions: AVX2 for blocks of 32 pixels, SSSE3 for a remaining
// block of 16, the plain code for the rest.
bool UseVectorRows();

}  // namespace lumarix::clr
