/*
 * Supplies what the image operation dialogs share: telling grey from colour images, building and
 * wiring their controls, and the check that precedes an operation. That check classifies source
 * and destination with the same type test and resizes the destination only once the two agree, so
 * a refused operation leaves its size alone.
 */
#include "dialogs/ImageOperationSupport.h"

#include "dialogs/DialogHelpers.h"
#include "shell/SmallControls.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend::ops {

// The cast only lets the dynamic casts accept a const image; nothing is written. Null, or a type
// other than these two, gives None.
arith::ImageType TypeOf(const YGenericROI* image) {
  auto* roi = const_cast<YGenericROI*>(image);
  if (dynamic_cast<YROIBW8*>(roi)) return arith::ImageType::Gray;
  if (dynamic_cast<YROIC24*>(roi)) return arith::ImageType::Color;
  return arith::ImageType::None;
}

void OnUserClick(ui::Form& form, ui::CtrlId id, std::function<void()> fn) {
  form.On(id, ui::Notice::Clicked, [fn = std::move(fn)](ui::Event& e) {
    if (e.origin == ui::Origin::User) fn();
  });
}

void AddHalfSizeRows(std::vector<ui::ControlTemplate>& rows, HalfSizeIds width, HalfSizeIds height, int x, int y,
                     int editOffset, int rowStep) {
  const HalfSizeIds ids[2] = {width, height};
  const char* labels[2] = {"Half Width", "Half Height"};
  for (int i = 0; i < 2; ++i) {
    const int top = y + i * rowStep;
    rows.push_back({ids[i].label, ui::Kind::Static, labels[i], {x, top + 2, 50, 10}});
    rows.push_back({ids[i].edit, ui::Kind::Edit, "", {x + editOffset, top, 40, 12}});
    rows.push_back({ids[i].spin,
                    ui::Kind::Spin,
                    "",
                    {x + editOffset + 40, top, 10, 12},
                    ui::kStyleSetBuddyInt | ui::kStyleNoThousands,
                    ids[i].edit});
  }
}

void DigitsOnly(ui::Control& edit) {
  edit.SetCharFilter([](ui::Control&, char32_t c) {
    // The range test must come before the narrowing cast: U+0131 cut to a char would be 0x31, the
    // digit 1.
    if (c > 0x7F || UIntEditKey(static_cast<char>(c)) == KeyVerdict::Beep) {
      ErrorBeep();
      return false;
    }
    return true;
  });
}

}  // namespace lumarix::frontend::ops

namespace lumarix::frontend {

bool SameTypeOperationDialog::PrepareSourceAndDestination() {
  if (!CheckSource() || !CheckDestination()) return false;
  const arith::ImageType type = ops::TypeOf(m_Source.image);
  // Two unrecognised images would compare equal, so None is refused separately.
  if (type == arith::ImageType::None || type != ops::TypeOf(m_Destination.image)) {
    ErrorBox("Error while initializing operation !", "Source and destination image must be of same type !");
    return false;
  }
  MatchDestinationSize();
  return true;
}

}  // namespace lumarix::frontend
