#include "shell/Icons.h"

#include <array>
#include <cstring>
#include <string_view>

#include "UiForm.h"

namespace lumarix::frontend {

namespace {

constexpr int kIconSize = 16;
using Art = std::array<const char*, kIconSize>;

// The palette: ' ' is the bar's ground.
struct Ink {
  char letter;
  std::uint8_t r, g, b;
};
constexpr Ink kInks[] = {
    {' ', 240, 240, 240}, {'k', 30, 30, 30},    {'w', 255, 255, 255}, {'b', 30, 90, 200},   {'l', 150, 190, 245},
    {'r', 205, 40, 40},   {'g', 40, 150, 60},   {'y', 245, 205, 40},  {'o', 190, 120, 40},  {'p', 130, 50, 170},
    {'s', 160, 160, 160}, {'d', 95, 95, 95},    {'c', 40, 170, 190},
};

const Ink& InkOf(char letter) {
  for (const Ink& i : kInks)
    if (i.letter == letter) return i;
  return kInks[0];
}

// look: 0 as drawn, 1 pressed (one pixel right and down), 2 disabled (grey, lighter).
std::vector<std::uint8_t> Paint(const Art& art, int look = 0) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kIconSize) * kIconSize * 3);
  const int shift = look == 1 ? 1 : 0;
  for (int y = 0; y < kIconSize; ++y)
    for (int x = 0; x < kIconSize; ++x) {
      const int sx = x - shift, sy = y - shift;
      const char letter = sx >= 0 && sy >= 0 && static_cast<std::size_t>(sx) < std::strlen(art[static_cast<std::size_t>(sy)])
                              ? art[static_cast<std::size_t>(sy)][sx]
                              : ' ';
      Ink ink = InkOf(letter);
      if (look == 2 && letter != ' ') {
        const int grey = (ink.r * 3 + ink.g * 6 + ink.b) / 10;
        const auto light = static_cast<std::uint8_t>(160 + grey * 60 / 255);
        ink.r = ink.g = ink.b = light;
      }
      std::uint8_t* out = &rgb[(static_cast<std::size_t>(y) * kIconSize + x) * 3];
      out[0] = ink.r, out[1] = ink.g, out[2] = ink.b;
    }
  return rgb;
}

// ---- the pictures ----

constexpr Art kSave = {
    "                ", " kkkkkkkkkkkkkk ", " kbbkwwwwwwkbbk ", " kbbkwwwwwwkbbk ", " kbbkwwwwwwkbbk ",
    " kbbkkkkkkkkbbk ", " kbbbbbbbbbbbbk ", " kbbbbbbbbbbbbk ", " kbbkkkkkkkkbbk ", " kbbkssssskkbbk ",
    " kbbkssssskkbbk ", " kbbkssssskkbbk ", " kbbkssssskkbbk ", " kkkkkkkkkkkkkk ", "                ",
    "                "};
constexpr Art kOpen = {
    "                ", "                ", " kkkkk          ", " kyyyyk         ", " kyyyyykkkkkkk  ",
    " kyyyyyyyyyyyk  ", " kyyykkkkkkkkkkk", " kyykoooooooooko", " kyykooooooooko ", " kykoooooooooko ",
    " kykooooooooko  ", " kkoooooooooko  ", " kkkkkkkkkkkkk  ", "                ", "                ",
    "                "};
constexpr Art kNewPage = {
    "           y    ", "  kkkkkkk y y y ", "  kwwwwwkk yyy  ", "  kwwwwwkwkyyyyy", "  kwwwwwkkkkyyy ",
    "  kwwwwwwwwky y ", "  kwssssssswk y ", "  kwwwwwwwwwk   ", "  kwssssssswk   ", "  kwwwwwwwwwk   ",
    "  kwssssssswk   ", "  kwwwwwwwwwk   ", "  kwsssssswwk   ", "  kwwwwwwwwwk   ", "  kkkkkkkkkkk   ",
    "                "};
constexpr Art kNewImage = {
    "                ", " kkkkkkkkkkkkkk ", " kllllllllllllk ", " klllllllllyyyk ", " klllllllllyyyk ",
    " kllllllllllllk ", " kllllgllllllll ", " klllgggllllllk ", " kllgggggllgllk ", " klgggggggggggk ",
    " kggggggggggggk ", " kggggggggggggk ", " kkkkkkkkkkkkkk ", "                ", "                ",
    "                "};
constexpr Art kVector = {
    "                ", " k              ", " k          r   ", " k         r r  ", " k   r    r   r ",
    " k  r r  r      ", " k r   rr       ", " kr             ", " k              ", " k              ",
    " k              ", " k              ", " kkkkkkkkkkkkkk ", "                ", "                ",
    "                "};
constexpr Art kKernel = {
    "                ", " kkkkkkkkkkkkkk ", " kwwwkwwwwkwwwk ", " kwwwkwwwwkwwwk ", " kwwwkwwwwkwwwk ",
    " kkkkkkkkkkkkkk ", " kwwwkbbbbkwwwk ", " kwwwkbbbbkwwwk ", " kwwwkbbbbkwwwk ", " kkkkkkkkkkkkkk ",
    " kwwwkwwwwkwwwk ", " kwwwkwwwwkwwwk ", " kwwwkwwwwkwwwk ", " kkkkkkkkkkkkkk ", "                ",
    "                "};
constexpr Art kZoom = {
    "                ", "    kkkkk       ", "   kwwwwwk      ", "  kwwwkwwwk     ", "  kwwwkwwwk     ",
    "  kwkkkkkwk     ", "  kwwwkwwwk     ", "  kwwwkwwwk     ", "   kwwwwwk      ", "    kkkkkdd     ",
    "          ddd   ", "           ddd  ", "            ddd ", "             dd ", "                ",
    "                "};
constexpr Art kGrid = {
    "                ", " kkkkkkkkkkkkkk ", " kwwwkwwwkwwwwk ", " kwwwkwwwkwwwwk ", " kwwwkwwwkwwwwk ",
    " kkkkkkkkkkkkkk ", " kwwwkwwwkwwwwk ", " kwwwkwwwkwwwwk ", " kwwwkwwwkwwwwk ", " kkkkkkkkkkkkkk ",
    " kwwwkwwwkwwwwk ", " kwwwkwwwkwwwwk ", " kwwwkwwwkwwwwk ", " kkkkkkkkkkkkkk ", "                ",
    "                "};
constexpr Art kInfo = {
    "                ", "     bbbbbb     ", "   bbbbbbbbbb   ", "  bbbbbwwbbbbb  ", "  bbbbbwwbbbbb  ",
    " bbbbbbbbbbbbbb ", " bbbbbwwwbbbbbb ", " bbbbbbwwbbbbbb ", " bbbbbbwwbbbbbb ", " bbbbbbwwbbbbbb ",
    "  bbbbbwwbbbbb  ", "  bbbbwwwwbbbb  ", "   bbbbbbbbbb   ", "     bbbbbb     ", "                ",
    "                "};
constexpr Art kBlob = {
    "                ", "  kkk           ", " kkkkk     kk   ", " kkkkkk   kkkk  ", "  kkkkk   kkkkk ",
    "   kkk     kkk  ", "                ", "      kkkk      ", "     kkkkkk     ", "    kkkkkkkk    ",
    "   kkkkkkkkk    ", "   kkkkkkkk  kk ", "    kkkkkk  kkk ", "     kkkk    k  ", "                ",
    "                "};
constexpr Art kPoint = {
    "       r        ", "       r        ", "       r        ", "       r        ", "                ",
    "      kkk       ", "rrrr kkkkk rrrr ", "      kkk       ", "                ", "       r        ",
    "       r        ", "       r        ", "       r        ", "                ", "                ",
    "                "};
constexpr Art kLine = {
    "                ", " k              ", " k              ", " k             k", " kbb           k",
    " k  bbb        k", "       bbb      ", "          bbb  k", "             bbk", "               k",
    "                ", " rrrrrrrrrrrrrr ", " r  r  r  r  r  ", " r  r  r  r  r  ", "                ",
    "                "};
constexpr Art kCircle = {
    "                ", "     bbbbbb     ", "   bb      bb   ", "  b          b  ", "  b          b  ",
    " b      r     b ", " b      r     b ", " b    rrrrr   b ", " b      r     b ", " b      r     b ",
    "  b          b  ", "  b          b  ", "   bb      bb   ", "     bbbbbb     ", "                ",
    "                "};
constexpr Art kOcr = {
    "                ", "                ", "   kk      k    ", "  k  k     k    ", " k    k    k    ",
    " k    k    kkk  ", " kkkkkk    k  k ", " k    k    k  k ", " k    k    kkk  ", "                ",
    " bbbbbbbbbbbbbb ", " b            b ", " b  ww ww ww  b ", " bbbbbbbbbbbbbb ", "                ",
    "                "};
constexpr Art kMatch = {
    "                ", " kkkkkk         ", " kggggk         ", " kggggk         ", " kggggk         ",
    " kkkkkk  r      ", "         r      ", "      rrrrrrr   ", "         r      ", "        kkkkkk  ",
    "        kggggk  ", "        kggggk  ", "        kggggk  ", "        kkkkkk  ", "                ",
    "                "};
constexpr Art kFind = {
    "                ", "    kkkkk       ", "   kwwwwwk      ", "  kwwwgwwwk     ", "  kwwgggwwk     ",
    "  kwgggggwk     ", "  kwwwwwwwk     ", "  kwwwwwwwk     ", "   kwwwwwk      ", "    kkkkkdd     ",
    "          ddd   ", "           ddd  ", "            ddd ", "             dd ", "                ",
    "                "};
constexpr Art kLookup = {
    "                ", " kkkkkkkkkkkkkk ", " krrrrkggggkbbk ", " krrrrkggggkbbk ", " kkkkkkkkkkkkkk ",
    " krrrkgggggkbbk ", " krrrkgggggkbbk ", " kkkkkkkkkkkkkk ", " krrkggggggkbbk ", " krrkggggggkbbk ",
    " kkkkkkkkkkkkkk ", " krkgggggggkbbk ", " krkgggggggkbbk ", " kkkkkkkkkkkkkk ", "                ",
    "                "};
constexpr Art kOcv = {
    "                ", "    kk          ", "   k  k         ", "  k    k        ", "  k    k        ",
    "  kkkkkk        ", "  k    k      g ", "  k    k     gg ", "  k    k    gg  ", "          gg    ",
    "    gg   gg     ", "     gg gg      ", "      ggg       ", "       g        ", "                ",
    "                "};
constexpr Art kMatrix = {
    "                ", " k k k k k k k  ", " kk  kk k  kkk  ", " k kk  k kk  k  ", " kkk kkk  kk k  ",
    " k  k  kkk k k  ", " kk kkk k  kkk  ", " k k  k kkk  k  ", " kkk kk  k kk k ", " k  k kkk k  k  ",
    " kk kk  kk kkk  ", " k k kk  k k k  ", " kkkkkkkkkkkkkk ", "                ", "                ",
    "                "};
constexpr Art kBga = {
    "                ", " ssssssssssssss ", " s            s ", " s kk kk kk kk s", " s kk kk kk kk s",
    " s            s ", " s kk kk kk kk s", " s kk kk kk kk s", " s            s ", " s kk kk kk kk s",
    " s kk kk kk kk s", " s            s ", " ssssssssssssss ", "                ", "                ",
    "                "};
constexpr Art kTransfer = {
    "                ", "      kkkkkkkkk ", "      klllllllk ", "  g   klllllllk ", "  gg  kllllgllk ",
    "gggggg klllgggk ", "ggggggg kggggggk", "gggggg kgggggggk", "  gg  kggggggggk", "  g   kkkkkkkkkk",
    "                ", "                ", "                ", "                ", "                ",
    "                "};
constexpr Art kGrab = {
    "                ", "                ", "    kkkk        ", " kkkkkkkkkkkkk  ", " kddddddddddddk ",
    " kdddkkkkkddddk ", " kddkwwwwwkdddk ", " kdkwwbbbwwkddk ", " kdkwbbbbbwkddk ", " kdkwwbbbwwkddk ",
    " kddkwwwwwkdddk ", " kdddkkkkkdrrdk ", " kddddddddddddk ", " kkkkkkkkkkkkkk ", "                ",
    "                "};
// Bitmap buttons.
constexpr Art kPrevious = {
    "                ", "                ", "                ", "          k     ", "         kk     ",
    "        kbk     ", "       kbbk     ", "      kbbbk     ", "      kbbbk     ", "       kbbk     ",
    "        kbk     ", "         kk     ", "          k     ", "                ", "                ",
    "                "};
constexpr Art kNext = {
    "                ", "                ", "                ", "     k          ", "     kk         ",
    "     kbk        ", "     kbbk       ", "     kbbbk      ", "     kbbbk      ", "     kbbk       ",
    "     kbk        ", "     kk         ", "     k          ", "                ", "                ",
    "                "};
constexpr Art kPreviousFile = {
    "                ", "                ", "                ", "      k      k  ", "     kk     kk  ",
    "    kgk    kgk  ", "   kggk   kggk  ", "  kgggk  kgggk  ", "  kgggk  kgggk  ", "   kggk   kggk  ",
    "    kgk    kgk  ", "     kk     kk  ", "      k      k  ", "                ", "                ",
    "                "};
constexpr Art kNextFile = {
    "                ", "                ", "                ", "  k      k      ", "  kk     kk     ",
    "  kgk    kgk    ", "  kggk   kggk   ", "  kgggk  kgggk  ", "  kgggk  kgggk  ", "  kggk   kggk   ",
    "  kgk    kgk    ", "  kk     kk     ", "  k      k      ", "                ", "                ",
    "                "};
constexpr Art kBullet = {
    "                ", "                ", "                ", "                ", "      kkkk      ",
    "     kbbbbk     ", "    kbbbbbbk    ", "    kbbbbbbk    ", "    kbbbbbbk    ", "    kbbbbbbk    ",
    "     kbbbbk     ", "      kkkk      ", "                ", "                ", "                ",
    "                "};
constexpr Art kBlank = {
    "                ", "                ", "                ", "                ", "                ",
    "                ", "                ", "                ", "                ", "                ",
    "                ", "                ", "                ", "                ", "                ",
    "                "};

struct ToolIcon {
  int command;
  const Art* art;
};
constexpr ToolIcon kToolIcons[] = {
    {57603, &kSave},   {32809, &kOpen},     {32775, &kNewImage}, {32777, &kVector},  {32803, &kKernel},
    {32779, &kZoom},   {32794, &kGrid},     {32798, &kInfo},     {32853, &kBlob},    {32887, &kPoint},
    {32908, &kLine},   {32941, &kCircle},   {32903, &kOcr},      {32923, &kMatch},   {33031, &kFind},
    {32933, &kLookup}, {32947, &kOcv},      {32967, &kMatrix},   {32994, &kBga},     {32914, &kTransfer},
    {32780, &kGrab},
};

// Resource ids of the bitmap buttons: up, pressed, disabled.
struct ButtonPicture {
  int up, down, disabled;
  const Art* art;
};
constexpr ButtonPicture kButtonPictures[] = {
    {160, 168, 172, &kOpen},         {161, 166, 170, &kNewPage},  {163, 169, 173, &kPrevious},
    {164, 167, 171, &kNext},         {442, 446, 443, &kPreviousFile}, {438, 445, 444, &kNextFile},
    {258, 259, 0, &kBullet},         {260, 261, 0, &kNext},       {262, 263, 0, &kPrevious},
    {264, 0, 0, &kBlank},
};

}  // namespace

std::vector<std::uint8_t> ToolBarIcon(int command) {
  for (const ToolIcon& t : kToolIcons)
    if (t.command == command) return Paint(*t.art);
  return {};
}

void RegisterButtonPictures() {
  auto add = [](int id, const Art& art, int look) {
    if (id) ui::RegisterBitmap(id, ui::Bitmap{kIconSize, kIconSize, Paint(art, look)});
  };
  for (const ButtonPicture& b : kButtonPictures) {
    add(b.up, *b.art, 0);
    add(b.down, *b.art, 1);
    add(b.disabled, *b.art, 2);
  }
}

}  // namespace lumarix::frontend
