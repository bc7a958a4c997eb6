/*
 * Draws the synthetic part and the font card as 8-bit grey pictures. Render turns the scene's
 * shift and defects into a list of layers, each with a grey, bounds and shapes, and Paint blends
 * them in list order over a background. Edges are weighted by how much of a pixel they cover, so a
 * shift by a fraction of a pixel shows in the greys. Text is built from the dots of the platform's
 * bitmap font, enlarged into squares, and the card and the lot number share that path.
 */
#include "Scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "Gdi.h"

namespace inspection {
namespace {

// The dots of each character of a text in the device context's own
// bitmap font: 5 columns by 7 rows of a capital or a digit, as TextOut
// draws them.
std::vector<std::array<std::uint8_t, 35>> FontDots(const char* text) {
  // Draws black on opaque white and reads the pixels back, one cell per character. If no device
  // context can be made, the dots stay 0 and the text leaves no ink.
  const int n = static_cast<int>(std::strlen(text)), cell = lumarix::platform::FontCharWidth();
  std::vector<std::array<std::uint8_t, 35>> dots(static_cast<std::size_t>(n));
  HDC dc = lumarix::platform::CreateRasterDC(cell * n, lumarix::platform::FontHeight());
  if (!dc) return dots;
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 255, 255));
  SetTextColor(dc, RGB(0, 0, 0));
  TextOutA(dc, 0, 0, text, n);
  const int top = lumarix::platform::FontAscent() - 7;  // the capitals' top row
  for (int i = 0; i < n; ++i)
    for (int r = 0; r < 7; ++r)
      for (int c = 0; c < 5; ++c)
        dots[static_cast<std::size_t>(i)][static_cast<std::size_t>(r * 5 + c)] =
            GetPixel(dc, i * cell + c, top + r) == RGB(0, 0, 0);
  DeleteDC(dc);
  return dots;
}

// The Data Matrix symbol (ECC 200, 16 x 16) holding kCodeText, module by
// module, '#' for a dark module.
constexpr const char* kCodeRows[kCodeModules] = {
    "#.#.#.#.#.#.#.#.", "#.###.##.#.#.#.#", "#.###...#..#..#.", "#..#..##....#..#",
    "##..#.#.#.#.....", "###.###.##.##.##", "#.##.###...#....", "#..#..####..##.#",
    "##....######.##.", "#....#.##.#.#..#", "###...#..#.#.#..", "#.##..#.#.##...#",
    "#.###.##.#.##...", "#...#..####.##.#", "###..#.##..#..#.", "################",
};

struct Rect {
  double x0, y0, x1, y1;
};

// Fraction of pixel (px, py) inside the rectangle.
double Cover(const Rect& r, int px, int py) {
  // A rectangle from x = 10.3 covers 0.7 of pixel 10. Both extents are tested, because two
  // negative ones would multiply to a positive area.
  const double w = std::min<double>(px + 1, r.x1) - std::max<double>(px, r.x0);
  const double h = std::min<double>(py + 1, r.y1) - std::max<double>(py, r.y0);
  return w > 0 && h > 0 ? w * h : 0;
}

// Fraction of the pixel inside a disc, from the distance of its centre.
double CoverDisc(double cx, double cy, double radius, int px, int py) {
  // A linear ramp one pixel wide across the rim: for a radius of 10, a pixel centre at distance
  // 9.5 gives 1, at 10 gives 0.5 and at 10.5 gives 0.
  const double d = std::hypot(px + 0.5 - cx, py + 0.5 - cy);
  return std::clamp(radius - d + 0.5, 0.0, 1.0);
}

// A layer of the scene: its grey, its bounds and its coverage of a pixel.
struct Layer {
  int grey;
  Rect bounds;
  std::vector<Rect> rects;  // disjoint squares or bars (coverage summed)
  struct Disc {
    double cx, cy, r;
    bool hole;  // subtracted from what the layer covers
  };
  std::vector<Disc> discs;
  bool maxOfParts = false;  // overlapping parts: the largest coverage

  // Anything outside the bounds is dropped, so they must enclose each shape with its soft rim.
  // Summing lets neighbouring squares close up: parts covering 0.4 and 0.6 of a pixel give 1,
  // where the largest alone would leave a visible seam.
  double Coverage(int px, int py) const {
    if (px + 1 <= bounds.x0 || px >= bounds.x1 || py + 1 <= bounds.y0 || py >= bounds.y1) return 0;
    double rects_ = 0, best = 0;
    for (const Rect& r : rects) {
      const double c = Cover(r, px, py);
      rects_ += c;
      best = std::max(best, c);
    }
    double disc = 0;
    // A ring is an outer disc minus an inner one: on the inner rim 1 - 0.5 leaves 0.5. Clamping
    // only after the loop makes the order of the discs irrelevant.
    for (const Disc& d : discs)
      disc = d.hole ? disc - CoverDisc(d.cx, d.cy, d.r, px, py) : disc + CoverDisc(d.cx, d.cy, d.r, px, py);
    disc = std::clamp(disc, 0.0, 1.0);
    return std::clamp(maxOfParts ? std::max(best, disc) : rects_ + disc, 0.0, 1.0);
  }
};

Layer TextLayer(const char* text, double left, double top, double dx, double dy) {
  Layer l{
      kInk, {left + dx, top + dy, left + dx + std::strlen(text) * kTextAdvance, top + dy + kCharHeight}, {}, {}, false};
  // The two fixed texts are rasterised once, at the first call, and reused for later frames. Any
  // other text is rasterised on each call.
  static const std::vector<std::array<std::uint8_t, 35>> lot = FontDots(kLotText), card = FontDots(kFontChars);
  const auto& dots = std::strcmp(text, kLotText) == 0     ? lot
                     : std::strcmp(text, kFontChars) == 0 ? card
                                                          : FontDots(text);
  for (std::size_t i = 0; i < dots.size(); ++i) {
    for (int r = 0; r < 7; ++r)
      for (int c = 0; c < 5; ++c)
        if (dots[i][static_cast<std::size_t>(r * 5 + c)]) {
          // With an advance of 12 and dots of 2, column 3 of the second character starts 12 + 6 =
          // 18 to the right of the text's left edge.
          const double x = left + dx + i * kTextAdvance + c * kTextDot, y = top + dy + r * kTextDot;
          l.rects.push_back({x, y, x + kTextDot, y + kTextDot});
        }
  }
  return l;
}

void Paint(const std::vector<Layer>& layers, int background, unsigned seed, std::uint8_t* base, int width, int height,
           std::int64_t pitch) {
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = base + y * pitch;
    for (int x = 0; x < width; ++x) {
      double v = background;
      for (const Layer& l : layers) {
        const double a = l.Coverage(x, y);
        // Later layers cover earlier ones in proportion to their coverage: a grey of 200 over 100
        // at 0.25 gives 125.
        if (a > 0) v = v * (1 - a) + l.grey * a;
      }
      if (seed) {
        // Adds -3 to 3 grey levels from a generator carried from pixel to pixel, so the same seed
        // repeats the same picture. A seed of 0 means no noise.
        seed = seed * 1103515245u + 12345u;
        v += static_cast<int>((seed >> 16) % 7) - 3;
      }
      row[x] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    }
  }
}

}  // namespace

// The order of the layers is the order of painting: the label lies on the plate, the text on the
// label and the smear on the text. The background alone doesn't move with the shift.
void Render(const Scene& s, std::uint8_t* base, int width, int height, std::int64_t pitch) {
  const double dx = s.dx, dy = s.dy;
  std::vector<Layer> layers;
  layers.push_back({kPlate,
                    {kPlateLeft + dx, kPlateTop + dy, kPlateRight + dx, kPlateBottom + dy},
                    {{kPlateLeft + dx, kPlateTop + dy, kPlateRight + dx, kPlateBottom + dy}},
                    {},
                    false});
  layers.push_back({kLabel,
                    {kLabelLeft + dx, kLabelTop + dy, kLabelRight + dx, kLabelBottom + dy},
                    {{kLabelLeft + dx, kLabelTop + dy, kLabelRight + dx, kLabelBottom + dy}},
                    {},
                    false});
  layers.push_back(TextLayer(kLotText, kTextLeft, kTextTop, dx, dy));
  if (s.smudgedChar) {
    // A bright smear over the lower half of one character, into the gap
    // before the next.
    const double cx = CharLeft(kSmudgedChar) + kCharWidth * 0.75 + dx, cy = kTextTop + 19 + dy;
    // The five discs reach 10 + 5.5 pixels sideways, and half a pixel of soft rim makes 16, just
    // what the bounds allow.
    Layer smear{kInk, {cx - 16, cy - 10, cx + 16, cy + 10}, {}, {}, false};
    for (int k = -2; k <= 2; ++k) smear.discs.push_back({cx + 5 * k, cy + 0.8 * k, 5.5, false});
    smear.maxOfParts = true;
    layers.push_back(smear);
  }
  Layer code{kModule,
             {kCodeLeft + dx, kCodeTop + dy, kCodeLeft + dx + kCodeModules * kCodeModule,
              kCodeTop + dy + kCodeModules * kCodeModule},
             {},
             {},
             false};
  for (int r = 0; r < kCodeModules; ++r)
    for (int c = 0; c < kCodeModules; ++c)
      if (kCodeRows[r][c] == '#') {
        const double x = kCodeLeft + dx + c * kCodeModule, y = kCodeTop + dy + r * kCodeModule;
        code.rects.push_back({x, y, x + kCodeModule, y + kCodeModule});
      }
  layers.push_back(code);
  for (int h = 0; h < kHoles; ++h) {
    // Leaving the layer out shows the plate where the hole would be; the other holes keep their
    // places.
    if (s.missingHole && h == kMissingHole) continue;
    const double cx = kHoleX0 + h * kHolePitch + dx, cy = kHoleY + dy;
    layers.push_back({kHole,
                      {cx - kHoleRadius - 1, cy - kHoleRadius - 1, cx + kHoleRadius + 1, cy + kHoleRadius + 1},
                      {},
                      {{cx, cy, kHoleRadius, false}},
                      false});
  }
  const double fx = kFiducialX + dx, fy = kFiducialY + dy, e = kFiducialOuter + 1;
  // The cross's bars overlap each other at the centre, so the largest coverage is taken there
  // instead of a sum that would thicken shared edges.
  Layer mark{kMark,
             {fx - e, fy - e, fx + e, fy + e},
             {{fx - kFiducialArm / 2, fy - kFiducialBar / 2, fx + kFiducialArm / 2, fy + kFiducialBar / 2},
              {fx - kFiducialBar / 2, fy - kFiducialArm / 2, fx + kFiducialBar / 2, fy + kFiducialArm / 2}},
             {{fx, fy, kFiducialOuter, false}, {fx, fy, kFiducialInner, true}},
             true};
  layers.push_back(mark);
  Paint(layers, kBelt, s.noiseSeed, base, width, height, pitch);
}

void RenderFontCard(std::uint8_t* base, int width, int height, std::int64_t pitch) {
  // Uses the same dots and label grey as the lot number, so the reader learns characters of the
  // size and contrast it will meet. No noise is added.
  std::vector<Layer> layers{TextLayer(kFontChars, 16, 16, 0, 0)};
  Paint(layers, kLabel, 0, base, width, height, pitch);
}

}  // namespace inspection
