#include "ImgLookup.h"

#include <cstdint>
#include <cstring>

#include "ImgStatistics.h"
#include "core/Alias.h"
#include "core/Frame.h"
#include "core/Rows.h"
#include "lookup/LutRows.h"

namespace lumarix::imaging {
namespace {

// These forms compare sizes before they look at memory: a missing region
// differs in size (1403).
bool SameRect(YGenericROI* a, YGenericROI* b) {
  return a && b && a->GetWidth() == b->GetWidth() && a->GetHeight() == b->GetHeight();
}

// Every row of src through `table` into dst (equal sizes, either may be a
// window overlapping the other).
void MapRows(YROIBW8* src, YROIBW8* dst, const std::uint8_t* table) {
  const RowLut lut(table);
  core::ForEachRowPair(core::RowsOf(src), core::RowsOf(dst),
                       [&lut](const std::uint8_t* s, std::uint8_t* d, int n) { lut.Map(s, d, n); });
}

// The byte-array lookup's checks and mapping. That form reports through the
// code alone, so these checks raise no trace: the code is left set on
// failure and the traced forms raise their own.
bool ApplyTable(YROIBW8* src, YROIBW8* dst, const std::uint8_t* table) {
  YOk();
  if (table == nullptr) return YSetError(core::kErrInvalidOperation), false;
  const auto hasPixels = [](YROIBW8* r) {
    if (r == nullptr) return YSetError(core::kErrNoMemory), false;
    r->NotVoid();
    return YSuccess() != 0;
  };
  if (!hasPixels(src)) return false;
  if (!SameRect(dst, src)) return YSetError(core::kErrSize), false;
  if (!hasPixels(dst)) return false;
  bool failed = false;
  const auto copy = core::CopyIfOverlapping(src, dst, &failed);
  if (failed) return false;
  MapRows(copy ? copy.get() : src, dst, table);
  return true;
}

std::uint8_t ClampToByte(float x) {
  if (!(x >= 0.0f)) return 0;  // negative or not a number
  if (x > 255.0f) return 255;
  return static_cast<std::uint8_t>(x);
}

}  // namespace
}  // namespace lumarix::imaging

using namespace lumarix::imaging;
namespace core = lumarix::core;

void ImgLut(YROIBW8* src, YROIBW8* dst, unsigned char* table) { ApplyTable(src, dst, table); }

void ImgLut(YROIBW8* src, YROIBW8* dst, YBW8Vector* lut) {
  core::OpFrame op("ImgLut");
  if (!op.Check(SameRect(src, dst), core::kErrSize) ||
      !op.Check(lut != nullptr && lut->GetNumElements() == 256 && lut->GetDataPtr() != nullptr, 1613))
    return;
  ApplyTable(src, dst, lut->GetDataPtr());
  op.Passed();
}

short ImgNormalize(YROIBW8* src, YROIBW8* dst, float mean, float stdDev) {
  core::OpFrame op("ImgNormalize");
  if (!op.Check(SameRect(src, dst), core::kErrSize)) return YShortCode(YGetError());
  float s = 0, m = 0;
  ImgPixelStdDev(src, s, m);
  if (!op.Passed()) return YShortCode(YGetError());
  std::uint8_t table[256];
  if (s > 0.0f) {
    const float gain = stdDev / s;
    for (int v = 0; v < 256; ++v) table[v] = ClampToByte(static_cast<float>(v) * gain + mean - gain * m);
  } else {
    // A constant source has no spread to stretch: every level maps to the
    // requested mean.
    std::memset(table, ClampToByte(mean), sizeof table);
  }
  ApplyTable(src, dst, table);
  op.Passed();
  return YShortCode(YGetError());
}

void ImgTransform(YROIBW8* src, YROIBW8* dst, unsigned char (*fn)(unsigned char), int tabulate) {
  core::OpFrame op("ImgTransform");
  if (!op.Check(fn != nullptr, core::kErrInvalidOperation) || !op.NotVoid(src) || !op.NotVoid(dst) ||
      !op.SizesMatch(dst, src))
    return;
  bool failed = false;
  const auto copy = core::CopyIfOverlapping(src, dst, &failed);
  if (failed) {
    op.Passed();
    return;
  }
  if (copy) src = copy.get();
  if (tabulate) {
    std::uint8_t table[256];
    for (int v = 0; v < 256; ++v) table[v] = fn(static_cast<std::uint8_t>(v));
    MapRows(src, dst, table);
    return;
  }
  core::ForEachRowPair(core::RowsOf(src), core::RowsOf(dst), [fn](const std::uint8_t* s, std::uint8_t* d, int n) {
    for (int i = 0; i < n; ++i) d[i] = fn(s[i]);
  });
}
