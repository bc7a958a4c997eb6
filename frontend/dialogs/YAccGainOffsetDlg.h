// The Gain / Offset dialog: each grey value v of a source becomes
// gain * v + offset in a destination, with the two parameters set by
// sliders or typed; while "Preview" is ticked the source document shows the
// result of the current parameters. Every execution is recorded.
#pragma once
#include <functional>
#include <memory>

#include "dialogs/ImageOperationSupport.h"

#include "Orva.h"

namespace lumarix::frontend {

class YAccGainOffsetDlg : public ops::OperationDialog {
 public:
  enum : int {
    kIdPreview = 2151, kIdGainSlider = 2152, kIdGain = 1594, kIdGainMin = 2157, kIdGainMax = 2158,
    kIdOffsetSlider = 2153, kIdOffset = 1595, kIdOffsetMin = 2159, kIdOffsetMax = 2160,
    kIdSameAsSource = 1345, kIdExecute = 1432, kIdPreviousFile = 2161, kIdNextFile = 2162,
  };

  explicit YAccGainOffsetDlg(YAccApp& app);
  ~YAccGainOffsetDlg() override;

  // The source document shows `preview` in place of its image (null: its own
  // image again); then its views are redrawn.
  std::function<void(YAccDocument*, YImageBW8* preview)> setPreview;
  std::function<void(YAccDocument*)> refreshViews;

  void SetSource(const ops::ImageChoice& choice);
  void SetDestination(const ops::ImageChoice& choice) { m_Destination = choice; }
  const ops::ImageChoice& Destination() const { return m_Destination; }
  YImageBW8& PreviewImage() { return *m_Preview; }

  void OnPreview();
  void UpdatePreview();
  void Execute();
  float Gain();
  float Offset();

 protected:
  void OnInitDialog() override;
  void OnCloseDialog() override;

 private:
  void OnSlider(int sliderId);
  void OnTyped(int editId);
  void OnSameAsSource();

  ops::ImageChoice m_Source, m_Destination;
  int m_SameAsSource = 0;
  bool m_Initialised = false;
  std::unique_ptr<YImageBW8> m_Preview;
};

}  // namespace lumarix::frontend
