// What the blob library's families share: the histogram of the automatic
// threshold, the walk over an object's runs, and list helpers.
#pragma once
#include "YObject.h"

namespace lumarix::blobs {

// The one 256-bin histogram of grey-level run building.
YBW8HistogramVector& SharedHistogram();

inline YRunData* Run(YListItem* item) { return static_cast<YRunData*>(item->data); }
inline YObjectData* Obj(YListItem* item) { return static_cast<YObjectData*>(item->data); }
inline YFeatureData* Feat(YListItem* item) { return static_cast<YFeatureData*>(item->data); }

// Calls f(run) for each run of the object: from its first run along the
// run list, as many as its run count, stopping early at the end of the
// list, when the object's runs were detached (no first run), or at an item
// that is no longer in use.
template <class F>
void ForEachObjectRun(const YObjectData* object, F&& f) {
  YListItem* it = object->m_pFirstRun;
  for (int i = 0; i < object->m_n32NumRuns && it && it->owner; ++i, it = it->next) f(*Run(it));
}

// Empties the object list and blanks every feature: what stays valid when
// the runs the objects pointed into are emptied.
void ForgetObjects(YCodedImage* coded);

}  // namespace lumarix::blobs
