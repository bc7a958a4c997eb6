// The recursive average: a store of 16 x the running average moved towards
// each new frame by a difference table.
#include <cmath>
#include <cstdint>

#include "ImgAverage.h"
#include "average/AverageRows.h"
#include "core/Frame.h"
#include "core/Numeric.h"
#include "core/Rows.h"
#include "core/Simd.h"

namespace core = lumarix::core;

namespace {

constexpr unsigned kEntries = 8191;
constexpr int kZero = 4095;  // the entry of difference 0

std::uint16_t Entry(std::int64_t increment) {
  return static_cast<std::uint16_t>(core::Saturate<std::int16_t>(increment));
}

}  // namespace

void ImgSetRecursiveAverageLUT(YBW16Vector* pLut, float f32Reduction, float f32Width) {
  core::OpFrame op("ImgSetRecursiveAverageLUT");
  if (!op.Check(pLut != nullptr, 1601)) return;
  pLut->SetNumElements(kEntries);
  if (!op.Passed()) return;
  std::uint16_t* lut = pLut->GetDataPtr();
  const float r2 = f32Reduction * f32Reduction;
  if (f32Width == 0) {
    const float step = 2.0f / (r2 + 1.0f);
    float v = 0.5f;
    for (int i = 0; i <= kZero; ++i) {
      const int e = core::TruncToInt(v);
      lut[kZero + i] = Entry(e);
      lut[kZero - i] = Entry(-std::int64_t{e});
      v += step;
    }
    return;
  }
  const float s = 16.0f * f32Width;
  const float d = static_cast<float>(std::exp(static_cast<double>(2.0f / s)));
  const float f = s * (1.0f - r2) / (1.0f + r2);
  float g = 1.0f;
  for (int i = 0; i <= kZero; ++i) {
    // (g - 1) / (g + 1) tends to 1; once (g - 1) F or g + 1 leaves the
    // float range the quotient would be inf / inf or inf / x, so the limit F
    // is taken instead.
    const float num = (g - 1.0f) * f, den = g + 1.0f;
    const float bend = std::isfinite(num) && std::isfinite(den) ? num / den : f;
    const float l = static_cast<float>(i) + bend;
    const int e = core::TruncToInt(l);
    lut[kZero + i] = Entry(e);
    lut[kZero - i] = Entry(-std::int64_t{e});
    g *= d;
  }
}

void ImgRecursiveAverage(YROIBW8* pSrc, YROIBW16* pStore, YROIBW8* pDst, YBW16Vector* pLut) {
  // The code is not cleared on entry: a success leaves it as it was.
  const char* trace = "ImgRecursiveAverage";
  if (!pSrc || !pStore || !pDst || !pSrc->GetImagePtr(0, 0) || !pStore->GetImagePtr(0, 0) || !pDst->GetImagePtr(0, 0)) {
    core::Fail(core::kErrNoMemory, trace);
    return;
  }
  const auto sameAsSource = [&](YGenericROI* r) {
    return r->GetWidth() == pSrc->GetWidth() && r->GetHeight() == pSrc->GetHeight();
  };
  if (!sameAsSource(pDst) || !sameAsSource(pStore)) {
    core::Fail(core::kErrSize, trace);
    return;
  }
  if (!pLut || pLut->GetNumElements() != kEntries || !pLut->GetDataPtr()) {
    core::Fail(1613, trace);
    return;
  }
  const std::uint16_t* lut = pLut->GetDataPtr();
  const core::RowView<YBW8> s = core::RowsOf(pSrc), d = core::RowsOf(pDst);
  const core::RowView<YBW16> st = core::RowsOf(pStore);
  const bool vector = core::simd::Active() == core::simd::Level::kAvx2;
  for (int y = 0; y < s.height; ++y) {
    const int done =
        vector ? lumarix::imaging::simd_avx2::RecursiveRow(s.Row(y), st.Row(y), d.Row(y), s.width, lut) : 0;
    lumarix::imaging::RecursiveRowPlain(s.Row(y), st.Row(y), d.Row(y), done, s.width, lut);
  }
}
