// Out-of-line helpers of the vector container and the object files, and the
// instantiations the base library itself uses.
#include "YVectorTemplate.h"

#include <sys/types.h>

std::int64_t YStreamBytesRemaining(std::FILE* stream) {
  if (!stream) return -1;
  const off_t here = ftello(stream);
  if (here < 0) return -1;
  if (fseeko(stream, 0, SEEK_END) != 0) return -1;
  const off_t end = ftello(stream);
  if (fseeko(stream, here, SEEK_SET) != 0 || end < 0) return -1;
  return end > here ? static_cast<std::int64_t>(end - here) : 0;
}

template class YVectorTemplate<unsigned char>;
template class YVectorTemplate<unsigned short>;
template class YVectorTemplate<unsigned int>;
template class YVectorTemplate<YC24>;
template class YVectorTemplate<YRun>;
