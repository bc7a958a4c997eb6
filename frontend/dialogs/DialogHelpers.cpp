#include "dialogs/DialogHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ImgStatistics.h"
#include "ImgThreshold.h"
#include "docs/ChildGeometry.h"
#include "docs/YAccImgDoc.h"
#include "shell/RecordedText.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend {
namespace {

constexpr COLORREF kThumbnailGround = 0xF0F0F0;
constexpr COLORREF kRoiPen = 0xFFFF00;  // the image view's first pen

int IndexOf(const YAccApp& app, const YAccImgDoc* doc) {
  if (!doc) return -1;
  const auto& docs = app.imageDocs;
  const auto it = std::find(docs.begin(), docs.end(), doc);
  return it == docs.end() ? -1 : static_cast<int>(it - docs.begin());
}

void Choose(YAccImgDoc* pick, int index, YAccImgDoc*& doc, int& position, YAccThumbnail* thumbnail) {
  doc = pick;
  position = index;
  DrawImageThumbnail(doc, thumbnail, DocumentImage(doc), 1);
}

int ShowCheck(YAccApp& app, const void* what, const char* text) {
  if (what) return 1;
  app.GetPrompts().Ask("Error while initializing operation !", text, platform::kMbOk | platform::kMbIconError);
  return 0;
}

// The document an Open or New button just made: the newest image document,
// provided one was added.
YAccImgDoc* NewestDoc(YAccApp& app, std::size_t countBefore) {
  return app.imageDocs.size() > countBefore ? app.imageDocs.back() : nullptr;
}

int AfterCreation(YAccApp& app, YAccImgDoc* made, YAccImgDoc*& doc, int& position, YAccThumbnail* thumbnail,
                  int typeFilter) {
  if (!made || !PassesImageFilter(made, typeFilter)) return 0;
  Choose(made, IndexOf(app, made), doc, position, thumbnail);
  return 1;
}

std::string RoiName(YGenericROI* roi) {
  const char* t = roi->GetTitle();
  return t ? t : "";
}

void AddRoiTreeToCombo(ui::Control& combo, YGenericROI* parent, const std::string& prefix) {
  if (!parent) return;
  const std::string indent = " " + prefix;
  for (YGenericROI* r = parent->GetFirstSubROI(); r; r = r->GetNextSiblingROI()) {
    char text[512];
    std::snprintf(text, sizeof text, "%s- %s (%d, %d) (%d, %d)", indent.c_str(), RoiName(r).c_str(), r->GetOrgX(),
                  r->GetOrgY(), r->GetWidth(), r->GetHeight());
    combo.AddItem(text, reinterpret_cast<std::uintptr_t>(r));
    AddRoiTreeToCombo(combo, r, indent);
  }
}

void SelectHalftonePalette(HDC dc) {
  if (!(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) return;
  // The 216-colour cube of 0, 51, ..., 255, made once and kept.
  static HPALETTE halftone = [] {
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

void AddEntries(YAccApp& app, ui::Control& combo, int typeFilter, bool nameAloneWhenSame) {
  combo.ClearItems();
  for (YAccImgDoc* d : app.imageDocs) {
    if (!PassesImageFilter(d, typeFilter)) continue;
    YGenericROI* image = DocumentImage(d);
    const std::string text = nameAloneWhenSame && d->GetFileName() == d->GetName() ? d->GetName() : ImageListText(*d);
    combo.AddItem(text, reinterpret_cast<std::uintptr_t>(image));
    AddRoiTreeToCombo(combo, image, " ");
  }
}

void SelectChosen(ui::Control& combo, YAccImgDoc* doc, YGenericROI* chosen) {
  if (!doc) return;
  int found = -1;
  for (int i = 0; i < combo.ItemCount(); ++i) {
    if (combo.ItemData(i) == reinterpret_cast<std::uintptr_t>(chosen)) {
      found = i;
      break;
    }
  }
  combo.SetSel(found);
}

void FillRect(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  FillArea(dc, left, top, right, bottom, colour);
}

// The chosen ROI's frame, scaled like the image.
void DrawRoiFrame(HDC dc, YGenericROI* image, YGenericROI* chosen, const ThumbnailPlacement& p) {
  if (!chosen || chosen == image) return;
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
  LineTo(dc, left, top);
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
  if (!*made) return nullptr;
  HPALETTE old = SelectPalette(dc, *made, 1);
  RealizePalette(dc);
  return old;
}

template <class Img>
void PaintImage(HDC dc, int clientWidth, int clientHeight, Img* image, YGenericROI* chosen, int bits,
                YAccImgDoc& doc) {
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
  std::vector<std::uint8_t> header(sizeof(BITMAPINFOHEADER) + (bits == 8 ? 256 * sizeof(RGBQUAD) : 0));
  auto* info = reinterpret_cast<BITMAPINFO*>(header.data());
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = w;
  info->bmiHeader.biHeight = -h;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = static_cast<std::uint16_t>(bits);
  info->bmiHeader.biCompression = BI_RGB;
  info->bmiHeader.biSizeImage = static_cast<std::uint32_t>(w) * static_cast<std::uint32_t>(h);
  if (bits == 8) {
    auto* table = reinterpret_cast<RGBQUAD*>(header.data() + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < 256; ++i) {
      const auto v = static_cast<std::uint8_t>(i);
      table[i] = {v, v, v, 0};
    }
  }
  SetStretchBltMode(dc, COLORONCOLOR);
  platform::StretchDIBitsStride(dc, p.x, p.y, p.width, p.height, 0, 0, w, h, pixels, info, DIB_RGB_COLORS, SRCCOPY,
                                image->GetBitsPerRow() / 8);
  DrawRoiFrame(dc, image, chosen, p);
  if (made) {
    SelectPalette(dc, old, 1);
    DeleteObject(made);
  }
}

// Escapes as a C string literal's body (backslash, quote, control characters).
std::string CppLiteral(const std::string& text) { return EscapeLiteral(text, ScriptLanguage::Cpp); }

}  // namespace

// ---- scripts and small state -------------------------------------------------

YAccScriptDoc& GetCppScriptDoc(YAccApp& app) { return static_cast<YAccScriptDoc&>(app.Script(ScriptLanguage::Cpp)); }
YAccScriptDocVB& GetVbScriptDoc(YAccApp& app) {
  return static_cast<YAccScriptDocVB&>(app.Script(ScriptLanguage::VisualBasic));
}

std::int16_t RecordImageSetSize(YAccApp& app, YGenericROI* image, int width, int height) {
  if (!image) return 0;
  const int planes = image->GetPlanesPerPixel();
  if (planes != 1 && planes != 3) return 0;
  const char* title = image->GetTitle();
  // Only a name that can stand in a script is recorded.
  if (title && *title && CheckVariableName(title, {}) == NameCheck::Ok) {
    app.Record(RecordedCall<"%s.SetSize(%d, %d)", "%s.SetSize %d, %d">(Code{title}, width, height));
  }
  image->SetSize(width, height);
  return static_cast<std::int16_t>(YGetError());
}

void SetWorkspaceModified(YAccApp& app, int value) { app.SetWorkspaceModified(value); }

void EscapeBackslashes(const std::string& text, std::string& out) { out = CppLiteral(text); }
std::string EscapeBackslashes(const std::string& text) { return CppLiteral(text); }

const char* BoolToCppText(int value) { return value == 1 ? "TRUE" : "FALSE"; }
const char* BoolToVbText(int value) { return value == 1 ? "True" : "False"; }

// ---- documents --------------------------------------------------------------

bool PassesImageFilter(const YAccImgDoc* doc, int typeFilter) {
  if (!doc) return false;
  switch (typeFilter) {
    case 0: return true;
    case 1: return doc->GetImageType() == YAccImgDoc::kGrey;
    case 2: return doc->GetImageType() == YAccImgDoc::kColour;
    default: return false;
  }
}

YGenericROI* DocumentImage(YAccImgDoc* doc) {
  if (!doc) return nullptr;
  if (doc->GetImageType() == YAccImgDoc::kGrey) return doc->GetImageBW8();
  return doc->GetImageC24();
}

bool IsImageOfDocument(YAccImgDoc* doc, const YGenericROI* image) {
  YGenericROI* own = DocumentImage(doc);
  if (!own || !image) return false;
  if (image == own) return true;
  // Compared by address while walking the live tree: a ROI that was deleted
  // is never dereferenced.
  for (YGenericROI* r = own->GetFirstSubROI(); r; r = r->GetNextROI(own)) {
    if (r == image) return true;
  }
  return false;
}

YAccImgDoc* FindImageDocOfImage(YAccApp& app, const YGenericROI* image) {
  if (!image) return nullptr;
  for (YAccImgDoc* d : app.imageDocs) {
    if (IsImageOfDocument(d, image)) return d;
  }
  return nullptr;
}

int ValidateImageDoc(YAccApp& app, YAccImgDoc*& doc) {
  if (!doc) return 0;
  if (IndexOf(app, doc) >= 0) return 1;
  doc = nullptr;
  return 0;
}

void ValidateImageSelection(YAccApp& app, YAccImgDoc*& doc, int& position, YAccThumbnail* thumbnail,
                            YGenericROI*& chosen, int typeFilter, YAccImgDoc* excluded) {
  if (!doc) return;
  const int index = IndexOf(app, doc);
  if (index >= 0) {
    position = index;  // earlier documents may have closed
    if (IsImageOfDocument(doc, chosen)) return;
    if (!app.closing) {
      chosen = DocumentImage(doc);
      DrawImageThumbnail(doc, thumbnail, chosen, 1);
    }
    return;
  }
  for (std::size_t i = 0; i < app.imageDocs.size(); ++i) {
    YAccImgDoc* d = app.imageDocs[i];
    if (d == excluded || !PassesImageFilter(d, typeFilter)) continue;
    doc = d;
    position = static_cast<int>(i);
    chosen = DocumentImage(d);
    DrawImageThumbnail(doc, thumbnail, chosen, 1);
    return;
  }
  doc = nullptr;
  position = -1;
  chosen = nullptr;
  ClearThumbnail(thumbnail);
}

// ---- checks -------------------------------------------------------------------

int CheckSourceSelected(YAccApp& app, const void* s) {
  return ShowCheck(app, s, "You must select a source image !!!");
}
int CheckDestinationSelected(YAccApp& app, const void* d) {
  return ShowCheck(app, d, "You must select a destination image !!!");
}

// ---- buttons --------------------------------------------------------------------

int OpenImageForDialog(YAccApp& app, YAccImgDoc*& doc, int& position, YAccThumbnail* thumbnail, int typeFilter) {
  const std::size_t before = app.imageDocs.size();
  if (!app.OpenImageFile()) return 0;
  return AfterCreation(app, NewestDoc(app, before), doc, position, thumbnail, typeFilter);
}

int NewImageForDialog(YAccApp& app, YAccImgDoc*& doc, int& position, YAccThumbnail* thumbnail, int typeFilter,
                      int width, int height) {
  const std::size_t before = app.imageDocs.size();
  app.NewImageWithDialog(typeFilter, width, height);
  if (app.lastNewCancelled) return 0;
  return AfterCreation(app, NewestDoc(app, before), doc, position, thumbnail, typeFilter);
}

int SelectNextImageDoc(YAccApp& app, YAccImgDoc*& doc, int& position, YAccThumbnail* thumbnail, int typeFilter,
                       YAccImgDoc* excluded) {
  int current = IndexOf(app, doc);
  if (current < 0) current = position;
  const int n = static_cast<int>(app.imageDocs.size());
  for (int i = current < 0 ? 0 : current + 1; i < n; ++i) {
    YAccImgDoc* d = app.imageDocs[static_cast<std::size_t>(i)];
    if (d == excluded || !PassesImageFilter(d, typeFilter)) continue;
    Choose(d, i, doc, position, thumbnail);
    return 1;
  }
  return 0;
}

int SelectPreviousImageDoc(YAccApp& app, YAccImgDoc*& doc, int& position, YAccThumbnail* thumbnail,
                           int typeFilter, YAccImgDoc* excluded) {
  int current = IndexOf(app, doc);
  if (current < 0) current = position;
  const int n = static_cast<int>(app.imageDocs.size());
  for (int i = current < 0 ? 0 : std::min(current - 1, n - 1); i >= 0; --i) {
    YAccImgDoc* d = app.imageDocs[static_cast<std::size_t>(i)];
    if (d == excluded || !PassesImageFilter(d, typeFilter)) continue;
    Choose(d, i, doc, position, thumbnail);
    return 1;
  }
  return 0;
}

// ---- lists ----------------------------------------------------------------------

std::string ImageListText(const YAccImgDoc& doc) { return doc.GetName() + " (" + doc.GetFileName() + ")"; }

void FillImageCombo(YAccApp& app, ui::Control& combo, YAccImgDoc* doc, YGenericROI* chosen, int typeFilter) {
  AddEntries(app, combo, typeFilter, false);
  SelectChosen(combo, doc, chosen);
}

void FillThreeImageCombos(YAccApp& app, ui::Control& source1, ui::Control& source2, ui::Control& destination,
                          YAccImgDoc* doc1, YAccImgDoc* doc2, YAccImgDoc* doc3, YGenericROI* image1,
                          YGenericROI* image2, YGenericROI* image3, int typeFilter) {
  ui::Control* combos[] = {&source1, &source2, &destination};
  YAccImgDoc* docs[] = {doc1, doc2, doc3};
  YGenericROI* images[] = {image1, image2, image3};
  for (int i = 0; i < 3; ++i) {
    AddEntries(app, *combos[i], typeFilter, true);
    SelectChosen(*combos[i], docs[i], images[i]);
  }
}

YGenericROI* ComboImage(YAccApp& app, const ui::Control& combo, int index) {
  if (index < 0 || index >= combo.ItemCount()) return nullptr;
  auto* image = reinterpret_cast<YGenericROI*>(combo.ItemData(index));
  return FindImageDocOfImage(app, image) ? image : nullptr;
}

void FillColorLookupCombo(YAccApp& app, ui::Control& combo, YColorLookup* chosen) {
  combo.ClearItems();
  int selected = -1;
  for (auto& w : app.tools.colorLookup) {
    if (!w) continue;
    const int i = combo.AddItem(w->variableName, reinterpret_cast<std::uintptr_t>(w->GetLookup()));
    if (chosen && w->GetLookup() == chosen) selected = i;
  }
  if (chosen) combo.SetSel(selected);
}

int FindColorLookupIndex(YAccApp& app, const YColorLookup* lookup) {
  if (!lookup) return -1;
  for (int i = 0; i < kMaxColorLookups; ++i) {
    const auto& w = app.tools.colorLookup[static_cast<std::size_t>(i)];
    if (w && w->GetLookup() == lookup) return i;
  }
  return -1;
}

void ValidateColorLookup(YAccApp& app, YColorLookup*& lookup) {
  if (FindColorLookupIndex(app, lookup) >= 0) return;
  lookup = nullptr;
  for (auto& w : app.tools.colorLookup) {
    if (w) {
      lookup = w->GetLookup();
      return;
    }
  }
}

int NewColorLookup(YAccApp& app, YColorLookup*& lookup) {
  auto used = [&app] {
    return std::count_if(app.tools.colorLookup.begin(), app.tools.colorLookup.end(), [](auto& w) { return !!w; });
  };
  const auto before = used();
  app.OnNewColorLookup();
  // Cancelled, or no lookup made (all slots taken, or the window failed).
  if (app.lastNewCancelled || used() == before || app.lastColorLookupSlot < 0) return 0;
  auto& w = app.tools.colorLookup[static_cast<std::size_t>(app.lastColorLookupSlot)];
  if (!w) return 0;
  lookup = w->GetLookup();
  return 1;
}

// ---- thumbnails -------------------------------------------------------------------

bool PlaceThumbnail(int imageWidth, int imageHeight, int clientWidth, int clientHeight, ThumbnailPlacement& out) {
  const int areaWidth = clientWidth - 2, areaHeight = clientHeight - 1;
  // An empty image or a control too small for a drawing area draws nothing.
  if (imageWidth <= 0 || imageHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) return false;
  out.scale = std::max(static_cast<double>(imageHeight) / areaHeight, static_cast<double>(imageWidth) / areaWidth);
  out.width = static_cast<int>(imageWidth / out.scale);
  out.height = static_cast<int>(imageHeight / out.scale);
  out.x = (areaWidth - out.width) / 2 + 2;
  out.y = (areaHeight - out.height) / 2 + 2;
  return true;
}

void YAccThumbnail::OnDraw(HDC dc) {
  FillRect(dc, 0, 0, Width(), Height(), kThumbnailGround);
  // A document closed since is not drawn (its pointer is not followed).
  if (!m_Doc || std::find(m_App.imageDocs.begin(), m_App.imageDocs.end(), m_Doc) == m_App.imageDocs.end()) return;
  if (!IsImageOfDocument(m_Doc, m_Image)) return;
  if (m_Doc->GetImageType() == YAccImgDoc::kGrey) {
    PaintImage(dc, Width(), Height(), m_Doc->GetImageBW8(), m_Image, 8, *m_Doc);
  } else {
    PaintImage(dc, Width(), Height(), m_Doc->GetImageC24(), m_Image, 24, *m_Doc);
  }
}

void ClearThumbnail(YAccThumbnail* thumbnail) {
  if (!thumbnail) return;
  thumbnail->m_Doc = nullptr;
  thumbnail->m_Image = nullptr;
  thumbnail->Render(true);
}

void DrawImageThumbnail(YAccImgDoc* doc, YAccThumbnail* thumbnail, YGenericROI* image, int erase) {
  if (!thumbnail) return;
  if (erase) ClearThumbnail(thumbnail);
  if (!doc || !image) return;
  thumbnail->m_Doc = doc;
  thumbnail->m_Image = image;
  thumbnail->Render(true);
}

// ---- pixels and thresholds ------------------------------------------------------

namespace {
template <class T, class Roi>
int CopyRoiPixels(Roi* roi, int x, int y, int width, int height, T* buffer) {
  if (!roi || !buffer) return 1400;
  if (x < 0 || y < 0 || width < 0 || height < 0) return 1405;
  // The block is checked in the top image's coordinates.
  const long long left = static_cast<long long>(roi->GetTotalOrgX()) + x;
  const long long top = static_cast<long long>(roi->GetTotalOrgY()) + y;
  const int totalWidth = roi->GetTotalWidth(), totalHeight = roi->GetTotalHeight();
  if (left + width > totalWidth || top + height > totalHeight) return 1405;
  if (width == 0 || height == 0) return 0;
  if (!roi->GetImagePtr(x, y)) return 1400;
  for (int row = 0; row < height; ++row) {
    const T* src = roi->GetImagePtr(x, y + row);
    std::memcpy(buffer + static_cast<std::size_t>(row) * static_cast<std::size_t>(width), src,
                static_cast<std::size_t>(width) * sizeof(T));
  }
  return 0;
}

template <class Roi>
int CreateRoi(Roi*& roi, Roi* parent, int orgX, int orgY, int width, int height) {
  roi = new Roi(parent, orgX, orgY, width, height);
  return roi->GetOrgX() || roi->GetOrgY() || roi->GetWidth() || roi->GetHeight() ? 1 : 0;
}
}  // namespace

int GetRoiPixelsBW8(YROIBW8* roi, int x, int y, int width, int height, std::uint8_t* buffer) {
  return CopyRoiPixels<YBW8>(roi, x, y, width, height, reinterpret_cast<YBW8*>(buffer));
}

int CreateRoiBW8(YROIBW8*& roi, YROIBW8* parent, int orgX, int orgY, int width, int height) {
  return CreateRoi(roi, parent, orgX, orgY, width, height);
}

std::uint8_t ComputeAutoThreshold(YROIBW8* roi, int mode) {
  if (!roi) return 0;
  YBW8HistogramVector histogram;
  ImgHistogram(roi, &histogram);
  float below = 0, above = 0;
  switch (mode) {
    case IMG_MAX_ENTROPY_THRESHOLD: return ImgMaxEntropyThreshold(&histogram, below, above);
    case IMG_MIN_RESIDUE_THRESHOLD: return ImgMinResidueThreshold(&histogram, below, above);
    default: return ImgIsodataThreshold(&histogram, 0, 255);
  }
}

// ---- edit controls ----------------------------------------------------------------

void InitSpinControl(ui::Control& spin, ui::Control& buddy, int lower, int upper, int position) {
  (void)buddy;  // the spin's buddy is fixed by its template
  spin.SetRange(lower, upper);
  spin.SetPos(static_cast<std::int16_t>(position));
}

void SetWindowTextFloat(ui::Control& window, const char* format, double value) {
  char text[256];
  std::snprintf(text, sizeof text, format, value);
  window.SetText(text);
}

void ClampEditFloat(ui::Control& edit, float minimum, float maximum, int decimals) {
  float value = 0;
  // A text that is not a number is replaced as if it read 0.
  const bool number = std::sscanf(edit.Text().c_str(), "%f", &value) == 1 && !std::isnan(value);
  if (!number) value = 0;
  float clamped = value;
  if (clamped < minimum) clamped = minimum;
  if (clamped > maximum) clamped = maximum;
  if (number && clamped == value) return;  // left exactly as typed
  char format[16], text[64];
  std::snprintf(format, sizeof format, "%%.%df", std::clamp(decimals, 0, 20));
  std::snprintf(text, sizeof text, format, static_cast<double>(clamped));
  edit.SetText(text);
}

void ClampEditInt(ui::Control& edit, int minimum, int maximum) {
  const long long read = std::strtoll(edit.Text().c_str(), nullptr, 10);
  const int value = static_cast<int>(std::clamp<long long>(read, INT32_MIN, INT32_MAX));
  int clamped = value;
  if (clamped < minimum) clamped = minimum;
  if (clamped > maximum) clamped = maximum;
  if (clamped == value && read == value) return;
  edit.SetText(std::to_string(clamped));
}

void ClampEditUInt(ui::Control& edit, unsigned minimum, unsigned maximum) {
  const unsigned long long read = std::strtoull(edit.Text().c_str(), nullptr, 10);
  const unsigned value = static_cast<unsigned>(std::min<unsigned long long>(read, UINT32_MAX));
  unsigned clamped = value;
  if (clamped < minimum) clamped = minimum;
  if (clamped > maximum) clamped = maximum;
  if (clamped == value && read == value) return;
  edit.SetText(std::to_string(clamped));
}

void ErrorBeep() { ui::MessageBeep(0); }

}  // namespace lumarix::frontend
