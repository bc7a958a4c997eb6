// Bayer, 4:2:2 and fixed-point YUV region conversions.
//
// Regions narrower or lower than 2 pixels have no second row or column for
// the neighbour rules: their single row or column stands in for it.
#include "ClrFormats.h"

#include <algorithm>
#include <initializer_list>

#include "components/ClrRows_internal.h"
#include "core/Frame.h"
#include "core/Numeric.h"
#include "core/Rows.h"
#include "core/Simd.h"
#include "formats/ClrFormatRows.h"

using namespace lumarix::clr;
using lumarix::core::OpFrame;
using lumarix::core::RowsOf;
using lumarix::core::RowView;

namespace {

// The AVX2 bodies run at the AVX2 level; the plain rows at the others.
bool UseAvx2() { return lumarix::core::simd::Active() == lumarix::core::simd::Level::kAvx2; }

// The Bayer and YUV conversions take each region's row skip before their
// checks, so a region attached to no image reports that itself (1416, with
// its own traces) ahead of the operation's 1400. Null regions are left to
// the checks.
void TakeRowSkips(std::initializer_list<YGenericROI*> regions) {
  for (YGenericROI* r : regions)
    if (r) r->GetSkip();
}

// The flags give the parity of the column and row that hold a kGreenGB site. With both non-zero,
// absolute row 0 reads green, blue, green, blue and row 1 reads red, green, red, green. The parity
// comes from absolute coordinates, so a region that starts on an odd column or row keeps the
// mosaic's phase; callers then index the pair by x & 1 relative to the region.
RowSites SitesOfRow(int absX0, int absY, int evenCol, int evenRow) {
  const bool evenX = (absX0 & 1) == 0;
  const bool evenY = (absY & 1) == 0;
  const bool colMatch = evenX == (evenCol != 0);
  if (evenY == (evenRow != 0)) return colMatch ? RowSites{kGreenGB, kBlue} : RowSites{kBlue, kGreenGB};
  return colMatch ? RowSites{kRed, kGreenRG} : RowSites{kGreenRG, kRed};
}

inline unsigned Avg2(unsigned a, unsigned b) { return (a + b) >> 1; }
template <bool Improved>
inline unsigned Four(unsigned a, unsigned b, unsigned c, unsigned d) {
  if constexpr (Improved) {
    // The sum of the two middle values of the four.
    const unsigned lo = std::min(std::min(a, b), std::min(c, d));
    const unsigned hi = std::max(std::max(a, b), std::max(c, d));
    // Taking the smallest and largest out of the sum leaves the two middle values, so one outlier
    // does not pull the result. For 10, 20, 30 and 200 this gives (260 - 10 - 200) >> 1 = 25,
    // where the plain rule gives 260 >> 2 = 65. The difference cannot go below zero, because lo
    // and hi are both part of the sum.
    return (a + b + c + d - lo - hi) >> 1;
  } else {
    return (a + b + c + d) >> 2;
  }
}

// Byte 2 takes the first component and byte 0 the last. The 4:2:2 code relies on the same order
// when it passes luma, U and V here.
inline void Put(YC24& p, unsigned r, unsigned g, unsigned b) {
  p.b[2] = static_cast<unsigned char>(r);
  p.b[1] = static_cast<unsigned char>(g);
  p.b[0] = static_cast<unsigned char>(b);
}

// Interpolated pixel x of a row, with rows up / cur / down and columns l / r.
template <bool Improved>
inline void InterpPixel(const YBW8* up, const YBW8* cur, const YBW8* down, int l, int x, int r, Site site, YC24& out) {
  // A green site has its row's other colour to the left and right and the remaining colour above
  // and below. Blue and red sites find green in the four direct neighbours and the opposite colour
  // in the four diagonal ones. The AVX2 Pick makes the same choices, so a change here must be made
  // there too or the two paths give different bytes.
  switch (site) {
    case kGreenGB: Put(out, Avg2(up[x], down[x]), cur[x], Avg2(cur[l], cur[r])); break;
    case kGreenRG: Put(out, Avg2(cur[l], cur[r]), cur[x], Avg2(up[x], down[x])); break;
    case kBlue:
      Put(out, Four<Improved>(up[r], up[l], down[l], down[r]), Four<Improved>(up[x], cur[r], down[x], cur[l]), cur[x]);
      break;
    case kRed:
      Put(out, cur[x], Four<Improved>(up[x], cur[r], down[x], cur[l]), Four<Improved>(up[r], up[l], down[l], down[r]));
      break;
  }
}

template <bool Improved>
void InterpolateRows(const RowView<YBW8>& s, const RowView<YC24>& d, int orgX, int orgY, int evenCol, int evenRow) {
  const int w = s.width, h = s.height;
  const int lastRow = h - 1, lastCol = w - 1;
  // The vector body starts at column 1 and also loads the columns one to the right, so its first
  // step reads columns 0 to 33 and needs 34 of them.
  const bool vec = UseAvx2() && w >= 34;
  for (int y = 0; y < h; ++y) {
    // Borders are mirrored: row 0 uses row 1 as both neighbours and the last row uses the one
    // before it twice. In five rows, row 4 takes row 3 for up and down. A mirrored row has the
    // same site kinds as the absent one, which repeating the edge row would not give. With a
    // single row, both indices fall back to 0.
    const int up = y == 0 ? std::min(1, lastRow) : y - 1;
    const int down = y == 0 ? std::min(1, lastRow) : (y == lastRow ? y - 1 : y + 1);
    const YBW8* u = s.Row(up);
    const YBW8* c = s.Row(y);
    const YBW8* dn = s.Row(down);
    YC24* out = d.Row(y);
    const RowSites sites = SitesOfRow(orgX, orgY + y, evenCol, evenRow);
    auto pixel = [&](int x, YC24& p) {
      // Columns are mirrored in the same way: column 0 takes column 1 on both sides and the last
      // column takes its left neighbour twice. A one-column region uses column 0 itself.
      const int l = x == 0 ? std::min(1, lastCol) : x - 1;
      const int r = x == lastCol ? std::max(x - 1, 0) : x + 1;
      InterpPixel<Improved>(u, c, dn, l, x, r, (x & 1) ? sites.odd : sites.even, p);
    };
    if (vec) {
      // The vector body does columns 1 .. end - 1; column 0 and the tail here.
      const int end = simd_avx2::InterpolateRow(u, c, dn, w, sites, Improved, out);
      pixel(0, out[0]);
      for (int x = end; x < w; ++x) pixel(x, out[x]);
      continue;
    }
    pixel(0, out[0]);
    // Body two sites at a time, so the site kinds are fixed in the loop.
    int x = 1;
    // Each step writes x and x + 1 and reads up to x + 2, hence the bound. Starting at 1 keeps x
    // odd, which fixes the order of odd then even sites. For a width of 8 the steps start at 1, 3
    // and 5, and column 7 goes through the mirroring lambda below.
    for (; x + 2 <= lastCol; x += 2) {
      InterpPixel<Improved>(u, c, dn, x - 1, x, x + 1, sites.odd, out[x]);
      InterpPixel<Improved>(u, c, dn, x, x + 1, x + 2, sites.even, out[x + 1]);
    }
    for (; x <= lastCol; ++x) pixel(x, out[x]);
  }
}

// Here n is the neighbouring column and o the neighbouring row, so the missing colours are copied
// from the 2 by 2 block around the pixel without averaging.
void NearestPixel(const YBW8* c, const YBW8* o, int x, int n, Site site, YC24& out) {
  switch (site) {
    case kGreenGB: Put(out, o[x], c[x], c[n]); break;
    case kBlue: Put(out, o[n], c[n], c[x]); break;
    case kRed: Put(out, c[x], c[n], o[n]); break;
    case kGreenRG: Put(out, c[n], c[x], o[x]); break;
  }
}

void NearestRows(const RowView<YBW8>& s, const RowView<YC24>& d, int orgX, int orgY, int evenCol, int evenRow) {
  const int w = s.width, h = s.height;
  const bool vec = UseAvx2() && w >= 33;
  for (int y = 0; y < h; ++y) {
    const YBW8* c = s.Row(y);
    // The other row is the one above, except that row 0 takes row 1, or itself when it is the only
    // row. Columns follow the same pattern in the lambda below.
    const YBW8* o = s.Row(y == 0 ? std::min(1, h - 1) : y - 1);
    YC24* out = d.Row(y);
    const RowSites sites = SitesOfRow(orgX, orgY + y, evenCol, evenRow);
    auto pixel = [&](int x, YC24& p) {
      NearestPixel(c, o, x, x == 0 ? std::min(1, w - 1) : x - 1, (x & 1) ? sites.odd : sites.even, p);
    };
    // An end of 0 means the vector body did not run, and the loop below then starts at column 0.
    // Otherwise column 0 is done separately, and the tail may be empty: a width of 33 returns 33.
    const int end = vec ? simd_avx2::NearestRow(c, o, w, sites, out) : 0;
    if (end > 0) pixel(0, out[0]);
    for (int x = end > 0 ? end : 0; x < w; ++x) pixel(x, out[x]);
  }
}

// Component index (table / byte) of each site: red 0, green 1, blue 2.
inline int ComponentOf(Site s) { return s == kRed ? 0 : s == kBlue ? 2 : 1; }

}  // namespace

void ClrBayerToC24(YROIBW8* src, YROIC24* dst, int EvenCol, int EvenRow, int Interpolate, int Improved) {
  OpFrame op("ClrBayerToC24");
  TakeRowSkips({src, dst});
  if (!op.Regions({src, dst})) return;
  const RowView<YBW8> s = RowsOf(src);
  const RowView<YC24> d = RowsOf(dst);
  // The mosaic phase follows the source's absolute origin; the destination's position plays no
  // part.
  const int ox = src->GetTotalOrgX(), oy = src->GetTotalOrgY();
  if (!Interpolate) {
    NearestRows(s, d, ox, oy, EvenCol, EvenRow);
  } else if (Improved) {
    InterpolateRows<true>(s, d, ox, oy, EvenCol, EvenRow);
  } else {
    InterpolateRows<false>(s, d, ox, oy, EvenCol, EvenRow);
  }
}

void ClrTransformBayer(YROIBW8* src, YROIBW8* dst, YColorLookup* lookup, int EvenCol, int EvenRow) {
  OpFrame op("ClrTransformBayer");
  TakeRowSkips({src, dst});
  if (!op.Regions({src, dst}) || !op.Check(lookup && lookup->GetMode() == 0, 9002)) return;
  const unsigned char* tables[3];
  for (unsigned k = 0; k < 3; ++k) {
    YBW8Vector& t = lookup->GetComponentTable(k);
    // The tables are indexed by a source byte, so each needs 256 entries. All three are checked
    // before the pixel loop, so a short table is refused with no pixel written.
    if (!op.Check(t.GetNumElements() >= 256, 9002)) return;
    tables[k] = t.GetDataPtr();
  }
  const RowView<YBW8> s = RowsOf(src);
  const RowView<YBW8> d = RowsOf(dst);
  const int ox = src->GetTotalOrgX(), oy = src->GetTotalOrgY();
  for (int y = 0; y < s.height; ++y) {
    const RowSites sites = SitesOfRow(ox, oy + y, EvenCol, EvenRow);
    // Both kinds of green site map to component 1 and so share one table.
    const unsigned char* te = tables[ComponentOf(sites.even)];
    const unsigned char* to = tables[ComponentOf(sites.odd)];
    const YBW8* in = s.Row(y);
    YBW8* out = d.Row(y);
    for (int x = 0; x < s.width; ++x) out[x] = ((x & 1) ? to : te)[in[x]];
  }
}

void ClrC24ToBayer(YROIC24* src, YROIBW8* dst, int EvenCol, int EvenRow) {
  OpFrame op("ClrC24ToBayer");
  TakeRowSkips({src, dst});
  if (!op.Regions({src, dst})) return;
  const RowView<YC24> s = RowsOf(src);
  const RowView<YBW8> d = RowsOf(dst);
  const int ox = src->GetTotalOrgX(), oy = src->GetTotalOrgY();
  for (int y = 0; y < s.height; ++y) {
    const RowSites sites = SitesOfRow(ox, oy + y, EvenCol, EvenRow);
    // ComponentOf counts red as 0, while red is byte 2 of a pixel, hence the subtraction. Each
    // output pixel copies the one component its site would hold, with no filtering.
    const int be = 2 - ComponentOf(sites.even), bo = 2 - ComponentOf(sites.odd);
    const YC24* in = s.Row(y);
    YBW8* out = d.Row(y);
    for (int x = 0; x < s.width; ++x) out[x] = in[x].b[(x & 1) ? bo : be];
  }
}

// ---- fixed-point RGB <-> YUV ----
namespace {

inline unsigned char Clamp(int v, int lo, int hi) {
  return static_cast<unsigned char>(lumarix::core::Clamp(v, lo, hi));
}

// The shared checks, after the row skips: source label, relabel, then memory
// and sizes, then the quantisation (anything but full range or CCIR 601 is
// refused).
bool CheckYuv(OpFrame& op, YROIC24* src, YROIC24* dst, Y_COLOR_SYSTEM need, Y_COLOR_SYSTEM label, int quantization) {
  // The order of these steps decides which error is reported. The source label is tested before
  // the destination is relabelled, which matters when both are the same region. A refusal after
  // the relabelling leaves the new label in place.
  TakeRowSkips({src, dst});
  if (!src || !dst) return op.Fail(1400);
  if (!op.Check(src->GetColorSystem() == need, 9000)) return false;
  dst->SetColorSystem(label);
  return op.Regions({src, dst}) && op.Check(quantization == Y_CLR_FULL_RANGE || quantization == Y_CLR_CCIR601, 1013);
}

// Weights are scaled by 65536 and the row is selected by the quantization value itself, so the row
// order must match the enum. In the first row each chroma's weights add up to 1, so a grey pixel
// gives exactly 128. The second row narrows the luma by clamping alone: 250 becomes 235.
constexpr RgbToYuvCoefficients kRgbToYuv[2] = {
    {32768, -11075, -21692, 32768, -27459, -5308, 0, 255, 0, 255},
    {33488, -11337, -22216, 33488, -28114, -5439, 16, 235, 16, 240},
};
constexpr YuvToRgbCoefficients kYuvToRgb[2] = {
    {91881, -22544, -46792, 116129, 0, 255},
    {89849, -22020, -45744, 113508, 16, 235},
};

void RgbToYuvPlain(const RgbToYuvCoefficients& k, const YC24* in, YC24* out, int n) {
  for (int x = 0; x < n; ++x) {
    const int r = in[x].b[2], g = in[x].b[1], b = in[x].b[0];
    // These weights add up to 65535, so full-range white gives 254, not 255. The AVX2 row repeats
    // the three constants and must change with them.
    const int luma = (19595 * r + 38469 * g + 7471 * b) >> 16;
    // The sum can be negative, and the arithmetic shift rounds it down. Pure red at 255 in the
    // full-range row gives -2824125 >> 16 = -44, so U is 84. A division would round toward zero
    // and differ from the vector row.
    const int u = ((k.uB * b + k.uR * r + k.uG * g) >> 16) + 128;
    const int v = ((k.vR * r + k.vG * g + k.vB * b) >> 16) + 128;
    out[x].b[2] = Clamp(luma, k.yLo, k.yHi);
    out[x].b[1] = Clamp(u, k.cLo, k.cHi);
    out[x].b[0] = Clamp(v, k.cLo, k.cHi);
  }
}

void YuvToRgbPlain(const YuvToRgbCoefficients& k, const YC24* in, YC24* out, int n) {
  for (int x = 0; x < n; ++x) {
    // All three bytes are read before any is written, so the plain row also works when in and out
    // are the same pixels. With luma 100 and a V byte of 228, v is 100 and full-range red is 100 +
    // (9188100 >> 16) = 240.
    const int luma = in[x].b[2], u = in[x].b[1] - 128, v = in[x].b[0] - 128;
    out[x].b[2] = Clamp(luma + ((v * k.rV) >> 16), k.lo, k.hi);
    out[x].b[1] = Clamp(luma + ((u * k.gU + v * k.gV) >> 16), k.lo, k.hi);
    out[x].b[0] = Clamp(luma + ((u * k.bU) >> 16), k.lo, k.hi);
  }
}

// The rows of a checked conversion: the vector body does the start of each
// row at the AVX2 level, the plain row the rest.
template <class Coefficients>
void ConvertRows(YROIC24* src, YROIC24* dst, const Coefficients& k,
                 void (*plain)(const Coefficients&, const YC24*, YC24*, int),
                 int (*vector)(const Coefficients&, const YC24*, YC24*, int)) {
  const RowView<YC24> s = RowsOf(src);
  const RowView<YC24> d = RowsOf(dst);
  const bool vec = UseAvx2();
  for (int y = 0; y < d.height; ++y) {
    // The vector row returns how many leading pixels it finished, possibly 0, and the plain row
    // continues from exactly there. Both must give the same bytes, or the result would change
    // along the row.
    const int done = vec ? vector(k, s.Row(y), d.Row(y), d.width) : 0;
    plain(k, s.Row(y) + done, d.Row(y) + done, d.width - done);
  }
}

}  // namespace

void ClrRGBToYUV(YROIC24* src, YROIC24* dst, Y_COLOR_QUANTIZATION quantization) {
  OpFrame op("ClrRGBToYUV");
  if (!CheckYuv(op, src, dst, Y_COLOR_SYSTEM_RGB, Y_COLOR_SYSTEM_YUV, quantization)) return;
  ConvertRows(src, dst, kRgbToYuv[quantization], RgbToYuvPlain, simd_avx2::RgbToYuvRow);
}

void ClrYUVToRGB(YROIC24* src, YROIC24* dst, Y_COLOR_QUANTIZATION quantization) {
  OpFrame op("ClrYUVToRGB");
  if (!CheckYuv(op, src, dst, Y_COLOR_SYSTEM_YUV, Y_COLOR_SYSTEM_RGB, quantization)) return;
  ConvertRows(src, dst, kYuvToRgb[quantization], YuvToRgbPlain, simd_avx2::YuvToRgbRow);
}

// ---- 4:2:2 ----
namespace {

struct Sample {
  unsigned char luma, chroma;
};
// A non-zero format puts luma in the first byte of the pixel, zero puts chroma there. Even pixels
// carry U as their chroma and odd pixels V.
inline Sample Read422(const YBW16* p, int format) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return format ? Sample{b[0], b[1]} : Sample{b[1], b[0]};
}
inline void Write422(YBW16* p, int format, unsigned luma, unsigned chroma) {
  auto* b = reinterpret_cast<unsigned char*>(p);
  b[format ? 0 : 1] = static_cast<unsigned char>(luma);
  b[format ? 1 : 0] = static_cast<unsigned char>(chroma);
}

// One row of 4:2:2 to colour. A one-pixel row has no V sample: neutral
// chroma stands in.
void Row422To444(const YBW16* in, YC24* out, int w, int format) {
  // Pair 0.
  const Sample first = Read422(in, format);
  const Sample second = w > 1 ? Read422(in + 1, format) : Sample{first.luma, 128};
  unsigned y0 = first.luma, u = first.chroma, y1 = second.luma, v = second.chroma;
  for (int k = 0; 2 * k < w; ++k) {
    // Defaulting to the current values covers the end of the row: where no further sample exists,
    // the averages below return the current chroma. With a width of 5, pixel 4 has its own U but
    // reuses the V of pixel 3.
    unsigned nextY0 = y0, nextU = u, nextY1 = y1, nextV = v;
    if (2 * k + 2 < w) {
      const Sample a = Read422(in + 2 * k + 2, format);
      nextY0 = a.luma;
      nextU = a.chroma;
    }
    if (2 * k + 3 < w) {
      const Sample b = Read422(in + 2 * k + 3, format);
      nextY1 = b.luma;
      nextV = b.chroma;
    }
    Put(out[2 * k], y0, u, v);
    // Even pixels take their pair's chroma unchanged, odd ones the rounded-down average with the
    // next pair: U values of 100 and 110 give 105.
    if (2 * k + 1 < w) Put(out[2 * k + 1], y1, (u + nextU) >> 1, (v + nextV) >> 1);
    y0 = nextY0;
    u = nextU;
    y1 = nextY1;
    v = nextV;
  }
}

// One row of colour to 4:2:2: both chroma samples filtered 1, 2, 1 around
// the even pixel.
void Row444To422(const YC24* in, YBW16* out, int w, int format) {
  // Pixel 0 has no left neighbour, so it stands in for its own.
  YC24 prev = in[0];
  for (int k = 0; 2 * k < w; ++k) {
    const YC24 cur = in[2 * k];
    // In a row of odd width the last even pixel has no right neighbour and is repeated in the
    // filter.
    const YC24 next = 2 * k + 1 < w ? in[2 * k + 1] : cur;
    // The weights add up to 4 and the shift drops the remainder: U values 100, 120 and 141 give
    // 481 >> 2 = 120. The V sample below is centred on the same even pixel, though it is stored
    // with the odd pixel's luma.
    Write422(out + 2 * k, format, cur.b[2], (prev.b[1] + 2u * cur.b[1] + next.b[1]) >> 2);
    if (2 * k + 1 < w) Write422(out + 2 * k + 1, format, next.b[2], (prev.b[0] + 2u * cur.b[0] + next.b[0]) >> 2);
    // The odd pixel just used is the left neighbour of the next even one.
    prev = next;
  }
}

// The 4:2:2 conversions: the checks, the destination takes the source's
// colour system, then every row.
template <class S, class D>
void ConvertFormat(YROI<S>* src, YROI<D>* dst, int format, const char* trace, void (*row)(const S*, D*, int, int)) {
  OpFrame op(trace);
  if (!op.Regions({src, dst})) return;
  dst->SetColorSystem(src->GetColorSystem());
  const RowView<S> s = RowsOf(src);
  const RowView<D> d = RowsOf(dst);
  // Both row functions read pixel 0 before they look at the width, so an empty row must not reach
  // them.
  if (s.width <= 0) return;
  for (int y = 0; y < s.height; ++y) row(s.Row(y), d.Row(y), s.width, format);
}

}  // namespace

void ClrFormat422To444(YROIBW16* src, YROIC24* dst, int format) {
  ConvertFormat(src, dst, format, "Clr422To444", Row422To444);
}

void ClrFormat444To422(YROIC24* src, YROIBW16* dst, int format) {
  ConvertFormat(src, dst, format, "ClrFormat444To422", Row444To422);
}
