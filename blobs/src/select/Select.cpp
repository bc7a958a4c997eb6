// Selection of objects by a feature's range and by position against a
// rectangle. Selected objects move to the front of the object list,
// unselected ones to its end.
#include "YObject.h"
#include "lists/FeatureTypes.h"
#include "lists/Shared.h"

using namespace lumarix::blobs;

namespace {

// Moves objects across the border between the selected front of the object list and the unselected
// rest. Adding walks from that border to the end, removing walks the selected part from the head.
// The test is either a feature value, read through a record whose type must match the call, or a
// Position that gathers facts from the object's runs. The first error code ends a walk, and
// objects moved before it stay moved.
constexpr const char* kAddTrace = "ObjFeatureAddToSelectList";
constexpr const char* kRemoveTrace = "ObjFeatureRemoveFromSelectList";

// Code 0 ends in YOk; another code is set as the error and traced under the given name.
short Report(short code, const char* trace) {
  YSetError(code);
  if (code == 0) return YShortCode(YOk());
  return YShortCode(YTraceError(trace));
}

template <class T>
bool Holds(T v, T low, T high, int option) {
  // A one-sided option ignores the other bound. For 10 to 20, range takes 10 and 20, out of range
  // takes 9 and 21. With low above high, range matches nothing. The callers let only the two
  // out-of-range options reach the default, and a NaN value fails every case.
  switch (option) {
    case OBJ_INSERT_GREATER_OR_EQUAL:
    case OBJ_REMOVE_GREATER_OR_EQUAL: return v >= low;
    case OBJ_INSERT_LESSER_OR_EQUAL:
    case OBJ_REMOVE_LESSER_OR_EQUAL: return v <= high;
    case OBJ_INSERT_RANGE:
    case OBJ_REMOVE_RANGE: return low <= v && v <= high;
    default: return v < low || v > high;
  }
}

// The feature's record with the call's value type (3013, 1005, 1006).
template <class T>
short FindRecord(YCodedImage* c, int feature, YListItem*& record) {
  record = c->GetFeatPtrByNum(feature);
  if (!record) return 3013;
  // Values are not converted: the kind and then the size must equal those of the call's type, so a
  // float call on an integer feature gets 1005.
  if (c->GetFeatDataType(record) != TypeCode<T>::kType) return 1005;
  if (c->GetFeatDataSize(record) != TypeCode<T>::kSize) return 1006;
  return 0;
}

template <class T>
short AddToSelection(YCodedImage* c, int feature, T low, T high, int option) {
  // Selecting all needs no value, so the feature and the bounds are not looked at.
  if (option == OBJ_INSERT_ALL) {
    c->SelectAllObjects();
    return Report(0, kAddTrace);
  }
  YListItem* record = nullptr;
  if (short code = FindRecord<T>(c, feature, record)) return Report(code, kAddTrace);
  short code = 0;
  const bool inserts = option == OBJ_INSERT_GREATER_OR_EQUAL || option == OBJ_INSERT_LESSER_OR_EQUAL ||
                       option == OBJ_INSERT_RANGE || option == OBJ_INSERT_OUT_OF_RANGE;
  // The selected objects fill the front, so the position equal to their number is the first
  // unselected one. An option that does not insert leaves the walk empty, and the call reports
  // success.
  YListItem* it = inserts ? c->GetObjPtrByPos(c->GetNumSelectedObjects()) : nullptr;
  while (it && code == 0) {
    // Taken before SelectObject moves the item, after which its link leads elsewhere.
    YListItem* next = it->next;
    T v{};
    code = c->GetObjectFeature(record, Obj(it)->m_n32ObjNum, v);
    if (code == 0 && Holds(v, low, high, option)) code = c->SelectObject(it);
    it = next;
  }
  return Report(code, kAddTrace);
}

template <class T>
short RemoveFromSelection(YCodedImage* c, int feature, T low, T high, int option) {
  if (option == OBJ_REMOVE_ALL) {
    c->UnselectAllObjects();
    return Report(0, kRemoveTrace);
  }
  YListItem* record = nullptr;
  if (short code = FindRecord<T>(c, feature, record)) return Report(code, kRemoveTrace);
  short code = 0;
  const bool removes = option == OBJ_REMOVE_GREATER_OR_EQUAL || option == OBJ_REMOVE_LESSER_OR_EQUAL ||
                       option == OBJ_REMOVE_RANGE || option == OBJ_REMOVE_OUT_OF_RANGE;
  // The number is fixed before the walk: unselecting shrinks the selection and sends objects to
  // the end, where they must not be met again.
  const int n = removes ? c->GetNumSelectedObjects() : 0;
  YListItem* it = c->GetFirstObjPtr();
  for (int i = 0; i < n && it && code == 0; ++i) {
    YListItem* next = it->next;
    T v{};
    code = c->GetObjectFeature(record, Obj(it)->m_n32ObjNum, v);
    if (code == 0 && Holds(v, low, high, option)) code = c->UnselectObject(it);
    it = next;
  }
  return Report(code, kRemoveTrace);
}

template <class T>
short SelectUsingFeature(YCodedImage* c, OBJECT_FEATURES feature, T low, T high, SELECT_OPTIONS option) {
  YOk();
  short code;
  if (option < 0 || option > 9) {
    code = 3004;
    YSetError(code);
  } else {
    // Relies on the numeric order of SELECT_OPTIONS: 4 to 7 and 9 remove, 0 to 3 and 8 add.
    const bool remove = (option >= 4 && option <= 7) || option == 9;
    code = remove ? RemoveFromSelection(c, feature, low, high, option) : AddToSelection(c, feature, low, high, option);
    // A failed pass has already traced its own name; the trace below adds the outer call's.
    YSetError(code);
    if (code == 0) return YShortCode(YOk());
  }
  return YShortCode(YTraceError("ObjSelectObjectsUsingFeature"));
}

// The position tests of one object against the rectangle x0..x1, y0..y1
// (inclusive), on rows shifted up by e.
struct Position {
  long long x0, y0, x1, y1, e;
  // One run that sticks out clears `in` for good, while one matching run is enough to raise the
  // other two. An object without runs would count as inside and not touching.
  bool in = true, touches = false, border = false;
  void Visit(const YRunData& r) {
    // A run at 5 of length 3 ends at 7, inclusive. The sums are done in long long so that large
    // coordinates do not overflow.
    const long long row = r.m_n32Row - e, first = r.m_n32Start, last = first + r.m_n32Length - 1;
    const bool rows = y0 <= row && row <= y1;
    const bool overlaps = rows && first <= x1 && last >= x0;
    in = in && rows && first >= x0 && last <= x1;
    touches = touches || overlaps;
    // For x0 = 10 and x1 = 20, a run 8 to 12 is on the border, and so is 10 to 12 although it is
    // inside. On row y0 or y1 any overlap is enough.
    border = border || (overlaps && (row == y0 || row == y1 || first <= x0 || last >= x1));
  }
};

}  // namespace

// The argument type picks the overload and has to be the feature's own value type.
short ObjSelectObjectsUsingFeature(YCodedImage* c, OBJECT_FEATURES f, char lo, char hi, SELECT_OPTIONS o) {
  return SelectUsingFeature(c, f, lo, hi, o);
}
short ObjSelectObjectsUsingFeature(YCodedImage* c, OBJECT_FEATURES f, short lo, short hi, SELECT_OPTIONS o) {
  return SelectUsingFeature(c, f, lo, hi, o);
}
short ObjSelectObjectsUsingFeature(YCodedImage* c, OBJECT_FEATURES f, int lo, int hi, SELECT_OPTIONS o) {
  return SelectUsingFeature(c, f, lo, hi, o);
}
short ObjSelectObjectsUsingFeature(YCodedImage* c, OBJECT_FEATURES f, float lo, float hi, SELECT_OPTIONS o) {
  return SelectUsingFeature(c, f, lo, hi, o);
}
short ObjSelectObjectsUsingFeature(YCodedImage* c, OBJECT_FEATURES f, double lo, double hi, SELECT_OPTIONS o) {
  return SelectUsingFeature(c, f, lo, hi, o);
}

#define Y_OBJ_SELECT_LIST(T)                                                                              \
  short ObjFeatureAddToSelectList(YCodedImage* c, OBJECT_FEATURES f, T lo, T hi, SELECT_OPTIONS o) {      \
    return AddToSelection(c, f, lo, hi, o);                                                               \
  }                                                                                                       \
  short ObjFeatureRemoveFromSelectList(YCodedImage* c, OBJECT_FEATURES f, T lo, T hi, SELECT_OPTIONS o) { \
    return RemoveFromSelection(c, f, lo, hi, o);                                                          \
  }
Y_OBJ_SELECT_LIST(char)
Y_OBJ_SELECT_LIST(short)
Y_OBJ_SELECT_LIST(int)
Y_OBJ_SELECT_LIST(float)
Y_OBJ_SELECT_LIST(double)
#undef Y_OBJ_SELECT_LIST

short ObjSelectObjectsUsingPosition(YCodedImage* c, int orgX, int orgY, int width, int height,
                                    SELECT_BY_POSITION mode) {
  short code = 0;
  // Positive sizes keep the inclusive corners x1 and y1 from falling before x0 and y0.
  if (width <= 0 || height <= 0) {
    code = 1007;
  } else if (c->GetNumSelectedObjects() == 0) {
    code = 3015;
  }
  if (code) {
    YSetError(code);
    return YShortCode(YTraceError("ObjSelectObjectsUsingPosition"));
  }
  YOk();
  YGenericROI* source = c->GetSourceImage();
  Position frame{};
  // Runs count from the source region's corner, so its origin is taken off: orgX 100, source
  // origin 40 and width 10 give columns 60 to 69. Without a source image the rectangle is used as
  // given.
  frame.x0 = static_cast<long long>(orgX) - (source ? source->GetTotalOrgX() : 0);
  frame.y0 = static_cast<long long>(orgY) - (source ? source->GetTotalOrgY() : 0);
  frame.x1 = frame.x0 + width - 1;
  frame.y1 = frame.y0 + height - 1;
  // Takes the shift of a continuous build back out: with offset 3, stored row 3 is region row 0
  // and a carried-over row 1 is -2, above the region.
  frame.e = c->GetContinuous() == 1 ? c->GetYOriginOffset() : 0;
  auto test = [&](YListItem* it) {
    // Visit accumulates, so each object starts from a fresh copy of the frame.
    Position p = frame;
    ForEachObjectRun(Obj(it), [&](const YRunData& r) { p.Visit(r); });
    switch (mode) {
      case OBJ_INSERT_IN:
      case OBJ_REMOVE_IN: return p.in;
      case OBJ_INSERT_TOUCH:
      case OBJ_REMOVE_TOUCH: return p.touches;
      case OBJ_INSERT_OUT:
      case OBJ_REMOVE_OUT: return !p.touches;
      default: return p.border;
    }
  };
  // Modes 0 to 2 add and 3 to 6 remove, again by numeric value; another mode changes nothing and
  // reports success.
  if (mode >= 0 && mode <= 2) {
    YListItem* it = c->GetObjPtrByPos(c->GetNumSelectedObjects());
    while (it && code == 0) {
      YListItem* next = it->next;
      if (test(it)) code = c->SelectObject(it);
      it = next;
    }
  } else if (mode >= 3 && mode <= 6) {
    const int n = c->GetNumSelectedObjects();
    YListItem* it = c->GetFirstObjPtr();
    for (int i = 0; i < n && it && code == 0; ++i) {
      YListItem* next = it->next;
      if (test(it)) code = c->UnselectObject(it);
      it = next;
    }
  }
  YSetError(code);
  if (code == 0) return YShortCode(YOk());
  return YShortCode(YTraceError("ObjSelectObjectsUsingPosition"));
}

short ObjSelectObjectsUsingPosition(YCodedImage* c, YGenericROI* roi, SELECT_BY_POSITION mode) {
  // The region's place in its top image; the rectangle form takes it into
  // the frame of the source image.
  return ObjSelectObjectsUsingPosition(c, roi->GetTotalOrgX(), roi->GetTotalOrgY(), roi->GetWidth(), roi->GetHeight(),
                                       mode);
}
