// The dialogs that correct, register and unroll images (Uniformize,
// Register, Ring Warp), made by their menu commands.
#pragma once

namespace lumarix::frontend {

class YAccApp;

// Gives the three dialogs' slots their constructors.
void RegisterImageWarpDialogs(YAccApp& app);

}  // namespace lumarix::frontend
