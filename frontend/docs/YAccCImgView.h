// The coded-image document's view: a report list (one grid control) with a
// row per selected object and a column per computed feature.
#pragma once
#include <string>
#include <vector>

#include "Ui.h"
#include "docs/ChildGeometry.h"

namespace lumarix::frontend {

class YAccCImgDoc;
class YAccImgDoc;

enum : int { kCImgListId = 1 };

// The header of a feature code's column ("" for codes without a column).
const char* CodedImageFeatureHeader(int code);
// Features read as integers (1, 3, 4, 15 to 18); the others are floats.
bool IsIntegerFeature(int code);

class YAccCImgView {
 public:
  explicit YAccCImgView(YAccCImgDoc& doc);
  YAccCImgView(const YAccCImgView&) = delete;
  YAccCImgView& operator=(const YAccCImgView&) = delete;

  ui::Form& Form() { return m_Form; }
  ui::Control& List() { return m_Form[kCImgListId]; }
  ChildGeometry& Geometry() { return m_Geometry; }
  // Feature code of each list column (0 for Num, Class and Nb Runs).
  const std::vector<int>& ColumnMap() const { return m_ColumnMap; }
  int SortDescending() const { return m_SortDescending; }

  // The list's creation: three fixed columns, the frame sized for them.
  void OnCreate();
  void SetRebuild() { m_Rebuild = 1; }
  // Rebuilds rows and columns while the rebuild flag is set; clears it.
  void Rebuild();
  void OnActivate();
  // The list's window: shown and made the active one, or hidden (the blob
  // tool's "View Object List").
  void ShowFrame(bool on);
  bool IsFrameShown() const { return m_Form.IsShown(); }
  // The refresh of the image lists: a source image no longer open empties
  // the coded image and the list.
  void DropLostSource();
  YAccImgDoc* FindSourceImageDoc();
  void FitFrame();

 private:
  void OnColumnClick(int column);
  void RefreshSource();

  YAccCImgDoc& m_Doc;
  ui::Form m_Form;
  int m_Rebuild = 0;
  int m_SortDescending = 0;
  std::vector<int> m_ColumnMap;
  ChildGeometry m_Geometry;
};

}  // namespace lumarix::frontend
