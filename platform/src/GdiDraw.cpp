// Lines and shapes with GDI's integer rules.
//
// Pixel (x, y) covers the unit square [x, x+1) x [y, y+1); shapes decide by
// pixel centres. Pens wider than one pixel stamp a square brush of side w
// centred on each pixel of the thin path: it covers w/2 pixels before and
// (w-1)/2 after the path in each direction (so a frame drawn inside a region
// with its corners moved in by w/2 and (w+1)/2 stays inside it). Dashes and
// dots apply to one-pixel pens only, as in GDI; wider styled pens draw solid.
#include <algorithm>
#include <cmath>

#include "GdiCore_internal.h"

using namespace lumarix::platform::gdi;

namespace {

constexpr double kPi = 3.14159265358979323846;

// One byte of a raster operation (R2_*): destination d, pen p.
std::uint8_t Rop(int rop, std::uint8_t d, std::uint8_t p) {
  switch (rop) {
    case 1: return 0;
    case 2: return static_cast<std::uint8_t>(~(d | p));
    case 3: return static_cast<std::uint8_t>(d & ~p);
    case 4: return static_cast<std::uint8_t>(~p);
    case 5: return static_cast<std::uint8_t>(p & ~d);
    case 6: return static_cast<std::uint8_t>(~d);
    case 7: return static_cast<std::uint8_t>(d ^ p);
    case 8: return static_cast<std::uint8_t>(~(d & p));
    case 9: return static_cast<std::uint8_t>(d & p);
    case 10: return static_cast<std::uint8_t>(~(d ^ p));
    case 11: return d;
    case 12: return static_cast<std::uint8_t>(d | ~p);
    case 14: return static_cast<std::uint8_t>(p | ~d);
    case 15: return static_cast<std::uint8_t>(d | p);
    case 16: return 0xFF;
    default: return p;
  }
}

void RopPut(Raster& r, int x, int y, PixelValue v, int rop) {
  if (x < 0 || y < 0 || x >= r.width || y >= r.height) return;
  std::uint8_t* p = r.Row(y);
  if (r.bpp == 8) {
    p[x] = Rop(rop, p[x], v.index);
    return;
  }
  p += static_cast<std::size_t>(r.bpp / 8) * static_cast<std::size_t>(x);
  p[0] = Rop(rop, p[0], v.b);
  p[1] = Rop(rop, p[1], v.g);
  p[2] = Rop(rop, p[2], v.r);
}

// The current pen bound to a raster; inactive for the null pen or a DC
// without pixels.
struct Stroke {
  Raster* raster = nullptr;
  PixelValue value{};
  int width = 1;
  int style = PS_SOLID;
  int rop = R2_COPYPEN;
  // Other raster operations mark the outline first and combine each of its
  // pixels once, when the shape is done.
  mutable std::vector<std::uint8_t> mask;

  explicit Stroke(HDC dc) {
    HGDIOBJ pen = dc->pen;
    if (!pen || pen->style == PS_NULL) return;
    raster = Target(dc);
    if (!raster) return;
    value = Encode(*raster, pen->color);
    width = pen->width < 1 ? 1 : pen->width;
    style = width > 1 ? PS_SOLID : pen->style;
    rop = dc->rop2;
    if (rop == R2_NOP) raster = nullptr;
    else if (rop != R2_COPYPEN) mask.assign(static_cast<std::size_t>(raster->width) * raster->height, 0);
  }
  ~Stroke() {
    if (!raster || mask.empty()) return;
    for (int y = 0; y < raster->height; ++y)
      for (int x = 0; x < raster->width; ++x)
        if (mask[static_cast<std::size_t>(y) * raster->width + x]) RopPut(*raster, x, y, value, rop);
  }
  Stroke(const Stroke&) = delete;
  Stroke& operator=(const Stroke&) = delete;
  bool Active() const { return raster != nullptr; }
  void Mark(int y, int x0, int x1) const {
    if (y < 0 || y >= raster->height) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, raster->width - 1);
    for (int x = x0; x <= x1; ++x) mask[static_cast<std::size_t>(y) * raster->width + x] = 1;
  }
  void Span(int y, int x0, int x1) const {
    if (mask.empty()) FillSpan(*raster, y, x0, x1, value);
    else Mark(y, x0, x1);
  }

  // Dashes: 12 on, 4 off; dots: 2 on, 2 off, counted along the line.
  bool On(std::int64_t step) const {
    switch (style) {
      case PS_DASH: return step % 16 < 12;
      case PS_DOT: return step % 4 < 2;
      default: return true;
    }
  }
  void Plot(int x, int y) const {
    if (width <= 1) {
      if (mask.empty()) PutClipped(*raster, x, y, value);
      else Mark(y, x, x);
      return;
    }
    const int before = width / 2, after = (width - 1) / 2;
    for (int yy = y - before; yy <= y + after; ++yy) Span(yy, x - before, x + after);
  }
  // Fills x0..x1 by y0..y1 as if every pixel of it were plotted.
  void Block(int x0, int y0, int x1, int y1) const {
    const std::int64_t before = width / 2, after = (width - 1) / 2;
    auto clampX = [&](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -1, raster->width)); };
    const std::int64_t top = std::max<std::int64_t>(y0 - before, 0);
    const std::int64_t bottom = std::min<std::int64_t>(y1 + after, raster->height - 1);
    for (std::int64_t yy = top; yy <= bottom; ++yy) Span(static_cast<int>(yy), clampX(x0 - before), clampX(x1 + after));
  }

  // Bresenham from (x0, y0) towards (x1, y1), leaving out the end pixel.
  // Along the major axis step i lands on minor offset round(i * minor /
  // major), an exact half rounding toward the start; the closed form lets
  // the loop skip the steps that fall outside the raster.
  void Line(int x0, int y0, int x1, int y1) const {
    const std::int64_t dx = std::abs(static_cast<std::int64_t>(x1) - x0);
    const std::int64_t dy = std::abs(static_cast<std::int64_t>(y1) - y0);
    const int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    const bool xMajor = dx >= dy;
    const std::int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    if (major == 0) return;
    const int pad = width / 2 + 1;
    // Steps whose major coordinate lies within the raster (plus the pen).
    const std::int64_t start = xMajor ? x0 : y0;
    const int step = xMajor ? sx : sy;
    const std::int64_t lo = -pad, hi = static_cast<std::int64_t>(xMajor ? raster->width : raster->height) - 1 + pad;
    std::int64_t first = 0, last = major - 1;
    if (step > 0) {
      first = std::max(first, lo - start);
      last = std::min(last, hi - start);
    } else {
      first = std::max(first, start - hi);
      last = std::min(last, start - lo);
    }
    for (std::int64_t i = first; i <= last; ++i) {
      if (!On(i)) continue;
      // Ends far apart (up to 2^32 steps each way) overflow 64 bits here.
      const auto m = static_cast<std::int64_t>((2 * static_cast<__int128>(i) * minor + major - 1) / (2 * major));
      const std::int64_t x = xMajor ? x0 + sx * i : x0 + sx * m;
      const std::int64_t y = xMajor ? y0 + sy * m : y0 + sy * i;
      if (y < -pad || x < -pad || y > raster->height + pad || x > raster->width + pad) continue;
      Plot(static_cast<int>(x), static_cast<int>(y));
    }
  }
};

// The current brush bound to a raster; inactive for the null brush.
struct Fill {
  Raster* raster = nullptr;
  PixelValue value{};
  PixelValue gap{};
  int hatch = -1;  // -1: solid
  bool opaqueGaps = true;
  int rop = R2_COPYPEN;
  explicit Fill(HDC dc) {
    HGDIOBJ brush = dc->brush;
    if (!brush || brush->style == BS_NULL) return;
    raster = Target(dc);
    if (!raster) return;
    value = Encode(*raster, brush->color);
    if (brush->style == BS_HATCHED) {
      hatch = brush->hatch;
      gap = Encode(*raster, dc->bkColor);
      opaqueGaps = dc->bkMode != TRANSPARENT;
    }
    rop = dc->rop2;
    if (rop == R2_NOP) raster = nullptr;
  }
  bool Active() const { return raster != nullptr; }
  bool OnHatch(int x, int y) const {
    const int d = ((x - y) % 8 + 8) % 8, s = ((x + y) % 8 + 8) % 8;
    switch (hatch) {
      case HS_HORIZONTAL: return (y & 7) == 0;
      case HS_VERTICAL: return (x & 7) == 0;
      case HS_FDIAGONAL: return d == 0;
      case HS_BDIAGONAL: return s == 0;
      case HS_CROSS: return (x & 7) == 0 || (y & 7) == 0;
      default: return d == 0 || s == 0;
    }
  }
  void Span(int y, int x0, int x1) const {
    if (hatch < 0 && rop == R2_COPYPEN) {
      FillSpan(*raster, y, x0, x1, value);
      return;
    }
    if (y < 0 || y >= raster->height) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, raster->width - 1);
    for (int x = x0; x <= x1; ++x) {
      if (hatch >= 0 && !OnHatch(x, y)) {
        if (opaqueGaps) RopPut(*raster, x, y, gap, rop);
      } else {
        RopPut(*raster, x, y, value, rop);
      }
    }
  }
};

std::string Args(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) {
    if (!s.empty()) s += ',';
    s += std::to_string(v);
  }
  return s;
}

std::string PointList(const POINT* points, int count) {
  std::string s = std::to_string(count) + ":";
  for (int i = 0; points && i < count; ++i) {
    if (i) s += ';';
    s += std::to_string(points[i].x) + "," + std::to_string(points[i].y);
  }
  return s;
}

// Logical to device coordinates: the viewport origin added, saturated.
int Shift(int v, int by) {
  const std::int64_t s = static_cast<std::int64_t>(v) + by;
  return static_cast<int>(std::clamp<std::int64_t>(s, INT32_MIN, INT32_MAX));
}
void ToDevice(HDC dc, int& x0, int& y0, int& x1, int& y1) {
  x0 = Shift(x0, dc->viewport.x);
  x1 = Shift(x1, dc->viewport.x);
  y0 = Shift(y0, dc->viewport.y);
  y1 = Shift(y1, dc->viewport.y);
}

void Normalise(int& left, int& top, int& right, int& bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
}

// Pixels of an ellipse inscribed in [left, right) x [top, bottom): the
// centre (X, Y) of pixel (x, y), doubled and taken from the box centre, is
// inside when X^2 B^2 + Y^2 A^2 <= A^2 B^2 (A, B the box sides). Exact
// integers, so the set is symmetric about both axes of the box.
struct EllipseRows {
  std::int64_t l, t, a, b;  // box origin and sides
  EllipseRows(int left, int top, int right, int bottom)
      : l(left), t(top), a(static_cast<std::int64_t>(right) - left), b(static_cast<std::int64_t>(bottom) - top) {}
  bool Inside(std::int64_t X, std::int64_t Y) const {
    if (a < (std::int64_t(1) << 31) && b < (std::int64_t(1) << 31)) {
      const __int128 aa = static_cast<__int128>(a) * a, bb = static_cast<__int128>(b) * b;
      return static_cast<__int128>(X) * X * bb + static_cast<__int128>(Y) * Y * aa <= aa * bb;
    }
    // Boxes wider than 2^31 (far outside any raster): close enough, and
    // still symmetric since only X^2 and Y^2 enter.
    const long double x = static_cast<long double>(X) / a, y = static_cast<long double>(Y) / b;
    return x * x + y * y <= 1.0L;
  }
  // The span of row y (absolute), false when the row holds no pixel.
  bool Span(std::int64_t y, std::int64_t& x0, std::int64_t& x1) const {
    if (y < t || y >= t + b) return false;
    const std::int64_t Y = 2 * (y - t) + 1 - b;
    // Largest k with X = 2k + 1 - a inside, searched from the centre out.
    const double fy = static_cast<double>(Y) / static_cast<double>(b);
    const double half = static_cast<double>(a) * std::sqrt(std::max(0.0, 1.0 - fy * fy));
    std::int64_t k = static_cast<std::int64_t>(std::floor((half + static_cast<double>(a) - 1.0) / 2.0));
    k = std::min(k, a - 1);
    while (k + 1 <= a - 1 && Inside(2 * (k + 1) + 1 - a, Y)) ++k;
    while (k >= 0 && !Inside(2 * k + 1 - a, Y)) --k;
    if (k < 0 || 2 * k + 1 - a < 0) return false;
    x1 = l + k;
    x0 = l + (a - 1 - k);  // mirror image
    return true;
  }
};

// Calls plot(x, y) for each pixel on the outline of the ellipse (pixels of
// the set with a 4-neighbour outside it) within [lo, hi] in both axes.
template <class Plot>
void EllipseOutline(const EllipseRows& e, std::int64_t lo, std::int64_t xHi, std::int64_t yHi, Plot plot) {
  const std::int64_t y0 = std::max(e.t, lo), y1 = std::min(e.t + e.b - 1, yHi);
  auto run = [&](std::int64_t a, std::int64_t b, std::int64_t y) {
    for (std::int64_t x = std::max(a, lo); x <= std::min(b, xHi); ++x) plot(x, y);
  };
  for (std::int64_t y = y0; y <= y1; ++y) {
    std::int64_t xl, xr;
    if (!e.Span(y, xl, xr)) continue;
    std::int64_t ul = 0, ur = 0, dl = 0, dr = 0;  // set by Span when it answers true
    const bool up = e.Span(y - 1, ul, ur), down = e.Span(y + 1, dl, dr);
    if (!up || !down) {
      run(xl, xr, y);
      continue;
    }
    const std::int64_t inner0 = std::max(ul, dl), inner1 = std::min(ur, dr);
    const std::int64_t leftEnd = std::max(xl, inner0 - 1), rightStart = std::min(xr, inner1 + 1);
    if (leftEnd >= rightStart) {
      run(xl, xr, y);
      continue;
    }
    run(xl, leftEnd, y);
    run(rightStart, xr, y);
  }
}

}  // namespace

int MoveToEx(HDC dc, int x, int y, POINT* previous) {
  if (!IsLiveDC(dc)) return 0;
  Record(dc, "MoveToEx(" + Args({x, y}) + ")");
  if (ShouldFail("MoveToEx")) return 0;
  if (previous) *previous = dc->position;
  dc->position = {x, y};
  return 1;
}

int LineTo(HDC dc, int x, int y) {
  if (!IsLiveDC(dc)) return 0;
  Record(dc, "LineTo(" + Args({x, y}) + ")");
  if (ShouldFail("LineTo")) return 0;
  {
    Stroke pen(dc);
    const POINT o = dc->viewport;
    if (pen.Active()) pen.Line(dc->position.x + o.x, dc->position.y + o.y, x + o.x, y + o.y);
  }
  dc->position = {x, y};
  return 1;
}

int Polyline(HDC dc, const POINT* points, int count) {
  if (!IsLiveDC(dc)) return 0;
  Record(dc, "Polyline(" + PointList(points, count) + ")");
  if (!points || count < 2 || ShouldFail("Polyline")) return 0;
  Stroke pen(dc);
  const POINT o = dc->viewport;
  if (pen.Active())
    for (int i = 1; i < count; ++i)
      pen.Line(points[i - 1].x + o.x, points[i - 1].y + o.y, points[i].x + o.x, points[i].y + o.y);
  return 1;
}

int Rectangle(HDC dc, int left, int top, int right, int bottom) {
  if (!IsLiveDC(dc)) return 0;
  Record(dc, "Rectangle(" + Args({left, top, right, bottom}) + ")");
  if (ShouldFail("Rectangle")) return 0;
  ToDevice(dc, left, top, right, bottom);
  Normalise(left, top, right, bottom);
  if (right == left || bottom == top) return 1;
  const int r = right - 1, b = bottom - 1;
  Fill brush(dc);
  if (brush.Active())
    for (int y = std::max(top, 0); y <= std::min(b, brush.raster->height - 1); ++y) brush.Span(y, left, r);
  Stroke pen(dc);
  if (!pen.Active()) return 1;
  if (pen.style == PS_SOLID) {
    pen.Block(left, top, r, top);
    pen.Block(left, b, r, b);
    pen.Block(left, top, left, b);
    pen.Block(r, top, r, b);
  } else {
    pen.Line(left, top, r, top);
    pen.Line(r, top, r, b);
    pen.Line(r, b, left, b);
    pen.Line(left, b, left, top);
  }
  return 1;
}

int Ellipse(HDC dc, int left, int top, int right, int bottom) {
  if (!IsLiveDC(dc)) return 0;
  Record(dc, "Ellipse(" + Args({left, top, right, bottom}) + ")");
  if (ShouldFail("Ellipse")) return 0;
  ToDevice(dc, left, top, right, bottom);
  Normalise(left, top, right, bottom);
  if (right == left || bottom == top) return 1;
  const EllipseRows e(left, top, right, bottom);
  Fill brush(dc);
  Stroke pen(dc);
  const Raster* r = brush.Active() ? brush.raster : pen.raster;
  if (!r) return 1;
  const int pad = pen.width;
  if (brush.Active()) {
    for (std::int64_t y = std::max<std::int64_t>(top, 0); y <= std::min<std::int64_t>(bottom - 1, r->height - 1); ++y) {
      std::int64_t x0, x1;
      if (e.Span(y, x0, x1))
        brush.Span(static_cast<int>(y), static_cast<int>(std::max<std::int64_t>(x0, -1)),
                   static_cast<int>(std::min<std::int64_t>(x1, r->width)));
    }
  }
  if (pen.Active())
    EllipseOutline(e, -pad, r->width + pad, r->height + pad,
                   [&](std::int64_t x, std::int64_t y) { pen.Plot(static_cast<int>(x), static_cast<int>(y)); });
  return 1;
}

int Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
  if (!IsLiveDC(dc)) return 0;
  Record(dc, "Arc(" + Args({left, top, right, bottom, xStart, yStart, xEnd, yEnd}) + ")");
  if (ShouldFail("Arc")) return 0;
  ToDevice(dc, left, top, right, bottom);
  ToDevice(dc, xStart, yStart, xEnd, yEnd);
  Normalise(left, top, right, bottom);
  if (right == left || bottom == top) return 1;
  Stroke pen(dc);
  if (!pen.Active()) return 1;
  const Raster* r = pen.raster;
  const EllipseRows e(left, top, right, bottom);
  // Angles of the radials through pixel centres, measured from the box
  // centre with y pointing up, so that increasing angles run
  // counter-clockwise on the screen.
  const std::int64_t cx = static_cast<std::int64_t>(left) + right, cy = static_cast<std::int64_t>(top) + bottom;
  auto angle = [&](std::int64_t x, std::int64_t y) {
    return std::atan2(static_cast<double>(cy - (2 * y + 1)), static_cast<double>(2 * x + 1 - cx));
  };
  const double start = angle(xStart, yStart), end = angle(xEnd, yEnd);
  auto sweepTo = [&](double a) {
    double d = a - start;
    while (d < 0) d += 2 * kPi;
    while (d >= 2 * kPi) d -= 2 * kPi;
    return d;
  };
  double sweep = sweepTo(end);
  if (sweep == 0) sweep = 2 * kPi;  // coinciding radials: the whole ellipse
  const int pad = pen.width;
  EllipseOutline(e, -pad, r->width + pad, r->height + pad, [&](std::int64_t x, std::int64_t y) {
    if (sweepTo(angle(x, y)) <= sweep) pen.Plot(static_cast<int>(x), static_cast<int>(y));
  });
  return 1;
}

int Polygon(HDC dc, const POINT* points, int count) {
  if (!IsLiveDC(dc)) return 0;
  Record(dc, "Polygon(" + PointList(points, count) + ")");
  if (!points || count < 2 || ShouldFail("Polygon")) return 0;
  std::vector<POINT> device(points, points + count);
  for (POINT& p : device) p = {Shift(p.x, dc->viewport.x), Shift(p.y, dc->viewport.y)};
  points = device.data();
  // Fill: alternate (even-odd) rule on pixel centres; a pixel is filled when
  // its centre lies in [entry, exit) of a pair of edge crossings.
  Fill brush(dc);
  if (brush.Active()) {
    const Raster& r = *brush.raster;
    std::int64_t yMin = points[0].y, yMax = points[0].y;
    for (int i = 1; i < count; ++i) {
      yMin = std::min<std::int64_t>(yMin, points[i].y);
      yMax = std::max<std::int64_t>(yMax, points[i].y);
    }
    yMin = std::max<std::int64_t>(yMin, 0);
    yMax = std::min<std::int64_t>(yMax, r.height);
    std::vector<double> crossings;
    for (std::int64_t y = yMin; y < yMax; ++y) {
      const double yc = static_cast<double>(y) + 0.5;
      crossings.clear();
      for (int i = 0; i < count; ++i) {
        const POINT& p = points[i];
        const POINT& q = points[(i + 1) % count];
        if (p.y == q.y) continue;
        const double y0 = p.y, y1 = q.y;
        if ((yc < y0) == (yc < y1)) continue;
        crossings.push_back(p.x + (yc - y0) * (static_cast<double>(q.x) - p.x) / (y1 - y0));
      }
      std::sort(crossings.begin(), crossings.end());
      for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
        const double a = std::max(std::ceil(crossings[k] - 0.5), -1.0);
        const double b = std::min(std::ceil(crossings[k + 1] - 0.5) - 1.0, static_cast<double>(r.width));
        if (a <= b) brush.Span(static_cast<int>(y), static_cast<int>(a), static_cast<int>(b));
      }
    }
  }
  Stroke pen(dc);
  if (pen.Active())
    for (int i = 0; i < count; ++i) {
      const POINT& p = points[i];
      const POINT& q = points[(i + 1) % count];
      pen.Line(p.x, p.y, q.x, q.y);
    }
  return 1;
}
