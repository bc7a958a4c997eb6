// The Make Min Max dialog: a minimum image (the reference eroded by a disk,
// lowered by a grey-level margin) and a maximum image (dilated, raised),
// both new image documents, for blob analysis against threshold images.
#include <algorithm>
#include <string>

#include "ImgArith.h"
#include "ImgMorphology.h"
#include "YError.h"
#include "YImage.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/OperationChoices.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"
#include "toolsheets/blob/BlobTool.h"

namespace lumarix::frontend {

using namespace blobctl;
using opchoice::IsImageDocOpen;
using ui::Kind;

namespace {

constexpr int kW = 170, kH = 250;

ui::DialogTemplate MinMaxTemplate() {
  ui::DialogTemplate t{237, "Make Min  Max", {0, 0, kW, kH}, {}};
  // The standard controls fill the upper part of the form. The two margin rows at y 158 and 176
  // are added below them, each with its spin tied to its edit by the buddy id in the last field.
  t.controls = StandardOperationControls(kWithSource | kWithInsertIntoScript | kWithExecute, 8, 6, 150, kH - 4);
  t.controls.push_back({0, Kind::Static, "Geometric margin", {8, 158, 80, 8}});
  t.controls.push_back({kGeoMargin, Kind::Edit, "1", {96, 156, 40, 12}, ui::kStyleBorder});
  t.controls.push_back({kGeoSpin, Kind::Spin, "", {137, 156, 10, 12}, ui::kStyleSetBuddyInt, kGeoMargin});
  t.controls.push_back({0, Kind::Static, "Gray level margin", {8, 176, 80, 8}});
  t.controls.push_back({kGreyMargin, Kind::Edit, "10", {96, 174, 40, 12}, ui::kStyleBorder});
  t.controls.push_back({kGreySpin, Kind::Spin, "", {137, 174, 10, 12}, ui::kStyleSetBuddyInt, kGreyMargin});
  return t;
}

// Looks the name up in the application's own table, so Execute can reject a name before it creates
// a document under it.
bool NameUsed(const YAccApp& app, const std::string& name) { return app.names.IsUsed(name); }

}  // namespace

YAccMakeMinMaxDlg::YAccMakeMinMaxDlg(YAccApp& app)
    : YAccOperationDialog(app, MinMaxTemplate(), "Make Min Max", kGreyImages, kGreyImages) {
  // These limits repeat the spin ranges set in OnInitDialog. Change both together, or typing and
  // the arrows will allow different margins.
  On(kGeoMargin, ui::Notice::Changed, [this](ui::Event&) { ClampEdit(kGeoMargin, 100); });
  On(kGreyMargin, ui::Notice::Changed, [this](ui::Event&) { ClampEdit(kGreyMargin, 255); });
}

void YAccMakeMinMaxDlg::OnInitDialog() {
  YAccOperationDialog::OnInitDialog();
  InitSpinControl(Ctrl(kGeoSpin), Ctrl(kGeoMargin), 0, 100, 1);
  InitSpinControl(Ctrl(kGreySpin), Ctrl(kGreyMargin), 0, 255, 10);
  Ctrl(kGeoMargin).SetText("1");
  Ctrl(kGreyMargin).SetText("10");
}

void YAccMakeMinMaxDlg::AddToolTips() {
  AddToolTip(kGeoMargin, "Geometric Margin");
  AddToolTip(kGeoSpin, "Geometric Margin");
  AddToolTip(kGreyMargin, "Gray Level Margin");
  AddToolTip(kGreySpin, "Gray Level Margin");
}

// Caps a typed number at the upper limit: 300 in the grey field becomes 255. Empty text is left
// alone so that the user can clear the field before typing. The rewritten text equals the limit,
// so a further change notice would pass the test and not rewrite it again.
void YAccMakeMinMaxDlg::ClampEdit(ui::CtrlId id, int limit) {
  const std::string text = Ctrl(id).Text();
  if (text.empty()) return;
  if (std::strtol(text.c_str(), nullptr, 10) > limit) Ctrl(id).SetText(std::to_string(limit));
}

void YAccMakeMinMaxDlg::RedrawThumbnails(const YAccImgDoc* modified) {
  if (m_Source.doc != nullptr && m_Source.doc == modified) DrawThumbnail(false);
}

void YAccMakeMinMaxDlg::Execute() {
  // The open check comes before the pointer is used, because the chosen document may have been
  // closed since it was selected.
  if (m_Source.doc == nullptr || !IsImageDocOpen(m_App, m_Source.doc)) return;
  // The whole grey image of the chosen document, also when a region was chosen.
  YROIBW8* src = m_Source.doc->GetImageBW8();
  if (src == nullptr) return;
  // A null title becomes an empty string, since a std::string cannot be built from a null pointer.
  const std::string title = src->GetTitle() != nullptr ? src->GetTitle() : "";
  std::string minName = title + "Min", maxName = title + "Max";
  // Both names are tested together so that the pair keeps one number. With title "Part", a used
  // "PartMax" moves both on to "PartMin1" and "PartMax1", even if "PartMin" is free.
  for (int i = 1; NameUsed(m_App, minName) || NameUsed(m_App, maxName); ++i) {
    minName = title + "Min" + std::to_string(i);
    maxName = title + "Max" + std::to_string(i);
  }
  // Empty or non-numeric text reads as 0, and negatives are raised to 0 because the value is later
  // cast to unsigned.
  const long geometric = std::max(0L, std::strtol(Ctrl(kGeoMargin).Text().c_str(), nullptr, 10));
  // The mask keeps the margin within the eight bits of a YBW8 pixel; the default 10 stays 10.
  const int grey = static_cast<int>(std::strtol(Ctrl(kGreyMargin).Text().c_str(), nullptr, 10)) & 0xFF;
  const int w = src->GetWidth(), h = src->GetHeight();

  YAccImgDoc* minDoc = m_App.NewImageDoc(minName, w, h, 1);
  YAccImgDoc* maxDoc = m_App.NewImageDoc(maxName, w, h, 1);
  if (minDoc == nullptr || maxDoc == nullptr) return;
  YROIBW8* minImage = minDoc->GetImageBW8();
  YROIBW8* maxImage = maxDoc->GetImageBW8();
  // Each library call is checked: a failure shows its text and records nothing.
  const char* caption = "Error while performing Make Min Max operation !";
  YOk();
  // Erosion takes the darkest grey under the disk and the subtraction then lowers it in place.
  // With margin 10, a darkest neighbour of 80 gives 70; on the maximum side, a brightest neighbour
  // of 120 gives 130.
  ImgErodeDisk(src, minImage, static_cast<unsigned>(geometric));
  if (LibraryFailed(caption)) return;
  ImgOper(IMG_SUBTRACT, minImage, static_cast<YBW8>(grey), minImage);
  if (LibraryFailed(caption)) return;
  ImgDilateDisk(src, maxImage, static_cast<unsigned>(geometric));
  if (LibraryFailed(caption)) return;
  ImgOper(IMG_ADD, maxImage, static_cast<YBW8>(grey), maxImage);
  if (LibraryFailed(caption)) return;

  const Code s{title}, mn{minName}, mx{maxName};
  const long long g = geometric, v = grey;
  // The recorded lines follow the order of the work above, with the sizes set first, so that the
  // script's images have the source's dimensions before the disk operations write to them. The
  // first text is the C++ form, the second the Visual Basic form.
  Record(RecordedCall<"%s.SetSize(&%s)", "%s.SameSize %s.Object">(mn, s));
  Record(RecordedCall<"%s.SetSize(&%s)", "%s.SameSize %s.Object">(mx, s));
  Record(RecordedCall<"ImgErodeDisk(&%s,&%s, %ld)", "OrvaMain1.ErodeDisk %s.Object, %s.Object, %ld">(s, mn, g));
  Record(
      RecordedCall<"ImgOper(IMG_SUBTRACT,&%s, %d,&%s)", "OrvaMain1.Op1BW8Cst3 yImgSubtract, %s.Object, %d, %s.Object">(
          mn, v, mn));
  Record(RecordedCall<"ImgDilateDisk(&%s,&%s, %ld)", "OrvaMain1.DilateDisk %s.Object, %s.Object, %ld">(s, mx, g));
  Record(RecordedCall<"ImgOper(IMG_ADD,&%s, %d,&%s)", "OrvaMain1.Op1BW8Cst3 yImgAdd, %s.Object, %d, %s.Object">(mx, v,
                                                                                                                mx));
  // The new documents existed before their pixels were computed, so their views are redrawn once
  // both images are complete.
  maxDoc->RefreshViews();
  minDoc->RefreshViews();
}

}  // namespace lumarix::frontend
