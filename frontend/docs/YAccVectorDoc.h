// A vector of the front-end: one library vector of one of nine types, shown
// by its view (YAccVectorView) as a graph, a list of elements or both. The
// operation dialogs fill the vector and call UpdateTitle. Never saved.
#pragma once
#include <memory>
#include <string>

#include "ImgVectors.h"
#include "YPlotVectors.h"
#include "shell/Document.h"

namespace lumarix::frontend {

class YAccApp;
class YAccVectorView;

// Type codes of the vector a document stands for.
enum VectorType : int {
  kVectorBW8 = 1,
  kVectorBW16,
  kVectorBW32,
  kVectorHistogram,
  kVectorC24,
  kVectorBW8Path,
  kVectorC24Path,
  kVectorPath,
  kVectorPeaks,
};

class YAccVectorDoc : public YAccDocument {
 public:
  // Made from the spec's name and vector type: joins the
  // vector list, counts one more created vector, records the declaration in
  // both scripts; the title is "name (0 elements)".
  YAccVectorDoc(YAccApp& app, const NewDocumentSpec& spec);
  // Leaves the vector list and tells the application it changed.
  ~YAccVectorDoc() override;

  int TypeCode() const { return m_Type; }
  const std::string& Name() const { return m_Name; }
  // Elements of the vector of the type code (0 for a code outside 1..9).
  unsigned ElementCount() const;

  // After a dialog changed the vector: "name (n elements)", the list's page
  // refilled and the graph redrawn. Nothing while the application closes.
  void UpdateTitle();
  // Column 3 of a grey path vector's list: "Freeman" or "Gray Level".
  void SetFreemanCodes(int freeman);

  YAccVectorView* View() const { return m_View.get(); }
  YAccVectorView& MakeView();

  YBW8Vector bw8{0, 1};
  YBW16Vector bw16{0, 1};
  YBW32Vector bw32{0, 1};
  YBW8HistogramVector histogram;
  YC24Vector c24{0};
  YBW8PathVector bw8Path;
  YC24PathVector c24Path;
  YPathVector path;
  YPeaksVector peaks;

 private:
  int m_Type = 0;
  std::string m_Name;
  std::unique_ptr<YAccVectorView> m_View;
};

// Creates a vector document from `spec` (name, vectorType), hands it to the
// application, makes its view, shows it (first update) and activates it
// (app.openDocs.lastVectorView).
YAccVectorDoc& NewVectorDocument(YAccApp& app, const NewDocumentSpec& spec);

}  // namespace lumarix::frontend
