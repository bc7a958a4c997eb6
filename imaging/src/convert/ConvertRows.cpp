// Choice of the conversion row workers.
#include "convert/ConvertRows.h"

#include "convert/ConvertRowsImpl.h"

namespace lumarix::imaging {

ConvertRowFn ConvertRow(ConvertKind kind, SimdLevel level, bool stream) {
  if (level == SimdLevel::kAvx2) return convert_avx2::Row(kind, stream);
  return PlainConvertRow(kind);
}

}  // namespace lumarix::imaging
