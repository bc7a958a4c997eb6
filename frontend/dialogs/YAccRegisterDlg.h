// The Register dialog: two or three pivot points placed in a source image
// and their matches in a destination image (typed, or dragged in the image
// views) carry the source onto the destination. The destination's views
// preview the result while the points move; Execute fills the destination
// and records the call.
#pragma once
#include <memory>

#include "Orva.h"
#include "dialogs/YAccSourceImageDlg.h"
#include "docs/YAccImgViewTools.h"

namespace lumarix::frontend {

class YAccRegisterDlg : public YAccSourceImageDlg, public RegisterToolDialog {
 public:
  enum : ui::CtrlId {
    kDestThumb = 1301,
    kDestList = 2167,
    kDestNew = 1297,
    kDestOpen = 1298,
    kDestPrev = 1299,
    kDestNext = 1300,
    kSrcX0 = 1594,
    kSrcX1 = 1595,
    kSrcX2 = 1596,
    kSrcY0 = 1597,
    kSrcY1 = 1598,
    kSrcY2 = 1599,
    kDstX0 = 1600,
    kDstX1 = 1601,
    kDstX2 = 1602,
    kDstY0 = 1603,
    kDstY1 = 1604,
    kDstY2 = 1605,
    kTwoPivots = 1010,
    kThreePivots = 1011,
    kAllowScaling = 2183,
    kInterpolation = 1859,
    kResetPivots = 2182,
  };

  explicit YAccRegisterDlg(YAccApp& app);
  ~YAccRegisterDlg() override;

  // The six source (or destination) coordinates X0, Y0, X1, Y1, X2, Y2.
  float* Pivots(bool destination) override { return destination ? m_Dst : m_Src; }
  int PivotCount() override { return m_Mode == 1 ? 3 : 2; }
  YAccImgDoc* PivotSource() override { return m_Source.doc; }
  YAccImgDoc* PivotDestination() override { return m_Destination.doc; }
  void PivotsDragged() override;
  int InterpolationBits() const { return m_Bits; }
  // The preview of the destination's type.
  YGenericROI* PreviewImage(bool grey);

  void ResetPivots();
  void UpdatePreview();
  void UpdatePivotEdits();
  void ChooseDest(YAccImgDoc* doc);

  void Execute() override;
  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;

 protected:
  void OnInitDialog() override;
  void OnCloseDialog() override;
  void OnSourceChanged(YAccImgDoc* former) override;
  void RecomputePreview() override;
  const YAccImgDoc* ExcludedDocument(bool destination) const override {
    return destination ? m_Source.doc : m_Destination.doc;
  }
  void OnSourceFileLoaded() override { ResetPivots(); }
  void OnSlotChanged(ImageSlot& slot, YAccImgDoc* former, SlotChange how) override;
  YAccImgDoc* ExcludedFor(const ImageSlot&) override { return m_Source.doc; }
  bool AcceptChoice(ImageSlot& slot, YAccImgDoc* doc) override;

 private:
  void OnPivotEdit(ui::CtrlId id);
  void OnModeChanged();
  void DisplaysOn();

  float m_Src[6] = {0, 0, 0, 0, 0, 0};
  float m_Dst[6] = {0, 0, 0, 0, 0, 0};
  int m_Mode = 1;  // 0 two pivots, 1 three
  int m_Bits = 0;
  bool m_Writing = false;
  std::weak_ptr<ImageViewToolWindows> m_ViewTools;
  std::unique_ptr<YImageBW8> m_PreviewBW8;
  std::unique_ptr<YImageC24> m_PreviewC24;
  ImageSlot* m_DestSlot = nullptr;
};

}  // namespace lumarix::frontend
