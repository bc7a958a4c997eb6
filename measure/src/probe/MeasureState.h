// The library's private view of a probe: the measuring engine, the fits and
// the drawing are members of this friend of YMeasure, each defined in its
// own family (profile/, fit/, draw/).
#pragma once
#include <cstdint>

#include "YMeasure.h"
#include "core/Rows.h"

using Bw8Rows = lumarix::core::RowView<std::uint8_t>;

struct YMeasureAccess {
  // Buffers (probe/YMeasure.cpp).
  // Grows a 16-bit buffer to at least n samples (never shrinks); 0 or 1303.
  static short Reserve16(YVector& v, int n);
  static std::int16_t* Data16(YVector& v) { return static_cast<std::int16_t*>(v.GetDataPtr()); }
  static int SampleRoom(const YMeasure& m) { return m.m_Samples.GetAllocatedSize() / int(sizeof(YMeasureSample)); }
  static YMeasureSample* Samples(YMeasure& m) { return static_cast<YMeasureSample*>(m.m_Samples.GetDataPtr()); }
  static const YMeasureSample* Samples(const YMeasure& m) {
    return static_cast<const YMeasureSample*>(const_cast<YVector&>(m.m_Samples).GetDataPtr());
  }
  // Exactly `count` records, zeroed; 0 or 1303.
  static short SizeSamples(YMeasure& m, int count);
  // Room for at least `count` records, keeping those there; 0 or 1303.
  static short GrowSamples(YMeasure& m, int count);

  // The engine (profile/Profile.cpp): runs the probe's point fields over
  // the region; grey step and the transition's world position. 0 or 1303.
  // vector: the vector worker runs (VectorActive(), asked once per
  // measurement); both give the same results.
  static short MeasureAlongPointProbe(const Bw8Rows& roi, YMeasure& m, int& grayStep, float& x, float& y, bool vector);
  static short MeasureProfile(YMeasure& m, int start, int n, int& grayStep, float& x, float& y, bool vector);
  static bool VectorActive();
  // MeasureProfile's worker, made once per level (profile/ProfileEngine.h);
  // half: the derivative's half mode.
  template <class Skip>
  static short MeasureProfileWith(YMeasure& m, int start, int n, bool half, int& grayStep, float& x, float& y);

  // Fits (fit/).
  static void StoreOrigin(YMeasure& m, YROIBW8* roi);
  static void PlaceSampleProbe(YMeasure& m, int i);
  static short FitSampledShape(const Bw8Rows& roi, YMeasure& m, const char* trace);
  static void FitLine(YMeasure& m);
  static void FitCircle(YMeasure& m);
  static void StdDeviation(YMeasure& m, int parameters);
  static void MeasurePoint(const Bw8Rows& roi, YMeasure& m);
};
