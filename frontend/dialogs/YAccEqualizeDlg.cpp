#include "dialogs/YAccEqualizeDlg.h"

#include "YImage.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

namespace {
ui::DialogTemplate MakeTemplate() {
  ui::DialogTemplate t{281, "Equalize", {0, 0, 400, 110}, {}};
  t.fontFace = "MS Sans Serif";
  auto& r = t.controls;
  r.push_back({0, ui::Kind::Group, "Source image ", {4, 4, 192, 76}});
  ops::AddSourceControls(r, 8, 14);
  r.push_back({0, ui::Kind::Group, "Destination image ", {200, 4, 192, 76}});
  ops::AddDestinationControls(r, 204, 14);
  // Kept for the template's layout: hidden, disabled and without effect.
  r.push_back({1345, ui::Kind::Check, "Same as source image", {204, 68, 100, 10},
               ui::kStyleHidden | ui::kStyleDisabled});
  ops::AddCommandControls(r, 8, 90, true, false);
  return t;
}
}  // namespace

YAccEqualizeDlg::YAccEqualizeDlg(YAccApp& app) : OperationDialog(app, MakeTemplate(), "Equalize") {
  OnClick(kIdInsert, [this] { m_Insert = !m_Insert; });
  OnClick(kIdExecute, [this] { Execute(); });
}

void YAccEqualizeDlg::OnInitDialog() {
  Ctrl(kIdInsert).SetCheck(1);
  m_Insert = 1;
}

void YAccEqualizeDlg::Execute() {
  YAccApp& app = App();
  if (!ops::CheckSelected(app, m_Source, ops::kSource1Missing)) return;
  if (!ops::CheckSelected(app, m_Destination, ops::kDestinationMissing)) return;
  auto* src = dynamic_cast<YROIBW8*>(m_Source.image);
  auto* dst = dynamic_cast<YROIBW8*>(m_Destination.image);
  if (!src || !dst) {
    ops::ShowError(app, ops::kInitCaption, "Source and destination image must be of same type !");
    return;
  }
  ops::ResizeLikeSource(app, m_Destination, m_Source.image);
  ops::TimedCall(app, "ImgEqualize", [&] { ImgEqualize(src, dst); });
  if (ops::ReportLibraryError(app, "Error while performing Equalize !")) return;
  if (m_Insert) {
    const Code s{ops::TitleOf(src)}, d{ops::TitleOf(dst)};
    ops::RecordLines(app, FormatRecorded("ImgEqualize(&%s,&%s)", {s, d}, ScriptLanguage::Cpp),
                     FormatRecorded("Equalize %s.Object, %s.Object", {s, d}, ScriptLanguage::VisualBasic));
  }
  ops::MarkChanged(app, m_Destination);
}

}  // namespace lumarix::frontend
