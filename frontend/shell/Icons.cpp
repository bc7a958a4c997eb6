/*
 * Turns small pictures written as rows of letters into RGB pixels for the tool bars and the bitmap
 * buttons. Each letter is looked up in a fixed palette, and one painter produces the normal,
 * pressed and disabled looks from the same drawing. Tool bar icons are painted on request, found
 * by command id and returned to the caller in the normal look. Button pictures are instead painted
 * together and registered with the ui layer under their resource ids. The tables are constant, so
 * painting keeps no state between calls.
 */
#include "shell/Icons.h"

#include <array>
#include <cstring>
#include <string_view>

#include "UiForm.h"
#include "shell/CommandIds.h"

namespace lumarix::frontend {

namespace {

// Fixes the number of rows in a picture and the width painted. The compiler checks neither a row's
// length nor a missing row: a short row is filled up with ground, a longer one is cut at 16
// letters, but a row left out would be a null pointer that the painter passes to strlen. Each
// picture therefore needs all 16 rows, blank ones included.
constexpr int kIconSize = 16;
using IconArt = std::array<const char*, kIconSize>;

// The palette: ' ' is the bar's ground.
struct IconInk {
  char letter;
  std::uint8_t r, g, b;
};
// The ground must stay first, because the letter lookup falls back to entry 0. Its colour is also
// what a shifted or short picture is filled with.
constexpr IconInk kIconInks[] = {
    {' ', 240, 240, 240}, {'k', 30, 30, 30},  {'w', 255, 255, 255}, {'b', 30, 90, 200},  {'l', 150, 190, 245},
    {'r', 205, 40, 40},   {'g', 40, 150, 60}, {'y', 245, 205, 40},  {'o', 190, 120, 40}, {'p', 130, 50, 170},
    {'s', 160, 160, 160}, {'d', 95, 95, 95},  {'c', 40, 170, 190},
};

// Searches the palette in order and returns a reference into the constant table, so the result
// stays valid for the whole run. A letter that is not in the palette gives the ground colour
// without any error, which makes a mistyped letter look like a hole in the normal and pressed
// looks.
const IconInk& IconInkOf(char letter) {
  for (const IconInk& i : kIconInks)
    if (i.letter == letter) return i;
  return kIconInks[0];
}

// look: 0 as drawn, 1 pressed (one pixel right and down), 2 disabled (grey, lighter).
std::vector<std::uint8_t> PaintIcon(const IconArt& art, int look = 0) {
  // Three bytes per pixel without row padding: 16 * 16 * 3 = 768 bytes.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kIconSize) * kIconSize * 3);
  const int shift = look == 1 ? 1 : 0;
  for (int y = 0; y < kIconSize; ++y)
    for (int x = 0; x < kIconSize; ++x) {
      // Works backwards from the painted pixel to the letter it comes from, so each output pixel
      // is written exactly once. In the pressed look, the letter at column 5, row 3 lands on pixel
      // (6, 4); row 0 and column 0 have no source and become ground, while the drawing's last row
      // and column fall outside.
      const int sx = x - shift, sy = y - shift;
      // The sign tests must come first: in the pressed look sx and sy start at -1, which would
      // become a huge index once cast to size_t. No upper test is needed for sy, as it never
      // exceeds 15, while sx is checked against the real length of the row.
      const char letter =
          sx >= 0 && sy >= 0 && static_cast<std::size_t>(sx) < std::strlen(art[static_cast<std::size_t>(sy)])
              ? art[static_cast<std::size_t>(sy)][sx]
              : ' ';
      // A copy, since the disabled look overwrites the colour and the palette entry is constant.
      IconInk ink = IconInkOf(letter);
      // The ground keeps its colour in the disabled look, so the button's background does not
      // change with its state. The test is on the letter, not the colour: an unknown letter has
      // the ground's ink but is still greyed, from 240 to 216.
      if (look == 2 && letter != ' ') {
        // Weights of 3, 6 and 1 tenths for red, green and blue keep the result within 0 to 255.
        // The blue ink (30, 90, 200) gives (90 + 540 + 200) / 10 = 83.
        const int grey = (ink.r * 3 + ink.g * 6 + ink.b) / 10;
        // Squeezes the grey into 160 to 220, so even the darkest ink looks faded and the lightest
        // stays darker than the ground's 240. The blue ink's 83 becomes 160 + 19 = 179, and white
        // becomes 220. Multiplying before dividing matters, because 60 / 255 alone is 0 in
        // integers.
        const auto light = static_cast<std::uint8_t>(160 + grey * 60 / 255);
        ink.r = ink.g = ink.b = light;
      }
      // Pixels run left to right from the top row down; pixel (2, 1) starts at byte (1 * 16 + 2) *
      // 3 = 54.
      std::uint8_t* out = &rgb[(static_cast<std::size_t>(y) * kIconSize + x) * 3];
      out[0] = ink.r, out[1] = ink.g, out[2] = ink.b;
    }
  return rgb;
}

// ---- the pictures ----

constexpr IconArt kIcoSave = {"                ", " kkkkkkkkkkkkkk ", " kbbkwwwwwwkbbk ", " kbbkwwwwwwkbbk ",
                              " kbbkwwwwwwkbbk ", " kbbkkkkkkkkbbk ", " kbbbbbbbbbbbbk ", " kbbbbbbbbbbbbk ",
                              " kbbkkkkkkkkbbk ", " kbbkssssskkbbk ", " kbbkssssskkbbk ", " kbbkssssskkbbk ",
                              " kbbkssssskkbbk ", " kkkkkkkkkkkkkk ", "                ", "                "};
// Also a button picture, so it is painted pressed as well: the ink in column 15 of rows 6 and 7 is
// then shifted out of the square.
constexpr IconArt kIcoOpen = {"                ", "                ", " kkkkk          ", " kyyyyk         ",
                              " kyyyyykkkkkkk  ", " kyyyyyyyyyyyk  ", " kyyykkkkkkkkkkk", " kyykoooooooooko",
                              " kyykooooooooko ", " kykoooooooooko ", " kykooooooooko  ", " kkoooooooooko  ",
                              " kkkkkkkkkkkkk  ", "                ", "                ", "                "};
constexpr IconArt kIcoNewPage = {"           y    ", "  kkkkkkk y y y ", "  kwwwwwkk yyy  ", "  kwwwwwkwkyyyyy",
                                 "  kwwwwwkkkkyyy ", "  kwwwwwwwwky y ", "  kwssssssswk y ", "  kwwwwwwwwwk   ",
                                 "  kwssssssswk   ", "  kwwwwwwwwwk   ", "  kwssssssswk   ", "  kwwwwwwwwwk   ",
                                 "  kwsssssswwk   ", "  kwwwwwwwwwk   ", "  kkkkkkkkkkk   ", "                "};
constexpr IconArt kIcoNewImage = {"                ", " kkkkkkkkkkkkkk ", " kllllllllllllk ", " klllllllllyyyk ",
                                  " klllllllllyyyk ", " kllllllllllllk ", " kllllgllllllll ", " klllgggllllllk ",
                                  " kllgggggllgllk ", " klgggggggggggk ", " kggggggggggggk ", " kggggggggggggk ",
                                  " kkkkkkkkkkkkkk ", "                ", "                ", "                "};
constexpr IconArt kIcoVector = {"                ", " k              ", " k          r   ", " k         r r  ",
                                " k   r    r   r ", " k  r r  r      ", " k r   rr       ", " kr             ",
                                " k              ", " k              ", " k              ", " k              ",
                                " kkkkkkkkkkkkkk ", "                ", "                ", "                "};
constexpr IconArt kIcoKernel = {"                ", " kkkkkkkkkkkkkk ", " kwwwkwwwwkwwwk ", " kwwwkwwwwkwwwk ",
                                " kwwwkwwwwkwwwk ", " kkkkkkkkkkkkkk ", " kwwwkbbbbkwwwk ", " kwwwkbbbbkwwwk ",
                                " kwwwkbbbbkwwwk ", " kkkkkkkkkkkkkk ", " kwwwkwwwwkwwwk ", " kwwwkwwwwkwwwk ",
                                " kwwwkwwwwkwwwk ", " kkkkkkkkkkkkkk ", "                ", "                "};
constexpr IconArt kIcoZoom = {"                ", "    kkkkk       ", "   kwwwwwk      ", "  kwwwkwwwk     ",
                              "  kwwwkwwwk     ", "  kwkkkkkwk     ", "  kwwwkwwwk     ", "  kwwwkwwwk     ",
                              "   kwwwwwk      ", "    kkkkkdd     ", "          ddd   ", "           ddd  ",
                              "            ddd ", "             dd ", "                ", "                "};
constexpr IconArt kIcoGrid = {"                ", " kkkkkkkkkkkkkk ", " kwwwkwwwkwwwwk ", " kwwwkwwwkwwwwk ",
                              " kwwwkwwwkwwwwk ", " kkkkkkkkkkkkkk ", " kwwwkwwwkwwwwk ", " kwwwkwwwkwwwwk ",
                              " kwwwkwwwkwwwwk ", " kkkkkkkkkkkkkk ", " kwwwkwwwkwwwwk ", " kwwwkwwwkwwwwk ",
                              " kwwwkwwwkwwwwk ", " kkkkkkkkkkkkkk ", "                ", "                "};
constexpr IconArt kIcoInfo = {"                ", "     bbbbbb     ", "   bbbbbbbbbb   ", "  bbbbbwwbbbbb  ",
                              "  bbbbbwwbbbbb  ", " bbbbbbbbbbbbbb ", " bbbbbwwwbbbbbb ", " bbbbbbwwbbbbbb ",
                              " bbbbbbwwbbbbbb ", " bbbbbbwwbbbbbb ", "  bbbbbwwbbbbb  ", "  bbbbwwwwbbbb  ",
                              "   bbbbbbbbbb   ", "     bbbbbb     ", "                ", "                "};
constexpr IconArt kIcoBlob = {"                ", "  kkk           ", " kkkkk     kk   ", " kkkkkk   kkkk  ",
                              "  kkkkk   kkkkk ", "   kkk     kkk  ", "                ", "      kkkk      ",
                              "     kkkkkk     ", "    kkkkkkkk    ", "   kkkkkkkkk    ", "   kkkkkkkk  kk ",
                              "    kkkkkk  kkk ", "     kkkk    k  ", "                ", "                "};
constexpr IconArt kIcoPoint = {"       r        ", "       r        ", "       r        ", "       r        ",
                               "                ", "      kkk       ", "rrrr kkkkk rrrr ", "      kkk       ",
                               "                ", "       r        ", "       r        ", "       r        ",
                               "       r        ", "                ", "                ", "                "};
constexpr IconArt kIcoLine = {"                ", " k              ", " k              ", " k             k",
                              " kbb           k", " k  bbb        k", "       bbb      ", "          bbb  k",
                              "             bbk", "               k", "                ", " rrrrrrrrrrrrrr ",
                              " r  r  r  r  r  ", " r  r  r  r  r  ", "                ", "                "};
constexpr IconArt kIcoCircle = {"                ", "     bbbbbb     ", "   bb      bb   ", "  b          b  ",
                                "  b          b  ", " b      r     b ", " b      r     b ", " b    rrrrr   b ",
                                " b      r     b ", " b      r     b ", "  b          b  ", "  b          b  ",
                                "   bb      bb   ", "     bbbbbb     ", "                ", "                "};
constexpr IconArt kIcoOcr = {"                ", "                ", "   kk      k    ", "  k  k     k    ",
                             " k    k    k    ", " k    k    kkk  ", " kkkkkk    k  k ", " k    k    k  k ",
                             " k    k    kkk  ", "                ", " bbbbbbbbbbbbbb ", " b            b ",
                             " b  ww ww ww  b ", " bbbbbbbbbbbbbb ", "                ", "                "};
constexpr IconArt kIcoMatch = {"                ", " kkkkkk         ", " kggggk         ", " kggggk         ",
                               " kggggk         ", " kkkkkk  r      ", "         r      ", "      rrrrrrr   ",
                               "         r      ", "        kkkkkk  ", "        kggggk  ", "        kggggk  ",
                               "        kggggk  ", "        kkkkkk  ", "                ", "                "};
// Has the same lens and handle as kIcoZoom, with a green shape in the glass instead of the plus
// sign; a change to the outline belongs in both.
constexpr IconArt kIcoFind = {"                ", "    kkkkk       ", "   kwwwwwk      ", "  kwwwgwwwk     ",
                              "  kwwgggwwk     ", "  kwgggggwk     ", "  kwwwwwwwk     ", "  kwwwwwwwk     ",
                              "   kwwwwwk      ", "    kkkkkdd     ", "          ddd   ", "           ddd  ",
                              "            ddd ", "             dd ", "                ", "                "};
constexpr IconArt kIcoLookup = {"                ", " kkkkkkkkkkkkkk ", " krrrrkggggkbbk ", " krrrrkggggkbbk ",
                                " kkkkkkkkkkkkkk ", " krrrkgggggkbbk ", " krrrkgggggkbbk ", " kkkkkkkkkkkkkk ",
                                " krrkggggggkbbk ", " krrkggggggkbbk ", " kkkkkkkkkkkkkk ", " krkgggggggkbbk ",
                                " krkgggggggkbbk ", " kkkkkkkkkkkkkk ", "                ", "                "};
constexpr IconArt kIcoOcv = {"                ", "    kk          ", "   k  k         ", "  k    k        ",
                             "  k    k        ", "  kkkkkk        ", "  k    k      g ", "  k    k     gg ",
                             "  k    k    gg  ", "          gg    ", "    gg   gg     ", "     gg gg      ",
                             "      ggg       ", "       g        ", "                ", "                "};
constexpr IconArt kIcoMatrix = {"                ", " k k k k k k k  ", " kk  kk k  kkk  ", " k kk  k kk  k  ",
                                " kkk kkk  kk k  ", " k  k  kkk k k  ", " kk kkk k  kkk  ", " k k  k kkk  k  ",
                                " kkk kk  k kk k ", " k  k kkk k  k  ", " kk kk  kk kkk  ", " k k kk  k k k  ",
                                " kkkkkkkkkkkkkk ", "                ", "                ", "                "};
constexpr IconArt kIcoBga = {"                ", " ssssssssssssss ", " s            s ", " s kk kk kk kk s",
                             " s kk kk kk kk s", " s            s ", " s kk kk kk kk s", " s kk kk kk kk s",
                             " s            s ", " s kk kk kk kk s", " s kk kk kk kk s", " s            s ",
                             " ssssssssssssss ", "                ", "                ", "                "};
// Uses the full width, from column 0 to column 15. Nothing is lost by that, since this picture is
// only in the tool bar table and is never painted shifted.
constexpr IconArt kIcoTransfer = {"                ", "      kkkkkkkkk ", "      klllllllk ", "  g   klllllllk ",
                                  "  gg  kllllgllk ", "gggggg klllgggk ", "ggggggg kggggggk", "gggggg kgggggggk",
                                  "  gg  kggggggggk", "  g   kkkkkkkkkk", "                ", "                ",
                                  "                ", "                ", "                ", "                "};
constexpr IconArt kIcoGrab = {"                ", "                ", "    kkkk        ", " kkkkkkkkkkkkk  ",
                              " kddddddddddddk ", " kdddkkkkkddddk ", " kddkwwwwwkdddk ", " kdkwwbbbwwkddk ",
                              " kdkwbbbbbwkddk ", " kdkwwbbbwwkddk ", " kddkwwwwwkdddk ", " kdddkkkkkdrrdk ",
                              " kddddddddddddk ", " kkkkkkkkkkkkkk ", "                ", "                "};
// Bitmap buttons.
constexpr IconArt kIcoPrevious = {"                ", "                ", "                ", "          k     ",
                                  "         kk     ", "        kbk     ", "       kbbk     ", "      kbbbk     ",
                                  "      kbbbk     ", "       kbbk     ", "        kbk     ", "         kk     ",
                                  "          k     ", "                ", "                ", "                "};
// The mirror image of kIcoPrevious: column x here is column 15 - x there. The button table uses
// each of the two for two sets of ids, so an edit shows on both.
constexpr IconArt kIcoNext = {"                ", "                ", "                ", "     k          ",
                              "     kk         ", "     kbk        ", "     kbbk       ", "     kbbbk      ",
                              "     kbbbk      ", "     kbbk       ", "     kbk        ", "     kk         ",
                              "     k          ", "                ", "                ", "                "};
constexpr IconArt kIcoPreviousFile = {"                ", "                ", "                ", "      k      k  ",
                                      "     kk     kk  ", "    kgk    kgk  ", "   kggk   kggk  ", "  kgggk  kgggk  ",
                                      "  kgggk  kgggk  ", "   kggk   kggk  ", "    kgk    kgk  ", "     kk     kk  ",
                                      "      k      k  ", "                ", "                ", "                "};
// Mirrors kIcoPreviousFile in the same way. The doubled green arrowheads set the file buttons
// apart from the single blue ones.
constexpr IconArt kIcoNextFile = {"                ", "                ", "                ", "  k      k      ",
                                  "  kk     kk     ", "  kgk    kgk    ", "  kggk   kggk   ", "  kgggk  kgggk  ",
                                  "  kgggk  kgggk  ", "  kggk   kggk   ", "  kgk    kgk    ", "  kk     kk     ",
                                  "  k      k      ", "                ", "                ", "                "};
constexpr IconArt kIcoBullet = {"                ", "                ", "                ", "                ",
                                "      kkkk      ", "     kbbbbk     ", "    kbbbbbbk    ", "    kbbbbbbk    ",
                                "    kbbbbbbk    ", "    kbbbbbbk    ", "     kbbbbk     ", "      kkkk      ",
                                "                ", "                ", "                ", "                "};
// All ground, which no look greys, so it paints as a plain square of the ground colour. It gives
// its id a real bitmap of the usual size with nothing drawn on it.
constexpr IconArt kIcoBlank = {"                ", "                ", "                ", "                ",
                               "                ", "                ", "                ", "                ",
                               "                ", "                ", "                ", "                ",
                               "                ", "                ", "                ", "                "};

struct ToolIconEntry {
  int command;
  // Points at one of the constants above and owns nothing.
  const IconArt* art;
};
// Each command stands here once. The lookup stops at the first match, so a second row for the same
// command would have no effect.
constexpr ToolIconEntry kToolIcons[] = {
    {kCmdSaveImage, &kIcoSave},      {kCmdOpenImages, &kIcoOpen},
    {kCmdNewImage, &kIcoNewImage},   {kCmdNewVector, &kIcoVector},
    {kCmdNewKernel, &kIcoKernel},    {kCmdZoom, &kIcoZoom},
    {kCmdGrid, &kIcoGrid},           {kCmdImageInfo, &kIcoInfo},
    {kCmdNewObjectTool, &kIcoBlob},  {kCmdNewPointMeasure, &kIcoPoint},
    {kCmdNewLineMeasure, &kIcoLine}, {kCmdNewCircleMeasure, &kIcoCircle},
    {kCmdNewOcrTool, &kIcoOcr},      {kCmdNewMatchTool, &kIcoMatch},
    {kCmdNewFindTool, &kIcoFind},    {kCmdNewColorLookup, &kIcoLookup},
    {kCmdNewOcvTool, &kIcoOcv},      {kCmdNewMatrixCodeTool, &kIcoMatrix},
    {kCmdNewBgaTool, &kIcoBga},      {kCmdGrabTransfer, &kIcoTransfer},
    {kCmdGrab, &kIcoGrab},
};

// Resource ids of the bitmap buttons: up, pressed, disabled.
struct ButtonPictureEntry {
  // An id of 0 means that the button has no picture for that look.
  int up, down, disabled;
  const IconArt* art;
};
// The pressed and disabled ids follow no fixed offset from the normal one (442, 446, 443 beside
// 438, 445, 444), so they are listed rather than computed. No id other than 0 occurs twice, though
// several rows share a drawing.
constexpr ButtonPictureEntry kButtonPictures[] = {
    {160, 168, 172, &kIcoOpen}, {161, 166, 170, &kIcoNewPage},      {163, 169, 173, &kIcoPrevious},
    {164, 167, 171, &kIcoNext}, {442, 446, 443, &kIcoPreviousFile}, {438, 445, 444, &kIcoNextFile},
    {258, 259, 0, &kIcoBullet}, {260, 261, 0, &kIcoNext},           {262, 263, 0, &kIcoPrevious},
    {264, 0, 0, &kIcoBlank},
};

}  // namespace

// Gives 768 bytes of pixels, painted anew at each call, or an empty vector for a command without a
// picture. A caller must test for the empty result before reading pixels from it.
std::vector<std::uint8_t> ToolBarIcon(int command) {
  for (const ToolIconEntry& t : kToolIcons)
    if (t.command == command) return PaintIcon(*t.art);
  return {};
}

void RegisterButtonPictures() {
  auto add = [](int id, const IconArt& art, int look) {
    // Skips the looks marked 0, so the ten rows register 25 bitmaps: ten normal, nine pressed and
    // six disabled.
    if (id) ui::RegisterBitmap(id, ui::Bitmap{kIconSize, kIconSize, PaintIcon(art, look)});
  };
  for (const ButtonPictureEntry& b : kButtonPictures) {
    // The last argument is the painter's look number and must match the id beside it; swapping two
    // of them would show, say, the greyed picture while the button is held down.
    add(b.up, *b.art, 0);
    add(b.down, *b.art, 1);
    add(b.disabled, *b.art, 2);
  }
}

}  // namespace lumarix::frontend
