/*
 * Thresholds a colour image into a grey one by a value and a tolerance for each of three
 * components, in a dialog with live previews and in a smaller picker that only hands back a low
 * and a high colour. Both keep the numbers in a ColourRange and share the control rows and their
 * wiring, with a syncing flag that stops their own writes from coming back as user changes.
 * Previews are shown through the documents, which must get their own images back afterwards.
 * Systems other than RGB go through a colour lookup that has to be converted first.
 */
#include "dialogs/ColourThreshold.h"

#include "ClrConvert.h"
#include "ClrLookup.h"
#include "Orva.h"
#include "YImage.h"
#include "dialogs/ColourTools.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/GreyThresholdTool.h"
#include "dialogs/OperationChoices.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"

namespace lumarix::frontend {

using namespace clrctl;
using namespace opchoice;
using ui::Kind;

namespace {

constexpr ColourSystemInfo kRgb{"RGB", 4, "Y_COLOR_SYSTEM_RGB", "yRGB", {"Red", "Green", "Blue"}, {521, 522, 523}};

// The six rows of values and tolerances at (x, y).
void AddRangeRows(std::vector<ui::ControlTemplate>& c, int x, int y, const char* valueHeading) {
  c.push_back({0, Kind::Static, valueHeading, {x + 50, y, 90, 8}});
  c.push_back({0, Kind::Static, "Tolerance", {x + 182, y, 90, 8}});
  for (int k = 0; k < 3; ++k) {
    const int top = y + 22 + k * 24;
    c.push_back({kLabel[k], Kind::Static, kRgb.labels[k], {x, top + 2, 46, 8}});
    c.push_back({kScale[k], Kind::Static, "", {x + 50, top - 10, 64, 8}, ui::kStyleIcon});
    c.push_back({kValueSlider[k], Kind::Slider, "", {x + 50, top, 64, 12}});
    c.push_back({kValueEdit[k], Kind::Edit, "", {x + 116, top, 22, 12}, ui::kStyleReadOnly | ui::kStyleBorder});
    // The spin has the edit as its buddy and writes its number there; WireRange notices a spin
    // step through that edit.
    c.push_back({kValueSpin[k], Kind::Spin, "", {x + 139, top, 36, 12}, ui::kStyleSetBuddyInt, kValueEdit[k]});
    c.push_back({kTolSlider[k], Kind::Slider, "", {x + 182, top, 64, 12}});
    c.push_back({kTolEdit[k], Kind::Edit, "", {x + 248, top, 22, 12}, ui::kStyleReadOnly | ui::kStyleBorder});
    c.push_back({kTolSpin[k], Kind::Spin, "", {x + 271, top, 36, 12}, ui::kStyleSetBuddyInt, kTolEdit[k]});
  }
  c.push_back({0, Kind::Static, "0", {x + 50, y + 94, 10, 8}});
  c.push_back({0, Kind::Static, "255", {x + 100, y + 94, 14, 8}});
}

void AddThresholdSystemList(std::vector<ui::ControlTemplate>& c, int x, int y, bool hidden) {
  const unsigned hide = hidden ? ui::kStyleHidden : 0u;
  c.push_back({0, Kind::Static, "Color System", {x, y + 2, 50, 8}, hide});
  c.push_back({kSystemList, Kind::Combo, "", {x + 52, y, 60, 100}, ui::kStyleDropDownList | hide});
}

void RangeRanges(ui::Form& f) {
  for (int k = 0; k < 3; ++k) {
    for (ui::CtrlId id : {kValueSlider[k], kTolSlider[k], kValueSpin[k], kTolSpin[k]}) f[id].SetRange(0, 255);
  }
}

// Sliders and spins (with their edits) to the range's numbers.
void MoveRangeControls(ui::Form& f, const ColourRange& r) {
  // Writing an edit raises its Changed notice, so callers set their syncing flag around this.
  // Otherwise the notice for row 0 would read the spins back while rows 1 and 2 still hold old
  // positions, and overwrite the range being shown.
  for (int k = 0; k < 3; ++k) {
    f[kValueSlider[k]].SetPos(r.value[k]);
    f[kTolSlider[k]].SetPos(r.tolerance[k]);
    f[kValueSpin[k]].SetPos(r.value[k]);
    f[kTolSpin[k]].SetPos(r.tolerance[k]);
    f[kValueEdit[k]].SetInt(r.value[k]);
    f[kTolEdit[k]].SetInt(r.tolerance[k]);
  }
}

void ReadRangeSliders(ui::Form& f, ColourRange& r) {
  for (int k = 0; k < 3; ++k) {
    r.value[k] = f[kValueSlider[k]].Pos();
    r.tolerance[k] = f[kTolSlider[k]].Pos();
  }
}

void ReadRangeSpins(ui::Form& f, ColourRange& r) {
  for (int k = 0; k < 3; ++k) {
    r.value[k] = f[kValueSpin[k]].Pos();
    r.tolerance[k] = f[kTolSpin[k]].Pos();
  }
}

// Slider moves and spin steps: the range is read from the moved kind of
// control, the other kind follows, then `update` runs, once per user change.
void WireRange(ui::Form& f, ColourRange& range, bool& syncing, std::function<void()> update) {
  // The handlers keep references to the form, the range and the flag, so these have to live as
  // long as the form; both dialogs pass their own members.
  auto changed = [&f, &range, &syncing, update](bool fromSliders) {
    if (fromSliders) {
      ReadRangeSliders(f, range);
    } else {
      ReadRangeSpins(f, range);
    }
    syncing = true;
    MoveRangeControls(f, range);
    syncing = false;
    update();
  };
  for (int k = 0; k < 3; ++k) {
    for (ui::CtrlId id : {kValueSlider[k], kTolSlider[k]}) {
      f.On(id, ui::Notice::Changed, [&syncing, changed](ui::Event& e) {
        if (e.origin == ui::Origin::User && !syncing) changed(true);
      });
    }
    for (ui::CtrlId id : {kValueSpin[k], kTolSpin[k]}) {
      f.On(id, ui::Notice::DeltaPos, [](ui::Event& e) { e.result = 1; });
    }
    // A spin step rewrites its edit: every edit change outside our own
    // writes reads the spins.
    for (ui::CtrlId id : {kValueEdit[k], kTolEdit[k]}) {
      f.On(id, ui::Notice::Changed, [&syncing, changed, &f](ui::Event&) {
        if (!syncing && f.IsCreated()) changed(false);
      });
    }
  }
}

void AddRangeToolTips(std::vector<std::pair<ui::CtrlId, std::string>>& tips) {
  tips.emplace_back(kValueSlider[0], "Threshold value for Componentt 0");
  for (int k = 0; k < 3; ++k) {
    const std::string v = "Threshold value for Component " + std::to_string(k);
    const std::string t = "Threshold tolerance for Component " + std::to_string(k);
    if (k > 0) tips.emplace_back(kValueSlider[k], v);
    tips.emplace_back(kValueSpin[k], v);
    tips.emplace_back(kValueEdit[k], v);
    tips.emplace_back(kTolSlider[k], t);
    tips.emplace_back(kTolSpin[k], t);
    tips.emplace_back(kTolEdit[k], t);
  }
}

// The source masked by the range into `previewC24` (black outside).
void MaskedPreview(YROIC24* src, YC24 low, YC24 high, YColorLookup* lookup, YImageC24& previewC24) {
  YImageBW8 mask(src->GetWidth(), src->GetHeight());
  if (lookup != nullptr) {
    ImgThreshold(src, &mask, low, high, lookup, 0, 255);
  } else {
    ImgThreshold(src, &mask, low, high);
  }
  if (previewC24.GetWidth() != src->GetWidth() || previewC24.GetHeight() != src->GetHeight()) {
    previewC24.SetSize(src->GetWidth(), src->GetHeight());
  }
  // The black fill has to come first: the next call copies source pixels only where the mask is
  // not zero, so without it the rest would still show the previous preview.
  ImgOper(IMG_COPY, YBlack24, &previewC24);
  ImgOper(IMG_SET_NON_ZERO, &mask, src, &previewC24);
}

ui::DialogTemplate DialogTemplate() {
  ui::DialogTemplate t{263, "Color Threshold", {0, 0, 480, 230}, {}};
  // Each image group's title above its controls, the thumbnail clear of it.
  t.controls.push_back({0, Kind::Group, "Source Image (Color)", {4, 2, 150, 58}});
  t.controls.push_back({0, Kind::Group, "Destination Image (Gray Scale)", {4, 62, 150, 60}});
  auto std = StandardOperationControls(kStandardSet | kWithoutLabels, 8, 12, 140, 226);
  for (auto& c : std)
    if (c.id == opctl::kDestThumb || c.id == opctl::kDestList || c.id == opctl::kDestOpen || c.id == opctl::kDestNew ||
        c.id == opctl::kDestNext || c.id == opctl::kDestPrev)
      c.rect.y += 8;
  t.controls.insert(t.controls.end(), std.begin(), std.end());
  AddRangeRows(t.controls, 164, 8, "Threshold Value");
  t.controls.push_back({0, Kind::Static, "Color Lookup", {164, 120, 50, 8}});
  t.controls.push_back({kLookupList, Kind::Combo, "", {216, 118, 100, 100}, ui::kStyleDropDownList});
  t.controls.push_back({kNewLookup, Kind::Button, "New", {320, 118, 22, 14}, ui::kStyleBitmap});
  AddThresholdSystemList(t.controls, 164, 138, false);
  t.controls.push_back({clrctl::kPreviewMode, Kind::Check, "Preview Mode", {164, 158, 80, 10}});
  return t;
}

// The rows use the same control ids as the dialog's template, which is why WireRange,
// MoveRangeControls and the read functions serve both forms.
ui::DialogTemplate ColourPickerTemplate() {
  ui::DialogTemplate t{265, "Color Threshold", {0, 0, 324, 150}, {}};
  AddRangeRows(t.controls, 8, 8, "Value");
  AddThresholdSystemList(t.controls, 8, 110, true);
  t.controls.push_back({ui::kIdOk, Kind::Button, "OK", {266, 130, 50, 14}, ui::kStyleDefault});
  t.controls.push_back({ui::kIdCancel, Kind::Button, "Cancel", {210, 130, 50, 14}});
  return t;
}

// Entries are added in the order of ColourSystems, so the selected index is also the index into
// that array; OnSystemChosen relies on it.
void FillSystems(ui::Control& list) {
  list.ClearItems();
  for (const ColourSystemInfo& s : ColourSystems()) list.AddItem(s.entry);
}

}  // namespace

// RGB has to stay first: the constructor, OnInitDialog and the fallback of OnSystemChosen take
// index 0 for it. The array is built once and never moves, so m_System can point into it. Each
// code is compared with Y_COLOR_SYSTEM values and cast to that enum in PrepareLookup, so it must
// be one of them.
const std::array<ColourSystemInfo, 11>& ColourSystems() {
  static const std::array<ColourSystemInfo, 11> systems{{
      kRgb,
      {"ISH", 10, "Y_COLOR_SYSTEM_ISH", "yISH", {"Intensity", "Saturation", "Hue"}, {524, 525, 526}},
      {"LSH", 11, "Y_COLOR_SYSTEM_LSH", "yLSH", {"Lightness", "Saturation", "Hue"}, {527, 528, 529}},
      {"VSH", 12, "Y_COLOR_SYSTEM_VSH", "yVSH", {"Value", "Saturation", "Hue"}, {530, 531, 532}},
      {"XYZ", 3, "Y_COLOR_SYSTEM_XYZ", "yXYZ", {"X", "Y", "Z"}, {533, 534, 535}},
      {"LAB", 5, "Y_COLOR_SYSTEM_LAB", "yLAB", {"Luminance", "a*", "b*"}, {536, 537, 538}},
      {"LUV", 6, "Y_COLOR_SYSTEM_LUV", "yLUV", {"Luminance", "u*", "v*"}, {545, 546, 547}},
      {"LCH", 9, "Y_COLOR_SYSTEM_LCH", "yLCH", {"Luminance", "Chroma", "Hue"}, {548, 549, 550}},
      {"YUV", 7, "Y_COLOR_SYSTEM_YUV", "yYUV", {"Y Luma", "U Chroma", "V Chroma"}, {539, 540, 541}},
      {"YIQ", 8, "Y_COLOR_SYSTEM_YIQ", "yYIQ", {"Y Luma", "Inphase", "Quadrature"}, {542, 543, 544}},
      {"YSH", 13, "Y_COLOR_SYSTEM_YSH", "yYSH", {"Y Luma", "Saturation", "Hue"}, {551, 552, 553}},
  }};
  return systems;
}

// Component 0 is stored last, in b[2], and component 2 first, in b[0]. In an RGB colour component
// 0 is red; in a converted one it belongs to the first label of the system, such as Intensity for
// ISH.
int Component(YC24 c, int k) { return c.b[2 - k]; }

// The limits are cut to 0 and 255 so that the casts in Low and High cannot wrap: value 20 with
// tolerance 30 gives 0 to 50, and value 240 with tolerance 30 gives 210 to 255.
int ColourRange::LowOf(int k) const { return value[k] < tolerance[k] ? 0 : value[k] - tolerance[k]; }
int ColourRange::HighOf(int k) const { return value[k] + tolerance[k] > 255 ? 255 : value[k] + tolerance[k]; }
YC24 ColourRange::Low() const {
  return YC24(static_cast<unsigned char>(LowOf(0)), static_cast<unsigned char>(LowOf(1)),
              static_cast<unsigned char>(LowOf(2)));
}
YC24 ColourRange::High() const {
  return YC24(static_cast<unsigned char>(HighOf(0)), static_cast<unsigned char>(HighOf(1)),
              static_cast<unsigned char>(HighOf(2)));
}

// The centre and half width come from whole division. Low 100 and high 150 give tolerance 25 and
// value 125, which leads back to the same limits; with an odd distance such as 10 to 21 the
// tolerance is 5 and the value 15, so the range ends at 20. High has to be at least low in each
// component, or the tolerance turns negative.
ColourRange ColourRange::FromColours(YC24 low, YC24 high) {
  ColourRange r;
  for (int k = 0; k < 3; ++k) {
    r.tolerance[k] = (Component(high, k) - Component(low, k)) / 2;
    r.value[k] = Component(low, k) + r.tolerance[k];
  }
  return r;
}

// ---------------------------------------------------------------- dialog

YAccColorThresholdDlg::YAccColorThresholdDlg(YAccApp& app)
    : YAccOperationDialog(app, DialogTemplate(), "Color Threshold", kColourImages, kGreyImages),
      m_System(&ColourSystems()[0]),
      m_PreviewBW8(std::make_unique<YImageBW8>(512, 512)),
      m_PreviewC24(std::make_unique<YImageC24>(512, 512)) {
  ImgOper(IMG_COPY, YBW8{0}, m_PreviewBW8.get());
  ImgOper(IMG_COPY, YBlack24, m_PreviewC24.get());
  WireRange(*this, m_Range, m_Syncing, [this] { UpdatePreview(); });
  // OnSystemChosen sets this list itself when it falls back to RGB; the origin test keeps that
  // from starting a second choice.
  On(kSystemList, ui::Notice::SelChanged, [this](ui::Event& e) {
    if (e.origin == ui::Origin::User) OnSystemChosen(Ctrl(kSystemList).Sel());
  });
  On(kLookupList, ui::Notice::SelChanged, [this](ui::Event& e) {
    if (e.origin != ui::Origin::User) return;
    ui::Control& list = Ctrl(kLookupList);
    m_Lookup = reinterpret_cast<YColorLookup*>(list.ItemData(list.Sel()));
    UpdatePreview();
  });
  On(kLookupList, ui::Notice::DropDown, [this](ui::Event&) { FillLookupList(); });
  On(kNewLookup, ui::Notice::Clicked, [this](ui::Event&) {
    YColorLookup* made = nullptr;
    if (!NewColorLookup(m_App, made)) return;
    m_Lookup = made;
    FillLookupList();
    UpdatePreview();
  });
  On(clrctl::kPreviewMode, ui::Notice::Clicked, [this](ui::Event& e) {
    if (e.origin != ui::Origin::User) return;
    // Switching the box on draws both previews again; switching it off takes only the source's
    // preview away and leaves the destination's in place.
    if (Ctrl(clrctl::kPreviewMode).Check()) {
      UpdatePreview();
    } else if (m_Source.doc != nullptr && IsImageDocOpen(m_App, m_Source.doc)) {
      m_Source.doc->SetPreviewC24(0, nullptr);
      m_Source.doc->RefreshViews();
    }
  });
}

YAccColorThresholdDlg::~YAccColorThresholdDlg() = default;

void YAccColorThresholdDlg::OnInitDialog() {
  YAccOperationDialog::OnInitDialog();
  Ctrl(kNewLookup).SetImages(161, 166, 170);
  // The ranges have to be set before OnSystemChosen moves the controls and reads the spins back
  // into m_Range.
  RangeRanges(*this);
  FillSystems(Ctrl(kSystemList));
  Ctrl(kSystemList).SetSel(0);
  OnSystemChosen(0);
  Ctrl(clrctl::kPreviewMode).SetCheck(1);
  Ctrl(clrctl::kPreviewMode).Enable(m_Source.doc != nullptr);
  // Set only now, so the OnSystemChosen call above neither previews nor sets the scale icons; the
  // loop and the UpdatePreview below do both once.
  m_Initialised = true;
  for (int k = 0; k < 3; ++k) Ctrl(kScale[k]).SetIconId(m_System->scales[k]);
  UpdatePreview();
}

void YAccColorThresholdDlg::AddToolTips() {
  AddToolTip(kNewLookup, "Create a new Color Lookup");
  AddToolTip(kLookupList, "List of opened Color Lookups");
  AddToolTip(kSystemList, "List of Color Systems");
  AddToolTip(clrctl::kPreviewMode, "View thresholded source image");
  std::vector<std::pair<ui::CtrlId, std::string>> tips;
  AddRangeToolTips(tips);
  for (auto& [id, text] : tips) AddToolTip(id, text);
}

void YAccColorThresholdDlg::MoveControls() {
  m_Syncing = true;
  MoveRangeControls(*this, m_Range);
  m_Syncing = false;
}


void YAccColorThresholdDlg::OnSystemChosen(int index) {
  const auto& systems = ColourSystems();
  if (index < 0 || index >= static_cast<int>(systems.size())) index = 0;
  m_System = &systems[static_cast<std::size_t>(index)];
  // m_System has already been changed here, so the fallback runs the whole method again for RGB to
  // undo it. Index 0 cannot meet this condition, so the recursion ends after one step.
  if (m_System->code != Y_COLOR_SYSTEM_RGB && m_Lookup == nullptr) {
    m_App.GetPrompts().Ask("Warning !", "With this color system, you must select a color lookup !",
                           platform::kMbOk | platform::kMbIconInformation);
    Ctrl(kSystemList).SetSel(0);
    OnSystemChosen(0);
    return;
  }
  for (int k = 0; k < 3; ++k) {
    Ctrl(kLabel[k]).SetText(m_System->labels[k]);
    if (m_Initialised) Ctrl(kScale[k]).SetIconId(m_System->scales[k]);
  }
  MoveControls();
  ReadRangeSpins(*this, m_Range);
  UpdatePreview();
}

void YAccColorThresholdDlg::FillLookupList() { FillColorLookupCombo(m_App, Ctrl(kLookupList), m_Lookup); }

// False means that the chosen system needs a lookup whose page is not found; RGB needs none.
// UpdatePreview passes record as false, so moving a control adds no conversion to the script, and
// Execute passes true.
bool YAccColorThresholdDlg::PrepareLookup(bool record) {
  if (m_System->code == Y_COLOR_SYSTEM_RGB) return true;
  YAccYColorLookUpPage* page = ColourLookupPageOf(m_App, m_Lookup);
  if (page == nullptr) return false;
  // Converting is skipped while the lookup already holds this system, made from RGB with unchanged
  // index bits. The page's fields are updated afterwards, or the next preview would convert again.
  if (page->m_bIndexBitsChanged || m_Lookup->GetColorSystemOut() != m_System->code ||
      page->m_nContents != kContentsFromRGB) {
    m_Lookup->ConvertFromRGB(static_cast<Y_COLOR_SYSTEM>(m_System->code));
    page->m_bIndexBitsChanged = 0;
    page->m_nContents = kContentsFromRGB;
    page->UpdateColorSystems();
  }
  if (record) {
    // Recorded whatever the box says: the script's lookup must match the one used.
    m_App.Record(RecordedCall<"%s.ConvertFromRGB(%s)", "%s.ConvertFromRGB %s">(
        Code{ColourLookupName(m_App, m_Lookup)}, Enumerator{m_System->cppName, m_System->vbName}));
  }
  return true;
}

// Low and High are numbers of the chosen system, so for any other than RGB, PrepareLookup must
// have succeeded before this call.
void YAccColorThresholdDlg::Threshold(YROIC24* src, YROIBW8* dst) {
  if (m_System->code == Y_COLOR_SYSTEM_RGB) {
    ImgThreshold(src, dst, m_Range.Low(), m_Range.High());
  } else {
    ImgThreshold(src, dst, m_Range.Low(), m_Range.High(), m_Lookup, 0, 255);
  }
}

void YAccColorThresholdDlg::ShowOwnImage(YAccImgDoc* doc, bool leavePick) {
  // The remembered document may have been closed meanwhile, so it is looked up among the open ones
  // before it is used.
  if (doc == nullptr || !IsImageDocOpen(m_App, doc)) return;
  if (doc->GetImageType() == YAccImgDoc::kColour) {
    doc->SetPreviewC24(0, nullptr);
    if (leavePick) doc->SetColorThresholdDisplay(0);
  } else {
    doc->SetPreviewBW8(0, nullptr);
  }
  doc->RefreshViews();
}

void YAccColorThresholdDlg::UpdatePreview() {
  if (!m_Initialised) return;
  if (!PrepareLookup(false)) return;
  ++previewCount;
  // No return may come between here and YSetError at the end, or an error raised by a preview
  // would hide the one left by the user's last operation.
  const int savedError = YGetError();
  auto* src = dynamic_cast<YROIC24*>(m_Source.image);
  if (m_Source.doc != nullptr && !IsImageDocOpen(m_App, m_Source.doc)) src = nullptr;
  if (src != nullptr && Ctrl(clrctl::kPreviewMode).Check()) {
    MaskedPreview(src, m_Range.Low(), m_Range.High(), m_System->code == Y_COLOR_SYSTEM_RGB ? nullptr : m_Lookup,
                  *m_PreviewC24);
    m_Source.doc->SetPreviewC24(1, m_PreviewC24.get());
    m_Source.doc->SetColorThresholdDisplay(1);
    m_Source.doc->RefreshViews();
    m_PreviewedSource = m_Source.doc;
  }
  auto* dst = dynamic_cast<YROIBW8*>(m_Destination.image);
  if (m_Destination.doc != nullptr && !IsImageDocOpen(m_App, m_Destination.doc)) dst = nullptr;
  if (src != nullptr && dst != nullptr) {
    // A destination that was previewed before and is no longer chosen gets its own image back
    // before the new one is previewed.
    if (m_PreviewedDest != nullptr && m_PreviewedDest != m_Destination.doc) ShowOwnImage(m_PreviewedDest, false);
    if (m_PreviewBW8->GetWidth() != src->GetWidth() || m_PreviewBW8->GetHeight() != src->GetHeight()) {
      m_PreviewBW8->SetSize(src->GetWidth(), src->GetHeight());
      RecordImageSetSize(m_App, dst, src->GetWidth(), src->GetHeight());
      m_Destination.doc->ImageSizeChanged();
    }
    // The result goes into the preview buffer; the pixels of the destination are thresholded only
    // in Execute.
    Threshold(src, m_PreviewBW8.get());
    m_Destination.doc->SetPreviewBW8(1, m_PreviewBW8.get());
    m_Destination.doc->RefreshViews();
    m_PreviewedDest = m_Destination.doc;
  }
  // Previews leave the error code as the user's operations left it.
  YSetError(static_cast<Y_ERRORS>(savedError));
}

// leavePick is true only for a source document, as UpdatePreview puts only the source into colour
// threshold display.
void YAccColorThresholdDlg::OnSourceChanged(YAccImgDoc* former) {
  if (former != nullptr && former != m_Source.doc) ShowOwnImage(former, true);
  if (m_PreviewedSource == former) m_PreviewedSource = nullptr;
  if (Has(clrctl::kPreviewMode)) Ctrl(clrctl::kPreviewMode).Enable(m_Source.doc != nullptr);
}

void YAccColorThresholdDlg::OnDestinationChanged(YAccImgDoc* former) {
  if (former != nullptr && former != m_Destination.doc) ShowOwnImage(former, false);
  if (m_PreviewedDest == former) m_PreviewedDest = nullptr;
}

void YAccColorThresholdDlg::UpdateImageLists() {
  ValidateImageSelection(m_App, m_Source, Find(opctl::kSourceThumb));
  ValidateImageSelection(m_App, m_Destination, Find(opctl::kDestThumb));
  Ctrl(clrctl::kPreviewMode).Enable(m_Source.doc != nullptr);
  if (m_PreviewedSource != m_Source.doc) m_PreviewedSource = nullptr;
  if (m_PreviewedDest != m_Destination.doc) m_PreviewedDest = nullptr;
  DrawThumbnail(false);
  DrawThumbnail(true);
  FillImageLists();
  if (IsActive()) UpdatePreview();
}

// The thumbnail is redrawn only when the changed document is the source, but the preview is
// renewed for any change as long as there is a source. With no source left, the destination shows
// its own image again.
void YAccColorThresholdDlg::RedrawThumbnails(const YAccImgDoc* modified) {
  if (m_Source.doc != nullptr && m_Source.doc == modified) {
    DrawThumbnail(false);
    m_Source.doc->RefreshViews();
  }
  if (m_Source.doc != nullptr) {
    Ctrl(clrctl::kPreviewMode).Enable(true);
    UpdatePreview();
  } else {
    Ctrl(clrctl::kPreviewMode).Enable(false);
    ShowOwnImage(m_Destination.doc, false);
  }
}

void YAccColorThresholdDlg::UpdateColorLookupList() {
  ValidateColorLookup(m_App, m_Lookup);
  FillLookupList();
}

// The picked pixel is RGB, so it is converted to the chosen system before its components become
// the centre of the range. The tolerances stay: picking 200, 100, 50 under RGB with tolerance 20
// gives 180 to 220, 80 to 120 and 30 to 70.
void YAccColorThresholdDlg::SetPickedColor(YC24 colour) {
  YC24 converted = colour;
  switch (m_System->code) {
    case Y_COLOR_SYSTEM_XYZ: ClrRGBToXYZ(colour, converted); break;
    case Y_COLOR_SYSTEM_LAB: ClrRGBToLAB(colour, converted); break;
    case Y_COLOR_SYSTEM_LUV: ClrRGBToLUV(colour, converted); break;
    case Y_COLOR_SYSTEM_LCH: ClrRGBToLCH(colour, converted); break;
    case Y_COLOR_SYSTEM_YUV: ClrRGBToYUV(colour, converted); break;
    case Y_COLOR_SYSTEM_YIQ: ClrRGBToYIQ(colour, converted); break;
    case Y_COLOR_SYSTEM_ISH: ClrRGBToISH(colour, converted); break;
    case Y_COLOR_SYSTEM_LSH: ClrRGBToLSH(colour, converted); break;
    case Y_COLOR_SYSTEM_VSH: ClrRGBToVSH(colour, converted); break;
    case Y_COLOR_SYSTEM_YSH: ClrRGBToYSH(colour, converted); break;
    default: break;
  }
  for (int k = 0; k < 3; ++k) m_Range.value[k] = Component(converted, k);
  MoveControls();
  UpdatePreview();
}

void YAccColorThresholdDlg::Execute() {
  if (!CheckSource() || !CheckDestination()) return;
  auto* src = dynamic_cast<YROIC24*>(m_Source.image);
  auto* dst = dynamic_cast<YROIBW8*>(m_Destination.image);
  if (src == nullptr || dst == nullptr) return;
  // A refused Execute changes nothing: the lookup is checked before the
  // destination is resized.
  if (m_System->code != Y_COLOR_SYSTEM_RGB && FindColorLookupIndex(m_App, m_Lookup) < 0) {
    ErrorBox("Error while initializing operation !", "You must select a ColorLookup !");
    return;
  }
  MatchDestinationSize();
  // Runs before StartTiming, so a conversion of the lookup is not counted in the time taken for
  // ImgThreshold.
  PrepareLookup(true);
  const YC24 low = m_Range.Low(), high = m_Range.High();
  StartTiming();
  Threshold(src, dst);
  StopTiming("ImgThreshold");
  // After a failure nothing is recorded and the destination keeps its preview.
  if (LibraryFailed("Error while performing ImgThreshold !")) return;
  const Code s{SourceName()}, d{DestinationName()};
  if (m_System->code == Y_COLOR_SYSTEM_RGB) {
    // ThresholdC24 also takes the reject and accept values.
    Record(RecordedCall<"ImgThreshold(&%s,&%s,YC24(%d, %d, %d),YC24(%d, %d, %d))",
                        "OrvaMain1.ThresholdC24 %s.Object, %s.Object, %d, %d, %d, %d, %d, %d, 0, 255">(
        s, d, Component(low, 0), Component(low, 1), Component(low, 2), Component(high, 0), Component(high, 1),
        Component(high, 2)));
  } else {
    // The lookup form of ImgThreshold takes the reject and accept values.
    Record(RecordedCall<"ImgThreshold(&%s,&%s,YC24(%d, %d, %d),YC24(%d, %d, %d),&%s, 0, 255)",
                        "OrvaMain1.ThresholdC24Lookup %s.Object, %s.Object, %d, %d, %d, %d, %d, %d, %s.Object,0, 255">(
        s, d, Component(low, 0), Component(low, 1), Component(low, 2), Component(high, 0), Component(high, 1),
        Component(high, 2), Code{ColourLookupName(m_App, m_Lookup)}));
  }
  if (m_Destination.doc != nullptr) {
    // The preview is taken away so that the document shows the pixels just written.
    m_Destination.doc->SetPreviewBW8(0, nullptr);
    m_PreviewedDest = nullptr;
    RefreshDestination();
  }
}

// Ends both previews before the dialog goes, since the documents were given the addresses of
// images that the dialog owns.
void YAccColorThresholdDlg::OnCloseDialog() {
  ShowOwnImage(m_Destination.doc, false);
  ShowOwnImage(m_Source.doc, true);
  m_PreviewedDest = m_PreviewedSource = nullptr;
}

// ---------------------------------------------------------------- picker

YAccGetColorThresholdDlg::YAccGetColorThresholdDlg(YAccApp& app, ui::Form* owner, YC24* low, YC24* high)
    : ui::Form(ColourPickerTemplate()),
      m_App(app),
      m_Owner(owner),
      m_Low(low),
      m_High(high),
      m_WorkBW8(std::make_unique<YImageBW8>(512, 512)),
      m_WorkC24(std::make_unique<YImageC24>(512, 512)) {
  // The controls do not exist yet, so this sets only m_Range, and OnInitDialog moves the controls
  // to it. With either pointer null the default range stays.
  if (low != nullptr && high != nullptr) SetColorRange(*low, *high);
  ImgOper(IMG_COPY, YBW8{0}, m_WorkBW8.get());
  ImgOper(IMG_COPY, YBlack24, m_WorkC24.get());
  WireRange(*this, m_Range, m_Syncing, [this] { UpdatePreview(); });
}

YAccGetColorThresholdDlg::~YAccGetColorThresholdDlg() {
  // Without this, RoutePickedColor would call a picker that no longer exists.
  if (m_App.activeColorPicker == this) m_App.activeColorPicker = nullptr;
}

void YAccGetColorThresholdDlg::OnInitDialog() {
  RangeRanges(*this);
  FillSystems(Ctrl(kSystemList));
  Ctrl(kSystemList).SetSel(0);
  MoveControls();
  ReadRangeSliders(*this, m_Range);
  UpdatePreview();
}

YAccImgDoc* YAccGetColorThresholdDlg::SourceDoc() {
  // Both pointers are dropped together when the document has been closed, so later calls see no
  // source at all.
  if (m_SourceDoc != nullptr && !IsImageDocOpen(m_App, m_SourceDoc)) {
    m_SourceDoc = nullptr;
    m_SourceImage = nullptr;
  }
  return m_SourceDoc;
}

void YAccGetColorThresholdDlg::SetSourceImage(YAccImgDoc* doc, YGenericROI* image) {
  m_SourceDoc = doc;
  m_SourceImage = image;
}

void YAccGetColorThresholdDlg::SetColorRange(YC24 low, YC24 high) {
  m_Range = ColourRange::FromColours(low, high);
  if (IsCreated()) MoveControls();
}

void YAccGetColorThresholdDlg::MoveControls() {
  m_Syncing = true;
  MoveRangeControls(*this, m_Range);
  m_Syncing = false;
}


void YAccGetColorThresholdDlg::UpdatePreview() {
  // SourceDoc has to run before m_SourceImage is read, because it clears the image pointer when
  // the document is gone.
  YAccImgDoc* doc = SourceDoc();
  auto* src = dynamic_cast<YROIC24*>(m_SourceImage);
  if (doc == nullptr || src == nullptr) return;
  const int savedError = YGetError();
  MaskedPreview(src, m_Range.Low(), m_Range.High(), nullptr, *m_WorkC24);
  doc->SetPreviewC24(1, m_WorkC24.get());
  // From here on a picked colour comes to this picker, unless RoutePickedColor finds the threshold
  // dialog first.
  m_App.activeColorPicker = this;
  doc->SetColorThresholdDisplay(1);
  doc->RefreshViews();
  YSetError(static_cast<Y_ERRORS>(savedError));
}

// The colour is taken as RGB without conversion, and only the centres change.
void YAccGetColorThresholdDlg::SetPickedColor(YC24 colour) {
  for (int k = 0; k < 3; ++k) m_Range.value[k] = Component(colour, k);
  MoveControls();
  ReadRangeSliders(*this, m_Range);
  UpdatePreview();
}

void YAccGetColorThresholdDlg::Activate() {
  if (m_SourceImage != nullptr) UpdatePreview();
  active = 1;
}

void YAccGetColorThresholdDlg::EndPreview() {
  // A closed document is passed over, but the picker gives up its place as the active one in
  // either case.
  if (YAccImgDoc* doc = SourceDoc()) {
    doc->SetPreviewC24(0, nullptr);
    doc->SetColorThresholdDisplay(0);
    doc->RefreshViews();
  }
  if (m_App.activeColorPicker == this) m_App.activeColorPicker = nullptr;
}

// The caller's colours are written only here and not on Cancel, each through a pointer that may be
// null, and with the clamped limits. The colours pointed to must therefore live until the dialog
// ends.
void YAccGetColorThresholdDlg::OnOK() {
  EndPreview();
  if (m_Low != nullptr) *m_Low = m_Range.Low();
  if (m_High != nullptr) *m_High = m_Range.High();
  active = 0;
  if (m_Owner != nullptr) m_Owner->SetDefaultId(0);
  EndDialog(ui::kIdOk);
}

void YAccGetColorThresholdDlg::OnCancel() {
  EndPreview();
  active = 0;
  EndDialog(ui::kIdCancel);
}

YAccColorThresholdDlg* ColourThresholdDialog(YAccApp& app) {
  return dynamic_cast<YAccColorThresholdDlg*>(app.tools.Get(ToolSlot::ColorThreshold));
}

YAccColorThresholdDlg* OpenColourThresholdDialog(YAccApp& app) {
  // Registers the factories only if their slots are empty, so the dialog also opens in an
  // application where RegisterFrontend has not run.
  if (!app.toolFactories.single[static_cast<std::size_t>(ToolSlot::ColorThreshold)]) RegisterThresholdTools(app);
  if (!app.toolFactories.colorLookup) RegisterColourTools(app);
  app.ShowOperationDialog(ToolSlot::ColorThreshold);
  return ColourThresholdDialog(app);
}

void RoutePickedColor(YAccApp& app, YC24 colour) {
  // The dialog comes before the picker; with neither, the colour is dropped.
  if (YAccColorThresholdDlg* dlg = ColourThresholdDialog(app)) {
    dlg->SetPickedColor(colour);
  } else if (app.activeColorPicker != nullptr) {
    app.activeColorPicker->SetPickedColor(colour);
  }
}

}  // namespace lumarix::frontend
