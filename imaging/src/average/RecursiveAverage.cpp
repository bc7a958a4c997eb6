// The recursive average: a store of 16 x the running average moved towards
// each new frame by a difference table.
#include <cmath>
#include <cstdint>

#include "ImgArith.h"
#include "ImgAverage.h"
#include "core/Frame.h"
#include "core/Numeric.h"
#include "core/Rows.h"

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
  if (!pSrc || !pStore || !pDst || !pSrc->GetImagePtr(0, 0) || !pStore->GetImagePtr(0, 0) ||
      !pDst->GetImagePtr(0, 0)) {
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
  for (int y = 0; y < s.height; ++y) {
    const YBW8* sr = s.Row(y);
    YBW16* str = st.Row(y);
    YBW8* dr = d.Row(y);
    for (int x = 0; x < s.width; ++x) {
      std::int16_t c = static_cast<std::int16_t>(str[x]);
      // A store outside 16 x source +- 4095 (an unprepared store, or a table
      // with a reduction below 1) reads the nearest end of the table.
      const int index = core::Clamp(kZero + 16 * sr[x] - c, 0, static_cast<int>(kEntries) - 1);
      c = static_cast<std::int16_t>(c + static_cast<std::int16_t>(lut[index]));
      str[x] = static_cast<YBW16>(c);
      dr[x] = SaturateToByte(c >> 4);
    }
  }
}
