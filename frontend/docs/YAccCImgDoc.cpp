#include "docs/YAccCImgDoc.h"

#include <algorithm>

#include "docs/YAccCImgView.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

YAccCImgDoc::YAccCImgDoc(YAccApp& app) : YAccDocument(app, Kind::CodedImage), m_Name(app.pendingNew.name) {
  app.codedImageDocs.push_back(this);
  ++app.nameCounters[kCountCodedImages];
  SetTitle(m_Name);
}

YAccCImgDoc::~YAccCImgDoc() {
  YAccApp& app = App();
  if (m_Source && app.codedImageLinks && !app.closing) app.codedImageLinks->DetachCodedImage(*m_Source);
  if (m_View && app.lastCodedImageView == m_View.get()) app.lastCodedImageView = nullptr;
  m_View.reset();
  std::erase(app.codedImageDocs, this);
}

bool YAccCImgDoc::SaveModified() {
  SetModifiedFlag(false);
  return true;
}

void YAccCImgDoc::SetObjectTool(short toolIndex) {
  m_ToolIndex = toolIndex;
  if (m_View) {
    m_View->SetRebuild();
    m_View->Rebuild();
  }
  CodedImageLinks* links = App().codedImageLinks;
  if (!links || !m_Coded) return;
  if (YAccImgDoc* source = links->FindImageDocOfImage(m_Coded->GetSourceImage())) {
    m_Source = source;
    links->AttachCodedImage(*source, m_Coded.get(), m_View.get());
  }
}

YAccCImgView& YAccCImgDoc::MakeView() {
  if (!m_View) m_View = std::make_unique<YAccCImgView>(*this);
  return *m_View;
}

YAccCImgDoc& NewCodedImageDocument(YAccApp& app) {
  auto& doc = static_cast<YAccCImgDoc&>(app.AdoptDocument(std::make_unique<YAccCImgDoc>(app)));
  YAccCImgView& view = doc.MakeView();
  view.OnCreate();
  view.OnActivate();
  return doc;
}

}  // namespace lumarix::frontend
