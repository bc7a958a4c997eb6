// Plane registration.
//
// Each plane is first copied out of the source, so the result is the same
// whether the destination is the source itself, a distinct region, or a
// distinct region that overlaps the source in the same image.
#include "ClrRegister.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/Frame.h"
#include "core/Rows.h"

using lumarix::core::OpFrame;
using lumarix::core::RowsOf;
using lumarix::core::RowView;

void ClrRegisterPlanes(YROIC24* src, YROIC24* dst, int dx0, int dx1, int dx2, int dy0, int dy1, int dy2) {
  OpFrame op("ClrRegisterPlanes");
  if (!op.Regions({src, dst})) return;
  const int w = src->GetWidth(), h = src->GetHeight();
  const int offsets[6] = {dx0, dx1, dx2, dy0, dy1, dy2};
  for (int i = 0; i < 6; ++i) {
    const std::int64_t limit = i < 3 ? w : h;
    if (!op.Check(std::llabs(static_cast<std::int64_t>(offsets[i])) < limit, static_cast<Y_ERRORS>(1013 + i))) return;
  }
  if (w == 0 || h == 0) return;
  const RowView<YC24> s = RowsOf(src);
  const RowView<YC24> d = RowsOf(dst);
  std::vector<unsigned char> plane;
  try {
    plane.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  } catch (const std::bad_alloc&) {
    op.Fail(1303);
    return;
  }
  std::vector<int> column(static_cast<std::size_t>(w));
  for (int k = 0; k < 3; ++k) {
    const int dx = offsets[k], dy = offsets[3 + k];
    if (src == dst && dx == 0 && dy == 0) continue;
    const int byte = 2 - k;
    for (int y = 0; y < h; ++y) {
      const YC24* row = s.Row(y);
      unsigned char* p = plane.data() + static_cast<std::size_t>(y) * w;
      for (int x = 0; x < w; ++x) p[x] = row[x].b[byte];
    }
    for (int x = 0; x < w; ++x) column[x] = std::clamp(x - dx, 0, w - 1);
    for (int y = 0; y < h; ++y) {
      const unsigned char* p = plane.data() + static_cast<std::size_t>(std::clamp(y - dy, 0, h - 1)) * w;
      YC24* out = d.Row(y);
      for (int x = 0; x < w; ++x) out[x].b[byte] = p[column[x]];
    }
  }
}
