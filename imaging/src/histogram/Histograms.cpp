// Histograms of 16-bit images and into the older vector, equalisation and
// projections.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ImgHistogramOps.h"
#include "ImgLookup.h"
#include "ImgStatistics.h"
#include "core/Frame.h"
#include "core/Rows.h"
#include "histogram/ProjectionRows.h"

using namespace lumarix;

namespace lumarix::imaging {
namespace {

constexpr Y_ERRORS kErrVectorMemory = 1601;

// A count for a 32-bit bin: the count, or, when it does not fit, the
// largest value with 1401 (the region holds more pixels than a bin can
// count) rather than the count wrapped.
void StoreCounts(core::OpFrame& op, const std::uint64_t* counts, unsigned n, std::uint32_t* bins) {
  bool saturated = false;
  for (unsigned i = 0; i < n; ++i) {
    saturated = saturated || counts[i] > 0xFFFFFFFFu;
    bins[i] = static_cast<std::uint32_t>(std::min<std::uint64_t>(counts[i], 0xFFFFFFFFu));
  }
  if (saturated) op.Fail(1401);
}

// 256 counts of the rectangle's bytes, added to `bins`. Four tables take
// alternate pixels so that runs of one level do not wait on one counter.
void CountBytes(const core::RowView<std::uint8_t>& v, std::uint64_t* bins) {
  std::uint64_t t[4][256] = {};
  for (int y = 0; y < v.height; ++y) {
    const std::uint8_t* s = v.Row(y);
    int x = 0;
    for (; x + 4 <= v.width; x += 4) {
      ++t[0][s[x]];
      ++t[1][s[x + 1]];
      ++t[2][s[x + 2]];
      ++t[3][s[x + 3]];
    }
    for (; x < v.width; ++x) ++t[0][s[x]];
  }
  for (int i = 0; i < 256; ++i) bins[i] += t[0][i] + t[1][i] + t[2][i] + t[3][i];
}

// The older vector set to type 2 with `groups` groups of `length` (unless
// it already is a 256-bin histogram and `length` is 256), with room for
// them (else `dataCode`).
bool MakeHistogramVector(core::OpFrame& op, YVector* v, int length, Y_ERRORS dataCode) {
  if (!op.Check(v != nullptr, dataCode)) return false;
  if (length != 256 || !v->IsSameVectType(2)) {
    v->SetType(2, 1, length);
    YOk();  // a failed allocation shows as missing data below
  }
  return op.Check(v->GetDataPtr() != nullptr || length == 0, dataCode) &&
         op.Check(static_cast<std::int64_t>(v->GetAllocatedSize()) >= std::int64_t{4} * length, dataCode);
}

// A typed vector holding exactly n elements (the resize traced), or false.
template <class V>
bool Resize(core::OpFrame& op, V* v, unsigned n) {
  YOk();
  v->SetNumElements(n);
  return op.Passed() && (n == 0 || v->GetDataPtr() != nullptr || op.Fail(1303));
}

// Equalisation table of 256 counts: table[j] = floor(scale C(j) / N),
// limited to 255; the identity when there is no pixel.
void EqualizationTable(const std::uint32_t* h, std::uint64_t scale, std::uint8_t* table) {
  std::uint64_t n = 0;
  for (int j = 0; j < 256; ++j) n += h[j];
  if (n == 0) {
    for (int j = 0; j < 256; ++j) table[j] = static_cast<std::uint8_t>(j);
    return;
  }
  std::uint64_t below = 0;
  for (int j = 0; j < 256; ++j) {
    table[j] = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, scale * below / n));
    below += h[j];
  }
}

template <class T>
void ProjectRowPlain(const core::RowView<T>& v, std::uint32_t* proj) {
  std::fill(proj, proj + v.width, 0u);
  for (int y = 0; y < v.height; ++y) {
    const T* s = v.Row(y);
    for (int x = 0; x < v.width; ++x) proj[x] += s[x];
  }
}

template <class T>
void ProjectColumnPlain(const core::RowView<T>& v, std::uint32_t* proj) {
  for (int y = 0; y < v.height; ++y) {
    const T* s = v.Row(y);
    std::uint64_t sum = 0;
    for (int x = 0; x < v.width; ++x) sum += s[x];
    proj[y] = static_cast<std::uint32_t>(sum);
  }
}

template <class T>
void ProjectInto(YROI<T>* src, YBW32Vector* proj, bool onARow, const char* trace) {
  core::OpFrame op(trace);
  if (!op.HasMemory(src) || !op.Check(proj != nullptr, kErrVectorMemory)) return;
  const core::RowView<T> v = core::RowsOf(src);
  if (!Resize(op, proj, static_cast<unsigned>(onARow ? v.width : v.height))) return;
  if constexpr (sizeof(T) == 1) {
    (onARow ? ProjectOnARowBW8 : ProjectOnAColumnBW8)(v, proj->GetDataPtr());
  } else {
    (onARow ? ProjectRowPlain<T> : ProjectColumnPlain<T>)(v, proj->GetDataPtr());
  }
}

short ProjectIntoVector(YROIBW8* src, YVector* proj, bool onARow, const char* trace, Y_ERRORS dataCode) {
  core::OpFrame op(trace);
  if (!op.HasMemory(src)) return YShortCode(YGetError());
  const core::RowView<std::uint8_t> v = core::RowsOf(src);
  const int length = onARow ? v.width : v.height;
  if (!MakeHistogramVector(op, proj, length, dataCode)) return YShortCode(YGetError());
  auto* out = static_cast<std::uint32_t*>(proj->GetDataPtr());
  (onARow ? ProjectOnARowBW8 : ProjectOnAColumnBW8)(v, out);
  return 0;
}

}  // namespace
}  // namespace lumarix::imaging

using namespace lumarix::imaging;

void ImgHistogram(YROIBW16* src, YBW8HistogramVector* hist, unsigned highBit, unsigned bits, int saturate) {
  core::OpFrame op("ImgHistogram (YBW16)");
  if (!op.NotVoid(src) || !op.Check(highBit <= 15, 1013) ||
      !op.Check(static_cast<int>(highBit) + 1 - static_cast<std::int64_t>(bits) >= 0, 1014) ||
      !op.Check(hist != nullptr, kErrVectorMemory))
    return;
  const unsigned shift = highBit + 1 - bits;
  const unsigned bins = 1u << bits;
  if (!Resize(op, hist, bins)) return;
  hist->Clear();
  std::vector<std::uint64_t> h(bins, 0);
  const core::RowView<std::uint16_t> v = core::RowsOf(src);
  const unsigned last = bins - 1;
  for (int y = 0; y < v.height; ++y) {
    const std::uint16_t* s = v.Row(y);
    for (int x = 0; x < v.width; ++x) {
      const unsigned bin = static_cast<unsigned>(s[x]) >> shift;
      // Bits above the highest used bit: the last bin, or not counted.
      if (bin <= last) ++h[bin];
      else if (saturate) ++h[last];
    }
  }
  StoreCounts(op, h.data(), bins, hist->GetDataPtr());
}

short ImgHistogram(YROIBW8* src, YVector* hist) {
  core::OpFrame op("ImgHistogram (YVector)");
  if (!op.HasMemory(src) || !MakeHistogramVector(op, hist, 256, kErrVectorMemory)) return YShortCode(YGetError());
  std::uint64_t counts[256] = {};
  CountBytes(core::RowsOf(src), counts);
  StoreCounts(op, counts, 256, static_cast<std::uint32_t*>(hist->GetDataPtr()));
  return YShortCode(YGetError());
}

void ImgSetupEqualize(YBW8HistogramVector* hist, YBW8Vector* lut) {
  core::OpFrame op("ImgSetupEqualize (YBW8HistogramVector)");
  if (!op.Check(hist != nullptr && hist->GetNumElements() == 256 && hist->GetDataPtr() != nullptr, 1613) ||
      !op.Check(lut != nullptr, kErrVectorMemory))
    return;
  std::uint8_t table[256];
  EqualizationTable(hist->GetDataPtr(), 255, table);
  lut->Empty();
  if (!Resize(op, lut, 256)) return;
  std::memcpy(lut->GetDataPtr(), table, 256);
}

void ImgSetupEqualize(YVector* hist, YVector* lut) {
  core::OpFrame op("ImgSetupEqualize (YVector)");
  if (!op.Check(hist != nullptr, kErrVectorMemory) || !op.Check(hist->IsSameVectType(2) != 0, 1603) ||
      !op.Check(hist->GetDataPtr() != nullptr && hist->GetAllocatedSize() >= 1024, kErrVectorMemory) ||
      !op.Check(lut != nullptr, kErrVectorMemory))
    return;
  if (!lut->IsSameVectType(3)) {
    lut->SetType(3, 1, 256);
    YOk();
  }
  if (!op.Check(lut->GetDataPtr() != nullptr && lut->GetAllocatedSize() >= 256, kErrVectorMemory)) return;
  EqualizationTable(static_cast<const std::uint32_t*>(hist->GetDataPtr()), 256,
                    static_cast<std::uint8_t*>(lut->GetDataPtr()));
}

void ImgEqualize(YROIBW8* src, YROIBW8* dst) {
  core::OpFrame op("ImgEqualize");
  YBW8HistogramVector hist(256);
  YBW8Vector lut(256);
  ImgHistogram(src, &hist);
  if (!op.Passed()) return;
  ImgSetupEqualize(&hist, &lut);
  if (!op.Passed()) return;
  ImgLut(src, dst, &lut);
  op.Passed();
}

void ImgProjectOnARow(YROIBW8* src, YBW32Vector* proj) { ProjectInto(src, proj, true, "ImgProjectOnARow (BW8 Image)"); }
void ImgProjectOnARow(YROIBW16* src, YBW32Vector* proj) {
  ProjectInto(src, proj, true, "ImgProjectOnARow (BW16 Image)");
}
void ImgProjectOnAColumn(YROIBW8* src, YBW32Vector* proj) {
  ProjectInto(src, proj, false, "ImgProjectOnAColumn (BW8 Image)");
}
void ImgProjectOnAColumn(YROIBW16* src, YBW32Vector* proj) {
  ProjectInto(src, proj, false, "ImgProjectOnAColumn (BW16 Image)");
}

short ImgProjectOnARow(YROIBW8* src, YVector* proj) {
  return ProjectIntoVector(src, proj, true, "ImgProjectOnARow (YVector)", kErrVectorMemory);
}
short ImgProjectOnAColumn(YROIBW8* src, YVector* proj) {
  // This form reports missing vector data with the image-memory code.
  return ProjectIntoVector(src, proj, false, "ImgProjectOnAColumn", 1400);
}
