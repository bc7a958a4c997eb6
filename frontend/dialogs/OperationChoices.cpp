/*
 * Keeps a dialog's image choice tied to documents that are still open, and presents it as a combo
 * entry and a thumbnail. Combo items carry the address of an image or region as their data, and
 * thumbnails keep raw pointers, so both are looked up among the open documents before use. When
 * documents or regions go away, revalidation repairs the choice and redraws its thumbnail. Dialogs
 * enter themselves in a shared registry, through which changes to an image or to the document list
 * reach them.
 */
#include "dialogs/OperationChoices.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "Orva.h"
#include "YImage.h"
#include "docs/ChildGeometry.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

// ---- thumbnails -------------------------------------------------------------

namespace {

constexpr COLORREF kThumbnailGround = 0xF0F0F0;
// A COLORREF is laid out as 0x00BBGGRR, so this value is cyan, not yellow.
constexpr COLORREF kRoiPen = 0xFFFF00;  // the image view's first pen

void SelectHalftonePalette(HDC dc) {
  if (!(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) return;
  // The 216-colour cube of 0, 51, ..., 255, made once and kept.
  static HPALETTE halftone = [] {
    // LOGPALETTE already contains one entry, so the block has room for one more than the 216
    // written.
    std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + 216 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 216;
    int i = 0;
    for (int r = 0; r < 6; ++r) {
      for (int g = 0; g < 6; ++g) {
        for (int b = 0; b < 6; ++b) {
          lp->palPalEntry[i++] = {static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 51),
                                  static_cast<std::uint8_t>(b * 51), 0};
        }
      }
    }
    return CreatePalette(lp);
  }();
  if (!halftone) return;
  SelectPalette(dc, halftone, 0);
  RealizePalette(dc);
}

// The chosen ROI's frame, scaled like the image.
void DrawRoiFrame(HDC dc, YGenericROI* image, YGenericROI* chosen, const ThumbnailPlacement& p) {
  // A choice of the whole image gets no frame; only a region inside it does.
  if (!chosen || chosen == image) return;
  // Offsets are divided by the scale and then moved by the picture's corner. With scale 4 and the
  // picture at x 2, a region at 128 that is 256 wide runs from 34 to 98.
  const int left = p.x + static_cast<int>(chosen->GetTotalOrgX() / p.scale);
  const int top = p.y + static_cast<int>(chosen->GetTotalOrgY() / p.scale);
  const int right = left + static_cast<int>(chosen->GetWidth() / p.scale);
  const int bottom = top + static_cast<int>(chosen->GetHeight() / p.scale);
  HPEN pen = CreatePen(PS_SOLID, 1, kRoiPen);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, left, top, nullptr);
  LineTo(dc, right, top);
  LineTo(dc, right, bottom);
  LineTo(dc, left, bottom);
  // LineTo leaves out its end point, so each side's last pixel is drawn by the next side, and this
  // one closes on the corner where the first began.
  LineTo(dc, left, top);
  // The pen has to be out of the device context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// The grey palette of the document, selected as a background palette on
// palette devices; returns the previous palette (null when none selected).
HPALETTE SelectDocumentPalette(HDC dc, YAccImgDoc& doc, HPALETTE* made) {
  *made = nullptr;
  if (!(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) return nullptr;
  const auto& greys = doc.Palette();
  std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + greys.size() * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<std::uint16_t>(greys.size());
  for (std::size_t i = 0; i < greys.size(); ++i) lp->palPalEntry[i] = {greys[i], greys[i], greys[i], 0};
  *made = CreatePalette(lp);
  // With nothing selected, the caller sees a null palette in made and skips the restoring step.
  if (!*made) return nullptr;
  HPALETTE old = SelectPalette(dc, *made, 1);
  RealizePalette(dc);
  return old;
}

// Draws the whole image scaled into the control, then the chosen region's frame. The pixel type is
// a template parameter because grey and colour images come as different classes; bits must match
// it, 8 for grey and 24 for colour.
template <class Img>
void PaintImage(HDC dc, int clientWidth, int clientHeight, Img* image, YGenericROI* chosen, int bits, YAccImgDoc& doc) {
  if (!image) return;
  const int w = image->GetWidth(), h = image->GetHeight();
  ThumbnailPlacement p;
  if (!PlaceThumbnail(w, h, clientWidth, clientHeight, p)) return;
  const void* pixels = image->GetImagePtr(0, 0);
  if (!pixels) return;
  HPALETTE made = nullptr, old = nullptr;
  if (bits == 8) {
    old = SelectDocumentPalette(dc, doc, &made);
  } else {
    SelectHalftonePalette(dc);
  }
  // An 8-bit bitmap needs its 256 colour entries directly behind the header, 40 + 1024 bytes; a
  // 24-bit one has no table.
  std::vector<std::uint8_t> header(sizeof(BITMAPINFOHEADER) + (bits == 8 ? 256 * sizeof(RGBQUAD) : 0));
  auto* info = reinterpret_cast<BITMAPINFO*>(header.data());
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = w;
  // A negative height marks the rows as running from top to bottom; a positive one would show the
  // picture upside down.
  info->bmiHeader.biHeight = -h;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = static_cast<std::uint16_t>(bits);
  info->bmiHeader.biCompression = BI_RGB;
  info->bmiHeader.biSizeImage = static_cast<std::uint32_t>(w) * static_cast<std::uint32_t>(h);
  if (bits == 8) {
    auto* table = reinterpret_cast<RGBQUAD*>(header.data() + sizeof(BITMAPINFOHEADER));
    // Entry i is the grey i, so pixel values appear unchanged.
    for (int i = 0; i < 256; ++i) {
      const auto v = static_cast<std::uint8_t>(i);
      table[i] = {v, v, v, 0};
    }
  }
  SetStretchBltMode(dc, COLORONCOLOR);
  // The distance between rows is passed in bytes, taken from the image itself, because a row in
  // memory can be longer than its visible pixels.
  platform::StretchDIBitsStride(dc, p.x, p.y, p.width, p.height, 0, 0, w, h, pixels, info, DIB_RGB_COLORS, SRCCOPY,
                                image->GetBitsPerRow() / 8);
  // The frame comes after the pixels, which would otherwise cover it.
  DrawRoiFrame(dc, image, chosen, p);
  if (made) {
    // The former palette goes back first, since a palette still selected must not be deleted.
    SelectPalette(dc, old, 1);
    DeleteObject(made);
  }
}

}  // namespace

// Fits the image into the control with its proportions kept and centres it. A 1024 x 512 image in
// a 130 x 129 control has an area of 128 x 128, so the scale is max(4, 8) = 8, the size 128 x 64
// and the corner (2, 34). On false, out is left untouched.
bool PlaceThumbnail(int imageWidth, int imageHeight, int clientWidth, int clientHeight, ThumbnailPlacement& out) {
  const int areaWidth = clientWidth - 2, areaHeight = clientHeight - 1;
  // An empty image or a control too small for a drawing area draws nothing.
  if (imageWidth <= 0 || imageHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return false;
  // The scale is image pixels per thumbnail pixel, and the larger ratio makes both sides fit. It
  // falls below 1 for small images, which are therefore enlarged.
  out.scale = std::max(static_cast<double>(imageHeight) / areaHeight, static_cast<double>(imageWidth) / areaWidth);
  out.width = static_cast<int>(imageWidth / out.scale);
  out.height = static_cast<int>(imageHeight / out.scale);
  out.x = (areaWidth - out.width) / 2 + 2;
  out.y = (areaHeight - out.height) / 2 + 2;
  return true;
}

void YAccThumbnail::OnDraw(HDC dc) {
  // The ground is painted before the checks, so a choice that is gone leaves an empty field
  // instead of the old picture.
  FillArea(dc, 0, 0, Width(), Height(), kThumbnailGround);
  // A document closed since is not drawn (its pointer is not followed).
  if (!opchoice::IsImageDocOpen(m_App, m_Doc) || !opchoice::DocHoldsImage(*m_Doc, m_Image)) return;
  if (m_Doc->GetImageType() == YAccImgDoc::kGrey) {
    PaintImage(dc, Width(), Height(), m_Doc->GetImageBW8(), m_Image, 8, *m_Doc);
  } else {
    PaintImage(dc, Width(), Height(), m_Doc->GetImageC24(), m_Image, 24, *m_Doc);
  }
}

// Document and image are kept as a pair: if either is null, both are cleared and the thumbnail
// becomes empty.
void YAccThumbnail::Show(YAccImgDoc* doc, YGenericROI* image) {
  const bool shown = doc != nullptr && image != nullptr;
  m_Doc = shown ? doc : nullptr;
  m_Image = shown ? image : nullptr;
  // Drawn now, and marked for the window to show (drawing alone tells it
  // nothing).
  Invalidate();
  Render(true);
}

namespace opchoice {

namespace {

// The list is created on first use, so a dialog can register at any time. It holds plain pointers
// and owns none of the dialogs, which must unregister before they are destroyed.
std::vector<YAccOperationDialog*>& Registry() {
  static std::vector<YAccOperationDialog*> dialogs;
  return dialogs;
}

// A missing control, or one whose view is not a thumbnail, is passed over silently.
void ShowInThumbnail(ui::Control* thumb, YAccImgDoc* doc, YGenericROI* image) {
  if (auto* view = thumb != nullptr ? dynamic_cast<YAccThumbnail*>(thumb->GetView()) : nullptr) {
    view->Show(doc, image);
  }
}

// Lists regions depth first, each directly below its parent and one space further in; the first
// level starts with two spaces. Text beyond 511 characters is cut off.
void AddRoiTreeToCombo(ui::Control& combo, YGenericROI* parent, const std::string& prefix) {
  if (!parent) return;
  const std::string indent = " " + prefix;
  for (YGenericROI* r = parent->GetFirstSubROI(); r; r = r->GetNextSiblingROI()) {
    char text[512];
    std::snprintf(text, sizeof text, "%s- %s (%d, %d) (%d, %d)", indent.c_str(), TitleOf(r).c_str(), r->GetOrgX(),
                  r->GetOrgY(), r->GetWidth(), r->GetHeight());
    combo.AddItem(text, reinterpret_cast<std::uintptr_t>(r));
    AddRoiTreeToCombo(combo, r, indent);
  }
}

// The entries of every document passing the filter, each followed by its
// regions; then the choice's image selected.
void FillEntries(YAccApp& app, ui::Control& combo, const ImageChoice& choice, bool nameAloneWhenSame) {
  combo.ClearItems();
  for (YAccImgDoc* d : app.openDocs.images) {
    if (!PassesFilter(*d, choice.filter)) continue;
    YGenericROI* image = DocumentImage(d);
    // A document whose name and file name are both "A" is listed as "A" when the short form is
    // asked for, otherwise as "A (A)".
    const std::string text = nameAloneWhenSame && d->GetFileName() == d->GetName() ? d->GetName() : ImageListText(*d);
    combo.AddItem(text, reinterpret_cast<std::uintptr_t>(image));
    AddRoiTreeToCombo(combo, image, " ");
  }
  if (!choice.doc) return;
  // The row is found by image address, because region rows make it differ from the document's
  // index. It stays -1 when the filter keeps the chosen image off the list.
  int found = -1;
  for (int i = 0; i < combo.ItemCount(); ++i) {
    if (combo.ItemData(i) == reinterpret_cast<std::uintptr_t>(choice.image)) {
      found = i;
      break;
    }
  }
  combo.SetSel(found);
}

// The document an Open or New button made, provided it passes the filter.
YAccImgDoc* MadeForDialog(YAccImgDoc* made, int filter) {
  return made != nullptr && PassesFilter(*made, filter) ? made : nullptr;
}

YAccImgDoc* OpenImageForDialog(YAccApp& app, int filter) { return MadeForDialog(app.OpenImageFile(), filter); }

YAccImgDoc* NewImageForDialog(YAccApp& app, int filter, int width, int height) {
  return MadeForDialog(app.NewImageWithDialog(filter, width, height), filter);
}

// The first document passing the filter (and not `excluded`) from `first`
// on, `step` entries apart; null when none.
YAccImgDoc* Walk(YAccApp& app, int first, int step, int filter, const YAccImgDoc* excluded) {
  const int n = static_cast<int>(app.openDocs.images.size());
  // Both ends are tested because the step may be negative. The walk stops at either end and does
  // not wrap round.
  for (int i = first; i >= 0 && i < n; i += step) {
    YAccImgDoc* d = app.openDocs.images[static_cast<std::size_t>(i)];
    if (d != excluded && PassesFilter(*d, filter)) return d;
  }
  return nullptr;
}

}  // namespace

// ---- documents --------------------------------------------------------------

bool IsImageDocOpen(const YAccApp& app, const YAccImgDoc* doc) { return app.openDocs.IsOpen(doc); }

int ImageDocIndex(const YAccApp& app, const YAccImgDoc* doc) { return app.openDocs.IndexOf(doc); }

bool PassesFilter(const YAccImgDoc& doc, int filter) {
  switch (filter) {
    case kAnyImage: return true;
    case kGreyImages: return doc.GetImageType() == YAccImgDoc::kGrey;
    case kColourImages: return doc.GetImageType() == YAccImgDoc::kColour;
    // An unknown filter matches no document, so lists filled with it stay empty.
    default: return false;
  }
}

YGenericROI* DocumentImage(YAccImgDoc* doc) {
  if (!doc) return nullptr;
  if (doc->GetImageType() == YAccImgDoc::kGrey) return doc->GetImageBW8();
  return doc->GetImageC24();
}

bool DocHoldsImage(YAccImgDoc& doc, const YGenericROI* image) {
  YGenericROI* own = DocumentImage(&doc);
  if (!own || !image) return false;
  if (image == own) return true;
  // Compared by address while walking the live tree: a ROI that was deleted
  // is never dereferenced.
  for (YGenericROI* r = own->GetFirstSubROI(); r; r = r->GetNextROI(own)) {
    if (r == image) return true;
  }
  return false;
}

// Finds the owner by asking every open document, so it also serves to test whether an address
// still belongs to a live image.
YAccImgDoc* FindImageDocOfImage(YAccApp& app, const YGenericROI* image) {
  if (!image) return nullptr;
  for (YAccImgDoc* d : app.openDocs.images) {
    if (DocHoldsImage(*d, image)) return d;
  }
  return nullptr;
}

// ---- names ------------------------------------------------------------------

std::string TitleOf(const YGenericROI* image) {
  const char* title = image ? image->GetTitle() : nullptr;
  return title ? title : "";
}

// A region or image with a title of its own goes by that; otherwise the document's name stands in,
// and with no document the result is empty.
std::string ImageName(const ImageChoice& choice) {
  std::string title = TitleOf(choice.image);
  if (!title.empty()) return title;
  return choice.doc != nullptr ? choice.doc->GetName() : std::string();
}

// ---- lists ------------------------------------------------------------------

std::string ImageListText(const YAccImgDoc& doc) { return doc.GetName() + " (" + doc.GetFileName() + ")"; }

void FillImageCombo(YAccApp& app, ui::Control& combo, const ImageChoice& choice) {
  FillEntries(app, combo, choice, false);
}

void FillThreeImageCombos(YAccApp& app, ui::Control& source1, ui::Control& source2, ui::Control& destination,
                          const ImageChoice& choice1, const ImageChoice& choice2, const ImageChoice& choice3) {
  FillEntries(app, source1, choice1, true);
  FillEntries(app, source2, choice2, true);
  FillEntries(app, destination, choice3, true);
}

// The combo may have been filled before a document closed or a region was deleted; such a row
// gives null, as does having no selection.
YGenericROI* ListImage(YAccApp& app, const ui::Control& combo) {
  const int index = combo.Sel();
  if (index < 0 || index >= combo.ItemCount()) return nullptr;
  // Item data is looked up among live objects before it is used.
  auto* image = reinterpret_cast<YGenericROI*>(combo.ItemData(index));
  return FindImageDocOfImage(app, image) ? image : nullptr;
}

// ---- revalidation and buttons ------------------------------------------------

void ValidateImageSelection(YAccApp& app, ImageChoice& choice, ui::Control* thumb) {
  // An empty choice stays empty; no document is picked on its behalf.
  if (!choice.doc) return;
  const int index = ImageDocIndex(app, choice.doc);
  if (index >= 0) {
    choice.entry = index;  // earlier documents may have closed
    if (DocHoldsImage(*choice.doc, choice.image) || app.Closing()) return;
    // The document is still open but the region is gone, so the choice falls back to the whole
    // image.
    choice.image = DocumentImage(choice.doc);
  } else {
    // The document was closed, so the first open one that passes the filter takes its place. If
    // there is none, document and image become null and the thumbnail is cleared.
    choice.doc = Walk(app, 0, 1, choice.filter, nullptr);
    choice.entry = ImageDocIndex(app, choice.doc);
    choice.image = DocumentImage(choice.doc);
  }
  ShowInThumbnail(thumb, choice.doc, choice.image);
}

YAccImgDoc* SelectNextImageDoc(YAccApp& app, const YAccImgDoc* from, int filter, const YAccImgDoc* excluded) {
  const int current = ImageDocIndex(app, from);
  // From index 2 the search starts at 3; from a document that is not open it starts at 0. Past the
  // last match the result is null.
  return Walk(app, current < 0 ? 0 : current + 1, 1, filter, excluded);
}

YAccImgDoc* SelectPreviousImageDoc(YAccApp& app, const YAccImgDoc* from, int filter, const YAccImgDoc* excluded) {
  const int current = ImageDocIndex(app, from);
  // From index 0 the start is -1, which ends the walk at once with null.
  return Walk(app, current < 0 ? 0 : current - 1, -1, filter, excluded);
}

// The excluded document matters only when stepping to the next or previous one; opening and
// creating ignore it. Any number other than 0, 1 or 2 steps back.
YAccImgDoc* ChooseByButton(YAccApp& app, int which, const ImageChoice& choice, const YAccImgDoc* excluded) {
  switch (which) {
    case 0: return OpenImageForDialog(app, choice.filter);
    case 1: return NewImageForDialog(app, choice.filter, 512, 512);
    case 2: return SelectNextImageDoc(app, choice.doc, choice.filter, excluded);
    default: return SelectPreviousImageDoc(app, choice.doc, choice.filter, excluded);
  }
}

void DrawImageThumbnail(const ImageChoice& choice, ui::Control& thumb) {
  ShowInThumbnail(&thumb, choice.doc, choice.image);
}

// ---- notifications ------------------------------------------------------------

void NotifyImageModified(YAccApp& app, YAccImgDoc* doc) {
  app.SetCurrentImageDoc(doc);
  // The loop runs over a copy, so a dialog registered during a callback cannot upset the
  // iteration; it is first reached by the next notification.
  const std::vector<YAccOperationDialog*> dialogs = Registry();
  for (YAccOperationDialog* d : dialogs) {
    // Dialogs of another application object are skipped, as are those marked as notified by their
    // owner.
    if (&d->App() == &app && !d->notifiedByOwner) d->RedrawThumbnails(doc);
  }
}

void NotifyImageListsChanged(YAccApp& app) {
  // The application's own lists are refreshed before those of the registered dialogs.
  app.UpdateImageLists();
  const std::vector<YAccOperationDialog*> dialogs = Registry();
  for (YAccOperationDialog* d : dialogs) {
    if (&d->App() == &app && !d->notifiedByOwner) d->UpdateImageLists();
  }
}

// Duplicates are not checked, so a dialog registered twice is notified twice.
void RegisterDialog(YAccOperationDialog* dialog) { Registry().push_back(dialog); }

void UnregisterDialog(YAccOperationDialog* dialog) {
  auto& r = Registry();
  // Removes every entry for the dialog, and does nothing if it was not registered.
  r.erase(std::remove(r.begin(), r.end(), dialog), r.end());
}

}  // namespace opchoice
}  // namespace lumarix::frontend
