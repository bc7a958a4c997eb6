// Character boxes over the displayed image, hit-testing, and the dump of
// the settings and the font.
#include <cmath>
#include <cstdio>

#include "YOCR.h"
#include "core/Frame.h"

using lumarix::core::OpFrame;

namespace {

// Converts character boxes from region coordinates to device pixels, frames them with GDI lines
// and finds which box holds a device point. Drawing and hit-testing share one mapping, so with the
// same zoom and pan a point hits exactly where the frame is shown. The text report prints the
// settings and the patterns to standard output and changes nothing in the object.
struct DeviceBox {
  int x0, y0, x1, y1;
};

// The region's total origin and the pan are added before scaling, so the pan counts in image
// pixels, not device pixels. The start is rounded down and the end up, to keep partly covered
// pixels inside: with no offset and a zoom of 1.5, a box from 10 to 13 gives 15 and 20. The ends
// are exclusive.
DeviceBox Map(const YOCRChar& c, int totalX, int totalY, float zx, float zy, float px, float py) {
  // A vertical zoom of zero stands for the horizontal one.
  if (zy == 0.0f) zy = zx;
  const float ox = static_cast<float>(totalX) + px, oy = static_cast<float>(totalY) + py;
  return {static_cast<int>(std::floor((static_cast<float>(c.m_n32OrgX) + ox) * zx)),
          static_cast<int>(std::floor((static_cast<float>(c.m_n32OrgY) + oy) * zy)),
          static_cast<int>(std::ceil((static_cast<float>(c.m_n32DstX) + ox) * zx)),
          static_cast<int>(std::ceil((static_cast<float>(c.m_n32DstY) + oy) * zy))};
}

}  // namespace

void YOCR::DrawChar(HDC hdc, unsigned int index, float zx, float zy, float px, float py) {
  OpFrame op("YOCR::DrawChar");
  if (!op.Check(index < static_cast<unsigned>(m_n32NumChars), 1012)) return;
  const DeviceBox b = Map(m_pChars[index], m_n32RoiTotalOrgX, m_n32RoiTotalOrgY, zx, zy, px, py);
  MoveToEx(hdc, b.x0, b.y0, nullptr);
  // The right and bottom lines sit one pixel before the exclusive ends. LineTo leaves out its last
  // pixel, which the next segment then draws, so the four calls close the frame.
  LineTo(hdc, b.x1 - 1, b.y0);
  LineTo(hdc, b.x1 - 1, b.y1 - 1);
  LineTo(hdc, b.x0, b.y1 - 1);
  LineTo(hdc, b.x0, b.y0);
}

void YOCR::DrawChars(HDC hdc, float zx, float zy, float px, float py) {
  for (int i = 0; i < m_n32NumChars; ++i) DrawChar(hdc, static_cast<unsigned>(i), zx, zy, px, py);
}

// Points on the frame lines count as hits. A bad index also gives 0, so the result alone does not
// tell it from a miss.
int YOCR::HitChar(int x, int y, unsigned int index, float zx, float zy, float px, float py) {
  OpFrame op("YOCR::HitChar");
  if (!op.Check(index < static_cast<unsigned>(m_n32NumChars), 1012)) return 0;
  const DeviceBox b = Map(m_pChars[index], m_n32RoiTotalOrgX, m_n32RoiTotalOrgY, zx, zy, px, py);
  return b.x0 <= x && x <= b.x1 - 1 && b.y0 <= y && y <= b.y1 - 1 ? 1 : 0;
}

int YOCR::HitChars(int x, int y, unsigned int& index, float zx, float zy, float px, float py) {
  // Boxes are tried in index order: where two overlap, the lower index is reported.
  for (int i = 0; i < m_n32NumChars; ++i) {
    if (HitChar(x, y, static_cast<unsigned>(i), zx, zy, px, py)) {
      index = static_cast<unsigned>(i);
      return 1;
    }
  }
  // After a miss the index holds a value that DrawChar and HitChar refuse.
  index = 0xFFFFFFFFu;
  return 0;
}

void YOCR::Dump() {
  // Numbers print the same whatever locale the application chose.
  std::printf("Character size: %d x %d (max), %d x %d (min), spacing: %d, noise area: %d\n", m_n32MaxCharWidth,
              m_n32MaxCharHeight, m_n32MinCharWidth, m_n32MinCharHeight, m_n32CharSpacing, m_n32NoiseArea);
  std::printf("Pattern size: %d x %d, ", static_cast<int>(m_un32PatternWidth), static_cast<int>(m_un32PatternHeight));
  std::printf(m_bCompareAspectRatio ? "compare aspect ratio\n" : "ignore aspect ratio\n");
  std::printf("Text color: ");
  static const char* const kColors[] = {"black on white\n", "white on black\n", "dark on light\n", "light on dark\n"};
  // The range test keeps the value from indexing outside the four names.
  if (m_eTextColor >= 0 && m_eTextColor <= 3) std::printf("%s", kColors[m_eTextColor]);
  auto flag = [](int v) { return v ? "TRUE\n" : "FALSE\n"; };
  std::printf("Remove narrow of flat: %s", flag(m_bRemoveNarrowOrFlat));
  std::printf("Remove border: %s", flag(m_bRemoveBorder));
  std::printf("Compare aspect ratio: %s", flag(m_bCompareAspectRatio));
  std::printf("Deskew: %s", flag(m_bDeskew));
  std::printf("Segmentation mode: ");
  if (m_eSegmentationMode == OCR_KEEP_OBJECTS) std::printf("keep objects, ");
  if (m_eSegmentationMode == OCR_REPASTE_OBJECTS) std::printf("repaste objects, ");
  std::printf(m_bCutLargeChars ? "cut large characters\n" : "ignore large characters\n");
  std::printf("Matching mode: ");
  static const char* const kModes[] = {"RMS\n", "standard\n", "normalized\n"};
  if (m_MatchingMode >= 0 && m_MatchingMode <= 2) std::printf("%s", kModes[m_MatchingMode]);
  std::printf("Shifting mode: ");
  if (m_eShiftingMode == OCR_SHIFT_CHARS) std::printf("characters, ");
  if (m_eShiftingMode == OCR_SHIFT_TEXT) std::printf("text, ");
  std::printf("tolerances (%d, %d)\n", static_cast<int>(m_un32ShiftXTolerance),
              static_cast<int>(m_un32ShiftYTolerance));
  std::printf("%d patterns:\n", m_n32NumPatterns);
  for (int i = 0; i < m_n32NumPatterns; ++i) {
    const YOCRPattern& p = m_pPatterns[i];
    std::printf(" %3d: ", i);
    std::printf("code %d", p.m_n32Code);
    const int low = p.m_n32Code & 0xFF;
    // Printable ASCII codes are also shown as a character: 65 prints as code 65 ("A"), while 200
    // prints as a number alone.
    if (p.m_n32Code >= 32 && p.m_n32Code <= 126) std::printf(" (\"%c\")", low);
    std::printf(", class: %d", static_cast<int>(p.m_un32Class));
    std::printf(", actual size: %d x %d\n", p.m_n32ActualWidth, p.m_n32ActualHeight);
  }
  std::fflush(stdout);
}
