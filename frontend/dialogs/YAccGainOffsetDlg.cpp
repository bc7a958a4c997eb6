#include "dialogs/YAccGainOffsetDlg.h"

#include <algorithm>
#include <cstdio>

#include "YImage.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

namespace {

ui::DialogTemplate MakeTemplate() {
  ui::DialogTemplate t{463, "Gain / Offset", {0, 0, 400, 200}, {}};
  t.fontFace = "MS Sans Serif";
  auto& r = t.controls;
  r.push_back({0, ui::Kind::Group, "Source Image", {4, 4, 192, 80}});
  ops::AddSourceControls(r, 8, 14);
  r.push_back({2161, ui::Kind::Button, "", {80, 50, 20, 14}, ui::kStyleBitmap});
  r.push_back({2162, ui::Kind::Button, "", {102, 50, 20, 14}, ui::kStyleBitmap});
  r.push_back({2151, ui::Kind::Check, "Preview", {8, 68, 60, 10}});
  r.push_back({0, ui::Kind::Group, "Destination Image", {200, 4, 192, 80}});
  ops::AddDestinationControls(r, 204, 14);
  r.push_back({1345, ui::Kind::Check, "Same as source image", {204, 68, 100, 10}});
  r.push_back({0, ui::Kind::Group, "Gain", {4, 88, 388, 40}});
  r.push_back({2157, ui::Kind::Static, "", {8, 110, 14, 10}, ui::kStyleRight});
  r.push_back({2152, ui::Kind::Slider, "", {24, 98, 260, 20}, ui::kStyleAutoTicks});
  r.push_back({2158, ui::Kind::Static, "", {286, 110, 14, 10}});
  r.push_back({1594, ui::Kind::Edit, "", {320, 100, 50, 12}, ui::kStyleRight});
  r.push_back({0, ui::Kind::Group, "Offset", {4, 132, 388, 40}});
  r.push_back({2159, ui::Kind::Static, "", {4, 154, 18, 10}, ui::kStyleRight});
  r.push_back({2153, ui::Kind::Slider, "", {24, 142, 260, 20}, ui::kStyleAutoTicks});
  r.push_back({2160, ui::Kind::Static, "", {286, 154, 18, 10}});
  r.push_back({1595, ui::Kind::Edit, "", {320, 144, 50, 12}, ui::kStyleRight});
  ops::AddCommandControls(r, 8, 180, false, true);
  return t;
}

// The decimals each edit shows.
int Decimals(int editId) { return editId == YAccGainOffsetDlg::kIdGain ? 3 : 1; }
int SliderOf(int editId) {
  return editId == YAccGainOffsetDlg::kIdGain ? YAccGainOffsetDlg::kIdGainSlider : YAccGainOffsetDlg::kIdOffsetSlider;
}

}  // namespace

YAccGainOffsetDlg::YAccGainOffsetDlg(YAccApp& app)
    : OperationDialog(app, MakeTemplate(), "Gain / Offset"), m_Preview(std::make_unique<YImageBW8>(512, 512)) {
  OnClick(kIdPreview, [this] { OnPreview(); });
  OnClick(kIdSameAsSource, [this] { OnSameAsSource(); });
  OnClick(kIdExecute, [this] { Execute(); });
  for (int slider : {int(kIdGainSlider), int(kIdOffsetSlider)})
    On(slider, ui::Notice::Changed, [this, slider](ui::Event& e) {
      if (e.origin == ui::Origin::User) OnSlider(slider);
    });
  for (int edit : {int(kIdGain), int(kIdOffset)})
    On(edit, ui::Notice::Changed, [this, edit](ui::Event&) { OnTyped(edit); });
}

YAccGainOffsetDlg::~YAccGainOffsetDlg() = default;

void YAccGainOffsetDlg::OnInitDialog() {
  m_SameAsSource = 0;
  ui::Control& gain = Ctrl(kIdGainSlider);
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

void YAccGainOffsetDlg::OnSlider(int sliderId) {
  const int edit = sliderId == kIdGainSlider ? kIdGain : kIdOffset;
  Ctrl(edit).SetFloat(Ctrl(sliderId).Pos() * 0.001, Decimals(edit));
  UpdatePreview();
}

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
  if (!m_Source.Chosen()) {
    UpdatePreview();
    return;
  }
  if (Ctrl(kIdPreview).Check()) {
    m_Preview->SetSize(m_Source.image->GetWidth(), m_Source.image->GetHeight());
    if (setPreview) setPreview(m_Source.doc, m_Preview.get());
  } else if (setPreview) {
    setPreview(m_Source.doc, nullptr);
  }
  UpdatePreview();
}

void YAccGainOffsetDlg::UpdatePreview() {
  if (!m_Source.Chosen()) return;
  if (Ctrl(kIdPreview).Check()) {
    if (auto* src = dynamic_cast<YROIBW8*>(m_Source.image)) {
      // The preview leaves the library's error code as the last operation left it.
      const Y_ERRORS kept = YGetError();
      ImgGainOffset(src, m_Preview.get(), Gain(), Offset());
      YSetError(kept);
    }
  }
  if (refreshViews) refreshViews(m_Source.doc);
}

void YAccGainOffsetDlg::SetSource(const ops::ImageChoice& choice) {
  YAccDocument* previous = m_Source.doc;
  m_Source = choice;
  if (m_SameAsSource) m_Destination = choice;
  if (previous && previous != choice.doc) {
    if (setPreview) setPreview(previous, nullptr);
    if (refreshViews) refreshViews(previous);
  }
  if (m_Initialised) OnPreview();
}

void YAccGainOffsetDlg::OnSameAsSource() {
  m_SameAsSource = !m_SameAsSource;
  Ctrl(kIdSameAsSource).SetCheck(m_SameAsSource);
  if (m_SameAsSource) m_Destination = m_Source;
  for (int id : {1293, 1294, 1295, 1296, 1440}) Ctrl(id).Enable(!m_SameAsSource);
}

void YAccGainOffsetDlg::Execute() {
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
  const float gain = Gain(), offset = Offset();
  ops::TimedCall(app, "ImgGainOffset", [&] { ImgGainOffset(src, dst, gain, offset); });
  if (ops::ReportLibraryError(app, "Error while performing ImgGainOffset !")) return;
  if (refreshViews && m_Destination.doc) refreshViews(m_Destination.doc);
  ops::MarkChanged(app, m_Destination);
  app.RecordOperation("ImgGainOffset(&%s, &%s, %.3f, %.1f)", "OrvaMain1.GainOffset %s.Object, %s.Object, %.3f, %.1f",
                      {Code{ops::TitleOf(src)}, Code{ops::TitleOf(dst)}, static_cast<double>(gain),
                       static_cast<double>(offset)});
  if (m_SameAsSource) {
    Ctrl(kIdPreview).SetCheck(0);
    OnPreview();
  }
}

void YAccGainOffsetDlg::OnCloseDialog() {
  Ctrl(kIdPreview).SetCheck(0);
  OnPreview();
}

}  // namespace lumarix::frontend
