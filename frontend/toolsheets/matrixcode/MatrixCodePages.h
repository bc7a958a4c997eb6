// What the matrix-code tool's pages share inside the tool: the page layout,
// the size list's item data and the reading of the library's failures.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "YError.h"
#include "toolsheets/matrixcode/MatrixCodeTool.h"

namespace lumarix::frontend::mxcpage {

constexpr int kPageWidth = 330, kPageHeight = 236;
constexpr int kRight = 156;  // the right column

// The standard controls of an image page (source group with its file
// buttons) and the decoded text with the corrected errors.
std::vector<ui::ControlTemplate> ImagePageControls(unsigned parts, const char* button);
void AddResultControls(std::vector<ui::ControlTemplate>& c, ui::CtrlId text);

MXC_SYMBOL_SIZE ListedSize(const ui::Control& list, int index);
const MatrixSymbolSize* FindSymbolSize(MXC_SYMBOL_SIZE size);

// The overlay status after a failed reading (`detection`: from corners or
// automatic), 0 for a code the tool does not expect.
int FailureStatus(Y_ERRORS code, bool detection);
// "OrvaAccess Internal Error (text)" and, with `support`, the advice to
// contact support.
void InternalError(YAccApp& app, const char* caption, bool support);

// Checks the radio button of `radios` at `index`, or the group's hidden
// button `none` when the index is outside.
void ShowChoice(ui::Form& page, std::initializer_list<ui::CtrlId> radios, ui::CtrlId none, int index);

// Digits, one "-" and one "." (other keys beep).
void FloatFieldFilter(ui::Control& edit);

}  // namespace lumarix::frontend::mxcpage
