#include "dialogs/OperationChoices.h"

#include <algorithm>

#include "Orva.h"
#include "YImage.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend::opchoice {

namespace {

std::vector<YAccOperationDialog*>& Registry() {
  static std::vector<YAccOperationDialog*> dialogs;
  return dialogs;
}

YGenericROI* OwnImage(YAccImgDoc& doc) { return doc.GetImage(); }

}  // namespace

bool IsImageDocOpen(const YAccApp& app, const YAccImgDoc* doc) {
  return doc != nullptr && std::find(app.imageDocs.begin(), app.imageDocs.end(), doc) != app.imageDocs.end();
}

int ImageDocIndex(const YAccApp& app, const YAccImgDoc* doc) {
  auto it = std::find(app.imageDocs.begin(), app.imageDocs.end(), doc);
  return it == app.imageDocs.end() ? -1 : static_cast<int>(it - app.imageDocs.begin());
}

bool PassesFilter(YAccImgDoc& doc, int filter) {
  return filter == kAnyImage || (filter == kGreyImages && doc.GetImageType() == YAccImgDoc::kGrey) ||
         (filter == kColourImages && doc.GetImageType() == YAccImgDoc::kColour);
}

bool DocHoldsImage(YAccImgDoc& doc, const YGenericROI* image) {
  if (image == nullptr) return false;
  if (image == OwnImage(doc)) return true;
  for (int i = 0; i < YAccImgDoc::kMaxRois; ++i) {
    if (doc.Roi(i) == image) return true;
  }
  return false;
}

YAccImgDoc* FindImageDocOfImage(YAccApp& app, const YGenericROI* image) {
  for (YAccImgDoc* doc : app.imageDocs) {
    if (DocHoldsImage(*doc, image)) return doc;
  }
  return nullptr;
}

void FillImageCombo(YAccApp& app, ui::Control& combo, const ImageChoice& choice) {
  combo.ClearItems();
  int selected = -1;
  auto add = [&](const std::string& text, YGenericROI* image) {
    const int at = combo.AddItem(text, reinterpret_cast<std::uintptr_t>(image));
    if (choice.doc != nullptr && image == choice.image) selected = at;
  };
  for (YAccImgDoc* doc : app.imageDocs) {
    if (!PassesFilter(*doc, choice.filter)) continue;
    add(doc->GetName() + " (" + doc->GetFileName() + ")", OwnImage(*doc));
    for (int i = 0; i < YAccImgDoc::kMaxRois; ++i) {
      YGenericROI* roi = doc->Roi(i);
      if (roi == nullptr) continue;
      const char* title = roi->GetTitle();
      add("  - " + std::string(title ? title : "") + " (" + std::to_string(roi->GetOrgX()) + ", " +
              std::to_string(roi->GetOrgY()) + ") (" + std::to_string(roi->GetWidth()) + ", " +
              std::to_string(roi->GetHeight()) + ")",
          roi);
    }
  }
  if (selected >= 0) combo.SetSel(selected);
}

void ValidateImageSelection(YAccApp& app, ImageChoice& choice) {
  if (choice.doc == nullptr) return;
  if (IsImageDocOpen(app, choice.doc)) {
    if (!DocHoldsImage(*choice.doc, choice.image) && !app.closing) choice.image = OwnImage(*choice.doc);
    return;
  }
  choice.doc = nullptr;
  choice.entry = -1;
  choice.image = nullptr;
  for (YAccImgDoc* doc : app.imageDocs) {
    if (!PassesFilter(*doc, choice.filter)) continue;
    choice.doc = doc;
    choice.entry = ImageDocIndex(app, doc);
    choice.image = OwnImage(*doc);
    return;
  }
}

YAccImgDoc* OpenImageForDialog(YAccApp& app, int filter) {
  ui::FileRequest request;
  request.title = "Open";
  request.filter = "Images (*.bmp;*.tif;*.tiff;*.jpg;*.pgm;*.ppm)|*.bmp;*.tif;*.tiff;*.jpg;*.pgm;*.ppm|All files (*.*)|*.*";
  request.mustExist = true;
  ui::FileAnswer answer;
  if (!ui::ChooseFile(request, &answer) || answer.paths.empty()) return nullptr;
  YAccImgDoc* doc = OpenImageDocument(app, answer.paths.front());
  return doc != nullptr && PassesFilter(*doc, filter) ? doc : nullptr;
}

YAccImgDoc* NewImageForDialog(YAccApp& app, int filter, int width, int height) {
  const bool colour = filter == kColourImages;
  const int n = ++app.nameCounters[kCountImages];
  app.pendingNew = PendingNewObject{};
  app.pendingNew.name = (colour ? "YC24Image" : "YBW8Image") + std::to_string(n);
  app.pendingNew.width = width;
  app.pendingNew.height = height;
  app.pendingNew.imageType = colour ? 2 : 1;
  YAccImgDoc& doc = NewImageDocument(app);
  app.pendingNew = PendingNewObject{};
  return PassesFilter(doc, filter) ? &doc : nullptr;
}

YAccImgDoc* SelectNextImageDoc(YAccApp& app, const YAccImgDoc* from, int filter, const YAccImgDoc* excluded) {
  const int start = from == nullptr ? 0 : ImageDocIndex(app, from) + 1;
  for (int i = std::max(start, 0); i < static_cast<int>(app.imageDocs.size()); ++i) {
    YAccImgDoc* doc = app.imageDocs[static_cast<std::size_t>(i)];
    if (doc != excluded && PassesFilter(*doc, filter)) return doc;
  }
  return nullptr;
}

YAccImgDoc* SelectPreviousImageDoc(YAccApp& app, const YAccImgDoc* from, int filter, const YAccImgDoc* excluded) {
  if (from == nullptr) {
    if (app.imageDocs.empty()) return nullptr;
    YAccImgDoc* first = app.imageDocs.front();
    return first != excluded && PassesFilter(*first, filter) ? first : nullptr;
  }
  for (int i = ImageDocIndex(app, from) - 1; i >= 0; --i) {
    YAccImgDoc* doc = app.imageDocs[static_cast<std::size_t>(i)];
    if (doc != excluded && PassesFilter(*doc, filter)) return doc;
  }
  return nullptr;
}

short RecordImageSetSize(YAccApp& app, YGenericROI* image, int width, int height) {
  if (image == nullptr) return 0;
  std::string name = image->GetTitle() != nullptr ? image->GetTitle() : "";
  if (name.empty()) {
    if (YAccImgDoc* doc = FindImageDocOfImage(app, image); doc != nullptr && doc->GetImage() == image) {
      name = doc->GetName();
    }
  }
  if (!name.empty()) {
    app.RecordOperation("%s.SetSize(%d, %d)", "%s.SetSize %d, %d",
                        {Code{name}, static_cast<long long>(width), static_cast<long long>(height)});
  }
  YOk();
  image->SetSize(width, height);
  return static_cast<short>(YGetError());
}

int ComputeAutoThreshold(YGenericROI* greyRoi, int mode) {
  auto* roi = dynamic_cast<YROIBW8*>(greyRoi);
  if (roi == nullptr) return 0;
  YBW8HistogramVector histogram;
  ImgHistogram(roi, &histogram);
  float below = 0, above = 0;
  if (mode == IMG_MAX_ENTROPY_THRESHOLD) return ImgMaxEntropyThreshold(&histogram, below, above);
  if (mode == IMG_MIN_RESIDUE_THRESHOLD) return ImgMinResidueThreshold(&histogram, below, above);
  return ImgIsodataThreshold(&histogram, 0, 255);
}

void DrawImageThumbnail(const ImageChoice& choice, ui::Control& thumb) {
  // The thumbnail's view (when the adapter gave it one) redraws from the
  // choice; the model only marks the control changed.
  (void)choice;
  if (ui::View* view = thumb.GetView()) view->Invalidate();
}

std::string ImageName(const ImageChoice& choice) {
  if (choice.image != nullptr && choice.image->GetTitle() != nullptr && *choice.image->GetTitle()) {
    return choice.image->GetTitle();
  }
  return choice.doc != nullptr ? choice.doc->GetName() : std::string();
}

void NotifyImageModified(YAccApp& app, YAccImgDoc* doc) {
  app.currentImageDoc = doc;
  const std::vector<YAccOperationDialog*> dialogs = Registry();
  for (YAccOperationDialog* d : dialogs) {
    if (&d->App() == &app) d->RedrawThumbnails();
  }
}

void NotifyImageListsChanged(YAccApp& app) {
  const std::vector<YAccOperationDialog*> dialogs = Registry();
  for (YAccOperationDialog* d : dialogs) {
    if (&d->App() == &app) d->UpdateImageLists();
  }
}

void RegisterDialog(YAccOperationDialog* dialog) { Registry().push_back(dialog); }

void UnregisterDialog(YAccOperationDialog* dialog) {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), dialog), r.end());
}

const std::vector<YAccOperationDialog*>& Dialogs() { return Registry(); }

}  // namespace lumarix::frontend::opchoice
