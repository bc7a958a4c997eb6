// The Equalize dialog: histogram equalisation of a grey source image or ROI
// into a grey destination, recorded in both scripts.
#pragma once
#include "dialogs/ImageOperationSupport.h"

namespace lumarix::frontend {

class YAccEqualizeDlg : public ops::OperationDialog {
 public:
  enum : int { kIdSameAsSource = 1345, kIdInsert = 1337, kIdExecute = 1432 };

  explicit YAccEqualizeDlg(YAccApp& app);

  void SetSource(const ops::ImageChoice& choice) { m_Source = choice; }
  void SetDestination(const ops::ImageChoice& choice) { m_Destination = choice; }
  void Execute();

 protected:
  void OnInitDialog() override;

 private:
  ops::ImageChoice m_Source, m_Destination;
  int m_Insert = 1;
};

}  // namespace lumarix::frontend
