/*
 * Keeps one typed library vector per document and ties it to the application's lists, the scripts
 * and the view. NewVectorDocument constructs the document, hands it over, then makes and activates
 * its view; the type code set in the constructor decides which member vector counts from then on.
 * Code that changes the vector calls UpdateTitle, which passes the new state to title, list and
 * graph. The destructor undoes the entries made in openDocs.
 */
#include "docs/YAccVectorDoc.h"

#include <algorithm>

#include "docs/YAccVectorView.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {
namespace {

// A vector's declaration in both scripts, by vector type (1 to 9).
template <recorded_detail::FixedString Cpp, recorded_detail::FixedString Vb>
RecordedLines VectorDeclaration(const Code& name) {
  // The texts are template arguments, so each instantiation has the same plain signature and can
  // be stored in the table below.
  return RecordedText<Cpp, Vb>(name);
}
using VectorDeclarationOf = RecordedLines (*)(const Code&);
// Entry n belongs to type code n + 1, so the order must follow VectorType: kVectorC24 is 5 and
// uses entry 4.
const VectorDeclarationOf kVectorDeclarations[] = {
    VectorDeclaration<"YBW8Vector %s;  // YBW8Vector class instance", "'%s (YBW8Vector) YBW8Vector object instance">,
    VectorDeclaration<"YBW16Vector %s;  // YBW16Vector class instance",
                      "'%s (YBW16Vector) YBW16Vector object instance">,
    VectorDeclaration<"YBW32Vector %s;  // YBW32Vector class instance",
                      "'%s (YBW32Vector) YBW32Vector object instance">,
    VectorDeclaration<"YBW8HistogramVector %s;  // YBW8HistogramVector class instance",
                      "'%s (YBW8HistogramVector) YBW8HistogramVector object instance">,
    VectorDeclaration<"YC24Vector %s;  // YC24Vector class instance", "'%s (YC24Vector) YC24Vector object instance">,
    VectorDeclaration<"YBW8PathVector %s;  // YBW8PathVector class instance",
                      "'%s (YBW8PathVector) YBW8PathVector object instance">,
    VectorDeclaration<"YC24PathVector %s;  // YC24PathVector class instance",
                      "'%s (YC24PathVector) YC24PathVector object instance">,
    VectorDeclaration<"YPathVector %s;  // YPathVector class instance", "'%s (YPathVector) YPathVector  instance">,
    VectorDeclaration<"YPeaksVector %s;  // YPeaksVector class instance",
                      "'%s (YPeaksVector) YPeaksVector object instance">,
};

}  // namespace

YAccVectorDoc::YAccVectorDoc(YAccApp& app, const NewDocumentSpec& spec) : YAccDocument(app, Kind::Vector) {
  app.openDocs.vectors.push_back(this);
  ++app.names.counters[kCountVectors];
  m_Name = spec.name;
  m_Type = spec.vectorType;
  // A code outside the table records no declaration; the document still exists and counts 0
  // elements.
  if (m_Type >= 1 && m_Type <= 9) {
    app.Declare(kVectorDeclarations[m_Type - 1](Code{m_Name}));
  }
  SetTitle(m_Name + " (0 elements)");
}

YAccVectorDoc::~YAccVectorDoc() {
  YAccApp& app = App();
  // Cleared while m_View still holds the pointer, so no pointer to the destroyed view is left
  // behind.
  if (m_View && app.openDocs.lastVectorView == m_View.get()) app.openDocs.lastVectorView = nullptr;
  m_View.reset();
  std::erase(app.openDocs.vectors, this);
  if (app.hooks.onVectorListChanged) app.hooks.onVectorListChanged();
}

unsigned YAccVectorDoc::ElementCount() const {
  // Only the member that matches the type code is asked; the other vectors in the object play no
  // part.
  switch (m_Type) {
    case kVectorBW8: return bw8.GetNumElements();
    case kVectorBW16: return bw16.GetNumElements();
    case kVectorBW32: return bw32.GetNumElements();
    case kVectorHistogram: return histogram.GetNumElements();
    case kVectorC24: return c24.GetNumElements();
    case kVectorBW8Path: return bw8Path.GetNumElements();
    case kVectorC24Path: return c24Path.GetNumElements();
    case kVectorPath: return path.GetNumElements();
    case kVectorPeaks: return peaks.GetNumElements();
    default: return 0;
  }
}

void YAccVectorDoc::UpdateTitle() {
  if (App().Closing()) return;
  SetTitle(m_Name + " (" + std::to_string(ElementCount()) + " elements)");
  // The title is kept right even before the view is made.
  if (!m_View) return;
  // A hidden list is left alone; ToggleData refills it when it is shown again.
  if (m_View->List().IsVisible()) m_View->List().FillPage();
  // Types 1 to 5 are the ones the view can draw as a graph.
  if (m_Type >= 1 && m_Type <= 5) m_View->Invalidate();
}

void YAccVectorDoc::SetFreemanCodes(int freeman) {
  if (!m_View) return;
  // Column 3 comes after Index, X and Y. The type isn't checked here, so the caller must have a
  // grey path vector: in a peaks list this would retitle "Amplitude".
  m_View->List().RenameColumn(3, freeman ? "Freeman" : "Gray Level");
  m_View->List().FillPage();
  m_View->Invalidate();
}

YAccVectorView& YAccVectorDoc::MakeView() {
  if (!m_View) m_View = std::make_unique<YAccVectorView>(*this);
  return *m_View;
}

YAccVectorDoc& NewVectorDocument(YAccApp& app, const NewDocumentSpec& spec) {
  auto& doc = static_cast<YAccVectorDoc&>(app.AdoptDocument(std::make_unique<YAccVectorDoc>(app, spec)));
  YAccVectorView& view = doc.MakeView();
  // Binds the list to the document and fills it, so the document must be complete by now.
  view.OnInitialUpdate();
  view.OnActivate(true);
  return doc;
}

}  // namespace lumarix::frontend
