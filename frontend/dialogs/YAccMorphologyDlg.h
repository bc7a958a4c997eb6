// The Morphology dialog: erosion, dilation, opening, closing, the two
// top-hats and the morphological gradient with a square, rectangular or disk
// element, or the 3x3 median, from a source into a destination of the same
// pixel type, recorded in both scripts.
#pragma once
#include "dialogs/ImageOperationSupport.h"
#include "dialogs/OperationDialog.h"

namespace lumarix::frontend {

class YAccMorphologyDlg : public SameTypeOperationDialog {
 public:
  enum : int {
    kIdErode = 1458,
    kIdDilate = 1459,
    kIdOpen = 1455,
    kIdClose = 1456,
    kIdWhiteTopHat = 1460,
    kIdBlackTopHat = 1461,
    kIdGradient = 1108,
    kIdMedian = 1457,
    kIdSquare = 1010,
    kIdRectangle = 1011,
    kIdCircle = 1012,
    kIdHalfWidth = 1462,
    kIdHalfWidthSpin = 1463,
    kIdHalfWidthLabel = 2175,
    kIdHalfHeight = 1464,
    kIdHalfHeightSpin = 1465,
    kIdHalfHeightLabel = 2062,
    kIdPreviousFile = 2161,
    kIdNextFile = 2162,
    kIdSameAsSource = 1345,
    kIdInsert = 1337,
    kIdExecute = 1432,
  };
  // Half sizes are kept within the up-down range.
  static constexpr int kMaxHalfSize = 32767;

  explicit YAccMorphologyDlg(YAccApp& app);

  void UpdateShapeControls();
  void UpdateDestinationControls();
  // The file-list buttons follow the source document's list.
  void UpdateFileButtons();
  int SavedHalfWidth() const { return m_SavedHalfWidth; }

 protected:
  void OnInitDialog() override;
  void Execute() override;
  void OnSourceChanged(YAccImgDoc* former) override;

 private:
  void OnOperation(int id);
  void OnShape(int id);
  int ReadHalf(int editId);

  int m_SquareElement = 1;
  int m_ShapeCode = 3;
  int m_SavedHalfWidth = 1, m_SavedHalfHeight = 1;
};

}  // namespace lumarix::frontend
