// Grey and gradient pyramids.
#include "YPyramid.h"

#include <cstdint>
#include <memory>
#include <new>

#include "ImgArith.h"
#include "YError.h"
#include "core/Alias.h"
#include "core/Frame.h"
#include "core/Rows.h"
#include "geometry/HalveRows.h"

namespace lumarix::imaging {
namespace {

constexpr Y_ERRORS kErrLevel = 1011;
constexpr Y_ERRORS kErrBW8Expected = 1024;
constexpr Y_ERRORS kErrAlloc = 1303;
constexpr Y_ERRORS kErrRegionSize = 1414;
constexpr Y_ERRORS kErrImageType = 1419;
constexpr const char* kBuildTrace = "YBW8Pyramid::Build";

// Sizes the destination of a halving step; false (with the step's trace
// raised) when it cannot be given W x H.
template <class T>
bool SizeDestination(core::OpFrame& op, YROI<T>* src, YROI<T>* dst, int truncate) {
  // Truncation drops an odd last column or row, otherwise it gets a destination pixel of its own:
  // width 5 becomes 2 or 3.
  if (!op.NotVoid(src) || !op.Check(dst != nullptr, core::kErrNoMemory)) return false;
  const int w = src->GetWidth(), h = src->GetHeight();
  const int W = truncate ? w >> 1 : (w + 1) >> 1, H = truncate ? h >> 1 : (h + 1) >> 1;
  YOk();
  dst->SetSize(W, H);
  if (!op.Passed()) return false;
  // The size is read back as well, so a destination left at another size is refused with 1414 even
  // if no error was raised.
  return op.Check(dst->GetWidth() == W && dst->GetHeight() == H, kErrRegionSize);
}

// A destination on the source's own image could have the pixels still to be
// read moved by its sizing or written before they are read: the source is
// then read from a copy (`aside`, which `src` is pointed at). False (with
// the step's trace raised) when the source is void or cannot be copied.
template <class T>
bool ReadableSource(core::OpFrame& op, YROI<T>*& src, YROI<T>* dst, std::unique_ptr<YImage<T>>& aside) {
  // Must run before the destination is sized. The caller owns `aside` and has to keep it alive
  // while it reads through `src`.
  if (!op.NotVoid(src)) return false;
  // A null destination passes here and is refused by SizeDestination.
  if (dst == nullptr || dst->GetTopParent() != src->GetTopParent()) return true;
  bool failed = false;
  aside = core::CopyAside(src, &failed);
  if (failed) return op.Passed();
  src = aside.get();
  return true;
}

// The two signed halves of a gradient word, summed half by half over the
// given words and shifted right arithmetically by `shift`.
inline std::uint32_t GradientMean(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, int shift) {
  // Each half goes through int16_t to regain its sign; four such values always fit in an int sum.
  // The shift rounds towards minus infinity: halves 2 and -5 with shift 1 give -3 >> 1 = -2.
  const auto lo = [](std::uint32_t v) { return static_cast<int>(static_cast<std::int16_t>(v & 0xFFFFu)); };
  const auto hi = [](std::uint32_t v) { return static_cast<int>(static_cast<std::int16_t>(v >> 16)); };
  const int l = (lo(a) + lo(b) + lo(c) + lo(d)) >> shift;
  const int h = (hi(a) + hi(b) + hi(c) + hi(d)) >> shift;
  // Narrowing to 16 bits first keeps the sign bits of a negative low half from overwriting the
  // high half.
  return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(h)) << 16) | static_cast<std::uint16_t>(l);
}

template <class T>
YGenericROI* NewLevel(Y_IMAGE_TYPES type) {
  (void)type;
  // Allocation failure comes back as null instead of an exception, which SetNumLevels turns into
  // 1303.
  return new (std::nothrow) YImage<T>();
}

// Gradient levels share the 32-bit grey image class, so only the pyramid's level type tells them
// apart.
YGenericROI* NewLevelOf(Y_IMAGE_TYPES type) {
  switch (type) {
    case Y_IMAGE_BW8: return NewLevel<YBW8>(type);
    case Y_IMAGE_BW16: return NewLevel<YBW16>(type);
    case Y_IMAGE_BW32:
    case Y_IMAGE_GRADIENT32: return NewLevel<YBW32>(type);
    case Y_IMAGE_C24: return NewLevel<YC24>(type);
    default: return nullptr;
  }
}

// Keep this list in step with the cases of NewLevelOf: a type accepted here without a case there
// would be reported as an allocation failure.
bool Supported(Y_IMAGE_TYPES t) {
  return t == Y_IMAGE_BW8 || t == Y_IMAGE_BW16 || t == Y_IMAGE_BW32 || t == Y_IMAGE_C24 || t == Y_IMAGE_GRADIENT32;
}

}  // namespace
}  // namespace lumarix::imaging

using namespace lumarix::imaging;
namespace core = lumarix::core;

// The type -1 matches no supported type, so Build refuses with 1419 until SetNumLevels has set
// one. Truncation is on from the start.
YPyramid::YPyramid()
    : m_eLevelType(static_cast<Y_IMAGE_TYPES>(-1)), m_un32NumLevels(0), m_ppLevels(nullptr), m_bTruncate(1) {}

// The pyramid owns its levels, so pointers obtained from GetImage end with it.
YPyramid::~YPyramid() {
  for (std::uint32_t k = 0; k < m_un32NumLevels; ++k) delete m_ppLevels[k];
  delete[] m_ppLevels;
  m_ppLevels = nullptr;
  m_un32NumLevels = 0;
  m_eLevelType = static_cast<Y_IMAGE_TYPES>(-1);
}

// The new set of levels is completed before the old one is touched, so a failure leaves the
// pyramid as it was. Success replaces every level, and pointers to the old ones become invalid.
void YPyramid::SetNumLevels(unsigned int un32NumLevels, Y_IMAGE_TYPES eLevelType) {
  // An unchanged request keeps the existing levels with their sizes and pixels.
  if (un32NumLevels == m_un32NumLevels && eLevelType == m_eLevelType) return;
  YGenericROI** levels = nullptr;
  if (un32NumLevels > 0) {
    Y_ERRORS code = 0;
    // The entries start as null, so the cleanup below can delete the whole array even when
    // creation stopped halfway.
    levels = new (std::nothrow) YGenericROI*[un32NumLevels]();
    if (levels == nullptr) {
      code = kErrAlloc;
    } else if (!Supported(eLevelType)) {
      code = kErrImageType;
    } else {
      for (unsigned int k = 0; k < un32NumLevels && code == 0; ++k)
        if ((levels[k] = NewLevelOf(eLevelType)) == nullptr) code = kErrAlloc;
    }
    if (code != 0) {
      if (levels != nullptr)
        for (unsigned int k = 0; k < un32NumLevels; ++k) delete levels[k];
      delete[] levels;
      core::Fail(code, "YPyramid::SetNumLevels");
      return;
    }
  }
  for (std::uint32_t k = 0; k < m_un32NumLevels; ++k) {
    m_ppLevels[k]->SetSize(0, 0);
    delete m_ppLevels[k];
  }
  delete[] m_ppLevels;
  m_ppLevels = levels;
  m_un32NumLevels = un32NumLevels;
  m_eLevelType = eLevelType;
}

// Valid levels run from 0 to the level count minus 1. The returned image still belongs to the
// pyramid and must not be deleted by the caller.
YGenericROI* YPyramid::GetImage(unsigned int un32Level) {
  if (un32Level < m_un32NumLevels) return m_ppLevels[un32Level];
  core::Fail(kErrLevel, "YPyramid::GetImage");
  return nullptr;
}

// Works from the pixels already in level 0 and makes each further level from the one just before
// it, so the order is fixed. With truncation 100x60 leads to 50x30, 25x15 and 12x7; without it the
// last is 13x8.
void YPyramid::Build() {
  YOk();
  if (m_eLevelType != Y_IMAGE_BW8 && m_eLevelType != Y_IMAGE_GRADIENT32) {
    core::Fail(kErrImageType, kBuildTrace);
    return;
  }
  // A pyramid without levels is not an error, and this return also guards the access to
  // m_ppLevels[0].
  if (m_un32NumLevels == 0) return;
  YOk();
  if (m_ppLevels[0]->GetImagePtr(0, 0) == nullptr) {
    core::Fail(core::kErrNoMemory, kBuildTrace);
    return;
  }
  for (std::uint32_t k = 1; k < m_un32NumLevels; ++k) {
    if (m_eLevelType == Y_IMAGE_BW8)
      Halve(static_cast<YROIBW8*>(m_ppLevels[k - 1]), static_cast<YROIBW8*>(m_ppLevels[k]), m_bTruncate);
    else Halve(static_cast<YROIBW32*>(m_ppLevels[k - 1]), static_cast<YROIBW32*>(m_ppLevels[k]), m_bTruncate);
  }
}

// Fills level 0 from the given image, then lets the parameterless Build derive the rest. Gradient
// pyramids are refused here with 1024; their level 0 must be filled before calling the other form.
void YPyramid::Build(YROIBW8* pSrc) {
  YOk();
  if (m_eLevelType != Y_IMAGE_BW8) {
    core::Fail(kErrBW8Expected, kBuildTrace);
    return;
  }
  if (m_un32NumLevels == 0) return;
  auto* level0 = static_cast<YROIBW8*>(m_ppLevels[0]);
  if (pSrc != nullptr && pSrc->GetImagePtr(0, 0) != nullptr) {
    // A source over the first level's own pixels would be freed by its
    // sizing: it is read from a copy.
    bool failed = false;
    const std::unique_ptr<YImageBW8> aside =
        pSrc->GetTopParent() == level0->GetTopParent() ? core::CopyAside(pSrc, &failed) : nullptr;
    if (failed) {
      YTraceError(kBuildTrace);
      return;
    }
    if (aside) pSrc = aside.get();
    level0->SetSize(pSrc);
    // Only codes from 1000 up stop the build; lower ones let it go on.
    if (YGetError() >= 1000) {
      YTraceError(kBuildTrace);
      return;
    }
    ImgOper(IMG_COPY, pSrc, level0);
  } else {
    // Without source pixels level 0 is emptied, so pixels from an earlier build are not halved
    // again as if they were new.
    level0->SetSize(0, 0);
  }
  Build();
}

// Without truncation a 5x3 source gives 3x2: two 2x2 means and one vertical pair in the first row,
// then two horizontal pairs and the copied corner pixel.
void YPyramid::Halve(YROIBW8* pSrc, YROIBW8* pDst, int bTruncate) {
  core::OpFrame op("YBW8Pyramid::Halve (BW8)");
  std::unique_ptr<YImageBW8> aside;
  if (!ReadableSource(op, pSrc, pDst, aside) || !SizeDestination(op, pSrc, pDst, bTruncate)) return;
  // Row views are taken only now, because the source may have been redirected to its copy and
  // sizing may have changed the destination's pixels.
  const core::RowView<YBW8> s = core::RowsOf(pSrc), d = core::RowsOf(pDst);
  const int hw = s.width >> 1, hh = s.height >> 1;
  const bool oddColumn = (s.width & 1) && !bTruncate, oddRow = (s.height & 1) && !bTruncate;
  for (int i = 0; i < hh; ++i) {
    const YBW8 *a = s.Row(2 * i), *b = s.Row(2 * i + 1);
    YBW8* out = d.Row(i);
    HalveRow(a, b, out, hw);
    // The odd column has no right neighbour, so only its two vertical pixels are averaged,
    // rounding down: 10 and 13 give 11.
    if (oddColumn) out[hw] = static_cast<YBW8>((a[s.width - 1] + b[s.width - 1]) >> 1);
  }
  if (oddRow) {
    const YBW8* a = s.Row(s.height - 1);
    YBW8* out = d.Row(hh);
    for (int j = 0; j < hw; ++j) out[j] = static_cast<YBW8>((a[2 * j] + a[2 * j + 1]) >> 1);
    if (oddColumn) out[hw] = a[s.width - 1];
  }
}

// Follows the same layout as the BW8 form, but each word packs two signed values, so the means go
// through GradientMean instead of plain addition, which would carry between the halves.
void YPyramid::Halve(YROIBW32* pSrc, YROIBW32* pDst, int bTruncate) {
  core::OpFrame op("YBW8Pyramid::Halve (GRADIENT32)");
  std::unique_ptr<YImageBW32> aside;
  if (!ReadableSource(op, pSrc, pDst, aside) || !SizeDestination(op, pSrc, pDst, bTruncate)) return;
  const core::RowView<YBW32> s = core::RowsOf(pSrc), d = core::RowsOf(pDst);
  const int hw = s.width >> 1, hh = s.height >> 1;
  const bool oddColumn = (s.width & 1) && !bTruncate, oddRow = (s.height & 1) && !bTruncate;
  for (int i = 0; i < hh; ++i) {
    const YBW32 *a = s.Row(2 * i), *b = s.Row(2 * i + 1);
    YBW32* out = d.Row(i);
    for (int j = 0; j < hw; ++j) out[j] = GradientMean(a[2 * j], a[2 * j + 1], b[2 * j], b[2 * j + 1], 2);
    // Edge pixels average two words: the zeros add nothing to the sums, and shift 1 divides by two
    // instead of four.
    if (oddColumn) out[hw] = GradientMean(a[s.width - 1], b[s.width - 1], 0, 0, 1);
  }
  if (oddRow) {
    const YBW32* a = s.Row(s.height - 1);
    YBW32* out = d.Row(hh);
    for (int j = 0; j < hw; ++j) out[j] = GradientMean(a[2 * j], a[2 * j + 1], 0, 0, 1);
    // The corner has no partner in either direction and is copied whole, both halves unchanged.
    if (oddColumn) out[hw] = a[s.width - 1];
  }
}
