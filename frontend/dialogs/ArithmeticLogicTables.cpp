/*
 * Turns the choices of an arithmetic and logic dialog into one ImgOper call and the two script
 * lines that repeat it. An operation is looked up by its text in a constant table, which gives its
 * library value, its names in both languages and its column. The operand kinds and the destination
 * type give a row through ClassifyRow, CombinationTable tells whether that row and column go
 * together, and RunOperRow makes the call for the row. RunOperRow does not consult the table, so a
 * caller has to ask Permits first.
 */
#include "dialogs/ArithmeticLogicTables.h"

#include <initializer_list>

#include "ImgArith.h"
#include "shell/RecordedText.h"

namespace lumarix::frontend::arith {

namespace {

// The lookups do not depend on the order here, but the column is the index that CombinationTable
// uses. Value and column can differ: Compare is fifth in the list, has value 33 and sits in column
// 29. The columns run from 0 to 30 without gap or repeat, and a new operation must keep that and
// raise kOperationCount.
constexpr std::array<Operation, kOperationCount> kOperations = {{
    {"Copy", 0, 0, "IMG_COPY", "yImgCopy", OperandRule::Copy},
    {"Invert", 1, 1, "IMG_INVERT", "yImgInvert", OperandRule::Invert},
    {"Add", 2, 9, "IMG_ADD", "yImgAdd", OperandRule::General},
    {"Subtract", 3, 10, "IMG_SUBTRACT", "yImgSubtract", OperandRule::General},
    {"Compare", 33, 29, "IMG_COMPARE", "yImgCompare", OperandRule::General},
    {"Multiply", 4, 11, "IMG_MULTIPLY", "yImgMultiply", OperandRule::General},
    {"Divide", 5, 12, "IMG_DIVIDE", "yImgDivide", OperandRule::General},
    {"Modulo", 6, 13, "IMG_MODULO", "yImgModulo", OperandRule::General},
    {"Scaled Add", 9, 14, "IMG_SCALED_ADD", "yImgScaledAdd", OperandRule::General},
    {"Scaled Subtract", 10, 15, "IMG_SCALED_SUBTRACT", "yImgScaledSubtract", OperandRule::General},
    {"Scaled Multiply", 11, 16, "IMG_SCALED_MULTIPLY", "yImgScaledMultiply", OperandRule::General},
    {"Scaled Divide", 12, 17, "IMG_SCALED_DIVIDE", "yImgScaledDivide", OperandRule::General},
    {"Shift Left", 7, 2, "IMG_SHIFT_LEFT", "yImgShiftLeft", OperandRule::Shift},
    {"Shift Right", 8, 3, "IMG_SHIFT_RIGHT", "yImgShiftRight", OperandRule::Shift},
    {"Bitwise AND", 13, 18, "IMG_BITWISE_AND", "yImgBitwiseAnd", OperandRule::General},
    {"Bitwise OR", 14, 19, "IMG_BITWISE_OR", "yImgBitwiseOr", OperandRule::General},
    {"Bitwise XOR", 15, 20, "IMG_BITWISE_XOR", "yImgBitwiseXor", OperandRule::General},
    {"Logical AND", 16, 4, "IMG_LOGICAL_AND", "yImgLogicalAnd", OperandRule::Logical},
    {"Logical OR", 17, 5, "IMG_LOGICAL_OR", "yImgLogicalOr", OperandRule::Logical},
    {"Logical XOR", 18, 6, "IMG_LOGICAL_XOR", "yImgLogicalXor", OperandRule::Logical},
    {"Minimum", 19, 21, "IMG_MIN", "yImgMinimum", OperandRule::General},
    {"Maximum", 20, 22, "IMG_MAX", "yImgMaximum", OperandRule::General},
    {"Set Zero", 21, 7, "IMG_SET_ZERO", "yImgSetZero", OperandRule::General},
    {"Set Non Zero", 22, 8, "IMG_SET_NON_ZERO", "yImgSetNonZero", OperandRule::SetNonZero},
    {"Equal", 23, 23, "IMG_EQUAL", "yImgEqual", OperandRule::General},
    {"Not Equal", 24, 24, "IMG_NOT_EQUAL", "yImgNotEqual", OperandRule::General},
    {"Greater or Equal", 25, 25, "IMG_GREATER_OR_EQUAL", "yImgGreaterOrEqual", OperandRule::General},
    {"Lesser or Equal", 26, 26, "IMG_LESSER_OR_EQUAL", "yImgLesserOrEqual", OperandRule::General},
    {"Greater", 27, 27, "IMG_GREATER", "yImgGreater", OperandRule::General},
    {"Lesser", 28, 28, "IMG_LESSER", "yImgLesser", OperandRule::General},
    {"Overlay", 34, 30, "IMG_OVERLAY", "yImgOverlay", OperandRule::Overlay},
}};

// The comparison is exact, including case and spaces, so "Add" matches and "add" gives null.
const Operation* Find(std::string_view text) {
  for (const Operation& op : kOperations)
    if (text == op.text) return &op;
  return nullptr;
}

// Rows by (source 0, source 1, destination).
struct RowKey {
  Operand s0, s1;
  ImageType dst;
};
// An entry's position is its row number, and the same numbers are written out in CombinationTable
// and in the switch of RunOperRow, so an entry cannot move without changing both. Operand::None in
// the second place marks a call with one source.
constexpr RowKey kRows[kRowCount] = {
    {Operand::GrayConstant, Operand::None, ImageType::Gray},
    {Operand::ColorConstant, Operand::None, ImageType::Color},
    {Operand::GrayImage, Operand::None, ImageType::Gray},
    {Operand::GrayImage, Operand::None, ImageType::Color},
    {Operand::ColorImage, Operand::None, ImageType::Color},
    {Operand::GrayConstant, Operand::GrayImage, ImageType::Gray},
    {Operand::ColorConstant, Operand::ColorImage, ImageType::Color},
    {Operand::GrayImage, Operand::GrayConstant, ImageType::Gray},
    {Operand::GrayImage, Operand::GrayImage, ImageType::Gray},
    {Operand::GrayImage, Operand::ColorImage, ImageType::Color},
    {Operand::ColorImage, Operand::ColorConstant, ImageType::Color},
    {Operand::ColorImage, Operand::GrayImage, ImageType::Color},
    {Operand::ColorImage, Operand::ColorImage, ImageType::Color},
    {Operand::GrayImage, Operand::GrayImage, ImageType::Color},
    {Operand::GrayConstant, Operand::GrayImage, ImageType::Color},
    {Operand::ColorConstant, Operand::GrayImage, ImageType::Color},
    {Operand::GrayConstant, Operand::ColorImage, ImageType::Color},
};

// A dynamic_cast gives null when the ROI has the other pixel type, so the row handed to RunOperRow
// has to match the real types of the images.
YROIBW8* Gray(YGenericROI* roi) { return dynamic_cast<YROIBW8*>(roi); }
YROIC24* Colour(YGenericROI* roi) { return dynamic_cast<YROIC24*>(roi); }
// Each part is narrowed to unsigned char while the recorded line prints the int as it came, so the
// parts have to lie in 0 to 255: 300 would be 44 in the call and 300 in the script.
YC24 MakeColour(const std::array<int, 3>& c) {
  return YC24(static_cast<unsigned char>(c[0]), static_cast<unsigned char>(c[1]), static_cast<unsigned char>(c[2]));
}


}  // namespace

const std::array<Operation, kOperationCount>& Operations() { return kOperations; }

// An unknown text gives the same 0 as Copy, so a caller that has to tell them apart uses
// GetOperationColumn, where Copy is 0 and unknown is -1.
int GetOperationCode(std::string_view text) {
  const Operation* op = Find(text);
  return op ? op->value : 0;
}
int GetOperationColumn(std::string_view text) {
  const Operation* op = Find(text);
  return op ? op->column : -1;
}
std::string GetCppOperationName(std::string_view text) {
  const Operation* op = Find(text);
  return op ? op->cpp : "NO_OPERATION";
}
std::string GetVbOperationName(std::string_view text) {
  const Operation* op = Find(text);
  return op ? op->vb : "NO_OPERATION";
}
OperandRule GetOperationRule(std::string_view text) {
  const Operation* op = Find(text);
  return op ? op->rule : OperandRule::General;
}

// The destination type is part of the key: a grey image alone gives row 2 for a grey destination
// and row 3 for a colour one. No two entries are equal, so the first match is the only one.
int ClassifyRow(Operand source0, Operand source1, ImageType destination) {
  for (int row = 0; row < kRowCount; ++row)
    if (kRows[row].s0 == source0 && kRows[row].s1 == source1 && kRows[row].dst == destination) return row;
  return -1;
}

// m_Flags starts at zero, so a pair is refused unless a line below allows it. Rows 14 to 16 appear
// in no line: ClassifyRow recognises them, but no operation may use them.
CombinationTable::CombinationTable() {
  auto allow = [this](std::initializer_list<int> columns, std::initializer_list<int> rows) {
    for (int c : columns)
      for (int r : rows) m_Flags[r][c] = 1;
  };
  allow({0}, {0, 1, 2, 3, 4});
  allow({1}, {2, 3, 4});
  allow({2, 3}, {7, 10});
  allow({4, 5, 6}, {8, 9, 11, 12});
  allow({7, 8}, {7, 8, 9});
  // Columns 9 to 29 hold the two-operand operations from Add to Compare, which accept a constant
  // on either side or two images.
  for (int c = 9; c <= 29; ++c) allow({c}, {5, 6, 7, 8, 9, 10, 11, 12});
  allow({30}, {9, 11, 12, 13});
}

bool CombinationTable::Permits(int row, int column) const {
  // The bounds test lets callers pass the -1 of ClassifyRow or GetOperationColumn straight in and
  // get a refusal.
  if (row < 0 || row >= kRowCount || column < 0 || column >= kOperationCount) return false;
  return m_Flags[row][column] != 0;
}

bool RunOperRow(int row, const std::string& operationText, const OperArgs& a, bool overlayOntoSource0,
                OperLines* lines) {
  const auto op = static_cast<ARITH_LOGIC_OPERATIONS>(GetOperationCode(operationText));
  const Enumerator name{GetCppOperationName(operationText), GetVbOperationName(operationText)};
  const Code s0{a.title0}, s1{a.title1}, d{a.titleDst};
  const int g0 = a.grey0, g1 = a.grey1;
  const std::array<int, 3>&c0 = a.colour0, &c1 = a.colour1;

  // This form leaves source 0 out of both the call and the recorded lines. The type of source 1 is
  // found by the cast and not by the row; other rows and operations go on to the switch.
  if (overlayOntoSource0 && op == IMG_OVERLAY && (row == 11 || row == 12)) {
    if (YROIBW8* g = Gray(a.source1)) ImgOper(op, g, Colour(a.destination));
    else ImgOper(op, Colour(a.source1), Colour(a.destination));
    *lines = RecordedCall<"ImgOper(%s,&%s,&%s)", "OrvaMain1.Op12 %s, %s.Object, %s.Object">(name, s1, d);
    return true;
  }

  // In each case the two formats take the same arguments in one common order, so a change to the
  // line of one language has to keep that order for the other.
  switch (row) {
    case 0:
      ImgOper(op, static_cast<YBW8>(a.grey0), Gray(a.destination));
      *lines = RecordedCall<"ImgOper(%s, (YBW8)%d,&%s)", "OrvaMain1.OpBW8Cst2 %s, %d, %s.Object">(name, g0, d);
      return true;
    case 1:
      ImgOper(op, MakeColour(a.colour0), Colour(a.destination));
      *lines = RecordedCall<"ImgOper(%s,YC24(%d, %d, %d),&%s)", "OrvaMain1.OpC24Cst2 %s, %d, %d, %d, %s.Object">(
          name, c0[0], c0[1], c0[2], d);
      return true;
    case 2:
    case 3:
    case 4:
      if (row == 2) ImgOper(op, Gray(a.source0), Gray(a.destination));
      else if (row == 3) ImgOper(op, Gray(a.source0), Colour(a.destination));
      else ImgOper(op, Colour(a.source0), Colour(a.destination));
      *lines = RecordedCall<"ImgOper(%s,&%s,&%s)", "OrvaMain1.Op12 %s, %s.Object, %s.Object">(name, s0, d);
      return true;
    case 5:
      ImgOper(op, static_cast<YBW8>(a.grey0), Gray(a.source1), Gray(a.destination));
      *lines = RecordedCall<"ImgOper(%s, (YBW8)%d,&%s,&%s)", "OrvaMain1.OpBW8Cst23 %s, %d, %s.Object, %s.Object">(
          name, g0, s1, d);
      return true;
    case 6:
      ImgOper(op, MakeColour(a.colour0), Colour(a.source1), Colour(a.destination));
      *lines =
          RecordedCall<"ImgOper(%s,YC24(%d, %d, %d),&%s,&%s)",
                       "OrvaMain1.OpC24Cst23 %s, %d, %d, %d, %s.Object, %s.Object">(name, c0[0], c0[1], c0[2], s1, d);
      return true;
    case 7:
      ImgOper(op, Gray(a.source0), static_cast<YBW8>(a.grey1), Gray(a.destination));
      *lines = RecordedCall<"ImgOper(%s,&%s, (YBW8)%d,&%s)", "OrvaMain1.Op1BW8Cst3 %s, %s.Object, %d, %s.Object">(
          name, s0, g1, d);
      return true;
    case 8:
    case 9:
    case 11:
    case 12:
    case 13:
      if (row == 8) ImgOper(op, Gray(a.source0), Gray(a.source1), Gray(a.destination));
      else if (row == 9) ImgOper(op, Gray(a.source0), Colour(a.source1), Colour(a.destination));
      else if (row == 11) ImgOper(op, Colour(a.source0), Gray(a.source1), Colour(a.destination));
      else if (row == 12) ImgOper(op, Colour(a.source0), Colour(a.source1), Colour(a.destination));
      else ImgOper(op, Gray(a.source0), Gray(a.source1), Colour(a.destination));
      *lines = RecordedCall<"ImgOper(%s,&%s,&%s,&%s)", "OrvaMain1.Op123 %s, %s.Object, %s.Object, %s.Object">(name, s0,
                                                                                                              s1, d);
      return true;
    case 10:
      ImgOper(op, Colour(a.source0), MakeColour(a.colour1), Colour(a.destination));
      *lines =
          RecordedCall<"ImgOper(%s,&%s,YC24(%d, %d, %d),&%s)",
                       "OrvaMain1.Op1C24Cst3 %s, %s.Object, %d, %d, %d, %s.Object">(name, s0, c1[0], c1[1], c1[2], d);
      return true;
    default: return false;
  }
}

}  // namespace lumarix::frontend::arith
