// Unwarping a camera image into the world plane, directly or through a map
// of sampling positions computed once.
#include <cmath>
#include <cstring>
#include <new>
#include <map>
#include <vector>

#include "YWorld.h"
#include "core/Frame.h"
#include "world/UnwarpRows.h"

using namespace lumarix::shapes;

namespace {

constexpr std::int32_t kOutside = static_cast<std::int32_t>(0x80000000u);

// What a map was built for. A map is only applied to a source of the same
// size and row pitch, with the same sampling, as the one it was set up with.
struct MapGeometry {
  const void* bits;
  int width, height, pitch, bytesPerPixel, interpolate;
};
std::map<const YROISubPixel64*, MapGeometry>& Maps() {
  static std::map<const YROISubPixel64*, MapGeometry> maps;
  return maps;
}

// The map element of one sensor point: the byte offset of the sampled pixel
// (of the top-left one of the four for bilinear sampling) and the fractions.
std::uint64_t Element(float X, float Y, int w, int h, std::int64_t pitch, int b, int interpolate) {
  if (!interpolate) {
    const double fx = std::floor(double{X} + 0.5), fy = std::floor(double{Y} + 0.5);
    if (!(fx >= 0 && fx < w && fy >= 0 && fy < h)) return PackElement(kOutside, 0, 0);
    const std::int64_t off = static_cast<std::int64_t>(fx) * b + static_cast<std::int64_t>(fy) * pitch;
    return PackElement(static_cast<std::int32_t>(off), 0, 0);
  }
  const double fx256 = std::floor(256.0 * X), fy256 = std::floor(256.0 * Y);
  if (!(fx256 >= 0 && fx256 < (w - 1) * 256.0 && fy256 >= 0 && fy256 < (h - 1) * 256.0))
    return PackElement(kOutside, 0, 0);
  const std::int64_t ix = static_cast<std::int64_t>(fx256), iy = static_cast<std::int64_t>(fy256);
  const std::int64_t off = (ix >> 8) * b + (iy >> 8) * pitch;
  return PackElement(static_cast<std::int32_t>(off), static_cast<unsigned>(ix & 255), static_cast<unsigned>(iy & 255));
}

template <class T>
UnwarpSource SourceOf(YROI<T>* src) {
  constexpr int b = sizeof(T);
  const int w = src->GetWidth(), h = src->GetHeight();
  UnwarpSource s;
  s.base = reinterpret_cast<const std::uint8_t*>(src->GetImagePtr(0, 0));
  s.pitch = src->GetRowPitch();
  const std::int64_t last = std::int64_t{h - 1} * s.pitch + std::int64_t{w - 1} * b;
  s.nearestOk = w > 0 && h > 0;
  s.bilinearOk = w > 1 && h > 1;
  s.maxNearest = s.nearestOk ? static_cast<std::uint32_t>(last) : 0;
  s.maxBilinear = s.bilinearOk ? static_cast<std::uint32_t>(last - s.pitch - b) : 0;
  return s;
}

// The destination shares pixels with the source (one image, or windows onto
// overlapping pixels of one): the source is read from a copy with the same
// row pitch, so maps and offsets stay valid and the result is the one from
// distinct images.
template <class T>
bool SharesPixels(YROI<T>* a, YROI<T>* b) {
  if (a->GetTopParent() != b->GetTopParent()) return false;
  const int ax = a->GetTotalOrgX(), ay = a->GetTotalOrgY(), bx = b->GetTotalOrgX(), by = b->GetTotalOrgY();
  return ax < bx + b->GetWidth() && bx < ax + a->GetWidth() && ay < by + b->GetHeight() && by < ay + a->GetHeight();
}

template <class T>
bool ReadFromCopy(YROI<T>* src, UnwarpSource& s, std::vector<std::uint8_t>& copy) {
  const int w = src->GetWidth(), h = src->GetHeight();
  if (w <= 0 || h <= 0) return true;
  const std::size_t rowBytes = static_cast<std::size_t>(w) * sizeof(T);
  const std::size_t bytes = static_cast<std::size_t>(h - 1) * static_cast<std::size_t>(s.pitch) + rowBytes;
  try {
    copy.resize(bytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int y = 0; y < h; ++y)
    std::memcpy(copy.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(s.pitch), src->GetImagePtr(0, y),
                rowBytes);
  s.base = copy.data();
  return true;
}

// Offsets are 32-bit: larger sources cannot be mapped.
template <class T>
bool Mappable(YROI<T>* src) {
  return std::int64_t{src->GetHeight()} * src->GetRowPitch() < 0x7FFFFFFF;
}

}  // namespace

namespace lumarix::shapes {

// The sensor points of one destination row (world plane at the x resolution,
// world origin at pixel (ox, oy)).
template <class T>
void MapRow(YWorld& world, int j, int w, int h, std::int64_t pitch, int interpolate, std::uint64_t* out) {
  const float S = world.GetXResolution();
  const float ox = world.GetOpticalCenterX(), oy = world.GetOpticalCenterY();
  const float y = world.GetRatio() > 0 ? (j - oy) / S : (j - oy) * (-1 / S);
  for (int i = 0; i < w; ++i) {
    const YPoint s = world.WorldToSensor(YPoint((i - ox) / S, y));
    out[i] = Element(s.x, s.y, w, h, pitch, sizeof(T), interpolate);
  }
}

}  // namespace lumarix::shapes

namespace {

void ApplyRow(const UnwarpSource& s, const YSubPixel64* map, std::uint8_t* dst, int n, int b, int interpolate) {
  if (b == 1) {
    if (interpolate) BilinearRowBW8(s, map, dst, n);
    else NearestRowBW8(s, map, dst, n);
  } else {
    if (interpolate) BilinearRowC24(s, map, dst, n);
    else NearestRowC24(s, map, dst, n);
  }
}

template <class T>
void DirectUnwarp(YWorld& world, YROI<T>* src, YROI<T>* dst, int interpolate, const char* trace) {
  lumarix::core::OpFrame op(trace);
  if (!op.NotVoid(src) || !op.SameSize(dst, src) || !op.NotVoid(dst) || !op.Check(Mappable(src), 1403)) return;
  const int w = src->GetWidth(), h = src->GetHeight();
  UnwarpSource s = SourceOf(src);
  std::vector<std::uint8_t> copy;
  if (SharesPixels(src, dst) && !op.Check(ReadFromCopy(src, s, copy), 1301)) return;
  std::vector<YSubPixel64> row(static_cast<std::size_t>(w));
  for (int j = 0; j < h; ++j) {
    MapRow<T>(world, j, w, h, s.pitch, interpolate, reinterpret_cast<std::uint64_t*>(row.data()));
    ApplyRow(s, row.data(), reinterpret_cast<std::uint8_t*>(dst->GetImagePtr(0, j)), w, sizeof(T), interpolate);
  }
}

template <class T>
void Setup(YWorld& world, YROISubPixel64* map, YROI<T>* src, int interpolate, const char* trace) {
  lumarix::core::OpFrame op(trace);
  if (!op.NotVoid(src) || !op.Check(map != nullptr, 1400) || !op.Check(Mappable(src), 1403)) return;
  map->SetSize(src);
  if (!op.Passed() || !op.NotVoid(map)) return;
  const int w = src->GetWidth(), h = src->GetHeight();
  const std::int64_t pitch = src->GetRowPitch();
  for (int j = 0; j < h; ++j)
    MapRow<T>(world, j, w, h, pitch, interpolate, reinterpret_cast<std::uint64_t*>(map->GetImagePtr(0, j)));
  Maps()[map] = {map->GetImagePtr(0, 0), w, h, static_cast<int>(pitch), static_cast<int>(sizeof(T)), interpolate != 0};
}

template <class T>
void MappedUnwarp(YROISubPixel64* map, YROI<T>* src, YROI<T>* dst, int interpolate, const char* trace) {
  lumarix::core::OpFrame op(trace);
  if (!op.NotVoid(src) || !op.SameSize(map, src)) return;
  // The map must have been set up for a source of this geometry and sampling.
  auto it = Maps().find(map);
  const bool known = it != Maps().end() && it->second.bits == map->GetImagePtr(0, 0) &&
                     it->second.width == src->GetWidth() && it->second.height == src->GetHeight() &&
                     it->second.bytesPerPixel == static_cast<int>(sizeof(T));
  if (!op.Check(known && it->second.pitch == src->GetRowPitch(), 1403) ||
      !op.Check(it->second.interpolate == (interpolate != 0), 1007) || !op.Check(dst != nullptr, 1400))
    return;
  UnwarpSource s = SourceOf(src);
  std::vector<std::uint8_t> copy;
  if (SharesPixels(src, dst) && !op.Check(ReadFromCopy(src, s, copy), 1301)) return;
  dst->SetSize(src);
  if (!op.Passed() || !op.NotVoid(dst) || !op.SameSize(dst, src)) return;
  const int w = src->GetWidth(), h = src->GetHeight();
  for (int j = 0; j < h; ++j)
    ApplyRow(s, map->GetImagePtr(0, j), reinterpret_cast<std::uint8_t*>(dst->GetImagePtr(0, j)), w, sizeof(T),
             interpolate);
}

}  // namespace

void YWorld::Unwarp(YROIBW8* source, YROIBW8* destination, int interpolate) {
  DirectUnwarp(*this, source, destination, interpolate, "YWorld::Unwarp (BW8)");
}
void YWorld::SetupUnwarp(YROISubPixel64* map, YROIBW8* source, int interpolate) {
  Setup(*this, map, source, interpolate, "YWorld::SetupUnwarp (BW8)");
}
void YWorld::Unwarp(YROISubPixel64* map, YROIBW8* source, YROIBW8* destination, int interpolate) {
  MappedUnwarp(map, source, destination, interpolate, "YWorld::Unwarp (Precomputed, BW8)");
}
void YWorld::Unwarp(YROIC24* source, YROIC24* destination, int interpolate) {
  DirectUnwarp(*this, source, destination, interpolate, "YWorld::Unwarp (C24)");
}
void YWorld::SetupUnwarp(YROISubPixel64* map, YROIC24* source, int interpolate) {
  Setup(*this, map, source, interpolate, "YWorld::SetupUnwarp (C24)");
}
void YWorld::Unwarp(YROISubPixel64* map, YROIC24* source, YROIC24* destination, int interpolate) {
  MappedUnwarp(map, source, destination, interpolate, "YWorld::Unwarp (Precomputed, C24)");
}
