// The image choices of the operation dialogs and tool pages: which documents
// pass a type filter, the image lists, the Open / New / Next / Previous
// buttons, revalidation after documents close, the thumbnails, the chosen
// image's name and the notifications every open operation dialog hears.
// They keep no state beyond the list of open operation dialogs each
// application notifies.
//
// Image-type filter of every helper (ImageChoice::filter): 0 every
// document, 1 grey documents only, 2 colour documents only; any other value
// selects nothing.
#pragma once
#include <string>
#include <vector>

#include "Ui.h"
#include "dialogs/OperationDialog.h"

class YGenericROI;

namespace lumarix::frontend {

// A thumbnail control's view: the chosen image scaled to fit and centred,
// with the chosen ROI framed. A repaint draws the image again while its
// document is open.
class YAccThumbnail : public ui::View {
 public:
  explicit YAccThumbnail(YAccApp& app) : m_App(app) {}
  void OnDraw(HDC dc) override;
  // Shows the document's image or ROI (nothing when either is null) and
  // renders at once.
  void Show(YAccImgDoc* doc, YGenericROI* image);

  YAccImgDoc* Document() const { return m_Doc; }
  YGenericROI* Image() const { return m_Image; }

 private:
  YAccApp& m_App;
  YAccImgDoc* m_Doc = nullptr;
  YGenericROI* m_Image = nullptr;
};

// Where a w x h image goes in a thumbnail whose client area is
// clientWidth x clientHeight; false when nothing can be drawn.
struct ThumbnailPlacement {
  int x = 0, y = 0, width = 0, height = 0;
  double scale = 1;
};
bool PlaceThumbnail(int imageWidth, int imageHeight, int clientWidth, int clientHeight, ThumbnailPlacement& out);

namespace opchoice {

// ---- documents
bool IsImageDocOpen(const YAccApp& app, const YAccImgDoc* doc);
int ImageDocIndex(const YAccApp& app, const YAccImgDoc* doc);
bool PassesFilter(const YAccImgDoc& doc, int filter);
// The document's own image: grey for a grey document, else colour.
YGenericROI* DocumentImage(YAccImgDoc* doc);
// Whether `image` is the document's own image or one of its regions (any
// depth).
bool DocHoldsImage(YAccImgDoc& doc, const YGenericROI* image);
// The open document whose image or region `image` is; null when none.
YAccImgDoc* FindImageDocOfImage(YAccApp& app, const YGenericROI* image);

// ---- names
// The image's title ("" for none).
std::string TitleOf(const YGenericROI* image);
// The chosen image's title, else its document's name.
std::string ImageName(const ImageChoice& choice);

// ---- lists (combo boxes; item data = the image or region)
// "%s (%s)" of image name and file name.
std::string ImageListText(const YAccImgDoc& doc);
// The list entries: one per document passing the choice's filter with its
// regions after it; the choice's image is selected (nothing when it is not
// listed).
void FillImageCombo(YAccApp& app, ui::Control& combo, const ImageChoice& choice);
// The same for two sources and a destination, an entry reading the image
// name alone when the file name equals it.
void FillThreeImageCombos(YAccApp& app, ui::Control& source1, ui::Control& source2, ui::Control& destination,
                          const ImageChoice& choice1, const ImageChoice& choice2, const ImageChoice& choice3);
// The image or region of the list's selected entry, when it still belongs
// to an open document (null otherwise).
YGenericROI* ListImage(YAccApp& app, const ui::Control& combo);

// ---- revalidation and buttons
// A closed document falls back to the first one passing the filter, or to
// no choice; a vanished region falls back to its document's image. The
// thumbnail (when given) follows.
void ValidateImageSelection(YAccApp& app, ImageChoice& choice, ui::Control* thumb = nullptr);
// Forwards (backwards) from `from` to the next document passing the filter
// that is not `excluded`; from the first entry when `from` is not open; no
// wrap-around.
YAccImgDoc* SelectNextImageDoc(YAccApp& app, const YAccImgDoc* from, int filter, const YAccImgDoc* excluded);
YAccImgDoc* SelectPreviousImageDoc(YAccApp& app, const YAccImgDoc* from, int filter, const YAccImgDoc* excluded);
// The document button `which` of the choice chooses, null for none: 0 Open
// and 1 New (512 x 512) give the document they made when it passes the
// filter (not when cancelled); 2 Next and 3 Previous skip `excluded`.
YAccImgDoc* ChooseByButton(YAccApp& app, int which, const ImageChoice& choice, const YAccImgDoc* excluded = nullptr);

// Shows the choice in a thumbnail control (an empty thumbnail for none).
void DrawImageThumbnail(const ImageChoice& choice, ui::Control& thumb);

// ---- notifications
// The application's current image became `doc` after an operation changed
// it: every open operation dialog of the application redraws its
// thumbnails (and previews).
void NotifyImageModified(YAccApp& app, YAccImgDoc* doc);
void RegisterDialog(YAccOperationDialog* dialog);
void UnregisterDialog(YAccOperationDialog* dialog);
// Runs UpdateImageLists on every open operation dialog of the application.
void NotifyImageListsChanged(YAccApp& app);

}  // namespace opchoice
}  // namespace lumarix::frontend
