// The blob tool's object building page (source image, classes, thresholds,
// connexity, Execute) and its grey threshold image page.
#include <cstdio>

#include "YError.h"
#include "YImage.h"
#include "YObject.h"
#include "dialogs/ColourThreshold.h"
#include "dialogs/DialogHelpers.h"
#include "dialogs/OperationChoices.h"
#include "dialogs/YAccGetThresholdDlg.h"
#include "docs/YAccCImgDoc.h"
#include "docs/YAccCImgView.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"
#include "toolsheets/blob/BlobTool.h"

namespace lumarix::frontend {

using namespace blobctl;
using opchoice::IsImageDocOpen;
using ui::Kind;

namespace {

// Sets up a coded image and builds its objects from a grey or colour source, with thresholds given
// as values, automatic methods or grey threshold images. Handlers and pickers only store choices
// in the build page. Execute clears the old objects, applies classes, thresholds and connexity in
// that order, then builds. Most settings are compared with the coded image first, so that only
// changes reach it and the script. The threshold image page holds a low and a high choice, which
// Execute reads through the frame and prefers to the stored values. Losing or changing the source
// discards the objects.
constexpr int kBuildPageW = 330, kBuildPageH = 230;
// These keys mark the slots of m_Labels and are compared as text. They stay the same when
// UpdateControls gives the class boxes other captions.
constexpr const char* kWhiteKey = "WHITE";
constexpr const char* kNeutralKey = "NEUTRAL";
constexpr const char* kBlackKey = "BLACK";

ui::DialogTemplate BuildTemplate() {
  ui::DialogTemplate t{215, "Object Building (Src Image and Results)", {0, 0, kBuildPageW, kBuildPageH}, {}};
  t.controls =
      StandardOperationControls(kWithSource | kWithInsertIntoScript | kWithExecute, 8, 6, 140, kBuildPageH - 4);
  const int x = 160;
  t.controls.push_back({0, Kind::Group, "Threshold", {x, 4, 162, 62}});
  t.controls.push_back({kSimple, Kind::Radio, "Simple", {x + 8, 16, 50, 10}, ui::kStyleGroup});
  t.controls.push_back({kDouble, Kind::Radio, "Double", {x + 70, 16, 50, 10}});
  t.controls.push_back({kHighButton, Kind::Button, "High Threshold", {x + 8, 30, 70, 14}});
  t.controls.push_back({kHighEdit, Kind::Edit, "", {x + 84, 31, 40, 12}, ui::kStyleBorder | ui::kStyleReadOnly});
  t.controls.push_back({kLowButton, Kind::Button, "Low Threshold", {x + 8, 48, 70, 14}});
  t.controls.push_back({kLowEdit, Kind::Edit, "", {x + 84, 49, 40, 12}, ui::kStyleBorder | ui::kStyleReadOnly});
  t.controls.push_back({0, Kind::Group, "Classes", {x, 70, 162, 60}});
  t.controls.push_back({0, Kind::Static, "Label", {x + 120, 78, 30, 8}});
  t.controls.push_back({kWhiteClass, Kind::Check, "White Class", {x + 8, 88, 100, 10}});
  t.controls.push_back({kWhiteLabel, Kind::Edit, "0", {x + 120, 87, 24, 12}, ui::kStyleBorder | ui::kStyleReadOnly});
  t.controls.push_back({kNeutralClass, Kind::Check, "Neutral Class", {x + 8, 102, 100, 10}});
  t.controls.push_back({kNeutralLabel, Kind::Edit, "0", {x + 120, 101, 24, 12}, ui::kStyleBorder | ui::kStyleReadOnly});
  t.controls.push_back({kBlackClass, Kind::Check, "Black Class", {x + 8, 116, 100, 10}});
  t.controls.push_back({kBlackLabel, Kind::Edit, "0", {x + 120, 115, 24, 12}, ui::kStyleBorder | ui::kStyleReadOnly});
  t.controls.push_back({0, Kind::Group, "Connexity", {x, 134, 80, 26}});
  t.controls.push_back({kConnexity4, Kind::Radio, "4", {x + 8, 145, 24, 10}, ui::kStyleGroup});
  t.controls.push_back({kConnexity8, Kind::Radio, "8", {x + 40, 145, 24, 10}});
  t.controls.push_back({0, Kind::Static, "Objects found ", {x, 168, 60, 8}});
  t.controls.push_back({kObjectsFound, Kind::Static, "0", {x + 62, 168, 50, 8}});
  t.controls.push_back({kViewList, Kind::Check, "View Object List", {x, 182, 100, 10}});
  return t;
}

// dynamic_cast turns a null pointer into null, so no image counts as "not colour". Callers that
// need a grey image must test for null separately.
bool IsColour(YGenericROI* image) { return dynamic_cast<YROIC24*>(image) != nullptr; }
// Gives null for a null pointer and for an image of any other type, so the result has to be tested
// where the type is not already known.
YROIBW8* BlobGrey(YGenericROI* image) { return dynamic_cast<YROIBW8*>(image); }

}  // namespace

YAccObjBuildPage::YAccObjBuildPage(YAccObjectFrame& frame) : BlobPage(frame, BuildTemplate(), 0, kAnyImage) {
  // The page takes its starting values from the coded image. The Apply methods compare against
  // that same image, so untouched settings are not set or recorded again.
  YCodedImage* c = Coded();
  lowValue = static_cast<int>(c->GetLowThreshold());
  // A new coded image holds the minimum-residue code as its threshold.
  highValue = static_cast<int>(c->GetThreshold());
  // The single threshold can hold either a grey level or the code of a method, so the same number
  // starts off both members.
  highMethod = highValue;
  connexity = c->GetConnexity() == OBJ_CONNEXITY_8 ? 1 : 0;
  lowColour = c->GetLowColorThreshold();
  highColour = c->GetHighColorThreshold();
  On(kSimple, ui::Notice::Clicked, [this](ui::Event& e) {
    // Presetting the buttons from code must not count as a change of settings; only the user's
    // click makes the next Execute apply the thresholds again.
    if (e.origin != ui::Origin::User) return;
    settingsChanged = true;
    UpdateControls();
  });
  On(kDouble, ui::Notice::Clicked, [this](ui::Event& e) {
    if (e.origin != ui::Origin::User) return;
    settingsChanged = true;
    UpdateControls();
  });
  // Connexity is kept as 0 or 1 here; ApplyConnexity turns it into the library's codes.
  On(kConnexity4, ui::Notice::Clicked, [this](ui::Event&) { connexity = 0; });
  On(kConnexity8, ui::Notice::Clicked, [this](ui::Event&) { connexity = 1; });
  On(kWhiteClass, ui::Notice::Clicked, [this](ui::Event&) { OnClassClicked(kWhiteClass, kWhiteKey); });
  On(kNeutralClass, ui::Notice::Clicked, [this](ui::Event&) { OnClassClicked(kNeutralClass, kNeutralKey); });
  On(kBlackClass, ui::Notice::Clicked, [this](ui::Event&) { OnClassClicked(kBlackClass, kBlackKey); });
  On(kLowButton, ui::Notice::Clicked, [this](ui::Event&) { OpenGreyPicker(true); });
  On(kHighButton, ui::Notice::Clicked, [this](ui::Event&) {
    // A colour source has its minimum and maximum in one dialog, so this button opens that one.
    // Without a source the call goes to the grey picker, which returns at once.
    if (m_Source.image != nullptr && IsColour(m_Source.image)) {
      OpenColourPicker();
    } else {
      OpenGreyPicker(false);
    }
  });
  On(kViewList, ui::Notice::Clicked, [this](ui::Event&) {
    // Both the coded document and its view can be absent, and then the box has no effect.
    if (YAccCImgDoc* doc = m_Frame.CodedDoc(); doc != nullptr && doc->View() != nullptr)
      doc->View()->ShowFrame(Ctrl(kViewList).Check() != 0);
  });
}

YAccObjBuildPage::~YAccObjBuildPage() = default;

void YAccObjBuildPage::OnInitDialog() {
  YAccOperationDialog::OnInitDialog();
  Ctrl(kWhiteClass).SetCheck(1);
  Ctrl(kNeutralClass).SetCheck(0);
  Ctrl(kBlackClass).SetCheck(0);
  // The place in this array is the label: the first slot means label 1. It has to agree with the
  // boxes set above, where only the white class is checked.
  m_Labels = {kWhiteKey, "", ""};
  ShowLabels();
  Ctrl(kSimple).SetCheck(1);
  Ctrl(kDouble).SetCheck(0);
  Ctrl(connexity == 1 ? kConnexity8 : kConnexity4).SetCheck(1);
  Ctrl(kViewList).SetCheck(1);
  // Without a source UpdateControls returns early, so these texts are what the user sees until an
  // image is chosen.
  Ctrl(kHighButton).SetText("Threshold");
  Ctrl(kHighEdit).SetText("AUTO");
  UpdateControls();
}

void YAccObjBuildPage::AddToolTips() {
  AddToolTip(kWhiteClass, "Code / don't code Objects of white class");
  AddToolTip(kNeutralClass, "Code / don't code Objects of Neutral class");
  AddToolTip(kBlackClass, "Code / don't code Objects of Black class");
  AddToolTip(kObjectsFound, "Number of Coded Objectes");
  AddToolTip(kViewList, "Show / Hide Objects List");
  AddToolTip(kHighButton, "Select High Level Threshold");
  AddToolTip(kLowButton, "Select Low Level Threshold");
  AddToolTip(kHighEdit, "Selected High Level Threshold");
  AddToolTip(kLowEdit, "Selected Low Level Threshold");
}

bool YAccObjBuildPage::DoubleMode() { return Ctrl(kDouble).Check() != 0; }

// ---- classes

int YAccObjBuildPage::LabelOf(const char* key) const {
  // The label is the slot number plus one, and 0 means that the class is not coded. With white in
  // the first slot and black in the second, the labels are white 1, black 2 and neutral 0.
  for (int i = 0; i < 3; ++i) {
    if (m_Labels[static_cast<std::size_t>(i)] == key) return i + 1;
  }
  return 0;
}

void YAccObjBuildPage::ShowLabels() {
  Ctrl(kWhiteLabel).SetText(std::to_string(LabelOf(kWhiteKey)));
  Ctrl(kNeutralLabel).SetText(std::to_string(LabelOf(kNeutralKey)));
  Ctrl(kBlackLabel).SetText(std::to_string(LabelOf(kBlackKey)));
}

// Labels follow the order in which the classes were checked and have no gaps. Checking a class
// takes the first free slot; clearing it moves the later ones up. With white, black and neutral
// checked in that order, clearing white leaves black with 1 and neutral with 2. The method reads
// the box, so its state must be set before the call.
void YAccObjBuildPage::OnClassClicked(ui::CtrlId id, const char* key) {
  const bool on = Ctrl(id).Check() != 0;
  const int held = LabelOf(key);
  // A class that already holds a label keeps it, so a repeated call changes nothing.
  if (on && held == 0) {
    // There are three keys and three slots, so a key without a slot finds one free.
    for (auto& slot : m_Labels) {
      if (slot.empty()) {
        slot = key;
        break;
      }
    }
  } else if (!on && held != 0) {
    // Close the gap: the later labels move up one place.
    for (int i = held - 1; i < 2; ++i)
      m_Labels[static_cast<std::size_t>(i)] = m_Labels[static_cast<std::size_t>(i) + 1];
    // After the shift the last slot still holds a copy of the one before it, or the entry being
    // removed, so it is emptied.
    m_Labels[2].clear();
  }
  ShowLabels();
}

// ---- layout

void YAccObjBuildPage::ShowThresholdEdits() {
  Ctrl(kLowEdit).SetText(std::to_string(lowValue));
  if (!DoubleMode()) {
    // With one threshold, the minimum residue method shows as "AUTO" even when a level is known.
    // Values outside 0 to 255 are not grey levels and show the same way.
    if (highMethod == IMG_MIN_RESIDUE_THRESHOLD || highValue < 0 || highValue >= 256) {
      Ctrl(kHighEdit).SetText("AUTO");
    } else {
      Ctrl(kHighEdit).SetText(std::to_string(highValue));
    }
  } else if (highValue >= 0 && highValue < 256) {
    Ctrl(kHighEdit).SetText(std::to_string(highValue));
  } else if (highMethod == IMG_MIN_RESIDUE_THRESHOLD) {
    Ctrl(kHighEdit).SetText("AUTO");
  }
}

void YAccObjBuildPage::UpdateControls() {
  YGenericROI* image = m_Source.image;
  // With no source the buttons are locked and the rest of the layout stays as the last image left
  // it.
  if (image == nullptr) {
    Ctrl(kLowButton).Enable(false);
    Ctrl(kHighButton).Enable(false);
    return;
  }
  Ctrl(kHighButton).Enable(true);
  // Colour is tested before the double mode, so a colour source gets this layout whichever
  // threshold button is checked. Execute uses the same priority.
  if (IsColour(image)) {
    Ctrl(kLowButton).Enable(false);
    Ctrl(kLowButton).Show(false);
    Ctrl(kLowEdit).Show(false);
    Ctrl(kHighEdit).Show(false);
    Ctrl(kBlackClass).Show(false);
    Ctrl(kBlackLabel).Show(false);
    // A hidden class must not keep its label, or the visible classes could be numbered around it.
    // The box is cleared first because OnClassClicked reads it.
    if (Ctrl(kBlackClass).Check() != 0) {
      Ctrl(kBlackClass).SetCheck(0);
      OnClassClicked(kBlackClass, kBlackKey);
    }
    Ctrl(kHighButton).SetText("Min/Max Threshold");
    Ctrl(kWhiteClass).SetText("Accept Class");
    Ctrl(kNeutralClass).SetText("Reject Class");
    AddToolTip(kHighButton, "Select Min/Max Threshold");
    AddToolTip(kWhiteClass, "Accept/Reject Class");
    AddToolTip(kNeutralClass, "Accept/Reject Class");
  } else if (DoubleMode()) {
    // Brings back everything that the colour and single layouts hide or lock, so it must name each
    // control they touch.
    for (ui::CtrlId id : {kLowButton, kLowEdit, kHighEdit, kBlackClass, kBlackLabel}) {
      Ctrl(id).Show(true);
      Ctrl(id).Enable(true);
    }
    Ctrl(kLowButton).SetText("Low Threshold");
    Ctrl(kHighButton).SetText("High Threshold");
    Ctrl(kWhiteClass).SetText("White Class");
    Ctrl(kNeutralClass).SetText("Neutral Class");
    Ctrl(kBlackClass).SetText("Black Class");
    AddToolTip(kHighButton, "Select High Level Threshold");
    AddToolTip(kWhiteClass, "Code / don't code Objects of White class");
    AddToolTip(kNeutralClass, "Code / don't code Objects of Neutral class");
  } else {
    for (ui::CtrlId id : {kLowButton, kLowEdit, kBlackClass, kBlackLabel}) Ctrl(id).Show(false);
    Ctrl(kHighEdit).Show(true);
    if (Ctrl(kBlackClass).Check() != 0) {
      Ctrl(kBlackClass).SetCheck(0);
      OnClassClicked(kBlackClass, kBlackKey);
    }
    Ctrl(kHighButton).SetText("Threshold");
    Ctrl(kWhiteClass).SetText("White Class");
    // With one threshold there is no neutral class, so the second box stands for black. It still
    // uses the neutral key, and ApplyClasses passes that label on as the black class.
    Ctrl(kNeutralClass).SetText("Black Class");
    AddToolTip(kHighButton, "Select Threshold");
    AddToolTip(kWhiteClass, "Code / don't code Objects of White class");
    AddToolTip(kNeutralClass, "Code / don't code Objects of Black class");
  }
  // A colour source has no single grey level to show, and its threshold edits are hidden.
  if (!IsColour(image)) ShowThresholdEdits();
  // An open grey picker has to preview the current source, not the one it was opened with.
  if (m_Picker && m_Picker->active) m_Picker->SetPreviewImage(m_Source.doc, m_Source.image);
}

// ---- source

void YAccObjBuildPage::OnSourceChanged(YAccImgDoc* former) {
  // m_Source already holds the new choice here. Objects are dropped only when another document is
  // replaced; the first choice of a source has nothing to clear.
  if (former != m_Source.doc) {
    if (former != nullptr) {
      ClearObjects();
      // The former document may have been closed, so it is looked up among the open ones before
      // its pointer is used.
      if (IsImageDocOpen(m_App, former)) former->DetachCodedImage();
    }
  }
  // Set even when the document is the same, because the image chosen inside it can be a different
  // one.
  Coded()->SetSourceImage(m_Source.image);
  if (YAccCImgDoc* doc = m_Frame.CodedDoc()) doc->SetObjectTool(static_cast<short>(m_Frame.Slot()));
  UpdateControls();
}

void YAccObjBuildPage::UpdateImageLists() {
  // The base method can change or drop the source, so the old pointer is kept for comparison. It
  // is only compared, never dereferenced, as its document may be gone.
  YAccImgDoc* before = m_Source.doc;
  YAccOperationDialog::UpdateImageLists();
  if (m_Source.doc == nullptr) {
    Coded()->SetSourceImage(nullptr);
    ClearObjects();
  } else if (m_Source.doc != before) {
    Coded()->SetSourceImage(m_Source.image);
    ClearObjects();
  }
  UpdateControls();
  // An open picker is closed once its kind of source is gone: the grey one when there is no source
  // or a colour one, the colour one in the opposite case.
  if (m_Picker && m_Picker->active && (m_Source.doc == nullptr || IsColour(m_Source.image)))
    m_Picker->UserPressEscape();
  if (m_ColourPicker && m_ColourPicker->active && (m_Source.doc == nullptr || !IsColour(m_Source.image)))
    m_ColourPicker->UserPressEscape();
}

void YAccObjBuildPage::RedrawThumbnails(const YAccImgDoc* modified) {
  // The null test keeps a page without a source from matching a null argument.
  if (m_Source.doc != nullptr && m_Source.doc == modified) {
    // The objects were built from the old pixels, so they go as soon as the image is modified. The
    // user has to execute again.
    ClearObjects();
    DrawThumbnail(false);
    if (YAccCImgDoc* doc = m_Frame.CodedDoc()) doc->SetObjectTool(static_cast<short>(m_Frame.Slot()));
    m_Source.doc->RefreshViews();
  }
  UpdateControls();
}

// Removes the objects and their features together and clears the statistics that were based on
// them. Each call marks the document and workspace modified, even if there was nothing to remove.
void YAccObjBuildPage::ClearObjects() {
  Coded()->RemoveAllObjects();
  Coded()->RemoveAllFeats();
  if (YAccObjAnalyseSortPage* a = m_Frame.AnalysePage()) a->ResetStatistics();
  if (YAccCImgDoc* doc = m_Frame.CodedDoc()) doc->SetModifiedFlag(true);
  SetWorkspaceModified(m_App, 1);
  Ctrl(kObjectsFound).SetText("0");
}

// ---- thresholds

void YAccObjBuildPage::OpenGreyPicker(bool low) {
  if (m_Source.image == nullptr || IsColour(m_Source.image)) return;
  // An open picker stays with the level it was opened for. Going on would point its result at the
  // other level while the user is still choosing.
  if (m_Picker && m_Picker->active) return;
  // The dialog is made at first use and then kept. Its callback captures this page, so the dialog
  // must not outlive it; the page owns it through m_Picker.
  if (!m_Picker) {
    m_Picker = std::make_unique<YAccGetThresholdDlg>(m_App, this);
    m_Picker->onPicked = [this](int threshold, int method, int percent) {
      OnThresholdPicked(threshold, method, percent);
      ShowThresholdEdits();
    };
  }
  m_Picker->SetPreviewImage(m_Source.doc, m_Source.image);
  m_Picker->SetThreshold(low ? lowValue : highValue);
  // The dialog is given the address of the chosen member, and the picked level gets into the page
  // that way. This is why OnThresholdPicked does not store its threshold argument.
  m_Picker->SetResultTarget(low ? &lowValue : &highValue);
  if (low) {
    m_Picker->SetCaption("Low Threshold (" + Name() + ")");
    // Tells OnThresholdPicked which level the method and percentage belong to, since the callback
    // itself does not say.
    m_PendingLow = true;
  } else {
    m_Picker->SetCaption((DoubleMode() ? "High Threshold (" : "Simple Threshold (") + Name() + ")");
    m_PendingHigh = true;
  }
  if (!m_Picker->IsCreated()) m_Picker->Create();
  m_Picker->ShowWindow(true);
  m_Picker->Activate();
}

void YAccObjBuildPage::OpenColourPicker() {
  if (m_Source.image == nullptr || !IsColour(m_Source.image)) return;
  // This dialog is also made only once. It is given pointers to both colour members, so those must
  // stay in place for as long as it exists.
  if (!m_ColourPicker) {
    m_ColourPicker = std::make_unique<YAccGetColorThresholdDlg>(m_App, this, &lowColour, &highColour);
    m_ColourPicker->Create();
    m_ColourPicker->SetCaption("Color Threshold (" + Name() + ")");
  }
  m_ColourPicker->SetSourceImage(m_Source.doc, m_Source.image);
  // The range is handed over at each opening, so the dialog starts from the page's current
  // colours, not from what it showed last.
  m_ColourPicker->SetColorRange(lowColour, highColour);
  m_ColourPicker->UpdatePreview();
  m_ColourPicker->ShowWindow(true);
  m_ColourPicker->Activate();
}

void YAccObjBuildPage::OnThresholdPicked(int threshold, int method, int percent) {
  (void)threshold;
  YAccObjMinMaxSelPage* images = m_Frame.MinMaxPage();
  if (m_PendingLow) {
    // ApplyGreyThresholds prefers a threshold image to a value. Picking a value therefore clears
    // the matching box, or the new value would have no effect.
    if (images != nullptr) images->Ctrl(kUseLow).SetCheck(0);
    m_PendingLow = false;
    lowMethod = method;
    lowPercent = percent;
  }
  if (m_PendingHigh) {
    if (images != nullptr) images->Ctrl(kUseHigh).SetCheck(0);
    m_PendingHigh = false;
    highMethod = method;
    highPercent = percent;
  }
}

namespace {
// Every method but the two named ones gets the minimum residue text. A relative threshold must not
// be described with it, so RecordHistogramThreshold writes a comment of its own for that case.
const char* MethodName(int method) {
  switch (method) {
    case IMG_ISODATA_THRESHOLD: return "Iso-data";
    case IMG_MAX_ENTROPY_THRESHOLD: return "Maximum Entropy";
    default: return "Minimium Residue";
  }
}
}  // namespace

// The lines that compute a threshold from the source's histogram by an
// automatic method (the value the method gives lands in un32Threshold and
// intThreshold), a comment first in the C++ script; recorded when `insert`.
// `which`: "" for the single threshold, "low " or "high ".
void YAccObjBuildPage::RecordHistogramThreshold(std::string_view which, int method, int percent, bool insert) {
  // An image without a title gives an empty name, as a null pointer cannot be used as text.
  const Code src{m_Source.image != nullptr && m_Source.image->GetTitle() ? m_Source.image->GetTitle() : ""};
  const Code of{std::string(which)};
  // The variables have to be declared before the lines below use them in the script.
  m_App.Record({ScriptVariable::HistogramVector, ScriptVariable::Threshold}, {}, insert);
  if (method == IMG_RELATIVE_THRESHOLD) {
    m_App.Comment({RecordedCpp<"Calculate the %sthreshold from a relative threshold (%%)">(of), {}}, insert);
  } else {
    m_App.Comment({RecordedCpp<"Calculate the %sthreshold using the %s method">(of, Code{MethodName(method)}), {}},
                  insert);
  }
  m_App.Record({RecordedCpp<"ImgHistogram(&%s, &BW8HistogramVector)">(src), {}}, insert);
  // The Visual Basic lines assign the level the module's AutoThresholdLevel
  // computes on the source image to intThreshold (statements the type-library
  // check does not read: not in the registry).
  if (method != IMG_ISODATA_THRESHOLD && insert) m_App.Declare(ScriptVariable::Average, ScriptLanguage::Cpp);
  switch (method) {
    case IMG_ISODATA_THRESHOLD:
      m_App.RecordStatement(
          RecordedText<"un32Threshold  = ImgIsodataThreshold(&BW8HistogramVector);",
                       "intThreshold = OrvaMain1.AutoThresholdLevel(%s.Object, yImgIsodataThreshold, 0)">(src),
          insert);
      break;
    case IMG_MAX_ENTROPY_THRESHOLD:
      m_App.RecordStatement(
          RecordedText<"un32Threshold = ImgMaxEntropyThreshold(&BW8HistogramVector, f32Average, f32Average);",
                       "intThreshold = OrvaMain1.AutoThresholdLevel(%s.Object, yImgMaxEntropyThreshold, 0)">(src),
          insert);
      break;
    case IMG_RELATIVE_THRESHOLD:
      m_App.RecordStatement({"un32Threshold = IMG_RELATIVE_THRESHOLD;", {}}, insert);
      // The C++ text uses only the percentage, while the Visual Basic text needs the image name
      // first, so numbered arguments let one list serve both. With 30, C++ gets 30 and Visual
      // Basic gets 30 / 100, which is 0.3.
      m_App.Record(
          RecordedText<"ImgHistogramThreshold(&BW8HistogramVector, un32Threshold, f32Average, f32Average, %1$d)",
                       "intThreshold = OrvaMain1.AutoThresholdLevel(%2$s.Object, yImgRelativeThreshold, %1$d / 100)">(
              percent, src),
          insert);
      break;
    default:  // minimum residue
      m_App.RecordStatement({"un32Threshold = IMG_MIN_RESIDUE_THRESHOLD;", {}}, insert);
      m_App.Record(
          RecordedCall<"ImgHistogramThreshold(&BW8HistogramVector,un32Threshold, f32Average, f32Average)",
                       "intThreshold = OrvaMain1.AutoThresholdLevel(%s.Object,yImgMinResidueThreshold, 0)">(src),
          insert);
      break;
  }
}

void YAccObjBuildPage::RecordThresholdLines(bool low, int method, int percent, int value) {
  const Code name{Name()};
  // An absolute level is written as a number. The other methods first need the histogram lines,
  // which leave their result in the script variable that the setting line then reads.
  if (method == IMG_ABSOLUTE_THRESHOLD) {
    Record(low ? RecordedCall<"%s.SetLowThreshold(%ld)", "%s.LowThreshold = %ld">(name, value)
               : RecordedCall<"%s.SetHighThreshold(%ld)", "%s.HighThreshold = %ld">(name, value));
    return;
  }
  // The trailing space belongs to the text: the comment's format joins it directly to "threshold",
  // giving "the low threshold".
  RecordHistogramThreshold(low ? "low " : "high ", method, percent, InsertIntoScript());
  Record(low ? RecordedCall<"%s.SetLowThreshold(un32Threshold)", "%s.LowThreshold = intThreshold">(name)
             : RecordedCall<"%s.SetHighThreshold(un32Threshold)", "%s.HighThreshold = intThreshold">(name));
}

// In C++ the coded image is given the code of the automatic method, while the Visual Basic line
// gets the number held in highValue. Only the relative method has to be computed from the
// histogram in the script first.
void YAccObjBuildPage::RecordSingleThreshold() {
  const Code name{Name()};
  const bool insert = InsertIntoScript();
  const Code method{MethodName(highMethod)};
  switch (highMethod) {
    case IMG_ISODATA_THRESHOLD:
      m_App.Comment({RecordedCpp<"Calculate the threshold using the %s method">(method), {}}, insert);
      Record(RecordedCall<"%s.SetThreshold(IMG_ISODATA_THRESHOLD)", "%s.Threshold = %ld">(name, highValue));
      break;
    case IMG_MAX_ENTROPY_THRESHOLD:
      m_App.Comment({RecordedCpp<"Calculate the threshold using the %s method">(method), {}}, insert);
      Record(RecordedCall<"%s.SetThreshold(IMG_MAX_ENTROPY_THRESHOLD)", "%s.Threshold = %ld">(name, highValue));
      break;
    case IMG_MIN_RESIDUE_THRESHOLD:
      m_App.Comment({RecordedCpp<"Calculate the threshold using the %s method">(method), {}}, insert);
      Record(RecordedCall<"%s.SetThreshold(IMG_MIN_RESIDUE_THRESHOLD)", "%s.Threshold = %ld">(name, highValue));
      break;
    case IMG_RELATIVE_THRESHOLD:
      RecordHistogramThreshold("", IMG_RELATIVE_THRESHOLD, highPercent, insert);
      Record(RecordedCall<"%s.SetThreshold(un32Threshold)", "%s.Threshold = intThreshold">(name));
      break;
    default: Record(RecordedCall<"%s.SetThreshold(%ld)", "%s.Threshold = %ld">(name, highValue)); break;
  }
}

// ---- Execute

void YAccObjBuildPage::Execute() {
  // Comes before the source is checked, so old results disappear even when the run cannot go on.
  ClearObjects();
  if (m_Source.doc == nullptr || m_Source.image == nullptr || !IsImageDocOpen(m_App, m_Source.doc)) {
    ErrorBox("Error while initializing operation !", "You must select a source 1 image !!!");
    return;
  }
  const bool colour = IsColour(m_Source.image);
  const bool twoLevels = !colour && DoubleMode();
  // Goes before the thresholds, because it also puts the coded image into single or double
  // threshold mode for a grey source.
  ApplyClasses(twoLevels, colour);
  if (colour) {
    ApplyColourThresholds();
  } else {
    ApplyGreyThresholds(twoLevels);
  }
  ApplyConnexity();
  // After a failed build settingsChanged keeps its value, so a pending change of mode makes the
  // next run apply the thresholds again.
  if (!BuildObjects(colour)) return;
  settingsChanged = false;
}

// The classes the boxes give the white, neutral and black pixels, each set
// (and recorded) when it changed.
void YAccObjBuildPage::ApplyClasses(bool twoLevels, bool colour) {
  YCodedImage* c = Coded();
  const Code name{Name()};
  // An unchecked class has label 0, so clearing a box is passed on like any other change.
  const short white = static_cast<short>(LabelOf(kWhiteKey));
  if (white != c->GetWhiteClass()) {
    c->SetWhiteClass(white);
    Record(RecordedCall<"%s.SetWhiteClass(%d)", "%s.WhiteClass = %d">(name, white));
  }
  const short neutral = static_cast<short>(LabelOf(kNeutralKey));
  if (!twoLevels) {
    // The threshold mode is set without a comparison and leaves no line in the script. A colour
    // source does not use it and leaves it alone.
    if (!colour) c->SetThresholdMode(static_cast<OBJ_THRESHOLD_MODES>(0));
    // The second box codes the black class with one threshold.
    if (neutral != c->GetBlackClass()) {
      c->SetBlackClass(neutral);
      Record(RecordedCall<"%s.SetBlackClass(%d)", "%s.BlackClass = %d">(name, neutral));
    }
    return;
  }
  c->SetThresholdMode(static_cast<OBJ_THRESHOLD_MODES>(1));
  if (neutral != c->GetNeutralClass()) {
    c->SetNeutralClass(neutral);
    Record(RecordedCall<"%s.SetNeutralClass(%d)", "%s.NeutralClass = %d">(name, neutral));
  }
  const short black = static_cast<short>(LabelOf(kBlackKey));
  if (black != c->GetBlackClass()) {
    c->SetBlackClass(black);
    Record(RecordedCall<"%s.SetBlackClass(%d)", "%s.BlackClass = %d">(name, black));
  }
}

// A grey source's thresholds: the threshold images of the Min Max page when
// they are used, else the values (or automatic methods) of this page.
void YAccObjBuildPage::ApplyGreyThresholds(bool twoLevels) {
  YCodedImage* c = Coded();
  const Code name{Name()};
  YAccObjMinMaxSelPage* images = m_Frame.MinMaxPage();
  // An image counts only if the page exists, its box is checked and a choice was made. The tests
  // run in this order, so a missing page is never dereferenced.
  const bool useLow = images != nullptr && images->Ctrl(kUseLow).Check() != 0 && images->Low().Chosen();
  const bool useHigh = images != nullptr && images->Ctrl(kUseHigh).Check() != 0 && images->High().Chosen();
  // Low threshold: only with two thresholds (setting it in single mode
  // would put the coded image into double mode).
  if (twoLevels && useLow) {
    YROIBW8* low = BlobGrey(images->Low().image);
    // An image that is already set is not recorded twice. If the choice is not an 8-bit grey
    // image, the low level is left as it is.
    if (low != nullptr && low != c->GetLowImage()) {
      c->SetLowImage(low);
      Record(RecordedCall<"%s.SetLowImage(&%s)", "Set %s.LowImage = %s.Object">(name, Code{low->GetTitle()}));
    }
  } else if (twoLevels && (static_cast<unsigned>(lowValue) != c->GetLowThreshold() || settingsChanged)) {
    c->SetLowThreshold(static_cast<unsigned>(lowValue));
    RecordThresholdLines(true, lowMethod, lowPercent, lowValue);
  }
  // Unlike the low image, the high one is used in both modes. The return keeps the values of this
  // page from replacing it.
  if (useHigh) {
    YROIBW8* high = BlobGrey(images->High().image);
    if (high != nullptr && high != c->GetHighImage()) {
      c->SetHighImage(high);
      Record(RecordedCall<"%s.SetHighImage(&%s)", "Set %s.HighImage = %s.Object">(name, Code{high->GetTitle()}));
    }
    return;
  }
  if (twoLevels) {
    if (static_cast<unsigned>(highValue) != c->GetThreshold() || settingsChanged) {
      c->SetHighThreshold(static_cast<unsigned>(highValue));
      RecordThresholdLines(false, highMethod, highPercent, highValue);
    }
    return;
  }
  // The value the coded image is given: the code of an automatic method,
  // else the value itself.
  const unsigned target = static_cast<unsigned>(highMethod <= IMG_MIN_RESIDUE_THRESHOLD ? highMethod : highValue);
  if (target != c->GetThreshold() || settingsChanged) {
    c->SetThreshold(target);
    RecordSingleThreshold();
  }
}

// A colour source's two thresholds, components 0, 1 and 2 in the order of
// the YC24 constructor.
void YAccObjBuildPage::ApplyColourThresholds() {
  YCodedImage* c = Coded();
  const Code name{Name()};
  // The two limits are compared separately, so changing one records one line only.
  if (!(lowColour == c->GetLowColorThreshold())) {
    c->SetLowColorThreshold(lowColour);
    Record(RecordedCall<"%s.SetLowColorThreshold(YC24(%d, %d, %d))", "%s.SetLowColorThreshold %d, %d, %d">(
        name, lowColour.C0(), lowColour.C1(), lowColour.C2()));
  }
  if (!(highColour == c->GetHighColorThreshold())) {
    c->SetHighColorThreshold(highColour);
    Record(RecordedCall<"%s.SetHighColorThreshold(YC24(%d, %d, %d))", "%s.SetHighColorThreshold %d, %d, %d">(
        name, highColour.C0(), highColour.C1(), highColour.C2()));
  }
}

void YAccObjBuildPage::ApplyConnexity() {
  YCodedImage* c = Coded();
  const short built = static_cast<short>(connexity == 1 ? OBJ_CONNEXITY_8 : OBJ_CONNEXITY_4);
  // Compares in the library's codes, not the page's 0 and 1, so an unchanged setting leaves no
  // line in the script.
  if (built == static_cast<short>(c->GetConnexity())) return;
  c->SetConnexity(static_cast<OBJECT_CONNEXITY>(built));
  if (connexity == 1) {
    Record(
        RecordedCall<"%s.SetConnexity(OBJ_CONNEXITY_8)", "%s.Connexity = yObjConnexity8", "YCodedImage">(Code{Name()}));
  } else {
    Record(
        RecordedCall<"%s.SetConnexity(OBJ_CONNEXITY_4)", "%s.Connexity = yObjConnexity4", "YCodedImage">(Code{Name()}));
  }
}

// The library call, its line, and the displays of the objects found.
bool YAccObjBuildPage::BuildObjects(bool colour) {
  YCodedImage* c = Coded();
  StartTiming();
  // The library has a form for each image type, so the base pointer is cast to the type that
  // Execute determined.
  short result = colour ? ObjBuildObjects(dynamic_cast<YROIC24*>(m_Source.image), c)
                        : ObjBuildObjects(BlobGrey(m_Source.image), c);
  // A return value of 0 is not taken as success by itself; the library's error state is asked as
  // well, so an error reported only there also stops the page.
  if (result == 0) result = static_cast<short>(YGetError());
  if (!Succeeded(result, "Error while performing BuildObjects operation !")) return false;
  StopTiming("BuildObjects");
  const char* src = m_Source.image->GetTitle() ? m_Source.image->GetTitle() : "";
  Record(RecordedCall<"%s.BuildObjects(&%s)", "%s.BuildObjects %s.Object">(Code{Name()}, Code{src}));
  // Objects from a new build have no statistics yet, so figures of the former ones must not count
  // as computed.
  if (YAccObjAnalyseSortPage* a = m_Frame.AnalysePage()) a->ResetStatistics();
  SetWorkspaceModified(m_App, 1);
  if (YAccCImgDoc* doc = m_Frame.CodedDoc()) {
    doc->SetModifiedFlag(true);
    doc->SetObjectTool(static_cast<short>(m_Frame.Slot()));
  }
  Ctrl(kObjectsFound).SetText(std::to_string(c->GetNumObjects()));
  // The source document is told to show the objects only after the build succeeded.
  m_Source.doc->SetDrawObjects(1);
  m_Source.doc->SetObjectsDisplay(1);
  return true;
}

// ---------------------------------------------------------------- threshold images

namespace {
ui::CtrlId ThumbId(bool high) { return high ? kHighThumb : kLowThumb; }

ui::DialogTemplate BuildMinMaxTemplate() {
  ui::DialogTemplate t{217, "Grayscale Threshold Images Selection", {0, 0, kBuildPageW, kBuildPageH}, {}};
  // The groups below are filled by position, so their ids must follow this order: next comes
  // before prev here, although the "<" button stands to the left of ">".
  struct G {
    const char* title;
    int x;
    ui::CtrlId thumb, list, open, make, next, prev, use;
    const char* useText;
  };
  // The high group repeats the low one 162 units to the right, from 6 to 168, so one loop can
  // place both.
  const G groups[] = {
      {"Low Image", 6, kLowThumb, kLowList, kLowOpen, kLowNew, kLowNext, kLowPrev, kUseLow, "Use Low Threshold Image"},
      {"High Image", 168, kHighThumb, kHighList, kHighOpen, kHighNew, kHighNext, kHighPrev, kUseHigh,
       "Use High Threshold Image"},
  };
  for (const G& g : groups) {
    t.controls.push_back({0, Kind::Group, g.title, {g.x, 4, 156, 190}});
    t.controls.push_back({g.thumb, Kind::Raster, "", {g.x + 8, 16, 140, 100}, ui::kStyleBorder});
    t.controls.push_back({g.list, Kind::Combo, "", {g.x + 8, 122, 140, 80}});
    t.controls.push_back({g.open, Kind::Button, "Open", {g.x + 8, 140, 32, 14}});
    t.controls.push_back({g.make, Kind::Button, "New", {g.x + 44, 140, 32, 14}});
    t.controls.push_back({g.prev, Kind::Button, "<", {g.x + 80, 140, 32, 14}});
    t.controls.push_back({g.next, Kind::Button, ">", {g.x + 116, 140, 32, 14}});
    t.controls.push_back({g.use, Kind::Check, g.useText, {g.x + 8, 166, 140, 10}});
  }
  return t;
}
}  // namespace

YAccObjMinMaxSelPage::YAccObjMinMaxSelPage(YAccObjectFrame& frame)
    : BlobPage(frame, BuildMinMaxTemplate(), 0, kGreyImages) {
  // false is the low group and true the high one. They also serve as indexes 0 and 1 into m_Groups
  // and m_Thumbs.
  for (bool high : {false, true}) {
    m_Groups[high].filter = kGreyImages;
    m_Thumbs[high] = std::make_unique<YAccThumbnail>(m_App);
    const ui::CtrlId list = high ? kHighList : kLowList;
    On(list, ui::Notice::SelChanged, [this, high, list](ui::Event& e) {
      // FillGroup works on this same combo, so changes that do not come from the user must not
      // start another choice.
      if (e.origin != ui::Origin::User) return;
      YGenericROI* image = opchoice::ListImage(m_App, Ctrl(list));
      YAccImgDoc* doc = opchoice::FindImageDocOfImage(m_App, image);
      if (doc == nullptr) return;
      Choose(high, doc, image);
      ActivateDocFrame(*doc);
    });
    // The list is filled again each time it drops down, so it shows the images as they are at that
    // moment.
    On(list, ui::Notice::DropDown, [this, high](ui::Event&) { FillGroup(high); });
    const ui::CtrlId buttons[4] = {high ? kHighOpen : kLowOpen, high ? kHighNew : kLowNew, high ? kHighNext : kLowNext,
                                   high ? kHighPrev : kLowPrev};
    // The number passed on follows the array: 0 open, 1 new, 2 next, 3 previous. Button relies on
    // this order, as it treats 2 and above differently.
    for (int which = 0; which < 4; ++which) {
      On(buttons[which], ui::Notice::Clicked, [this, high, which](ui::Event&) { Button(high, which); });
    }
    const ui::CtrlId use = high ? kUseHigh : kUseLow;
    On(use, ui::Notice::Clicked, [this, high, use](ui::Event&) {
      // The box cannot stay checked without an image, as there would be nothing to use.
      if (Ctrl(use).Check() != 0 && m_Groups[high].doc == nullptr) Ctrl(use).SetCheck(0);
    });
  }
}

void YAccObjMinMaxSelPage::OnInitDialog() {
  YAccOperationDialog::OnInitDialog();
  // The thumbnails become the views of their controls before the drawing below. They are owned by
  // m_Thumbs, so the controls hold plain pointers.
  Ctrl(kLowThumb).SetView(m_Thumbs[0].get());
  Ctrl(kHighThumb).SetView(m_Thumbs[1].get());
  for (bool high : {true, false}) opchoice::DrawImageThumbnail(m_Groups[high], Ctrl(ThumbId(high)));
  AddToolTip(kLowThumb, "Preview of Low Threshold Image");
  AddToolTip(kHighThumb, "Preview of High Threshold Image");
  AddToolTip(kUseLow, "Use Low Threshold Image");
  AddToolTip(kUseHigh, "Use High Threshold Image");
  OnPaintPage();
}

void YAccObjMinMaxSelPage::OnPaintPage() {
  YAccObjBuildPage* build = m_Frame.BuildPage();
  // The low controls work only with two thresholds. The high ones stay available, because
  // ApplyGreyThresholds takes a high image in single mode as well.
  const bool two = build != nullptr && build->DoubleMode();
  for (ui::CtrlId id : {kLowList, kLowOpen, kLowNew, kLowNext, kLowPrev, kUseLow}) Ctrl(id).Enable(two);
}

void YAccObjMinMaxSelPage::FillGroup(bool high) {
  opchoice::FillImageCombo(m_App, Ctrl(high ? kHighList : kLowList), m_Groups[high]);
}

void YAccObjMinMaxSelPage::Choose(bool high, YAccImgDoc* doc, YGenericROI* image) {
  // The filter is tested again here, as documents reach this method from the buttons as well as
  // from the combo.
  if (doc == nullptr || !opchoice::PassesFilter(*doc, kGreyImages)) return;
  ImageChoice& g = m_Groups[high];
  g.doc = doc;
  // The buttons name only a document, so its own image is taken; the combo passes the exact image
  // that was picked.
  g.image = image != nullptr ? image : opchoice::DocumentImage(doc);
  g.entry = opchoice::ImageDocIndex(m_App, doc);
  opchoice::DrawImageThumbnail(g, Ctrl(ThumbId(high)));
  FillGroup(high);
  // Choosing an image also puts it to use, the counterpart of OnThresholdPicked, which clears the
  // box when a value is picked.
  Ctrl(high ? kUseHigh : kUseLow).SetCheck(1);
}

void YAccObjMinMaxSelPage::Button(bool high, int which) {
  YAccImgDoc* doc = opchoice::ChooseByButton(m_App, which, m_Groups[high]);
  // No document came back from the button, so the present choice stays as it is.
  if (doc == nullptr) return;
  Choose(high, doc);
  // Next and Previous bring the chosen image's window to the front.
  if (which >= 2) ActivateDocFrame(*doc);
}

void YAccObjMinMaxSelPage::UpdateImageLists() {
  for (bool high : {false, true}) {
    ImageChoice& g = m_Groups[high];
    if (g.doc == nullptr) continue;
    // This check can empty the choice, for which reason g.doc is tested again afterwards.
    opchoice::ValidateImageSelection(m_App, g, &Ctrl(ThumbId(high)));
    if (g.doc != nullptr && g.image == nullptr) g.image = opchoice::DocumentImage(g.doc);
    FillGroup(high);
    // With its image gone the box is cleared, so the next Execute goes back to the values of the
    // build page.
    if (g.doc == nullptr) Ctrl(high ? kUseHigh : kUseLow).SetCheck(0);
  }
}

void YAccObjMinMaxSelPage::RedrawThumbnails(const YAccImgDoc* modified) {
  for (bool high : {false, true}) {
    ImageChoice& g = m_Groups[high];
    // Each group is tested on its own, since the same document may be chosen as both the low and
    // the high image.
    if (g.doc != nullptr && g.doc == modified) opchoice::DrawImageThumbnail(g, Ctrl(ThumbId(high)));
  }
}

}  // namespace lumarix::frontend
