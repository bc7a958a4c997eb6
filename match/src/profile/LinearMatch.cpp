// One-dimensional profile matching: a short grey-level pattern slid along a
// longer profile, scored by the matcher's correlation modes mapped into 0..1.
#include <cstdint>

#include "YMatch.h"
#include "core/Frame.h"
#include "pattern/Score.h"

namespace {

// The window score of the pairs (pattern[i], profile[shift + i]) for the
// sampled i: mode 0 as it is, modes 1 to 3 mapped from -1..1 to 0..1, and 0
// for a window without variance or another mode.
double WindowScore(const unsigned char* p, const unsigned char* q, std::int64_t n, std::int64_t sampling,
                   Y_CORRELATION_MODE mode) {
  double count = 0, sp = 0, sq = 0, spp = 0, sqq = 0, spq = 0;
  for (std::int64_t i = 0; i < n; i += sampling) {
    const double a = p[i], b = q[i];
    count += 1, sp += a, sq += b, spp += a * a, sqq += b * b, spq += a * b;
  }
  const double s = lumarix::match::ScoreFromSums(mode, MCH_CONTRAST_NORMAL, count, sq, sqq, sp, spp, spq);
  if (mode == Y_MATCH_STANDARD) return s < 0.0 ? 0.0 : s;
  return (s + 1.0) * 0.5;
}

// The shift range [start, last]; false when the range is empty or leaves the
// profile. start = end = 0 covers the whole profile.
bool Shifts(std::int64_t n, std::int64_t length, unsigned start, unsigned end, std::int64_t& last) {
  std::int64_t e = end;
  if (start == 0 && end == 0) e = length;
  last = e - n;
  return n > 0 && e <= length && std::int64_t{start} <= last;
}

}  // namespace

void MchLinearMatch(YBW8Vector& pattern, YBW8Vector& profile, float& position, float& score, int reserved,
                    Y_CORRELATION_MODE mode, unsigned start, unsigned end, unsigned sampling, unsigned shiftStep) {
  lumarix::core::OpFrame op("MchLinearMatch (Best match)");
  std::int64_t last = 0;
  const std::int64_t n = pattern.GetNumElements();
  if (!op.Check(Shifts(n, profile.GetNumElements(), start, end, last) && sampling > 0 && shiftStep > 0, 1013) ||
      !op.Check(reserved == 0, 1015))
    return;
  score = 0.0f;
  for (std::int64_t k = start; k <= last; k += shiftStep) {
    const float s = static_cast<float>(WindowScore(pattern.GetDataPtr(), profile.GetDataPtr() + k, n, sampling, mode));
    if (s > score) {
      score = s;
      position = static_cast<float>(k);
    }
  }
}

void MchLinearMatch(YBW8Vector& pattern, YBW8Vector& profile, YBW8Vector& scores, Y_CORRELATION_MODE mode,
                    unsigned start, unsigned end) {
  lumarix::core::OpFrame op("MchLinearMatch (Scores vector)");
  std::int64_t last = 0;
  const std::int64_t n = pattern.GetNumElements();
  if (!op.Check(Shifts(n, profile.GetNumElements(), start, end, last), 1013)) return;
  scores.Empty();
  for (std::int64_t k = start; k <= last; ++k) {
    const double s = WindowScore(pattern.GetDataPtr(), profile.GetDataPtr() + k, n, 1, mode);
    scores.AddElement(static_cast<unsigned char>(static_cast<int>(100.0 * s + 0.5)));
    if (!op.Passed()) return;
  }
}

void MchLinearReduce(YBW8Vector* source, YBW8Vector* destination) {
  lumarix::core::OpFrame op("MchLinearReduce");
  if (!op.Check(source && destination, 1011)) return;
  const unsigned half = source->GetNumElements() / 2;
  destination->SetNumElements(half);
  if (!op.Passed()) return;
  // In place too: element i reads 2i and 2i + 1, never below i.
  const unsigned char* s = source->GetDataPtr();
  unsigned char* d = destination->GetDataPtr();
  for (unsigned i = 0; i < half; ++i) d[i] = static_cast<unsigned char>((s[2 * i] + s[2 * i + 1]) >> 1);
}
