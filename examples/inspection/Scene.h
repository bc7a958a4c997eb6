// The demo's generated scene: a machined plate on a dark belt with a
// printed lot number on a dark label, a Data Matrix symbol, a row of
// drilled holes and a fiducial mark. Every feature is drawn with exact
// pixel coverage, so positions are known to a fraction of a pixel; the
// whole scene can be shifted by a sub-pixel amount and carry two defects.
#pragma once
#include <cstdint>
#include <string>

namespace inspection {

constexpr int kWidth = 640, kHeight = 480;

// Where things are in the unshifted scene (pixel edges are integers, so a
// pixel's centre is at +0.5).
constexpr double kPlateLeft = 60, kPlateTop = 40, kPlateRight = 600, kPlateBottom = 440;
constexpr double kFiducialX = 500, kFiducialY = 110;  // centre of the ring and cross
constexpr double kFiducialOuter = 32, kFiducialInner = 25, kFiducialArm = 44, kFiducialBar = 6;
constexpr double kLabelLeft = 90, kLabelTop = 70, kLabelRight = 350, kLabelBottom = 150;
constexpr double kTextLeft = 106, kTextTop = 82;                    // top-left of the first character cell
constexpr double kTextDot = 4;                                      // a font dot, in pixels
constexpr double kTextAdvance = 7 * kTextDot;                       // 5 dots of glyph, 2 of spacing
constexpr double kCodeLeft = 420, kCodeTop = 200, kCodeModule = 6;  // 16 x 16 modules
constexpr int kCodeModules = 16;
constexpr double kHoleY = 360, kHoleX0 = 140, kHolePitch = 90, kHoleRadius = 15;
constexpr int kHoles = 5;

constexpr const char* kLotText = "LOT 4711";
constexpr const char* kCodeText = "LX-4711-0042";

// Grey levels.
constexpr int kBelt = 35, kPlate = 190, kLabel = 45, kInk = 225, kHole = 30, kMark = 40, kModule = 30;

struct Scene {
  double dx = 0, dy = 0;     // shift of the whole part, in pixels
  bool smudgedChar = false;  // a smear across one character of the lot number
  bool missingHole = false;  // one hole of the row not drilled
  unsigned noiseSeed = 1;    // seeded noise of +-3 grey levels (0: none)
};

// The smudged character and the missing hole of the defective scene.
constexpr int kSmudgedChar = 5, kMissingHole = 3;

// Renders the scene into 8-bit rows of `pitch` bytes.
void Render(const Scene& scene, std::uint8_t* base, int width, int height, std::int64_t pitch);

// The characters the demo's font draws, and a card with every one of them
// in a row (white on the label grey), from which the reader learns them.
constexpr const char* kFontChars = "0123456789LOT";
void RenderFontCard(std::uint8_t* base, int width, int height, std::int64_t pitch);
// Cell origin and size of character i of the lot number in the unshifted scene.
inline double CharLeft(int i) { return kTextLeft + i * kTextAdvance; }
constexpr double kCharWidth = 5 * kTextDot, kCharHeight = 7 * kTextDot;

}  // namespace inspection
