// The window of an image document: a child frame of the main frame whose
// single pane is the document's view. Closing the window closes the
// document (with its save question); activating it makes the view current.
#pragma once
#include <functional>
#include <string>

#include "Ui.h"

namespace lumarix::frontend {

class YAccApp;
class YAccImgDoc;

// File > Print of an image window. The program installs what prints (a
// printout drawing the view's printed raster, YAccImgView::PrintTo); without
// one the command does nothing.
using ImagePrintHandler = std::function<void(class YAccImgView&)>;
void SetImagePrintHandler(ImagePrintHandler handler);

// The page an image prints to: the image at one pixel per 1/100 inch of a
// device of `dotsPerInch`, drawn into a new raster DC the caller deletes.
// Null when the library cannot draw it (the error was shown).
HDC RenderPrintedPage(YAccImgView& view, int dotsPerInch);

// Binds them to the document and its first view.
void BindImageCommands(ui::CommandTable& table, YAccImgDoc& doc);

ui::ChildFrame& ShowImageDocument(ui::MainFrame& frame, YAccImgDoc& doc);

// Opens an image file given at start-up as a new document in its window:
// the next default image name, grey unless the file only loads as colour.
// Null when the file cannot be loaded.
YAccImgDoc* OpenStartupImage(YAccApp& app, ui::MainFrame& frame, const std::string& path);

}  // namespace lumarix::frontend
