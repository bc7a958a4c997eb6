// Map warps and the ring-unrolling maps.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "ImgArith.h"
#include "ImgWarp.h"
#include "YUnits.h"
#include "core/Alias.h"
#include "core/Frame.h"
#include "core/Rows.h"
#include "core/Simd.h"
#include "warp/CircleMapRows.h"

namespace lumarix::imaging {
namespace {

// Fills grey images by fetching, for each destination pixel, the source pixel that a map names,
// and builds the maps that unroll a ring into a rectangle. The form with two 16-bit maps adds
// shifts and writes 0 for a miss, while the packed 32-bit form stops with an error at the first
// coordinate outside the source. Both read from a copy when source and destination share memory.
// The ring builder blends inner and outer circle points row by row, a vector prefix first and a
// plain tail after it.
constexpr Y_ERRORS kErrOriginTooSmall = 1405;
constexpr Y_ERRORS kErrWarpTooSmall = 2200;
constexpr Y_ERRORS kErrCircles = 1013;
constexpr Y_ERRORS kErrRadii = 1016;
constexpr const char* kWarpTrace = "ImgWarp";

// A float coordinate truncated toward zero and stored in 16 bits (two's
// complement); values beyond the int range are held at its ends first.
std::uint16_t Coordinate16(float v) {
  // NaN is the one value unequal to itself; it must leave here, because converting it to an
  // integer is undefined.
  if (!(v == v)) return 0;
  // The literal rounds to 2^31 as a float, the first value that no longer fits; the result keeps
  // the low 16 bits, 65535.
  if (v >= 2147483647.0f) return static_cast<std::uint16_t>(std::numeric_limits<std::int32_t>::max());
  if (v <= -2147483648.0f) return static_cast<std::uint16_t>(std::numeric_limits<std::int32_t>::min());
  // For example -1.5 truncates to -1 and is stored as 65535, which the 16-bit warp reads back as
  // -1.
  return static_cast<std::uint16_t>(static_cast<std::int32_t>(v));
}

// One destination row of the 16-bit warp.
void WarpRow16(const core::RowView<YBW8>& s, const std::int16_t* mx, const std::int16_t* my, YBW8* out, int n,
               int shiftX, int shiftY) {
  const auto w = static_cast<unsigned>(s.width), h = static_cast<unsigned>(s.height);
  for (int x = 0; x < n; ++x) {
    // A negative sum turns into a huge unsigned number, so one comparison per axis rejects both
    // ends: -1 becomes 4294967295 and fails sx < w.
    const auto sx = static_cast<unsigned>(shiftX + mx[x]), sy = static_cast<unsigned>(shiftY + my[x]);
    out[x] = (sx < w && sy < h) ? s.Row(static_cast<int>(sy))[sx] : YBW8{0};
  }
}

}  // namespace

// Returns how many entries are done, so the caller must finish from there: a 20-column row gives
// 16 from the vector body and leaves 4.
int CircleMapRowSimd(const float* p, const float* q, float t, float s, std::uint16_t* out, int n) {
  if (core::simd::Active() == core::simd::Level::kPlain) return 0;
  return simd_sse2::CircleMapRow(p, q, t, s, out, n);
}

}  // namespace lumarix::imaging

using namespace lumarix::imaging;
namespace core = lumarix::core;

short ImgWarp(YROIBW8* SrcImage, YROIBW8* DstImage, YImageBW16* XMap, YImageBW16* YMap, int ShiftX, int ShiftY) {
  core::OpFrame op(kWarpTrace);
  if (!op.HasMemory(SrcImage) || !op.HasMemory(DstImage) || !op.HasMemory(XMap) || !op.HasMemory(YMap) ||
      !op.SameSize(DstImage, XMap) || !op.SameSize(DstImage, YMap))
    return static_cast<short>(YGetError());
  // Shifts far beyond any coordinate are held where they still miss every pixel.
  const auto clampShift = [](int v) { return v > 1 << 20 ? 1 << 20 : (v < -(1 << 20) ? -(1 << 20) : v); };
  // The limit of 2^20 also keeps shift plus a 16-bit map entry far from int overflow in the row
  // loop.
  const int sx = clampShift(ShiftX), sy = clampShift(ShiftY);
  bool failed = false;
  // Without the copy, pixels already written would be read back as source by later lookups. The
  // pointer owns the copy until the function returns.
  const std::unique_ptr<YImageBW8> aside = core::CopyIfSharing(SrcImage, DstImage, &failed);
  if (failed) return static_cast<short>(op.Return(YGetError()));
  const core::RowView<YBW8> s = core::RowsOf(aside ? aside.get() : SrcImage), d = core::RowsOf(DstImage);
  const core::RowView<YBW16> mx = core::RowsOf(static_cast<YROIBW16*>(XMap)),
                             my = core::RowsOf(static_cast<YROIBW16*>(YMap));
  for (int y = 0; y < d.height; ++y)
    WarpRow16(s, reinterpret_cast<const std::int16_t*>(mx.Row(y)), reinterpret_cast<const std::int16_t*>(my.Row(y)),
              d.Row(y), d.width, sx, sy);
  return 0;
}

short ImgWarp(YROIBW8* SrcImage, YROIBW8* DstImage, YImageBW32* Map) {
  core::OpFrame op(kWarpTrace);
  if (!op.SameSize(SrcImage, DstImage)) return static_cast<short>(YGetError());
  // The null test comes first because the size tests dereference the map. A map larger than the
  // destination is accepted, and its surplus is not read.
  if (!op.Check(Map != nullptr && Map->GetWidth() >= DstImage->GetWidth() && Map->GetHeight() >= DstImage->GetHeight(),
                kErrWarpTooSmall) ||
      !op.HasMemory(SrcImage) || !op.HasMemory(DstImage) || !op.HasMemory(Map))
    return static_cast<short>(YGetError());
  bool failed = false;
  const std::unique_ptr<YImageBW8> aside = core::CopyIfSharing(SrcImage, DstImage, &failed);
  if (failed) return static_cast<short>(op.Return(YGetError()));
  const core::RowView<YBW8> s = core::RowsOf(aside ? aside.get() : SrcImage), d = core::RowsOf(DstImage);
  const core::RowView<YBW32> m = core::RowsOf(static_cast<YROIBW32*>(Map));
  // Row offsets are computed once, since the map may jump to a different source row at each pixel.
  // The non-throwing allocation turns a shortage into an error code.
  std::unique_ptr<std::ptrdiff_t[]> rows(new (std::nothrow) std::ptrdiff_t[static_cast<std::size_t>(s.height)]);
  if (!rows) return static_cast<short>(op.Return(core::kErrNoAlloc));
  for (int y = 0; y < s.height; ++y) rows[static_cast<std::size_t>(y)] = static_cast<std::ptrdiff_t>(y) * s.pitch;
  const auto w = static_cast<std::uint32_t>(s.width), h = static_cast<std::uint32_t>(s.height);
  for (int y = 0; y < d.height; ++y) {
    const YBW32* in = m.Row(y);
    YBW8* out = d.Row(y);
    for (int x = 0; x < d.width; ++x) {
      // The low half is the column and the high half the row: 0x00020005 reads column 5 of row 2.
      const std::uint32_t cx = in[x] & 0xFFFFu, cy = in[x] >> 16;
      // The call ends at the first bad entry, and destination pixels written before it keep their
      // new values.
      if (cx >= w || cy >= h) return static_cast<short>(op.Return(kErrOriginTooSmall));
      out[x] = s.base[rows[cy] + static_cast<std::ptrdiff_t>(cx)];
    }
  }
  return 0;
}

void ImgSetCircleWarp(float XCenter, float YCenter, int NumCircles, float MinRadius, float MaxRadius, int NumRadii,
                      float MinAngle, float MaxAngle, YImageBW16* XMap, YImageBW16* YMap) {
  core::OpFrame op("ImgSetCircleWarp");
  if (!op.Check(NumCircles >= 1, kErrCircles) || !op.Check(NumRadii >= 1, kErrRadii) ||
      !op.Check(XMap != nullptr && YMap != nullptr, core::kErrNoMemory))
    return;
  const float a0 = YToRadians(MinAngle), a1 = YToRadians(MaxAngle);
  XMap->SetSize(NumRadii, NumCircles);
  if (!op.Passed()) return;
  YMap->SetSize(NumRadii, NumCircles);
  if (!op.Passed()) return;
  const core::RowView<YBW16> mx = core::RowsOf(static_cast<YROIBW16*>(XMap)),
                             my = core::RowsOf(static_cast<YROIBW16*>(YMap));
  // With one circle this is infinite, but the loop stores weights 0 and 1 before adding it, so the
  // single row lies at MaxRadius. With five circles the step is 0.25.
  const float step = 1.0f / static_cast<float>(NumCircles - 1);
  // The weights of each circle, accumulated as one column walks them; every
  // column walks the same sequence, so the maps are written row by row.
  std::vector<float> inner(static_cast<std::size_t>(NumCircles)), outer(static_cast<std::size_t>(NumCircles));
  float t = 0.0f, s = 1.0f;
  for (int j = 0; j < NumCircles; ++j) {
    inner[static_cast<std::size_t>(j)] = t;
    outer[static_cast<std::size_t>(j)] = s;
    t += step;
    s -= step;
  }
  std::vector<float> px(static_cast<std::size_t>(NumRadii)), py(px.size()), qx(px.size()), qy(px.size());
  for (int i = 0; i < NumRadii; ++i) {
    // A single column lies at the first angle.
    const float angle = NumRadii == 1 ? a0
                                      : (static_cast<float>(NumRadii - 1 - i) * a0 + static_cast<float>(i) * a1) /
                                            static_cast<float>(NumRadii - 1);
    const float c = Cos(angle), sn = Sin(angle);
    const auto k = static_cast<std::size_t>(i);
    // The p arrays hold the MinRadius points and the q arrays the MaxRadius ones. As t starts at 0
    // and s at 1, row 0 is the outer circle and the last row the inner one.
    px[k] = XCenter + MinRadius * c;
    py[k] = YCenter + MinRadius * sn;
    qx[k] = XCenter + MaxRadius * c;
    qy[k] = YCenter + MaxRadius * sn;
  }
  for (int j = 0; j < NumCircles; ++j) {
    const float tj = inner[static_cast<std::size_t>(j)], sj = outer[static_cast<std::size_t>(j)];
    YBW16* rx = mx.Row(j);
    YBW16* ry = my.Row(j);
    const int n = static_cast<int>(px.size());
    const int doneX = CircleMapRowSimd(px.data(), qx.data(), tj, sj, rx, n);
    const int doneY = CircleMapRowSimd(py.data(), qy.data(), tj, sj, ry, n);
    for (int k = doneX; k < n; ++k)
      rx[k] = Coordinate16(tj * px[static_cast<std::size_t>(k)] + sj * qx[static_cast<std::size_t>(k)]);
    for (int k = doneY; k < n; ++k)
      ry[k] = Coordinate16(tj * py[static_cast<std::size_t>(k)] + sj * qy[static_cast<std::size_t>(k)]);
  }
}
