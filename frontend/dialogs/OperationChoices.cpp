#include "dialogs/OperationChoices.h"

#include <algorithm>

#include "Orva.h"
#include "YImage.h"
#include "dialogs/DialogHelpers.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend::opchoice {

namespace {

std::vector<YAccOperationDialog*>& Registry() {
  static std::vector<YAccOperationDialog*> dialogs;
  return dialogs;
}

YAccThumbnail* ThumbnailOf(ui::Control* thumb) {
  return thumb != nullptr ? dynamic_cast<YAccThumbnail*>(thumb->GetView()) : nullptr;
}

// Runs one of the shell's choice buttons on a copy of the choice: the
// document it chose, or null (the choice itself is left to the dialog).
template <class Fn>
YAccImgDoc* Chosen(YAccImgDoc* from, int position, Fn fn) {
  YAccImgDoc* doc = from;
  int pos = position;
  return fn(doc, pos) ? doc : nullptr;
}

}  // namespace

bool IsImageDocOpen(const YAccApp& app, const YAccImgDoc* doc) {
  return doc != nullptr && std::find(app.imageDocs.begin(), app.imageDocs.end(), doc) != app.imageDocs.end();
}

int ImageDocIndex(const YAccApp& app, const YAccImgDoc* doc) {
  auto it = std::find(app.imageDocs.begin(), app.imageDocs.end(), doc);
  return it == app.imageDocs.end() ? -1 : static_cast<int>(it - app.imageDocs.begin());
}

bool PassesFilter(YAccImgDoc& doc, int filter) { return PassesImageFilter(&doc, filter); }

bool DocHoldsImage(YAccImgDoc& doc, const YGenericROI* image) {
  return image != nullptr && IsImageOfDocument(&doc, image);
}

YGenericROI* ListImage(YAccApp& app, const ui::Control& combo) { return ComboImage(app, combo, combo.Sel()); }

void FillImageCombo(YAccApp& app, ui::Control& combo, const ImageChoice& choice) {
  frontend::FillImageCombo(app, combo, choice.doc, choice.image, choice.filter);
}

void ValidateImageSelection(YAccApp& app, ImageChoice& choice, ui::Control* thumb) {
  frontend::ValidateImageSelection(app, choice.doc, choice.entry, ThumbnailOf(thumb), choice.image, choice.filter);
}

YAccImgDoc* OpenImageForDialog(YAccApp& app, int filter) {
  return Chosen(nullptr, -1, [&](YAccImgDoc*& d, int& p) {
    return frontend::OpenImageForDialog(app, d, p, nullptr, filter) != 0;
  });
}

YAccImgDoc* NewImageForDialog(YAccApp& app, int filter, int width, int height) {
  return Chosen(nullptr, -1, [&](YAccImgDoc*& d, int& p) {
    return frontend::NewImageForDialog(app, d, p, nullptr, filter, width, height) != 0;
  });
}

YAccImgDoc* SelectNextImageDoc(YAccApp& app, const YAccImgDoc* from, int filter, const YAccImgDoc* excluded) {
  return Chosen(const_cast<YAccImgDoc*>(from), ImageDocIndex(app, from), [&](YAccImgDoc*& d, int& p) {
    return frontend::SelectNextImageDoc(app, d, p, nullptr, filter, const_cast<YAccImgDoc*>(excluded)) != 0;
  });
}

YAccImgDoc* SelectPreviousImageDoc(YAccApp& app, const YAccImgDoc* from, int filter, const YAccImgDoc* excluded) {
  return Chosen(const_cast<YAccImgDoc*>(from), ImageDocIndex(app, from), [&](YAccImgDoc*& d, int& p) {
    return frontend::SelectPreviousImageDoc(app, d, p, nullptr, filter, const_cast<YAccImgDoc*>(excluded)) != 0;
  });
}

int ComputeAutoThreshold(YGenericROI* greyRoi, int mode) {
  auto* roi = dynamic_cast<YROIBW8*>(greyRoi);
  return roi != nullptr ? frontend::ComputeAutoThreshold(roi, mode) : 0;
}

void DrawImageThumbnail(const ImageChoice& choice, ui::Control& thumb) {
  YAccThumbnail* view = ThumbnailOf(&thumb);
  if (view == nullptr) return;
  if (choice.doc == nullptr) {
    ClearThumbnail(view);
  } else {
    frontend::DrawImageThumbnail(choice.doc, view, choice.image, 1);
  }
}

std::string ImageName(const ImageChoice& choice) {
  if (choice.image != nullptr && choice.image->GetTitle() != nullptr && *choice.image->GetTitle()) {
    return choice.image->GetTitle();
  }
  return choice.doc != nullptr ? choice.doc->GetName() : std::string();
}

void NotifyImageModified(YAccApp& app, YAccImgDoc* doc) {
  app.SetCurrentImageDoc(doc);
  const std::vector<YAccOperationDialog*> dialogs = Registry();
  for (YAccOperationDialog* d : dialogs) {
    if (&d->App() == &app && !d->notifiedByOwner) d->RedrawThumbnails();
  }
}

void NotifyImageListsChanged(YAccApp& app) {
  app.UpdateImageLists();
  const std::vector<YAccOperationDialog*> dialogs = Registry();
  for (YAccOperationDialog* d : dialogs) {
    if (&d->App() == &app && !d->notifiedByOwner) d->UpdateImageLists();
  }
}

void RegisterDialog(YAccOperationDialog* dialog) { Registry().push_back(dialog); }

void UnregisterDialog(YAccOperationDialog* dialog) {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), dialog), r.end());
}

}  // namespace lumarix::frontend::opchoice
