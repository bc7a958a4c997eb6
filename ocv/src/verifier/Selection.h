// The selection test shared by every operation with a selection mode: mode
// 0 takes every item, mode 1 the items whose flag is 1, any other mode the
// items whose flag is 0.
#pragma once
#include "YObject.h"

namespace lumarix::ocv {

inline bool Chosen(Y_SELECTION_MODE mode, int flag) {
  return mode == Y_SELECTED_ANY || static_cast<int>(mode == Y_SELECTED_TRUE) == flag;
}

inline int Toggled(int flag) { return flag == 0 ? 1 : 0; }

}  // namespace lumarix::ocv
