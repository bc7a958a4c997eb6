// The pictures of the front-end's tool-bar buttons and bitmap buttons, drawn
// for this program as 16 x 16 maps of palette letters (Icons.cpp).
#pragma once
#include <cstdint>
#include <vector>

namespace lumarix::frontend {

// The picture of a tool-bar command: RGB, top-down, 16 x 16 on the bar's
// light grey; empty when the command has none (its button shows letters).
std::vector<std::uint8_t> ToolBarIcon(int command);
// Registers the pictures of the bitmap buttons' resources (open, new,
// previous, next, previous and next file, the assistant's bullets and
// arrows; each with its pressed and disabled look) with ui::RegisterBitmap.
void RegisterButtonPictures();

}  // namespace lumarix::frontend
