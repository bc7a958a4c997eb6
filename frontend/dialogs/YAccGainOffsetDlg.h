// The Gain / Offset dialog: each grey value v of a source becomes
// gain * v + offset in a destination, with the two parameters set by
// sliders or typed; while "Preview" is ticked the source document shows the
// result of the current parameters. Every execution is recorded.
#pragma once
#include <memory>

#include "dialogs/ImageOperationSupport.h"

#include "Orva.h"

namespace lumarix::frontend {

class YAccGainOffsetDlg : public SameTypeOperationDialog {
 public:
  enum : int {
    kIdPreview = 2151,
    kIdGainSlider = 2152,
    kIdGain = 1594,
    kIdGainMin = 2157,
    kIdGainMax = 2158,
    kIdOffsetSlider = 2153,
    kIdOffset = 1595,
    kIdOffsetMin = 2159,
    kIdOffsetMax = 2160,
    kIdSameAsSource = 1345,
    kIdExecute = 1432,
    kIdPreviousFile = 2161,
    kIdNextFile = 2162,
  };

  explicit YAccGainOffsetDlg(YAccApp& app);
  ~YAccGainOffsetDlg() override;

  YImageBW8& PreviewImage() { return *m_Preview; }

  void OnPreview();
  void UpdatePreview();
  void Execute() override;
  float Gain();
  float Offset();

 protected:
  void OnInitDialog() override;
  void OnCloseDialog() override;
  void OnSourceChanged(YAccImgDoc* former) override;
  void RedrawThumbnails(const YAccImgDoc* modified) override;

 private:
  void OnSlider(int sliderId);
  void OnTyped(int editId);

  bool m_Initialised = false;
  std::unique_ptr<YImageBW8> m_Preview;
};

}  // namespace lumarix::frontend
