// Choice of the conversion row workers.
#include "convert/ConvertRows.h"

#include "convert/ConvertRowsImpl.h"

namespace lumarix::imaging {

ConvertRowFn ConvertRow(ConvertKind kind, core::simd::Level level, bool stream) {
  if (level == core::simd::Level::kAvx2) return simd_avx2::ConvertRow(kind, stream);
  return PlainConvertRow(kind);
}

}  // namespace lumarix::imaging
