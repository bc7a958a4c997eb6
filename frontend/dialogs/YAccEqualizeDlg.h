// The Equalize dialog: histogram equalisation of a grey source image or ROI
// into a grey destination, recorded in both scripts.
#pragma once
#include "dialogs/ImageOperationSupport.h"

namespace lumarix::frontend {

class YAccEqualizeDlg : public SameTypeOperationDialog {
 public:
  explicit YAccEqualizeDlg(YAccApp& app);

 protected:
  void Execute() override;
};

}  // namespace lumarix::frontend
