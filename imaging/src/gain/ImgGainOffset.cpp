#include "ImgGainOffset.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "common/PointOps_internal.h"

namespace {

using lumarix::img::DiffersInSize;
using lumarix::img::IsVoid;
using lumarix::img::Rows;

// float -> int32 truncating toward zero, saturating out of range (NaN: 0).
int TruncToInt(double x) {
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return 2147483647;
  if (x <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(x);
}

unsigned char ClampByte(std::int64_t v) { return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

unsigned char ClampByte(long double x) {
  if (!(x >= 1.0L)) return 0;  // below 1 truncates to 0 or is negative; NaN
  if (x >= 255.0L) return 255;
  return static_cast<unsigned char>(x);
}

template <class T>
bool CheckPair(YROI<T>* src, YROI<T>* dst) {
  YOk();
  return !(IsVoid(src) || IsVoid(dst) || DiffersInSize(dst, src));
}

// Replaces `src` by a private copy when it overlaps `dst` elsewhere; false
// (1301) when the copy cannot be made.
template <class T>
bool Detach(YROI<T>*& src, YROI<T>* dst, std::unique_ptr<YImage<T>>& holder) {
  bool failed = false;
  holder = lumarix::img::CopyIfOverlapping(src, dst, &failed);
  if (holder) src = holder.get();
  return !failed;
}

}  // namespace

void ImgGainOffset(YROIBW8* src, YROIBW8* dst, float gain, float offset) {
  std::unique_ptr<YImageBW8> copy;
  if (!CheckPair(src, dst) || !Detach(src, dst, copy)) return (void)YTraceError("ImgGainOffset");
  const int g = TruncToInt(static_cast<double>(gain) * 32.0);
  const int o = TruncToInt(static_cast<double>(offset));
  unsigned char table[256];
  // Exact in 64 bits: an arithmetic shift right by 5 of the product is the floor.
  for (int v = 0; v < 256; ++v) table[v] = ClampByte(((static_cast<std::int64_t>(g) * v) >> 5) + o);
  const bool simd = YGetMMX() != 0;
  lumarix::img::ForEachRowPair(src, dst, [&](const unsigned char* s, unsigned char* d, int n) {
    const int done = simd ? lumarix::img::GainOffsetRowSimd(s, d, n, g, o) : 0;
    lumarix::img::LutRow(s + done, d + done, n - done, table);
  });
}

void ImgGainOffset(YROIC24* src, YROIC24* dst, YColor gain, YColor offset) {
  std::unique_ptr<YImageC24> copy;
  if (!CheckPair(src, dst) || !Detach(src, dst, copy)) return (void)YTraceError("ImgGainOffset");
  // table[j] serves byte j of a pixel, which holds component 2 - j.
  unsigned char table[3][256];
  for (int j = 0; j < 3; ++j) {
    const long double g = gain.c[2 - j], o = offset.c[2 - j];
    for (int v = 0; v < 256; ++v) table[j][v] = ClampByte(static_cast<long double>(v) * g + o);
  }
  Rows<YC24> s(src), d(dst);
  for (int y = 0; y < d.height; ++y) {
    const YC24* ps = s[y];
    YC24* pd = d[y];
    for (int x = 0; x < d.width; ++x) {
      const YC24 p = ps[x];
      pd[x].b[0] = table[0][p.b[0]];
      pd[x].b[1] = table[1][p.b[1]];
      pd[x].b[2] = table[2][p.b[2]];
    }
  }
}

void ImgUniformize(YROIBW8* src, YBW8 lightLevel, YROIBW8* lightRef, YROIBW8* dst) {
  YOk();
  if (IsVoid(src) || IsVoid(lightRef) || IsVoid(dst) || DiffersInSize(src, dst) || DiffersInSize(lightRef, dst))
    return (void)YTraceError("ImgUniformize (light background)");
  std::unique_ptr<YImageBW8> c1, c2;
  if (!Detach(src, dst, c1) || !Detach(lightRef, dst, c2)) return (void)YTraceError("ImgUniformize (light background)");
  Rows<YBW8> s(src), l(lightRef), d(dst);
  for (int y = 0; y < d.height; ++y) {
    const YBW8 *ps = s[y], *pl = l[y];
    YBW8* pd = d[y];
    for (int x = 0; x < d.width; ++x) {
      const unsigned r = pl[x];
      const unsigned v = r == 0 ? 255u : static_cast<unsigned>(ps[x]) * lightLevel / r;
      pd[x] = static_cast<YBW8>(v > 255 ? 255 : v);
    }
  }
}

void ImgUniformize(YROIBW8* src, YBW8 lightLevel, YROIBW8* lightRef, YBW8 darkLevel, YROIBW8* darkRef, YROIBW8* dst) {
  YOk();
  if (IsVoid(src) || IsVoid(lightRef) || IsVoid(darkRef) || IsVoid(dst) || DiffersInSize(src, dst) ||
      DiffersInSize(lightRef, dst) || DiffersInSize(darkRef, dst))
    return (void)YTraceError("ImgUniformize (light/dark background)");
  std::unique_ptr<YImageBW8> c1, c2, c3;
  if (!Detach(src, dst, c1) || !Detach(lightRef, dst, c2) || !Detach(darkRef, dst, c3))
    return (void)YTraceError("ImgUniformize (light/dark background)");
  Rows<YBW8> s(src), l(lightRef), k(darkRef), d(dst);
  const int spread = static_cast<int>(lightLevel) - static_cast<int>(darkLevel);
  for (int y = 0; y < d.height; ++y) {
    const YBW8 *ps = s[y], *pl = l[y], *pk = k[y];
    YBW8* pd = d[y];
    for (int x = 0; x < d.width; ++x) {
      const int L = pl[x], D = pk[x];
      pd[x] = L == D ? 255 : ClampByte(static_cast<std::int64_t>(darkLevel + spread * (ps[x] - D) / (L - D)));
    }
  }
}
