// The Scale and Rotate dialog: maps a source image or ROI onto a
// destination of the same pixel type, carrying the source pivot onto the
// destination pivot, scaled and rotated. The seven values are typed or set
// by dragging in the image views in one of six modes; every change is
// previewed into a private image the destination document shows.
#pragma once
#include <array>
#include <memory>

#include "YImage.h"
#include "dialogs/OperationDialog.h"

namespace lumarix::frontend {

class YAccScaleRotateDlg : public YAccOperationDialog {
 public:
  enum : ui::CtrlId {
    kIdMoveSource = 1849,
    kIdMoveDestination = 1850,
    kIdSamePivot = 1851,
    kIdScaleRotate = 1852,
    kIdRotate = 1853,
    kIdScale = 1855,
    kIdScaleAnisotropic = 1857,
    kIdBits = 1859,
    kIdSrcX = 1594,
    kIdSrcY = 1596,
    kIdDstX = 1597,
    kIdDstY = 1598,
    kIdScaleX = 1599,
    kIdScaleY = 1600,
    kIdAngle = 1601,
    kIdAngleLabel = 1922,
    kIdReset = 1860,
  };
  // The transform's seven values, in the library's order.
  enum Value { kSrcX, kSrcY, kDstX, kDstY, kScaleX, kScaleY, kAngle };
  using Values = std::array<float, 7>;

  explicit YAccScaleRotateDlg(YAccApp& app);
  ~YAccScaleRotateDlg() override;

  const Values& Transform() const { return m_V; }
  int DragMode() const { return m_Mode; }
  int InterpolationBits() const { return m_Bits; }
  YImageBW8* PreviewBW8() const { return m_PreviewBW8.get(); }
  YImageC24* PreviewC24() const { return m_PreviewC24.get(); }

  // Pivots at the centres of the two images, scales 1, angle 0.
  void ResetValues();
  void ShowValues();
  void UpdatePreview();
  void SetDragMode(int mode);
  // The image views' drags: the press point, then each position reached
  // (integer image pixels).
  void SaveDragOrigin();
  void DragTo(int x0, int y0, int x1, int y1);
  void UpdateAngleUnitLabel() override;

 protected:
  void OnInitDialog() override;
  void Execute() override;
  void AddToolTips() override;
  void OnSourceChanged(YAccImgDoc* former) override;
  void OnDestinationChanged(YAccImgDoc* former) override;
  void OnCloseDialog() override;
  void UpdateImageLists() override;

 private:
  YGenericROI* Preview() const;
  void ShowPreviewOn(YAccImgDoc* doc, int on);
  void OnTyped(ui::CtrlId edit);
  void RunTransform(YGenericROI* destination);

  Values m_V{0, 0, 0, 0, 1, 1, 0};
  Values m_Origin{0, 0, 0, 0, 1, 1, 0};
  int m_Mode = 2;
  int m_Bits = 0;
  int m_Echo = 0;
  std::unique_ptr<YImageBW8> m_PreviewBW8;
  std::unique_ptr<YImageC24> m_PreviewC24;
};

}  // namespace lumarix::frontend
