// Reading the screen (kept apart: the X headers' macros clash with our names).
#pragma once
#include <vector>

namespace lumarix::uiwx {
// RGB pixels of the screen rectangle, top-down; parts off the screen are
// black. False when the screen cannot be read this way.
bool GrabScreen(int x, int y, int width, int height, std::vector<unsigned char>* rgb);
}  // namespace lumarix::uiwx
