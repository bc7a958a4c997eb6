/*
 * Keeps two slider and edit pairs in step and runs ImgGainOffset with their values, either into a
 * preview image shown by the source document or into the chosen destination. Sliders count in
 * thousandths, while the edits hold the text that both runs read. Moving a slider or typing ends
 * in UpdatePreview; OnPreview first attaches the preview image to the document or takes it off
 * again. That attachment has to follow the source, so it is undone for a former source and when
 * the dialog closes.
 */
#include "dialogs/YAccGainOffsetDlg.h"

#include <algorithm>
#include <cstdio>

#include "YImage.h"
#include "dialogs/ImageOperationSupport.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

namespace {

ui::DialogTemplate GainOffsetTemplate() {
  ui::DialogTemplate t{463, "Gain / Offset", {0, 0, 330, 170}, {}};
  t.fontFace = "MS Sans Serif";
  auto& r = t.controls;
  // This assignment replaces the whole control list, so the dialog's own controls have to be
  // appended after it.
  r = StandardOperationControls(kWithSource | kWithDestination | kWithSameAsSource | kWithExecute, 6, 6, 150, 164);
  // Previous and next file of the source's folder, beside Preview.
  r.push_back({2161, ui::Kind::Button, "", {70, 128, 20, 14}, ui::kStyleBitmap});
  r.push_back({2162, ui::Kind::Button, "", {91, 128, 20, 14}, ui::kStyleBitmap});
  r.push_back({2151, ui::Kind::Check, "Preview", {6, 130, 60, 10}});
  r.push_back({0, ui::Kind::Group, "Gain", {164, 4, 160, 56}});
  r.push_back({2152, ui::Kind::Slider, "", {170, 16, 148, 16}, ui::kStyleAutoTicks});
  r.push_back({2157, ui::Kind::Static, "", {170, 34, 20, 10}});
  r.push_back({2158, ui::Kind::Static, "", {298, 34, 20, 10}, ui::kStyleRight});
  r.push_back({1594, ui::Kind::Edit, "", {220, 44, 50, 12}, ui::kStyleRight});
  r.push_back({0, ui::Kind::Group, "Offset", {164, 64, 160, 56}});
  r.push_back({2153, ui::Kind::Slider, "", {170, 76, 148, 16}, ui::kStyleAutoTicks});
  r.push_back({2159, ui::Kind::Static, "", {170, 94, 20, 10}});
  r.push_back({2160, ui::Kind::Static, "", {298, 94, 20, 10}, ui::kStyleRight});
  r.push_back({1595, ui::Kind::Edit, "", {220, 104, 50, 12}, ui::kStyleRight});
  return t;
}

// The decimals each edit shows.
int Decimals(int editId) { return editId == YAccGainOffsetDlg::kIdGain ? 3 : 1; }
int SliderOf(int editId) {
  return editId == YAccGainOffsetDlg::kIdGain ? YAccGainOffsetDlg::kIdGainSlider : YAccGainOffsetDlg::kIdOffsetSlider;
}

}  // namespace

// The 512 by 512 size is only a start value: OnPreview resizes the image to the source before a
// document gets it.
YAccGainOffsetDlg::YAccGainOffsetDlg(YAccApp& app)
    : SameTypeOperationDialog(app, GainOffsetTemplate(), "Gain / Offset", kGreyImages, kGreyImages),
      m_Preview(std::make_unique<YImageBW8>(512, 512)) {
  ops::OnUserClick(*this, kIdPreview, [this] { OnPreview(); });
  for (int slider : {int(kIdGainSlider), int(kIdOffsetSlider)})
    On(slider, ui::Notice::Changed, [this, slider](ui::Event& e) {
      // OnTyped moves the slider from code; reacting to user moves only keeps that from rewriting
      // the text being typed.
      if (e.origin == ui::Origin::User) OnSlider(slider);
    });
  for (int edit : {int(kIdGain), int(kIdOffset)})
    On(edit, ui::Notice::Changed, [this, edit](ui::Event&) { OnTyped(edit); });
}

YAccGainOffsetDlg::~YAccGainOffsetDlg() = default;

void YAccGainOffsetDlg::OnInitDialog() {
  YAccOperationDialog::OnInitDialog();
  SetDefaultId(kIdExecute);
  m_SameAsSource = 0;
  ui::Control& gain = Ctrl(kIdGainSlider);
  // Positions are thousandths, so gain runs from 0 to 3 with a tick every 0.5, and offset from
  // -255 to 255 with a tick every 64. OnSlider, OnTyped and ReadValue all rely on this factor of
  // 1000.
  gain.SetRange(0, 3000);
  gain.SetTicFreq(500);
  ui::Control& offset = Ctrl(kIdOffsetSlider);
  offset.SetRange(-255000, 255000);
  offset.SetTicFreq(64000);
  Ctrl(kIdGain).SetText("1.000");
  Ctrl(kIdOffset).SetText("0.0");
  Ctrl(kIdGainMin).SetInt(gain.RangeMin() / 1000);
  Ctrl(kIdGainMax).SetInt(gain.RangeMax() / 1000);
  Ctrl(kIdOffsetMin).SetInt(offset.RangeMin() / 1000);
  Ctrl(kIdOffsetMax).SetInt(offset.RangeMax() / 1000);
  Ctrl(kIdPreview).SetCheck(1);
  // Set last: until then OnSourceChanged starts no preview, because the ranges and texts it would
  // use are not in place.
  m_Initialised = true;
}

namespace {
// The text read with "%f"; a text that does not read as a number stands for
// the value its slider shows.
float ReadValue(ui::Control& edit, ui::Control& slider) {
  float value = 0;
  if (std::sscanf(edit.Text().c_str(), "%f", &value) == 1) return value;
  return static_cast<float>(slider.Pos() * 0.001);
}
}  // namespace

float YAccGainOffsetDlg::Gain() { return ReadValue(Ctrl(kIdGain), Ctrl(kIdGainSlider)); }
float YAccGainOffsetDlg::Offset() { return ReadValue(Ctrl(kIdOffset), Ctrl(kIdOffsetSlider)); }

// The edit is the value that counts, so its rounding applies: an offset position of 12345 is shown
// as 12.3, and Offset() then returns 12.3, not 12.345.
void YAccGainOffsetDlg::OnSlider(int sliderId) {
  const int edit = sliderId == kIdGainSlider ? kIdGain : kIdOffset;
  Ctrl(edit).SetFloat(Ctrl(sliderId).Pos() * 0.001, Decimals(edit));
  UpdatePreview();
}

// A typed gain of 5 is clamped to 3, the slider goes to 3000 and the edit is rewritten as 3.000. A
// value in range, such as 1.5, moves the slider to 1500 and leaves the text alone, so typing is
// not disturbed. Half-typed text such as "-" reads as the slider's own value.
void YAccGainOffsetDlg::OnTyped(int editId) {
  ui::Control& slider = Ctrl(SliderOf(editId));
  const float typed = ReadValue(Ctrl(editId), slider);
  const float low = static_cast<float>(slider.RangeMin() / 1000), high = static_cast<float>(slider.RangeMax() / 1000);
  const float value = std::clamp(typed, low, high);
  slider.SetPos(static_cast<int>(value * 1000.0f));
  if (value != typed) Ctrl(editId).SetFloat(slider.Pos() * 0.001, Decimals(editId));
  UpdatePreview();
}

void YAccGainOffsetDlg::OnPreview() {
  if (m_Source.Chosen()) {
    if (Ctrl(kIdPreview).Check()) {
      // The image gets its size before the document receives it, and its pixels only afterwards,
      // in UpdatePreview below.
      m_Preview->SetSize(m_Source.image->GetWidth(), m_Source.image->GetHeight());
      m_Source.doc->SetPreviewBW8(1, m_Preview.get());
    } else {
      m_Source.doc->SetPreviewBW8(0, nullptr);
    }
  }
  UpdatePreview();
}

void YAccGainOffsetDlg::UpdatePreview() {
  if (!m_Source.Chosen()) return;
  if (Ctrl(kIdPreview).Check()) {
    // A source that is not a grey ROI fails the cast; nothing is computed, but its document is
    // still refreshed.
    if (auto* src = dynamic_cast<YROIBW8*>(m_Source.image)) {
      // The preview leaves the library's error code as the last operation left it.
      const Y_ERRORS kept = YGetError();
      ImgGainOffset(src, m_Preview.get(), Gain(), Offset());
      YSetError(kept);
    }
  }
  RefreshDocument(m_Source.doc);
}

void YAccGainOffsetDlg::OnSourceChanged(YAccImgDoc* former) {
  // The former document would otherwise go on showing a preview that now belongs to another
  // source.
  if (former && former != m_Source.doc) {
    former->SetPreviewBW8(0, nullptr);
    RefreshDocument(former);
  }
  if (m_Initialised) OnPreview();
}

void YAccGainOffsetDlg::RedrawThumbnails(const YAccImgDoc* modified) {
  // The preview is off while the base class redraws; OnPreview puts it back if the box is still
  // ticked.
  if (m_Source.doc) m_Source.doc->SetPreviewBW8(0, nullptr);
  YAccOperationDialog::RedrawThumbnails(modified);
  OnPreview();
}

void YAccGainOffsetDlg::Execute() {
  if (!PrepareSourceAndDestination()) return;
  auto* src = dynamic_cast<YROIBW8*>(m_Source.image);
  auto* dst = dynamic_cast<YROIBW8*>(m_Destination.image);
  if (!src || !dst) return;
  // Read once, so that the call and the recorded line get the same two numbers.
  const float gain = Gain(), offset = Offset();
  StartTiming();
  ImgGainOffset(src, dst, gain, offset);
  StopTiming("ImgGainOffset");
  if (LibraryFailed("Error while performing ImgGainOffset !")) return;
  RefreshDestination();
  // Recorded whatever the dialog shows: it has no box for it.
  App().Record(
      RecordedCall<"ImgGainOffset(&%s, &%s, %.3f, %.1f)", "OrvaMain1.GainOffset %s.Object, %s.Object, %.3f, %.1f">(
          Code{SourceName()}, Code{DestinationName()}, static_cast<double>(gain), static_cast<double>(offset)));
  App().SetWorkspaceModified(1);
  // The source now holds the result, and a preview would apply the parameters a second time: with
  // gain 2, a pixel of 50 has become 100 and would be shown as 200.
  if (m_SameAsSource) {
    Ctrl(kIdPreview).SetCheck(0);
    OnPreview();
  }
}

void YAccGainOffsetDlg::OnCloseDialog() {
  // Unticking first makes OnPreview take the document off m_Preview, which this dialog owns and
  // destroys.
  Ctrl(kIdPreview).SetCheck(0);
  OnPreview();
}

}  // namespace lumarix::frontend
