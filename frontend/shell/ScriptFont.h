// The font a script pane draws its text with: a face of the desktop found by
// name (the nearest installed one stands in for a missing face), at a size
// in points (96 pixels to the inch), bold and italic, drawn with grey levels
// into a view's raster. Without the font machinery, or when no face loads,
// the layer's built-in fixed font is used.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Gdi.h"

namespace lumarix::frontend {

struct FontRequest {
  std::string face;
  int points = 10;
  int weight = 400;  // 700 and more: bold
  bool italic = false;
  bool operator==(const FontRequest&) const = default;
};

class ScriptFont {
 public:
  ScriptFont();
  ~ScriptFont();
  ScriptFont(const ScriptFont&) = delete;
  ScriptFont& operator=(const ScriptFont&) = delete;

  // Loads the face; false (and the built-in font) when none loads.
  bool Load(const FontRequest& request);
  bool IsBuiltIn() const { return m_Glyphs == nullptr; }
  // The file the face came from ("" for the built-in font).
  const std::string& FacePath() const { return m_Path; }

  int LineHeight() const { return m_LineHeight; }
  int Advance(unsigned char c) const;
  // Width of a text in pixels.
  int Width(std::string_view text) const;
  // Draws a text with its cell's top-left corner at (x, y) in the colour,
  // over what the raster holds, inside the clip rectangle.
  void Draw(HDC dc, int x, int y, std::string_view text, COLORREF colour, const RECT& clip) const;

 private:
  struct Glyph {
    int left = 0, top = 0, width = 0, height = 0, advance = 0;
    std::vector<std::uint8_t> coverage;  // width x height grey levels
  };
  std::unique_ptr<std::array<Glyph, 256>> m_Glyphs;
  std::string m_Path;
  int m_LineHeight = 0, m_Ascent = 0;
};

}  // namespace lumarix::frontend
