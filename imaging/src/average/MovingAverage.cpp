// The moving average over a ring of stored frames and a 16-bit running sum.
#include <new>

#include "ImgAverage.h"
#include "average/AverageRows.h"
#include "core/Frame.h"
#include "core/Rows.h"
#include "core/Simd.h"

using namespace lumarix::imaging;
namespace core = lumarix::core;

namespace {

// Every period N x 255 of which fits the 16-bit sum, and that leaves a
// stored frame to carry the history.
constexpr unsigned kLargestPeriod = 257;

// Gives the exact power of two or 0: 8 gives 3, while 6 stops at 2 bits, and 1 << 2 is not 6, so
// it gives 0. A period of 1 also gives 0, and 0 tells the row code to divide.
unsigned ShiftOf(unsigned period) {
  unsigned bits = 0;
  while ((period >> bits) > 1) ++bits;
  return (1u << bits) == period ? bits : 0;
}

bool SameSizeAs(YGenericROI* r, YGenericROI& model) {
  return r->GetWidth() == model.GetWidth() && r->GetHeight() == model.GetHeight();
}

}  // namespace

YMovingAverage::YMovingAverage() = default;

YMovingAverage::YMovingAverage(unsigned int un32Period, int n32Width, int n32Height, int bInternal) {
  // A constructor cannot return a failure; if SetSize fails, the period stays 0 and both Average
  // forms refuse to run.
  SetSize(un32Period, n32Width, n32Height, bInternal);
}

YMovingAverage::~YMovingAverage() {
  FreeFrames();
  m_SumImage.SetSize(0, 0);
}

void YMovingAverage::FreeFrames() {
  if (m_ppFrames) {
    // The count must still belong to the array here, so callers reset it only afterwards. Slots
    // not yet filled are null, which delete accepts.
    for (std::int32_t i = 0; i < m_n32NumFrames; ++i) delete m_ppFrames[i];
    delete[] m_ppFrames;
  }
  m_ppFrames = nullptr;
}

void YMovingAverage::SetSize(unsigned int un32Period, int n32Width, int n32Height, int bInternal) {
  core::OpFrame op("YMovingAverage::SetSize");
  FreeFrames();
  // Until every step has succeeded the object stays unconfigured (period 0),
  // safe to destroy and to configure again.
  m_un32Period = 0;
  m_un32Shift = 0;
  m_n32NumFrames = 0;
  m_n32Index = 0;
  m_bInternal = bInternal != 0;
  // In internal mode the current frame lives in the ring too, so period 4 needs 4 frames;
  // otherwise the caller holds it and 3 are enough. An external period of 1 would leave no frame
  // and is refused below.
  const std::int32_t frames =
      bInternal ? static_cast<std::int32_t>(un32Period) : static_cast<std::int32_t>(un32Period) - 1;
  if (!op.InRange(un32Period >= 1 && un32Period <= kLargestPeriod && frames >= 1)) return;
  m_ppFrames = new (std::nothrow) YImageBW8*[frames]();
  if (!m_ppFrames) {
    op.Fail(1303);
    return;
  }
  // Set before the frames are created, so that FreeFrames after a failure halfway walks the whole
  // array, null tail included.
  m_n32NumFrames = frames;
  for (std::int32_t i = 0; i < frames; ++i) {
    m_ppFrames[i] = new (std::nothrow) YImageBW8(n32Width, n32Height);
    if (!m_ppFrames[i]) YSetError(1303);
    // Asked for every frame, not just after a null pointer, so an error raised while the image was
    // being built also undoes the set-up.
    if (!op.Passed()) {
      FreeFrames();
      m_n32NumFrames = 0;
      return;
    }
  }
  YOk();
  m_SumImage.SetSize(n32Width, n32Height);
  if (!op.Passed()) {
    FreeFrames();
    m_n32NumFrames = 0;
    return;
  }
  // The period is set last because the other methods take a non-zero period to mean that the ring
  // and the sum are ready.
  m_un32Period = un32Period;
  m_un32Shift = ShiftOf(un32Period);
  // A negative index marks the warm-up; this value in particular tells Step that no frame has been
  // seen.
  m_n32Index = -m_n32NumFrames;
}

void YMovingAverage::GetSize(unsigned int& un32Period, int& n32Width, int& n32Height, int& bInternal) {
  un32Period = m_un32Period;
  n32Width = m_SumImage.GetWidth();
  n32Height = m_SumImage.GetHeight();
  bInternal = m_bInternal;
}

// Pixels and sums need no clearing, because the next Step sees the starting index and overwrites
// the sum from its first frame.
void YMovingAverage::Reset() { m_n32Index = -m_n32NumFrames; }

// The caller fills this frame and then calls Average(pDst). Step moves the index on, so the frame
// must be fetched again for each new picture. An unconfigured object returns null without raising
// an error.
YImageBW8* YMovingAverage::GetSrcImage() {
  if (m_un32Period == 0) return nullptr;
  if (!m_bInternal) {
    core::Fail(core::kErrInvalidOperation, "YMovingAverage::GetSrcImage");
    return nullptr;
  }
  return m_ppFrames[Slot(m_n32Index)];
}

// One frame through the sum: `current` joins it, `leaving` leaves it, `keep`
// (when given) receives the current frame.
void YMovingAverage::Step(YROIBW8* current, YImageBW8* leaving, YImageBW8* keep, YROIBW8* dst) {
  const core::RowView<YBW8> v = core::RowsOf(current), b = core::RowsOf(leaving), d = core::RowsOf(dst);
  const core::RowView<YBW16> s = core::RowsOf(&m_SumImage);
  core::RowView<YBW8> k;
  if (keep) k = core::RowsOf(keep);
  const unsigned n1 = m_un32Period - 1;
  // On the first frame the old sum is never read, so whatever it holds after SetSize or Reset does
  // not matter.
  const bool first = m_n32Index == -m_n32NumFrames;
  const bool vector = !first && core::simd::Active() != core::simd::Level::kPlain;
  for (int y = 0; y < d.height; ++y) {
    const YBW8* vr = v.Row(y);
    YBW16* sr = s.Row(y);
    YBW8* dr = d.Row(y);
    YBW8* kr = keep ? k.Row(y) : nullptr;
    if (first) {
      // The missing history counts as N - 1 copies of the first frame.
      for (int x = 0; x < d.width; ++x) {
        const YBW8 p = vr[x];
        // Both branches give (N - 1) x p: for N = 4 and p = 100 the shift form computes 400 - 100
        // = 300. The average of N equal frames is p itself, so it is written directly.
        sr[x] = static_cast<YBW16>(m_un32Shift ? (unsigned{p} << m_un32Shift) - p : p * n1);
        dr[x] = p;
        if (kr) kr[x] = p;
      }
      continue;
    }
    const AverageRow row{vr, b.Row(y), sr, dr, kr};
    const int done = vector ? AverageRowSimd(row, d.width, m_un32Period, m_un32Shift) : 0;
    AverageRowPlain(row, done, d.width, m_un32Period, m_un32Shift);
  }
  // With 3 stored frames the index runs -3, -2, -1, 0, 1, 2 and then returns to 0, so the warm-up
  // happens once until the next Reset or SetSize.
  if (++m_n32Index == m_n32NumFrames) m_n32Index = 0;
}

void YMovingAverage::Average(YROIBW8* pSrc, YROIBW8* pDst) {
  core::OpFrame op("YMovingAverage::Average");
  if (!op.Accept(!m_bInternal && m_un32Period != 0) || !op.NotVoid(pSrc) || !op.NotVoid(pDst)) return;
  YImageBW8* slotA = m_ppFrames[Slot(m_n32Index)];
  // During the warm-up slot 0 is what leaves the sum, taking away one of the first-frame copies
  // Step put there. From index 0 on, the frame at the index itself leaves.
  YImageBW8* slotB = m_ppFrames[m_n32Index < 0 ? 0 : m_n32Index];
  if (!op.Check(SameSizeAs(slotA, m_SumImage) && SameSizeAs(slotB, m_SumImage) && SameSizeAs(pSrc, m_SumImage) &&
                    SameSizeAs(pDst, m_SumImage),
                core::kErrSize))
    return;
  Step(pSrc, slotB, slotA, pDst);
}

void YMovingAverage::Average(YROIBW8* pDst) {
  core::OpFrame op("YMovingAverage::Average");
  if (!op.Accept(m_bInternal && m_un32Period != 0) || !op.NotVoid(pDst)) return;
  YImageBW8* current = m_ppFrames[Slot(m_n32Index)];
  // The ring holds N frames including the current one, so the oldest is the next slot round: with
  // 4 frames, index 1 gives 2 and index 3 gives 0.
  const std::int32_t oldest = m_n32Index < 0 || m_n32Index == m_n32NumFrames - 1 ? 0 : m_n32Index + 1;
  YImageBW8* leaving = m_ppFrames[oldest];
  // The caller gets a pointer to a ring frame from GetSrcImage and could have resized it, so the
  // stored frames are checked as well as the destination.
  if (!op.Check(SameSizeAs(current, m_SumImage) && SameSizeAs(leaving, m_SumImage) && SameSizeAs(pDst, m_SumImage),
                core::kErrSize))
    return;
  // No keep row is passed, as the current frame is already in its ring slot.
  Step(current, leaving, nullptr, pDst);
}
