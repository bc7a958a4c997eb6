// Component extraction and composition.
//
// Checks, in order: pixel memory of every region (1400), equal sizes (1403),
// a component outside 0..2 (1013), then with a lookup a source in another
// colour system (9000) and a lookup holding no table (9001). A failure writes
// nothing.
#include "ClrComponents.h"

#include <vector>

#include "common/ClrImage_internal.h"
#include "components/ClrRows_internal.h"

using namespace lumarix::clr;

namespace {

// The checks shared by the component operations after those of the regions:
// a component outside 0..2 (1013, only where one is given), then with a
// lookup a source in another colour system (9000) and a lookup holding no
// table (9001).
bool ComponentAccepted(unsigned component, const char* trace) {
  return component <= 2 || Fail(1013, trace);
}
bool LookupAccepts(YColorLookup* lookup, YROIC24* src, const char* trace) {
  if (!lookup) return true;
  if (src && lookup->GetColorSystemIn() != src->GetColorSystem()) return Fail(9000, trace);
  if (lookup->GetMode() == -1) return Fail(9001, trace);
  return true;
}

// Whether an operation writing `bytesPerPixel` bytes per pixel of `v` streams.
template <class T>
bool Streams(const RowView<T>& v, int bytesPerPixel) {
  return static_cast<long long>(v.width) * v.height * bytesPerPixel >= kStreamBytes;
}

// rowFn(y, row) for every source row, the row first passed through the
// lookup when there is one.
template <class RowFn>
void ForEachSourceRow(YROIC24* src, YColorLookup* lookup, RowFn&& rowFn) {
  const RowView<YC24> s = ViewOf(src);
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
  constexpr const char* kTrace = "ClrGetComponent";
  YOk();
  if (!CheckRegions(kTrace, {src, dst}) || !ComponentAccepted(component, kTrace) ||
      !LookupAccepts(lookup, src, kTrace))
    return;
  const RowView<YBW8> d = ViewOf(dst);
  const int byteIndex = 2 - static_cast<int>(component);
  const bool stream = Streams(d, 1);
  ForEachSourceRow(src, lookup,
                   [&](int y, const YC24* row) { ExtractRow(row, d.Row(y), byteIndex, d.width, stream); });
  if (stream) FinishStreaming();
}

void ClrSetComponent(YROIBW8* src, YROIC24* dst, unsigned component) {
  constexpr const char* kTrace = "ClrSetComponent";
  YOk();
  if (!CheckRegions(kTrace, {src, dst}) || !ComponentAccepted(component, kTrace)) return;
  const RowView<YBW8> s = ViewOf(src);
  const RowView<YC24> d = ViewOf(dst);
  const int byteIndex = 2 - static_cast<int>(component);
  for (int y = 0; y < s.height; ++y) InsertRow(s.Row(y), d.Row(y), byteIndex, s.width);
}

void ClrDecompose(YROIC24* src, YROIBW8* dst0, YROIBW8* dst1, YROIBW8* dst2, YColorLookup* lookup) {
  constexpr const char* kTrace = "ClrDecompose";
  YOk();
  if (!CheckRegions(kTrace, {src, dst0, dst1, dst2}) || !LookupAccepts(lookup, src, kTrace)) return;
  const RowView<YBW8> d0 = ViewOf(dst0), d1 = ViewOf(dst1), d2 = ViewOf(dst2);
  const bool stream = Streams(d0, 3);
  ForEachSourceRow(src, lookup, [&](int y, const YC24* row) {
    SplitRow(row, d0.Row(y), d1.Row(y), d2.Row(y), d0.width, stream);
  });
  if (stream) FinishStreaming();
}

void ClrCompose(YROIBW8* src0, YROIBW8* src1, YROIBW8* src2, YROIC24* dst, YColorLookup* lookup) {
  constexpr const char* kTrace = "ClrCompose";
  YOk();
  if (!CheckRegions(kTrace, {dst, src0, src1, src2}) || !LookupAccepts(lookup, nullptr, kTrace)) return;
  dst->SetColorSystem(lookup ? lookup->GetColorSystemOut() : Y_COLOR_SYSTEM_RGB);
  const RowView<YBW8> s0 = ViewOf(src0), s1 = ViewOf(src1), s2 = ViewOf(src2);
  const RowView<YC24> d = ViewOf(dst);
  // Through a lookup each merged row is read again at once: keep it cached.
  const bool stream = !lookup && Streams(d, 3);
  for (int y = 0; y < d.height; ++y) {
    MergeRow(s0.Row(y), s1.Row(y), s2.Row(y), d.Row(y), d.width, stream);
    if (lookup) lookup->TransformRow(d.Row(y), d.Row(y), d.width);
  }
  if (stream) FinishStreaming();
}
