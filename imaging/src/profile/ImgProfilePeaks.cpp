/*
 * Scans a grey-level profile once and reports runs of consecutive elements above `high` or below
 * `low` as peaks. Each run is measured by its signed distance from the threshold it crosses, so
 * dark peaks carry negative amplitude and area. Runs that pass the end and minimum tests are
 * appended in index order to a vector emptied beforehand.
 */
#include <cstdint>

#include "ImgProfile.h"
#include "YError.h"

void ImgGetProfilePeaks(YBW8Vector* profile, YPeaksVector* peaks, unsigned int low, unsigned int high,
                        unsigned int minAmplitude, unsigned int minArea) {
  YOk();
  if (low > high) {
    YSetError(1007);
    YTraceError("ImgGetProfilePeaks");
    return;
  }
  if (profile == nullptr || peaks == nullptr) {
    YSetError(1601);
    YTraceError("ImgGetProfilePeaks");
    return;
  }
  // Emptied before the length test, so an empty profile yields no peaks rather than old ones.
  peaks->SetNumElements(0);
  const unsigned n = profile->GetNumElements();
  if (n == 0) return;
  const unsigned char* v = profile->GetDataPtr();

  // -1 dark (below low), +1 bright (above high), 0 neutral.
  auto kind = [&](unsigned i) { return v[i] < low ? -1 : (v[i] > high ? 1 : 0); };
  unsigned i = 0;
  while (i < n) {
    const int k = kind(i);
    if (k == 0) {
      ++i;
      continue;
    }
    const unsigned start = i;
    const std::int64_t threshold = k > 0 ? high : low;
    std::int64_t amplitude = 0, area = 0, weighted = 0;
    // The run also ends where dark meets bright directly, and i is left on the first element after
    // it.
    for (; i < n && kind(i) == k; ++i) {
      const std::int64_t excess = static_cast<std::int64_t>(v[i]) - threshold;
      if (i == start || (k > 0 ? excess > amplitude : excess < amplitude)) amplitude = excess;
      area += excess;
      // With high = 100, the values 120, 140, 110 at indices 1 to 3 give excesses 20, 40, 10:
      // amplitude 40, area 70, weighted sum 130 and centre 130 / 70, about 1.86.
      weighted += excess * static_cast<std::int64_t>(i);
    }
    // Runs that touch either end of the profile are cut off, so not reported.
    if (start == 0 || i == n) continue;
    // Both minimums compare as signed 32-bit values.
    const std::int32_t amp32 = static_cast<std::int32_t>(amplitude), area32 = static_cast<std::int32_t>(area);
    const std::int64_t absAmp = amp32 < 0 ? -static_cast<std::int64_t>(amp32) : amp32;
    const std::int64_t absArea = area32 < 0 ? -static_cast<std::int64_t>(area32) : area32;
    // Magnitudes are compared, so both kinds meet the same limits; a run exactly at a minimum is
    // kept.
    if (absAmp < static_cast<std::int32_t>(minAmplitude) || absArea < static_cast<std::int32_t>(minArea)) continue;
    YPeak peak{};
    peak.Start = start;
    peak.Length = i - start;
    peak.Amplitude = amp32;
    peak.Area = area32;
    // Excess-weighted mean index (the middle of the run when the area is 0).
    peak.Center = area != 0 ? static_cast<float>(static_cast<double>(weighted) / static_cast<double>(area))
                            : static_cast<float>(start + (i - start - 1) / 2.0);
    peaks->AddElementByRef(peak);
    if (YFailure()) {
      YTraceError("ImgGetProfilePeaks");
      return;
    }
  }
}
