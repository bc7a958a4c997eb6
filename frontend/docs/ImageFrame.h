// The window of an image document: a child frame of the main frame whose
// single pane is the document's view. Closing the window closes the
// document (with its save question); activating it makes the view current.
#pragma once
#include <string>

#include "Ui.h"

namespace lumarix::frontend {

class YAccApp;
class YAccImgDoc;

// The commands of the image menu and of the image view.
enum : int {
  kImgCmdImageInformation = 32798, kImgCmdNewRoi = 32800, kImgCmdResize = 32901, kImgCmdCopy = 57634, kImgCmdPaste = 57637,
  kImgCmdPasteAsNewImage = 32979, kImgCmdLoadNext = 33023, kImgCmdLoadPrevious = 33024, kImgCmdSave = 57603, kImgCmdSaveAs = 57604,
  kImgCmdRoiManagement = 32889, kImgCmdGrid = 32794, kImgCmdZoomTool = 32779, kImgCmdShowFullPath = 32839, kImgCmdClearImage = 32918,
};

// Binds them to the document and its first view.
void BindImageCommands(ui::CommandTable& table, YAccImgDoc& doc);

ui::ChildFrame& ShowImageDocument(ui::MainFrame& frame, YAccImgDoc& doc);

// Opens an image file given at start-up as a new document in its window:
// the next default image name, grey unless the file only loads as colour.
// Null when the file cannot be loaded.
YAccImgDoc* OpenStartupImage(YAccApp& app, ui::MainFrame& frame, const std::string& path);

}  // namespace lumarix::frontend
