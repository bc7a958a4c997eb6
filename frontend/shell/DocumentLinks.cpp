// What the vector, kernel and coded-image documents reach of the rest of the
// shell: the open image documents, the blob tools' slots and the change
// notifications of the tool windows.
#include "dialogs/DialogHelpers.h"
#include "docs/YAccCImgDoc.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {
namespace {

// Forwards a coded-image document's requests to the image documents and blob tool windows that the
// application holds, reading its lists at each call. Images are matched by address, not by
// content. A blob tool is reached by slot number, and an index out of range or an empty slot gives
// default statistics or a null document.
class ShellCodedImageLinks : public CodedImageLinks {
 public:
  explicit ShellCodedImageLinks(YAccApp& app) : m_App(app) {}

  YAccImgDoc* FindImageDocOfImage(const YGenericROI* image) override {
    for (YAccImgDoc* doc : m_App.imageDocs) {
      if (HoldsImage(*doc, image)) return doc;
    }
    return nullptr;
  }
  std::string FileName(YAccImgDoc& doc) override { return doc.GetFileName(); }
  std::string ImageName(YAccImgDoc& doc) override { return doc.GetName(); }
  void AttachCodedImage(YAccImgDoc& doc, YCodedImage* coded, YAccCImgView* view) override {
    doc.AttachCodedImage(coded, view);
  }
  void DetachCodedImage(YAccImgDoc& doc) override { doc.DetachCodedImage(); }
  void SetDrawObjects(YAccImgDoc& doc) override { doc.SetDrawObjects(1); }
  void SetObjectsDisplay(YAccImgDoc& doc, int on) override { doc.SetObjectsDisplay(on); }
  void RefreshViews(YAccImgDoc& doc) override { doc.RefreshViews(); }
  BlobToolStatistics ToolStatistics(int toolIndex) override {
    BlobToolStatistics stats;
    if (YAccToolWindow* tool = BlobTool(toolIndex)) tool->GetBlobStatistics(stats);
    return stats;
  }
  YAccImgDoc* ToolSourceDocument(int toolIndex) override {
    YAccToolWindow* tool = BlobTool(toolIndex);
    YAccImgDoc* doc = tool ? tool->BlobSourceDocument() : nullptr;
    return ValidateImageDoc(m_App, doc) ? doc : nullptr;
  }
  bool HoldsImage(YAccImgDoc& doc, const YGenericROI* image) override {
    // The null test keeps a document without an image from matching a null `image`.
    return image && DocumentImage(&doc) == image;
  }

 private:
  YAccToolWindow* BlobTool(int index) {
    if (index < 0 || index >= kMaxBlobTools) return nullptr;
    return m_App.tools.blob[static_cast<std::size_t>(index)].get();
  }
  YAccApp& m_App;
};

}  // namespace

void InstallDocumentLinks(YAccApp& app) {
  auto links = std::make_shared<ShellCodedImageLinks>(app);
  // Taken before the move below, which leaves `links` empty; `ownedLinks` then keeps the object
  // behind this plain pointer alive.
  app.codedImageLinks = links.get();
  app.ownedLinks = std::move(links);
  // Both callbacks hold the application by reference, so they must not be called after it is gone.
  app.onVectorListChanged = [&app] { app.UpdateVectorList(); };
  app.onKernelListChanged = [&app] { app.UpdateKernelList(); };
}

}  // namespace lumarix::frontend
