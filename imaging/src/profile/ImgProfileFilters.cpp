// One-dimensional filters of grey-level profiles: the first derivative, the
// box mean and passes of binomial smoothing, dilation and erosion.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "ImgProfile.h"
#include "core/Frame.h"
#include "core/Numeric.h"

namespace lumarix::imaging {
namespace {

constexpr Y_ERRORS kFilterErrElements = 1613;

// The destination takes the source's length (its own failure stops the
// operation, traced by the vector and then by `op`).
bool SizeLike(core::OpFrame& op, YBW8Vector* src, YBW8Vector* dst) {
  if (!op.Check(src != nullptr && dst != nullptr, 1601)) return false;
  dst->SetNumElements(src->GetNumElements());
  return op.Passed();
}

// One pass over q[0..n-1] in place: out[k] = f(q[k-1], q[k], q[k+1]), the
// end element standing for its missing neighbour. Each new value is written
// after its right neighbour's old value has been read.
template <class F>
void Pass(std::uint8_t* q, unsigned n, F f) {
  if (n < 2) return;
  std::uint8_t left = q[0];
  for (unsigned k = 0; k + 1 < n; ++k) {
    const std::uint8_t centre = q[k];
    q[k] = f(left, centre, q[k + 1]);
    left = centre;
  }
  q[n - 1] = f(left, q[n - 1], q[n - 1]);
}

template <class F>
void Passes(YBW8Vector* src, YBW8Vector* dst, unsigned passes, const char* trace, F f) {
  core::OpFrame op(trace);
  if (!SizeLike(op, src, dst)) return;
  const unsigned n = src->GetNumElements();
  if (n == 0) return;
  // The first pass reads the source; with no pass at all the destination
  // still receives the source rather than whatever it held.
  if (dst != src) std::memcpy(dst->GetDataPtr(), src->GetDataPtr(), n);
  std::uint8_t* q = dst->GetDataPtr();
  // Past as many passes as elements, a pass that changes nothing ends the
  // run: every further pass would give the same elements again.
  std::vector<std::uint8_t> before;
  for (unsigned p = 0; p < passes; ++p) {
    const bool watch = p >= n;
    if (watch) before.assign(q, q + n);
    Pass(q, n, f);
    if (watch && std::memcmp(before.data(), q, n) == 0) break;
  }
}

}  // namespace
}  // namespace lumarix::imaging

using namespace lumarix;
using namespace lumarix::imaging;

void ImgProfileDerivative(YBW8Vector* pSrc, YBW8Vector* pDst) {
  core::OpFrame op("ImgProfileDerivative");
  // Both end differences need two elements.
  if (!op.Check(pSrc != nullptr && pSrc->GetNumElements() >= 2, kFilterErrElements) || !SizeLike(op, pSrc, pDst))
    return;
  const unsigned n = pSrc->GetNumElements();
  const std::uint8_t* s = pSrc->GetDataPtr();
  std::uint8_t* d = pDst->GetDataPtr();
  // In place, each element's old value is kept until its right neighbour is done.
  int before = s[0], here = s[1];
  d[0] = core::ClampByte(here - before + 128);
  for (unsigned k = 1; k + 1 < n; ++k) {
    const int after = s[k + 1];
    d[k] = static_cast<std::uint8_t>(((after - before) >> 1) + 128);
    before = here;
    here = after;
  }
  d[n - 1] = core::ClampByte(here - before + 128);
}

void ImgConvolUniform(YBW8Vector* pSrc, YBW8Vector* pDst, unsigned int un32HalfWidth) {
  // The error code is left as found until the checks have passed.
  const char* trace = "ImgConvolUniform";
  if (pSrc == nullptr || pDst == nullptr) {
    core::Fail(1601, trace);
    return;
  }
  const std::uint64_t h = un32HalfWidth, window = 2 * h + 1;
  const unsigned n = pSrc->GetNumElements();
  if (n < window || pDst->GetNumElements() != n) {
    core::Fail(kFilterErrElements, trace);
    return;
  }
  YOk();
  // In place, the window reads elements already replaced: work from a copy.
  std::unique_ptr<std::uint8_t[]> copy;
  const std::uint8_t* s = pSrc->GetDataPtr();
  if (pSrc == pDst) {
    copy.reset(new (std::nothrow) std::uint8_t[n]);
    if (!copy) {
      core::Fail(1303, trace);
      return;
    }
    std::memcpy(copy.get(), s, n);
    s = copy.get();
  }
  std::uint8_t* d = pDst->GetDataPtr();
  // Element j of the source extended by h copies of either end element.
  auto at = [&](std::int64_t j) { return s[std::clamp<std::int64_t>(j, 0, n - 1)]; };
  const std::int64_t hh = static_cast<std::int64_t>(h);
  std::uint64_t sum = 0;
  for (std::int64_t j = -hh; j <= hh; ++j) sum += at(j);
  for (unsigned k = 0; k < n; ++k) {
    d[k] = static_cast<std::uint8_t>(sum / window);
    sum += at(k + hh + 1);
    sum -= at(k - hh);
  }
}

void ImgConvolBinomial(YBW8Vector* pSrc, YBW8Vector* pDst, unsigned int un32Passes) {
  Passes(pSrc, pDst, un32Passes, "ImgConvolBinomial (YBW8Vector)",
         [](int l, int c, int r) { return static_cast<std::uint8_t>((l + 2 * c + r) >> 2); });
}

void ImgDilate(YBW8Vector* pSrc, YBW8Vector* pDst, unsigned int un32Passes) {
  Passes(pSrc, pDst, un32Passes, "ImgDilate (YBW8Vector)", [](std::uint8_t l, std::uint8_t c, std::uint8_t r) {
    return std::max({l, c, r});
  });
}

void ImgErode(YBW8Vector* pSrc, YBW8Vector* pDst, unsigned int un32Passes) {
  Passes(pSrc, pDst, un32Passes, "ImgErode (YBW8Vector)", [](std::uint8_t l, std::uint8_t c, std::uint8_t r) {
    return std::min({l, c, r});
  });
}
