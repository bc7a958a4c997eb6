// The vocabulary of the arithmetic and logic dialog: the 31 operations with
// their library value, table column and enumerators, the 17 operand
// combinations, the table of combinations each operation permits, and per
// combination the library call and the two recorded lines.
#pragma once
#include "shell/RecordedText.h"
#include <array>
#include <string>
#include <string_view>

#include "Orva.h"
#include "YImage.h"

namespace lumarix::frontend::arith {

// Which operand kinds the dialog's controls offer for an operation.
enum class OperandRule { Copy, Invert, Shift, Logical, SetNonZero, Overlay, General };

struct Operation {
  const char* text;
  int value;   // ARITH_LOGIC_OPERATIONS
  int column;  // column of the combination table
  const char* cpp;
  const char* vb;
  OperandRule rule;
};

inline constexpr int kOperationCount = 31;
inline constexpr int kRowCount = 17;
const std::array<Operation, kOperationCount>& Operations();

// Lookups by exact text; an unknown text gives value 0, column -1 and
// "NO_OPERATION" in both languages.
int GetOperationCode(std::string_view text);
int GetOperationColumn(std::string_view text);
std::string GetCppOperationName(std::string_view text);
std::string GetVbOperationName(std::string_view text);
OperandRule GetOperationRule(std::string_view text);

enum class Operand { None, GrayConstant, ColorConstant, GrayImage, ColorImage };
enum class ImageType { None, Gray, Color };

// The combination row of two operands and a destination type; -1 when the
// dialog recognises no such combination.
int ClassifyRow(Operand source0, Operand source1, ImageType destination);

// 17 rows by 31 columns of permissions, built once.
class CombinationTable {
 public:
  CombinationTable();
  bool Permits(int row, int column) const;

 private:
  std::array<std::array<unsigned char, kOperationCount>, kRowCount> m_Flags{};
};

// The operands of one call: images (grey or colour ROI, by row) and the
// constants as typed (red, green, blue for a colour).
struct OperArgs {
  YGenericROI* source0 = nullptr;
  YGenericROI* source1 = nullptr;
  YGenericROI* destination = nullptr;
  int grey0 = 0, grey1 = 0;
  std::array<int, 3> colour0{}, colour1{};
  std::string title0, title1, titleDst;
};

// The recorded lines of a row, formatted for each language.
using OperLines = RecordedLines;

// Calls ImgOper in the form of the row (with `overlayOntoSource0`, the
// two-image overlay of source 1 onto the destination) and gives the lines.
// False, calling nothing, for a row without a call (14, 15, 16 or -1).
bool RunOperRow(int row, const std::string& operationText, const OperArgs& args, bool overlayOntoSource0,
                OperLines* lines);

}  // namespace lumarix::frontend::arith
