/*
 * Ties a blob tool's coded image to its list view and to the open image document that draws its
 * objects. NewCodedImageDocument creates document and view; the caller then supplies the coded
 * image and calls SetObjectTool, which rebuilds the list and attaches the coded image to its
 * source. The destructor undoes that link. ImageDocumentLinks finds source documents by comparing
 * image addresses over the application's open list.
 */
#include "docs/YAccCImgDoc.h"

#include <algorithm>

#include "docs/YAccCImgView.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

// ---- the links over the open image documents

bool ImageDocumentLinks::HoldsImage(YAccImgDoc& doc, const YGenericROI* image) {
  // Without this test, null would match a document whose grey or colour pointer is null.
  if (!image) return false;
  return image == static_cast<const YGenericROI*>(doc.GetImageBW8()) ||
         image == static_cast<const YGenericROI*>(doc.GetImageC24());
}

YAccImgDoc* ImageDocumentLinks::FindImageDocOfImage(const YGenericROI* image) {
  for (YAccImgDoc* doc : m_App.openDocs.images)
    if (HoldsImage(*doc, image)) return doc;
  return nullptr;
}

std::string ImageDocumentLinks::FileName(YAccImgDoc& doc) { return doc.GetFileName(); }
std::string ImageDocumentLinks::ImageName(YAccImgDoc& doc) { return doc.GetName(); }

void ImageDocumentLinks::AttachCodedImage(YAccImgDoc& doc, YCodedImage* coded, YAccCImgView* view) {
  doc.AttachCodedImage(coded, view);
}

void ImageDocumentLinks::DetachCodedImage(YAccImgDoc& doc) { doc.DetachCodedImage(); }
void ImageDocumentLinks::SetDrawObjects(YAccImgDoc& doc) { doc.SetDrawObjects(1); }
void ImageDocumentLinks::SetObjectsDisplay(YAccImgDoc& doc, int on) { doc.SetObjectsDisplay(on); }
void ImageDocumentLinks::RefreshViews(YAccImgDoc& doc) { doc.RefreshViews(); }
BlobToolStatistics ImageDocumentLinks::ToolStatistics(int) { return {}; }
YAccImgDoc* ImageDocumentLinks::ToolSourceDocument(int) { return nullptr; }

// ---- the document

YAccCImgDoc::YAccCImgDoc(YAccApp& app, std::string name)
    : YAccDocument(app, Kind::CodedImage), m_Name(std::move(name)) {
  app.openDocs.codedImages.push_back(this);
  ++app.names.counters[kCountCodedImages];
  SetTitle(m_Name);
}

YAccCImgDoc::~YAccCImgDoc() {
  YAccApp& app = App();
  // A source document closed since it was found is not followed: it must
  // still be the open document of the coded image's source image.
  CodedImageLinks* links = app.links.codedImages;
  // m_Source may dangle, so its address is merely compared with the document found in the open
  // list; it is used once they match.
  if (m_Source && links && !app.Closing() && m_Coded &&
      links->FindImageDocOfImage(m_Coded->GetSourceImage()) == m_Source)
    links->DetachCodedImage(*m_Source);
  // The application's shared pointer is cleared before the view it refers to is destroyed.
  if (m_View && app.openDocs.lastCodedImageView == m_View.get()) app.openDocs.lastCodedImageView = nullptr;
  m_View.reset();
  std::erase(app.openDocs.codedImages, this);
}

bool YAccCImgDoc::SaveModified() {
  // Dropping the modified flag and returning true lets the close go ahead without a question.
  SetModifiedFlag(false);
  return true;
}

void YAccCImgDoc::OnImageListChanged() {
  if (m_View) m_View->DropLostSource();
}

void YAccCImgDoc::SetObjectTool(short toolIndex) {
  m_ToolIndex = toolIndex;
  // The list is rebuilt even when no source document is found; in that case m_Source keeps its
  // earlier value.
  if (m_View) {
    m_View->SetRebuild();
    m_View->Rebuild();
  }
  CodedImageLinks* links = App().links.codedImages;
  if (!links || !m_Coded) return;
  if (YAccImgDoc* source = links->FindImageDocOfImage(m_Coded->GetSourceImage())) {
    m_Source = source;
    links->AttachCodedImage(*source, m_Coded.get(), m_View.get());
  }
}

YAccCImgView& YAccCImgDoc::MakeView() {
  // Later calls return the same view, which the document owns.
  if (!m_View) m_View = std::make_unique<YAccCImgView>(*this);
  return *m_View;
}

YAccCImgDoc& NewCodedImageDocument(YAccApp& app, const std::string& name) {
  auto& doc = static_cast<YAccCImgDoc&>(app.AdoptDocument(std::make_unique<YAccCImgDoc>(app, name)));
  YAccCImgView& view = doc.MakeView();
  // The coded image is still null here, so the view has to be created and shown without one.
  view.OnCreate();
  view.ShowFrame(true);
  return doc;
}

}  // namespace lumarix::frontend
