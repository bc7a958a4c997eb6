/*
 * Combines two operands, each an image or a gray or color constant, into a destination image with
 * one library call picked from a table. Choosing an operation fills m_Allowed, and the radio
 * handlers then enable and disable controls within those permissions. Execute runs PrepareImages,
 * ChooseRow and ReadConstants in this order and stops at the first that fails; after them
 * RunOperRow makes the call and its script lines are recorded. Source 0 and the destination belong
 * to the base dialog, source 1 to m_Source1, and either source can be tied to the destination by
 * its own box.
 */
#include "dialogs/YAccArithmeticLogicDlg.h"

#include <cctype>

#include "dialogs/DialogHelpers.h"
#include "dialogs/OperationChoices.h"
#include "docs/YAccImgDoc.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {

namespace {

// The controls of each source, by role.
struct SourceIds {
  int image, constant, gray, color, grayEdit, red, green, blue, same;
  int thumb, list, open, newImage, next, previous;
};
// Filled by position, so each row must follow the field order of SourceIds. The index is the
// source number used throughout as s.
constexpr SourceIds kIds[2] = {
    {1803, 1486, 1482, 1483, 1342, 1343, 1344, 1333, 1345, 1286, 1437, 1282, 1283, 1284, 1285},
    {1804, 1487, 1484, 1485, 1334, 1347, 1348, 1349, 1346, 1287, 1439, 1291, 1290, 1289, 1288},
};

// The radio buttons, constant edits and (for source 1) image choosers of a
// source; source 0's choosers are the standard source controls.
void AddSourceColumn(std::vector<ui::ControlTemplate>& r, int s, int x) {
  const SourceIds& id = kIds[s];
  const std::string n = std::to_string(s);
  r.push_back({id.image, ui::Kind::Radio, "Source Image " + n, {x, 4, 80, 10}, ui::kStyleGroup});
  r.push_back({id.constant, ui::Kind::Radio, "Constant", {x, 70, 60, 10}});
  r.push_back({id.gray, ui::Kind::Radio, "Gray Scale", {x + 6, 84, 50, 10}});
  r.push_back({id.color, ui::Kind::Radio, "Color", {x + 6, 100, 40, 10}});
  // Source 0 gets its choosers from StandardOperationControls; adding them here for it as well
  // would create a second set with the same ids.
  if (s == 1) {
    // Laid out as the standard source group beside it.
    r.push_back({id.thumb, ui::Kind::Raster, "", {x + 90, 16, 60, 45}, ui::kStyleNotify | ui::kStyleBorder});
    r.push_back({id.list, ui::Kind::Combo, "", {x, 16, 84, 60}, ui::kStyleDropDownList});
    r.push_back({id.open, ui::Kind::Button, "Open", {x, 32, 20, 14}, ui::kStyleBitmap});
    r.push_back({id.newImage, ui::Kind::Button, "New", {x + 21, 32, 20, 14}, ui::kStyleBitmap});
    r.push_back({id.previous, ui::Kind::Button, "<", {x + 42, 32, 18, 14}, ui::kStyleBitmap});
    r.push_back({id.next, ui::Kind::Button, ">", {x + 61, 32, 18, 14}, ui::kStyleBitmap});
  }
  r.push_back({id.grayEdit, ui::Kind::Edit, "", {x + 60, 83, 28, 12}});
  r.push_back({id.red, ui::Kind::Edit, "", {x + 50, 99, 24, 12}});
  r.push_back({id.green, ui::Kind::Edit, "", {x + 76, 99, 24, 12}});
  r.push_back({id.blue, ui::Kind::Edit, "", {x + 102, 99, 24, 12}});
}

ui::DialogTemplate ArithmeticLogicTemplate() {
  ui::DialogTemplate t{266, "Arithmetic and logic operations", {0, 0, 478, 152}, {}};
  t.fontFace = "MS Sans Serif";
  auto& r = t.controls;
  // Three image groups side by side (source 0, source 1, destination), the
  // constants of each source under its group, the operation under the
  // destination. The standard source controls serve source 0, whose radio
  // button is its title; its box "0" is the standard "Same as source image".
  r = StandardOperationControls(kStandardSet | kWithSameAsSource, 6, 4, 150, 152);
  // The radio button "Source Image 0" takes the place of this title. The trailing space is part of
  // the text compared.
  std::erase_if(r,
                [](const ui::ControlTemplate& c) { return c.kind == ui::Kind::Static && c.text == "Source image "; });
  for (auto& c : r) {
    // The destination's controls are recognised by their place, the band from y 56 up to 107.
    // Moving them by 316 and -52 takes a control at (6, 56) to (322, 4), level with the two
    // sources. This has to happen before AddSourceColumn, whose constants at y 70 to 100 lie in
    // the same band and would be moved too.
    const bool destination = c.rect.y >= 56 && c.rect.y < 108 && c.id != opctl::kSameAsSource;
    if (destination) {
      c.rect.x += 316;
      c.rect.y -= 52;
    } else if (c.id == opctl::kSameAsSource) {
      c.text = "0";
      c.rect = {322, 68, 20, 10};
    } else if (c.id == opctl::kInsertIntoScript) {
      c.rect = {6, 120, 200, 10};
    } else if (c.id == opctl::kExecute) {
      c.rect = {6, 134, 50, 14};
    } else if (c.id == opctl::kClose) {
      c.rect = {422, 134, 50, 14};
    }
  }
  AddSourceColumn(r, 0, 6);
  AddSourceColumn(r, 1, 164);
  r.push_back({0, ui::Kind::Static, "Same as source", {322, 56, 60, 10}});
  r.push_back({1346, ui::Kind::Check, "1", {346, 68, 20, 10}});
  r.push_back({0, ui::Kind::Static, "Operation", {322, 84, 60, 10}});
  r.push_back({1336, ui::Kind::Combo, "", {322, 96, 150, 200}, ui::kStyleDropDownList});
  return t;
}

}  // namespace

YAccArithmeticLogicDlg::YAccArithmeticLogicDlg(YAccApp& app)
    : YAccOperationDialog(app, ArithmeticLogicTemplate(), "Arithmetic and logic operations", kAnyImage, kAnyImage) {
  On(kIdOperation, ui::Notice::SelChanged, [this](ui::Event&) { OnOperationChanged(); });
  // Refilling the list can change its selection as well, so just the user's own choice selects an
  // image and brings its document to the front.
  On(kIdList1, ui::Notice::SelChanged, [this](ui::Event& e) {
    if (e.origin != ui::Origin::User) return;
    YGenericROI* image = opchoice::ListImage(App(), Ctrl(kIdList1));
    if (YAccImgDoc* doc = opchoice::FindImageDocOfImage(App(), image)) {
      ChooseSource1(doc, image);
      ActivateDocFrame(*doc);
    }
  });
  // Both lists are rebuilt at the moment they open, so they reflect the documents present then.
  On(kIdList1, ui::Notice::DropDown, [this](ui::Event&) {
    FillImageLists();
    FillSource1List();
  });
  // The position in this array is the button number given to ChooseByButton: 0 open, 1 new, 2
  // next, 3 previous. OnLButtonDown uses the same numbers.
  const int buttons[4] = {kIdOpen1, kIdNew1, kIdNext1, kIdPrevious1};
  for (int which = 0; which < 4; ++which)
    ops::OnUserClick(*this, buttons[which], [this, which] { OnSource1Button(which); });
  for (int s = 0; s < 2; ++s) {
    const SourceIds& id = kIds[s];
    ops::OnUserClick(*this, id.gray, [this, s] { OnGray(s); });
    ops::OnUserClick(*this, id.color, [this, s] { OnColor(s); });
    ops::OnUserClick(*this, id.constant, [this, s] { OnConstant(s); });
    ops::OnUserClick(*this, id.image, [this, s] { OnImage(s); });
    ops::OnUserClick(*this, id.same, [this, s] { OnSameAs(s); });
    On(id.grayEdit, ui::Notice::SetFocus, [this, s](ui::Event&) { OnConstantFocus(s, false); });
    for (int edit : {id.red, id.green, id.blue})
      On(edit, ui::Notice::SetFocus, [this, s](ui::Event&) { OnConstantFocus(s, true); });
    // Called for its side effect here: a number out of range is corrected in the edit while the
    // user types. The corrected text is in range, so a further change event would alter nothing.
    for (int edit : {id.grayEdit, id.red, id.green, id.blue})
      On(edit, ui::Notice::Changed, [this, edit](ui::Event&) { ReadConstant(edit); });
  }
}

// The base dialog is set up first. The edits and radio buttons get their starting state before
// OnOperationChanged, because the handlers it runs read the ticks to decide what to enable.
void YAccArithmeticLogicDlg::OnInitDialog() {
  YAccOperationDialog::OnInitDialog();
  Ctrl(kIdOpen1).SetImages(160, 168, 172);
  Ctrl(kIdNew1).SetImages(161, 166, 170);
  Ctrl(kIdNext1).SetImages(164, 167, 171);
  Ctrl(kIdPrevious1).SetImages(163, 169, 173);
  for (const SourceIds& id : kIds) {
    for (int e : {id.grayEdit, id.red, id.green, id.blue}) Ctrl(e).SetText("0");
  }
  Tick(kIdGray1, true);
  Tick(kIdGray0, true);
  Tick(kIdImage1, true);
  Tick(kIdImage0, true);
  ui::Control& list = Ctrl(kIdOperation);
  for (const arith::Operation& op : arith::Operations()) list.AddItem(op.text);
  list.SetSel(0);
  OnOperationChanged();
  m_SameAsSource = m_SameAs1 = 0;
}

// Returns false when no item has exactly this text, and leaves the selection alone then.
bool YAccArithmeticLogicDlg::SelectOperation(const std::string& text) {
  const int index = Ctrl(kIdOperation).FindStringExact(-1, text);
  return index >= 0 && Ctrl(kIdOperation).UserSelect(index);
}

void YAccArithmeticLogicDlg::EnableGroup(std::initializer_list<int> ids, bool on) {
  for (int id : ids) Ctrl(id).Enable(on);
}

// The Image radio button belongs to the group, so switching the group off disables it too; callers
// that still allow an image enable it again afterwards.
void YAccArithmeticLogicDlg::EnableImageGroup(int s, bool on) {
  const SourceIds& id = kIds[s];
  EnableGroup({id.image, id.open, id.newImage, id.next, id.previous, id.list, id.thumb}, on);
}

void YAccArithmeticLogicDlg::EnableDestinationChoosers(bool on) { EnableGroup({1440, 1296, 1295, 1294, 1293}, on); }

// Handles one kind of constant of a source: its radio button and its edits. Edits become read-only
// instead of disabled, so they can still take the focus that OnConstantFocus reacts to.
void YAccArithmeticLogicDlg::EnableKindGroup(int s, bool colour, bool on) {
  const SourceIds& id = kIds[s];
  Ctrl(colour ? id.color : id.gray).Enable(on);
  if (colour)
    for (int e : {id.red, id.green, id.blue}) Ctrl(e).SetReadOnly(!on);
  else Ctrl(id.grayEdit).SetReadOnly(!on);
  // A constant has no image that could serve as the destination, so the source's same-as box is
  // cleared and disabled and the destination gets its choosers back.
  if (on) {
    Ctrl(id.same).Enable(false);
    Tick(id.same, false);
    SetSameFlag(s, 0);
    EnableDestinationChoosers(true);
  } else {
    Ctrl(id.same).Enable(true);
    SetSameFlag(s, 0);
  }
}

// Both kinds go the same way here; the caller then lets OnGray or OnColor settle which one is
// active.
void YAccArithmeticLogicDlg::EnableConstantGroup(int s, bool on) {
  Ctrl(kIds[s].constant).Enable(on);
  EnableKindGroup(s, false, on);
  EnableKindGroup(s, true, on);
}

// Works in three steps: set the permissions, enable the groups roughly and move ticks off operands
// that are no longer allowed, then let RunRadioHandlers settle the details. With no selection the
// rule is looked up for an empty text.
void YAccArithmeticLogicDlg::OnOperationChanged() {
  const ui::Control& list = Ctrl(kIdOperation);
  const std::string text = list.Sel() < 0 ? "" : list.ItemText(list.Sel());
  m_Allowed = Permissions{};
  // An earlier operation may have disabled this box, so it starts enabled each time.
  Ctrl(kIdSame1).Enable(true);
  auto all = [this](bool on) {
    for (int s = 0; s < 2; ++s) {
      EnableImageGroup(s, on);
      EnableConstantGroup(s, on);
    }
  };
  Permissions& a = m_Allowed;
  switch (arith::GetOperationRule(text)) {
    case arith::OperandRule::Copy:
      a.image1 = a.constant1 = a.gray1 = a.color1 = false;
      all(true);
      EnableImageGroup(1, false);
      EnableConstantGroup(1, false);
      // Must follow EnableConstantGroup(1, false), which enables the box again as part of
      // switching the constants off.
      Ctrl(kIdSame1).Enable(false);
      break;
    case arith::OperandRule::Invert:
      // One operand remains, the image of source 0, so the whole of source 1 and the constants of
      // source 0 are switched off.
      a = Permissions{true, false, false, false, false, false, false, false};
      all(false);
      EnableImageGroup(0, true);
      Ctrl(kIdSame1).Enable(false);
      Tick(kIdImage0, true);
      Tick(kIdConstant0, false);
      break;
    case arith::OperandRule::Shift:
      a.color0 = a.gray0 = a.constant0 = a.image1 = false;
      all(false);
      EnableImageGroup(0, true);
      EnableConstantGroup(1, true);
      Tick(kIdImage0, true);
      Tick(kIdConstant0, false);
      // The second operand is a constant here, so a ticked image 1 gives way to Gray 1. ChooseRow
      // and ReadConstants look at the Gray and Color buttons, not at Constant, so this tick makes
      // the constant the operand.
      if (Ticked(kIdImage1)) {
        Tick(kIdImage1, false);
        Tick(kIdConstant1, false);
        Tick(kIdGray1, true);
      }
      break;
    case arith::OperandRule::Logical:
      a.gray0 = a.color1 = a.gray1 = a.constant1 = false;
      all(false);
      EnableImageGroup(0, true);
      EnableKindGroup(0, true, true);
      EnableImageGroup(1, true);
      Tick(kIdImage1, true);
      Tick(kIdConstant1, false);
      // Source 0 may be an image or a color constant, but not a gray one, so a ticked Gray changes
      // to Color.
      if (Ticked(kIdGray0)) {
        Tick(kIdGray0, false);
        Tick(kIdColor0, true);
      }
      break;
    case arith::OperandRule::SetNonZero:
      a.constant0 = a.color1 = false;
      all(true);
      EnableKindGroup(0, false, false);
      // Source 0 has to be an image; source 1 may be an image or a gray constant.
      if (Ticked(kIdConstant0)) {
        Tick(kIdConstant0, false);
        Tick(kIdImage0, true);
      }
      break;
    case arith::OperandRule::Overlay:
      a.gray0 = a.color0 = a.gray1 = a.color1 = a.constant0 = a.constant1 = false;
      all(true);
      Ctrl(kIdSame1).Enable(false);
      break;
    case arith::OperandRule::General: all(true); break;
  }
  RunRadioHandlers();
}

// Each handler returns at once unless its button is ticked and permitted. Gray and Color run
// before Image and Constant because they make their edits writable even if the source uses its
// image; OnImage then switches the constants off again. In reverse order an image source would end
// up with live constant edits.
void YAccArithmeticLogicDlg::RunRadioHandlers() {
  OnGray(0);
  OnColor(0);
  OnGray(1);
  OnColor(1);
  OnImage(0);
  OnConstant(0);
  OnImage(1);
  OnConstant(1);
}

namespace {
// The codes are i for image, k for constant as such, g for gray and any other for color. A gray or
// color constant needs both its own permission and k.
bool Permits(const YAccArithmeticLogicDlg::Permissions& a, int s, char what) {
  switch (what) {
    case 'i': return s == 0 ? a.image0 : a.image1;
    case 'k': return s == 0 ? a.constant0 : a.constant1;
    case 'g': return s == 0 ? a.gray0 : a.gray1;
    default: return s == 0 ? a.color0 : a.color1;
  }
}
}  // namespace

void YAccArithmeticLogicDlg::OnGray(int s) {
  const SourceIds& id = kIds[s];
  if (!Ticked(id.gray) || !Permits(m_Allowed, s, 'g') || !Permits(m_Allowed, s, 'k')) return;
  // Switching the other kind off also disables its radio button, so it is enabled again if
  // permitted; without that the user could not change over. The ticked kind is switched on last,
  // since the off call enables the same-as box and the on call must have the final word.
  EnableKindGroup(s, true, false);
  if (Permits(m_Allowed, s, 'c')) Ctrl(id.color).Enable(true);
  EnableKindGroup(s, false, true);
}

void YAccArithmeticLogicDlg::OnColor(int s) {
  const SourceIds& id = kIds[s];
  if (!Ticked(id.color) || !Permits(m_Allowed, s, 'c') || !Permits(m_Allowed, s, 'k')) return;
  // Mirrors OnGray with the kinds exchanged; here too the ticked kind comes last.
  EnableKindGroup(s, false, false);
  if (Permits(m_Allowed, s, 'g')) Ctrl(id.gray).Enable(true);
  EnableKindGroup(s, true, true);
}

// Needs a permitted constant of at least one kind. Of the two calls at the end, the one whose
// button is ticked takes effect.
void YAccArithmeticLogicDlg::OnConstant(int s) {
  const SourceIds& id = kIds[s];
  if (!Ticked(id.constant) || !Permits(m_Allowed, s, 'k') ||
      !(Permits(m_Allowed, s, 'g') || Permits(m_Allowed, s, 'c')))
    return;
  // Source 1's tie to the destination is dropped here, since its image is no longer an operand.
  if (s == 1) {
    Tick(kIdSame1, false);
    m_SameAs1 = 0;
  }
  // This disables the Image button along with the choosers, so the next line restores it as the
  // way back.
  EnableImageGroup(s, false);
  if (Permits(m_Allowed, s, 'i')) Ctrl(id.image).Enable(true);
  OnGray(s);
  OnColor(s);
}

// The counterpart of OnConstant: the constants go off, but the Constant button itself stays
// available if permitted, and the image choosers come on.
void YAccArithmeticLogicDlg::OnImage(int s) {
  const SourceIds& id = kIds[s];
  if (!Ticked(id.image) || !Permits(m_Allowed, s, 'i')) return;
  EnableConstantGroup(s, false);
  if (Permits(m_Allowed, s, 'k')) Ctrl(id.constant).Enable(true);
  EnableImageGroup(s, true);
}

// Entering a constant's edit selects that constant without a click on its buttons. Ticks are set
// and cleared by hand, then the controls follow in the same order as in OnGray and OnColor. An
// operand the operation does not allow changes nothing.
void YAccArithmeticLogicDlg::OnConstantFocus(int s, bool colour) {
  const SourceIds& id = kIds[s];
  if (!Permits(m_Allowed, s, colour ? 'c' : 'g') || !Permits(m_Allowed, s, 'k')) return;
  Tick(id.constant, true);
  Tick(colour ? id.color : id.gray, true);
  Tick(colour ? id.gray : id.color, false);
  Tick(id.image, false);
  EnableImageGroup(s, false);
  if (Permits(m_Allowed, s, 'i')) Ctrl(id.image).Enable(true);
  EnableKindGroup(s, !colour, false);
  if (Permits(m_Allowed, s, colour ? 'g' : 'c')) Ctrl(colour ? id.gray : id.color).Enable(true);
  EnableKindGroup(s, colour, true);
}

// Returns -1 for an empty edit and otherwise 0 to 255, so a negative result means no value. Text
// that has no leading number counts as 0, and what follows the digits is ignored: "12a" gives 12,
// "-5" gives 0 and "300" gives 255, the last two also rewritten in the edit.
int YAccArithmeticLogicDlg::ReadConstant(int editId) {
  ui::Control& edit = Ctrl(editId);
  const std::string text = edit.Text();
  if (text.empty()) return -1;
  // The leading number (an optional sign, then digits; 0 when none).
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  // The cap at 100000 is applied after each digit, so a long row of digits cannot overflow and
  // still ends up above 255.
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    value = std::min(value * 10 + (text[i] - '0'), 100000L);
  if (negative) value = -value;
  if (value < 0) {
    edit.SetText("0");
    return 0;
  }
  if (value > 255) {
    edit.SetText("255");
    return 255;
  }
  return static_cast<int>(value);
}

// A null document clears the choice; a null image means the document's own image. The thumbnail
// and the list follow the choice, and so does the destination while it is tied to source 1.
void YAccArithmeticLogicDlg::ChooseSource1(YAccImgDoc* doc, YGenericROI* image) {
  m_Source1.doc = doc;
  m_Source1.entry = doc ? opchoice::ImageDocIndex(App(), doc) : -1;
  m_Source1.image = doc ? (image ? image : doc->GetImage()) : nullptr;
  opchoice::DrawImageThumbnail(m_Source1, Ctrl(kIdThumb1));
  if (m_SameAs1) ChooseDestination(m_Source1.doc, m_Source1.image);
  FillSource1List();
}

void YAccArithmeticLogicDlg::FillSource1List() { opchoice::FillImageCombo(App(), Ctrl(kIdList1), m_Source1); }

// Source 1 is validated first, because its document and image are then passed on to the
// destination and the thumbnail.
void YAccArithmeticLogicDlg::UpdateImageLists() {
  opchoice::ValidateImageSelection(App(), m_Source1);
  YAccOperationDialog::UpdateImageLists();
  if (m_SameAs1) ChooseDestination(m_Source1.doc, m_Source1.image);
  opchoice::DrawImageThumbnail(m_Source1, Ctrl(kIdThumb1));
  FillSource1List();
}

void YAccArithmeticLogicDlg::OnSource1Button(int which) {
  YAccImgDoc* doc = opchoice::ChooseByButton(App(), which, m_Source1);
  // No document means there is nothing to choose, and the present choice stays.
  if (!doc) return;
  ChooseSource1(doc);
  ActivateDocFrame(*doc);
}

// The destination can follow one source at a time, so ticking one box clears the other along with
// its flag. While it follows source 1 its own choosers are disabled; unticking enables them and
// leaves the destination as it was last set.
void YAccArithmeticLogicDlg::OnSameAs(int s) {
  if (s == 0) {
    // The base made the destination source 0 (or released it).
    if (Ticked(kIdSame0)) {
      m_SameAs1 = 0;
      Tick(kIdSame1, false);
    }
    return;
  }
  m_SameAs1 = Ticked(kIdSame1) ? 1 : 0;
  if (m_SameAs1) {
    m_SameAsSource = 0;
    Tick(kIdSame0, false);
    ChooseDestination(m_Source1.doc, m_Source1.image);
  }
  EnableDestinationChoosers(!m_SameAs1);
}

// Handles a press on an image chooser when the source may be set to a constant, a state in which
// those choosers are disabled. The press selects the image again and then does the control's own
// work, so one press is enough. The thumbnail has no further action, and an id of neither source
// is ignored.
void YAccArithmeticLogicDlg::OnLButtonDown(int controlId) {
  for (int s = 0; s < 2; ++s) {
    const SourceIds& id = kIds[s];
    const bool chooser = controlId == id.thumb || controlId == id.list || controlId == id.open ||
                         controlId == id.newImage || controlId == id.next || controlId == id.previous;
    if (!chooser) continue;
    if (Permits(m_Allowed, s, 'i') && !Ticked(id.image)) {
      Tick(id.constant, false);
      Tick(id.image, true);
    }
    OnImage(s);
    // Without permission for an image, neither the ticks nor the choice change.
    if (!Permits(m_Allowed, s, 'i')) continue;
    // Then what the control itself does.
    if (controlId == id.list) {
      FillImageLists();
      FillSource1List();
      continue;
    }
    const int which = controlId == id.open       ? 0
                      : controlId == id.newImage ? 1
                      : controlId == id.next     ? 2
                      : controlId == id.previous ? 3
                                                 : -1;
    if (which < 0) continue;
    if (s == 1) {
      OnSource1Button(which);
      continue;
    }
    // Source 0 is kept by the base dialog, so it uses ChooseSource where source 1 has its own
    // method.
    YAccImgDoc* doc = opchoice::ChooseByButton(App(), which, m_Source);
    if (!doc) continue;
    ChooseSource(doc);
    ActivateDocFrame(*doc);
  }
}

// Gives 2 for color, 1 for gray and 0 for no proposal. A color image 0 decides at once. A gray
// image 0 with a color image 1 gives 2, with a gray image or gray constant 1, and with a color
// constant 0. When source 0 is a constant, its kind decides. The const_cast is there to call
// Ticked from a const method.
int YAccArithmeticLogicDlg::ProposedDestinationType() const {
  auto* self = const_cast<YAccArithmeticLogicDlg*>(this);
  const Permissions& a = m_Allowed;
  if (self->Ticked(kIdImage0) && a.image0 && m_Source.Chosen()) {
    if (ops::TypeOf(m_Source.image) == arith::ImageType::Color) return 2;
    if (self->Ticked(kIdImage1) && a.image1 && m_Source1.Chosen())
      return ops::TypeOf(m_Source1.image) == arith::ImageType::Color ? 2 : 1;
    if (self->Ticked(kIdGray1) && a.gray1 && a.constant1) return 1;
    return 0;
  }
  int type = 0;
  if (self->Ticked(kIdGray0) && a.gray0 && a.constant0) type = 1;
  if (self->Ticked(kIdColor0) && a.color0 && a.constant0) type = 2;
  return type;
}

// Execute's first step: the destination, the chosen sources, and the
// destination sized like the images it is made from.
bool YAccArithmeticLogicDlg::PrepareImages() {
  // A destination that fails its check stops everything before a size is changed.
  if (!CheckDestination()) return false;
  const bool image0 = Ticked(kIdImage0) && m_Allowed.image0;
  const bool image1 = Ticked(kIdImage1) && m_Allowed.image1;
  // When source 0 is an image it sets the destination's size; source 1 does so further down just
  // when source 0 is a constant.
  if (image0) {
    if (!CheckSource()) return false;
    MatchDestinationSize();
  }
  if (!image1) return true;
  opchoice::ValidateImageSelection(App(), m_Source1);
  if (!m_Source1.Chosen()) {
    // The message counts from 1: its source 2 is the dialog's Source Image 1.
    ErrorBox("Error while initializing operation !", "You must select a source 2 image !!!");
    return false;
  }
  YGenericROI* s1 = m_Source1.image;
  YGenericROI* d = m_Destination.image;
  // Equal sizes are left alone, so no resize is recorded for them. The document is told after the
  // image has its new size. A later step may still refuse the operation, and the destination then
  // keeps this size.
  if (Ticked(kIdConstant0) && (s1->GetWidth() != d->GetWidth() || s1->GetHeight() != d->GetHeight())) {
    RecordImageSetSize(App(), d, s1->GetWidth(), s1->GetHeight());
    m_Destination.doc->ImageSizeChanged();
  }
  return true;
}

// The row of the table the operands and the destination make, when the
// operation allows it.
int YAccArithmeticLogicDlg::ChooseRow(int column) {
  auto operand = [this](int s) {
    const SourceIds& id = kIds[s];
    // The image is tested first, because Gray or Color can be ticked at the same time as the kind
    // to use for a constant.
    if (Ticked(id.image)) {
      const arith::ImageType t = ops::TypeOf((s == 0 ? m_Source : m_Source1).image);
      return t == arith::ImageType::Color  ? arith::Operand::ColorImage
             : t == arith::ImageType::Gray ? arith::Operand::GrayImage
                                           : arith::Operand::None;
    }
    if (Ticked(id.gray)) return arith::Operand::GrayConstant;
    if (Ticked(id.color)) return arith::Operand::ColorConstant;
    return arith::Operand::None;
  };
  // For an operation with one operand, source 1 counts as none whatever its buttons show, so old
  // ticks there cannot affect the row.
  const bool takesSecond = m_Allowed.image1 || m_Allowed.constant1;
  const arith::Operand op0 = operand(0);
  const arith::Operand op1 = takesSecond ? operand(1) : arith::Operand::None;
  int row = -1;
  // A needed operand that is missing leaves the row at -1, which gives the same message as a
  // combination the table refuses in this column.
  if (op0 != arith::Operand::None && (!takesSecond || op1 != arith::Operand::None))
    row = arith::ClassifyRow(op0, op1, ops::TypeOf(m_Destination.image));
  if (row < 0 || !m_Table.Permits(row, column)) {
    ErrorBox("Error while preparing operation !", "The color type of operands and/or result are not compatible.");
    return -1;
  }
  return row;
}

// The ticked constants, from their edits.
bool YAccArithmeticLogicDlg::ReadConstants(arith::OperArgs& args) {
  struct ConstantRead {
    int radio;
    std::initializer_list<int> edits;
    const char* message;
  };
  // The index of a row selects the field of args below, so the order must stay gray 0, color 0,
  // gray 1, color 1. Color edits are listed red, green, blue, and i counts them into the array.
  const ConstantRead reads[] = {
      {kIdGray0, {kIdGrayEdit0}, "You must give a Src1 gray Const value!\n"},
      {kIdColor0, {kIdRed0, kIdGreen0, kIdBlue0}, "You must give a Src1 color Const value!\n"},
      {kIdGray1, {kIdGrayEdit1}, "You must give aSrc2 gray Const value!\n"},
      {kIdColor1, {kIdRed1, kIdGreen1, kIdBlue1}, "You must give a Src2 color Const value!\n"},
  };
  for (int r = 0; r < 4; ++r) {
    if (!Ticked(reads[r].radio)) continue;
    int i = 0;
    for (int edit : reads[r].edits) {
      const int value = ReadConstant(edit);
      // Stops at the first empty edit; args may then be partly filled, and Execute drops it.
      if (value < 0) {
        ErrorBox("Error while preparing operation !", reads[r].message);
        return false;
      }
      if (r == 0) args.grey0 = value;
      else if (r == 1) args.colour0[static_cast<std::size_t>(i)] = value;
      else if (r == 2) args.grey1 = value;
      else args.colour1[static_cast<std::size_t>(i)] = value;
      ++i;
    }
  }
  return true;
}

void YAccArithmeticLogicDlg::RefreshAfterOperation() {
  RefreshDestination();
  // The sources' documents are refreshed even when the sources were constants.
  for (const ImageChoice* c : {&m_Source, &m_Source1}) {
    RefreshDocument(c->doc);
    // A source without a document has no thumbnail to redraw. The destination is refreshed before
    // both sources, and a thumbnail is redrawn because its image may also be the destination.
    if (c->doc) opchoice::DrawImageThumbnail(*c, Ctrl(c == &m_Source ? 1286 : kIdThumb1));
  }
}

// Nothing is timed, called or recorded until the images, the row and the constants are settled.
void YAccArithmeticLogicDlg::Execute() {
  const ui::Control& list = Ctrl(kIdOperation);
  const std::string text = list.Sel() < 0 ? "" : list.ItemText(list.Sel());
  if (!PrepareImages()) return;
  const int row = ChooseRow(arith::GetOperationColumn(text));
  if (row < 0) return;
  arith::OperArgs args;
  if (!ReadConstants(args)) return;
  // Images and names are passed for both sources even when a constant stands in; the row tells
  // RunOperRow which operands count.
  args.source0 = m_Source.image;
  args.source1 = m_Source1.image;
  args.destination = m_Destination.image;
  args.title0 = opchoice::ImageName(m_Source);
  args.title1 = opchoice::ImageName(m_Source1);
  args.titleDst = opchoice::ImageName(m_Destination);
  // True for an overlay whose source 0 is the destination itself, compared by pointer; RunOperRow
  // is told about this case separately.
  const bool ontoSource0 =
      arith::GetOperationCode(text) == IMG_OVERLAY && m_Source.image && m_Source.image == m_Destination.image;
  arith::OperLines lines;
  StartTiming();
  const bool called = arith::RunOperRow(row, text, args, ontoSource0, &lines);
  // Timing ends before the result is looked at, so a call that did not take place does not leave
  // it running. In that case nothing is recorded or refreshed.
  StopTiming("ImgOper");
  if (!called) return;
  // Recorded before the library's verdict: a refused call is in the scripts too.
  Record(lines);
  if (LibraryFailed("Error while performing ImgOper operation !")) return;
  RefreshAfterOperation();
}

}  // namespace lumarix::frontend
