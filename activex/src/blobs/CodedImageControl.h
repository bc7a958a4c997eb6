// The coded-image control: the blob library's coded image with segmentation
// parameters, building from image controls, cursors over the run and object
// lists kept by the control, object features, selection, sorting, feature
// statistics, convex hulls and drawing over an image control.
#pragma once
#include <memory>

#include "YObject.h"
#include "module/Control.h"
#include "module/DrawAttributes.h"

namespace lumarix::activex {

class CodedImageControl : public Control {
 public:
  CodedImageControl();
  YCodedImage& Embedded() { return coded_; }

 private:
  void BindParameters(Binder& b);
  void BindSegmentation(Binder& b);
  void BindRunCursors(Binder& b);
  void BindObjectCursors(Binder& b);
  void BindFeatures(Binder& b);
  void BindDrawing(Binder& b);

  // The run handles the object cursors reach go stale with the run list, so
  // every rebuild or clear of runs forgets all three cursors.
  void ForgetCursors() { run_ = object_ = objectRun_ = nullptr; }
  // The current object, or the text raised when there is none.
  YListItem* CurrentObject(const char* refusal) const;
  // Makes sure the library no longer reads a threshold image whose control
  // is gone (before every segmentation).
  void DropVanishedThresholdImages();

  YCodedImage coded_;
  DrawAttributes draw_;
  std::shared_ptr<Control*const> lowImage_, highImage_;
  YListItem* run_ = nullptr;
  YListItem* object_ = nullptr;
  YListItem* objectRun_ = nullptr;
};

}  // namespace lumarix::activex
