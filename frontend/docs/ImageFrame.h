// The window of an image document: a child frame of the main frame whose
// single pane is the document's view. Closing the window closes the
// document (with its save question); activating it makes the view current.
#pragma once
#include <string>

#include "Ui.h"

namespace lumarix::frontend {

class YAccApp;
class YAccImgDoc;

ui::ChildFrame& ShowImageDocument(ui::MainFrame& frame, YAccImgDoc& doc);

// Opens an image file given at start-up as a new document in its window:
// the next default image name, grey unless the file only loads as colour.
// Null when the file cannot be loaded.
YAccImgDoc* OpenStartupImage(YAccApp& app, ui::MainFrame& frame, const std::string& path);

}  // namespace lumarix::frontend
