// Split / merge / extract / insert rows for packed 3-byte pixels: the plain
// reference forms and the choice of vector body.
#include "components/ClrRows_internal.h"

#include "core/Simd.h"

namespace lumarix::clr {

namespace {

using core::simd::Level;

void SplitPlain(const YC24* s, YBW8* d2, YBW8* d1, YBW8* d0, int n) {
  for (int i = 0; i < n; ++i) {
    d2[i] = s[i].b[2];
    d1[i] = s[i].b[1];
    d0[i] = s[i].b[0];
  }
}
void MergePlain(const YBW8* s2, const YBW8* s1, const YBW8* s0, YC24* d, int n) {
  for (int i = 0; i < n; ++i) {
    d[i].b[0] = s0[i];
    d[i].b[1] = s1[i];
    d[i].b[2] = s2[i];
  }
}
void ExtractPlain(const YC24* s, YBW8* d, int b, int n) {
  for (int i = 0; i < n; ++i) d[i] = s[i].b[b];
}
void InsertPlain(const YBW8* s, YC24* d, int b, int n) {
  for (int i = 0; i < n; ++i) d[i].b[b] = s[i];
}

// Pixels done by the vector bodies from the start of a row: the AVX2 body
// (`avx2(n)`) at that level, then the 16-pixel shuffle body
// (`ssse3(done, n - done)`) where the processor has it; 0 at the plain level.
template <class Avx2, class Ssse3>
int VectorBody(int n, Avx2&& avx2, Ssse3&& ssse3) {
  const Level level = core::simd::Active();
  if (level == Level::kPlain) return 0;
  const int done = level == Level::kAvx2 ? avx2(n) : 0;
  return core::simd::HasSsse3() ? done + ssse3(done, n - done) : done;
}

}  // namespace

void SplitRow(const YC24* s, YBW8* d2, YBW8* d1, YBW8* d0, int n, bool stream) {
  const int done = VectorBody(
      n, [&](int m) { return simd_avx2::SplitRow(s, d2, d1, d0, m, stream); },
      [&](int k, int m) { return simd_ssse3::SplitRow(s + k, d2 + k, d1 + k, d0 + k, m); });
  SplitPlain(s + done, d2 + done, d1 + done, d0 + done, n - done);
}
void MergeRow(const YBW8* s2, const YBW8* s1, const YBW8* s0, YC24* d, int n, bool stream) {
  const int done = VectorBody(
      n, [&](int m) { return simd_avx2::MergeRow(s2, s1, s0, d, m, stream); },
      [&](int k, int m) { return simd_ssse3::MergeRow(s2 + k, s1 + k, s0 + k, d + k, m); });
  MergePlain(s2 + done, s1 + done, s0 + done, d + done, n - done);
}
void ExtractRow(const YC24* s, YBW8* d, int b, int n, bool stream) {
  const int done = VectorBody(
      n, [&](int m) { return simd_avx2::ExtractRow(s, d, b, m, stream); },
      [&](int k, int m) { return simd_ssse3::ExtractRow(s + k, d + k, b, m); });
  ExtractPlain(s + done, d + done, b, n - done);
}
void InsertRow(const YBW8* s, YC24* d, int b, int n) {
  const int done = VectorBody(
      n, [&](int m) { return simd_avx2::InsertRow(s, d, b, m); },
      [&](int k, int m) { return simd_ssse3::InsertRow(s + k, d + k, b, m); });
  InsertPlain(s + done, d + done, b, n - done);
}

}  // namespace lumarix::clr
