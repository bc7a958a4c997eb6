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

 private:
  YAccApp& m_App;
  Kind m_Kind;
  std::string m_Title;
  bool m_Modified = false;
};

}  // namespace lumarix::frontend
