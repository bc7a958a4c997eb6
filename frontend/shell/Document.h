// What every document of the front-end besides the two scripts has in common
// (image, vector, kernel, coded-image and BGA model documents): its kind, its
// title and modified flag, and the save question asked before it closes.
// The application owns every open document (YAccApp::AdoptDocument); each
// kind also keeps itself in the application's list of its kind, in creation
// order, from its construction to its destruction.
#pragma once
#include <string>

namespace lumarix::frontend {

class YAccApp;
class YAccKrnlDoc;

// What a new document is made from: the New dialogs' answers, passed to the
// document kinds' creation functions (NewImageDocument, NewVectorDocument,
// NewKernelDocument, NewCodedImageDocument).
struct NewDocumentSpec {
  std::string name;
  int width = 0, height = 0;
  int imageType = 0;  // 1 BW8, 2 C24, 3 either
  int vectorType = 0;
  int kernelCode = 18;
  int kernelWidth = 3, kernelHeight = 3;
  int predefinedKernel = 0;
  YAccKrnlDoc* copyFrom = nullptr;
  int copiedWidth = 0, copiedHeight = 0;
};

class YAccDocument {
 public:
  enum class Kind { Image, Vector, Kernel, CodedImage, BgaModel };

  YAccDocument(YAccApp& app, Kind kind) : m_App(app), m_Kind(kind) {}
  virtual ~YAccDocument() = default;
  YAccDocument(const YAccDocument&) = delete;
  YAccDocument& operator=(const YAccDocument&) = delete;

  Kind GetKind() const { return m_Kind; }
  YAccApp& App() const { return m_App; }
  const std::string& Title() const { return m_Title; }
  void SetTitle(std::string title) { m_Title = std::move(title); }
  bool IsModified() const { return m_Modified; }
  void SetModifiedFlag(bool modified) { m_Modified = modified; }

  // The question before the document closes; false keeps it open.
  virtual bool SaveModified() { return true; }
  // The list of image documents changed (a document that shows what one of
  // them holds lets go of a closed one).
  virtual void OnImageListChanged() {}
  // The Options dialog changed the application's settings.
  virtual void OnOptionsChanged() {}
  // Before a recorded operation line: the document records the placement of
  // each of its regions whose placement changed since the scripts last had
  // it (YAccApp::BeforeOperationLine).
  virtual void RecordChangedPlacements() {}

 private:
  YAccApp& m_App;
  Kind m_Kind;
  std::string m_Title;
  bool m_Modified = false;
};

}  // namespace lumarix::frontend
