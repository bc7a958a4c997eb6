#include "dialogs/YAccArithmeticLogicDlg.h"

#include <cctype>

#include "shell/YAccApp.h"

namespace lumarix::frontend {

namespace {

// The controls of each source, by role.
struct SourceIds {
  int image, constant, gray, color, grayEdit, red, green, blue, same;
  int thumb, list, open, newImage, next, previous;
};
constexpr SourceIds kIds[2] = {
    {1803, 1486, 1482, 1483, 1342, 1343, 1344, 1333, 1345, 1286, 1437, 1282, 1283, 1284, 1285},
    {1804, 1487, 1484, 1485, 1334, 1347, 1348, 1349, 1346, 1287, 1439, 1291, 1290, 1289, 1288},
};

void AddSourceColumn(std::vector<ui::ControlTemplate>& r, int s, int x) {
  const SourceIds& id = kIds[s];
  const std::string n = std::to_string(s);
  r.push_back({id.image, ui::Kind::Radio, "Source Image " + n, {x, 4, 80, 10}, ui::kStyleGroup});
  r.push_back({id.constant, ui::Kind::Radio, "Constant", {x, 90, 60, 10}});
  r.push_back({id.gray, ui::Kind::Radio, "Gray Scale", {x + 6, 104, 50, 10}});
  r.push_back({id.color, ui::Kind::Radio, "Color", {x + 6, 120, 40, 10}});
  r.push_back({id.thumb, ui::Kind::Raster, "", {x, 16, 68, 51}, ui::kStyleNotify | ui::kStyleBorder});
  r.push_back({id.list, ui::Kind::Combo, "", {x, 70, 120, 100}, ui::kStyleDropDownList});
  r.push_back({id.open, ui::Kind::Button, "Open", {x + 72, 16, 24, 14}, ui::kStyleBitmap});
  r.push_back({id.newImage, ui::Kind::Button, "New", {x + 98, 16, 24, 14}, ui::kStyleBitmap});
  r.push_back({id.next, ui::Kind::Button, "Next", {x + 72, 34, 24, 14}, ui::kStyleBitmap});
  r.push_back({id.previous, ui::Kind::Button, "Previous", {x + 98, 34, 24, 14}, ui::kStyleBitmap});
  r.push_back({id.grayEdit, ui::Kind::Edit, "", {x + 60, 103, 28, 12}});
  r.push_back({id.red, ui::Kind::Edit, "", {x + 50, 119, 24, 12}});
  r.push_back({id.green, ui::Kind::Edit, "", {x + 76, 119, 24, 12}});
  r.push_back({id.blue, ui::Kind::Edit, "", {x + 102, 119, 24, 12}});
}

ui::DialogTemplate MakeTemplate() {
  ui::DialogTemplate t{266, "Arithmetic and logic operations", {0, 0, 420, 200}, {}};
  t.fontFace = "MS Sans Serif";
  auto& r = t.controls;
  AddSourceColumn(r, 0, 6);
  AddSourceColumn(r, 1, 142);
  r.push_back({0, ui::Kind::Group, "Destination image ", {278, 2, 136, 86}});
  r.push_back({1292, ui::Kind::Raster, "", {282, 16, 68, 51}, ui::kStyleNotify | ui::kStyleBorder});
  r.push_back({1440, ui::Kind::Combo, "", {282, 70, 120, 100}, ui::kStyleDropDownList});
  r.push_back({1296, ui::Kind::Button, "Open", {354, 16, 24, 14}, ui::kStyleBitmap});
  r.push_back({1295, ui::Kind::Button, "New", {380, 16, 24, 14}, ui::kStyleBitmap});
  r.push_back({1294, ui::Kind::Button, "Next", {354, 34, 24, 14}, ui::kStyleBitmap});
  r.push_back({1293, ui::Kind::Button, "Previous", {380, 34, 24, 14}, ui::kStyleBitmap});
  r.push_back({0, ui::Kind::Static, "Same as source", {282, 92, 60, 10}});
  r.push_back({1345, ui::Kind::Check, "0", {346, 92, 20, 10}});
  r.push_back({1346, ui::Kind::Check, "1", {370, 92, 20, 10}});
  r.push_back({0, ui::Kind::Static, "Operation", {282, 108, 60, 10}});
  r.push_back({1336, ui::Kind::Combo, "", {282, 120, 120, 200}, ui::kStyleDropDownList});
  ops::AddCommandControls(r, 6, 182, true, false);
  return t;
}

}  // namespace

YAccArithmeticLogicDlg::YAccArithmeticLogicDlg(YAccApp& app)
    : OperationDialog(app, MakeTemplate(), "Arithmetic and logic operations") {
  OnClick(kIdInsert, [this] { m_Insert = !m_Insert; });
  On(kIdOperation, ui::Notice::SelChanged, [this](ui::Event&) { OnOperationChanged(); });
  OnClick(kIdExecute, [this] { OnExecute(); });
  for (int s = 0; s < 2; ++s) {
    const SourceIds& id = kIds[s];
    OnClick(id.gray, [this, s] { OnGray(s); });
    OnClick(id.color, [this, s] { OnColor(s); });
    OnClick(id.constant, [this, s] { OnConstant(s); });
    OnClick(id.image, [this, s] { OnImage(s); });
    OnClick(id.same, [this, s] { OnSameAs(s); });
    On(id.grayEdit, ui::Notice::SetFocus, [this, s](ui::Event&) { OnConstantFocus(s, false); });
    for (int edit : {id.red, id.green, id.blue})
      On(edit, ui::Notice::SetFocus, [this, s](ui::Event&) { OnConstantFocus(s, true); });
    for (int edit : {id.grayEdit, id.red, id.green, id.blue})
      On(edit, ui::Notice::Changed, [this, edit](ui::Event&) { ReadConstant(edit); });
  }
}

void YAccArithmeticLogicDlg::OnInitDialog() {
  for (const SourceIds& id : kIds) {
    for (int e : {id.grayEdit, id.red, id.green, id.blue}) Ctrl(e).SetText("0");
  }
  Ctrl(kIdInsert).SetCheck(1);
  m_Insert = 1;
  Tick(kIdGray1, true);
  Tick(kIdGray0, true);
  Tick(kIdImage1, true);
  Tick(kIdImage0, true);
  ui::Control& list = Ctrl(kIdOperation);
  for (const arith::Operation& op : arith::Operations()) list.AddItem(op.text);
  list.SetSel(0);
  OnOperationChanged();
  m_SameAs[0] = m_SameAs[1] = 0;
}

bool YAccArithmeticLogicDlg::SelectOperation(const std::string& text) {
  const int index = Ctrl(kIdOperation).FindStringExact(-1, text);
  return index >= 0 && Ctrl(kIdOperation).UserSelect(index);
}

void YAccArithmeticLogicDlg::EnableGroup(std::initializer_list<int> ids, bool on) {
  for (int id : ids) Ctrl(id).Enable(on);
}

void YAccArithmeticLogicDlg::EnableImageGroup(int s, bool on) {
  const SourceIds& id = kIds[s];
  EnableGroup({id.image, id.open, id.newImage, id.next, id.previous, id.list, id.thumb}, on);
}

void YAccArithmeticLogicDlg::EnableDestinationChoosers(bool on) {
  EnableGroup({1440, 1296, 1295, 1294, 1293}, on);
}

void YAccArithmeticLogicDlg::EnableKindGroup(int s, bool colour, bool on) {
  const SourceIds& id = kIds[s];
  Ctrl(colour ? id.color : id.gray).Enable(on);
  if (colour)
    for (int e : {id.red, id.green, id.blue}) Ctrl(e).SetReadOnly(!on);
  else
    Ctrl(id.grayEdit).SetReadOnly(!on);
  if (on) {
    Ctrl(id.same).Enable(false);
    Tick(id.same, false);
    m_SameAs[s] = 0;
    EnableDestinationChoosers(true);
  } else {
    Ctrl(id.same).Enable(true);
    m_SameAs[s] = 0;
  }
}

void YAccArithmeticLogicDlg::EnableConstantGroup(int s, bool on) {
  Ctrl(kIds[s].constant).Enable(on);
  EnableKindGroup(s, false, on);
  EnableKindGroup(s, true, on);
}

void YAccArithmeticLogicDlg::OnOperationChanged() {
  const ui::Control& list = Ctrl(kIdOperation);
  const std::string text = list.Sel() < 0 ? "" : list.ItemText(list.Sel());
  m_Allowed = Permissions{};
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
      Ctrl(kIdSame1).Enable(false);
      break;
    case arith::OperandRule::Invert:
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
      if (Ticked(kIdGray0)) {
        Tick(kIdGray0, false);
        Tick(kIdColor0, true);
      }
      break;
    case arith::OperandRule::SetNonZero:
      a.constant0 = a.color1 = false;
      all(true);
      EnableKindGroup(0, false, false);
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
    case arith::OperandRule::General:
      all(true);
      break;
  }
  RunRadioHandlers();
}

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
  EnableKindGroup(s, true, false);
  if (Permits(m_Allowed, s, 'c')) Ctrl(id.color).Enable(true);
  EnableKindGroup(s, false, true);
}

void YAccArithmeticLogicDlg::OnColor(int s) {
  const SourceIds& id = kIds[s];
  if (!Ticked(id.color) || !Permits(m_Allowed, s, 'c') || !Permits(m_Allowed, s, 'k')) return;
  EnableKindGroup(s, false, false);
  if (Permits(m_Allowed, s, 'g')) Ctrl(id.gray).Enable(true);
  EnableKindGroup(s, true, true);
}

void YAccArithmeticLogicDlg::OnConstant(int s) {
  const SourceIds& id = kIds[s];
  if (!Ticked(id.constant) || !Permits(m_Allowed, s, 'k') ||
      !(Permits(m_Allowed, s, 'g') || Permits(m_Allowed, s, 'c')))
    return;
  if (s == 1) {
    Tick(kIdSame1, false);
    m_SameAs[1] = 0;
  }
  EnableImageGroup(s, false);
  if (Permits(m_Allowed, s, 'i')) Ctrl(id.image).Enable(true);
  OnGray(s);
  OnColor(s);
}

void YAccArithmeticLogicDlg::OnImage(int s) {
  const SourceIds& id = kIds[s];
  if (!Ticked(id.image) || !Permits(m_Allowed, s, 'i')) return;
  EnableConstantGroup(s, false);
  if (Permits(m_Allowed, s, 'k')) Ctrl(id.constant).Enable(true);
  EnableImageGroup(s, true);
}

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

int YAccArithmeticLogicDlg::ReadConstant(int editId) {
  ui::Control& edit = Ctrl(editId);
  const std::string text = edit.Text();
  if (text.empty()) return -1;
  // The leading number (an optional sign, then digits; 0 when none).
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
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

void YAccArithmeticLogicDlg::SetSource0(const ops::ImageChoice& choice) {
  m_Source[0] = choice;
  if (m_SameAs[0]) m_Destination = choice;
}

void YAccArithmeticLogicDlg::SetSource1(const ops::ImageChoice& choice) {
  m_Source[1] = choice;
  if (m_SameAs[1]) m_Destination = choice;
}

void YAccArithmeticLogicDlg::OnSameAs(int s) {
  const int other = 1 - s;
  m_SameAs[s] = Ticked(kIds[s].same) ? 1 : 0;
  if (m_SameAs[s]) {
    m_Destination = m_Source[s];
    m_SameAs[other] = 0;
    Tick(kIds[other].same, false);
    EnableDestinationChoosers(false);
  } else {
    EnableDestinationChoosers(true);
  }
}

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
  }
}

int YAccArithmeticLogicDlg::ProposedDestinationType() const {
  auto* self = const_cast<YAccArithmeticLogicDlg*>(this);
  const Permissions& a = m_Allowed;
  if (self->Ticked(kIdImage0) && a.image0 && m_Source[0].Chosen()) {
    if (ops::TypeOf(m_Source[0].image) == arith::ImageType::Color) return 2;
    if (self->Ticked(kIdImage1) && a.image1 && m_Source[1].Chosen())
      return ops::TypeOf(m_Source[1].image) == arith::ImageType::Color ? 2 : 1;
    if (self->Ticked(kIdGray1) && a.gray1 && a.constant1) return 1;
    return 0;
  }
  int type = 0;
  if (self->Ticked(kIdGray0) && a.gray0 && a.constant0) type = 1;
  if (self->Ticked(kIdColor0) && a.color0 && a.constant0) type = 2;
  return type;
}

void YAccArithmeticLogicDlg::OnExecute() {
  YAccApp& app = App();
  const ui::Control& list = Ctrl(kIdOperation);
  const std::string text = list.Sel() < 0 ? "" : list.ItemText(list.Sel());
  const int column = arith::GetOperationColumn(text);
  if (!ops::CheckSelected(app, m_Destination, ops::kDestinationMissing)) return;
  const bool image0 = Ticked(kIdImage0) && m_Allowed.image0;
  const bool image1 = Ticked(kIdImage1) && m_Allowed.image1;
  if (image0) {
    if (!ops::CheckSelected(app, m_Source[0], ops::kSource1Missing)) return;
    ops::ResizeLikeSource(app, m_Destination, m_Source[0].image);
  }
  if (image1) {
    if (!ops::CheckSelected(app, m_Source[1], ops::kSource2Missing)) return;
    if (Ticked(kIdConstant0)) ops::ResizeLikeSource(app, m_Destination, m_Source[1].image);
  }

  // The operands, as the rows of the table name them.
  auto operand = [this](int s) {
    const SourceIds& id = kIds[s];
    if (Ticked(id.image)) {
      const arith::ImageType t = ops::TypeOf(m_Source[s].image);
      return t == arith::ImageType::Color ? arith::Operand::ColorImage
             : t == arith::ImageType::Gray ? arith::Operand::GrayImage
                                           : arith::Operand::None;
    }
    if (Ticked(id.gray)) return arith::Operand::GrayConstant;
    if (Ticked(id.color)) return arith::Operand::ColorConstant;
    return arith::Operand::None;
  };
  const bool takesSecond = m_Allowed.image1 || m_Allowed.constant1;
  const arith::Operand op0 = operand(0);
  const arith::Operand op1 = takesSecond ? operand(1) : arith::Operand::None;
  int row = -1;
  if (op0 != arith::Operand::None && (!takesSecond || op1 != arith::Operand::None))
    row = arith::ClassifyRow(op0, op1, ops::TypeOf(m_Destination.image));
  if (row < 0 || !m_Table.Permits(row, column)) {
    ops::ShowError(app, "Error while preparing operation !",
                   "The color type of operands and/or result are not compatible.");
    return;
  }

  arith::OperArgs args;
  struct ConstantRead {
    int radio;
    std::initializer_list<int> edits;
    const char* message;
  };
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
      if (value < 0) {
        ops::ShowError(app, "Error while preparing operation !", reads[r].message);
        return;
      }
      if (r == 0) args.grey0 = value;
      else if (r == 1) args.colour0[static_cast<std::size_t>(i)] = value;
      else if (r == 2) args.grey1 = value;
      else args.colour1[static_cast<std::size_t>(i)] = value;
      ++i;
    }
  }

  args.source0 = m_Source[0].image;
  args.source1 = m_Source[1].image;
  args.destination = m_Destination.image;
  args.title0 = ops::TitleOf(m_Source[0].image);
  args.title1 = ops::TitleOf(m_Source[1].image);
  args.titleDst = ops::TitleOf(m_Destination.image);
  const bool ontoSource0 = arith::GetOperationCode(text) == IMG_OVERLAY && m_Source[0].image &&
                           m_Source[0].image == m_Destination.image;
  arith::OperLines lines;
  bool called = false;
  ops::TimedCall(app, "ImgOper", [&] { called = arith::RunOperRow(row, text, args, ontoSource0, &lines); });
  if (!called) return;
  // Recorded before the library's verdict: a refused call is in the scripts too.
  if (m_Insert) ops::RecordLines(app, lines.cpp, lines.vb);
  if (ops::ReportLibraryError(app, "Error while performing ImgOper operation !")) return;
  ops::MarkChanged(app, m_Destination);
}

}  // namespace lumarix::frontend
