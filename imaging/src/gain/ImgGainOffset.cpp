#include "ImgGainOffset.h"

#include <cstdint>
#include <memory>

#include "core/Alias.h"
#include "core/Frame.h"
#include "core/Numeric.h"
#include "core/Rows.h"
#include "gain/GainOffsetRows.h"
#include "gain/UniformizeRows.h"
#include "lookup/LutRows.h"

namespace lumarix::imaging {
namespace {

// A colour table entry: v * gain + offset truncated toward zero into 0..255
// (NaN: 0), in extended precision.
std::uint8_t TruncToByte(long double x) {
  if (!(x >= 1.0L)) return 0;  // below 1 truncates to 0 or is negative; NaN
  if (x >= 255.0L) return 255;
  return static_cast<std::uint8_t>(x);
}

// Replaces `src` by a private copy when it overlaps `dst` elsewhere; false
// (1301, raised) when the copy cannot be made.
template <class T>
bool Detach(core::OpFrame& op, YROI<T>*& src, YROI<T>* dst, std::unique_ptr<YImage<T>>& holder) {
  bool failed = false;
  holder = core::CopyIfOverlapping(src, dst, &failed);
  if (holder) src = holder.get();
  return !failed || op.Passed();
}

// The pair checks of the gain forms: both regions reach memory, then equal
// sizes, then the source detached from an overlapping destination.
template <class T>
bool CheckPair(core::OpFrame& op, YROI<T>*& src, YROI<T>* dst, std::unique_ptr<YImage<T>>& holder) {
  return op.NotVoid(src) && op.NotVoid(dst) && op.SizesMatch(dst, src) && Detach(op, src, dst, holder);
}

}  // namespace
}  // namespace lumarix::imaging

using namespace lumarix::imaging;
namespace core = lumarix::core;

void ImgGainOffset(YROIBW8* src, YROIBW8* dst, float gain, float offset) {
  core::OpFrame op("ImgGainOffset");
  std::unique_ptr<YImageBW8> copy;
  if (!CheckPair(op, src, dst, copy)) return;
  const int g = core::TruncToInt(static_cast<double>(gain) * 32.0);
  const int o = core::TruncToInt(static_cast<double>(offset));
  std::uint8_t table[256];
  // Exact in 64 bits: an arithmetic shift right by 5 of the product is the floor.
  for (int v = 0; v < 256; ++v) table[v] = core::ClampByte(((static_cast<std::int64_t>(g) * v) >> 5) + o);
  core::ForEachRowPair(core::RowsOf(src), core::RowsOf(dst), [&](const std::uint8_t* s, std::uint8_t* d, int n) {
    const int done = GainOffsetRowSimd(s, d, n, g, o);
    LutRow(table, s + done, d + done, static_cast<std::size_t>(n - done));
  });
}

void ImgGainOffset(YROIC24* src, YROIC24* dst, YColor gain, YColor offset) {
  core::OpFrame op("ImgGainOffset");
  std::unique_ptr<YImageC24> copy;
  if (!CheckPair(op, src, dst, copy)) return;
  // table[j] serves byte j of a pixel, which holds component 2 - j.
  std::uint8_t table[3][256];
  for (int j = 0; j < 3; ++j) {
    const long double g = gain.c[2 - j], o = offset.c[2 - j];
    for (int v = 0; v < 256; ++v) table[j][v] = TruncToByte(static_cast<long double>(v) * g + o);
  }
  core::ForEachPixel(src, dst, [&](const YC24& p, YC24& q) {
    const YC24 v = p;
    q.b[0] = table[0][v.b[0]];
    q.b[1] = table[1][v.b[1]];
    q.b[2] = table[2][v.b[2]];
  });
}

void ImgUniformize(YROIBW8* src, YBW8 lightLevel, YROIBW8* lightRef, YROIBW8* dst) {
  core::OpFrame op("ImgUniformize (light background)");
  std::unique_ptr<YImageBW8> c1, c2;
  if (!op.NotVoid(src) || !op.NotVoid(lightRef) || !op.NotVoid(dst) || !op.SizesMatch(src, dst) ||
      !op.SizesMatch(lightRef, dst) || !Detach(op, src, dst, c1) || !Detach(op, lightRef, dst, c2))
    return;
  const core::RowView<YBW8> s = core::RowsOf(src), l = core::RowsOf(lightRef), d = core::RowsOf(dst);
  for (int y = 0; y < d.height; ++y) {
    const int done = UniformizeLightRowSimd(s[y], l[y], d[y], d.width, lightLevel);
    UniformizeLightRowPlain(s[y] + done, l[y] + done, d[y] + done, d.width - done, lightLevel);
  }
}

void ImgUniformize(YROIBW8* src, YBW8 lightLevel, YROIBW8* lightRef, YBW8 darkLevel, YROIBW8* darkRef, YROIBW8* dst) {
  core::OpFrame op("ImgUniformize (light/dark background)");
  std::unique_ptr<YImageBW8> c1, c2, c3;
  if (!op.NotVoid(src) || !op.NotVoid(lightRef) || !op.NotVoid(darkRef) || !op.NotVoid(dst) ||
      !op.SizesMatch(src, dst) || !op.SizesMatch(lightRef, dst) || !op.SizesMatch(darkRef, dst) ||
      !Detach(op, src, dst, c1) || !Detach(op, lightRef, dst, c2) || !Detach(op, darkRef, dst, c3))
    return;
  const core::RowView<YBW8> s = core::RowsOf(src), l = core::RowsOf(lightRef), k = core::RowsOf(darkRef),
                            d = core::RowsOf(dst);
  for (int y = 0; y < d.height; ++y) {
    const int done = UniformizeTwoRowSimd(s[y], l[y], k[y], d[y], d.width, lightLevel, darkLevel);
    UniformizeTwoRowPlain(s[y] + done, l[y] + done, k[y] + done, d[y] + done, d.width - done, lightLevel, darkLevel);
  }
}
