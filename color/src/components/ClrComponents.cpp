// Component extraction and composition.
//
// Checks, in order: pixel memory of every region (1400), equal sizes (1403),
// a component outside 0..2 (1013), then with a lookup a source in another
// colour system (9000) and a lookup holding no table (9001). A failure writes
// nothing.
#include "ClrComponents.h"

#include <vector>

#include "components/ClrRows_internal.h"
#include "core/Frame.h"
#include "core/Rows.h"
#include "core/Simd.h"

using namespace lumarix::clr;
using lumarix::core::OpFrame;
using lumarix::core::RowsOf;
using lumarix::core::RowView;
namespace simd = lumarix::core::simd;

namespace {

// The checks shared by the component operations after those of the regions:
// a component outside 0..2 (1013, only where one is given), then with a
// lookup a source in another colour system (9000) and a lookup holding no
// table (9001).
bool ComponentAccepted(OpFrame& op, unsigned component) { return op.Check(component <= 2, 1013); }
bool LookupAccepts(OpFrame& op, YColorLookup* lookup, YROIC24* src) {
  if (!lookup) return true;
  if (src && lookup->GetColorSystemIn() != src->GetColorSystem()) return op.Fail(9000);
  return op.Check(lookup->GetMode() != -1, 9001);
}

// rowFn(y, row) for every source row, the row first passed through the
// lookup when there is one.
template <class RowFn>
void ForEachSourceRow(YROIC24* src, YColorLookup* lookup, RowFn&& rowFn) {
  const RowView<YC24> s = RowsOf(src);
  std::vector<YC24> temp(lookup ? static_cast<std::size_t>(s.width) : 0);
  for (int y = 0; y < s.height; ++y) {
    const YC24* row = s.Row(y);
    if (lookup) {
      lookup->TransformRow(row, temp.data(), s.width);
      row = temp.data();
    }
    rowFn(y, row);
  }
}

}  // namespace

void ClrGetComponent(YROIC24* src, YROIBW8* dst, unsigned component, YColorLookup* lookup) {
  OpFrame op("ClrGetComponent");
  if (!op.Regions({src, dst}) || !ComponentAccepted(op, component) || !LookupAccepts(op, lookup, src)) return;
  const RowView<YBW8> d = RowsOf(dst);
  const int byteIndex = 2 - static_cast<int>(component);
  const bool stream = simd::UseStreaming(RowsOf(src).Bytes() + d.Bytes());
  ForEachSourceRow(src, lookup, [&](int y, const YC24* row) { ExtractRow(row, d.Row(y), byteIndex, d.width, stream); });
  if (stream) simd::StreamFence();
}

void ClrSetComponent(YROIBW8* src, YROIC24* dst, unsigned component) {
  OpFrame op("ClrSetComponent");
  if (!op.Regions({src, dst}) || !ComponentAccepted(op, component)) return;
  const RowView<YBW8> s = RowsOf(src);
  const RowView<YC24> d = RowsOf(dst);
  const int byteIndex = 2 - static_cast<int>(component);
  for (int y = 0; y < s.height; ++y) InsertRow(s.Row(y), d.Row(y), byteIndex, s.width);
}

void ClrDecompose(YROIC24* src, YROIBW8* dst0, YROIBW8* dst1, YROIBW8* dst2, YColorLookup* lookup) {
  OpFrame op("ClrDecompose");
  if (!op.Regions({src, dst0, dst1, dst2}) || !LookupAccepts(op, lookup, src)) return;
  const RowView<YBW8> d0 = RowsOf(dst0), d1 = RowsOf(dst1), d2 = RowsOf(dst2);
  const bool stream = simd::UseStreaming(RowsOf(src).Bytes() + 3 * d0.Bytes());
  ForEachSourceRow(src, lookup,
                   [&](int y, const YC24* row) { SplitRow(row, d0.Row(y), d1.Row(y), d2.Row(y), d0.width, stream); });
  if (stream) simd::StreamFence();
}

void ClrCompose(YROIBW8* src0, YROIBW8* src1, YROIBW8* src2, YROIC24* dst, YColorLookup* lookup) {
  OpFrame op("ClrCompose");
  if (!op.Regions({dst, src0, src1, src2}) || !LookupAccepts(op, lookup, nullptr)) return;
  dst->SetColorSystem(lookup ? lookup->GetColorSystemOut() : Y_COLOR_SYSTEM_RGB);
  const RowView<YBW8> s0 = RowsOf(src0), s1 = RowsOf(src1), s2 = RowsOf(src2);
  const RowView<YC24> d = RowsOf(dst);
  // Through a lookup each merged row is read again at once: keep it cached.
  const bool stream = !lookup && simd::UseStreaming(3 * s0.Bytes() + d.Bytes());
  for (int y = 0; y < d.height; ++y) {
    MergeRow(s0.Row(y), s1.Row(y), s2.Row(y), d.Row(y), d.width, stream);
    if (lookup) lookup->TransformRow(d.Row(y), d.Row(y), d.width);
  }
  if (stream) simd::StreamFence();
}
