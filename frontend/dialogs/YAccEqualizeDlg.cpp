/*
 * Equalizes a grey source image into a grey destination with one library call and records that
 * call in the scripts. The base class supplies the choosers and the preparation, so only the
 * template and Execute are defined here.
 */
#include "dialogs/YAccEqualizeDlg.h"

#include "YImage.h"
#include "dialogs/ImageOperationSupport.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

namespace {
ui::DialogTemplate EqualizeTemplate() {
  ui::DialogTemplate t{281, "Equalize", {0, 0, 170, 160}, {}};
  t.fontFace = "MS Sans Serif";
  t.controls = StandardOperationControls(kStandardSet, 6, 6, 158, 154);
  // Kept from the template: hidden, disabled and without effect.
  t.controls.push_back({opctl::kSameAsSource,
                        ui::Kind::Check,
                        "Same as source image",
                        {6, 110, 150, 10},
                        ui::kStyleHidden | ui::kStyleDisabled});
  return t;
}
}  // namespace

YAccEqualizeDlg::YAccEqualizeDlg(YAccApp& app)
    : SameTypeOperationDialog(app, EqualizeTemplate(), "Equalize", kGreyImages, kGreyImages) {}

void YAccEqualizeDlg::Execute() {
  if (!PrepareSourceAndDestination()) return;
  auto* src = dynamic_cast<YROIBW8*>(m_Source.image);
  auto* dst = dynamic_cast<YROIBW8*>(m_Destination.image);
  // A failed cast means an image is not BW8; the operation then ends without a message, before
  // timing starts or anything is recorded.
  if (!src || !dst) return;
  StartTiming();
  ImgEqualize(src, dst);
  StopTiming("ImgEqualize");
  // Checked before recording, so a failed call leaves no script line and refreshes nothing.
  if (LibraryFailed("Error while performing Equalize !")) return;
  Record(RecordedCall<"ImgEqualize(&%s,&%s)", "OrvaMain1.Equalize %s.Object, %s.Object">(Code{SourceName()},
                                                                                         Code{DestinationName()}));
  RefreshDocument(m_Source.doc);
  DrawThumbnail(false);
  RefreshDestination();
}

}  // namespace lumarix::frontend
