// Parameter access: one text or character read into, or written from, a
// caller's parameter record; a selection gathered into one record (what the
// items have in common) or a record scattered over a selection. Reading also
// fills the model's defined-parameter mask.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <variant>
#include <vector>

#include "YOCV.h"
#include "verifier/Selection.h"

using lumarix::ocv::Chosen;

namespace {

// Moves parameters between the model's texts or characters and a caller's record, driven by tables
// of member pointers so that one set of templates serves both types. Reading clears the 16-byte
// mask, copies the listed values and sets a bit for each one that is valid. Gathering starts from
// the first chosen item and withdraws whatever later items disagree on. Writing ignores the mask
// and copies just the fields that do not hold the undefined marker, FLT_MAX for floats and -1 for
// integers. A field missing from a table is therefore not handled by that operation.
template <class R>
using Member = std::variant<float R::*, std::uint32_t R::*, std::int32_t R::*>;

// One parameter that reading copies: its mask byte and bit, and the quality
// indicator that must be in use (0: always read).
template <class R>
struct ValueField {
  // Index into the 16-byte mask; the tables must keep it between 0 and 15.
  int byte;
  std::uint8_t bit;
  std::uint32_t group;
  Member<R> member;
};

// The statistics of one quantity: mean from the running sum, deviation from
// the sum of squares, and, for location quantities, the extremes.
template <class R>
struct StatField {
  int byte;
  std::uint32_t group;
  // The same member has two meanings: the running sum in the model's item, the mean in the
  // caller's record.
  float R::*sum;
  // Likewise the sum of squares in the item and the standard deviation in the record.
  float R::*squares;
  float R::*minimum;  // null for quality quantities
  float R::*maximum;
};

// One parameter that writing copies when it is defined; ranges (the running
// extremes) are written by the single-item form only.
template <class R>
struct WriteField {
  Member<R> member;
  bool range;
};

template <class R>
void Undefine(R& r, const Member<R>& m) {
  // The visitor picks the marker by field type; for an unsigned field -1 becomes 0xFFFFFFFF.
  // Defined tests for the same markers, so the two must change together.
  std::visit(
      [&](auto p) {
        using V = std::remove_reference_t<decltype(r.*p)>;
        if constexpr (std::is_same_v<V, float>) r.*p = FLT_MAX;
        else r.*p = static_cast<V>(-1);
      },
      m);
}

template <class R>
void CopyValue(R& to, const R& from, const Member<R>& m) {
  std::visit([&](auto p) { to.*p = from.*p; }, m);
}

// Integers compare for inequality; floats with a less-or-greater test when
// lenient (a NaN never differs), with != otherwise.
template <class R>
bool Differs(const R& a, const R& b, const Member<R>& m, bool lenient) {
  return std::visit(
      [&](auto p) {
        using V = std::remove_cvref_t<decltype(a.*p)>;
        if constexpr (std::is_same_v<V, float>) {
          // Both comparisons are false for a NaN, so it counts as equal here. The strict test
          // below makes a NaN differ even from another NaN.
          if (lenient) return a.*p < b.*p || a.*p > b.*p;
        }
        return a.*p != b.*p;
      },
      m);
}

template <class R>
bool Defined(const R& r, const Member<R>& m) {
  return std::visit(
      [&](auto p) {
        using V = std::remove_cvref_t<decltype(r.*p)>;
        // FLT_MAX or -1 can therefore not be written as an ordinary value, because it reads as
        // "leave this field alone".
        if constexpr (std::is_same_v<V, float>) return r.*p != FLT_MAX;
        else return r.*p != static_cast<V>(-1);
      },
      m);
}

// Group 0 marks parameters that do not depend on a quality indicator; for the others one shared
// bit is enough.
bool InUse(std::uint32_t group, std::uint32_t indicators) { return group == 0 || (indicators & group) != 0; }

// Average and deviation from the running sums of n samples.
float Average(float sum, std::uint32_t n) { return sum / static_cast<float>(n); }
float Deviation(float sum, float squares, std::uint32_t n) {
  const float nf = static_cast<float>(n);
  // Sample deviation with divisor n - 1, so n must be at least 2. The samples 2, 4 and 6 have sum
  // 12 and squares 56: (3 * 56 - 144) / (3 * 2) = 4, and the root is 2.
  const float v = (nf * squares - sum * sum) / (nf * static_cast<float>(n - 1));
  // Rounding can push the variance of nearly equal samples slightly below 0, which would make the
  // root a NaN.
  return v > 0.0f ? std::sqrt(v) : 0.0f;
}

// Reads the item's statistics into the record and marks them.
template <class R>
void ReadStat(R& record, const R& item, const StatField<R>& s, std::uint32_t n, std::uint8_t* mask) {
  // One sample is enough for a mean and two are needed for a deviation. The mask bits 0x20, 0x40
  // and 0x80 stand for mean, deviation and extremes.
  if (n >= 1) {
    record.*s.sum = Average(item.*s.sum, n);
    mask[s.byte] |= 0x20;
  }
  if (n >= 2) {
    record.*s.squares = Deviation(item.*s.sum, item.*s.squares, n);
    mask[s.byte] |= 0x40;
  }
  // Quality quantities have no extremes; their member pointers are null and must not be applied.
  if (s.minimum) {
    if (n >= 1) {
      record.*s.minimum = item.*s.minimum;
      record.*s.maximum = item.*s.maximum;
      mask[s.byte] |= 0x80;
    } else {
      // With no samples the extremes are undefined and stay unmarked, so writing this record back
      // leaves the item's extremes as they are.
      record.*s.minimum = FLT_MAX;
      record.*s.maximum = FLT_MAX;
    }
  }
}

template <class R>
struct Table {
  // The three lists are independent: a parameter can be readable without being writable, or the
  // reverse.
  std::vector<ValueField<R>> values;
  std::vector<StatField<R>> stats;
  std::vector<WriteField<R>> writes;
};

template <class R>
void GetOne(R& record, const R& item, const Table<R>& table, std::uint32_t indicators, std::uint32_t n,
            std::uint8_t* mask) {
  // The size is spelled out because mask is a pointer here and sizeof would give the pointer's
  // size.
  std::memset(mask, 0, 16);
  record.ResetParameters();
  for (const auto& f : table.values) {
    // A parameter whose indicator is off keeps what ResetParameters put in the record, and its
    // mask bit stays clear.
    if (!InUse(f.group, indicators)) continue;
    CopyValue(record, item, f.member);
    mask[f.byte] |= f.bit;
  }
  for (const auto& s : table.stats)
    if (InUse(s.group, indicators)) ReadStat(record, item, s, n, mask);
}

template <class R>
void GatherInto(R& record, const R& item, bool first, const Table<R>& table, std::uint32_t indicators, std::uint32_t n,
                std::uint8_t* mask, bool lenient) {
  // Diagnostics accumulate over the selection: items with 0x1 and 0x4 give 0x5. GatherStart must
  // have zeroed the field first.
  record.m_un32Diagnostics |= item.m_un32Diagnostics;
  for (const auto& f : table.values) {
    if (!InUse(f.group, indicators)) continue;
    // Skipping the diagnostics row keeps the common-value test from undefining the accumulated
    // bits when items differ.
    if (f.byte == 0 && f.bit == 0x01) continue;  // diagnostics are ORed
    // The first item supplies the candidates; later items can only remove them.
    if (first) {
      CopyValue(record, item, f.member);
      mask[f.byte] |= f.bit;
    } else if ((mask[f.byte] & f.bit) && Differs(record, item, f.member, lenient)) {
      mask[f.byte] &= static_cast<std::uint8_t>(~f.bit);
      Undefine(record, f.member);
    }
  }
  for (const auto& s : table.stats) {
    if (!InUse(s.group, indicators)) continue;
    if (first) {
      ReadStat(record, item, s, n, mask);
    } else {
      // Statistics of separate items are not merged, so a second item clears the three statistics
      // bits and keeps the lower five. The record still holds the first item's figures; the mask
      // tells that they do not apply to the selection.
      mask[s.byte] &= static_cast<std::uint8_t>(~0xE0);
    }
  }
}

template <class R>
void GatherStart(R& record, std::uint8_t* mask, const Table<R>& table, std::uint32_t indicators, std::uint32_t n) {
  std::memset(mask, 0, 16);
  // Diagnostics count as defined from the start, even if no item is chosen afterwards.
  mask[0] = 0x01;
  record.ResetParameters();
  record.m_un32Diagnostics = 0;
  // Covers an empty selection, where ReadStat does not run and so cannot mark the extremes as
  // undefined.
  if (n == 0)
    for (const auto& s : table.stats)
      if (s.minimum && InUse(s.group, indicators)) record.*s.minimum = record.*s.maximum = FLT_MAX;
}

template <class R>
void WriteInto(R& item, const R& record, const Table<R>& table, bool ranges) {
  for (const auto& w : table.writes) {
    // Skips the running extremes when scattering, so one record does not overwrite the measured
    // range of each selected item.
    if (w.range && !ranges) continue;
    // Undefined fields are passed over. A gathered record can thus be edited and scattered back
    // without flattening the values in which the items differ.
    if (Defined(record, w.member)) CopyValue(item, record, w.member);
  }
}

using C = YOCVChar;
using T = YOCVText;

const Table<C>& CharTable() {
  // Built on the first call and shared by later ones; the language guarantees a single
  // initialisation even with several threads.
  static const Table<C> table = [] {
    Table<C> t;
    const std::uint32_t L = OCV_QUALITY_LOCATION, A = OCV_QUALITY_AREA, S = OCV_QUALITY_SUM,
                        K = OCV_QUALITY_CORRELATION;
    // Byte 0 has its own bit layout. In the other bytes 0x01 is the sample or found value, 0x02
    // the template value, 0x04 the bias, 0x08 the tolerance and 0x10 the stride. With its
    // statistics, shift X fills byte 5 up to 0x1D + 0xE0 = 0xFD.
    t.values = {
        {0, 0x01, 0, &C::m_un32Diagnostics},
        {0, 0x10, 0, &C::m_bSelected},
        {0, 0x02, 0, &C::m_un32NumContourPoints},
        {0, 0x04, 0, &C::m_un32MarginWidth},
        {4, 0x02, L, &C::m_f32TemplateLocationScore},
        {4, 0x01, L, &C::m_f32SampleLocationScore},
        {4, 0x08, L, &C::m_f32LocationScoreTolerance},
        {5, 0x01, 0, &C::m_f32ShiftX},
        {5, 0x04, 0, &C::m_f32ShiftXBias},
        {5, 0x08, 0, &C::m_f32ShiftXTolerance},
        {5, 0x10, 0, &C::m_un32ShiftXStride},
        {6, 0x01, 0, &C::m_f32ShiftY},
        {6, 0x04, 0, &C::m_f32ShiftYBias},
        {6, 0x08, 0, &C::m_f32ShiftYTolerance},
        {6, 0x10, 0, &C::m_un32ShiftYStride},
        {11, 0x02, A, &C::m_un32TemplateForegroundArea},
        {11, 0x01, A, &C::m_un32SampleForegroundArea},
        {11, 0x08, A, &C::m_un32ForegroundAreaTolerance},
        {12, 0x02, A, &C::m_un32TemplateBackgroundArea},
        {12, 0x01, A, &C::m_un32SampleBackgroundArea},
        {12, 0x08, A, &C::m_un32BackgroundAreaTolerance},
        {13, 0x02, S, &C::m_f32TemplateForegroundSum},
        {13, 0x01, S, &C::m_f32SampleForegroundSum},
        {13, 0x08, S, &C::m_f32ForegroundSumTolerance},
        {14, 0x02, S, &C::m_f32TemplateBackgroundSum},
        {14, 0x01, S, &C::m_f32SampleBackgroundSum},
        {14, 0x08, S, &C::m_f32BackgroundSumTolerance},
        {15, 0x01, K, &C::m_f32Correlation},
        {15, 0x08, K, &C::m_f32CorrelationTolerance},
    };
    // Each row uses the same byte as its quantity's values above, whose bits stay below 0x20, so
    // the two kinds of marks do not collide.
    t.stats = {
        {4, L, &C::m_f32LocationScoreAverage, &C::m_f32LocationScoreDeviation, nullptr, nullptr},
        {11, A, &C::m_f32ForegroundAreaAverage, &C::m_f32ForegroundAreaDeviation, nullptr, nullptr},
        {12, A, &C::m_f32BackgroundAreaAverage, &C::m_f32BackgroundAreaDeviation, nullptr, nullptr},
        {13, S, &C::m_f32ForegroundSumAverage, &C::m_f32ForegroundSumDeviation, nullptr, nullptr},
        {14, S, &C::m_f32BackgroundSumAverage, &C::m_f32BackgroundSumDeviation, nullptr, nullptr},
        {15, K, &C::m_f32CorrelationAverage, &C::m_f32CorrelationDeviation, nullptr, nullptr},
        {5, 0, &C::m_f32ShiftXAverage, &C::m_f32ShiftXDeviation, &C::m_f32ShiftXMin, &C::m_f32ShiftXMax},
        {6, 0, &C::m_f32ShiftYAverage, &C::m_f32ShiftYDeviation, &C::m_f32ShiftYMin, &C::m_f32ShiftYMax},
    };
    // Measured results such as sample scores, found shifts, the correlation, means and deviations
    // are left out, so a caller's record cannot replace them. The rows marked true are the
    // extremes.
    t.writes = {
        {&C::m_un32Diagnostics, false},
        {&C::m_bSelected, false},
        {&C::m_un32NumContourPoints, false},
        {&C::m_un32MarginWidth, false},
        {&C::m_f32TemplateLocationScore, false},
        {&C::m_f32LocationScoreTolerance, false},
        {&C::m_f32ShiftXBias, false},
        {&C::m_f32ShiftXTolerance, false},
        {&C::m_un32ShiftXStride, false},
        {&C::m_f32ShiftXMin, true},
        {&C::m_f32ShiftXMax, true},
        {&C::m_f32ShiftYBias, false},
        {&C::m_f32ShiftYTolerance, false},
        {&C::m_un32ShiftYStride, false},
        {&C::m_f32ShiftYMin, true},
        {&C::m_f32ShiftYMax, true},
        {&C::m_un32TemplateForegroundArea, false},
        {&C::m_un32ForegroundAreaTolerance, false},
        {&C::m_un32TemplateBackgroundArea, false},
        {&C::m_un32BackgroundAreaTolerance, false},
        {&C::m_f32TemplateForegroundSum, false},
        {&C::m_f32ForegroundSumTolerance, false},
        {&C::m_f32TemplateBackgroundSum, false},
        {&C::m_f32BackgroundSumTolerance, false},
        {&C::m_f32CorrelationTolerance, false},
    };
    return t;
  }();
  return table;
}

const Table<T>& TextTable() {
  // Same scheme as the character table, built once on first use.
  static const Table<T> table = [] {
    Table<T> t;
    const std::uint32_t L = OCV_QUALITY_LOCATION, A = OCV_QUALITY_AREA, S = OCV_QUALITY_SUM,
                        K = OCV_QUALITY_CORRELATION;
    // Texts add bytes 7 to 10 for skew, scale X, scale Y and shear, where 0x10 marks the number of
    // trials instead of a stride. There is no margin width row, as that is read for characters
    // only.
    t.values = {
        {0, 0x01, 0, &T::m_un32Diagnostics},
        {0, 0x10, 0, &T::m_bSelected},
        {0, 0x02, 0, &T::m_un32NumContourPoints},
        {4, 0x02, L, &T::m_f32TemplateLocationScore},
        {4, 0x01, L, &T::m_f32SampleLocationScore},
        {4, 0x08, L, &T::m_f32LocationScoreTolerance},
        {5, 0x01, 0, &T::m_f32ShiftX},
        {5, 0x04, 0, &T::m_f32ShiftXBias},
        {5, 0x08, 0, &T::m_f32ShiftXTolerance},
        {5, 0x10, 0, &T::m_un32ShiftXStride},
        {6, 0x01, 0, &T::m_f32ShiftY},
        {6, 0x04, 0, &T::m_f32ShiftYBias},
        {6, 0x08, 0, &T::m_f32ShiftYTolerance},
        {6, 0x10, 0, &T::m_un32ShiftYStride},
        {7, 0x01, 0, &T::m_f32Skew},
        {7, 0x04, 0, &T::m_f32SkewBias},
        {7, 0x08, 0, &T::m_f32SkewTolerance},
        {7, 0x10, 0, &T::m_un32SkewCount},
        {8, 0x01, 0, &T::m_f32ScaleX},
        {8, 0x04, 0, &T::m_f32ScaleXBias},
        {8, 0x08, 0, &T::m_f32ScaleXTolerance},
        {8, 0x10, 0, &T::m_un32ScaleXCount},
        {9, 0x01, 0, &T::m_f32ScaleY},
        {9, 0x04, 0, &T::m_f32ScaleYBias},
        {9, 0x08, 0, &T::m_f32ScaleYTolerance},
        {9, 0x10, 0, &T::m_un32ScaleYCount},
        {10, 0x01, 0, &T::m_f32Shear},
        {10, 0x04, 0, &T::m_f32ShearBias},
        {10, 0x08, 0, &T::m_f32ShearTolerance},
        {10, 0x10, 0, &T::m_un32ShearCount},
        {11, 0x02, A, &T::m_un32TemplateForegroundArea},
        {11, 0x01, A, &T::m_un32SampleForegroundArea},
        {11, 0x08, A, &T::m_un32ForegroundAreaTolerance},
        {12, 0x02, A, &T::m_un32TemplateBackgroundArea},
        {12, 0x01, A, &T::m_un32SampleBackgroundArea},
        {12, 0x08, A, &T::m_un32BackgroundAreaTolerance},
        {13, 0x02, S, &T::m_f32TemplateForegroundSum},
        {13, 0x01, S, &T::m_f32SampleForegroundSum},
        {13, 0x08, S, &T::m_f32ForegroundSumTolerance},
        {14, 0x02, S, &T::m_f32TemplateBackgroundSum},
        {14, 0x01, S, &T::m_f32SampleBackgroundSum},
        {14, 0x08, S, &T::m_f32BackgroundSumTolerance},
        {15, 0x01, K, &T::m_f32Correlation},
        {15, 0x08, K, &T::m_f32CorrelationTolerance},
    };
    // The rows need not follow byte order, since each names its own byte; shear (10) comes before
    // skew (7).
    t.stats = {
        {4, L, &T::m_f32LocationScoreAverage, &T::m_f32LocationScoreDeviation, nullptr, nullptr},
        {11, A, &T::m_f32ForegroundAreaAverage, &T::m_f32ForegroundAreaDeviation, nullptr, nullptr},
        {12, A, &T::m_f32BackgroundAreaAverage, &T::m_f32BackgroundAreaDeviation, nullptr, nullptr},
        {13, S, &T::m_f32ForegroundSumAverage, &T::m_f32ForegroundSumDeviation, nullptr, nullptr},
        {14, S, &T::m_f32BackgroundSumAverage, &T::m_f32BackgroundSumDeviation, nullptr, nullptr},
        {15, K, &T::m_f32CorrelationAverage, &T::m_f32CorrelationDeviation, nullptr, nullptr},
        {5, 0, &T::m_f32ShiftXAverage, &T::m_f32ShiftXDeviation, &T::m_f32ShiftXMin, &T::m_f32ShiftXMax},
        {6, 0, &T::m_f32ShiftYAverage, &T::m_f32ShiftYDeviation, &T::m_f32ShiftYMin, &T::m_f32ShiftYMax},
        {10, 0, &T::m_f32ShearAverage, &T::m_f32ShearDeviation, &T::m_f32ShearMin, &T::m_f32ShearMax},
        {7, 0, &T::m_f32SkewAverage, &T::m_f32SkewDeviation, &T::m_f32SkewMin, &T::m_f32SkewMax},
        {8, 0, &T::m_f32ScaleXAverage, &T::m_f32ScaleXDeviation, &T::m_f32ScaleXMin, &T::m_f32ScaleXMax},
        {9, 0, &T::m_f32ScaleYAverage, &T::m_f32ScaleYDeviation, &T::m_f32ScaleYMin, &T::m_f32ScaleYMax},
    };
    // The isotropic flag is writable but has no row among the values, so it gets no mask bit and
    // the reading functions copy it by hand.
    t.writes = {
        {&T::m_un32Diagnostics, false},
        {&T::m_bSelected, false},
        {&T::m_un32NumContourPoints, false},
        {&T::m_f32TemplateLocationScore, false},
        {&T::m_f32LocationScoreTolerance, false},
        {&T::m_f32ShiftXBias, false},
        {&T::m_f32ShiftXTolerance, false},
        {&T::m_un32ShiftXStride, false},
        {&T::m_f32ShiftXMin, true},
        {&T::m_f32ShiftXMax, true},
        {&T::m_f32ShiftYBias, false},
        {&T::m_f32ShiftYTolerance, false},
        {&T::m_un32ShiftYStride, false},
        {&T::m_f32ShiftYMin, true},
        {&T::m_f32ShiftYMax, true},
        {&T::m_f32SkewBias, false},
        {&T::m_f32SkewTolerance, false},
        {&T::m_un32SkewCount, false},
        {&T::m_f32SkewMin, true},
        {&T::m_f32SkewMax, true},
        {&T::m_bIsotropicScaling, false},
        {&T::m_f32ScaleXBias, false},
        {&T::m_f32ScaleXTolerance, false},
        {&T::m_un32ScaleXCount, false},
        {&T::m_f32ScaleXMin, true},
        {&T::m_f32ScaleXMax, true},
        {&T::m_f32ScaleYBias, false},
        {&T::m_f32ScaleYTolerance, false},
        {&T::m_un32ScaleYCount, false},
        {&T::m_f32ScaleYMin, true},
        {&T::m_f32ScaleYMax, true},
        {&T::m_f32ShearBias, false},
        {&T::m_f32ShearTolerance, false},
        {&T::m_un32ShearCount, false},
        {&T::m_f32ShearMin, true},
        {&T::m_f32ShearMax, true},
        {&T::m_un32TemplateForegroundArea, false},
        {&T::m_un32ForegroundAreaTolerance, false},
        {&T::m_un32TemplateBackgroundArea, false},
        {&T::m_un32BackgroundAreaTolerance, false},
        {&T::m_f32TemplateForegroundSum, false},
        {&T::m_f32ForegroundSumTolerance, false},
        {&T::m_f32TemplateBackgroundSum, false},
        {&T::m_f32BackgroundSumTolerance, false},
        {&T::m_f32CorrelationTolerance, false},
    };
    return t;
  }();
  return table;
}

// An index outside the model: error 1011 and nothing read or written (the
// vector's shared placeholder is left alone).
bool BadIndex() {
  YSetError(1011);
  YTraceError("YVector::operator[]");
  // The constant result lets callers write "index too large && BadIndex()" as one condition: the
  // error is raised only for a bad index, and the caller then returns.
  return true;
}

}  // namespace

void YOCV::GetTextParameters(YOCVText& record, unsigned int index) {
  // On a bad index both the record and the mask keep their earlier contents.
  if (index >= m_Texts.GetNumElements() && BadIndex()) return;
  const YOCVText& text = m_Texts.GetDataPtr()[index];
  // The mask is a member of the model and describes the latest read only; reading another item
  // replaces it.
  GetOne(record, text, TextTable(), m_un32UsedQualityIndicators, m_un32StatisticsCount, m_un8DefinedParameters);
  // Copied separately because the text table has no value row for it.
  record.m_bIsotropicScaling = text.m_bIsotropicScaling;
}

void YOCV::GatherTextsParameters(YOCVText& record, Y_SELECTION_MODE mode) {
  // Must run before the loop: it clears the mask and the diagnostics that GatherInto adds to, and
  // it alone defines the result for an empty selection.
  GatherStart(record, m_un8DefinedParameters, TextTable(), m_un32UsedQualityIndicators, m_un32StatisticsCount);
  bool first = true;
  for (unsigned i = 0; i < m_Texts.GetNumElements(); ++i) {
    const YOCVText& text = m_Texts.GetDataPtr()[i];
    if (!Chosen(mode, text.m_bSelected)) continue;
    // Texts use the lenient comparison, so a NaN in a float field does not break a common value.
    GatherInto(record, text, first, TextTable(), m_un32UsedQualityIndicators, m_un32StatisticsCount,
               m_un8DefinedParameters, true);
    // Not compared between texts: the record ends up with the flag of the last chosen one.
    record.m_bIsotropicScaling = text.m_bIsotropicScaling;
    first = false;
  }
}

void YOCV::SetTextParameters(YOCVText& record, unsigned int index) {
  if (index >= m_Texts.GetNumElements() && BadIndex()) return;
  // The single-item form also writes the extremes, so a defined minimum or maximum in the record
  // replaces the text's own.
  WriteInto(m_Texts.GetDataPtr()[index], record, TextTable(), true);
}

void YOCV::ScatterTextsParameters(YOCVText& record, Y_SELECTION_MODE mode) {
  for (unsigned i = 0; i < m_Texts.GetNumElements(); ++i) {
    YOCVText& text = m_Texts.GetDataPtr()[i];
    // Each chosen text receives the defined fields of the same record, without the extremes.
    if (Chosen(mode, text.m_bSelected)) WriteInto(text, record, TextTable(), false);
  }
}

void YOCV::GetTextCharParameters(YOCVChar& record, unsigned int textIndex, unsigned int charIndex) {
  // The text index must be checked first, because the character count is taken from that text.
  if (textIndex >= m_Texts.GetNumElements() && BadIndex()) return;
  YOCVText& text = m_Texts.GetDataPtr()[textIndex];
  if (charIndex >= text.m_Chars.GetNumElements() && BadIndex()) return;
  GetOne(record, text.m_Chars.GetDataPtr()[charIndex], CharTable(), m_un32UsedQualityIndicators, m_un32StatisticsCount,
         m_un8DefinedParameters);
}

void YOCV::GatherTextsCharsParameters(YOCVChar& record, Y_SELECTION_MODE textMode, Y_SELECTION_MODE charMode) {
  GatherStart(record, m_un8DefinedParameters, CharTable(), m_un32UsedQualityIndicators, m_un32StatisticsCount);
  // Declared outside both loops, so the first chosen character of the whole model seeds the
  // record, not the first of each text.
  bool first = true;
  for (unsigned t = 0; t < m_Texts.GetNumElements(); ++t) {
    YOCVText& text = m_Texts.GetDataPtr()[t];
    // A character takes part only if its text passes textMode and it passes charMode itself.
    if (!Chosen(textMode, text.m_bSelected)) continue;
    for (unsigned c = 0; c < text.m_Chars.GetNumElements(); ++c) {
      const YOCVChar& ch = text.m_Chars.GetDataPtr()[c];
      if (!Chosen(charMode, ch.m_bSelected)) continue;
      // Characters use the strict comparison, so a float that is NaN in the record or the
      // character counts as differing and becomes undefined.
      GatherInto(record, ch, first, CharTable(), m_un32UsedQualityIndicators, m_un32StatisticsCount,
                 m_un8DefinedParameters, false);
      first = false;
    }
  }
}

void YOCV::SetTextCharParameters(YOCVChar& record, unsigned int textIndex, unsigned int charIndex) {
  if (textIndex >= m_Texts.GetNumElements() && BadIndex()) return;
  YOCVText& text = m_Texts.GetDataPtr()[textIndex];
  if (charIndex >= text.m_Chars.GetNumElements() && BadIndex()) return;
  // Writes extremes too, like SetTextParameters; the mask is neither read nor changed.
  WriteInto(text.m_Chars.GetDataPtr()[charIndex], record, CharTable(), true);
}

void YOCV::ScatterTextsCharsParameters(YOCVChar& record, Y_SELECTION_MODE textMode, Y_SELECTION_MODE charMode) {
  for (unsigned t = 0; t < m_Texts.GetNumElements(); ++t) {
    YOCVText& text = m_Texts.GetDataPtr()[t];
    if (!Chosen(textMode, text.m_bSelected)) continue;
    for (unsigned c = 0; c < text.m_Chars.GetNumElements(); ++c) {
      YOCVChar& ch = text.m_Chars.GetDataPtr()[c];
      // Leaves the extremes out, as in the scatter over texts; if nothing is chosen, nothing is
      // written and no error is raised.
      if (Chosen(charMode, ch.m_bSelected)) WriteInto(ch, record, CharTable(), false);
    }
  }
}
