// What the vector, kernel and coded-image documents reach of the rest of the
// shell: the open image documents, the blob tools' slots and the change
// notifications of the tool windows.
#include "dialogs/DialogHelpers.h"
#include "docs/YAccCImgDoc.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgViewTools.h"
#include "shell/AppCommands.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {
namespace {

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

void RefreshImageViewTools(YAccApp& app) {
  if (!app.ownedViewTools) app.ownedViewTools = std::make_shared<ImageViewToolWindows>();
  ImageViewToolWindows& w = *app.ownedViewTools;
  for (std::size_t kind = 0; kind < 3; ++kind) {
    auto& list = w.measure[kind];
    list.assign(kMaxMeasureTools, nullptr);
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = dynamic_cast<MeasureToolWindow*>(app.tools.measure[kind][i].get());
  }
  w.ocv = dynamic_cast<OcvToolFrame*>(app.tools.Get(ToolSlot::Ocv));
  w.matrix = dynamic_cast<MatrixCodeToolFrame*>(app.tools.Get(ToolSlot::MatrixCode));
  w.bga = dynamic_cast<BgaToolWindow*>(app.tools.Get(ToolSlot::Bga));
  // The matching and finding frames: their results and don't-care areas.
  w.match = dynamic_cast<MatchToolFrame*>(app.tools.Get(ToolSlot::Match));
  w.find = dynamic_cast<FindToolFrame*>(app.tools.Get(ToolSlot::Find));
  w.matchDontCare = dynamic_cast<DontCareToolFrame*>(app.tools.Get(ToolSlot::Match));
  w.findDontCare = dynamic_cast<DontCareToolFrame*>(app.tools.Get(ToolSlot::Find));
  // The profile and contour dialogs draw and take clicks on the image views.
  w.profile = dynamic_cast<ProfileToolDialog*>(app.tools.Get(ToolSlot::Profile));
  w.contour = dynamic_cast<ContourToolDialog*>(app.tools.Get(ToolSlot::Contour));
  w.ocr.assign(kMaxOcrTools, nullptr);
  for (std::size_t i = 0; i < w.ocr.size(); ++i) w.ocr[i] = dynamic_cast<OcrToolFrame*>(app.tools.ocr[i].get());
  // The pick targets are the threshold tools' own (they set w.pick).
  app.imageViewTools = &w;
}

void InstallDocumentLinks(YAccApp& app) {
  auto links = std::make_shared<ShellCodedImageLinks>(app);
  app.codedImageLinks = links.get();
  app.ownedLinks = std::move(links);
  app.onVectorListChanged = [&app] { app.UpdateVectorList(); };
  app.onKernelListChanged = [&app] { app.UpdateKernelList(); };
  RefreshImageViewTools(app);
  InstallImageNamePrompt();
}

}  // namespace lumarix::frontend
