#include "image/ImageControl.h"
#include "main/OrvaMainControl.h"
#include "module/Control.h"

namespace lumarix::activex {

Control* CreateControl(int classNo) {
  if (classNo < 1 || classNo > 50) return nullptr;
  if (ClassOf(classNo).stub) return new StubControl(classNo);
  switch (classNo) {
    case 2: return new BW8ImageControl;
    case 3: return new BW16ImageControl;
    case 5: return new C24ImageControl;
    case 43: return new OrvaMainControl;
    default: return nullptr;  // classes whose members this module does not hold yet
  }
}

}  // namespace lumarix::activex
