// Small helpers of the filter, morphology, arithmetic, equalize and
// gain/offset dialogs, beside the operation-dialog base and its image
// choices: the pixel type of a chosen image, clicks by the user, the half
// size rows, digit-only edits, and the base of the dialogs whose source and
// destination share one pixel type.
#pragma once
#include <functional>
#include <vector>

#include "Orva.h"
#include "Ui.h"
#include "dialogs/ArithmeticLogicTables.h"
#include "dialogs/OperationDialog.h"

namespace lumarix::frontend {

class YAccApp;

namespace ops {

arith::ImageType TypeOf(const YGenericROI* image);

// A click by the user on a button, box or radio button (ticking one in
// code is no click).
void OnUserClick(ui::Form& form, ui::CtrlId id, std::function<void()> fn);

// The "Half Width" and "Half Height" labels, edits and up-down controls (ids
// label, edit, spin for each), labels at `x`, edits at `x + editOffset`,
// rows from `y` `rowStep` apart.
struct HalfSizeIds {
  ui::CtrlId label, edit, spin;
};
void AddHalfSizeRows(std::vector<ui::ControlTemplate>& rows, HalfSizeIds width, HalfSizeIds height, int x, int y,
                     int editOffset, int rowStep);

// An edit taking digits and backspace only (other keys beep).
void DigitsOnly(ui::Control& edit);

}  // namespace ops

// The operation dialogs with one source and one destination of the same
// pixel type (convolution, morphology, equalize, gain/offset).
class SameTypeOperationDialog : public YAccOperationDialog {
 protected:
  using YAccOperationDialog::YAccOperationDialog;
  // Execute's first steps: both images chosen and of one pixel type, then
  // the destination sized like the source. False when refused (the message
  // was shown).
  bool PrepareSourceAndDestination();
};

}  // namespace lumarix::frontend
