// A convolution kernel of the front-end: one YKernel, never saved, edited in
// its form view (YAccKrnlView). Creating one records the kernel's
// declaration and initialisation in both scripts; each applied edit records
// the matching calls.
#pragma once
#include <memory>
#include <string>

#include "YKernel.h"
#include "shell/Document.h"

namespace lumarix::frontend {

class YAccApp;
class YAccKrnlView;

class YAccKrnlDoc : public YAccDocument {
 public:
  // Made from the spec's kernel parameters (name, creation code, width and
  // height, source kernel document and its size): sizes and
  // fills the kernel, joins the application's kernel list, counts one more
  // created kernel and records the creation lines. The title is the name.
  YAccKrnlDoc(YAccApp& app, const NewDocumentSpec& spec);
  // Leaves the kernel list and tells the application the list changed.
  ~YAccKrnlDoc() override;

  YKernel& Kernel() { return m_Kernel; }
  const std::string& Name() const { return m_Name; }
  int CreationCode() const { return m_CreationCode; }
  // Set from the view's Symmetric box by each Apply; the convolution dialog
  // reads it to choose the symmetric convolution.
  int symmetric = 0;

  // The document's only view (made by NewKernelDocument; null before).
  YAccKrnlView* View() const { return m_View.get(); }
  YAccKrnlView& MakeView();

 private:
  void Fill(const NewDocumentSpec& spec, YAccKrnlDoc* source);
  void RecordCreation();

  YKernel m_Kernel;
  std::string m_Name;
  int m_CreationCode = 0;
  std::unique_ptr<YAccKrnlView> m_View;
};

// The coefficient a predefined table gives at column x, row y for a kernel
// code; for a code without a table (0, 29, 30) the source document's
// coefficient when there is one, else 0. A table is never read outside its
// own size: cells beyond it give 0.
float PredefinedKernelCoefficient(int code, int x, int y, YAccKrnlDoc* source);

// Creates a kernel document from `spec` (name, kernelCode,
// kernelWidth/kernelHeight, copyFrom with copiedWidth/copiedHeight), hands
// it to the application, makes its view, shows it (first update and first
// paint) and activates it (app.openDocs.lastKernelView). A source document that is
// no longer open counts as none.
YAccKrnlDoc& NewKernelDocument(YAccApp& app, const NewDocumentSpec& spec);

}  // namespace lumarix::frontend
