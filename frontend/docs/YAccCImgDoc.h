// The coded image of a blob tool as a document: a report list of the
// selected objects and their computed features (YAccCImgView), optionally
// headed by the tool's statistics. The document ties the coded image to the
// image document of its source image, which draws the objects. Never saved.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "YObject.h"
#include "shell/Document.h"

namespace lumarix::frontend {

class YAccApp;
class YAccImgDoc;
class YAccCImgView;

// The statistics a blob tool's analysis page holds, per feature code.
struct BlobToolStatistics {
  struct Feature {
    float average = 0, deviation = 0, minimum = 0, maximum = 0;
    bool averageValid = false, deviationValid = false, minimumValid = false, maximumValid = false;
  };
  bool exist = false;
  bool average = false, deviation = false, range = false;  // the page's three boxes
  std::array<Feature, 49> features{};
};

// What coded-image documents need of the image documents and the blob
// tools; the shell installs one in YAccApp::links.codedImages.
class CodedImageLinks {
 public:
  virtual ~CodedImageLinks() = default;
  // The open image document whose grey or colour image is `image`.
  virtual YAccImgDoc* FindImageDocOfImage(const YGenericROI* image) = 0;
  virtual std::string FileName(YAccImgDoc& doc) = 0;
  virtual std::string ImageName(YAccImgDoc& doc) = 0;
  virtual void AttachCodedImage(YAccImgDoc& doc, YCodedImage* coded, YAccCImgView* view) = 0;
  virtual void DetachCodedImage(YAccImgDoc& doc) = 0;
  virtual void SetDrawObjects(YAccImgDoc& doc) = 0;
  virtual void SetObjectsDisplay(YAccImgDoc& doc, int on) = 0;
  virtual void RefreshViews(YAccImgDoc& doc) = 0;
  // The blob tool of that index in the application's table.
  virtual BlobToolStatistics ToolStatistics(int toolIndex) = 0;
  virtual YAccImgDoc* ToolSourceDocument(int toolIndex) = 0;
  // Whether the document's grey or colour image is `image`.
  virtual bool HoldsImage(YAccImgDoc& doc, const YGenericROI* image) = 0;
};

// The links over the application's open image documents. The blob tools'
// part (statistics, source document of a tool) answers "none" until the
// blob tool windows override it.
class ImageDocumentLinks : public CodedImageLinks {
 public:
  explicit ImageDocumentLinks(YAccApp& app) : m_App(app) {}
  YAccImgDoc* FindImageDocOfImage(const YGenericROI* image) override;
  std::string FileName(YAccImgDoc& doc) override;
  std::string ImageName(YAccImgDoc& doc) override;
  void AttachCodedImage(YAccImgDoc& doc, YCodedImage* coded, YAccCImgView* view) override;
  void DetachCodedImage(YAccImgDoc& doc) override;
  void SetDrawObjects(YAccImgDoc& doc) override;
  void SetObjectsDisplay(YAccImgDoc& doc, int on) override;
  void RefreshViews(YAccImgDoc& doc) override;
  BlobToolStatistics ToolStatistics(int toolIndex) override;
  YAccImgDoc* ToolSourceDocument(int toolIndex) override;
  bool HoldsImage(YAccImgDoc& doc, const YGenericROI* image) override;

 private:
  YAccApp& m_App;
};

class YAccCImgDoc : public YAccDocument {
 public:
  // Named `name` (the blob tool's); joins the coded-image list and counts
  // one more created coded image. The title is the name.
  YAccCImgDoc(YAccApp& app, std::string name);
  // Makes the source document forget the coded image (unless the
  // application is closing), leaves the list, deletes the coded image.
  ~YAccCImgDoc() override;

  // Closing never asks to save.
  bool SaveModified() override;
  // The view lets go of a source image document that was closed.
  void OnImageListChanged() override;

  const std::string& Name() const { return m_Name; }
  YCodedImage* CodedImage() const { return m_Coded.get(); }
  // Takes the coded image (the blob tool fills it before SetObjectTool).
  void SetCodedImage(std::unique_ptr<YCodedImage> coded) { m_Coded = std::move(coded); }
  YAccImgDoc* SourceDocument() const { return m_Source; }
  void ForgetSource() { m_Source = nullptr; }
  void SetSourceDocument(YAccImgDoc* doc) { m_Source = doc; }
  short ToolIndex() const { return m_ToolIndex; }

  // After the blob tool filled the coded image: the list is rebuilt and the
  // coded image attached to the image document of its source.
  void SetObjectTool(short toolIndex);

  YAccCImgView* View() const { return m_View.get(); }
  YAccCImgView& MakeView();

 private:
  std::unique_ptr<YCodedImage> m_Coded;
  std::string m_Name;
  YAccImgDoc* m_Source = nullptr;
  short m_ToolIndex = 0;
  std::unique_ptr<YAccCImgView> m_View;
};

// Creates a coded-image document named `name`, hands it to the application,
// makes its view (list creation) and activates it. The caller gives it its
// coded image and calls SetObjectTool.
YAccCImgDoc& NewCodedImageDocument(YAccApp& app, const std::string& name);

}  // namespace lumarix::frontend
