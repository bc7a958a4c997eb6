// Three-dimensional views of image data rendered into images: the colour
// histogram (a point cloud in the RGB cube) and the relief of a grey image.
// Projections run in 16.16 fixed point: each coefficient is computed in
// single precision, scaled by 65536 and truncated; a projected coordinate is
// the integer sum shifted right by 16 (the floor of the fixed-point value).
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "YDraw.h"
#include "YError.h"
#include "YUnits.h"
#include "core/Frame.h"
#include "core/Numeric.h"

namespace {

std::int32_t Fixed(float v) { return lumarix::core::TruncToInt(std::trunc(v * 65536.0f)); }

// Sums are formed in 64 bits so that large scales cannot overflow; the
// result is the same as the 32-bit sum wherever that one does not wrap.
std::int64_t Project(std::int64_t sum) { return sum >> 16; }

template <class T>
void FillRoi(YROI<T>* roi, T value) {
  const int w = roi->GetWidth(), h = roi->GetHeight();
  for (int y = 0; y < h; ++y) {
    T* row = roi->GetImagePtr(0, y);
    for (int x = 0; x < w; ++x) row[x] = value;
  }
}

// ----------------------------------------------------------- colour histogram

struct CubeProjection {
  std::int32_t x[3], y[3], z[3];  // per component R, G, B
  std::int32_t ox, oy, oz;

  CubeProjection(float alpha, float beta, float sx, float sy, float sz, int width, int height) {
    const float ca = std::cos(alpha), sa = std::sin(alpha), cb = std::cos(beta), sb = std::sin(beta);
    const float xr = sx * cb, xg = sy * sa * sb, xb = -sz * ca * sb;
    const float yr = 0.0f, yg = sy * ca, yb = sz * sa;
    const float zr = sx * sb, zg = -sy * sa * cb, zb = sz * ca * cb;
    x[0] = Fixed(xr), x[1] = Fixed(xg), x[2] = Fixed(xb);
    y[0] = Fixed(yr), y[1] = Fixed(yg), y[2] = Fixed(yb);
    z[0] = Fixed(zr), z[1] = Fixed(zg), z[2] = Fixed(zb);
    ox = Fixed((static_cast<float>(width) - 255.0f * (xr + xg + xb)) / 2.0f);
    oy = Fixed((static_cast<float>(height) - 255.0f * (yg + yb)) / 2.0f);
    oz = Fixed((255.0f - 255.0f * (zr + zg + zb)) / 2.0f);
  }
};

class CloudPainter {
 public:
  CloudPainter(YROIC24* dst, const CubeProjection& p) : dst_(dst), p_(p), w_(dst->GetWidth()), h_(dst->GetHeight()) {}

  bool Allocate() {
    try {
      depth_.assign(static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_), static_cast<std::int16_t>(-32768));
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  // Coordinates r, g, b (0..255); the point is painted with `colour`.
  void Point(int r, int g, int b, const YC24& colour) {
    const std::int64_t x =
        Project(std::int64_t{r} * p_.x[0] + std::int64_t{g} * p_.x[1] + std::int64_t{b} * p_.x[2] + p_.ox);
    const std::int64_t y =
        Project(std::int64_t{r} * p_.y[0] + std::int64_t{g} * p_.y[1] + std::int64_t{b} * p_.y[2] + p_.oy);
    if (x < 0 || x >= w_ || y < 0 || y >= h_) return;
    const std::int64_t z =
        Project(std::int64_t{r} * p_.z[0] + std::int64_t{g} * p_.z[1] + std::int64_t{b} * p_.z[2] + p_.oz);
    std::int16_t& stored = depth_[static_cast<std::size_t>(y) * w_ + static_cast<std::size_t>(x)];
    if (z <= stored) return;  // equal depths keep the earlier point
    stored = static_cast<std::int16_t>(static_cast<std::uint16_t>(z & 0xFFFF));
    *dst_->GetImagePtr(static_cast<int>(x), static_cast<int>(y)) = colour;
  }

  void CubeEdges() {
    auto edge = [&](int r, int g, int b) {
      Point(r, g, b, YC24(static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b)));
    };
    for (int r : {0, 255})
      for (int g : {0, 255})
        for (int b = 0; b < 256; ++b) edge(r, g, b);
    for (int g : {0, 255})
      for (int b : {0, 255})
        for (int r = 0; r < 256; ++r) edge(r, g, b);
    for (int b : {0, 255})
      for (int r : {0, 255})
        for (int g = 0; g < 256; ++g) edge(r, g, b);
  }

 private:
  YROIC24* dst_;
  const CubeProjection& p_;
  int w_, h_;
  std::vector<std::int16_t> depth_;
};

void RenderHistogram(YROIC24* rgb, YROIC24* system, YROIC24* dst, float alpha, float beta, float sx, float sy, float sz,
                     lumarix::core::OpFrame& op) {
  const CubeProjection p(YToRadians(alpha), YToRadians(beta), sx, sy, sz, dst->GetWidth(), dst->GetHeight());
  CloudPainter painter(dst, p);
  if (!painter.Allocate()) {
    op.Fail(1303);
    return;
  }
  FillRoi(dst, YC24(128, 128, 128));
  const int w = rgb->GetWidth(), h = rgb->GetHeight();
  for (int y = 0; y < h; ++y) {
    const YC24* colours = rgb->GetImagePtr(0, y);
    const YC24* places = system->GetImagePtr(0, y);
    for (int x = 0; x < w; ++x) painter.Point(places[x].b[2], places[x].b[1], places[x].b[0], colours[x]);
  }
  painter.CubeEdges();
}

// ----------------------------------------------------------- relief

// Grey-level shifts of the relief, rebuilt by every call.
std::int64_t gReliefX[256];
std::int64_t gReliefY[256];

struct Splat {
  int margin;  // the pattern reaches this many pixels right of and below (x, y)
  int count;
  int dx[9], dy[9];
};
const Splat* SplatOf(int splat) {
  static const Splat one{0, 1, {0}, {0}};
  static const Splat four{1, 4, {0, 1, 0, 1}, {0, 0, 1, 1}};
  static const Splat five{2, 5, {1, 0, 1, 2, 1}, {0, 1, 1, 1, 2}};
  static const Splat nine{2, 9, {0, 1, 2, 0, 1, 2, 0, 1, 2}, {0, 0, 0, 1, 1, 1, 2, 2, 2}};
  switch (splat) {
    case 1: return &one;
    case 4: return &four;
    case 5: return &five;
    case 9: return &nine;
    default: return nullptr;
  }
}

// Walks the source back to front and calls paint(x, y, column, row) for each
// projected point that keeps the splat inside the destination.
template <class Paint>
void Relief(YROIBW8* heights, int srcW, int srcH, int dstW, int dstH, float alpha, float beta, float sx, float sy,
            float sz, const Splat& splat, Paint paint) {
  const float ca = std::cos(alpha), sa = std::sin(alpha), cb = std::cos(beta), sb = std::sin(beta);
  const float xc = sx * cb, xr = -sy * sa * sb, xg = sz * ca * sb;
  const float yr = sy * ca, yg = sz * sa;
  const std::int32_t fxc = Fixed(xc), fxr = Fixed(xr), fxg = Fixed(xg);
  const std::int32_t fyr = Fixed(yr), fyg = Fixed(yg);
  const std::int32_t ox = Fixed(
      (static_cast<float>(dstW) - static_cast<float>(srcW) * xc - static_cast<float>(srcH) * xr - 256.0f * xg) / 2.0f);
  const std::int32_t oy = Fixed((static_cast<float>(dstH) - static_cast<float>(srcH) * yr - 256.0f * yg) / 2.0f);
  for (int g = 0; g < 256; ++g) {
    gReliefX[g] = static_cast<std::int64_t>(g) * fxg;
    gReliefY[g] = static_cast<std::int64_t>(g) * fyg;
  }
  const bool columnsBackward = sx * sb < 0.0f;
  const bool rowsBackward = -sy * sa * cb < 0.0f;
  const std::int64_t maxX = dstW - splat.margin, maxY = dstH - splat.margin;
  for (int i = 0; i < srcH; ++i) {
    const int r = rowsBackward ? srcH - 1 - i : i;
    const YBW8* row = heights->GetImagePtr(0, r);
    const std::int64_t rowX = std::int64_t{r} * fxr + ox;
    const std::int64_t rowY = std::int64_t{r} * fyr + oy;
    for (int j = 0; j < srcW; ++j) {
      const int c = columnsBackward ? srcW - 1 - j : j;
      const YBW8 g = row[c];
      const std::int64_t x = Project(std::int64_t{c} * fxc + rowX + gReliefX[g]);
      const std::int64_t y = Project(rowY + gReliefY[g]);
      if (x < 0 || y < 0 || x >= maxX || y >= maxY) continue;
      paint(static_cast<int>(x), static_cast<int>(y), c, r);
    }
  }
}

}  // namespace

void YRenderColorHistogram(YROIC24* src, YROIC24* dst, float alpha, float beta, float sx, float sy, float sz) {
  constexpr const char* kTrace = "YRenderColorHistogram";
  lumarix::core::OpFrame op(kTrace);
  if (!op.HasMemory(src) || !op.HasMemory(dst)) return;
  RenderHistogram(src, src, dst, alpha, beta, sx, sy, sz, op);
}

void YRenderColorHistogram(YROIC24* rgb, YROIC24* system, YROIC24* dst, float alpha, float beta, float sx, float sy,
                           float sz) {
  constexpr const char* kTrace = "YRenderColorHistogram (RGB, System)";
  lumarix::core::OpFrame op(kTrace);
  if (!op.HasMemory(rgb) || !op.HasMemory(system) || !op.HasMemory(dst)) return;
  // The coordinates are read at each colour pixel's place: a smaller
  // coordinate region would be read past its end.
  if (!op.Check(system->GetWidth() >= rgb->GetWidth() && system->GetHeight() >= rgb->GetHeight(), 1403)) return;
  RenderHistogram(rgb, system, dst, alpha, beta, sx, sy, sz, op);
}

void YRender3D(YROIBW8* src, YROIBW8* dst, float alpha, float beta, float sx, float sy, float sz, int splat) {
  constexpr const char* kTrace = "YRender3D (Gray level)";
  lumarix::core::OpFrame op(kTrace);
  if (!op.HasMemory(src) || !op.HasMemory(dst)) return;
  FillRoi<YBW8>(dst, 128);
  const Splat* pattern = SplatOf(splat);
  if (!op.Check(pattern != nullptr, 1018)) return;
  Relief(src, src->GetWidth(), src->GetHeight(), dst->GetWidth(), dst->GetHeight(), YToRadians(alpha), YToRadians(beta),
         sx, sy, sz, *pattern, [&](int x, int y, int c, int r) {
           const YBW8 g = *src->GetImagePtr(c, r);
           for (int k = 0; k < pattern->count; ++k) *dst->GetImagePtr(x + pattern->dx[k], y + pattern->dy[k]) = g;
         });
}

void YRender3D(YROIC24* color, YROIBW8* height, YROIC24* dst, float alpha, float beta, float sx, float sy, float sz,
               int splat) {
  constexpr const char* kTrace = "YRender3D (Color)";
  lumarix::core::OpFrame op(kTrace);
  if (!op.HasMemory(color) || !op.HasMemory(height) || !op.HasMemory(dst)) return;
  // Heights are read at each colour pixel's place: a smaller height region
  // would be read past its end.
  if (!op.Check(height->GetWidth() >= color->GetWidth() && height->GetHeight() >= color->GetHeight(), 1403)) return;
  FillRoi(dst, YC24(128, 128, 128));
  const Splat* pattern = SplatOf(splat);
  if (!op.Check(pattern != nullptr, 1018)) return;
  // Angles in radians as given.
  Relief(height, color->GetWidth(), color->GetHeight(), dst->GetWidth(), dst->GetHeight(), alpha, beta, sx, sy, sz,
         *pattern, [&](int x, int y, int c, int r) {
           const YC24 value = *color->GetImagePtr(c, r);
           for (int k = 0; k < pattern->count; ++k) *dst->GetImagePtr(x + pattern->dx[k], y + pattern->dy[k]) = value;
         });
}
