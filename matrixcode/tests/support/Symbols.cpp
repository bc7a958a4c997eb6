/*
 * Produces symbols as grids of ink and paper modules and paints them into grey images. Two
 * encoders hand the text to outside libraries when these are compiled in, and the third builds an
 * ECC 000-140 symbol bit by bit with the reader's own tables. An empty grid, of width 0, tells the
 * caller that no symbol could be made. Both drawing functions go through the pixels and map each
 * centre back to a module, so no pixel is left unset at any angle. ModuleCentre is the forward map
 * that matches Draw, and needs the image at its final size.
 */
#include "Symbols.h"

#include <cmath>
#include <cstring>

#include "ecc/Ecc000.h"
#ifdef LUMARIX_HAVE_DMTX
#include <dmtx.h>
#endif
#ifdef LUMARIX_HAVE_ZXING
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#endif

namespace mxtest {

// Settled when the program is built. Tests ask this first, because without the library
// EncodeEcc200 returns an empty grid.
bool HavePeerEncoder() {
#ifdef LUMARIX_HAVE_DMTX
  return true;
#else
  return false;
#endif
}

Grid EncodeEcc200(int sizeIndex, const std::string& text, int scheme) {
  Grid g;
#ifdef LUMARIX_HAVE_DMTX
  DmtxEncode* enc = dmtxEncodeCreate();
  dmtxEncodeSetProp(enc, DmtxPropSizeRequest, sizeIndex);
  dmtxEncodeSetProp(enc, DmtxPropModuleSize, 1);
  dmtxEncodeSetProp(enc, DmtxPropMarginSize, 0);
  dmtxEncodeSetProp(enc, DmtxPropScheme, scheme);
  std::vector<unsigned char> bytes(text.begin(), text.end());
  if (dmtxEncodeDataMatrix(enc, static_cast<int>(bytes.size()), bytes.data()) == DmtxPass) {
    const int w = dmtxImageGetProp(enc->image, DmtxPropWidth), h = dmtxImageGetProp(enc->image, DmtxPropHeight);
    g.width = w;
    g.height = h;
    g.dark.assign(static_cast<std::size_t>(w * h), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int v = 0;
        dmtxImageGetPixelValue(enc->image, x, y, 0, &v);
        // The encoder draws one pixel per module without margin, so each pixel is one module and a
        // dark value means ink.
        g.dark[static_cast<std::size_t>(y * w + x)] = v < 128 ? 1 : 0;
      }
    // The peer's rows may run bottom up: the solid row of the L is the last.
    bool lastSolid = true;
    for (int x = 0; x < w; ++x) lastSolid = lastSolid && g.At(x, h - 1);
    if (!lastSolid) {
      std::vector<unsigned char> flipped(g.dark.size());
      for (int y = 0; y < h; ++y)
        std::memcpy(&flipped[static_cast<std::size_t>(y * w)], &g.dark[static_cast<std::size_t>((h - 1 - y) * w)],
                    static_cast<std::size_t>(w));
      g.dark.swap(flipped);
    }
  }
  // Runs whether or not the encoding succeeded, and only after the pixels are copied, since the
  // image belongs to the encoder.
  dmtxEncodeDestroy(&enc);
#else
  (void)sizeIndex, (void)text, (void)scheme;
#endif
  return g;
}

Grid EncodeWithZxing(const std::string& text) {
  Grid g;
#ifdef LUMARIX_HAVE_ZXING
  const std::wstring wide(text.begin(), text.end());
  const ZXing::BitMatrix m = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::DataMatrix).setMargin(0).encode(wide, 0, 0);
  g.width = m.width();
  g.height = m.height();
  g.dark.assign(static_cast<std::size_t>(g.width * g.height), 0);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) g.dark[static_cast<std::size_t>(y * g.width + x)] = m.get(x, y) ? 1 : 0;
#else
  (void)text;
#endif
  return g;
}

// The side n includes a one-module border, leaving m x m data modules. The stream holds a header,
// 5 format bits, a 16-bit CRC, a 9-bit length and the text. For "123" in format 0, family 0, that
// is 7 + 30 + 11 = 48 bits, which fits the 49 of n = 9.
Grid EncodeEcc000(int n, int family, int format, const std::string& text) {
  using namespace lumarix::mxc;
  const int m = n - 2, N = m * m;
  std::vector<unsigned char> info;  // information bits
  auto push = [&](unsigned v, int bits, bool msbFirst) {
    for (int i = 0; i < bits; ++i)
      info.push_back(static_cast<unsigned char>(msbFirst ? (v >> (bits - 1 - i)) & 1 : (v >> i) & 1));
  };
  // The CRC covers two leading bytes, format + 1 and 0, before the text itself.
  std::uint16_t crc = Crc16(0, static_cast<unsigned char>(format + 1));
  crc = Crc16(crc, 0);
  for (unsigned char ch : text) crc = Crc16(crc, ch);
  push(static_cast<unsigned>(format), 5, true);
  push(crc, 16, false);
  push(static_cast<unsigned>(text.size()), 9, false);
  static const int bases[4] = {11, 27, 41, 37}, groups[4] = {6, 5, 4, 4};
  // Value of a character in the format's base, with space as 0. Format 0 gives digits 1 to 10. The
  // others give letters 1 to 26, digits 27 to 36 and ".,-/" 37 to 40.
  auto digit = [&](unsigned char ch) -> unsigned {
    if (ch == ' ') return 0;
    if (format == 0) return static_cast<unsigned>(ch - '0' + 1);
    if (ch >= 'A' && ch <= 'Z') return static_cast<unsigned>(ch - 'A' + 1);
    if (ch >= '0' && ch <= '9') return static_cast<unsigned>(ch - '0' + 27);
    const char* p = std::strchr(".,-/", ch);
    return p ? static_cast<unsigned>(37 + (p - ".,-/")) : 0;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (format >= 4) {
      push(static_cast<unsigned char>(text[i]), format == 4 ? 7 : 8, false);
      ++i;
      continue;
    }
    const int count =
        static_cast<int>(std::min<std::size_t>(text.size() - i, static_cast<std::size_t>(groups[format])));
    std::uint64_t v = 0, span = 1;
    // The first character is the lowest digit, so the loop runs from the last: "123" gives (4 * 11
    // + 3) * 11 + 2 = 519.
    for (int k = count - 1; k >= 0; --k)
      v = v * static_cast<std::uint64_t>(bases[format]) +
          digit(static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]));
    for (int k = 0; k < count; ++k) span *= static_cast<std::uint64_t>(bases[format]);
    // The fewest bits that hold any group of this length: three digits span 1331 values and take
    // 11 bits.
    int bits = 0;
    while ((std::uint64_t{1} << bits) < span) ++bits;
    push(static_cast<unsigned>(v), bits, false);
    i += static_cast<std::size_t>(count);
  }
  std::vector<unsigned char> stream(static_cast<std::size_t>((n * n + 7) / 8 + 8), 0);
  int q = 0;
  if (family == 0) {
    for (int b = 0; b < 7; ++b) SetBit(stream.data(), q++, (0x3F >> (6 - b)) & 1);
    for (unsigned char b : info) SetBit(stream.data(), q++, b);
  } else {
    const ConvCode& code = *CodeOf(family);
    for (int b = 0; b < 19; ++b) SetBit(stream.data(), q++, static_cast<int>((code.idealHeader >> (18 - b)) & 1u));
    std::uint32_t state = 0;
    // Advances q even for bits past the capacity, which are not stored, so the check after
    // encoding can see that the text is too long.
    auto emit = [&](std::uint32_t out) {
      for (int k = 0; k < code.n; ++k, ++q)
        if (q < N) SetBit(stream.data(), q, static_cast<int>((out >> (code.n - 1 - k)) & 1u));
    };
    for (std::size_t p = 0; p < info.size(); p += static_cast<std::size_t>(code.k)) {
      std::uint32_t u = 0;
      for (int b = 0; b < code.k; ++b)
        u = (u << 1) | (p + static_cast<std::size_t>(b) < info.size() ? info[p + static_cast<std::size_t>(b)] : 0u);
      emit(EncodeStep(code, state, u));
    }
    // Feeds zeros so that the last information bits work their way through the encoder state. The
    // count is (R - k) / k rounded up.
    for (int f = 0; f < (code.R - code.k + code.k - 1) / code.k; ++f) emit(EncodeStep(code, state, 0));
  }
  if (q > N) return Grid{};
  const unsigned char* rnd = MasterRandom();
  // Masks whole bytes, so the unused zero bits at the end also turn into pattern.
  for (std::size_t b = 0; b < stream.size() && b < static_cast<std::size_t>(kMasterRandomBytes); ++b)
    stream[b] ^= rnd[b];
  Grid g;
  g.width = g.height = n;
  g.dark.assign(static_cast<std::size_t>(n * n), 0);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      bool ink;
      // The order of the cases decides the corners: the solid left column and bottom row come
      // first, then the alternating top row and right column. Only the inner modules take a bit
      // from the stream.
      if (c == 0 || r == n - 1) ink = true;
      else if (r == 0) ink = c % 2 == 0;
      else if (c == n - 1) ink = (n - 1 + r) % 2 == 0;
      else ink = GetBit(stream.data(), static_cast<int>(Ecc000Placement(n)[(r - 1) * m + (c - 1)])) != 0;
      g.dark[static_cast<std::size_t>(r * n + c)] = ink ? 1 : 0;
    }
  return g;
}

// Repeats Draw's geometry the other way round, so here the mirror comes before the turn and there
// after the turn is undone. Any change to one must be made in both.
void ModuleCentre(const Grid& g, const Render& r, const YImage<unsigned char>& image, double c, double rr, double& x,
                  double& y) {
  const double cx = r.cx >= 0 ? r.cx : image.GetWidth() / 2.0, cy = r.cy >= 0 ? r.cy : image.GetHeight() / 2.0;
  const double a = r.angleDeg * M_PI / 180.0;
  double u = (c + 0.5 - g.width / 2.0) * r.pitch, v = (rr + 0.5 - g.height / 2.0) * r.pitch;
  if (r.mirror) u = -u;
  x = cx + std::cos(a) * u - std::sin(a) * v;
  y = cy + std::sin(a) * u + std::cos(a) * v;
}

void Draw(const Grid& g, const Render& r, YImage<unsigned char>& image) {
  int w = r.width, h = r.height;
  if (w == 0) {
    // The size fits the unturned symbol with its quiet zone. A turned one may need a larger quiet
    // zone or an explicit width and height to stay inside.
    w = static_cast<int>(std::ceil((g.width + 2 * r.quiet) * r.pitch));
    h = static_cast<int>(std::ceil((g.height + 2 * r.quiet) * r.pitch));
  }
  image.SetSize(w, h);
  const double cx = r.cx >= 0 ? r.cx : w / 2.0, cy = r.cy >= 0 ? r.cy : h / 2.0;
  const double a = r.angleDeg * M_PI / 180.0, ca = std::cos(a), sa = std::sin(a);
  for (int y = 0; y < h; ++y) {
    unsigned char* row = image.GetImagePtr(0, y);
    for (int x = 0; x < w; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      double u = ca * dx + sa * dy, v = -sa * dx + ca * dy;
      if (r.mirror) u = -u;
      const double mc = u / r.pitch + g.width / 2.0, mr = v / r.pitch + g.height / 2.0;
      // Floor, not a plain cast: a cast would turn -0.3 into 0 and paint part of the quiet zone as
      // the first module.
      const int ic = static_cast<int>(std::floor(mc)), ir = static_cast<int>(std::floor(mr));
      const bool ink = ic >= 0 && ir >= 0 && ic < g.width && ir < g.height && g.At(ic, ir);
      row[x] = ink ? r.ink : r.paper;
    }
  }
}

void DrawOnPlane(const Grid& g, const double (*q)[2], int w, int h, YImage<unsigned char>& image, unsigned char ink,
                 unsigned char paper) {
  // Unit square -> outline: x = (a u + b v + c) / (g u + h v + 1), the
  // same for y with d, e, f.
  const double sx = q[0][0] - q[1][0] + q[2][0] - q[3][0], sy = q[0][1] - q[1][1] + q[2][1] - q[3][1];
  const double dx1 = q[1][0] - q[2][0], dx2 = q[3][0] - q[2][0], dy1 = q[1][1] - q[2][1], dy2 = q[3][1] - q[2][1];
  // Zero when the last three outline corners lie on one line, so the outline must be a true
  // quadrilateral.
  const double det = dx1 * dy2 - dx2 * dy1;
  // For a parallelogram sx and sy are 0, both terms vanish and the map becomes affine.
  const double G = (sx * dy2 - dx2 * sy) / det, Hh = (dx1 * sy - sx * dy1) / det;
  const double m[3][3] = {{q[1][0] - q[0][0] + G * q[1][0], q[3][0] - q[0][0] + Hh * q[3][0], q[0][0]},
                          {q[1][1] - q[0][1] + G * q[1][1], q[3][1] - q[0][1] + Hh * q[3][1], q[0][1]},
                          {G, Hh, 1}};
  // Its inverse up to scale: the adjugate.
  double inv[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // Taking the indices in cyclic order gives each cofactor its sign without a separate factor.
      // The missing division by the determinant cancels when u and v are divided by z.
      const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      inv[r][c] = m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1];
    }
  image.SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    unsigned char* row = image.GetImagePtr(0, y);
    for (int x = 0; x < w; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double z = inv[2][0] * px + inv[2][1] * py + inv[2][2];
      const double u = (inv[0][0] * px + inv[0][1] * py + inv[0][2]) / z;
      const double v = (inv[1][0] * px + inv[1][1] * py + inv[1][2]) / z;
      const int ic = static_cast<int>(std::floor(u * g.width)), ir = static_cast<int>(std::floor(v * g.height));
      const bool inside = u >= 0 && v >= 0 && ic < g.width && ir < g.height;
      row[x] = inside && g.At(ic, ir) ? ink : paper;
    }
  }
}

}  // namespace mxtest
