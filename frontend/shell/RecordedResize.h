// An image resized by the front-end, recorded: the operation dialogs, the
// tool sheets and the grab link size their destination images with it.
#pragma once
#include <cstdint>

class YGenericROI;

namespace lumarix::frontend {

class YAccApp;

// Resizes the image and, when it has a name (its title), records
// "name.SetSize(w, h)" in both scripts first. Images of 1 or 3 planes only
// (0 and nothing done otherwise); the library's error code.
std::int16_t RecordImageSetSize(YAccApp& app, YGenericROI* image, int width, int height);

}  // namespace lumarix::frontend
