// Row kernels shared by the component operations: split, merge, extract and
// insert of the bytes of packed 3-byte pixels. Each has a plain reference
// form and vector bodies chosen through the core's vector level: AVX2 for
// blocks of 32 pixels, SSSE3 shuffles (where the processor has them) for a
// remaining block of 16, the plain code for the rest; every path gives the
// same bytes for every input.
#pragma once
#include "YTypes.h"

namespace lumarix::clr {

// d2[i] = byte 2, d1[i] = byte 1, d0[i] = byte 0 of src[i].
// `stream`: the operation touches far more memory than the caches hold
// (core::simd::UseStreaming), so aligned vector stores may bypass them; it
// then calls core::simd::StreamFence once after its last row.
void SplitRow(const YC24* src, YBW8* d2, YBW8* d1, YBW8* d0, int n, bool stream = false);
// dst[i] = bytes (s0[i], s1[i], s2[i]) at byte 0, 1, 2.
void MergeRow(const YBW8* s2, const YBW8* s1, const YBW8* s0, YC24* dst, int n, bool stream = false);
// dst[i] = byte `byteIndex` of src[i].
void ExtractRow(const YC24* src, YBW8* dst, int byteIndex, int n, bool stream = false);
// byte `byteIndex` of dst[i] = src[i]; the other two bytes stay.
void InsertRow(const YBW8* src, YC24* dst, int byteIndex, int n);

// The vector bodies: each does whole blocks from the start of the row and
// returns how many pixels it did.
namespace simd_ssse3 {
int SplitRow(const YC24* src, YBW8* d2, YBW8* d1, YBW8* d0, int n);
int MergeRow(const YBW8* s2, const YBW8* s1, const YBW8* s0, YC24* dst, int n);
int ExtractRow(const YC24* src, YBW8* dst, int byteIndex, int n);
int InsertRow(const YBW8* src, YC24* dst, int byteIndex, int n);
}  // namespace simd_ssse3
namespace simd_avx2 {
int SplitRow(const YC24* src, YBW8* d2, YBW8* d1, YBW8* d0, int n, bool stream);
int MergeRow(const YBW8* s2, const YBW8* s1, const YBW8* s0, YC24* dst, int n, bool stream);
int ExtractRow(const YC24* src, YBW8* dst, int byteIndex, int n, bool stream);
int InsertRow(const YBW8* src, YC24* dst, int byteIndex, int n);
}  // namespace simd_avx2

}  // namespace lumarix::clr
