// Test fixture: text rendered with FreeType into a grey image.
#pragma once
#include <string>
#include <vector>

#include "YBaseImage.h"

namespace ocrtest {

inline constexpr const char* kOcrB = "/usr/share/fonts/opentype/ocr-b/OCRB.otf";
inline constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Line {
  std::string text;
  int x, baseline;  // pen start in the image
};

// Renders each line light (ink 255) on dark (0) or, with dark set, the
// other way round, with the font at `pixels` pixels per em. Returns false
// when the font cannot be loaded.
bool Render(YImageBW8& image, int width, int height, const std::vector<Line>& lines, int pixels,
            const char* font = kOcrB, bool dark = false);

}  // namespace ocrtest
