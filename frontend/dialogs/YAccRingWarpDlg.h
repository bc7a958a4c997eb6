// The Ring Warp dialog: unrolls a ring or ring sector of a source image
// into a rectangular destination (one column per angle step, one row per
// radius step). The ring is placed by its six values (centre, radii,
// angles), typed, stepped or dragged in the source's views; Execute builds
// the two displacement maps and resamples the source through them.
#pragma once
#include <array>
#include <memory>

#include "YShape.h"
#include "dialogs/YAccSourceImageDlg.h"
#include "docs/YAccImgViewTools.h"
#include "shell/SmallControls.h"

namespace lumarix::frontend {

class YAccRingWarpDlg : public YAccSourceImageDlg, public RingWarpToolDialog {
 public:
  enum : ui::CtrlId {
    kCenterX = 1018,
    kCenterY = 1019,
    kMinRadius = 2197,
    kMaxRadius = 2198,
    kMinAngle = 2199,
    kMaxAngle = 2200,
    kSpinCenterX = 2204,
    kSpinCenterY = 2208,
    kSpinMinRadius = 2205,
    kSpinMaxRadius = 2209,
    kSpinMinAngle = 2206,
    kSpinMaxAngle = 2210,
    kReset = 2207,
    kFullCircle = 2213,
    kStandard = 2214,
    kEdges = 2215,
    kResize = 2212,
  };
  // The six values in their order: centre x, centre y, radii, angles.
  enum Value { kCx, kCy, kMinR, kMaxR, kMinA, kMaxA };

  explicit YAccRingWarpDlg(YAccApp& app);
  ~YAccRingWarpDlg() override;

  void Show() override;
  YShape* RingWorld() override;
  YWedgeShape* Ring() override { return &m_Ring; }
  void RingDragged() override { UpdateRingEdits(); }

  float Value(Value v) const { return m_Spins[v].GetValue(); }
  bool RingChanged() const { return m_RingChanged; }
  // The destination size the current ring unrolls to.
  void UnrolledSize(int& width, int& height) const;

  void ResetRing();
  void UpdateRingEdits();
  void ApplyRingEdits();
  void OnResize();

  void Execute() override;
  void UpdateImageLists() override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;

 protected:
  void OnInitDialog() override;
  void OnNotice(ui::Event& e) override;
  void OnCloseDialog() override;
  void OnSourceChanged(YAccImgDoc* former) override;
  void OnDestinationChanged(YAccImgDoc* former) override;
  void OnSourceFileLoaded() override;
  void RecomputePreview() override;
  const YAccImgDoc* ExcludedDocument(bool destination) const override {
    return destination ? m_Source.doc : m_Destination.doc;
  }

 private:
  void OnEdit(int value);
  void RingDisplay(YAccImgDoc* doc, int on);
  void UpdateEnabling();

  std::shared_ptr<YShape> m_World;  // kept until the ring has left it
  YWedgeShape m_Ring;
  std::array<YAccFloatSpin, 6> m_Spins;
  bool m_RingChanged = false, m_Writing = false, m_Attached = false;
  std::weak_ptr<ImageViewToolWindows> m_ViewTools;
  YAccImgDoc* m_DestBeforeNew = nullptr;
  int m_MapWidth = -1, m_MapHeight = -1;  // the maps the scripts computed last
};

}  // namespace lumarix::frontend
