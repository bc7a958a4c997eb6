// The colour library's instantiation of the vector template.
#include "ClrVectors.h"

template class YVectorTemplate<YColor>;
