// The common start of every builder of a blob list once its arguments are
// accepted: the list emptied (or, `continuous`, the runs of objects cut at
// the previous image's last row carried over), its origin, source and
// selection set for `roi`. A library that fills a list with runs of its own
// starts it so.
#pragma once
#include "YObject.h"

namespace lumarix::blobs {

void StartBuild(YCodedImage* coded, YGenericROI* roi, bool continuous);

}  // namespace lumarix::blobs
