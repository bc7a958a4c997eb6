// The application's commands that make image documents: New Image (with
// its dialog or by name), opening image files (one or several) and Load
// Images into the image in use. They are members of the application that
// only the image documents can carry out.
#include <algorithm>
#include <string>
#include <vector>

#include "docs/YAccImgDoc.h"
#include "docs/YAccImgView.h"
#include "shell/AppCommands.h"
#include "shell/NewObjectDlgs.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

YAccImgDoc* YAccApp::NewImageDoc(const std::string& name, int width, int height, int type) {
  MarkImageListChanged();
  NewDocumentSpec spec;
  spec.imageType = type;
  spec.name = name;
  spec.width = width;
  spec.height = height;
  if (!names.IsUsed(name)) names.used.push_back(name);
  ++names.counters[kCountImages];
  return &NewImageDocument(*this, spec);
}

YAccImgDoc* YAccApp::NewImageWithDialog(int type, int width, int height) {
  YAccNewYImageDlg dlg(*this);
  dlg.type = type;
  dlg.width = width;
  dlg.height = height;
  if (dlg.DoModal() != ui::kIdOk) return nullptr;
  return NewImageDoc(dlg.name, dlg.width, dlg.height, dlg.type);
}

YAccImgDoc* YAccApp::OpenDocumentFile(const std::string& path) {
  const int type = ImageTypeOfFile(path);
  YAccNewImageDlg dlg(*this, type);
  if (dlg.DoModal() != ui::kIdOk) return nullptr;
  NewDocumentSpec spec;
  spec.name = dlg.name;
  spec.width = 512;
  spec.height = 512;
  spec.imageType = type;
  YAccImgDoc* doc = OpenImageDocument(*this, path, spec);
  if (doc) {
    ++names.counters[kCountImages];
    AddToRecentFileList(path);
  } else {
    // Nothing was declared under the name: it is free again.
    names.used.erase(std::remove(names.used.begin(), names.used.end(), dlg.name), names.used.end());
  }
  return doc;
}

YAccImgDoc* YAccApp::OpenImageFile() {
  std::string path;
  if (!SelectImageFile(path)) return nullptr;
  return OpenDocumentFile(path);
}

bool YAccApp::OpenImageFiles() {
  std::vector<std::string> paths;
  if (!SelectImageFiles(paths)) return false;
  YAccImgDoc* doc = OpenDocumentFile(paths.front());
  if (!doc) return false;
  // Load Next and Load Previous walk the chosen files; the first is shown.
  doc->SetFileList(paths);
  return true;
}

void YAccApp::OnLoadImages() {
  std::vector<std::string> paths;
  if (!SelectImageFiles(paths)) return;
  if (openDocs.images.empty()) OnNewImage();
  // The image document the user works in: the last activated image view's,
  // else the current one; nothing when there is none (a cancelled New).
  YAccImgDoc* doc = openDocs.lastImageView ? &openDocs.lastImageView->GetDocument() : openDocs.currentImage;
  if (!openDocs.IsOpen(doc)) {
    doc = openDocs.images.empty() ? nullptr : openDocs.images.back();
  }
  if (!doc) return;
  doc->SetFileList(paths);
  doc->LoadFile(paths.front());
}

}  // namespace lumarix::frontend
