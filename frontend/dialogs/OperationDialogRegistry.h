// Makes the image-operation dialogs reachable from their menu commands: each
// one's factory goes into its tool-window slot of the application.
#pragma once

namespace lumarix::frontend {

class YAccApp;

void RegisterOperationDialogs(YAccApp& app);

}  // namespace lumarix::frontend
