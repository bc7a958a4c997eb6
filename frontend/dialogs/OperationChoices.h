// The image-choice helpers the operation dialogs use, over the shell's
// dialog helpers for one ImageChoice: which documents pass a type filter,
// the image lists, the Open / New / Next / Previous buttons, revalidation
// after documents close, the recorded resize, the automatic threshold, the
// thumbnails and the image-modified notification. They keep no state
// beyond the list of open operation dialogs each application notifies.
#pragma once
#include <string>
#include <vector>

#include "Ui.h"
#include "dialogs/OperationDialog.h"

class YGenericROI;

namespace lumarix::frontend::opchoice {

bool IsImageDocOpen(const YAccApp& app, const YAccImgDoc* doc);
int ImageDocIndex(const YAccApp& app, const YAccImgDoc* doc);
bool PassesFilter(YAccImgDoc& doc, int filter);
// Whether `image` is the document's own image or one of its regions.
bool DocHoldsImage(YAccImgDoc& doc, const YGenericROI* image);

// The list entries: "%s (%s)" (image name, file name) with the image as item
// data, each document's regions after it; the choice's image is selected.
void FillImageCombo(YAccApp& app, ui::Control& combo, const ImageChoice& choice);
// The image or region of the list's selected entry, when it still belongs
// to an open document (null otherwise).
YGenericROI* ListImage(YAccApp& app, const ui::Control& combo);
// A closed document falls back to the first one passing the filter, or to
// no choice; a vanished region falls back to its document's image. The
// thumbnail (when given) follows.
void ValidateImageSelection(YAccApp& app, ImageChoice& choice, ui::Control* thumb = nullptr);

YAccImgDoc* OpenImageForDialog(YAccApp& app, int filter);
YAccImgDoc* NewImageForDialog(YAccApp& app, int filter, int width, int height);
// Forwards (backwards) from the choice's document; no wrap-around.
YAccImgDoc* SelectNextImageDoc(YAccApp& app, const YAccImgDoc* from, int filter, const YAccImgDoc* excluded);
YAccImgDoc* SelectPreviousImageDoc(YAccApp& app, const YAccImgDoc* from, int filter, const YAccImgDoc* excluded);

// The histogram threshold of a grey region for mode -4, -5 or any other
// (isodata over 0..255); 0 for none.
int ComputeAutoThreshold(YGenericROI* greyRoi, int mode);

void DrawImageThumbnail(const ImageChoice& choice, ui::Control& thumb);
std::string ImageName(const ImageChoice& choice);

// The application's current image became `doc` after an operation changed
// it: every open operation dialog of the application redraws its
// thumbnails (and previews).
void NotifyImageModified(YAccApp& app, YAccImgDoc* doc);
void RegisterDialog(YAccOperationDialog* dialog);
void UnregisterDialog(YAccOperationDialog* dialog);
// Runs UpdateImageLists on every open operation dialog of the application.
void NotifyImageListsChanged(YAccApp& app);

}  // namespace lumarix::frontend::opchoice
