// What every operation dialog, tool sheet and shell window shares to choose
// its images among the open image documents (lists, Open / New / Next /
// Previous buttons, thumbnails), keep those choices valid when documents
// close, check them before Execute, record an image resize, read pixel
// blocks, compute an automatic threshold, pick colour lookups, and format
// and clamp the values of edit controls.
//
// The helpers keep no state: a dialog holds, for each image choice, the
// chosen document, its position in YAccApp::imageDocs (-1: none), its
// thumbnail and the chosen image or ROI, and passes them by reference.
//
// Image-type filter of every helper: 0 every document, 1 grey documents
// only, 2 colour documents only; any other value selects nothing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Orva.h"
#include "Ui.h"

class YColorLookup;

namespace lumarix::frontend {

class YAccApp;
class YAccImgDoc;
class YAccScriptDoc;
class YAccScriptDocVB;

// A dialog's thumbnail: a raster control's view showing the chosen image,
// scaled to fit and centred, with the chosen ROI framed. The helpers draw it
// at once; a repaint draws the last image again while its document is open.
class YAccThumbnail : public ui::View {
 public:
  explicit YAccThumbnail(YAccApp& app) : m_App(app) {}
  void OnDraw(HDC dc) override;

  YAccImgDoc* Document() const { return m_Doc; }
  YGenericROI* Image() const { return m_Image; }
  YAccApp& App() const { return m_App; }

 private:
  friend void DrawImageThumbnail(YAccImgDoc*, YAccThumbnail*, YGenericROI*, int);
  friend void ClearThumbnail(YAccThumbnail*);
  YAccApp& m_App;
  YAccImgDoc* m_Doc = nullptr;
  YGenericROI* m_Image = nullptr;
};

// ---- scripts and small state
YAccScriptDoc& GetCppScriptDoc(YAccApp& app);
YAccScriptDocVB& GetVbScriptDoc(YAccApp& app);
// Resizes the image and, when it has a name (its title), records
// "name.SetSize(w, h)" in both scripts first. Images of 1 or 3 planes only
// (0 and nothing done otherwise); the library's error code.
std::int16_t RecordImageSetSize(YAccApp& app, YGenericROI* image, int width, int height);
void SetWorkspaceModified(YAccApp& app, int value);
// A path for a recorded C string literal: backslashes doubled (and quotes
// and control characters escaped, so the literal always compiles).
void EscapeBackslashes(const std::string& text, std::string& out);
std::string EscapeBackslashes(const std::string& text);
const char* BoolToCppText(int value);  // "TRUE" for 1, else "FALSE"
const char* BoolToVbText(int value);   // "True" for 1, else "False"

// ---- documents
// The image document whose image is `image` (for a ROI, its top image);
// null when none.
YAccImgDoc* FindImageDocOfImage(YAccApp& app, const YGenericROI* image);
// 1 when `doc` is still open; otherwise it becomes null and 0.
int ValidateImageDoc(YAccApp& app, YAccImgDoc*& doc);
void ValidateImageSelection(YAccApp& app, YAccImgDoc*& doc, int& position, YAccThumbnail* thumbnail,
                            YGenericROI*& chosen, int typeFilter, YAccImgDoc* excluded = nullptr);
// True when the document passes the type filter.
bool PassesImageFilter(const YAccImgDoc* doc, int typeFilter);
// The document's own image: grey for a grey document, else colour.
YGenericROI* DocumentImage(YAccImgDoc* doc);
// True when `image` is the document's image or a ROI below it (any depth).
bool IsImageOfDocument(YAccImgDoc* doc, const YGenericROI* image);

// ---- checks before Execute (1 when set; else an error box and 0)
int CheckSourceSelected(YAccApp& app, const void* source);
int CheckDestinationSelected(YAccApp& app, const void* destination);

// ---- the buttons of an image choice (1 when a document was chosen)
int OpenImageForDialog(YAccApp& app, YAccImgDoc*& doc, int& position, YAccThumbnail* thumbnail, int typeFilter);
int NewImageForDialog(YAccApp& app, YAccImgDoc*& doc, int& position, YAccThumbnail* thumbnail, int typeFilter,
                      int width = 512, int height = 512);
int SelectNextImageDoc(YAccApp& app, YAccImgDoc*& doc, int& position, YAccThumbnail* thumbnail, int typeFilter,
                       YAccImgDoc* excluded = nullptr);
int SelectPreviousImageDoc(YAccApp& app, YAccImgDoc*& doc, int& position, YAccThumbnail* thumbnail,
                           int typeFilter, YAccImgDoc* excluded = nullptr);

// ---- lists (combo boxes; item data = the image or ROI)
// "%s (%s)" of image name and file name.
std::string ImageListText(const YAccImgDoc& doc);
void FillImageCombo(YAccApp& app, ui::Control& combo, YAccImgDoc* doc, YGenericROI* chosen, int typeFilter);
void FillThreeImageCombos(YAccApp& app, ui::Control& source1, ui::Control& source2, ui::Control& destination,
                          YAccImgDoc* doc1, YAccImgDoc* doc2, YAccImgDoc* doc3, YGenericROI* image1,
                          YGenericROI* image2, YGenericROI* image3, int typeFilter);
// The image or ROI an entry stands for, provided it still belongs to an open
// document (null otherwise): item data is looked up among live objects.
YGenericROI* ComboImage(YAccApp& app, const ui::Control& combo, int index);
void FillColorLookupCombo(YAccApp& app, ui::Control& combo, YColorLookup* chosen);
void ValidateColorLookup(YAccApp& app, YColorLookup*& lookup);
int FindColorLookupIndex(YAccApp& app, const YColorLookup* lookup);
int NewColorLookup(YAccApp& app, YColorLookup*& lookup);

// ---- thumbnails
void DrawImageThumbnail(YAccImgDoc* doc, YAccThumbnail* thumbnail, YGenericROI* image, int erase);
void ClearThumbnail(YAccThumbnail* thumbnail);
// Where a w x h image goes in a thumbnail whose client area is
// clientWidth x clientHeight; false when nothing can be drawn.
struct ThumbnailPlacement {
  int x = 0, y = 0, width = 0, height = 0;
  double scale = 1;
};
bool PlaceThumbnail(int imageWidth, int imageHeight, int clientWidth, int clientHeight, ThumbnailPlacement& out);

// ---- pixels and thresholds
// The block of width x height pixels whose top-left is (x, y) of the ROI,
// row after row without gaps. 0; 1405 when the block leaves the top image
// (or starts left of or above the ROI); 1400 when the ROI has no pixels.
int GetRoiPixelsBW8(YROIBW8* roi, int x, int y, int width, int height, std::uint8_t* buffer);
int CreateRoiBW8(YROIBW8*& roi, YROIBW8* parent, int orgX, int orgY, int width, int height);
// -5 maximum entropy, -4 minimum residue, any other isodata over 0..255.
std::uint8_t ComputeAutoThreshold(YROIBW8* roi, int mode);

// ---- edit controls
void InitSpinControl(ui::Control& spin, ui::Control& buddy, int lower, int upper, int position);
void SetWindowTextFloat(ui::Control& window, const char* format, double value);
// Reads the text as a number and clamps it to [minimum, maximum]; when the
// clamped value differs from the value read, the text becomes the clamped
// value ("%.<decimals>f", "%d", "%u"). Text that is not a number reads as 0.
void ClampEditFloat(ui::Control& edit, float minimum, float maximum, int decimals);
void ClampEditInt(ui::Control& edit, int minimum, int maximum);
void ClampEditUInt(ui::Control& edit, unsigned minimum, unsigned maximum);
// The beep for rejected input.
void ErrorBeep();

}  // namespace lumarix::frontend
