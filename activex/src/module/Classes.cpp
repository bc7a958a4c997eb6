/*
 * Makes the control object for a class number, the single place where numbers are tied to C++
 * classes. Numbers out of range and classes without an implementation give null, so callers must
 * test the result.
 */
#include "blobs/CodedImageControl.h"
#include "find/FindControl.h"
#include "image/ImageControl.h"
#include "main/OrvaMainControl.h"
#include "match/MatchControl.h"
#include "matrixcode/MatrixCodeControl.h"
#include "measure/MeasureControl.h"
#include "ocv/OcvControls.h"
#include "ocr/OcrControl.h"
#include "module/Control.h"
#include "roi/RoiControl.h"
#include "sequence/SequenceControl.h"
#include "tools/ArgumentControls.h"
#include "vector/VectorControl.h"

namespace lumarix::activex {

Control* CreateControl(int classNo) {
  // This test must precede ClassOf, which is then asked only for numbers 1 to 50.
  if (classNo < 1 || classNo > 50) return nullptr;
  // The stub mark wins over the switch: a class still marked as a stub in its row gets a
  // StubControl even if a case exists below.
  if (ClassOf(classNo).stub) return new StubControl(classNo);
  switch (classNo) {
    case 2: return new BW8ImageControl;
    case 3: return new BW16ImageControl;
    case 5: return new C24ImageControl;
    case 9: return new BW8RoiControl;
    case 10: return new BW16RoiControl;
    case 12: return new C24RoiControl;
    case 16: return new BW8VectorControl;
    case 17: return new BW16VectorControl;
    case 18: return new BW32VectorControl;
    case 19: return new C24VectorControl;
    case 23: return new PathVectorControl;
    case 25: return new HistogramVectorControl;
    case 26: return new BW8PathVectorControl;
    case 27: return new C24PathVectorControl;
    case 28: return new PeaksVectorControl;
    case 30: return new KernelControl;
    case 31: return new ColorLookupControl;
    case 36: return new CodedImageControl;
    case 37: return new MatchControl;
    // The three gauges share one class, which needs the number to choose its members and its
    // measurement.
    case 39:
    case 40:
    case 41: return new MeasureControl(classNo);
    case 42: return new OcrControl;
    case 43: return new OrvaMainControl;
    case 44: return new OcvControl;
    case 45: return new OcvCharControl;
    case 46: return new OcvTextControl;
    case 47: return new MovingAverageControl;
    case 48: return new MatrixCodeControl;
    case 49: return new SequenceControl;
    case 50: return new FindControl;
    default: return nullptr;  // classes whose members this module does not hold yet
  }
}

}  // namespace lumarix::activex
