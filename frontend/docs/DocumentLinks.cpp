// What the documents plug into the application: the coded-image links, the
// list notifications, the document kinds' creation, the image views' tool
// windows, the grab link's destinations and the Paste As New Image prompt.
#include "docs/DocumentLinks.h"

#include <algorithm>
#include <map>
#include <memory>

#include "Ui.h"
#include "docs/YAccCImgDoc.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgViewTools.h"
#include "docs/YAccKrnlDoc.h"
#include "docs/YAccVectorDoc.h"
#include "shell/NewObjectDlgs.h"
#include "shell/YAccApp.h"
#include "shell/YAccGrabberLink.h"

namespace lumarix::frontend {
namespace {

// Adapter through which the coded-image side reaches image documents and blob tools. Most methods
// forward to the document; the lookups search the application's open documents and tool slots at
// each call, so nothing found is cached here.
class ShellCodedImageLinks : public CodedImageLinks {
 public:
  explicit ShellCodedImageLinks(YAccApp& app) : m_App(app) {}

  // Matches by image address, so the result is the document holding this very object, not one with
  // equal pixels. A null image finds nothing, because HoldsImage rejects it before comparing;
  // otherwise it would match a document that has no image.
  YAccImgDoc* FindImageDocOfImage(const YGenericROI* image) override {
    for (YAccImgDoc* doc : m_App.openDocs.images) {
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
  // An empty slot or an index out of range leaves the statistics as default-constructed, so
  // callers get a result either way.
  BlobToolStatistics ToolStatistics(int toolIndex) override {
    BlobToolStatistics stats;
    if (YAccToolWindow* tool = BlobTool(toolIndex)) tool->GetBlobStatistics(stats);
    return stats;
  }
  // The tool's pointer is only compared with the open documents, not dereferenced, before it is
  // handed out. A source that is no longer in the list therefore comes back as null.
  YAccImgDoc* ToolSourceDocument(int toolIndex) override {
    YAccToolWindow* tool = BlobTool(toolIndex);
    YAccImgDoc* doc = tool ? tool->BlobSourceDocument() : nullptr;
    const auto& docs = m_App.openDocs.images;
    return doc && std::find(docs.begin(), docs.end(), doc) != docs.end() ? doc : nullptr;
  }
  bool HoldsImage(YAccImgDoc& doc, const YGenericROI* image) override { return image && doc.GetImage() == image; }

 private:
  // Accepts 0 to kMaxBlobTools - 1 and returns null outside that range or for an empty slot. The
  // slot keeps ownership of the window.
  YAccToolWindow* BlobTool(int index) {
    if (index < 0 || index >= kMaxBlobTools) return nullptr;
    return m_App.tools.blob[static_cast<std::size_t>(index)].get();
  }
  YAccApp& m_App;
};

// An open image document as the grab link writes into it.
class ImageDocGrabTarget : public GrabTarget {
 public:
  ImageDocGrabTarget(YAccApp& app, YAccImgDoc& doc) : m_App(app), m_Doc(doc) {}
  std::string Title() const override {
    YGenericROI* image = m_Doc.GetImage();
    return image && image->GetTitle() ? image->GetTitle() : "";
  }
  int GetImageType() const override { return m_Doc.GetImageType(); }
  // Uses the getter that fits the document's type, so the link can rely on the type it reads from
  // GetImageType. Types other than grey and colour have no image to grab into and give null.
  YGenericROI* Image() override {
    if (m_Doc.GetImageType() == YAccImgDoc::kGrey) return m_Doc.GetImageBW8();
    if (m_Doc.GetImageType() == YAccImgDoc::kColour) return m_Doc.GetImageC24();
    return nullptr;
  }
  void ImageSizeChanged() override { m_Doc.ImageSizeChanged(); }
  void RefreshViews() override { m_Doc.RefreshViews(); }
  void SetModified() override { m_Doc.SetModified(); }
  void MakeCurrent() override { m_App.SetCurrentImageDoc(&m_Doc); }

 private:
  YAccApp& m_App;
  YAccImgDoc& m_Doc;
};

}  // namespace

// The link calls the stored function whenever it wants the current destinations. The function
// holds the application by reference, so the application must outlive it.
void UseImageDocumentsAsGrabTargets(YAccApp& app, YAccGrabberLink& link) {
  using Kept = std::map<const void*, std::unique_ptr<GrabTarget>>;
  // Adapters are kept between calls, keyed by document address. The map is shared because its
  // unique_ptr values cannot be copied, while a stored callback may have to be.
  auto targets = std::make_shared<Kept>();
  link.SetTargets([&app, targets] {
    std::vector<GrabTarget*> live;
    Kept kept;
    for (YAccImgDoc* doc : app.openDocs.images) {
      // Reusing the adapter keeps its address stable while the document stays open. With A and B
      // listed first and only B later, B's adapter is moved over unchanged and A's is destroyed
      // when the old map is replaced.
      auto it = targets->find(doc);
      std::unique_ptr<GrabTarget> t =
          it != targets->end() ? std::move(it->second) : std::make_unique<ImageDocGrabTarget>(app, *doc);
      live.push_back(t.get());
      kept[doc] = std::move(t);
    }
    *targets = std::move(kept);  // documents closed since are forgotten
    return live;
  });
}

namespace {

// Paste As New Image asks the new image's name with the New Image dialog.
void InstallImageNamePrompt() {
  // Returning false on Cancel leaves both the name in the spec and the image counter as they were,
  // so a cancelled paste uses up no number.
  YAccImgDoc::PasteAsNewPrompt() = [](YAccApp& app, NewDocumentSpec& spec) {
    YAccNewImageDlg dlg(app, spec.imageType);
    if (dlg.DoModal() != ui::kIdOk) return false;
    spec.name = dlg.name;
    ++app.names.counters[kCountImages];
    return true;
  };
}

}  // namespace

// Rebuilds the table of tool windows that image views draw and click through. It must run again
// whenever a slot is filled or emptied, since the table holds plain pointers that own nothing.
void RefreshImageViewTools(YAccApp& app) {
  // Created once and then refilled in place, so viewTools keeps the same address across refreshes.
  if (!app.links.ownedViewTools) app.links.ownedViewTools = std::make_shared<ImageViewToolWindows>();
  ImageViewToolWindows& w = *app.links.ownedViewTools;
  for (MeasureKind kind : kMeasureKinds) {
    auto& list = w.measure[KindIndex(kind)];
    const auto& slots = app.tools.measure[KindIndex(kind)];
    // Clearing first keeps list index and slot index equal: an empty slot, or a window lacking the
    // interface, stays null at its own position. The slot array must hold at least
    // kMaxMeasureTools entries.
    list.assign(kMaxMeasureTools, nullptr);
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = dynamic_cast<MeasureToolWindow*>(slots[i].get());
  }
  w.ocv = dynamic_cast<OcvToolFrame*>(app.tools.Get(ToolSlot::Ocv));
  w.matrix = dynamic_cast<MatrixCodeToolFrame*>(app.tools.Get(ToolSlot::MatrixCode));
  w.bga = dynamic_cast<BgaToolWindow*>(app.tools.Get(ToolSlot::Bga));
  // The matching and finding frames: their results and don't-care areas.
  w.match = dynamic_cast<MatchToolFrame*>(app.tools.Get(ToolSlot::Match));
  w.find = dynamic_cast<FindToolFrame*>(app.tools.Get(ToolSlot::Find));
  // The same Match and Find windows are asked for a second interface, so one window can appear in
  // the table twice.
  w.matchDontCare = dynamic_cast<DontCareToolFrame*>(app.tools.Get(ToolSlot::Match));
  w.findDontCare = dynamic_cast<DontCareToolFrame*>(app.tools.Get(ToolSlot::Find));
  // The profile and contour dialogs draw and take clicks on the image views.
  w.profile = dynamic_cast<ProfileToolDialog*>(app.tools.Get(ToolSlot::Profile));
  w.contour = dynamic_cast<ContourToolDialog*>(app.tools.Get(ToolSlot::Contour));
  w.ocr.assign(kMaxOcrTools, nullptr);
  for (std::size_t i = 0; i < w.ocr.size(); ++i) w.ocr[i] = dynamic_cast<OcrToolFrame*>(app.tools.ocr[i].get());
  // The pick targets are the threshold tools' own (they set w.pick).
  app.links.viewTools = &w;
}

// Connects the documents to the application's links and hooks. The three New hooks are set only
// when empty; the others are overwritten.
void InstallDocumentLinks(YAccApp& app) {
  auto links = std::make_shared<ShellCodedImageLinks>(app);
  // The plain pointer is taken before the move, which leaves the local one empty. Ownership then
  // passes to the application, which keeps the object alive for that pointer.
  app.links.codedImages = links.get();
  app.links.ownedCodedImages = std::move(links);
  app.hooks.onVectorListChanged = [&app] { app.UpdateVectorList(); };
  app.hooks.onKernelListChanged = [&app] { app.UpdateKernelList(); };
  // The New commands' documents (a hook set before, a test's, is kept).
  if (!app.hooks.newVectorDocument) {
    app.hooks.newVectorDocument = [](YAccApp& a, const NewDocumentSpec& spec) -> YAccDocument* {
      return &NewVectorDocument(a, spec);
    };
  }
  if (!app.hooks.newKernelDocument) {
    app.hooks.newKernelDocument = [](YAccApp& a, const NewDocumentSpec& spec) -> YAccDocument* {
      return &NewKernelDocument(a, spec);
    };
  }
  if (!app.hooks.newCodedImageDocument) {
    app.hooks.newCodedImageDocument = [](YAccApp& a, const NewDocumentSpec& spec) -> YAccDocument* {
      return &NewCodedImageDocument(a, spec.name);
    };
  }
  // Keeps the views' table in step with the slots, so no pointer to a removed tool window remains
  // in it.
  app.hooks.onToolSlotsChanged = [](YAccApp& a) { RefreshImageViewTools(a); };
  app.hooks.pasteAsNewImage = &YAccImgDoc::PasteAsNewImage;
  app.hooks.clipboardHasBitmap = &YAccImgDoc::ClipboardHasBitmap;
  // Setting the hook fills nothing by itself; this first call creates the table and takes in the
  // tools already present.
  RefreshImageViewTools(app);
  UseImageDocumentsAsGrabTargets(app, app.GrabLink());
  InstallImageNamePrompt();
}

}  // namespace lumarix::frontend
